#pragma once

#include <libxml/parser.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <cstring>
#include <functional>
#include <utility>

namespace tovrin::bench {

// A baseline's reading of a chat stream: libxml2's push parser over its bytes, on the thread the
// reader lives on, each body's JSON decoded there. `text` hears each message's text as it is read
// (or `bodies.body` each body whole), `pageEnded` an archive page's end marker.
class BareTextReader : public QObject {
public:
    struct Bodies {
        std::function<void(const QJsonObject&)> body;
    };

    explicit BareTextReader(std::function<void(QString)> text, std::function<void()> pageEnded = {})
        : BareTextReader(Bodies{[text = std::move(text)](const QJsonObject& body) {
                             text(body.value("body").toString());
                         }},
                         std::move(pageEnded)) {}

    explicit BareTextReader(Bodies bodies, std::function<void()> pageEnded = {})
        : body_(std::move(bodies.body)), pageEnded_(std::move(pageEnded)) {
        xmlSAXHandler sax{};
        sax.initialized = XML_SAX2_MAGIC;
        sax.startElementNs = [](void* context, const xmlChar* name, const xmlChar*, const xmlChar*, int,
                                const xmlChar**, int, int, const xmlChar**) {
            static_cast<BareTextReader*>(context)->start(reinterpret_cast<const char*>(name));
        };
        sax.endElementNs = [](void* context, const xmlChar* name, const xmlChar*, const xmlChar*) {
            static_cast<BareTextReader*>(context)->end(reinterpret_cast<const char*>(name));
        };
        sax.characters = [](void* context, const xmlChar* text, int length) {
            auto* reader = static_cast<BareTextReader*>(context);
            if (reader->inBody_) reader->bodyText_.append(reinterpret_cast<const char*>(text), length);
        };
        context_ = xmlCreatePushParserCtxt(&sax, this, nullptr, 0, nullptr);
    }
    ~BareTextReader() override { xmlFreeParserCtxt(context_); }
    BareTextReader(const BareTextReader&) = delete;
    BareTextReader& operator=(const BareTextReader&) = delete;

    void read(const QByteArray& data) { xmlParseChunk(context_, data.constData(), int(data.size()), 0); }

private:
    void start(const char* name) {
        if (std::strcmp(name, "body") == 0) {
            inBody_ = true;
            bodyText_.clear();
        } else if (std::strcmp(name, "fin") == 0 && pageEnded_) {
            pageEnded_();
        }
    }
    void end(const char* name) {
        if (!inBody_ || std::strcmp(name, "body") != 0) return;
        inBody_ = false;
        body_(QJsonDocument::fromJson(bodyText_).object());
    }

    std::function<void(const QJsonObject&)> body_;
    std::function<void()> pageEnded_;
    xmlParserCtxtPtr context_ = nullptr;
    QByteArray bodyText_;
    bool inBody_ = false;
};

}  // namespace tovrin::bench
