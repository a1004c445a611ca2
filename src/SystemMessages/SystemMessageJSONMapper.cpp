/*
 * Maps one JSON object to a SystemMessage, reading each of its four keys as text through a helper
 * that tolerates bad values.
 */
#include "SystemMessages/SystemMessageJSONMapper.h"

#include "Categories/Collection+NilTolerance.h"

namespace tovrin {

namespace {

std::optional<QString> textForKey(const QJsonObject& dictionary, const QString& key) {
    const std::optional<QJsonValue> value = objectOrNilForKey(dictionary, key);
    // Numbers, booleans, arrays and objects under a key read as absent, like a missing key, so one
    // malformed field never fails the record.
    if (!value || !value->isString()) return std::nullopt;
    return value->toString();
}

}  // namespace

SystemMessage SystemMessageJSONMapper::systemMessageWithJSONDictionary(const QJsonObject& dictionary) const {
    return SystemMessage(textForKey(dictionary, QStringLiteral("messageId")),
                         textForKey(dictionary, QStringLiteral("type")),
                         textForKey(dictionary, QStringLiteral("message")),
                         textForKey(dictionary, QStringLiteral("mediaHash")));
}

}  // namespace tovrin
