#pragma once

#include <memory>
#include <optional>

#include "Chat/ConversationSummaryManagerLoadResponse.h"
#include "platform/di/Inject.h"
#include "platform/foundation/Date.h"
#include "platform/promise/Promise.h"

namespace tovrin {

class ChatMessageRetriever;
class ConversationSummariesService;
class NearbyUserManager;
class TovrinPersistence;

// Pages of inbox rows: from the service, whose peers it registers with the member's user cache, or
// from the local store when the service cannot answer, with the reason in the page's fall-back
// note (1 no connection, 2 any other failure, 3 asked for). Its promises never reject. Keeps nothing
// between calls; one per member session. Main thread.
class ConversationSummariesManager {
public:
    // Without a chat client, a listed message the store does not hold stays where the list puts it.
    ConversationSummariesManager(std::shared_ptr<ConversationSummariesService> conversationsSummaryService,
                                 std::shared_ptr<NearbyUserManager> nearbyUserManager,
                                 std::shared_ptr<TovrinPersistence> tovrinPersistence,
                                 const std::shared_ptr<ChatMessageRetriever>& chatMessageRetriever = nullptr);

    using Dependencies =
        Inject<ConversationSummariesService, NearbyUserManager, TovrinPersistence, ChatMessageRetriever>;

    // The service's newest page; it replaces every summary the store kept.
    Promise<ConversationSummaryManagerLoadResponse> retrieveFirstPageOfConversationSummariesWithQuantity(
        quint32 quantity);
    // A page the store answers in the service's place starts below `olderThanMessageID`, the most
    // recent message of the last row so far, sent at `olderThan`.
    Promise<ConversationSummaryManagerLoadResponse> retrieveConversationSummariesOlderThan(
        std::optional<Date> olderThan, std::optional<Date> newerThan, quint32 quantity,
        std::optional<QString> olderThanMessageID = std::nullopt);
    // The store's newest page, without asking the service (reason 3).
    Promise<ConversationSummaryManagerLoadResponse>
    retrieveFirstPageOfConversationSummariesFromPersistenceWithQuantity(quint32 quantity);

    Promise<ConversationSummaryManagerLoadResponse> retrieveConversationSummariesOlderThan(
        std::optional<Date> olderThan, std::optional<Date> newerThan, quint32 quantity, bool isFirstPage,
        std::optional<QString> olderThanMessageID = std::nullopt);
    // The newer-than bound has no meaning for the store: it lists its newest summaries older than
    // the date (now when there is none).
    Promise<ConversationSummaryManagerLoadResponse> retrieveConversationSummariesFromPersistenceOlderThan(
        std::optional<Date> olderThan, quint32 quantity, quint32 persistenceFallBackReason);

    const std::shared_ptr<ConversationSummariesService>& conversationsSummaryService() const {
        return conversationsSummaryService_;
    }
    const std::shared_ptr<NearbyUserManager>& nearbyUserManager() const { return nearbyUserManager_; }
    const std::shared_ptr<TovrinPersistence>& tovrinPersistence() const { return tovrinPersistence_; }

private:
    using Summaries = std::vector<std::shared_ptr<ConversationSummary>>;
    // Each row's message where the client first placed it, as the store holds it; one it does not
    // hold, dated after the list's answer (no reading of the server's clock), where its archive
    // places it; any other where the list put it, for now.
    static Promise<Summaries> placeListedMessages(const std::shared_ptr<TovrinPersistence>& store,
                                                  const std::weak_ptr<ChatMessageRetriever>& retriever,
                                                  Summaries summaries);
    static Promise<ConversationSummaryManagerLoadResponse> storePage(
        const std::shared_ptr<TovrinPersistence>& store, std::optional<Date> olderThan, quint32 quantity,
        quint32 reason, std::optional<QString> olderThanMessageID = std::nullopt);

    std::shared_ptr<ConversationSummariesService> conversationsSummaryService_;
    std::shared_ptr<NearbyUserManager> nearbyUserManager_;
    std::shared_ptr<TovrinPersistence> tovrinPersistence_;
    // The process's chat client, which the member's objects do not keep alive.
    std::weak_ptr<ChatMessageRetriever> chatMessageRetriever_;
};

}  // namespace tovrin
