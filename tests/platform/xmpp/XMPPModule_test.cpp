/*
 * Tests MulticastDelegate's deferred fan-out and XMPPModule's attachment to an XMPPStream.
 * Delegates added with a null queue are called later on the main queue and the others on their own
 * DispatchQueue, each in invoke order. Gone or removed delegates must be skipped, batches on two
 * threads must lose no call, and invokeAsking must gather answers and report on the main queue.
 * Modules must hear stream events on their own queue only between activate and deactivate, and a
 * stream last held by a module's event must still be freed.
 */
#include "platform/xmpp/XMPPModule.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <future>
#include <numeric>
#include <optional>
#include <thread>

#include "platform/xmpp/MulticastDelegate.h"
#include "platform/xmpp/XMPPStream.h"
#include "support/TestSupport.h"

namespace tovrin::xmpp {
namespace {

class Listener {
public:
    virtual ~Listener() = default;
    virtual void heard(int value) = 0;
};

// Records each value with the thread that delivered it. The mutex guards both vectors because a
// delegate on a DispatchQueue writes from another thread.
class Recording : public Listener {
public:
    void heard(int value) override {
        std::lock_guard lock(mutex);
        values.push_back(value);
        threads.push_back(QThread::currentThread());
    }
    std::mutex mutex;
    std::vector<int> values;
    std::vector<QThread*> threads;
};

TEST(MulticastDelegate, CallsEachDelegateLaterOnItsQueueInOrder) {
    MulticastDelegate<Listener> multicast;
    auto onMain = std::make_shared<Recording>();
    auto onQueue = std::make_shared<Recording>();
    auto queue = std::make_shared<DispatchQueue>(QStringLiteral("delegate"));
    // A null queue means delivery on the main queue, as the thread check at the end confirms.
    multicast.addDelegate(onMain, nullptr);
    multicast.addDelegate(onQueue, queue);
    for (int value = 0; value < 100; ++value)
        multicast.invoke([value](Listener& listener) { listener.heard(value); });
    // invoke only schedules the call, so nothing has arrived before the main queue runs.
    EXPECT_TRUE(onMain->values.empty());
    // The condition is polled while the main queue runs, which lets both deliveries complete.
    ASSERT_TRUE(test::runUntil([&] {
        std::lock_guard lock(onQueue->mutex);
        return onMain->values.size() == 100 && onQueue->values.size() == 100;
    }));
    std::vector<int> expected(100);
    std::iota(expected.begin(), expected.end(), 0);
    // Both delegates receive 0 to 99 in order, so each queue keeps the invoke order.
    EXPECT_EQ(onMain->values, expected);
    EXPECT_EQ(onQueue->values, expected);
    EXPECT_EQ(onMain->threads.front(), QThread::currentThread());
    EXPECT_NE(onQueue->threads.front(), QThread::currentThread());
}

TEST(MulticastDelegate, SkipsADelegateThatHasGoneOrWasRemoved) {
    MulticastDelegate<Listener> multicast;
    auto gone = std::make_shared<Recording>();
    auto removed = std::make_shared<Recording>();
    multicast.addDelegate(gone, nullptr);
    multicast.addDelegate(removed, nullptr);
    // removeDelegate is given the raw pointer of the registered delegate.
    multicast.removeDelegate(removed.get());
    std::weak_ptr<Recording> weakGone = gone;
    multicast.invoke([](Listener& listener) { listener.heard(1); });
    // gone is dropped after invoke but before the main queue runs, and once the queue is drained
    // nothing keeps it alive.
    gone.reset();
    test::drainMainQueue();
    EXPECT_TRUE(weakGone.expired());
    EXPECT_TRUE(removed->values.empty());
}

// A batch opened on another thread while one is open holds nothing, and the first batch's calls
// still go as it closes, whichever closes first.
TEST(MulticastDelegate, ABatchOnAnotherThreadHoldsNothingAndLosesNothing) {
    MulticastDelegate<Listener> multicast;
    auto onMain = std::make_shared<Recording>();
    multicast.addDelegate(onMain, nullptr);
    std::promise<void> otherOpened;
    std::promise<void> otherMayClose;
    // The optional lets the first batch be closed at a chosen moment with reset().
    std::optional<MulticastDelegate<Listener>::Batch> first;
    first.emplace(multicast);
    multicast.invoke([](Listener& listener) { listener.heard(1); });
    // The second batch opens and invokes on another thread while the first is open, then waits so
    // that both stay open together.
    std::thread other([&] {
        const MulticastDelegate<Listener>::Batch second(multicast);
        multicast.invoke([](Listener& listener) { listener.heard(2); });
        otherOpened.set_value();
        otherMayClose.get_future().wait();
    });
    otherOpened.get_future().wait();
    // The first batch closes while the second is still open, and its queued call must still be
    // delivered.
    first.reset();
    otherMayClose.set_value();
    other.join();
    // The order of the two threads' calls is not fixed, so the values are sorted before comparing.
    ASSERT_TRUE(test::runUntil([&] { return onMain->values.size() == 2; }));
    std::vector<int> heard = onMain->values;
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, (std::vector<int>{1, 2}));
}

TEST(MulticastDelegate, AsksEveryDelegateAndAnswersOnTheMainQueue) {
    struct Asked : Listener {
        explicit Asked(bool answer) : answer(answer) {}
        void heard(int) override {}
        bool answer;
    };
    MulticastDelegate<Listener> multicast;
    auto no = std::make_shared<Asked>(false);
    auto yes = std::make_shared<Asked>(true);
    auto queue = std::make_shared<DispatchQueue>(QStringLiteral("asked"));
    multicast.addDelegate(no, nullptr);
    multicast.addDelegate(yes, queue);
    std::optional<bool> answer;
    // Each delegate is asked on its own queue. The second callback gets whether any answered true
    // and records it only if it runs on the main thread.
    multicast.invokeAsking([](Listener& listener) { return static_cast<Asked&>(listener).answer; },
                           [&](bool any) { answer = any && MainQueue::isMainThread(); });
    ASSERT_TRUE(test::runUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);

    MulticastDelegate<Listener> nobody;
    std::optional<bool> unanswered;
    // With no delegates the answer is false, and it still arrives.
    nobody.invokeAsking([](Listener&) { return true; }, [&](bool any) { unanswered = any; });
    ASSERT_TRUE(test::runUntil([&] { return unanswered.has_value(); }));
    EXPECT_FALSE(*unanswered);
}

class CountingModule : public XMPPModule {
public:
    using XMPPModule::XMPPModule;
    // Tracks whether every call ran on the module's own queue and counts the calls.
    void xmppStreamDidFailToSendPresence(XMPPStream&, const XMPPPresence&, const Error&) override {
        onModuleQueue = onModuleQueue && moduleQueue()->isCurrent();
        ++failures;
    }
    std::atomic<int> failures = 0;
    std::atomic<bool> onModuleQueue = true;
};

TEST(XMPPModule, ReceivesTheStreamsEventsOnItsOwnQueueOnceActivated) {
    auto stream = std::make_shared<XMPPStream>();
    auto module = std::make_shared<CountingModule>();
    EXPECT_FALSE(module->moduleQueue()->isMain());
    // This send happens before activation, so the module must not count its failure.
    stream->sendElement(XMPPPresence());
    EXPECT_TRUE(module->activate(stream));
    // A second activate on an already active module is refused.
    EXPECT_FALSE(module->activate(stream));
    EXPECT_EQ(module->xmppStream(), stream);
    stream->sendElement(XMPPPresence());
    // Exactly one failure, the one sent after activation, reaches the module.
    ASSERT_TRUE(test::runUntil([&] { return module->failures == 1; }));
    EXPECT_TRUE(module->onModuleQueue);
    module->deactivate();
    EXPECT_FALSE(module->xmppStream());
    // After deactivate the stream is gone from the module and later failures are not delivered.
    // Draining the main queue and a sync on the module queue leave nothing pending before the
    // count is checked.
    stream->sendElement(XMPPPresence());
    test::drainMainQueue();
    module->moduleQueue()->sync([] {});
    EXPECT_EQ(module->failures, 1);
}

// Holds the event (and with it the stream) on the module's queue until the test lets go.
class HoldingModule : public XMPPModule {
public:
    // Blocks the module queue inside the event until the test fulfils release.
    void xmppStreamDidFailToSendPresence(XMPPStream&, const XMPPPresence&, const Error&) override {
        entered = true;
        released.wait();
    }
    std::atomic<bool> entered = false;
    std::promise<void> release;
    // The shared future is taken once when the module is built, so the handler can wait on it
    // without touching the promise.
    std::shared_future<void> released = release.get_future().share();
};

TEST(XMPPModule, AStreamLastHeldOnAModuleQueueGoesOnTheMainThread) {
    // A listener that never answers keeps the connection pending.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    auto stream = std::make_shared<XMPPStream>();
    stream->setHostName(QStringLiteral("127.0.0.1"));
    stream->setHostPort(silent.serverPort());
    stream->setMyJID(XMPPJID::jidWithString(QStringLiteral("user@tovrin.test")));
    auto module = std::make_shared<HoldingModule>();
    ASSERT_TRUE(module->activate(stream));
    // Its time-out is a timer on the main run loop, which only the main thread may stop.
    ASSERT_TRUE(stream->connectWithTimeout(30));
    stream->sendElement(XMPPPresence());
    ASSERT_TRUE(test::runUntil([&] { return module->entered.load(); }));
    // The test drops its own reference while the event is held, and the queued event must keep the
    // stream alive.
    std::weak_ptr<XMPPStream> weak = stream;
    stream.reset();
    EXPECT_FALSE(weak.expired());
    // Releasing lets the event finish and drop the last reference from the module queue, and the
    // stream must then be freed.
    module->release.set_value();
    EXPECT_TRUE(test::runUntil([&] { return weak.expired(); }));
}

}  // namespace
}  // namespace tovrin::xmpp
