/*
 * Exercises the settings screen as a signed-in member reaches it through the router. The fixture
 * binds recording doubles for banners, deferred blocks, web views and the navigation shell into
 * the injector, then launches member 7 with a scripted profile answer. Each test calls open() to
 * push the screen and wait for its profile fetch. Tests then tap rows, sheets and the switch, and
 * check the server's recorded requests, banner texts and styles, the navigation stack and stored
 * preferences. Held responses let tests go back, confirm again or push a second screen while a
 * request is still in flight.
 */
#include "Settings/Screens/SettingsViewController.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "Authentication/AuthStorage.h"
#include "Authentication/Screens/LoginViewController.h"
#include "Authentication/SessionGeneration.h"
#include "Authentication/SessionTestWorld.h"
#include "Authentication/UserSession.h"
#include "Blocked/BlockedUserManager.h"
#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "Categories/UI/NavigationController+Styles.h"
#include "Categories/UI/ViewController+ModalActivityView.h"
#include "DebugMode/Screens/SetDebugLocationViewController.h"
#include "Helpers/DeferredBlockExecutor.h"
#include "Navigation/Router.h"
#include "Preferences/LocalPreferences.h"
#include "Profile/ProfileService.h"
#include "StatusMessages/StatusMessageQueue.h"
#include "UserInterface/WebViewController.h"
#include "fixtures/navigation/NavigationTestDoubles.h"
#include "fixtures/status/RecordingStatusMessages.h"
#include "fixtures/ui/RecordingWebView.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/NavigationBar.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/NavigationItem.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Window.h"
#include "support/ManualDeferredBlockExecutor.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin {
namespace {

using test::ScriptedResponse;
using test::SessionTestWorld;

// The own profile as the service sends it, every attribute set.
QJsonObject settingsOwnProfile(bool showDistance) {
    // Has fourteen keys. The distance-save test expects thirteen of them back in the save body.
    return {{"profileId", "7"},
            {"displayName", "Ann"},
            {"age", 31},
            {"aboutMe", "Hiking and old films."},
            {"showAge", true},
            {"showDistance", showDistance},
            {"height", 180},
            {"weight", 75000},
            {"bodyType", 2},
            {"ethnicity", 7},
            {"relationshipStatus", 1},
            {"lookingFor", QJsonArray{2, 4}},
            {"tovrinTribes", QJsonArray{5}},
            {"socialNetworks", QJsonObject{{"twitter", QJsonObject{{"userId", "ann_t"}}}}}};
}

// Wraps one profile in a "profiles" array and answers 200 with compact JSON.
ScriptedResponse settingsProfileAnswer(const QJsonObject& profile) {
    return ScriptedResponse::json(
        200, QJsonDocument(QJsonObject{{"profiles", QJsonArray{profile}}}).toJson(QJsonDocument::Compact));
}

// The member signed in on the main screen, the settings screen pushed by the router: the screens,
// the banner, the deferred confirmations and the web pages are the test's to look at.
class SettingsScreenTest : public testing::Test {
protected:
    // Every binding comes before launchSignedIn and before the router is fetched, so the screens
    // the router builds later get the recording doubles.
    SettingsScreenTest() {
        world.injector.bindInstance(world.notificationCenter);
        world.injector.bindInstance(queue);
        world.injector.bindInstance<DeferredBlockExecutor>(deferred);
        // Copies the container's info dictionary, adds the help-center key and binds the copy in
        // its place. Anything that later asks the container for a Bundle sees that key.
        QVariantMap info = world.injector.get<Bundle>()->infoDictionary();
        info.insert(HelpCenterURLInfoDictKey, QStringLiteral("https://help.tovrin.test/somewhere?x=1"));
        world.injector.bindInstance(std::make_shared<Bundle>(info));
        doubles.bind(world.injector);
        // Routed before sign-in, so the first profile fetch already has an answer.
        world.route("GET /v3/profiles/7", settingsProfileAnswer(settingsOwnProfile(false)));
        session = world.launchSignedIn("7");
        router = world.injector.get<Router>();
        // The router gets the navigation controller before the window shows it. showInitialScreen
        // then puts the main screen at the root, which is the screen the Back test returns to.
        router->setupWithNavigationController(navigation);
        window.setRootViewController(navigation);
        window.show();
        router->showInitialScreen();
    }
    // The router outlives the test in the container: it lets go of the member's screens, and with
    // them of the member's store.
    ~SettingsScreenTest() override {
        // Dismisses any presented sheet first, then empties the stack. Posted deferred deletes are
        // flushed last, so objects released with deleteLater go before the world does.
        navigation->dismissViewController(false);
        navigation->setViewControllers({}, false);
        world.settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The settings screen on top, its profile fetch answered.
    void open() {
        // Counts fetches beforehand, so a second open waits for its own new fetch and not for the
        // one from an earlier opening.
        const qsizetype fetched = profileFetches();
        router->showSettingsScreen();
        settle();
        // Fails the test if the router put anything other than a settings screen on top.
        screen = std::dynamic_pointer_cast<SettingsViewController>(navigation->topViewController());
        ASSERT_TRUE(screen);
        ASSERT_TRUE(test::runUntil([&] { return profileFetches() > fetched; }));
        world.settle();
        settle();
    }
    void settle() {
        test::drainAnimations();
        test::drainMainQueue();
        window.layoutIfNeeded();
    }
    // Scrolled into sight, as a member reaches a row.
    void scrollToRow(ui::TableViewCell* cell) {
        ui::TableView* table = screen->tableView();
        for (int section = 0; section < table->numberOfSections(); ++section) {
            for (int row = 0; row < table->numberOfRowsInSection(section); ++row) {
                const ui::IndexPath path{section, row};
                table->scrollToRow(path, ui::CollectionView::ScrollPosition::CenteredVertically, false);
                window.layoutIfNeeded();
                if (table->cellForRowAtIndexPath(path) == cell) return;
            }
        }
        ADD_FAILURE() << "no row shows that cell";
    }
    void tapRow(ui::TableViewCell* cell) {
        scrollToRow(cell);
        // Taps 40 points in from the cell's left edge, at half its height, after scrolling it into
        // sight.
        test::tap(cell, QPointF(40, cell->frame().height() / 2));
        settle();
    }
    void tapButton(const QString& title) {
        // Looks the title up only inside the presented sheet's view, so a row with the same text
        // underneath is never hit.
        test::tap(test::findView(sheet()->view(), title));
        settle();
    }
    std::shared_ptr<ui::AlertController> sheet() const {
        // Presented over the whole navigation, as the screen's top container.
        return std::dynamic_pointer_cast<ui::AlertController>(navigation->presentedViewController());
    }
    // Keeps the actions' order, so the expected lists also check the order of the buttons.
    static QStringList titlesOf(const ui::AlertController& alert) {
        QStringList titles;
        for (const auto& action : alert.actions()) titles << action->title();
        return titles;
    }
    // The modal activity view is stored as an associated object under MODALACTIVITYVIEWKEY. A
    // present, non-empty value means the overlay covers the screen.
    bool hasOverlay() const {
        const std::any* overlay = screen->associatedObject(MODALACTIVITYVIEWKEY);
        return overlay && overlay->has_value();
    }
    // Counts every recorded fetch of profile 7 since the world started, including the one from the
    // first opening.
    qsizetype profileFetches() const { return world.requestsTo("GET /v3/profiles/7").size(); }
    QList<test::RecordedRequest> saves() const { return world.requestsTo("PUT /v3/me/profile"); }

    ui::ImmediateAnimations immediate;
    SessionTestWorld world;
    test::RouterTestDoubles doubles;
    std::shared_ptr<test::RecordingStatusMessages> banner = std::make_shared<test::RecordingStatusMessages>();
    // Session-aware, as the application's.
    std::shared_ptr<StatusMessageQueue> queue =
        std::make_shared<StatusMessageQueue>(banner, world.injector.get<SessionGeneration>());
    std::shared_ptr<test::ManualDeferredBlockExecutor> deferred =
        std::make_shared<test::ManualDeferredBlockExecutor>();
    // Collects every URL a recording web view loads, in order.
    std::shared_ptr<QList<QUrl>> pages = test::bindRecordingWebViews(world.injector);
    std::shared_ptr<UserSession> session;
    std::shared_ptr<Router> router;
    // Built at member initialisation, before the window that shows it.
    std::shared_ptr<ui::NavigationController> navigation = tvr_accountNavigationController();
    ui::Window window{world.application, world.notificationCenter};
    std::shared_ptr<SettingsViewController> screen;
};

// Checks the state after open: nothing stored for the unit system reads as "Imperial (U.S.)", the
// profile's false setting leaves the switch off, and there is a left bar item but no right one.
// Back then returns to the root tab screen.
TEST_F(SettingsScreenTest, ShowsTheAddressTheSettingAndTheVersionBelowTheShellsBar) {
    open();
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    EXPECT_EQ(screen->title(), "Settings");
    EXPECT_EQ(screen->emailTextLabel()->text(), "ann@example.com");
    EXPECT_EQ(screen->changeEmailCell()->accessibilityLabel(), "Email");
    EXPECT_EQ(screen->changeEmailCell()->accessibilityValue(), "ann@example.com");
    EXPECT_FALSE(screen->showDistanceSwitch()->isOn());
    EXPECT_EQ(screen->showDistanceSwitch()->accessibilityLabel(), "Show distance")
        << "its state, not its name, says off";
    EXPECT_EQ(screen->unitSystemLabel()->text(), "Imperial (U.S.)");
    // The expected text is built from the main bundle's short version and build keys, so it
    // follows whatever the bundle holds.
    EXPECT_EQ(screen->versionLabel()->text(),
              "Version " +
                  Bundle::main()->objectForInfoDictionaryKey("CFBundleShortVersionString").toString() +
                  " Build " + Bundle::main()->objectForInfoDictionaryKey("CFBundleVersion").toString());
    EXPECT_FALSE(screen->navigationItem().rightBarButtonItem());
    ASSERT_TRUE(screen->navigationItem().leftBarButtonItem());
    EXPECT_EQ(navigation->navigationBar()->tintColor(), QColor(Qt::white));
    test::saveScreenshot(&window, "settings");

    test::tap(test::findViewByLabel(&window, "Back"));
    settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<RootTabBarViewController>(navigation->topViewController()));
}

// The narrowest phone, set before the fixture makes its window.
struct NarrowestPhoneFirst {
    test::NarrowestPhone narrowest;
};

// Base classes are constructed in the order listed, so the narrow phone size is set before
// SettingsScreenTest creates its window.
class NarrowSettingsScreenTest : private NarrowestPhoneFirst, public SettingsScreenTest {};

TEST_F(NarrowSettingsScreenTest, TheNarrowestPhoneShowsEveryRowWhole) {
    // A seeded member's address, the longest the sandbox gives.
    world.injector.get<AuthStorage>()->storeLoginCredentials(
        LoginCredentials("member100005@tovrin.test", "secret"));
    open();
    ui::Label* email = screen->emailTextLabel();
    EXPECT_EQ(email->text(), "member100005@tovrin.test");
    // The label's natural width must fit its frame, and the title's right edge must not pass the
    // label's left edge.
    EXPECT_LE(email->intrinsicContentSize().width(), email->frame().width()) << "the address is cut";
    EXPECT_LE(screen->changeEmailCell()->textLabel()->frame().right(), email->frame().left())
        << "the title runs under the address";
    test::saveScreenshot(&window, "settings-320");
    // Scrolls to section 4, row 1 at the bottom and expects the version cell to be visible there.
    screen->tableView()->scrollToRow({4, 1}, ui::CollectionView::ScrollPosition::Bottom, false);
    settle();
    test::saveScreenshot(&window, "settings-320-bottom");
    EXPECT_TRUE(screen->versionCell()->isVisible());
}

struct SettingsRowCase {
    const char* name;
    // A pointer to the screen's const getter for the row's cell, called on the opened screen.
    ui::TableViewCell* (SettingsViewController::*cell)() const;
    const char* pushedTitle;  // empty: nothing pushed
    const char* page;         // the address loaded; empty for a screen of its own
};

class SettingsRowTest : public SettingsScreenTest, public testing::WithParamInterface<SettingsRowCase> {};

TEST_P(SettingsRowTest, EachRowLeadsToItsScreen) {
    const SettingsRowCase& c = GetParam();
    open();
    tapRow((*screen.*c.cell)());
    // The tap must leave no row selected.
    EXPECT_FALSE(screen->tableView()->indexPathForSelectedRow());
    const auto top = navigation->topViewController();
    // An empty pushedTitle marks the Version row: the tap pushes nothing, keeps the session and
    // loads no page.
    if (!*c.pushedTitle) {
        EXPECT_EQ(top, screen);
        EXPECT_TRUE(session->isSessionActive());
        EXPECT_TRUE(pages->isEmpty());
        return;
    }
    ASSERT_NE(top, screen);
    // Three controllers: the root, the settings screen and the pushed one.
    EXPECT_EQ(navigation->viewControllers().size(), 3u);
    EXPECT_EQ(top->title(), c.pushedTitle);
    // A case with a page expects a web view that loaded exactly that one address. Otherwise the
    // pushed screen must be the email or password screen, with this settings screen as its
    // delegate.
    if (*c.page) {
        ASSERT_TRUE(std::dynamic_pointer_cast<WebViewController>(top));
        EXPECT_EQ(*pages, QList<QUrl>{QUrl(c.page)});
        // "< Settings" in the app's face, as the bar's title.
        ui::Button* back = navigation->navigationBar()->backButton();
        ASSERT_TRUE(back);
        EXPECT_EQ(back->titleLabel()->font().family(), tovrinFont("DINOT", 16).family());
        test::saveScreenshot(&window, QStringLiteral("settings-page-") + c.name);
    } else if (auto email = std::dynamic_pointer_cast<UpdateEmailViewController>(top)) {
        EXPECT_EQ(email->delegate(), screen);
    } else {
        const auto password = std::dynamic_pointer_cast<PasswordViewController>(top);
        ASSERT_TRUE(password);
        EXPECT_EQ(password->delegate(), screen);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SettingsRowTest,
    testing::Values(SettingsRowCase{"Email", &SettingsViewController::changeEmailCell, "Email", ""},
                    SettingsRowCase{"Password", &SettingsViewController::changePasswordCell, "Password", ""},
                    SettingsRowCase{"Support", &SettingsViewController::supportCell, "Tovrin Support",
                                    "https://help.tovrin.test/hc/en-us"},
                    SettingsRowCase{"ProfileGuidelines", &SettingsViewController::profileGuidelinesCell,
                                    "Profile Guidelines", "qrc:/profileGuidelines.html"},
                    SettingsRowCase{"TermsOfService", &SettingsViewController::termsOfServiceCell,
                                    "Terms of Service", "qrc:/termsOfService.html"},
                    SettingsRowCase{"PrivacyPolicy", &SettingsViewController::privacyPolicyCell,
                                    "Privacy Policy", "qrc:/privacyPolicy.html"},
                    SettingsRowCase{"Version", &SettingsViewController::versionCell, "", ""}),
    [](const testing::TestParamInfo<SettingsRowCase>& info) { return std::string(info.param.name); });

struct SettingsUnitCase {
    const char* choice;
    std::optional<quint64> stored;  // none: nothing written
    const char* label;
};

// Each round removes the stored key before tapping, so isValid afterwards shows whether that tap
// itself wrote one. "Cancel" writes nothing, and the label keeps the previous round's "Imperial
// (U.S.)".
TEST_F(SettingsScreenTest, TheUnitSheetStoresTheChoiceAtOnce) {
    const std::vector<SettingsUnitCase> cases{{"Metric", 1, "Metric"},
                                              {"Imperial (U.S.)", 0, "Imperial (U.S.)"},
                                              {"Cancel", std::nullopt, "Imperial (U.S.)"}};
    const auto defaults = world.injector.get<UserDefaults>();
    // Metric is stored before open. The first round removes it, so every choice below is checked
    // against an empty key.
    defaults->setInteger(1, LocalPreferences::LocalPreferencesUnitSystem);
    open();
    bool first = true;
    for (const SettingsUnitCase& c : cases) {
        SCOPED_TRACE(c.choice);
        defaults->removeObjectForKey(LocalPreferences::LocalPreferencesUnitSystem);
        tapRow(screen->unitSystemCell());
        ASSERT_TRUE(sheet());
        EXPECT_EQ(sheet()->preferredStyle(), ui::AlertController::Style::ActionSheet);
        EXPECT_EQ(sheet()->title(), "Unit System");
        EXPECT_EQ(sheet()->message(), "Select your preferred unit system");
        EXPECT_EQ(titlesOf(*sheet()), (QStringList{"Imperial (U.S.)", "Metric", "Cancel"}));
        EXPECT_EQ(sheet()->view()->tintColor(), defaultBlueColor());
        if (first) test::saveScreenshot(&window, "settings-unit-sheet");
        first = false;
        tapButton(c.choice);
        EXPECT_FALSE(navigation->presentedViewController());
        EXPECT_EQ(defaults->objectForKey(LocalPreferences::LocalPreferencesUnitSystem).isValid(),
                  c.stored.has_value());
        if (c.stored) {
            EXPECT_EQ(world.injector.get<LocalPreferences>()->unitSystem(), *c.stored);
        }
        EXPECT_EQ(screen->unitSystemLabel()->text(), c.label);
    }
}

// Only 1 reads as Metric. 0 and an unknown 7 both read as Imperial.
TEST(SettingsUnitTextTest, EveryStoredValueButMetricReadsAsImperial) {
    EXPECT_EQ(SettingsViewController::textForUnitSystem(0), "Imperial (U.S.)");
    EXPECT_EQ(SettingsViewController::textForUnitSystem(1), "Metric");
    EXPECT_EQ(SettingsViewController::textForUnitSystem(7), "Imperial (U.S.)");
}

struct SettingsFailureCase {
    const char* name;
    // A non-zero code is sent as a 400 error answer. Zero drops the connection and sets
    // reachability to offline, which produces the "No internet connection" texts.
    int wireCode;  // 0: the connection drops while offline
    const char* unblockText;
    const char* deleteText;
};

const std::vector<SettingsFailureCase> failures{
    {"other", 99, "Unable to unblock all", "Unable to delete profile"},
    {"offline", 0, "No internet connection — unable to unblock all",
     "No internet connection — unable to delete profile"},
};

// The held success answer keeps the request in flight. While it waits the overlay must be up, and
// it must be gone once the information banner shows.
TEST_F(SettingsScreenTest, UnblockAllCoversTheScreenWhileItRunsAndReportsHowItEnded) {
    open();
    world.route("DELETE /v3/me/blocks", ScriptedResponse::held(ScriptedResponse::json(200, "{}")));
    tapRow(screen->unblockAllCell());
    ASSERT_TRUE(sheet());
    EXPECT_EQ(sheet()->title(), "Are you sure you want to unblock everyone you've blocked?");
    EXPECT_EQ(titlesOf(*sheet()), (QStringList{"Unblock All", "Cancel"}));
    test::saveScreenshot(&window, "settings-unblock-sheet");
    tapButton("Unblock All");
    ASSERT_TRUE(test::runUntil([&] { return world.server.heldResponseCount() == 1; }));
    EXPECT_TRUE(hasOverlay());
    world.server.releaseHeldResponses();
    ASSERT_TRUE(test::runUntil([&] { return !banner->texts.isEmpty(); }));
    EXPECT_FALSE(hasOverlay());
    EXPECT_EQ(banner->texts, QStringList{"Unblock successful!"});
    EXPECT_EQ(banner->styles, std::vector<qint64>{StatusMessageStyleInformation});

    for (const SettingsFailureCase& c : failures) {
        SCOPED_TRACE(c.name);
        banner->texts.clear();
        banner->styles.clear();
        // Each failure round restores WiFi at its end, so the next round and the final Cancel
        // check start online.
        world.route("DELETE /v3/me/blocks",
                    c.wireCode ? SessionTestWorld::errorResponse(400, c.wireCode) : ScriptedResponse::drop());
        if (!c.wireCode) world.reachability->setStatus(net::NetworkStatus::NotReachable);
        tapRow(screen->unblockAllCell());
        tapButton("Unblock All");
        ASSERT_TRUE(test::runUntil([&] { return !banner->texts.isEmpty(); }));
        EXPECT_FALSE(hasOverlay());
        EXPECT_EQ(banner->texts, QStringList{c.unblockText});
        EXPECT_EQ(banner->styles, std::vector<qint64>{StatusMessageStyleError});
        world.reachability->setStatus(net::NetworkStatus::ReachableViaWiFi);
    }
    // "Cancel" sends nothing.
    const qsizetype sent = world.requestsTo("DELETE /v3/me/blocks").size();
    tapRow(screen->unblockAllCell());
    tapButton("Cancel");
    world.settle();
    EXPECT_EQ(world.requestsTo("DELETE /v3/me/blocks").size(), sent);
}

// Each failure shows a confirmation alert whose first action is destructive. After the answer
// there is one error banner, the member stays signed in and the settings screen stays on top.
TEST_F(SettingsScreenTest, AFailedDeletionKeepsTheMemberSignedInWithAMessage) {
    open();
    for (const SettingsFailureCase& c : failures) {
        SCOPED_TRACE(c.name);
        banner->texts.clear();
        world.route("DELETE /v3/me/profile",
                    c.wireCode ? SessionTestWorld::errorResponse(400, c.wireCode) : ScriptedResponse::drop());
        if (!c.wireCode) world.reachability->setStatus(net::NetworkStatus::NotReachable);
        tapRow(screen->deleteProfileCell());
        ASSERT_TRUE(sheet());
        EXPECT_EQ(sheet()->preferredStyle(), ui::AlertController::Style::Alert);
        EXPECT_EQ(sheet()->title(), "Delete Profile");
        EXPECT_EQ(sheet()->message(), "Are you sure you want to delete your profile?");
        EXPECT_EQ(titlesOf(*sheet()), (QStringList{"Delete Profile", "Cancel"}));
        EXPECT_EQ(sheet()->actions().front()->style(), ui::AlertAction::Style::Destructive);
        if (!c.wireCode) test::saveScreenshot(&window, "settings-delete-alert");
        test::tap(test::findView(sheet()->view(), "Delete Profile"));
        settle();
        ASSERT_TRUE(test::runUntil([&] { return !banner->texts.isEmpty(); }));
        EXPECT_EQ(banner->texts, QStringList{c.deleteText});
        EXPECT_TRUE(session->isSessionActive());
        EXPECT_EQ(navigation->topViewController(), screen);
        world.reachability->setStatus(net::NetworkStatus::ReachableViaWiFi);
    }
}

// A confirmed deletion sends one request, signs out and leaves only the sign-in screen on the
// stack, without a banner.
TEST_F(SettingsScreenTest, ADeletedProfileSignsOutToTheSignInScreen) {
    open();
    tapRow(screen->deleteProfileCell());
    test::tap(test::findView(sheet()->view(), "Delete Profile"));
    settle();
    ASSERT_TRUE(test::runUntil([&] { return !session->isSessionActive(); }));
    settle();
    EXPECT_EQ(world.requestsTo("DELETE /v3/me/profile").size(), 1);
    ASSERT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<LoginViewController>(navigation->topViewController()));
    EXPECT_TRUE(banner->texts.isEmpty());
}

// A second confirmation while the first deletion is unanswered sends nothing; once that one failed,
// the member may try again.
TEST_F(SettingsScreenTest, OneDeletionAtATimeASecondConfirmationWhileOneRunsSendsNothing) {
    // Two held answers in order: a failure, then a success. The second confirmation, given while
    // the first is unanswered, must not use up the success answer. The count of 1 after the
    // release shows it sent nothing.
    world.route("DELETE /v3/me/profile",
                std::vector{ScriptedResponse::held(SessionTestWorld::errorResponse(400, 99)),
                            ScriptedResponse::held(ScriptedResponse::json(200, "{}"))});
    open();
    const auto confirm = [&] {
        tapRow(screen->deleteProfileCell());
        tapButton("Delete Profile");
    };
    confirm();
    ASSERT_TRUE(test::runUntil([&] { return world.server.heldResponseCount() == 1; }));
    confirm();
    settle();

    world.server.releaseHeldResponses();
    ASSERT_TRUE(test::runUntil([&] { return !banner->texts.isEmpty(); }));
    settle();
    EXPECT_EQ(banner->texts, QStringList{"Unable to delete profile"});
    EXPECT_TRUE(session->isSessionActive());
    EXPECT_EQ(world.requestsTo("DELETE /v3/me/profile").size(), 1);

    // After the failure the guard is released, so this third confirmation sends the second
    // request, gets the success answer and signs out, for 2 requests in total.
    confirm();
    ASSERT_TRUE(test::runUntil([&] { return world.server.heldResponseCount() == 1; }));
    world.server.releaseHeldResponses();
    ASSERT_TRUE(test::runUntil([&] { return !session->isSessionActive(); }));
    EXPECT_EQ(world.requestsTo("DELETE /v3/me/profile").size(), 2);
}

// The guard is the member's, not the screen's: a second settings screen pushed while the first
// one's deletion is unanswered sends no second deletion.
TEST_F(SettingsScreenTest, OneDeletionAtATimeAlsoFromASecondSettingsScreen) {
    // One held success answer. A second request, if one were sent, would also be held and counted.
    world.route("DELETE /v3/me/profile", ScriptedResponse::held(ScriptedResponse::json(200, "{}")));
    open();
    const auto first = screen;
    tapRow(screen->deleteProfileCell());
    tapButton("Delete Profile");
    ASSERT_TRUE(test::runUntil([&] { return world.server.heldResponseCount() == 1; }));

    // Pushed without the world's settling, which would wait for the held deletion.
    router->showSettingsScreen();
    settle();
    screen = std::dynamic_pointer_cast<SettingsViewController>(navigation->topViewController());
    ASSERT_TRUE(screen);
    ASSERT_NE(screen, first);
    tapRow(screen->deleteProfileCell());
    tapButton("Delete Profile");
    settle();

    // A second deletion, sent before or after this release, would be held and counted.
    world.server.releaseHeldResponses();
    ASSERT_TRUE(test::runUntil([&] { return !session->isSessionActive(); }));
    world.settleAll();
    settle();
    // Exactly one deletion and no held answers left prove the second screen's confirmation sent
    // nothing, whether before or after the release.
    EXPECT_EQ(world.requestsTo("DELETE /v3/me/profile").size(), 1);
    EXPECT_EQ(world.server.heldResponseCount(), 0);
    EXPECT_TRUE(banner->texts.isEmpty());
}

// The member goes back while the service is still answering: the outcome is the member's, not the
// screen's. A failure or an unblocking still shows its banner; a deletion still signs out.
TEST_F(SettingsScreenTest, AnAnswerAfterBackStillShowsItsBannerAndADeletionStillSignsOut) {
    struct Case {
        const char* name;
        const char* methodAndPath;
        ScriptedResponse answer;
        const char* banner;  // none: the member is signed out
    };
    const Case cases[] = {
        {"unblocked", "DELETE /v3/me/blocks", ScriptedResponse::json(200, "{}"), "Unblock successful!"},
        {"unblock failed", "DELETE /v3/me/blocks", SessionTestWorld::errorResponse(400, 99),
         "Unable to unblock all"},
        {"deletion failed", "DELETE /v3/me/profile", SessionTestWorld::errorResponse(400, 99),
         "Unable to delete profile"},
        {"deleted", "DELETE /v3/me/profile", ScriptedResponse::json(200, "{}"), nullptr},
    };
    // Each round opens a fresh screen as the signed-in member. The signing-out "deleted" case is
    // last, so the earlier rounds can still reach the settings screen.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        banner->texts.clear();
        open();
        world.route(c.methodAndPath, ScriptedResponse::held(c.answer));
        // Picks the row and button by path: paths ending in "blocks" are the unblock action, the
        // rest are deletion.
        const bool unblocking = QString(c.methodAndPath).endsWith("blocks");
        tapRow(unblocking ? screen->unblockAllCell() : screen->deleteProfileCell());
        tapButton(unblocking ? "Unblock All" : "Delete Profile");
        ASSERT_TRUE(test::runUntil([&] { return world.server.heldResponseCount() == 1; }));
        // Popped and then destroyed before the release, so the answer can only reach the member's
        // state and not the screen.
        navigation->popViewControllerAnimated(true);
        settle();
        const std::weak_ptr<SettingsViewController> left = screen;
        screen.reset();
        ASSERT_TRUE(test::runUntil([&] { return left.expired(); }));

        world.server.releaseHeldResponses();
        if (c.banner) {
            ASSERT_TRUE(test::runUntil([&] { return !banner->texts.isEmpty(); }));
            EXPECT_EQ(banner->texts, QStringList{c.banner});
            EXPECT_TRUE(session->isSessionActive());
            EXPECT_FALSE(std::dynamic_pointer_cast<LoginViewController>(navigation->topViewController()));
        } else {
            ASSERT_TRUE(test::runUntil([&] { return !session->isSessionActive(); }));
            settle();
            ASSERT_EQ(navigation->viewControllers().size(), 1u);
            EXPECT_TRUE(std::dynamic_pointer_cast<LoginViewController>(navigation->topViewController()));
            EXPECT_TRUE(banner->texts.isEmpty());
        }
    }
}

