/*
 * Builds outgoing XMPP chat stanzas whose body is a compact JSON object carrying sender, display
 * name, target, message id, timestamp, type and body. Text messages put their text straight into
 * the body member. Photo and location messages serialize a small JSON payload and store the
 * resulting text in the body member, so their payload is JSON nested as a string. Every stanza has
 * type "chat", is addressed to the peer id at the given domain, and uses the message id as its
 * element id.
 */
#include "Chat/XMPPMessageBuilder.h"

#include <QJsonValue>
#include <cmath>
#include <limits>

#include "Chat/ChatMessageConstants.h"
#include "platform/foundation/JSON.h"

namespace tovrin {

namespace {

// JSON integers hold 63 bits; a larger timestamp (some 292 million years on) is written as a
// double, which a reader clamps back into range.
QJsonValue timestampValue(quint64 timestamp) {
    // Example: 5000 ms fits and is written as the integer 5000. Any value above 2^63−1 goes
    // through a double, which can lose its low bits.
    if (timestamp <= quint64(std::numeric_limits<qint64>::max())) return QJsonValue(qint64(timestamp));
    return QJsonValue(double(timestamp));
}

QJsonObject bodyDictionary(const QString& messageID, const QString& type, const QString& body,
                           const QString& fromUserProfileID, const QString& toUserProfileID, Date date) {
    // The display name is always the fixed constant, never taken from a profile.
    return QJsonObject{
        {kChatJSONSourceProfileIDKey, fromUserProfileID},
        {kChatJSONSourceDisplayNameKey, kChatJSONSourceDisplayNameValue},
        {kChatJSONTargetProfileIDKey, toUserProfileID},
        {kChatJSONMessageIdKey, messageID},
        {kChatJSONTimestampKey, timestampValue(XMPPMessageBuilder::timestampForDate(date))},
        {kChatJSONTypeKey, type},
        {kChatJSONBodyKey, body},
    };
}

// XML cannot carry U+FFFE and U+FFFF, so the stanza's writer would drop them; JSON carries them
// escaped. JSON text holds them only inside strings, where the escape keeps the value.
QString compactText(const QJsonObject& object) {
    // The replacements work on the serialized text, so they catch the two characters wherever the
    // serializer left them raw.
    QString text = QString::fromUtf8(JSON::serialize(object));
    text.replace(QChar(0xFFFE), QLatin1String("\\ufffe"));
    text.replace(QChar(0xFFFF), QLatin1String("\\uffff"));
    return text;
}

}  // namespace

xmpp::XMPPMessage XMPPMessageBuilder::xmppMessageWithText(const QString& messageID, const QString& text,
                                                          const QString& fromUserProfileID,
                                                          const QString& toUserProfileID,
                                                          const QString& domain, Date date) {
    return xmppMessageWithBodyDictionary(
        messageID, toUserProfileID, domain,
        bodyDictionary(messageID, kChatJSONTypeTextValue, text, fromUserProfileID, toUserProfileID, date));
}

xmpp::XMPPMessage XMPPMessageBuilder::xmppMessageWithImageMediaHash(const QString& messageID,
                                                                    const QString& imageMediaHash,
                                                                    const QString& fromUserProfileID,
                                                                    const QString& toUserProfileID,
                                                                    const QString& domain, Date date) {
    // The hash is serialized on its own first, so the outer body member holds JSON text. That text
    // is escaped a second time when the outer object is serialized.
    const QString payload = compactText(QJsonObject{{kChatJSONImageHashKey, imageMediaHash}});
    return xmppMessageWithBodyDictionary(messageID, toUserProfileID, domain,
                                         bodyDictionary(messageID, kChatJSONTypeImageValue, payload,
                                                        fromUserProfileID, toUserProfileID, date));
}

xmpp::XMPPMessage XMPPMessageBuilder::xmppMessageWithLocation(const QString& messageID, double latitude,
                                                              double longitude,
                                                              const QString& fromUserProfileID,
                                                              const QString& toUserProfileID,
                                                              const QString& domain, Date date) {
    // Latitude and longitude go in as JSON numbers inside the payload text; the interpreter's
    // coordinateValue reads them back as numbers.
    const QString payload =
        compactText(QJsonObject{{kChatJSONLatitudeKey, latitude}, {kChatJSONLongitudeKey, longitude}});
    return xmppMessageWithBodyDictionary(messageID, toUserProfileID, domain,
                                         bodyDictionary(messageID, kChatJSONTypeLocationValue, payload,
                                                        fromUserProfileID, toUserProfileID, date));
}

xmpp::XMPPMessage XMPPMessageBuilder::xmppMessageWithBodyDictionary(const QString& messageID,
                                                                    const QString& toProfileID,
                                                                    const QString& domain,
                                                                    const QJsonObject& tovrinBodyDictionary) {
    xmpp::XMPPMessage message;
    message.setType(QStringLiteral("chat"));
    // Written as given: the builder never fails, even for a peer id that is no address part.
    message.addAttributeWithName(QStringLiteral("to"), toProfileID + QLatin1Char('@') + domain);
    message.setElementID(messageID);
    // The outer object also goes through compactText, so U+FFFE and U+FFFF in plain text bodies
    // are escaped too.
    message.addBody(compactText(tovrinBodyDictionary));
    return message;
}

quint64 XMPPMessageBuilder::timestampForDate(Date date) {
    // Seconds are scaled to milliseconds and rounded half away from zero: 0.0625 s gives 62.5,
    // which rounds to 63.
    const double milliseconds = std::round(date.timeIntervalSince1970() * 1000.0);
    constexpr double limit = 18446744073709551616.0;  // 2^64
    // The negated comparison also catches NaN, so a NaN date, the epoch and any earlier date all
    // give 0.
    if (!(milliseconds > 0)) return 0;
    // 2^64 is the first value quint64 cannot hold, and converting it or anything larger would be
    // undefined, so those values clamp to the maximum.
    if (milliseconds >= limit) return std::numeric_limits<quint64>::max();
    return quint64(milliseconds);
}

}  // namespace tovrin
