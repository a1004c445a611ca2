/*
 * Drives the password-change screen inside a signed-in test world. The fixture pushes the screen
 * onto a dark modal navigation controller in a shown window. The tests type into its three fields,
 * tap the change button, and then check the field errors, the requests the scripted server
 * recorded, the banners in the recording queue and what the delegate captured. Every test that
 * expects a request first scripts the update-password answer with a route. The delegate takes a
 * snapshot of the keychain and the session token at the moment it is told, so tests can check that
 * both were stored before the report.
 */
#include "Settings/Screens/PasswordViewController.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QInputMethodEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <typeindex>

#include "Authentication/AuthStorage.h"
#include "Authentication/SessionTestWorld.h"
#include "Authentication/UserSession.h"
#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/NavigationController+Styles.h"
#include "Keychain/MFKeychain.h"
#include "Settings/UpdatePasswordService.h"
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
class PasswordChangeDelegate : public PasswordViewControllerDelegate {
public:
    // Holds the world by reference. The fixture declares the delegate after the world, so the
    // delegate is destroyed first and the reference never outlives the world.
    explicit PasswordChangeDelegate(SessionTestWorld& world) : world(world) {}
    // Counts reports and copies the stored login credentials and the shared session's token as
    // they are at this moment. The token stays empty when there is no shared session or when the
    // session has no credentials.
    void passwordViewControllerDidChangePassword(PasswordViewController&, quint64) override {
        ++changes;
        keychainAtReport = AuthStorage(world.injector.get<MFKeychain>()).loginCredentials();
        if (auto session = UserSession::sharedSession(); session && session->credentials())
            tokenAtReport = session->credentials()->sessionToken();
    }
    SessionTestWorld& world;
    // Tests expect this count to be 0 or 1. With more than one report, the snapshots hold only the
    // last one.
    int changes = 0;
    std::optional<LoginCredentials> keychainAtReport;
    QString tokenAtReport;
};

// These are the exact texts the fields' error labels show. errorOf is compared against them.
const QString tooShort = "Oops, your password is too short";
const QString mismatch = "Oops, your passwords don't match";

class PasswordScreenTest : public testing::Test {
protected:
    PasswordScreenTest() {
        // Both bindings come before the screen is taken from the injector, so its banners land in
        // the recording queue and not in a real one.
        world.injector.bindInstance(world.notificationCenter);
        world.injector.bindInstance(queue);
        // Profile 7 starts with token "token-0". The success test expects "token-1" after the
        // change, which shows the response's token was stored.
        session = world.launchSignedIn("7", "token-0");
        world.settle();
        auto root = std::make_shared<ui::ViewController>();
        // The settings screen's navigation controller: dark and opaque, so the form starts below it.
        navigation = tvr_darkModalNavigationControllerWithRootViewController(root);
        window.setRootViewController(navigation);
        window.show();
        screen = world.injector.get<PasswordViewController>();
        screen->setDelegate(delegate);
        navigation->pushViewController(screen, false);
        // Animations are drained and layout is forced before any test taps, so the frames the taps
        // aim at are final.
        test::drainAnimations();
        screen->view()->layoutIfNeeded();
    }
    // Settles the world before the members are destroyed, so no request is still running against a
    // screen or queue that is gone.
    ~PasswordScreenTest() override { world.settle(); }

    // Taps each field in order and types its text. An empty text only focuses the field, so
    // "AllEmpty" still visits all three fields and leaves them blank.
    void fill(const QString& old, const QString& fresh, const QString& confirmation) {
        for (auto [field, text] : {std::pair{screen->oldPasswordTextField(), old},
                                   {screen->myNewPasswordTextField(), fresh},
                                   {screen->confirmPasswordTextField(), confirmation}}) {
            test::tap(field);
            if (!text.isEmpty()) enter(text);
        }
    }
    // Characters beyond the keys arrive as the input method's commit, as from an emoji keyboard.
    static void enter(const QString& text) {
        // Pure ASCII goes as key presses. Anything else goes as one input-method commit to the
        // focused widget, so "ab😀é" arrives whole and not split into keys.
        if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; })) {
            test::typeText(text);
            return;
        }
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(QApplication::focusWidget(), &commit);
    }
    // Taps the keyboard's "Done" and drains the animation first, so the keyboard no longer covers
    // the button. Draining the main queue afterwards lets validation and the request start run.
    void tapChange() {
        test::tap(window.findChild<ui::View*>("Done"));
        test::drainAnimations();
        test::tap(screen->changePasswordButton());
        test::drainMainQueue();
    }
    // Returns an empty string when the field shows no error, so an expected "" in a case means the
    // field shows no error.
    static QString errorOf(TextFieldWithError* field) {
        return field->showsError() ? field->metaLabel()->text() : QString();
    }
    // The golden-rod background is the only signal these tests use for a form that looks ready to
    // send.
    bool looksComplete() const {
        return screen->changePasswordButton()->backgroundColor() == tovrinGoldenRodColor();
    }

    // Members are constructed in declaration order, so the narrowest phone size and immediate
    // animations are in place before the world and the window are built.
    test::NarrowestPhone narrowest;
    ui::ImmediateAnimations immediate;
    SessionTestWorld world;
    std::shared_ptr<test::RecordingStatusMessages> messages =
        std::make_shared<test::RecordingStatusMessages>();
    std::shared_ptr<StatusMessageQueue> queue = std::make_shared<StatusMessageQueue>(messages);
    std::shared_ptr<PasswordChangeDelegate> delegate = std::make_shared<PasswordChangeDelegate>(world);
    std::shared_ptr<UserSession> session;
    // Declared after the world, because it is built from the world's application and notification
    // center.
    ui::Window window{world.application, world.notificationCenter};
    std::shared_ptr<ui::NavigationController> navigation;
    std::shared_ptr<PasswordViewController> screen;
};

