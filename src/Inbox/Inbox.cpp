/*
 * Keeps one Conversation per peer profile id and routes chat traffic between those conversations,
 * the message source, the sender, the summary presenter and the store. Each incoming directed
 * message is tested against every known kind and handed on. A live chat message goes to its
 * conversation at once when it is the first of a main-queue turn; later ones in that turn are
 * buffered per peer and merged when the turn ends, or earlier when a conversation is read or
 * receives a page. Archive queries are tracked by query id (conversation, direction, time-out
 * timer), one older and one newer at a time. On connection the inbox refreshes or loads the
 * conversation list, posts notifications for offline and unvisited messages, and sends
 * acknowledgements pooled while offline.
 */
#include "Inbox/Inbox.h"

#include <algorithm>
#include <utility>

#include <QVariantMap>
#include <QtDebug>

#include "Blocked/BlockedUserManager.h"
#include "Chat/ArchivableChatMessage.h"
#include "Chat/ChatConversationDeletionMessage.h"
#include "Chat/ChatMessage.h"
#include "Chat/ChatMessageAcknowledgement.h"
#include "Chat/ChatMessageDeletion.h"
#include "Chat/ChatMessageRetriever.h"
#include "Chat/ChatMessageSender.h"
#include "Chat/ChatMessageSource.h"
#include "Chat/DirectedMessageCategorizer.h"
#include "Chat/LastSeenMessageInfoManager.h"
#include "Helpers/TimerFactory.h"
#include "Inbox/ConversationSummariesFetcher.h"
#include "Inbox/ConversationSummaryPresenter.h"
#include "Persistence/TovrinPersistence.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"