// Events are watched on the default center and sign-out on the world's center, both appending to
// one list. The expected order is the "settings_logged_out" event, then the sign-out. No sheet is
// answered, so the tap alone signs out.
TEST_F(SettingsScreenTest, LogOutReportsItsEventBeforeSigningOutWithoutAsking) {
    test::PostedEvents events;
    QStringList order;
    const NotificationToken event = NotificationCenter::defaultCenter()->addObserver(
        TovrinEventNotification, nullptr, [&](const Notification& n) {
            if (const auto posted = TovrinEvent::fromNotification(n)) order << posted->type();
        });
    const NotificationToken signedOut = world.notificationCenter->addObserver(
        UserDidLogoutNotification, nullptr, [&](const Notification&) { order << "signed out"; });
    open();
    order.clear();
    // The log-out button sits inside its cell, so the cell is scrolled into sight and the button
    // is tapped directly.
    scrollToRow(screen->logoutCell());
    test::tap(screen->logoutButton());
    settle();
    EXPECT_EQ(order, (QStringList{"settings_logged_out", "signed out"}));
    EXPECT_FALSE(session->isSessionActive());
    ASSERT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<LoginViewController>(navigation->topViewController()));
}

// MARK: - Show distance

TEST_F(SettingsScreenTest, TheSwitchShowsTheProfilesSettingAndOffWhenItCannotBeFetched) {
    // The first opening shows the profile's true setting. After a 500 fetch on reopening, the
    // switch reads off and no banner shows, so a failed fetch at open is silent.
    world.route("GET /v3/profiles/7", settingsProfileAnswer(settingsOwnProfile(true)));
    open();
    EXPECT_TRUE(screen->showDistanceSwitch()->isOn());
    EXPECT_EQ(screen->showDistanceSwitch()->accessibilityLabel(), "Show distance");
    router->showPreviousScreen();
    settle();
    world.route("GET /v3/profiles/7", ScriptedResponse::json(500, "{}"));
    open();
    EXPECT_FALSE(screen->showDistanceSwitch()->isOn());
    EXPECT_TRUE(banner->texts.isEmpty());
}

