#include <gtest/gtest.h>

#include "AppModule.h"
#include "Authentication/Screens/BannedAccountViewController.h"
#include "Authentication/Screens/LoginViewController.h"
#include "Categories/UI/NavigationController+Styles.h"
#include "UserInterface/WebViewController.h"
#include "platform/di/Injector.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/views/Window.h"
#include "sandbox/SandboxTestSupport.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin {
namespace {

// The engine's first start is slow under the sanitizers.
// A page's first load starts the engine's processes, slow on a loaded two-core machine.
constexpr int accountPagePatience = 120000;
// An evaluation sent while the page is still being committed may never be answered: asked again.
constexpr int evaluationPatience = 10000;

Promise<QVariant> evaluatedOnPage(WebViewController& page, const QString& script) {
    Promise<QVariant> result = page.webView()->evaluateJavaScript(script);
    EXPECT_TRUE(test::waitFor(result, accountPagePatience));
    return result;
}

QVariant pageValue(WebViewController& page, const QString& script) {
    return evaluatedOnPage(page, script).value().value_or(QVariant());
}

// Loaded, and its text painted: the engine paints a little after the load.
bool accountPageShows(WebViewController& page, const QString& text) {
    return test::runUntil(
        [&] {
            const Promise<QVariant> body = page.webView()->evaluateJavaScript(
                QStringLiteral("document.body ? document.body.innerText : ''"));
            return test::waitFor(body, evaluationPatience) && body.isFulfilled() &&
                   body.value()->toString().contains(text);
        },
        accountPagePatience);
}

// The engine paints a little after the load: some dark text on the page's white.
bool paintsText(WebViewController& page) {
    return test::runUntil(
        [&] {
            const QImage shown = page.webView()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            for (int y = 0; y < shown.height(); ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
                for (int x = 0; x < shown.width(); ++x)
                    if (qGray(line[x]) < 128) return true;
            }
            return false;
        },
        accountPagePatience);
}

QImage grabbed(WebViewController& page) {
    return page.webView()->grab().toImage();
}

bool paintedOtherThan(WebViewController& page, const QImage& before) {
    return test::runUntil([&] { return grabbed(page) != before; }, accountPagePatience);
}

// The two pages bundled with the application, opened from the banned screen's sheet in the real
// engine, on the narrowest phone.
struct BundledPageCase {
    const char* name;
    const char* action;
    const char* heading;
};

class BundledPageTest : public testing::TestWithParam<BundledPageCase> {
protected:
    BundledPageTest() { AppModule().configure(injector); }

    test::NarrowestPhone narrowest;
    Injector injector;
    ui::Window window;
};

TEST_P(BundledPageTest, ReadsWellAtThePhonesNarrowestWidth) {
    auto screen = injector.get<BannedAccountViewController>();
    screen->setEmail(QStringLiteral("banned@tovrin.test"));
    window.setRootViewController(screen);
    window.show();
    {
        ui::ImmediateAnimations immediate;
        test::tap(screen->moreButton());
        test::drainAnimations();
        test::tap(test::findView(&window, QString::fromLatin1(GetParam().action)));
        test::drainAnimations();
    }
    auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(screen->presentedViewController());
    ASSERT_TRUE(navigation);
    auto page = std::dynamic_pointer_cast<WebViewController>(navigation->topViewController());
    ASSERT_TRUE(page);
    ASSERT_TRUE(accountPageShows(*page, QString::fromLatin1(GetParam().heading)));

    EXPECT_EQ(window.frame().width(), 320);
    // Nothing wider than the phone: no sideways scrolling.
    EXPECT_LE(pageValue(*page, QStringLiteral("document.documentElement.scrollWidth")).toInt(),
              pageValue(*page, QStringLiteral("document.documentElement.clientWidth")).toInt());
    EXPECT_EQ(pageValue(*page, QStringLiteral("getComputedStyle(document.body).marginLeft")).toString(),
              "16px");
    EXPECT_EQ(pageValue(*page, QStringLiteral("getComputedStyle(document.body).fontSize")).toString(),
              "16px");
    EXPECT_EQ(pageValue(*page, QStringLiteral("document.querySelector('h1').innerText")).toString(),
              QString::fromLatin1(GetParam().heading));
    EXPECT_EQ(page->title(), QString::fromLatin1(GetParam().heading));
    ASSERT_TRUE(paintsText(*page));
    test::saveScreenshot(&window, QStringLiteral("bundled-page-") + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, BundledPageTest,
    testing::Values(BundledPageCase{"termsOfService", "Terms of Service", "Terms of Service"},
                    BundledPageCase{"profileGuidelines", "Profile Guidelines", "Profile Guidelines"}),
    [](const auto& info) { return std::string(info.param.name); });

// The forgot-password page opened from the sign-in screen, against the sandbox, sends its form.
class ForgotPasswordPageTest : public test::SandboxTest {
protected:
    void TearDown() override {
        window.reset();
        test::SandboxTest::TearDown();
    }
    test::NarrowestPhone narrowest;
    std::unique_ptr<ui::Window> window;
};

TEST_F(ForgotPasswordPageTest, TheResetFormSendsFromTheSignInScreen) {
    auto login = world->injector.get<LoginViewController>();
    auto navigation = tvr_accountNavigationController();
    navigation->setViewControllers({login}, false);
    // As the router shows the sign-in screen.
    navigation->setNavigationBarHidden(true, false);
    window = std::make_unique<ui::Window>(world->application, world->notificationCenter);
    window->setRootViewController(navigation);
    window->show();
    login->view()->layoutIfNeeded();

    test::tap(login->forgotPasswordButton());
    ASSERT_TRUE(
        test::runUntil([&] { return navigation->viewControllers().size() == 2; }, test::sandboxPatience));
    // The router shows the bar over every screen but the sign-in screen.
    navigation->setNavigationBarHidden(false, false);
    test::drainAnimations();
    auto page = std::dynamic_pointer_cast<WebViewController>(navigation->topViewController());
    ASSERT_TRUE(page);
    ASSERT_TRUE(accountPageShows(*page, QStringLiteral("Reset your password")));
    EXPECT_EQ(page->webView()->currentURL().path(), "/v3/user/password/reset/request/");
    EXPECT_TRUE(page->title().isEmpty());
    ASSERT_TRUE(paintsText(*page));
    test::saveScreenshot(window.get(), "forgot-password-page");

    const QImage empty = grabbed(*page);
    evaluatedOnPage(*page, QStringLiteral("document.querySelector('input[name=email]').value = '") +
                               sandbox::WorldSeed::demoEmail + QStringLiteral("';"));
    ASSERT_TRUE(paintedOtherThan(*page, empty));
    const QImage filled = grabbed(*page);
    evaluatedOnPage(*page, QStringLiteral("document.querySelector('button[type=submit]').click();"));
    ASSERT_TRUE(
        accountPageShows(*page, QStringLiteral("If an account exists for ") + sandbox::WorldSeed::demoEmail));
    // Every page keeps the empty title, the answer too.
    EXPECT_TRUE(page->title().isEmpty());
    ASSERT_TRUE(paintedOtherThan(*page, filled));
    test::saveScreenshot(window.get(), "forgot-password-sent");
}

}  // namespace
}  // namespace tovrin
