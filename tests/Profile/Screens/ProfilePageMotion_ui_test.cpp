/*
 * Tests how the profile page moves with its scroll offset. The photo scales and dims, the actions
 * fade, the compact bar appears, and an analytics event is posted. Header taps and screen-reader
 * presses are checked, as is hiding and showing the chrome, and screenshots are saved at two
 * widths. The fixture serves the member's photo, shows the page and waits for that photo to load,
 * then keeps the controller and its view for the tests to read.
 */
#include <gtest/gtest.h>

#include <optional>

#include <QAccessible>

#include "Analytics/AnalyticsEvents.h"
#include "Preferences/LocalPreferences.h"
#include "Profile/Screens/ProfileAttributeView.h"
#include "Profile/Screens/ProfilePageTestWorld.h"
#include "Profile/Screens/ProfileSamples.h"
#include "UserInterface/ModeratedImageView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/scrolling/ScrollView.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/LayoutConstraint.h"

namespace tovrin {
namespace {

using test::ProfilePageTestWorld;

class ProfilePageMotionTest : public testing::Test {
protected:
    // Sets the unit system and serves the photo under the key "p1" before any page is shown, so
    // the member built in show can load it.
    ProfilePageMotionTest() {
        worlds.world.injector.get<LocalPreferences>()->setUnitSystem(1);
        worlds.servePhoto("p1", ProfilePageTestWorld::portrait(3));
    }

    // Each call builds a fresh screen for the same member and overwrites page and view, so
    // pointers from an earlier call must not be reused.
    std::shared_ptr<test::TestProfileHostingScreen> show(QSize size = {375, 667}) {
        auto user = ProfilePageTestWorld::member("a", 29, 1800, true, std::nullopt, QStringLiteral("p1"));
        user->setDisplayName(QStringLiteral("Alexander"));
        auto screen = worlds.show(user, test::everyExtendedAttribute(), size);
        page = screen->profileViewController();
        view = page->profileView();
        // Waits until the photo has loaded, so the layout measured afterwards includes the image.
        test::runUntil([&] { return !view->profileImageView()->image().isNull(); });
        worlds.settle();
        return screen;
    }
    void scrollTo(double offset) {
        test::scrollTo(view->scrollView(), QPointF(0, offset));
        worlds.settle();
    }

