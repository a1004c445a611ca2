#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "Chat/ArchiveMessageResultIDs.h"
#include "platform/foundation/Coordinate.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/SharedSelf.h"
#include "platform/promise/Promise.h"
#include "platform/xmpp/XMPPMessage.h"

namespace tovrin {

class ChatMessage;
class ChatMessageAcknowledgement;
class Conversation;
class DirectedMessage;
class TovrinPersistence;

using ConversationRowIndices = std::vector<std::size_t>;

// A page of the member's store as a conversation reads it.
struct StoredMessagesPage {
    // How many stored messages the page holds: fewer than asked for, the store has no more.
    quint64 count = 0;
    // Those the conversation does not hold yet, newest first.
    std::vector<std::shared_ptr<ChatMessage>> unheld;
};

// The chat screen showing a conversation. Indices are row positions, in the order of the messages
// concerned (not sorted); removals count in the rows as they were before, the rest in the new rows.
class ConversationDelegate {
public:
    virtual ~ConversationDelegate() = default;

    // Live messages became rows.
    virtual void conversationDidInsertMessagesAtIndices(Conversation& conversation,
                                                        const ConversationRowIndices& indices) = 0;
    virtual void conversationDidRemoveMessagesAtIndices(Conversation& conversation,
                                                        const ConversationRowIndices& indices) = 0;
    // A row's message was replaced, or the row gained or lost "Sent" or "Delivered".
    virtual void conversationDidUpdateMessagesAtIndices(Conversation& conversation,
                                                        const ConversationRowIndices& indices) = 0;
    // Messages from an archive page or from the local store became rows.
    virtual void conversationDidInsertArchivedMessagesAtIndices(Conversation& conversation,
                                                                const ConversationRowIndices& indices) = 0;
    // An archive query timed out, whichever its direction.
    virtual void conversationDidFailToRetrieveOlderMessages(Conversation& conversation) = 0;
    // After every archive page once the server said there is no older history.
    virtual void conversationHasExhaustedAllMessages(Conversation& conversation) = 0;
    // A run of archive pages ended on a page that did not move the query on: nothing more is coming.
    virtual void conversationDidStopLoadingMessages(Conversation& conversation) {}
};

// What a conversation asks of its owner, the inbox, which passes it on to the chat client. The
// conversation holds it weakly: once the inbox is gone every request does nothing.
class ConversationInbox {
public:
    virtual ~ConversationInbox() = default;

    // The peer under which the inbox keeps the conversation.
    virtual std::optional<QString> targetProfileIDForConversation(const Conversation& conversation) const = 0;
    virtual bool isConnected() const = 0;

    virtual xmpp::XMPPMessage sendMessageWithText(const QString& text,
                                                  const std::shared_ptr<Conversation>& conversation) = 0;
    virtual xmpp::XMPPMessage sendMessageWithID(const QString& messageID, const QString& imageMediaHash,
                                                const std::shared_ptr<Conversation>& conversation) = 0;
    virtual xmpp::XMPPMessage sendMessageWithLocation(const std::optional<Coordinate>& location,
                                                      const std::shared_ptr<Conversation>& conversation) = 0;
    virtual void deleteMessages(const std::vector<std::shared_ptr<ChatMessage>>& messages,
                                const std::shared_ptr<Conversation>& conversation) = 0;
    // A failed message's content again, under its own id.
    virtual xmpp::XMPPMessage sendMessageAgain(const std::shared_ptr<ChatMessage>& message,
                                               const std::shared_ptr<Conversation>& conversation) = 0;
    // A failed message the conversation took away leaves the store too: it goes again, and the next
    // launch shows it as that sending leaves it, not as it failed.
    virtual void forgetFailedMessage(const std::shared_ptr<ChatMessage>& message) = 0;
    // Markers go to the message's sender.
    virtual void acknowledgeMessage(const std::shared_ptr<ChatMessage>& message) = 0;
    virtual void displayMessage(const std::shared_ptr<ChatMessage>& message) = 0;

