#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "Chat/ConversationSummariesManager.h"
#include "Inbox/ConversationSummariesFetcherResponse.h"
#include "platform/foundation/Date.h"
#include "platform/promise/Promise.h"

namespace tovrin {

// Pages through the member's conversations for the inbox. It keeps the window of sent dates the
// pages so far covered and asks for what lies beyond it; one next-page load runs at a time and its
// callers share it. The window is reset only to read the list again from its first page. Main thread; made
// with `std::make_shared` (its completions hold it weakly).
class ConversationSummariesFetcher : public std::enable_shared_from_this<ConversationSummariesFetcher> {
public:
    explicit ConversationSummariesFetcher(
        std::shared_ptr<ConversationSummariesManager> conversationSummariesManager);

    static constexpr quint32 pageSize = 50;
    // What stands for an unbounded side once a page was loaded: earlier or later than any message.
    static constexpr Date distantPast = Date(-62135596800.0);
    static constexpr Date distantFuture = Date(64092211200.0);

    Promise<ConversationSummariesFetcherResponse> loadNextPage();
    // Starts a new load, leaving the one in flight to complete on its own; the window stays.
    Promise<ConversationSummariesFetcherResponse> refresh();
    // Forgets the window and the load in flight and loads the service's first page again: the list
    // changed inside the window (members unblocked). The load it forgot still answers its callers,
    // but neither moves the window nor ends the new load.
    Promise<ConversationSummariesFetcherResponse> reloadFromFirstPage();
    // The store's newest page; it widens the window (so the next page is no first page) but leaves
    // `canLoadNextPage` and the load in flight alone.
    Promise<ConversationSummariesFetcherResponse> loadFirstPageFromPersistence();
    bool canLoadNextPage() const { return canLoadNextPage_; }

    Promise<ConversationSummariesFetcherResponse> loadNextPageWithSize(quint32 size);
    bool isFirstTimeGettingNextPage() const { return !currentNewerThanDate_ && !currentOlderThanDate_; }
    Promise<ConversationSummaryManagerLoadResponse> getNewConversationSummariesForPageSize(quint32 size);
    // Summaries without a most recent message have no date and leave the bounds as they are.
    void updateDatesBasedOnRetrievedConversationSummaries(
        const std::vector<std::shared_ptr<ConversationSummary>>& conversationSummaries);
    // The date the service lists the row by, which the bounds asked for are in; for a row of the
    // store, its message's.
    static std::optional<Date> sentDateFromSummary(const ConversationSummary& summary);

    std::optional<Date> currentOlderThanDate() const { return currentOlderThanDate_; }
    // The most recent message of the row at the older edge, so a page read from the store instead
    // goes on right below it, also within its millisecond.
    std::optional<QString> currentOlderThanMessageID() const { return currentOlderThanMessageID_; }
    std::optional<Date> currentNewerThanDate() const { return currentNewerThanDate_; }
    const std::shared_ptr<ConversationSummariesManager>& conversationSummariesManager() const {
        return conversationSummariesManager_;
    }

private:
    std::shared_ptr<ConversationSummariesManager> conversationSummariesManager_;
    std::optional<Date> currentOlderThanDate_;
    std::optional<QString> currentOlderThanMessageID_;
    std::optional<Date> currentNewerThanDate_;
    Promise<ConversationSummariesFetcherResponse> ongoingLoadNextPagePromise_;
    bool canLoadNextPage_ = false;
    // Counts the reloads from the first page: a page asked for before the latest belongs to a window
    // that is gone.
    quint64 reloads_ = 0;
};

}  // namespace tovrin
