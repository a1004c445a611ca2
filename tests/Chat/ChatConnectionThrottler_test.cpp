#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Chat/ChatConnectionThrottler.h"
#include "support/FakeTimerFactory.h"
#include "support/FixedRandomValueGenerator.h"

namespace tovrin {
namespace {

class CountingDelegate : public ChatConnectionThrottlerDelegate {
public:
    void chatConnectionThrottlerDelegateReadyToConnect(ChatConnectionThrottler& throttler) override {
        ++released;
        if (throttler.isReleasingBackOffStep()) ++endedSteps;
    }
    int released = 0;
    int endedSteps = 0;
};

struct ThrottlerFixture {
    explicit ThrottlerFixture(double randomValue = 0.5)
        : random(std::make_shared<test::FixedRandomValueGenerator>(randomValue)) {
        throttler.setDelegate(delegate);
    }
    std::shared_ptr<test::FakeTimerFactory> timers = std::make_shared<test::FakeTimerFactory>();
    std::shared_ptr<test::FixedRandomValueGenerator> random;
    std::shared_ptr<CountingDelegate> delegate = std::make_shared<CountingDelegate>();
    ChatConnectionThrottler throttler{timers, random};

    // "s" start, "b" back off, "x" stop, "r" reset, "f" fire every pending timer.
    void run(const std::string& steps) {
        for (const char step : steps) {
            if (step == 's') throttler.startThrottler();
            if (step == 'b') throttler.backOff();
            if (step == 'x') throttler.stopThrottler();
            if (step == 'r') throttler.resetThrottler();
            if (step == 'f') {
                for (const auto& timer : timers->scheduledTimers()) timer->fire();
            }
        }
    }
};

TEST(ChatConnectionThrottler, ReleasesThreeAttemptsAtOnceThenOneAtATimeAfterARandomDelay) {
    struct Case {
        const char* steps;
        int released;
        unsigned attempts;
        size_t pendingTimers;
    };
    const Case cases[] = {
        {"sss", 3, 3, 0},
        {"ssss", 3, 3, 1},
        // A request while one waits adds nothing.
        {"sssss", 3, 3, 1},
        {"ssssf", 4, 3, 0},
        // The count stays: the next request waits again.
        {"ssssfs", 4, 3, 1},
        // A stop with a count of 1 or 2 leaves it there.
        {"ssx", 2, 2, 0},
        {"ssxs", 3, 3, 0},
        {"ssxss", 3, 3, 1},
        {"sxsx", 2, 2, 0},
        // A stop while throttling cancels the waiting attempt and starts afresh.
        {"ssssx", 3, 0, 0},
        {"ssssxf", 3, 0, 0},
        {"ssssxsss", 6, 3, 0},
        {"sssx", 3, 0, 0},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.steps);
        ThrottlerFixture fixture;
        fixture.run(testCase.steps);
        EXPECT_EQ(fixture.delegate->released, testCase.released);
        EXPECT_EQ(fixture.throttler.connectionAttempts(), testCase.attempts);
        EXPECT_EQ(fixture.timers->scheduledTimers().size(), testCase.pendingTimers);
    }
}

TEST(ChatConnectionThrottler, TheDelayIsOnePlusNineTimesTheRandomValue) {
    const std::pair<double, double> cases[] = {{0.0, 1.0}, {0.5, 5.5}, {1.0, 10.0}};
    for (const auto& [randomValue, delay] : cases) {
        SCOPED_TRACE(randomValue);
        ThrottlerFixture fixture(randomValue);
        fixture.run("ssss");
        const auto pending = fixture.timers->scheduledTimers();
        ASSERT_EQ(pending.size(), 1u);
        EXPECT_DOUBLE_EQ(pending.front()->timeInterval(), delay);
        EXPECT_FALSE(pending.front()->repeats());
    }
}

// A failure that retrying soon will not mend waits minutes, longer at each step: 1, 2, 4, then 5 at
// most. Requests meanwhile add nothing; a stop or a reset starts afresh.
TEST(ChatConnectionThrottler, BacksOffByLengtheningStepsUpToFiveMinutes) {
    struct Case {
        const char* steps;
        int released;
        int endedSteps;
        double pendingInterval;  // 0: none pending
        bool backingOff;
    };
    const Case cases[] = {
        {"b", 0, 0, 60, true},
        {"bf", 1, 1, 0, false},
        {"bfb", 1, 1, 120, true},
        {"bfbfb", 2, 2, 240, true},
        {"bfbfbfb", 3, 3, 300, true},
        {"bfbfbfbfb", 4, 4, 300, true},
        // Nothing while a step runs: no second step, no request released early.
        {"bb", 0, 0, 60, true},
        {"bsss", 0, 0, 60, true},
        // A short delay waiting gives way to the step; the count stays.
        {"ssssb", 3, 0, 60, true},
        {"ssssbf", 4, 1, 0, false},
        {"ssssbfs", 4, 1, 5.5, false},
        // A stop or a reset drops the step and starts from the first.
        {"bfbx", 1, 1, 0, false},
        {"bfbxb", 1, 1, 60, true},
        {"bfbfrb", 2, 2, 60, true},
        {"bxsss", 3, 0, 0, false},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.steps);
        ThrottlerFixture fixture;
        fixture.run(testCase.steps);
        EXPECT_EQ(fixture.delegate->released, testCase.released);
        EXPECT_EQ(fixture.delegate->endedSteps, testCase.endedSteps);
        EXPECT_EQ(fixture.throttler.pendingAttemptInterval(), testCase.pendingInterval);
        EXPECT_EQ(fixture.timers->scheduledTimers().size(), testCase.pendingInterval > 0 ? 1u : 0u);
        EXPECT_EQ(fixture.throttler.isBackingOff(), testCase.backingOff);
        EXPECT_FALSE(fixture.throttler.isReleasingBackOffStep());
    }
}

TEST(ChatConnectionThrottler, AGoneDelegateIsNotCalledAndAGoneThrottlerLeavesNoTimer) {
    ThrottlerFixture fixture;
    fixture.run("ssss");
    fixture.delegate.reset();
    fixture.run("f");
    std::weak_ptr<Timer> pending;
    {
        auto timers = std::make_shared<test::FakeTimerFactory>();
        ChatConnectionThrottler throttler(timers, fixture.random);
        for (int request = 0; request < 4; ++request) throttler.startThrottler();
        pending = timers->scheduledTimers().front();
    }
    EXPECT_TRUE(pending.expired());
}

}  // namespace
}  // namespace tovrin
