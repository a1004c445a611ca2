/*
 * UI tests for Router, which replaces or pushes onto an account navigation controller's stack for
 * sign-in, the main tab screen and screens pushed above it, and which drives banner ads through an
 * AdController and block interstitials. The fixture wires a SessionTestWorld injector with the
 * notification center, a status message queue and recording doubles, takes the Router from it and
 * gives it the navigation controller before anything is routed. Tests launch signed out or sign
 * in, call the router's show methods, drain animations and check the stack, navigation bar
 * visibility, the ad controller's log, the interstitial doubles and analytics. Scripted server
 * answers, some held and released later, let tests order bootstrap rules against sign-out and
 * screens on the stack.
 */
#include "Navigation/Router.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "API/NearbyUser.h"
#include "Analytics/AnalyticsEvents.h"
#include "Authentication/Screens/CreateAccountViewController.h"
#include "Authentication/Screens/LoginViewController.h"
#include "Authentication/SessionTestWorld.h"
#include "Authentication/UserSession.h"
#include "Cascade/Screens/FavoritesCascadeDataSource.h"
#include "Categories/UI/NavigationController+Styles.h"
#include "Categories/UI/NavigationController+Unwind.h"
#include "Categories/UI/ViewController+NavigationBarHidden.h"
#include "Chat/Screens/ChatViewController.h"
#include "Chat/Screens/FixedLocationViewController.h"
#include "Helpers/DeviceCurrentDateProvider.h"
#include "Helpers/TimerFactory.h"
#include "Inbox/Inbox.h"
#include "Navigation/RootContainerViewController.h"
#include "Navigation/RootTabBarViewController.h"
#include "Profile/Screens/EditProfileViewController.h"
#include "Profile/Screens/MyProfileViewController.h"
#include "Profile/Screens/OtherProfileViewController.h"
#include "Profile/Screens/ProfilePageViewController.h"
#include "Settings/Screens/SettingsViewController.h"
#include "StatusMessages/StatusMessageQueue.h"
#include "UserInterface/SwipeableImageViewController.h"
#include "fixtures/navigation/NavigationTestDoubles.h"
#include "fixtures/status/RecordingStatusMessages.h"
#include "platform/system/Application.h"
#include "platform/ui/ads/BannerAdView.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/maps/MapView.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Window.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin {
namespace {

using test::ScriptedResponse;
using test::SessionTestWorld;

class RouterTest : public testing::Test {
protected:
    // The instances are bound before the router is taken from the injector, so anything the
    // injector resolves afterwards, the router included, can receive them.
    RouterTest() {
        world.injector.bindInstance(world.notificationCenter);
        world.injector.bindInstance(queue);
        doubles.bind(world.injector);
        router = world.injector.get<Router>();
        router->setupWithNavigationController(navigation);
        window.setRootViewController(navigation);
        window.show();
    }
    // Lets pending server answers and queued work finish while the world and doubles still exist.
    ~RouterTest() override { world.settle(); }

    template <class T>
    std::shared_ptr<T> top() const {
        // Null when the top screen is not a T, so EXPECT_TRUE(top<T>()) checks the top screen's
        // type.
        return std::dynamic_pointer_cast<T>(navigation->topViewController());
    }
    // Signs in as profile "7" and returns the session so tests can log out.
    std::shared_ptr<UserSession> signIn() { return world.launchSignedIn("7"); }
    // The bootstrap answer with the member's ads switch in "app" as given (nothing: left out).
    QByteArray bootstrapWithAds(const std::optional<QJsonValue>& adsEnabled) const {
        QJsonObject answer = QJsonDocument::fromJson(world.bootstrapAnswer()).object();
        QJsonObject configuration = answer.value("configuration").toObject();
        QJsonObject app = configuration.value("app").toObject();
        if (adsEnabled) app.insert("adsEnabled", *adsEnabled);
        configuration.insert("app", app);
        answer.insert("configuration", configuration);
        return QJsonDocument(answer).toJson(QJsonDocument::Compact);
    }

