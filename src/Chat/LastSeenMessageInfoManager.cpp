/*
 * Coalesces last-seen marker saves on the main loop. Each save overwrites one shared pending
 * marker, and only the first save while nothing is pending posts a task. That task writes whatever
 * marker is pending when it runs, then clears it. A retrieve writes the pending marker itself
 * first.
 */
#include "Chat/LastSeenMessageInfoManager.h"

#include "Persistence/TovrinPersistence.h"
#include "platform/foundation/MainQueue.h"

namespace tovrin {

LastSeenMessageInfoManager::LastSeenMessageInfoManager(std::shared_ptr<TovrinPersistence> tovrinPersistence)
    : tovrinPersistence_(std::move(tovrinPersistence)) {}

void LastSeenMessageInfoManager::saveLastSeenMessageInfo(const LastSeenMessageInfo& info) {
    if (!tovrinPersistence_) return;
    // An empty optional means no task is posted yet. Three saves in one turn post one task, which
    // writes the third marker. The task holds the shared pointers, so it still writes after the
    // manager is gone.
    if (!*pending_) {
        MainQueue::async(
            [persistence = tovrinPersistence_, pending = pending_] { write(*persistence, *pending); });
    }
    *pending_ = info;
}

void LastSeenMessageInfoManager::write(TovrinPersistence& persistence, Pending& pending) {
    if (!pending) return;
    persistence.saveLastSeenMessageInfo(*pending);
    // Clearing lets the next save post a new task. A task already posted finds nothing left to
    // write once a retrieve has written the marker.
    pending.reset();
}

Promise<std::shared_ptr<LastSeenMessageInfo>> LastSeenMessageInfoManager::retrieveLastSeenMessageInfo() {
    if (!tovrinPersistence_) return Promise<std::shared_ptr<LastSeenMessageInfo>>::resolved(nullptr);
    // The store's queue reads after the write.
    write(*tovrinPersistence_, *pending_);
    return tovrinPersistence_->getLastSeenMessageInfo();
}

}  // namespace tovrin
