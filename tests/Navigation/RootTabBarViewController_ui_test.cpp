/*
 * UI tests for RootTabBarViewController, the main screen that switches between a cascade (grid),
 * an inbox and a favorites tab screen, each given here as a TestTabScreen double. The fixture
 * builds the tab bar, puts it alone in an account navigation controller whose delegate applies
 * each screen's bar preference, shows it in a window and settles animations and layout. Tests then
 * tap the buttons, post the unvisited-messages notification or call the message source's delegate.
 * They check the selected button, which accessory the bottom bar holds and its height, the inbox
 * badge, recorded sounds, posted analytics events and the navigation bar. build() can run again
 * mid-test to replace the tab bar with a different set of screens.
 */
#include "Navigation/RootTabBarViewController.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <algorithm>

#include "Analytics/AnalyticsEvents.h"
#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/NavigationController+Styles.h"
#include "Categories/UI/View+AccessoryViewHost.h"
#include "Categories/UI/ViewController+NavigationBarHidden.h"
#include "Chat/InboxManagementMessageSource.h"
#include "Chat/SoundManager.h"
#include "Inbox/Inbox.h"
#include "Navigation/TabBarAccessoryView.h"
#include "fixtures/navigation/NavigationTestDoubles.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/views/VisualEffectView.h"
#include "platform/ui/views/Window.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin {
namespace {

using test::TestTabScreen;

// Applies each screen's bar preference, as the router does, and records what it was shown.
class BarPreferenceDelegate : public ui::NavigationControllerDelegate {
public:
    // Records the screen's name, or "other" for anything that is not a TestTabScreen, then hides
    // or shows the bar from tovrin_prefersNavigationBarHidden(controller) with the caller's
    // animated flag; TheNavigationBarFollowsTheTabShown expects the tab screens themselves, one
    // per switch, to reach this method.
    void willShowViewController(ui::NavigationController& navigation, ui::ViewController& controller,
                                bool animated) override {
        const auto* tab = dynamic_cast<TestTabScreen*>(&controller);
        shown << (tab ? tab->name() : QStringLiteral("other"));
        navigation.setNavigationBarHidden(tovrin_prefersNavigationBarHidden(controller), animated);
    }
    // Names in call order; tests clear it before acting, since building the stack may already have
    // added entries.
    QStringList shown;
};

// A tab screen that wants the bar shown and has no accessory.
class BarShowingTabScreen : public TestTabScreen {
public:
    using TestTabScreen::TestTabScreen;
    // Overrides the preference to false, so Favorites is the one tab that asks for the navigation
    // bar shown.
    bool tovrin_prefersNavigationBarHidden() const override { return false; }
};

// The constructor builds the default layout of grid, inbox and favorites; the destructor drains
// the main queue so work the tab bar queued runs before the members are destroyed.
class RootTabBarTest : public testing::Test {
protected:
    RootTabBarTest() { build(grid, inbox, favorites); }
    ~RootTabBarTest() override { drainMainQueue(); }

    // Makes a fresh tab bar and a fresh navigation controller each call, so a second call replaces
    // both; a nullptr screen leaves that tab's button hidden, as ATabNotGivenHasItsButtonHidden
    // checks.
    void build(std::shared_ptr<TestTabScreen> cascadeScreen, std::shared_ptr<TestTabScreen> inboxScreen,
               std::shared_ptr<TestTabScreen> favoritesScreen) {
        tabBar = std::make_shared<RootTabBarViewController>(cascadeScreen, inboxScreen, favoritesScreen,
                                                            source, sounds);
        navigation = tvr_accountNavigationController();
        navigation->setDelegate(barDelegate);
        // Not animated, so the tab bar is in place before the window shows.
        navigation->setViewControllers({tabBar}, false);
        window.setRootViewController(navigation);
        window.show();
        // Animations are drained and layout forced so frame checks see the settled geometry rather
        // than mid-transition values.
        test::drainAnimations();
        tabBar->view()->layoutIfNeeded();
    }
    static void drainMainQueue() { test::drainMainQueue(); }
    // Every tap is followed by a drain, so selection, accessory moves and posted events are final
    // when checked.
    void tapTab(ui::Button* button) {
        test::tap(button);
        test::drainAnimations();
    }
    // Per the badge cases, this path plays "play NewMsg" and "vibrate" through the sound manager,
    // whichever tab is shown.
    void postUnvisitedMessages() {
        NotificationCenter::defaultCenter()->post(InboxHasUnvisitedMessageInfosNotification);
        test::drainAnimations();
    }
    // Asserts first that the tab bar registered itself as the source's delegate, then calls that
    // delegate as a new chat message would; per the badge cases this path makes no sound.
    void newChatMessage() {
        ASSERT_EQ(source->delegate().get(), tabBar.get());
        source->delegate()->inboxManagementMessageSourceDidReceiveNewMessage(*source);
        test::drainAnimations();
    }
    // Identifiers of the selected buttons in favorites, cascade, inbox order; right after build()
    // this is {"Cascade"}.
    QStringList selectedButtons() const {
        QStringList selected;
        for (ui::Button* button : {tabBar->favoritesButton(), tabBar->cascadeButton(), tabBar->inboxButton()})
            if (button->isSelected()) selected << button->accessibilityIdentifier();
        return selected;
    }
    // The badge counts as visible exactly when the indicator image view is not hidden.
    bool badgeVisible() const { return !tabBar->inboxMessageIndicatorImageView()->isHidden(); }

