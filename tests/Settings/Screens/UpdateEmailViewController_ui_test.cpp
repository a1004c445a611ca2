/*
 * UI tests for the email-change screen, run inside a signed-in test world. The fixture signs in
 * profile "7", pushes the screen onto a modal navigation controller and hooks in a recording
 * delegate and a session-aware status queue. Each test fills the two fields, taps Done and then
 * the change button, and checks the results: field errors, requests recorded by the test server,
 * captured banners, keychain contents and delegate reports. Held responses let tests pop the
 * screen or sign out before the server's reply arrives.
 */
#include "Settings/Screens/UpdateEmailViewController.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <typeindex>

#include "Authentication/AuthStorage.h"
#include "Authentication/SessionGeneration.h"
#include "Authentication/SessionTestWorld.h"
#include "Authentication/UserSession.h"
#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/NavigationController+Styles.h"
#include "Keychain/MFKeychain.h"
#include "Settings/UpdateEmailService.h"
#include "StatusMessages/StatusMessageQueue.h"
#include "Throttling/TovrinWebAPIThrottler.h"
#include "fixtures/status/RecordingStatusMessages.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/NavigationBar.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/views/Window.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin {
namespace {

using test::ScriptedResponse;
using test::SessionTestWorld;

// Records what was stored when the screen reported the change.
class EmailChangeDelegate : public UpdateEmailViewControllerDelegate {
public:
    // Holds a reference to the world, so the world must outlive the delegate; the fixture declares
    // world before delegate, so members build and destroy in that order.
    explicit EmailChangeDelegate(SessionTestWorld& world) : world(world) {}
    // Takes its snapshot during the report itself, so tests can prove the keychain and the session
    // tokens were already updated when the delegate was told.
    void updateEmailViewControllerDidChangeEmail(UpdateEmailViewController&, quint64) override {
        ++changes;
        // Reads what the keychain holds at this moment through a fresh AuthStorage over the
        // injector's keychain.
        keychainAtReport = AuthStorage(world.injector.get<MFKeychain>()).loginCredentials();
        // The token is recorded only when a shared session with credentials exists; otherwise
        // tokenAtReport stays empty.
        if (auto session = UserSession::sharedSession(); session && session->credentials())
            tokenAtReport = session->credentials()->sessionToken();
    }
    SessionTestWorld& world;
    // Number of reports received; every test here expects 0, except the success test, which waits
    // for exactly 1.
    int changes = 0;
    std::optional<LoginCredentials> keychainAtReport;
    QString tokenAtReport;
};

// Expected field error texts, compared against what errorOf returns.
const QString blank = "Field cannot be blank";
const QString invalid = "invalid email";
const QString missing = "Password is missing";

class EmailScreenTest : public testing::Test {
protected:
    // Order matters: the notification center and queue are bound before anything resolves them,
    // and the session is live before the screen is built. The navigation controller gets an empty
    // root so the pushed screen has a Back button, which the tab-order test needs.
    EmailScreenTest() {
        world.injector.bindInstance(world.notificationCenter);
        world.injector.bindInstance(queue);
        session = world.launchSignedIn("7", "token-0");
        world.settle();
        navigation =
            tvr_darkModalNavigationControllerWithRootViewController(std::make_shared<ui::ViewController>());
        window.setRootViewController(navigation);
        window.show();
        screen = world.injector.get<UpdateEmailViewController>();
        screen->setDelegate(delegate);
        navigation->pushViewController(screen, false);
        // Draining animations and forcing layout gives the fields real frames before any test taps
        // them.
        test::drainAnimations();
        screen->view()->layoutIfNeeded();
    }
    // Settling before the members are destroyed lets pending work finish while the world, queue
    // and screen still exist.
    ~EmailScreenTest() override { world.settle(); }