TEST_F(SettingsScreenTest, AFlipSavesTheProfileWithOnlyItsDistanceSettingChanged) {
    open();
    // After open, the flip's own fetch is held, so the test can act while the change is under way.
    world.route("GET /v3/profiles/7",
                ScriptedResponse::held(settingsProfileAnswer(settingsOwnProfile(false))));
    test::tap(screen->showDistanceSwitch());
    settle();
    EXPECT_TRUE(screen->showDistanceSwitch()->isOn());
    EXPECT_EQ(screen->showDistanceSwitch()->accessibilityLabel(), "Show distance");
    // While the change is under way the switch takes no taps.
    EXPECT_FALSE(screen->showDistanceSwitch()->isEnabled());
    ASSERT_TRUE(test::runUntil([&] { return world.server.heldResponseCount() == 1; }));
    test::tap(screen->showDistanceSwitch());
    settle();
    EXPECT_TRUE(screen->showDistanceSwitch()->isOn());
    // Two fetches: the one from open and the one the first flip made. The second tap added none.
    EXPECT_EQ(profileFetches(), 2);
    world.server.releaseHeldResponses();
    ASSERT_TRUE(test::runUntil([&] { return screen->showDistanceSwitch()->isEnabled(); }));
    ASSERT_EQ(saves().size(), 1);
    const QJsonObject sent = QJsonDocument::fromJson(saves().front().body).object();
    const QJsonObject fetched = settingsOwnProfile(false);
    // Every key in the save body must match the fetched profile except showDistance, which goes
    // out as the number 1. Together with the count of 13, this shows one fetched key is left out
    // of the body.
    for (const QString& key : sent.keys()) {
        SCOPED_TRACE(key.toStdString());
        if (key == "showDistance")
            EXPECT_EQ(sent.value(key), QJsonValue(1));
        else
            EXPECT_EQ(sent.value(key), fetched.value(key));
    }
    EXPECT_EQ(sent.keys().size(), 13);
    EXPECT_TRUE(screen->showDistanceSwitch()->isOn());
    EXPECT_TRUE(banner->texts.isEmpty());
}

