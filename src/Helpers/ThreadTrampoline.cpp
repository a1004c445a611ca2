/*
 * Runs work on the given queue and hands each completion to a shared deque. At most one batch
 * runner is posted to the main queue at a time, and it drains the deque in order.
 */
#include "Helpers/ThreadTrampoline.h"

#include <vector>

namespace tovrin {

void ThreadTrampoline::executeBackgroundThreadBlock(Block work, Block mainThreadCompletion) {
    queue_->async([work = std::move(work), completion = std::move(mainThreadCompletion),
                   completions = completions_]() mutable {
        work();
        // Runs on the queue's thread after the work. An empty completion is never queued.
        if (completion) deliver(completions, std::move(completion));
    });
}

void ThreadTrampoline::deliver(const std::shared_ptr<Completions>& completions, Block completion) {
    const std::lock_guard lock(completions->mutex);
    completions->waiting.push_back(std::move(completion));
    // A runner is already pending and will pick this completion up.
    if (completions->posted) return;
    completions->posted = true;
    MainQueue::async([completions] { runBatch(completions); });
}

void ThreadTrampoline::runBatch(const std::shared_ptr<Completions>& completions) {
    std::vector<Block> batch;
    {
        const std::lock_guard lock(completions->mutex);
        const std::size_t count = std::min(CompletionsPerTurn, completions->waiting.size());
        batch.reserve(count);
        for (std::size_t index = 0; index < count; ++index) {
            batch.push_back(std::move(completions->waiting.front()));
            completions->waiting.pop_front();
        }
        // The rest go in a later turn, after whatever the loop has to do in between.
        completions->posted = !completions->waiting.empty();
        if (completions->posted) MainQueue::async([completions] { runBatch(completions); });
    }
    // Completions run outside the lock, so they may submit more work. `std::exchange` moves each
    // one into a temporary, which releases its captures as soon as it has run.
    for (Block& completion : batch) std::exchange(completion, nullptr)();
}

}  // namespace tovrin
