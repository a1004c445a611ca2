#include "Chat/ChatMessagePlace.h"

#include "Chat/ImageMediaHashMessage.h"
#include "Chat/LocationMessage.h"
#include "Chat/TextMessage.h"

namespace tovrin {

namespace {

// How far after what came before it a message goes at the least: below the body's millisecond, so a
// message moved never passes one its sender dated a millisecond later.
constexpr double PlaceStep = 0.0001;

// A new message of the kind of `message` (a text, a photo, a position) at `place` with `status`; null
// for another kind.
std::shared_ptr<ArchivableChatMessage> copyOf(const ChatMessage& message, Date place, quint32 status) {
    std::shared_ptr<ArchivableChatMessage> copy;
    if (const auto* text = dynamic_cast<const TextMessage*>(&message)) {
        copy =
            std::make_shared<TextMessage>(text->messageID(), text->senderProfileID(), text->targetProfileID(),
                                          text->text(), place, status, text->didReceiveFromXMPP());
    } else if (const auto* photo = dynamic_cast<const ImageMediaHashMessage*>(&message)) {
        auto photoCopy = std::make_shared<ImageMediaHashMessage>(
            photo->messageID(), photo->senderProfileID(), photo->targetProfileID(), place, status,
            photo->imageMediaHash(), photo->didReceiveFromXMPP());
        photoCopy->setImageSize(photo->imageSize());
        copy = std::move(photoCopy);
    } else if (const auto* position = dynamic_cast<const LocationMessage*>(&message)) {
        copy = std::make_shared<LocationMessage>(position->messageID(), position->senderProfileID(),
                                                 position->targetProfileID(), place, status,
                                                 position->location(), position->didReceiveFromXMPP());
    } else {
        return nullptr;
    }
    const auto& archivable = dynamic_cast<const ArchivableChatMessage&>(message);
    copy->setWasHeldWhileAway(archivable.wasHeldWhileAway());
    copy->setRepeat(archivable.isRepeat());
    copy->setSentElsewhere(archivable.wasSentElsewhere());
    return copy;
}

}  // namespace

MessagePlace placeInServerOrder(Date sent, Date latest, std::optional<Date> stamp,
                                const std::optional<MessagePlace>& previous) {
    Date place = sent;
    // However late the server took it, a date that fits what came before it stands, as it does live,
    // where the server's time of a message is not known; the stamp bounds it only where nothing did.
    if (!previous && stamp && place < stamp->addingTimeInterval(-PlaceTolerance)) place = *stamp;
    if (place > latest) place = latest;
    if (previous) {
        const Date after = previous->place.addingTimeInterval(PlaceStep);
        // After a place the server's order forced, nothing goes before it.
        const Date earliest = previous->forced ? after : previous->place.addingTimeInterval(-PlaceTolerance);
        if (place < earliest) place = after;
    }
    return {place, place != sent};
}

Date placeAmongHeld(Date place, std::optional<Date> before, std::optional<Date> after) {
    if (before && place < before->addingTimeInterval(-PlaceTolerance))
        return before->addingTimeInterval(PlaceStep);
    if (after && place > after->addingTimeInterval(PlaceTolerance))
        return after->addingTimeInterval(-PlaceStep);
    return place;
}

std::shared_ptr<ChatMessage> chatMessagePlacedAt(const std::shared_ptr<ChatMessage>& message, Date place) {
    if (!message || message->sentDate() == place) return message;
    auto placed = copyOf(*message, place, message->status());
    return placed ? placed : message;
}

bool isPlacedByTheChat(const ChatMessage& message) {
    const auto* archivable = dynamic_cast<const ArchivableChatMessage*>(&message);
    return archivable && archivable->didReceiveFromXMPP();
}

std::shared_ptr<ChatMessage> knownMessageWithStateOf(const std::shared_ptr<ChatMessage>& known,
                                                     const std::shared_ptr<ChatMessage>& copy) {
    if (!known || !copy || !isPlacedByTheChat(*known)) return copy;
    // Only the member's own messages have a state a copy moves, and only a copy of the same sender's.
    const bool takesState = known->status() != ChatMessageStatusReceived &&
                            copy->status() != ChatMessageStatusReceived &&
                            copy->senderProfileID() == known->senderProfileID();
    auto kept = copyOf(*known, known->sentDate(), takesState ? copy->status() : known->status());
    if (!kept) return known;
    // How this copy came (held while the member was away) is its own.
    const auto* archivable = dynamic_cast<const ArchivableChatMessage*>(copy.get());
    kept->setWasHeldWhileAway(archivable && archivable->wasHeldWhileAway());
    return kept;
}

}  // namespace tovrin
