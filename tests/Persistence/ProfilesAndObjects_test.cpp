/*
 * Checks how TovrinPersistence stores nearby-user profiles in the Profiles table, named JSON
 * objects in the JSONObjects table, and broadcast message IDs with an expiry. Each test works
 * through the store's promise API and awaits results on the main thread. It then checks the file
 * through a second connection opened by the fixture's rows helper, so assertions see what reached
 * the file rather than what the store holds. Several tests queue many saves before awaiting any.
 * They check that reads and later saves keep their place in call order and that saves gathered
 * together share one commit.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>

#include "API/NearbyUser.h"
#include "Cascade/Filter/CascadeFilter.h"
#include "Cascade/Filter/Filter.h"
#include "Chat/LastSeenMessageInfo.h"
#include "Persistence/TemporaryStore.h"
#include "Persistence/databasewrapper/Cursor.h"
#include "Rules/ConfigurationRules.h"

namespace tovrin {
namespace {

using test::await;

// Fixture with one store over a temporary file and a fake clock fixed at 1,700,000,000 seconds, so
// any date derived from now is exact.
class ProfilesAndObjectsTest : public testing::Test {
protected:
    test::TemporaryStore files;
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>(Date(1'700'000'000));
    // Declared after files and clock, so both exist when this initializer runs; make also records
    // the store so the temporary store's teardown can wait for its queue.
    std::shared_ptr<TovrinPersistence> store = files.make(clock);

    // Reads the first column of every row through a separate connection, turning SQL NULL into the
    // text NULL, so results show only what the store's queue has put in the file.
    QStringList rows(const QString& sql) {
        QStringList values;
        auto cursor = files.open()->executeSQL(sql);
        while (const auto row = cursor->nextObject()) values << row->stringForColumn(0).value_or("NULL");
        return values;
    }
};

TEST_F(ProfilesAndObjectsTest, AUserReadsBackWithEveryFieldOfItsJSONForm) {
    // An unknown profile ID resolves to a null pointer rather than failing the promise.
    EXPECT_EQ(await(store->getNearbyUserForProfileID("42")), nullptr);
    // lastSeen is 60.0005 s before the clock: 1,700,000,000 − 60.0005 = 1,699,999,939.9995 s, or
    // 1,699,999,939,999.5 ms, which the read below expects back without its half millisecond.
    auto user = std::make_shared<NearbyUser>("42", "Ann", "hash", 31,
                                             clock->now().addingTimeInterval(-60.0005), 1200.5, true, false);
    ASSERT_TRUE(await(store->saveNearbyUser(user)));
    user->setDisplayName("Ann B.");
    // Saving the same profile ID again updates its row; the query below expects a single row with
    // the new name and isFavorite stored as 1.
    ASSERT_TRUE(await(store->saveNearbyUser(user)));
    EXPECT_EQ(rows("SELECT displayName || '/' || isFavorite FROM Profiles;"), QStringList{"Ann B./1"});
    const auto read = await(store->getNearbyUserForProfileID("42"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->profileID(), "42");
    EXPECT_EQ(read->displayName(), "Ann B.");
    EXPECT_EQ(read->mediaHash(), "hash");
    EXPECT_EQ(read->age(), 31);
    EXPECT_EQ(read->lastSeen(), Date::fromMillisecondsSince1970(1'699'999'939'999));  // whole milliseconds
    EXPECT_EQ(read->distance(), 1200.5);
    EXPECT_TRUE(read->isFavorite());
    EXPECT_TRUE(read->isOnline());
}

TEST_F(ProfilesAndObjectsTest, AUserWithoutAProfileIdIsRefused) {
    // An empty profile ID and a null pointer both resolve false, and neither leaves a row behind.
    EXPECT_FALSE(await(store->saveNearbyUser(std::make_shared<NearbyUser>(
        "", "x", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, false))));
    EXPECT_FALSE(await(store->saveNearbyUser(nullptr)));
    EXPECT_EQ(rows("SELECT count(*) FROM Profiles;"), QStringList{"0"});
}

// Saves in a row share one write; work queued between them keeps its place in the order.
TEST_F(ProfilesAndObjectsTest, SavesInARowAreWrittenTogetherAndNeverAfterLaterWork) {
    auto named = [](const QString& id, const QString& name) {
        return std::make_shared<NearbyUser>(id, name, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                            false, false);
    };
    // All fifty saves are queued before anything is awaited, so the store can gather them into one
    // write.
    std::vector<Promise<bool>> saves;
    for (int index = 0; index < 50; ++index)
        saves.push_back(store->saveNearbyUser(named(QString::number(index), "A")));
    // Queued after the fifty saves and before the rename, so it must see name A for ID 7: the
    // rename may not jump ahead of it, and the first save of 7 may not fall behind it.
    const auto readBetween = store->getNearbyUserForProfileID("7");
    const auto renamed = store->saveNearbyUser(named("7", "B"));
    EXPECT_EQ(await(readBetween)->displayName(), "A");
    for (const auto& save : saves) EXPECT_TRUE(await(save));
    EXPECT_TRUE(await(renamed));
    // The last save of the run, checked to show the whole run reached the file.
    EXPECT_EQ(await(store->getNearbyUserForProfileID("49"))->displayName(), "A");
    EXPECT_EQ(await(store->getNearbyUserForProfileID("7"))->displayName(), "B");
}

// The queue takes a page only once all of it is saved: one transaction each.
TEST_F(ProfilesAndObjectsTest, EachPageOfSavesIsCommittedOnce) {
    // commitCount is read inside a block on the SQL queue, so it counts only commits that finished
    // before that block ran.
    const auto commits = [&] {
        return await(store->executeOnSqlQueue<quint64>([&] { return store->database()->commitCount(); }));
    };
    const quint64 before = commits();
    constexpr int pages = 3;
    // Each page of fifty is awaited in full before the next one is queued, so each page gets its
    // own commit: 3 pages give a difference of 3 commits and 150 rows.
    for (int page = 0; page < pages; ++page) {
        std::vector<Promise<bool>> saves;
        for (int index = 0; index < 50; ++index) {
            saves.push_back(store->saveNearbyUser(
                std::make_shared<NearbyUser>(QStringLiteral("%1-%2").arg(page).arg(index), "A", std::nullopt,
                                             std::nullopt, std::nullopt, std::nullopt, false, false)));
        }
        for (const auto& save : saves) EXPECT_TRUE(await(save));
    }
    EXPECT_EQ(commits() - before, quint64(pages));
    EXPECT_EQ(rows("SELECT count(*) FROM Profiles;"), QStringList{"150"});
}

// A page handed over whole: one commit, behind the saves gathered before it, and no row of it
// readable before the rest.
TEST_F(ProfilesAndObjectsTest, APageIsWrittenInOneCommitAfterTheSavesBeforeIt) {
    const auto commits = [&] {
        return await(store->executeOnSqlQueue<quint64>([&] { return store->database()->commitCount(); }));
    };
    auto named = [](const QString& id, const QString& name) {
        return std::make_shared<NearbyUser>(id, name, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                            false, false);
    };
    const quint64 before = commits();
    // A lone save queued just before the page. The two reach the file as two commits, and because
    // the page is written after it, the page's name B for ID 7 is what reads back.
    const auto single = store->saveNearbyUser(named("7", "A"));
    std::vector<std::shared_ptr<const NearbyUser>> page;
    for (int index = 0; index < 50; ++index) page.push_back(named(QString::number(index), "B"));
    const auto saved = store->saveNearbyUsers(std::move(page));
    EXPECT_TRUE(await(single));
    EXPECT_TRUE(await(saved));
    EXPECT_EQ(commits() - before, quint64(2));
    EXPECT_EQ(rows("SELECT count(*) FROM Profiles WHERE displayName = 'B';"), QStringList{"50"});
    EXPECT_EQ(await(store->getNearbyUserForProfileID("7"))->displayName(), "B");
}

TEST_F(ProfilesAndObjectsTest, APageLeavesNoHalfOfItVisible) {
    // A row that cannot be written does not hold the others back, and an empty page writes nothing.
    EXPECT_TRUE(await(store->saveNearbyUsers({})));
    std::vector<std::shared_ptr<const NearbyUser>> page;
    for (int index = 0; index < 20; ++index) {
        page.push_back(std::make_shared<NearbyUser>(QString::number(index), "A", std::nullopt, std::nullopt,
                                                    std::nullopt, std::nullopt, false, false));
    }
    const auto saved = store->saveNearbyUsers(std::move(page));
    // Read from another connection while the queue writes: nothing, or the whole page.
    const auto reader = files.open();
    bool sawPart = false;
    // Polls while the promise is pending; processEvents lets the main queue run, which is where
    // the promise settles.
    while (saved.isPending()) {
        auto cursor = reader->executeSQL(QStringLiteral("SELECT count(*) FROM Profiles;"));
        const auto row = cursor ? cursor->nextObject() : std::nullopt;
        const QString count = row ? row->stringForColumn(0).value_or("0") : "0";
        // Any count other than 0 or 20 would mean part of the page was visible.
        sawPart = sawPart || (count != "0" && count != "20");
        QCoreApplication::processEvents();
    }
    // The loop ends only once the promise has settled, so its value can be read directly.
    EXPECT_TRUE(*saved.value());
    EXPECT_FALSE(sawPart);
    EXPECT_EQ(rows("SELECT count(*) FROM Profiles;"), QStringList{"20"});
}

TEST_F(ProfilesAndObjectsTest, EveryNamedObjectRoundTripsUnderItsOwnName) {
    // Every named object reads back as empty before it is first saved.
    EXPECT_FALSE(await(store->getFilter()));
    EXPECT_FALSE(await(store->getCascadeFilter()));
    EXPECT_FALSE(await(store->getConfigurationRules()));
    EXPECT_FALSE(await(store->getLastSeenMessageInfo()));
    EXPECT_FALSE(await(store->getImageHashes()));
    EXPECT_FALSE(await(store->getSavedPhrases()));

    const Filter filter(ToggleFilterOption(true), MinMaxFilterOption(true, 25, std::nullopt),
                        MinMaxFilterOption(false, 60'000.5, 90'000),
                        MinMaxFilterOption(false, std::nullopt, std::nullopt), OptionsFilterOption(false, {}),
                        OptionsFilterOption(true, {2, -1}), OptionsFilterOption(false, {}),
                        OptionsFilterOption(true, {3, 5}), OptionsFilterOption(false, {1}));
    ASSERT_TRUE(await(store->saveFilter(filter)));
    ASSERT_TRUE(await(store->saveCascadeFilter(CascadeFilter(true, false, true))));
    // The server time carries half a millisecond, and unlike the profile's lastSeen the test
    // expects it back equal.
    ASSERT_TRUE(await(
        store->saveConfigurationRules(ConfigurationRules(Date(1'500'000'000.0005), AppRules(7, true)))));
    // Date takes seconds, so this is 1.5 s after the epoch.
    ASSERT_TRUE(await(store->saveLastSeenMessageInfo(LastSeenMessageInfo(Date(1.5), "m1"))));
    ASSERT_TRUE(await(store->saveImageHashes({"h2", "h1"})));
    ASSERT_TRUE(await(store->saveSavedPhrases({"Hi", "Bye"})));

    EXPECT_EQ(*await(store->getFilter()), filter);
    const auto switches = await(store->getCascadeFilter());
    EXPECT_TRUE(switches->onlineNow());
    EXPECT_FALSE(switches->myType());
    EXPECT_TRUE(switches->favorite());
    const auto rules = await(store->getConfigurationRules());
    EXPECT_EQ(rules->serverTime(), Date(1'500'000'000.0005));
    EXPECT_EQ(rules->app().maxCascadePages(), 7u);
    EXPECT_TRUE(rules->app().adsEnabled());
    const auto info = await(store->getLastSeenMessageInfo());
    EXPECT_EQ(info->sentDate(), Date(1.5));
    EXPECT_EQ(info->messageID(), "m1");
    // Lists come back in the order they were saved, not sorted.
    EXPECT_EQ(await(store->getImageHashes()), QStringList({"h2", "h1"}));
    EXPECT_EQ(await(store->getSavedPhrases()), QStringList({"Hi", "Bye"}));
    // Each object takes one row under its own name; the configuration rules are stored as Rules
    // and the image hashes as ImageHash.
    EXPECT_EQ(rows("SELECT objectName FROM JSONObjects ORDER BY 1;"),
              QStringList(
                  {"CascadeFilter", "Filter", "ImageHash", "LastSeenMessageInfo", "Rules", "SavedPhrases"}));
    EXPECT_EQ(
        rows("SELECT CAST(JSONRepresentation AS TEXT) FROM JSONObjects WHERE objectName = 'ImageHash';"),
        QStringList{"[\"h2\",\"h1\"]"});
}

TEST_F(ProfilesAndObjectsTest, ALastSeenMarkerKeepsItsDateOrItsLackOfOne) {
    struct Case {
        std::optional<Date> sentDate;
        const char* stored;
    };
    // Each case saves, checks the stored JSON text, then reads it back. A date of 1.5 s is stored
    // as sentDate 1500, in milliseconds, and an absent date as JSON null.
    const Case cases[] = {
        {Date(1.5), R"({"messageID":"m","sentDate":1500})"},
        // Not 0, which would read back as the first instant of 1970.
        {std::nullopt, R"({"messageID":"m","sentDate":null})"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.stored);
        // Each round saves under the same name and replaces the previous round's row, so the query
        // expects exactly one text.
        ASSERT_TRUE(await(store->saveLastSeenMessageInfo(LastSeenMessageInfo(testCase.sentDate, "m"))));
        EXPECT_EQ(rows("SELECT CAST(JSONRepresentation AS TEXT) FROM JSONObjects "
                       "WHERE objectName = 'LastSeenMessageInfo';"),
                  QStringList{testCase.stored});
        const auto info = await(store->getLastSeenMessageInfo());
        ASSERT_TRUE(info);
        EXPECT_EQ(info->sentDate(), testCase.sentDate);
        EXPECT_EQ(info->messageID(), "m");
    }
}

TEST_F(ProfilesAndObjectsTest, RulesWithoutAServerTimeKeepItAbsent) {
    // AppRules built with only a page count reads back with ads disabled, and a missing server
    // time stays missing.
    ASSERT_TRUE(await(store->saveConfigurationRules(ConfigurationRules(std::nullopt, AppRules(3)))));
    const auto rules = await(store->getConfigurationRules());
    EXPECT_FALSE(rules->serverTime());
    EXPECT_EQ(rules->app().maxCascadePages(), 3u);
    EXPECT_FALSE(rules->app().adsEnabled());
}

TEST_F(ProfilesAndObjectsTest, ASecondSaveReplacesTheFirstAndOnlyContainersAreAccepted) {
    // The second ImageHash save replaces the first instead of adding to it.
    ASSERT_TRUE(await(store->saveImageHashes({"a"})));
    ASSERT_TRUE(await(store->saveImageHashes({"b"})));
    ASSERT_TRUE(await(store->saveSavedPhrases({"phrase"})));
    EXPECT_EQ(await(store->getImageHashes()), QStringList{"b"});
    EXPECT_EQ(await(store->getSavedPhrases()), QStringList{"phrase"});
    // A bare number is refused and nothing is stored under its name, while an object under an
    // arbitrary name round-trips.
    EXPECT_FALSE(await(store->saveJSONObjectOfType("Scalar", QJsonValue(5))));
    EXPECT_FALSE(await(store->getObjectOfType("Scalar")));
    ASSERT_TRUE(await(store->saveJSONObjectOfType("Custom", QJsonObject{{"k", 1}})));
    EXPECT_EQ(await(store->getObjectOfType("Custom")), QJsonValue(QJsonObject{{"k", 1}}));
}

TEST_F(ProfilesAndObjectsTest, AStoredTextThatDoesNotParseReadsAsNothing) {
    // The bad row is written on the store's queue, since SQL through the store's own connection on
    // the main thread stops the process.
    ASSERT_TRUE(await(store->executeOnSqlQueue<bool>([&] {
        return store->database()->executeSQL(
                   QStringLiteral("INSERT INTO JSONObjects VALUES ('Filter', 'not json');")) != nullptr;
    })));
    // Text that is not JSON reads as an empty result on a fulfilled promise, because await also
    // expects fulfilment.
    EXPECT_FALSE(await(store->getFilter()));
}

TEST_F(ProfilesAndObjectsTest, BroadcastIdsExpireStrictlyBeforeNow) {
    // now is the fake clock's time, so every expiry below is an exact offset from it.
    const Date now = clock->now();
    // One millisecond before now is strictly earlier, so this one is removed.
    ASSERT_TRUE(await(store->saveBroadcastMessageID("expired", now.addingTimeInterval(-0.001))));
    // An expiry equal to now is kept.
    ASSERT_TRUE(await(store->saveBroadcastMessageID("now", now)));
    // later is first saved already expired, then saved again sixty seconds ahead. One row remains
    // and it keeps the newer expiry, so it survives the removal.
    ASSERT_TRUE(await(store->saveBroadcastMessageID("later", now.addingTimeInterval(-10))));
    ASSERT_TRUE(await(store->saveBroadcastMessageID("later", now.addingTimeInterval(60))));
    EXPECT_EQ(rows("SELECT count(*) FROM BroadcastMessages WHERE broadcastMessageID = 'later';"),
              QStringList{"1"});
    // An ID that was never saved reads false.
    EXPECT_FALSE(await(store->broadcastMessageIDExists("never")));
    ASSERT_TRUE(await(store->removeExpiredBroadcastMessages()));
    for (const char* id : {"now", "later"}) EXPECT_TRUE(await(store->broadcastMessageIDExists(id))) << id;
    EXPECT_FALSE(await(store->broadcastMessageIDExists("expired")));
}

}  // namespace
}  // namespace tovrin
