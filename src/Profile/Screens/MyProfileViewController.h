#pragma once

#include <memory>
#include <vector>

#include "Profile/Screens/MyProfileViewControllerServices.h"
#include "Profile/Screens/ProfileHostingViewController.h"
#include "platform/foundation/NotificationCenter.h"

namespace tovrin {

class Injector;
class MediaService;
class MyProfileImageManager;
class ProfileService;
class Router;
class SystemMessageManager;

// The signed-in member's own profile: the shared page in own-profile mode (settings and edit
// instead of chat, favourite and the user actions), the own full profile fetched when the page
// loads, the pending-moderation mark evaluated at every appearance, and the member's own changes
// followed as the router posts them after a save. Its view's load also fetches the service's
// moderation notices; its Settings button opens the settings through the router.
class MyProfileViewController : public ProfileHostingViewController {
public:
    explicit MyProfileViewController(MyProfileViewControllerServices services);
    ~MyProfileViewController() override;

    // Given by the container; the screen does not use it.
    void setInjector(Injector* injector) { injector_ = injector; }

    void didTapEditProfileButton();
    void didTapSettingsButton();
    // The moderation mark for the current photo hash, then the photo itself again.
    void updateProfileImageView();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void nearbyUserDidUpdate(const Notification& notification);
    void fullProfileDidUpdate(const Notification& notification);
    void updateModerationMark();

    std::shared_ptr<Router> router_;
    std::shared_ptr<SystemMessageManager> systemMessageManager_;
    std::shared_ptr<MyProfileImageManager> myProfileImageManager_;
    std::shared_ptr<MediaService> mediaService_;
    std::shared_ptr<NotificationCenter> notificationCenter_;
    Injector* injector_ = nullptr;
    std::vector<NotificationToken> observations_;
};

}  // namespace tovrin
