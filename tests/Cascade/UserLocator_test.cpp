/*
 * Tests UserLocator by driving a scripted location manager, fake timers and a notification center
 * by hand. Callers share one pending promise. Each delivery is judged by its last fix's horizontal
 * accuracy, which must lie from 0 to 100 inclusive. Permission answers and platform failures
 * settle or reject the promise, and a fake RequestTimeLimit timer bounds the wait. Table-driven
 * cases build a fresh manager and locator each time, so counters such as starts and
 * authorizationRequests begin at zero. The last test runs over the real SystemLocationManager,
 * configured through a bundle info map.
 */
#include "Cascade/UserLocator.h"

#include <gtest/gtest.h>

#include "fixtures/location/LocationTestDoubles.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/system/SystemLocationManager.h"
#include "support/FakeTimerFactory.h"
#include "support/TestSupport.h"

namespace tovrin {
namespace {

using ScriptedLocationManager = test::PlayedLocationManager;

// Sets the named variable to "1" for the object's lifetime and unsets it on destruction. Only the
// pointer is stored, so the name must outlive the object.
class ScopedEnvironmentVariable {
public:
    explicit ScopedEnvironmentVariable(const char* name) : name_(name) { qputenv(name_, "1"); }
    ~ScopedEnvironmentVariable() { qunsetenv(name_); }

private:
    const char* name_;
};

class UserLocatorTest : public testing::Test {
protected:
    std::shared_ptr<ScriptedLocationManager> manager = std::make_shared<ScriptedLocationManager>();
    std::shared_ptr<test::FakeTimerFactory> timers = std::make_shared<test::FakeTimerFactory>();
    std::shared_ptr<NotificationCenter> center = std::make_shared<NotificationCenter>();
    // Declared after the three doubles because members are initialised in declaration order and
    // the locator is handed them in its constructor.
    UserLocator locator{manager, center, timers};

