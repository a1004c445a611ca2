#include "Chat/ChatMessagePlace.h"

#include "Chat/ImageMediaHashMessage.h"
#include "Chat/LocationMessage.h"
#include "Chat/TextMessage.h"

namespace tovrin {

namespace {

// How far after what came before it a message goes at the least: below the body's millisecond, so a
// message moved never passes one its sender dated a millisecond later.
constexpr double PlaceStep = 0.0001;

}  // namespace

MessagePlace placeInServerOrder(Date sent, Date latest, std::optional<Date> stamp,
                                const std::optional<MessagePlace>& previous) {
    Date place = sent;
    if (stamp && place < stamp->addingTimeInterval(-PlaceTolerance)) place = *stamp;
    if (place > latest) place = latest;
    if (previous) {
        const Date after = previous->place.addingTimeInterval(PlaceStep);
        // After a place the server's order forced, nothing goes before it.
        const Date earliest = previous->forced ? after : previous->place.addingTimeInterval(-PlaceTolerance);
        if (place < earliest) place = after;
    }
    return {place, place != sent};
}

std::shared_ptr<ChatMessage> chatMessagePlacedAt(const std::shared_ptr<ChatMessage>& message, Date place) {
    if (!message || message->sentDate() == place) return message;
    std::shared_ptr<ArchivableChatMessage> placed;
    if (const auto* text = dynamic_cast<const TextMessage*>(message.get())) {
        placed =
            std::make_shared<TextMessage>(text->messageID(), text->senderProfileID(), text->targetProfileID(),
                                          text->text(), place, text->status(), text->didReceiveFromXMPP());
    } else if (const auto* photo = dynamic_cast<const ImageMediaHashMessage*>(message.get())) {
        auto copy = std::make_shared<ImageMediaHashMessage>(
            photo->messageID(), photo->senderProfileID(), photo->targetProfileID(), place, photo->status(),
            photo->imageMediaHash(), photo->didReceiveFromXMPP());
        copy->setImageSize(photo->imageSize());
        placed = std::move(copy);
    } else if (const auto* position = dynamic_cast<const LocationMessage*>(message.get())) {
        placed = std::make_shared<LocationMessage>(position->messageID(), position->senderProfileID(),
                                                   position->targetProfileID(), place, position->status(),
                                                   position->location(), position->didReceiveFromXMPP());
    } else {
        return message;
    }
    placed->setWasHeldWhileAway(dynamic_cast<const ArchivableChatMessage&>(*message).wasHeldWhileAway());
    return placed;
}

bool isPlacedByTheChat(const ChatMessage& message) {
    const auto* archivable = dynamic_cast<const ArchivableChatMessage*>(&message);
    return archivable && archivable->didReceiveFromXMPP();
}

std::shared_ptr<ChatMessage> keepingPlaceOf(const ChatMessage& held,
                                            const std::shared_ptr<ChatMessage>& update) {
    return isPlacedByTheChat(held) ? chatMessagePlacedAt(update, held.sentDate()) : update;
}

}  // namespace tovrin
