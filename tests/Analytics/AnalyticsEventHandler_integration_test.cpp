/*
 * Builds the analytics event handler through the session test world's container, with recording
 * doubles bound in place of the marketing, collector and crash-kit services, and checks the
 * records that reach the collector. `start` has to run first in each test: it merges extra entries
 * into the bundle's information dictionary, rebinds the bundle and the three doubles, and only
 * then resolves the handler, so the handler is built over them. `deliveredRecord` waits on the
 * collector and drains the main queue before returning a record. A parametrized suite covers the
 * two ways of getting no position.
 */
#include "Analytics/AnalyticsEventHandler.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "Analytics/AnalyticsContext.h"
#include "Analytics/TovrinEvent.h"
#include "Authentication/SessionTestWorld.h"
#include "Cascade/UserLocator.h"
#include "Profile/ProfileService.h"
#include "fixtures/location/LocationTestDoubles.h"
#include "fixtures/outside/RecordingOutsideServices.h"
#include "platform/foundation/Bundle.h"
#include "platform/system/GeohashEncoder.h"
#include "platform/system/SystemLocationManager.h"
#include "support/TestSupport.h"

namespace tovrin {
namespace {

using test::ScriptedResponse;
using test::SessionTestWorld;

// The application's container over a loopback server, its analytics services recording.
class AnalyticsDeliveryTest : public testing::Test {
protected:
    // `info` joins the information dictionary before anything is built.
    void start(const QVariantMap& info = {}) {
        // The bundle is rebound before the handler is resolved; keys that appear in both maps take
        // the value from `info`.
        QVariantMap dictionary = world.injector.get<Bundle>()->infoDictionary();
        dictionary.insert(info);
        world.injector.bindInstance(std::make_shared<Bundle>(dictionary));
        world.injector.bindInstance<outside::MarketingAnalytics>(marketer);
        world.injector.bindInstance<outside::EventCollector>(collector);
        world.injector.bindInstance<outside::AnalyticsKit>(kit);
        // Resolved last, so the handler is built over the bindings above rather than over the
        // container's defaults.
        handler = world.injector.get<AnalyticsEventHandler>();
    }

    // `count` is one-based: `deliveredRecord(2)` waits for two records and returns `events[1]`. If
    // the wait times out, the expectation fails and an empty object comes back instead of indexing
    // past the end.
    QJsonObject deliveredRecord(size_t count) {
        EXPECT_TRUE(test::runUntil([&] { return collector->events.size() >= count; }));
        test::drainMainQueueUntilIdle();
        return collector->events.size() >= count ? collector->events[count - 1].event : QJsonObject();
    }

    // Returns a copy of `source` with the authorization key set. In these tests 4 goes with a
    // permission of "true" and 2 with "false".
    static QVariantMap located(const QVariantMap& source, int authorization = 4) {
        QVariantMap info = source;
        info.insert(SystemLocationManager::AuthorizationInfoKey, authorization);
        return info;
    }