    // Resolves with the number of stored messages read; they arrive through the message source.
    virtual Promise<quint64> retrievePersistedMessagesForConversation(
        const std::shared_ptr<Conversation>& conversation) = 0;
    // Dropped while a query of the same direction runs: false then. No result id asks from the archive's
    // newest end.
    virtual bool retrieveOlderMessagesForConversation(const std::shared_ptr<Conversation>& conversation,
                                                      const std::optional<QString>& resultID) = 0;
    virtual void retrieveNewerMessagesForConversation(const std::shared_ptr<Conversation>& conversation,
                                                      const std::optional<QString>& resultID) = 0;
    // The most recent message the inbox list shows for the conversation, or none.
    virtual std::shared_ptr<ChatMessage> listedMostRecentMessageForConversation(const Conversation&) const {
        return nullptr;
    }
};

// Reading the rows: the chat screen and the chat client.
class ConversationMessageAccess {
public:
    virtual ~ConversationMessageAccess() = default;

    // `index` must be below the number of rows.
    virtual std::shared_ptr<ChatMessage> messageAtIndex(std::size_t index) const = 0;
    // The row marked "Sent".
    virtual bool isLastServerAcknowledgedMessage(const ChatMessage& message) const = 0;
    // The row marked "Delivered".
    virtual bool isLastDeviceAcknowledgedMessage(const ChatMessage& message) const = 0;
    // The first row, or none.
    virtual std::shared_ptr<ChatMessage> oldestMessage() const = 0;
};

// Changes made by the inbox and the photo sender.
class ConversationMutation {
public:
    virtual ~ConversationMutation() = default;

    // Messages read from the local store (the inbox passes true): held ids are replaced.
    virtual void addMessages(const std::vector<std::shared_ptr<ChatMessage>>& messages,
                             bool fromPersistence) = 0;
    // One live message; a held id is replaced in place.
    virtual void addMessage(const std::shared_ptr<ChatMessage>& message) = 0;
    virtual void addAcknowledgement(const ChatMessageAcknowledgement& acknowledgement) = 0;
    virtual void reportMessagesWithIDsAsDeleted(const QStringList& messageIDs) = 0;
    // One archive page; `queryFetchingDirection` as in `ArchiveQueryFetchingDirection`.
    virtual void addArchivedMessages(const std::vector<std::shared_ptr<DirectedMessage>>& messages,
                                     bool hasExhaustedHistory, quint32 queryFetchingDirection) = 0;
    // An older archive query ended without a page: refused, cut short or timed out.
    virtual void didFailToAddArchivedMessages() = 0;
};

// Requests of the chat screen. Each goes out through the inbox; nothing is added to the rows here:
// sent messages show once the chat client reports them.
class ConversationRequests {
public:
    virtual ~ConversationRequests() = default;