    // Held for the whole fixture; ATapFadesOnlyTheButtonsWhoseLookItChanged switches immediate
    // animation off and back on.
    ui::ImmediateAnimations immediate;
    test::PostedEvents events;
    // Records each sound call as a string in its log, which the badge cases compare.
    std::shared_ptr<test::RecordingAudioServices> audio = std::make_shared<test::RecordingAudioServices>();
    std::shared_ptr<SoundManager> sounds = std::make_shared<SoundManager>(audio);
    // Built with a null first argument and "7"; the tab bar becomes its delegate.
    std::shared_ptr<InboxManagementMessageSource> source =
        std::make_shared<InboxManagementMessageSource>(nullptr, QStringLiteral("7"));
    // The number is the accessory height: 44 makes the grid's bottom bar 44 + TabBarHeight tall,
    // and the inbox's nullopt gives it no accessory.
    std::shared_ptr<TestTabScreen> grid = std::make_shared<TestTabScreen>("Grid", 44);
    std::shared_ptr<TestTabScreen> inbox =
        std::make_shared<TestTabScreen>("InboxTab", std::nullopt, QColor(60, 30, 60));
    // Favorites gets a 60-point accessory and, through BarShowingTabScreen, asks for the
    // navigation bar shown.
    std::shared_ptr<TestTabScreen> favorites =
        std::make_shared<BarShowingTabScreen>("FavoritesGrid", 60, QColor(90, 60, 30));
    // Set as the delegate of every navigation controller build() makes.
    std::shared_ptr<BarPreferenceDelegate> barDelegate = std::make_shared<BarPreferenceDelegate>();
    std::shared_ptr<ui::NavigationController> navigation;
    std::shared_ptr<RootTabBarViewController> tabBar;
    // Declared last, so it is destroyed first, before the navigation controller and tab bar it
    // shows.
    ui::Window window;
};

// Worked geometry: with the grid's 44-point accessory the bottom bar is 44 + TabBarHeight tall,
// ends at the view's bottom edge, the accessory's bottom meets the tab bar's top and the blur view
// covers exactly the bottom bar; the tab bar also answers the "blockUserUnwind" action that
// RouterTest unwinds to.
TEST_F(RootTabBarTest, StartsOnTheGridWithItsFilterBarAboveTheButtons) {
    EXPECT_EQ(tabBar->currentViewController(), grid);
    EXPECT_EQ(selectedButtons(), QStringList{"Cascade"});
    EXPECT_EQ(tabBar->tovrinTabBarAccessoryView().get(), grid->accessory());
    EXPECT_EQ(tabBar->bottomBarView()->accessoryView(), grid->accessory());
    EXPECT_EQ(tovrinAccessoryViewHost(*grid->accessory()).get(),
              static_cast<AccessoryViewHost*>(tabBar.get()));
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_FALSE(badgeVisible());
    // The bottom bar reaches the bottom edge and holds the filter bar on the tab buttons.
    const QRectF bar = tabBar->bottomBarView()->frame();
    EXPECT_DOUBLE_EQ(bar.bottom(), tabBar->view()->bounds().bottom());
    EXPECT_DOUBLE_EQ(bar.height(), 44 + RootTabBarViewController::TabBarHeight);
    EXPECT_DOUBLE_EQ(grid->accessory()->frame().bottom(), tabBar->tabBar()->frame().top());
    EXPECT_EQ(tabBar->blurView()->frame(), bar);
    for (auto [button, label] : {std::pair{tabBar->favoritesButton(), "Favorites"},
                                 {tabBar->cascadeButton(), "Nearby"},
                                 {tabBar->inboxButton(), "Inbox"}})
        EXPECT_EQ(button->accessibilityLabel(), label);
    EXPECT_TRUE(tabBar->respondsToAction("blockUserUnwind"));
}

// Tapping the tab already shown counts one reset on its accessory and leaves the selection and
// current screen unchanged.
TEST_F(RootTabBarTest, ASecondTapOnTheGridResetsItsFilterBarAndSwitchesNothing) {
    tapTab(tabBar->cascadeButton());
    EXPECT_EQ(grid->accessory()->resets, 1);
    EXPECT_EQ(tabBar->currentViewController(), grid);
    EXPECT_EQ(selectedButtons(), QStringList{"Cascade"});
}

// The inbox has no accessory, so the grid's is taken out of the view tree and the bar shrinks to
// TabBarHeight; switching to favorites gives 60 + TabBarHeight, and switching never counts as a
// reset.
TEST_F(RootTabBarTest, TheInboxHoldsNoAccessoryAndAGridGetsItsOwnBackOnReturn) {
    tapTab(tabBar->inboxButton());
    EXPECT_EQ(tabBar->currentViewController(), inbox);
    EXPECT_EQ(selectedButtons(), QStringList{"Inbox"});
    EXPECT_FALSE(tabBar->tovrinTabBarAccessoryView());
    EXPECT_EQ(tabBar->bottomBarView()->accessoryView(), nullptr);
    EXPECT_FALSE(grid->accessory()->parent());
    EXPECT_DOUBLE_EQ(tabBar->bottomBarView()->frame().height(), RootTabBarViewController::TabBarHeight);
    // Tapped again, with nothing to reset.
    tapTab(tabBar->inboxButton());
    // Resets of both accessories are summed, so a reset of either one fails the check.
    EXPECT_EQ(grid->accessory()->resets + favorites->accessory()->resets, 0);

    tapTab(tabBar->favoritesButton());
    EXPECT_EQ(tabBar->bottomBarView()->accessoryView(), favorites->accessory());
    EXPECT_DOUBLE_EQ(tabBar->bottomBarView()->frame().height(), 60 + RootTabBarViewController::TabBarHeight);
    tapTab(tabBar->cascadeButton());
    EXPECT_EQ(tabBar->bottomBarView()->accessoryView(), grid->accessory());
    EXPECT_EQ(grid->accessory()->resets + favorites->accessory()->resets, 0);
    // Only one tab screen is ever a child.
    EXPECT_EQ(tabBar->childViewControllers().size(), 1u);
    EXPECT_FALSE(inbox->view()->parent());
}

// Trace of the taps: Favorites posts, Favorites again posts nothing, both Cascade taps post
// nothing, Favorites from Cascade posts, Inbox posts, Inbox again posts nothing, giving the three
// events expected.
TEST_F(RootTabBarTest, OnlyTheFavoritesAndInboxTabsReportBeingShownOncePerSwitch) {
    for (ui::Button* button :
         {tabBar->favoritesButton(), tabBar->favoritesButton(), tabBar->cascadeButton(),
          tabBar->cascadeButton(), tabBar->favoritesButton(), tabBar->inboxButton(), tabBar->inboxButton()})
        tapTab(button);
    EXPECT_EQ(events.names,
              (QStringList{"favorites_screen_viewed", "favorites_screen_viewed", "inbox_screen_viewed"}));
}

TEST_F(RootTabBarTest, TheNavigationBarFollowsTheTabShown) {
    // Cleared so only the two switches below are recorded.
    barDelegate->shown.clear();
    tapTab(tabBar->favoritesButton());
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    tapTab(tabBar->inboxButton());
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    // Each switch asks the delegate again, about the tab screen itself.
    EXPECT_EQ(barDelegate->shown, (QStringList{"FavoritesGrid", "InboxTab"}));
}

// One row of the badge table, named by its first field.
struct BadgeCase {
    const char* name;
    bool inboxSelected;
    bool byNotification;  // else a chat message from the message source
    // Whether the indicator should be visible afterwards.
    bool badge;
    // The audio log expected, in order.
    QStringList sounds;
};

// The full tab bar fixture, given one BadgeCase per test.
class RootTabBarBadgeTest : public RootTabBarTest, public testing::WithParamInterface<BadgeCase> {};

// With the inbox shown no badge appears and the label stays "Inbox"; elsewhere the badge appears
// and the label becomes "Inbox, New Messages", and an identity transform shows its appearing
// animation ended at full size.
TEST_P(RootTabBarBadgeTest, NewMessagesFlagTheInboxUnlessItIsShown) {
    const BadgeCase& c = GetParam();
    if (c.inboxSelected) tapTab(tabBar->inboxButton());
    if (c.byNotification)
        postUnvisitedMessages();
    else
        newChatMessage();
    EXPECT_EQ(badgeVisible(), c.badge);
    EXPECT_EQ(tabBar->inboxButton()->accessibilityLabel(), c.badge ? "Inbox, New Messages" : "Inbox");
    EXPECT_EQ(audio->log, c.sounds);
    if (c.badge) {
        EXPECT_TRUE(tabBar->inboxMessageIndicatorImageView()->transform().isIdentity());
    }
}

// Chat messages never sound and the notification always does; only the tab shown decides the
// badge.
INSTANTIATE_TEST_SUITE_P(
    Cases, RootTabBarBadgeTest,
    testing::Values(BadgeCase{"ChatMessageElsewhere", false, false, true, {}},
                    BadgeCase{"ChatMessageInInbox", true, false, false, {}},
                    BadgeCase{"UnvisitedElsewhere", false, true, true, {"play NewMsg", "vibrate"}},
                    BadgeCase{"UnvisitedInInbox", true, true, false, {"play NewMsg", "vibrate"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Shows the badge, screenshots it at the default and a 320 by 568 window, then shrinks it by hand
// to prove a second message leaves an already shown badge alone; only the inbox button hides it,
// and hiding twice is harmless.
TEST_F(RootTabBarTest, TheBadgeShowsOnceAndOnlyTheInboxButtonHidesIt) {
    newChatMessage();
    ASSERT_TRUE(badgeVisible());
    test::saveScreenshot(&window, "root-tab-bar-badge");
    window.setFrame(QRectF(0, 0, 320, 568));
    window.layoutIfNeeded();
    test::drainMainQueue();
    test::saveScreenshot(&window, "root-tab-bar-badge-narrow");
    // Already shown: no second spring from nothing.
    auto* badge = tabBar->inboxMessageIndicatorImageView();
    // Set without animation so the 0.5 scale holds at once and any later change to it can only
    // come from the tab bar.
    ui::ViewAnimation::performWithoutAnimation(
        [badge] { badge->setTransform(ui::Transform::scale(0.5, 0.5)); });
    newChatMessage();
    EXPECT_EQ(badge->transform(), ui::Transform::scale(0.5, 0.5));
    badge->setTransform(ui::Transform::identity());
    // Switching between the two other tabs must not clear the badge.
    tapTab(tabBar->favoritesButton());
    tapTab(tabBar->cascadeButton());
    EXPECT_TRUE(badgeVisible());

    tapTab(tabBar->inboxButton());
    test::drainMainQueue();
    EXPECT_FALSE(badgeVisible());
    EXPECT_FALSE(tabBar->isInboxMessageIndicatorShown());
    EXPECT_EQ(tabBar->inboxButton()->accessibilityLabel(), "Inbox");
    // Hiding while hidden changes nothing.
    tabBar->hideInboxMessageIndicatorImageView();
    test::drainMainQueue();
    EXPECT_FALSE(badgeVisible());
}

// The hide and the new show happen before the main queue runs, so the queued end of the shrink
// arrives after the show; the test requires the badge still visible at full size.
TEST_F(RootTabBarTest, AMessageWhileTheBadgeShrinksKeepsItUp) {
    newChatMessage();
    tabBar->hideInboxMessageIndicatorImageView();
    tabBar->showInboxMessageIndicatorImageView();
    // The shrink's completion comes later; it must not hide the new badge.
    test::drainMainQueue();
    EXPECT_TRUE(badgeVisible());
    EXPECT_TRUE(tabBar->inboxMessageIndicatorImageView()->transform().isIdentity());
}

// A scroll view that reaches the view's bottom gets the whole bottom bar height, accessory
// included, as bottom content and indicator inset.
TEST_F(RootTabBarTest, ScrollViewsReachingTheBottomGetTheBarsHeightAsBottomInset) {
    const double barHeight = tabBar->bottomBarView()->frame().height();
    EXPECT_EQ(grid->scrollView()->contentInset().bottom, barHeight);
    EXPECT_EQ(grid->scrollView()->scrollIndicatorInsets().bottom, barHeight);

    // One that stops above the bar keeps its insets.
    tapTab(tabBar->favoritesButton());
    // Spans y 0 to 200, above the bottom bar, so updateScrollViewInsetsForViewController must keep
    // its 5 and 7 insets as set.
    auto* shortList = new ui::ScrollView();
    favorites->view()->addSubview(shortList);
    shortList->setFrame(QRectF(0, 0, 100, 200));
    shortList->setContentInset(ui::EdgeInsets{5, 0, 7, 0});
    tabBar->updateScrollViewInsetsForViewController(*favorites);
    EXPECT_EQ(shortList->contentInset(), (ui::EdgeInsets{5, 0, 7, 0}));
    EXPECT_EQ(favorites->scrollView()->contentInset().bottom, tabBar->bottomBarView()->frame().height());

    // A screen that manages its own insets is left alone.
    grid->scrollView()->setContentInset({});
    grid->setAutomaticallyAdjustsScrollViewInsets(false);
    tapTab(tabBar->cascadeButton());
    EXPECT_EQ(grid->scrollView()->contentInset().bottom, 0);
}

// The accessory is moved to start 30 points above the bar, so a point at y -10 lies in it and
// counts as inside the bar while y -40 lies above it; once the inbox is shown the accessory is
// gone and y -10 is outside again.
TEST_F(RootTabBarTest, ATouchAboveTheBarReachesAnAccessoryThatGrewBeyondIt) {
    auto* bar = tabBar->bottomBarView();
    auto* accessory = grid->accessory();
    // An accessory that reaches 30 points above the bar, as an opening filter bar does.
    accessory->setFrame(QRectF(0, -30, bar->bounds().width(), accessory->frame().height() + 30));
    EXPECT_TRUE(bar->pointInside(QPointF(10, -10)));
    EXPECT_FALSE(bar->pointInside(QPointF(10, -40)));
    tapTab(tabBar->inboxButton());
    EXPECT_FALSE(bar->pointInside(QPointF(10, -10)));
}

// Expanding the filter paints the bottom bar and tab bar with tovrinGrayBlack2Color and hides the
// blur; collapsing returns a transparent bottom bar, the translucent tab bar tint and the blur.
TEST_F(RootTabBarTest, TheFilterBarColoursTheBottomBarWhileOpen) {
    tabBar->cascadeViewControllerWillExpandFilterView(nullptr);
    EXPECT_EQ(tabBar->bottomBarView()->backgroundColor(), tovrinGrayBlack2Color());
    EXPECT_EQ(tabBar->tabBar()->backgroundColor(), tovrinGrayBlack2Color());
    EXPECT_TRUE(tabBar->blurView()->isHidden());
    tabBar->cascadeViewControllerWillCollapseFilterView(nullptr);
    EXPECT_EQ(tabBar->bottomBarView()->backgroundColor().alpha(), 0);
    EXPECT_EQ(tabBar->tabBar()->backgroundColor(), QColor::fromRgbF(0.04f, 0.04f, 0.04f, 0.25f));
    EXPECT_FALSE(tabBar->blurView()->isHidden());

    // The grid is linked to a bar made but not yet shown: the calls change nothing and load nothing.
    const auto unloaded = std::make_shared<RootTabBarViewController>(grid, inbox, favorites, source, sounds);
    unloaded->cascadeViewControllerWillExpandFilterView(nullptr);
    unloaded->cascadeViewControllerWillCollapseFilterView(nullptr);
    EXPECT_FALSE(unloaded->isViewLoaded());
}

// A tab asked for in code before the bar was ever shown, as a notification opening the inbox would.
TEST_F(RootTabBarTest, ATabAskedForBeforeTheBarLoadedIsShownAfterTheGrid) {
    const auto fresh = std::make_shared<RootTabBarViewController>(grid, inbox, favorites, source, sounds);
    // Called directly on a bar never shown, the tap handler must load the view itself, select the
    // inbox and post exactly one inbox event.
    fresh->didTapInboxButton();
    test::drainAnimations();
    ASSERT_TRUE(fresh->isViewLoaded());
    EXPECT_EQ(fresh->currentViewController(), inbox);
    EXPECT_TRUE(fresh->inboxButton()->isSelected());
    EXPECT_FALSE(fresh->cascadeButton()->isSelected());
    EXPECT_EQ(events.names, QStringList{EVENT_inbox_screen_viewed});
    // Off screen, the grid gave its filter bar up with the tab.
    EXPECT_EQ(fresh->bottomBarView()->accessoryView(), nullptr);
}

// The buttons whose look a tap changes cross-dissolve from a snapshot of the old look; a button
// that keeps its look fades none: a tap on another tab fades two, a tap on the shown one none.
TEST_F(RootTabBarTest, ATapFadesOnlyTheButtonsWhoseLookItChanged) {
    QWidget* bar = tabBar->cascadeButton()->parentWidget();
    // Counts visible direct QLabel children of the buttons' container, taken as the cross-dissolve
    // snapshots, so the count is how many buttons are fading at that moment.
    const auto snapshots = [bar] {
        const auto labels = bar->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        return std::count_if(labels.begin(), labels.end(), [](QLabel* label) { return label->isVisible(); });
    };
    // Each row: from Cascade, Inbox changes two buttons; Inbox again changes none; Favorites then
    // changes two.
    const struct {
        const char* tap;
        ui::Button* button;
        long fading;
    } taps[] = {
        {"another tab", tabBar->inboxButton(), 2},
        {"the tab shown", tabBar->inboxButton(), 0},
        {"a third tab", tabBar->favoritesButton(), 2},
    };
    // Turned off so the fades stay on screen long enough to be counted, and turned back on after
    // the loop.
    ui::ViewAnimation::setImmediate(false);
    for (const auto& each : taps) {
        SCOPED_TRACE(each.tap);
        test::tap(each.button);
        EXPECT_EQ(snapshots(), each.fading);
        EXPECT_EQ(selectedButtons(), QStringList{each.button->accessibilityIdentifier()});
        // Waits until every snapshot is gone, so the next row counts only the fades of its own
        // tap.
        ASSERT_TRUE(test::runUntil([&] { return snapshots() == 0; }));
    }
    ui::ViewAnimation::setImmediate(true);
}

// Without an inbox screen its button is hidden and the two remaining buttons each take half the
// width, within half a point.
TEST_F(RootTabBarTest, ATabNotGivenHasItsButtonHidden) {
    build(grid, nullptr, favorites);
    EXPECT_TRUE(tabBar->inboxButton()->isHidden());
    EXPECT_FALSE(tabBar->favoritesButton()->isHidden());
    // The two left share the bar.
    EXPECT_NEAR(tabBar->cascadeButton()->frame().width(), tabBar->view()->bounds().width() / 2, 0.5);
    // An unvisited-messages report still sounds, with no button to flag.
    postUnvisitedMessages();
    // The delegate is still registered without an inbox; its message adds no sound and no badge.
    newChatMessage();
    EXPECT_EQ(audio->log, (QStringList{"play NewMsg", "vibrate"}));
    EXPECT_FALSE(badgeVisible());
    // Asked for in code, the missing tab switches nothing, selects nothing and reports nothing.
    tabBar->didTapInboxButton();
    tabBar->showInboxContainerViewController();
    test::drainAnimations();
    EXPECT_EQ(tabBar->currentViewController(), grid);
    EXPECT_EQ(selectedButtons(), QStringList{"Cascade"});
    EXPECT_TRUE(events.names.isEmpty());
    test::saveScreenshot(&window, "root-tab-bar-without-inbox");

    // Without a grid screen the bar starts on favorites instead.
    build(nullptr, inbox, favorites);
    EXPECT_TRUE(tabBar->cascadeButton()->isHidden());
    EXPECT_EQ(tabBar->currentViewController(), favorites);
    EXPECT_EQ(selectedButtons(), QStringList{"Favorites"});
}

}  // namespace
}  // namespace tovrin
