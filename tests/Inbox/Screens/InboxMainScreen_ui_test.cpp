// The Inbox tab as the application's container builds it: the router's main screen over the real
// grids and inbox, in the account navigation, and in the root container with its status banner.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include "Analytics/AnalyticsEvents.h"
#include "Categories/UI/NavigationController+Styles.h"
#include "Chat/Screens/ChatViewController.h"
#include "Inbox/Screens/InboxScreenTestWorld.h"
#include "Navigation/RootContainerViewController.h"
#include "Navigation/RootTabBarViewController.h"
#include "Navigation/Router.h"
#include "Profile/Screens/OtherProfileViewController.h"
#include "Profile/Screens/ProfilePageViewController.h"
#include "UserInterface/AdjustableTapTargetButton.h"
#include "fixtures/navigation/NavigationTestDoubles.h"
#include "fixtures/outside/RecordingOutsideServices.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/Button.h"

namespace tovrin {
namespace {

using test::inboxPage;
using test::numberedRows;

// Fixture that builds the main screen the way the app does. It routes the grid's nearby request
// and the inbox's conversations, binds the router's ad and analytics doubles, then takes the
// Router from the injector and hands it the account navigation.
class InboxMainScreenTest : public testing::Test {
protected:
    InboxMainScreenTest() {
        // The nearby grid gets three members. The inbox gets a first page of twenty rows, p0 to
        // p19 with p0 the newest, so openInbox can wait for exactly 20 summaries.
        inbox.world().route(inbox.grids.nearbyRequest(), test::page(test::numbered("m", 3)));
        inbox.world().route(test::conversationsRequest, inboxPage(numberedRows(20)));
        Injector& injector = inbox.world().injector;
        // These doubles are bound before the Router is taken from the injector, so the router and
        // anything it resolves afterwards finds them.
        injector.bindInstance<AdController>(doubles.adController);
        injector.bindInstance<outside::MarketingAnalytics>(doubles.marketer);
        doubles.interstitials.bind(injector, InjectorKeyBlockInterstitial);
        injector.bindInstance<ui::BannerAdView>(InjectorKeyAdView,
                                                ui::sharedWidget(new test::RecordingBannerAdView()));
        // The router's timers are the grid world's own timers, shared with the screens the grids
        // build.
        injector.bindInstance<TimerFactory>(inbox.grids.timers);
        router = injector.get<Router>();
        router->setupWithNavigationController(navigation);
    }
    // The router outlives the test in the container: it lets go of the member's screens first.
    ~InboxMainScreenTest() override {
        // Emptying the stack first releases the screens. Settling then runs the work that release
        // posted.
        navigation->setViewControllers({}, false);
        inbox.grids.settle();
        // This flushes the deleteLater calls made while the screens were let go. Their widgets are
        // therefore gone before the members are destroyed in reverse declaration order: router,
        // navigation, doubles, then the inbox world.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::shared_ptr<RootTabBarViewController> mainScreen() const {
        // This is null whenever something else is on top of the stack, such as a pushed profile or
        // chat.
        return std::dynamic_pointer_cast<RootTabBarViewController>(navigation->topViewController());
    }

    // The main screen, then the Inbox tab by its button; its list once its rows are in.
    std::shared_ptr<InboxTableViewController> openInbox() {
        // Showing the initial screen pushes the tab bar controller onto the navigation.
        router->showInitialScreen();
        inbox.grids.settle();
        const auto tabs = mainScreen();
        EXPECT_TRUE(tabs);
        // ASSERT_* macros only work in functions returning void. So a failure is recorded with
        // EXPECT and reported by returning null, which the caller checks with ASSERT_TRUE.
        if (!tabs) return nullptr;
        EXPECT_FALSE(tabs->inboxButton()->isHidden());
        test::tap(tabs->inboxButton());
        inbox.settle();
        const auto container =
            std::dynamic_pointer_cast<InboxContainerViewController>(tabs->currentViewController());
        EXPECT_TRUE(container);
        if (!container) return nullptr;
        // The tab's container and list are handed to the world, so its helpers (cellAt,
        // scrollToEnd, presenter) act on this list and not on one built by show().
        inbox.container = container;
        inbox.list = container->inboxTableViewController();
        // Twenty matches the page routed in the constructor. The page can be merged in parts, so
        // the count is polled.
        EXPECT_TRUE(test::runUntil([&] { return inbox.presenter()->conversationSummaries().count() == 20; }));
        inbox.settle();
        return inbox.list;
    }