    SessionTestWorld world;
    // Recording doubles for the ad controller, interstitials and marketer, bound into the injector
    // in the constructor.
    test::RouterTestDoubles doubles;
    std::shared_ptr<test::RecordingStatusMessages> messages =
        std::make_shared<test::RecordingStatusMessages>();
    std::shared_ptr<StatusMessageQueue> queue = std::make_shared<StatusMessageQueue>(messages);
    std::shared_ptr<ui::NavigationController> navigation = tvr_accountNavigationController();
    // Built on the world's application and notification center, the same ones the injector hands
    // out.
    ui::Window window{world.application, world.notificationCenter};
    std::shared_ptr<Router> router;
};

// Signed out, the sign-in screen replaces the stack without animation, the bar is hidden, the
// banner is forbidden once, and exactly one interstitial is made and loading for a later block.
TEST_F(RouterTest, LaunchWithoutASessionShowsTheSignInScreenAloneWithAdsForbidden) {
    world.launch();
    router->showInitialScreen();
    // Replacing the stack is not animated: nothing is left running.
    EXPECT_EQ(ui::ViewAnimation::runningCount(), 0);
    ASSERT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_TRUE(top<LoginViewController>());
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_EQ(doubles.adController->log, QStringList{"allowBannerAd false"});
    // The interstitial for a later block is loading.
    ASSERT_EQ(doubles.interstitials.made->size(), 1u);
    EXPECT_EQ(doubles.interstitials.last()->calls.count("load"), 1);
    EXPECT_EQ(router->interstitial(), doubles.interstitials.last());
}

// Signed in, the tab bar is the only screen; calling showCascadeScreen again swaps in a different
// tab bar instance while the stack stays at one.
TEST_F(RouterTest, LaunchWithASessionShowsTheMainScreenAloneWithoutAnimation) {
    signIn();
    router->showInitialScreen();
    EXPECT_EQ(ui::ViewAnimation::runningCount(), 0);
    ASSERT_EQ(navigation->viewControllers().size(), 1u);
    const auto main = top<RootTabBarViewController>();
    ASSERT_TRUE(main);
    // The bar follows the tab screen shown, which hides it.
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_EQ(doubles.interstitials.made->size(), 1u);
    // Each entry makes a new main screen; the old one goes.
    router->showCascadeScreen();
    EXPECT_NE(top<RootTabBarViewController>(), main);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

// Logging out from an image screen pushed above the main screen replaces the whole stack with the
// sign-in screen and makes a second interstitial.
TEST_F(RouterTest, SigningOutFromDeepInTheStackLeavesOnlyTheSignInScreen) {
    const auto session = signIn();
    router->showInitialScreen();
    QImage photo(40, 40, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    router->showImageScreenWithImages({ui::Image(photo)}, 0);
    test::drainAnimations();
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_TRUE(top<SwipeableImageViewController>());
    EXPECT_FALSE(navigation->isNavigationBarHidden());

    // Cleared so only the sign-out's ad calls are compared.
    doubles.adController->log.clear();
    session->logout();
    test::drainAnimations();
    ASSERT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_TRUE(top<LoginViewController>());
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_EQ(doubles.adController->log, QStringList{"allowBannerAd false"});
    // A new interstitial at each initial screen.
    EXPECT_EQ(doubles.interstitials.made->size(), 2u);
}

// Settings is pushed with animation and the bar shown; its event is posted only once the screen is
// on top, which topWhenReported captures.
TEST_F(RouterTest, SettingsArePushedOverTheMainScreenWithTheBarShownThenReportedFromTheScreen) {
    signIn();
    router->showInitialScreen();
    test::PostedEvents events;
    std::shared_ptr<ui::ViewController> topWhenReported;
    // Records the top screen at the moment any event notification is posted on the default center.
    const NotificationToken reported = NotificationCenter::defaultCenter()->addObserver(
        TovrinEventNotification, nullptr,
        [&](const Notification&) { topWhenReported = navigation->topViewController(); });
    router->showSettingsScreen();
    // Pushed with animation: the slide is under way.
    EXPECT_GT(ui::ViewAnimation::runningCount(), 0);
    test::drainAnimations();
    const auto settings = top<SettingsViewController>();
    ASSERT_TRUE(settings);
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    EXPECT_EQ(events.names, QStringList{"settings_viewed"});
    EXPECT_EQ(topWhenReported, settings);
    // Each time a new screen.
    router->showPreviousScreen();
    test::drainAnimations();
    router->showSettingsScreen();
    test::drainAnimations();
    EXPECT_NE(top<SettingsViewController>(), settings);
    // The screen holds the member's blocked users, and they the member's store.
    navigation->setViewControllers({}, false);
    // Runs pending deleteLater deletions now, so what clearing the stack released is destroyed
    // while the world still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A Router made directly, with an injector but never given a navigation controller: sign-out,
// showCascadeScreen and showBlockInterstitial leave the ad log with only the test's own setNoAds
// call and make no interstitial.
TEST_F(RouterTest, BeforeItHasANavigationControllerASignOutChangesNothing) {
    const auto ads = std::make_shared<test::RecordingAdController>();
    auto unset = std::make_shared<Router>(ads, world.notificationCenter);
    unset->setInjector(&world.injector);
    const auto session = signIn();
    session->logout();
    unset->showCascadeScreen();
    ads->setNoAds(false);
    unset->showBlockInterstitial();
    EXPECT_EQ(ads->log, QStringList{"noAds false"});
    EXPECT_FALSE(unset->interstitial());
}

// The favorites tab is selected before two image screens are pushed, so the unwind must pop to the
// tab bar and keep favorites current rather than reset to the grid.
TEST_F(RouterTest, ABlockFromAScreenAboveTheMainScreenUnwindsToItWhicheverTabIsShown) {
    signIn();
    router->showInitialScreen();
    const auto main = top<RootTabBarViewController>();
    ASSERT_TRUE(main);
    main->didTapFavoriteButton();
    QImage photo(40, 40, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    router->showImageScreenWithImages({ui::Image(photo)}, 0);
    router->showImageScreenWithImages({ui::Image(photo)}, 0);
    test::drainAnimations();
    ASSERT_EQ(navigation->viewControllers().size(), 3u);
    // Succeeds because the tab bar answers "blockUserUnwind", as RootTabBarTest checks.
    EXPECT_TRUE(tvr_unwindToSelector(*navigation, "blockUserUnwind"));
    test::drainAnimations();
    EXPECT_EQ(navigation->viewControllers(), ui::NavigationController::Stack{main});
    EXPECT_EQ(main->currentViewController(), main->favoritesViewController());
    EXPECT_TRUE(navigation->isNavigationBarHidden());
}

// The user's ID "7" matches the signed-in profile, which is what makes this the own profile: a
// MyProfileViewController in a pager given no data source, on black, with the bar hidden.
TEST_F(RouterTest, TheOwnProfileOpensInAPagerThatCannotPageAndIsReportedBare) {
    test::RecordingAnalytics analytics({ATTRIBUTE_referring_screen, ATTRIBUTE_target_profile_id});
    signIn();
    router->showInitialScreen();
    const auto grid = std::make_shared<FavoritesCascadeDataSource>(world.notificationCenter);
    const auto own =
        std::make_shared<NearbyUser>("7", "Me", std::nullopt, 30, std::nullopt, std::nullopt, false, true);
    router->showProfileScreenForUser(own, grid, QStringLiteral("Cascade"));
    test::drainAnimations();
    const auto pager = top<ProfilePageViewController>();
    ASSERT_TRUE(pager);
    EXPECT_TRUE(
        std::dynamic_pointer_cast<MyProfileViewController>(pager->currentProfileViewControllerContainer()));
    EXPECT_EQ(pager->currentProfileViewControllerContainer()->nearbyUser(), own);
    EXPECT_EQ(pager->cascadeDataSource(), nullptr);
    EXPECT_EQ(pager->view()->backgroundColor(), QColor(Qt::black));
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_EQ(analytics.names, QStringList{EVENT_profile_own_viewed});
    // The own-profile event carries neither recorded attribute.
    EXPECT_TRUE(analytics.attributes[0].isEmpty());
}

// For another member the pager keeps the grid as its data source so it can page, and the event
// carries the target ID "8" and a referring screen that is present even when null.
TEST_F(RouterTest, AnotherMembersProfilePagesThroughTheGridAndIsReportedWithWhereItWasOpened) {
    test::RecordingAnalytics analytics({ATTRIBUTE_referring_screen, ATTRIBUTE_target_profile_id});
    signIn();
    router->showInitialScreen();
    const auto grid = std::make_shared<FavoritesCascadeDataSource>(world.notificationCenter);
    // One named referrer and one absent, run through the same checks.
    const std::optional<QString> referrers[] = {QStringLiteral("Cascade"), std::nullopt};
    for (const auto& referrer : referrers) {
        SCOPED_TRACE(referrer.value_or("none").toStdString());
        analytics.names.clear();
        analytics.attributes.clear();
        const auto other =
            std::make_shared<NearbyUser>("8", "Ben", std::nullopt, 30, std::nullopt, 120.0, false, true);
        router->showProfileScreenForUser(other, grid, referrer);
        test::drainAnimations();
        const auto pager = top<ProfilePageViewController>();
        ASSERT_TRUE(pager);
        const auto screen = std::dynamic_pointer_cast<OtherProfileViewController>(
            pager->currentProfileViewControllerContainer());
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->nearbyUser(), other);
        EXPECT_EQ(pager->cascadeDataSource(), grid);
        EXPECT_TRUE(navigation->isNavigationBarHidden());
        ASSERT_EQ(analytics.names, QStringList{EVENT_profile_viewed});
        EXPECT_EQ(analytics.attributes[0].value(ATTRIBUTE_target_profile_id), "8");
        // Null when the caller named no screen.
        ASSERT_TRUE(analytics.attributes[0].contains(ATTRIBUTE_referring_screen));
        const QVariant referring = analytics.attributes[0].value(ATTRIBUTE_referring_screen);
        if (referrer) {
            EXPECT_EQ(referring, *referrer);
        } else {
            EXPECT_TRUE(referring.isNull());
        }
        // Popped without animation so the next round pushes its pager onto the main screen again.
        navigation->popViewControllerAnimated(false);
    }
}

struct RouterAdsCase {
    const char* name;
    // nullopt leaves the key out of "app" entirely, distinct from a JSON null.
    std::optional<QJsonValue> adsEnabled;  // nothing: the member is left out of "app"
    bool expected;
};

class RouterAdsTest : public RouterTest, public testing::WithParamInterface<RouterAdsCase> {};

// Ads are enabled only when adsEnabled is JSON true; false, missing, null and the number 1 all
// disable. For the "On" case the log reads "allowBannerAd true" then "noAds false", and
// interstitials are allowed.
TEST_P(RouterAdsTest, TheMembersSwitchIsAppliedOnEnteringTheMainScreen) {
    world.route("GET /v3/bootstrap", ScriptedResponse::json(200, bootstrapWithAds(GetParam().adsEnabled)));
    signIn();
    // Cleared after sign-in so only the calls made on entering the main screen are counted.
    doubles.adController->log.clear();
    router->showCascadeScreen();
    // The bootstrap answer arrives asynchronously, so the test waits for both ad calls.
    ASSERT_TRUE(test::runUntil([&] { return doubles.adController->log.size() == 2; }));
    const QString on = GetParam().expected ? "true" : "false";
    const QString off = GetParam().expected ? "false" : "true";
    EXPECT_EQ(doubles.adController->log, (QStringList{"allowBannerAd " + on, "noAds " + off}));
    EXPECT_EQ(router->shouldShowInterstitials(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Switches, RouterAdsTest,
                         testing::Values(RouterAdsCase{"On", QJsonValue(true), true},
                                         RouterAdsCase{"Off", QJsonValue(false), false},
                                         RouterAdsCase{"Absent", std::nullopt, false},
                                         RouterAdsCase{"Null", QJsonValue(QJsonValue::Null), false},
                                         RouterAdsCase{"NotABoolean", QJsonValue(1), false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RouterTest, TheMembersSwitchPutsTheRootContainersBannerOnScreenUntilTheSignOut) {
    // Binding AdController to the root container makes the router built below report ads to the
    // real container, which the assert checks.
    world.injector.bindClass<AdController, RootContainerViewController>();
    world.route("GET /v3/bootstrap", ScriptedResponse::json(200, bootstrapWithAds(QJsonValue(true))));
    const auto root = world.injector.get<RootContainerViewController>();
    const auto mainRouter = world.injector.construct<Router>();
    ASSERT_EQ(mainRouter->adController(), std::static_pointer_cast<AdController>(root));
    const auto accountNavigation = tvr_accountNavigationController();
    mainRouter->setupWithNavigationController(accountNavigation);
    root->setRootViewController(accountNavigation);
    window.setRootViewController(root);
    const auto session = signIn();
    mainRouter->showInitialScreen();
    // Waits until the rules have switched the banner on, then checks the banner lies wholly inside
    // the root view.
    ASSERT_TRUE(test::runUntil([&] { return root->allowBannerAd() && !root->noAds(); }));
    test::drainAnimations();
    ui::View* banner = root->adView().get();
    const QRectF shown = banner->convertRect(banner->bounds(), root->view());
    EXPECT_TRUE(root->view()->bounds().contains(shown)) << shown.y();
    EXPECT_TRUE(banner->isVisible());
    test::saveScreenshot(&window, "router-main-screen-with-ads");

    session->logout();
    test::drainAnimations();
    EXPECT_TRUE(std::dynamic_pointer_cast<LoginViewController>(accountNavigation->topViewController()));
    EXPECT_FALSE(root->allowBannerAd());
    const QRectF hidden = banner->convertRect(banner->bounds(), root->view());
    // After sign-out the banner must lie wholly outside the root view's bounds; its y is printed
    // on failure.
    EXPECT_FALSE(root->view()->bounds().intersects(hidden)) << hidden.y();
    test::saveScreenshot(&window, "router-sign-in-without-ads");
}

// The bootstrap answer is held until after sign-out; once released it must not switch ads on, so
// the log holds only the sign-out's "allowBannerAd false".
TEST_F(RouterTest, RulesArrivingAfterTheSignOutLeaveTheAdsOff) {
    const auto session = signIn();
    world.route("GET /v3/bootstrap",
                ScriptedResponse::held(ScriptedResponse::json(200, bootstrapWithAds(QJsonValue(true)))));
    router->showCascadeScreen();
    // Waits until the request has actually reached the server and is held, so release comes
    // strictly after the logout.
    ASSERT_TRUE(test::runUntil([&] { return world.server.heldResponseCount() == 1; }));
    doubles.adController->log.clear();
    session->logout();
    world.server.releaseHeldResponses();
    world.settle();
    EXPECT_EQ(doubles.adController->log, QStringList{"allowBannerAd false"});
    EXPECT_FALSE(doubles.adController->allowBannerAd());
    EXPECT_TRUE(top<LoginViewController>());
}

// The editor keeps the banner off while it is on the stack: rules that answer meanwhile switch the
// ads on without bringing the banner over it, even with another screen pushed above it; the banner
// comes once the editor has gone.
TEST_F(RouterTest, RulesArrivingWhileTheEditorIsOnTheStackLeaveTheBannerOffUntilItLeaves) {
    signIn();
    world.route("GET /v3/bootstrap",
                ScriptedResponse::held(ScriptedResponse::json(200, bootstrapWithAds(QJsonValue(true)))));
    router->showCascadeScreen();
    ASSERT_TRUE(test::runUntil([&] { return world.server.heldResponseCount() == 1; }));
    doubles.adController->log.clear();
    router->showEditProfileScreenForUser(
        std::make_shared<NearbyUser>("7", "Me", std::nullopt, 30, std::nullopt, std::nullopt, false, true));
    test::drainAnimations();
    ASSERT_TRUE(top<EditProfileViewController>());
    // Opening the editor alone switches the banner off.
    EXPECT_EQ(doubles.adController->log, QStringList{"allowBannerAd false"});
    navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
    test::drainAnimations();
    world.server.releaseHeldResponses();
    world.settle();
    // The released rules turn ads on, since noAds is false, while the banner stays off with the
    // editor still on the stack.
    EXPECT_FALSE(doubles.adController->noAds());
    EXPECT_FALSE(doubles.adController->allowBannerAd());
    // Both the plain screen and the editor are popped; the banner is expected once the tab bar is
    // on top again.
    navigation->popViewControllerAnimated(false);
    navigation->popViewControllerAnimated(false);
    world.settle();
    EXPECT_TRUE(top<RootTabBarViewController>());
    EXPECT_TRUE(doubles.adController->allowBannerAd());
}

// The chat keeps the banner away while another screen covers it: rules answering meanwhile switch
// the ads on without bringing the banner over that screen; it comes back with the chat.
TEST_F(RouterTest, RulesArrivingWhileACoveredChatIsOnTheStackLeaveTheBannerToTheChat) {
    const auto session = signIn();
    world.route("GET /v3/bootstrap",
                ScriptedResponse::held(ScriptedResponse::json(200, bootstrapWithAds(QJsonValue(true)))));
    router->showCascadeScreen();
    ASSERT_TRUE(test::runUntil([&] { return world.server.heldResponseCount() == 1; }));
    router->showChatScreenForUser(std::make_shared<NearbyUser>("42", QStringLiteral("Robin"), std::nullopt,
                                                               30, std::nullopt, 1200.0, false, true));
    test::drainAnimations();
    ASSERT_TRUE(top<ChatViewController>());
    navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
    test::drainAnimations();
    ASSERT_FALSE(doubles.adController->allowBannerAd());
    world.server.releaseHeldResponses();
    world.settle();
    EXPECT_FALSE(doubles.adController->noAds());
    EXPECT_FALSE(doubles.adController->allowBannerAd());
    navigation->popViewControllerAnimated(false);
    world.settle();
    test::drainAnimations();
    EXPECT_TRUE(top<ChatViewController>());
    EXPECT_TRUE(doubles.adController->allowBannerAd());
    // Signs out at the end, with the chat still on the stack.
    session->logout();
    test::drainAnimations();
}

enum class LoadOutcome { Loaded, Failed };

// One row of the interstitial table; presentations is the expected count of "present" calls after
// one block.
struct InterstitialCase {
    const char* name;
    bool noAds;
    LoadOutcome outcome;
    int presentations;
};

class RouterInterstitialTest : public RouterTest, public testing::WithParamInterface<InterstitialCase> {};

// The block presents the interstitial only when ads are on and it finished loading; a failed load
// drops it, so the router then holds none.
TEST_P(RouterInterstitialTest, ShownAfterABlockOnlyWithAdsOnAndAnInterstitialKept) {
    const InterstitialCase& c = GetParam();
    world.launch();
    router->showInitialScreen();
    doubles.adController->setNoAds(c.noAds);
    const auto interstitial = doubles.interstitials.last();
    ASSERT_TRUE(interstitial);
    if (c.outcome == LoadOutcome::Loaded)
        interstitial->finishLoading();
    else
        interstitial->failLoading();
    router->showBlockInterstitial();
    EXPECT_EQ(interstitial->calls.count("present"), c.presentations);
    EXPECT_EQ(router->interstitial() == nullptr, c.outcome == LoadOutcome::Failed);
}

// AdsOff presents nothing, AdsOn presents once, and a failed load presents nothing however ads are
// set.
INSTANTIATE_TEST_SUITE_P(Cases, RouterInterstitialTest,
                         testing::Values(InterstitialCase{"AdsOff", true, LoadOutcome::Loaded, 0},
                                         InterstitialCase{"AdsOn", false, LoadOutcome::Loaded, 1},
                                         InterstitialCase{"LoadFailed", false, LoadOutcome::Failed, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// After a failed load, blocks neither present nor start a new load; only the next initial screen
// makes a fresh interstitial, which then presents once loaded.
TEST_F(RouterTest, AFailedInterstitialStaysGoneUntilTheNextInitialScreen) {
    world.launch();
    router->showInitialScreen();
    doubles.adController->setNoAds(false);
    const auto failed = doubles.interstitials.last();
    failed->failLoading();
    router->showBlockInterstitial();
    router->showBlockInterstitial();
    EXPECT_EQ(failed->calls.count("present"), 0);
    EXPECT_EQ(doubles.interstitials.made->size(), 1u);

    router->showInitialScreen();
    const auto fresh = doubles.interstitials.last();
    ASSERT_NE(fresh, failed);
    fresh->finishLoading();
    router->showBlockInterstitial();
    EXPECT_EQ(fresh->calls.count("present"), 1);
}

// Closing a loaded interstitial at once makes and starts loading a replacement; a failure reported
// afterwards by the closed one must leave the replacement kept.
TEST_F(RouterTest, AClosedInterstitialIsReplacedByANewOneLoading) {
    world.launch();
    router->showInitialScreen();
    const auto first = doubles.interstitials.last();
    first->finishLoading();
    first->close();
    ASSERT_EQ(doubles.interstitials.made->size(), 2u);
    EXPECT_EQ(router->interstitial(), doubles.interstitials.last());
    EXPECT_EQ(doubles.interstitials.last()->calls.count("load"), 1);
    // A late failure of the one replaced leaves the new one kept.
    first->failLoading();
    EXPECT_EQ(router->interstitial(), doubles.interstitials.last());
}

// The join button pushes the sign-up screen with the bar shown; going back returns to the same
// sign-in instance with the bar hidden again.
TEST_F(RouterTest, JoinPushesTheSignUpScreenWithTheBarShownAndBackHidesItAgain) {
    world.launch();
    router->showInitialScreen();
    const auto login = top<LoginViewController>();
    ASSERT_TRUE(login);
    test::drainAnimations();
    test::tap(login->joinButton());
    test::drainAnimations();
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_TRUE(top<CreateAccountViewController>());
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    test::saveScreenshot(&window, "router-join");
    router->showPreviousScreen();
    test::drainAnimations();
    EXPECT_EQ(top<LoginViewController>(), login);
    EXPECT_TRUE(navigation->isNavigationBarHidden());
}

// The profile answer for ID "7"; its weight, body type and relationship status are absent and come
// out as "nothing" in the marketer calls below.
QByteArray ownProfile() {
    const QJsonObject profile{{"profileId", "7"}, {"displayName", "Own"},
                              {"age", 31},        {"showAge", true},
                              {"height", 180.5},  {"tovrinTribes", QJsonArray{3, 1}},
                              {"ethnicity", 2},   {"lookingFor", QJsonArray{}}};
    return QJsonDocument(QJsonObject{{"profiles", QJsonArray{profile}}}).toJson(QJsonDocument::Compact);
}

// Signs in through the real screen's fields and button against scripted session and profile
// answers, then expects the tab bar alone, the bar hidden, no status messages and the marketer fed
// the customer ID, email and profile attributes in order.
TEST_F(RouterTest, SigningInOnTheRealScreenEndsOnTheMainScreenAloneWithTheMarketersProfile) {
    world.launch();
    world.route("POST /v3/sessions", SessionTestWorld::sessionResponse("7", "token-1"));
    world.route("GET /v3/profiles/7", ScriptedResponse::json(200, ownProfile()));
    router->showInitialScreen();
    const auto login = top<LoginViewController>();
    ASSERT_TRUE(login);
    test::drainAnimations();
    for (auto [field, text] : {std::pair{login->emailTextField(), QStringLiteral("ann@example.com")},
                               {login->passwordTextField(), QStringLiteral("secret1")}}) {
        test::tap(field);
        test::typeText(text);
    }
    test::tap(login->loginButton());
    // Sign-in completes asynchronously, so the test waits for the tab bar to reach the top.
    ASSERT_TRUE(test::runUntil([&] { return top<RootTabBarViewController>() != nullptr; }));
    world.settle();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_TRUE(messages->texts.isEmpty());

    QStringList calls;
    for (const auto& call : doubles.marketer->calls) {
        const QJsonValue value = call.value;
        // Renders each recorded value: undefined as "nothing", an array as compact JSON, a string
        // as is, anything else as a number.
        const QString shown = value.isUndefined() ? QStringLiteral("nothing")
                              : value.isArray()
                                  ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                              : value.isString() ? value.toString()
                                                 : QString::number(value.toDouble());
        // The name part is left out when empty, as in "customerID: 7".
        calls << call.operation + (call.name.isEmpty() ? QString() : " " + call.name) + ": " + shown;
    }
    EXPECT_EQ(calls, (QStringList{"customerID: 7", "customerEmail: ann@example.com", "attribute Age: 31",
                                  "attribute Age Shown: true", R"(attribute Tribes: ["Daddy","Bear"])",
                                  "attribute Height: 180.5", "attribute Weight: nothing",
                                  "attribute Body Type: nothing", "attribute Ethnicity: Black",
                                  "attribute Looking For: []", "attribute Relationship Status: nothing"}));
}

// A screen with a fixed bar preference, for the preference lookup table below.
class PreferenceScreen : public ui::ViewController, public NavigationBarHiddenPreference {
public:
    explicit PreferenceScreen(bool hidden) : hidden_(hidden) {}
    bool tovrin_prefersNavigationBarHidden() const override { return hidden_; }

private:
    bool hidden_;
};

// The lookup uses the screen's own answer if it has one, else its first child's, recursively, else
// false: a second child asking to hide is ignored, and a grandchild is reached through two
// containers.
TEST(NavigationBarPreference, ScreensAnswerThemselvesElseTheirFirstChildElseNo) {
    struct Case {
        const char* name;
        std::shared_ptr<ui::ViewController> screen;
        bool hidden;
    };
    auto containerOf = [](std::vector<std::shared_ptr<ui::ViewController>> children) {
        auto container = std::make_shared<ui::ViewController>();
        for (const auto& child : children) container->addChildViewController(child);
        return container;
    };
    const std::vector<Case> cases{
        {"no children", std::make_shared<ui::ViewController>(), false},
        {"own answer", std::make_shared<PreferenceScreen>(true), true},
        {"first child hides", containerOf({std::make_shared<PreferenceScreen>(true)}), true},
        {"first child shows",
         containerOf({std::make_shared<PreferenceScreen>(false), std::make_shared<PreferenceScreen>(true)}),
         false},
        {"grandchild", containerOf({containerOf({std::make_shared<PreferenceScreen>(true)})}), true},
    };
    for (const Case& c : cases) EXPECT_EQ(tovrin_prefersNavigationBarHidden(*c.screen), c.hidden) << c.name;
}

// The chat is pushed with the bar shown, on the inbox's conversation for target "42", posting one
// event with that target; after sign-out the same call leaves the sign-in screen on top and posts
// nothing more.
TEST_F(RouterTest, TheChatOpensOnTheInboxsConversationPostingItsEventAndNothingWhileSignedOut) {
    test::RecordingAnalytics analytics({ATTRIBUTE_target_profile_id});
    const auto session = signIn();
    router->showInitialScreen();
    const auto member = std::make_shared<NearbyUser>("42", QStringLiteral("Robin"), std::nullopt, 30,
                                                     std::nullopt, 1200.0, false, true);
    router->showChatScreenForUser(member);
    test::drainAnimations();
    const auto chat = top<ChatViewController>();
    ASSERT_TRUE(chat);
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_EQ(chat->conversation(), world.injector.get<Inbox>()->conversationWithTargetProfileID("42"));
    EXPECT_EQ(chat->targetUser(), member);
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    ASSERT_EQ(analytics.names, QStringList{EVENT_chat_screen_viewed});
    EXPECT_EQ(analytics.attributes[0].value(ATTRIBUTE_target_profile_id), "42");

    session->logout();
    test::drainAnimations();
    router->showChatScreenForUser(member);
    test::drainAnimations();
    EXPECT_TRUE(top<LoginViewController>());
    EXPECT_EQ(analytics.names.size(), 1);
}

// The map screen is pushed with the bar shown and holds one pin at the given latitude, centred on
// the given longitude to within 1e-9.
TEST_F(RouterTest, ALocationOpensAMapOfItWithOnePin) {
    signIn();
    router->showInitialScreen();
    router->showFixedLocationScreenWithLocation(Coordinate{48.8584, 2.2945});
    test::drainAnimations();
    const auto map = top<FixedLocationViewController>();
    ASSERT_TRUE(map);
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    ASSERT_EQ(map->mapView()->annotations().size(), 1u);
    EXPECT_EQ(map->mapView()->annotations()[0]->coordinate().latitude, 48.8584);
    EXPECT_NEAR(map->mapView()->centerCoordinate().longitude, 2.2945, 1e-9);
}

}  // namespace
}  // namespace tovrin
