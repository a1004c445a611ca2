/*
 * Exercises WebViewController with a real EngineWebView against a LoopbackHTTPServer that serves
 * small scripted HTML pages. The fixture builds a screen per test through showScreen and records
 * each finished load through ScreenDelegate as the title plus the back and forward buttons' state.
 * It routes the application's URL opener into a list, so "Open in Browser" is checked without
 * opening anything. nextPage wraps an action, waits for one more delegate report and then for the
 * toolbar to mirror the screen's buttons; load and followLink build on it. Failed loads, which the
 * delegate never hears of, are observed through a QSignalSpy on the engine's own page object.
 */
#include "UserInterface/WebViewController.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "fixtures/http/LoopbackHTTPServer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/system/Application.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/NavigationBar.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/Toolbar.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/webengine/EngineWebView.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin {
namespace {

using test::LoopbackHTTPServer;
using test::RecordedRequest;
using test::runUntil;
using test::ScriptedResponse;

// How long a page may take: the engine's first start is slow under the sanitizers and on a loaded
// two-core machine.
constexpr int pagePatience = 120000;

// Wraps the given head and body fragments in a complete UTF-8 HTML document; the Content-Type
// header and the meta charset both declare the encoding.
ScriptedResponse webPage(const QByteArray& head, const QByteArray& body) {
    ScriptedResponse response;
    response.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    response.body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\">" + head + "</head><body>" + body +
                    "</body></html>";
    return response;
}

// "/first" links to "/second"; "/untitled" has no title; "/help" is a page worth looking at.
ScriptedResponse helpPages(const RecordedRequest& request) {
    // Matches on the path alone; any other path, "/help" included, falls through to the help
    // center page.
    if (request.path == QLatin1String("/first"))
        return webPage("<title>First</title>",
                       "<a style=\"display:block;height:200px\" href=\"/second\">Next</a>");
    if (request.path == QLatin1String("/second")) return webPage("<title>Second</title>", "<p>Second</p>");
    // An empty head gives the page no title element at all.
    if (request.path == QLatin1String("/untitled")) return webPage({}, "<p>No title here.</p>");
    return webPage(
        "<title>Help Center</title><meta name=\"viewport\" content=\"width=device-width\">"
        "<style>body{font-family:sans-serif;margin:16px;color:#333}h1{font-size:22px}"
        "a{color:#1a73e8}</style>",
        "<h1>Help Center</h1><h2>Account</h2><ul><li>Changing your email or password</li>"
        "<li>Forgot your password?</li></ul><h2>Safety</h2><ul><li>Blocking and reporting</li></ul>"
        "<p><a href=\"/first\">Submit a request</a></p>");
}

// What the screen showed each time it told its delegate.
struct Shown {
    // The controller's title at the moment it told the delegate.
    QString title;
    bool backEnabled;
    bool forwardEnabled;
    // Defaulted equality lets EXPECT_EQ compare whole vectors of reports.
    friend bool operator==(const Shown&, const Shown&) = default;
    // Lets googletest print a report readably when a comparison fails.
    friend void PrintTo(const Shown& shown, std::ostream* out) {
        *out << "{" << shown.title.toStdString() << ", back " << shown.backEnabled << ", forward "
             << shown.forwardEnabled << "}";
    }
};

class ScreenDelegate : public WebViewControllerDelegate {
public:
    // Takes a snapshot at each finished load; failed loads never reach this method.
    void webViewControllerDidFinishLoading(WebViewController& controller) override {
        shown.push_back({controller.title(), controller.backButton()->isEnabled(),
                         controller.forwardButton()->isEnabled()});
    }
    std::vector<Shown> shown;
};

// Returns true once any pixel is darker than mid gray, meaning page text has been painted on the
// white background. For example, the help page's #333 text has a gray level of 51, below 128,
// while white is 255. Converting to RGB32 lets each scanline be read as QRgb values. An all-white
// grab scans every pixel before returning false.
bool showsMoreThanWhite(QWidget* widget) {
    const QImage shown = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < shown.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
        for (int x = 0; x < shown.width(); ++x)
            if (qGray(line[x]) < 128) return true;
    }
    return false;
}

