/*
 * Exercises the broadcast message manager end to end against a scripted server in a grid test
 * world. Each test routes an answer for GET /v3/broadcastMessages, has a manager from the injector
 * fetch, and checks three things: the message IDs returned, what the member's store records, and
 * how many requests reached the server. The fixture helpers chain together: unseenIn routes an
 * answer, fetched makes a fresh manager and awaits its fetch, and idsOf flattens the result into
 * IDs. The last two tests call the JSON mapper directly to pin down how one dictionary becomes a
 * BroadcastMessage.
 */
#include "BroadcastMessages/BroadcastMessageManager.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <typeindex>

#include "BroadcastMessages/BroadcastMessageJSONMapper.h"
#include "BroadcastMessages/BroadcastMessageService.h"
#include "Cascade/Screens/GridTestWorld.h"
#include "Persistence/TemporaryStore.h"
#include "Persistence/TovrinPersistence.h"
#include "Throttling/TovrinWebAPIThrottler.h"

namespace tovrin {
namespace {

using test::ScriptedResponse;

// One hour ahead, in milliseconds since 1970, the same unit the mapper reads expirationDate in, so
// every entry built by broadcast() is still valid when fetched.
const double later = Date::now().millisecondsSince1970() + 3'600'000;

// A complete entry with an ID, a title, a body and a future expiry; tests remove or replace
// members of it to get entries that must be skipped.
QJsonObject broadcast(const QString& id) {
    return {{"messageId", id}, {"title", "Title " + id}, {"body", "Body " + id}, {"expirationDate", later}};
}

// Wraps the entries in {"broadcastMessages": [...]} as a compact 200 answer, the shape the service
// reads.
ScriptedResponse broadcasts(const QJsonArray& entries) {
    return ScriptedResponse::json(
        200, QJsonDocument(QJsonObject{{"broadcastMessages", entries}}).toJson(QJsonDocument::Compact));
}

// A message without an ID shows as "(none)", so a missing ID makes the comparison fail visibly
// instead of dropping out of the list.
QStringList idsOf(const std::vector<BroadcastMessage>& messages) {
    QStringList ids;
    for (const BroadcastMessage& message : messages) ids << message.messageID().value_or("(none)");
    return ids;
}

// A signed-in member with a real store file and a position the locator finds at once.
class BroadcastMessageManagerTest : public testing::Test {
protected:
    // The tests rely on this being the same persistence the manager gets from the injector, so
    // recordSeen writes what a manager later reads.
    BroadcastMessageManagerTest() { store = grid.world.injector.get<TovrinPersistence>(); }

    std::shared_ptr<BroadcastMessageManager> newManager() {
        return grid.world.injector.get<BroadcastMessageManager>();
    }
    // The unseen ones a new manager finds in the answer.
    QStringList unseenIn(const QJsonArray& entries) {
        grid.world.route("GET /v3/broadcastMessages", broadcasts(entries));
        return fetched();
    }
    // A fetch by a new manager, kept while it runs as the grid keeps it.
    QStringList fetched() {
        const auto manager = newManager();
        return idsOf(test::await(manager->retrieveNewBroadcastMessages()));
    }
    // secondsFromNow sets the record's expiry, and a negative value gives a record that has
    // already expired; the ASSERT only returns from this helper, not from the test.
    void recordSeen(const QString& id, double secondsFromNow) {
        ASSERT_TRUE(
            test::await(store->saveBroadcastMessageID(id, Date::now().addingTimeInterval(secondsFromNow))));
    }
    // Counts every request recorded for the route since the world was made, whichever manager sent
    // it.
    qsizetype fetches() const { return grid.world.requestsTo("GET /v3/broadcastMessages").size(); }

