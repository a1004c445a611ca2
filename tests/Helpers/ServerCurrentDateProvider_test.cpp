/*
 * Checks how the server-date provider turns a reading of the server's clock into an offset over an
 * injected device clock. The device clock is a FakeClock that each test sets or advances by exact
 * seconds. setServerTime records the server time less the device time at the answer's arrival.
 * currentServerDate adds that offset to the device's present time, and isOffsetValid holds while
 * the device stays within sixty seconds of that arrival, in either direction. A reading outside
 * the years 2000 to 2100, or one that is not finite, leaves the previous offset in place, and an
 * optional request time bounds the round trip behind latestServerDate.
 */
#include "Helpers/ServerCurrentDateProvider.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/di/Injector.h"
#include "support/FakeClock.h"

namespace tovrin {
namespace {

using test::FakeClock;

// Each test gets a fresh clock and a provider built over it. clock is declared before provider, so
// it already exists when provider is initialised from it.
class ServerCurrentDateProviderTest : public testing::Test {
protected:
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    ServerCurrentDateProvider provider{clock};
};

TEST_F(ServerCurrentDateProviderTest, AFreshProviderFollowsTheDeviceAndIsValid) {
    // With no reading yet, the server date equals the device date, so the offset is zero and still
    // counts as valid.
    EXPECT_EQ(provider.currentServerDate(), clock->now());
    EXPECT_TRUE(provider.isOffsetValid());
    EXPECT_FALSE(provider.cachedDate().has_value());
}

TEST_F(ServerCurrentDateProviderTest, TheServerClockRunsAheadByTheMeasuredOffset) {
    // A server 120 s ahead gives an offset of +120. Moving the device 10 s on keeps that gap, so
    // the server date stays device now plus 120.
    provider.setServerTime(clock->now().addingTimeInterval(120));
    EXPECT_DOUBLE_EQ(provider.serverTimeOffset(), 120);
    clock->setNow(clock->now().addingTimeInterval(10));
    EXPECT_EQ(provider.currentServerDate(), clock->now().addingTimeInterval(120));
}

TEST_F(ServerCurrentDateProviderTest, TheOffsetIsFreshForSixtySecondsEitherWay) {
    const Date measuredAt = clock->now();
    // The offset here is -3600, which shows that freshness depends only on how far the device
    // moved since the reading, not on the offset's size or sign.
    provider.setServerTime(measuredAt.addingTimeInterval(-3600));
    struct Case {
        double deviceMove;
        bool valid;
    };
    for (const Case& testCase : std::vector<Case>{
             {0, true}, {59, true}, {60, true}, {61, false}, {-30, true}, {-60, true}, {-90, false}}) {
        clock->setNow(measuredAt.addingTimeInterval(testCase.deviceMove));
        EXPECT_EQ(provider.isOffsetValid(), testCase.valid) << testCase.deviceMove;
    }
}

TEST_F(ServerCurrentDateProviderTest, ANewMeasurementRestartsTheSixtySeconds) {
    const Date first = clock->now();
    provider.setServerTime(first);
    clock->setNow(first.addingTimeInterval(59));
    // The second reading arrives 59 s after the first, so its sixty seconds end at first + 119.
    // The offset is valid there and stale at first + 120, which is 61 s past it.
    provider.setServerTime(clock->now().addingTimeInterval(5));
    clock->setNow(first.addingTimeInterval(119));
    EXPECT_TRUE(provider.isOffsetValid());
    clock->setNow(first.addingTimeInterval(120));
    EXPECT_FALSE(provider.isOffsetValid());
}

// Only a time of the years 2000 to 2100 is a reading of the server's clock; any other keeps the
// offset and the freshness of the last one.
TEST_F(ServerCurrentDateProviderTest, AServerTimeOutsideTheYears2000To2100IsIgnored) {
    const Date measuredAt = clock->now();
    const Date serverNow = measuredAt.addingTimeInterval(120);
    provider.setServerTime(serverNow);
    struct Case {
        const char* name;
        double seconds;
        bool taken;
    };
    const double infinity = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"1970", 0, false},
        {"negative", -1'000, false},
        {"1999-12-31 23:59:59", 946'684'799, false},
        {"2000-01-01 00:00", 946'684'800, true},
        {"2100-12-31 23:59:59", 4'133'980'799, true},
        {"2101-01-01 00:00", 4'133'980'800, false},
        {"1e300", 1e300, false},
        {"-1e300", -1e300, false},
        {"infinity", infinity, false},
        {"-infinity", -infinity, false},
        {"NaN", std::numeric_limits<double>::quiet_NaN(), false},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each case starts from the same good reading. An ignored value must therefore leave
        // exactly that reading's cached date and its offset of 120.
        provider.setServerTime(serverNow);
        // Date takes seconds since 1970. The NaN and infinity cases show that non-finite values
        // are refused along with out-of-range ones.
        provider.setServerTime(Date(testCase.seconds));
        if (testCase.taken) {
            EXPECT_EQ(provider.cachedDate(), Date(testCase.seconds));
            // The clock has not moved since measuredAt, so a taken reading's offset is its seconds
            // less measuredAt's.
            EXPECT_DOUBLE_EQ(provider.serverTimeOffset(),
                             testCase.seconds - measuredAt.timeIntervalSince1970());
        } else {
            EXPECT_EQ(provider.cachedDate(), serverNow);
            EXPECT_DOUBLE_EQ(provider.serverTimeOffset(), 120);
            EXPECT_EQ(provider.currentServerDate(), serverNow);
            EXPECT_TRUE(provider.isOffsetValid());
        }
    }
}

// The offset is the server time less the device time at which the answer carrying it arrived: an
// answer read later (held in a cache) gives the same offset, and is as fresh as its arrival.
TEST_F(ServerCurrentDateProviderTest, TheOffsetCountsFromTheAnswersArrival) {
    const Date arrival = clock->now();
    clock->advance(45);
    // The reading is set 45 s after it arrived, but its arrival is passed in. The offset of 100
    // and the freshness both count from arrival, so at arrival + 61 it is stale, only 16 s after
    // it was set.
    provider.setServerTime(arrival.addingTimeInterval(100), arrival);
    EXPECT_DOUBLE_EQ(provider.serverTimeOffset(), 100);
    EXPECT_EQ(provider.currentServerDate(), clock->now().addingTimeInterval(100));
    EXPECT_TRUE(provider.isOffsetValid());
    clock->setNow(arrival.addingTimeInterval(61));
    EXPECT_FALSE(provider.isOffsetValid());
}

// The server read its clock between the request and the answer's arrival: now it reads at least the
// offset's time and at most that plus the round trip, which is unknown (0) without the request's time.
TEST_F(ServerCurrentDateProviderTest, TheServerClockLiesWithinTheRoundTripOfTheAnswerThatTold) {
    const Date sent = clock->now();
    clock->advance(3);
    const Date arrival = clock->now();
    struct Case {
        const char* name;
        std::optional<Date> sentAt;
        double roundTrip;
    };
    // A request sent 3 s before arrival gives a round trip of 3. No request time, or one after the
    // arrival, gives 0.
    for (const Case& testCase : {Case{"sent 3 s before", sent, 3}, Case{"unknown", std::nullopt, 0},
                                 Case{"sent after its arrival", arrival.addingTimeInterval(1), 0}}) {
        SCOPED_TRACE(testCase.name);
        provider.setServerTime(arrival.addingTimeInterval(100), arrival, testCase.sentAt);
        clock->setNow(arrival.addingTimeInterval(10));
        EXPECT_DOUBLE_EQ(provider.roundTrip(), testCase.roundTrip);
        EXPECT_EQ(provider.currentServerDate(), clock->now().addingTimeInterval(100));
        // latestServerDate is the current server date plus the round trip: device now + 103 in the
        // first case, + 100 in the others.
        EXPECT_EQ(provider.latestServerDate(), clock->now().addingTimeInterval(100 + testCase.roundTrip));
        // Resetting the clock to arrival makes each case's reading arrive at the same device time.
        clock->setNow(arrival);
    }
}

TEST(ServerCurrentDateProvider, TheContainerBuildsItWithTheDeviceClock) {
    Injector injector;
    auto clock = std::make_shared<FakeClock>();
    // The FakeClock bound as the DeviceCurrentDateProvider must be the very object the container
    // passes to the provider.
    injector.bindInstance<DeviceCurrentDateProvider>(clock);
    injector.bind<ServerCurrentDateProvider>();
    auto provider = injector.get<ServerCurrentDateProvider>();
    EXPECT_EQ(provider->currentDateProvider(), clock);
}

}  // namespace
}  // namespace tovrin