class WebPageScreenTest : public testing::Test {
protected:
    std::shared_ptr<Application> application =
        std::make_shared<Application>(std::make_shared<NotificationCenter>());
    // URLs the application was asked to open, in order.
    QList<QUrl> opened;
    ui::Window window{application};
    std::shared_ptr<ScreenDelegate> delegate = std::make_shared<ScreenDelegate>();
    std::shared_ptr<WebViewController> screen;

    void SetUp() override {
        // Records each URL and reports success, so nothing outside the test is launched.
        application->setURLOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
    }

    // extraTrustedCAFile is handed to the engine web view as an additional trusted authority; an
    // empty string adds none. Controls are hidden before the screen is placed in the window.
    void showScreen(const QString& extraTrustedCAFile = {}, bool hideControls = false) {
        screen = std::make_shared<WebViewController>(
            ui::sharedWidget<ui::WebView>(new ui::EngineWebView(extraTrustedCAFile)), application);
        screen->setDelegate(delegate);
        if (hideControls) screen->hideControls();
        window.setRootViewController(screen);
        window.show();
        // Lays the view out immediately so the web view has its size before loads and taps.
        screen->view()->layoutIfNeeded();
    }

    // Runs until the screen has told its delegate of one more page, and its toolbar shows the
    // buttons' state.
    bool nextPage(const std::function<void()>& start) {
        // The count is taken before the action, so the wait is for exactly one more report than
        // existed before.
        const size_t before = delegate->shown.size();
        start();
        // toolbarSettled runs only after a report arrives, because the && short-circuits.
        return runUntil([&] { return delegate->shown.size() > before; }, pagePatience) && toolbarSettled();
    }
    bool load(const QUrl& url) {
        return nextPage([&] { screen->loadRequest(net::URLRequest(url)); });
    }
    // A person's tap on the link at the top of "/first", once the page shows it (the engine drops
    // input that comes before its first frame). The engine skips, going back, a page left by a
    // script, so links are followed by taps.
    bool followLink() {
        if (!runUntil([&] { return showsMoreThanWhite(screen->webView()); }, pagePatience)) return false;
        // (40, 20) falls inside the tall link block at the top of "/first".
        return nextPage([&] { test::tap(screen->webView(), QPointF(40, 20)); });
    }
    bool toolbarSettled() {
        // Uses runUntil's default patience. The toolbar must hold four buttons, and its first two
        // must match the screen's back and forward buttons.
        return runUntil([&] {
            const std::vector<ui::Button*> buttons = screen->toolBar()->buttons();
            return buttons.size() == 4 && buttons[0]->isEnabled() == screen->backButton()->isEnabled() &&
                   buttons[1]->isEnabled() == screen->forwardButton()->isEnabled();
        });
    }
    void tapToolbar(const QString& label) {
        auto* button = qobject_cast<ui::Button*>(test::findViewByLabel(screen->toolBar(), label));
        // A fatal assertion here returns only from this helper: the test is marked failed and the
        // tap is skipped.
        ASSERT_NE(button, nullptr) << label.toStdString();
        test::tap(button);
    }
    // The engine's own report of each ended load, failed ones included, which the screen keeps to
    // itself. The engine's page exists once a load has started.
    std::unique_ptr<QSignalSpy> engineLoadsEnded() {
        // Returns a spy on the first child that is a QWebEnginePage, or nullptr when the engine
        // has not created one yet.
        for (QObject* child : screen->webView()->findChildren<QObject*>()) {
            if (child->inherits("QWebEnginePage"))
                return std::make_unique<QSignalSpy>(child, SIGNAL(loadFinished(bool)));
        }
        return nullptr;
    }
};

