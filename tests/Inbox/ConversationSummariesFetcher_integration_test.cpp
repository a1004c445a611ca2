#include "Inbox/ConversationSummariesFetcher.h"

#include <gtest/gtest.h>

#include "Authentication/SessionTestWorld.h"
#include "Categories/Date+Milliseconds.h"
#include "Inbox/ConversationSummariesService.h"
#include "Inbox/InboxTestSupport.h"
#include "Persistence/TemporaryStore.h"

namespace tovrin {
namespace {

using test::conversationsRequest;

using test::await;
using test::conversationItem;
using test::conversationsAnswer;
using test::inboxDate;
using test::ScriptedResponse;
using test::SessionTestWorld;
using Items = QList<QPair<QString, QString>>;

QString milliseconds(Date date) {
    return ConversationSummariesService::dateQueryValueFromDate(date);
}

class ConversationSummariesFetcherTest : public testing::Test {
protected:
    ConversationSummariesFetcherTest() {
        world.launchSignedIn(test::inboxMember, "token-0");
        store = world.injector.get<TovrinPersistence>();
        fetcher = std::make_shared<ConversationSummariesFetcher>(
            world.injector.get<ConversationSummariesManager>());
    }

    // The query of each conversations request sent so far.
    QList<Items> queriesSent() const {
        QList<Items> queries;
        for (const auto& request : world.requestsTo(conversationsRequest)) queries << request.queryItems();
        return queries;
    }

