#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "platform/foundation/Date.h"
#include "platform/promise/Promise.h"

namespace tovrin {

class Conversation;

// How conversations page their history. A query's page arrives later, on the main thread, through
// the message source's `messageSourceDidReceiveArchivedDirectedMessages` under the query id
// returned here; a query the server refuses, that cannot be sent or that a disconnection cuts short
// reports `messageSourceDidFailToRetrieveArchivedMessages` instead, never inside the call. A server
// that never answers reports nothing: the caller guards the query with a time-out.
class ChatMessageRetriever {
public:
    virtual ~ChatMessageRetriever() = default;

    // Up to 50 archived stanzas exchanged with the partner before the given archive result id; no
    // id asks for the newest page. The query id.
    virtual QString retrieveArchivedMessagesExchangedWithProfileIDOlderThanMessageWithResultID(
        const QString& profileID, const std::optional<QString>& resultID) = 0;
    // Up to 50 archived stanzas after the given archive result id; no id starts at the oldest.
    virtual QString retrieveArchivedMessagesExchangedWithProfileIDNewerThanMessageWithResultID(
        const QString& profileID, const std::optional<QString>& resultID) = 0;
    // Up to 50 stored chat messages with the conversation's peer, sent before its oldest row (before
    // now without rows), handed to the message source's delegate oldest first; resolves with how many
    // were read.
    virtual Promise<quint64> retrievePersistedMessagesForConversation(
        const std::shared_ptr<Conversation>& conversation) = 0;
    // The server's time of a message the client has not placed yet, as its conversation will place
    // it: its archive stamp, looked for among the newest stanzas archived with the partner. Nothing
    // when it is not among them, or the query fails or goes unanswered for the inbox's time-out.
    virtual Promise<std::optional<Date>> retrieveArchivedPlaceOfMessageWithID(const QString& profileID,
                                                                              const QString& messageID) {
        return Promise<std::optional<Date>>::resolved(std::nullopt);
    }
};

}  // namespace tovrin
