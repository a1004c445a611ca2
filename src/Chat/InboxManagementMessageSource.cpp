/*
 * Watches live directed messages for new chat messages from someone else in a chat that isn't
 * open, and notifies its delegate of them. It then forwards every message unchanged through the
 * base stage.
 */
#include "Chat/InboxManagementMessageSource.h"

#include "Chat/ChatMessage.h"
#include "Chat/CurrentConversationManager.h"
#include "Chat/DirectedMessageCategorizer.h"

namespace tovrin {

std::shared_ptr<InboxManagementMessageSource> InboxManagementMessageSource::create(
    ChatMessageSource& source, std::shared_ptr<CurrentConversationManager> currentConversationManager,
    QString profileID) {
    return attach(source, std::make_shared<InboxManagementMessageSource>(
                              std::move(currentConversationManager), std::move(profileID)));
}

InboxManagementMessageSource::InboxManagementMessageSource(
    std::shared_ptr<CurrentConversationManager> currentConversationManager, QString profileID)
    : currentConversationManager_(std::move(currentConversationManager)), profileID_(std::move(profileID)) {}

void InboxManagementMessageSource::messageSourceDidReceiveDirectedMessage(
    ChatMessageSource& source, const std::shared_ptr<DirectedMessage>& message) {
    // Repeats, deletions, acknowledgements and block messages never notify.
    if (DirectedMessageCategorizer::isNewChatMessage(message.get())) {
        // The static cast holds because isNewChatMessage passes only ChatMessage instances.
        const QString& sender = static_cast<const ChatMessage&>(*message).senderProfileID();
        // The member's own messages, and messages of the chat being viewed, stay quiet.
        if (sender != profileID_ && !currentConversationManager_->isChattingWith(sender)) {
            // The delegate is held weakly; if it is gone, nothing is told.
            if (const auto delegate = delegate_.lock()) {
                delegate->inboxManagementMessageSourceDidReceiveNewMessage(*this);
            }
        }
    }
    // The message is forwarded after the check, whether or not anyone was notified.
    ChatMessageSourceStage::messageSourceDidReceiveDirectedMessage(source, message);
}

}  // namespace tovrin
