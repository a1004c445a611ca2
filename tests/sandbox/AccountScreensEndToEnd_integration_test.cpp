/*
 * End-to-end tests that drive the sign-in, password, email and sign-up screens through taps and
 * typed text against the sandbox, then check the session, the stored credentials, the chat
 * client's token and the navigation stack. launch() rebinds the bundle and doubles before the
 * world starts and only then fetches the ChatCenter. show() builds an account-styled stack that
 * every screen is pushed onto, and signInThroughTheScreen() builds on it. The password and email
 * tests then expire the sessions on the service, make one signed-in call so the session renews
 * from stored credentials, and have the chat server drop the client so it reconnects with the
 * renewed token.
 */
#include "Authentication/AuthStorage.h"
#include "Authentication/Screens/CreateAccountViewController.h"
#include "Authentication/Screens/LoginViewController.h"
#include "Categories/UI/NavigationController+Styles.h"
#include "Chat/ChatCenter.h"
#include "Navigation/Router.h"
#include "Settings/Screens/PasswordViewController.h"
#include "Settings/Screens/UpdateEmailViewController.h"
#include "fixtures/navigation/NavigationTestDoubles.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/DatePicker.h"
#include "platform/ui/controls/PickerView.h"
#include "platform/ui/views/Window.h"
#include "sandbox/SandboxTestSupport.h"
#include "sandbox/chat/ChatServer.h"
#include "sandbox/service/ServiceContext.h"
#include "support/UITestSupport.h"

namespace tovrin {
namespace {

using test::sandboxPatience;

// Counts change callbacks from both the password and email screens; the tests wait for changes to
// reach exactly 1 to learn that the service accepted the change.
class AccountChanges : public PasswordViewControllerDelegate, public UpdateEmailViewControllerDelegate {
public:
    void passwordViewControllerDidChangePassword(PasswordViewController&, quint64) override { ++changes; }
    void updateEmailViewControllerDidChangeEmail(UpdateEmailViewController&, quint64) override { ++changes; }
    int changes = 0;
};

// The account screens driven with taps and typed keys against the sandbox, with the client's own
// session and chat client.
class AccountScreensEndToEndTest : public test::SandboxTest {
protected:
    // The info dictionary is copied, given the sandbox's CA file, and bound again as a new Bundle,
    // so any object built during world->launch() picks up the extra CA. center is fetched only
    // afterwards, from the launched injector.
    void launch() override {
        QVariantMap info = world->injector.get<Bundle>()->infoDictionary();
        info.insert(QStringLiteral("TovrinExtraTrustedCAFile"), sandbox::Sandbox::certificateAuthorityFile());
        world->injector.bindInstance(std::make_shared<Bundle>(info));
        world->injector.bindInstance(world->notificationCenter);
        doubles.bind(world->injector);
        world->launch();
        center = world->injector.get<ChatCenter>();
    }
    // The window goes first, so its screens are gone before chat disconnects; center stays null
    // when launch() never ran, hence the check.
    void TearDown() override {
        window.reset();
        if (center) center->disconnect();
        center.reset();
        test::SandboxTest::TearDown();
    }

    void show(const std::shared_ptr<ui::ViewController>& screen) {
        // Pushed, as the screens that lead to them do.
        navigation = tvr_accountNavigationController();
        // A placeholder root puts the pushed screen second on the stack, as it sits when reached
        // from another screen.
        navigation->setViewControllers({std::make_shared<ui::ViewController>()}, false);
        window = std::make_unique<ui::Window>(world->application, world->notificationCenter);
        window->setRootViewController(navigation);
        window->show();
        navigation->pushViewController(screen, false);
        // Finishing animations and then layout gives the fields and buttons their frames before
        // anything taps them.
        test::drainAnimations();
        screen->view()->layoutIfNeeded();
    }
    // The keyboard covers a form's button on a small phone: a member ends typing with Done first.
    void tapDoneThen(ui::View* button) {
        // Looks up the view named "Done" anywhere in the window; a null button stops after
        // dismissing the keyboard, which the sign-up test uses to reach a control that is not a
        // button.
        test::tap(window->findChild<ui::View*>("Done"));
        test::drainAnimations();
        if (button) test::tap(button);
    }
    static void type(ui::View* field, const QString& text) {
        test::tap(field);
        test::typeText(text);
    }
    // Polls until chat is both connected and authenticated with exactly this token; returns false
    // once sandboxPatience runs out, so a stale token fails.
    bool chatSignedInWith(const QString& token) {
        return test::runUntil(
            [&] {
                return center->hasConnectedAndAuthenticatedSuccessfully() &&
                       center->currentAuthToken() == token;
            },
            sandboxPatience);
    }