struct SettingsDistanceFailure {
    const char* name;
    std::optional<ScriptedResponse> fetch;  // none: the connection drops while offline
    ScriptedResponse save;
    bool sent;
    const char* text;
};

// Traced cases: a fetch that answers 500 or drops offline saves nothing. A fetched profile without
// "age" also saves nothing. A fetched profile whose save answers 400 sends one save. Each case
// ends with one error banner and the switch back off and enabled.
TEST_F(SettingsScreenTest, AFailedChangeTurnsTheSwitchBackWithOneMessage) {
    QJsonObject ageless = settingsOwnProfile(false);
    ageless.remove("age");
    const std::vector<SettingsDistanceFailure> cases{
        {"fetch", ScriptedResponse::json(500, "{}"), ScriptedResponse::json(200, "{}"), false,
         "Unable to change distance setting"},
        {"offline", std::nullopt, ScriptedResponse::json(200, "{}"), false,
         "No internet connection — unable to change distance setting"},
        {"save", settingsProfileAnswer(settingsOwnProfile(false)), SessionTestWorld::errorResponse(400, 99),
         true, "Unable to change distance setting"},
        {"no age", settingsProfileAnswer(ageless), ScriptedResponse::json(200, "{}"), false,
         "Unable to change distance setting"},
    };
    open();
    for (const SettingsDistanceFailure& c : cases) {
        SCOPED_TRACE(c.name);
        banner->texts.clear();
        banner->styles.clear();
        const qsizetype savesBefore = saves().size();
        // The fetch and save routes are set anew every round, so each case meets only its own
        // answers.
        world.route("GET /v3/profiles/7", c.fetch ? *c.fetch : ScriptedResponse::drop());
        if (!c.fetch) world.reachability->setStatus(net::NetworkStatus::NotReachable);
        world.route("PUT /v3/me/profile", c.save);
        test::tap(screen->showDistanceSwitch());
        ASSERT_TRUE(test::runUntil([&] { return !banner->texts.isEmpty(); }));
        world.settle();
        settle();
        EXPECT_EQ(banner->texts, QStringList{c.text});
        EXPECT_EQ(banner->styles, std::vector<qint64>{StatusMessageStyleError});
        EXPECT_FALSE(screen->showDistanceSwitch()->isOn());
        EXPECT_TRUE(screen->showDistanceSwitch()->isEnabled());
        EXPECT_EQ(screen->showDistanceSwitch()->accessibilityLabel(), "Show distance")
            << "its state, not its name, says off";
        EXPECT_EQ(saves().size() - savesBefore, c.sent ? 1 : 0);
        world.reachability->setStatus(net::NetworkStatus::ReachableViaWiFi);
    }
}

