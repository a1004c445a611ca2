#include "Chat/KnownMessageSource.h"

#include <QSet>

#include "Chat/ArchivableChatMessage.h"
#include "Chat/ChatMessageDeletion.h"
#include "Chat/ChatMessagePlace.h"
#include "Chat/DirectedMessageCategorizer.h"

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
    inTurn(receivedIDs({message}), [message](KnownMessageSource& self, const Stored& stored) {
        self.learnDeletion(message);
        if (const auto kept = self.known(message, stored))
            self.ChatMessageSourceStage::messageSourceDidReceiveDirectedMessage(self, kept);
    });
}

void KnownMessageSource::messageSourceDidReceiveArchivedDirectedMessages(
    ChatMessageSource&, const std::vector<std::shared_ptr<DirectedMessage>>& messages, const QString& queryID,
    bool hasExhaustedHistory, const ArchiveMessageResultIDs& archiveMessageResultIDs,
    quint32 queryFetchingDirection) {
    inTurn(receivedIDs(messages), [messages, queryID, hasExhaustedHistory, archiveMessageResultIDs,
                                   queryFetchingDirection](KnownMessageSource& self, const Stored& stored) {
        for (const auto& message : messages) self.learnDeletion(message);
        std::vector<std::shared_ptr<DirectedMessage>> page;
        std::vector<bool> held;
        page.reserve(messages.size());
        for (const auto& message : messages) {
            auto kept = self.known(message, stored);
            if (!kept) continue;
            // The member's copy, not the page's: it stands where the member first had it.
            held.push_back(kept != message);
            page.push_back(std::move(kept));
        }
        placeAmongHeldMessages(page, held);
        self.ChatMessageSourceStage::messageSourceDidReceiveArchivedDirectedMessages(
            self, page, queryID, hasExhaustedHistory, archiveMessageResultIDs, queryFetchingDirection);
    });
}

void KnownMessageSource::messageSourceDidFailToRetrieveArchivedMessages(ChatMessageSource&,
                                                                        const QString& queryID) {
    inTurn({}, [queryID](KnownMessageSource& self, const Stored&) {
        self.ChatMessageSourceStage::messageSourceDidFailToRetrieveArchivedMessages(self, queryID);
    });
}

// The store's own copies: the first the chat stored, none of them deleted.
void KnownMessageSource::messageSourceDidReceivePersistedChatMessages(
    ChatMessageSource&, const std::vector<std::shared_ptr<ChatMessage>>& messages,
    const std::shared_ptr<Conversation>& conversation) {
    inTurn({}, [messages, conversation](KnownMessageSource& self, const Stored&) {
        for (const auto& message : messages) {
            if (const auto received = self.receivedChatMessage(message))
                self.remember(received->messageID(), false);
        }
        self.ChatMessageSourceStage::messageSourceDidReceivePersistedChatMessages(self, messages,
                                                                                  conversation);
    });
}

// The page is in the server's order, which the places of the messages the member holds keep: a new one
// goes among them as if it had come with them (the page placed it without them).
void KnownMessageSource::placeAmongHeldMessages(std::vector<std::shared_ptr<DirectedMessage>>& page,
                                                const std::vector<bool>& held) {
    const auto placeOf = [&](std::size_t index) -> std::optional<Date> {
        const auto* chat = dynamic_cast<const ChatMessage*>(page[index].get());
        if (!chat || !DirectedMessageCategorizer::isChatMessage(chat)) return std::nullopt;
        return chat->sentDate();
    };
    std::vector<std::optional<Date>> heldAfter(page.size() + 1);
    for (std::size_t index = page.size(); index-- > 0;)
        heldAfter[index] = held[index] ? placeOf(index) : heldAfter[index + 1];
    std::optional<Date> heldBefore;
    for (std::size_t index = 0; index < page.size(); ++index) {
        const std::optional<Date> place = placeOf(index);
        if (!place) continue;
        if (held[index]) {
            heldBefore = place;
            continue;
        }
        const Date among = placeAmongHeld(*place, heldBefore, heldAfter[index + 1]);
        if (among != *place)
            page[index] = chatMessagePlacedAt(std::static_pointer_cast<ChatMessage>(page[index]), among);
    }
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

QStringList KnownMessageSource::receivedIDs(
    const std::vector<std::shared_ptr<DirectedMessage>>& messages) const {
    QStringList ids;
    QSet<QString> listed;
    for (const auto& message : messages) {
        const auto received = receivedChatMessage(message);
        if (!received || listed.contains(received->messageID())) continue;
        listed.insert(received->messageID());
        ids.append(received->messageID());
    }
    return ids;
}

std::shared_ptr<DirectedMessage> KnownMessageSource::known(const std::shared_ptr<DirectedMessage>& message,
                                                           const Stored& stored) {
    const auto received = receivedChatMessage(message);
    if (!received) return message;
    const QString& messageID = received->messageID();
    const auto storedCopy = stored.constFind(messageID);
    const bool seen = deletedByID_.contains(messageID);
    const bool deleted =
        deletedByID_.value(messageID) || (storedCopy != stored.constEnd() && storedCopy->deleted);
    remember(messageID, deleted);
    // The member deleted it: a copy changes nothing the member has.
    if (deleted) return nullptr;
    std::shared_ptr<ChatMessage> first = handedOnMeanwhile_.value(messageID);
    if (!first && storedCopy != stored.constEnd()) first = storedCopy->message;
    std::shared_ptr<ChatMessage> kept = received;
    if (first) {
        kept = knownMessageWithStateOf(first, received);
    } else if (!seen) {
        if (!waiting_.empty()) handedOnMeanwhile_.insert(messageID, received);
        return message;
    }
    // A copy under an id the session had, however the member first had it: no new arrival. The one
    // the member holds is never marked.
    if (auto archivable = std::dynamic_pointer_cast<ArchivableChatMessage>(kept); archivable && kept != first)
        archivable->setRepeat(true);
    if (!waiting_.empty()) handedOnMeanwhile_.insert(messageID, kept);
    return kept;
}

void KnownMessageSource::learnDeletion(const std::shared_ptr<DirectedMessage>& message) {
    if (!DirectedMessageCategorizer::isChatMessageDeletion(message.get())) return;
    if (const auto* deletion = dynamic_cast<const ChatMessageDeletion*>(message.get())) {
        for (const QString& messageID : deletion->deletedMessageIDs()) remember(messageID, true);
    }
}

void KnownMessageSource::remember(const QString& messageID, bool deleted) {
    const auto held = deletedByID_.find(messageID);
    if (held != deletedByID_.end()) {
        *held = *held || deleted;
        return;
    }
    deletedByID_.insert(messageID, deleted);
    knownOrder_.push_back(messageID);
    while (qsizetype(knownOrder_.size()) > KnownIDLimit) {
        deletedByID_.remove(knownOrder_.front());
        knownOrder_.pop_front();
    }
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
        weakSelf, [waiting, report = std::move(report)](KnownMessageSource& self, const Stored& stored) {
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
    // Every look-up out now was asked for after what went on was handed to the store.
    if (waiting_.empty()) handedOnMeanwhile_.clear();
}

}  // namespace tovrin
