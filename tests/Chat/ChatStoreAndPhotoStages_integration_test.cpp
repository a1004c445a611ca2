#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <atomic>
#include <ctime>
#include <future>

#include "Authentication/SessionTestWorld.h"
#include "Cascade/Filter/CascadeFilterJSONMapper.h"
#include "Cascade/Filter/FilterJSONMapper.h"
#include "Cascade/NearbyUserJSONMapper.h"
#include "Chat/ChatMessageAcknowledgement.h"
#include "Chat/ChatMessageDeletion.h"
#include "Chat/ImageFetchingChatMessageSource.h"
#include "Chat/KnownMessageSource.h"
#include "Chat/LastSeenMessageInfoJSONMapper.h"
#include "Chat/LocalPersistenceMessageSource.h"
#include "Chat/MessageSourceTestSupport.h"
#include "Chat/UserImageHashManager.h"
#include "Media/MediaService.h"
#include "Persistence/TemporaryStore.h"
#include "Persistence/databasewrapper/Cursor.h"
#include "Persistence/databasewrapper/Row.h"
#include "Rules/RulesJSONMapper.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/OperationQueue.h"

namespace tovrin {
namespace {

using test::await;
using test::RecordingMessageSourceDelegate;
using test::ScriptedResponse;
using test::SessionTestWorld;
using test::TemporaryStore;
using test::TestMessageSource;

QStringList storedIDs(TovrinPersistence& store, const QString& peer) {
    QStringList ids;
    for (const auto& message : await(store.getChatMessagesExchangedWithProfileID(peer, Date(4e9), 1000))) {
        ids << message->messageID();
    }
    ids.sort();
    return ids;
}

// The peer's text under `id`, reading `text`.
std::shared_ptr<TextMessage> peersText(const QString& id, const QString& text) {
    return std::make_shared<TextMessage>(id, "21", "7", text, Date(1.7e9 + text.size()),
                                         ChatMessageStatusReceived, true);
}

QString textOf(const std::shared_ptr<DirectedMessage>& message) {
    const auto text = std::dynamic_pointer_cast<TextMessage>(message);
    return text ? text->text().value_or("-") + (text->isRepeat() ? " (again)" : "") : QStringLiteral("?");
}

// The first stage knows the member's received messages by id, from this session or from the store: a
// copy under a known id goes on as the member first had it, marked as no new arrival. A report that
// waits for the store's answer holds back whatever came after it, so the chain hears everything in
// the order the chat client reported it.
TEST(KnownMessageSourceTest, ACopyUnderAKnownIdGoesOnAsFirstHadAndReportsKeepTheirOrder) {
    TemporaryStore files;
    const auto store = files.make(std::make_shared<test::FakeClock>());
    ASSERT_TRUE(await(store->saveDirectedMessages({peersText("stored", "first")})));
    TestMessageSource client;
    const auto stage = KnownMessageSource::create(client, store, "7");
    const auto inbox = std::make_shared<RecordingMessageSourceDelegate>();
    stage->setMessageSourceDelegate(inbox);

    client.report(peersText("stored", "rewritten"));
    client.report(std::make_shared<ChatMessageAcknowledgement>("out", "21", "21", 1));
    client.reportPage({peersText("stored", "archived"), peersText("new", "hello")});
    client.reportStored({});
    client.report(peersText("new", "hello again"));
    client.report(test::text("mine", "7", "21", ChatMessageStatusSent));
    EXPECT_TRUE(inbox->reports.empty());  // all behind the store's answer
    ASSERT_TRUE(test::runUntil([&] { return inbox->reports.size() == 6; }));
    EXPECT_EQ(inbox->lines(), QStringList({"message:stored", "message:-", "page:stored,new",
                                           "stored:", "message:new", "message:mine"}));
    EXPECT_EQ(textOf(inbox->reports[0].messages[0]), "first (again)");
    EXPECT_EQ(textOf(inbox->reports[2].messages[0]), "first (again)");
    EXPECT_EQ(textOf(inbox->reports[2].messages[1]), "hello");
    EXPECT_EQ(textOf(inbox->reports[4].messages[0]), "hello (again)");
    EXPECT_EQ(textOf(inbox->reports[5].messages[0]), "hi mine");
    for (const auto& report : inbox->reports) EXPECT_EQ(report.source, stage.get());
}

// The stage keeps the session's ids in mind, not the messages that went on, and only the latest of
// them: a copy under an id it forgot is told by the store, behind it in the chain, as the member first
// had it.
TEST(KnownMessageSourceTest, KeepsTheLatestIdsNotTheMessagesAndTheStoreTellsTheRest) {
    TemporaryStore files;
    const auto clock = std::make_shared<test::FakeClock>();
    const auto store = files.make(clock);
    TestMessageSource client;
    const auto stage = KnownMessageSource::create(client, store, "7");
    const auto saving = LocalPersistenceMessageSource::create(
        *stage, clock, store, std::make_shared<UserImageHashManager>(store), "7");
    const auto inbox = std::make_shared<RecordingMessageSourceDelegate>();
    saving->setMessageSourceDelegate(inbox);

    std::weak_ptr<TextMessage> first;
    {
        const auto hello = peersText("first", "hello");
        first = hello;
        client.report(hello);
        std::vector<std::shared_ptr<DirectedMessage>> page;
        for (qsizetype index = 0; index < KnownMessageSource::KnownIDLimit; ++index)
            page.push_back(peersText(QStringLiteral("m-%1").arg(index), "later"));
        client.reportPage(page);
    }
    ASSERT_TRUE(test::runUntil([&] { return inbox->reports.size() == 2; }));
    inbox->reports.clear();
    // Read after the store saved them.
    ASSERT_TRUE(await(store->getChatMessagesWithIDs({"first"})).contains("first"));
    EXPECT_TRUE(first.expired());
    EXPECT_FALSE(stage->knowsID("first"));
    EXPECT_TRUE(stage->knowsID("m-0"));

    client.report(peersText("first", "rewritten"));
    ASSERT_TRUE(test::runUntil([&] { return inbox->reports.size() == 1; }));
    EXPECT_EQ(textOf(inbox->reports[0].messages[0]), "hello (again)");
}

// The store's queue, counting the work asked of it; `close` holds it until `open`.
class CountedStoreQueue : public ThreadTrampoline {
public:
    CountedStoreQueue()
        : ThreadTrampoline(std::make_shared<DispatchQueue>(QStringLiteral("TovrinPersistence"))) {}
    ~CountedStoreQueue() override { open(); }

