#pragma once

#include <memory>

#include "Chat/ChatMessage.h"

namespace tovrin {

// The message at `place`, where the client first placed it: itself when it is there already, else a
// copy of its kind (a text, a photo, a position) placed there. A message of another kind is left
// where it is.
std::shared_ptr<ChatMessage> chatMessagePlacedAt(const std::shared_ptr<ChatMessage>& message, Date place);

// Whether the chat placed the message (a stanza, live or archived, or the store's copy of one): that
// place is kept for good. A message made on the phone or read from the inbox list is placed for the
// time being, until the chat places it.
bool isPlacedByTheChat(const ChatMessage& message);

// `update`, a later report of the message `held`, where `held` stands when the chat placed it.
std::shared_ptr<ChatMessage> keepingPlaceOf(const ChatMessage& held,
                                            const std::shared_ptr<ChatMessage>& update);

}  // namespace tovrin
