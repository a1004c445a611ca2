#include "Chat/KnownMessageSource.h"

#include "Chat/ArchivableChatMessage.h"
#include "Chat/ChatMessagePlace.h"
#include "Chat/DirectedMessageCategorizer.h"
#include "Persistence/TovrinPersistence.h"

namespace tovrin {

std::shared_ptr<KnownMessageSource> KnownMessageSource::create(ChatMessageSource& source,
                                                               std::shared_ptr<TovrinPersistence> persistence,
                                                               QString profileID) {
    return attach(source, std::make_shared<KnownMessageSource>(std::move(persistence), std::move(profileID)));
}

KnownMessageSource::KnownMessageSource(std::shared_ptr<TovrinPersistence> persistence, QString profileID)
    : persistence_(std::move(persistence)), profileID_(std::move(profileID)) {}

void KnownMessageSource::messageSourceDidReceiveDirectedMessage(
    ChatMessageSource&, const std::shared_ptr<DirectedMessage>& message) {
    inTurn(unknownIDs({message}), [message](KnownMessageSource& self, const Messages& stored) {
        self.ChatMessageSourceStage::messageSourceDidReceiveDirectedMessage(self,
                                                                            self.known(message, stored));
    });
}

void KnownMessageSource::messageSourceDidReceiveArchivedDirectedMessages(
    ChatMessageSource&, const std::vector<std::shared_ptr<DirectedMessage>>& messages, const QString& queryID,
    bool hasExhaustedHistory, const ArchiveMessageResultIDs& archiveMessageResultIDs,
    quint32 queryFetchingDirection) {
    inTurn(unknownIDs(messages), [messages, queryID, hasExhaustedHistory, archiveMessageResultIDs,
                                  queryFetchingDirection](KnownMessageSource& self, const Messages& stored) {
        std::vector<std::shared_ptr<DirectedMessage>> page;
        page.reserve(messages.size());
        for (const auto& message : messages) page.push_back(self.known(message, stored));
        self.ChatMessageSourceStage::messageSourceDidReceiveArchivedDirectedMessages(
            self, page, queryID, hasExhaustedHistory, archiveMessageResultIDs, queryFetchingDirection);
    });
}

void KnownMessageSource::messageSourceDidFailToRetrieveArchivedMessages(ChatMessageSource&,
                                                                        const QString& queryID) {
    inTurn({}, [queryID](KnownMessageSource& self, const Messages&) {
        self.ChatMessageSourceStage::messageSourceDidFailToRetrieveArchivedMessages(self, queryID);
    });
}

// The store's own copies: the first the chat stored.
void KnownMessageSource::messageSourceDidReceivePersistedChatMessages(
    ChatMessageSource&, const std::vector<std::shared_ptr<ChatMessage>>& messages,
    const std::shared_ptr<Conversation>& conversation) {
    inTurn({}, [messages, conversation](KnownMessageSource& self, const Messages&) {
        for (const auto& message : messages) {
            if (const auto received = self.receivedChatMessage(message))
                self.known_.insert(received->messageID(), received);
        }
        self.ChatMessageSourceStage::messageSourceDidReceivePersistedChatMessages(self, messages,
                                                                                  conversation);
    });
}

std::shared_ptr<ChatMessage> KnownMessageSource::receivedChatMessage(
    const std::shared_ptr<DirectedMessage>& message) const {
    if (!DirectedMessageCategorizer::isChatMessage(message.get())) return nullptr;
    auto chat = std::dynamic_pointer_cast<ChatMessage>(message);
    if (!chat || chat->status() != ChatMessageStatusReceived || chat->senderProfileID() == profileID_ ||
        chat->messageID().isEmpty() || !dynamic_cast<const ArchivableChatMessage*>(chat.get())) {
        return nullptr;
    }
    return chat;
}

QStringList KnownMessageSource::unknownIDs(
    const std::vector<std::shared_ptr<DirectedMessage>>& messages) const {
    QStringList ids;
    for (const auto& message : messages) {
        const auto received = receivedChatMessage(message);
        if (received && !known_.contains(received->messageID()) && !ids.contains(received->messageID()))
            ids.append(received->messageID());
    }
    return ids;
}

std::shared_ptr<DirectedMessage> KnownMessageSource::known(const std::shared_ptr<DirectedMessage>& message,
                                                           const Messages& stored) {
    const auto received = receivedChatMessage(message);
    if (!received) return message;
    const QString& messageID = received->messageID();
    std::shared_ptr<ChatMessage> first = known_.value(messageID);
    if (!first) first = stored.value(messageID);
    if (!first) {
        known_.insert(messageID, received);
        return message;
    }
    // A new message or the copy itself: the one the member holds is never marked.
    const auto kept = knownMessageWithStateOf(first, received);
    if (auto archivable = std::dynamic_pointer_cast<ArchivableChatMessage>(kept); archivable && kept != first)
        archivable->setRepeat(true);
    known_.insert(messageID, kept);
    return kept;
}

void KnownMessageSource::inTurn(const QStringList& lookedUp, Report report) {
    if (lookedUp.isEmpty() || !persistence_) {
        if (waiting_.empty()) {
            report(*this, {});
            return;
        }
        waiting_.push_back(std::make_shared<Waiting>(
            Waiting{[report = std::move(report)](KnownMessageSource& self) { report(self, {}); }, true}));
        return;
    }
    const auto waiting = std::make_shared<Waiting>();
    waiting_.push_back(waiting);
    const std::weak_ptr<KnownMessageSource> weakSelf =
        std::static_pointer_cast<KnownMessageSource>(shared_from_this());
    persistence_->getChatMessagesWithIDs(lookedUp).then(
        weakSelf, [waiting, report = std::move(report)](KnownMessageSource& self, const Messages& stored) {
            waiting->handOn = [report, stored](KnownMessageSource& stage) { report(stage, stored); };
            waiting->ready = true;
            self.handOnWhatIsReady();
        });
}

void KnownMessageSource::handOnWhatIsReady() {
    while (!waiting_.empty() && waiting_.front()->ready) {
        const std::shared_ptr<Waiting> next = std::move(waiting_.front());
        waiting_.pop_front();
        next->handOn(*this);
    }
}

}  // namespace tovrin