    // Only a failed message (status 1) that is a row goes; true when a row went away.
    virtual bool removeFailedMessage(const std::shared_ptr<ChatMessage>& message) = 0;
    // The message of that id is held, and as failed: nothing has shown that the server has it.
    virtual bool isFailedMessage(const ChatMessage& message) const = 0;
    // The row stays until the deletion comes back from the chat client.
    virtual void deleteMessageAtIndex(std::size_t index) = 0;
    virtual void retrieveOlderMessages() = 0;
    virtual void retrieveNewerMessages() = 0;
    // Resolves with the number of stored messages read (0 once the inbox is gone).
    virtual Promise<quint64> retrievePersistedMessages() = 0;
    // The outgoing stanza, or none once the inbox is gone or when nothing but control characters was
    // written; the text goes without control characters but its line breaks.
    virtual std::optional<xmpp::XMPPMessage> addMessageFromCurrentUserWithText(const QString& text) = 0;
    // The caller chooses the id, so that the sent message can replace a local one.
    virtual std::optional<xmpp::XMPPMessage> addMessageWithID(const QString& messageID,
                                                              const QString& imageMediaHash) = 0;
    virtual std::optional<xmpp::XMPPMessage> addMessageWithLocation(
        const std::optional<Coordinate>& location) = 0;
    // Try Again: the failed message's content under its own id, so that the server, the peer and the
    // archive, which may have had it after all, hold it once.
    virtual std::optional<xmpp::XMPPMessage> addMessageAgain(const std::shared_ptr<ChatMessage>& message) = 0;
};

// One chat with one peer: its rows in the order of their places (the server's time of each, kept from
// the first report), the "Sent" and "Delivered" marks, the member's own markers and the history
// paging. Made and kept by the inbox for the session. Always owned by a shared_ptr. Main thread only.
class Conversation : public ConversationMessageAccess,
                     public ConversationMutation,
                     public ConversationRequests,
                     public EnableSharedSelf<Conversation> {
public:
    Conversation(std::weak_ptr<ConversationInbox> inbox,
                 std::shared_ptr<TovrinPersistence> tovrinPersistence);

    Conversation(const Conversation&) = delete;
    Conversation& operator=(const Conversation&) = delete;

    bool isConnected() const;
    std::size_t numberOfMessages() const { return nonDeletedMessages_.size(); }
    const std::vector<std::shared_ptr<ChatMessage>>& messages() const { return nonDeletedMessages_; }
    // Empty once the inbox is gone.
    std::optional<QString> targetProfileID() const;
    bool hasLoadedAllMessages() const { return loadedAllMessages_; }

    std::shared_ptr<ConversationDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ConversationDelegate> delegate) { delegate_ = std::move(delegate); }

    // Empty until the first archive request read them from the store; the inbox moves them.
    const std::optional<ArchiveMessageResultIDs>& archiveMessageResultIDs() const {
        return archiveMessageResultIDs_;
    }
    void setArchiveMessageResultIDs(std::optional<ArchiveMessageResultIDs> archiveMessageResultIDs) {
        archiveMessageResultIDs_ = std::move(archiveMessageResultIDs);
    }
    quint32 numberOfChatMessagesRetrieved() const { return numberOfChatMessagesRetrieved_; }

    // The chat client's read of the store: the next page of at most `pageSize` stored messages after
    // the stretch of the store this conversation has read (from the newest stored the first time),
    // going on past full pages of rows it holds. Rows it holds from elsewhere (live, the archive, a
    // copy placed among older rows) never move where the reading is, and are not read again.
    Promise<StoredMessagesPage> readNextStoredPage(const std::shared_ptr<TovrinPersistence>& store,
                                                   quint64 pageSize);

    // ConversationMessageAccess
    std::shared_ptr<ChatMessage> messageAtIndex(std::size_t index) const override;
    bool isLastServerAcknowledgedMessage(const ChatMessage& message) const override;
    bool isLastDeviceAcknowledgedMessage(const ChatMessage& message) const override;
    std::shared_ptr<ChatMessage> oldestMessage() const override;

    // ConversationMutation
    void addMessages(const std::vector<std::shared_ptr<ChatMessage>>& messages,
                     bool fromPersistence) override;
    void addMessage(const std::shared_ptr<ChatMessage>& message) override;
    void addAcknowledgement(const ChatMessageAcknowledgement& acknowledgement) override;
    void reportMessagesWithIDsAsDeleted(const QStringList& messageIDs) override;
    void addArchivedMessages(const std::vector<std::shared_ptr<DirectedMessage>>& messages,
                             bool hasExhaustedHistory, quint32 queryFetchingDirection) override;
    void didFailToAddArchivedMessages() override;

    // ConversationRequests
    bool removeFailedMessage(const std::shared_ptr<ChatMessage>& message) override;
    bool isFailedMessage(const ChatMessage& message) const override;
    void deleteMessageAtIndex(std::size_t index) override;
    void retrieveOlderMessages() override;
    void retrieveNewerMessages() override;
    Promise<quint64> retrievePersistedMessages() override;
    std::optional<xmpp::XMPPMessage> addMessageFromCurrentUserWithText(const QString& text) override;
    std::optional<xmpp::XMPPMessage> addMessageWithID(const QString& messageID,
                                                      const QString& imageMediaHash) override;
    std::optional<xmpp::XMPPMessage> addMessageWithLocation(
        const std::optional<Coordinate>& location) override;
    std::optional<xmpp::XMPPMessage> addMessageAgain(const std::shared_ptr<ChatMessage>& message) override;

