/*
 * Moves the member between the app's screens by replacing, pushing and popping on one navigation
 * controller, each new screen taken from the injector. A sign-out, observed through the
 * notification center, sends it back to the initial screen. Entering the main screen starts a
 * fetch of the session's rules, which sets the banner and no-ads switches when it answers. As the
 * navigation controller's delegate it shows or hides the bar per screen; as the block
 * interstitial's delegate it replaces one that was dismissed and drops one that failed. The
 * injector must be set and setupWithNavigationController called before any show method does
 * anything.
 */
#include "Navigation/Router.h"

#include <algorithm>
#include <iterator>

#include "API/NearbyUser.h"
#include "Analytics/AnalyticsEvents.h"
#include "Analytics/Screens/ViewController+TovrinEvent.h"
#include "Authentication/Screens/CreateAccountViewController.h"
#include "Authentication/Screens/LoginViewController.h"
#include "Authentication/UserSession.h"
#include "Cascade/Screens/BaseCascadeDataSource.h"
#include "Categories/UI/ViewController+NavigationBarHidden.h"
#include "Chat/Screens/ChatViewController.h"
#include "Chat/Screens/FixedLocationViewController.h"
#include "Inbox/Inbox.h"
#include "InjectorKeys.h"
#include "Navigation/AdController.h"
#include "Navigation/RootTabBarViewController.h"
#include "Profile/FullProfile.h"
#include "Profile/Screens/EditProfileViewController.h"
#include "Profile/Screens/MyProfileViewController.h"
#include "Profile/Screens/OtherProfileViewController.h"
#include "Profile/Screens/ProfilePageViewController.h"
#include "Rules/ConfigurationRules.h"
#include "Settings/Screens/SettingsViewController.h"
#include "SystemMessages/SystemMessageManager.h"
#include "UserInterface/SwipeableImageViewController.h"
#include "platform/di/Injector.h"
#include "platform/ui/maps/MapView.h"
#include "platform/ui/text/Label.h"  // complete for the account screens' inline getters

