#include "Cascade/Screens/CascadeViewController.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QMetaEnum>
#include <QTest>
#include <QWheelEvent>

#include "API/AuthenticatedBootstrapManager.h"
#include "API/TovrinServiceError.h"
#include "Blocked/BlockedUserManager.h"
#include "Cascade/Filter/CascadeFilter.h"
#include "Cascade/Screens/CascadeDataSource.h"
#include "Cascade/Screens/GridTestWorld.h"
#include "Cascade/UserLocator.h"
#include "Categories/UI/NavigationController+Styles.h"
#include "Chat/ChatCenter.h"
#include "Chat/Screens/ChatViewController.h"
#include "InjectorKeys.h"
#include "Persistence/TovrinPersistence.h"
#include "StatusMessages/StatusMessage.h"
#include "platform/net/Reachability.h"
#include "platform/system/Application.h"
#include "platform/system/Screen.h"
#include "platform/system/SystemSettings.h"
#include "platform/ui/input/GestureRecognizer.h"
#include "platform/ui/scrolling/CollectionViewFlowLayout.h"
#include "platform/ui/settings/SystemSettingsPanel.h"

namespace tovrin {
namespace {

// The banner of a denied location, which says where to allow it.
const QString DeniedNotice =
    QStringLiteral("LOCATION PERMISSION DENIED\nTap the button to allow it in Settings");

using test::GridTestWorld;
using test::numbered;
using test::page;
using test::RecordedRequest;
using test::ScriptedResponse;

class CascadeGridTest : public testing::Test {
protected:
    std::shared_ptr<CascadeViewController> showGrid() {
        // The rules at hand, so the grid has its page limit before its first page comes.
        EXPECT_TRUE(test::waitFor(grids.session->fetchConfigurationRules()));
        grid = grids.makeGrid<CascadeViewController>();
        grids.show(grid);
        return grid;
    }
    // Waits for the answer to the request count given and for the grid to take it.
    void answerArrives(qsizetype requests) {
        ASSERT_TRUE(grids.waitForPages(requests));
        ASSERT_TRUE(test::runUntil([&] { return !grid->suppressLoadNextPage(); }));
        grids.settle();
    }
    QStringList shownIDs() const {
        QStringList ids;
        for (const auto& user : grid->cascadeDataSource()->nearbyUsers()) ids << user->profileID();
        return ids;
    }
    // Scrolls to the end of the grid, where the loading footer shows.
    void scrollToEnd() {
        ui::CollectionView* view = grid->collectionView();
        view->layoutIfNeeded();
        const double end = std::max(
            0.0, view->contentSize().height() - view->bounds().height() + view->contentInset().bottom);
        test::scrollTo(view, QPointF(0, end));
        grids.settle();
    }