// MARK: - Debug mode and account changes

TEST_F(SettingsScreenTest, TheDebugMenuIsReadAtViewLoadAndLeadsToTheDebugLocationScreen) {
    // The flag is set after the first screen has loaded, and that screen still has no right item.
    // Only a newly opened screen reads the flag, shows "Debug", and its untitled sheet leads to
    // the debug location screen.
    open();
    world.injector.get<UserDefaults>()->setBool(true, DebugUIUserDefaultsKey);
    EXPECT_FALSE(screen->navigationItem().rightBarButtonItem());
    router->showPreviousScreen();
    settle();
    open();
    ASSERT_TRUE(screen->debugButton());
    EXPECT_EQ(screen->navigationItem().rightBarButtonItem(), screen->debugButton());
    EXPECT_EQ(screen->debugButton()->title(), "Debug");
    test::saveScreenshot(&window, "settings-debug");
    test::tap(test::findViewByLabel(&window, "Debug"));
    settle();
    ASSERT_TRUE(sheet());
    EXPECT_TRUE(sheet()->title().isEmpty());
    EXPECT_TRUE(sheet()->message().isEmpty());
    EXPECT_EQ(titlesOf(*sheet()), (QStringList{"Set Location", "Cancel"}));
    EXPECT_EQ(sheet()->view()->tintColor(), defaultBlueColor());
    test::saveScreenshot(&window, "settings-debug-sheet");
    tapButton("Set Location");
    EXPECT_TRUE(std::dynamic_pointer_cast<SetDebugLocationViewController>(navigation->topViewController()));
}