    void signInThroughTheScreen() {
        auto login = world->injector.get<LoginViewController>();
        show(login);
        // The router is pointed at this stack after show(), so a successful sign-in replaces this
        // stack rather than another.
        world->injector.get<Router>()->setupWithNavigationController(navigation);
        // As the router shows this screen.
        navigation->setNavigationBarHidden(true, false);
        test::drainAnimations();
        login->view()->layoutIfNeeded();
        type(login->emailTextField(), sandbox::WorldSeed::demoEmail);
        type(login->passwordTextField(), sandbox::WorldSeed::memberPassword);
        test::tap(login->loginButton());
        // Sign-in is asynchronous; the helper waits until the session reports itself active.
        ASSERT_TRUE(test::runUntil([&] { return world->session()->isSessionActive(); }, sandboxPatience));
    }

    // Held by the fixture, so the narrow screen size and immediate animations apply for the whole
    // of each test.
    test::NarrowestPhone narrowest;
    ui::ImmediateAnimations immediate;
    test::RouterTestDoubles doubles;
    std::shared_ptr<ChatCenter> center;
    std::shared_ptr<ui::NavigationController> navigation;
    std::unique_ptr<ui::Window> window;
};

TEST_F(AccountScreensEndToEndTest, TheDemoMemberSignsInAndChatFollows) {
    signInThroughTheScreen();
    const auto credentials = world->session()->credentials();
    ASSERT_TRUE(credentials);
    // Chat must authenticate with the xmpp token from the session's own credentials, not with a
    // token of its own.
    EXPECT_TRUE(chatSignedInWith(credentials->xmppToken()));
    EXPECT_EQ(world->injector.get<AuthStorage>()->loginCredentials()->email(), sandbox::WorldSeed::demoEmail);
    // The main screen takes the whole stack.
    EXPECT_TRUE(test::runUntil(
        [&] {
            // Done only once the router has left the RootTabBarViewController as the single
            // controller on the stack.
            return navigation->viewControllers().size() == 1 &&
                   std::dynamic_pointer_cast<RootTabBarViewController>(navigation->topViewController());
        },
        sandboxPatience));
}

TEST_F(AccountScreensEndToEndTest, ANewPasswordRenewsAnExpiredSessionAndChatSignsInWithTheNewToken) {
    signInThroughTheScreen();
    // An absent profile ID becomes an empty string here.
    const QString profileID = world->session()->profileID().value_or(QString());
    ASSERT_TRUE(chatSignedInWith(world->session()->credentials()->xmppToken()));

    auto screen = world->injector.get<PasswordViewController>();
    auto changes = std::make_shared<AccountChanges>();
    screen->setDelegate(changes);
    show(screen);
    const QString newPassword = QStringLiteral("brand-new-secret");
    type(screen->oldPasswordTextField(), sandbox::WorldSeed::memberPassword);
    type(screen->myNewPasswordTextField(), newPassword);
    type(screen->confirmPasswordTextField(), newPassword);
    tapDoneThen(screen->changePasswordButton());
    // One delegate call means success; only then should AuthStorage hold the new password.
    ASSERT_TRUE(test::runUntil([&] { return changes->changes == 1; }, sandboxPatience));
    EXPECT_EQ(world->injector.get<AuthStorage>()->loginCredentials()->password(), newPassword);

    // The service ends the session; the next call renews it with the new password.
    const QString expiredToken = world->session()->credentials()->sessionToken();
    // admin() returns a pair whose first member is the HTTP status.
    ASSERT_EQ(admin("POST", "/admin/members/" + profileID + "/expire-sessions").first, 200);
    // The answer is discarded; what matters is that this call meets the expired session and renews
    // it with the password now in AuthStorage, which is why the change above had to be stored.
    answerOf(sendSignedIn(TovrinAPIRequest::GETRequestWithPath("/v3/me/favorites", std::nullopt)));
    ASSERT_TRUE(world->session()->isSessionActive());
    EXPECT_NE(world->session()->credentials()->sessionToken(), expiredToken);

    // Chat, dropped by the server, comes back with the renewed session's token.
    const Promise<void> kicked = sandbox->context()->chat->closeSessions(profileID);
    // The server must finish closing the chat sessions before the check, or the old connection
    // could still pass it.
    ASSERT_TRUE(test::waitFor(kicked, sandboxPatience));
    EXPECT_TRUE(chatSignedInWith(world->session()->credentials()->xmppToken()));
}

TEST_F(AccountScreensEndToEndTest, ANewEmailRenewsAnExpiredSession) {
    signInThroughTheScreen();
    const QString profileID = world->session()->profileID().value_or(QString());
    // Chat signed in first, so the server's kick below meets a session to end.
    ASSERT_TRUE(chatSignedInWith(world->session()->credentials()->xmppToken()));
    auto screen = world->injector.get<UpdateEmailViewController>();
    auto changes = std::make_shared<AccountChanges>();
    screen->setDelegate(changes);
    show(screen);
    const QString newEmail = QStringLiteral("renamed@tovrin.test");
    type(screen->changeEmailTextField(), newEmail);
    type(screen->currentPasswordTextField(), sandbox::WorldSeed::memberPassword);
    tapDoneThen(screen->changeEmailButton());
    ASSERT_TRUE(test::runUntil([&] { return changes->changes == 1; }, sandboxPatience));
    // After the change, AuthStorage must hold the new email, because the renewal below signs in
    // with the stored credentials.
    EXPECT_EQ(world->injector.get<AuthStorage>()->loginCredentials()->email(), newEmail);

    const QString expiredToken = world->session()->credentials()->sessionToken();
    ASSERT_EQ(admin("POST", "/admin/members/" + profileID + "/expire-sessions").first, 200);
    answerOf(sendSignedIn(TovrinAPIRequest::GETRequestWithPath("/v3/me/favorites", std::nullopt)));
    ASSERT_TRUE(world->session()->isSessionActive());
    EXPECT_NE(world->session()->credentials()->sessionToken(), expiredToken);
    const Promise<void> kicked = sandbox->context()->chat->closeSessions(profileID);
    ASSERT_TRUE(test::waitFor(kicked, sandboxPatience));
    EXPECT_TRUE(chatSignedInWith(world->session()->credentials()->xmppToken()));
}

TEST_F(AccountScreensEndToEndTest, ANewMemberSignsUpAndTheSessionStarts) {
    // Launched signed out: the router shows the sign-in screen; the member starts typing there,
    // then joins, and the router pushes the sign-up under the bar it shows for it.
    navigation = tvr_accountNavigationController();
    window = std::make_unique<ui::Window>(world->application, world->notificationCenter);
    window->setRootViewController(navigation);
    window->show();
    auto router = world->injector.get<Router>();
    router->setupWithNavigationController(navigation);
    // With no session, the router's initial screen is the sign-in screen, which is then read back
    // from the top of the stack.
    router->showInitialScreen();
    test::drainAnimations();
    auto login = std::dynamic_pointer_cast<LoginViewController>(navigation->topViewController());
    ASSERT_TRUE(login);
    // Tapping the field raises the keyboard, which is why Done has to come before the join button.
    test::tap(login->emailTextField());
    // The keyboard covers the join button on a small phone.
    tapDoneThen(login->joinButton());
    test::drainAnimations();
    auto screen = std::dynamic_pointer_cast<CreateAccountViewController>(navigation->topViewController());
    ASSERT_TRUE(screen);
    // The sign-up screen is shown with the navigation bar visible, unlike the sign-in screen.
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    const QString email = QStringLiteral("newcomer@tovrin.test");
    const QString password = QStringLiteral("first-secret");
    type(screen->emailTextField(), email);
    type(screen->passwordTextField(), password);
    type(screen->confirmPasswordTextField(), password);
    // The year wheel turned back a good way, as a member born long ago turns it.
    test::tap(screen->dateOfBirthTextField());
    // The picker's wheels are laid out for the keyboard's width before they are looked at.
    test::drainAnimations();
    ui::PickerView* wheels = screen->datePicker()->pickerView();
    // Component 2 is the year wheel; moving 30 rows back turns, for example, a selected row 100
    // into row 70.
    const int yearRow = wheels->selectedRowInComponent(2) - 30;
    wheels->selectRow(yearRow, 2, false);
    // The delegate is handed the selection directly, as a turned wheel would report it; the check
    // below confirms the field received a date.
    wheels->delegate()->didSelectRow(*wheels, yearRow, 2);
    ASSERT_FALSE(screen->dateOfBirthTextField()->text().isEmpty());
    test::saveScreenshot(window.get(), "sandbox-signup-filled");
    // Done, then the box (it takes touches around itself only), then the button.
    tapDoneThen(nullptr);
    // With a row 44 points high, the tap lands at (33, 22): inside the area that takes touches,
    // halfway down.
    test::tap(screen->termsOfServiceCheckmarkButton(),
              QPointF(33, screen->termsOfServiceCheckmarkButton()->bounds().height() / 2));
    test::tap(screen->createAccountButton());
    // Creating the account must start a session on its own, with no separate sign-in.
    ASSERT_TRUE(test::runUntil([&] { return world->session()->isSessionActive(); }, sandboxPatience));
    EXPECT_EQ(world->injector.get<AuthStorage>()->loginCredentials()->email(), email);
    // The main screen takes the whole stack.
    EXPECT_TRUE(test::runUntil(
        [&] {
            return navigation->viewControllers().size() == 1 &&
                   std::dynamic_pointer_cast<RootTabBarViewController>(navigation->topViewController());
        },
        sandboxPatience));
    // The new member's chat must authenticate with the xmpp token of the session just created.
    EXPECT_TRUE(chatSignedInWith(world->session()->credentials()->xmppToken()));
}

}  // namespace
}  // namespace tovrin