    // Taps each field in turn and types only non-empty text, so an empty value leaves the field
    // blank; the password field is left focused.
    void fill(const QString& email, const QString& password) {
        for (auto [field, text] : {std::pair{screen->changeEmailTextField(), email},
                                   {screen->currentPasswordTextField(), password}}) {
            test::tap(field);
            if (!text.isEmpty()) test::typeText(text);
        }
    }
    // Dismisses the keyboard through the view named "Done" and lets its animation finish before
    // tapping the change button. The main queue is then drained so validation and any request
    // dispatch run before the test checks results.
    void tapChange() {
        test::tap(window.findChild<ui::View*>("Done"));
        test::drainAnimations();
        test::tap(screen->changeEmailButton());
        test::drainMainQueue();
    }
    // Returns an empty string when no error is shown, so "" in the cases below means the field
    // shows no error.
    static QString errorOf(TextFieldWithError* field) {
        return field->showsError() ? field->metaLabel()->text() : QString();
    }
    // Readiness is judged only by the button's background colour.
    bool looksReady() const {
        return screen->changeEmailButton()->backgroundColor() == tovrinGoldenRodColor();
    }

    // Declared first, so these are constructed before, and destroyed after, the world and window
    // below.
    test::NarrowestPhone narrowest;
    ui::ImmediateAnimations immediate;
    SessionTestWorld world;
    // Records every banner's text and style; tests assert on these lists.
    std::shared_ptr<test::RecordingStatusMessages> messages =
        std::make_shared<test::RecordingStatusMessages>();
    // Session-aware, as the application's.
    std::shared_ptr<StatusMessageQueue> queue =
        std::make_shared<StatusMessageQueue>(messages, world.injector.get<SessionGeneration>());
    // Uses world, which is declared above and so is already constructed.
    std::shared_ptr<EmailChangeDelegate> delegate = std::make_shared<EmailChangeDelegate>(world);
    std::shared_ptr<UserSession> session;
    // Built on the world's notification center, so keyboard notifications observed in tests arrive
    // through the same center.
    ui::Window window{world.application, world.notificationCenter};
    std::shared_ptr<ui::NavigationController> navigation;
    std::shared_ptr<UpdateEmailViewController> screen;
};

// name becomes the test-name suffix; an empty expected error means that field must show none.
struct EmailCheckCase {
    const char* name;
    const char* email;
    const char* password;
    QString emailError, passwordError;
};

class EmailChecksTest : public EmailScreenTest, public testing::WithParamInterface<EmailCheckCase> {};

// Every invalid form must show its errors and record no POST to the email endpoint.
TEST_P(EmailChecksTest, InvalidFormsShowTheirErrorsAndSendNothing) {
    const EmailCheckCase& c = GetParam();
    fill(c.email, c.password);
    tapChange();
    EXPECT_EQ(errorOf(screen->changeEmailTextField()), c.emailError);
    EXPECT_EQ(errorOf(screen->currentPasswordTextField()), c.passwordError);
    EXPECT_TRUE(world.requestsTo("POST /v3/users/email").isEmpty());
}

// Trailing spaces are rejected, not trimmed, and a blank address gets the blank error, not the
// invalid one. In the last case, "a@b" passes the address check, so a domain without a dot is
// accepted.
INSTANTIATE_TEST_SUITE_P(
    Forms, EmailChecksTest,
    testing::Values(EmailCheckCase{"BothEmpty", "", "", blank, missing},
                    EmailCheckCase{"Space", "a b@example.com", "secret", invalid, ""},
                    EmailCheckCase{"TrailingSpace", "a@example.com ", "secret", invalid, ""},
                    EmailCheckCase{"NoAt", "example.com", "secret", invalid, ""},
                    EmailCheckCase{"TwoAts", "a@b@example.com", "secret", invalid, ""},
                    EmailCheckCase{"NothingBeforeAt", "@example.com", "secret", invalid, ""},
                    EmailCheckCase{"NothingAfterAt", "a@", "secret", invalid, ""},
                    EmailCheckCase{"PasswordMissing", "a@b", "", "", missing}),
    [](const auto& info) { return std::string(info.param.name); });

// wireCode is the error code placed in a 400 response body; banner is the one text expected.
struct EmailFailureCase {
    const char* name;
    int wireCode;
    const char* banner;
};

class EmailFailureTest : public EmailScreenTest, public testing::WithParamInterface<EmailFailureCase> {};

// A failure must show exactly one banner, leave the stored credentials unchanged, skip the
// delegate and keep the typed address in the field.
TEST_P(EmailFailureTest, ReportsOneBannerByCodeAndStoresNothing) {
    world.route("POST /v3/users/email", SessionTestWorld::errorResponse(400, GetParam().wireCode));
    fill("bea@example.com", "abc");
    tapChange();
    ASSERT_TRUE(test::runUntil([&] { return !messages->texts.isEmpty(); }));
    EXPECT_EQ(messages->texts, QStringList{GetParam().banner});
    EXPECT_EQ(delegate->changes, 0);
    EXPECT_EQ(AuthStorage(world.injector.get<MFKeychain>()).loginCredentials(),
              LoginCredentials("ann@example.com", "secret"));
    EXPECT_EQ(screen->changeEmailTextField()->text(), "bea@example.com");
}

// Codes 22 and 24 have their own banners; any other code, as 99 here, falls back to the generic
// text.
INSTANTIATE_TEST_SUITE_P(Codes, EmailFailureTest,
                         testing::Values(EmailFailureCase{"InUse", 22, "Email already exists"},
                                         EmailFailureCase{"WrongPassword", 24, "Password is incorrect"},
                                         EmailFailureCase{"Other", 99, "Unable to change email"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Three failures recorded against UpdateEmailService put the throttler in a state where the change
// shows the generic banner without sending anything.
TEST_F(EmailScreenTest, AThrottledChangeIsTheGenericBannerAndSendsNothing) {
    auto throttler = world.injector.get<TovrinWebAPIThrottler>();
    for (int failure = 0; failure < 3; ++failure)
        throttler->actionDidFail(std::type_index(typeid(UpdateEmailService)));
    fill("bea@example.com", "secret");
    tapChange();
    ASSERT_TRUE(test::runUntil([&] { return !messages->texts.isEmpty(); }));
    EXPECT_EQ(messages->texts, QStringList{"Unable to change email"});
    EXPECT_TRUE(world.requestsTo("POST /v3/users/email").isEmpty());
    EXPECT_EQ(delegate->changes, 0);
}

// Five password characters leave the button not ready and a sixth makes it ready. The address
// field shows plain text and the password field is secure.
TEST_F(EmailScreenTest, LooksReadyFromTheSixthPasswordCharacter) {
    test::saveScreenshot(&window, "email-empty");
    EXPECT_FALSE(screen->changeEmailTextField()->isSecureTextEntry());
    EXPECT_TRUE(screen->currentPasswordTextField()->isSecureTextEntry());
    fill("bea@example.com", "abcde");
    EXPECT_FALSE(looksReady());
    test::saveScreenshot(&window, "email-keyboard-up");
    test::typeText("f");
    EXPECT_TRUE(looksReady());
}

// Return in the address field only moves focus; it never submits.
TEST_F(EmailScreenTest, ReturnInTheAddressMovesToThePassword) {
    test::tap(screen->changeEmailTextField());
    test::typeText("bea@example.com");
    test::pressKey(Qt::Key_Return);
    test::drainMainQueue();
    EXPECT_TRUE(screen->currentPasswordTextField()->isFirstResponder());
    EXPECT_TRUE(world.requestsTo("POST /v3/users/email").isEmpty());
}

TEST_F(EmailScreenTest, FieldErrorsScreenshot) {
    fill("not an address", "");
    tapChange();
    test::saveScreenshot(&window, "email-field-errors");
    EXPECT_EQ(errorOf(screen->changeEmailTextField()), invalid);
}

// The address is stored in the keychain exactly as typed, mixed case kept. Through the delegate's
// snapshot, the test checks the new token "token-1" was in place before the report. The label
// still shows the old address afterwards.
TEST_F(EmailScreenTest, SuccessStoresTheKeychainThenTheTokensThenTellsTheDelegate) {
    world.route("POST /v3/users/email", SessionTestWorld::sessionResponse("7", "token-1", "xmpp-1"));
    fill("Bea@Example.com", "secret");
    tapChange();
    ASSERT_TRUE(test::runUntil([&] { return delegate->changes == 1; }));
    EXPECT_EQ(delegate->keychainAtReport, LoginCredentials("Bea@Example.com", "secret"));
    EXPECT_EQ(delegate->tokenAtReport, "token-1");
    EXPECT_EQ(screen->emailLabel()->text(), "ann@example.com");
}

TEST_F(EmailScreenTest, TheAddressLabelCarriesItsTextAsAccessibilityValue) {
    EXPECT_EQ(screen->emailLabel()->text(), "ann@example.com");
    EXPECT_EQ(screen->emailLabel()->accessibilityValue(), "ann@example.com");
}

// The outcome is the member's who sent the change: once that member signed out it shows to nobody,
// neither on the sign-in screen nor to the member who signed in after.
TEST_F(EmailScreenTest, TheOutcomeOfAMemberWhoSignedOutShowsToNobody) {
    // Both cases run in one fixture, so the second pass must rebuild the session and screen that
    // the first pass tore down.
    struct Case {
        const char* name;
        bool succeeds;
        bool anotherSignedIn;
    };
    for (const Case& c :
         {Case{"success, signed out", true, false}, Case{"failure, another signed in", false, true}}) {
        SCOPED_TRACE(c.name);
        // Repeats the fixture's setup: ann's credentials, session "7" with token-0, and a freshly
        // pushed screen.
        if (!screen) {
            world.injector.get<AuthStorage>()->storeLoginCredentials(
                LoginCredentials("ann@example.com", "secret"));
            session->startSessionWithProfileID("7", SessionCredentials("token-0", "xmpp-0"));
            world.settle();
            screen = world.injector.get<UpdateEmailViewController>();
            screen->setDelegate(delegate);
            navigation->pushViewController(screen, false);
            test::drainAnimations();
            screen->view()->layoutIfNeeded();
        }
        // A held response is recorded on arrival but its reply is withheld until
        // releaseHeldResponses, so sign-out can happen first.
        world.route(
            "POST /v3/users/email",
            ScriptedResponse::held(c.succeeds ? SessionTestWorld::sessionResponse("7", "token-1", "xmpp-1")
                                              : SessionTestWorld::errorResponse(500, 0)));
        // Counts earlier requests so the second pass waits for its own request, not the first
        // pass's.
        const qsizetype sent = world.requestsTo("POST /v3/users/email").size();
        fill("bea@example.com", "secret");
        tapChange();
        ASSERT_TRUE(test::runUntil([&] { return world.requestsTo("POST /v3/users/email").size() > sent; }));
        // The screen is popped and released and the member signed out before any reply arrives.
        navigation->popViewControllerAnimated(false);
        test::drainAnimations();
        screen.reset();
        session->logout();
        // In the second case a different member, profile "8", is signed in when the reply lands;
        // the outcome must not reach them either.
        if (c.anotherSignedIn) {
            world.injector.get<AuthStorage>()->storeLoginCredentials(
                LoginCredentials("bob@example.com", "pw"));
            session->startSessionWithProfileID("8", SessionCredentials("token-bob", "xmpp-bob"));
        }
        world.server.releaseHeldResponses();
        world.settleAll();
        EXPECT_TRUE(messages->texts.isEmpty()) << messages->texts.join(", ").toStdString();
        EXPECT_EQ(delegate->changes, 0);
        // Leaves no one signed in, so the next pass starts from the same state as the first.
        session->logout();
    }
}

struct EmailLeftCase {
    const char* name;
    bool succeeds;
    // When true, the fixture's screen pointer keeps the popped screen alive.
    bool screenKept;  // popped, yet still held by someone
    const char* banner;
    qint64 style;
};

// gtest uses this to print a parameter, so failure messages show the case name.
void PrintTo(const EmailLeftCase& c, std::ostream* os) {
    *os << c.name;
}

class EmailLeftInFlightTest : public EmailScreenTest, public testing::WithParamInterface<EmailLeftCase> {};

// The member goes back while the change is on its way: the outcome still shows as a banner, and the
// delegate, whose screen is gone, hears nothing.
TEST_P(EmailLeftInFlightTest, TheOutcomeIsABannerOnceTheScreenIsGone) {
    world.route("POST /v3/users/email",
                ScriptedResponse::held(GetParam().succeeds
                                           ? SessionTestWorld::sessionResponse("7", "token-1", "xmpp-1")
                                           : SessionTestWorld::errorResponse(400, 22)));
    fill("bea@example.com", "secret");
    tapChange();
    ASSERT_TRUE(test::runUntil([&] { return !world.requestsTo("POST /v3/users/email").isEmpty(); }));
    navigation->popViewControllerAnimated(false);
    test::drainAnimations();
    // The weak pointer proves no other owner keeps the screen: when it is not kept, the test waits
    // until it has expired before releasing the reply.
    std::weak_ptr<UpdateEmailViewController> left = screen;
    if (!GetParam().screenKept) {
        screen.reset();
        ASSERT_TRUE(test::runUntil([&] { return left.expired(); }));
    }
    world.server.releaseHeldResponses();
    ASSERT_TRUE(test::runUntil([&] { return !messages->texts.isEmpty(); }));
    // Settling after the first banner lets any extra banner arrive, so the exact-list checks catch
    // duplicates.
    world.settle();
    EXPECT_EQ(messages->texts, QStringList{GetParam().banner});
    EXPECT_EQ(messages->styles, std::vector<qint64>{GetParam().style});
    EXPECT_EQ(delegate->changes, 0);
    EXPECT_EQ(AuthStorage(world.injector.get<MFKeychain>()).loginCredentials(),
              GetParam().succeeds ? LoginCredentials("bea@example.com", "secret")
                                  : LoginCredentials("ann@example.com", "secret"));
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, EmailLeftInFlightTest,
    testing::Values(
        EmailLeftCase{"SuccessScreenDropped", true, false, "Email changed", StatusMessageStyleInformation},
        EmailLeftCase{"SuccessScreenKept", true, true, "Email changed", StatusMessageStyleInformation},
        EmailLeftCase{"FailureScreenDropped", false, false, "Email already exists", StatusMessageStyleError},
        EmailLeftCase{"FailureScreenKept", false, true, "Email already exists", StatusMessageStyleError}),
    [](const auto& info) { return std::string(info.param.name); });

// The observer is added before the tap so it captures the begin frame. For example, a begin height
// of 300 must give a bottom content inset and indicator inset of 250.
TEST_F(EmailScreenTest, KeyboardInsetIsTheBeginFrameHeightLessFifty) {
    QRectF begin;
    auto token = world.notificationCenter->addObserver(
        ui::Keyboard::WillShowNotification, nullptr, [&](const Notification& n) {
            begin = n.userInfo.value(ui::Keyboard::FrameBeginUserInfoKey).toRectF();
        });
    test::tap(screen->changeEmailTextField());
    ASSERT_GT(begin.height(), 0);
    EXPECT_EQ(screen->textFieldsScrollView()->contentInset().bottom, begin.height() - 50);
    EXPECT_EQ(screen->textFieldsScrollView()->scrollIndicatorInsets().bottom, begin.height() - 50);
}

// Return goes from field to field; Tab and Shift+Tab leave the fields for the button and the bar's
// Back too, round the end.
TEST_F(EmailScreenTest, ReturnGoesFromFieldToFieldAndTabOverTheWholeForm) {
    // Return moves from address to password. Focus is then put back on the address, and four Tabs
    // visit password, button, Back and, wrapping round, the address again; Shift+Tab visits the
    // same stops in reverse.
    ui::View* email = screen->changeEmailTextField();
    ui::View* password = screen->currentPasswordTextField();
    test::tap(email);
    test::pressKey(Qt::Key_Return);
    EXPECT_EQ(window.firstResponder(), password);
    ASSERT_TRUE(email->becomeFirstResponder());
    ui::View* back = navigation->navigationBar()->backButton();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(test::tabThrough(&window, 4),
              (std::vector<ui::View*>{password, screen->changeEmailButton(), back, email}));
    EXPECT_EQ(test::tabThrough(&window, 4, true),
              (std::vector<ui::View*>{back, screen->changeEmailButton(), password, email}));
}

}  // namespace
}  // namespace tovrin
