#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>

#include "Chat/ChatMessageSourceStage.h"
#include "Persistence/TovrinPersistence.h"

namespace tovrin {

// The first stage: every message by id, whichever way it comes (received live, sent from another of
// the member's phones, an archive page, the store's pages). One that comes again under an id the
// member's program holds (the store keeps each as the member first had it) goes on as the member
// first had it, sender, text and place, with only its state taken from the copy
// (`knownMessageWithStateOf`), marked as a repeat: the stages after it hear, light and count one
// arrival per id. One under an id the member deleted goes no further. The member's message as this
// program sends it is the first copy of its id, and goes on as it is. An id the session's record
// settles (deleted, or a copy still held) is answered there; the others that arrive in a turn are
// looked for in the store in one read, and what comes after them waits for the answer, so
// everything goes on in the order the chat client reported it. One read is out at a time, asked
// once everything before it went on: the store then holds what went on before it.
class KnownMessageSource : public ChatMessageSourceStage {
public:
    // How many of the session's ids the stage keeps in mind, with whether the member deleted each:
    // it forgets the oldest first, whose copies the store still tells.
    static constexpr qsizetype KnownIDLimit = 1024;
    // How many reports go on in one turn of the main loop: a burst that gathered while the store was
    // read (hundreds of texts) goes on over turns, each laid out and shown in one.
    static constexpr int ReportsPerTurn = 8;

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
    bool knowsID(const QString& messageID) const { return knownByID_.contains(messageID); }

private:
    using Stored = QHash<QString, TovrinPersistence::StoredChatMessage>;
    using Report = std::function<void(KnownMessageSource&, const Stored& stored)>;

    // What the session knows of an id: whether the member deleted it, and the copy the member holds
    // while someone else (a conversation, a screen) holds it.
    struct Known {
        bool deleted = false;
        std::weak_ptr<ChatMessage> held;
    };
    // The ids of one store read, and its answer once it came.
    struct Read {
        QSet<QString> asked;
        Stored answer;
        bool answered = false;
    };
    struct Waiting {
        Report report;
        QStringList ids;
        // The read it waits for; none while the session's record settles all its ids.
        std::shared_ptr<Read> read;
    };

    // A chat message this program did not write, which may come under an id the member holds: one
    // someone else sent the member, one the member sent from another phone, any of an archive page
    // (`archived`). Null for anything else, the member's message as this program sent it among them.
    std::shared_ptr<ChatMessage> copyUnderID(const std::shared_ptr<DirectedMessage>& message,
                                             bool archived) const;
    // The ids of those copies among `messages`, each once.
    QStringList copiedIDs(const std::vector<std::shared_ptr<DirectedMessage>>& messages, bool archived) const;
    // `message` as the member first had it when its id is known, and known from now on; null for a
    // copy under an id the member deleted.
    std::shared_ptr<DirectedMessage> known(const std::shared_ptr<DirectedMessage>& message,
                                           const Stored& stored, bool archived);
    // A page's messages new to the member (not `held`) among those it holds, in the page's order.
    static void placeAmongHeldMessages(std::vector<std::shared_ptr<DirectedMessage>>& page,
                                       const std::vector<bool>& held);
    // The ids a deletion of the member's names are deleted from now on.
    void learnDeletion(const std::shared_ptr<DirectedMessage>& message);
    void remember(const QString& messageID, bool deleted, const std::shared_ptr<ChatMessage>& held = nullptr);
    // Whether the record, or the read asked for it, tells what the member has under the id.
    bool isSettled(const QString& messageID, const Read* read) const;
    // In its turn: at once unless a report before it waits for the store, once its ids are read.
    void inTurn(const QStringList& ids, Report report);
    // Asks the store for the ids gathered in the turn, unless a read is out.
    void readGathered();
    void read(const std::shared_ptr<Read>& read, const QStringList& ids);
    void handOnWhatIsReady();

    std::shared_ptr<TovrinPersistence> persistence_;
    QString profileID_;
    // The ids the session had; oldest first in `knownOrder_`.
    QHash<QString, Known> knownByID_;
    std::deque<QString> knownOrder_;
    std::deque<Waiting> waiting_;
    // The read the reports arriving now join, not asked yet.
    std::shared_ptr<Read> gathering_;
    bool isReading_ = false;
    bool isNextTurnPosted_ = false;
};

}  // namespace tovrin
