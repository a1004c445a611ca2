/*
 * Checks the manager that sits in front of the persistence store. A save with the flag false only
 * fills an in-memory cache, which answers with the same object in an already fulfilled promise. A
 * save with the flag true also writes through the store, where the distance is dropped. Ids not in
 * the cache are read from the store afresh on each retrieval, and an unknown id yields a record
 * holding only the id. The fixture reads back through the store itself, so each check sees every
 * write the manager queued before it.
 */
#include "Cascade/NearbyUserManager.h"

#include <gtest/gtest.h>

#include "Persistence/TemporaryStore.h"
#include "platform/foundation/NotificationCenter.h"

namespace tovrin {
namespace {

using test::await;

// Builds a record with media hash "hash-" plus the id, age 33, and favourite and online both set.
// Distance defaults to 1500, so a test can see whether it survives.
std::shared_ptr<NearbyUser> user(const QString& id, const QString& name, std::optional<Date> lastSeen,
                                 std::optional<double> distance = 1500) {
    return std::make_shared<NearbyUser>(id, name, "hash-" + id, 33, lastSeen, distance, true, true);
}

class NearbyUserManagerTest : public testing::Test {
protected:
    // The manager, which was built from the store, is released first. The drain then runs whatever
    // both left on the main queue while the fixture still exists.
    ~NearbyUserManagerTest() override {
        // The store's queued work ends on the main queue; none of it may outlive the test.
        manager.reset();
        store.reset();
        test::drainMainQueue();
    }

    std::shared_ptr<NearbyUser> stored(const QString& id) {
        // A read queues behind every write the manager handed the store.
        return await(store->getNearbyUserForProfileID(id));
    }

    // Members are initialised in declaration order: the store needs the file and the clock, and
    // the manager needs the store. Reordering these lines would build from members that don't
    // exist yet.
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    test::TemporaryStore file;
    std::shared_ptr<TovrinPersistence> store = file.make(clock);
    std::unique_ptr<NearbyUserManager> manager = std::make_unique<NearbyUserManager>(store);
};

TEST_F(NearbyUserManagerTest, ACachedUserIsTheSameObjectAtOnceAndNeverStored) {
    const auto bob = user("42", "Bob", clock->now());
    manager->saveNearbyUser(bob, false);
    const auto promise = manager->retrieveNearbyUserForProfileID("42");
    // No await is needed here, because a cached entry resolves synchronously.
    ASSERT_TRUE(promise.isFulfilled());
    EXPECT_EQ(*promise.value(), bob);
    EXPECT_EQ(stored("42"), nullptr);

    // A later save replaces the entry.
    const auto renamed = user("42", "Robert", clock->now());
    manager->saveNearbyUser(renamed, false);
    EXPECT_EQ(*manager->retrieveNearbyUserForProfileID("42").value(), renamed);
}

TEST_F(NearbyUserManagerTest, APersistedUserIsReadBackByAnotherManagerOnTheSameFile) {
    // Last seen 300 s before the fake clock's current time.
    const Date seen = clock->now().addingTimeInterval(-300);
    manager->saveNearbyUser(user("42", "Bob", seen), true);
    ASSERT_NE(stored("42"), nullptr);
    // The row was persisted from a record whose distance was 1500, yet it comes back without one.
    EXPECT_EQ(stored("42")->distance(), std::nullopt);

    // A second store on the same file stands in for a relaunch whose cache is empty, so every
    // field below comes from disk.
    auto secondStore = file.make(clock);
    NearbyUserManager relaunched(secondStore);
    struct Case {
        const char* name;
        double clockMoved;
        bool online;
    };
    // The clock shared with the store moves cumulatively. In the first case 300 s have passed
    // since the user was seen and they read as online. The second case adds 600 s, making 900 s,
    // and they read as offline. Online therefore depends on lastSeen against the clock at read
    // time.
    const Case cases[] = {{"seen 5 minutes ago", 0, true}, {"seen 15 minutes ago", 600, false}};
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        clock->advance(testCase.clockMoved);
        const auto read = await(relaunched.retrieveNearbyUserForProfileID("42"));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->profileID(), "42");
        EXPECT_EQ(read->displayName(), "Bob");
        EXPECT_EQ(read->mediaHash(), "hash-42");
        EXPECT_EQ(read->age(), 33);
        ASSERT_TRUE(read->lastSeen());
        EXPECT_NEAR(read->lastSeen()->timeIntervalSince1970(), seen.timeIntervalSince1970(), 0.001);
        EXPECT_TRUE(read->isFavorite());
        EXPECT_EQ(read->distance(), std::nullopt);
        EXPECT_EQ(read->isOnline(), testCase.online);
    }
    // The second store is released and its queued work drained inside this test, before the
    // fixture tears down the first one.
    secondStore.reset();
    test::drainMainQueue();
}

