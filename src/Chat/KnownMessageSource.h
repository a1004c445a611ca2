#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>

#include "Chat/ChatMessageSourceStage.h"

namespace tovrin {

class TovrinPersistence;

// The first stage: the messages the member received, by id. One that comes again under an id the
// member's program holds (this session, or the store from an earlier one), live or from the archive,
// goes on as the member first had it with only its state taken from the copy
// (`knownMessageWithStateOf`), marked as a repeat: the stages after it hear, light and count one
// arrival per id. An id this session has not seen is looked for in the store; what comes after it
// waits for the answer, so everything goes on in the order the chat client reported it.
class KnownMessageSource : public ChatMessageSourceStage {
public:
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

private:
    using Messages = QHash<QString, std::shared_ptr<ChatMessage>>;
    using Report = std::function<void(KnownMessageSource&, const Messages& stored)>;

    // A message someone else sent the member: what a sender can send again.
    std::shared_ptr<ChatMessage> receivedChatMessage(const std::shared_ptr<DirectedMessage>& message) const;
    // The ids among `messages` this session has not seen yet.
    QStringList unknownIDs(const std::vector<std::shared_ptr<DirectedMessage>>& messages) const;
    // `message` as the member first had it when its id is known, and known from now on.
    std::shared_ptr<DirectedMessage> known(const std::shared_ptr<DirectedMessage>& message,
                                           const Messages& stored);
    // In its turn: at once unless a report before it waits for the store, once `lookedUp` is read.
    void inTurn(const QStringList& lookedUp, Report report);
    void handOnWhatIsReady();

    std::shared_ptr<TovrinPersistence> persistence_;
    QString profileID_;
    Messages known_;
    struct Waiting {
        std::function<void(KnownMessageSource&)> handOn;
        bool ready = false;
    };
    std::deque<std::shared_ptr<Waiting>> waiting_;
};

}  // namespace tovrin
