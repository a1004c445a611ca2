/*
 * Turns the service's JSON conversation items into `ConversationSummaryServiceItem`s. The item
 * method reads the peer through the nearby-user mapper, then maps each element of "lastMessages"
 * by its type into a text, location or image message, dropping other kinds and non-objects. Each
 * message's sent date is its timestamp capped at `latest`, while the item's listed date is the
 * uncapped timestamp of the first element of a kind it maps. Missing or malformed fields read as
 * empty strings, zero counts, the zero date or no location rather than dropping the item; only an
 * unreadable profile drops it.
 */
#include "Inbox/ConversationSummaryServiceItemJSONMapper.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Cascade/NearbyUserJSONMapper.h"
#include "Categories/Date+Milliseconds.h"
#include "Chat/ChatMessageConstants.h"
#include "Chat/ImageMediaHashMessage.h"
#include "Chat/LocationMessage.h"
#include "Chat/TextMessage.h"
#include "platform/foundation/JSON.h"

namespace tovrin {

namespace {

// A missing key, null, number or any other non-string reads as the empty string.
QString stringOrEmpty(const QJsonValue& value) {
    return value.isString() ? value.toString() : QString();
}

// Anything but a positive number reads as 0; a fraction is dropped and a count beyond 32 bits stays
// at the largest, never wraps around.
quint32 countFrom(const QJsonValue& value) {
    if (!value.isDouble()) return 0;
    const double number = value.toDouble();
    // Written as `!(number > 0)` so that NaN also reads as 0. Examples: -3 gives 0, 2.7 gives 2,
    // 5e9 gives 4294967295.
    if (!(number > 0)) return 0;
    constexpr double largest = std::numeric_limits<quint32>::max();
    return number >= largest ? std::numeric_limits<quint32>::max() : quint32(number);
}

// NaN and infinities read as absent, so a location with either is left out.
std::optional<double> finiteNumber(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    return std::isfinite(number) ? std::optional(number) : std::nullopt;
}

// The sender's timestamp as given, not capped; a missing or non-numeric one reads as the date of 0
// milliseconds since 1970.
Date listedDateOf(const QJsonObject& dictionary) {
    return ConversationSummaryServiceItemJSONMapper::dateFromMilliseconds(
        dictionary.value(kChatJSONTimestampKey));
}

// Where the list puts a message for now: its sender's date, never later than the answer (the latest
// the server's clock could read). Placed for good by the store or the archive, once the page is read
// (`ConversationSummariesManager`).
Date sentDateFrom(const QJsonObject& dictionary, Date latest) {
    // Example: a timestamp 10 seconds past `latest` gives `latest`; any earlier timestamp is kept
    // as it is.
    return std::min(listedDateOf(dictionary), latest);
}

// The same three kinds `chatMessageFromJSONDictionary` maps, so the element chosen here is the one
// that becomes the item's first message.
bool isShownKind(const QString& type) {
    return type == kChatJSONTypeLocationValue || type == kChatJSONTypeTextValue ||
           type == kChatJSONTypeImageValue;
}

}  // namespace

ConversationSummaryServiceItemJSONMapper::ConversationSummaryServiceItemJSONMapper(
    std::shared_ptr<NearbyUserJSONMapper> nearbyUserJSONMapper)
    : nearbyUserJSONMapper_(std::move(nearbyUserJSONMapper)) {}

std::shared_ptr<ConversationSummaryServiceItem>
ConversationSummaryServiceItemJSONMapper::conversationSummaryServiceItemWithJSONDictionary(
    const QJsonObject& dictionary, Date latest) const {
    const QJsonValue profile = dictionary.value(QStringLiteral("profile"));
    // Without a profile object there is no peer to key the row by, so no item.
    if (!profile.isObject()) return nullptr;
    std::shared_ptr<NearbyUser> peer =
        nearbyUserJSONMapper_->nearbyUserWithJSONDictionary(profile.toObject());
    // A peer the user mapper cannot read, or one without a profile id, drops the whole item.
    if (!peer || peer->profileID().isEmpty()) return nullptr;
    const QJsonValue unreadPhoto = dictionary.value(QStringLiteral("unreadPhoto"));
    // A missing or non-array value reads as an empty array: the item then has no messages and no
    // listed date.
    const QJsonArray elements = dictionary.value(QStringLiteral("lastMessages")).toArray();
    auto lastMessages = messagesFromJSONArray(elements, peer->profileID(), latest);
    // The first message's date as its sender set it, which the service lists the conversation by.
    std::optional<Date> listedDate;
    // Reads the raw timestamp again rather than the first message's sent date, which `latest` may
    // have capped.
    for (const QJsonValue& element : elements) {
        if (!element.isObject() || !isShownKind(stringOrEmpty(element.toObject().value(kChatJSONTypeKey))))
            continue;
        listedDate = listedDateOf(element.toObject());
        break;
    }
    // Only a JSON `true` sets the photo flag; a number or string reads as false.
    return std::make_shared<ConversationSummaryServiceItem>(
        std::move(peer), countFrom(dictionary.value(QStringLiteral("unread"))),
        unreadPhoto.isBool() && unreadPhoto.toBool(), std::move(lastMessages), listedDate);
}

std::vector<std::shared_ptr<ChatMessage>> ConversationSummaryServiceItemJSONMapper::messagesFromJSONArray(
    const QJsonArray& array, const QString& chatUserProfileId, Date latest) const {
    std::vector<std::shared_ptr<ChatMessage>> messages;
    messages.reserve(size_t(array.size()));
    for (const QJsonValue& element : array) {
        if (!element.isObject()) continue;
        if (auto message = chatMessageFromJSONDictionary(element.toObject(), chatUserProfileId, latest))
            messages.push_back(std::move(message));
    }
    return messages;
}

std::shared_ptr<ChatMessage> ConversationSummaryServiceItemJSONMapper::chatMessageFromJSONDictionary(
    const QJsonObject& dictionary, const QString& chatUserProfileId, Date latest) const {
    // Any other kind gives null, which `messagesFromJSONArray` leaves out.
    const QString type = stringOrEmpty(dictionary.value(kChatJSONTypeKey));
    if (type == kChatJSONTypeLocationValue)
        return locationMessageFromJSONDictionary(dictionary, chatUserProfileId, latest);
    if (type == kChatJSONTypeTextValue)
        return textMessageFromJSONDictionary(dictionary, chatUserProfileId, latest);
    if (type == kChatJSONTypeImageValue)
        return imageMediaHashMessageFromJSONDictionary(dictionary, chatUserProfileId, latest);
    return nullptr;
}

std::shared_ptr<ChatMessage> ConversationSummaryServiceItemJSONMapper::textMessageFromJSONDictionary(
    const QJsonObject& dictionary, const QString& chatUserProfileId, Date latest) const {
    const QJsonValue body = dictionary.value(kChatJSONBodyKey);
    // A body that is not a string gives an absent text; an empty string stays an empty text.
    return std::make_shared<TextMessage>(stringOrEmpty(dictionary.value(kChatJSONMessageIdKey)),
                                         stringOrEmpty(dictionary.value(kChatJSONSourceProfileIDKey)),
                                         stringOrEmpty(dictionary.value(kChatJSONTargetProfileIDKey)),
                                         body.isString() ? std::optional(body.toString()) : std::nullopt,
                                         sentDateFrom(dictionary, latest),
                                         chatMessageStatusFromJSONDictionary(dictionary, chatUserProfileId));
}

std::shared_ptr<ChatMessage> ConversationSummaryServiceItemJSONMapper::locationMessageFromJSONDictionary(
    const QJsonObject& dictionary, const QString& chatUserProfileId, Date latest) const {
    std::optional<Coordinate> location;
    // The body is a JSON object carried as a string; when it cannot be read the message is still
    // made, without a location.
    if (const auto body = dictionaryFromJSONString(stringOrEmpty(dictionary.value(kChatJSONBodyKey)))) {
        const auto latitude = finiteNumber(body->value(kChatJSONLatitudeKey));
        const auto longitude = finiteNumber(body->value(kChatJSONLongitudeKey));
        if (latitude && longitude) {
            const Coordinate coordinate{*latitude, *longitude};
            // `Coordinate::isValid` decides the accepted ranges; a coordinate it rejects leaves
            // the location absent.
            if (coordinate.isValid()) location = coordinate;
        }
    }
    return std::make_shared<LocationMessage>(
        stringOrEmpty(dictionary.value(kChatJSONMessageIdKey)),
        stringOrEmpty(dictionary.value(kChatJSONSourceProfileIDKey)),
        stringOrEmpty(dictionary.value(kChatJSONTargetProfileIDKey)), sentDateFrom(dictionary, latest),
        chatMessageStatusFromJSONDictionary(dictionary, chatUserProfileId), location);
}

std::shared_ptr<ChatMessage>
ConversationSummaryServiceItemJSONMapper::imageMediaHashMessageFromJSONDictionary(
    const QJsonObject& dictionary, const QString& chatUserProfileId, Date latest) const {
    QString hash;
    // An unreadable body, or one without a string hash, leaves the hash empty.
    if (const auto body = dictionaryFromJSONString(stringOrEmpty(dictionary.value(kChatJSONBodyKey))))
        hash = stringOrEmpty(body->value(kChatJSONImageHashKey));
    return std::make_shared<ImageMediaHashMessage>(
        stringOrEmpty(dictionary.value(kChatJSONMessageIdKey)),
        stringOrEmpty(dictionary.value(kChatJSONSourceProfileIDKey)),
        stringOrEmpty(dictionary.value(kChatJSONTargetProfileIDKey)), sentDateFrom(dictionary, latest),
        chatMessageStatusFromJSONDictionary(dictionary, chatUserProfileId), hash);
}

quint32 ConversationSummaryServiceItemJSONMapper::chatMessageStatusFromJSONDictionary(
    const QJsonObject& dictionary, const QString& chatUserProfileId) {
    const QJsonValue source = dictionary.value(kChatJSONSourceProfileIDKey);
    // A message whose source is the peer counts as received; any other source, missing ones
    // included, counts as sent by the member.
    return source.isString() && source.toString() == chatUserProfileId ? ChatMessageStatusReceived
                                                                       : ChatMessageStatusSent;
}

Date ConversationSummaryServiceItemJSONMapper::dateFromMilliseconds(const QJsonValue& number) {
    // A missing or non-numeric timestamp gives the date of 0 milliseconds since 1970, which orders
    // before every real date.
    if (!number.isDouble()) return tvr_dateWithMillisecondsSince1970(0);
    return tvr_dateWithWholeMillisecondsSince1970(number.toDouble());
}

std::optional<QJsonObject> ConversationSummaryServiceItemJSONMapper::dictionaryFromJSONString(
    const QString& string) {
    // An empty string gives nothing without being parsed.
    if (string.isEmpty()) return std::nullopt;
    const std::optional<QJsonValue> parsed = JSON::parse(string.toUtf8());
    // Valid JSON that is not an object, such as an array or a number, also gives nothing.
    if (!parsed || !parsed->isObject()) return std::nullopt;
    return parsed->toObject();
}

}  // namespace tovrin
