/*
 * Turns incoming XMPP chat stanzas into chat messages. A stanza is first reduced to a Stanza value
 * holding the local parts of sender and target, the element id and the body text.
 * interpreterWithStanza parses the body as a JSON object and takes the type string and sent date
 * from it; a missing id, an empty body or a body that is not an object yields no reader.
 * chatMessageWithStatus then dispatches on the type to build a text, photo, location or block
 * message. Each message carries the stanza's ids, the sent date (possibly replaced by placeAt) and
 * the caller's status.
 */
#include "Chat/XMPPMessageInterpreter.h"

#include <QJsonValue>
#include <QRegularExpression>
#include <cmath>
#include <limits>

#include "Categories/Date+Milliseconds.h"
#include "Chat/BlockMessage.h"
#include "Chat/ChatMessageConstants.h"
#include "Chat/ImageMediaHashMessage.h"
#include "Chat/LocationMessage.h"
#include "Chat/TextMessage.h"
#include "platform/foundation/JSON.h"

namespace tovrin {

namespace {

QString localPart(const std::optional<xmpp::XMPPJID>& jid) {
    // A stanza without that address gives an empty id rather than failing the reader.
    return jid ? jid->user() : QString();
}

std::optional<QJsonObject> parseObject(const QByteArray& utf8) {
    // Unparseable text and any valid JSON that is not an object, such as an array, both end as no
    // object.
    const auto value = JSON::parse(utf8);
    if (!value || !value->isObject()) return std::nullopt;
    return value->toObject();
}

std::optional<QString> stringMember(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    // A number, null or nested value under the key reads as absent; it is never converted to text.
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// A decimal integer after any leading white space, with an optional sign; 0 when no digit follows,
// the 64-bit limits when the digits overflow them.
qint64 leadingInteger(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^\\s*([+-]?)(\\d+)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) return 0;
    // The sign capture is empty or a single character, so only an explicit minus makes the result
    // negative.
    const bool negative = match.captured(1) == QLatin1String("-");
    quint64 magnitude = 0;
    constexpr quint64 limit = quint64(std::numeric_limits<qint64>::max()) + 1;
    for (const QChar digit : match.capturedView(2)) {
        magnitude = magnitude * 10 + quint64(digit.digitValue());
        if (magnitude >= limit)
            return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    }
    return negative ? -qint64(magnitude) : qint64(magnitude);
}

// Missing, or not a number or string: 1 January 1970.
Date sentDateFromTimestamp(const QJsonValue& timestamp) {
    // Numbers go through the whole-milliseconds helper and strings through leadingInteger, so
    // "1250abc" reads as 1250 ms.
    if (timestamp.isDouble()) return tvr_dateWithWholeMillisecondsSince1970(timestamp.toDouble());
    if (timestamp.isString())
        return tvr_dateWithMillisecondsSince1970(double(leadingInteger(timestamp.toString())));
    return Date(0);
}

// A number, or a string that begins with a decimal number; anything else is no coordinate.
std::optional<double> coordinateValue(const QJsonValue& value) {
    // A JSON number is taken as it is, even out of the globe's range; range is checked in
    // locationFromPayload.
    if (value.isDouble()) return value.toDouble();
    if (!value.isString()) return std::nullopt;
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch match = pattern.match(value.toString());
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1).toDouble();
}

// A position only from two finite coordinates on the globe: a pin at 0,0 for an unreadable payload
// would show the peer somewhere they are not.
std::optional<Coordinate> locationFromPayload(const std::optional<QJsonObject>& payload) {
    if (!payload) return std::nullopt;
    const auto latitude = coordinateValue(payload->value(kChatJSONLatitudeKey));
    const auto longitude = coordinateValue(payload->value(kChatJSONLongitudeKey));
    // Non-finite values are refused before the Coordinate itself is asked whether it is valid.
    if (!latitude || !longitude || !std::isfinite(*latitude) || !std::isfinite(*longitude))
        return std::nullopt;
    const Coordinate location{*latitude, *longitude};
    return location.isValid() ? std::optional<Coordinate>(location) : std::nullopt;
}

}  // namespace

XMPPMessageInterpreter::Stanza XMPPMessageInterpreter::stanzaOfXMPPMessage(const xmpp::XMPPMessage& message) {
    // Only the local parts of from and to are kept, so the domain and resource never reach the
    // message.
    return Stanza{localPart(message.from()), localPart(message.to()), message.elementID(),
                  message.sharedUTF8Body()};
}

