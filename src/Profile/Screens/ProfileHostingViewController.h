#pragma once

#include <memory>

#include "Profile/Screens/ProfileViewControllerContainer.h"
#include "Profile/Screens/ProfileViewControllerDelegate.h"

namespace tovrin {

class ProfileService;
class ProfileView;

// What the own and another member's profile screens share: the page embedded as a child that fills
// the screen, made the page's delegate before the member is handed to it (setting the member loads
// the page, which then asks its delegate), the double tap and the status bar passed to the page,
// and the member's full profile fetched when the page loads, its attributes handed to the page (a
// failure is ignored: the page keeps the header alone).
class ProfileHostingViewController : public ProfileViewControllerContainer,
                                     public ProfileViewControllerDelegate {
public:
    ~ProfileHostingViewController() override;

    void handleDoubleTapFrom(ui::GestureRecognizer& recognizer) override;
    std::shared_ptr<NearbyUser> nearbyUser() const override;
    void setNearbyUser(std::shared_ptr<NearbyUser> nearbyUser) override;
    std::shared_ptr<ProfileViewController> profileViewController() const override {
        return profileViewController_;
    }
    ProfileView* profileView() const;
    // The page chooses the status bar.
    ui::ViewController* childViewControllerForStatusBarStyle() const override;

    void profileViewControllerWillShowExtendedProfile(ProfileViewController& controller) override;

protected:
    ProfileHostingViewController(std::shared_ptr<ProfileViewController> profileViewController,
                                 std::shared_ptr<ProfileService> profileService);

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    // A handle on this screen exists only once it is made, so not in the constructor.
    void adoptPage();

    std::shared_ptr<ProfileViewController> profileViewController_;
    std::shared_ptr<ProfileService> profileService_;
};

}  // namespace tovrin
