/*
 * Hosts the member's own profile: it shows the settings and edit buttons and sends their taps to
 * the router. It keeps the shown user current by observing nearby-user and full-profile updates.
 * An update is taken only when it carries the same profile ID as the user already shown; it then
 * replaces the user, refreshes the moderation mark and reloads the photo. A full-profile update
 * also passes on the extended attributes. Every callback captures a weak reference, so none keeps
 * the screen alive.
 */
#include "Profile/Screens/MyProfileViewController.h"

#include "API/NearbyUser.h"
#include "Media/MediaService.h"
#include "Media/MyProfileImageManager.h"
#include "Navigation/Router.h"
#include "Profile/FullProfile.h"
#include "Profile/Screens/ProfileView.h"
#include "Profile/Screens/ProfileViewController.h"
#include "SystemMessages/SystemMessageManager.h"
#include "UserInterface/ModeratedImageView.h"
#include "platform/ui/controls/Button.h"

namespace tovrin {

// The profile view controller and the profile service go to the hosting base class; the rest are
// kept here.
MyProfileViewController::MyProfileViewController(MyProfileViewControllerServices services)
    : ProfileHostingViewController(std::move(services.profileViewController),
                                   std::move(services.profileService)),
      router_(std::move(services.router)),
      systemMessageManager_(std::move(services.systemMessageManager)),
      myProfileImageManager_(std::move(services.myProfileImageManager)),
      mediaService_(std::move(services.mediaService)),
      notificationCenter_(std::move(services.notificationCenter)) {}

MyProfileViewController::~MyProfileViewController() = default;

void MyProfileViewController::viewDidLoad() {
    ProfileHostingViewController::viewDidLoad();

    profileView()->setShowsOwnProfileActionButtons(true);
    const auto weak = weakSelf<MyProfileViewController>();
    profileView()->settingsButton()->addTarget(ui::Control::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->didTapSettingsButton();
    });
    profileView()->editProfileButton()->addTarget(ui::Control::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->didTapEditProfileButton();
    });
    // The notices show in the banner by themselves; nothing waits for them.
    if (systemMessageManager_) systemMessageManager_->retrieveAndDisplaySystemMessages();

    // A null sender means updates from any sender are heard. The tokens are kept in
    // `observations_` for the screen's lifetime.
    observations_.push_back(notificationCenter_->addObserver(NearbyUserDidUpdateNotification, nullptr,
                                                             [weak](const Notification& notification) {
                                                                 if (auto self = weak.lock())
                                                                     self->nearbyUserDidUpdate(notification);
                                                             }));
    observations_.push_back(notificationCenter_->addObserver(FullProfileDidUpdateNotification, nullptr,
                                                             [weak](const Notification& notification) {
                                                                 if (auto self = weak.lock())
                                                                     self->fullProfileDidUpdate(notification);
                                                             }));
}

void MyProfileViewController::viewWillAppear(bool) {
    // Runs on each appearance, so the mark and the unit system pick up changes made on other
    // screens.
    updateModerationMark();
    profileViewController()->updateUnitSystem();
}

void MyProfileViewController::didTapEditProfileButton() {
    if (router_) router_->showEditProfileScreenForUser(nearbyUser());
}

void MyProfileViewController::didTapSettingsButton() {
    if (router_) router_->showSettingsScreen();
}

void MyProfileViewController::updateModerationMark() {
    const auto user = nearbyUser();
    profileView()->profileImageView()->setIsPendingApproval(
        myProfileImageManager_->shouldShowOverlayForImageHash(user ? user->mediaHash() : std::nullopt));
}

// Only the photo: the shades, the backdrop and its fit stay as they were.
void MyProfileViewController::updateProfileImageView() {
    updateModerationMark();
    const auto user = nearbyUser();
    const auto weak = weakSelf<MyProfileViewController>();
    // The photo arrives later. It is applied only if the screen still exists and its view is
    // loaded.
    mediaService_->profileImageForMediaHash(user ? user->mediaHash() : std::nullopt)
        .then([weak](const QImage& image) {
            if (auto self = weak.lock(); self && self->isViewLoaded())
                self->profileView()->profileImageView()->setImage(ui::Image(image));
        });
}

void MyProfileViewController::nearbyUserDidUpdate(const Notification& notification) {
    const auto user = notification.userInfo.value(NearbyUserInfoKey).value<std::shared_ptr<NearbyUser>>();
    const auto current = nearbyUser();
    // Updates with no user, when no user is shown, or for another profile are dropped.
    if (!user || !current || user->profileID() != current->profileID()) return;
    setNearbyUser(user);
    updateProfileImageView();
}

void MyProfileViewController::fullProfileDidUpdate(const Notification& notification) {
    const auto profile =
        notification.userInfo.value(FullProfileInfoKey).value<std::shared_ptr<FullProfile>>();
    const auto current = nearbyUser();
    // A profile without a nearby user, or one for another profile, is dropped.
    if (!profile || !profile->nearbyUser() || !current ||
        profile->nearbyUser()->profileID() != current->profileID())
        return;
    setNearbyUser(profile->nearbyUser());
    updateProfileImageView();
    // The extended attributes are passed on right after the photo request; that request does not
    // wait for the photo to arrive.
    profileViewController()->setExtendedProfile(profile->extendedProfileAttributes());
}

}  // namespace tovrin
