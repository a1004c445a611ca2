#include "platform/foundation/DispatchQueue.h"

#include <QCoreApplication>
#include <QHash>
#include <vector>

#include "platform/foundation/Error.h"

namespace tovrin {

namespace {

// The threads of queues ended from inside themselves, until someone waits for them; the last
// waiting is done as the process exits. Those that have finished are joined whenever another
// comes, so a long run does not keep every ended thread's stack.
struct EndedQueueThreads {
    struct Ended {
        std::thread thread;
        std::shared_ptr<const std::atomic<bool>> finished;
    };
    std::mutex mutex;
    std::vector<Ended> threads;

    ~EndedQueueThreads() {
        joinAll();
        for (Ended& ended : threads) ended.thread.detach();  // only the calling thread's own
    }

    void add(Ended ended) {
        std::vector<Ended> done;
        {
            std::lock_guard lock(mutex);
            done = take([](const Ended& each) { return each.finished->load(); });
            threads.push_back(std::move(ended));
        }
        for (Ended& each : done) each.thread.join();
    }
    // A thread ending may end another queue from inside: the waiting goes on until none is left.
    void joinAll() {
        for (;;) {
            std::vector<Ended> ending;
            {
                std::lock_guard lock(mutex);
                ending = take(
                    [](const Ended& each) { return each.thread.get_id() != std::this_thread::get_id(); });
            }
            if (ending.empty()) return;
            for (Ended& each : ending) each.thread.join();
        }
    }
    // Moves the threads that match out of the list; under the mutex.
    template <typename Predicate>
    std::vector<Ended> take(Predicate matches) {
        std::vector<Ended> taken;
        std::vector<Ended> kept;
        for (Ended& each : threads) (matches(each) ? taken : kept).push_back(std::move(each));
        threads = std::move(kept);
        return taken;
    }
};

EndedQueueThreads& endedQueueThreads() {
    static EndedQueueThreads threads;
    return threads;
}

// The queues started ahead, by label. Main thread only.
QHash<QString, std::shared_ptr<DispatchQueue>>& preparedQueues() {
    static auto* const queues = [] {
        auto* made = new QHash<QString, std::shared_ptr<DispatchQueue>>();
        qAddPostRoutine([] { preparedQueues().clear(); });
        return made;
    }();
    return *queues;
}

}  // namespace

std::shared_ptr<DispatchQueue> DispatchQueue::prepared(const QString& label) {
    if (auto queue = preparedQueues().take(label)) return queue;
    return std::make_shared<DispatchQueue>(label);
}

void DispatchQueue::prepare(const QString& label) {
    auto& queues = preparedQueues();
    if (!queues.contains(label)) queues.insert(label, std::make_shared<DispatchQueue>(label));
}

DispatchQueue::DispatchQueue(QString label) : label_(std::move(label)) {
    thread_ = std::thread([state = state_] { run(state); });
}

DispatchQueue::DispatchQueue(MainTag) : label_(QStringLiteral("main")), isMain_(true) {}

std::shared_ptr<DispatchQueue> DispatchQueue::main() {
    static const std::shared_ptr<DispatchQueue> queue(new DispatchQueue(MainTag{}));
    return queue;
}

DispatchQueue::~DispatchQueue() {
    if (isMain_) return;
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_one();
    // The last owner may let go from inside one of the queue's own blocks; the thread then
    // finishes the remaining blocks on its own and is waited for later.
    if (isCurrent()) {
        endedQueueThreads().add(
            {std::move(thread_), std::shared_ptr<const std::atomic<bool>>(state_, &state_->finished)});
    } else {
        thread_.join();
    }
}

void DispatchQueue::joinEndedQueues() {
    endedQueueThreads().joinAll();
}

void DispatchQueue::async(Block block) {
    if (isMain_) {
        MainQueue::async(std::move(block));
        return;
    }
    {
        std::lock_guard lock(state_->mutex);
        state_->blocks.push_back(std::move(block));
    }
    state_->wake.notify_one();
}

void DispatchQueue::sync(const Block& block) {
    TVR_ASSERT(!isCurrent(), "sync on the queue's own thread would never return");
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    async([&] {
        block();
        std::lock_guard lock(doneMutex);
        done = true;
        doneSignal.notify_one();
    });
    std::unique_lock lock(doneMutex);
    doneSignal.wait(lock, [&] { return done; });
}

bool DispatchQueue::isCurrent() const {
    if (isMain_) return MainQueue::isMainThread();
    return std::this_thread::get_id() == thread_.get_id();
}

void DispatchQueue::run(const std::shared_ptr<State>& state) {
    for (;;) {
        Block block;
        {
            std::unique_lock lock(state->mutex);
            state->wake.wait(lock, [&] { return state->stopping || !state->blocks.empty(); });
            if (state->blocks.empty()) {
                state->finished = true;
                return;
            }
            block = std::move(state->blocks.front());
            state->blocks.pop_front();
        }
        block();
    }
}

}  // namespace tovrin
