/*
 * Embeds a profile page controller as a child that fills this screen and forwards the member, the
 * double tap and the status bar choice to it. adoptPage makes this screen the page's delegate,
 * both in viewDidLoad and before every setNearbyUser, so the delegate is set whenever the page
 * gets a member. When the page says it will show the extended profile, the member's full profile
 * is fetched through the profile service and its extended attributes are handed back to the page.
 */
#include "Profile/Screens/ProfileHostingViewController.h"

#include "API/NearbyUser.h"
#include "Profile/FullProfile.h"
#include "Profile/ProfileService.h"
#include "Profile/Screens/ProfileView.h"
#include "Profile/Screens/ProfileViewController.h"

namespace tovrin {

ProfileHostingViewController::ProfileHostingViewController(
    std::shared_ptr<ProfileViewController> profileViewController,
    std::shared_ptr<ProfileService> profileService)
    : profileViewController_(std::move(profileViewController)), profileService_(std::move(profileService)) {}

ProfileHostingViewController::~ProfileHostingViewController() = default;

void ProfileHostingViewController::adoptPage() {
    // Runs on every setNearbyUser and viewDidLoad; the handle is taken from this screen, so the
    // page can reach it without owning it.
    profileViewController_->setDelegate(weakSelf<ProfileHostingViewController>());
}

ProfileView* ProfileHostingViewController::profileView() const {
    return profileViewController_->profileView();
}

ui::ViewController* ProfileHostingViewController::childViewControllerForStatusBarStyle() const {
    return profileViewController_.get();
}

void ProfileHostingViewController::handleDoubleTapFrom(ui::GestureRecognizer& recognizer) {
    profileView()->handleDoubleTapFrom(recognizer);
}

std::shared_ptr<NearbyUser> ProfileHostingViewController::nearbyUser() const {
    return profileViewController_->nearbyUser();
}

void ProfileHostingViewController::setNearbyUser(std::shared_ptr<NearbyUser> nearbyUser) {
    // Delegate first, so a page that asks its delegate while taking the member finds this screen.
    adoptPage();
    profileViewController_->setNearbyUser(std::move(nearbyUser));
}

void ProfileHostingViewController::viewDidLoad() {
    adoptPage();
    // Child containment in order: add the child, tell it it moved, then size and insert its view.
    addChildViewController(profileViewController_);
    profileViewController_->didMoveToParentViewController(this);
    // Matched to the bounds here and again on every layout pass below.
    profileViewController_->view()->setFrame(view()->bounds());
    view()->addSubview(profileViewController_->view());
}

void ProfileHostingViewController::viewDidLayoutSubviews() {
    profileViewController_->view()->setFrame(view()->bounds());
}

void ProfileHostingViewController::profileViewControllerWillShowExtendedProfile(ProfileViewController&) {
    const auto user = nearbyUser();
    // No member, so there is no profile ID to fetch and nothing is asked of the service.
    if (!user) return;
    const auto weak = weakSelf<ProfileHostingViewController>();
    profileService_->fullProfileForID(user->profileID())
        .then([weak](const std::shared_ptr<FullProfile>& profile) {
            // The screen may be gone when the fetch resolves; then, or with a null profile, the
            // page keeps what it had.
            const auto self = weak.lock();
            if (self && profile)
                self->profileViewController_->setExtendedProfile(profile->extendedProfileAttributes());
        });
}

}  // namespace tovrin
