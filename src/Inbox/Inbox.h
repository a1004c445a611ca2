#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "Chat/ChatConnector.h"
#include "Chat/ChatMessageSourceDelegate.h"
#include "Chat/Conversation.h"
#include "Inbox/ConversationDeleter.h"
#include "Inbox/MessageAcknowledgementHandler.h"

namespace tovrin {

class BlockedUserManager;
class ChatConversationDeletionMessage;
class ChatMessageAcknowledgement;
class ChatMessageDeletion;
class ChatMessageRetriever;
class ChatMessageSender;
class ChatMessageSource;
class ConversationSummaryPresenter;
class LastSeenMessageInfoManager;
class NotificationCenter;
class Timer;
class TimerFactory;
class TovrinPersistence;

// Posted when the conversations the inbox fetched hold a message newer than the member's last-seen
// marker: the tab bar lights its inbox mark.
inline const QString InboxHasUnvisitedMessageInfosNotification =
    QStringLiteral("InboxHasUnvisitedMessageInfosNotification");
// Posted when the first page after connecting holds a message newer than the newest stored one.
inline const QString InboxDidReceiveOfflineMessagesNotification =
    QStringLiteral("InboxDidReceiveOfflineMessagesNotification");

// The member's conversations, one per peer for the session, and their way to the chat client: every
// request of a conversation goes out through the inbox, and everything the chat client reports comes
// back through it, routed to the conversation and the inbox list. It runs the archive queries (one
// per direction at a time, each watched for 30 s), catches up when the chat connects and sends the
// received markers of the messages the inbox list fetched. The last delegate of the message-source
// chain. Made by `create`; main thread only.
class Inbox : public ConversationInbox,
              public ConversationDeleter,
              public MessageAcknowledgementHandler,
              public ChatConnectorDelegate,
              public ChatMessageSourceDelegate,
              public std::enable_shared_from_this<Inbox> {
public:
    // Refusals, unsent queries and disconnections are reported at once; the time-out only guards
    // against a server that never answers, so a slow page on a busy machine is not taken for one.
    static constexpr double archiveQueryTimeout = 30.0;

    // Becomes the delegate of the connector, the message source and the presenter's acknowledgement
    // pool; loads nothing.
    static std::shared_ptr<Inbox> create(
        std::shared_ptr<ChatConnector> chatConnector,
        std::shared_ptr<ChatMessageRetriever> chatMessageRetriever,
        std::shared_ptr<ChatMessageSender> chatMessageSender, ChatMessageSource& chatMessageSource,
        std::shared_ptr<TimerFactory> timerFactory,
        std::shared_ptr<ConversationSummaryPresenter> conversationSummaryPresenter,
        std::shared_ptr<NotificationCenter> notificationCenter,
        std::shared_ptr<LastSeenMessageInfoManager> lastSeenMessageInfoManager,
        std::shared_ptr<TovrinPersistence> tovrinPersistence,
        std::shared_ptr<BlockedUserManager> blockedUserManager);
    ~Inbox() override;

    Inbox(const Inbox&) = delete;
    Inbox& operator=(const Inbox&) = delete;

    // The held conversation of the peer, or a new one held from now on, with every live message
    // that has reached the inbox.
    std::shared_ptr<Conversation> conversationWithTargetProfileID(const QString& profileID);
    const std::shared_ptr<ConversationSummaryPresenter>& conversationSummaryPresenter() const {
        return conversationSummaryPresenter_;
    }

    // ConversationInbox
    std::optional<QString> targetProfileIDForConversation(const Conversation& conversation) const override;
    bool isConnected() const override;
    xmpp::XMPPMessage sendMessageWithText(const QString& text,
                                          const std::shared_ptr<Conversation>& conversation) override;
    xmpp::XMPPMessage sendMessageWithID(const QString& messageID, const QString& imageMediaHash,
                                        const std::shared_ptr<Conversation>& conversation) override;
    xmpp::XMPPMessage sendMessageWithLocation(const std::optional<Coordinate>& location,
                                              const std::shared_ptr<Conversation>& conversation) override;
    void deleteMessages(const std::vector<std::shared_ptr<ChatMessage>>& messages,
                        const std::shared_ptr<Conversation>& conversation) override;
    xmpp::XMPPMessage sendMessageAgain(const std::shared_ptr<ChatMessage>& message,
                                       const std::shared_ptr<Conversation>& conversation) override;
    void forgetFailedMessage(const std::shared_ptr<ChatMessage>& message) override;
    void acknowledgeMessage(const std::shared_ptr<ChatMessage>& message) override;
    void displayMessage(const std::shared_ptr<ChatMessage>& message) override;
    Promise<quint64> retrievePersistedMessagesForConversation(
        const std::shared_ptr<Conversation>& conversation) override;
    bool retrieveOlderMessagesForConversation(const std::shared_ptr<Conversation>& conversation,
                                              const std::optional<QString>& resultID) override;
    void retrieveNewerMessagesForConversation(const std::shared_ptr<Conversation>& conversation,
                                              const std::optional<QString>& resultID) override;
    // The peer's row's most recent message.
    std::shared_ptr<ChatMessage> listedMostRecentMessageForConversation(
        const Conversation& conversation) const override;

    // MessageAcknowledgementHandler: pooled until the chat is connected.
    void addMessageToAcknowledgementPool(const std::shared_ptr<ChatMessage>& message) override;

    // ChatConnectorDelegate: the catch-up, at every connection.
    void chatConnectorDidConnect(ChatConnector& connector) override;
    // Logged only: the screens carry on without chat.
    void chatConnectorIsUnavailable(ChatConnector& connector, const QString& reason) override;

    // ChatMessageSourceDelegate
    void messageSourceDidReceiveDirectedMessage(ChatMessageSource& source,
                                                const std::shared_ptr<DirectedMessage>& message) override;
    void messageSourceDidReceiveArchivedDirectedMessages(
        ChatMessageSource& source, const std::vector<std::shared_ptr<DirectedMessage>>& messages,
        const QString& queryID, bool hasExhaustedHistory,
        const ArchiveMessageResultIDs& archiveMessageResultIDs, quint32 queryFetchingDirection) override;
    void messageSourceDidReceivePersistedChatMessages(
        ChatMessageSource& source, const std::vector<std::shared_ptr<ChatMessage>>& messages,
        const std::shared_ptr<Conversation>& conversation) override;
    // The query ended without a page: as its time-out would, but at once.
    void messageSourceDidFailToRetrieveArchivedMessages(ChatMessageSource& source,
                                                        const QString& queryID) override;

    // Posts the unvisited notification when the newest unread summary is newer than the last-seen marker.
    void checkForNewUnvisitedMessageInfos();
    void handleMessageAcknowledgementPool();

    // Read by tests.
    bool isRetrievingOlderMessages() const { return retreivingOlderMessages_; }
    bool isRetrievingNewerMessages() const { return retreivingNewerMessages_; }
    std::size_t numberOfPooledMessages() const { return acknowledgementPool_.size(); }

private:
    Inbox(std::shared_ptr<ChatConnector> chatConnector,
          std::shared_ptr<ChatMessageRetriever> chatMessageRetriever,
          std::shared_ptr<ChatMessageSender> chatMessageSender, std::shared_ptr<TimerFactory> timerFactory,
          std::shared_ptr<ConversationSummaryPresenter> conversationSummaryPresenter,
          std::shared_ptr<NotificationCenter> notificationCenter,
          std::shared_ptr<LastSeenMessageInfoManager> lastSeenMessageInfoManager,
          std::shared_ptr<TovrinPersistence> tovrinPersistence,
          std::shared_ptr<BlockedUserManager> blockedUserManager);

    // The peer of a conversation this inbox holds; a stray conversation has none and sends nothing.
    std::optional<QString> peerOf(const std::shared_ptr<Conversation>& conversation) const;

    void maybeHandleChatMessage(const std::shared_ptr<DirectedMessage>& message);
    void maybeHandleChatMessageDeletion(const std::shared_ptr<DirectedMessage>& message);
    void maybeHandleChatConversationDeletion(const std::shared_ptr<DirectedMessage>& message);
    void maybeHandleChatMessageAcknowledgement(const std::shared_ptr<DirectedMessage>& message);
    void maybeHandleBlockMessage(const std::shared_ptr<DirectedMessage>& message);
    void handleChatMessage(const std::shared_ptr<ChatMessage>& message);
    // The first live message of a turn goes to its conversation at once; those after it in the turn
    // wait here and go in one merge each, at the turn's end or before anything else reaches a
    // conversation: a burst is laid out, acknowledged and shown once, not once a message.
    void addArrivingMessage(const QString& peer, const std::shared_ptr<ChatMessage>& message);
    void mergeArrivingMessages();
    std::shared_ptr<Conversation> heldConversation(const QString& profileID);
    static bool wasHeldWhileAway(const ChatMessage& message);
    void handleChatMessageDeletion(const ChatMessageDeletion& deletion);
    void handleChatConversationMessageDeletion(const ChatConversationDeletionMessage& deletion);
    void handleChatMessageAcknowledgement(const ChatMessageAcknowledgement& acknowledgement);
    void handleBlockMessage(const ChatMessage& message);

    void associateConversationWithArchivedMessagesQueryID(const std::shared_ptr<Conversation>& conversation,
                                                          const QString& queryID,
                                                          quint32 queryFetchingDirection);
    void clearTimerForQueryID(const QString& queryID);
    void archivedMessageTimerFired(Timer& timer);
    // The query brought no page: its mark goes, and an older query's conversation hears of it.
    void archiveQueryEndedWithoutPage(const QString& queryID);
    void updateConversationsWithArchivedMessages(
        const std::vector<std::shared_ptr<DirectedMessage>>& messages, bool hasExhaustedHistory,
        const ArchiveMessageResultIDs& archiveMessageResultIDs, quint32 queryFetchingDirection);
    // Whether a page's result ids would move the conversation's marker of that direction.
    static bool movesMarkers(const Conversation& conversation,
                             const ArchiveMessageResultIDs& archiveMessageResultIDs,
                             quint32 queryFetchingDirection);
    static void updateXMPPQueryFetchingMarkersWithConversation(
        Conversation& conversation, const ArchiveMessageResultIDs& archiveMessageResultIDs,
        quint32 queryFetchingDirection);

    void loadNextPageWithCurrentMostRecentChatMessage(const std::shared_ptr<ChatMessage>& message);

    // The chat client is the process's; the inbox must not keep it alive.
    std::weak_ptr<ChatConnector> chatConnector_;
    std::weak_ptr<ChatMessageRetriever> chatMessageRetriever_;
    std::weak_ptr<ChatMessageSender> chatMessageSender_;
    std::shared_ptr<TimerFactory> timerFactory_;
    std::shared_ptr<ConversationSummaryPresenter> conversationSummaryPresenter_;
    std::shared_ptr<NotificationCenter> notificationCenter_;
    std::shared_ptr<LastSeenMessageInfoManager> lastSeenMessageInfoManager_;
    std::shared_ptr<TovrinPersistence> tovrinPersistence_;
    QHash<QString, std::shared_ptr<Conversation>> profileIDToConversation_;
    QHash<QString, std::shared_ptr<Conversation>> queryIDToConversation_;
    QHash<QString, std::shared_ptr<Timer>> queryIDToTimer_;
    QHash<QString, quint32> queryIDToDirection_;
    std::vector<std::shared_ptr<ChatMessage>> acknowledgementPool_;
    std::shared_ptr<BlockedUserManager> blockedUserManager_;
    QStringList arrivingPeers_;
    QHash<QString, std::vector<std::shared_ptr<ChatMessage>>> arrivingMessagesByPeer_;
    QSet<QString> arrivingIDs_;
    bool isMergePosted_ = false;
    // Shared by all conversations: one older and one newer query at a time.
    bool retreivingOlderMessages_ = false;
    bool retreivingNewerMessages_ = false;
};

}  // namespace tovrin
