#pragma once

#include <memory>

namespace tovrin {

class AdController;
class MediaService;
class MyProfileImageManager;
class NotificationCenter;
class ProfileService;
class ProfileUpdateQueue;
class StatusMessageQueue;
class UnitConverter;
class UploadImageService;

// What the own profile's editor works with, made where the screen is bound and handed to its
// constructor in one piece. The unit converter is the one of the unit system chosen when the screen
// was made.
struct EditProfileViewControllerServices {
    std::shared_ptr<ProfileService> profileService = nullptr;
    // The member's own-profile writes, one at a time; without it a save goes out alone.
    std::shared_ptr<ProfileUpdateQueue> profileUpdateQueue = nullptr;
    std::shared_ptr<UploadImageService> uploadImageService = nullptr;
    std::shared_ptr<MediaService> mediaService = nullptr;
    std::shared_ptr<StatusMessageQueue> statusMessageQueue = nullptr;
    std::shared_ptr<UnitConverter> unitConverter = nullptr;
    std::shared_ptr<AdController> adController = nullptr;
    std::shared_ptr<MyProfileImageManager> myProfileImageManager = nullptr;
    std::shared_ptr<NotificationCenter> notificationCenter = nullptr;
};

}  // namespace tovrin
