#pragma once

#include <QString>
#include <memory>

#include "Chat/ChatMessageSourceStage.h"
#include "Chat/InboxManagementMessageSourceDelegate.h"

namespace tovrin {

class CurrentConversationManager;

// The stage after the chat client: a live chat message from someone else, whose chat is not the
// one open, lights the inbox tab's indicator. Everything is handed on unchanged.
class InboxManagementMessageSource : public ChatMessageSourceStage {
public:
    // Becomes `source`'s delegate.
    static std::shared_ptr<InboxManagementMessageSource> create(
        ChatMessageSource& source, std::shared_ptr<CurrentConversationManager> currentConversationManager,
        QString profileID);

    std::shared_ptr<InboxManagementMessageSourceDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<InboxManagementMessageSourceDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    void messageSourceDidReceiveDirectedMessage(ChatMessageSource& source,
                                                const std::shared_ptr<DirectedMessage>& message) override;

    InboxManagementMessageSource(std::shared_ptr<CurrentConversationManager> currentConversationManager,
                                 QString profileID);

private:
    std::weak_ptr<InboxManagementMessageSourceDelegate> delegate_;
    std::shared_ptr<CurrentConversationManager> currentConversationManager_;
    QString profileID_;
};

}  // namespace tovrin