// The three errors are what each field must show, with empty meaning no error. sent says whether
// exactly one update-password request must go out.
struct CheckCase {
    const char* name;
    const char* old;
    const char* fresh;
    const char* confirmation;
    QString oldError, newError, confirmationError;
    bool sent;
};

class PasswordChecksTest : public PasswordScreenTest, public testing::WithParamInterface<CheckCase> {};

TEST_P(PasswordChecksTest, EachFieldShowsItsOwnErrorAndOnlyAValidFormIsSent) {
    const CheckCase& c = GetParam();
    world.route("POST /v3/users/update-password",
                SessionTestWorld::sessionResponse("7", "token-1", "xmpp-1"));
    fill(c.old, c.fresh, c.confirmation);
    tapChange();
    EXPECT_EQ(errorOf(screen->oldPasswordTextField()), c.oldError);
    EXPECT_EQ(errorOf(screen->myNewPasswordTextField()), c.newError);
    EXPECT_EQ(errorOf(screen->confirmPasswordTextField()), c.confirmationError);
    // When a request is expected, the test waits for the delegate before settling. Otherwise
    // settling alone is enough to show that nothing went out.
    if (c.sent) {
        ASSERT_TRUE(test::runUntil([&] { return delegate->changes == 1; }));
    }
    world.settle();
    const auto sent = world.requestsTo("POST /v3/users/update-password");
    ASSERT_EQ(sent.size(), c.sent ? 1 : 0);
    // Sent as typed: nothing trimmed, nothing re-encoded.
    if (c.sent) {
        // "Valid" keeps its leading and trailing spaces here, so " blank " must arrive as " blank
        // ".
        EXPECT_EQ(QJsonDocument::fromJson(sent.first().body).object().value("newPassword").toString(),
                  QString::fromUtf8(c.fresh));
    }
}

