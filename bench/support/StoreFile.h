/*
 * Builds a TovrinPersistence over the database file at a path, wiring in the JSON mappers, one
 * shared date provider and a trampoline onto a queue named after the store.
 */
#pragma once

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

// A store over the file at the path, with its own connection and queue, as the container makes it.
inline std::shared_ptr<TovrinPersistence> storeAt(const QString& path) {
    // Made once on the first call and then shared by every store built here, both as the
    // nearby-user mapper's clock and as the store's own.
    static const auto clock = std::make_shared<DeviceCurrentDateProvider>();
    // Each call makes a fresh Database and a fresh DispatchQueue, so two stores at one path do not
    // share them.
    return std::make_shared<TovrinPersistence>(
        std::make_shared<Database>(path), std::make_shared<NearbyUserJSONMapper>(clock),
        std::make_shared<FilterJSONMapper>(), std::make_shared<CascadeFilterJSONMapper>(),
        std::make_shared<RulesJSONMapper>(), std::make_shared<LastSeenMessageInfoJSONMapper>(), clock,
        std::make_shared<ThreadTrampoline>(
            std::make_shared<DispatchQueue>(QStringLiteral("TovrinPersistence"))));
}

}  // namespace tovrin::bench