    void executeBackgroundThreadBlock(Block work, Block mainThreadCompletion) override {
        ++asked;
        ThreadTrampoline::executeBackgroundThreadBlock(std::move(work), std::move(mainThreadCompletion));
    }
    // The queue waits here, behind what was asked before, until `open`.
    void close() {
        ThreadTrampoline::executeBackgroundThreadBlock([gate = gate_] { gate->wait(); });
    }
    void open() {
        if (!opened_.exchange(true)) released_.set_value();
    }

    std::atomic<int> asked = 0;

private:
    std::promise<void> released_;
    std::shared_ptr<std::shared_future<void>> gate_ =
        std::make_shared<std::shared_future<void>>(released_.get_future().share());
    std::atomic<bool> opened_ = false;
};

std::shared_ptr<TovrinPersistence> storeOver(const QString& path,
                                             const std::shared_ptr<ThreadTrampoline>& queue) {
    const auto clock = std::make_shared<test::FakeClock>();
    return std::make_shared<TovrinPersistence>(
        std::make_shared<Database>(path), std::make_shared<NearbyUserJSONMapper>(clock),
        std::make_shared<FilterJSONMapper>(), std::make_shared<CascadeFilterJSONMapper>(),
        std::make_shared<RulesJSONMapper>(), std::make_shared<LastSeenMessageInfoJSONMapper>(), clock, queue);
}

// A burst costs one store read a turn, not one an id: the ids that arrive in a turn are read together,
// and an id the session's record settles (a copy the member still holds, a deletion) is not read.
TEST(KnownMessageSourceTest, ATurnsArrivalsShareOneStoreReadAndTheSessionsOwnIdsNone) {
    TemporaryStore files;
    const auto queue = std::make_shared<CountedStoreQueue>();
    const auto store = storeOver(files.path(), queue);
    ASSERT_TRUE(await(store->saveDirectedMessages({peersText("stored", "first")})));
    TestMessageSource client;
    const auto stage = KnownMessageSource::create(client, store, "7");
    const auto inbox = std::make_shared<RecordingMessageSourceDelegate>();
    stage->setMessageSourceDelegate(inbox);

    queue->asked = 0;
    for (int index = 0; index < 40; ++index)
        client.report(peersText(QStringLiteral("m-%1").arg(index), "hello"));
    client.report(peersText("stored", "rewritten"));
    ASSERT_TRUE(test::runUntil([&] { return inbox->reports.size() == 41; }));
    EXPECT_EQ(queue->asked, 1);
    EXPECT_EQ(textOf(inbox->reports[40].messages[0]), "first (again)");

    // The inbox still holds what went on.
    queue->asked = 0;
    client.report(peersText("m-3", "again"));
    client.report(peersText("stored", "rewritten again"));
    client.report(std::make_shared<ChatMessageDeletion>(QStringList{"m-4"}, "21"));
    client.report(peersText("m-4", "deleted"));
    // Told at once, from the session's record.
    ASSERT_EQ(inbox->lines().mid(41), QStringList({"message:m-3", "message:stored", "message:-"}));
    EXPECT_EQ(textOf(inbox->reports[41].messages[0]), "hello (again)");
    EXPECT_EQ(textOf(inbox->reports[42].messages[0]), "first (again)");
    EXPECT_EQ(queue->asked, 0);
}

// However long the burst, the stage keeps none of what it handed on: while later arrivals wait for the
// store, what went on before them is the stages' and the inbox's to keep or let go.
TEST(KnownMessageSourceTest, WhatWentOnIsNotKeptWhileLaterArrivalsWaitForTheStore) {
    TemporaryStore files;
    const auto queue = std::make_shared<CountedStoreQueue>();
    const auto store = storeOver(files.path(), queue);
    TestMessageSource client;
    const auto stage = KnownMessageSource::create(client, store, "7");
    const auto inbox = std::make_shared<RecordingMessageSourceDelegate>();
    stage->setMessageSourceDelegate(inbox);

    std::vector<std::weak_ptr<TextMessage>> burst;
    for (int index = 0; index < 100; ++index) {
        const auto message = peersText(QStringLiteral("m-%1").arg(index), "hello");
        burst.push_back(message);
        client.report(message);
    }
    ASSERT_TRUE(test::runUntil([&] { return queue->asked > 0; }));
    queue->close();
    client.report(peersText("later", "hello"));
    ASSERT_TRUE(test::runUntil([&] { return inbox->reports.size() == 100; }));
    inbox->reports.clear();
    EXPECT_TRUE(
        std::all_of(burst.begin(), burst.end(), [](const auto& message) { return message.expired(); }));

    queue->open();
    ASSERT_TRUE(test::runUntil([&] { return inbox->reports.size() == 1; }));
    EXPECT_EQ(textOf(inbox->reports[0].messages[0]), "hello");
}

// An id the session's record settled as it came, forgotten before its turn (a long burst went on in
// between), is told by the store, which holds what went on.
TEST(KnownMessageSourceTest, AnIdForgottenWhileItWaitedIsReadFromTheStore) {
    TemporaryStore files;
    const auto clock = std::make_shared<test::FakeClock>();
    const auto queue = std::make_shared<CountedStoreQueue>();
    const auto store = storeOver(files.path(), queue);
    TestMessageSource client;
    const auto stage = KnownMessageSource::create(client, store, "7");
    const auto saving = LocalPersistenceMessageSource::create(
        *stage, clock, store, std::make_shared<UserImageHashManager>(store), "7");
    const auto inbox = std::make_shared<RecordingMessageSourceDelegate>();
    saving->setMessageSourceDelegate(inbox);

    client.report(peersText("first", "hello"));
    ASSERT_TRUE(test::runUntil([&] { return inbox->reports.size() == 1; }));
    std::vector<std::shared_ptr<DirectedMessage>> page;
    for (qsizetype index = 0; index < KnownMessageSource::KnownIDLimit; ++index)
        page.push_back(peersText(QStringLiteral("m-%1").arg(index), "later"));
    client.reportPage(page);
    client.report(peersText("first", "rewritten"));
    ASSERT_TRUE(test::runUntil([&] { return inbox->reports.size() == 3; }));
    EXPECT_EQ(textOf(inbox->reports[2].messages[0]), "hello (again)");
}

class LocalPersistenceMessageSourceTest : public testing::Test {
protected:
    std::shared_ptr<LocalPersistenceMessageSource> makeStage() {
        auto stage = LocalPersistenceMessageSource::create(client, clock, store, hashes, "7");
        stage->setMessageSourceDelegate(inbox);
        return stage;
    }