// Traced cases: "AllEmpty" marks old and new as too short but raises no mismatch on the empty
// confirmation. "ShortCurrent" has a five-character old password, so only the old field errs.
// "LastCharacterDiffers" flags only the confirmation. "FiveUnits" counts a, b, two units for the
// emoji and one for é, which makes 5, so the new field is too short.
INSTANTIATE_TEST_SUITE_P(
    Forms, PasswordChecksTest,
    testing::Values(CheckCase{"AllEmpty", "", "", "", tooShort, tooShort, "", false},
                    CheckCase{"ShortCurrent", "abcde", "newpass", "newpass", tooShort, "", "", false},
                    CheckCase{"LastCharacterDiffers", "secret", "abcdef", "abcdeg", "", "", mismatch, false},
                    CheckCase{"Valid", "secret", " blank ", " blank ", "", "", "", true},
                    // Lengths count UTF-16 units: three of these are six.
                    CheckCase{"SixUnits", "secret", "\U0001F600\U0001F600\U0001F600",
                              "\U0001F600\U0001F600\U0001F600", "", "", "", true},
                    CheckCase{"FiveUnits", "secret", "ab\U0001F600\u00e9", "ab\U0001F600\u00e9", "", tooShort,
                              "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Fills old "s", new "abcde" (5) and confirmation "abcdef" (6), so the form does not look
// complete. Adding "f" to the new field makes both new fields six characters, and the button turns
// complete even though the old password is one character. The final tap records the resulting
// field errors in a screenshot.
TEST_F(PasswordScreenTest, LooksCompleteFromTheSixthCharacterOfBothNewFields) {
    test::saveScreenshot(&window, "password-empty");
    for (TextFieldWithError* field : {screen->oldPasswordTextField(), screen->myNewPasswordTextField(),
                                      screen->confirmPasswordTextField()})
        EXPECT_TRUE(field->isSecureTextEntry());
    fill("s", "abcde", "abcdef");
    EXPECT_FALSE(looksComplete());
    test::saveScreenshot(&window, "password-keyboard-up");
    test::tap(screen->myNewPasswordTextField());
    test::typeText("f");
    EXPECT_TRUE(looksComplete());
    tapChange();
    test::saveScreenshot(&window, "password-field-errors");
}

// The delegate's snapshots prove that the keychain already holds the new password and the session
// already holds "token-1" when the report arrives. The body must carry exactly the two password
// keys.
TEST_F(PasswordScreenTest, SuccessStoresTheKeychainThenTheTokensThenTellsTheDelegate) {
    world.route("POST /v3/users/update-password",
                SessionTestWorld::sessionResponse("7", "token-1", "xmpp-1"));
    fill("secret", "newpass", "newpass");
    tapChange();
    ASSERT_TRUE(test::runUntil([&] { return delegate->changes == 1; }));
    EXPECT_EQ(delegate->keychainAtReport, LoginCredentials("ann@example.com", "newpass"));
    EXPECT_EQ(delegate->tokenAtReport, "token-1");
    const auto body =
        QJsonDocument::fromJson(world.requestsTo("POST /v3/users/update-password").first().body);
    EXPECT_EQ(body.object(), (QJsonObject{{"oldPassword", "secret"}, {"newPassword", "newpass"}}));
    EXPECT_TRUE(messages->texts.isEmpty());
}

// Three recorded failures against UpdatePasswordService's type are enough here to make the
// throttler refuse. The tap then yields only the generic banner, and no request and no report.
TEST_F(PasswordScreenTest, AThrottledChangeIsTheGenericBannerAndSendsNothing) {
    auto throttler = world.injector.get<TovrinWebAPIThrottler>();
    for (int failure = 0; failure < 3; ++failure)
        throttler->actionDidFail(std::type_index(typeid(UpdatePasswordService)));
    fill("secret", "newpass", "newpass");
    tapChange();
    ASSERT_TRUE(test::runUntil([&] { return !messages->texts.isEmpty(); }));
    EXPECT_EQ(messages->texts, QStringList{"Unable to change password"});
    EXPECT_TRUE(world.requestsTo("POST /v3/users/update-password").isEmpty());
    EXPECT_EQ(delegate->changes, 0);
}

// A 400 refusal yields one banner. The typed fields stay as they were and the keychain still holds
// the old password.
TEST_F(PasswordScreenTest, RefusalIsOneGenericBannerAndKeepsTheFields) {
    world.route("POST /v3/users/update-password", SessionTestWorld::errorResponse(400, 24));
    fill("secret", "newpass", "newpass");
    tapChange();
    ASSERT_TRUE(test::runUntil([&] { return !messages->texts.isEmpty(); }));
    EXPECT_EQ(messages->texts, QStringList{"Unable to change password"});
    EXPECT_EQ(delegate->changes, 0);
    EXPECT_EQ(screen->myNewPasswordTextField()->text(), "newpass");
    EXPECT_EQ(AuthStorage(world.injector.get<MFKeychain>()).loginCredentials(),
              LoginCredentials("ann@example.com", "secret"));
}

struct PasswordLeftCase {
    const char* name;
    bool succeeds;
    bool screenKept;  // popped, yet still held by someone
    const char* banner;
    qint64 style;
};

// Lets gtest print a case by its name instead of by its raw bytes.
void PrintTo(const PasswordLeftCase& c, std::ostream* os) {
    *os << c.name;
}

class PasswordLeftInFlightTest : public PasswordScreenTest,
                                 public testing::WithParamInterface<PasswordLeftCase> {};

// The member goes back while the change is on its way: the outcome still shows as a banner, and the
// delegate, whose screen is gone, hears nothing.
TEST_P(PasswordLeftInFlightTest, TheOutcomeIsABannerOnceTheScreenIsGone) {
    // The answer is held, so the request reaches the server but its response waits until
    // releaseHeldResponses.
    world.route("POST /v3/users/update-password",
                ScriptedResponse::held(GetParam().succeeds
                                           ? SessionTestWorld::sessionResponse("7", "token-1", "xmpp-1")
                                           : SessionTestWorld::errorResponse(400, 24)));
    fill("secret", "newpass", "newpass");
    tapChange();
    // Waits until the request is recorded, so the pop happens while the change is in flight.
    ASSERT_TRUE(
        test::runUntil([&] { return !world.requestsTo("POST /v3/users/update-password").isEmpty(); }));
    navigation->popViewControllerAnimated(false);
    test::drainAnimations();
    // When the screen is not kept, the fixture drops its own reference and waits until the screen
    // is destroyed, which proves nothing else holds it. When it is kept, the fixture's pointer
    // keeps the popped screen alive.
    std::weak_ptr<PasswordViewController> left = screen;
    if (!GetParam().screenKept) {
        screen.reset();
        ASSERT_TRUE(test::runUntil([&] { return left.expired(); }));
    }
    // Only now does the held answer reach the app, after the screen has left the stack.
    world.server.releaseHeldResponses();
    ASSERT_TRUE(test::runUntil([&] { return !messages->texts.isEmpty(); }));
    world.settle();
    EXPECT_EQ(messages->texts, QStringList{GetParam().banner});
    EXPECT_EQ(messages->styles, std::vector<qint64>{GetParam().style});
    // In all four cases the delegate hears nothing, yet the keychain still reflects the outcome:
    // the new password on success and the old one on failure.
    EXPECT_EQ(delegate->changes, 0);
    EXPECT_EQ(AuthStorage(world.injector.get<MFKeychain>()).loginCredentials(),
              GetParam().succeeds ? LoginCredentials("ann@example.com", "newpass")
                                  : LoginCredentials("ann@example.com", "secret"));
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, PasswordLeftInFlightTest,
    testing::Values(PasswordLeftCase{"SuccessScreenDropped", true, false, "Password changed",
                                     StatusMessageStyleInformation},
                    PasswordLeftCase{"SuccessScreenKept", true, true, "Password changed",
                                     StatusMessageStyleInformation},
                    PasswordLeftCase{"FailureScreenDropped", false, false, "Unable to change password",
                                     StatusMessageStyleError},
                    PasswordLeftCase{"FailureScreenKept", false, true, "Unable to change password",
                                     StatusMessageStyleError}),
    [](const auto& info) { return std::string(info.param.name); });

// Captures the begin frame of the keyboard's will-show notification. The scroll view's bottom
// inset must be that height less 10, so a 300-point frame gives 290. After "Done" dismisses the
// keyboard, the inset goes back to 0.
TEST_F(PasswordScreenTest, KeyboardInsetIsTheBeginFrameHeightLessTen) {
    QRectF begin;
    auto token = world.notificationCenter->addObserver(
        ui::Keyboard::WillShowNotification, nullptr, [&](const Notification& n) {
            begin = n.userInfo.value(ui::Keyboard::FrameBeginUserInfoKey).toRectF();
        });
    test::tap(screen->oldPasswordTextField());
    // Fails at once if the notification never fired, since a zero height would make the inset
    // checks meaningless.
    ASSERT_GT(begin.height(), 0);
    EXPECT_EQ(screen->textFieldsScrollView()->contentInset().bottom, begin.height() - 10);
    EXPECT_EQ(screen->textFieldsScrollView()->scrollIndicatorInsets().bottom, begin.height() - 10);
    test::tap(window.findChild<ui::View*>("Done"));
    test::drainAnimations();
    EXPECT_EQ(screen->textFieldsScrollView()->contentInset().bottom, 0);
}

// Return goes from field to field; Tab and Shift+Tab leave the fields for the button and the bar's
// Back too, round the end.
TEST_F(PasswordScreenTest, ReturnGoesFromFieldToFieldAndTabOverTheWholeForm) {
    ui::View* old = screen->oldPasswordTextField();
    ui::View* fresh = screen->myNewPasswordTextField();
    ui::View* confirmation = screen->confirmPasswordTextField();
    test::tap(old);
    test::pressKey(Qt::Key_Return);
    EXPECT_EQ(window.firstResponder(), fresh);
    test::pressKey(Qt::Key_Return);
    EXPECT_EQ(window.firstResponder(), confirmation);
    // Puts focus back on the first field, so both Tab walks start from the same place.
    ASSERT_TRUE(old->becomeFirstResponder());
    ui::View* back = navigation->navigationBar()->backButton();
    ASSERT_NE(back, nullptr);
    ui::View* change = screen->changePasswordButton();
    // Five Tab presses from the old field go through new, confirmation, the change button and the
    // bar's Back, then wrap to the old field. Shift+Tab visits the same five in reverse.
    EXPECT_EQ(test::tabThrough(&window, 5), (std::vector<ui::View*>{fresh, confirmation, change, back, old}));
    EXPECT_EQ(test::tabThrough(&window, 5, true),
              (std::vector<ui::View*>{back, change, confirmation, fresh, old}));
}

}  // namespace
}  // namespace tovrin
