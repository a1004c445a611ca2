#include "platform/foundation/OperationQueue.h"

#include <QThreadPool>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

namespace tovrin {

namespace {

// Never destroyed: a pool torn down with the process's statics would wait for work whose results
// have no main queue to go to any more; the quit waits for it instead.
QThreadPool& backgroundPool() {
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool();
        made->setObjectName(QStringLiteral("OperationQueue"));
        return made;
    }();
    return *pool;
}

// Runs a block on every thread the pool may run, starting those it has not, after the pool's idle
// threads are given `expiry` (milliseconds; -1: none): each then waits for work that long again. Each
// block waits, shortly, for the others to have started, so that no thread takes two of them; a pool
// busy longer runs the rest later.
void wakeEveryThread(QThreadPool& pool, int expiry) {
    pool.setExpiryTimeout(expiry);
    struct Arrivals {
        std::mutex mutex;
        std::condition_variable all;
        int left;
    };
    const auto arrivals = std::make_shared<Arrivals>();
    arrivals->left = pool.maxThreadCount();
    for (int thread = pool.maxThreadCount(); thread > 0; --thread) {
        pool.start([arrivals] {
            std::unique_lock lock(arrivals->mutex);
            if (--arrivals->left == 0) arrivals->all.notify_all();
            arrivals->all.wait_for(lock, std::chrono::milliseconds(200), [&] { return arrivals->left <= 0; });
        });
    }
}

// QThreadPool's own.
constexpr int IdleThreadExpiry = 30000;

// Main thread only.
bool threadsKept = false;

}  // namespace

OperationQueue::OperationQueue() = default;

std::shared_ptr<OperationQueue> OperationQueue::main() {
    static const std::shared_ptr<OperationQueue> queue(new OperationQueue(MainTag{}));
    return queue;
}

void OperationQueue::addOperation(Block block) {
    if (isMain_) {
        MainQueue::async(std::move(block));
    } else {
        backgroundPool().start(std::move(block));
    }
}

bool OperationQueue::waitForBackgroundWork(int milliseconds) {
    return backgroundPool().waitForDone(milliseconds);
}

int OperationQueue::maximumConcurrentOperations() {
    return backgroundPool().maxThreadCount();
}

void OperationQueue::startThreadsAhead() {
    threadsKept = true;
    wakeEveryThread(backgroundPool(), -1);
    wakeEveryThread(*QThreadPool::globalInstance(), -1);
}

void OperationQueue::letIdleThreadsGo() {
    if (!std::exchange(threadsKept, false)) return;
    wakeEveryThread(backgroundPool(), IdleThreadExpiry);
    wakeEveryThread(*QThreadPool::globalInstance(), IdleThreadExpiry);
}

}  // namespace tovrin
