#pragma once

#include <memory>
#include <optional>

#include "Chat/LastSeenMessageInfo.h"
#include "platform/di/Inject.h"
#include "platform/promise/Promise.h"

namespace tovrin {

class TovrinPersistence;

// The inbox's last-seen marker in the member's store. Main thread.
class LastSeenMessageInfoManager {
public:
    explicit LastSeenMessageInfoManager(std::shared_ptr<TovrinPersistence> tovrinPersistence);

    using Dependencies = Inject<TovrinPersistence>;

    // Replaces the stored marker; the result is not awaited. The markers of one turn of the main loop
    // (a burst moves it once a message) are one write, of the latest.
    void saveLastSeenMessageInfo(const LastSeenMessageInfo& info);
    // The stored marker, or nothing.
    Promise<std::shared_ptr<LastSeenMessageInfo>> retrieveLastSeenMessageInfo();

    const std::shared_ptr<TovrinPersistence>& tovrinPersistence() const { return tovrinPersistence_; }

private:
    // The latest marker of this turn, not yet handed to the store.
    using Pending = std::optional<LastSeenMessageInfo>;
    static void write(TovrinPersistence& persistence, Pending& pending);

    std::shared_ptr<TovrinPersistence> tovrinPersistence_;
    std::shared_ptr<Pending> pending_ = std::make_shared<Pending>();
};

}  // namespace tovrin