std::optional<XMPPMessageInterpreter> XMPPMessageInterpreter::interpreterWithXMPPMessage(
    const xmpp::XMPPMessage& message) {
    return interpreterWithStanza(stanzaOfXMPPMessage(message));
}

std::optional<XMPPMessageInterpreter> XMPPMessageInterpreter::interpreterWithStanza(const Stanza& stanza) {
    XMPPMessageInterpreter interpreter;
    interpreter.senderProfileID_ = stanza.senderProfileID;
    interpreter.targetProfileID_ = stanza.targetProfileID;
    interpreter.messageID_ = stanza.messageID;
    // An empty id names no message: nothing could acknowledge, merge or delete it.
    if (interpreter.messageID_.isEmpty()) return std::nullopt;
    // An empty body is refused before any parse is attempted.
    if (stanza.body.utf8().isEmpty()) return std::nullopt;
    auto dictionary = parseObject(stanza.body.utf8());
    if (!dictionary) return std::nullopt;
    interpreter.tovrinBodyDictionary_ = std::move(*dictionary);
    // A missing or non-string type still gives a reader; only chatMessageWithStatus then returns
    // null.
    interpreter.messageType_ = stringMember(interpreter.tovrinBodyDictionary_, kChatJSONTypeKey);
    interpreter.sentDate_ =
        sentDateFromTimestamp(interpreter.tovrinBodyDictionary_.value(kChatJSONTimestampKey));
    return interpreter;
}

std::shared_ptr<ChatMessage> XMPPMessageInterpreter::chatMessageWithStatus(quint32 status,
                                                                           bool didReceiveFromXMPP) const {
    // An absent or unknown type yields null rather than a generic message, so callers must handle
    // null.
    if (!messageType_) return nullptr;
    if (*messageType_ == kChatJSONTypeTextValue) return textMessage(status, didReceiveFromXMPP);
    if (*messageType_ == kChatJSONTypeImageValue) return imageMessage(status, didReceiveFromXMPP);
    if (*messageType_ == kChatJSONTypeLocationValue) return locationMessage(status, didReceiveFromXMPP);
    // Unlike the other three kinds, a block message takes no didReceiveFromXMPP flag.
    if (*messageType_ == kChatJSONTypeBlockValue) return blockMessage(status);
    return nullptr;
}

std::shared_ptr<ChatMessage> XMPPMessageInterpreter::textMessage(quint32 status,
                                                                 bool didReceiveFromXMPP) const {
    // The body stays optional: a missing or non-string body reaches TextMessage as nullopt.
    return std::make_shared<TextMessage>(messageID_, senderProfileID_, targetProfileID_,
                                         stringMember(tovrinBodyDictionary_, kChatJSONBodyKey), sentDate_,
                                         status, didReceiveFromXMPP);
}

// A payload that is no object, or a hash that is no string, leaves a photo without hash.
std::shared_ptr<ChatMessage> XMPPMessageInterpreter::imageMessage(quint32 status,
                                                                  bool didReceiveFromXMPP) const {
    // The body member is itself JSON text. A missing body becomes an empty string, which cannot
    // parse to an object.
    const auto payload =
        parseObject(stringMember(tovrinBodyDictionary_, kChatJSONBodyKey).value_or(QString()).toUtf8());
    // An empty hash string passes through as empty, the same as a missing hash.
    const auto hash = payload ? stringMember(*payload, kChatJSONImageHashKey) : std::nullopt;
    return std::make_shared<ImageMediaHashMessage>(messageID_, senderProfileID_, targetProfileID_, sentDate_,
                                                   status, hash.value_or(QString()), didReceiveFromXMPP);
}

std::shared_ptr<ChatMessage> XMPPMessageInterpreter::locationMessage(quint32 status,
                                                                     bool didReceiveFromXMPP) const {
    const auto payload =
        parseObject(stringMember(tovrinBodyDictionary_, kChatJSONBodyKey).value_or(QString()).toUtf8());
    // An unreadable payload still gives a location message, one with no position, rather than no
    // message.
    return std::make_shared<LocationMessage>(messageID_, senderProfileID_, targetProfileID_, sentDate_,
                                             status, locationFromPayload(payload), didReceiveFromXMPP);
}

std::shared_ptr<ChatMessage> XMPPMessageInterpreter::blockMessage(quint32 status) const {
    return std::make_shared<BlockMessage>(messageID_, senderProfileID_, targetProfileID_, sentDate_, status);
}

}  // namespace tovrin
