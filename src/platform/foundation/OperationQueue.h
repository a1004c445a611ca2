#pragma once

#include <memory>

#include "platform/foundation/MainQueue.h"

namespace tovrin {

// A queue of work. `main()` runs its work on the main thread; a new queue runs it concurrently on a
// thread pool the background queues share, which is not Qt's global pool: Qt's image routines
// split a large scaling or fill over that one and wait for it on the calling thread, so our long
// work there (a decode, a blur, a page's reading) would hold up the window's own drawing.
class OperationQueue {
public:
    OperationQueue();
    virtual ~OperationQueue() = default;

    static std::shared_ptr<OperationQueue> main();

    virtual void addOperation(Block block);
    bool isMain() const { return isMain_; }

    // Waits for the work of every background queue to end, at most that long (milliseconds; -1:
    // without a limit); true when it ended. For the application's quit and the tests.
    static bool waitForBackgroundWork(int milliseconds = -1);
    // How many background blocks may run at once: one per processor the process may use.
    static int maximumConcurrentOperations();
    // Starts the threads of the background queues' pool and of Qt's global pool (which Qt's painting
    // hands large fills and scalings to) and keeps them until `letIdleThreadsGo`: a pool starts a
    // thread from the thread that gives it work, and starting one waits for the dynamic loader's
    // lock, which a thread loading a library holds throughout. Main thread only.
    static void startThreadsAhead();
    // The threads kept by `startThreadsAhead`, if any, end after 30 s without work, as by default.
    static void letIdleThreadsGo();

private:
    struct MainTag {};
    explicit OperationQueue(MainTag) : isMain_(true) {}

    bool isMain_ = false;
};

}  // namespace tovrin
