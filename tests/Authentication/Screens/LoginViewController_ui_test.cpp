/*
 * Drives the sign-in screen in a real window, filling the email and password by taps, typed text,
 * keys or taps on the on-screen keys. It then checks the errors, banners, debug flag and location,
 * the cached own profile and the routing that follow. LoginScreenTest builds a session world,
 * routes GET /v3/profiles/7 to a fixed profile by default, and puts the screen alone in an account
 * navigation controller with its bar hidden. A successful POST to /v3/sessions is followed by the
 * profile fetch, and many tests wait for that request before settling. ResetPageView takes the web
 * view's place, so the reset page's loads can be inspected and finished by hand.
 */
#include "Authentication/Screens/LoginViewController.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "API/TovrinServiceError.h"
#include "Authentication/SessionTestWorld.h"
#include "Cascade/NearbyUserManager.h"
#include "Cascade/Screens/CascadeDataSource.h"
#include "Cascade/UserLocator.h"
#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/NavigationController+Styles.h"
#include "Navigation/Router.h"
#include "Persistence/TovrinPersistence.h"
#include "StatusMessages/StatusMessageQueue.h"
#include "UserInterface/WebViewController.h"
#include "fixtures/navigation/NavigationTestDoubles.h"
#include "fixtures/status/RecordingStatusMessages.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Window.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin {
namespace {

using test::RecordedRequest;
using test::ScriptedResponse;
using test::SessionTestWorld;

// Stands in for the engine, which this test process does not prepare: records the loads and finishes
// them with the page's title when the test says so.
class ResetPageView : public ui::WebView {
public:
    // Loads are only recorded, never fetched, and currentURL reports the last one.
    void loadRequest(const net::URLRequest& request) override { loads << request.URL(); }
    void goBack() override {}
    void goForward() override {}
    void reload() override {}
    bool canGoBack() const override { return false; }
    bool canGoForward() const override { return false; }
    QUrl currentURL() const override { return loads.isEmpty() ? QUrl() : loads.last(); }
    Promise<QVariant> evaluateJavaScript(const QString&) override {
        // Always answers with a page title, so a test can check that the title is still not taken
        // up.
        return Promise<QVariant>::resolved(QStringLiteral("Reset your password"));
    }
    // Lets the test fire the did-finish callback at a moment of its choosing.
    void finishLoad() { tellDidFinishLoad(); }
    QList<QUrl> loads;
};

ScriptedResponse ownProfileAnswer(const QString& profileID) {
    // A 200 answer whose profiles array holds one profile with the given id, named "Own" and aged
    // 30.
    const QJsonObject profile{{"profileId", profileID}, {"displayName", "Own"}, {"age", 30}};
    return ScriptedResponse::json(200,
                                  QJsonDocument(QJsonObject{{"profiles", QJsonArray{profile}}}).toJson());
}

class LoginScreenTest : public testing::Test {
protected:
    LoginScreenTest() {
        world.injector.bindInstance(world.notificationCenter);
        world.injector.bindInstance(queue);
        doubles.bind(world.injector);
        world.launch();
        // The default profile answer; tests that need a different one route the request again.
        world.route("GET /v3/profiles/7", ownProfileAnswer("7"));
        // The screen is taken from the injector before the navigation controller exists, and it is
        // then set as that controller's only screen.
        screen = world.injector.get<LoginViewController>();
        navigation = tvr_accountNavigationController();
        world.injector.get<Router>()->setupWithNavigationController(navigation);
        navigation->setViewControllers({screen}, false);
        // As the router shows this screen.
        navigation->setNavigationBarHidden(true, false);
        window.setRootViewController(navigation);
        window.show();
        test::drainAnimations();
        screen->view()->layoutIfNeeded();
    }
    ~LoginScreenTest() override { world.settle(); }

    void fill(const QString& email, const QString& password) {
        for (auto [field, text] :
             {std::pair{screen->emailTextField(), email}, {screen->passwordTextField(), password}}) {
            test::tap(field);
            if (!text.isEmpty()) test::typeText(text);
        }
    }
    void tapLogin() {
        test::tap(screen->loginButton());
        test::drainMainQueue();
    }
    QString sentEmail() const {
        const auto sent = world.requestsTo("POST /v3/sessions");
        if (sent.isEmpty()) return QStringLiteral("<none>");
        return QJsonDocument::fromJson(sent.last().body).object().value("email").toString();
    }
    // Reads the stored debug flag from user defaults on each call.
    bool debugUI() { return world.injector.get<UserDefaults>()->boolForKey(DebugUIUserDefaultsKey); }
    // Readiness is judged by the golden-rod background alone.
    bool looksReady() const { return screen->loginButton()->backgroundColor() == tovrinGoldenRodColor(); }

