#pragma once

#include <QImage>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Profile/Screens/EditProfileViewControllerDelegate.h"
#include "SystemMessages/EditProfileScreenOpener.h"
#include "platform/di/Inject.h"
#include "platform/foundation/Coordinate.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/promise/Promise.h"
#include "platform/ui/ads/Interstitial.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/views/Image.h"

namespace tovrin {

class AdController;
class BaseCascadeDataSource;
class Injector;
class NearbyUser;
class ProfileViewControllerContainer;

// The one object that changes the main screens: it drives the account navigation controller the
// root container shows, takes every screen from the container, shows or hides the navigation bar
// for each screen as the screen prefers, keeps the interstitial shown after a block, and applies
// the member's ads switch on entering the main screen. Replacing the stack is never animated,
// pushes and pops always are.
class Router : public ui::NavigationControllerDelegate,
               public ui::InterstitialDelegate,
               public EditProfileScreenOpener,
               public EditProfileViewControllerDelegate,
               public std::enable_shared_from_this<Router> {
public:
    using Dependencies = Inject<AdController, NotificationCenter>;

    Router(std::shared_ptr<AdController> adController,
           std::shared_ptr<NotificationCenter> notificationCenter);
    ~Router() override;
    Router(const Router&) = delete;
    Router& operator=(const Router&) = delete;

    // The container outlives the router.
    void setInjector(Injector* injector) { injector_ = injector; }
    Injector* injector() const { return injector_; }

    void setupWithNavigationController(std::shared_ptr<ui::NavigationController> navigationController);
    const std::shared_ptr<ui::NavigationController>& navigationController() const {
        return navigationController_;
    }
    const std::shared_ptr<AdController>& adController() const { return adController_; }
    const std::shared_ptr<ui::Interstitial>& interstitial() const { return interstitial_; }

    // The main screen with an active session, else the sign-in screen; also at every sign-out.
    void showInitialScreen();
    void showCascadeScreen();
    void showJoinScreen();
    // The chat with the member over the session's conversation with them; nothing while signed out.
    void showChatScreenForUser(const std::shared_ptr<NearbyUser>& user);
    // A map of the place with one pin, on a new map view.
    void showFixedLocationScreenWithLocation(const Coordinate& location);
    void showImageScreenWithImages(std::vector<ui::Image> images, std::size_t startingIndex);
    // The same, each page's photo brought by the loader when the page is made.
    void showImageScreenWithImages(std::vector<ui::Image> images, std::size_t startingIndex,
                                   std::function<Promise<QImage>(std::size_t)> loader);
    // A new settings screen pushed, then "settings_viewed" from it.
    void showSettingsScreen();
    void showPreviousScreen();
    // The member's profile in the profile pager: the own profile when the id is the signed-in
    // member's ("profile_own_viewed"), else another member's, paging through the data source's
    // members ("profile_viewed" with the referring screen, null without one).
    void showProfileScreenForUser(const std::shared_ptr<NearbyUser>& user,
                                  const std::shared_ptr<BaseCascadeDataSource>& dataSource,
                                  const std::optional<QString>& referringScreen);
    void showProfileScreenForCurrentUser(const std::shared_ptr<NearbyUser>& user,
                                         const std::optional<QString>& referringScreen);
    void showProfileScreenForOtherUser(const std::shared_ptr<NearbyUser>& user,
                                       const std::shared_ptr<BaseCascadeDataSource>& dataSource,
                                       const std::optional<QString>& referringScreen);
    // A new profile pager starting on the screen, its view black, pushed.
    void showProfilePageViewControllerStartingOnViewController(
        const std::shared_ptr<ProfileViewControllerContainer>& viewController,
        const std::shared_ptr<BaseCascadeDataSource>& dataSource);
    // The editor of the own profile, pushed; nothing while an editor is the visible screen.
    void showEditProfileScreenForUser(const std::shared_ptr<NearbyUser>& user) override;
    // Announces the saved profile (its grid record, then the whole profile, the router as sender),
    // pops the editor while it is on the stack and fetches the notices, which may concern the saved
    // profile.
    void editProfileViewControllerUpdatedFullProfile(
        EditProfileViewController* controller, const std::shared_ptr<FullProfile>& fullProfile) override;
    // After a block; nothing while ads are off or when no interstitial is kept.
    void showBlockInterstitial();
    bool shouldShowInterstitials() const;

    void willShowViewController(ui::NavigationController& navigationController,
                                ui::ViewController& controller, bool animated) override;
    void interstitialDidFailToReceiveAd(ui::Interstitial& interstitial, const Error& error) override;
    void interstitialDidDisappear(ui::Interstitial& interstitial) override;

private:
    void loadNewInterstitial();
    void applyAdsSwitchWhenKnown();
    bool isBannerRuledByAScreen() const;
    void popEditor(const EditProfileViewController& editor);

    std::shared_ptr<AdController> adController_;
    std::shared_ptr<NotificationCenter> notificationCenter_;
    std::shared_ptr<ui::NavigationController> navigationController_;
    std::shared_ptr<ui::Interstitial> interstitial_;
    Injector* injector_ = nullptr;
    NotificationToken logoutObservation_;
};

}  // namespace tovrin
