#include "Chat/ConversationSummariesManager.h"

#include "API/TovrinServiceError.h"
#include "Cascade/NearbyUserManager.h"
#include "Inbox/ConversationSummariesService.h"
#include "Persistence/TovrinPersistence.h"
#include "platform/promise/SlicedLoop.h"

namespace tovrin {

namespace {

constexpr quint32 kReasonNoInternetConnection = 1;
constexpr quint32 kReasonOtherFailure = 2;
constexpr quint32 kReasonFirstPageRequested = 3;

}  // namespace

ConversationSummariesManager::ConversationSummariesManager(
    std::shared_ptr<ConversationSummariesService> conversationsSummaryService,
    std::shared_ptr<NearbyUserManager> nearbyUserManager,
    std::shared_ptr<TovrinPersistence> tovrinPersistence)
    : conversationsSummaryService_(std::move(conversationsSummaryService)),
      nearbyUserManager_(std::move(nearbyUserManager)),
      tovrinPersistence_(std::move(tovrinPersistence)) {}

Promise<ConversationSummaryManagerLoadResponse>
ConversationSummariesManager::retrieveFirstPageOfConversationSummariesWithQuantity(quint32 quantity) {
    return retrieveConversationSummariesOlderThan(std::nullopt, std::nullopt, quantity, true);
}

Promise<ConversationSummaryManagerLoadResponse>
ConversationSummariesManager::retrieveConversationSummariesOlderThan(
    std::optional<Date> olderThan, std::optional<Date> newerThan, quint32 quantity,
    std::optional<QString> olderThanMessageID) {
    return retrieveConversationSummariesOlderThan(olderThan, newerThan, quantity, false,
                                                  std::move(olderThanMessageID));
}

Promise<ConversationSummaryManagerLoadResponse>
ConversationSummariesManager::retrieveFirstPageOfConversationSummariesFromPersistenceWithQuantity(
    quint32 quantity) {
    return retrieveConversationSummariesFromPersistenceOlderThan(std::nullopt, quantity,
                                                                 kReasonFirstPageRequested);
}

Promise<ConversationSummaryManagerLoadResponse>
ConversationSummariesManager::retrieveConversationSummariesOlderThan(
    std::optional<Date> olderThan, std::optional<Date> newerThan, quint32 quantity, bool isFirstPage,
    std::optional<QString> olderThanMessageID) {
    using Response = ConversationSummaryManagerLoadResponse;
    // The collaborators travel with the continuations, so a page settles even when the session
    // dropped the manager meanwhile.
    auto store = tovrinPersistence_;
    auto users = nearbyUserManager_;
    const Promise<Response> fromService =
        conversationsSummaryService_
            ->retrieveConversationSummaryItemsOlderThan(olderThan, newerThan, quantity)
            .then([store, users,
                   isFirstPage](const std::vector<std::shared_ptr<ConversationSummaryServiceItem>>& items) {
                // Asked for before the presenter writes this page's rows, and the store keeps order.
                if (isFirstPage) store->removeAllConversationSummaries();
                // A page far longer than asked for still leaves the main loop running between slices.
                auto summaries = std::make_shared<std::vector<std::shared_ptr<ConversationSummary>>>();
                summaries->reserve(items.size());
                return forEachInSlices(
                           items.size(),
                           [users, items, summaries](size_t index) {
                               const auto& item = items[index];
                               users->saveNearbyUser(item->nearbyUser(), true);
                               summaries->push_back(std::make_shared<ConversationSummary>(
                                   item->nearbyUser()->profileID(), item->unread(), item->unreadPhoto(),
                                   item->lastMessages().empty() ? nullptr : item->lastMessages().front(),
                                   item->listedDate()));
                               return true;
                           })
                    .then([summaries] { return Response(std::move(*summaries)); });
            });
    return fromService.catchError([store, olderThan, quantity, olderThanMessageID](const Error& error) {
        const quint32 reason = isTovrinServiceError(error, TovrinServiceErrorNoInternetConnection)
                                   ? kReasonNoInternetConnection
                                   : kReasonOtherFailure;
        return ConversationSummariesManager::storePage(store, olderThan, quantity, reason,
                                                       olderThanMessageID);
    });
}

Promise<ConversationSummaryManagerLoadResponse>
ConversationSummariesManager::retrieveConversationSummariesFromPersistenceOlderThan(
    std::optional<Date> olderThan, quint32 quantity, quint32 persistenceFallBackReason) {
    return storePage(tovrinPersistence_, olderThan, quantity, persistenceFallBackReason);
}

Promise<ConversationSummaryManagerLoadResponse> ConversationSummariesManager::storePage(
    const std::shared_ptr<TovrinPersistence>& store, std::optional<Date> olderThan, quint32 quantity,
    quint32 reason, std::optional<QString> olderThanMessageID) {
    return store->getConversationSummariesOlderThan(olderThan, quantity, std::move(olderThanMessageID))
        .then([reason](const std::vector<std::shared_ptr<ConversationSummary>>& summaries) {
            return ConversationSummaryManagerLoadResponse(summaries, PersistenceFallBackInfo(true, reason));
        });
}

}  // namespace tovrin