    // Acknowledgements and markers.
    void storeAcknowledgement(const ChatMessageAcknowledgement& acknowledgement);
    bool isServerAcknowledged(const ChatMessage& message) const;
    bool isDeviceAcknowledged(const ChatMessage& message) const;
    bool hasAcknowledgedIncomingMessage(const ChatMessage& message) const;
    bool hasAcknowledgedDisplayedMessage(const ChatMessage& message) const;
    bool isDeletedMessage(const ChatMessage& message) const;
    // Sends a received marker for the newest incoming message unless its own marker came back.
    void acknowledgeMostRecentUnacknowledgedIncomingMessage();
    // The same with a displayed marker; the chat screen calls it when shown and after inserts.
    void displayMostRecentNotDisplayedIncomingMessage();

private:
    enum class Direction { Older, Newer };

    void addMessages(const std::vector<std::shared_ptr<ChatMessage>>& messages, bool archived,
                     bool fromPersistence);
    void recalculateMessageCaches();
    void recalculateNonDeletedMessages();
    void recalculateAcknowledgedMessages();
    ConversationRowIndices indicesOfNonDeletedMessages(
        const std::vector<std::shared_ptr<ChatMessage>>& messages) const;
    std::optional<std::size_t> indexOfRowWithID(const QString& messageID) const;
    void retrieveArchivedMessages(Direction direction);
    void askInboxForArchivedMessages(Direction direction);
    void saveArchiveMessageResultIDsIfKnown();
    void showListedMessageIfMissing();
    void didStopLoadingMessages();
    Promise<StoredMessagesPage> readStoredPageAfterRun(const std::shared_ptr<TovrinPersistence>& store,
                                                       const QString& peer, quint64 pageSize);
    void moveStoredRunEdge(const std::vector<std::shared_ptr<ChatMessage>>& page);

    bool loadedAllMessages_ = false;
    std::weak_ptr<ConversationInbox> inbox_;
    std::weak_ptr<ConversationDelegate> delegate_;
    std::optional<ArchiveMessageResultIDs> archiveMessageResultIDs_;
    std::vector<std::shared_ptr<ChatMessage>> allMessages_;
    std::vector<std::shared_ptr<ChatMessage>> nonDeletedMessages_;
    std::optional<QString> lastServerAcknowledgedMessageID_;
    std::optional<QString> lastDeviceAcknowledgedMessageID_;
    QSet<QString> deletedMessageIDs_;
    QSet<QString> deviceAcknowledgedMessageIDs_;
    QSet<QString> serverAcknowledgedMessageIDs_;
    QSet<QString> acknowledgedIncomingMessageIDs_;
    QSet<QString> displayedIncomingMessageIDs_;
    quint32 numberOfChatMessagesRetrieved_ = 0;
    std::shared_ptr<TovrinPersistence> tovrinPersistence_;
    // A store read for the markers is under way; a second request waits for the same read.
    std::optional<Promise<ArchiveMessageResultIDs>> pendingMarkerRead_;
    // The newest id the last newer query started from: a server that ignores it must not loop.
    std::optional<QString> newerQueryStartResultID_;
    std::optional<QString> olderQueryStartResultID_;
    // Every held message by id, deleted ones included.
    QHash<QString, std::shared_ptr<ChatMessage>> messagesByID_;
    // Where the run of stored rows read ends: the oldest moment its pages reached, and the ids they
    // read of that moment (its other rows come next, whatever saves and deletions moved meanwhile).
    struct StoredRunEdge {
        Date place;
        QStringList readThere;
    };
    std::optional<StoredRunEdge> storedRunEdge_;
};

}  // namespace tovrin
