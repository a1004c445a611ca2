/*
 * Tests how ConversationSummariesManager builds pages of conversation summaries in a signed-in
 * session test world. A page comes from the web service when the call succeeds, and from the store
 * when the call fails, is refused or is not made; in that case the page says it fell back and
 * gives a numeric reason. The tests also check that a first service page replaces the stored
 * summaries and that listed messages are placed by the store, an archive lookup or the list's own
 * date. They check too that the peers of a page are known once it arrives. The fixture takes the
 * store and user manager from the world's injector, so the manager and the assertions read the
 * same store.
 */
#include "Chat/ConversationSummariesManager.h"

#include <gtest/gtest.h>

#include "API/AuthenticatedTovrinEndpoint.h"
#include "API/TovrinServiceError.h"
#include "Authentication/SessionTestWorld.h"
#include "Cascade/NearbyUserManager.h"
#include "Chat/ChatMessageRetriever.h"
#include "Chat/TextMessage.h"
#include "Helpers/ServerCurrentDateProvider.h"
#include "Inbox/ConversationSummariesService.h"
#include "Inbox/ConversationSummaryServiceItemJSONMapper.h"
#include "Inbox/InboxTestSupport.h"
#include "Persistence/TemporaryStore.h"
#include "Throttling/TovrinWebAPIThrottler.h"

namespace tovrin {
namespace {

using test::conversationsRequest;

using test::await;
using test::conversationItem;
using test::conversationsAnswer;
using test::inboxDate;
using test::SessionTestWorld;

// Every action is throttled, so the service is refused before any request is made; the test
// expects reason 2 for this. The success and failure callbacks do nothing because nothing is
// tracked.
class RefusingThrottler : public Throttler {
public:
    void actionDidFail(const ThrottleActionKey&) override {}
    void actionDidSucceed(const ThrottleActionKey&) override {}
    bool shouldThrottleAction(const ThrottleActionKey&) override { return true; }
};

// A failure no web call of ours gives: the code of a network failure in another domain.
class ForeignFailureService : public ConversationSummariesService {
public:
    using ConversationSummariesService::ConversationSummariesService;
    // Rejects every call without a request. The error has the no-connection code but another
    // domain, and the test expects reason 2 for it, not the 1 of a real lost connection, so the
    // reason depends on the domain as well as the code.
    Promise<std::vector<std::shared_ptr<ConversationSummaryServiceItem>>>
    retrieveConversationSummaryItemsOlderThan(std::optional<Date>, std::optional<Date>, quint32) override {
        return Promise<std::vector<std::shared_ptr<ConversationSummaryServiceItem>>>::rejected(
            Error(QStringLiteral("ElsewhereErrorDomain"), TovrinServiceErrorNoInternetConnection));
    }
};

// Answers the place of a message by id from its table, and records what it was asked.
class PlacingRetriever : public ChatMessageRetriever {
public:
    // Only the place lookup below matters to these tests; the other overrides answer empty or
    // zero.
    QString retrieveArchivedMessagesExchangedWithProfileIDOlderThanMessageWithResultID(
        const QString&, const std::optional<QString>&) override {
        return {};
    }
    QString retrieveArchivedMessagesExchangedWithProfileIDNewerThanMessageWithResultID(
        const QString&, const std::optional<QString>&) override {
        return {};
    }
    Promise<quint64> retrievePersistedMessagesForConversation(const std::shared_ptr<Conversation>&) override {
        return Promise<quint64>::resolved(0);
    }
    // Records each question as "profile/message", then resolves with the table's entry.
    // QHash::value on a missing id yields an empty optional, so a message absent from places has
    // no archived place.
    Promise<std::optional<Date>> retrieveArchivedPlaceOfMessageWithID(const QString& profileID,
                                                                      const QString& messageID) override {
        asked << profileID + "/" + messageID;
        return Promise<std::optional<Date>>::resolved(places.value(messageID));
    }

    // Keyed by message id; asked keeps call order, so the test can check which messages were
    // looked up and in what sequence.
    QHash<QString, std::optional<Date>> places;
    QStringList asked;
};

// The constructor launches a signed-in session before any service or manager is built, because
// both draw their endpoint, throttler and store from the same injector.
class ConversationSummariesManagerTest : public testing::Test {
protected:
    ConversationSummariesManagerTest() {
        world.launchSignedIn(test::inboxMember, "token-0");
        store = world.injector.get<TovrinPersistence>();
        users = world.injector.get<NearbyUserManager>();
    }