    ProfilePageTestWorld worlds;
    test::PostedEvents events;
    std::shared_ptr<ProfileViewController> page;
    ProfileView* view = nullptr;
};

// One scroll position and what the page should show there; cases run in order on the same page, so
// events counts accumulate.
struct OffsetCase {
    const char* name;
    double offset;  // in sixths of the page's height, plus points
    double points;
    // Expected transition progress, from 0 to 1.
    double progress;
    int events;  // "profile_extended_viewed" posted so far
};

TEST_F(ProfilePageMotionTest, TheSheetsOffsetScalesAndDimsThePhotoFadesTheActionsAndReportsOnce) {
    auto screen = show();
    const double height = view->bounds().height();
    // Progress is 0.5 at a sixth of the height and 1 at a third. In between it rises by 1 /
    // (height / 3) per point, so 0.5 points past a sixth gives 0.5 + 0.5 / (height / 3).
    const OffsetCase cases[] = {
        {"at rest", 0, 0, 0, 0},
        {"half way", 1, 0, 0.5, 0},
        {"just beyond half way", 1, 0.5, 0.5 + 0.5 / (height / 3), 1},
        {"a third of the height", 2, 0, 1, 1},
        {"beyond", 3, 0, 1, 1},
        {"pulled down", 0, -40, 0, 1},
        {"beyond half way again", 1, 30, 0.5 + 30 / (height / 3), 1},
    };
    for (const OffsetCase& c : cases) {
        SCOPED_TRACE(c.name);
        scrollTo(c.offset * height / 6 + c.points);
        EXPECT_NEAR(page->transitionProgressForContentOffsetInScrollView(*view->scrollView()), c.progress,
                    1e-9);
        // Scale runs from 1 to 1.035; at full progress the 375-point photo frame becomes 388.125
        // points wide.
        const double scale = 1 + 0.035 * c.progress;
        EXPECT_NEAR(view->backgroundScaleWrapperView()->transform().scaleX, scale, 1e-9);
        EXPECT_NEAR(view->backgroundScaleWrapperView()->transform().scaleY, scale, 1e-9);
        // The photo grows with its frame.
        EXPECT_NEAR(view->zoomingScrollView()->frame().width(), 375 * scale, 1e-6);
        EXPECT_NEAR(view->userActionsButton()->alpha(), 1 - c.progress, 1e-9);
        EXPECT_NEAR(view->dimmingView()->alpha(), c.progress, 1e-9);
        // The event count reaches 1 once progress passes 0.5 and stays at 1 after pulling down and
        // crossing again, so the event is posted only once per page.
        EXPECT_EQ(events.names.count(EVENT_profile_extended_viewed), c.events);
    }
}

TEST_F(ProfilePageMotionTest, TheCompactBarComesInWithTheNameAndItsTextsWithTheLastSeenLine) {
    show();
    // The line the name must cross: the bar's height plus the controller's fade-in offset.
    const double barLine =
        ProfileView::NavigationViewHeight + ProfileViewController::fadeInNavigationViewControllerOffset;
    const double nameTop = view->displayNameLabel()->convertPoint(QPointF(0, 0), view->scrollView()).y();
    const double seenTop = view->lastSeenLabel()->convertPoint(QPointF(0, 0), view->scrollView()).y();
    // The name and last-seen thresholds must be more than 10 points apart so the "name just under
    // the bar" case can show the bar without its texts.
    ASSERT_GT(seenTop - nameTop, 10);
    struct Case {
        const char* name;
        double offset;
        double bar;
        double texts;
    };
    const Case cases[] = {
        {"at rest", 0, 0, 0},
        {"the name on the line", nameTop - barLine, 0, 0},
        {"the name just under the bar", nameTop - barLine + 1, 1, 0},
        {"the last-seen line under the bar", seenTop - barLine + 1, 1, 1},
        {"back down", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scrollTo(c.offset);
        // Exact equality: the bar and its texts switch between 0 and 1 with no partial fade.
        EXPECT_EQ(view->navigationView()->alpha(), c.bar);
        EXPECT_EQ(view->navigationDisplayNameLabel()->alpha(), c.texts);
        EXPECT_EQ(view->navigationLastSeenLabel()->alpha(), c.texts);
        EXPECT_EQ(view->navigationDistanceLabel()->alpha(), c.texts);
    }
}

TEST_F(ProfilePageMotionTest, ATapOnTheHeaderBouncesTheSheetOnlyWhileItRestsWithinFourPoints) {
    show();
    std::vector<double> constants;
    // 4.0 is inside the four-point limit and 4.5 is outside it.
    for (const double offset : {4.0, 4.5}) {
        SCOPED_TRACE(offset);
        scrollTo(offset);
        const int before = int(constants.size());
        // Up at once, down after the pause.
        test::tap(view->tapTargetView(), QPointF(40, 10));
        // Reads the constraint right after the tap and again after settling, giving two values per
        // offset.
        constants.push_back(view->scrollViewTopConstraint()->constant());
        worlds.settle();
        constants.push_back(view->scrollViewTopConstraint()->constant());
        EXPECT_EQ(int(constants.size()) - before, 2);
    }
    // At 4.0 the sheet jumps up by 30 and settles back to 0; at 4.5 it never moves.
    EXPECT_EQ(constants, (std::vector<double>{-30, 0, 0, 0}));
    EXPECT_EQ(view->scrollView()->frame().top(), 0);
}

// The bounce is a hint for the eyes; a screen reader's press on the header brings the details up
// to read instead, and a second press takes them down.
TEST_F(ProfilePageMotionTest, AScreenReadersPressOnTheHeaderShowsAndHidesTheDetails) {
    show();
    QAccessibleInterface* header = QAccessible::queryAccessibleInterface(view->tapTargetView());
    ASSERT_NE(header, nullptr);
    ASSERT_NE(header->actionInterface(), nullptr);
    EXPECT_EQ(header->role(), QAccessible::Button);
    // The first press scrolls to the largest offset and the second back to 0; the constant stays
    // 0, so neither press bounces the sheet.
    const struct {
        const char* state;
        double offset;
    } steps[] = {{"brought up", view->scrollView()->maximumContentOffset().y()}, {"taken down", 0}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.state);
        header->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        worlds.settle();
        EXPECT_NEAR(view->scrollView()->contentOffset().y(), step.offset, 0.5);
        EXPECT_EQ(view->scrollViewTopConstraint()->constant(), 0);
    }
    // The largest offset must exceed half the header's height, so scrolling up actually uncovers
    // the details.
    EXPECT_GT(view->scrollView()->maximumContentOffset().y(), view->tapTargetView()->frame().height() / 2);
}

TEST_F(ProfilePageMotionTest, HidingTheChromeShowsThePhotoAloneFittedAndShowingItBringsBackTheDimming) {
    show();
    // A sixth of the height gives progress 0.5, so the dimming is 0.5 before the chrome hides.
    scrollTo(view->bounds().height() / 6);
    page->hideChromeAnimated(false);
    EXPECT_TRUE(page->profileImageAspectFit());
    EXPECT_EQ(view->chromeContainer()->alpha(), 0);
    EXPECT_EQ(view->dimmingView()->alpha(), 0);
    EXPECT_EQ(view->watermarkImageView()->alpha(), 1);
    // A 3:4 portrait fitted to the page: as wide as the page.
    EXPECT_NEAR(view->profileImageView()->frame().width(), view->zoomingScrollView()->frame().width(), 1e-6);
    EXPECT_LT(view->profileImageView()->frame().height(), view->zoomingScrollView()->frame().height());

    page->showChromeAnimated(false);
    EXPECT_FALSE(page->profileImageAspectFit());
    EXPECT_EQ(view->chromeContainer()->alpha(), 1);
    EXPECT_EQ(view->watermarkImageView()->alpha(), 0);
    // The dimming returns to the 0.5 that the current offset gives, not to 0 or 1.
    EXPECT_NEAR(view->dimmingView()->alpha(), 0.5, 1e-9);
    EXPECT_NEAR(view->profileImageView()->frame().height(), view->zoomingScrollView()->frame().height(),
                1e-6);

    // Animated, the same end.
    page->hideChromeAnimated(true);
    worlds.settle();
    EXPECT_EQ(view->chromeContainer()->alpha(), 0);
    EXPECT_EQ(view->watermarkImageView()->alpha(), 1);
}

// The page as a member sees it, at the common and the narrowest width: at rest, scrolled up under
// the compact bar, and in cruise mode.
TEST_F(ProfilePageMotionTest, Screenshots) {
    // Each pass saves four screenshots: at rest, scrolled up, with the chrome hidden, and with the
    // own-profile buttons.
    for (const QSize size : {QSize(375, 667), QSize(320, 568)}) {
        const QString width = QString::number(size.width());
        // The narrowest-phone guard exists only in the 320-point pass and is destroyed at the end
        // of that pass.
        std::optional<test::NarrowestPhone> narrowest;
        if (size.width() == 320) narrowest.emplace();
        show(size);
        EXPECT_EQ(worlds.window->statusBarStyle(), ui::StatusBarStyle::LightContent);
        test::saveScreenshot(worlds.window.get(), QStringLiteral("profile-page-%1").arg(width));
        scrollTo(view->scrollView()->maximumContentOffset().y());
        EXPECT_EQ(view->navigationView()->alpha(), 1);
        test::saveScreenshot(worlds.window.get(), QStringLiteral("profile-page-scrolled-%1").arg(width));
        scrollTo(0);
        page->hideChromeAnimated(false);
        worlds.settle();
        test::saveScreenshot(worlds.window.get(), QStringLiteral("profile-page-cruise-%1").arg(width));
        page->showChromeAnimated(false);
        // Turns on the own-profile buttons only after the chrome is back, so the last screenshot
        // shows them with the chrome.
        page->profileView()->setShowsOwnProfileActionButtons(true);
        worlds.settle();
        test::saveScreenshot(worlds.window.get(), QStringLiteral("profile-page-own-%1").arg(width));
    }
}

}  // namespace
}  // namespace tovrin
