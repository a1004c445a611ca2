#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/foundation/DispatchQueue.h"

namespace tovrin {

// Runs work on one dispatch queue and then its completion on the main queue. With a serial queue,
// work blocks run one at a time in submission order and their completions reach the main queue in
// the same order. Completions that pile up while the main thread is busy reach it in batches of at
// most `CompletionsPerTurn` a turn of its loop, not one posted event each.
class ThreadTrampoline {
public:
    static constexpr std::size_t CompletionsPerTurn = 200;

    explicit ThreadTrampoline(std::shared_ptr<DispatchQueue> queue) : queue_(std::move(queue)) {}
    virtual ~ThreadTrampoline() = default;

    // Returns at once. No value passes from work to completion: share storage between them.
    virtual void executeBackgroundThreadBlock(Block work, Block mainThreadCompletion = {});

    const std::shared_ptr<DispatchQueue>& queue() const { return queue_; }
    void setQueue(std::shared_ptr<DispatchQueue> queue) { queue_ = std::move(queue); }

private:
    // Shared with the posted batches, which may run after the trampoline is gone.
    struct Completions {
        std::mutex mutex;
        std::deque<Block> waiting;
        bool posted = false;
    };
    // From the queue: adds the completion to the waiting ones, posting a batch when none is on its way.
    static void deliver(const std::shared_ptr<Completions>& completions, Block completion);
    // On the main thread: runs the next batch, and posts another while some are still waiting.
    static void runBatch(const std::shared_ptr<Completions>& completions);

    std::shared_ptr<DispatchQueue> queue_;
    std::shared_ptr<Completions> completions_ = std::make_shared<Completions>();
};

}  // namespace tovrin
