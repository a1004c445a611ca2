#pragma once

#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/foundation/MainQueue.h"

namespace tovrin {

// A serial queue with a thread of its own: blocks run one at a time, in submission order.
// `main()` is the main thread's queue, for callers that take any serial queue.
class DispatchQueue {
public:
    explicit DispatchQueue(QString label);
    static std::shared_ptr<DispatchQueue> main();

    // A queue of that label whose thread was started ahead (`prepare`), else a new one. Starting a
    // thread waits for the dynamic loader's lock, which a thread loading a library holds throughout:
    // work that must not wait (a sign-in's way to its first page) takes a queue prepared before it.
    // Main thread only.
    static std::shared_ptr<DispatchQueue> prepared(const QString& label);
    // Starts the thread of the next queue of that label `prepared` hands out, unless one waits.
    // Main thread only; the queues waiting go before the application object.
    static void prepare(const QString& label);

    ~DispatchQueue();  // runs the blocks already submitted, then ends the thread

    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    void async(Block block);
    // Runs the block on the queue and waits for it. Must not be called on the queue itself.
    void sync(const Block& block);

    bool isCurrent() const;
    bool isMain() const { return isMain_; }
    const QString& label() const { return label_; }

    // A queue whose last owner let go inside one of its blocks cannot wait for its own thread, which
    // finishes the blocks left on its own. This waits for every such thread: the process calls it
    // (and does once more as it exits) so that no thread is still ending when the leak check stops
    // them all. Not from a queue's own block.
    static void joinEndedQueues();

private:
    struct MainTag {};
    explicit DispatchQueue(MainTag);

    // Shared with the thread, which may outlive the queue object (see the destructor).
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<Block> blocks;
        bool stopping = false;
        // Set by the thread as it leaves, so an ended queue's thread can be joined without waiting.
        std::atomic<bool> finished = false;
    };
    static void run(const std::shared_ptr<State>& state);

    const QString label_;
    const bool isMain_ = false;
    const std::shared_ptr<State> state_ = std::make_shared<State>();
    std::thread thread_;
};

}  // namespace tovrin
