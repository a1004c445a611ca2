/*
 * Drives a real web engine screen against a locally started sandbox server, one form page at a
 * time. For each row of the form table, a fresh WebViewController is loaded, filled in and
 * submitted by script, and checked for its title before and after. Page changes are detected
 * through the delegate's finished-load reports rather than the engine's own signals. The fixture
 * starts the sandbox in SetUp and stops it in TearDown. One TitlesTold delegate is shared by every
 * form, so waits compare against the count taken before each action.
 */
#include <gtest/gtest.h>

#include "UserInterface/WebViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/system/Application.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/webengine/EngineWebView.h"
#include "sandbox/Sandbox.h"
#include "sandbox/SandboxOptions.h"
#include "support/TestSupport.h"

namespace tovrin {
namespace {

// The sandbox starts its chat server too, which takes a while under the sanitizers.
constexpr int sandboxStartPatience = 180000;
// A page's first load starts the engine's processes, slow on a loaded two-core machine.
constexpr int formPagePatience = 120000;

// Appends the controller's title at each finished load; nothing clears the list, so it grows
// across every form in the test.
class TitlesTold : public WebViewControllerDelegate {
public:
    void webViewControllerDidFinishLoading(WebViewController& controller) override {
        titles << controller.title();
    }
    QStringList titles;
};

// One row per form page: its path and query, resolved against the sandbox's authentication web
// address; the expected title before and after sending; and text that must appear on the
// confirmation page.
struct SandboxForm {
    const char* name;
    const char* path;
    const char* formTitle;
    // Fills the form in as a person would and presses its button.
    const char* fillAndSend;
    const char* confirmationTitle;
    const char* confirmationText;
};

// Each script sets the fields and clicks submit in a single evaluation, so the next finished load
// the delegate reports is the confirmation page.
const SandboxForm sandboxForms[] = {
    {"PasswordReset", "/v3/user/password/reset/request?locale=en-US", "Reset your password",
     "document.querySelector('input[name=email]').value = 'demo@tovrin.test';"
     "document.querySelector('button[type=submit]').click();",
     "Check your email", "If an account exists for demo@tovrin.test"},
    {"HelpRequest", "/hc/en-us/requests/new?ticket_form_id=24024", "Submit a request",
     "document.querySelector('input[name=email]').value = 'demo@tovrin.test';"
     "document.querySelector('input[name=subject]').value = 'Photo upload';"
     "document.querySelector('textarea[name=description]').value = 'My new photo never appears.';"
     "document.querySelector('button[type=submit]').click();",
     "Request received", "Your request has been received."},
};

class SandboxWebPagesTest : public testing::Test {
protected:
    // Created in SetUp rather than here, so TearDown only stops it if it was set.
    std::shared_ptr<sandbox::Sandbox> sandbox;
    std::shared_ptr<Application> application =
        std::make_shared<Application>(std::make_shared<NotificationCenter>());
    ui::Window window{application};
    // Shared by every screen the test creates, which is why waits count relative to the titles
    // already recorded.
    std::shared_ptr<TitlesTold> delegate = std::make_shared<TitlesTold>();

    void SetUp() override {
        sandbox = std::make_shared<sandbox::Sandbox>(sandbox::SandboxOptions::forTests());
        const Promise<void> started = sandbox->start();
        ASSERT_TRUE(test::waitFor(started, sandboxStartPatience));
        // On rejection, the sandbox's error description is printed with the failure.
        ASSERT_TRUE(started.isFulfilled()) << started.error()->description().toStdString();
    }
    void TearDown() override {
        if (sandbox) sandbox->stop();
        // Runs work still queued on the main queue before the fixture's members, window and
        // application included, are destroyed after TearDown returns.
        test::drainMainQueue();
    }

    // Runs until the screen has told its delegate of one more page.
    bool nextPageTold(const std::function<void()>& start) {
        // The count is taken before the action, so the wait is relative: with two titles already
        // recorded, it waits until there are three.
        const qsizetype before = delegate->titles.size();
        start();
        // Returns false if no further finished load is reported within formPagePatience.
        return test::runUntil([&] { return delegate->titles.size() > before; }, formPagePatience);
    }
    QString pageText(WebViewController& screen) {
        Promise<QVariant> text =
            screen.webView()->evaluateJavaScript(QStringLiteral("document.body.innerText"));
        // A timeout fails the expectation; value_or then yields an empty QVariant, so the function
        // returns an empty string rather than throwing.
        EXPECT_TRUE(test::waitFor(text, formPagePatience));
        return text.value().value_or(QVariant()).toString();
    }
};

TEST_F(SandboxWebPagesTest, FormsFilledAndSentInTheScreenAnswerWithTheirConfirmation) {
    for (const SandboxForm& form : sandboxForms) {
        SCOPED_TRACE(form.name);
        // Each form gets its own EngineWebView, and setting it as the window's root replaces the
        // previous form's screen.
        auto screen = std::make_shared<WebViewController>(
            ui::sharedWidget<ui::WebView>(new ui::EngineWebView()), application);
        screen->setDelegate(delegate);
        window.setRootViewController(screen);
        window.show();
        // The form path begins with a slash, so resolution keeps the sandbox's scheme and host but
        // replaces its path, and the query comes from the table row.
        const QUrl page = sandbox->authenticationWebURL().resolved(QUrl(QString::fromLatin1(form.path)));
        ASSERT_TRUE(nextPageTold([&] { screen->loadRequest(net::URLRequest(page)); }));
        EXPECT_EQ(screen->title(), QString::fromLatin1(form.formTitle));

        ASSERT_TRUE(nextPageTold(
            [&] { screen->webView()->evaluateJavaScript(QString::fromLatin1(form.fillAndSend)); }));
        EXPECT_EQ(screen->title(), QString::fromLatin1(form.confirmationTitle));
        const QString confirmation = pageText(*screen);
        EXPECT_TRUE(confirmation.contains(QString::fromLatin1(form.confirmationText)))
            << confirmation.toStdString();
    }
}

}  // namespace
}  // namespace tovrin
