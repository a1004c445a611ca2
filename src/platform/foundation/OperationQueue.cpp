#include "platform/foundation/OperationQueue.h"

#include <QThreadPool>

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

}  // namespace tovrin
