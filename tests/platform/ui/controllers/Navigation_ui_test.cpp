/*
 * Tests the navigation stack controller, its bar and back button, the page controller, and how a
 * screen leaving a stack or container takes its menu and sheet along. Each test puts a controller
 * into a parentless Window as its root, shows it, pushes, pops or swipes, and then asserts. Test
 * helpers tap and drag the views. test::drainAnimations is called before any check that needs a
 * transition to have ended, and test::drainMainQueue before any check that depends on work queued
 * for the main queue's next turn. Most tests hold an ImmediateAnimations object for their whole
 * run. The menu tests share the process-wide MenuController and reset it when they end.
 */
#include <gtest/gtest.h>

#include <QAccessible>

#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/MenuController.h"
#include "platform/ui/controllers/NavigationBar.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/NavigationItem.h"
#include "platform/ui/controllers/PageViewController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Window.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin::ui {
namespace {

// Builds a bare controller with only a title, which is the text the bar shows for it and the text
// the back button of the screen above can borrow.
std::shared_ptr<ViewController> screen(const QString& title) {
    auto controller = std::make_shared<ViewController>();
    controller->setTitle(title);
    return controller;
}

// Members are built in declaration order and destroyed in reverse, so immediate exists before the
// window is built and outlives it.
class NavigationTest : public testing::Test {
protected:
    ImmediateAnimations immediate;
    Window window{nullptr};
};

TEST_F(NavigationTest, TheBarShowsTheTopTitleItsButtonsAndABackButtonThatPops) {
    auto navigation = std::make_shared<NavigationController>(screen(QStringLiteral("Cascade")));
    window.setRootViewController(navigation);
    window.show();
    auto settings = screen(QStringLiteral("Settings"));
    // The closure captures this counter by reference; it stays valid because the navigation and
    // its items are locals of the same test.
    int saves = 0;
    settings->navigationItem().setRightBarButtonItem(std::make_shared<BarButtonItem>(
        QStringLiteral("Save"), BarButtonItem::Style::Done, [&] { ++saves; }));
    navigation->pushViewController(settings, true);
    // The push is animated, so the bar is read only after the transition has been drained.
    test::drainAnimations();
    NavigationBar* bar = navigation->navigationBar();
    EXPECT_EQ(bar->titleLabel()->text(), QStringLiteral("Settings"));
    // With a right item set, the bar holds two buttons. The tap on index 1 is expected to reach
    // the Save closure, which the counter confirms.
    ASSERT_EQ(bar->buttons().size(), 2u);
    test::tap(bar->buttons()[1]);
    EXPECT_EQ(saves, 1);
    // The button is looked up by "Back", but its visible title is the previous screen's title, as
    // the next check shows.
    auto* back = test::find<Button>(bar, QStringLiteral("Back"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->currentTitle(), QStringLiteral("Cascade"));
    test::tap(back);
    test::drainAnimations();
    // Tapping back pops Settings, which leaves only the root and its title.
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_EQ(bar->titleLabel()->text(), QStringLiteral("Cascade"));
}

// The bar is stacked over the screens, yet it stands at the top: a screen reader reads it first,
// also after a push brings a screen above it in the stack.
TEST_F(NavigationTest, AScreenReaderReadsTheBarBeforeTheScreenUnderIt) {
    auto navigation = std::make_shared<NavigationController>(screen(QStringLiteral("Cascade")));
    window.setRootViewController(navigation);
    window.show();
    auto chat = screen(QStringLiteral("Chat"));
    navigation->pushViewController(chat, true);
    test::drainAnimations();
    // The navigation view's accessibility interface lists its children in the order a screen
    // reader visits them.
    QAccessibleInterface* container = QAccessible::queryAccessibleInterface(navigation->view());
    ASSERT_GE(container->childCount(), 2);
    // The bar must be the first child even though the pushed screen was added to the view
    // hierarchy after it.
    EXPECT_EQ(container->child(0)->object(), navigation->navigationBar());
    EXPECT_EQ(container->indexOfChild(QAccessible::queryAccessibleInterface(chat->view())),
              container->childCount() - 1);
}

// What the screen below gives (nullptr: nothing) and the pushed screen's title; the back text shown.
struct BackCase {
    // Used both as the instantiated test's suffix and in the screenshot file name.
    const char* name;
    // nullptr leaves the title unset, while "" sets an empty one; both cases are exercised.
    const char* previousTitle;
    // nullptr sets no back item; "" sets one whose title is empty.
    const char* backItemTitle;
    const char* topTitle;
    // The expected back-button title; "" means the chevron is shown with no text.
    const char* shown;
};

// Inherits NavigationTest's members, so each parameter gets its own window and animation setting.
class BackButtonTest : public NavigationTest, public testing::WithParamInterface<BackCase> {};

TEST_P(BackButtonTest, ShowsAChevronAndTheLongestTextThatFitsBesideTheTitle) {
    const BackCase& c = GetParam();
    auto below = std::make_shared<ViewController>();
    // The title is set only when one is given, which keeps "untitled" distinct from "emptyTitle".
    if (c.previousTitle) below->setTitle(QString::fromUtf8(c.previousTitle));
    if (c.backItemTitle) {
        // A Plain back item with no action; only its title matters to the bar.
        below->navigationItem().setBackBarButtonItem(std::make_shared<BarButtonItem>(
            QString::fromUtf8(c.backItemTitle), BarButtonItem::Style::Plain, nullptr));
    }
    auto navigation = std::make_shared<NavigationController>(below);
    window.setRootViewController(navigation);
    window.show();
    navigation->pushViewController(screen(QString::fromUtf8(c.topTitle)), true);
    test::drainAnimations();
    // Both drains run so that anything the push queued has finished before layout is forced.
    test::drainMainQueue();
    NavigationBar* bar = navigation->navigationBar();
    // Forces current frames before the button and title are measured.
    bar->layoutIfNeeded();
    test::saveScreenshot(&window, QStringLiteral("NavigationBar-back-%1").arg(c.name));
    auto* back = test::find<Button>(bar, QStringLiteral("Back"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->currentTitle(), QString::fromUtf8(c.shown));
    // The chevron image is present in every case, including the ones whose text is "".
    EXPECT_FALSE(back->currentImage().isNull());
    // Whatever text is shown, the accessibility label stays "Back".
    EXPECT_EQ(back->accessibilityLabel(), "Back");
    // The back button ends before the centred title's text begins.
    Label* title = bar->titleLabel();
    // The title's text takes its fitting width, capped at its frame when truncated. For example, a
    // frame centred at 187.5 whose text needs 120 points gives a text start of 127.5, and the back
    // button's right edge must not pass it.
    const double text = std::min(title->sizeThatFits(QSizeF()).width(), title->frame().width());
    EXPECT_LE(back->frame().right(), title->frame().center().x() - text / 2);
    test::tap(back);
    test::drainAnimations();
    // Even a chevron-only button still pops to the screen below.
    EXPECT_EQ(navigation->topViewController(), below);
}

// Cases, in order: a back item's title beats the previous screen's title; a missing or empty title
// falls back to "Back"; an empty back item shows the chevron only; a preferred text too wide
// beside the title falls back to "Back"; when even "Back" does not fit, only the chevron remains.
// The lambda names each case after its name field.
INSTANTIATE_TEST_SUITE_P(
    Texts, BackButtonTest,
    testing::Values(
        BackCase{"previousTitle", "Cascade", nullptr, "Settings", "Cascade"},
        BackCase{"untitled", nullptr, nullptr, "Settings", "Back"},
        BackCase{"emptyTitle", "", nullptr, "Settings", "Back"},
        BackCase{"backItemTitle", "Cascade", "Grid", "Settings", "Grid"},
        // An empty back item asks for the chevron alone.
        BackCase{"emptyBackItem", "Edit My Type", "", "Relationship Status", ""},
        BackCase{"titleTooLong", "Everyone Who Looked At You", nullptr, "Relationship Status", "Back"},
        BackCase{"backItemTooLong", "Cascade", "Everyone Who Looked At You", "Relationship Status", "Back"},
        BackCase{"nothingFits", "Cascade", nullptr, "Members Who Looked At Your Profile Today", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A screen that puts its content right below what the bars cover.
class GuidedScreen : public ViewController {
public:
    // Set in loadView as a child of the screen's view, so it stays null until the view is loaded.
    View* content = nullptr;

protected:
    // Builds the root view first so that content can be created inside it.
    void loadView() override {
        setView(new View());
        content = new View(view());
    }
    // Content starts at the top guide and fills the rest; with a guide of 64 and a height of 667,
    // its frame is (0, 64, width, 603).
    void viewWillLayoutSubviews() override {
        const QRectF area = view()->bounds();
        content->setFrame(
            QRectF(0, topLayoutGuideLength(), area.width(), area.height() - topLayoutGuideLength()));
    }
};

TEST_F(NavigationTest, AScreenLaidOutWhileCoveredLaysOutAgainstTheBarsWhenItComesBack) {
    auto below = std::make_shared<GuidedScreen>();
    auto navigation = std::make_shared<NavigationController>(below);
    window.setRootViewController(navigation);
    window.show();
    window.layoutIfNeeded();
    // Laid out in the window under the bar, the content starts at the guide length of 64.
    ASSERT_EQ(below->content->frame().top(), 64);
    navigation->pushViewController(screen(QStringLiteral("List")), true);
    test::drainAnimations();
    test::drainMainQueue();
    // A change made from the screen on top: away from the window, no bar covers the screen below.
    below->view()->setNeedsLayout();
    below->view()->layoutIfNeeded();
    // The back button pops the List screen, so GuidedScreen returns to the window.
    test::tap(test::find<Button>(navigation->navigationBar(), QStringLiteral("Back")));
    test::drainAnimations();
    test::drainMainQueue();
    // The layout done while covered must not stick: on return, the screen lays out against the bar
    // again.
    EXPECT_EQ(below->content->frame().top(), 64);
}

TEST_F(NavigationTest, ReplacingTheStackKeepsOnlyTheNewScreens) {
    auto navigation = std::make_shared<NavigationController>(screen(QStringLiteral("Sign In")));
    window.setRootViewController(navigation);
    window.show();
    navigation->pushViewController(screen(QStringLiteral("Join")), false);
    // A weak reference lets the test see whether anything still holds the replaced screen.
    std::weak_ptr<ViewController> join = navigation->topViewController();
    auto tabs = screen(QStringLiteral("Tabs"));
    // The whole stack is replaced by a single screen, dropping both Sign In and Join.
    navigation->setViewControllers({tabs});
    EXPECT_EQ(navigation->viewControllers(), NavigationController::Stack{tabs});
    // The replaced screen goes at the main queue's next turn.
    test::drainMainQueue();
    EXPECT_TRUE(join.expired());
    // The new sole screen has finished appearing.
    EXPECT_EQ(tabs->appearance(), ViewController::Appearance::Appeared);
    // With only the root left, popping to the root removes nothing and returns an empty list.
    EXPECT_EQ(navigation->popToRootViewControllerAnimated(true).size(), 0u);
}

TEST_F(NavigationTest, AnOpaqueBarPutsTheScreensBelowItAndAHiddenBarGivesThemTheWholeView) {
    auto root = screen(QStringLiteral("Root"));
    auto navigation = std::make_shared<NavigationController>(root);
    // Made opaque before the window shows, so the first layout already places screens below the
    // bar.
    navigation->navigationBar()->setTranslucent(false);
    window.setRootViewController(navigation);
    window.show();
    navigation->viewIfLoaded()->layoutIfNeeded();
    // In the 375 by 667 window, the bar ends at 64, so the root gets (0, 64, 375, 603).
    EXPECT_EQ(root->view()->frame(), QRectF(0, 64, 375, 667 - 64));
    navigation->setNavigationBarHidden(true, true);
    test::drainAnimations();
    EXPECT_EQ(root->view()->frame(), QRectF(0, 0, 375, 667));
    // A hidden bar moves up out of the view rather than staying in place.
    EXPECT_LT(navigation->navigationBar()->frame().bottom(), 1);
}

TEST_F(NavigationTest, AShownBlackBarGivesALightStatusBar) {
    auto navigation = std::make_shared<NavigationController>(screen(QStringLiteral("Edit")));
    window.setRootViewController(navigation);
    window.show();
    EXPECT_EQ(window.statusBarStyle(), StatusBarStyle::Default);
    navigation->navigationBar()->setBarStyle(NavigationBar::BarStyle::Black);
    // Setting the bar style takes effect on the window's status bar at once, with no drain.
    EXPECT_EQ(window.statusBarStyle(), StatusBarStyle::LightContent);
    navigation->setNavigationBarHidden(true, false);
    // With the bar hidden, its Black style no longer counts, and the screen's default applies.
    EXPECT_EQ(window.statusBarStyle(), StatusBarStyle::Default);
}

TEST_F(NavigationTest, ASecondPushDuringAnAnimatedOneCompletesTheFirst) {
    // Real timing is turned on so that the first push is still running when the second one
    // arrives.
    ViewAnimation::setImmediate(false);
    auto navigation = std::make_shared<NavigationController>(screen(QStringLiteral("A")));
    window.setRootViewController(navigation);
    window.show();
    auto b = screen(QStringLiteral("B"));
    auto c = screen(QStringLiteral("C"));
    navigation->pushViewController(b, true);
    navigation->pushViewController(c, true);
    // Right after the second push, B is already on its way out.
    EXPECT_EQ(b->appearance(), ViewController::Appearance::Disappearing);
    test::drainAnimations();
    // Immediate animations are restored before the checks so the rest of the test runs as the
    // fixture expects.
    ViewAnimation::setImmediate(true);
    EXPECT_EQ(b->appearance(), ViewController::Appearance::Disappeared);
    EXPECT_EQ(c->appearance(), ViewController::Appearance::Appeared);
    // Neither push is lost: the stack holds A, B and C.
    EXPECT_EQ(navigation->viewControllers().size(), 3u);
}

// Pages are numbered; the source gives the neighbours between 0 and 2.
class NumberedPages : public PageViewControllerDataSource, public PageViewControllerDelegate {
public:
    // Keyed by raw controller pointer. operator[] inserts 0 for a controller it has not seen, so
    // such a page reads as page 0.
    std::map<ViewController*, int> numbers;
    // One entry per finished transition, holding its completed flag.
    std::vector<bool> completions;
    // Where each page a swipe moves to stands as the swipe begins, below the top of the page shown.
    std::vector<double> pendingOffsets;

    // Each call makes a new controller, so neighbours are fresh objects every time the pager asks
    // for them.
    std::shared_ptr<ViewController> page(int number) {
        auto controller = std::make_shared<ViewController>();
        numbers[controller.get()] = number;
        return controller;
    }
    std::shared_ptr<ViewController> viewControllerBefore(PageViewController&,
                                                         ViewController& controller) override {
        // For page 0 this returns nullptr, which ends paging backwards.
        const int number = numbers[&controller];
        return number > 0 ? page(number - 1) : nullptr;
    }
    std::shared_ptr<ViewController> viewControllerAfter(PageViewController&,
                                                        ViewController& controller) override {
        const int number = numbers[&controller];
        // Stops at page 2, so only pages 0, 1 and 2 exist.
        return number < 2 ? page(number + 1) : nullptr;
    }
    void willTransitionTo(PageViewController& pager,
                          const std::vector<std::shared_ptr<ViewController>>& pending) override {
        // Measured when the transition is about to begin: the incoming page's top minus the shown
        // page's top.
        pendingOffsets.push_back(pending.front()->view()->frame().top() -
                                 pager.viewControllers().front()->view()->frame().top());
    }
    void didFinishAnimating(PageViewController&, bool, const std::vector<std::shared_ptr<ViewController>>&,
                            bool completed) override {
        // Only the completed flag is recorded; the other arguments are ignored.
        completions.push_back(completed);
    }
};

TEST_F(NavigationTest, PagesSwipeOnlyWithADataSourceAndStopAtTheEnds) {
    auto pages = std::make_shared<NumberedPages>();
    // Vertical paging with 1 as the second argument; the next test expects pages to stand height +
    // 1 apart with it.
    auto pager = std::make_shared<PageViewController>(PageViewController::NavigationOrientation::Vertical, 1);
    // A delegate is set, but there is no data source yet.
    pager->setDelegate(pages);
    pager->setViewControllers({pages->page(0)}, PageViewController::NavigationDirection::Forward, false);
    window.setRootViewController(pager);
    window.show();
    // Maps the shown controller back to its page number through the numbers map.
    auto current = [&] { return pages->numbers[pager->viewControllers().front().get()]; };

    test::swipe(pager->view(), test::Direction::Up);
    test::drainAnimations();
    EXPECT_EQ(current(), 0);  // no data source, no swiping

    pager->setDataSource(pages);
    // A 400-point upward drag moves forward one page and is reported as completed.
    test::drag(pager->view(), QPointF(100, 500), QPointF(100, 100));
    test::drainAnimations();
    EXPECT_EQ(current(), 1);
    EXPECT_EQ(pages->completions, std::vector<bool>{true});
    EXPECT_EQ(pager->viewControllers().front()->appearance(), ViewController::Appearance::Appeared);

    // A short, slow drag goes back to where it was.
    test::drag(pager->view(), QPointF(100, 300), QPointF(100, 250), 30);
    test::drainAnimations();
    EXPECT_EQ(current(), 1);
    // The abandoned drag is still reported, with completed set to false.
    EXPECT_EQ(pages->completions.back(), false);

    // A downward drag goes back from page 1 to page 0.
    test::drag(pager->view(), QPointF(100, 100), QPointF(100, 500));
    test::drainAnimations();
    EXPECT_EQ(current(), 0);
    const size_t finished = pages->completions.size();
    test::drag(pager->view(), QPointF(100, 100), QPointF(100, 500));
    test::drainAnimations();
    EXPECT_EQ(current(), 0);
    // Before page 0 the data source returns nullptr, so no transition starts and nothing new is
    // reported.
    EXPECT_EQ(pages->completions.size(), finished);  // nothing before the first page
}

TEST_F(NavigationTest, VerticalPagesStandOnePointApartAndStopWhenTheDataSourceGoes) {
    auto pages = std::make_shared<NumberedPages>();
    auto pager = std::make_shared<PageViewController>(PageViewController::NavigationOrientation::Vertical, 1);
    pager->setDelegate(pages);
    // Starts on page 1, so the pager has a neighbour on both sides.
    pager->setViewControllers({pages->page(1)}, PageViewController::NavigationDirection::Forward, false);
    window.setRootViewController(pager);
    window.show();
    auto current = [&] { return pages->numbers[pager->viewControllers().front().get()]; };
    // Read after show, when the pager's view has its window size.
    const double height = pager->view()->bounds().height();

    // Set while shown: the next drag pages, one point below or above the page shown.
    pager->setDataSource(pages);
    test::drag(pager->view(), QPointF(100, 500), QPointF(100, 100));
    test::drainAnimations();
    EXPECT_EQ(current(), 2);
    test::drag(pager->view(), QPointF(100, 100), QPointF(100, 500));
    test::drainAnimations();
    EXPECT_EQ(current(), 1);
    // Page 2 came in from height + 1 below the shown page; page 1 came back from height + 1 above
    // it.
    EXPECT_EQ(pages->pendingOffsets, (std::vector<double>{height + 1, -(height + 1)}));

    // Removed while shown: drags no longer page, and no swipe is reported.
    pager->setDataSource({});
    test::drag(pager->view(), QPointF(100, 500), QPointF(100, 100));
    test::drainAnimations();
    EXPECT_EQ(current(), 1);
    // Only the two earlier drags are reported; the last drag adds nothing.
    EXPECT_EQ(pages->completions, (std::vector<bool>{true, true}));
}

// Without ImmediateAnimations the hide animation is still running when its options are read.
TEST(NavigationBarTest, TheBarSlidesInAndOutOverItsShowAndHideDuration) {
    Window window{nullptr};
    auto navigation = std::make_shared<NavigationController>(screen(QStringLiteral("Profile")));
    window.setRootViewController(navigation);
    window.show();
    navigation->setNavigationBarHidden(true, true);
    const auto running = ViewAnimation::runningOptions();
    ASSERT_EQ(running.size(), 1u);
    // The single running animation uses the controller's show/hide duration.
    EXPECT_DOUBLE_EQ(running.front().duration, NavigationController::HideShowBarDuration);
    test::drainAnimations();
    // Once drained, the bar counts as hidden.
    EXPECT_TRUE(navigation->isNavigationBarHidden());
}

class StatusBarScreen : public ViewController {
public:
    // The style is fixed at construction and returned unchanged by preferredStatusBarStyle.
    explicit StatusBarScreen(StatusBarStyle style) : style_(style) {}
    StatusBarStyle preferredStatusBarStyle() const override { return style_; }

private:
    StatusBarStyle style_;
};

struct StatusBarCase {
    const char* name;
    NavigationBar::BarStyle bar;
    bool barHidden;
    StatusBarStyle screen;
    StatusBarStyle shown;
};

TEST_F(NavigationTest, TheStatusBarFollowsTheBarOrWithTheBarHiddenTheScreenOnTop) {
    using Bar = NavigationBar::BarStyle;
    // With the bar shown, its style decides (Default gives Default, Black gives LightContent).
    // With it hidden, the screen's own preference decides, whatever the bar style is.
    const StatusBarCase cases[] = {
        {"LightScreenUnderADefaultBar", Bar::Default, false, StatusBarStyle::LightContent,
         StatusBarStyle::Default},
        {"DefaultScreenUnderABlackBar", Bar::Black, false, StatusBarStyle::Default,
         StatusBarStyle::LightContent},
        {"LightScreenWithTheBarHidden", Bar::Default, true, StatusBarStyle::LightContent,
         StatusBarStyle::LightContent},
        {"DefaultScreenWithABlackBarHidden", Bar::Black, true, StatusBarStyle::Default,
         StatusBarStyle::Default},
    };
    // Every case reuses the fixture's window and replaces its root controller.
    for (const StatusBarCase& each : cases) {
        SCOPED_TRACE(each.name);
        auto navigation =
            std::make_shared<NavigationController>(std::make_shared<StatusBarScreen>(each.screen));
        navigation->navigationBar()->setBarStyle(each.bar);
        // The bar is hidden, without animation, before the window shows the controller.
        navigation->setNavigationBarHidden(each.barHidden, false);
        window.setRootViewController(navigation);
        window.show();
        EXPECT_EQ(window.statusBarStyle(), each.shown);
    }
}

TEST_F(NavigationTest, WithTheBarHiddenThePushedScreenChoosesTheStatusBarUntilPopped) {
    auto navigation = std::make_shared<NavigationController>(
        std::make_shared<StatusBarScreen>(StatusBarStyle::LightContent));
    navigation->setNavigationBarHidden(true, false);
    window.setRootViewController(navigation);
    window.show();
    // The bar is hidden, so the root's LightContent preference decides.
    EXPECT_EQ(window.statusBarStyle(), StatusBarStyle::LightContent);
    navigation->pushViewController(std::make_shared<StatusBarScreen>(StatusBarStyle::Default), true);
    test::drainAnimations();
    // The pushed screen now decides, with its Default preference.
    EXPECT_EQ(window.statusBarStyle(), StatusBarStyle::Default);
    navigation->setNavigationBarHidden(false, false);
    // A shown Default bar also gives Default.
    EXPECT_EQ(window.statusBarStyle(), StatusBarStyle::Default);
    navigation->setNavigationBarHidden(true, false);
    navigation->popViewControllerAnimated(true);
    test::drainAnimations();
    // Popping while the bar is hidden hands the choice back to the root screen.
    EXPECT_EQ(window.statusBarStyle(), StatusBarStyle::LightContent);
}

// Shows the bar over every screen but the first, as the application's router does.
class BarOverPushedScreens : public NavigationControllerDelegate {
public:
    // Hides the bar exactly when the screen about to show is the stack's first, otherwise shows
    // it, and passes the animated flag through.
    void willShowViewController(NavigationController& navigation, ViewController& controller,
                                bool animated) override {
        navigation.setNavigationBarHidden(navigation.viewControllers().front().get() == &controller,
                                          animated);
    }
};

// A stack whose first screen has no bar and whose pushed ones stand below an opaque bar.
class NavigationBarSlideTest : public testing::Test {
protected:
    // Declared first, so it is built before the controllers and destroyed after them.
    Window window{nullptr};
    // Must be declared before navigation, which takes it as its root during member initialisation.
    std::shared_ptr<ViewController> root = screen(QStringLiteral("Root"));
    std::shared_ptr<NavigationController> navigation = std::make_shared<NavigationController>(root);
    std::shared_ptr<BarOverPushedScreens> delegate = std::make_shared<BarOverPushedScreens>();

    // The bar is made opaque so that pushed screens sit below it. The bar is then hidden without
    // animation and drained, so each test starts on a root screen with no bar.
    void SetUp() override {
        navigation->navigationBar()->setTranslucent(false);
        navigation->setDelegate(delegate);
        window.setRootViewController(navigation);
        window.show();
        navigation->setNavigationBarHidden(true, false);
        test::drainAnimations();
    }
};

TEST_F(NavigationBarSlideTest, APushedScreenSlidesInBelowTheBarItsDelegateShows) {
    auto join = screen(QStringLiteral("Join"));
    navigation->pushViewController(join, true);
    // Sliding in, it already lies where it will rest: no jump down at the end of the slide.
    ASSERT_GT(navigation->contentFrame().top(), 0);
    // Checked mid-slide: the incoming screen already has its resting top and height, so only its
    // horizontal position changes.
    EXPECT_EQ(join->view()->frame().top(), navigation->contentFrame().top());
    EXPECT_EQ(join->view()->frame().height(), navigation->contentFrame().height());
    test::drainAnimations();
    // After the slide the frame matches the content frame exactly.
    EXPECT_EQ(join->view()->frame(), navigation->contentFrame());
}

// The screen left slides aside where it stood, though the bar comes or goes with the other: a chat
// popped to a grid without the bar stretched upwards as it went, and the button at its foot rose
// back into sight on its way out.
TEST_F(NavigationBarSlideTest, TheScreenLeftSlidesAsideWhereItStoodWhenTheBarComesOrGoes) {
    auto chat = screen(QStringLiteral("Chat"));
    // Slide offsets are fractions of this width.
    const double width = navigation->view()->bounds().width();

    // With no bar, the grid has its full-height frame.
    const QRectF grid = root->view()->frame();
    navigation->pushViewController(chat, true);
    // A frame set within a slide is where the view ends it.
    EXPECT_EQ(root->view()->frame(), grid.translated(-width / 3, 0));
    test::drainAnimations();

    const QRectF below = chat->view()->frame();
    // The chat stands lower than the grid because the bar is shown over it.
    ASSERT_GT(below.top(), grid.top());
    navigation->popViewControllerAnimated(true);
    // Popping moves the chat right by a full width while keeping its top and height, even though
    // the bar is going away.
    EXPECT_EQ(chat->view()->frame(), below.translated(width, 0));
    test::drainAnimations();
    EXPECT_EQ(root->view()->frame(), grid);
}

// Sliding over the screen it leaves, a pushed screen hides that one from a screen reader as a sheet
// hides its screen. Unlike a sheet it keeps no reader within it: the bar stands over it, read before
// it, and stays within reach however long the slide takes on a busy machine.
TEST(NavigationSlideTest, AScreenSlidingOverAnotherHidesItButKeepsNoReaderWithinIt) {
    Window window{nullptr};
    auto crop = screen(QStringLiteral("Crop Image"));
    auto navigation = std::make_shared<NavigationController>(crop);
    window.setRootViewController(navigation);
    window.show();
    auto thumbnail = screen(QStringLiteral("Select Thumbnail"));
    // Opaque backgrounds make the covering relationship between the two screens clear.
    for (const auto& each : {crop, thumbnail}) each->view()->setBackgroundColor(Qt::black);
    // A readable element inside the screen that is about to be covered.
    auto* photo = new Label(QStringLiteral("Photo"), crop->view());
    photo->setFrame(QRectF(40, 200, 200, 40));
    test::drainAnimations();

    navigation->pushViewController(thumbnail, true);
    QAccessibleInterface* coming = QAccessible::queryAccessibleInterface(thumbnail->view());
    // Mid-slide, content in the covered screen is reported invisible to accessibility.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(photo)->state().invisible);
    // The incoming screen is not modal, so the bar above it stays reachable.
    EXPECT_FALSE(coming->state().modal);
    test::drainAnimations();

    auto* sheet = new View();
    sheet->setBackgroundColor(Qt::black);
    thumbnail->view()->addSubview(new Label(QStringLiteral("Beneath")));
    thumbnail->view()->addSubview(sheet);
    sheet->setFrame(thumbnail->view()->bounds());
    // By contrast, an opaque view filling the screen's bounds is reported modal.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(sheet)->state().modal);
}

// A message row that offers Delete in its menu.
class RowWithAMenu : public View {
public:
    // Accepts "delete:" on top of whatever the base view accepts, which gives the shared menu's
    // Delete item a target in this row.
    bool canPerformAction(const QString& action, const QObject* sender) const override {
        return action == QStringLiteral("delete:") || View::canPerformAction(action, sender);
    }
};

// A chat pushed over the inbox shows its row's menu and, asked for, a sheet of its own (presented,
// as every presentation is, from the root-most screen); the inbox has a sheet of its own too. The
// chat leaving the stack, whatever takes it off, takes its menu and sheet along at once, and only
// those.
TEST(LeavingScreenTest, APoppedScreenTakesItsMenuAndItsSheetAlongWhateverPopsIt) {
    // Each case names how the chat leaves, whether a sheet is presented first, and the action that
    // removes it.
    struct Case {
        const char* way;
        bool withSheet;
        std::function<void(NavigationController&, const std::shared_ptr<ViewController>& inbox)> leave;
    };
    // The Back case taps the bar's button and runs without a sheet; the other cases call the
    // controller directly.
    const std::vector<Case> cases{
        {"pop", true,
         [](NavigationController& navigation, auto&) { navigation.popViewControllerAnimated(true); }},
        {"pop to the root", true,
         [](NavigationController& navigation, auto&) { navigation.popToRootViewControllerAnimated(false); }},
        {"stack replaced", true,
         [](NavigationController& navigation, auto& inbox) { navigation.setViewControllers({inbox}, true); }},
        {"Back", false,
         [](NavigationController& navigation, auto&) {
             test::tap(test::find<Button>(navigation.navigationBar(), QStringLiteral("Back")));
         }},
    };
    // A process-wide menu: its items and target outlive each case, so they are cleared after the
    // loop.
    MenuController& menu = MenuController::sharedMenuController();
    menu.setMenuItems({MenuItem(QStringLiteral("Delete"), QStringLiteral("delete:"))});
    // Each iteration builds its own animation setting and window, and destroys them when it ends.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        ImmediateAnimations immediate;
        Window window{nullptr};
        auto inbox = screen(QStringLiteral("Inbox"));
        auto navigation = std::make_shared<NavigationController>(inbox);
        window.setRootViewController(navigation);
        window.show();
        auto chat = screen(QStringLiteral("Chat"));
        auto* row = new RowWithAMenu();
        row->setFrame(QRectF(0, 100, 320, 60));
        chat->view()->addSubview(row);
        navigation->pushViewController(chat, false);
        std::shared_ptr<ViewController> chatSheet;
        if (c.withSheet) {
            chatSheet = screen(QStringLiteral("Chat sheet"));
            chatSheet->setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
            // The chat presents, but the sheet is reported on the navigation controller, as the
            // next line checks.
            chat->presentViewController(chatSheet, false);
            ASSERT_EQ(navigation->presentedViewController(), chatSheet);
        }
        // Anchors the menu on the row inside the chat, so the menu belongs to that screen.
        menu.setTargetRect(row->bounds(), row);
        menu.setMenuVisible(true);
        ASSERT_TRUE(menu.isMenuVisible());

        c.leave(*navigation, inbox);
        // Checked before any drain: the menu and the sheet go at the moment the chat leaves.
        EXPECT_FALSE(menu.isMenuVisible());
        EXPECT_EQ(navigation->presentedViewController(), nullptr);
        if (chatSheet) {
            // The sheet is either never loaded or no longer in any window.
            EXPECT_FALSE(chatSheet->isViewLoaded() && chatSheet->view()->window());
        }
        test::drainAnimations();
        EXPECT_EQ(navigation->viewControllers(), NavigationController::Stack{inbox});

        // What the inbox presents stays when another screen leaves.
        navigation->pushViewController(chat, false);
        auto inboxSheet = screen(QStringLiteral("Inbox sheet"));
        inboxSheet->setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
        inbox->presentViewController(inboxSheet, false);
        ASSERT_EQ(navigation->presentedViewController(), inboxSheet);
        navigation->popViewControllerAnimated(false);
        // Popping the chat leaves the inbox's own sheet in place.
        EXPECT_EQ(navigation->presentedViewController(), inboxSheet);
        // Dismissing the sheet and draining leaves the next case a clean stack.
        inbox->dismissViewController(false);
        test::drainMainQueue();
    }
    // Clears the shared menu so later tests do not inherit Delete or a target pointing at a
    // destroyed row.
    menu.setMenuItems({});
    menu.setTargetRect(QRectF(), nullptr);
}

// A child screen taken out of its container takes along what it presented.
TEST(LeavingScreenTest, AChildRemovedFromItsContainerTakesItsSheetAlong) {
    ImmediateAnimations immediate;
    Window window{nullptr};
    auto container = screen(QStringLiteral("Tabs"));
    window.setRootViewController(container);
    window.show();
    auto child = screen(QStringLiteral("Chat"));
    // The usual containment order: add the child controller, add its view, then announce the move.
    container->addChildViewController(child);
    container->view()->addSubview(child->view());
    child->didMoveToParentViewController(container.get());
    auto sheet = screen(QStringLiteral("Sheet"));
    sheet->setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
    child->presentViewController(sheet, false);
    ASSERT_EQ(container->presentedViewController(), sheet);
    // The sheet is reported on the container but records the child as its origin.
    EXPECT_EQ(sheet->presentationOrigin(), child);
    // Removal in the reverse order: announce, detach the view, then remove the controller.
    child->willMoveToParentViewController(nullptr);
    child->view()->removeFromSuperview();
    child->removeFromParentViewController();
    // The child's sheet is gone as soon as the child leaves the container.
    EXPECT_EQ(container->presentedViewController(), nullptr);
    test::drainMainQueue();
}

}  // namespace
}  // namespace tovrin::ui