    // Declared first, so it is built before the doubles and the navigation, and destroyed after
    // them.
    test::InboxScreenTestWorld inbox;
    test::RouterTestDoubles doubles;
    // This is the account navigation with its styles, the same controller the router is set up
    // with.
    std::shared_ptr<ui::NavigationController> navigation = tvr_accountNavigationController();
    std::shared_ptr<Router> router;
};

TEST_F(InboxMainScreenTest, TheInboxTabHidesTheBarAndItsLastRowScrollsClearOfTheBottomBar) {
    // The navigation is put in the window before opening, so insets and frames are the laid-out
    // ones.
    inbox.grids.show(navigation);
    const auto list = openInbox();
    ASSERT_TRUE(list);
    const auto tabs = mainScreen();
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_EQ(tabs->tovrinTabBarAccessoryView(), nullptr);
    EXPECT_TRUE(tabs->inboxButton()->isSelected());
    // The list was set up with the session's own inbox and records.
    EXPECT_EQ(list->conversationSummaryPresenter(), inbox.presenter());
    EXPECT_EQ(list->nearbyUserManager(), inbox.world().injector.get<NearbyUserManager>());
    EXPECT_EQ(list->conversationDeleter(), std::static_pointer_cast<ConversationDeleter>(inbox.inbox()));

    ui::TableView* table = list->tableView();
    const double bar = tabs->bottomBarView()->frame().height();
    // The bottom inset equals the bottom bar's height, which lets the last row scroll out from
    // under the bar.
    EXPECT_EQ(table->contentInset().bottom, bar);
    EXPECT_EQ(table->contentInset().top, ui::Window::StatusBarHeight);
    inbox.scrollToEnd();
    // Row 19 is the last of the twenty.
    const QRectF last = table->rectForRowAtIndexPath(ui::IndexPath::forRow(19, 0));
    const double lastBottom = table->convertRect(last, nullptr).bottom();
    const double barTop = tabs->bottomBarView()->convertRect(tabs->bottomBarView()->bounds(), nullptr).top();
    // The half-point tolerance absorbs rounding. The next check keeps the row's bottom within one
    // row height of the bar's top, which shows the list really reached its end.
    EXPECT_LE(lastBottom, barTop + 0.5);
    EXPECT_GT(lastBottom, barTop - InboxCell::RowHeight);
    // The status bar's band covers the rows that scroll under it, and its words are light.
    ui::View* band = test::findView(inbox.container->view(), "statusBarHelper");
    ASSERT_TRUE(band);
    // As the last subview, the band is drawn above the scrolled rows.
    EXPECT_EQ(inbox.container->view()->subviews().back(), band);
    // The band spans the full width of the usual phone window and exactly the status bar's height.
    EXPECT_EQ(band->frame(), QRectF(0, 0, 375, ui::Window::StatusBarHeight));
    EXPECT_EQ(inbox.grids.window->statusBarStyle(), ui::StatusBarStyle::LightContent);
    test::saveScreenshot(inbox.grids.window.get(), "inbox-main-screen-end");
}

// On the narrowest phone (the sandbox's journey shows it on the usual one).
TEST_F(InboxMainScreenTest, TheRetryNoticeShowsInTheStatusBannerAndItsButtonLoadsThePageAgain) {
    // The narrow phone applies for the whole test, including the screenshot below.
    test::NarrowestPhone narrow;
    const auto root = inbox.world().injector.get<RootContainerViewController>();
    // The navigation goes inside the root container, and the status message queue reports to the
    // root. This way the inbox's notices appear in the root's banner.
    root->setRootViewController(navigation);
    inbox.grids.statusMessageQueue->setDelegate(root);
    inbox.grids.show(root);
    ASSERT_TRUE(openInbox());

    // From here on, the next page answers with a server error. Scrolling to the end asks for that
    // page.
    inbox.world().route(test::conversationsRequest, test::SessionTestWorld::errorResponse(500, 0));
    inbox.scrollToEnd();
    const QString notice = QStringLiteral("Unable to load more messages");
    ASSERT_TRUE(test::runUntil([&] { return root->statusMessageLabel()->text() == notice; }));
    inbox.settle();
    AdjustableTapTargetButton* retry = root->actionStatusMessageButton();
    ASSERT_FALSE(retry->isHidden());
    EXPECT_FALSE(retry->accessibilityLabel().isEmpty());
    test::saveScreenshot(inbox.grids.window.get(), "inbox-retry-banner-320");

    // The retry is answered with four new rows, p20 to p23, after the twenty already shown, so 24
    // in all.
    inbox.world().route(test::conversationsRequest, inboxPage(numberedRows(4, 20)));
    test::tap(retry);
    ASSERT_TRUE(test::runUntil([&] { return inbox.presenter()->conversationSummaries().count() == 24; }));
    inbox.settle();
    EXPECT_EQ(inbox.list->tableView()->numberOfRowsInSection(0), 24);
}

// A row's photo opens its peer's profile over the main screen, reported as opened from the inbox;
// back from it, the Inbox tab shows again with its bar hidden.
TEST_F(InboxMainScreenTest, ARowsPhotoOpensThePeersProfileReferredFromTheInbox) {
    // The recorder keeps only the two attributes named here for each event.
    test::RecordingAnalytics analytics({ATTRIBUTE_referring_screen, ATTRIBUTE_target_profile_id});
    inbox.grids.show(navigation);
    ASSERT_TRUE(openInbox());
    const auto pager = [&] {
        return std::dynamic_pointer_cast<ProfilePageViewController>(navigation->topViewController());
    };
    // Events from opening the tab are dropped, so only the profile view counts.
    analytics.names.clear();
    analytics.attributes.clear();

    // Row 2 shows peer p2, because the numbered rows run p0 onward, newest first.
    InboxCell* cell = inbox.cellAt(2);
    ASSERT_TRUE(cell);
    test::tap(cell->thumbnailButton());
    ASSERT_TRUE(test::runUntil([&] { return pager() != nullptr; }));
    inbox.settle();
    const auto other = std::dynamic_pointer_cast<OtherProfileViewController>(
        pager()->currentProfileViewControllerContainer());
    ASSERT_TRUE(other);
    EXPECT_EQ(other->nearbyUser()->profileID(), "p2");
    EXPECT_EQ(other->nearbyUser()->displayName(), "Peer p2");
    EXPECT_EQ(pager()->cascadeDataSource(), nullptr);
    // Exactly one event is expected: the profile view.
    ASSERT_EQ(analytics.names, QStringList{EVENT_profile_viewed});
    EXPECT_EQ(analytics.attributes[0].value(ATTRIBUTE_referring_screen), "Inbox");
    EXPECT_EQ(analytics.attributes[0].value(ATTRIBUTE_target_profile_id), "p2");
    test::saveScreenshot(inbox.grids.window.get(), "inbox-profile-from-photo");

    // Popping the profile goes back to the tab bar, which should still have the Inbox tab current
    // and the bar hidden.
    navigation->popViewControllerAnimated(false);
    inbox.settle();
    ASSERT_EQ(navigation->topViewController(), mainScreen());
    EXPECT_EQ(mainScreen()->currentViewController(), inbox.container);
    EXPECT_TRUE(navigation->isNavigationBarHidden());
}

TEST_F(InboxMainScreenTest, ARowOpensTheChatWithItsPeer) {
    inbox.grids.show(navigation);
    ASSERT_TRUE(openInbox());
    const auto chat = [&] {
        return std::dynamic_pointer_cast<ChatViewController>(navigation->topViewController());
    };
    InboxCell* cell = inbox.cellAt(2);
    ASSERT_TRUE(cell);
    // Tapping the cell itself, not its photo button, pushes the chat.
    test::tap(cell);
    ASSERT_TRUE(test::runUntil([&] { return chat() != nullptr; }));
    inbox.settle();
    EXPECT_EQ(chat()->targetUser()->profileID(), "p2");
    EXPECT_EQ(chat()->targetUser()->displayName(), "Peer p2");
}

}  // namespace
}  // namespace tovrin
