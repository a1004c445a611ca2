/*
 * Builds the fixture for profile page tests: a signed-in session for member "7" whose injector
 * hands out profile pages, web views that record what they load, and the world's clock as the date
 * provider. A page is shown by making it through the injector, wrapping it in
 * TestProfileHostingScreen, giving it its member and putting it alone on a navigation stack in a
 * new window. The hosting screen is the page's delegate: each time the page is about to show its
 * extended profile, the screen counts the request and hands in any attributes the test supplied.
 * Queued work is only finished once settle() drains the world, the animations, the main queue and
 * the layout, in that order.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "API/NearbyUser.h"
#include "Authentication/SessionTestWorld.h"
#include "Categories/UI/NavigationController+Styles.h"
#include "Helpers/DeviceCurrentDateProvider.h"
#include "Profile/ExtendedProfileAttributes.h"
#include "Profile/Screens/ProfileView.h"
#include "Profile/Screens/ProfileViewController.h"
#include "Profile/Screens/ProfileViewControllerContainer.h"
#include "Profile/Screens/ProfileViewControllerDelegate.h"
#include "fixtures/navigation/NavigationTestDoubles.h"
#include "fixtures/ui/LoadRecordingWebView.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/input/TapGestureRecognizer.h"
#include "platform/ui/views/Window.h"
#include "sandbox/media/PhotoPainter.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin::test {

// A hosting screen of the tests: embeds its page as the profile screens do, answers the pager's
// double tap through a recognizer of its own on the page's view, and counts the page's requests
// for the extended attributes, handing in those it was given.
class TestProfileHostingScreen : public ProfileViewControllerContainer, public ProfileViewControllerDelegate {
public:
    // The screen is made with new because its constructor is private. It becomes the page's
    // delegate only after the shared pointer exists, because setDelegate is given that pointer.
    static std::shared_ptr<TestProfileHostingScreen> make(std::shared_ptr<ProfileViewController> page) {
        auto screen =
            std::shared_ptr<TestProfileHostingScreen>(new TestProfileHostingScreen(std::move(page)));
        screen->page_->setDelegate(screen);
        return screen;
    }

    // Hands the recognizer straight to the page's profile view, so a double tap is handled as the
    // view itself handles it.
    void handleDoubleTapFrom(ui::GestureRecognizer& recognizer) override {
        page_->profileView()->handleDoubleTapFrom(recognizer);
    }
    std::shared_ptr<NearbyUser> nearbyUser() const override { return page_->nearbyUser(); }
    void setNearbyUser(std::shared_ptr<NearbyUser> nearbyUser) override {
        page_->setNearbyUser(std::move(nearbyUser));
    }
    std::shared_ptr<ProfileViewController> profileViewController() const override { return page_; }
    ui::ViewController* childViewControllerForStatusBarStyle() const override { return page_.get(); }

    // The counter rises on every call. The page is given attributes only when extendedProfile is
    // set; with it empty, nothing is handed in.
    void profileViewControllerWillShowExtendedProfile(ProfileViewController& page) override {
        ++extendedProfileRequests;
        if (extendedProfile) page.setExtendedProfile(extendedProfile);
    }

    // Number of profileViewControllerWillShowExtendedProfile calls since the screen was made.
    int extendedProfileRequests = 0;
    // Handed in at once when the page asks, if set.
    std::shared_ptr<const ExtendedProfileAttributes> extendedProfile;
    // Created in viewDidLoad, so it stays null until the hosting screen's view has loaded.
    std::shared_ptr<ui::TapGestureRecognizer> doubleTap;

protected:
    // The page is added as a child and told it moved to this parent before its view goes in, sized
    // to this view's bounds. The recognizer holds the screen only weakly, so the view that keeps
    // the recognizer does not keep the screen alive. It needs two taps and sits on the page's
    // profile view, not on this screen's view.
    void viewDidLoad() override {
        addChildViewController(page_);
        page_->didMoveToParentViewController(this);
        page_->view()->setFrame(view()->bounds());
        view()->addSubview(page_->view());
        doubleTap = std::make_shared<ui::TapGestureRecognizer>(
            [weak = weakSelf<TestProfileHostingScreen>()](ui::GestureRecognizer& recognizer) {
                if (auto self = weak.lock()) self->handleDoubleTapFrom(recognizer);
            });
        doubleTap->setNumberOfTapsRequired(2);
        page_->profileView()->addGestureRecognizer(doubleTap);
    }

public:
    // Resizes the page's view to this view's bounds after every layout pass, so resizing the
    // window also resizes the page.
    void viewDidLayoutSubviews() override { page_->view()->setFrame(view()->bounds()); }

private:
    explicit TestProfileHostingScreen(std::shared_ptr<ProfileViewController> page) : page_(std::move(page)) {}

    std::shared_ptr<ProfileViewController> page_;
};

// A signed-in member ("7") over the loopback web service, which is also the media host; profile pages
// from the application's container, with a recording web view for the pages they open.
class ProfilePageTestWorld {
public:
    // The bindings come before launchSignedIn, so the launched session already sees them. Every
    // web view the factory makes appends its loads to webLoads. The bootstrap answer names the
    // local server's own URL as the media host, so photo requests reach the routes set by
    // servePhoto.
    ProfilePageTestWorld() {
        world.injector.bindInstance(world.notificationCenter);
        doubles.bind(world.injector);
        world.injector.bindInstance<DeviceCurrentDateProvider>(world.clock);
        world.injector.bindFactory<ui::WebView>(
            [this](Injector&, const Arguments&) -> std::shared_ptr<ui::WebView> {
                return ui::sharedWidget(new LoadRecordingWebView(&webLoads));
            });
        world.route("GET /v3/bootstrap",
                    ScriptedResponse::json(200, world.bootstrapAnswerWithMediaHost(world.server.url())));
        world.launchSignedIn("7");
    }
    // Teardown order: first the navigation stack is emptied without animation, then the window is
    // destroyed, then the world settles. This lets work queued by the teardown run while the world
    // and the doubles still exist.
    ~ProfilePageTestWorld() {
        if (navigation) navigation->setViewControllers({}, false);
        window.reset();
        world.settle();
    }

    // The member's photo at the media host, as the service sends it.
    void servePhoto(const QString& mediaHash, const QImage& photo) {
        // Only requests for the 1024x1024 size and exactly this hash get the photo, and it is sent
        // as a JPEG.
        world.route("GET /images/profile/1024x1024/" + mediaHash, ScriptedResponse::image(photo, "jpeg"));
    }
    static QImage portrait(quint64 seed, QSize size = {720, 960}) {
        return sandbox::PhotoPainter::portrait(seed, size);
    }

    // With the defaults, the member is online, aged 27, at distance 1200, with no last-seen date
    // and no photo hash. The display name is "Member " followed by the ID, e.g. "Member 8". The
    // favourite flag is always false.
    static std::shared_ptr<NearbyUser> member(const QString& profileID, std::optional<qint64> age = 27,
                                              std::optional<double> distance = 1200, bool online = true,
                                              std::optional<Date> lastSeen = std::nullopt,
                                              std::optional<QString> mediaHash = std::nullopt) {
        return std::make_shared<NearbyUser>(profileID, QStringLiteral("Member ") + profileID, mediaHash, age,
                                            lastSeen, distance, false, online);
    }

    // Each call asks the injector again, so every page is built with the bindings made in the
    // constructor.
    std::shared_ptr<ProfileViewController> makePage() { return world.injector.get<ProfileViewController>(); }

    // A hosting screen for the member, alone under a hidden navigation bar in a phone-sized window.
    std::shared_ptr<TestProfileHostingScreen> show(
        const std::shared_ptr<NearbyUser>& user,
        std::shared_ptr<const ExtendedProfileAttributes> extended = nullptr, QSize size = {375, 667}) {
        // The attributes and the member are set before the window shows the screen, so the page's
        // first request can be answered at once. Any earlier window is replaced, and the bar is
        // hidden without animation.
        auto screen = TestProfileHostingScreen::make(makePage());
        screen->extendedProfile = std::move(extended);
        screen->setNearbyUser(user);
        window = std::make_unique<ui::Window>();
        window->resize(size);
        navigation = tvr_accountNavigationController();
        navigation->setNavigationBarHidden(true, false);
        navigation->setViewControllers({screen});
        window->setRootViewController(navigation);
        window->show();
        settle();
        return screen;
    }

    // The world's work runs first, because service answers can queue animations and main-queue
    // blocks, which are drained next. Layout comes last so it reflects all of them, and it is
    // skipped while there is no window.
    void settle() {
        world.settle();
        drainAnimations();
        drainMainQueue();
        if (window) window->layoutIfNeeded();
    }

    // Declared first, so it is the first member constructed and the last one destroyed.
    ui::ImmediateAnimations immediate;
    SessionTestWorld world;
    RouterTestDoubles doubles;
    QStringList webLoads;
    std::shared_ptr<ui::NavigationController> navigation;
    std::unique_ptr<ui::Window> window;
};

}  // namespace tovrin::test