    TemporaryStore files;
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::shared_ptr<TovrinPersistence> store = files.make(clock);
    std::shared_ptr<UserImageHashManager> hashes = std::make_shared<UserImageHashManager>(store);
    TestMessageSource client;
    std::shared_ptr<RecordingMessageSourceDelegate> inbox =
        std::make_shared<RecordingMessageSourceDelegate>();
};

TEST_F(LocalPersistenceMessageSourceTest, LiveMessagesAndPagesAreStoredAndTheOwnPhotoHashesAddedInPageOrder) {
    auto stage = makeStage();
    client.report(test::text("live", "21", "7"));
    // The member's own received marker, and a stranger's on the same message, which is not kept.
    client.report(std::make_shared<ChatMessageAcknowledgement>("live", "21", "7", 1));
    client.report(std::make_shared<ChatMessageAcknowledgement>("live", "99", "99", 1));
    client.reportPage(
        {test::photo("p1", "7", "21", "own-b", ChatMessageStatusSent), test::photo("p2", "21", "7", "peer"),
         test::text("t1", "21", "7"), test::photo("p3", "7", "21", "own-a", ChatMessageStatusSent),
         test::photo("p4", "7", "21", "", ChatMessageStatusSent)},
        "query-3", false, ArchiveQueryFetchingDirectionOlder);

    EXPECT_EQ(inbox->lines(), QStringList({"message:live", "message:-", "message:-", "page:p1,p2,t1,p3,p4"}));
    const auto& page = inbox->reports[3];
    EXPECT_EQ(page.source, stage.get());
    EXPECT_EQ(page.queryID, "query-3");
    EXPECT_FALSE(page.exhausted);
    EXPECT_EQ(page.direction, quint32(ArchiveQueryFetchingDirectionOlder));
    EXPECT_EQ(page.resultIDs.oldestArchiveResultID(), QString("r-old"));

    EXPECT_EQ(hashes->imageHashes(), QStringList({"own-b", "own-a"}));
    // The photo without a hash cannot be stored; the rest of its page is.
    EXPECT_EQ(storedIDs(*store, "21"), QStringList({"live", "p1", "p2", "p3", "t1"}));
    EXPECT_TRUE(await(store->hasChatMessageBeenAcknowledgedWithMessageID("live", "7")));
    EXPECT_EQ(files.open()
                  ->executeSQL("SELECT count(*) FROM ChatMessageAcknowledgements;")
                  ->nextObject()
                  ->stringForColumn(0),
              QString("1"));
}

TEST_F(LocalPersistenceMessageSourceTest, MessagesReadFromTheStoreAreNotSavedAgain) {
    auto stage = makeStage();
    client.reportStored(
        {test::text("s1", "21", "7"), test::photo("s2", "7", "21", "own", ChatMessageStatusSent)});

    EXPECT_EQ(inbox->lines(), QStringList({"stored:s1,s2"}));
    EXPECT_EQ(inbox->reports[0].source, stage.get());
    EXPECT_TRUE(storedIDs(*store, "21").isEmpty());
    EXPECT_TRUE(hashes->imageHashes().isEmpty());
}

// 27 March 2026 in Berlin: the 360 days before hold the end of summer time on 26 October 2025
// but not its start on 30 March 2025, so they are one hour longer than 360 × 24 hours.
TEST_F(LocalPersistenceMessageSourceTest, MessagesOlderThan360CalendarDaysGoWhenASessionSetsUp) {
    const QByteArray previousZone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    const auto berlin = [](int year, int month, int day, int hour, int minute) {
        return Date::fromQDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime));
    };
    const Date now = berlin(2026, 3, 27, 12, 0);
    clock->setNow(now);
    EXPECT_EQ(LocalPersistenceMessageSource::pruneCutOffDate(now), berlin(2025, 4, 1, 12, 0));
    EXPECT_EQ(now.timeIntervalSinceDate(berlin(2025, 4, 1, 12, 0)), 360 * 86400.0 + 3600);

