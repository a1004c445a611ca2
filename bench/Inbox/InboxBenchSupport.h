#pragma once

#include <QCoreApplication>
#include <QString>
#include <memory>

#include "Cascade/Filter/CascadeFilterJSONMapper.h"
#include "Cascade/Filter/FilterJSONMapper.h"
#include "Cascade/NearbyUserJSONMapper.h"
#include "Chat/LastSeenMessageInfoJSONMapper.h"
#include "Helpers/DeviceCurrentDateProvider.h"
#include "Helpers/ThreadTrampoline.h"
#include "Persistence/TovrinPersistence.h"
#include "Persistence/databasewrapper/Database.h"
#include "Rules/RulesJSONMapper.h"
#include "platform/foundation/DispatchQueue.h"

namespace tovrin::bench {

inline std::shared_ptr<DeviceCurrentDateProvider> deviceClock() {
    static auto clock = std::make_shared<DeviceCurrentDateProvider>();
    return clock;
}

// A member's store over a file of its own, on a queue of its own, as the application makes one.
inline std::shared_ptr<TovrinPersistence> makeStore(const QString& path) {
    return std::make_shared<TovrinPersistence>(
        std::make_shared<Database>(path), std::make_shared<NearbyUserJSONMapper>(deviceClock()),
        std::make_shared<FilterJSONMapper>(), std::make_shared<CascadeFilterJSONMapper>(),
        std::make_shared<RulesJSONMapper>(), std::make_shared<LastSeenMessageInfoJSONMapper>(), deviceClock(),
        std::make_shared<ThreadTrampoline>(
            std::make_shared<DispatchQueue>(QStringLiteral("TovrinPersistence"))));
}

// Until the store's queue has run everything asked of it so far.
inline void drain(const std::shared_ptr<TovrinPersistence>& store) {
    const Promise<bool> done = store->executeOnSqlQueue<bool>([] { return true; });
    while (done.isPending()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace tovrin::bench