    SessionTestWorld world;
    std::shared_ptr<TovrinPersistence> store;
    std::shared_ptr<ConversationSummariesFetcher> fetcher;
};

TEST_F(ConversationSummariesFetcherTest, PagesWidenTheWindowAndTheNextPageAsksBeyondIt) {
    // T2 first, a summary without a message between: the window is T1..T3 whatever the order.
    QJsonObject silent = conversationItem("44", inboxDate(0));
    silent.insert("lastMessages", QJsonArray());
    world.route(conversationsRequest,
                std::vector{conversationsAnswer({conversationItem("42", inboxDate(2)), silent,
                                                 conversationItem("41", inboxDate(1)),
                                                 conversationItem("43", inboxDate(3))}),
                            conversationsAnswer({})});
    EXPECT_FALSE(fetcher->canLoadNextPage());
    const auto first = await(fetcher->loadNextPage());
    EXPECT_EQ(first.conversationSummaries().size(), 4u);
    EXPECT_TRUE(fetcher->canLoadNextPage());
    EXPECT_EQ(fetcher->currentOlderThanDate(), inboxDate(1));
    EXPECT_EQ(fetcher->currentNewerThanDate(), inboxDate(3));

    const auto empty = await(fetcher->loadNextPage());
    EXPECT_TRUE(empty.conversationSummaries().empty());
    EXPECT_FALSE(fetcher->canLoadNextPage());
    EXPECT_EQ(fetcher->currentOlderThanDate(), inboxDate(1));
    EXPECT_EQ(fetcher->currentNewerThanDate(), inboxDate(3));
    EXPECT_EQ(queriesSent(), QList<Items>({{{"quantity", "50"}},
                                           {{"quantity", "50"},
                                            {"olderThan", milliseconds(inboxDate(1))},
                                            {"newerThan", milliseconds(inboxDate(3))}}}));
}

TEST_F(ConversationSummariesFetcherTest, CallersWhileAPageLoadsShareIt) {
    world.route(conversationsRequest,
                ScriptedResponse::held(conversationsAnswer({conversationItem("41", inboxDate(1))})));
    const auto first = fetcher->loadNextPage();
    const auto second = fetcher->loadNextPage();
    ASSERT_TRUE(test::runUntil([&] { return world.server.heldResponseCount() == 1; }));
    world.server.releaseHeldResponses();
    await(first);
    ASSERT_TRUE(second.isFulfilled());
    EXPECT_EQ(second.value()->conversationSummaries().size(), 1u);
    EXPECT_EQ(world.requestsTo(conversationsRequest).size(), 1);
}

TEST_F(ConversationSummariesFetcherTest, AStorePageAfterAFailedCallCountsLikeAnyPage) {
    EXPECT_TRUE(await(store->saveDirectedMessages(
        {test::receivedText("a", "41", inboxDate(1)), test::receivedText("b", "42", inboxDate(2))})));
    world.route(conversationsRequest, SessionTestWorld::errorResponse(500, 0));
    const auto page = await(fetcher->loadNextPage());
    EXPECT_EQ(page.conversationSummaries().size(), 2u);
    EXPECT_EQ(page.persistenceFallBackInfo().reason(), 2u);
    EXPECT_TRUE(fetcher->canLoadNextPage());
    EXPECT_EQ(fetcher->currentOlderThanDate(), inboxDate(1));
}

// Four conversations whose last messages share one millisecond, a page edge between them, pages
// the store answers in the service's place: the next goes on from right below the edge's row.
TEST_F(ConversationSummariesFetcherTest, AStorePageGoesOnWithinTheMillisecondOfTheEdge) {
    for (const char* peer : {"41", "42", "43", "44"}) {
        EXPECT_TRUE(await(
            store->saveDirectedMessages({test::receivedText(QString("m-") + peer, peer, inboxDate(1))})));
    }
    world.route(conversationsRequest, SessionTestWorld::errorResponse(500, 0));
    const auto peersOf = [](const ConversationSummariesFetcherResponse& page) {
        QStringList peers;
        for (const auto& summary : page.conversationSummaries()) peers << summary->profileID();
        return peers;
    };
    EXPECT_EQ(peersOf(await(fetcher->loadNextPageWithSize(2))), QStringList({"44", "43"}));
    EXPECT_EQ(fetcher->currentOlderThanMessageID(), "m-43");
    EXPECT_EQ(peersOf(await(fetcher->loadNextPageWithSize(2))), QStringList({"42", "41"}));
}

TEST_F(ConversationSummariesFetcherTest, TheStoresFirstPageOnAnEmptyStoreLeavesTheFarDates) {
    const auto page = await(fetcher->loadFirstPageFromPersistence());
    EXPECT_TRUE(page.conversationSummaries().empty());
    EXPECT_EQ(page.persistenceFallBackInfo().reason(), 3u);
    EXPECT_EQ(fetcher->currentOlderThanDate(), ConversationSummariesFetcher::distantFuture);
    EXPECT_EQ(fetcher->currentNewerThanDate(), ConversationSummariesFetcher::distantPast);
    EXPECT_FALSE(fetcher->canLoadNextPage());
    EXPECT_TRUE(world.requestsTo(conversationsRequest).isEmpty());

    world.route(conversationsRequest, conversationsAnswer({}));
    await(fetcher->loadNextPage());
    EXPECT_EQ(queriesSent(),
              QList<Items>({{{"quantity", "50"},
                             {"olderThan", milliseconds(ConversationSummariesFetcher::distantFuture)},
                             {"newerThan", milliseconds(ConversationSummariesFetcher::distantPast)}}}));
}

TEST_F(ConversationSummariesFetcherTest, ARefreshBeforeAnyPageAsksForTheFirstPage) {
    world.route(conversationsRequest, conversationsAnswer({conversationItem("41", inboxDate(1))}));
    const auto page = await(fetcher->refresh());
    EXPECT_EQ(page.conversationSummaries().size(), 1u);
    EXPECT_EQ(queriesSent(), QList<Items>({{{"quantity", "50"}}}));
}

TEST_F(ConversationSummariesFetcherTest, ARefreshStartsASecondLoadBesideTheOneInFlight) {
    world.route(conversationsRequest,
                ScriptedResponse::held(conversationsAnswer({conversationItem("41", inboxDate(1))})));
    const auto forgotten = fetcher->loadNextPage();
    const auto refreshed = fetcher->refresh();
    ASSERT_TRUE(test::runUntil([&] { return world.server.heldResponseCount() == 2; }));
    world.server.releaseHeldResponses();
    await(forgotten);
    await(refreshed);
    EXPECT_EQ(queriesSent(), QList<Items>({{{"quantity", "50"}}, {{"quantity", "50"}}}));
}

// Unblock All reloads from the first page while the next page is on its way: that page answers
// its caller, but the new window starts from the reload's page alone, and the reload stays the
// load in flight until it answered.
TEST_F(ConversationSummariesFetcherTest, APageAnsweredAfterAReloadNeitherMovesTheWindowNorEndsTheReload) {
    world.route(
        conversationsRequest,
        std::vector{
            conversationsAnswer({conversationItem("43", inboxDate(3)), conversationItem("41", inboxDate(1))}),
            ScriptedResponse::held(conversationsAnswer({conversationItem("40", inboxDate(0))})),
            ScriptedResponse::held(conversationsAnswer(
                {conversationItem("45", inboxDate(5)), conversationItem("44", inboxDate(4))})),
            conversationsAnswer({})});
    await(fetcher->loadNextPage());
    const auto stale = fetcher->loadNextPage();
    ASSERT_TRUE(test::runUntil([&] { return world.server.heldResponseCount() == 1; }));
    const auto reloaded = fetcher->reloadFromFirstPage();
    ASSERT_TRUE(test::runUntil([&] { return world.server.heldResponseCount() == 2; }));

    world.server.releaseHeldResponse(0);
    EXPECT_EQ(await(stale).conversationSummaries().size(), 1u);
    EXPECT_FALSE(fetcher->currentOlderThanDate().has_value()) << "the stale page set the new window";
    // Still the reload's load: a caller now shares it, and no fourth page is asked for.
    const auto shared = fetcher->loadNextPage();

    world.server.releaseHeldResponses();
    EXPECT_EQ(await(reloaded).conversationSummaries().size(), 2u);
    EXPECT_EQ(await(shared).conversationSummaries().size(), 2u);
    world.settle();
    EXPECT_EQ(world.requestsTo(conversationsRequest).size(), 3);
    EXPECT_EQ(fetcher->currentOlderThanDate(), inboxDate(4));
    EXPECT_EQ(fetcher->currentNewerThanDate(), inboxDate(5));
    EXPECT_TRUE(fetcher->canLoadNextPage());

    await(fetcher->loadNextPage());
    EXPECT_EQ(queriesSent().last(), (Items{{"quantity", "50"},
                                           {"olderThan", milliseconds(inboxDate(4))},
                                           {"newerThan", milliseconds(inboxDate(5))}}));
}

}  // namespace
}  // namespace tovrin
