#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>
#include <QByteArrayList>
#include <QJsonObject>
#include <QJsonValue>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tovrin::fuzz {

// What a reader knows: the member names it looks up and the texts it compares string values with.
// Hostile values reach the reader's branches only where they sit under those names.
struct JSONVocabulary {
    QByteArrayList keys;
    QByteArrayList words;
};

// JSON text made from fuzz input, as a broken or hostile service may send it: members of the wrong
// type, nulls, numbers at and beyond every limit a reader might convert to, long and odd strings,
// JSON text inside strings, duplicate members and deep nesting. It is text, read by the parser the
// service's answers go through, so a reader sees only what the wire could bring.
class HostileJSON {
public:
    HostileJSON(FuzzedDataProvider& input, JSONVocabulary vocabulary);

    QByteArray objectText() { return object(0); }

    // The input itself when it is JSON text (the seeds are real answers), else the text of an object
    // made by a `HostileJSON` from it; nothing when that text does not parse.
    static std::optional<QJsonValue> valueFromInput(const uint8_t* data, size_t size,
                                                    const JSONVocabulary& vocabulary);
    // The objects a reader of an answer meets: the answer itself and each object of its list under
    // `listKey` (or of the answer, when it is a list).
    static std::vector<QJsonObject> objectsOf(const QJsonValue& answer, const QString& listKey);

private:
    QByteArray value(int depth);
    QByteArray object(int depth);
    QByteArray array(int depth);
    QByteArray number();
    QByteArray string(int depth);
    QByteArray deepNesting();
    QByteArray known(const QByteArrayList& texts);

    FuzzedDataProvider& input_;
    JSONVocabulary vocabulary_;
};

}  // namespace tovrin::fuzz