    struct Case {
        const char* id;
        Date sent;
        bool stays;
    };
    const std::vector<Case> cases{
        {"361-days", berlin(2025, 3, 31, 12, 0), false},
        {"cut-off-less-half-an-hour", berlin(2025, 4, 1, 11, 30), false},
        // Gone by a count of 360 × 24 hours, kept by the calendar.
        {"cut-off-and-half-an-hour", berlin(2025, 4, 1, 12, 30), true},
        {"359-days", berlin(2025, 4, 2, 12, 0), true},
        {"today", berlin(2026, 3, 27, 11, 0), true},
    };
    std::vector<std::shared_ptr<DirectedMessage>> messages;
    for (const Case& testCase : cases)
        messages.push_back(test::text(testCase.id, "21", "7", 2, testCase.sent));
    ASSERT_TRUE(await(store->saveDirectedMessages(messages)));

    auto stage = makeStage();
    // A second store on the same file, as the next launch would open it.
    auto reopened = files.make(clock);
    await(store->getMostRecentChatMessage());
    QStringList kept;
    for (const Case& testCase : cases) {
        if (testCase.stays) kept << testCase.id;
    }
    kept.sort();
    EXPECT_EQ(storedIDs(*reopened, "21"), kept);

    if (previousZone.isNull()) {
        qunsetenv("TZ");
    } else {
        qputenv("TZ", previousZone);
    }
    tzset();
}