    test::GridTestWorld grid;
    std::shared_ptr<TovrinPersistence> store;
};

TEST_F(BroadcastMessageManagerTest, OnlyUnseenBroadcastsComeBackInTheServicesOrderAtMostThree) {
    EXPECT_EQ(unseenIn({}), QStringList());
    recordSeen("A", 3600);
    recordSeen("C", 3600);
    // A and C are recorded as seen with an hour left, so of A, B, C, D only B and D remain, in the
    // answer's order.
    EXPECT_EQ(unseenIn({broadcast("A"), broadcast("B"), broadcast("C"), broadcast("D")}),
              (QStringList{"B", "D"}));
    // Five unseen entries come back as the first three only.
    EXPECT_EQ(unseenIn({broadcast("1"), broadcast("2"), broadcast("3"), broadcast("4"), broadcast("5")}),
              (QStringList{"1", "2", "3"}));
    // The request carries no position.
    const auto sent = grid.world.requestsTo("GET /v3/broadcastMessages");
    // back() is the last fetch, the one answered with five entries.
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_TRUE(sent.back().query.isEmpty());
    EXPECT_TRUE(sent.back().body.isEmpty());
}

TEST_F(BroadcastMessageManagerTest, AViewedBroadcastIsRecordedUntilItExpires) {
    // Marking as viewed records the ID until the message's own expiry, an hour out; only the ID
    // and expiry are given.
    newManager()->markBroadcastMessageAsViewed(
        BroadcastMessage("seen", {}, {}, {}, {}, Date::now().addingTimeInterval(3600), {}));
    recordSeen("expired", -1);
    // "seen" is filtered out; "expired" comes back because its record was purged before the
    // lookup.
    EXPECT_EQ(unseenIn({broadcast("seen"), broadcast("expired")}), QStringList{"expired"});
    // The manager made for that fetch purged the expired record before its lookups.
    EXPECT_FALSE(test::await(store->broadcastMessageIDExists("expired")));
    EXPECT_TRUE(test::await(store->broadcastMessageIDExists("seen")));
}

TEST_F(BroadcastMessageManagerTest, OneFetchPerManagerWhileItRuns) {
    // held keeps every answer on the server until released, so all three calls are in flight at
    // once.
    grid.world.route("GET /v3/broadcastMessages", ScriptedResponse::held(broadcasts({broadcast("A")})));
    const auto manager = newManager();
    const auto first = manager->retrieveNewBroadcastMessages();
    // A second call on the same manager while the first is pending joins it and sends no new
    // request.
    const auto second = manager->retrieveNewBroadcastMessages();
    const auto otherManager = newManager();
    // Another manager's fetch is its own request, which is why exactly two answers are held.
    const auto other = otherManager->retrieveNewBroadcastMessages();
    ASSERT_TRUE(test::runUntil([&] { return grid.world.server.heldResponseCount() == 2; }));
    EXPECT_EQ(fetches(), 2);
    grid.world.server.releaseHeldResponses();
    EXPECT_EQ(idsOf(test::await(first)), QStringList{"A"});
    EXPECT_EQ(idsOf(test::await(second)), QStringList{"A"});
    EXPECT_EQ(idsOf(test::await(other)), QStringList{"A"});
    grid.settle();
    // Once settled, the ongoing promise is cleared, so the next call sends a third request.
    EXPECT_TRUE(manager->ongoingRetrieveNewBroadcastMessagesPromise().isNull());
    grid.world.route("GET /v3/broadcastMessages", broadcasts({}));
    test::await(manager->retrieveNewBroadcastMessages());
    EXPECT_EQ(fetches(), 3);
}

TEST_F(BroadcastMessageManagerTest, WithoutAPositionNothingIsSent) {
    // With the location denied, the fetch rejects in the user locator's domain rather than the
    // location domain, and nothing is sent.
    grid.location->failure = Error(LocationErrorDomain, LocationErrorDenied);
    grid.world.route("GET /v3/broadcastMessages", broadcasts({broadcast("A")}));
    const auto manager = newManager();
    const auto fetched = manager->retrieveNewBroadcastMessages();
    ASSERT_TRUE(test::waitFor(fetched));
    ASSERT_TRUE(fetched.isRejected());
    EXPECT_EQ(fetched.error()->domain(), UserLocatorErrorDomain);
    EXPECT_EQ(fetches(), 0);
    grid.settle();
    EXPECT_TRUE(manager->ongoingRetrieveNewBroadcastMessagesPromise().isNull());
}

// The position may never come (a prompt left unanswered): the wait must not keep the manager, and
// the member's store with it, after whoever asked let it go.
TEST_F(BroadcastMessageManagerTest, AManagerLetGoWhileThePositionIsAwaitedIsReleased) {
    grid.location->fix.horizontalAccuracy = -1;  // no fix the locator takes: it goes on waiting
    auto manager = newManager();
    // A weak_ptr watches for destruction without keeping the manager alive.
    const std::weak_ptr<BroadcastMessageManager> released = manager;
    const auto fetched = manager->retrieveNewBroadcastMessages();
    // Drains the queue so the position request has started and is still pending.
    test::drainMainQueue();
    ASSERT_TRUE(fetched.isPending());
    manager.reset();
    // Dropping the only strong reference destroys the manager although its fetch is still pending.
    EXPECT_TRUE(released.expired());
    EXPECT_EQ(fetches(), 0);
}

TEST_F(BroadcastMessageManagerTest, AThrottledFetchFailsAndLeavesNothingOngoing) {
    const auto throttler = grid.world.injector.get<TovrinWebAPIThrottler>();
    const ThrottleActionKey key = std::type_index(typeid(BroadcastMessageService));
    // Three recorded failures under the service's type key are enough for the throttler to refuse
    // the next call.
    for (int failure = 0; failure < 3; ++failure) throttler->actionDidFail(key);
    const auto manager = newManager();
    const auto fetched = manager->retrieveNewBroadcastMessages();
    ASSERT_TRUE(test::waitFor(fetched));
    ASSERT_TRUE(fetched.isRejected());
    // The throttled call rejects with the throttled code before any request goes out.
    EXPECT_EQ(fetched.error()->code(), TovrinServiceErrorThrottled);
    grid.settle();
    EXPECT_TRUE(manager->ongoingRetrieveNewBroadcastMessagesPromise().isNull());
    EXPECT_EQ(fetches(), 0);
}

TEST_F(BroadcastMessageManagerTest, EntriesThatCouldNeverBeRecordedAreSkipped) {
    QJsonObject withoutID = broadcast("x");
    withoutID.remove("messageId");
    QJsonObject withoutExpiry = broadcast("y");
    withoutExpiry.remove("expirationDate");
    QJsonObject textExpiry = broadcast("z");
    textExpiry.insert("expirationDate", "tomorrow");
    // Entries lacking an ID or a numeric expiry, and entries that are not objects at all, are
    // skipped; only "kept" comes back.
    EXPECT_EQ(unseenIn({withoutID, withoutExpiry, textExpiry, QJsonValue("B"), QJsonValue::Null,
                        broadcast("kept")}),
              QStringList{"kept"});
    // An answer without the list, or with the list as an object, gives no messages rather than a
    // failure.
    grid.world.route("GET /v3/broadcastMessages", ScriptedResponse::json(200, "{}"));
    EXPECT_EQ(fetched(), QStringList());
    grid.world.route("GET /v3/broadcastMessages", ScriptedResponse::json(200, R"({"broadcastMessages":{}})"));
    EXPECT_EQ(fetched(), QStringList());
}

TEST(BroadcastMessageJSONMapperTest, ReadsEveryMemberAndCutsTheExpirationToWholeMilliseconds) {
    const BroadcastMessageJSONMapper mapper;
    const BroadcastMessage full =
        mapper.broadcastMessageWithJSONDictionary({{"messageId", "b-1"},
                                                   {"title", "Maintenance"},
                                                   {"body", "Tonight at ten."},
                                                   {"actionTitle", "Read more"},
                                                   {"dismissTitle", "Later"},
                                                   {"expirationDate", 1700000000123.9},
                                                   {"url", "https://example.org/news"}});
    EXPECT_EQ(full.messageID(), "b-1");
    EXPECT_EQ(full.title(), "Maintenance");
    EXPECT_EQ(full.body(), "Tonight at ten.");
    EXPECT_EQ(full.actionTitle(), "Read more");
    EXPECT_EQ(full.dismissTitle(), "Later");
    ASSERT_TRUE(full.expirationDate());
    // The fractional .9 is cut off, not rounded up: 1700000000123.9 becomes 1700000000123.0.
    EXPECT_EQ(full.expirationDate()->millisecondsSince1970(), 1700000000123.0);
    EXPECT_EQ(full.URL(), QUrl("https://example.org/news"));

    // A null title, a text expiry and an empty url each map to absent, as do members that are
    // missing altogether.
    const BroadcastMessage empty = mapper.broadcastMessageWithJSONDictionary(
        {{"title", QJsonValue::Null}, {"expirationDate", "soon"}, {"url", ""}});
    EXPECT_FALSE(empty.messageID() || empty.title() || empty.body() || empty.actionTitle() ||
                 empty.dismissTitle() || empty.expirationDate() || empty.URL());
}

TEST(BroadcastMessageJSONMapperTest, OnlyWebAddressesBecomeLinks) {
    const BroadcastMessageJSONMapper mapper;
    const std::vector<std::pair<QString, bool>> cases{
        {"http://example.org/a", true}, {"https://example.org/b?c=d", true},
        {"HTTPS://example.org/", true}, {"ftp://example.org/file", false},
        {"javascript:alert(1)", false}, {"mailto:team@example.org", false},
        {"file:///etc/passwd", false},  {"/relative/page", false},
        {"not a link", false},          {"https://", false},
    };
    for (const auto& [text, link] : cases) {
        SCOPED_TRACE(text.toStdString());
        const BroadcastMessage message = mapper.broadcastMessageWithJSONDictionary({{"url", text}});
        EXPECT_EQ(message.URL().has_value(), link);
    }
}

}  // namespace
}  // namespace tovrin
