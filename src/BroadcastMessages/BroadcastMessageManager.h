#pragma once

#include <memory>
#include <vector>

#include "BroadcastMessages/BroadcastMessage.h"
#include "platform/di/Inject.h"
#include "platform/promise/Promise.h"

namespace tovrin {

class BroadcastMessageService;
class TovrinPersistence;
class UserLocator;

// Fetches the announcements this member has not been shown on this device and records the ones
// shown, in the member's store until they expire. A new manager for each use: its fetch keeps it
// alive while it runs.
class BroadcastMessageManager : public std::enable_shared_from_this<BroadcastMessageManager> {
public:
    static constexpr size_t MaximumUnreadBroadcasts = 3;

    // Starts the purge of expired records, which the store runs before any lookup of this manager.
    BroadcastMessageManager(std::shared_ptr<BroadcastMessageService> broadcastMessageService,
                            std::shared_ptr<TovrinPersistence> tovrinPersistence,
                            std::shared_ptr<UserLocator> userLocator);

    using Dependencies = Inject<BroadcastMessageService, TovrinPersistence, UserLocator>;

    // At most three not shown before, in the service's order; rejected when the position (nothing
    // is sent then) or the request fails. Two calls during one fetch share it. The caller keeps the
    // manager while it runs: a manager let go ends its fetch unanswered.
    Promise<std::vector<BroadcastMessage>> retrieveNewBroadcastMessages();
    // Not awaited; a failed save lets the announcement show again.
    void markBroadcastMessageAsViewed(const BroadcastMessage& broadcastMessage);
    // The first three without a record, settled as soon as they are known; a failed lookup counts as
    // not shown. Without a store (signed out) none is recorded.
    Promise<std::vector<BroadcastMessage>> unreadBroadcastsInArray(std::vector<BroadcastMessage> broadcasts);

    // The fetch under way; null between fetches.
    const Promise<std::vector<BroadcastMessage>>& ongoingRetrieveNewBroadcastMessagesPromise() const {
        return ongoingRetrieveNewBroadcastMessagesPromise_;
    }

private:
    std::shared_ptr<BroadcastMessageService> broadcastMessageService_;
    std::shared_ptr<TovrinPersistence> tovrinPersistence_;
    std::shared_ptr<UserLocator> userLocator_;
    Promise<std::vector<BroadcastMessage>> ongoingRetrieveNewBroadcastMessagesPromise_;
};

}  // namespace tovrin