// Photos from a loopback media host.
class ImageFetchingChatMessageSourceTest : public testing::Test {
protected:
    ImageFetchingChatMessageSourceTest() {
        world.route("GET /v3/bootstrap",
                    ScriptedResponse::json(200, world.bootstrapAnswerWithMediaHost(world.server.url())));
        session = world.launchSignedIn("7");
        stage = ImageFetchingChatMessageSource::create(client, world.injector.get<MediaService>(),
                                                       OperationQueue::main(),
                                                       std::make_shared<OperationQueue>());
        stage->setMessageSourceDelegate(inbox);
    }
    ~ImageFetchingChatMessageSourceTest() override {
        world.server.releaseHeldResponses();
        EXPECT_TRUE(test::runUntil([&] { return inFlight() == 0; }));
    }

    static ScriptedResponse picture(int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        return ScriptedResponse::image(image);
    }
    // Reports not yet delivered: one per report sent minus those recorded.
    qsizetype inFlight() const { return sent - qsizetype(inbox->reports.size()); }
    void report(const std::shared_ptr<DirectedMessage>& message) {
        ++sent;
        client.report(message);
    }
    void reportPage(const std::vector<std::shared_ptr<DirectedMessage>>& messages) {
        ++sent;
        client.reportPage(messages, "query-5", true, ArchiveQueryFetchingDirectionNewer);
    }

    SessionTestWorld world;
    std::shared_ptr<UserSession> session;
    TestMessageSource client;
    std::shared_ptr<ImageFetchingChatMessageSource> stage;
    std::shared_ptr<RecordingMessageSourceDelegate> inbox =
        std::make_shared<RecordingMessageSourceDelegate>();
    qsizetype sent = 0;
};

