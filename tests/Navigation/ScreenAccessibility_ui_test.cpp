/*
 * Checks that the screens a member reaches name every control a person can act on, and that
 * assistive technology hears banners, overlays and composed names at the right moments. The
 * fixture builds a GridTestWorld, answers its nearby requests, and binds test doubles into its
 * injector before it fetches the router. It also installs recordEvent as the accessibility update
 * handler, so every event lands in heardEvents as its event name and object name. The long test
 * walks the screens in a fixed order, calling audit after each; the findings gathered must be
 * empty at the end. The destructor restores the previous handler and clears the stack before the
 * next test runs.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QRegularExpression>

#include "Authentication/Screens/BannedAccountViewController.h"
#include "Authentication/Screens/CreateAccountViewController.h"
#include "Authentication/Screens/LoginViewController.h"
#include "Cascade/Filter/Screens/EditMyTypeViewController.h"
#include "Cascade/Filter/Screens/FilterCell.h"
#include "Cascade/Screens/CascadeViewController.h"
#include "Cascade/Screens/FavoritesViewController.h"
#include "Cascade/Screens/GridTestWorld.h"
#include "Cascade/Screens/NearbyUserCollectionViewCell.h"
#include "Categories/UI/NavigationController+Styles.h"
#include "Categories/UI/ViewController+ModalActivityView.h"
#include "Chat/ChatConnector.h"
#include "Chat/ImageMediaHashMessage.h"
#include "Chat/LocationMessage.h"
#include "Chat/Screens/ChatViewController.h"
#include "Chat/Screens/FixedLocationViewController.h"
#include "Chat/TextMessage.h"
#include "Helpers/TimerFactory.h"
#include "Inbox/ConversationSummaryPresenter.h"
#include "Inbox/InboxTestSupport.h"
#include "Inbox/Screens/InboxContainerViewController.h"
#include "Inbox/Screens/InboxTableViewController.h"
#include "InjectorKeys.h"
#include "Navigation/RootContainerViewController.h"
#include "Navigation/RootTabBarViewController.h"
#include "Navigation/Router.h"
#include "StatusMessages/StatusMessage.h"
#include "UserInterface/AdjustableTapTargetButton.h"
#include "UserInterface/TextFieldWithError.h"
#include "fixtures/navigation/NavigationTestDoubles.h"
#include "fixtures/outside/RecordingOutsideServices.h"
#include "fixtures/ui/LoadRecordingWebView.h"
#include "platform/foundation/MainQueue.h"
#include "platform/ui/accessibility/Announcements.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/LocationAuthorizationAlert.h"
#include "platform/ui/controllers/MenuController.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/RefreshControl.h"
#include "platform/ui/scrolling/CollectionViewCell.h"
#include "platform/ui/scrolling/ScrollView.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/views/WebView.h"
#include "platform/ui/views/Window.h"
#include "support/AccessibilityTestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin {
namespace {

using test::GridTestWorld;
using test::numbered;
using test::page;

// A chat connector whose overrides all do nothing: it never connects, reports no delegate and says
// it is not connected. It is bound in the injector, so chat screens open without any network
// session.
class SilentChatConnector : public ChatConnector {
public:
    void connectToChatWithProfileID(const QString&, const QString&) override {}
    void reconnect() override {}
    void disconnect() override {}
    std::shared_ptr<ChatConnectorDelegate> connectorDelegate() const override { return nullptr; }
    void setConnectorDelegate(std::weak_ptr<ChatConnectorDelegate>) override {}
    bool isConnected() const override { return false; }
};

// The events assistive technology is told of, as "Event objectName".
QStringList& heardEvents() {
    // A function-local static shared by every test in this file, so each test that reads it clears
    // it first and the tests that install recordEvent clear it when they finish.
    static QStringList events;
    return events;
}

// Builds the entry from the enum key of the event type. For example, an ObjectShow event on an
// object named StatusBanner gives "ObjectShow StatusBanner". An event with no object gives the key
// and a trailing space.
void recordEvent(QAccessibleEvent* event) {
    heardEvents() << QString::fromLatin1(
                         QMetaEnum::fromType<QAccessible::Event>().valueToKey(event->type())) +
                         QLatin1Char(' ') + (event->object() ? event->object()->objectName() : QString());
}

// The screens a member reaches, in the application's container over the loopback web service: the
// router's navigation in one window, and the root container with its banner and final screens.
class ScreenAccessibilityTest : public testing::Test {
protected:
    // The nearby route and all injector bindings are set up before injector.get<Router>(), so
    // every later get in this fixture resolves to these doubles. The navigation member is already
    // built by its initializer when setupWithNavigationController uses it.
    ScreenAccessibilityTest() {
        grids.world.route(grids.nearbyRequest(), [](const test::RecordedRequest& request) {
            // The favorites grid and the nearby grid share one request path; only the
            // favorite=true query item tells them apart and picks the "f" or "m" numbering.
            const bool favorites =
                request.queryItems().contains(qMakePair(QString("favorite"), QString("true")));
            return page(numbered(favorites ? "f" : "m", 3));
        });
        Injector& injector = grids.world.injector;
        injector.bindInstance<AdController>(doubles.adController);
        injector.bindInstance<outside::MarketingAnalytics>(doubles.marketer);
        doubles.interstitials.bind(injector, InjectorKeyBlockInterstitial);
        injector.bindInstance<ui::BannerAdView>(InjectorKeyAdView,
                                                ui::sharedWidget(new test::RecordingBannerAdView()));
        injector.bindInstance<TimerFactory>(grids.timers);
        injector.bindInstance<ChatConnector>(std::make_shared<SilentChatConnector>());
        // Each request for a web view builds a fresh recording view. The lambda captures this, so
        // the view appends its loads to the fixture's webLoads list.
        injector.bindFactory<ui::WebView>(
            [this](Injector&, const Arguments&) -> std::shared_ptr<ui::WebView> {
                return ui::sharedWidget(new test::LoadRecordingWebView(&webLoads));
            });
        router = injector.get<Router>();
        router->setupWithNavigationController(navigation);
        // Heard through the toolkit's announcements, as the program's bridge hears them.
        previous = QAccessible::installUpdateHandler(&recordEvent);
        ui::accessibility::announceSubtreesByTheirRoot(&recordEvent);
        // EXPECT rather than ASSERT: a constructor cannot return early, so a failure is recorded
        // and construction goes on.
        EXPECT_TRUE(test::activateAccessibility());
    }
    // Teardown order matters. Recording stops first, then the stack is emptied and settled so its
    // screens are released. Posted deferred deletions are then flushed, so no widget from this
    // test survives into the next one.
    ~ScreenAccessibilityTest() override {
        QAccessible::installUpdateHandler(previous);
        heardEvents().clear();
        navigation->setViewControllers({}, false);
        grids.settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Every control a person could not name on the window as it shows now, under the screen's name.
    void audit(const QString& screen) {
        grids.settle();
        QStringList found;
        test::auditAccessibility(QAccessible::queryAccessibleInterface(grids.window.get()), QString(),
                                 &test::isScreenControl, found);
        for (const QString& finding : found) findings << screen + QStringLiteral(": ") + finding;
        test::saveScreenshot(grids.window.get(), QStringLiteral("accessibility-") + screen);
    }

    // Returns null when the top of the stack is not the tab bar screen, which the callers check
    // with ASSERT_TRUE.
    std::shared_ptr<RootTabBarViewController> mainScreen() const {
        return std::dynamic_pointer_cast<RootTabBarViewController>(navigation->topViewController());
    }

    // The container needs a root view controller before it can be shown, so a plain, empty one is
    // set as its content.
    std::shared_ptr<RootContainerViewController> showRootContainer() {
        auto root = grids.world.injector.get<RootContainerViewController>();
        auto content = std::make_shared<ui::ViewController>();
        root->setRootViewController(content);
        grids.show(root);
        return root;
    }

    // Declaration order matters: grids and doubles must exist before navigation's initializer and
    // the constructor body run.
    GridTestWorld grids;
    test::RouterTestDoubles doubles;
    std::shared_ptr<ui::NavigationController> navigation = tvr_accountNavigationController();
    std::shared_ptr<Router> router;
    QStringList findings;
    QStringList webLoads;
    QAccessible::UpdateHandler previous = nullptr;
};

// The steps run in the order a member meets the screens. Later steps depend on state left by
// earlier ones, such as the tab bar fetched after showInitialScreen, so the order cannot be
// shuffled.
TEST_F(ScreenAccessibilityTest, EveryScreenAMemberReachesNamesEachControlAPersonCanActOn) {
    Injector& injector = grids.world.injector;
    grids.show(navigation);

    // Sign-in is shown with its navigation bar hidden. The bar is shown again before sign-up is
    // pushed on top of it.
    navigation->setViewControllers({injector.get<LoginViewController>()}, false);
    navigation->setNavigationBarHidden(true, false);
    audit(QStringLiteral("sign-in"));

    navigation->setNavigationBarHidden(false, false);
    navigation->pushViewController(injector.get<CreateAccountViewController>(), false);
    audit(QStringLiteral("sign-up"));

    router->showInitialScreen();
    grids.settle();
    const auto tabs = mainScreen();
    ASSERT_TRUE(tabs);
    const auto nearby = std::dynamic_pointer_cast<CascadeViewController>(tabs->currentViewController());
    ASSERT_TRUE(nearby);
    // The audit waits until the nearby grid's data source holds exactly 4 users, so the tiles it
    // checks are on screen.
    ASSERT_TRUE(test::runUntil([&] { return nearby->cascadeDataSource()->nearbyUsers().size() == 4; }));
    audit(QStringLiteral("nearby grid"));

    // The prompt presents over whatever screen is on top when it asks. Its answer is stored in the
    // optional, which stays empty until a button is tapped.
    ui::LocationAuthorizationAlert prompt([&] { return navigation->topViewController(); });
    std::optional<bool> allowed;
    prompt.askForWhenInUseAuthorization([&](std::optional<bool> answer) { allowed = answer; });
    grids.settle();
    audit(QStringLiteral("location prompt"));
    auto* box = grids.window->findChild<ui::View*>(QStringLiteral("Alert"));
    ASSERT_TRUE(box);
    const auto answers = box->findChildren<ui::Button*>();
    ASSERT_FALSE(answers.isEmpty());
    // Tapping the last button in the alert closes it. The loop then waits until the callback has
    // delivered an answer.
    test::tap(answers.last());
    ASSERT_TRUE(test::runUntil([&] { return allowed.has_value(); }));
    grids.settle();

    nearby->expandFiltersView();
    audit(QStringLiteral("filter bar"));

    nearby->presentEditMyTypeViewController();
    grids.settle();
    // The grid presents it from the nearest screen that presents for it.
    std::shared_ptr<ui::ViewController> presented = nearby->presentedViewController();
    if (!presented) presented = tabs->presentedViewController();
    if (!presented) presented = navigation->presentedViewController();
    const auto editorNavigation = std::dynamic_pointer_cast<ui::NavigationController>(presented);
    ASSERT_TRUE(editorNavigation);
    const auto editor =
        std::dynamic_pointer_cast<EditMyTypeViewController>(editorNavigation->topViewController());
    ASSERT_TRUE(editor);
    audit(QStringLiteral("My Type editor"));
    // Each row's list or wheel, one after the other.
    QStringList rows;
    for (FilterCell* cell : editor->view()->findChildren<FilterCell*>())
        rows << cell->accessibilityIdentifier();
    for (const QString& row : rows) {
        auto* cell = editor->view()->findChild<FilterCell*>(row);
        if (!cell || cell->isHidden()) continue;
        editor->filterCellBodyWasTapped(*cell);
        grids.settle();
        audit(QStringLiteral("My Type row ") + row);
        // A row that pushed its own list is popped back to the editor. endEditing then closes any
        // open wheel before the next row is tapped.
        if (editorNavigation->topViewController() != editor)
            editorNavigation->popViewControllerAnimated(false);
        editor->view()->endEditing(true);
        grids.settle();
    }
    editor->cancelTapped();
    grids.settle();

    tabs->didTapFavoriteButton();
    grids.settle();
    const auto favorites = std::dynamic_pointer_cast<FavoritesViewController>(tabs->currentViewController());
    ASSERT_TRUE(favorites);
    // The audit waits for exactly 3 favorites. This also guarantees that visibleCells().front()
    // below has a tile to return.
    ASSERT_TRUE(
        test::runUntil([&] { return favorites->favoritesCascadeDataSource()->nearbyUsers().size() == 3; }));
    audit(QStringLiteral("favourites"));

    // The chat, opened by a double tap on a tile, with a row of each kind.
    ui::CollectionViewCell* tile = favorites->collectionView()->visibleCells().front();
    test::doubleTap(tile);
    grids.settle();
    const auto chat = std::dynamic_pointer_cast<ChatViewController>(navigation->topViewController());
    ASSERT_TRUE(chat);
    const QString peer = chat->targetUser()->profileID();
    // Each message is 5 seconds after the previous one, starting at 1,700,000,000 seconds. The
    // second message swaps the two profile IDs and is marked failed, so the list shows text,
    // failed text, image and location rows at items 0 to 3 of section 0.
    const Date sent(1'700'000'000);
    chat->conversation()->addMessages(
        {std::make_shared<TextMessage>("a", peer, "7", QStringLiteral("Hi"), sent, ChatMessageStatusReceived),
         std::make_shared<TextMessage>("b", "7", peer, QStringLiteral("Hello"), sent.addingTimeInterval(5),
                                       ChatMessageStatusFailed),
         std::make_shared<ImageMediaHashMessage>("c", peer, "7", sent.addingTimeInterval(10),
                                                 ChatMessageStatusReceived, QStringLiteral("hash")),
         std::make_shared<LocationMessage>("d", peer, "7", sent.addingTimeInterval(15),
                                           ChatMessageStatusReceived, Coordinate{59.91, 10.75})},
        true);
    grids.settle();
    audit(QStringLiteral("chat"));
    chat->showNavBarActionSheet();
    audit(QStringLiteral("chat options"));
    // Closes the action sheet before the message list is touched again.
    navigation->dismissViewController(false);
    grids.settle();
    // A long press on item 0, the first text row, brings up the menu. The menu is hidden again
    // before item 3, the location row, is tapped.
    ASSERT_TRUE(test::longPress(chat->messagesCollectionView()->cellForItemAtIndexPath({0, 0})));
    audit(QStringLiteral("chat menu"));
    ui::MenuController::sharedMenuController().setMenuVisible(false);
    test::tap(chat->messagesCollectionView()->cellForItemAtIndexPath({0, 3}));
    grids.settle();
    ASSERT_TRUE(std::dynamic_pointer_cast<FixedLocationViewController>(navigation->topViewController()));
    audit(QStringLiteral("location"));
    // Returns to the tab bar, so the inbox tab can be selected from the same tabs object.
    navigation->popToRootViewControllerAnimated(false);
    grids.settle();

    // Scripted in order: the first conversations request gets two conversations and the next gets
    // an empty list.
    grids.world.route(
        test::conversationsRequest,
        std::vector<test::ScriptedResponse>{
            test::conversationsAnswer(QJsonArray{test::conversationItem("41", test::inboxDate(2), 2),
                                                 test::conversationItem("42", test::inboxDate(1))}),
            test::conversationsAnswer({})});
    tabs->didTapInboxButton();
    grids.settle();
    const auto inbox = std::dynamic_pointer_cast<InboxContainerViewController>(tabs->currentViewController());
    ASSERT_TRUE(inbox);
    // The wait ends only when both rows show and the presenter reports no further page, so the
    // audit sees the list after both scripted answers.
    ASSERT_TRUE(test::runUntil([&] {
        const auto list = inbox->inboxTableViewController();
        return list && list->tableView()->numberOfRowsInSection(0) == 2 &&
               !list->conversationSummaryPresenter()->canLoadNextPage();
    }));
    grids.world.settle();
    audit(QStringLiteral("inbox"));

    // The root container is shown on its own, apart from the navigation stack, and switched to its
    // deprecated-client screen.
    const auto root = showRootContainer();
    root->clientIsDeprecated();
    audit(QStringLiteral("deprecated client"));
    // A final screen stays: the banned one is shown as the container shows it, on its own.
    const auto banned = injector.get<BannedAccountViewController>();
    banned->setEmail(QStringLiteral("demo@tovrin.test"));
    grids.show(banned);
    audit(QStringLiteral("banned"));
    // Tapping customer service must present a screen over the banned screen. That presented screen
    // is audited as the web page.
    test::tap(banned->customerServiceButton());
    grids.settle();
    ASSERT_TRUE(banned->presentedViewController());
    audit(QStringLiteral("web page"));

    // On failure, every finding is printed, one per line.
    EXPECT_EQ(findings, QStringList()) << findings.join(QLatin1Char('\n')).toStdString();
}

// Before any message arrives, the banner and its button are invisible to assistive technology, yet
// the button already has a role and a name.
TEST_F(ScreenAccessibilityTest, TheStatusBannerIsHeardOnlyWhileItShowsAndItsButtonAlwaysHasAName) {
    const auto root = showRootContainer();
    QAccessibleInterface* banner = QAccessible::queryAccessibleInterface(root->statusBannerViewContainer());
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(root->actionStatusMessageButton());
    EXPECT_TRUE(banner->state().invisible) << "waiting above the window";
    EXPECT_TRUE(button->state().invisible);
    EXPECT_EQ(button->role(), QAccessible::PushButton);
    EXPECT_EQ(button->text(QAccessible::Name), QStringLiteral("Dismiss Banner"));

    heardEvents().clear();
    // The banner's accessible ID is kept, to show that it stops resolving once a message replaces
    // the banner's accessible object.
    const QAccessible::Id waiting = QAccessible::uniqueId(banner);
    root->showStatusMessage(StatusMessage(QStringLiteral("No connection"), StatusMessageStyleRetry, [] {}));
    grids.settle();
    // Each message the banner comes with is a notification of its own: another object.
    EXPECT_EQ(QAccessible::accessibleInterface(waiting), nullptr);
    // The banner's interface is queried again, because the earlier pointer belonged to the object
    // that was just replaced.
    banner = QAccessible::queryAccessibleInterface(root->statusBannerViewContainer());
    EXPECT_FALSE(banner->state().invisible);
    EXPECT_FALSE(button->state().invisible);
    // With the retry style, the button's name changes from "Dismiss Banner" to "Retry".
    EXPECT_EQ(button->text(QAccessible::Name), QStringLiteral("Retry"));
    EXPECT_TRUE(heardEvents().contains(QStringLiteral("ObjectShow StatusBanner")))
        << heardEvents().join(", ").toStdString();
}

// A Retry the service's backoff refuses fails on the next turn of the loop, and its message comes
// back while the tapped banner has only begun to leave: it is heard again, as the banner is seen
// coming again.
TEST_F(ScreenAccessibilityTest, AMessageThatComesBackAsItsBannerLeavesIsHeardAgain) {
    const auto root = showRootContainer();
    const QString text = QStringLiteral("Unable to load more messages");
    // retry is declared before it is assigned, so the lambda can pass itself as the next message's
    // action. Each call posts the same message to the main queue instead of showing it at once.
    std::function<void()> retry;
    retry = [&] {
        MainQueue::async(
            [&] { root->showStatusMessage(StatusMessage(text, StatusMessageStyleRetry, retry)); });
    };
    heardEvents().clear();
    root->showStatusMessage(StatusMessage(text, StatusMessageStyleRetry, retry));
    grids.settle();
    ASSERT_TRUE(heardEvents().contains(QStringLiteral("ObjectShow StatusBanner")));

    heardEvents().clear();
    // Over real time, as on the phone: the message comes back while the leaving banner has barely moved.
    ui::ViewAnimation::setImmediate(false);
    test::tap(root->actionStatusMessageButton());
    // Waits until no animation is running and the banner is back at the top of the window.
    const bool settled = test::runUntil([&] {
        return ui::ViewAnimation::runningCount() == 0 &&
               root->statusBannerViewContainer()->frame().top() == 0;
    });
    // Immediate animation is restored before the ASSERT, since a failing ASSERT returns early and
    // would leave later tests running in real time.
    ui::ViewAnimation::setImmediate(true);
    ASSERT_TRUE(settled);
    // Exactly one hide and then one show of the banner must be heard, in that order.
    EXPECT_EQ(
        heardEvents().filter(QRegularExpression(QStringLiteral("^Object(Show|Hide) StatusBanner$"))),
        QStringList({QStringLiteral("ObjectHide StatusBanner"), QStringLiteral("ObjectShow StatusBanner")}));
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(root->statusBannerViewContainer())->state().invisible);
}

// One refusal repeated while its banner shows it (pulls refused one after another) is heard once:
// the banner stays where it stood. Another message, or the same one once the banner left, is a new
// appearance: a notification of its own, the one shown heard going as it comes.
TEST_F(ScreenAccessibilityTest, ARefusalRepeatedWhileItsBannerShowsIsHeardOnceAndAnotherAsItComes) {
    const auto root = showRootContainer();
    test::HeardShowings heard;
    // Keeps only the banner's showings and then forgets everything heard, so each call returns
    // just what arrived since the previous call.
    const auto banner = [&] {
        std::vector<test::HeardShowing> heardOfIt;
        for (const test::HeardShowing& one : heard.heard())
            if (one.objectName == QStringLiteral("StatusBanner")) heardOfIt.push_back(one);
        heard.forget();
        return heardOfIt;
    };
    const auto show = [&](const QString& text) {
        root->showStatusMessage(StatusMessage(text, StatusMessageStyleError));
        grids.settle();
    };
    const QString refused = QStringLiteral("Unable to refresh");
    show(refused);
    const std::vector<test::HeardShowing> first = banner();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(first[0].shown);
    EXPECT_EQ(first[0].name, refused);
    // Showing the same error twice more while it is visible must stay silent, and the banner must
    // stay at the top.
    for (int again = 0; again < 2; ++again) {
        show(refused);
        EXPECT_TRUE(banner().empty()) << "told again while it showed";
    }
    EXPECT_EQ(root->statusBannerViewContainer()->frame().top(), 0);
    // A different message gives two entries: the first is hiding the old object, with the same ID,
    // and the second is showing a new object with the new text.
    show(QStringLiteral("No connection"));
    const std::vector<test::HeardShowing> other = banner();
    ASSERT_EQ(other.size(), 2u);
    EXPECT_FALSE(other[0].shown);
    EXPECT_EQ(other[0].id, first[0].id);
    EXPECT_TRUE(other[1].shown);
    EXPECT_NE(other[1].id, first[0].id);
    EXPECT_EQ(other[1].name, QStringLiteral("No connection"));
    // Gone, then the same message again: it comes anew.
    root->hideStatusBanner();
    grids.settle();
    const std::vector<test::HeardShowing> gone = banner();
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_FALSE(gone[0].shown);
    show(QStringLiteral("No connection"));
    const std::vector<test::HeardShowing> anew = banner();
    ASSERT_EQ(anew.size(), 1u);
    EXPECT_TRUE(anew[0].shown);
    EXPECT_NE(anew[0].id, other[1].id);
}

TEST_F(ScreenAccessibilityTest, TheActivityOverlayIsABusyAlertSaidAsItComes) {
    auto screen = std::make_shared<ui::ViewController>();
    grids.show(screen);
    heardEvents().clear();
    // The overlay must be presented, then settled, before it can be found by its object name under
    // the screen's view.
    ASSERT_TRUE(tvr_presentModalActivityView(*screen));
    grids.settle();
    auto* overlay = screen->view()->findChild<ui::View*>(QStringLiteral("ModalActivityView"));
    ASSERT_TRUE(overlay);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(overlay);
    EXPECT_EQ(face->role(), QAccessible::AlertMessage);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Loading"));
    EXPECT_TRUE(face->state().busy);
    EXPECT_FALSE(face->state().invisible);
    EXPECT_TRUE(heardEvents().contains(QStringLiteral("Alert ModalActivityView")));
    // The overlay is dismissed so the screen is left without it when the test ends.
    tvr_dismissModalActivityView(*screen);
}

// A grid's tile and an account form's field compose what they say; a screen reader hears the new
// words when what they are made of changes, and only then.
TEST(ComposedAccessibility, ATileAndAnAccountFieldAnnounceTheirNewWords) {
    // This test has no fixture, so it installs recordEvent itself and puts the previous handler
    // back at the end.
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(&recordEvent);
    ASSERT_TRUE(test::activateAccessibility());
    ui::Window window(nullptr);
    window.resize(375, 667);
    window.show();
    auto* tile = NearbyUserCollectionViewCell::fromNib();
    tile->setObjectName(QStringLiteral("tile"));
    tile->setFrame(QRectF(0, 0, 120, 120));
    window.addSubview(tile);
    tile->displayNameLabel()->setText(QStringLiteral("Sam"));
    tile->setOnline(false);
    auto* field = new TextFieldWithError(QStringLiteral("Password"), QRectF(0, 200, 300, 60));
    field->setObjectName(QStringLiteral("field"));
    window.addSubview(field);
    // The field names the widget that speaks for it. Its events and texts are checked under the
    // name "editor".
    QWidget* editor = field->accessibilitySpeaker();
    ASSERT_TRUE(editor);
    editor->setObjectName(QStringLiteral("editor"));
    field->setSecureTextEntry(true);
    field->setText(QStringLiteral("secret"));
    struct Step {
        const char* name;
        std::function<void()> change;
        QString object;
        QAccessible::Text heardText;
        bool announced;
        QString heard;
    };
    // Each step names a change, the object and text expected to change, and whether an event is
    // expected. For example, "online again" repeats setOnline(true) and expects no NameChanged,
    // while the name stays "Sam, online".
    const Step steps[] = {
        {"the tile's member comes online", [&] { tile->setOnline(true); }, "tile", QAccessible::Name, true,
         "Sam, online"},
        {"online again", [&] { tile->setOnline(true); }, "tile", QAccessible::Name, false, "Sam, online"},
        {"the tile's member is a favourite", [&] { tile->setFavorite(true); }, "tile", QAccessible::Name,
         true, "Sam, online, favorite"},
        {"the field shows an error", [&] { field->showErrorMessage(QStringLiteral("Too short")); }, "editor",
         QAccessible::Description, true, "Too short"},
        {"the field is typed in again", [&] { field->setText(QStringLiteral("secret2")); }, "editor",
         QAccessible::Description, true, ""},
        {"and again", [&] { field->setText(QStringLiteral("secret3")); }, "editor", QAccessible::Name, false,
         "Password"},
    };
    // For each step, recording is cleared and the change is made. A NameChanged or
    // DescriptionChanged event for the object must be heard exactly when announced is set, and the
    // composed text must then equal heard.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        heardEvents().clear();
        step.change();
        const QString event = step.heardText == QAccessible::Name ? QStringLiteral("NameChanged ")
                                                                  : QStringLiteral("DescriptionChanged ");
        EXPECT_EQ(heardEvents().contains(event + step.object), step.announced)
            << heardEvents().join(QStringLiteral(", ")).toStdString();
        // Only "tile" maps to the tile; every other step reads the field's speaking widget.
        QObject* object = step.object == QLatin1String("tile") ? static_cast<QObject*>(tile) : editor;
        EXPECT_EQ(QAccessible::queryAccessibleInterface(object)->text(step.heardText), step.heard);
    }
    QAccessible::installUpdateHandler(previous);
    heardEvents().clear();
}

// The refresh control sits inside a scroll view. It starts as an idle button named "Refresh".
TEST(ComposedAccessibility, ThePullToRefreshIsAButtonWhosePressRefreshesOnce) {
    ASSERT_TRUE(test::activateAccessibility());
    ui::Window window(nullptr);
    window.resize(375, 667);
    auto* scroll = new ui::ScrollView();
    scroll->setFrame(QRectF(0, 0, 375, 600));
    window.addSubview(scroll);
    auto* refresh = new ui::RefreshControl();
    scroll->addSubview(refresh);
    window.show();
    int refreshes = 0;
    refresh->addTarget(ui::Control::ValueChanged, [&](ui::Control&) { ++refreshes; });
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(refresh);
    EXPECT_EQ(face->role(), QAccessible::PushButton);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Refresh"));
    EXPECT_FALSE(face->state().busy);
    // Two presses in a row should give one ValueChanged, after which the control is refreshing and
    // reports itself busy.
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(refreshes, 1) << "a second Press while refreshing does nothing";
    EXPECT_TRUE(refresh->isRefreshing());
    EXPECT_TRUE(face->state().busy);
    // Refreshing is ended so the control is left idle when the test finishes.
    refresh->endRefreshing();
}

}  // namespace
}  // namespace tovrin
