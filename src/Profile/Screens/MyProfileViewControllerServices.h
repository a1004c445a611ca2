#pragma once

#include <memory>

namespace tovrin {

class MediaService;
class MyProfileImageManager;
class NotificationCenter;
class ProfileService;
class ProfileViewController;
class Router;
class SystemMessageManager;

// What the own profile's screen works with, made where the screen is bound and handed to its
// constructor in one piece. The profile page is the screen's own, new for each screen.
struct MyProfileViewControllerServices {
    std::shared_ptr<ProfileViewController> profileViewController = nullptr;
    std::shared_ptr<ProfileService> profileService = nullptr;
    std::shared_ptr<Router> router = nullptr;
    std::shared_ptr<SystemMessageManager> systemMessageManager = nullptr;
    std::shared_ptr<MyProfileImageManager> myProfileImageManager = nullptr;
    std::shared_ptr<MediaService> mediaService = nullptr;
    std::shared_ptr<NotificationCenter> notificationCenter = nullptr;
};

}  // namespace tovrin
