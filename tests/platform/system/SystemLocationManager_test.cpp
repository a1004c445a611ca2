/*
 * Tests SystemLocationManager wired to UserDefaults in a temporary home, a Bundle info map, a
 * scripted prompter and a recording delegate. The authorization status comes from the stored
 * answer first, then from the info preset, and otherwise is NotDetermined. A prompt's answer is
 * stored and reported to the delegate only after the main queue drains. Positions come only from
 * info entries, either a fixed position or an NMEA replay file, because the factory passed last
 * returns nullptr. Failures and deliveries after a start always arrive on a later main-queue turn,
 * never during the call.
 */
#include "platform/system/SystemLocationManager.h"

#include <gtest/gtest.h>

#include "fixtures/location/LocationTestDoubles.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/system/SystemSettings.h"
#include "support/TestSupport.h"

namespace tovrin {
namespace {

using Status = LocationAuthorizationStatus;

class SystemLocationManagerTest : public testing::Test {
protected:
    test::TemporaryHome home;
    // Every manager in a test shares this defaults file, which lets a later manager read what an
    // earlier one stored.
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(home.path() + "/defaults.ini");
    std::shared_ptr<test::ScriptedLocationPrompter> prompter =
        std::make_shared<test::ScriptedLocationPrompter>();
    std::shared_ptr<test::RecordingLocationDelegate> delegate =
        std::make_shared<test::RecordingLocationDelegate>();

