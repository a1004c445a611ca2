#pragma once

#include <memory>

namespace tovrin {

class AuthStorage;
class BlockedUserManager;
class DeferredBlockExecutor;
class DeleteProfileService;
class LocalPreferences;
class NotificationCenter;
class ProfileService;
class ProfileUpdateQueue;
class StatusMessageQueue;
class UserSession;

// What the settings screen works with, made where the screen is bound and handed over in one piece
// by `SettingsViewController::setupWithUserSession`. The blocked-user manager is the member's: none
// while signed out.
struct SettingsViewControllerServices {
    std::shared_ptr<UserSession> userSession = nullptr;
    std::shared_ptr<ProfileService> profileService = nullptr;
    // The member's own-profile writes, one at a time.
    std::shared_ptr<ProfileUpdateQueue> profileUpdateQueue = nullptr;
    std::shared_ptr<BlockedUserManager> blockedUserManager = nullptr;
    std::shared_ptr<StatusMessageQueue> statusMessageQueue = nullptr;
    std::shared_ptr<LocalPreferences> localPreferences = nullptr;
    std::shared_ptr<AuthStorage> authStorage = nullptr;
    std::shared_ptr<DeferredBlockExecutor> deferredBlockExecutor = nullptr;
    std::shared_ptr<DeleteProfileService> deleteProfileService = nullptr;
    std::shared_ptr<NotificationCenter> notificationCenter = nullptr;
};

}  // namespace tovrin
