/*
 * Builds a BroadcastMessage from one JSON object. Small helpers return absent rather than a
 * default, so a value of the wrong type never turns into an empty string or a zero date.
 */
#include "BroadcastMessages/BroadcastMessageJSONMapper.h"

#include "Categories/Collection+NilTolerance.h"
#include "Categories/Date+Milliseconds.h"

namespace tovrin {

namespace {

std::optional<QString> textForKey(const QJsonObject& dictionary, const QString& key) {
    const std::optional<QJsonValue> value = objectOrNilForKey(dictionary, key);
    // A number or boolean under a text key reads as absent; it is not converted.
    if (!value || !value->isString()) return std::nullopt;
    return value->toString();
}

std::optional<Date> dateForKey(const QJsonObject& dictionary, const QString& key) {
    const std::optional<QJsonValue> value = objectOrNilForKey(dictionary, key);
    if (!value || !value->isDouble()) return std::nullopt;
    return tvr_dateWithWholeMillisecondsSince1970(value->toDouble());
}

std::optional<QUrl> webAddressForKey(const QJsonObject& dictionary, const QString& key) {
    const std::optional<QString> text = textForKey(dictionary, key);
    if (!text || text->isEmpty()) return std::nullopt;
    const QUrl url(*text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    return url;
}

}  // namespace

BroadcastMessage BroadcastMessageJSONMapper::broadcastMessageWithJSONDictionary(
    const QJsonObject& dictionary) const {
    return BroadcastMessage(
        textForKey(dictionary, QStringLiteral("messageId")), textForKey(dictionary, QStringLiteral("title")),
        textForKey(dictionary, QStringLiteral("body")), textForKey(dictionary, QStringLiteral("actionTitle")),
        textForKey(dictionary, QStringLiteral("dismissTitle")),
        dateForKey(dictionary, QStringLiteral("expirationDate")),
        webAddressForKey(dictionary, QStringLiteral("url")));
}

}  // namespace tovrin
