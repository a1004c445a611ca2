#pragma once

#include <QByteArrayList>
#include <QFile>
#include <QMetaObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QThread>
#include <atomic>
#include <memory>

#include "platform/xmpp/XMPPParser.h"

namespace tovrin::bench {

// A chat server on a thread of its own, so that its TLS and writing are no work of the bench's main
// loop. It signs any client in (STARTTLS, PLAIN, binding, stream management) and holds the first
// query for an older page of the archive until `release` hands it the page, the query's id between
// the page's parts; any other query gets an empty page at once. `push` sends the client that signed in
// last what the server would route to it live. A bare server secures each connection
// at once and holds the first thing its client writes, then sends a stream header and the page: for a
// baseline that speaks no XMPP.
class ArchivePageServer {
public:
    static inline const QByteArray Domain = "tovrin.test";

    // `certificates`: the folder of the test certificates (server.pem, server-key.pem).
    ArchivePageServer(const QString& certificates, bool bare)
        : bare_(bare),
          certificate_(QSslCertificate(read(certificates + "/server.pem"))),
          key_(read(certificates + "/server-key.pem"), QSsl::Rsa) {
        listener_ = new Listener(*this);
        listener_->moveToThread(&thread_);
        thread_.start();
        onThread([this] { listener_->listen(QHostAddress::LocalHost, 0); });
    }
    ~ArchivePageServer() {
        onThread([this] { delete listener_; });
        thread_.quit();
        thread_.wait();
    }
    ArchivePageServer(const ArchivePageServer&) = delete;
    ArchivePageServer& operator=(const ArchivePageServer&) = delete;

    quint16 port() const { return listener_->serverPort(); }

    // Whether a query waits for its page.
    bool holdsQuery() const { return holds_; }
    // Answers the query held with the page: its parts, joined by the query's id.
    void release(const QByteArrayList& parts) {
        QMetaObject::invokeMethod(listener_, [this, parts] {
            holds_ = false;
            if (held_) held_->answer(parts);
            held_.clear();
        });
    }
    // Live stanzas for the client that bound last, as the server routes them to it.
    void push(const QByteArray& stanzas) {
        QMetaObject::invokeMethod(listener_, [this, stanzas] {
            if (bound_) bound_->write(stanzas);
        });
    }

private:
    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void onThread(const std::function<void()>& block) {
        QMetaObject::invokeMethod(listener_, block, Qt::BlockingQueuedConnection);
    }
    static QByteArray header() {
        return "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
               "xmlns:stream='http://etherx.jabber.org/streams' id='bench' from='" +
               Domain + "' version='1.0'>";
    }

    // One client's connection, on the server's thread; it goes with its socket.
    class Session : public QObject, private xmpp::XMPPParser::Delegate {
    public:
        Session(ArchivePageServer& server, QSslSocket* socket)
            : QObject(socket), server_(server), socket_(socket) {
            QObject::connect(socket, &QIODevice::readyRead, this, [this] { read(); });
            socket->setLocalCertificate(server_.certificate_);
            socket->setPrivateKey(server_.key_);
            socket->setPeerVerifyMode(QSslSocket::VerifyNone);
            if (server_.bare_) {
                socket->startServerEncryption();
            } else {
                restart();
            }
        }

        // The held query's page, then the query's result.
        void answer(const QByteArrayList& parts) {
            if (server_.bare_) {
                write(header() + parts.join(QByteArray()));
                return;
            }
            write(parts.join(heldQueryID_));
            write("<iq type='result' id='" + heldIQ_ + "'/>");
        }

        void write(const QByteArray& data) { socket_->write(data); }

    private:
        void restart() {
            parser_ = std::make_unique<xmpp::XMPPParser>(static_cast<xmpp::XMPPParser::Delegate&>(*this));
        }
        void read() {
            const QByteArray data = socket_->readAll();
            if (server_.bare_) {
                hold();
                return;
            }
            if (parser_) parser_->parseData(data);
        }
        void hold() {
            if (server_.held_) return;
            server_.held_ = this;
            server_.holds_ = true;
        }