// The recorded reports trace the history: "/first" with nothing to go back to, "/second" with back
// enabled, Back to "/first" with forward enabled, then Forward to "/second" again.
TEST_F(WebPageScreenTest, TheToolbarFollowsThePageHistoryAfterTheTitle) {
    LoopbackHTTPServer server;
    server.setHandler(helpPages);
    showScreen();
    ASSERT_TRUE(load(server.url(QStringLiteral("/first"))));
    ASSERT_TRUE(followLink());
    ASSERT_TRUE(nextPage([&] { tapToolbar(QStringLiteral("Back")); }));
    ASSERT_TRUE(nextPage([&] { tapToolbar(QStringLiteral("Forward")); }));

    EXPECT_EQ(delegate->shown, (std::vector<Shown>{{"First", false, false},
                                                   {"Second", true, false},
                                                   {"First", false, true},
                                                   {"Second", true, false}}));
    EXPECT_EQ(screen->webView()->currentURL(), server.url(QStringLiteral("/second")));

    // Request count taken before Reload, so a growing count shows the reload went back to the
    // server.
    const qsizetype requests = server.requests().size();
    ASSERT_TRUE(nextPage([&] { tapToolbar(QStringLiteral("Reload")); }));
    EXPECT_GT(server.requests().size(), requests);
    EXPECT_EQ(screen->title(), QStringLiteral("Second"));
}

TEST_F(WebPageScreenTest, APageWithoutATitleLeavesTheTitleEmpty) {
    LoopbackHTTPServer server;
    server.setHandler(helpPages);
    showScreen();
    // A preset title, which the untitled page must clear.
    screen->setTitle(QStringLiteral("Help"));
    ASSERT_TRUE(load(server.url(QStringLiteral("/untitled"))));
    EXPECT_EQ(screen->title(), QString());
}

TEST_F(WebPageScreenTest, FailedAndRefusedLoadsChangeNothingAndAreNotTold) {
    LoopbackHTTPServer server;
    server.setHandler(helpPages);
    showScreen();
    ASSERT_TRUE(load(server.url(QStringLiteral("/first"))));
    ASSERT_TRUE(followLink());
    const std::vector<Shown> shown = delegate->shown;

    // Created after the earlier loads, so the spy counts only loads from here on.
    std::unique_ptr<QSignalSpy> ended = engineLoadsEnded();
    ASSERT_NE(ended, nullptr);
    screen->loadRequest(net::URLRequest(test::closedPortURL()));
    ASSERT_TRUE(runUntil([&] { return !ended->isEmpty(); }, pagePatience));
    // The single recorded signal carries false: the load to the closed port failed.
    EXPECT_FALSE(ended->first().first().toBool());
    // Lets the screen handle the failure before its state is checked.
    test::drainMainQueue();
    EXPECT_EQ(screen->title(), QStringLiteral("Second"));
    EXPECT_TRUE(screen->backButton()->isEnabled());
    EXPECT_EQ(delegate->shown, shown);

    // Another scheme never reaches the engine.
    screen->loadRequest(net::URLRequest(QUrl(QStringLiteral("file:///etc/hostname"))));
    // Only the one failed load is ever recorded, showing the engine was not asked to load the file
    // address.
    test::drainMainQueue();
    EXPECT_EQ(screen->title(), QStringLiteral("Second"));
    EXPECT_EQ(delegate->shown, shown);
    EXPECT_EQ(ended->size(), 1);
}

TEST_F(WebPageScreenTest, OpensOnlyWebAddressesInTheBrowser) {
    LoopbackHTTPServer server;
    server.setHandler(helpPages);
    showScreen();
    // Before any load there is no page, so nothing is opened.
    tapToolbar(QStringLiteral("Open in Browser"));
    EXPECT_TRUE(opened.isEmpty());

    // A bundled page has no address outside the application.
    ASSERT_TRUE(load(QUrl(QStringLiteral("qrc:/pages/bundled.html"))));
    EXPECT_EQ(screen->title(), QStringLiteral("Bundled page"));
    tapToolbar(QStringLiteral("Open in Browser"));
    EXPECT_TRUE(opened.isEmpty());

    ASSERT_TRUE(load(server.url(QStringLiteral("/second"))));
    tapToolbar(QStringLiteral("Open in Browser"));
    // Only the http page from the server is opened.
    EXPECT_EQ(opened, QList<QUrl>{server.url(QStringLiteral("/second"))});
}

