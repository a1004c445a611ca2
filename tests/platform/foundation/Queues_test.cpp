#include <gtest/gtest.h>

#include <QImage>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <thread>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/imaging/ImageDrawing.h"
#include "support/TestSupport.h"

namespace tovrin {
namespace {

using test::runUntil;

TEST(MainQueue, RunsBlocksLaterInTheOrderPosted) {
    std::vector<int> order;
    for (int i = 0; i < 5; ++i) MainQueue::async([&order, i] { order.push_back(i); });
    EXPECT_TRUE(order.empty());
    ASSERT_TRUE(runUntil([&] { return order.size() == 5; }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(MainQueue, BlocksPostedFromAnotherThreadRunOnTheMainThreadInOrder) {
    std::vector<int> order;
    std::vector<bool> onMain;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i) {
            MainQueue::async([&, i] {
                order.push_back(i);
                onMain.push_back(MainQueue::isMainThread());
            });
        }
    });
    worker.join();
    ASSERT_TRUE(runUntil([&] { return order.size() == 100; }));
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
    EXPECT_TRUE(std::all_of(onMain.begin(), onMain.end(), [](bool value) { return value; }));
}

// Objects of the main thread (a stream and its timers) are let go by posting their last reference
// to the main queue: the block's captures must never be destroyed on the posting thread, even when
// the main thread runs the block before the post has returned.
TEST(MainQueue, ABlocksCapturesAreDestroyedOnTheMainThread) {
    struct Witness {
        std::atomic<int>* offMain;
        ~Witness() {
            if (!MainQueue::isMainThread()) ++*offMain;
        }
    };
    constexpr int posts = 20000;
    std::atomic<int> offMain = 0;
    std::atomic<int> ran = 0;
    std::thread worker([&] {
        for (int i = 0; i < posts; ++i) {
            auto witness = std::make_shared<Witness>(&offMain);
            MainQueue::async([witness = std::move(witness), &ran] { ++ran; });
        }
    });
    ASSERT_TRUE(runUntil([&] { return ran == posts; }, 60000));
    worker.join();
    test::drainMainQueue();
    EXPECT_EQ(offMain, 0);
}

TEST(MainQueue, AsyncAfterWithNoDelayStillRunsLater) {
    bool ran = false;
    MainQueue::asyncAfter(0, [&] { ran = true; });
    MainQueue::asyncAfter(-1, [&] { ran = true; });
    EXPECT_FALSE(ran);
    ASSERT_TRUE(runUntil([&] { return ran; }));
}

TEST(OperationQueue, TheMainQueueRunsOnTheMainThreadAndANewQueueOffIt) {
    ASSERT_TRUE(OperationQueue::main()->isMain());
    EXPECT_EQ(OperationQueue::main(), OperationQueue::main());
    std::atomic<int> mainRuns{0};
    std::atomic<int> backgroundRuns{0};
    std::atomic<bool> backgroundOnMain{false};
    OperationQueue::main()->addOperation([&] { mainRuns += MainQueue::isMainThread() ? 1 : 100; });
    auto background = std::make_shared<OperationQueue>();
    EXPECT_FALSE(background->isMain());
    for (int i = 0; i < 4; ++i) {
        background->addOperation([&] {
            if (MainQueue::isMainThread()) backgroundOnMain = true;
            ++backgroundRuns;
        });
    }
    ASSERT_TRUE(runUntil([&] { return mainRuns == 1 && backgroundRuns == 4; }));
    EXPECT_FALSE(backgroundOnMain);
}

// Qt scales a large picture on its own pool and waits for it on the calling thread: the window's
// drawing still finishes while long work (a decode, a blur) holds every background queue's thread.
TEST(OperationQueue, LongBackgroundWorkLeavesQtsPoolToTheWindowsScaling) {
    auto background = std::make_shared<OperationQueue>();
    const int threads = OperationQueue::maximumConcurrentOperations();
    QSemaphore started;
    QSemaphore held;
    for (int index = 0; index < threads; ++index) {
        background->addOperation([&] {
            started.release();
            held.acquire();
        });
    }
    started.acquire(threads);
    // Frees the queues should the scaling wait for them after all, so that shows as a failure.
    QSemaphore scaledSignal;
    std::atomic<bool> freedBeforeScaled = false;
    std::thread guard([&] {
        if (scaledSignal.tryAcquire(1, 60000)) return;
        freedBeforeScaled = true;
        held.release(threads);
    });
    QImage photo(2048, 2048, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    const QImage scaled = imaging::resizedImage(photo, QSizeF(700, 700), true);
    scaledSignal.release();
    guard.join();
    if (!freedBeforeScaled) held.release(threads);
    EXPECT_FALSE(freedBeforeScaled);
    EXPECT_EQ(scaled.size(), QSize(700, 700));
    EXPECT_TRUE(OperationQueue::waitForBackgroundWork(60000));
}

TEST(DispatchQueue, RunsBlocksOneAtATimeInSubmissionOrderOnItsOwnThread) {
    DispatchQueue queue(QStringLiteral("test"));
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> offMain{true};
    for (int i = 0; i < 50; ++i) {
        queue.async([&, i] {
            if (++running > 1) overlapped = true;
            if (MainQueue::isMainThread() || !queue.isCurrent()) offMain = false;
            {
                std::lock_guard lock(mutex);
                order.push_back(i);
            }
            --running;
        });
    }
    queue.sync([] {});
    EXPECT_FALSE(overlapped);
    EXPECT_TRUE(offMain);
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
    EXPECT_FALSE(queue.isCurrent());
    EXPECT_EQ(queue.label(), "test");
}

TEST(DispatchQueue, DestructionRunsTheBlocksAlreadySubmitted) {
    std::atomic<int> runs{0};
    {
        DispatchQueue queue(QStringLiteral("draining"));
        for (int i = 0; i < 20; ++i) queue.async([&] { ++runs; });
    }
    EXPECT_EQ(runs, 20);
}

TEST(DispatchQueue, TheLastOwnerMayLetGoFromInsideABlock) {
    auto queue = std::make_shared<DispatchQueue>(QStringLiteral("self-releasing"));
    std::atomic<bool> finished{false};
    std::weak_ptr<DispatchQueue> weak = queue;
    queue->async([held = queue, &finished]() mutable {
        held.reset();  // the queue object ends here, on its own thread
        finished = true;
    });
    queue.reset();
    ASSERT_TRUE(runUntil([&] { return finished && weak.expired(); }));
}

// Such a queue's thread is not left to end at any time: waiting for the ended queues waits for the
// blocks it still held and for the thread itself.
TEST(DispatchQueue, AQueueEndedFromInsideABlockIsWaitedForWithTheBlocksItHeld) {
    auto queue = std::make_shared<DispatchQueue>(QStringLiteral("self-releasing"));
    auto ended = std::make_shared<std::atomic<bool>>(false);
    auto lastRan = std::make_shared<std::atomic<bool>>(false);
    queue->async([held = queue, ended]() mutable {
        held.reset();
        *ended = true;  // the queue object has gone, on this thread
    });
    queue->async([lastRan] { *lastRan = true; });
    queue.reset();
    ASSERT_TRUE(runUntil([&] { return bool(*ended); }));
    DispatchQueue::joinEndedQueues();
    EXPECT_TRUE(*lastRan);
    // Nothing is left to wait for.
    DispatchQueue::joinEndedQueues();
}

TEST(DispatchQueue, TheMainQueueRunsBlocksLaterOnTheMainThreadInOrder) {
    const std::shared_ptr<DispatchQueue> main = DispatchQueue::main();
    EXPECT_TRUE(main->isMain());
    EXPECT_TRUE(main->isCurrent());
    std::vector<int> order;
    for (int i = 0; i < 3; ++i) main->async([&order, i] { order.push_back(i); });
    EXPECT_TRUE(order.empty());
    std::atomic<bool> ranOnMain = false;
    std::thread other([&] { main->sync([&] { ranOnMain = MainQueue::isMainThread(); }); });
    ASSERT_TRUE(runUntil([&] { return ranOnMain.load(); }));
    other.join();
    EXPECT_EQ(order, std::vector<int>({0, 1, 2}));
}

TEST(DispatchQueueDeathTest, SyncOnItsOwnThreadStopsTheProcess) {
    EXPECT_DEATH(
        {
            DispatchQueue queue(QStringLiteral("deadlock"));
            queue.sync([&] { queue.sync([] {}); });
        },
        "sync on the queue's own thread");
}

}  // namespace
}  // namespace tovrin
