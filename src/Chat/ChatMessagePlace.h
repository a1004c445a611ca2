#pragma once

#include <memory>
#include <optional>

#include "Chat/ChatMessage.h"

namespace tovrin {

// How far a sender's date may lie before where the server's order puts the message and still be
// taken as it is: an honest clock's, the message's way to the server on a busy machine, and the
// order in which one server hands on a burst.
inline constexpr double PlaceTolerance = 10.0;

struct MessagePlace {
    Date place;
    // Not its sender's date: the next message goes after it, whatever its own sender's date.
    bool forced = false;
};

// Where a message goes in the order the server took the messages, from its sender's date `sent`, which
// may be set anywhere. `latest` is the latest the server's time of it can be (its stamp, the server's
// clock as it arrived); `stamp` the server's time of it when it carries one; `previous` the place of
// what the server took just before it, when known. The sender's date stands where it lies within
// that order, give or take `PlaceTolerance`, however late the server took the message; a date later
// goes to `latest`; one earlier than what came before right after it, and, with nothing known before
// it, one earlier than the stamp's tolerance to the stamp.
MessagePlace placeInServerOrder(Date sent, Date latest, std::optional<Date> stamp = std::nullopt,
                                const std::optional<MessagePlace>& previous = std::nullopt);

// Where a message new to the member goes among the messages the member holds around it in the server's
// order (an archive page's, each placed when first had, live or from the store): its place, unless
// that lies more than `PlaceTolerance` before the one held before it (then right after that one) or
// after the one held after it (then right before that one), as it would have lain had it come among
// them. `before` and `after` are their places, when any is held.
Date placeAmongHeld(Date place, std::optional<Date> before, std::optional<Date> after);

// The message at `place`, where the client first placed it: itself when it is there already, else a
// copy of its kind (a text, a photo, a position) placed there. A message of another kind is left
// where it is.
std::shared_ptr<ChatMessage> chatMessagePlacedAt(const std::shared_ptr<ChatMessage>& message, Date place);

// Whether the chat placed the message (a stanza, live or archived, or the store's copy of one): that
// place is kept for good. A message made on the phone or read from the inbox list is placed for the
// time being, until the chat places it.
bool isPlacedByTheChat(const ChatMessage& message);

// A message is its id: what a later copy under the id of `known` may change of it. A message the
// chat placed keeps its text, photo, position, place and sender whatever comes under its id (a
// sender's Try Again, a stanza again, the archive's or the store's copy), and only its state moves:
// the member's own is sent or failed as the copy says, a received one stays received. A message
// placed for now gives way to the copy whole. The store keeps the same rule (`saveChatMessagePS`).
std::shared_ptr<ChatMessage> knownMessageWithStateOf(const std::shared_ptr<ChatMessage>& known,
                                                     const std::shared_ptr<ChatMessage>& copy);

}  // namespace tovrin
