/*
 * Drives the profile pager as the router opens it from a grid. The tests cover cruise mode,
 * vertical paging through the grid's members, the details drag, double-tap zoom and the own
 * profile. The fixture serves a profile and a photo for members 7 to 10. Its favourites source
 * holds 8, 9 and 10; its nearby source has 7 as the current member, followed by 8 and 9. open()
 * shows a profile, waits until the shown page has both its attributes and its photo, then clears
 * the analytics records, so each test sees only the events it causes. Every tap, swipe and drag is
 * followed by settling, so the checks read a state with no pending gesture or animation.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "Analytics/AnalyticsEvents.h"
#include "Cascade/Screens/CascadeDataSource.h"
#include "Cascade/Screens/FavoritesCascadeDataSource.h"
#include "Categories/UI/NavigationController+Styles.h"
#include "Navigation/Router.h"
#include "Profile/Screens/MyProfileViewController.h"
#include "Profile/Screens/OtherProfileViewController.h"
#include "Profile/Screens/ProfilePageViewController.h"
#include "Profile/Screens/ProfileScreensTestWorld.h"
#include "StatusMessages/StatusMessageQueue.h"
#include "fixtures/status/RecordingStatusMessages.h"
#include "platform/ui/input/PanGestureRecognizer.h"
#include "platform/ui/scrolling/ScrollView.h"

namespace tovrin {
namespace {

using test::ScriptedResponse;

// Every member gets the same about text, one sentence repeated six times, which makes the sheet
// long enough that a vertical drag scrolls it.
ScriptedResponse pagerProfile(const QString& profileID) {
    const QString about = QStringLiteral("Runner, cook, terrible at karaoke. ").repeated(6);
    return ScriptedResponse::json(
        200,
        QJsonDocument(QJsonObject{{"profiles", QJsonArray{QJsonObject{{"profileId", profileID},
                                                                      {"displayName", "Member " + profileID},
                                                                      {"aboutMe", about},
                                                                      {"showAge", true},
                                                                      {"height", 180},
                                                                      {"weight", 76000},
                                                                      {"bodyType", 2},
                                                                      {"ethnicity", 5},
                                                                      {"lookingFor", QJsonArray{2, 3}},
                                                                      {"tovrinTribes", QJsonArray{5}}}}}})
            .toJson(QJsonDocument::Compact));
}

// Members "8", "9" and "10" in a grid, each with a photo; profiles opened through the router as a
// tile's tap opens them, over the main screen of the tests.
class ProfilePagerTest : public testing::Test {
protected:
    ProfilePagerTest() {
        // Member 7 is routed too, for the tests that show the own profile. Each photo's seed is
        // the ID read as a number, e.g. "10" gives seed 10.
        for (const QString id : {"7", "8", "9", "10"}) {
            page.world.route("GET /v3/profiles/" + id, pagerProfile(id));
            page.servePhoto("photo-" + id, test::ProfilePageTestWorld::portrait(id.toULongLong()));
        }
        favorites->setInjector(&page.world.injector);
        // The favourites list is 8, 9, 10 in that order, so nothing comes before 8 and nothing
        // after 10.
        favorites->setNearbyUsers({member("8"), member("9"), member("10")});
        nearby->setInjector(&page.world.injector);
        // The nearby list is reset to empty, then 8 and 9 are appended, with 7 as the current
        // member.
        nearby->setCurrentNearbyUser(*member("7"));
        nearby->setNearbyUsers({});
        nearby->appendNearbyUsers({member("8"), member("9")});
    }

    // Each member carries the hash "photo-" plus the ID, which matches the photo routes set in the
    // constructor; all are aged 30, at distance 1500, online and not favourites.
    static std::shared_ptr<NearbyUser> member(const QString& id) {
        return std::make_shared<NearbyUser>(id, "Member " + id, "photo-" + id, 30, std::nullopt, 1500.0,
                                            false, true);
    }
    std::shared_ptr<ProfilePageViewController> open(const QString& id,
                                                    const std::shared_ptr<BaseCascadeDataSource>& source) {
        // The referring screen passed on is always "Favorites", whichever source is given.
        router->showProfileScreenForUser(member(id), source, QStringLiteral("Favorites"));
        page.settle();
        auto pager =
            std::dynamic_pointer_cast<ProfilePageViewController>(page.navigation->topViewController());
        // If the top controller is not a pager, the wait is skipped and null is returned, so the
        // caller's ASSERT_TRUE stops the test.
        if (pager) {
            // The attributes and the photo in, so that neither changes the page under the test.
            const auto shown = pager->currentProfileViewControllerContainer()->profileViewController();
            test::runUntil([&] {
                return shown->extendedProfile() != nullptr && !shown->profileView()->isBackgroundHidden();
            });
            page.settle();
        }
        // Cleared after settling, so the events of opening are not counted by any test.
        analytics.names.clear();
        analytics.attributes.clear();
        return pager;
    }
    static QString shownID(const ProfilePageViewController& pager) {
        return pager.currentProfileViewControllerContainer()->nearbyUser()->profileID();
    }
    static ProfileView* shownView(const ProfilePageViewController& pager) {
        return pager.currentProfileViewControllerContainer()->profileViewController()->profileView();
    }
    // A single tap on the photo, then the wait until it is clear no second tap follows.
    void tapPhoto(const ProfilePageViewController& pager) {
        // On a 375-point-wide window, (187, 200) is mid-width in the upper part of the page, on
        // the photo.
        test::tap(shownView(pager), QPointF(187, 200));
        settleGestures();
    }
    void settleGestures() {
        // Waits until no recognizer is left in the gesture arena, which is when a lone tap is
        // decided as single.
        ASSERT_TRUE(test::runUntil([] { return ui::GestureArena::members().empty(); }));
        page.settle();
    }
    void swipe(const ProfilePageViewController& pager, bool up) {
        // A swipe up drags from y 560 to y 140, 420 points; a swipe down runs the other way. Both
        // run along x 187 on the pager's view.
        const QPointF low(187, 560), high(187, 140);
        test::drag(pager.viewIfLoaded(), up ? low : high, up ? high : low);
        page.settle();
    }

    test::ProfileScreensTestWorld page;
    std::shared_ptr<test::RecordingStatusMessages>& messages = page.messages;
    std::shared_ptr<Router>& router = page.router;
    // Built with the two attribute keys these tests read back.
    test::RecordingAnalytics analytics{{ATTRIBUTE_referring_screen, ATTRIBUTE_target_profile_id}};
    std::shared_ptr<FavoritesCascadeDataSource> favorites =
        std::make_shared<FavoritesCascadeDataSource>(page.world.notificationCenter);
    std::shared_ptr<CascadeDataSource> nearby =
        std::make_shared<CascadeDataSource>(page.world.notificationCenter);
};

TEST_F(ProfilePagerTest, ASingleTapSwitchesCruiseModeInWhichVerticalSwipesPageThroughTheGrid) {
    const auto pager = open("8", favorites);
    ASSERT_TRUE(pager);
    // A freshly opened profile starts out of cruise mode.
    EXPECT_FALSE(pager->isInCruiseMode());
    test::saveScreenshot(page.window.get(), "profile-other");

    // Normal state: a vertical drag scrolls the sheet and leaves the profile.
    swipe(*pager, true);
    EXPECT_EQ(shownID(*pager), "8");
    // A positive offset shows the drag scrolled the sheet instead of paging.
    EXPECT_GT(shownView(*pager)->scrollView()->contentOffset().y(), 0);
    test::saveScreenshot(page.window.get(), "profile-other-scrolled");
    test::scrollTo(shownView(*pager)->scrollView(), QPointF(0, 0));
    page.settle();
    // Scrolling the sheet reports the extended profile as viewed; it is the only event, since
    // open() cleared the records.
    EXPECT_EQ(analytics.names, QStringList{EVENT_profile_extended_viewed});
    analytics.names.clear();
    analytics.attributes.clear();

    // Cruise mode fades the chrome to alpha 0 and shows the watermark at alpha 1.
    tapPhoto(*pager);
    EXPECT_TRUE(pager->isInCruiseMode());
    EXPECT_EQ(shownView(*pager)->chromeContainer()->alpha(), 0);
    EXPECT_EQ(shownView(*pager)->watermarkImageView()->alpha(), 1);
    test::saveScreenshot(page.window.get(), "profile-cruise-mode");
    swipe(*pager, true);
    EXPECT_EQ(shownID(*pager), "9");
    // The profile swiped to came in without its chrome.
    EXPECT_EQ(shownView(*pager)->chromeContainer()->alpha(), 0);
    // Paging reports a profile view with "Profile" as the referring screen, not the "Favorites"
    // that was given to the router.
    ASSERT_EQ(analytics.names, QStringList{EVENT_profile_viewed});
    EXPECT_EQ(analytics.attributes[0].value(ATTRIBUTE_referring_screen), "Profile");
    EXPECT_EQ(analytics.attributes[0].value(ATTRIBUTE_target_profile_id), "9");
    // Paging back to 8 is reported as a second profile view.
    swipe(*pager, false);
    EXPECT_EQ(shownID(*pager), "8");
    EXPECT_EQ(analytics.names.count(EVENT_profile_viewed), 2);

    // Another single tap: the chrome is back and the drags scroll again.
    tapPhoto(*pager);
    EXPECT_FALSE(pager->isInCruiseMode());
    EXPECT_EQ(shownView(*pager)->chromeContainer()->alpha(), 1);
    // With cruise mode off, the swipe scrolls again, so neither the member shown nor the event
    // count changes.
    swipe(*pager, true);
    EXPECT_EQ(shownID(*pager), "8");
    EXPECT_EQ(analytics.names.count(EVENT_profile_viewed), 2);
}

// A drag up from the details bar brings the details up, also on a busy main thread, which gets the
// drag's moves together and merged into one: the sheet then moves by all of the drag but the
// threshold, and rests there.
TEST_F(ProfilePagerTest, ADragUpFromTheDetailsBarBringsTheDetailsUpAlsoWhenItsMovesCameAsOne) {
    const struct {
        const char* name;
        bool atOnce;
    } cases[] = {{"move by move", false}, {"the moves as one", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pager = open("8", favorites);
        ASSERT_TRUE(pager);
        ProfileView* view = shownView(*pager);
        ui::View* bar = view->tapTargetView();
        // The bar's top in the profile view's coordinates before the drag, to compare with
        // afterwards.
        const double top = bar->convertPoint(QPointF(0, 0), view).y();
        const QPointF middle = QRectF(bar->rect()).center();
        // Both cases drag 350 points up from the bar's middle; the step-by-step case uses 20
        // moves.
        if (c.atOnce)
            test::dragAtOnce(bar, middle, middle - QPointF(0, 350));
        else
            test::drag(bar, middle, middle - QPointF(0, 350), 20);
        settleGestures();
        EXPECT_EQ(shownID(*pager), "8");
        // The bar ending more than 100 points higher shows that the details came up.
        EXPECT_LT(bar->convertPoint(QPointF(0, 0), view).y(), top - 100);
        if (c.atOnce) {
            // With the moves merged, the sheet rests at the drag less the pan threshold, e.g. an
            // offset of 350 minus MinimumDistance.
            EXPECT_EQ(view->scrollView()->contentOffset().y(),
                      350 - ui::PanGestureRecognizer::MinimumDistance);
        }
        // Back to the grid, so the next case opens a fresh pager.
        router->showPreviousScreen();
        page.settle();
    }
}

TEST_F(ProfilePagerTest, AnAbandonedSwipeStaysAndReportsNothingAndTheEndsHaveNoNeighbour) {
    const auto pager = open("8", favorites);
    ASSERT_TRUE(pager);
    // Paging needs cruise mode.
    tapPhoto(*pager);
    // Short and slow: back where it was.
    test::drag(pager->view(), QPointF(187, 400), QPointF(187, 340), 30);
    page.settle();
    EXPECT_EQ(shownID(*pager), "8");
    EXPECT_TRUE(analytics.names.isEmpty());

    // Nothing before the first member, nothing after the last.
    swipe(*pager, false);
    EXPECT_EQ(shownID(*pager), "8");
    // Two swipes up reach 10, the last member; a third swipe stays on 10.
    swipe(*pager, true);
    swipe(*pager, true);
    EXPECT_EQ(shownID(*pager), "10");
    swipe(*pager, true);
    EXPECT_EQ(shownID(*pager), "10");
    // Only the two pages actually turned, to 9 and then 10, were reported.
    EXPECT_EQ(analytics.names.size(), 2);
}

TEST_F(ProfilePagerTest, InTheNearbyGridTheFirstMemberBeforeIsTheOwnProfile) {
    const auto pager = open("8", nearby);
    ASSERT_TRUE(pager);
    tapPhoto(*pager);
    // In the nearby source, the own member 7 comes before 8. It is shown in a
    // MyProfileViewController, also without chrome. A further swipe down stays on it, so nothing
    // comes before the own profile.
    swipe(*pager, false);
    const auto own =
        std::dynamic_pointer_cast<MyProfileViewController>(pager->currentProfileViewControllerContainer());
    ASSERT_TRUE(own);
    EXPECT_EQ(own->nearbyUser()->profileID(), "7");
    EXPECT_EQ(shownView(*pager)->chromeContainer()->alpha(), 0);
    swipe(*pager, false);
    EXPECT_TRUE(
        std::dynamic_pointer_cast<MyProfileViewController>(pager->currentProfileViewControllerContainer()));
}

TEST_F(ProfilePagerTest, TheOwnProfileHidesItsChromeButNeverPages) {
    // Opening member 7 makes the own profile, which has no cascade source. Cruise mode can still
    // be entered, but swipes in either direction stay on 7.
    router->showProfileScreenForUser(member("7"), nearby, QStringLiteral("Cascade"));
    page.settle();
    const auto pager =
        std::dynamic_pointer_cast<ProfilePageViewController>(page.navigation->topViewController());
    ASSERT_TRUE(pager);
    test::saveScreenshot(page.window.get(), "profile-own");
    EXPECT_EQ(pager->cascadeDataSource(), nullptr);
    // The page's light status bar, passed on by the pager and the hosting screen.
    ui::ViewController* shown = pager->childViewControllerForStatusBarStyle();
    ASSERT_TRUE(shown && shown->childViewControllerForStatusBarStyle());
    EXPECT_EQ(shown->childViewControllerForStatusBarStyle()->preferredStatusBarStyle(),
              ui::StatusBarStyle::LightContent);
    tapPhoto(*pager);
    EXPECT_TRUE(pager->isInCruiseMode());
    EXPECT_EQ(shownView(*pager)->chromeContainer()->alpha(), 0);
    swipe(*pager, true);
    swipe(*pager, false);
    EXPECT_EQ(shownID(*pager), "7");
}

// Both double taps land at (187, 250), on the photo. The first turns cruise mode on and zooms to
// the maximum scale. The second returns to the minimum scale but keeps cruise mode on.
TEST_F(ProfilePagerTest, ADoubleTapEntersCruiseModeAndZoomsAndAnotherZoomsBackOut) {
    const auto pager = open("8", favorites);
    ASSERT_TRUE(pager);
    ui::ScrollView* zoom = shownView(*pager)->zoomingScrollView();
    const double minimum = zoom->minimumZoomScale();
    test::doubleTap(shownView(*pager), QPointF(187, 250));
    settleGestures();
    // One toggle only: the single tap did not fire for the double tap's first tap.
    EXPECT_TRUE(pager->isInCruiseMode());
    EXPECT_EQ(shownView(*pager)->chromeContainer()->alpha(), 0);
    EXPECT_GT(zoom->zoomScale(), minimum);
    EXPECT_EQ(zoom->zoomScale(), zoom->maximumZoomScale());
    test::doubleTap(shownView(*pager), QPointF(187, 250));
    settleGestures();
    EXPECT_EQ(zoom->zoomScale(), minimum);
    EXPECT_TRUE(pager->isInCruiseMode());
    // Still paging.
    swipe(*pager, true);
    EXPECT_EQ(shownID(*pager), "9");
}

TEST_F(ProfilePagerTest, TheProfileAtTheNarrowestWidth) {
    test::NarrowestPhone narrowest;
    // The window is rebuilt while NarrowestPhone is in scope, which gives bounds 320 wide; the
    // fixture's navigation controller is reused.
    page.window = std::make_unique<ui::Window>(page.world.application, page.world.notificationCenter);
    page.window->setRootViewController(page.navigation);
    page.window->show();
    page.settle();
    ASSERT_EQ(page.window->bounds().width(), 320);
    const auto pager = open("9", favorites);
    ASSERT_TRUE(pager);
    test::saveScreenshot(page.window.get(), "profile-other-320");
    // Far enough for the compact bar with its texts.
    ui::ScrollView* sheet = shownView(*pager)->scrollView();
    // Scrolled 520 points, far enough that the compact navigation bar reaches alpha 1.
    test::scrollTo(sheet, QPointF(0, 520));
    page.settle();
    EXPECT_EQ(shownView(*pager)->navigationView()->alpha(), 1);
    test::saveScreenshot(page.window.get(), "profile-other-scrolled-320");
    test::scrollTo(sheet, QPointF(0, 0));
    page.settle();
    tapPhoto(*pager);
    test::saveScreenshot(page.window.get(), "profile-cruise-mode-320");
    // Popped without animation; the own profile then opens with no source and no referring screen.
    page.navigation->popViewControllerAnimated(false);
    page.settle();
    router->showProfileScreenForUser(member("7"), nullptr, std::nullopt);
    page.settle();
    const auto own =
        std::dynamic_pointer_cast<ProfilePageViewController>(page.navigation->topViewController());
    ASSERT_TRUE(own);
    // Waits until the own page's photo background shows; member 7 here carries the served
    // "photo-7" hash.
    ASSERT_TRUE(test::runUntil([&] { return !shownView(*own)->isBackgroundHidden(); }));
    page.settle();
    // The chat button's glow stays away with the button, photo or not.
    EXPECT_TRUE(shownView(*own)->chatButtonGlowImage()->isHidden());
    test::saveScreenshot(page.window.get(), "profile-own-320");
}

}  // namespace
}  // namespace tovrin
