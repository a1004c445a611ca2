/*
 * UI tests of the screen shown to a banned account, covering the email it shows, its More action
 * sheet and the web pages it opens modally. The fixture configures the app's container, puts a
 * help-center address in the bundle and replaces every web view with one that records each address
 * it loads into `loads`. `show` builds a screen from the container, optionally sets an email
 * before and after the screen is in a window, and lays it out with animations run at once on the
 * narrowest phone. `sheet` and `page` read back what the screen presents.
 */
#include "Authentication/Screens/BannedAccountViewController.h"

#include <gtest/gtest.h>

#include "AppModule.h"
#include "Categories/UI/Color+Tovrin.h"
#include "UserInterface/WebViewController.h"
#include "fixtures/ui/LoadRecordingWebView.h"
#include "platform/di/Injector.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/NavigationItem.h"
#include "platform/ui/views/Window.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin {
namespace {

class BannedAccountTest : public testing::Test {
protected:
    // The help-center entry goes into the bundle before any screen is built; the customer-service
    // page address starts with it.
    BannedAccountTest() {
        AppModule().configure(injector);
        QVariantMap info = Bundle::main()->infoDictionary();
        info.insert(HelpCenterURLInfoDictKey, QStringLiteral("https://help.tovrin.test"));
        injector.bindInstance(std::make_shared<Bundle>(info));
        injector.bindFactory<ui::WebView>(
            [this](Injector&, const Arguments&) -> std::shared_ptr<ui::WebView> {
                return ui::sharedWidget(new test::LoadRecordingWebView(&loads));
            });
    }

    // The second email is set only after the window has shown the screen and its animations have
    // drained, to test a late change.
    void show(const std::optional<QString>& emailBefore, const std::optional<QString>& emailAfter = {}) {
        screen = injector.get<BannedAccountViewController>();
        if (emailBefore) screen->setEmail(*emailBefore);
        window.setRootViewController(screen);
        window.show();
        test::drainAnimations();
        if (emailAfter) screen->setEmail(*emailAfter);
        screen->view()->layoutIfNeeded();
    }
    std::shared_ptr<ui::AlertController> sheet() const {
        // Null when nothing is presented, or when what is presented is not an alert.
        return std::dynamic_pointer_cast<ui::AlertController>(screen->presentedViewController());
    }
    std::shared_ptr<WebViewController> page() const {
        // Pages are presented inside a navigation controller; this returns null unless its top is
        // a web view controller.
        auto navigation =
            std::dynamic_pointer_cast<ui::NavigationController>(screen->presentedViewController());
        return navigation ? std::dynamic_pointer_cast<WebViewController>(navigation->topViewController())
                          : nullptr;
    }
    void openSheet() {
        test::tap(screen->moreButton());
        test::drainAnimations();
    }