    // Uses the injector's throttler unless one is given. The template parameter lets a subclass
    // such as ForeignFailureService be built with the same three arguments through its inherited
    // constructor.
    template <class Service = ConversationSummariesService>
    std::shared_ptr<Service> makeService(std::shared_ptr<Throttler> throttler = nullptr) {
        return std::make_shared<Service>(world.injector.get<AuthenticatedTovrinEndpoint>(),
                                         throttler ? throttler : world.injector.get<TovrinWebAPIThrottler>(),
                                         world.injector.get<ConversationSummaryServiceItemJSONMapper>());
    }
    // Builds a manager without a retriever, unlike the placement test, which passes one
    // explicitly.
    std::shared_ptr<ConversationSummariesManager> manager(
        std::shared_ptr<ConversationSummariesService> service) {
        return std::make_shared<ConversationSummariesManager>(std::move(service), users, store);
    }

    // A stored conversation with the peer's last message at `sent`.
    void storeConversation(const QString& peer, Date sent, quint32 unread) {
        // Saves the peer's message "s-<peer>" first, then sets the conversation's unread count.
        // EXPECT_TRUE lets a failed step be reported without stopping the test.
        EXPECT_TRUE(await(store->saveDirectedMessages({test::receivedText("s-" + peer, peer, sent)})));
        EXPECT_TRUE(await(store->updateConversationForProfileID(peer, unread, false)));
    }

    // Reads up to 100 stored summaries with no older bound, in the store's order. The tests
    // compare this against newest-first lists such as 43, 42, 41.
    QStringList storedPeers() {
        QStringList peers;
        for (const auto& summary : await(store->getConversationSummariesOlderThan(std::nullopt, 100)))
            peers << summary->profileID();
        return peers;
    }

    // Profile ids in the page's own order, so the comparisons check ordering as well as
    // membership.
    static QStringList peersOf(const ConversationSummaryManagerLoadResponse& page) {
        QStringList peers;
        for (const auto& summary : page.conversationSummaries()) peers << summary->profileID();
        return peers;
    }