    GridTestWorld grids;
    std::shared_ptr<CascadeViewController> grid;
};

TEST_F(CascadeGridTest, TheFirstAppearanceShowsTheSpinnerAndAsksForTheFirstPageWithTheSavedSwitches) {
    grids.world.injector.get<CascadeFilterManager>()->setCascadeFilter(
        std::make_shared<CascadeFilter>(true, false, false));
    grids.world.route(grids.nearbyRequest(), ScriptedResponse::held(page(numbered("m", 3))));
    showGrid();
    ASSERT_TRUE(grids.waitForPages(1));
    EXPECT_TRUE(grid->refreshControl()->isRefreshing());
    // The spinner shows below the status bar, above the own tile.
    ui::CollectionView* view = grid->collectionView();
    EXPECT_DOUBLE_EQ(view->contentInset().top, ui::Window::StatusBarHeight + ui::RefreshControl::Height);
    EXPECT_DOUBLE_EQ(view->contentOffset().y(), -view->contentInset().top);
    test::saveScreenshot(grids.window.get(), "grid-first-page-spinner");
    const RecordedRequest first = grids.pageRequests().first();
    EXPECT_EQ(GridTestWorld::pageNumberOf(first), "1");
    EXPECT_TRUE(first.queryItems().contains(qMakePair(QString("online"), QString("true"))));
    // No page yet: no footer.
    EXPECT_EQ(grid->referenceSizeForFooterInSection(*grid->collectionView(), 0), QSizeF(0, 0));
    EXPECT_EQ(grids.audio->log, QStringList{"play Refresh"});

    grids.world.server.releaseHeldResponses();
    answerArrives(1);
    EXPECT_FALSE(grid->refreshControl()->isRefreshing());
    EXPECT_DOUBLE_EQ(view->contentOffset().y(), -ui::Window::StatusBarHeight);
    EXPECT_EQ(grid->currentPageNumber(), 1u);
    // The own tile first, then the page.
    EXPECT_EQ(shownIDs(), (QStringList{"7", "m0", "m1", "m2"}));
}

// A full page lets another load only while the page count stays below the rules' limit, which is 1
// until the rules arrive and 0 when they resolve empty (no answer and none kept from an earlier one).
TEST_F(CascadeGridTest, APageOfTenAllowsAnotherBelowTheLimitAndAShorterOneEndsTheList) {
    struct Case {
        const char* name;
        int members;
        bool withoutRules;
        quint32 limit;
        bool expected;
    };
    // The case without rules empties the member's store, so it comes last.
    for (const Case& c : {Case{"9 members", 9, false, 5, false}, Case{"10 members", 10, false, 5, true},
                          Case{"10 members without rules", 10, true, 0, false}}) {
        SCOPED_TRACE(c.name);
        const auto bootstrapFails = std::make_shared<bool>(false);
        if (c.withoutRules) {
            ASSERT_TRUE(test::waitFor(grids.session->tovrinPersistence()->deleteDatabase()));
            grids.session->bootstrapManager()->invalidateCurrentBootstrapPromise();
            *bootstrapFails = true;
            grids.world.route("GET /v3/bootstrap", [this, bootstrapFails](const RecordedRequest&) {
                return *bootstrapFails ? test::SessionTestWorld::errorResponse(500, 12)
                                       : ScriptedResponse::json(200, grids.world.bootstrapAnswer());
            });
        }
        grids.world.route(grids.nearbyRequest(), ScriptedResponse::held(page(numbered("m", c.members))));
        const qsizetype before = grids.pageRequests().size();
        grid = grids.makeGrid<CascadeViewController>();
        grid->view();
        EXPECT_EQ(grid->maxCascadePages(), 1u);
        ASSERT_TRUE(test::runUntil([&] { return grid->maxCascadePages() == c.limit; }));
        // The page's own request finds the bootstrap answered again.
        *bootstrapFails = false;
        grids.show(grid);
        ASSERT_TRUE(grids.waitForPages(before + 1));
        grids.world.server.releaseHeldResponses();
        answerArrives(before + 1);
        EXPECT_TRUE(shownIDs().contains("m" + QString::number(c.members - 1)));
        EXPECT_EQ(grid->cascadeDataSource()->canLoadNextPage(), c.expected);
        EXPECT_EQ(grid->referenceSizeForFooterInSection(*grid->collectionView(), 0),
                  c.expected ? QSizeF(grid->collectionView()->bounds().width(), 100) : QSizeF(0, 0));
    }
}

TEST_F(CascadeGridTest, ScrollingTowardsTheEndWithTheFooterShownAsksForExactlyOneNextPage) {
    grids.world.route(grids.nearbyRequest(), [](const RecordedRequest& request) {
        const QString number = GridTestWorld::pageNumberOf(request);
        return page(numbered("p" + number + "-", 12));
    });
    showGrid();
    answerArrives(1);
    ASSERT_TRUE(grid->cascadeDataSource()->canLoadNextPage());

    scrollToEnd();
    ASSERT_TRUE(grids.waitForPages(2));
    // The same scroll again while the page is under way asks for nothing more.
    scrollToEnd();
    answerArrives(2);
    EXPECT_EQ(grids.pageRequests().size(), 2);
    EXPECT_EQ(GridTestWorld::pageNumberOf(grids.pageRequests()[1]), "2");
    EXPECT_EQ(grid->currentPageNumber(), 2u);
    EXPECT_EQ(grid->cascadeDataSource()->nearbyUsers().size(), 25u);

    // Scrolling back towards the start asks for nothing.
    test::scrollTo(grid->collectionView(), QPointF(0, 0));
    grids.settle();
    EXPECT_EQ(grids.pageRequests().size(), 2);
}

// A desktop's ways through a long grid: Page Down and End page on (and ask for the next page as a
// scroll does), the wheel and the arrows move by lines, Home and a tap on the status bar go back up.
TEST_F(CascadeGridTest, DesktopKeysTheWheelAndAStatusBarTapScrollTheGrid) {
    grids.world.route(grids.nearbyRequest(), [](const RecordedRequest& request) {
        const QString number = GridTestWorld::pageNumberOf(request);
        return page(numbered("p" + number + "-", 30));
    });
    showGrid();
    answerArrives(1);
    ui::CollectionView* view = grid->collectionView();
    ui::Window* window = grids.window.get();
    ASSERT_EQ(window->frontmostScrollView(), view);
    const double top = view->minimumContentOffset().y();
    auto offset = [&] { return view->contentOffset().y(); };
    auto key = [&](Qt::Key pressed) {
        QTest::keyClick(window, pressed);
        grids.settle();
    };
    auto wheel = [&](int notches) {
        const QPoint at = view->mapTo(window, view->rect().center());
        QWheelEvent event(QPointF(view->rect().center()), QPointF(window->mapToGlobal(at)), QPoint(),
                          QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &event);
        grids.settle();
    };

    key(Qt::Key_PageDown);
    const double page = view->bounds().height() - 2 * ui::ScrollView::LineStep;
    EXPECT_DOUBLE_EQ(offset(), top + page);
    key(Qt::Key_Down);
    EXPECT_DOUBLE_EQ(offset(), top + page + 2 * ui::ScrollView::LineStep);
    key(Qt::Key_Up);
    EXPECT_DOUBLE_EQ(offset(), top + page);
    wheel(1);
    EXPECT_DOUBLE_EQ(offset(), top + page + QApplication::wheelScrollLines() * ui::ScrollView::LineStep);
    wheel(-1);
    EXPECT_DOUBLE_EQ(offset(), top + page);
    key(Qt::Key_End);
    ASSERT_TRUE(grids.waitForPages(2));
    answerArrives(2);
    EXPECT_GT(offset(), top + page);
    key(Qt::Key_Home);
    EXPECT_DOUBLE_EQ(offset(), top);

    // Paged on, then back to the top by a tap on the status bar.
    key(Qt::Key_End);
    ASSERT_GT(offset(), top);
    test::tap(window->statusBar());
    grids.settle();
    EXPECT_DOUBLE_EQ(offset(), top);
    // A screen that turns it off keeps its place.
    key(Qt::Key_PageDown);
    view->setScrollsToTop(false);
    test::tap(window->statusBar());
    grids.settle();
    EXPECT_DOUBLE_EQ(offset(), top + page);
}

TEST_F(CascadeGridTest, AFailedRefreshKeepsTheMembersShowsNoFooterAndLoadsNoNextPage) {
    grids.world.route(grids.nearbyRequest(),
                      std::vector<ScriptedResponse>{page(numbered("m", 10)),
                                                    test::SessionTestWorld::errorResponse(500, 12)});
    showGrid();
    answerArrives(1);
    grid->refreshWithAnimation();
    answerArrives(2);
    EXPECT_EQ(grid->currentPageNumber(), 0u);
    EXPECT_FALSE(grid->cascadeDataSource()->canLoadNextPage());
    EXPECT_EQ(grid->referenceSizeForFooterInSection(*grid->collectionView(), 0), QSizeF(0, 0));
    EXPECT_EQ(grid->cascadeDataSource()->nearbyUsers().size(), 11u);
    EXPECT_FALSE(grid->refreshControl()->isRefreshing());
    scrollToEnd();
    EXPECT_EQ(grids.pageRequests().size(), 2);
}

// A grid that could not load while the service was away asks again by itself: after 1 s, then 2 s
// and so on, and at once when the chat signs in or the network changes (the service may answer).
TEST_F(CascadeGridTest, AFailedRefreshIsTriedAgainLaterAndAtOnceWhenTheServiceMayAnswerAgain) {
    grids.world.route(grids.nearbyRequest(), page(numbered("m", 3)));
    showGrid();
    answerArrives(1);
    const auto retryArmedAfter = [&](double seconds) {
        return test::runUntil([&] {
            const auto& timer = grid->expirationNotifier()->expirationTimer();
            return timer && timer->isValid() && timer->timeInterval() > seconds - 0.5 &&
                   timer->timeInterval() <= seconds;
        });
    };
    struct Case {
        const char* name;
        QString signal;
    };
    const Case cases[] = {{"the chat signs in", ChatCenterDidAuthenticateXMPPNotification},
                          {"the network changes", net::ReachabilityChangedNotification}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = grids.pageRequests().size();
        grids.world.route(grids.nearbyRequest(),
                          std::vector<ScriptedResponse>{test::SessionTestWorld::errorResponse(503, 0),
                                                        test::SessionTestWorld::errorResponse(503, 0),
                                                        page(numbered("n", 3))});
        grid->refreshWithAnimation();
        answerArrives(before + 1);
        EXPECT_TRUE(retryArmedAfter(1.0));
        grid->expirationNotifier()->didExpire();
        answerArrives(before + 2);
        EXPECT_TRUE(retryArmedAfter(2.0));

        grids.world.notificationCenter->post(c.signal);
        answerArrives(before + 3);
        EXPECT_EQ(shownIDs().mid(1), (QStringList{"n0", "n1", "n2"}));
        // Loaded: nothing more is tried until the page's own expiry.
        grids.world.notificationCenter->post(c.signal);
        grids.settle();
        EXPECT_EQ(grids.pageRequests().size(), before + 3);
    }
}

// A next page still under way at a refresh, and the first of two quick refreshes, must not mix their
// members into the fresh list nor move the page count; nor may their failure show a notice.
TEST_F(CascadeGridTest, AnswersOfFetchesMadeBeforeTheLatestRefreshAreDropped) {
    struct Case {
        const char* name;
        bool fromNextPage;
        bool staleFails;
    };
    for (const Case& c :
         {Case{"next page, then refresh", true, false}, Case{"two quick refreshes", false, false},
          Case{"next page failing after a refresh", true, true}}) {
        SCOPED_TRACE(c.name);
        auto requestCount = std::make_shared<int>(0);
        grids.world.route(grids.nearbyRequest(), [requestCount, c](const RecordedRequest& request) {
            const int index = (*requestCount)++;
            if (index == 0) return page(numbered("first-", 10));
            // The stale fetch is held until the fresh one has been answered.
            if (index == 1)
                return ScriptedResponse::held(c.staleFails ? test::SessionTestWorld::errorResponse(500, 12)
                                                           : page(numbered("stale-", 10)));
            return page(numbered("fresh-", 3));
        });
        showGrid();
        answerArrives(1);
        const qsizetype before = grids.pageRequests().size();
        if (c.fromNextPage) {
            grid->loadNextPageOfNearbyUsers();
        } else {
            grid->refreshNearbyUsers();
        }
        ASSERT_TRUE(grids.waitForPages(before + 1));
        grid->refreshNearbyUsers();
        answerArrives(before + 2);
        EXPECT_EQ(grid->currentPageNumber(), 1u);
        grids.statusMessages->texts.clear();

        grids.world.server.releaseHeldResponses();
        ASSERT_TRUE(test::runUntil([&] { return grids.world.server.heldResponseCount() == 0; }));
        // The held answer has been read and dropped once nothing of the client is under way.
        grids.world.settle();
        grids.settle();
        EXPECT_EQ(shownIDs(), (QStringList{"7", "fresh-0", "fresh-1", "fresh-2"}));
        EXPECT_EQ(grid->currentPageNumber(), 1u);
        EXPECT_FALSE(grid->cascadeDataSource()->canLoadNextPage());
        EXPECT_FALSE(grid->suppressLoadNextPage());
        EXPECT_TRUE(grids.statusMessages->texts.isEmpty());
    }
}

TEST_F(CascadeGridTest, ErrorsShowTheirNoticeButBannedAndCertificateStatesShowNone) {
    struct Case {
        Error error;
        QStringList notices;
    };
    const std::vector<Case> cases{
        {Error(UserLocatorErrorDomain, 1), {DeniedNotice}},
        {Error(UserLocatorErrorDomain, 0), {"We aren't able to locate you"}},
        {Error(UserLocatorErrorDomain, 2), {"We aren't able to locate you"}},
        {Error(TovrinServiceErrorDomain, 6), {}},
        {Error(TovrinServiceErrorDomain, 15), {}},
        {Error(TovrinServiceErrorDomain, 16), {"No internet connection — unable to refresh"}},
        {Error(TovrinServiceErrorDomain, 12), {"Unable to refresh"}},
    };
    grid = grids.makeGrid<CascadeViewController>();
    for (const Case& c : cases) {
        SCOPED_TRACE((c.error.domain() + " " + QString::number(c.error.code())).toStdString());
        grids.statusMessages->texts.clear();
        grid->didFailWithError(c.error, grids.statusMessageQueue->currentSession());
        EXPECT_EQ(grids.statusMessages->texts, c.notices);
    }
}

TEST_F(CascadeGridTest, TheLocatorsFailureReachesTheNoticeAndTheOwnTileStaysAlone) {
    grids.location->failure = Error(LocationErrorDomain, LocationErrorDenied);
    showGrid();
    // The own record from the profile service fills the photo-less tile.
    ASSERT_TRUE(test::runUntil([&] {
        const auto own = grid->cascadeDataSource()->currentNearbyUser();
        return !grids.statusMessages->texts.isEmpty() && own && own->displayName() == "Me";
    }));
    grids.settle();
    EXPECT_EQ(grids.statusMessages->texts, QStringList{DeniedNotice});
    EXPECT_TRUE(grids.pageRequests().isEmpty());
    EXPECT_EQ(shownIDs(), QStringList{"7"});
    EXPECT_FALSE(grid->refreshControl()->isRefreshing());
    test::saveScreenshot(grids.window.get(), "grid-location-denied-own-tile");
}

TEST_F(CascadeGridTest, TilesAreWholeDevicePixelsAndTheRightInsetTakesWhatTheRoundingLeft) {
    struct Case {
        double scale;
        double side;
    };
    // (375 - 2 × 2) / 3 = 123.666…
    for (const Case& c : {Case{2, 123.5}, Case{3, 123 + 2.0 / 3}}) {
        SCOPED_TRACE(c.scale);
        grids.world.injector.bindInstance(InjectorKeyMainScreen,
                                          std::make_shared<Screen>(QRectF(0, 0, 375, 667), c.scale));
        grids.world.route(grids.nearbyRequest(), page({}));
        showGrid();
        grid->view()->layoutIfNeeded();
        const QSizeF item = grid->collectionViewLayout()->itemSize();
        EXPECT_NEAR(item.width(), c.side, 1e-9);
        EXPECT_EQ(item.width(), item.height());
        EXPECT_NEAR(grid->collectionView()->contentInset().right, (371.0 / 3 - c.side) * 3, 1e-9);
    }
}

TEST_F(CascadeGridTest, AnExpiryOffScreenWaitsForTheNextAppearance) {
    grids.world.route(grids.nearbyRequest(), page(numbered("m", 3)));
    showGrid();
    answerArrives(1);
    // Another screen takes the window's place.
    auto other = std::make_shared<ui::ViewController>();
    grids.window->setRootViewController(other);
    grids.settle();

    struct Case {
        const char* name;
        std::function<void()> expire;
    };
    const std::vector<Case> cases{
        {"the page's expiry", [&] { grid->expirationNotifier()->didExpire(); }},
        {"the return to the foreground",
         [&] { grids.world.notificationCenter->post(Application::WillEnterForegroundNotification); }},
        {"unblock all",
         [&] { grids.world.notificationCenter->post(BlockedUserManagerDidUnblockAllNotification, nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = grids.pageRequests().size();
        grid->expirationNotifier()->setExpirationDate(Date::now().addingTimeInterval(600));
        c.expire();
        grids.settle();
        EXPECT_TRUE(grid->expirationNotifier()->isExpired());
        EXPECT_EQ(grids.pageRequests().size(), before);
        grids.window->setRootViewController(grid);
        answerArrives(before + 1);
        grids.window->setRootViewController(other);
        grids.settle();
    }
}

// A spinner left running because the finger was on the grid stops 1.0 s after the scrolling ends.
TEST_F(CascadeGridTest, TheSpinnerKeptByAFingerOnTheGridStopsOneSecondAfterTheScrollingEnds) {
    grids.world.route(grids.nearbyRequest(), ScriptedResponse::held(page(numbered("m", 30))));
    showGrid();
    ASSERT_TRUE(grids.waitForPages(1));
    ui::CollectionView* view = grid->collectionView();
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(180, 400));
    for (int step = 1; step <= 5; ++step) QTest::mouseMove(view, QPoint(180, 400 - 10 * step), 16);
    ASSERT_TRUE(grid->userIsScrolling());
    grids.world.server.releaseHeldResponses();
    ASSERT_TRUE(test::runUntil([&] { return grid->currentPageNumber() == 1; }));
    EXPECT_TRUE(grid->refreshControl()->isRefreshing());

    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(180, 350), 500);
    grids.settle();
    EXPECT_FALSE(grid->userIsScrolling());
    ASSERT_FALSE(grids.deferred->isEmpty());
    EXPECT_EQ(grids.deferred->pendingDelays().back(), 1.0);
    EXPECT_TRUE(grid->refreshControl()->isRefreshing());
    while (grids.deferred->runNext()) {
    }
    EXPECT_FALSE(grid->refreshControl()->isRefreshing());
}

TEST_F(CascadeGridTest, AnExpiryOnScreenRefreshesAtOnce) {
    grids.world.route(grids.nearbyRequest(), page(numbered("m", 3)));
    showGrid();
    answerArrives(1);
    grid->expirationNotifier()->didExpire();
    answerArrives(2);
    EXPECT_EQ(GridTestWorld::pageNumberOf(grids.pageRequests()[1]), "1");
}

TEST_F(CascadeGridTest, ARefreshAnswerScrollsToTheTopOnlyFromAViewHeightDown) {
    grids.world.route(grids.nearbyRequest(), page(numbered("m", 60)));
    showGrid();
    answerArrives(1);
    ui::CollectionView* view = grid->collectionView();
    const double top = -view->contentInset().top;
    struct Case {
        double offset;
        double expected;
    };
    for (const Case& c : {Case{300, 300}, Case{700, top}}) {
        SCOPED_TRACE(c.offset);
        test::scrollTo(view, QPointF(0, c.offset));
        grids.settle();
        const qsizetype before = grids.pageRequests().size();
        grid->refreshNearbyUsers();
        answerArrives(before + 1);
        test::drainAnimations();
        EXPECT_DOUBLE_EQ(view->contentOffset().y(), c.expected);
    }
}

// The phone's way out of a denied prompt: the system's settings for the app. Allowing there lets
// the grid find the members at once, with no pull, as after the prompt; taking it back brings the
// denied notice again at once too. The question itself is put once.
TEST(CascadeLocationSettings,
     DeniedAtThePromptThenAllowedInTheSystemSettingsTheGridShowsMembersWithoutAPull) {
    test::GridTestWorld grids(test::GridTestWorld::Locations::System);
    grids.prompter->answerAtOnce = std::optional<bool>(false);
    grids.world.route(grids.nearbyRequest(), test::page({"11", "12", "13"}));
    ASSERT_TRUE(test::waitFor(grids.session->fetchConfigurationRules()));
    auto grid = grids.makeGrid<CascadeViewController>();
    grids.show(grid);
    ASSERT_TRUE(test::runUntil([&] { return !grids.statusMessages->texts.isEmpty(); }));
    EXPECT_EQ(grids.statusMessages->texts, QStringList{DeniedNotice});
    EXPECT_TRUE(grids.pageRequests().isEmpty());

    // The banner's button opens the system's settings page for the app, as the window installs it.
    auto settings =
        std::make_shared<SystemSettings>(grids.world.injector.get<UserDefaults>(), grids.locationBundle);
    ui::Window settingsWindow(grids.world.application, grids.world.notificationCenter);
    ui::SystemSettingsPanel::install(settingsWindow, settings, grids.locationBundle);
    ASSERT_EQ(grids.statusMessages->styles, std::vector<qint64>{StatusMessageStyleFixProblem});
    // The button is heard by what it does.
    EXPECT_EQ(grids.statusMessages->messages.front().actionTitle(), "Allow location in Settings");
    ASSERT_TRUE(grids.statusMessages->actions.front());
    grids.statusMessages->actions.front()();
    auto* panel = settingsWindow.findChild<ui::SystemSettingsPanel*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(panel);
    settingsWindow.show();
    grids.settle();
    // The page is read as it is drawn: the app's name as its title and Done, the section's header, the
    // choices, what the location is for, the version.
    QAccessibleInterface* page = QAccessible::queryAccessibleInterface(panel);
    QStringList read;
    for (int index = 0; index < page->childCount(); ++index) {
        QAccessibleInterface* part = page->child(index);
        const char* role = QMetaEnum::fromType<QAccessible::Role>().valueToKey(part->role());
        if (!part->state().invisible) read << QString::fromLatin1(role) + " " + part->text(QAccessible::Name);
    }
    const QString appName = grids.locationBundle->objectForInfoDictionaryKey("CFBundleName").toString();
    EXPECT_EQ(read, (QStringList{"Heading " + appName, "Button Done", "Heading ALLOW LOCATION ACCESS",
                                 "RadioButton Never", "RadioButton While Using the App",
                                 "StaticText The app uses your location to show the members near you.",
                                 "StaticText Version"}));
    // The choices are heard as a screen reader's radio buttons, the chosen one checked, and pressed
    // from there as a tap would.
    QAccessibleInterface* never =
        QAccessible::queryAccessibleInterface(test::findView(panel, "LocationNever"));
    QAccessibleInterface* whileUsing =
        QAccessible::queryAccessibleInterface(test::findView(panel, "LocationWhileUsing"));
    EXPECT_EQ(never->role(), QAccessible::RadioButton);
    EXPECT_TRUE(never->state().checked);
    EXPECT_FALSE(whileUsing->state().checked);
    ASSERT_TRUE(whileUsing->actionInterface());
    whileUsing->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(settings->locationAuthorizationStatus(), LocationAuthorizationStatus::AuthorizedWhenInUse);
    EXPECT_TRUE(whileUsing->state().checked);
    EXPECT_FALSE(never->state().checked);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(test::findView(panel, "SystemSettingsDone"))->role(),
              QAccessible::PushButton);
    test::saveScreenshot(&settingsWindow, "system-settings-panel");
    test::tap(test::findView(panel, "SystemSettingsDone"));
    grids.statusMessages->texts.clear();
    ASSERT_TRUE(grids.waitForPages(1));
    ASSERT_TRUE(test::runUntil([&] {
        QStringList ids;
        for (const auto& user : grid->cascadeDataSource()->nearbyUsers()) ids << user->profileID();
        return ids.contains("13");
    }));
    EXPECT_TRUE(grids.statusMessages->texts.isEmpty());

    panel = ui::SystemSettingsPanel::open(settingsWindow, settings, grids.locationBundle);
    grids.settle();
    test::tap(test::findView(panel, "LocationNever"));
    test::tap(test::findView(panel, "SystemSettingsDone"));
    ASSERT_TRUE(test::runUntil([&] { return grids.statusMessages->texts.contains(DeniedNotice); }));
    EXPECT_EQ(grids.pageRequests().size(), 1);
    EXPECT_EQ(grids.prompter->questions, 1);
}

// The member's answer to the question, the locator's failure and the grid's refreshes can come in
// any order: a denial always ends with the denied notice and nothing after it, and no request is
// left waiting for a position.
TEST(CascadeLocationPrompt, ADeniedQuestionEndsWithTheDeniedNoticeWhateverTheOrder) {
    using Play = std::function<void(GridTestWorld&, CascadeViewController&)>;
    const auto answer = [](GridTestWorld& grids, bool allowed) {
        ASSERT_TRUE(grids.prompter->pending);
        auto pending = std::exchange(grids.prompter->pending, {});
        pending(allowed);
    };
    struct Case {
        const char* name;
        bool askedBeforeTheGrid;
        Play play;
    };
    const Case cases[] = {
        {"the answer alone", false,
         [&](GridTestWorld& grids, CascadeViewController&) { answer(grids, false); }},
        {"a refresh while the question is up", false,
         [&](GridTestWorld& grids, CascadeViewController& grid) {
             grid.refreshNearbyUsers();
             grids.settle();
             answer(grids, false);
         }},
        {"a refresh in the turn of the answer", false,
         [&](GridTestWorld& grids, CascadeViewController& grid) {
             answer(grids, false);
             grid.refreshNearbyUsers();
         }},
        {"a refresh once the answer is in", false,
         [&](GridTestWorld& grids, CascadeViewController& grid) {
             answer(grids, false);
             test::drainMainQueue();
             grid.refreshNearbyUsers();
         }},
        {"the grid's expiry while the question is up", false,
         [&](GridTestWorld& grids, CascadeViewController& grid) {
             grid.expirationNotifier()->didExpire();
             grids.settle();
             answer(grids, false);
         }},
        {"asked by another before the grid, answered before its first refresh", true,
         [&](GridTestWorld& grids, CascadeViewController&) { answer(grids, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridTestWorld grids(GridTestWorld::Locations::System);
        grids.world.route(grids.nearbyRequest(), test::page({"11", "12", "13"}));
        ASSERT_TRUE(test::waitFor(grids.session->fetchConfigurationRules()));
        const auto locator = grids.world.injector.get<UserLocator>();
        auto grid = grids.makeGrid<CascadeViewController>();
        if (c.askedBeforeTheGrid) {
            locator->getUserLocation();
            grids.settle();
            ASSERT_TRUE(grids.prompter->pending);
        } else {
            grids.show(grid);
            // The grid's own first refresh asks too (the announcements may ask first).
            ASSERT_TRUE(test::runUntil(
                [&] { return grids.prompter->pending && grid->refreshControl()->isRefreshing(); }));
        }
        c.play(grids, *grid);
        if (c.askedBeforeTheGrid) {
            grids.settle();
            grids.show(grid);
        }
        ASSERT_TRUE(test::runUntil([&] {
            return grids.statusMessages->texts.contains(DeniedNotice) && !locator->hasOngoingPromise();
        }));
        grids.settle();
        grid->refreshNearbyUsers();
        // Nothing waits for a position and the spinner has stopped.
        ASSERT_TRUE(test::runUntil(
            [&] { return !locator->hasOngoingPromise() && !grid->refreshControl()->isRefreshing(); }));
        grids.settle();
        EXPECT_EQ(grids.statusMessages->texts.last(), DeniedNotice);
        const QStringList& notices = grids.statusMessages->texts;
        EXPECT_EQ(QSet<QString>(notices.begin(), notices.end()).size(), 1)
            << notices.join(" | ").toStdString();
        EXPECT_TRUE(grids.pageRequests().isEmpty());
        EXPECT_EQ(grids.prompter->questions, 1);
    }
}

TEST_F(CascadeGridTest, ADoubleTapOnAMembersTileOpensTheChatWithThemAndOnTheOwnTileNothing) {
    test::RouterTestDoubles doubles;
    doubles.bind(grids.world.injector);
    grids.world.route(grids.nearbyRequest(), page(numbered("m", 3)));
    EXPECT_TRUE(test::waitFor(grids.session->fetchConfigurationRules()));
    const auto router = grids.world.injector.get<Router>();
    const auto navigation = tvr_accountNavigationController();
    router->setupWithNavigationController(navigation);
    grid = grids.makeGrid<CascadeViewController>(router);
    navigation->setViewControllers({grid}, false);
    grids.show(navigation);
    answerArrives(1);
    ui::CollectionView* view = grid->collectionView();
    test::doubleTap(view->cellForItemAtIndexPath({0, 0}));
    grids.settle();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    test::doubleTap(view->cellForItemAtIndexPath({0, 2}));
    grids.settle();
    const auto chat = std::dynamic_pointer_cast<ChatViewController>(navigation->topViewController());
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->targetUser()->profileID(), shownIDs().at(2));
    EXPECT_EQ(chat->conversation()->targetProfileID(), shownIDs().at(2));
    // Neither tap of it counts as a single tap: no profile follows.
    ASSERT_TRUE(test::runUntil([] { return ui::GestureArena::members().empty(); }));
    grids.settle();
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_EQ(navigation->topViewController(), chat);
    navigation->setViewControllers({}, false);
    grids.settle();
}

}  // namespace
}  // namespace tovrin