TEST_F(ImageFetchingChatMessageSourceTest, ABatchPassesWholeInOrderWithItsPhotoSizes) {
    world.route("GET /tovrin/chat/wide", picture(40, 30));
    world.route("GET /tovrin/chat/gone", ScriptedResponse::empty(404));
    auto wide = test::photo("p1", "21", "7", "wide");
    auto gone = test::photo("p2", "21", "7", "gone");
    auto unnamed = test::photo("p3", "21", "7", "");
    reportPage({test::text("t1", "21", "7"), wide, gone, test::text("t2", "21", "7"), unnamed});
    ASSERT_TRUE(test::runUntil([&] { return inFlight() == 0; }));

    EXPECT_EQ(inbox->lines(), QStringList({"page:t1,p1,p2,t2,p3"}));
    const auto& page = inbox->reports[0];
    EXPECT_EQ(page.source, stage.get());
    EXPECT_EQ(page.queryID, "query-5");
    EXPECT_TRUE(page.exhausted);
    EXPECT_EQ(page.direction, quint32(ArchiveQueryFetchingDirectionNewer));
    EXPECT_EQ(page.resultIDs.newestArchiveResultID(), QString("r-new"));
    EXPECT_EQ(wide->imageSize(), QSizeF(40, 30));
    EXPECT_EQ(gone->imageSize(), QSizeF(1, 1));
    EXPECT_EQ(unnamed->imageSize(), QSizeF(1, 1));
}

TEST_F(ImageFetchingChatMessageSourceTest, EmptyBatchesAndStoredMessagesPassWithTheirArguments) {
    world.route("GET /tovrin/chat/tall", picture(10, 60));
    reportPage({});
    ++sent;
    client.reportStored({test::photo("s1", "7", "21", "tall", ChatMessageStatusSent)});
    ASSERT_TRUE(test::runUntil([&] { return inFlight() == 0; }));

    EXPECT_EQ(inbox->lines(), QStringList({"page:", "stored:s1"}));
    EXPECT_EQ(inbox->reports[0].queryID, "query-5");
    EXPECT_EQ(inbox->reports[1].source, stage.get());
    EXPECT_EQ(std::static_pointer_cast<ImageMediaHashMessage>(inbox->reports[1].messages[0])->imageSize(),
              QSizeF(10, 60));
}

// A photo's batch held at the media host keeps its peer's later report behind it; another peer's
// text passes. Both downloads run at once.
TEST_F(ImageFetchingChatMessageSourceTest, ABatchWaitsOnlyForEarlierBatchesOfItsPeers) {
    world.route("GET /tovrin/chat/slow", ScriptedResponse::held(picture(30, 20)));
    world.route("GET /tovrin/chat/quick", picture(5, 5));
    auto slow = test::photo("sent-photo", "7", "21", "slow", ChatMessageStatusSent);
    report(slow);
    // The same photo's failure, and a photo of the same peer that downloads at once.
    report(std::make_shared<ChatMessageAcknowledgement>("sent-photo", "21", "21", 0));
    report(test::photo("quick-photo", "21", "7", "quick"));
    report(test::text("other-peer", "33", "7"));

    ASSERT_TRUE(test::runUntil([&] { return inbox->reports.size() == 1; }));
    ASSERT_TRUE(test::runUntil([&] { return world.server.heldResponseCount() == 1; }));
    ASSERT_TRUE(test::runUntil([&] { return !world.requestsTo("GET /tovrin/chat/quick").isEmpty(); }));
    test::drainMainQueueUntilIdle();
    EXPECT_EQ(inbox->lines(), QStringList({"message:other-peer"}));

    world.server.releaseHeldResponses();
    ASSERT_TRUE(test::runUntil([&] { return inFlight() == 0; }));
    EXPECT_EQ(inbox->lines(),
              QStringList({"message:other-peer", "message:sent-photo", "message:-", "message:quick-photo"}));
    EXPECT_EQ(slow->imageSize(), QSizeF(30, 20));
}

TEST_F(ImageFetchingChatMessageSourceTest, ABatchInFlightStillReachesALivingDelegateOnceTheStageIsDropped) {
    world.route("GET /tovrin/chat/slow", ScriptedResponse::held(picture(8, 4)));
    report(test::photo("p1", "21", "7", "slow"));
    ASSERT_TRUE(test::runUntil([&] { return world.server.heldResponseCount() == 1; }));
    stage.reset();

    world.server.releaseHeldResponses();
    ASSERT_TRUE(test::runUntil([&] { return inFlight() == 0; }));
    EXPECT_EQ(inbox->lines(), QStringList({"message:p1"}));
}

}  // namespace
}  // namespace tovrin
