/*
 * Keeps an in-memory set of blocked profile ids. The set grows when the blocking service accepts
 * one of the member's own blocks, or when a block from the other side arrives. It is emptied when
 * unblocking everyone succeeds. Each change to the set is followed by a post on the default
 * centre, so observers and callers of isProfileIDBlocked see the same state.
 */
#include "Blocked/BlockedUserManager.h"

#include "Blocked/UserBlockingService.h"
#include "Persistence/TovrinPersistence.h"
#include "platform/foundation/NotificationCenter.h"

namespace tovrin {

BlockedUserManager::BlockedUserManager(std::shared_ptr<UserBlockingService> userBlockingService,
                                       std::shared_ptr<outside::MarketingAnalytics> marketer,
                                       std::shared_ptr<TovrinPersistence> tovrinPersistence)
    : userBlockingService_(std::move(userBlockingService)),
      marketer_(std::move(marketer)),
      tovrinPersistence_(std::move(tovrinPersistence)),
      notificationCenter_(NotificationCenter::defaultCenter()) {}

// An answer that came after the member who asked signed out is no success: the web client fails it
// with 10, so the store and the observers of a later session never hear of that member's block.
Promise<void> BlockedUserManager::blockUserWithProfileID(const QString& profileID) {
    return userBlockingService_->blockUserWithProfileID(profileID).then(
        [self = shared_from_this(), profileID](const QJsonValue&) {
            self->blockedUserSet_.insert(profileID);
            // Without a store the block still joins the set and is announced; only the removal of
            // the conversation is skipped.
            if (self->tovrinPersistence_) self->tovrinPersistence_->removeConversationForProfileID(profileID);
            self->postDidBlockUser(profileID);
        });
}

void BlockedUserManager::blockedByUserWithProfileID(const QString& profileID) {
    blockedUserSet_.insert(profileID);
    postDidBlockUser(profileID);
}

Promise<void> BlockedUserManager::unblockAllUsers() {
    return userBlockingService_->unblockAllUsers().then([self = shared_from_this()](const QJsonValue&) {
        // Reached only after the service accepted. A rejected promise skips this continuation, so
        // every id stays blocked locally.
        self->blockedUserSet_ = QSet<QString>();
        self->notificationCenter_->post(BlockedUserManagerDidUnblockAllNotification, self.get());
    });
}

bool BlockedUserManager::isProfileIDBlocked(const QString& profileID) const {
    return blockedUserSet_.contains(profileID);
}

void BlockedUserManager::postDidBlockUser(const QString& profileID) {
    notificationCenter_->post(BlockedUserManagerDidBlockUserNotification, this,
                              {{BlockedUserManagerBlockedProfileIDUserInfoKey, profileID}});
}

}  // namespace tovrin