TEST_F(SettingsScreenTest, AChangedAddressOrPasswordIsConfirmedHalfASecondAfterThePop) {
    open();
    tapRow(screen->changeEmailCell());
    auto email = std::dynamic_pointer_cast<UpdateEmailViewController>(navigation->topViewController());
    ASSERT_TRUE(email);
    // The new address is stored before the delegate call, so the screen's label can show it only
    // by reading storage again.
    world.injector.get<AuthStorage>()->storeLoginCredentials(LoginCredentials("new@example.com", "secret"));
    screen->updateEmailViewControllerDidChangeEmail(*email, queue->currentSession());
    settle();
    EXPECT_EQ(navigation->topViewController(), screen);
    EXPECT_EQ(screen->emailTextLabel()->text(), "new@example.com");
    EXPECT_EQ(screen->changeEmailCell()->accessibilityValue(), "new@example.com");
    EXPECT_TRUE(banner->texts.isEmpty());
    // Nothing shows at once. One block waits with a 0.5-second delay, and running it shows the
    // information banner.
    EXPECT_EQ(deferred->pendingDelays(), std::vector<double>{0.5});
    deferred->runNext();
    EXPECT_EQ(banner->texts, QStringList{"Email changed"});
    EXPECT_EQ(banner->styles, std::vector<qint64>{StatusMessageStyleInformation});

    tapRow(screen->changePasswordCell());
    auto password = std::dynamic_pointer_cast<PasswordViewController>(navigation->topViewController());
    ASSERT_TRUE(password);
    // The password report works the same way: the screen pops back to itself and schedules a
    // second 0.5-second block, which adds "Password changed" after "Email changed".
    screen->passwordViewControllerDidChangePassword(*password, queue->currentSession());
    settle();
    EXPECT_EQ(navigation->topViewController(), screen);
    EXPECT_EQ(deferred->pendingDelays(), std::vector<double>{0.5});
    deferred->runNext();
    EXPECT_EQ(banner->texts, (QStringList{"Email changed", "Password changed"}));
}