    test::NarrowestPhone narrowest;
    ui::ImmediateAnimations immediate;
    Injector injector;
    QStringList loads;
    ui::Window window;
    std::shared_ptr<BannedAccountViewController> screen;
};

// `before` and `after` are passed to `show`; `shown` is the label text expected afterwards.
struct EmailCase {
    const char* name;
    std::optional<QString> before;
    std::optional<QString> after;
    const char* shown;
};

class BannedEmailTest : public BannedAccountTest, public testing::WithParamInterface<EmailCase> {};

TEST_P(BannedEmailTest, ShowsTheAddressSetBeforeTheViewLoads) {
    show(GetParam().before, GetParam().after);
    EXPECT_EQ(test::find<ui::Label>(&window, "EmailField"), screen->emailLabel());
    EXPECT_EQ(screen->emailLabel()->text(), GetParam().shown);
}

// An email set before loading is shown, an empty string shows as empty, and an email set only
// after loading is not shown, so the label stays empty.
INSTANTIATE_TEST_SUITE_P(Emails, BannedEmailTest,
                         testing::Values(EmailCase{"SetBefore", "banned@example.com", std::nullopt,
                                                   "banned@example.com"},
                                         EmailCase{"NoStoredCredentials", QString(), std::nullopt, ""},
                                         EmailCase{"SetAfterLoading", std::nullopt, "late@example.com", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each request builds a new screen, and each screen keeps a pointer to the container that built
// it.
TEST_F(BannedAccountTest, EveryRequestMakesANewScreenGivenTheContainer) {
    const auto first = injector.get<BannedAccountViewController>();
    const auto second = injector.get<BannedAccountViewController>();
    EXPECT_NE(first, second);
    EXPECT_EQ(first->injector(), &injector);
}

TEST_F(BannedAccountTest, MoreOffersTheTwoPagesAndCancelInBlue) {
    show(QStringLiteral("banned@example.com"));
    test::saveScreenshot(&window, "banned-account");
    openSheet();
    ASSERT_TRUE(sheet());
    EXPECT_EQ(sheet()->preferredStyle(), ui::AlertController::Style::ActionSheet);
    EXPECT_TRUE(sheet()->title().isEmpty());
    EXPECT_TRUE(sheet()->message().isEmpty());
    QStringList titles;
    std::vector<ui::AlertAction::Style> styles;
    for (const auto& action : sheet()->actions()) {
        titles << action->title();
        styles.push_back(action->style());
    }
    // The sheet lists two default-styled page actions and then Cancel, in this order, with no
    // title or message.
    EXPECT_EQ(titles, (QStringList{"Terms of Service", "Profile Guidelines", "Cancel"}));
    EXPECT_EQ(styles, (std::vector{ui::AlertAction::Style::Default, ui::AlertAction::Style::Default,
                                   ui::AlertAction::Style::Cancel}));
    EXPECT_EQ(sheet()->view()->tintColor(), defaultBlueColor());
    test::saveScreenshot(&window, "banned-account-sheet");

    // Cancel dismisses the sheet without loading any page and leaves the email label unchanged.
    test::tap(test::findView(&window, "Cancel"));
    test::drainAnimations();
    EXPECT_FALSE(screen->presentedViewController());
    EXPECT_TRUE(loads.isEmpty());
    EXPECT_EQ(screen->emailLabel()->text(), "banned@example.com");
}

// An empty `action` makes the test tap the customer-service button instead of opening the sheet.
struct PageCase {
    const char* name;
    const char* action;  // empty: the customer-service button
    const char* address;
    const char* title;
};

class BannedPageTest : public BannedAccountTest, public testing::WithParamInterface<PageCase> {};

TEST_P(BannedPageTest, OpensThePageModallyWithItsTitleAndDoneReturns) {
    const PageCase& c = GetParam();
    show(QStringLiteral("banned@example.com"));
    if (*c.action) {
        openSheet();
        test::tap(test::findView(&window, c.action));
    } else {
        test::tap(screen->customerServiceButton());
    }
    test::drainAnimations();
    ASSERT_TRUE(page());
    // Exactly one load, of the page's address, reaches the recording web view.
    EXPECT_EQ(loads, QStringList{c.address});
    EXPECT_EQ(page()->title(), c.title);
    ASSERT_TRUE(page()->navigationItem().leftBarButtonItem());
    EXPECT_EQ(page()->navigationItem().leftBarButtonItem()->title(), "Done");
    test::saveScreenshot(&window, QStringLiteral("banned-account-page-") + c.name);

    // Done dismisses the whole navigation controller, and the banned screen is visible again.
    test::tap(test::findView(&window, "Done"));
    test::drainAnimations();
    EXPECT_FALSE(screen->presentedViewController());
    EXPECT_TRUE(screen->view()->isVisible());
}

// The two sheet pages load bundled resources, and the help-center page is the configured host plus
// a request-form path.
INSTANTIATE_TEST_SUITE_P(
    Pages, BannedPageTest,
    testing::Values(
        PageCase{"TermsOfService", "Terms of Service", "qrc:/termsOfService.html", "Terms of Service"},
        PageCase{"ProfileGuidelines", "Profile Guidelines", "qrc:/profileGuidelines.html",
                 "Profile Guidelines"},
        PageCase{"HelpCenter", "", "https://help.tovrin.test/hc/en-us/requests/new?ticket_form_id=24024",
                 "Help Center"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovrin
