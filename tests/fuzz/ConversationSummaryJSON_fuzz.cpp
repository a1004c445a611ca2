// libFuzzer target for the conversations page: each item of "conversations" read by the item mapper.
// An item names its peer, counts within 32 bits and holds only the three kinds of last message the
// inbox shows, each with a date and, for a location, a position on the globe or none.
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "Cascade/NearbyUserJSONMapper.h"
#include "Chat/DirectedMessageCategorizer.h"
#include "Chat/LocationMessage.h"
#include "FuzzCheck.h"
#include "HostileJSON.h"
#include "Inbox/ConversationSummaryServiceItemJSONMapper.h"
#include "support/FakeClock.h"

namespace {

using namespace tovrin;

const fuzz::JSONVocabulary vocabulary{
    {"conversations", "profile", "unread", "unreadPhoto", "lastMessages", "type", "messageId",
     "sourceProfileId", "targetProfileId", "body", "timestamp", "lat", "lon", "imageHash", "profileId",
     "displayName", "seen", "distance", "isFavorite"},
    {"text", "map", "image", "block", "7", "42"}};

const ConversationSummaryServiceItemJSONMapper mapper(
    std::make_shared<NearbyUserJSONMapper>(std::make_shared<test::FakeClock>(Date(1'700'000'000))));

void checkMessage(const ChatMessage& message, const QString& peer) {
    TOVRIN_FUZZ_CHECK(DirectedMessageCategorizer::isTextMessage(&message) ||
                      DirectedMessageCategorizer::isLocationMessage(&message) ||
                      DirectedMessageCategorizer::isImageHashMessage(&message));
    TOVRIN_FUZZ_CHECK(message.status() == (message.senderProfileID() == peer ? ChatMessageStatusReceived
                                                                             : ChatMessageStatusSent));
    TOVRIN_FUZZ_CHECK(!std::isnan(message.sentDate().timeIntervalSince1970()));
    if (const auto* location = dynamic_cast<const LocationMessage*>(&message);
        location && location->location()) {
        const Coordinate position = *location->location();
        TOVRIN_FUZZ_CHECK(std::isfinite(position.latitude) && std::isfinite(position.longitude) &&
                          position.isValid());
    }
}

void checkItem(const QJsonObject& json, const ConversationSummaryServiceItem& item) {
    TOVRIN_FUZZ_CHECK(item.nearbyUser() && !item.nearbyUser()->profileID().isEmpty());
    const QJsonValue unread = json.value(QStringLiteral("unread"));
    const double count = unread.toDouble();
    if (unread.isDouble() && count >= 0 && count <= std::numeric_limits<quint32>::max())
        TOVRIN_FUZZ_CHECK(item.unread() == quint32(count));
    TOVRIN_FUZZ_CHECK(item.lastMessages().size() <=
                      size_t(json.value(QStringLiteral("lastMessages")).toArray().size()));
    for (const auto& message : item.lastMessages()) {
        TOVRIN_FUZZ_CHECK(message);
        checkMessage(*message, item.nearbyUser()->profileID());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto answer = fuzz::HostileJSON::valueFromInput(data, size, vocabulary);
    if (!answer) return 0;
    for (const QJsonObject& json : fuzz::HostileJSON::objectsOf(*answer, QStringLiteral("conversations"))) {
        if (const auto item = mapper.conversationSummaryServiceItemWithJSONDictionary(json))
            checkItem(json, *item);
        // A last message alone, as the list under an item holds it.
        if (const auto message = mapper.chatMessageFromJSONDictionary(json, QStringLiteral("42")))
            checkMessage(*message, QStringLiteral("42"));
    }
    return 0;
}