// Writing straight through the store bypasses the manager's cache. Each retrieval returns a new
// object carrying the latest row.
TEST_F(NearbyUserManagerTest, AStoredUserIsReadAfreshEachTime) {
    await(store->saveNearbyUser(user("42", "Bob", std::nullopt)));
    const auto first = await(manager->retrieveNearbyUserForProfileID("42"));
    EXPECT_EQ(first->displayName(), "Bob");
    await(store->saveNearbyUser(user("42", "Robert", std::nullopt)));
    const auto second = await(manager->retrieveNearbyUserForProfileID("42"));
    EXPECT_EQ(second->displayName(), "Robert");
    EXPECT_NE(first, second);
}

TEST_F(NearbyUserManagerTest, AnUnknownIdGivesARecordOfTheIdAlone) {
    // An id found in neither the cache nor the store still fulfils the promise with a non-null
    // record.
    const auto read = await(manager->retrieveNearbyUserForProfileID("99"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->profileID(), "99");
    EXPECT_EQ(read->displayName(), "");
    EXPECT_EQ(read->mediaHash(), std::nullopt);
    EXPECT_EQ(read->age(), std::nullopt);
    EXPECT_EQ(read->lastSeen(), std::nullopt);
    EXPECT_EQ(read->distance(), std::nullopt);
    EXPECT_FALSE(read->isFavorite());
    EXPECT_FALSE(read->isOnline());
    // Not cached: a second retrieval is another record.
    EXPECT_NE(await(manager->retrieveNearbyUserForProfileID("99")), read);
}

// Both an empty id and a null record are ignored. Nothing is cached or written under "", so
// retrieving "" gives the id-only placeholder.
TEST_F(NearbyUserManagerTest, AUserWithoutAnIdChangesNothing) {
    manager->saveNearbyUser(user("", "Nobody", std::nullopt), true);
    manager->saveNearbyUser(nullptr, true);
    EXPECT_EQ(stored(""), nullptr);
    const auto read = await(manager->retrieveNearbyUserForProfileID(""));
    EXPECT_EQ(read->displayName(), "");
}

TEST_F(NearbyUserManagerTest, APageIsCachedAsItIsAndStoredWithoutDistanceInOneWrite) {
    // The commit count is read on the store's SQL queue, so it is ordered with the writes.
    // Comparing before and after shows that the whole page cost exactly one commit.
    const quint64 before =
        await(store->executeOnSqlQueue<quint64>([&] { return store->database()->commitCount(); }));
    const auto ann = user("1", "Ann", clock->now());
    const auto bob = user("2", "Bob", std::nullopt);
    // The null entry and the empty-id entry are skipped, leaving two users to cache and store.
    const auto saved = manager->saveNearbyUsers({ann, nullptr, user("", "Nobody", std::nullopt), bob});
    EXPECT_EQ(*manager->retrieveNearbyUserForProfileID("1").value(), ann);
    EXPECT_EQ(*manager->retrieveNearbyUserForProfileID("2").value(), bob);
    EXPECT_TRUE(await(saved));
    EXPECT_EQ(await(store->executeOnSqlQueue<quint64>([&] { return store->database()->commitCount(); })),
              before + 1);
    for (const QString id : {"1", "2"}) {
        const auto row = stored(id);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->distance(), std::nullopt);
        EXPECT_TRUE(row->isFavorite());
    }
    EXPECT_EQ(stored(""), nullptr);
    // The records handed over keep what the grid shows.
    EXPECT_EQ(ann->distance(), 1500);
    // A page with nothing to store still resolves to true.
    EXPECT_TRUE(await(manager->saveNearbyUsers({nullptr})));
}

// An update notification whose user info carries a record swaps the cached object but writes
// nothing to the store.
TEST_F(NearbyUserManagerTest, AnUpdateNotificationReplacesTheCachedUserOnly) {
    manager->saveNearbyUser(user("42", "Bob", std::nullopt), true);
    const auto edited = user("42", "Bobby", std::nullopt);
    NotificationCenter::defaultCenter()->post(NearbyUserDidUpdateNotification, nullptr,
                                              {{NearbyUserInfoKey, QVariant::fromValue(edited)}});
    EXPECT_EQ(*manager->retrieveNearbyUserForProfileID("42").value(), edited);
    EXPECT_EQ(stored("42")->displayName(), "Bob");

    // Without a record, or once the manager is gone, nothing happens.
    NotificationCenter::defaultCenter()->post(NearbyUserDidUpdateNotification);
    EXPECT_EQ(*manager->retrieveNearbyUserForProfileID("42").value(), edited);
    // After the manager is gone, posting must not reach it.
    manager.reset();
    NotificationCenter::defaultCenter()->post(NearbyUserDidUpdateNotification, nullptr,
                                              {{NearbyUserInfoKey, QVariant::fromValue(edited)}});
}

}  // namespace
}  // namespace tovrin