    SessionTestWorld world;
    std::shared_ptr<TovrinPersistence> store;
    std::shared_ptr<NearbyUserManager> users;
};

// Three stored conversations dated 1, 2 and 3, with 43 the newest and holding one unread. Each
// case makes the service call fail in its own way, and the store must answer with the same reason
// on both the first and a later page.
TEST_F(ConversationSummariesManagerTest, AFailedCallGivesTheStoresPageWithItsReason) {
    storeConversation("41", inboxDate(1), 2);
    storeConversation("42", inboxDate(2), 0);
    storeConversation("43", inboxDate(3), 1);
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<std::shared_ptr<ConversationSummariesService>()> service;
        quint32 reason;
    };
    const Case cases[] = {
        {"no connection",
         [&] {
             // An unreachable network plus a dropped request gives reason 1. Every other case
             // expects 2.
             world.reachability->setStatus(net::NetworkStatus::NotReachable);
             world.route(conversationsRequest, test::ScriptedResponse::drop());
         },
         [&] { return makeService(); }, 1},
        {"16 of another domain", [] {}, [&] { return makeService<ForeignFailureService>(); }, 2},
        {"a server error",
         [&] { world.route(conversationsRequest, SessionTestWorld::errorResponse(500, 0)); },
         [&] { return makeService(); }, 2},
        {"throttled", [] {}, [&] { return makeService(std::make_shared<RefusingThrottler>()); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reachability is reset at the start of every case, so the first case's NotReachable does
        // not carry into the cases after it.
        world.reachability->setStatus(net::NetworkStatus::ReachableViaWiFi);
        c.arrange();
        const auto summaries = manager(c.service());
        // A quantity of 50 is larger than the three stored conversations, so every stored summary
        // is expected.
        const auto first = await(summaries->retrieveFirstPageOfConversationSummariesWithQuantity(50));
        EXPECT_EQ(peersOf(first), QStringList({"43", "42", "41"}));
        EXPECT_TRUE(first.persistenceFallBackInfo().didFallBackToPersistence());
        EXPECT_EQ(first.persistenceFallBackInfo().reason(), c.reason);
        EXPECT_EQ(first.conversationSummaries()[0]->unread(), 1u);
        // A later page: older than its older bound, whatever its newer one.
        const auto later =
            await(summaries->retrieveConversationSummariesOlderThan(inboxDate(3), inboxDate(2.5), 50));
        // The newer bound of 2.5 excludes nothing here: 42 at date 2 and 41 at date 1 are both
        // returned because they are older than 3.
        EXPECT_EQ(peersOf(later), QStringList({"42", "41"}));
        EXPECT_EQ(later.persistenceFallBackInfo().reason(), c.reason);
        // A fallback leaves the stored summaries as they were.
        EXPECT_EQ(storedPeers(), QStringList({"43", "42", "41"}));
    }
}

// Reading the store's first page directly always reports a fallback with reason 3, and no request
// reaches the server.
TEST_F(ConversationSummariesManagerTest, TheStoresFirstPageAsksNoOne) {
    const auto summaries = manager(makeService());
    // Runs with an empty store first, then with one conversation. An empty page is still marked as
    // a fallback.
    for (const bool stored : {false, true}) {
        if (stored) storeConversation("41", inboxDate(1), 2);
        const auto page =
            await(summaries->retrieveFirstPageOfConversationSummariesFromPersistenceWithQuantity(50));
        EXPECT_EQ(peersOf(page), stored ? QStringList{"41"} : QStringList());
        EXPECT_TRUE(page.persistenceFallBackInfo().didFallBackToPersistence());
        EXPECT_EQ(page.persistenceFallBackInfo().reason(), 3u);
    }
    EXPECT_TRUE(world.requestsTo(conversationsRequest).isEmpty());
}

// The cases share one store and run in order, each storing 41 again. A later page leaves 41
// stored, while a first page, whether empty or holding 50, leaves no stored peers listed.
TEST_F(ConversationSummariesManagerTest,
       AFirstPageFromTheServiceReplacesTheStoredSummariesAndLaterPagesDoNot) {
    const auto summaries = manager(makeService());
    struct Case {
        const char* name;
        QJsonArray items;
        bool firstPage;
        QStringList page;
        QStringList storedAfter;
    };
    const Case cases[] = {
        {"a later page", QJsonArray{conversationItem("50", inboxDate(9))}, false, {"50"}, {"41"}},
        {"an empty first page", QJsonArray{}, true, {}, {}},
        {"a first page", QJsonArray{conversationItem("50", inboxDate(9))}, true, {"50"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeConversation("41", inboxDate(1), 2);
        world.route(conversationsRequest, conversationsAnswer(c.items));
        const auto page = await(
            c.firstPage ? summaries->retrieveFirstPageOfConversationSummariesWithQuantity(50)
                        : summaries->retrieveConversationSummariesOlderThan(inboxDate(20), inboxDate(0), 50));
        EXPECT_EQ(peersOf(page), c.page);
        EXPECT_FALSE(page.persistenceFallBackInfo().didFallBackToPersistence());
        // A successful service page carries reason 0 and no fallback.
        EXPECT_EQ(page.persistenceFallBackInfo().reason(), 0u);
        EXPECT_EQ(storedPeers(), c.storedAfter);
    }
}

// A listed message is placed where the client first placed it (the store), whatever the list says;
// one the store does not hold, dated after the list's answer, where its archive places it, else at
// the answer for now; any other at the list's date, for now.
TEST_F(ConversationSummariesManagerTest, AListedMessageIsPlacedWhereTheClientOrItsArchivePlacedIt) {
    const Date year2100(4102444800.0);
    ASSERT_TRUE(await(store->saveDirectedMessages(
        {std::make_shared<TextMessage>("m-60", "60", test::inboxMember, QStringLiteral("hi"), inboxDate(3),
                                       ChatMessageStatusReceived, true)})));
    ASSERT_TRUE(await(store->saveDirectedMessages({test::receivedText("m-64", "64", inboxDate(1))})));
    // The list dates 60, 61, 62 and 64 at year2100, after the moment of the answer, and dates 63
    // at date 2, before it. Only 60 at date 3 and 64 at date 1 are held by the store.
    world.route(conversationsRequest,
                conversationsAnswer({conversationItem("60", year2100), conversationItem("61", year2100),
                                     conversationItem("62", year2100), conversationItem("63", inboxDate(2)),
                                     conversationItem("64", year2100)}));
    const auto retriever = std::make_shared<PlacingRetriever>();
    retriever->places.insert("m-61", inboxDate(4));
    retriever->places.insert("m-63", inboxDate(5));
    // Unlike makeService, this service also gets the server date provider, which the "for now"
    // placement needs.
    const auto service = std::make_shared<ConversationSummariesService>(
        world.injector.get<AuthenticatedTovrinEndpoint>(), world.injector.get<TovrinWebAPIThrottler>(),
        world.injector.get<ConversationSummaryServiceItemJSONMapper>(),
        world.injector.get<ServerCurrentDateProvider>());
    const auto summaries = std::make_shared<ConversationSummariesManager>(service, users, store, retriever);
    // Taken before the call, so placeOf(2) >= asked bounds the for-now place of 62 from below.
    const Date asked = world.injector.get<ServerCurrentDateProvider>()->currentServerDate();
    const auto page = await(summaries->retrieveFirstPageOfConversationSummariesWithQuantity(50));

    ASSERT_EQ(page.conversationSummaries().size(), 5u);
    const auto placeOf = [&](std::size_t index) {
        return page.conversationSummaries()[index]->mostRecentMessage()->sentDate();
    };
    const auto forNow = [&](std::size_t index) {
        return page.conversationSummaries()[index]->isPlacedForNow();
    };
    EXPECT_EQ(placeOf(0), inboxDate(3));
    EXPECT_FALSE(forNow(0));
    EXPECT_EQ(placeOf(1), inboxDate(4));
    EXPECT_FALSE(forNow(1));
    EXPECT_LE(asked, placeOf(2));
    EXPECT_LT(placeOf(2), year2100);
    EXPECT_TRUE(forNow(2));
    EXPECT_EQ(placeOf(3), inboxDate(2));
    EXPECT_TRUE(forNow(3));
    // Stored from the list: where it was placed then, still for now.
    EXPECT_EQ(placeOf(4), inboxDate(1));
    EXPECT_TRUE(forNow(4));
    // Stored messages and 63, which is not dated after the answer, are never looked up; 61 and 62
    // are looked up in list order.
    EXPECT_EQ(retriever->asked, QStringList({"61/m-61", "62/m-62"}));
    // The listed date keeps whatever the list said, however the message was placed.
    for (const auto& summary : page.conversationSummaries())
        EXPECT_EQ(summary->listedDate(), summary->profileID() == "63" ? inboxDate(2) : year2100);
}

// Item 50 has four unread and an unread photo; item 51 has an empty lastMessages array, so its
// summary has no most recent message.
TEST_F(ConversationSummariesManagerTest, APagesSummariesCarryTheItemsAndItsPeersAreKnownWhenItArrives) {
    QJsonObject silent = conversationItem("51", inboxDate(5));
    silent.insert("lastMessages", QJsonArray());
    QJsonObject counted = conversationItem("50", inboxDate(9), 4);
    counted.insert("unreadPhoto", true);
    world.route(conversationsRequest, conversationsAnswer({counted, silent}));
    const auto summaries = manager(makeService());
    Promise<ConversationSummaryManagerLoadResponse> loading =
        summaries->retrieveFirstPageOfConversationSummariesWithQuantity(50);
    std::optional<QString> nameWhenArrived;
    // The callback may run from the main queue, so the queue is drained before nameWhenArrived is
    // checked.
    loading.then([&](const ConversationSummaryManagerLoadResponse&) {
        // Only an already-fulfilled lookup counts. A record that arrived later would leave
        // nameWhenArrived empty and fail the check, which is what shows that 51 was known when the
        // page arrived.
        const auto known = users->retrieveNearbyUserForProfileID("51");
        // A cached record comes back already resolved.
        if (known.isFulfilled()) nameWhenArrived = (*known.value())->displayName();
    });
    const auto page = await(loading);
    test::drainMainQueue();
    EXPECT_EQ(nameWhenArrived, "Peer 51");
    ASSERT_EQ(page.conversationSummaries().size(), 2u);
    const auto& first = *page.conversationSummaries()[0];
    EXPECT_EQ(first.profileID(), "50");
    EXPECT_EQ(first.unread(), 4u);
    EXPECT_TRUE(first.unreadPhoto());
    ASSERT_TRUE(first.mostRecentMessage());
    EXPECT_EQ(first.mostRecentMessage()->messageID(), "m-50");
    EXPECT_FALSE(page.conversationSummaries()[1]->mostRecentMessage());
    // The peer's record is saved to the store as well, not only held by the user manager.
    const auto stored = await(store->getNearbyUserForProfileID("50"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->displayName(), "Peer 50");
}

}  // namespace
}  // namespace tovrin
