/*
 * Builds pages of inbox summaries from the conversation summaries service and, on failure or on
 * request, from the local store. A service page goes through three steps. On the first page the
 * store's summaries are cleared. Each item's peer is saved through the nearby user manager in
 * slices and turned into a summary. Then each summary's most recent message gets a place from the
 * store or the archive. Any rejection along that chain becomes a store page, and every store page
 * carries PersistenceFallBackInfo with a reason.
 */
#include "Chat/ConversationSummariesManager.h"

#include "API/TovrinServiceError.h"
#include "Cascade/NearbyUserManager.h"
#include "Chat/ChatMessagePlace.h"
#include "Chat/ChatMessageRetriever.h"
#include "Inbox/ConversationSummariesService.h"
#include "Persistence/TovrinPersistence.h"
#include "platform/promise/SlicedLoop.h"

namespace tovrin {

namespace {

// Fall-back reasons: 1 when the service error is the no-connection one, 2 for any other rejection
// of the service chain, and 3 when the caller asked for the store page directly.
constexpr quint32 kReasonNoInternetConnection = 1;
constexpr quint32 kReasonOtherFailure = 2;
constexpr quint32 kReasonFirstPageRequested = 3;

}  // namespace

// The retriever goes into a weak_ptr field, so the manager does not keep it alive; if it is null
// or later destroyed, placeListedMessages skips the archive lookup.
ConversationSummariesManager::ConversationSummariesManager(
    std::shared_ptr<ConversationSummariesService> conversationsSummaryService,
    std::shared_ptr<NearbyUserManager> nearbyUserManager,
    std::shared_ptr<TovrinPersistence> tovrinPersistence,
    const std::shared_ptr<ChatMessageRetriever>& chatMessageRetriever)
    : conversationsSummaryService_(std::move(conversationsSummaryService)),
      nearbyUserManager_(std::move(nearbyUserManager)),
      tovrinPersistence_(std::move(tovrinPersistence)),
      chatMessageRetriever_(chatMessageRetriever) {}

Promise<ConversationSummaryManagerLoadResponse>
ConversationSummariesManager::retrieveFirstPageOfConversationSummariesWithQuantity(quint32 quantity) {
    // With no bounds and isFirstPage set, a successful answer clears every stored summary before
    // this page is placed.
    return retrieveConversationSummariesOlderThan(std::nullopt, std::nullopt, quantity, true);
}

Promise<ConversationSummaryManagerLoadResponse>
ConversationSummariesManager::retrieveConversationSummariesOlderThan(
    std::optional<Date> olderThan, std::optional<Date> newerThan, quint32 quantity,
    std::optional<QString> olderThanMessageID) {
    // Later pages never clear the store.
    return retrieveConversationSummariesOlderThan(olderThan, newerThan, quantity, false,
                                                  std::move(olderThanMessageID));
}

Promise<ConversationSummaryManagerLoadResponse>
ConversationSummariesManager::retrieveFirstPageOfConversationSummariesFromPersistenceWithQuantity(
    quint32 quantity) {
    // With no date the store starts from its newest summaries; reason 3 marks the page as
    // requested rather than failed.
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
    // Held weakly in the continuation and locked only when messages are placed; a retriever gone
    // by then means no archive lookups.
    const std::weak_ptr<ChatMessageRetriever> retriever = chatMessageRetriever_;
    const Promise<Response> fromService =
        conversationsSummaryService_
            ->retrieveConversationSummaryItemsOlderThan(olderThan, newerThan, quantity)
            .then([store, users, retriever,
                   isFirstPage](const std::vector<std::shared_ptr<ConversationSummaryServiceItem>>& items) {
                // Asked for before the presenter writes this page's rows, and the store keeps order.
                if (isFirstPage) store->removeAllConversationSummaries();
                // A page far longer than asked for still leaves the main loop running between slices.
                auto summaries = std::make_shared<std::vector<std::shared_ptr<ConversationSummary>>>();
                summaries->reserve(items.size());
                // Runs over the item count in slices, and the callback returns true for each item;
                // items are converted in order into the shared vector, which the next step moves
                // out.
                return forEachInSlices(
                           items.size(),
                           [users, items, summaries](size_t index) {
                               const auto& item = items[index];
                               // Saves the item's peer through the nearby user manager before the
                               // summary refers to it by profile ID.
                               users->saveNearbyUser(item->nearbyUser(), true);
                               // The summary takes the first of the item's last messages, or null
                               // when there are none; placeListedMessages leaves such a summary as
                               // it is.
                               summaries->push_back(std::make_shared<ConversationSummary>(
                                   item->nearbyUser()->profileID(), item->unread(), item->unreadPhoto(),
                                   item->lastMessages().empty() ? nullptr : item->lastMessages().front(),
                                   item->listedDate()));
                               return true;
                           })
                    .then([store, retriever, summaries] {
                        return placeListedMessages(store, retriever, std::move(*summaries));
                    })
                    .then([](Summaries placed) { return Response(std::move(placed)); });
            });
    // Catches a rejection anywhere in the chain above, including the clearing and placing steps,
    // and answers from the store instead; newerThan is dropped here. Example: a no-connection
    // error with olderThan set gives the store's summaries older than that date, tagged reason 1.
    return fromService.catchError([store, olderThan, quantity, olderThanMessageID](const Error& error) {
        const quint32 reason = isTovrinServiceError(error, TovrinServiceErrorNoInternetConnection)
                                   ? kReasonNoInternetConnection
                                   : kReasonOtherFailure;
        return ConversationSummariesManager::storePage(store, olderThan, quantity, reason,
                                                       olderThanMessageID);
    });
}

// A place is given once: the store holds where the chat, or an earlier read of the list, put the
// message. The list's date is the sender's clock, which may be set anywhere; one later than the answer
// cannot be right, and the archive's stamp is where the message's chat will place it.
Promise<ConversationSummariesManager::Summaries> ConversationSummariesManager::placeListedMessages(
    const std::shared_ptr<TovrinPersistence>& store, const std::weak_ptr<ChatMessageRetriever>& retriever,
    Summaries summaries) {
    // Gathers every listed message id, so the store is asked for all their places in one call.
    QStringList messageIDs;
    for (const auto& summary : summaries) {
        if (summary->mostRecentMessage()) messageIDs.append(summary->mostRecentMessage()->messageID());
    }
    // With no listed messages there is nothing to place, and the store is not queried.
    if (messageIDs.isEmpty()) return Promise<Summaries>::resolved(std::move(summaries));
    return store->getPlacesOfChatMessagesWithIDs(messageIDs)
        .then([retriever, summaries = std::move(summaries)](
                  const QHash<QString, TovrinPersistence::StoredPlace>& stored) {
            // Rebuilds a summary with its message moved to `place` when one is given, otherwise as
            // listed; `forNow` is passed to the new summary as each branch below decides.
            const auto placedAt = [](const ConversationSummary& summary, std::optional<Date> place,
                                     bool forNow) {
                const auto& message = summary.mostRecentMessage();
                return std::make_shared<ConversationSummary>(
                    summary.profileID(), summary.unread(), summary.unreadPhoto(),
                    place ? chatMessagePlacedAt(message, *place) : message, summary.listedDate(), forNow);
            };
            // Locked once for the whole page; if the retriever is gone, no summary takes the
            // archive branch.
            const auto chat = retriever.lock();
            std::vector<Promise<std::shared_ptr<ConversationSummary>>> placed;
            placed.reserve(summaries.size());
            for (const auto& summary : summaries) {
                const auto& message = summary->mostRecentMessage();
                if (!message) {
                    placed.push_back(Promise<std::shared_ptr<ConversationSummary>>::resolved(summary));
                    continue;
                }
                const auto held = stored.constFind(message->messageID());
                // Example: a summary listed at 12:05 for a message whose sentDate is 12:00 gives
                // true; equal dates or no listed date give false.
                const bool datedAfterTheAnswer =
                    summary->listedDate() && *summary->listedDate() > message->sentDate();
                if (held != stored.constEnd()) {
                    // A stored place wins; it counts as for now only when the chat itself did not
                    // place it.
                    placed.push_back(Promise<std::shared_ptr<ConversationSummary>>::resolved(
                        placedAt(*summary, held->place, !held->placedByTheChat)));
                } else if (datedAfterTheAnswer && chat) {
                    // Asks the archive for the message's place; with no archived place, the
                    // message stays as listed and is marked for now.
                    placed.push_back(
                        chat->retrieveArchivedPlaceOfMessageWithID(summary->profileID(), message->messageID())
                            .then([summary, placedAt](std::optional<Date> archived) {
                                return placedAt(*summary, archived, !archived);
                            }));
                } else {
                    // Not stored, and either not dated after its sentDate or no retriever: kept as
                    // listed, for now.
                    placed.push_back(Promise<std::shared_ptr<ConversationSummary>>::resolved(
                        placedAt(*summary, std::nullopt, true)));
                }
            }
            // Combines every per-summary promise into the page's result.
            return when(placed);
        });
}

Promise<ConversationSummaryManagerLoadResponse>
ConversationSummariesManager::retrieveConversationSummariesFromPersistenceOlderThan(
    std::optional<Date> olderThan, quint32 quantity, quint32 persistenceFallBackReason) {
    // Uses the manager's own store, with no message id to start below.
    return storePage(tovrinPersistence_, olderThan, quantity, persistenceFallBackReason);
}

Promise<ConversationSummaryManagerLoadResponse> ConversationSummariesManager::storePage(
    const std::shared_ptr<TovrinPersistence>& store, std::optional<Date> olderThan, quint32 quantity,
    quint32 reason, std::optional<QString> olderThanMessageID) {
    // Every store page is flagged as a fall-back with the given reason, whichever path asked for
    // it.
    return store->getConversationSummariesOlderThan(olderThan, quantity, std::move(olderThanMessageID))
        .then([reason](const std::vector<std::shared_ptr<ConversationSummary>>& summaries) {
            return ConversationSummaryManagerLoadResponse(summaries, PersistenceFallBackInfo(true, reason));
        });
}

}  // namespace tovrin
