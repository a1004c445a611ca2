#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <memory>

#include "Persistence/TovrinPersistence.h"

namespace tovrin::bench {

// Until the store's queue has run everything asked of it so far.
inline void drain(const std::shared_ptr<TovrinPersistence>& store) {
    const Promise<bool> done = store->executeOnSqlQueue<bool>([] { return true; });
    while (done.isPending()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace tovrin::bench
