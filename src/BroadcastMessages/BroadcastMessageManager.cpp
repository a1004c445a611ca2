/*
 * Chains the position lookup, the service request and one store lookup per announcement into a
 * single fetch. It also records shown announcements in the store together with their expiry. The
 * constructor asks for the purge of expired records first. Concurrent fetches share the recorded
 * ongoing promise, which a finally continuation clears. Filtering settles once every lookup has
 * settled or three unread announcements were found.
 */
#include "BroadcastMessages/BroadcastMessageManager.h"

#include "BroadcastMessages/BroadcastMessageService.h"
#include "Cascade/UserLocator.h"
#include "Persistence/TovrinPersistence.h"

namespace tovrin {

BroadcastMessageManager::BroadcastMessageManager(
    std::shared_ptr<BroadcastMessageService> broadcastMessageService,
    std::shared_ptr<TovrinPersistence> tovrinPersistence, std::shared_ptr<UserLocator> userLocator)
    : broadcastMessageService_(std::move(broadcastMessageService)),
      tovrinPersistence_(std::move(tovrinPersistence)),
      userLocator_(std::move(userLocator)) {
    if (tovrinPersistence_) tovrinPersistence_->removeExpiredBroadcastMessages();
}

// The wait for a position may never end (a prompt left unanswered), so the chain holds the manager,
// and through it the member's store, only weakly. The promise is dropped in a continuation that runs
// after it was recorded, so one settled at once leaves nothing behind either.
Promise<std::vector<BroadcastMessage>> BroadcastMessageManager::retrieveNewBroadcastMessages() {
    // Handing back the recorded chain means a second caller triggers no second position lookup or
    // request.
    if (ongoingRetrieveNewBroadcastMessagesPromise_) return ongoingRetrieveNewBroadcastMessagesPromise_;
    const std::weak_ptr<BroadcastMessageManager> weak = weak_from_this();
    const Promise<std::vector<BroadcastMessage>> chain =
        userLocator_->getUserLocation()
            .then(weak,
                  [](BroadcastMessageManager& self, const Location& location) {
                      return self.broadcastMessageService_->retrieveBroadcastMessagesForLocation(location);
                  })
            .then(weak, [](BroadcastMessageManager& self, const std::vector<BroadcastMessage>& broadcasts) {
                return self.unreadBroadcastsInArray(broadcasts);
            });
    ongoingRetrieveNewBroadcastMessagesPromise_ = chain;
    chain.finally(weak, [](BroadcastMessageManager& manager) {
        manager.ongoingRetrieveNewBroadcastMessagesPromise_ = {};
    });
    return chain;
}

Promise<std::vector<BroadcastMessage>> BroadcastMessageManager::unreadBroadcastsInArray(
    std::vector<BroadcastMessage> broadcasts) {
    using Result = Promise<std::vector<BroadcastMessage>>;
    // Settled at once, because with no lookups no callback would ever reach the resolver.
    if (broadcasts.empty()) return Result::resolved({});
    if (!tovrinPersistence_) {
        // Nothing can be checked without a store, so the first three count as unread; five in
        // gives the first three back.
        if (broadcasts.size() > MaximumUnreadBroadcasts)
            broadcasts.erase(broadcasts.begin() + MaximumUnreadBroadcasts, broadcasts.end());
        return Result::resolved(std::move(broadcasts));
    }
    struct Filtering {
        std::vector<BroadcastMessage> unread;
        size_t settled = 0;
        size_t count = 0;
        Resolver<std::vector<BroadcastMessage>> resolver;
        bool done = false;
    };
    auto [result, resolver] = Result::pending();
    auto filtering = std::make_shared<Filtering>(Filtering{{}, 0, broadcasts.size(), resolver, false});
    // The store settles the lookups in the order asked, so the unread ones keep the service's order.
    for (const BroadcastMessage& broadcast : broadcasts) {
        const auto counted = [filtering, broadcast](bool seen) {
            if (!seen) filtering->unread.push_back(broadcast);
            ++filtering->settled;
            // Once the result was given, later lookups still update the counters but cannot fulfil
            // a second time.
            if (filtering->done) return;
            // For example, with five announcements whose first three are unread, the third lookup
            // fills the list and fulfils it. If only two are unread, it settles at the fifth
            // lookup with those two.
            if (filtering->settled == filtering->count ||
                filtering->unread.size() == MaximumUnreadBroadcasts) {
                filtering->done = true;
                filtering->resolver.fulfill(filtering->unread);
            }
        };
        // Routing a failed lookup through counted keeps settled moving, so one failure cannot
        // leave the promise pending forever.
        tovrinPersistence_->broadcastMessageIDExists(broadcast.messageID().value_or(QString()))
            .then(counted)
            .catchError([counted](const Error&) { counted(false); });
    }
    return result;
}

void BroadcastMessageManager::markBroadcastMessageAsViewed(const BroadcastMessage& broadcastMessage) {
    // The store keeps a record until its expiry, so both values are needed. An announcement
    // missing either is never recorded and can show again.
    if (!tovrinPersistence_ || !broadcastMessage.messageID() || !broadcastMessage.expirationDate()) return;
    tovrinPersistence_->saveBroadcastMessageID(*broadcastMessage.messageID(),
                                               *broadcastMessage.expirationDate());
}

}  // namespace tovrin
