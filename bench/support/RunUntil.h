#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>

#include "platform/promise/Promise.h"

namespace tovrin::bench {

// Runs the event loop until the condition holds; false when the time ran out first.
inline bool runUntil(const std::function<bool()>& condition, int timeoutMilliseconds = 60000) {
    QElapsedTimer elapsed;
    elapsed.start();
    // Wakes the loop now and then, for conditions that other threads change without posting.
    QTimer wake;
    wake.start(5);
    while (!condition()) {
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

}  // namespace tovrin::bench
