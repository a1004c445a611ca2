// The service's notices over the nearby grid: the moderation notices fetched when its view loads,
// the announcements shown one after another, fetched at the first showing and again when the
// application comes back, driven through the main screen in a window.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "Cascade/Screens/CascadeViewController.h"
#include "Cascade/Screens/GridTestWorld.h"
#include "Categories/UI/NavigationController+Styles.h"
#include "Navigation/RootTabBarViewController.h"
#include "Navigation/Router.h"
#include "Persistence/TemporaryStore.h"
#include "Persistence/TovrinPersistence.h"
#include "UserInterface/WebViewController.h"
#include "fixtures/ui/RecordingWebView.h"
#include "platform/system/Application.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/NavigationItem.h"
#include "support/FakeClock.h"

namespace tovrin {
namespace {

using test::GridTestWorld;
using test::ScriptedResponse;

// Builds one announcement entry: title and body are made from the id, and the expiry is one hour
// ahead (3,600,000 ms past now). Members in `more` are inserted afterwards, so they add keys or
// replace the defaults. For example, B gets an actionTitle and a url, and C gets a dismissTitle.
QJsonObject broadcast(const QString& id, const QJsonObject& more = {}) {
    QJsonObject entry{{"messageId", id},
                      {"title", "Title " + id},
                      {"body", "Body " + id},
                      {"expirationDate", Date::now().millisecondsSince1970() + 3'600'000}};
    for (auto member = more.begin(); member != more.end(); ++member)
        entry.insert(member.key(), member.value());
    return entry;
}

// Wraps the entries as {"broadcastMessages":[...]} in a compact 200 JSON answer.
ScriptedResponse broadcasts(const QJsonArray& entries) {
    return ScriptedResponse::json(
        200, QJsonDocument(QJsonObject{{"broadcastMessages", entries}}).toJson(QJsonDocument::Compact));
}

// Drives the main screen through the router inside a window. The constructor routes the nearby
// page and the moderation notices, and binds the fake clock and doubles before the router is
// fetched and shown. Each test then calls showMainScreen, which routes the announcements last.
class GridNoticesTest : public testing::Test {
protected:
    GridNoticesTest() {
        grids.world.route(grids.nearbyRequest(), test::page({"m0", "m1"}));
        grids.world.route(
            "GET /v3/systemMessages",
            ScriptedResponse::json(200, R"({"systemMessages":[{"type":"ProfileDetailsModerated"}]})"));
        // Makes the fake clock the date provider, so clock->advance controls viewing times and the
        // one-minute spacing of fetches.
        grids.world.injector.bindInstance<DeviceCurrentDateProvider>(clock);
        grids.world.injector.bindInstance<AdController>(doubles.adController);
        grids.world.injector.bindInstance<outside::MarketingAnalytics>(doubles.marketer);
        doubles.interstitials.bind(grids.world.injector, InjectorKeyBlockInterstitial);
        router = grids.world.injector.get<Router>();
        router->setupWithNavigationController(navigation);
        grids.show(navigation);
        // At each cascade-screen-viewed event, records whether the grid still owed an announcement
        // fetch at that moment. The token is kept in `viewed`.
        viewed = NotificationCenter::defaultCenter()->addObserver(
            TovrinEventNotification, nullptr, [this](const Notification& notification) {
                const auto event = TovrinEvent::fromNotification(notification);
                if (event && event->type() == EVENT_cascade_screen_viewed && grid())
                    fetchDueWhenViewed.push_back(grid()->needToFetchBroadcastAds());
            });
    }
    // Dismisses anything presented and empties the stack, then settles. It then delivers the
    // queued deferred deletes, so controllers scheduled for deletion are gone before the members
    // are destroyed.
    ~GridNoticesTest() override {
        navigation->dismissViewController(false);
        navigation->setViewControllers({}, false);
        grids.settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The main screen on the nearby grid, its first page in.
    void showMainScreen(const QJsonArray& answer) {
        // Routed before showInitialScreen so the first showing's fetch receives this answer.
        grids.world.route("GET /v3/broadcastMessages", broadcasts(answer));
        router->showInitialScreen();
        ASSERT_TRUE(grids.waitForPages(1));
        // Waits until exactly one announcements request has been recorded.
        ASSERT_TRUE(test::runUntil([&] { return fetches() == 1; }));
        grids.world.settle();
        grids.settle();
        // The first is shown once the store's queue says it was never seen, which a loaded machine
        // may answer after the settling above.
        if (!answer.isEmpty()) {
            // Waits only when there is something to show: an empty answer never presents an alert,
            // so waiting would just time out.
            ASSERT_TRUE(test::runUntil([&] { return alert() != nullptr; }));
        }
    }
    // Null unless the navigation's top controller is the tab bar.
    std::shared_ptr<RootTabBarViewController> mainScreen() const {
        return std::dynamic_pointer_cast<RootTabBarViewController>(navigation->topViewController());
    }
    // Reaches the grid through the tab bar, and is null whenever mainScreen() is.
    std::shared_ptr<CascadeViewController> grid() const {
        const auto tabs = mainScreen();
        return tabs ? std::dynamic_pointer_cast<CascadeViewController>(tabs->cascadeViewController())
                    : nullptr;
    }
    std::shared_ptr<ui::AlertController> alert() const {
        return std::dynamic_pointer_cast<ui::AlertController>(navigation->presentedViewController());
    }
    // Gives an empty string when nothing is presented, so an assertion on the title fails cleanly
    // instead of dereferencing null.
    QString alertTitle() const { return alert() ? alert()->title() : QString(); }
    // Expects an alert to be presented, because it dereferences alert() without a check.
    QStringList titlesOf() const {
        QStringList titles;
        for (const auto& action : alert()->actions()) titles << action->title();
        return titles;
    }
    // Finds the button by its title in the alert's view. It settles the UI, then the world, then
    // the UI again, so a follow-up such as the next alert or the opened page is on screen when
    // this returns.
    void tapButton(const QString& title) {
        test::tap(test::findView(alert()->view(), title));
        grids.settle();
        grids.world.settle();
        grids.settle();
    }
    // Simulates the application coming back by posting DidBecomeActive on the world's notification
    // center.
    void becomeActive() {
        grids.world.notificationCenter->post(Application::DidBecomeActiveNotification);
        grids.world.settle();
        grids.settle();
    }
    qsizetype fetches() const { return grids.world.requestsTo("GET /v3/broadcastMessages").size(); }
    // Asks persistence whether the id was stored, and blocks until the answer comes.
    bool seen(const QString& id) {
        return test::await(grids.world.injector.get<TovrinPersistence>()->broadcastMessageIDExists(id));
    }

    GridTestWorld grids;
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    test::RouterTestDoubles doubles;
    // Records only these three attributes of each event.
    test::RecordingAnalytics events{
        {ATTRIBUTE_broadcast_id, ATTRIBUTE_action_taken, ATTRIBUTE_time_viewed_millis}};
    // Collects the URL of each recording web view that loads a page.
    std::shared_ptr<QList<QUrl>> pages = test::bindRecordingWebViews(grids.world.injector);
    std::shared_ptr<ui::NavigationController> navigation = tvr_accountNavigationController();
    std::shared_ptr<Router> router;
    std::vector<bool> fetchDueWhenViewed;
    NotificationToken viewed;
};

TEST_F(GridNoticesTest, ThreeAnnouncementsFollowOneAnotherAsEachIsDismissedAndALinkHoldsTheRest) {
    showMainScreen({broadcast("A"),
                    broadcast("B", {{"actionTitle", "Read more"}, {"url", "https://example.org/news"}}),
                    broadcast("C", {{"dismissTitle", "Got it"}})});
    // The view's load fetched the moderation notices once; the first showing fetched the
    // announcements before it was reported.
    EXPECT_EQ(grids.world.requestsTo("GET /v3/systemMessages").size(), 1);
    EXPECT_EQ(grids.statusMessages->texts,
              QStringList{"Your profile has been censored for containing banned words."});
    // The single viewed event found the flag already clear, because the fetch had run before the
    // view was reported.
    EXPECT_EQ(fetchDueWhenViewed, std::vector<bool>{false});
    ASSERT_EQ(alertTitle(), "Title A");
    EXPECT_EQ(alert()->message(), "Body A");
    // A is stored as seen when it is shown. B is stored only when its own turn comes.
    EXPECT_TRUE(seen("A"));
    EXPECT_FALSE(seen("B"));
    test::saveScreenshot(grids.window.get(), "grid-broadcast-alert");

    // 2.5 s pass on the clock, so dismissing A with OK reports action_taken "cancel" and
    // time_viewed_millis 2500.
    clock->advance(2.5);
    tapButton("OK");
    ASSERT_EQ(alertTitle(), "Title B");
    EXPECT_TRUE(seen("B"));
    ASSERT_FALSE(events.names.isEmpty());
    EXPECT_EQ(events.names.back(), "broadcast_displayed");
    EXPECT_EQ(events.attributes.back(),
              (QVariantMap{{"broadcast_id", "A"}, {"action_taken", "cancel"}, {"time_viewed_millis", 2500}}));
    test::saveScreenshot(grids.window.get(), "grid-broadcast-alert-with-link");

    // Queued announcements keep the application's return from fetching.
    clock->advance(120);
    // Two minutes later the return still does not fetch, because B and C are still queued.
    becomeActive();
    EXPECT_EQ(fetches(), 1);

    // The action button reports "more" for B and opens its URL in a web page presented inside its
    // own navigation controller.
    tapButton("Read more");
    EXPECT_EQ(events.attributes.back().value("action_taken"), "more");
    EXPECT_EQ(events.attributes.back().value("broadcast_id"), "B");
    const auto pageNavigation =
        std::dynamic_pointer_cast<ui::NavigationController>(navigation->presentedViewController());
    ASSERT_TRUE(pageNavigation);
    const auto page = std::dynamic_pointer_cast<WebViewController>(pageNavigation->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(*pages, QList<QUrl>{QUrl("https://example.org/news")});
    EXPECT_EQ(page->toolbarTintColor(), tovrinDarkBarColor());
    ASSERT_TRUE(page->navigationItem().rightBarButtonItem());
    EXPECT_EQ(page->navigationItem().rightBarButtonItem()->accessibilityLabel(), "Close");
    // Only C is still queued, and it has not been marked seen.
    EXPECT_EQ(grid()->broadcastMessagesToDisplay().size(), 1u);
    EXPECT_FALSE(seen("C"));
    test::saveScreenshot(grids.window.get(), "grid-broadcast-page");

    // Closing the page shows the grid again, which presents the one left.
    EXPECT_FALSE(grid()->viewIsVisible());
    ui::View* close = test::findViewByLabel(grids.window.get(), "Close");
    ASSERT_TRUE(close);
    test::tap(close);
    grids.settle();
    ASSERT_EQ(alertTitle(), "Title C");
    EXPECT_EQ(titlesOf(), QStringList{"Got it"});
    tapButton("Got it");
    EXPECT_FALSE(navigation->presentedViewController());
    EXPECT_TRUE(seen("C"));
    // One broadcast_displayed event for each of the three announcements, and still only the one
    // fetch.
    EXPECT_EQ(events.names.count("broadcast_displayed"), 3);
    EXPECT_EQ(fetches(), 1);
}

// After A is dismissed, a return 59 s later does not fetch, but a return at 60 s does. The third
// fetch covers the hidden case: the return behind Favorites only sets the flag, and showing
// Cascade again runs the fetch and clears it.
TEST_F(GridNoticesTest, TheReturnFetchesOnceAMinuteHasPassedSinceTheLastWasShownOnTheNextShowingWhenHidden) {
    showMainScreen({broadcast("A")});
    ASSERT_EQ(alertTitle(), "Title A");
    tapButton("OK");
    ASSERT_FALSE(alert());

    // A fetch at 59 s would show as a third request below.
    clock->advance(59);
    becomeActive();
    clock->advance(1);
    becomeActive();
    ASSERT_TRUE(test::runUntil([&] { return fetches() >= 2; }));
    grids.world.settle();
    EXPECT_EQ(fetches(), 2);
    // The fetch happened on the return itself, so nothing is left owed.
    EXPECT_FALSE(grid()->needToFetchBroadcastAds());

    // Behind the other tab the fetch waits for the grid's next showing.
    test::tap(test::findView(grids.window.get(), "Favorites"));
    grids.settle();
    ASSERT_FALSE(grid()->viewIsVisible());
    clock->advance(60);
    becomeActive();
    // Hidden behind the other tab, the return only marks the fetch as owed.
    EXPECT_TRUE(grid()->needToFetchBroadcastAds());
    test::tap(test::findView(grids.window.get(), "Cascade"));
    grids.settle();
    ASSERT_TRUE(test::runUntil([&] { return fetches() >= 3; }));
    grids.world.settle();
    EXPECT_EQ(fetches(), 3);
    EXPECT_FALSE(grid()->needToFetchBroadcastAds());
}

// With an empty first answer, neither an hour's wait and a return nor reshowing the grid adds a
// second request.
TEST_F(GridNoticesTest, WithoutAnAnnouncementEverShownTheReturnNeverFetches) {
    showMainScreen({});
    EXPECT_FALSE(alert());
    clock->advance(3600);
    becomeActive();
    // Even the grid's next showing does not fetch again.
    test::tap(test::findView(grids.window.get(), "Favorites"));
    grids.settle();
    test::tap(test::findView(grids.window.get(), "Cascade"));
    grids.settle();
    grids.world.settle();
    EXPECT_EQ(fetches(), 1);
}

}  // namespace
}  // namespace tovrin
