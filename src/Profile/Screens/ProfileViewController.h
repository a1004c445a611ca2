#pragma once

#include <QImage>
#include <QUrl>
#include <memory>
#include <optional>
#include <vector>

#include "Categories/UI/ViewController+NavigationBarHidden.h"
#include "Profile/SocialNetwork.h"
#include "platform/di/Inject.h"
#include "platform/promise/Promise.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/input/GestureRecognizer.h"
#include "platform/ui/scrolling/ScrollView.h"

namespace tovrin {

class DeviceCurrentDateProvider;
class ExtendedProfileAttributes;
class Injector;
class MediaService;
class NearbyUser;
class ProfileView;
class ProfileViewControllerDelegate;
class Router;

namespace ui {
class Button;
class Control;
class TapGestureRecognizer;
}  // namespace ui

// The page that shows one member's profile, hosted by the own-profile and the other-profile
// screens: the header at once from the grid record, the extended attributes once the hosting screen
// hands them in, the photo anew each time the page comes on screen, its blurred backdrop when the
// media service has made it off the main thread. It moves its view as the sheet scrolls, bounces
// the sheet on a tap of the header, and hides and shows its chrome for the pager's cruise mode.
class ProfileViewController : public ui::ViewController,
                              public ui::ScrollViewDelegate,
                              public ui::GestureRecognizerDelegate,
                              public NavigationBarHiddenPreference {
public:
    using Dependencies = Inject<DeviceCurrentDateProvider, MediaService, Router>;

    // The compact bar comes in once a text's top lies this far below the bar's bottom edge.
    static constexpr double fadeInNavigationViewControllerOffset = 25.0;
    // The photo grows by this much at the end of the sheet's transition.
    static constexpr double BackgroundScaleAtEnd = 1.035;
    static constexpr double ChromeAnimationDuration = 0.4;
    // The backdrop's blur radius, in points.
    static constexpr double BlurRadius = 30;

    ProfileViewController(std::shared_ptr<DeviceCurrentDateProvider> currentDateProvider,
                          std::shared_ptr<MediaService> mediaService, std::shared_ptr<Router> router);
    ~ProfileViewController() override;

    // The container outlives every screen it made; the page asks it for a unit converter and a web
    // page screen each time it needs one.
    void setInjector(Injector* injector) { injector_ = injector; }
    Injector* injector() const { return injector_; }

    const std::shared_ptr<DeviceCurrentDateProvider>& currentDateProvider() const {
        return currentDateProvider_;
    }
    const std::shared_ptr<MediaService>& mediaService() const { return mediaService_; }
    const std::shared_ptr<Router>& router() const { return router_; }

    // Held weakly: the hosting screen. Set it before the member, whose setting loads the view.
    std::shared_ptr<ProfileViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ProfileViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    const std::shared_ptr<NearbyUser>& nearbyUser() const { return nearbyUser_; }
    // Draws the header (loading the view first when needed); the photo is not loaded again.
    void setNearbyUser(std::shared_ptr<NearbyUser> nearbyUser);
    const std::shared_ptr<const ExtendedProfileAttributes>& extendedProfile() const {
        return extendedProfile_;
    }
    // Draws the attributes anew from these alone.
    void setExtendedProfile(std::shared_ptr<const ExtendedProfileAttributes> extendedProfile);
    // Draws the attributes again in the current unit preference; the header's distance stays.
    void updateUnitSystem();

    // The page's root view, loaded when first asked for.
    ProfileView* profileView();
    // Whether the member shown is the one signed in.
    bool isOwnProfile() const;

    // Chrome: hidden, the photo alone, fitted, with the watermark; shown, the controls, the dimming
    // of the sheet's offset and the photo filling the page.
    void hideChromeAnimated(bool animated);
    void showChromeAnimated(bool animated);

    bool tovrin_prefersNavigationBarHidden() const override { return true; }
    // Over the photo and the dark compact bar; its hosting screens and the pager pass it on.
    ui::StatusBarStyle preferredStatusBarStyle() const override { return ui::StatusBarStyle::LightContent; }

    // Motion state.
    const std::shared_ptr<ui::TapGestureRecognizer>& bottomBarTapGestureRecognizer() const {
        return bottomBarTapGestureRecognizer_;
    }
    bool profileImageAspectFit() const { return profileImageAspectFit_; }
    bool sendExtendedProfileEventWhenScrolling() const { return sendExtendedProfileEventWhenScrolling_; }

    // How far the sheet is through its transition, the first third of the page's height: 0 to 1.
    double transitionProgressForContentOffsetInScrollView(const ui::ScrollView& scrollView) const;
    void setAlphaOnDimmingViewBasedForContentOffsetInScrollView(const ui::ScrollView& scrollView);
    // Whether the view's top lies above the compact bar's bottom plus the fade-in offset.
    bool isProfileViewUnderNavigationBar(const ui::View* view) const;
    void sendExtendedProfileEventForAnalytics(double progress);
    void bounceProfileDetails();
    void updateProfileImageContentMode();

    // The public page of the member on a network: the network's fixed address with the handle as one
    // path segment; nothing for a handle that cannot be one ("", "." and "..") or another network.
    static std::optional<QUrl> profileURLForSocialNetwork(SocialNetworkType type, const QString& handle);
    // The first network of that type among the extended attributes, if any.
    std::optional<SocialNetwork> socialNetworkOfType(SocialNetworkType type) const;
    void socialNetworkButtonTapped(ui::Control& sender);
    // A web page screen in the dark modal bar, with a close button.
    void displayURL(const QUrl& url);
    void webViewControllerCloseButtonTapped();
    void didTapBackButton();
    // An about-me too long to show whole on the page reads whole in a screen of its own.
    void readWholeAboutMe();
    // Escape goes back as the profile's own back button does.
    bool accessibilityPerformEscape() override {
        didTapBackButton();
        return true;
    }
    // The photo scaled to cover the backdrop in device pixels and blurred by the blur radius there,
    // made off the main thread by the media service.
    Promise<QImage> blurredVersionOfImage(const QImage& image) const;

    // ScrollViewDelegate (the sheet)
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    // GestureRecognizerDelegate (the bounce recognizer)
    bool gestureRecognizerShouldBegin(ui::GestureRecognizer& recognizer) override;

    void viewDidLayoutSubviews() override;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void updateViewForUser(const NearbyUser& user);
    void updateLastSeenLabelForUser(const NearbyUser& user);
    void maybeHideAge();
    static bool isAgeValid(const std::optional<qint64>& age);
    void updateProfileViewWithExtendedProfile(
        const std::shared_ptr<const ExtendedProfileAttributes>& extendedProfile);
    void configureSocialNetworks(const std::vector<SocialNetwork>& socialNetworks);
    void configureSocialNetwork(const SocialNetwork& socialNetwork);
    void loadProfileImage();
    // Shows the photo's backdrop once made, while the load is still the latest.
    void showBlurredVersionOfImage(const QImage& image, const std::optional<QString>& mediaHash,
                                   quint64 load);
    // The chrome's changes over the chrome's duration, or at once.
    static void animateChrome(bool animated, const Block& changes);

    Injector* injector_ = nullptr;
    std::shared_ptr<DeviceCurrentDateProvider> currentDateProvider_;
    std::shared_ptr<MediaService> mediaService_;
    std::shared_ptr<Router> router_;
    std::weak_ptr<ProfileViewControllerDelegate> delegate_;
    std::shared_ptr<NearbyUser> nearbyUser_;
    std::shared_ptr<const ExtendedProfileAttributes> extendedProfile_;
    std::shared_ptr<ui::TapGestureRecognizer> bottomBarTapGestureRecognizer_;
    std::shared_ptr<ui::TapGestureRecognizer> aboutMeTapGestureRecognizer_;
    // The about-me whole, when the page shows only its beginning.
    std::optional<QString> wholeAboutMe_;
    // Counts the photo's loads; a continuation draws only while its load is the latest.
    quint64 profileImageLoad_ = 0;
    // The photo whose backdrop is shown.
    std::optional<QString> backdropMediaHash_;
    bool profileImageAspectFit_ = false;
    bool sendExtendedProfileEventWhenScrolling_ = false;
};

}  // namespace tovrin
