/*
 * Runs a counted loop on the main thread in slices. Each slice runs steps until either the step
 * limit or the slice time is reached, then queues the next slice on the main queue. The promise is
 * fulfilled when the indices run out or a step returns false.
 */
#include "platform/promise/SlicedLoop.h"

#include <QElapsedTimer>
#include <memory>

#include "platform/foundation/MainQueue.h"

namespace tovrin {

namespace {

struct SlicedLoop {
    size_t count;
    std::function<bool(size_t)> step;
    size_t maxStepsPerSlice;
    Resolver<void> done;
    size_t next = 0;

    static void runSlice(const std::shared_ptr<SlicedLoop>& loop) {
        QElapsedTimer slice;
        slice.start();
        size_t steps = 0;
        // With a count of 0, the promise is fulfilled inside forEachInSlices itself.
        while (loop->next < loop->count) {
            if (!loop->step(loop->next++)) break;
            // With maxStepsPerSlice 0, steps becomes 1 and 1 >= 0, so each slice runs a single
            // step.
            const bool full = ++steps >= loop->maxStepsPerSlice ||
                              slice.nsecsElapsed() >= qint64(SlicedLoopSliceSeconds * 1e9);
            if (loop->next < loop->count && full) {
                // The loop keeps itself alive until its last slice has run.
                MainQueue::async([loop] { runSlice(loop); });
                return;
            }
        }
        loop->done.fulfill();
    }
};

}  // namespace

Promise<void> forEachInSlices(size_t count, std::function<bool(size_t)> step, size_t maxStepsPerSlice) {
    auto [promise, resolver] = Promise<void>::pending();
    auto loop = std::make_shared<SlicedLoop>(SlicedLoop{count, std::move(step), maxStepsPerSlice, resolver});
    SlicedLoop::runSlice(loop);
    return promise;
}

}  // namespace tovrin
