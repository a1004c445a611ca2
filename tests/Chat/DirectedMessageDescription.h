/*
 * Turns a directed message into one short line of text, so tests can compare what a chain of
 * message sources delivered as plain strings. It tries the four known message kinds in turn by
 * downcasting, and anything that matches none of them is described as "other".
 */
#pragma once

#include <QString>
#include <memory>

#include "Chat/ChatConversationDeletionMessage.h"
#include "Chat/ChatMessage.h"
#include "Chat/ChatMessageAcknowledgement.h"
#include "Chat/ChatMessageDeletion.h"

namespace tovrin::test {

// One line per directed message: "message ID status", "ack ID partner recipient type",
// "deletion partner IDS", "conversation-deletion ID partner", else "other".
inline QString describeDirectedMessage(const std::shared_ptr<DirectedMessage>& message) {
    // The first cast that succeeds decides the line, and the later casts are not tried.
    if (const auto chat = std::dynamic_pointer_cast<ChatMessage>(message))
        return QStringLiteral("message %1 %2").arg(chat->messageID()).arg(chat->status());
    if (const auto ack = std::dynamic_pointer_cast<ChatMessageAcknowledgement>(message)) {
        // The three string IDs go into one multi-argument arg() call, which fills them in a single
        // pass. A "%1" that happens to sit inside an ID is therefore not filled again by the
        // following arg() for the type.
        return QStringLiteral("ack %1 %2 %3 %4")
            .arg(ack->acknowledgedMessageID(), ack->exchangedInConversationWithProfileID(),
                 ack->originalMessageRecipientProfileID())
            .arg(ack->type());
    }
    if (const auto deletion = std::dynamic_pointer_cast<ChatMessageDeletion>(message)) {
        // The deleted IDs are joined with commas. For example, a deletion of "a" and "b" in the
        // conversation with "peer" reads "deletion peer a,b".
        return QStringLiteral("deletion %1 %2")
            .arg(deletion->exchangedInConversationWithProfileID(), deletion->deletedMessageIDs().join(','));
    }
    if (const auto conversation = std::dynamic_pointer_cast<ChatConversationDeletionMessage>(message)) {
        return QStringLiteral("conversation-deletion %1 %2")
            .arg(conversation->deletionMessageID(), conversation->exchangedInConversationWithProfileID());
    }
    return QStringLiteral("other");
}

}  // namespace tovrin::test
