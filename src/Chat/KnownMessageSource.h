#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>

#include "Chat/ChatMessageSourceStage.h"
#include "Persistence/TovrinPersistence.h"

namespace tovrin {

// The first stage: the messages the member received, by id. One that comes again under an id the
// member's program holds (the store keeps each as the member first had it), live or from the
// archive, goes on as the member first had it with only its state taken from the copy
// (`knownMessageWithStateOf`), marked as a repeat: the stages after it hear, light and count one
// arrival per id. One under an id the member deleted goes no further. Every id is looked for in the
// store; what comes after it waits for the answer, so everything goes on in the order the chat client
// reported it.
class KnownMessageSource : public ChatMessageSourceStage {
public:
    // How many of the session's ids the stage keeps in mind, with whether the member deleted each:
    // it forgets the oldest first, whose copies the store still tells.
    static constexpr qsizetype KnownIDLimit = 1024;

    static std::shared_ptr<KnownMessageSource> create(ChatMessageSource& source,
                                                      std::shared_ptr<TovrinPersistence> persistence,
                                                      QString profileID);

    KnownMessageSource(std::shared_ptr<TovrinPersistence> persistence, QString profileID);

    void messageSourceDidReceiveDirectedMessage(ChatMessageSource& source,
                                                const std::shared_ptr<DirectedMessage>& message) override;
    void messageSourceDidReceiveArchivedDirectedMessages(
        ChatMessageSource& source, const std::vector<std::shared_ptr<DirectedMessage>>& messages,
        const QString& queryID, bool hasExhaustedHistory,
        const ArchiveMessageResultIDs& archiveMessageResultIDs, quint32 queryFetchingDirection) override;
    void messageSourceDidFailToRetrieveArchivedMessages(ChatMessageSource& source,
                                                        const QString& queryID) override;
    void messageSourceDidReceivePersistedChatMessages(
        ChatMessageSource& source, const std::vector<std::shared_ptr<ChatMessage>>& messages,
        const std::shared_ptr<Conversation>& conversation) override;

    // Whether the stage has the id in mind (for tests of its bound).
    bool knowsID(const QString& messageID) const { return deletedByID_.contains(messageID); }

private:
    using Stored = QHash<QString, TovrinPersistence::StoredChatMessage>;
    using Report = std::function<void(KnownMessageSource&, const Stored& stored)>;

    // A message someone else sent the member: what a sender can send again.
    std::shared_ptr<ChatMessage> receivedChatMessage(const std::shared_ptr<DirectedMessage>& message) const;
    // The ids of the messages received among `messages`, each once.
    QStringList receivedIDs(const std::vector<std::shared_ptr<DirectedMessage>>& messages) const;
    // `message` as the member first had it when its id is known, and known from now on; null for a
    // copy under an id the member deleted.
    std::shared_ptr<DirectedMessage> known(const std::shared_ptr<DirectedMessage>& message,
                                           const Stored& stored);
    // A page's messages new to the member (not `held`) among those it holds, in the page's order.
    static void placeAmongHeldMessages(std::vector<std::shared_ptr<DirectedMessage>>& page,
                                       const std::vector<bool>& held);
    // The ids a deletion of the member's names are deleted from now on.
    void learnDeletion(const std::shared_ptr<DirectedMessage>& message);
    void remember(const QString& messageID, bool deleted);
    // In its turn: at once unless a report before it waits for the store, once `lookedUp` is read.
    void inTurn(const QStringList& lookedUp, Report report);
    void handOnWhatIsReady();

    std::shared_ptr<TovrinPersistence> persistence_;
    QString profileID_;
    // The ids the session had, whether the member deleted each; oldest first in `knownOrder_`.
    QHash<QString, bool> deletedByID_;
    std::deque<QString> knownOrder_;
    // What went on while a look-up asked for earlier was out: its answer may not hold them stored yet.
    QHash<QString, std::shared_ptr<ChatMessage>> handedOnMeanwhile_;
    struct Waiting {
        std::function<void(KnownMessageSource&)> handOn;
        bool ready = false;
    };
    std::deque<std::shared_ptr<Waiting>> waiting_;
};

}  // namespace tovrin