namespace tovrin {

Router::Router(std::shared_ptr<AdController> adController,
               std::shared_ptr<NotificationCenter> notificationCenter)
    : adController_(std::move(adController)), notificationCenter_(std::move(notificationCenter)) {
    // The token ends the observation with the router, so the raw pointer never outlives it.
    logoutObservation_ = notificationCenter_->addObserver(
        UserDidLogoutNotification, nullptr, [this](const Notification&) { showInitialScreen(); });
}

Router::~Router() {
    // Observation ends before the rest of teardown, so the logout handler cannot run on a router
    // being destroyed.
    logoutObservation_.reset();
    // Cleared only while the delegate is still this router: another object set since keeps its
    // place.
    if (navigationController_ && navigationController_->delegate().get() == this)
        navigationController_->setDelegate({});
}

void Router::setupWithNavigationController(std::shared_ptr<ui::NavigationController> navigationController) {
    navigationController_ = std::move(navigationController);
    // Weak, so the navigation controller never keeps the router alive; weak_from_this is empty
    // unless the router is owned by a shared_ptr.
    navigationController_->setDelegate(weak_from_this());
}

// Until it is given its navigation controller the router changes no screen, as a message to nothing.
void Router::showInitialScreen() {
    if (!navigationController_) return;
    const auto session = UserSession::sharedSession();
    if (session && session->isSessionActive()) {
        showCascadeScreen();
    } else {
        // No active session: the sign-in screen alone and no banner; the ads switch is applied
        // only through showCascadeScreen.
        navigationController_->setViewControllers({injector_->get<LoginViewController>()}, false);
        adController_->setAllowBannerAd(false);
    }
    // Runs on either branch, replacing any interstitial already kept.
    loadNewInterstitial();
}

void Router::showCascadeScreen() {
    if (!navigationController_) return;
    // The tab container alone becomes the stack, discarding every screen pushed before it.
    navigationController_->setViewControllers({injector_->get<RootTabBarViewController>()}, false);
    applyAdsSwitchWhenKnown();
}

// The member's rules say whether ads show; until they answer, the banner stays as it was. An answer
// that comes after the member signed out, or after another member signed in, is not theirs to apply.
void Router::applyAdsSwitchWhenKnown() {
    const auto session = UserSession::sharedSession();
    if (!session || !session->isSessionActive()) return;
    // Captured before the fetch and compared when it answers, together with the session check
    // below.
    const quint64 generation = session->currentSessionGeneration();
    // A pending fetch holds only this weak reference; a router gone by then applies nothing.
    const std::weak_ptr<Router> weak = weak_from_this();
    session->fetchConfigurationRules().then(
        [weak, generation](const std::shared_ptr<ConfigurationRules>& rules) {
            const auto self = weak.lock();
            const auto session = UserSession::sharedSession();
            if (!self || !rules || !session || !session->isSessionActive() ||
                session->currentSessionGeneration() != generation)
                return;
            const bool adsEnabled = rules->app().adsEnabled();
            // Only the banner permission defers to the screens; the no-ads switch, which
            // shouldShowInterstitials reads, is set on every accepted answer.
            if (!self->isBannerRuledByAScreen()) self->adController_->setAllowBannerAd(adsEnabled);
            self->adController_->setNoAds(!adsEnabled);
        });
}

// The profile editor forbids the banner while it is on the stack, the chat while its keyboard is up
// or another screen covers it, and each allows it again as it leaves: a late answer leaves the
// permission to them.
bool Router::isBannerRuledByAScreen() const {
    if (!navigationController_) return false;
    // Any place in the stack counts, not only the top: an editor or chat under other screens still
    // rules the banner.
    for (const auto& screen : navigationController_->viewControllers())
        if (std::dynamic_pointer_cast<EditProfileViewController>(screen) ||
            std::dynamic_pointer_cast<ChatViewController>(screen))
            return true;
    return false;
}

void Router::showJoinScreen() {
    if (!navigationController_) return;
    // Pushed over whatever stack is shown, the sign-in screen included.
    navigationController_->pushViewController(injector_->get<CreateAccountViewController>(), true);
}

void Router::showChatScreenForUser(const std::shared_ptr<NearbyUser>& user) {
    if (!navigationController_ || !user) return;
    const auto inbox = injector_->get<Inbox>();
    // Without an inbox there is no conversation to set up, so nothing is pushed.
    if (!inbox) return;
    auto chat = injector_->get<ChatViewController>();
    chat->setupWithConversation(inbox->conversationWithTargetProfileID(user->profileID()), user);
    // The event is sent before the push, from a screen not yet on the stack.
    TOVRIN_EVENT(*chat, EVENT_chat_screen_viewed);
    navigationController_->pushViewController(chat, true);
}

void Router::showFixedLocationScreenWithLocation(const Coordinate& location) {
    if (!navigationController_) return;
    navigationController_->pushViewController(
        std::make_shared<FixedLocationViewController>(location, injector_->get<ui::MapView>()), true);
}

void Router::showImageScreenWithImages(std::vector<ui::Image> images, std::size_t startingIndex) {
    // Delegates with an empty loader function.
    showImageScreenWithImages(std::move(images), startingIndex, {});
}

void Router::showImageScreenWithImages(std::vector<ui::Image> images, std::size_t startingIndex,
                                       std::function<Promise<QImage>(std::size_t)> loader) {
    if (!navigationController_) return;
    auto screen = injector_->get<SwipeableImageViewController>();
    screen->setupWithImages(std::move(images), startingIndex);
    screen->setImageLoader(std::move(loader));
    navigationController_->pushViewController(screen, true);
}

void Router::showSettingsScreen() {
    if (!navigationController_) return;
    auto screen = injector_->get<SettingsViewController>();
    navigationController_->pushViewController(screen, true);
    // Here the event follows the push, unlike the chat's.
    TOVRIN_EVENT(*screen, EVENT_settings_viewed);
}

void Router::showPreviousScreen() {
    if (!navigationController_) return;
    navigationController_->popViewControllerAnimated(true);
}

void Router::showProfileScreenForUser(const std::shared_ptr<NearbyUser>& user,
                                      const std::shared_ptr<BaseCascadeDataSource>& dataSource,
                                      const std::optional<QString>& referringScreen) {
    if (!user) return;
    const auto session = UserSession::sharedSession();
    // Without a session there is no own id, so every profile opens as another member's.
    const std::optional<QString> ownID = session ? session->profileID() : std::nullopt;
    if (ownID && *ownID == user->profileID()) {
        showProfileScreenForCurrentUser(user, referringScreen);
    } else {
        showProfileScreenForOtherUser(user, dataSource, referringScreen);
    }
}

// Nobody pages from the own profile; where it was opened from is not reported.
void Router::showProfileScreenForCurrentUser(const std::shared_ptr<NearbyUser>& user,
                                             const std::optional<QString>&) {
    if (!navigationController_) return;
    auto screen = injector_->get<MyProfileViewController>();
    screen->setNearbyUser(user);
    showProfilePageViewControllerStartingOnViewController(screen, nullptr);
    TOVRIN_EVENT(*screen, EVENT_profile_own_viewed);
}

void Router::showEditProfileScreenForUser(const std::shared_ptr<NearbyUser>& user) {
    if (!navigationController_) return;
    // Only the visible screen is checked: an editor lower in the stack does not stop a second one
    // being pushed.
    if (std::dynamic_pointer_cast<EditProfileViewController>(navigationController_->visibleViewController()))
        return;
    auto screen = injector_->get<EditProfileViewController>();
    screen->setNearbyUser(user);
    // The saved profile comes back through editProfileViewControllerUpdatedFullProfile.
    screen->setDelegate(weak_from_this());
    navigationController_->pushViewController(screen, true);
}

void Router::editProfileViewControllerUpdatedFullProfile(EditProfileViewController* editor,
                                                         const std::shared_ptr<FullProfile>& fullProfile) {
    // A null profile announces nothing, leaves the editor in place and fetches no notices.
    if (!fullProfile) return;
    notificationCenter_->post(NearbyUserDidUpdateNotification, this,
                              {{NearbyUserInfoKey, QVariant::fromValue(fullProfile->nearbyUser())}});
    notificationCenter_->post(FullProfileDidUpdateNotification, this,
                              {{FullProfileInfoKey, QVariant::fromValue(fullProfile)}});
    // The editor leaves only after both notifications are posted.
    if (editor) popEditor(*editor);
    injector_->get<SystemMessageManager>()->retrieveAndDisplaySystemMessages();
}

// Back to the screen under the editor, with whatever was pushed over it; a member who already left
// the editor stays where they went.
void Router::popEditor(const EditProfileViewController& editor) {
    if (!navigationController_) return;
    const auto stack = navigationController_->viewControllers();
    const auto found =
        std::find_if(stack.begin(), stack.end(), [&](const auto& screen) { return screen.get() == &editor; });
    // Not on the stack, or at its bottom with nothing under it: no pop. Example: stack [tabs,
    // profile, editor, photos] finds the editor at index 2 and pops to profile, taking editor and
    // photos off.
    if (found == stack.end() || found == stack.begin()) return;
    navigationController_->popToViewController(*std::prev(found), true);
}

void Router::showProfileScreenForOtherUser(const std::shared_ptr<NearbyUser>& user,
                                           const std::shared_ptr<BaseCascadeDataSource>& dataSource,
                                           const std::optional<QString>& referringScreen) {
    if (!navigationController_) return;
    auto screen = injector_->get<OtherProfileViewController>();
    screen->setNearbyUser(user);
    showProfilePageViewControllerStartingOnViewController(screen, dataSource);
    TOVRIN_EVENT(*screen, EVENT_profile_viewed,
                 {{ATTRIBUTE_referring_screen, referringScreen ? QVariant(*referringScreen) : QVariant()}});
}

void Router::showProfilePageViewControllerStartingOnViewController(
    const std::shared_ptr<ProfileViewControllerContainer>& viewController,
    const std::shared_ptr<BaseCascadeDataSource>& dataSource) {
    if (!navigationController_) return;
    auto pager = ProfilePageViewController::create(viewController, dataSource);
    // The pager's view is made here, at creation, not when it is pushed.
    pager->view()->setBackgroundColor(Qt::black);
    navigationController_->pushViewController(pager, true);
}

bool Router::shouldShowInterstitials() const {
    // Interstitials follow the no-ads switch alone; before the rules answer it keeps whatever
    // value the ad controller holds.
    return !adController_->noAds();
}

void Router::showBlockInterstitial() {
    // An interstitial is kept only after a successful load call or until it fails to receive an
    // ad.
    if (!shouldShowInterstitials() || !interstitial_ || !navigationController_) return;
    interstitial_->presentFromRootViewController(*navigationController_);
}

void Router::willShowViewController(ui::NavigationController& navigationController,
                                    ui::ViewController& controller, bool animated) {
    // Called for every screen, pushed or popped back to, so the bar always matches the screen
    // about to show, animated with its transition.
    navigationController.setNavigationBarHidden(tovrin_prefersNavigationBarHidden(controller), animated);
}

void Router::interstitialDidFailToReceiveAd(ui::Interstitial& interstitial, const Error&) {
    // A late failure of one already replaced leaves the new one alone.
    if (interstitial_.get() == &interstitial) interstitial_.reset();
}

void Router::interstitialDidDisappear(ui::Interstitial& interstitial) {
    // A dismissal of a replaced interstitial loads nothing; the current one is replaced by a fresh
    // load after being shown.
    if (interstitial_.get() != &interstitial) return;
    loadNewInterstitial();
}

void Router::loadNewInterstitial() {
    // The injector may give none, which leaves interstitial_ empty so showBlockInterstitial does
    // nothing until the next load.
    interstitial_ = injector_->get<ui::Interstitial>(Key(InjectorKeyBlockInterstitial));
    if (!interstitial_) return;
    // The delegate is set before loading, so an early failure still reaches
    // interstitialDidFailToReceiveAd.
    interstitial_->setDelegate(weak_from_this());
    interstitial_->loadAd();
}

}  // namespace tovrin
