#pragma once

#include <memory>

namespace tovrin {

class BlockedUserManager;
class FavoritesManager;
class NotificationCenter;
class ProfileService;
class ProfileViewController;
class Router;
class StatusMessageQueue;

// What another member's profile screen works with, made where the screen is bound and handed to its
// constructor in one piece. The managers are the signed-in member's; the profile page is the
// screen's own, new for each screen.
struct OtherProfileViewControllerServices {
    std::shared_ptr<FavoritesManager> favoritesManager = nullptr;
    std::shared_ptr<BlockedUserManager> blockedUserManager = nullptr;
    std::shared_ptr<ProfileService> profileService = nullptr;
    std::shared_ptr<Router> router = nullptr;
    std::shared_ptr<ProfileViewController> profileViewController = nullptr;
    std::shared_ptr<StatusMessageQueue> statusMessageQueue = nullptr;
    std::shared_ptr<NotificationCenter> notificationCenter = nullptr;
};

}  // namespace tovrin