TEST_F(WebPageScreenTest, ScreenshotsWithAndWithoutTheToolbar) {
    LoopbackHTTPServer server;
    server.setHandler(helpPages);
    // Runs twice, once with the toolbar shown and once with it hidden; each pass builds a new
    // screen and replaces the window's root with a new navigation controller.
    for (const bool hidden : {false, true}) {
        // As the settings screen shows it: pushed under an opaque bar.
        showScreen({}, hidden);
        // A placeholder root controller, so the web screen is pushed on top of it.
        auto navigation = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
        navigation->navigationBar()->setTranslucent(false);
        window.setRootViewController(navigation);
        {
            // Animations complete immediately inside this scope, so drainAnimations finishes the
            // push before the load starts.
            ui::ImmediateAnimations immediate;
            navigation->pushViewController(screen, true);
            test::drainAnimations();
        }
        ASSERT_TRUE(load(server.url(QStringLiteral("/help"))));
        // The engine paints a little after the load: wait for the page's text.
        ASSERT_TRUE(runUntil([&] { return showsMoreThanWhite(screen->webView()); }, pagePatience));
        // The toolbar's visibility follows the hideControls flag passed to showScreen.
        EXPECT_EQ(screen->toolBar()->isHidden(), hidden);
        test::saveScreenshot(&window, hidden ? QStringLiteral("WebViewController-controlsHidden")
                                             : QStringLiteral("WebViewController"));
    }
}

struct TrustedPageCase {
    const char* name;
    // Which certificate the loopback server presents.
    LoopbackHTTPServer::Certificate certificate;
    // Whether a page under that certificate is expected to load.
    bool loads;

    friend void PrintTo(const TrustedPageCase& trustCase, std::ostream* out) { *out << trustCase.name; }
};

// Reuses the page fixture while taking a TrustedPageCase as its parameter.
class WebPageScreenTrustTest : public WebPageScreenTest,
                               public testing::WithParamInterface<TrustedPageCase> {};

// The screen's web view trusts the configured authority for its hosts and nothing else.
TEST_P(WebPageScreenTrustTest, ShowsPagesOfTheExtraAuthorityOnly) {
    // The server presents the certificate chosen by the case, while the screen is given the
    // loopback server's authority file as extra trust.
    LoopbackHTTPServer server(GetParam().certificate);
    server.setHandler(helpPages);
    showScreen(LoopbackHTTPServer::certificateAuthorityFile());
    screen->setTitle(QStringLiteral("Help"));
    // The trusted case ends here, once the page's title is shown.
    if (GetParam().loads) {
        ASSERT_TRUE(load(server.url(QStringLiteral("/second"))));
        EXPECT_EQ(screen->title(), QStringLiteral("Second"));
        return;
    }
    screen->loadRequest(net::URLRequest(server.url(QStringLiteral("/second"))));
    // The engine starts once the screen rests on screen.
    std::unique_ptr<QSignalSpy> ended;
    // The engine's page does not exist yet, so spy creation is polled; the lambda assigns the spy
    // when it appears.
    ASSERT_TRUE(runUntil([&] { return (ended = engineLoadsEnded()) != nullptr; }, pagePatience));
    ASSERT_TRUE(runUntil([&] { return !ended->isEmpty(); }, pagePatience));
    test::drainMainQueue();
    // A rejected certificate is neither reported to the delegate nor allowed to change the preset
    // title.
    EXPECT_TRUE(delegate->shown.empty());
    EXPECT_EQ(screen->title(), QStringLiteral("Help"));
}

// Case names become the test names, through the lambda.
INSTANTIATE_TEST_SUITE_P(
    Certificates, WebPageScreenTrustTest,
    testing::Values(TrustedPageCase{"Localhost", LoopbackHTTPServer::Certificate::Localhost, true},
                    TrustedPageCase{"OtherHost", LoopbackHTTPServer::Certificate::OtherHost, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovrin
