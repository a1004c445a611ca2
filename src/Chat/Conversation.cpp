#include "Chat/Conversation.h"

#include <algorithm>

#include "Chat/ChatMessage.h"
#include "Chat/ChatMessageAcknowledgement.h"
#include "Chat/ChatMessageDeletion.h"
#include "Chat/ChatMessagePlace.h"
#include "Chat/ChatMessageSourceDelegate.h"
#include "Chat/DirectedMessagesCategorizer.h"
#include "Persistence/TovrinPersistence.h"
#include "platform/foundation/ControlCharacters.h"

namespace tovrin {

namespace {

// An older run is complete once this many chat messages came.
constexpr quint32 kChatMessagesPerOlderRun = 20;

bool isOutgoing(const ChatMessage& message) {
    return message.status() != ChatMessageStatusReceived;
}

// Messages of one moment from both sides (two texts sent at once) go in an order both members'
// programs compute alike, by sender; each sender's own keep the order they came in. The server's
// order cannot serve: it reaches neither program for its own live message.
bool sentEarlier(const std::shared_ptr<ChatMessage>& a, const std::shared_ptr<ChatMessage>& b) {
    if (a->sentDate() != b->sentDate()) return a->sentDate() < b->sentDate();
    return a->senderProfileID() < b->senderProfileID();
}

// The archive holding the member's message is the server's word that it has it: a copy held as
// failed (no answer within the interval) is sent, as in the store, which takes the archive's copy.
bool archiveSettlesFailedMessage(const ChatMessage& held, const ChatMessage& archived) {
    return held.status() == ChatMessageStatusFailed && archived.status() == ChatMessageStatusSent;
}

}  // namespace

Conversation::Conversation(std::weak_ptr<ConversationInbox> inbox,
                           std::shared_ptr<TovrinPersistence> tovrinPersistence)
    : inbox_(std::move(inbox)), tovrinPersistence_(std::move(tovrinPersistence)) {}

bool Conversation::isConnected() const {
    const auto inbox = inbox_.lock();
    return inbox && inbox->isConnected();
}

std::optional<QString> Conversation::targetProfileID() const {
    const auto inbox = inbox_.lock();
    if (!inbox) return std::nullopt;
    return inbox->targetProfileIDForConversation(*this);
}

// MARK: - Rows

std::shared_ptr<ChatMessage> Conversation::messageAtIndex(std::size_t index) const {
    return nonDeletedMessages_.at(index);
}

bool Conversation::isLastServerAcknowledgedMessage(const ChatMessage& message) const {
    return lastServerAcknowledgedMessageID_ && *lastServerAcknowledgedMessageID_ == message.messageID();
}

bool Conversation::isLastDeviceAcknowledgedMessage(const ChatMessage& message) const {
    return lastDeviceAcknowledgedMessageID_ && *lastDeviceAcknowledgedMessageID_ == message.messageID();
}

std::shared_ptr<ChatMessage> Conversation::oldestMessage() const {
    return nonDeletedMessages_.empty() ? nullptr : nonDeletedMessages_.front();
}

// MARK: - Merging

void Conversation::addMessages(const std::vector<std::shared_ptr<ChatMessage>>& messages,
                               bool fromPersistence) {
    addMessages(messages, false, fromPersistence);
}

void Conversation::addMessage(const std::shared_ptr<ChatMessage>& message) {
    addMessages(std::vector<std::shared_ptr<ChatMessage>>{message}, false, false);
}

void Conversation::addMessages(const std::vector<std::shared_ptr<ChatMessage>>& messages, bool archived,
                               bool fromPersistence) {
    std::vector<std::shared_ptr<ChatMessage>> inserted;
    std::vector<std::shared_ptr<ChatMessage>> updated;
    QHash<const ChatMessage*, std::shared_ptr<ChatMessage>> replacements;
    QSet<QString> seenInBatch;
    bool replacementMovesInTime = false;

    for (const auto& message : messages) {
        if (!message) continue;
        const QString& messageID = message->messageID();
        if (seenInBatch.contains(messageID)) continue;  // the first of a batch wins
        seenInBatch.insert(messageID);

        const auto held = messagesByID_.constFind(messageID);
        if (held == messagesByID_.constEnd()) {
            inserted.push_back(message);
            messagesByID_.insert(messageID, message);
        } else if (!archived || archiveSettlesFailedMessage(*held.value(), *message)) {
            // The version already held wins over the archive's; a live report or the store's copy
            // moves its state alone (`knownMessageWithStateOf`).
            const auto replacement = knownMessageWithStateOf(held.value(), message);
            if (held.value()->sentDate() != replacement->sentDate()) replacementMovesInTime = true;
            replacements.insert(held.value().get(), replacement);
            updated.push_back(replacement);
            messagesByID_.insert(messageID, replacement);
        }
    }

    if (!replacements.isEmpty()) {
        for (auto& message : allMessages_) {
            const auto replacement = replacements.constFind(message.get());
            if (replacement != replacements.constEnd()) message = replacement.value();
        }
    }

    // Equal dates and senders keep their previous order, new messages after held ones in batch order.
    // The held list is sorted, so unless a replacement moved in time the new ones are merged in.
    const auto heldCount = static_cast<std::ptrdiff_t>(allMessages_.size());
    allMessages_.insert(allMessages_.end(), inserted.begin(), inserted.end());
    if (replacementMovesInTime) {
        std::stable_sort(allMessages_.begin(), allMessages_.end(), sentEarlier);
    } else if (!inserted.empty()) {
        std::stable_sort(allMessages_.begin() + heldCount, allMessages_.end(), sentEarlier);
        std::inplace_merge(allMessages_.begin(), allMessages_.begin() + heldCount, allMessages_.end(),
                           sentEarlier);
    }

    recalculateMessageCaches();

    const auto delegate = delegate_.lock();
    if (delegate && !inserted.empty()) {
        const ConversationRowIndices indices = indicesOfNonDeletedMessages(inserted);
        if (!indices.empty()) {
            if (archived || fromPersistence) {
                delegate->conversationDidInsertArchivedMessagesAtIndices(*this, indices);
            } else {
                delegate->conversationDidInsertMessagesAtIndices(*this, indices);
            }
        }
    }
    if (delegate && !updated.empty()) {
        const ConversationRowIndices indices = indicesOfNonDeletedMessages(updated);
        if (!indices.empty()) delegate->conversationDidUpdateMessagesAtIndices(*this, indices);
    }

    acknowledgeMostRecentUnacknowledgedIncomingMessage();
    saveArchiveMessageResultIDsIfKnown();
}

ConversationRowIndices Conversation::indicesOfNonDeletedMessages(
    const std::vector<std::shared_ptr<ChatMessage>>& messages) const {
    QHash<const ChatMessage*, std::size_t> rowOf;
    rowOf.reserve(static_cast<qsizetype>(nonDeletedMessages_.size()));
    for (std::size_t row = 0; row < nonDeletedMessages_.size(); ++row) {
        rowOf.insert(nonDeletedMessages_[row].get(), row);
    }
    ConversationRowIndices indices;
    for (const auto& message : messages) {
        const auto row = rowOf.constFind(message.get());
        if (row != rowOf.constEnd()) indices.push_back(row.value());
    }
    return indices;
}

std::optional<std::size_t> Conversation::indexOfRowWithID(const QString& messageID) const {
    for (std::size_t row = 0; row < nonDeletedMessages_.size(); ++row) {
        if (nonDeletedMessages_[row]->messageID() == messageID) return row;
    }
    return std::nullopt;
}

void Conversation::recalculateMessageCaches() {
    recalculateNonDeletedMessages();
    recalculateAcknowledgedMessages();
}

void Conversation::recalculateNonDeletedMessages() {
    std::vector<std::shared_ptr<ChatMessage>> rows;
    rows.reserve(allMessages_.size());
    for (const auto& message : allMessages_) {
        if (!isDeletedMessage(*message)) rows.push_back(message);
    }
    nonDeletedMessages_ = std::move(rows);
}

void Conversation::recalculateAcknowledgedMessages() {
    // The newest delivered and server-held messages may be deleted ones: their dates still count.
    std::optional<Date> deliveryDate;
    std::optional<Date> serverDate;
    for (auto it = allMessages_.rbegin(); it != allMessages_.rend() && !(deliveryDate && serverDate); ++it) {
        const ChatMessage& message = **it;
        if (!isOutgoing(message)) continue;
        if (!deliveryDate && isDeviceAcknowledged(message)) deliveryDate = message.sentDate();
        if (!serverDate && isServerAcknowledged(message)) serverDate = message.sentDate();
    }

    lastServerAcknowledgedMessageID_.reset();
    lastDeviceAcknowledgedMessageID_.reset();
    for (auto it = nonDeletedMessages_.rbegin(); it != nonDeletedMessages_.rend(); ++it) {
        const ChatMessage& message = **it;
        if (!isOutgoing(message)) continue;
        const bool atOrBeforeDelivery = deliveryDate && message.sentDate() <= *deliveryDate;
        if (atOrBeforeDelivery) {
            // Everything older is at or before the delivery date too: no "Sent" row is left.
            lastDeviceAcknowledgedMessageID_ = message.messageID();
            break;
        }
        if (!lastServerAcknowledgedMessageID_ && serverDate && message.sentDate() <= *serverDate) {
            lastServerAcknowledgedMessageID_ = message.messageID();
        }
    }
}

// MARK: - Acknowledgements and deletions

void Conversation::storeAcknowledgement(const ChatMessageAcknowledgement& acknowledgement) {
    const QString& messageID = acknowledgement.acknowledgedMessageID();
    const bool wasSentToPeer = targetProfileID() == acknowledgement.originalMessageRecipientProfileID();
    if (!wasSentToPeer) {
        if (acknowledgement.type() == ChatMessageAcknowledgementTypeDisplayed) {
            displayedIncomingMessageIDs_.insert(messageID);
        } else {
            acknowledgedIncomingMessageIDs_.insert(messageID);
        }
        return;
    }
    switch (acknowledgement.type()) {
        case ChatMessageAcknowledgementTypeServer:
            serverAcknowledgedMessageIDs_.insert(messageID);
            break;
        case ChatMessageAcknowledgementTypeReceived:
            deviceAcknowledgedMessageIDs_.insert(messageID);
            break;
        default:
            break;  // the peer having seen the member's message shows nothing
    }
}

void Conversation::addAcknowledgement(const ChatMessageAcknowledgement& acknowledgement) {
    const auto previousDevice = lastDeviceAcknowledgedMessageID_;
    const auto previousServer = lastServerAcknowledgedMessageID_;
    storeAcknowledgement(acknowledgement);
    recalculateMessageCaches();

    QStringList changedIDs;
    const auto noteChange = [&changedIDs](const std::optional<QString>& now,
                                          const std::optional<QString>& before) {
        if (now == before) return;
        if (now) changedIDs.append(*now);
        if (before) changedIDs.append(*before);
    };
    noteChange(lastDeviceAcknowledgedMessageID_, previousDevice);
    noteChange(lastServerAcknowledgedMessageID_, previousServer);
    if (changedIDs.isEmpty()) return;

    ConversationRowIndices indices;
    for (const QString& messageID : changedIDs) {
        if (const auto row = indexOfRowWithID(messageID)) indices.push_back(*row);
    }
    if (const auto delegate = delegate_.lock())
        delegate->conversationDidUpdateMessagesAtIndices(*this, indices);
}

void Conversation::reportMessagesWithIDsAsDeleted(const QStringList& messageIDs) {
    const QSet<QString> deleted(messageIDs.begin(), messageIDs.end());
    ConversationRowIndices indices;
    for (std::size_t row = 0; row < nonDeletedMessages_.size(); ++row) {
        if (deleted.contains(nonDeletedMessages_[row]->messageID())) indices.push_back(row);
    }
    deletedMessageIDs_.unite(deleted);
    recalculateMessageCaches();
    if (const auto delegate = delegate_.lock())
        delegate->conversationDidRemoveMessagesAtIndices(*this, indices);
}

bool Conversation::isServerAcknowledged(const ChatMessage& message) const {
    return serverAcknowledgedMessageIDs_.contains(message.messageID());
}

bool Conversation::isDeviceAcknowledged(const ChatMessage& message) const {
    return deviceAcknowledgedMessageIDs_.contains(message.messageID());
}

bool Conversation::hasAcknowledgedIncomingMessage(const ChatMessage& message) const {
    return acknowledgedIncomingMessageIDs_.contains(message.messageID());
}

bool Conversation::hasAcknowledgedDisplayedMessage(const ChatMessage& message) const {
    return displayedIncomingMessageIDs_.contains(message.messageID());
}

bool Conversation::isDeletedMessage(const ChatMessage& message) const {
    return deletedMessageIDs_.contains(message.messageID());
}

void Conversation::acknowledgeMostRecentUnacknowledgedIncomingMessage() {
    const auto newestIncoming = std::find_if(allMessages_.rbegin(), allMessages_.rend(),
                                             [](const auto& message) { return !isOutgoing(*message); });
    if (newestIncoming == allMessages_.rend() || hasAcknowledgedIncomingMessage(**newestIncoming)) return;
    if (const auto inbox = inbox_.lock()) inbox->acknowledgeMessage(*newestIncoming);
}

void Conversation::displayMostRecentNotDisplayedIncomingMessage() {
    const auto newestIncoming = std::find_if(allMessages_.rbegin(), allMessages_.rend(),
                                             [](const auto& message) { return !isOutgoing(*message); });
    if (newestIncoming == allMessages_.rend() || hasAcknowledgedDisplayedMessage(**newestIncoming)) return;
    if (const auto inbox = inbox_.lock()) inbox->displayMessage(*newestIncoming);
}

// MARK: - Requests of the chat screen

bool Conversation::removeFailedMessage(const std::shared_ptr<ChatMessage>& message) {
    if (!message || message->status() != ChatMessageStatusFailed) return false;
    // By id: the screen may hold an older object for the same message.
    const QString messageID = message->messageID();
    if (!messagesByID_.contains(messageID)) return false;
    const auto row = indexOfRowWithID(messageID);
    std::erase_if(allMessages_, [&messageID](const auto& held) { return held->messageID() == messageID; });
    messagesByID_.remove(messageID);
    recalculateMessageCaches();
    if (const auto inbox = inbox_.lock()) inbox->forgetFailedMessage(message);
    if (!row) return false;
    if (const auto delegate = delegate_.lock())
        delegate->conversationDidRemoveMessagesAtIndices(*this, {*row});
    return true;
}

bool Conversation::isFailedMessage(const ChatMessage& message) const {
    const auto held = messagesByID_.constFind(message.messageID());
    return held != messagesByID_.constEnd() && held.value()->status() == ChatMessageStatusFailed;
}

void Conversation::deleteMessageAtIndex(std::size_t index) {
    if (index >= nonDeletedMessages_.size()) return;
    if (const auto inbox = inbox_.lock()) inbox->deleteMessages({nonDeletedMessages_[index]}, sharedSelf());
}

// What the member sends holds no control character but its line breaks, however the text came to
// the field; a text of nothing else is nothing to send.
std::optional<xmpp::XMPPMessage> Conversation::addMessageFromCurrentUserWithText(const QString& text) {
    const auto inbox = inbox_.lock();
    const QString sent = withoutControlCharacters(text, LineBreaks::Kept);
    if (!inbox || sent.isEmpty()) return std::nullopt;
    return inbox->sendMessageWithText(sent, sharedSelf());
}

std::optional<xmpp::XMPPMessage> Conversation::addMessageWithID(const QString& messageID,
                                                                const QString& imageMediaHash) {
    const auto inbox = inbox_.lock();
    if (!inbox) return std::nullopt;
    return inbox->sendMessageWithID(messageID, imageMediaHash, sharedSelf());
}

std::optional<xmpp::XMPPMessage> Conversation::addMessageWithLocation(
    const std::optional<Coordinate>& location) {
    const auto inbox = inbox_.lock();
    if (!inbox) return std::nullopt;
    return inbox->sendMessageWithLocation(location, sharedSelf());
}

std::optional<xmpp::XMPPMessage> Conversation::addMessageAgain(const std::shared_ptr<ChatMessage>& message) {
    const auto inbox = inbox_.lock();
    if (!inbox || !message) return std::nullopt;
    return inbox->sendMessageAgain(message, sharedSelf());
}

// MARK: - History

Promise<StoredMessagesPage> Conversation::readNextStoredPage(const std::shared_ptr<TovrinPersistence>& store,
                                                             quint64 pageSize) {
    const auto peer = targetProfileID();
    if (!store || !peer || pageSize == 0) return Promise<StoredMessagesPage>::resolved({});
    return readStoredPageAfterRun(store, *peer, pageSize);
}

// The first page ends at no date: a peer's clock ahead of ours, or our measure of the server's time
// trailing by its answer's delay, must not hide the newest stored message.
Promise<StoredMessagesPage> Conversation::readStoredPageAfterRun(
    const std::shared_ptr<TovrinPersistence>& store, const QString& peer, quint64 pageSize) {
    const std::optional<StoredRunEdge> edge = storedRunEdge_;
    const std::weak_ptr<Conversation> weak = weakSelf();
    return store
        ->getChatMessagesExchangedWithProfileID(peer, edge ? edge->place : Date::distantFuture(), pageSize,
                                                edge ? edge->readThere : QStringList())
        .then([weak, store, peer, pageSize](const std::vector<std::shared_ptr<ChatMessage>>& read) {
            StoredMessagesPage page{read.size(), {}};
            const auto self = weak.lock();
            if (!self || read.empty()) return Promise<StoredMessagesPage>::resolved(page);
            self->moveStoredRunEdge(read);
            // A held row is as the session last had it; given again it would only move the screen.
            std::copy_if(
                read.begin(), read.end(), std::back_inserter(page.unheld),
                [&self](const auto& message) { return !self->messagesByID_.contains(message->messageID()); });
            // A full page of rows held already shows nothing new: the store may have more behind it.
            if (page.count == pageSize && page.unheld.empty())
                return self->readStoredPageAfterRun(store, peer, pageSize);
            return Promise<StoredMessagesPage>::resolved(page);
        });
}

// The page is newest first: its last rows share the moment the run goes on from.
void Conversation::moveStoredRunEdge(const std::vector<std::shared_ptr<ChatMessage>>& page) {
    const Date place = page.back()->sentDate();
    if (!storedRunEdge_ || storedRunEdge_->place != place) storedRunEdge_ = StoredRunEdge{place, {}};
    for (auto row = page.rbegin(); row != page.rend() && (*row)->sentDate() == place; ++row)
        storedRunEdge_->readThere.append((*row)->messageID());
}

Promise<quint64> Conversation::retrievePersistedMessages() {
    const auto inbox = inbox_.lock();
    if (!inbox) return Promise<quint64>::resolved(0);
    return inbox->retrievePersistedMessagesForConversation(sharedSelf());
}

void Conversation::retrieveOlderMessages() {
    retrieveArchivedMessages(Direction::Older);
}

void Conversation::retrieveNewerMessages() {
    retrieveArchivedMessages(Direction::Newer);
}

void Conversation::retrieveArchivedMessages(Direction direction) {
    if (archiveMessageResultIDs_) {
        askInboxForArchivedMessages(direction);
        return;
    }
    const auto peer = targetProfileID();
    if (!peer) return;  // signed out
    if (!pendingMarkerRead_) {
        if (!tovrinPersistence_) {
            archiveMessageResultIDs_ = ArchiveMessageResultIDs();
            askInboxForArchivedMessages(direction);
            return;
        }
        pendingMarkerRead_ = tovrinPersistence_->getArchiveMessageResultIDsForTargetProfileID(*peer);
    }
    // Requests made while the markers are read wait for the same read.
    const auto takeMarkers = [direction](Conversation& self, std::optional<ArchiveMessageResultIDs> markers) {
        self.pendingMarkerRead_.reset();
        if (!self.archiveMessageResultIDs_) {
            self.archiveMessageResultIDs_ = markers.value_or(ArchiveMessageResultIDs());
        }
        self.askInboxForArchivedMessages(direction);
    };
    const auto weakSelf = this->weakSelf();
    pendingMarkerRead_
        ->then(weakSelf,
               [takeMarkers](Conversation& self, const ArchiveMessageResultIDs& markers) {
                   takeMarkers(self, markers);
               })
        .catchError(weakSelf, [takeMarkers](Conversation& self, const Error&) {
            // An unreadable store pages the archive from its newest end.
            takeMarkers(self, std::nullopt);
        });
}

void Conversation::askInboxForArchivedMessages(Direction direction) {
    const auto inbox = inbox_.lock();
    if (!inbox || !archiveMessageResultIDs_) return;
    if (direction == Direction::Older) {
        olderQueryStartResultID_ = archiveMessageResultIDs_->oldestArchiveResultID();
        // A dropped request brings no page: the screen would wait for one that never comes.
        if (!inbox->retrieveOlderMessagesForConversation(sharedSelf(), olderQueryStartResultID_))
            didStopLoadingMessages();
    } else {
        newerQueryStartResultID_ = archiveMessageResultIDs_->newestArchiveResultID();
        inbox->retrieveNewerMessagesForConversation(sharedSelf(), newerQueryStartResultID_);
    }
}

void Conversation::addArchivedMessages(const std::vector<std::shared_ptr<DirectedMessage>>& messages,
                                       bool hasExhaustedHistory, quint32 queryFetchingDirection) {
    if (hasExhaustedHistory) loadedAllMessages_ = true;

    const DirectedMessagesCategorizer categorizer(messages);
    for (const auto& deletion : categorizer.chatMessageDeletions()) {
        // Checked casts: one message object may be of two kinds.
        for (const QString& messageID :
             dynamic_cast<const ChatMessageDeletion&>(*deletion).deletedMessageIDs()) {
            deletedMessageIDs_.insert(messageID);
        }
    }
    for (const auto& acknowledgement : categorizer.chatMessageAcknowledgements()) {
        storeAcknowledgement(dynamic_cast<const ChatMessageAcknowledgement&>(*acknowledgement));
    }
    std::vector<std::shared_ptr<ChatMessage>> chatMessages;
    chatMessages.reserve(categorizer.chatMessages().size());
    for (const auto& message : categorizer.chatMessages()) {
        auto chatMessage = std::dynamic_pointer_cast<ChatMessage>(message);
        serverAcknowledgedMessageIDs_.insert(chatMessage->messageID());  // the archive holds it
        chatMessages.push_back(std::move(chatMessage));
    }

    addMessages(chatMessages, true, false);
    if (loadedAllMessages_) showListedMessageIfMissing();

    const auto markers = archiveMessageResultIDs_.value_or(ArchiveMessageResultIDs());
    if (queryFetchingDirection == ArchiveQueryFetchingDirectionNewer) {
        // A server that ignores where the query started would send the same page forever.
        const auto& newest = markers.newestArchiveResultID();
        const bool advanced = newest && !newest->isEmpty() && newest != newerQueryStartResultID_;
        if (!chatMessages.empty() && advanced) {
            retrieveNewerMessages();
        } else if (!chatMessages.empty()) {
            didStopLoadingMessages();
        }
    } else {
        numberOfChatMessagesRetrieved_ += static_cast<quint32>(chatMessages.size());
        const auto& oldest = markers.oldestArchiveResultID();
        const bool advanced = oldest && !oldest->isEmpty() && oldest != olderQueryStartResultID_;
        if (numberOfChatMessagesRetrieved_ >= kChatMessagesPerOlderRun) {
            // Told even when the page held only rows already shown, which insert nothing.
            numberOfChatMessagesRetrieved_ = 0;
            if (!loadedAllMessages_) didStopLoadingMessages();
        } else if (!loadedAllMessages_ && advanced) {
            retrieveOlderMessages();
        } else if (!loadedAllMessages_) {
            didStopLoadingMessages();
        }
    }

    if (loadedAllMessages_) {
        if (const auto delegate = delegate_.lock()) delegate->conversationHasExhaustedAllMessages(*this);
    }
}

// A server that lost part of its archive ends the history without the message the inbox lists for
// the conversation: it shows all the same, so a listed conversation never opens empty and the screen's
// displayed marker for it clears the unread count.
void Conversation::showListedMessageIfMissing() {
    const auto inbox = inbox_.lock();
    const auto listed = inbox ? inbox->listedMostRecentMessageForConversation(*this) : nullptr;
    if (!listed || messagesByID_.contains(listed->messageID())) return;
    addMessages({listed}, false, true);
}

// The run ends short of the history's start (a full run, a page that would come back the same, a
// dropped request): the screen is told, and its next scroll asks again.
void Conversation::didStopLoadingMessages() {
    if (const auto delegate = delegate_.lock()) delegate->conversationDidStopLoadingMessages(*this);
}

void Conversation::didFailToAddArchivedMessages() {
    if (const auto delegate = delegate_.lock()) delegate->conversationDidFailToRetrieveOlderMessages(*this);
}

void Conversation::saveArchiveMessageResultIDsIfKnown() {
    if (!archiveMessageResultIDs_ || !archiveMessageResultIDs_->oldestArchiveResultID() ||
        !archiveMessageResultIDs_->newestArchiveResultID() || !tovrinPersistence_) {
        return;
    }
    const auto peer = targetProfileID();
    if (!peer) return;
    tovrinPersistence_->updateInboxHistoryForProfileID(*peer, *archiveMessageResultIDs_);
}

}  // namespace tovrin