    // Returns the rejection code after checking that the error is in UserLocatorErrorDomain with
    // an empty userInfo. A promise that was not rejected records a failure and yields -1, which no
    // expected code equals, so the caller's comparison fails as well.
    static qint64 codeOf(const Promise<Location>& promise) {
        EXPECT_TRUE(promise.isRejected());
        if (!promise.isRejected()) return -1;
        EXPECT_EQ(promise.error()->domain(), UserLocatorErrorDomain);
        EXPECT_TRUE(promise.error()->userInfo().isEmpty());
        return promise.error()->code();
    }
};

TEST_F(UserLocatorTest, CallersDuringOneRequestShareItAndALaterCallStartsAnother) {
    Promise<Location> first = locator.getUserLocation();
    Promise<Location> second = locator.getUserLocation();
    // The second call joins the first request, so the manager starts once. The fixture manager's
    // default status does not prompt for permission.
    EXPECT_EQ(manager->starts, 1);
    EXPECT_EQ(manager->authorizationRequests, 0);
    EXPECT_TRUE(locator.hasOngoingPromise());

    std::vector<Location> received;
    first.then([&](const Location& location) { received.push_back(location); });
    second.then([&](const Location& location) { received.push_back(location); });
    // One fix of 30 m lies within the 0 to 100 range, so both promises resolve with it, it is
    // stored and updates stop.
    manager->deliver(30);
    // The then-callbacks run later, so the test spins the loop until both have fired instead of
    // checking straight after deliver.
    EXPECT_TRUE(test::runUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received[0], ScriptedLocationManager::fix(30));
    EXPECT_EQ(received[1], ScriptedLocationManager::fix(30));
    EXPECT_EQ(locator.mostRecentLocation(), ScriptedLocationManager::fix(30));
    EXPECT_FALSE(manager->updating);
    EXPECT_FALSE(locator.hasOngoingPromise());

    // The next caller waits for a new fix rather than taking the last one.
    Promise<Location> later = locator.getUserLocation();
    // Draining the main queue first means any queued work that answered from the stored 30 m fix
    // would already have run; the promise staying pending shows a new request was started instead.
    test::drainMainQueue();
    EXPECT_TRUE(later.isPending());
    EXPECT_EQ(manager->starts, 2);
    manager->deliver(40);
    EXPECT_EQ(later.value(), ScriptedLocationManager::fix(40));
}

TEST_F(UserLocatorTest, OnlyAFixBetweenZeroAndAHundredMetresIsAccepted) {
    struct Case {
        const char* name;
        std::vector<std::vector<double>> deliveries;  // accuracies, each delivery's last one counts
        std::optional<double> resolvedWith;
    };
    // Worked cases: 100 passes but 100.1 does not, 0 passes, and a negative accuracy never passes.
    // In {10, 250} only 250 is judged, so the request stays open even though 10 would have passed.
    const Case cases[] = {
        {"a coarse fix, then one at the limit", {{250}, {100}}, 100},
        {"exactly 100 m", {{100.0}}, 100.0},
        {"just beyond", {{100.1}}, std::nullopt},
        {"zero", {{0}}, 0},
        {"negative marks an invalid fix", {{-1}}, std::nullopt},
        {"an invalid fix, then a good one", {{-5}, {50}}, 50},
        {"only the last of a delivery counts", {{10, 250}}, std::nullopt},
        {"the last of a delivery is good", {{250, 10}}, 10},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A fresh manager and locator per case keep one case's stored fix and updating state out
        // of the next; the center and timers come from the fixture.
        auto scripted = std::make_shared<ScriptedLocationManager>();
        UserLocator fresh(scripted, center, timers);
        Promise<Location> promise = fresh.getUserLocation();
        for (const auto& accuracies : testCase.deliveries) {
            std::vector<Location> locations;
            for (double accuracy : accuracies) locations.push_back(ScriptedLocationManager::fix(accuracy));
            scripted->deliver(locations);
        }
        if (testCase.resolvedWith) {
            EXPECT_EQ(promise.value(), ScriptedLocationManager::fix(*testCase.resolvedWith));
            EXPECT_EQ(fresh.mostRecentLocation(), ScriptedLocationManager::fix(*testCase.resolvedWith));
            EXPECT_FALSE(scripted->updating);
        } else {
            // An unaccepted case leaves the promise pending, nothing stored and the manager still
            // updating.
            EXPECT_TRUE(promise.isPending());
            EXPECT_EQ(fresh.mostRecentLocation(), std::nullopt);
            EXPECT_TRUE(scripted->updating);
        }
    }
}

TEST_F(UserLocatorTest, TheFirstRequestAsksForPermissionAndTheAnswerDecides) {
    struct Case {
        const char* name;
        LocationAuthorizationStatus answer;
        bool resolves;
    };
    const Case cases[] = {
        {"allowed", LocationAuthorizationStatus::AuthorizedWhenInUse, true},
        {"refused", LocationAuthorizationStatus::Denied, false},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto scripted = std::make_shared<ScriptedLocationManager>();
        // NotDetermined makes the first request ask for permission once and hold off starting
        // updates until the answer arrives.
        scripted->status = LocationAuthorizationStatus::NotDetermined;
        // Each case has its own timers, so hasTimerWithInterval sees only this locator's bound.
        auto fakeTimers = std::make_shared<test::FakeTimerFactory>();
        UserLocator fresh(scripted, center, fakeTimers);
        Promise<Location> promise = fresh.getUserLocation();
        EXPECT_EQ(scripted->authorizationRequests, 1);
        EXPECT_EQ(scripted->starts, 0);
        // The bound on the wait does not count the member's time over the prompt.
        EXPECT_FALSE(fakeTimers->hasTimerWithInterval(UserLocator::RequestTimeLimit));

        // Allowing starts updates and only then schedules the RequestTimeLimit timer. Refusing
        // rejects with PermissionDenied and clears the ongoing promise.
        scripted->answer(testCase.answer);
        if (testCase.resolves) {
            EXPECT_EQ(scripted->starts, 1);
            EXPECT_TRUE(fakeTimers->hasTimerWithInterval(UserLocator::RequestTimeLimit));
            scripted->deliver(20);
            EXPECT_EQ(promise.value(), ScriptedLocationManager::fix(20));
        } else {
            EXPECT_EQ(codeOf(promise), UserLocatorErrorPermissionDenied);
            EXPECT_FALSE(fresh.hasOngoingPromise());
        }
    }
}

TEST_F(UserLocatorTest, PermissionGrantedWithNoRequestRunningOnlyRefreshesTheLastFix) {
    // An authorization answer with no request running still starts updates once but schedules no
    // timer. The 15 m fix is stored and updates stop.
    manager->answer(LocationAuthorizationStatus::AuthorizedWhenInUse);
    EXPECT_EQ(manager->starts, 1);
    EXPECT_TRUE(timers->scheduledTimers().empty());
    manager->deliver(15);
    EXPECT_EQ(locator.mostRecentLocation(), ScriptedLocationManager::fix(15));
    EXPECT_FALSE(manager->updating);
}

// The location taken away in the system's settings: a running request hears the refusal itself (as
// at the prompt); with none running, whoever shows what an earlier position found is told.
TEST_F(UserLocatorTest, ALossOfThePermissionIsToldWhenNoRequestHearsIt) {
    int told = 0;
    // Counts notifications of this name observed for this locator.
    const NotificationToken observation = center->addObserver(UserLocatorDidLosePermissionNotification,
                                                              &locator, [&](const Notification&) { ++told; });
    Promise<Location> running = locator.getUserLocation();
    // The running request hears the refusal as its rejection, so no notification is posted.
    manager->answer(LocationAuthorizationStatus::Denied);
    EXPECT_EQ(codeOf(running), UserLocatorErrorPermissionDenied);
    EXPECT_EQ(told, 0);

    // Re-granting with no request running starts a refresh that the 15 m fix ends. The next
    // refusal has no request to hear it, so exactly one notification is posted.
    manager->answer(LocationAuthorizationStatus::AuthorizedWhenInUse);
    manager->deliver(15);
    manager->answer(LocationAuthorizationStatus::Denied);
    EXPECT_EQ(told, 1);
}

TEST_F(UserLocatorTest, FailuresMapToTheLocatorsCodesAndStopTheUpdates) {
    struct Case {
        const char* name;
        LocationAuthorizationStatus status;
        Error failure;
        qint64 code;
    };
    // Mapping: LocationErrorDenied becomes PermissionDenied whether the status is Denied or
    // Restricted. Unknown location and network errors become LocationFailure, and an error from
    // any other domain becomes Other.
    const Case cases[] = {
        {"already denied", LocationAuthorizationStatus::Denied,
         Error(LocationErrorDomain, LocationErrorDenied), UserLocatorErrorPermissionDenied},
        {"restricted", LocationAuthorizationStatus::Restricted,
         Error(LocationErrorDomain, LocationErrorDenied), UserLocatorErrorPermissionDenied},
        {"location unknown", LocationAuthorizationStatus::AuthorizedWhenInUse,
         Error(LocationErrorDomain, LocationErrorLocationUnknown), UserLocatorErrorLocationFailure},
        {"network", LocationAuthorizationStatus::AuthorizedWhenInUse,
         Error(LocationErrorDomain, LocationErrorNetwork), UserLocatorErrorLocationFailure},
        {"another domain", LocationAuthorizationStatus::AuthorizedWhenInUse, Error("SomeOtherDomain", 1),
         UserLocatorErrorOther},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto scripted = std::make_shared<ScriptedLocationManager>();
        scripted->status = testCase.status;
        UserLocator fresh(scripted, center, timers);
        Promise<Location> promise = fresh.getUserLocation();
        // Whatever the status, the platform is asked to start and answers with its failure.
        EXPECT_EQ(scripted->starts, 1);
        EXPECT_EQ(scripted->authorizationRequests, 0);
        // After the failure the updates stop and no promise remains ongoing.
        scripted->fail(testCase.failure);
        EXPECT_EQ(codeOf(promise), testCase.code);
        EXPECT_FALSE(scripted->updating);
        EXPECT_FALSE(fresh.hasOngoingPromise());
    }
}

TEST_F(UserLocatorTest, ADebugLocationAnswersAtOnceUntilCleared) {
    const Location debug{Coordinate{40.7128, -74.006}, 65, Date(1'600'000'000)};
    // While a debug location is set, requests resolve with it at once. The manager is never
    // started, and the debug value is not stored as the most recent location.
    locator.setDebugUserLocation(debug);
    EXPECT_EQ(locator.debugUserLocation(), debug);
    Promise<Location> promise = locator.getUserLocation();
    EXPECT_EQ(promise.value(), debug);
    EXPECT_EQ(manager->starts, 0);
    EXPECT_EQ(locator.mostRecentLocation(), std::nullopt);

    // Clearing it with nullopt sends the next request to the manager again.
    locator.setDebugUserLocation(std::nullopt);
    EXPECT_EQ(locator.debugUserLocation(), std::nullopt);
    Promise<Location> real = locator.getUserLocation();
    EXPECT_TRUE(real.isPending());
    EXPECT_EQ(manager->starts, 1);
}

TEST_F(UserLocatorTest, ARequestUnderWayWhenADebugLocationIsSetEndsWithTheRealFix) {
    Promise<Location> real = locator.getUserLocation();
    const Location debug{Coordinate{1, 2}, 5, Date(1'600'000'000)};
    // The request started before the debug location keeps running. A new caller gets the debug
    // value at once instead of joining it, and the earlier promise still ends with the real 25 m
    // fix, which is stored.
    locator.setDebugUserLocation(debug);
    EXPECT_EQ(locator.getUserLocation().value(), debug);
    manager->deliver(25);
    EXPECT_EQ(real.value(), ScriptedLocationManager::fix(25));
    EXPECT_EQ(locator.mostRecentLocation(), ScriptedLocationManager::fix(25));
}

TEST_F(UserLocatorTest, ThirtySecondsAfterUpdatesStartTheRequestSettlesWithTheBestValidFixOrFails) {
    struct Case {
        const char* name;
        std::vector<double> accuracies;
        std::optional<double> resolvedWith;
    };
    // With 900, 180, -1 and 400 nothing passes the 100 m test, so the promise waits for the timer.
    // At the timeout the smallest non-negative accuracy, 180, is chosen and the invalid -1 is
    // skipped. With no fix, or only negative ones, the request fails with LocationFailure.
    const Case cases[] = {
        {"coarse fixes: the most accurate", {900, 180, -1, 400}, 180},
        {"no fix at all", {}, std::nullopt},
        {"only invalid fixes", {-1, -20}, std::nullopt},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto scripted = std::make_shared<ScriptedLocationManager>();
        auto fakeTimers = std::make_shared<test::FakeTimerFactory>();
        UserLocator fresh(scripted, center, fakeTimers);
        Promise<Location> promise = fresh.getUserLocation();
        for (double accuracy : testCase.accuracies) scripted->deliver(accuracy);
        EXPECT_TRUE(promise.isPending());

        // Exactly one timer of that interval exists for the request; the call returns how many it
        // fired.
        EXPECT_EQ(fakeTimers->fireTimersWithInterval(UserLocator::RequestTimeLimit), 1);
        if (testCase.resolvedWith)
            EXPECT_EQ(promise.value(), ScriptedLocationManager::fix(*testCase.resolvedWith));
        else
            EXPECT_EQ(codeOf(promise), UserLocatorErrorLocationFailure);
        EXPECT_FALSE(scripted->updating);
        // A fix that never passed the test is not the last accepted one.
        EXPECT_EQ(fresh.mostRecentLocation(), std::nullopt);

        // The next request starts over, with a bound of its own and no memory of the old fixes.
        Promise<Location> next = fresh.getUserLocation();
        // The second request starts the manager again and fires its own timer. Having no fixes of
        // its own, it fails even in the case where the first request settled on 180.
        EXPECT_EQ(scripted->starts, 2);
        EXPECT_EQ(fakeTimers->fireTimersWithInterval(UserLocator::RequestTimeLimit), 1);
        EXPECT_EQ(codeOf(next), UserLocatorErrorLocationFailure);
    }
}

TEST_F(UserLocatorTest, ASettledRequestCancelsItsBound) {
    Promise<Location> promise = locator.getUserLocation();
    // The 200 m fix is ignored and the 60 m one resolves the request, which removes its pending
    // time-limit timer.
    manager->deliver(200);
    manager->deliver(60);
    EXPECT_EQ(promise.value(), ScriptedLocationManager::fix(60));
    EXPECT_FALSE(timers->hasTimerWithInterval(UserLocator::RequestTimeLimit));
}

TEST_F(UserLocatorTest, UnderAutomationThePermissionIsAskedForAfterATimerNotABlockedThread) {
    // With the automation variable set, a NotDetermined status delays the permission prompt until
    // an AutomationWait timer fires.
    ScopedEnvironmentVariable automation(UserLocator::AutomationWaitVariable);
    manager->status = LocationAuthorizationStatus::NotDetermined;
    Promise<Location> promise = locator.getUserLocation();
    EXPECT_EQ(manager->authorizationRequests, 0);
    // Callers meanwhile join the same request and ask nothing more.
    EXPECT_EQ(locator.getUserLocation().isPending(), true);
    // Firing the single AutomationWait timer makes the one authorization request; answering and
    // delivering a 5 m fix then resolve the first promise.
    EXPECT_EQ(timers->fireTimersWithInterval(UserLocator::AutomationWait), 1);
    EXPECT_EQ(manager->authorizationRequests, 1);
    manager->answer(LocationAuthorizationStatus::AuthorizedWhenInUse);
    manager->deliver(5);
    EXPECT_EQ(promise.value(), ScriptedLocationManager::fix(5));
}

// Over this machine's location manager, with a permission already given unless the case says otherwise.
TEST(UserLocatorOverTheSystemManager, TheConfiguredSourceAnswersOrTheRequestFailsWithCode2) {
    struct Case {
        const char* name;
        QVariantMap info;
        std::optional<Location> expected;  // the timestamp is not compared
    };
    // Two sources resolve: the replayed NMEA file at 12 m and the fixed position at 10 m. No
    // source, or an authorization value of 0, rejects instead.
    const Case cases[] = {
        {"a replayed file: its first fix is too coarse, the next one is taken",
         {{SystemLocationManager::NMEAReplayFileInfoKey, test::locationFixture("berlin-replay.nmea")}},
         Location{Coordinate{52.52, 13.405}, 12, Date()}},
        {"a fixed position",
         {{SystemLocationManager::FixedLocationInfoKey,
           QVariantMap{{"latitude", 48.8566}, {"longitude", 2.3522}}}},
         Location{Coordinate{48.8566, 2.3522}, 10, Date()}},
        {"no source", {}, std::nullopt},
        {"no window to ask for the permission in",
         {{SystemLocationManager::AuthorizationInfoKey, 0}},
         std::nullopt},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Gives each case its own home directory, so the defaults file starts empty every time.
        test::TemporaryHome home;
        QVariantMap info = testCase.info;
        // Cases that set no authorization key get 4, the value the comment above treats as a
        // permission already given.
        if (!info.contains(SystemLocationManager::AuthorizationInfoKey))
            info.insert(SystemLocationManager::AuthorizationInfoKey, 4);
        auto prompter = std::make_shared<test::ScriptedLocationPrompter>();
        prompter->answerAtOnce = std::optional<bool>();
        auto manager = std::make_shared<SystemLocationManager>(
            std::make_shared<UserDefaults>(home.path() + "/defaults.ini"), std::make_shared<Bundle>(info),
            prompter, [](QObject*) { return nullptr; });
        UserLocator locator(manager, std::make_shared<NotificationCenter>(),
                            std::make_shared<test::FakeTimerFactory>());
        Promise<Location> promise = locator.getUserLocation();
        // An ASSERT failure returns from the whole test body, so the remaining cases would not
        // run.
        ASSERT_TRUE(test::waitFor(promise));
        if (testCase.expected) {
            ASSERT_TRUE(promise.isFulfilled());
            EXPECT_NEAR(promise.value()->coordinate.latitude, testCase.expected->coordinate.latitude, 1e-9);
            EXPECT_NEAR(promise.value()->coordinate.longitude, testCase.expected->coordinate.longitude, 1e-9);
            // The coordinates may differ by up to 1e-9, but the accuracy must match exactly.
            EXPECT_DOUBLE_EQ(promise.value()->horizontalAccuracy, testCase.expected->horizontalAccuracy);
        } else {
            ASSERT_TRUE(promise.isRejected());
            // Each failing case rejects with LocationFailure in the locator's domain, compared as
            // a whole Error.
            EXPECT_EQ(*promise.error(), Error(UserLocatorErrorDomain, UserLocatorErrorLocationFailure));
        }
        // Whether the case ended in success or failure, the manager must have stopped updating.
        EXPECT_FALSE(manager->isUpdatingLocation());
    }
}

}  // namespace
}  // namespace tovrin