    // This machine's own positioning is never asked: a test has no source unless it names one.
    std::shared_ptr<SystemLocationManager> makeManager(const QVariantMap& info) {
        // All managers report to the one shared delegate, which is why the loops reset it with an
        // assignment before each case.
        auto manager = std::make_shared<SystemLocationManager>(defaults, std::make_shared<Bundle>(info),
                                                               prompter, [](QObject*) { return nullptr; });
        manager->setDelegate(delegate);
        return manager;
    }
    static QVariantMap allowed(QVariantMap info = {}) {
        // 4 reads as AuthorizedWhenInUse, as the first test shows; it replaces any status already
        // present in info.
        info.insert(SystemLocationManager::AuthorizationInfoKey, 4);
        return info;
    }
};

TEST_F(SystemLocationManagerTest, TheStatusIsTheStoredAnswerElseThePresetElseUndetermined) {
    struct Case {
        const char* name;
        QVariant stored;
        QVariant preset;
        Status status;
    };
    // Text such as "2" is parsed into Denied. 3 is not a valid status and falls back to
    // NotDetermined. A stored 2 beats a preset 4.
    const Case cases[] = {
        {"nothing", {}, {}, Status::NotDetermined},
        {"preset allowed", {}, 4, Status::AuthorizedWhenInUse},
        {"preset restricted", {}, 1, Status::Restricted},
        {"preset as text", {}, "2", Status::Denied},
        {"preset not a status", {}, 3, Status::NotDetermined},
        {"stored answer wins over the preset", 2, 4, Status::Denied},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each iteration writes its stored value, which is an empty QVariant in every case but the
        // last.
        defaults->setObject(testCase.stored, SystemLocationManager::AuthorizationStatusDefaultsKey);
        QVariantMap info;
        if (testCase.preset.isValid())
            info.insert(SystemLocationManager::AuthorizationInfoKey, testCase.preset);
        EXPECT_EQ(makeManager(info)->authorizationStatus(), testCase.status);
    }
}

TEST_F(SystemLocationManagerTest, TheMembersAnswerIsStoredAndToldLater) {
    struct Case {
        const char* name;
        std::optional<bool> answer;
        Status status;
    };
    const Case cases[] = {
        {"allowed", true, Status::AuthorizedWhenInUse},
        {"refused", false, Status::Denied},
        {"no window to ask in", std::nullopt, Status::NotDetermined},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The stored answer, the delegate and the question count are all reset, so each case
        // starts unasked.
        defaults->removeObjectForKey(SystemLocationManager::AuthorizationStatusDefaultsKey);
        *delegate = test::RecordingLocationDelegate();
        prompter->questions = 0;
        auto manager = makeManager({});
        manager->requestWhenInUseAuthorization();
        // A second request while the first question is still open does not ask again.
        manager->requestWhenInUseAuthorization();  // one question at a time
        EXPECT_EQ(prompter->questions, 1);
        // Answers the open question. std::nullopt stands for having no window to ask in, and the
        // delegate stays silent until the main queue drains.
        prompter->pending(testCase.answer);
        EXPECT_TRUE(delegate->heardNothing());

        test::drainMainQueue();
        EXPECT_EQ(manager->authorizationStatus(), testCase.status);
        // Another manager (the next launch) reads the same answer and is not asked again.
        auto next = makeManager({});
        EXPECT_EQ(next->authorizationStatus(), testCase.status);
        // After a real answer, the delegate hears exactly one status change, and a new manager
        // does not prompt again. Without an answer, the status stays NotDetermined and the
        // delegate gets a single LocationErrorLocationUnknown failure instead of a status.
        if (testCase.answer) {
            EXPECT_EQ(delegate->statuses, std::vector<Status>{testCase.status});
            next->requestWhenInUseAuthorization();
            EXPECT_EQ(prompter->questions, 1);
        } else {
            EXPECT_TRUE(delegate->statuses.empty());
            EXPECT_EQ(delegate->failures,
                      std::vector<Error>{Error(LocationErrorDomain, LocationErrorLocationUnknown)});
        }
    }
}

TEST_F(SystemLocationManagerTest, UpdatesStartedBeforeTheAnswerBeginOnceAllowed) {
    auto manager = makeManager({{SystemLocationManager::FixedLocationInfoKey,
                                 QVariantMap{{"latitude", 52.52}, {"longitude", 13.405}}}});
    // Starting before permission is granted delivers nothing while the question is open. Once it
    // is allowed, updates begin without a second start.
    manager->startUpdatingLocation();
    manager->requestWhenInUseAuthorization();
    test::drainMainQueue();
    EXPECT_TRUE(delegate->locations.empty());
    prompter->pending(true);
    ASSERT_TRUE(test::runUntil([&] { return !delegate->locations.empty(); }));
    EXPECT_EQ(delegate->locations[0].coordinate, (Coordinate{52.52, 13.405}));
}

TEST_F(SystemLocationManagerTest, StartingWithoutPermissionOrWithoutASourceFailsLater) {
    struct Case {
        const char* name;
        QVariantMap info;
        qint64 code;
    };
    // Stored statuses 2 and 1 both fail as LocationErrorDenied. Being allowed without a source,
    // with a latitude of 95, without a longitude, or with a missing replay file all fail as
    // LocationErrorLocationUnknown.
    const Case cases[] = {
        {"denied", {{SystemLocationManager::AuthorizationInfoKey, 2}}, LocationErrorDenied},
        {"restricted", {{SystemLocationManager::AuthorizationInfoKey, 1}}, LocationErrorDenied},
        {"no source", allowed(), LocationErrorLocationUnknown},
        {"a fixed position off the map",
         allowed({{SystemLocationManager::FixedLocationInfoKey,
                   QVariantMap{{"latitude", 95}, {"longitude", 0}}}}),
         LocationErrorLocationUnknown},
        {"a fixed position without longitude",
         allowed({{SystemLocationManager::FixedLocationInfoKey, QVariantMap{{"latitude", 5}}}}),
         LocationErrorLocationUnknown},
        {"a replay file that is not there",
         allowed({{SystemLocationManager::NMEAReplayFileInfoKey, test::locationFixture("missing.nmea")}}),
         LocationErrorLocationUnknown},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        *delegate = test::RecordingLocationDelegate();
        auto manager = makeManager(testCase.info);
        manager->startUpdatingLocation();
        // The failure never arrives synchronously; it only appears after the main queue is
        // drained.
        EXPECT_TRUE(delegate->heardNothing());
        test::drainMainQueue();
        ASSERT_EQ(delegate->failures.size(), 1u);
        EXPECT_EQ(delegate->failures[0], Error(LocationErrorDomain, testCase.code));
        EXPECT_TRUE(delegate->locations.empty());
    }
}

TEST_F(SystemLocationManagerTest, AFixedPositionIsDeliveredAtEachStartWithItsAccuracy) {
    struct Case {
        const char* name;
        QVariantMap entry;
        Coordinate coordinate;
        double accuracy;
    };
    // Without an "accuracy" entry the accuracy is 10. Latitude and longitude given as text are
    // parsed as numbers.
    const Case cases[] = {
        {"default accuracy", {{"latitude", 52.52}, {"longitude", 13.405}}, {52.52, 13.405}, 10},
        {"its own accuracy",
         {{"latitude", -33.9}, {"longitude", 151.2}, {"accuracy", 350}},
         {-33.9, 151.2},
         350},
        {"numbers as text", {{"latitude", "1.5"}, {"longitude", "-2.25"}}, {1.5, -2.25}, 10},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        *delegate = test::RecordingLocationDelegate();
        auto manager = makeManager(allowed({{SystemLocationManager::FixedLocationInfoKey, testCase.entry}}));
        const Date before = Date::now();
        manager->startUpdatingLocation();
        EXPECT_TRUE(delegate->heardNothing());
        test::drainMainQueue();
        ASSERT_EQ(delegate->locations.size(), 1u);
        EXPECT_EQ(delegate->locations[0].coordinate, testCase.coordinate);
        EXPECT_EQ(delegate->locations[0].horizontalAccuracy, testCase.accuracy);
        // The timestamp is taken at delivery, no earlier than the start.
        EXPECT_GE(delegate->locations[0].timestamp, before);

        manager->stopUpdatingLocation();
        // Stopping and starting again delivers the fixed position a second time.
        manager->startUpdatingLocation();
        test::drainMainQueue();
        EXPECT_EQ(delegate->locations.size(), 2u);
    }
}

// The permission taken away in the system's settings ends the running updates but keeps them asked
// for; a start then is answered with the denied failure, as a first start would be.
TEST_F(SystemLocationManagerTest, AStartAfterThePermissionWasTakenAwayFailsAsDenied) {
    auto manager = makeManager(allowed({{SystemLocationManager::FixedLocationInfoKey,
                                         QVariantMap{{"latitude", 52.52}, {"longitude", 13.405}}}}));
    manager->startUpdatingLocation();
    ASSERT_TRUE(test::runUntil([&] { return !delegate->locations.empty(); }));
    // A separate SystemSettings writing the same defaults reaches the running manager. The manager
    // reports Denied as a status change, not as a failure.
    SystemSettings(defaults, std::make_shared<Bundle>(QVariantMap()))
        .setLocationAuthorizationStatus(Status::Denied);
    ASSERT_TRUE(test::runUntil([&] { return !delegate->statuses.empty(); }));
    EXPECT_EQ(delegate->statuses, std::vector<Status>{Status::Denied});
    EXPECT_TRUE(delegate->failures.empty());

    // A start now fails with LocationErrorDenied and delivers no second location.
    manager->startUpdatingLocation();
    ASSERT_TRUE(test::runUntil([&] { return !delegate->failures.empty(); }));
    EXPECT_EQ(delegate->failures, std::vector<Error>{Error(LocationErrorDomain, LocationErrorDenied)});
    EXPECT_EQ(delegate->locations.size(), 1u);
}

TEST_F(SystemLocationManagerTest, StoppedUpdatesDeliverNothingMore) {
    auto manager = makeManager(allowed({{SystemLocationManager::FixedLocationInfoKey,
                                         QVariantMap{{"latitude", 52.52}, {"longitude", 13.405}}}}));
    manager->startUpdatingLocation();
    // Stopping before the main queue drains cancels the delivery that start had scheduled.
    manager->stopUpdatingLocation();
    test::drainMainQueue();
    EXPECT_TRUE(delegate->heardNothing());
    EXPECT_FALSE(manager->isUpdatingLocation());
}

TEST_F(SystemLocationManagerTest, AReplayedNMEAFileGivesFixesWithAnAccuracy) {
    auto manager = makeManager(allowed(
        {{SystemLocationManager::NMEAReplayFileInfoKey, test::locationFixture("berlin-replay.nmea")}}));
    manager->startUpdatingLocation();
    // Waits until at least the first two fixes of the replay have been delivered.
    ASSERT_TRUE(test::runUntil([&] { return delegate->locations.size() >= 2; }));
    EXPECT_TRUE(delegate->failures.empty());
    const Location& coarse = delegate->locations[0];
    const Location& fine = delegate->locations[1];
    EXPECT_NEAR(coarse.coordinate.latitude, 52.52, 1e-9);
    EXPECT_NEAR(coarse.coordinate.longitude, 13.405, 1e-9);
    // Twice the dilution times the range error: a fix of 40 reads as 400 m, one of 1.2 as 12 m.
    EXPECT_DOUBLE_EQ(coarse.horizontalAccuracy, 400);
    EXPECT_DOUBLE_EQ(fine.horizontalAccuracy, 12);
    // The replay keeps the file's time of day, to the quarter second.
    EXPECT_NEAR(fine.timestamp.timeIntervalSinceDate(coarse.timestamp), 0.25, 1e-6);
    // Stops the replay before the manager is destroyed.
    manager->stopUpdatingLocation();
}

}  // namespace
}  // namespace tovrin
