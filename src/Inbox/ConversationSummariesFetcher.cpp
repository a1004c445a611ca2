/*
 * Pages conversation summaries from the manager while tracking a window of sent dates and the
 * message ID at its older edge. `loadNextPageWithSize` shares one in-flight promise. It asks for
 * the first page while no bound is set, and otherwise for what is older than the window. On
 * success it widens the window and sets `canLoadNextPage_` to whether the page had rows.
 * `reloadFromFirstPage` clears the window and bumps a counter, so answers to earlier loads leave
 * the state alone.
 */
#include "Inbox/ConversationSummariesFetcher.h"

#include <algorithm>

namespace tovrin {

ConversationSummariesFetcher::ConversationSummariesFetcher(
    std::shared_ptr<ConversationSummariesManager> conversationSummariesManager)
    : conversationSummariesManager_(std::move(conversationSummariesManager)) {}

Promise<ConversationSummariesFetcherResponse> ConversationSummariesFetcher::loadNextPage() {
    return loadNextPageWithSize(pageSize);
}

Promise<ConversationSummariesFetcherResponse> ConversationSummariesFetcher::refresh() {
    // Only the shared promise is dropped; the window and the counter stay.
    ongoingLoadNextPagePromise_ = {};
    return loadNextPage();
}

Promise<ConversationSummariesFetcherResponse> ConversationSummariesFetcher::reloadFromFirstPage() {
    // Bumped before the load starts, so any load already in flight sees a different count when it
    // answers.
    ++reloads_;
    ongoingLoadNextPagePromise_ = {};
    currentOlderThanDate_.reset();
    currentOlderThanMessageID_.reset();
    currentNewerThanDate_.reset();
    return loadNextPage();
}

Promise<ConversationSummariesFetcherResponse> ConversationSummariesFetcher::loadFirstPageFromPersistence() {
    ongoingLoadNextPagePromise_ = {};
    return conversationSummariesManager_
        ->retrieveFirstPageOfConversationSummariesFromPersistenceWithQuantity(pageSize)
        .then(weak_from_this(),
              [](ConversationSummariesFetcher& self, const ConversationSummaryManagerLoadResponse& page) {
                  // There is no reload check here: the page widens whatever window is current when
                  // it arrives.
                  self.updateDatesBasedOnRetrievedConversationSummaries(page.conversationSummaries());
                  return ConversationSummariesFetcherResponse(page.conversationSummaries(),
                                                              page.persistenceFallBackInfo());
              });
}

Promise<ConversationSummariesFetcherResponse> ConversationSummariesFetcher::loadNextPageWithSize(
    quint32 size) {
    // A failed (or cancelled) load is no load in flight: the next call starts again.
    if (!ongoingLoadNextPagePromise_.isNull() &&
        (ongoingLoadNextPagePromise_.isRejected() || ongoingLoadNextPagePromise_.isCancelled()))
        ongoingLoadNextPagePromise_ = {};
    // A second caller while a load is pending gets the same promise.
    if (ongoingLoadNextPagePromise_.isNull()) {
        ongoingLoadNextPagePromise_ = getNewConversationSummariesForPageSize(size).then(
            weak_from_this(), [reloads = reloads_](ConversationSummariesFetcher& self,
                                                   const ConversationSummaryManagerLoadResponse& page) {
                // A page of the window before a reload would move the new window's edge.
                if (reloads == self.reloads_) {
                    const bool hasSummaries = !page.conversationSummaries().empty();
                    if (hasSummaries)
                        self.updateDatesBasedOnRetrievedConversationSummaries(page.conversationSummaries());
                    // An empty page ends paging: `canLoadNextPage_` turns false and the window
                    // stays as it was.
                    self.canLoadNextPage_ = hasSummaries;
                    // Also when a refresh started another load meanwhile.
                    self.ongoingLoadNextPagePromise_ = {};
                }
                // A stale page still resolves for its callers; it just changes no state.
                return ConversationSummariesFetcherResponse(page.conversationSummaries(),
                                                            page.persistenceFallBackInfo());
            });
    }
    return ongoingLoadNextPagePromise_;
}

Promise<ConversationSummaryManagerLoadResponse>
ConversationSummariesFetcher::getNewConversationSummariesForPageSize(quint32 size) {
    // Neither bound is set at the start and after a reload.
    if (isFirstTimeGettingNextPage())
        return conversationSummariesManager_->retrieveFirstPageOfConversationSummariesWithQuantity(size);
    return conversationSummariesManager_->retrieveConversationSummariesOlderThan(
        currentOlderThanDate_, currentNewerThanDate_, size, currentOlderThanMessageID_);
}

void ConversationSummariesFetcher::updateDatesBasedOnRetrievedConversationSummaries(
    const std::vector<std::shared_ptr<ConversationSummary>>& conversationSummaries) {
    // The sentinels let the first dated summary set both bounds. Example: 10:00, 09:00, 09:00
    // gives older 09:00 with the last 09:00 row's ID (because of `<=`) and newer 10:00.
    Date older = currentOlderThanDate_.value_or(distantFuture);
    Date newer = currentNewerThanDate_.value_or(distantPast);
    for (const auto& summary : conversationSummaries) {
        const std::optional<Date> sent = summary ? sentDateFromSummary(*summary) : std::nullopt;
        if (!sent) continue;
        // Rows of one moment come in the store's order, the edge last.
        if (*sent <= older) {
            older = *sent;
            currentOlderThanMessageID_ = summary->mostRecentMessage()->messageID();
        }
        newer = std::max(newer, *sent);
    }
    // Even when no summary has a date, unset bounds become the sentinels, so the next load is no
    // longer a first page.
    currentOlderThanDate_ = older;
    currentNewerThanDate_ = newer;
}

std::optional<Date> ConversationSummariesFetcher::sentDateFromSummary(const ConversationSummary& summary) {
    // This null check is what lets the caller dereference `mostRecentMessage` after skipping the
    // undated rows.
    if (!summary.mostRecentMessage()) return std::nullopt;
    // The listed date wins; the message's sent date is used only when there is none.
    return summary.listedDate().value_or(summary.mostRecentMessage()->sentDate());
}

}  // namespace tovrin