    test::NarrowestPhone narrowest;
    ui::ImmediateAnimations immediate;
    test::RouterTestDoubles doubles;
    SessionTestWorld world;
    std::shared_ptr<test::RecordingStatusMessages> messages =
        std::make_shared<test::RecordingStatusMessages>();
    std::shared_ptr<StatusMessageQueue> queue = std::make_shared<StatusMessageQueue>(messages);
    // Declared after world, whose application and notification center it takes.
    ui::Window window{world.application, world.notificationCenter};
    std::shared_ptr<LoginViewController> screen;
    std::shared_ptr<ui::NavigationController> navigation;
};

TEST_F(LoginScreenTest, EmptyFormShowsBothErrorsAndSendsNothing) {
    // The clock over the dark screen is light, though the navigation controller's bar is hidden.
    EXPECT_EQ(window.statusBarStyle(), ui::StatusBarStyle::LightContent);
    test::saveScreenshot(&window, "login-empty");
    EXPECT_FALSE(screen->emailTextField()->isSecureTextEntry());
    EXPECT_TRUE(screen->passwordTextField()->isSecureTextEntry());
    tapLogin();
    EXPECT_TRUE(screen->emailTextField()->showsError());
    EXPECT_TRUE(screen->passwordTextField()->showsError());
    EXPECT_EQ(screen->emailTextField()->metaLabel()->text(), "Email address is missing");
    EXPECT_EQ(screen->passwordTextField()->metaLabel()->text(), "Password is missing");
    // An empty form never reaches the service and shows no banner.
    EXPECT_TRUE(world.requestsTo("POST /v3/sessions").isEmpty());
    EXPECT_TRUE(messages->texts.isEmpty());
    test::saveScreenshot(&window, "login-field-errors");
}

TEST_F(LoginScreenTest, ButtonLooksReadyFromTheSixthPasswordCharacterYetAlwaysSends) {
    world.route("POST /v3/sessions",
                SessionTestWorld::errorResponse(401, TovrinServiceErrorInvalidCredentials));
    // With five password characters the button keeps its not-ready look and its off-white title.
    fill("member@example.com", "abc12");
    EXPECT_FALSE(looksReady());
    EXPECT_EQ(screen->loginButton()->titleColorForState(ui::Control::Normal), tovrinOffWhiteColor());
    test::saveScreenshot(&window, "login-keyboard-up");
    // The sixth character switches the look on, and Backspace back to five switches it off.
    test::typeText("3");
    EXPECT_TRUE(looksReady());
    test::pressKey(Qt::Key_Backspace);
    EXPECT_FALSE(looksReady());
    // The tap is made with a five-character password, and the request is still sent.
    tapLogin();
    ASSERT_TRUE(world.waitForRequests(1));
    EXPECT_EQ(sentEmail(), "member@example.com");
}

// A typed email, the email expected in the request, and whether debug mode follows.
struct TraceCase {
    const char* name;
    const char* typed;
    const char* sent;
    bool debug;
};

class LoginTraceTest : public LoginScreenTest, public testing::WithParamInterface<TraceCase> {};

TEST_P(LoginTraceTest, PrefixCountsOnlyExactlyAtTheStart) {
    const TraceCase& c = GetParam();
    // The flag starts as the opposite of what is expected, which proves that sign-in writes it
    // rather than leaving it as it was.
    world.injector.get<UserDefaults>()->setBool(!c.debug, DebugUIUserDefaultsKey);
    world.route("POST /v3/sessions", SessionTestWorld::sessionResponse("7", "token-1"));
    fill(c.typed, "secret1");
    tapLogin();
    // The profile request follows a successful sign-in, so waiting for it means the session answer
    // has been handled.
    ASSERT_TRUE(test::runUntil([&] { return !world.requestsTo("GET /v3/profiles/7").isEmpty(); }));
    world.settle();
    EXPECT_EQ(sentEmail(), c.sent);
    EXPECT_EQ(debugUI(), c.debug);
    EXPECT_EQ(world.injector.get<UserLocator>()->debugUserLocation().has_value(), c.debug);
    // The field keeps what was typed; only the sent email loses the prefix.
    EXPECT_EQ(screen->emailTextField()->text(), c.typed);
}

// "trace=" counts only in lower case and only at the very start. There it is stripped from the
// sent email, leaving "" when nothing follows, and debug is turned on; in another case or after a
// leading space, the text is sent as typed.
INSTANTIATE_TEST_SUITE_P(
    Emails, LoginTraceTest,
    testing::Values(TraceCase{"Plain", "a@example.com", "a@example.com", false},
                    TraceCase{"Prefixed", "trace=a@example.com", "a@example.com", true},
                    TraceCase{"PrefixAlone", "trace=", "", true},
                    TraceCase{"OtherCase", "TRACE=a@example.com", "TRACE=a@example.com", false},
                    TraceCase{"LeadingBlank", " trace=a@example.com", " trace=a@example.com", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginScreenTest, PrefixSetsTheDebugLocationEvenWhenThePasswordIsMissing) {
    // With an empty password, the form stops before any request is made.
    fill("trace=a@example.com", "");
    tapLogin();
    // The debug location is set as soon as the prefix is seen, before the missing password stops
    // the form.
    const auto location = world.injector.get<UserLocator>()->debugUserLocation();
    ASSERT_TRUE(location.has_value());
    EXPECT_DOUBLE_EQ(location->coordinate.latitude, 34.098212);
    EXPECT_DOUBLE_EQ(location->coordinate.longitude, -118.337105);
    EXPECT_TRUE(world.requestsTo("POST /v3/sessions").isEmpty());
}

TEST_F(LoginScreenTest, ALaterSignInWithoutThePrefixTurnsDebugOffAndKeepsTheLocation) {
    fill("trace=a@example.com", "");
    tapLogin();
    const auto location = world.injector.get<UserLocator>()->debugUserLocation();
    ASSERT_TRUE(location.has_value());
    // Debug is switched on by hand, to show that a plain sign-in turns it off.
    world.injector.get<UserDefaults>()->setBool(true, DebugUIUserDefaultsKey);

    world.route("POST /v3/sessions", SessionTestWorld::sessionResponse("7", "token-1"));
    test::tap(screen->emailTextField());
    // Ctrl+A selects the old text, so the typed address replaces it.
    test::pressKey(Qt::Key_A, Qt::ControlModifier);
    test::typeText("a@example.com");
    ASSERT_EQ(screen->emailTextField()->text(), "a@example.com");
    test::tap(screen->passwordTextField());
    test::typeText("secret1");
    tapLogin();
    ASSERT_TRUE(test::runUntil([&] { return !world.requestsTo("GET /v3/profiles/7").isEmpty(); }));
    world.settle();
    EXPECT_EQ(sentEmail(), "a@example.com");
    EXPECT_FALSE(debugUI());
    const auto kept = world.injector.get<UserLocator>()->debugUserLocation();
    ASSERT_TRUE(kept.has_value());
    // The coordinates are unchanged: a sign-in without the prefix clears the flag but keeps the
    // location.
    EXPECT_EQ(kept->coordinate.latitude, location->coordinate.latitude);
    EXPECT_EQ(kept->coordinate.longitude, location->coordinate.longitude);
}

struct FailureCase {
    const char* name;
    int wireCode;        // the service's own code in the answer; 0: the connection drops while offline
    const char* banner;  // empty: none
};

class LoginFailureTest : public LoginScreenTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(LoginFailureTest, ReportsOneErrorBannerByCode) {
    const FailureCase& c = GetParam();
    // A nonzero code is answered as a 400 error carrying that code; zero takes the network offline
    // and drops the connection.
    if (c.wireCode) {
        world.route("POST /v3/sessions", SessionTestWorld::errorResponse(400, c.wireCode));
    } else {
        world.reachability->setStatus(net::NetworkStatus::NotReachable);
        world.route("POST /v3/sessions", ScriptedResponse::drop());
    }
    fill("a@example.com", "secret1");
    tapLogin();
    ASSERT_TRUE(world.waitForRequests(1));
    world.settle();
    if (*c.banner) {
        EXPECT_EQ(messages->texts, QStringList{c.banner});
        // Exactly one banner is shown, in the error style.
        EXPECT_EQ(messages->styles, std::vector<qint64>{StatusMessageStyleError});
    } else {
        EXPECT_TRUE(messages->texts.isEmpty());
    }
    // After any failure the screen stays on top and keeps the typed email.
    EXPECT_EQ(navigation->topViewController(), screen);
    EXPECT_EQ(screen->emailTextField()->text(), "a@example.com");
}

// Code 4 is reported as a wrong email or password and 99 as a plain failure; the offline case has
// its own wording, and code 27 shows no banner.
INSTANTIATE_TEST_SUITE_P(Codes, LoginFailureTest,
                         testing::Values(FailureCase{"InvalidCredentials", 4, "Email/Password is incorrect"},
                                         FailureCase{"Other", 99, "Unable to login"},
                                         FailureCase{"Offline", 0,
                                                     "No internet connection — unable to login"},
                                         FailureCase{"Banned", 27, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginScreenTest, SuccessStoresTheOwnUserWithoutReporting) {
    world.route("POST /v3/sessions", SessionTestWorld::sessionResponse("7", "token-1"));
    fill("a@example.com", "secret1");
    tapLogin();
    ASSERT_TRUE(test::runUntil([&] { return !world.requestsTo("GET /v3/profiles/7").isEmpty(); }));
    world.settle();
    EXPECT_FALSE(debugUI());
    // The own user is looked up through the nearby-user manager by its profile id.
    const auto user = world.injector.get<NearbyUserManager>()->retrieveNearbyUserForProfileID("7");
    ASSERT_TRUE(test::waitFor(user));
    // The promise must be fulfilled with a user, not merely settled.
    ASSERT_TRUE(user.isFulfilled() && *user.value());
    EXPECT_EQ((*user.value())->displayName(), "Own");
    // The grid's own tile: an online copy of the member, alone before the first page.
    const auto grid = world.injector.get<CascadeDataSource>();
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid->currentNearbyUser(), nullptr);
    EXPECT_EQ(grid->currentNearbyUser()->profileID(), "7");
    EXPECT_EQ(grid->currentNearbyUser()->displayName(), "Own");
    EXPECT_TRUE(grid->currentNearbyUser()->isOnline());
    // Before any page loads, the grid holds only the own tile, and that tile is the same object as
    // its current user.
    ASSERT_EQ(grid->nearbyUsers().size(), 1u);
    EXPECT_EQ(grid->nearbyUsers().front(), grid->currentNearbyUser());
    EXPECT_TRUE(messages->texts.isEmpty());
    ASSERT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<RootTabBarViewController>(navigation->topViewController()));
}

TEST_F(LoginScreenTest, SuccessWritesTheDebugFlagBeforeFetchingTheOwnProfile) {
    // Debug starts on, so the value seen during the fetch shows whether the flag had already been
    // written.
    world.injector.get<UserDefaults>()->setBool(true, DebugUIUserDefaultsKey);
    std::optional<bool> debugWhenFetched;
    world.route("POST /v3/sessions", SessionTestWorld::sessionResponse("7", "token-1"));
    // This handler reads the flag at the very moment the profile is requested.
    world.route("GET /v3/profiles/7", [&](const RecordedRequest&) {
        debugWhenFetched = debugUI();
        return ownProfileAnswer("7");
    });
    fill("a@example.com", "secret1");
    tapLogin();
    ASSERT_TRUE(test::runUntil([&] { return debugWhenFetched.has_value(); }));
    world.settle();
    // False means the flag was written before the profile was fetched.
    EXPECT_EQ(debugWhenFetched, false);
    // The own user reaches the member's store, not only the memory cache.
    const auto stored = world.injector.get<TovrinPersistence>()->getNearbyUserForProfileID("7");
    ASSERT_TRUE(test::waitFor(stored));
    ASSERT_TRUE(stored.isFulfilled() && *stored.value());
    EXPECT_EQ((*stored.value())->displayName(), "Own");
}

TEST_F(LoginScreenTest, FailedProfileFetchAfterSignInReportsNothing) {
    world.route("POST /v3/sessions", SessionTestWorld::sessionResponse("7", "token-1"));
    world.route("GET /v3/profiles/7", SessionTestWorld::errorResponse(500, 9));
    fill("a@example.com", "secret1");
    tapLogin();
    ASSERT_TRUE(test::runUntil([&] { return !world.requestsTo("GET /v3/profiles/7").isEmpty(); }));
    world.settle();
    EXPECT_TRUE(messages->texts.isEmpty());
    // No profile, no own tile: the grid sets it from the profile it fetches itself.
    ASSERT_NE(world.injector.get<CascadeDataSource>(), nullptr);
    EXPECT_EQ(world.injector.get<CascadeDataSource>()->currentNearbyUser(), nullptr);
    // Without the profile the member still reaches the main screen, and the marketer hears nothing.
    EXPECT_TRUE(std::dynamic_pointer_cast<RootTabBarViewController>(navigation->topViewController()));
    EXPECT_TRUE(doubles.marketer->calls.empty());
}

TEST_F(LoginScreenTest, SecondQuickTapCancelsTheFirstAttemptsReport) {
    // Two answers in turn: the first rejects the credentials and is held by the server, and the
    // second is another error answered at once.
    world.route("POST /v3/sessions",
                std::vector<ScriptedResponse>{ScriptedResponse::held(SessionTestWorld::errorResponse(
                                                  400, TovrinServiceErrorInvalidCredentials)),
                                              SessionTestWorld::errorResponse(400, 9)});
    fill("a@example.com", "secret1");
    tapLogin();
    // The second tap falls while the first request is still unanswered.
    ASSERT_TRUE(world.waitForRequests(1));
    tapLogin();
    ASSERT_TRUE(world.waitForRequests(2));
    // Waits for the second attempt's banner before the first answer is released.
    ASSERT_TRUE(test::runUntil([&] { return !messages->texts.isEmpty(); }));
    world.server.releaseHeldResponses();
    world.settle();
    // Only the second attempt is reported; the released first answer adds no banner.
    EXPECT_EQ(messages->texts, QStringList{"Unable to login"});
}

// Sign-in A has succeeded and waits for its profile when the member taps again: once B has reached
// the main screen, A's late profile neither routes, nor sets the own tile, nor reaches the new
// session's members or the marketer.
TEST_F(LoginScreenTest, SecondTapAfterASucceededSignInCancelsItsLaterSteps) {
    // The two sign-ins get sessions for profiles 7 and 8, in that order.
    world.route("POST /v3/sessions",
                std::vector<ScriptedResponse>{SessionTestWorld::sessionResponse("7", "token-1"),
                                              SessionTestWorld::sessionResponse("8", "token-2")});
    // A's profile is held, so it arrives only after B has finished.
    world.route("GET /v3/profiles/7", ScriptedResponse::held(ownProfileAnswer("7")));
    world.route("GET /v3/profiles/8", ownProfileAnswer("8"));
    fill("a@example.com", "secret1");
    tapLogin();
    // A has signed in and its profile request is waiting when the second tap comes.
    ASSERT_TRUE(test::runUntil([&] { return !world.requestsTo("GET /v3/profiles/7").isEmpty(); }));
    tapLogin();
    ASSERT_TRUE(test::runUntil([&] {
        return std::dynamic_pointer_cast<RootTabBarViewController>(navigation->topViewController()) !=
               nullptr;
    }));
    // Remembered, to check that the late profile does not route again.
    const auto mainScreen = navigation->topViewController();
    world.server.releaseHeldResponses();
    world.settle();
    // Drains anything that A's late answer posted before the checks run.
    test::drainMainQueue();

    EXPECT_EQ(navigation->topViewController(), mainScreen);
    const auto grid = world.injector.get<CascadeDataSource>();
    ASSERT_TRUE(grid && grid->currentNearbyUser());
    EXPECT_EQ(grid->currentNearbyUser()->profileID(), "8");
    const auto stale = world.injector.get<NearbyUserManager>()->retrieveNearbyUserForProfileID("7");
    ASSERT_TRUE(test::waitFor(stale));
    ASSERT_TRUE(stale.isFulfilled() && *stale.value());
    // Only the id-only stand-in: A's profile reached neither the memory cache nor the store.
    EXPECT_TRUE((*stale.value())->displayName().isEmpty());
    int customerIDs = 0;
    // Counts the marketer's customerID calls, of which only B's session must make one.
    for (const auto& call : doubles.marketer->calls) customerIDs += call.operation == "customerID";
    EXPECT_EQ(customerIDs, 1);
    ASSERT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<RootTabBarViewController>(navigation->topViewController()));
    EXPECT_TRUE(messages->texts.isEmpty());
}

struct ResetCase {
    const char* name;
    const char* locale;    // the member's language
    const char* expected;  // the "locale" query item
};

class LoginResetPageTest : public LoginScreenTest, public testing::WithParamInterface<ResetCase> {
protected:
    // Every web view the injector builds here is a ResetPageView, which is kept in pageView for
    // the test to inspect.
    LoginResetPageTest() {
        world.injector.bindFactory<ui::WebView>(
            [this](Injector&, const Arguments&) -> std::shared_ptr<ui::WebView> {
                auto view = ui::sharedWidget(new ResetPageView());
                // QPointer clears itself if the view is deleted, so the assert on pageView fails
                // if the view is already gone.
                pageView = view.get();
                return view;
            });
    }
    // Puts the default locale back to C, so later tests do not inherit the case's language.
    ~LoginResetPageTest() override { QLocale::setDefault(QLocale::c()); }
    QPointer<ResetPageView> pageView;
};

TEST_P(LoginResetPageTest, OpensTheResetPageInTheMembersLanguageWithoutATitle) {
    // The member's language is taken to be the process's default locale.
    QLocale::setDefault(QLocale(QString::fromLatin1(GetParam().locale)));
    test::tap(screen->forgotPasswordButton());
    // Waits for the page to be pushed as a second controller.
    ASSERT_TRUE(test::runUntil([&] { return navigation->viewControllers().size() == 2; }));
    test::drainAnimations();
    auto page = std::dynamic_pointer_cast<WebViewController>(navigation->topViewController());
    ASSERT_TRUE(page && pageView);
    ASSERT_EQ(pageView->loads.size(), 1);
    const QUrl address = pageView->loads.first();
    EXPECT_EQ(address.path(), "/v3/user/password/reset/request/");
    // The locale item uses a hyphen: "en_GB" is sent as "en-GB", and a bare "en" as "en-US".
    EXPECT_EQ(address.query(), QStringLiteral("locale=") + GetParam().expected);
    EXPECT_TRUE(page->title().isEmpty());
    EXPECT_TRUE(page->toolBar()->isHidden());
    // Two finished loads, each with the script answering a title, still leave the page's title
    // empty.
    for (int load = 0; load < 2; ++load) {
        pageView->finishLoad();
        test::drainMainQueue();
        EXPECT_TRUE(page->title().isEmpty()) << load;
    }
    // The router shows the bar, with its back button, over every screen but this one.
    navigation->setNavigationBarHidden(false, false);
    EXPECT_EQ(window.statusBarStyle(), ui::StatusBarStyle::LightContent);
    test::saveScreenshot(&window, "login-reset-page");
    // Going back from the page returns to the sign-in screen.
    page->backButtonTapped(nullptr);
    test::drainAnimations();
    EXPECT_EQ(navigation->topViewController(), screen);
}

INSTANTIATE_TEST_SUITE_P(Languages, LoginResetPageTest,
                         testing::Values(ResetCase{"English", "en", "en-US"},
                                         ResetCase{"RegionalEnglish", "en_GB", "en-GB"},
                                         ResetCase{"OtherLanguage", "de_DE", "de-DE"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginScreenTest, AFailedBootstrapOpensNoResetPage) {
    // A failing bootstrap answer follows the tap on the forgot-password button.
    world.route("GET /v3/bootstrap", SessionTestWorld::errorResponse(500, 9));
    test::tap(screen->forgotPasswordButton());
    ASSERT_TRUE(world.waitForRequests(1));
    world.settle();
    // No page is pushed and no banner shows.
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_TRUE(messages->texts.isEmpty());
}

TEST_F(LoginScreenTest, KeyboardCentresTheFormAndHidesTheLogo) {
    test::tap(screen->emailTextField());
    // With the keyboard up, the centre constraint wins at 999 and the top and bottom constraints
    // drop to 1.
    EXPECT_EQ(screen->formVerticalCenterConstraint()->priority(), 999);
    EXPECT_EQ(screen->topFormConstraint()->priority(), 1);
    EXPECT_EQ(screen->formBottomConstraint()->priority(), 1);
    // The offset stays at -50 in both states; only the priorities and the logo change.
    EXPECT_EQ(screen->formVerticalCenterConstraint()->constant(), -50);
    EXPECT_EQ(screen->logoImageView()->alpha(), 0);
    // Done hides the keyboard and the priorities swap back.
    test::tap(window.findChild<ui::View*>("Done"));
    test::drainAnimations();
    EXPECT_EQ(screen->formVerticalCenterConstraint()->priority(), 1);
    EXPECT_EQ(screen->topFormConstraint()->priority(), 999);
    EXPECT_EQ(screen->formVerticalCenterConstraint()->constant(), -50);
    EXPECT_EQ(screen->logoImageView()->alpha(), 1);
}

// Return goes from field to field; Tab and Shift+Tab leave the fields for the screen's buttons too,
// round the end, as on any desktop form.
TEST_F(LoginScreenTest, ReturnGoesFromFieldToFieldAndTabOverTheWholeForm) {
    ui::View* email = screen->emailTextField();
    ui::View* password = screen->passwordTextField();
    test::tap(email);
    test::pressKey(Qt::Key_Return);
    EXPECT_EQ(window.firstResponder(), password);
    test::tap(email);
    // Going forward from email: the password, the three buttons, then round to email again.
    const std::vector<ui::View*> forward{password, screen->loginButton(), screen->forgotPasswordButton(),
                                         screen->joinButton(), email};
    EXPECT_EQ(test::tabThrough(&window, int(forward.size())), forward);
    // Shift+Tab from email wraps round to the last button, then to the one before it.
    EXPECT_EQ(test::tabThrough(&window, 2, true),
              (std::vector<ui::View*>{screen->joinButton(), screen->forgotPasswordButton()}));
    // The focus rests on the forgot-password button, which is not a first responder.
    EXPECT_EQ(window.firstResponder(), nullptr);
    // Tab from the forgot-password button goes on to join, then round to email and the password.
    EXPECT_EQ(test::tabThrough(&window, 3), (std::vector<ui::View*>{screen->joinButton(), email, password}));
    // One Shift+Tab brings email back, ready for typing.
    EXPECT_EQ(test::tabThrough(&window, 1, true), (std::vector<ui::View*>{email}));
    // What is typed after Tab lands in the field Tab moved to.
    test::typeText("a@example.com");
    test::pressKey(Qt::Key_Tab);
    test::typeText("secret1");
    EXPECT_EQ(screen->emailTextField()->text(), "a@example.com");
    EXPECT_EQ(screen->passwordTextField()->text(), "secret1");
}

TEST_F(LoginScreenTest, ClickingTheOnScreenKeysTypesTheCredentialsAndSignsIn) {
    world.route("POST /v3/sessions", SessionTestWorld::sessionResponse("7", "token-1"));
    test::tap(screen->emailTextField());
    test::drainAnimations();
    // The @ key shows that the email layout of the keys is up.
    ASSERT_NE(test::keyboardKey(&window, "@"), nullptr);
    ASSERT_TRUE(test::tapKeys(&window, "demo@tovrin.test"));
    // The return key reads Next in the email field and Go in the password field, where it signs
    // in.
    ASSERT_EQ(test::keyboardKey(&window, "return")->accessibilityLabel(), "Next");
    test::tap(test::keyboardKey(&window, "return"));
    test::drainAnimations();
    ASSERT_EQ(window.firstResponder(), screen->passwordTextField());
    ASSERT_TRUE(test::tapKeys(&window, "sandbox"));
    ASSERT_EQ(test::keyboardKey(&window, "return")->accessibilityLabel(), "Go");
    test::tap(test::keyboardKey(&window, "return"));
    ASSERT_TRUE(test::runUntil([&] {
        return std::dynamic_pointer_cast<RootTabBarViewController>(navigation->topViewController()) !=
               nullptr;
    }));
    EXPECT_EQ(sentEmail(), "demo@tovrin.test");
    const auto sent = world.requestsTo("POST /v3/sessions");
    ASSERT_FALSE(sent.isEmpty());
    // The password tapped on the keys is the one that is sent.
    EXPECT_EQ(QJsonDocument::fromJson(sent.last().body).object().value("password").toString(), "sandbox");
}

}  // namespace
}  // namespace tovrin
