/*
 * Exercises the small helpers the app builds on: an executor that runs blocks on the main thread
 * after a delay, a trampoline that runs work on a dispatch queue and then its completion on the
 * main thread, a timer factory tied to the main run loop, and the device date and UUID providers.
 * Each test queues its work and then spins the main event loop with runUntil until a condition
 * holds. Results are therefore checked only after the posted calls have run. The batching test
 * counts Qt MetaCall events through an application-wide event filter, which bounds how many posts
 * the trampoline made for its completions.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <atomic>
#include <thread>

#include "Helpers/DeferredBlockExecutor.h"
#include "Helpers/DeviceCurrentDateProvider.h"
#include "Helpers/ThreadTrampoline.h"
#include "Helpers/TimerFactory.h"
#include "Helpers/UUIDProvider.h"
#include "InjectorKeys.h"
#include "platform/di/Injector.h"
#include "platform/foundation/MainQueue.h"
#include "support/TestSupport.h"

namespace tovrin {
namespace {

using test::runUntil;

// Zero and negative delays are both accepted and still defer. Nothing runs inside executeAfter
// itself, so the list stays empty until the event loop turns.
TEST(DeferredBlockExecutor, RunsTheBlockLaterOnTheMainThread) {
    DeferredBlockExecutor executor;
    std::vector<QString> calls;
    executor.executeAfter(0, [&] { calls.push_back("zero"); });
    executor.executeAfter(-5, [&] { calls.push_back("negative"); });
    executor.executeAfter(0.02, [&] {
        EXPECT_TRUE(MainQueue::isMainThread());
        calls.push_back("later");
    });
    EXPECT_TRUE(calls.empty());
    ASSERT_TRUE(runUntil([&] { return calls.size() == 3; }));
    // The 0.02 s block comes last, so both immediate blocks ran before it, whatever their order
    // between themselves.
    EXPECT_EQ(calls.back(), "later");
}

TEST(DeferredBlockExecutor, NeverRunsTheBlockBeforeTheDelay) {
    DeferredBlockExecutor executor;
    QElapsedTimer clock;
    clock.start();
    qint64 elapsed = -1;
    // The delay is in seconds: 0.1 here must show up as at least 100 ms on the millisecond clock,
    // never less.
    executor.executeAfter(0.1, [&] { elapsed = clock.elapsed(); });
    ASSERT_TRUE(runUntil([&] { return elapsed >= 0; }));
    EXPECT_GE(elapsed, 100);
}

TEST(ThreadTrampoline, WorkRunsOnTheQueueAndTheCompletionAfterItOnTheMainThread) {
    ThreadTrampoline trampoline(std::make_shared<DispatchQueue>(QStringLiteral("TovrinPersistence")));
    // The work flags are atomic because the queue's thread writes them while the main thread later
    // reads them. completionSawWork shows the work had finished before the completion started.
    std::atomic<bool> workDone{false};
    std::atomic<bool> workOnQueue{false};
    bool completionSawWork = false;
    bool completionOnMain = false;
    trampoline.executeBackgroundThreadBlock(
        [&] {
            workOnQueue = trampoline.queue()->isCurrent();
            workDone = true;
        },
        [&] {
            completionSawWork = workDone;
            completionOnMain = MainQueue::isMainThread();
        });
    ASSERT_TRUE(runUntil([&] { return completionOnMain; }));
    EXPECT_TRUE(workOnQueue);
    EXPECT_TRUE(completionSawWork);
}

TEST(ThreadTrampoline, WithoutACompletionOnlyTheWorkRuns) {
    ThreadTrampoline trampoline(std::make_shared<DispatchQueue>(QStringLiteral("q")));
    std::atomic<int> runs{0};
    trampoline.executeBackgroundThreadBlock([&] { ++runs; });
    // A no-op synced onto the same queue returns only after the block queued ahead of it, so the
    // count can be read without spinning the event loop.
    trampoline.queue()->sync([] {});
    EXPECT_EQ(runs, 1);
}

TEST(ThreadTrampoline, SerialWorkNeverOverlapsAndCompletionsKeepItsOrder) {
    ThreadTrampoline trampoline(std::make_shared<DispatchQueue>(QStringLiteral("serial")));
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::vector<int> completions;
    for (int i = 0; i < 3; ++i) {
        trampoline.executeBackgroundThreadBlock(
            [&] {
                // running counts the blocks inside this section, so a second entry before the
                // first leaves would mean two ran at once. The yields widen the window in which
                // such an overlap could show.
                if (++running > 1) overlapped = true;
                for (int spin = 0; spin < 1000; ++spin) std::this_thread::yield();
                --running;
            },
            [&completions, i] { completions.push_back(i); });
    }
    ASSERT_TRUE(runUntil([&] { return completions.size() == 3; }));
    EXPECT_FALSE(overlapped);
    // The completions come back in the order their work was submitted: 0, 1, 2.
    EXPECT_EQ(completions, (std::vector<int>{0, 1, 2}));
}

// Counts the calls posted to the main thread as they run.
class PostedCalls : public QObject {
public:
    // Installed on the application object, the filter sees events sent to every object. Removing
    // it in the destructor stops counting once the test ends.
    PostedCalls() { QCoreApplication::instance()->installEventFilter(this); }
    ~PostedCalls() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        // Queued invocations arrive as MetaCall events, so this counts every queued call
        // delivered, the trampoline's among them. Returning false lets each event still reach its
        // target.
        if (event->type() == QEvent::MetaCall) ++count;
        return false;
    }
    int count = 0;
};

// Ten thousand store writes finish while the main thread is busy: their completions reach it in
// order, in a few batches, and not as ten thousand events run back to back.
TEST(ThreadTrampoline, CompletionsWaitingForABusyMainThreadArriveInBatchesInOrder) {
    constexpr int Writes = 10000;
    ThreadTrampoline trampoline(std::make_shared<DispatchQueue>(QStringLiteral("TovrinPersistence")));
    std::vector<int> completed;
    for (int i = 0; i < Writes; ++i)
        trampoline.executeBackgroundThreadBlock([] {}, [&completed, i] { completed.push_back(i); });
    // Draining the queue first means all ten thousand completions are already waiting for the main
    // thread before the loop runs, as they would behind a busy one.
    trampoline.queue()->sync([] {});
    // Counting starts only now, so only the deliveries of the waiting completions are seen.
    PostedCalls posted;
    ASSERT_TRUE(runUntil([&] { return completed.size() == Writes; }));
    // Each posted event may carry up to CompletionsPerTurn completions. A batch size of 500, for
    // instance, would cap the count at 20 posts plus the 10 allowed for unrelated queued calls.
    EXPECT_LE(posted.count, Writes / int(ThreadTrampoline::CompletionsPerTurn) + 10);
    for (int i = 0; i < Writes; ++i) ASSERT_EQ(completed[std::size_t(i)], i);
}

TEST(TimerFactory, TimersFireOnTheMainRunLoop) {
    Injector injector;
    // The factory takes its run loop from the injector under InjectorKeyMainRunLoop. The
    // RunLoop::main() bound there is what mainRunLoop() reports.
    injector.bindInstance(InjectorKeyMainRunLoop, RunLoop::main());
    injector.bind<TimerFactory>();
    auto factory = injector.get<TimerFactory>();
    EXPECT_EQ(factory->mainRunLoop(), RunLoop::main());

    int oneShotFired = 0;
    bool onMain = false;
    auto oneShot = factory->timerOnMainRunLoopWithInterval(
        0.01,
        [&](Timer&) {
            ++oneShotFired;
            onMain = MainQueue::isMainThread();
        },
        QVariant(), false);
    int repeatingFired = 0;
    auto repeating = factory->timerOnMainRunLoopWithInterval(
        0.001, [&](Timer&) { ++repeatingFired; }, QVariant(), true);
    ASSERT_TRUE(runUntil([&] { return oneShotFired == 1 && repeatingFired >= 3; }));
    EXPECT_TRUE(onMain);
    // After firing once, the one-shot timer is no longer valid; the repeating one stays valid
    // until invalidate.
    EXPECT_FALSE(oneShot->isValid());
    EXPECT_TRUE(repeating->isValid());
    repeating->invalidate();
    const int firedBefore = repeatingFired;
    // After invalidate, the main queue is drained and then a 0.02 s deferred block is awaited.
    // That gives any stray tick of the 1 ms timer time to show before the counts are compared.
    test::drainMainQueue();
    bool later = false;
    MainQueue::asyncAfter(0.02, [&] { later = true; });
    ASSERT_TRUE(runUntil([&] { return later; }));
    EXPECT_EQ(repeatingFired, firedBefore);
    EXPECT_EQ(oneShotFired, 1);
}

TEST(TimerFactory, AFactoryMadePlainlyUsesTheMainRunLoop) {
    // Even when built without the injector, the factory schedules on the main run loop. A zero
    // interval fires on a later loop turn.
    TimerFactory factory;
    bool fired = false;
    auto timer = factory.timerOnMainRunLoopWithInterval(
        0, [&](Timer&) { fired = true; }, QVariant(), false);
    ASSERT_TRUE(runUntil([&] { return fired; }));
}

TEST(Providers, DatesComeFromTheDeviceClockAndUUIDsAreNew) {
    DeviceCurrentDateProvider dates;
    // The device provider must agree with Date::now to within 5 seconds.
    EXPECT_NEAR(dates.currentDate().timeIntervalSince1970(), Date::now().timeIntervalSince1970(), 5);
    UUIDProvider uuids;
    const QString first = uuids.UUIDString();
    const QString second = uuids.UUIDString();
    // 36 characters is the hyphenated textual UUID form, and two calls must give different
    // strings.
    EXPECT_EQ(first.size(), 36);
    EXPECT_EQ(second.size(), 36);
    EXPECT_NE(first, second);
}

}  // namespace
}  // namespace tovrin
