#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>
#include <vector>

#include "platform/foundation/MainQueue.h"
#include "platform/promise/Promise.h"
#include "support/Checks.h"

namespace tovrin::bench {

// Runs the event loop until the condition holds; false when the time ran out first. A watch gone
// (`Checks.h`) stops the bench at once.
inline bool runUntil(const std::function<bool()>& condition, int timeoutMilliseconds = 60000) {
    QElapsedTimer elapsed;
    elapsed.start();
    // Wakes the loop now and then, for conditions that other threads change without posting.
    QTimer wake;
    wake.start(5);
    while (!condition()) {
        Watch::checkAll();
        if (elapsed.elapsed() > timeoutMilliseconds) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// True once the promise has been fulfilled; false when it failed or the time ran out.
template <class T>
bool waitFor(const Promise<T>& promise) {
    return runUntil([&] { return !promise.isPending(); }) && promise.isFulfilled();
}

// Runs the step in a turn of its own on the main loop and waits for it, so that a stall recorder
// ticks before and after.
inline void runInATurn(const std::function<void()>& step) {
    bool done = false;
    MainQueue::async([&] {
        step();
        done = true;
    });
    runUntil([&] { return done; });
}

inline void runSteps(const std::vector<std::function<void()>>& steps) {
    for (const auto& step : steps) runInATurn(step);
}

}  // namespace tovrin::bench