    SessionTestWorld world;
    std::shared_ptr<test::RecordingMarketingAnalytics> marketer =
        std::make_shared<test::RecordingMarketingAnalytics>();
    std::shared_ptr<test::RecordingEventCollector> collector =
        std::make_shared<test::RecordingEventCollector>();
    std::shared_ptr<test::RecordingAnalyticsKit> kit = std::make_shared<test::RecordingAnalyticsKit>();
    std::shared_ptr<AnalyticsEventHandler> handler;
};

TEST_F(AnalyticsDeliveryTest, TheContainerMakesOneHandlerAtTheBottomOfTheOneContext) {
    start();
    EXPECT_EQ(world.injector.get<AnalyticsEventHandler>(), handler);
    EXPECT_EQ(world.injector.get<AnalyticsContext>(), AnalyticsContext::sharedAnalyticsContext());
    EXPECT_EQ(AnalyticsContext::sharedAnalyticsContext()->providerStack(),
              std::vector<AnalyticsProvider*>{handler.get()});

    // It is called twice, yet a single session call is recorded below, so the second call starts
    // no new session.
    handler->setupCollector();
    handler->setupCollector();
    EXPECT_EQ(collector->writeKey, kCollectorWriteKey);
    // The write key is checked against the constant and also by its length.
    EXPECT_EQ(collector->writeKey->size(), 45);
    EXPECT_EQ(collector->database, "t3_client_data_test");
    EXPECT_EQ(collector->sessionCalls, QStringList{"start app_opened"});
    EXPECT_TRUE(collector->appendsUniqueID);
    EXPECT_TRUE(collector->appendsDeviceModel);
}

TEST_F(AnalyticsDeliveryTest, TheDistanceSettingComesTypedFromTheMembersOwnProfile) {
    struct Case {
        const char* name;
        ScriptedResponse answer;
        QJsonValue expected;
    };
    const auto profiles = [](const QJsonArray& list) {
        return ScriptedResponse::json(200, QJsonDocument(QJsonObject{{"profiles", list}}).toJson());
    };
    // Each case routes its own answer for the member's profile and expects the typed flag, or null
    // when the answer has no flag, no profile or an error status.
    const Case cases[] = {
        {"shown", profiles({QJsonObject{{"profileId", 7}, {"showDistance", true}}}), QJsonValue(true)},
        {"hidden", profiles({QJsonObject{{"profileId", 7}, {"showDistance", false}}}), QJsonValue(false)},
        {"not said", profiles({QJsonObject{{"profileId", 7}}}), QJsonValue::Null},
        {"no profile in the answer", profiles({}), QJsonValue::Null},
        {"the service fails", ScriptedResponse::json(500, "{}"), QJsonValue::Null},
    };
    start();
    world.launchSignedIn("7");
    size_t delivered = 0;
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        world.route("GET /v3/profiles/7", testCase.answer);
        handler->setApplicationLaunchType(1);
        TOVRIN_EVENT(EVENT_app_opened);
        // `delivered` goes up by one per case, so each case reads the record its own event
        // produced: the first case reads record 1 and the fifth reads record 5.
        const QJsonObject record = deliveredRecord(++delivered);
        EXPECT_EQ(record["distance_setting_enabled"], testCase.expected);
        EXPECT_EQ(record["profile_id"], "7");
        EXPECT_EQ(record["launch_type"], "launch");
        // The member's own profile, asked for each event.
        EXPECT_EQ(world.requestsTo("GET /v3/profiles/7").size(), qsizetype(delivered));
    }
    // After the last case, the failing service, the marketing call also carries a null rather than
    // dropping the key.
    EXPECT_EQ(marketer->calls.back().attributes["distance_setting_enabled"], QJsonValue::Null);
}

TEST_F(AnalyticsDeliveryTest, TheGeohashWaitsForTheFirstFixThenComesAtOnce) {
    start(located(
        {{SystemLocationManager::NMEAReplayFileInfoKey, test::locationFixture("berlin-replay.nmea")}}));
    const QString expected = GeohashEncoder::encode(Coordinate{52.52, 13.405});
    // Twelve characters is the precision the delivered geohash is expected to have.
    ASSERT_EQ(expected.size(), 12);

    TOVRIN_EVENT(EVENT_cascade_screen_viewed);
    // The first event is held back until the replayed position arrives, so nothing has been
    // collected yet.
    EXPECT_TRUE(collector->events.empty());
    EXPECT_EQ(deliveredRecord(1)["geohash"], expected);
    ASSERT_TRUE(world.injector.get<UserLocator>()->mostRecentLocation());

    // With a fix already known, later events are delivered without waiting. The second record also
    // shows the permission as text.
    TOVRIN_EVENT(EVENT_app_opened);
    TOVRIN_EVENT(EVENT_settings_viewed);
    test::drainMainQueueUntilIdle();
    ASSERT_EQ(collector->events.size(), 3u);
    EXPECT_EQ(collector->events[1].event["location_permission"], "true");
    EXPECT_EQ(collector->events[2].event["geohash"], expected);
    // The crash kit's record leaves the geohash out.
    EXPECT_FALSE(kit->events.back().attributes.contains("geohash"));

    // The debug mode's pin stands in for the position, and leaves it again when cleared.
    const Coordinate pin{48.8566, 2.3522};
    // While the pin is set, events carry its geohash. Clearing it with `nullopt` brings back the
    // replayed position, as the fourth and fifth records show.
    world.injector.get<UserLocator>()->setDebugUserLocation(Location{pin, 0, Date::now()});
    TOVRIN_EVENT(EVENT_settings_viewed);
    world.injector.get<UserLocator>()->setDebugUserLocation(std::nullopt);
    TOVRIN_EVENT(EVENT_settings_viewed);
    test::drainMainQueueUntilIdle();
    ASSERT_EQ(collector->events.size(), 5u);
    EXPECT_EQ(collector->events[3].event["geohash"], GeohashEncoder::encode(pin));
    EXPECT_EQ(collector->events[4].event["geohash"], expected);
}

// One way of having no usable position: the test name, the extra dictionary entries and the
// `location_permission` value expected.
struct FailingLocator {
    const char* name;
    QVariantMap info;
    QJsonValue permission;
};

class AnalyticsLocatorFailureTest : public AnalyticsDeliveryTest,
                                    public testing::WithParamInterface<FailingLocator> {};

// Each case posts two events and waits for exactly two records. The profile record must carry a
// null geohash, and the app-opened record the expected permission text.
TEST_P(AnalyticsLocatorFailureTest, TheGeohashIsNull) {
    start(GetParam().info);
    TOVRIN_EVENT(EVENT_profile_own_viewed);
    TOVRIN_EVENT(EVENT_app_opened);
    ASSERT_TRUE(test::runUntil([&] { return collector->events.size() == 2; }));
    for (const auto& record : collector->events) {
        if (record.table == "profile_own_viewed")
            EXPECT_EQ(record.event["geohash"], QJsonValue::Null);
        else
            EXPECT_EQ(record.event["location_permission"], GetParam().permission);
    }
}

// The first case is allowed but has no replay source. The second has a replay file but is refused.
INSTANTIATE_TEST_SUITE_P(Cases, AnalyticsLocatorFailureTest,
                         testing::Values(FailingLocator{"allowed_but_no_position_source",
                                                        {{SystemLocationManager::AuthorizationInfoKey, 4}},
                                                        "true"},
                                         FailingLocator{"refused",
                                                        {{SystemLocationManager::AuthorizationInfoKey, 2},
                                                         {SystemLocationManager::NMEAReplayFileInfoKey,
                                                          test::locationFixture("berlin-replay.nmea")}},
                                                        "false"}),
                         [](const testing::TestParamInfo<FailingLocator>& info) {
                             // The case's `name` becomes the test's suffix, so it must be a valid
                             // test-name fragment.
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tovrin