        void parserDidReadRoot(const xmpp::XMLElement&) override {
            ++headers_;
            write(header());
            if (headers_ == 1) {
                write(
                    "<stream:features><starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'><required/>"
                    "</starttls></stream:features>");
            } else if (headers_ == 2) {
                write(
                    "<stream:features><mechanisms xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>"
                    "<mechanism>PLAIN</mechanism></mechanisms></stream:features>");
            } else {
                write(
                    "<stream:features><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/>"
                    "<sm xmlns='urn:xmpp:sm:3'/></stream:features>");
            }
        }
        void parserDidReadElement(const xmpp::XMLElement& element) override {
            const QString name = element.name();
            if (name == QLatin1String("starttls")) {
                write("<proceed xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>");
                restart();
                socket_->startServerEncryption();
            } else if (name == QLatin1String("auth")) {
                // PLAIN: no authorization identity, the user name, the password.
                user_ = QByteArray::fromBase64(element.stringValue().toLatin1()).split('\0').value(1);
                write("<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>");
                restart();
            } else if (name == QLatin1String("enable")) {
                write("<enabled xmlns='urn:xmpp:sm:3'/>");
                counting_ = true;
            } else if (name == QLatin1String("r")) {
                write("<a xmlns='urn:xmpp:sm:3' h='" + QByteArray::number(handled_) + "'/>");
            } else {
                handled_ += counting_ ? 1 : 0;
                if (name == QLatin1String("iq")) answerIQ(element);
            }
        }
        void answerIQ(const xmpp::XMLElement& iq) {
            const QByteArray id = iq.attributeStringValueForName(QStringLiteral("id")).toUtf8();
            if (!iq.elementForName(QStringLiteral("bind")).isNull()) {
                server_.bound_ = this;
                write("<iq type='result' id='" + id +
                      "'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'><jid>" + user_ + '@' + Domain +
                      "/bench</jid></bind></iq>");
                return;
            }
            const xmpp::XMLElement query = iq.elementForName(QStringLiteral("query"));
            const QByteArray queryID = query.attributeStringValueForName(QStringLiteral("queryid")).toUtf8();
            const bool older = !query.elementForName(QStringLiteral("set")).elementForName("before").isNull();
            if (older && !server_.held_) {
                heldQueryID_ = queryID;
                heldIQ_ = id;
                hold();
                return;
            }
            if (!query.isNull()) {
                write("<message><fin xmlns='urn:xmpp:mam:0' queryid='" + queryID +
                      "' complete='true'><set xmlns='http://jabber.org/protocol/rsm'/></fin></message>");
            }
            write("<iq type='result' id='" + id + "'/>");
        }
        void parserDidEnd() override { socket_->disconnectFromHost(); }
        void parserDidFail(xmpp::XMPPParser::Failure, const QString&) override { socket_->abort(); }

        ArchivePageServer& server_;
        QSslSocket* socket_;
        std::unique_ptr<xmpp::XMPPParser> parser_;
        QByteArray user_;
        QByteArray heldQueryID_;
        QByteArray heldIQ_;
        int headers_ = 0;
        int handled_ = 0;
        bool counting_ = false;
    };

    class Listener : public QTcpServer {
    public:
        explicit Listener(ArchivePageServer& server) : server_(server) {}

    protected:
        void incomingConnection(qintptr descriptor) override {
            auto* socket = new QSslSocket(this);
            socket->setSocketDescriptor(descriptor);
            new Session(server_, socket);
            QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        }

    private:
        ArchivePageServer& server_;
    };

    const bool bare_;
    const QSslCertificate certificate_;
    const QSslKey key_;
    QThread thread_;
    Listener* listener_ = nullptr;
    // The server's thread's own.
    QPointer<Session> held_;
    QPointer<Session> bound_;
    std::atomic<bool> holds_ = false;
};

}  // namespace tovrin::bench