// The confirmation is the member's who made the change: signed out before it comes, nobody sees it.
TEST_F(SettingsScreenTest, AConfirmationDueAfterTheMemberSignedOutShowsToNobody) {
    open();
    tapRow(screen->changePasswordCell());
    auto password = std::dynamic_pointer_cast<PasswordViewController>(navigation->topViewController());
    ASSERT_TRUE(password);
    screen->passwordViewControllerDidChangePassword(*password, queue->currentSession());
    settle();
    ASSERT_EQ(deferred->pendingDelays(), std::vector<double>{0.5});
    // Signs out between scheduling and running, so the block runs after the session that made the
    // change has ended.
    session->logout();
    deferred->runNext();
    EXPECT_TRUE(banner->texts.isEmpty()) << banner->texts.join(", ").toStdString();
}

// Two requests yield two distinct screens. Each is wired from the container: the shared session,
// the fixture's queue, deferred executor and notification center, and non-null services.
TEST_F(SettingsScreenTest, EachRequestMakesANewScreenSetUpFromTheContainer) {
    const auto first = world.injector.get<SettingsViewController>();
    const auto second = world.injector.get<SettingsViewController>();
    EXPECT_NE(first, second);
    EXPECT_EQ(first->injector(), &world.injector);
    EXPECT_EQ(first->userSession(), UserSession::sharedSession());
    EXPECT_EQ(first->blockedUserManager(), world.injector.get<BlockedUserManager>());
    EXPECT_EQ(first->statusMessageQueue(), queue);
    EXPECT_EQ(first->deferredBlockExecutor(), deferred);
    EXPECT_EQ(first->notificationCenter(), world.notificationCenter);
    EXPECT_TRUE(first->profileService() && first->localPreferences() && first->authStorage() &&
                first->deleteProfileService());
}

}  // namespace
}  // namespace tovrin
