#pragma once

#include <memory>

#include "Chat/ChatMessageSource.h"
#include "Chat/ChatMessageSourceDelegate.h"

namespace tovrin {

// A link between the chat client and the inbox: the delegate of the source before it and a source
// for the next link, both held weakly. `attach` makes the stage its source's delegate, replacing
// the one before, so the source reports to the newest chain only. By default a report is handed on
// unchanged, with the stage as its source; a stage without a delegate hands on to nobody.
class ChatMessageSourceStage : public ChatMessageSource,
                               public ChatMessageSourceDelegate,
                               public std::enable_shared_from_this<ChatMessageSourceStage> {
public:
    std::shared_ptr<ChatMessageSourceDelegate> messageSourceDelegate() const override {
        return messageSourceDelegate_.lock();
    }
    void setMessageSourceDelegate(std::weak_ptr<ChatMessageSourceDelegate> delegate) override {
        messageSourceDelegate_ = std::move(delegate);
    }

    void messageSourceDidReceiveDirectedMessage(ChatMessageSource&,
                                                const std::shared_ptr<DirectedMessage>& message) override {
        if (const auto next = messageSourceDelegate())
            next->messageSourceDidReceiveDirectedMessage(*this, message);
    }
    void messageSourceDidReceiveArchivedDirectedMessages(
        ChatMessageSource&, const std::vector<std::shared_ptr<DirectedMessage>>& messages,
        const QString& queryID, bool hasExhaustedHistory,
        const ArchiveMessageResultIDs& archiveMessageResultIDs, quint32 queryFetchingDirection) override {
        if (const auto next = messageSourceDelegate()) {
            next->messageSourceDidReceiveArchivedDirectedMessages(
                *this, messages, queryID, hasExhaustedHistory, archiveMessageResultIDs,
                queryFetchingDirection);
        }
    }
    void messageSourceDidFailToRetrieveArchivedMessages(ChatMessageSource&, const QString& queryID) override {
        if (const auto next = messageSourceDelegate())
            next->messageSourceDidFailToRetrieveArchivedMessages(*this, queryID);
    }
    void messageSourceDidReceivePersistedChatMessages(
        ChatMessageSource&, const std::vector<std::shared_ptr<ChatMessage>>& messages,
        const std::shared_ptr<Conversation>& conversation) override {
        if (const auto next = messageSourceDelegate()) {
            next->messageSourceDidReceivePersistedChatMessages(*this, messages, conversation);
        }
    }

protected:
    template <class Stage>
    static std::shared_ptr<Stage> attach(ChatMessageSource& source, std::shared_ptr<Stage> stage) {
        source.setMessageSourceDelegate(std::weak_ptr<ChatMessageSourceDelegate>(stage));
        return stage;
    }

private:
    std::weak_ptr<ChatMessageSourceDelegate> messageSourceDelegate_;
};

}  // namespace tovrin