namespace tovrin {

namespace {

// Key under which a time-out timer's user info carries its query id; archivedMessageTimerFired
// reads it back to find the query.
const QString queryIDKey = QStringLiteral("queryID");

// What stands for a missing date: earlier than any message.
constexpr Date distantPast = ConversationSummariesFetcher::distantPast;

}  // namespace

// Builds the inbox and then registers it as delegate of the connector and the message source, and
// as the presenter's acknowledgement handler. Each registration takes a weak_ptr from the owning
// shared_ptr, which the constructor cannot provide; heldConversation and the archive timers also
// need that owner for shared_from_this and weak_from_this.
std::shared_ptr<Inbox> Inbox::create(
    std::shared_ptr<ChatConnector> chatConnector, std::shared_ptr<ChatMessageRetriever> chatMessageRetriever,
    std::shared_ptr<ChatMessageSender> chatMessageSender, ChatMessageSource& chatMessageSource,
    std::shared_ptr<TimerFactory> timerFactory,
    std::shared_ptr<ConversationSummaryPresenter> conversationSummaryPresenter,
    std::shared_ptr<NotificationCenter> notificationCenter,
    std::shared_ptr<LastSeenMessageInfoManager> lastSeenMessageInfoManager,
    std::shared_ptr<TovrinPersistence> tovrinPersistence,
    std::shared_ptr<BlockedUserManager> blockedUserManager) {
    std::shared_ptr<Inbox> inbox(new Inbox(
        std::move(chatConnector), std::move(chatMessageRetriever), std::move(chatMessageSender),
        std::move(timerFactory), std::move(conversationSummaryPresenter), std::move(notificationCenter),
        std::move(lastSeenMessageInfoManager), std::move(tovrinPersistence), std::move(blockedUserManager)));
    // Weak links only: the member session owns the inbox, and the chat client outlives it.
    if (const auto connector = inbox->chatConnector_.lock())
        connector->setConnectorDelegate(std::weak_ptr<ChatConnectorDelegate>(inbox));
    // The message source is only borrowed here: the inbox keeps no reference to it, just the
    // delegate link.
    chatMessageSource.setMessageSourceDelegate(std::weak_ptr<ChatMessageSourceDelegate>(inbox));
    inbox->conversationSummaryPresenter_->setMessageAcknowledgementHandler(
        std::weak_ptr<MessageAcknowledgementHandler>(inbox));
    return inbox;
}

// The connector, retriever and sender are kept as weak references: each use locks them and does
// nothing when they are gone. The presenter, notification center, last-seen manager, store and
// blocked-user manager are dereferenced without a null check.
Inbox::Inbox(std::shared_ptr<ChatConnector> chatConnector,
             std::shared_ptr<ChatMessageRetriever> chatMessageRetriever,
             std::shared_ptr<ChatMessageSender> chatMessageSender, std::shared_ptr<TimerFactory> timerFactory,
             std::shared_ptr<ConversationSummaryPresenter> conversationSummaryPresenter,
             std::shared_ptr<NotificationCenter> notificationCenter,
             std::shared_ptr<LastSeenMessageInfoManager> lastSeenMessageInfoManager,
             std::shared_ptr<TovrinPersistence> tovrinPersistence,
             std::shared_ptr<BlockedUserManager> blockedUserManager)
    : chatConnector_(std::move(chatConnector)),
      chatMessageRetriever_(std::move(chatMessageRetriever)),
      chatMessageSender_(std::move(chatMessageSender)),
      timerFactory_(std::move(timerFactory)),
      conversationSummaryPresenter_(std::move(conversationSummaryPresenter)),
      notificationCenter_(std::move(notificationCenter)),
      lastSeenMessageInfoManager_(std::move(lastSeenMessageInfoManager)),
      tovrinPersistence_(std::move(tovrinPersistence)),
      blockedUserManager_(std::move(blockedUserManager)) {}

// Each pending query's timer is stopped here. Its callback also holds only a weak pointer, so a
// late fire would find no inbox and do nothing.
Inbox::~Inbox() {
    // A time-out must not outlive the inbox.
    for (const auto& timer : std::as_const(queryIDToTimer_)) timer->invalidate();
}

// Buffered live messages are merged first, so the returned conversation holds every message
// received so far.
std::shared_ptr<Conversation> Inbox::conversationWithTargetProfileID(const QString& profileID) {
    mergeArrivingMessages();
    return heldConversation(profileID);
}

// Returns the held conversation for the peer, creating and keeping it on first request. Unlike
// conversationWithTargetProfileID it does not merge buffered messages, which is why the merge path
// and addArrivingMessage call it.
std::shared_ptr<Conversation> Inbox::heldConversation(const QString& profileID) {
    TVR_ASSERT(!profileID.isEmpty(), "a conversation needs a peer");
    if (const auto held = profileIDToConversation_.constFind(profileID);
        held != profileIDToConversation_.constEnd())
        return *held;
    // The conversation gets only a weak link back to the inbox, so it does not keep the inbox
    // alive.
    auto conversation = std::make_shared<Conversation>(std::weak_ptr<ConversationInbox>(shared_from_this()),
                                                       tovrinPersistence_);
    profileIDToConversation_.insert(profileID, conversation);
    return conversation;
}

// A linear search by object identity. A conversation object the inbox did not create gives
// nothing, even if it is for a peer the inbox holds.
std::optional<QString> Inbox::targetProfileIDForConversation(const Conversation& conversation) const {
    for (auto it = profileIDToConversation_.constBegin(); it != profileIDToConversation_.constEnd(); ++it) {
        if (it.value().get() == &conversation) return it.key();
    }
    return std::nullopt;
}

// A null conversation gives nothing quietly; one the inbox does not hold gives nothing with a
// warning. Every request below uses this and is dropped when no peer is found.
std::optional<QString> Inbox::peerOf(const std::shared_ptr<Conversation>& conversation) const {
    if (!conversation) return std::nullopt;
    auto peer = targetProfileIDForConversation(*conversation);
    if (!peer) qWarning() << "Inbox: a request of a conversation the inbox does not hold is not sent";
    return peer;
}

// False as well when the connector is gone.
bool Inbox::isConnected() const {
    const auto connector = chatConnector_.lock();
    return connector && connector->isConnected();
}

// Returns a default-constructed message when the conversation is not held or the sender is gone,
// so callers get no sent stanza back.
xmpp::XMPPMessage Inbox::sendMessageWithText(const QString& text,
                                             const std::shared_ptr<Conversation>& conversation) {
    const auto peer = peerOf(conversation);
    const auto sender = chatMessageSender_.lock();
    if (!peer || !sender) return {};
    return sender->sendMessageWithText(text, *peer);
}

// The image goes out under the caller's message id together with its media hash, addressed to the
// conversation's peer.
xmpp::XMPPMessage Inbox::sendMessageWithID(const QString& messageID, const QString& imageMediaHash,
                                           const std::shared_ptr<Conversation>& conversation) {
    const auto peer = peerOf(conversation);
    const auto sender = chatMessageSender_.lock();
    if (!peer || !sender) return {};
    return sender->sendMessageWithImageMediaHash(messageID, imageMediaHash, *peer);
}

// The optional location is passed on unchanged; its handling when empty rests with the sender.
xmpp::XMPPMessage Inbox::sendMessageWithLocation(const std::optional<Coordinate>& location,
                                                 const std::shared_ptr<Conversation>& conversation) {
    const auto peer = peerOf(conversation);
    const auto sender = chatMessageSender_.lock();
    if (!peer || !sender) return {};
    return sender->sendMessageWithLocation(location, *peer);
}

// Does nothing, without any report, when the peer or the sender is missing.
void Inbox::deleteMessages(const std::vector<std::shared_ptr<ChatMessage>>& messages,
                           const std::shared_ptr<Conversation>& conversation) {
    const auto peer = peerOf(conversation);
    const auto sender = chatMessageSender_.lock();
    if (!peer || !sender) return;
    sender->deleteMessages(messages, *peer);
}

xmpp::XMPPMessage Inbox::sendMessageAgain(const std::shared_ptr<ChatMessage>& message,
                                          const std::shared_ptr<Conversation>& conversation) {
    const auto peer = peerOf(conversation);
    const auto sender = chatMessageSender_.lock();
    // Only to the conversation's peer, whom the member wrote it to.
    if (!peer || !sender || !message || message->targetProfileID() != *peer) return {};
    // The sender gets only the message; the peer check above is what ties the resend to this
    // conversation. For example, a message targeting peer B, passed with the conversation of peer
    // A, returns an empty message and is not sent.
    return sender->sendMessageAgain(*message);
}

void Inbox::forgetFailedMessage(const std::shared_ptr<ChatMessage>& message) {
    // Only the stored failed copy is removed; no conversation is changed here.
    if (message) tovrinPersistence_->removeFailedChatMessageWithID(message->messageID());
}

void Inbox::acknowledgeMessage(const std::shared_ptr<ChatMessage>& message) {
    const auto sender = chatMessageSender_.lock();
    if (!message || !sender) return;
    // The acknowledgement is addressed to the message's sender, the peer who wrote it.
    sender->acknowledgeMessageWithID(message->messageID(), message->senderProfileID());
}

void Inbox::displayMessage(const std::shared_ptr<ChatMessage>& message) {
    const auto sender = chatMessageSender_.lock();
    if (!message || !sender) return;
    sender->markMessageAsDisplayedWithID(message->messageID(), message->senderProfileID());
}

// Resolves at once with 0 when the retriever is gone; otherwise the retriever's promise is
// returned as is.
Promise<quint64> Inbox::retrievePersistedMessagesForConversation(
    const std::shared_ptr<Conversation>& conversation) {
    const auto retriever = chatMessageRetriever_.lock();
    if (!retriever) return Promise<quint64>::resolved(quint64(0));
    return retriever->retrievePersistedMessagesForConversation(conversation);
}

// Refuses (false) while an older query is pending, when the conversation is not held, or when the
// retriever is gone. True means the query was sent and a time-out started. Any query ending clears
// both flags, so a finished newer query also frees the older one.
bool Inbox::retrieveOlderMessagesForConversation(const std::shared_ptr<Conversation>& conversation,
                                                 const std::optional<QString>& resultID) {
    if (retreivingOlderMessages_) return false;
    const auto peer = peerOf(conversation);
    const auto retriever = chatMessageRetriever_.lock();
    if (!peer || !retriever) return false;
    // Set before the query goes out; cleared only by clearTimerForQueryID or
    // archiveQueryEndedWithoutPage.
    retreivingOlderMessages_ = true;
    const QString queryID =
        retriever->retrieveArchivedMessagesExchangedWithProfileIDOlderThanMessageWithResultID(*peer,
                                                                                              resultID);
    associateConversationWithArchivedMessagesQueryID(conversation, queryID,
                                                     ArchiveQueryFetchingDirectionOlder);
    return true;
}

void Inbox::retrieveNewerMessagesForConversation(const std::shared_ptr<Conversation>& conversation,
                                                 const std::optional<QString>& resultID) {
    // Same rules as the older direction, but a refused request gives no result the caller can see.
    if (retreivingNewerMessages_) return;
    const auto peer = peerOf(conversation);
    const auto retriever = chatMessageRetriever_.lock();
    if (!peer || !retriever) return;
    retreivingNewerMessages_ = true;
    const QString queryID =
        retriever->retrieveArchivedMessagesExchangedWithProfileIDNewerThanMessageWithResultID(*peer,
                                                                                              resultID);
    associateConversationWithArchivedMessagesQueryID(conversation, queryID,
                                                     ArchiveQueryFetchingDirectionNewer);
}

// The message shown in the conversation's list row. It is null when the conversation is not held
// or the presenter has no row for its peer.
std::shared_ptr<ChatMessage> Inbox::listedMostRecentMessageForConversation(
    const Conversation& conversation) const {
    const auto peer = targetProfileIDForConversation(conversation);
    const auto summary =
        peer ? conversationSummaryPresenter_->conversationSummaryForProfileID(*peer) : nullptr;
    return summary ? summary->mostRecentMessage() : nullptr;
}

// Records the conversation and direction under the query id and starts a timer of
// archiveQueryTimeout on the main run loop. The timer's user info carries the query id back to
// archivedMessageTimerFired.
void Inbox::associateConversationWithArchivedMessagesQueryID(
    const std::shared_ptr<Conversation>& conversation, const QString& queryID,
    quint32 queryFetchingDirection) {
    queryIDToConversation_.insert(queryID, conversation);
    queryIDToDirection_.insert(queryID, queryFetchingDirection);
    std::weak_ptr<Inbox> weakSelf = weak_from_this();
    auto timer = timerFactory_->timerOnMainRunLoopWithInterval(
        archiveQueryTimeout,
        [weakSelf](Timer& timer) {
            // Weak capture: a timer that outlives the inbox does nothing.
            if (auto self = weakSelf.lock()) self->archivedMessageTimerFired(timer);
        },
        QVariantMap{{queryIDKey, queryID}}, false);
    // A query id used twice replaces the older timer, which stops with it.
    if (auto previous = queryIDToTimer_.take(queryID)) previous->invalidate();
    queryIDToTimer_.insert(queryID, std::move(timer));
}

// Forgets the query. It frees both direction flags whatever the query's own direction was.
void Inbox::clearTimerForQueryID(const QString& queryID) {
    queryIDToConversation_.remove(queryID);
    queryIDToDirection_.remove(queryID);
    retreivingOlderMessages_ = false;
    retreivingNewerMessages_ = false;
    if (auto timer = queryIDToTimer_.take(queryID)) timer->invalidate();
}

void Inbox::archivedMessageTimerFired(Timer& timer) {
    // The timer has fired and is invalid; dropping it here is safe inside its own action.
    archiveQueryEndedWithoutPage(timer.userInfo().toMap().value(queryIDKey).toString());
}

void Inbox::messageSourceDidFailToRetrieveArchivedMessages(ChatMessageSource&, const QString& queryID) {
    // Failures for ids no longer tracked (already answered or timed out) are ignored, so a query
    // ends only once.
    if (queryIDToConversation_.contains(queryID)) archiveQueryEndedWithoutPage(queryID);
}

// Only the member's scroll to the top waits for an older page, and only its failure is worth a word:
// a newer run (the catch-up) ends quietly and goes again at the next connection or appearance.
void Inbox::archiveQueryEndedWithoutPage(const QString& queryID) {
    // For an unknown id both take calls return default values. The conversation is then null, so
    // no failure is reported.
    const std::shared_ptr<Conversation> conversation = queryIDToConversation_.take(queryID);
    const quint32 direction = queryIDToDirection_.take(queryID);
    retreivingOlderMessages_ = false;
    retreivingNewerMessages_ = false;
    if (auto timer = queryIDToTimer_.take(queryID)) timer->invalidate();
    if (conversation && direction == ArchiveQueryFetchingDirectionOlder)
        conversation->didFailToAddArchivedMessages();
}

void Inbox::messageSourceDidReceiveArchivedDirectedMessages(
    ChatMessageSource&, const std::vector<std::shared_ptr<DirectedMessage>>& messages, const QString& queryID,
    bool hasExhaustedHistory, const ArchiveMessageResultIDs& archiveMessageResultIDs,
    quint32 queryFetchingDirection) {
    // Merged first so the live messages of this turn are in place before archived ones are added
    // around them.
    mergeArrivingMessages();
    // Null when the query already timed out; its page is still merged below by peer.
    const std::shared_ptr<Conversation> asking = queryIDToConversation_.value(queryID);
    // Whether the page's marker for this direction differs from the asking conversation's current
    // one, that is, whether the next query would start somewhere new.
    const bool movesOn = asking && movesMarkers(*asking, archiveMessageResultIDs, queryFetchingDirection);
    if (messages.empty() && asking && !movesOn) {
        // While the marks are still set, so a request the conversation makes now is dropped.
        asking->addArchivedMessages({}, hasExhaustedHistory, queryFetchingDirection);
    }
    retreivingOlderMessages_ = false;
    retreivingNewerMessages_ = false;
    clearTimerForQueryID(queryID);
    if (messages.empty() && movesOn) {
        // Stanzas that read as no message still move the query on, or the next page would be this one.
        updateXMPPQueryFetchingMarkersWithConversation(*asking, archiveMessageResultIDs,
                                                       queryFetchingDirection);
        asking->addArchivedMessages({}, hasExhaustedHistory, queryFetchingDirection);
        return;
    }
    // Groups the page by peer and adds it. For an empty page this does nothing, since the asking
    // conversation was already answered above.
    updateConversationsWithArchivedMessages(messages, hasExhaustedHistory, archiveMessageResultIDs,
                                            queryFetchingDirection);
    // A page of nothing with the asking peer still ends its request: its screen waits for no more.
    const auto peer = asking ? targetProfileIDForConversation(*asking) : std::nullopt;
    if (peer && !messages.empty() &&
        std::none_of(messages.begin(), messages.end(), [&peer](const auto& message) {
            return message && message->exchangedInConversationWithProfileID() == *peer;
        }))
        asking->addArchivedMessages({}, hasExhaustedHistory, queryFetchingDirection);
}

void Inbox::updateConversationsWithArchivedMessages(
    const std::vector<std::shared_ptr<DirectedMessage>>& messages, bool hasExhaustedHistory,
    const ArchiveMessageResultIDs& archiveMessageResultIDs, quint32 queryFetchingDirection) {
    // By peer, in the order each peer first appears, keeping the page's order within a peer. A page
    // that timed out is still merged: its conversation is found by its messages.
    QStringList peers;
    // The QHash holds no order, so the peers list keeps the order in which each peer first
    // appears.
    QHash<QString, std::vector<std::shared_ptr<DirectedMessage>>> profileIDsToMessages;
    for (const auto& message : messages) {
        if (!message) continue;
        const QString peer = message->exchangedInConversationWithProfileID();
        // A message with no peer cannot be placed in any conversation and is dropped.
        if (peer.isEmpty()) continue;
        if (!profileIDsToMessages.contains(peer)) peers << peer;
        profileIDsToMessages[peer].push_back(message);
    }
    for (const QString& peer : std::as_const(peers)) {
        // Merges buffered live messages first. It may create a conversation for a peer nobody
        // asked about.
        const auto conversation = conversationWithTargetProfileID(peer);
        // The page's markers are set on every conversation the page touches, before that
        // conversation receives its messages.
        updateXMPPQueryFetchingMarkersWithConversation(*conversation, archiveMessageResultIDs,
                                                       queryFetchingDirection);
        conversation->addArchivedMessages(profileIDsToMessages.value(peer), hasExhaustedHistory,
                                          queryFetchingDirection);
        // The row names the conversation's last message whichever way it came: live, or from here
        // (a message the member sent from another phone while this one was away).
        if (conversation->numberOfMessages() > 0)
            conversationSummaryPresenter_->didFetchChatMessage(conversation->messages().back());
    }
}

// Example: for an older query whose page's oldest id is "r5" and the conversation's oldest is "r9"
// this gives true; if both are "r5" it gives false. A page with no id, or an empty one, gives
// false, and a conversation without markers gives true.
bool Inbox::movesMarkers(const Conversation& conversation,
                         const ArchiveMessageResultIDs& archiveMessageResultIDs,
                         quint32 queryFetchingDirection) {
    const auto& page = queryFetchingDirection == ArchiveQueryFetchingDirectionOlder
                           ? archiveMessageResultIDs.oldestArchiveResultID()
                           : archiveMessageResultIDs.newestArchiveResultID();
    if (!page || page->isEmpty()) return false;
    const auto& current = conversation.archiveMessageResultIDs();
    if (!current) return true;
    return page != (queryFetchingDirection == ArchiveQueryFetchingDirectionOlder
                        ? current->oldestArchiveResultID()
                        : current->newestArchiveResultID());
}

// An older page sets the oldest marker to the page's oldest and fills the newest only if none is
// set; a newer page replaces only the newest. Example: current (r9, r20) and an older page (r3,
// r8) give (r3, r20); a newer page (r21, r30) gives (r9, r30).
void Inbox::updateXMPPQueryFetchingMarkersWithConversation(
    Conversation& conversation, const ArchiveMessageResultIDs& archiveMessageResultIDs,
    quint32 queryFetchingDirection) {
    std::optional<QString> oldest;
    std::optional<QString> newest;
    if (const auto& current = conversation.archiveMessageResultIDs()) {
        oldest = current->oldestArchiveResultID();
        newest = current->newestArchiveResultID();
    }
    if (queryFetchingDirection == ArchiveQueryFetchingDirectionOlder) {
        oldest = archiveMessageResultIDs.oldestArchiveResultID();
        if (!newest) newest = archiveMessageResultIDs.newestArchiveResultID();
    } else {
        newest = archiveMessageResultIDs.newestArchiveResultID();
    }
    conversation.setArchiveMessageResultIDs(ArchiveMessageResultIDs(oldest, newest));
}

void Inbox::messageSourceDidReceivePersistedChatMessages(
    ChatMessageSource&, const std::vector<std::shared_ptr<ChatMessage>>& messages,
    const std::shared_ptr<Conversation>& conversation) {
    // Merged first so stored messages join a conversation that already holds the live ones; a null
    // conversation gets nothing.
    mergeArrivingMessages();
    if (conversation) conversation->addMessages(messages, true);
}

void Inbox::messageSourceDidReceiveDirectedMessage(ChatMessageSource&,
                                                   const std::shared_ptr<DirectedMessage>& message) {
    if (!message) return;
    // Every kind whose test passes is handled; there is no early stop. The casts are dynamic: an
    // object of two kinds holds a base of each.
    maybeHandleChatMessage(message);
    maybeHandleChatMessageDeletion(message);
    maybeHandleChatConversationDeletion(message);
    maybeHandleChatMessageAcknowledgement(message);
    maybeHandleBlockMessage(message);
}

// The conversation keeps the message, so ownership is shared through the pointer cast rather than
// a reference cast.
void Inbox::maybeHandleChatMessage(const std::shared_ptr<DirectedMessage>& message) {
    if (!DirectedMessageCategorizer::isChatMessage(message.get())) return;
    handleChatMessage(std::dynamic_pointer_cast<ChatMessage>(message));
}

// Each reference cast relies on the categorizer's test matching the target type; a failing
// reference dynamic_cast throws std::bad_cast.
void Inbox::maybeHandleChatMessageDeletion(const std::shared_ptr<DirectedMessage>& message) {
    if (!DirectedMessageCategorizer::isChatMessageDeletion(message.get())) return;
    handleChatMessageDeletion(dynamic_cast<const ChatMessageDeletion&>(*message));
}

void Inbox::maybeHandleChatConversationDeletion(const std::shared_ptr<DirectedMessage>& message) {
    if (!DirectedMessageCategorizer::isChatConversationDeletion(message.get())) return;
    handleChatConversationMessageDeletion(dynamic_cast<const ChatConversationDeletionMessage&>(*message));
}

void Inbox::maybeHandleChatMessageAcknowledgement(const std::shared_ptr<DirectedMessage>& message) {
    if (!DirectedMessageCategorizer::isChatMessageAcknowledgement(message.get())) return;
    handleChatMessageAcknowledgement(dynamic_cast<const ChatMessageAcknowledgement&>(*message));
}

void Inbox::maybeHandleBlockMessage(const std::shared_ptr<DirectedMessage>& message) {
    if (!DirectedMessageCategorizer::isBlockMessage(message.get())) return;
    // A block message is read through its ChatMessage base for the sender id only.
    handleBlockMessage(dynamic_cast<const ChatMessage&>(*message));
}

// A message without a peer is dropped entirely, including from the list rows. A message held while
// away reaches only the presenter; any other message also goes into its conversation's buffer.
void Inbox::handleChatMessage(const std::shared_ptr<ChatMessage>& message) {
    const QString peer = message->exchangedInConversationWithProfileID();
    if (peer.isEmpty()) return;
    // Alone, what the server held for the member would show one side of the conversation: the
    // chat's catch-up brings it from the archive with the member's own messages of that time.
    if (!wasHeldWhileAway(*message)) addArrivingMessage(peer, message);
    conversationSummaryPresenter_->didReceiveNewChatMessage(message);
}

void Inbox::addArrivingMessage(const QString& peer, const std::shared_ptr<ChatMessage>& message) {
    // The first of a turn goes at once; those after it wait for the turn's end.
    if (!isMergePosted_) {
        // Only one merge is posted per turn. The posted task clears the flag before merging, so a
        // message arriving during the merge starts a new turn. Example: A, B and C arrive in one
        // turn; A is added at once, while B and C wait and are added together when the turn ends.
        isMergePosted_ = true;
        MainQueue::async([weak = weak_from_this()] {
            const auto self = weak.lock();
            if (!self) return;
            self->isMergePosted_ = false;
            self->mergeArrivingMessages();
        });
        heldConversation(peer)->addMessage(message);
        return;
    }
    // A merge keeps the first of a batch under an id: a later report of it (its failure, say) is merged
    // after it.
    if (arrivingIDs_.contains(message->messageID())) mergeArrivingMessages();
    arrivingIDs_.insert(message->messageID());
    // A new peer is appended to arrivingPeers_ so the merge handles peers in arrival order.
    auto arriving = arrivingMessagesByPeer_.find(peer);
    if (arriving == arrivingMessagesByPeer_.end()) {
        arrivingPeers_.append(peer);
        arriving = arrivingMessagesByPeer_.insert(peer, {});
    }
    arriving->push_back(message);
}

// Takes the buffers by exchange, leaving them empty before any conversation is touched. It does
// not clear isMergePosted_: if a read merges mid-turn, the posted task later finds nothing and
// merges nothing.
void Inbox::mergeArrivingMessages() {
    arrivingIDs_.clear();
    const QStringList peers = std::exchange(arrivingPeers_, {});
    const auto arriving = std::exchange(arrivingMessagesByPeer_, {});
    for (const QString& peer : peers) heldConversation(peer)->addMessages(arriving.value(peer), false);
}

bool Inbox::wasHeldWhileAway(const ChatMessage& message) {
    // Only an archivable message can say it was held while away; any other kind counts as live.
    const auto* archivable = dynamic_cast<const ArchivableChatMessage*>(&message);
    return archivable && archivable->wasHeldWhileAway();
}

void Inbox::handleChatMessageDeletion(const ChatMessageDeletion& deletion) {
    const QString peer = deletion.exchangedInConversationWithProfileID();
    if (peer.isEmpty()) return;
    // Goes through conversationWithTargetProfileID, so buffered messages are merged first and the
    // deleted ids can be found among them.
    conversationWithTargetProfileID(peer)->reportMessagesWithIDsAsDeleted(deletion.deletedMessageIDs());
}

void Inbox::handleChatConversationMessageDeletion(const ChatConversationDeletionMessage& deletion) {
    const QString peer = deletion.exchangedInConversationWithProfileID();
    // The rows of the conversation in memory stay as they are.
    tovrinPersistence_->removeConversationForProfileID(peer);
    conversationSummaryPresenter_->didReceiveChatConversationDeletion(deletion);
}

void Inbox::handleChatMessageAcknowledgement(const ChatMessageAcknowledgement& acknowledgement) {
    const QString peer = acknowledgement.exchangedInConversationWithProfileID();
    if (peer.isEmpty()) return;
    // The marks are worked out again as the messages waiting for the turn's end come.
    heldConversation(peer)->addAcknowledgement(acknowledgement);
    conversationSummaryPresenter_->didReceiveAcknowledgement(acknowledgement);
}

void Inbox::handleBlockMessage(const ChatMessage& message) {
    // Records that the sender has blocked the member; the message goes to no conversation.
    blockedUserManager_->blockedByUserWithProfileID(message.senderProfileID());
}

void Inbox::chatConnectorIsUnavailable(ChatConnector&, const QString& reason) {
    // Only logs; queries, buffers and the pool stay as they are.
    qWarning().noquote() << "Inbox: chat is unavailable, trying again in minutes:" << reason;
}

// With rows already listed, the list is refreshed; otherwise the first page is loaded and compared
// with the newest stored message. The pooled acknowledgements are handled at once, without waiting
// for either.
void Inbox::chatConnectorDidConnect(ChatConnector&) {
    const std::weak_ptr<Inbox> weakSelf = weak_from_this();
    if (conversationSummaryPresenter_->conversationSummaries().count() > 0) {
        conversationSummaryPresenter_->refresh().then(
            weakSelf, [](Inbox& self, const ConversationSummaryPresenterLoadResponse&) {
                self.checkForNewUnvisitedMessageInfos();
            });
    } else {
        tovrinPersistence_->getMostRecentChatMessage()
            .catchError([](const Error&) { return std::shared_ptr<ChatMessage>(); })
            .then(weakSelf, [](Inbox& self, const std::shared_ptr<ChatMessage>& mostRecent) {
                self.loadNextPageWithCurrentMostRecentChatMessage(mostRecent);
            });
    }
    handleMessageAcknowledgementPool();
}

void Inbox::loadNextPageWithCurrentMostRecentChatMessage(const std::shared_ptr<ChatMessage>& message) {
    // Example: a stored newest message from 10:00 and a first row whose newest is 10:05 post the
    // offline notification. With no stored message, any first row with a message posts it.
    const Date referenceDate = message ? message->sentDate() : distantPast;
    conversationSummaryPresenter_->loadNextPage().then(
        weak_from_this(), [referenceDate](Inbox& self, const ConversationSummaryPresenterLoadResponse& page) {
            const auto summaries = self.conversationSummaryPresenter_->conversationSummaries();
            // A page read from the store instead of the server says nothing about offline
            // arrivals.
            if (!page.persistenceFallBackInfo().didFallBackToPersistence() && summaries.count() > 0) {
                // The first row holds the newest message on the server.
                const auto& newest = summaries.objectAtIndex(0)->mostRecentMessage();
                if (newest && referenceDate < newest->sentDate())
                    self.notificationCenter_->post(InboxDidReceiveOfflineMessagesNotification, &self);
            }
            self.checkForNewUnvisitedMessageInfos();
        });
}

// Works on the list as it stands when called. Only the first row with unread messages is looked
// at; if that row has no message, its date stays the distant past and nothing is posted. Example:
// last seen at 9:00 and a first unread row at 9:30 posts the notification.
void Inbox::checkForNewUnvisitedMessageInfos() {
    const auto summaries = conversationSummaryPresenter_->conversationSummaries();
    if (summaries.count() == 0) return;
    lastSeenMessageInfoManager_->retrieveLastSeenMessageInfo().then(
        weak_from_this(), [summaries](Inbox& self, const std::shared_ptr<LastSeenMessageInfo>& lastSeen) {
            // Without a last-seen info or date, the distant past is used, so any unread row with a
            // message counts.
            const Date lastSeenDate = lastSeen && lastSeen->sentDate() ? *lastSeen->sentDate() : distantPast;
            // The first unread row of the list as it was taken.
            Date newestUnreadDate = distantPast;
            for (qsizetype index = 0; index < summaries.count(); ++index) {
                const auto& summary = summaries.objectAtIndex(index);
                if (summary->unread() == 0) continue;
                if (summary->mostRecentMessage()) newestUnreadDate = summary->mostRecentMessage()->sentDate();
                break;
            }
            if (lastSeenDate < newestUnreadDate)
                self.notificationCenter_->post(InboxHasUnvisitedMessageInfosNotification, &self);
        });
}

// Null is ignored. Any other message is tried at once; offline, it stays in the pool until the
// next connection.
void Inbox::addMessageToAcknowledgementPool(const std::shared_ptr<ChatMessage>& message) {
    if (!message) return;
    acknowledgementPool_.push_back(message);
    handleMessageAcknowledgementPool();
}

void Inbox::handleMessageAcknowledgementPool() {
    // While offline the whole pool is kept for chatConnectorDidConnect.
    if (!isConnected()) return;
    const std::weak_ptr<Inbox> weakSelf = weak_from_this();
    for (const auto& message : acknowledgementPool_) {
        // Only what the member received gets a received marker, and only once the store has none.
        if (message->status() != ChatMessageStatusReceived) continue;
        tovrinPersistence_
            ->hasChatMessageBeenAcknowledgedWithMessageID(message->messageID(), message->targetProfileID())
            .then(weakSelf, [message](Inbox& self, bool acknowledged) {
                // Sent only after the store answers, and only if it holds no acknowledgement for
                // that id and target.
                if (!acknowledged) self.acknowledgeMessage(message);
            });
    }
    // Cleared right away: the store checks keep their own message, so a message added meanwhile
    // waits for the next call.
    acknowledgementPool_.clear();
}

}  // namespace tovrin
