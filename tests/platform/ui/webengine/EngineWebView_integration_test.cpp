/*
 * Integration tests for EngineWebView against a loopback HTTP server. They cover the engine
 * starting late (no WebEngine library, GL renderer or helper process until a page opens), loading
 * and request content, link following and history, failure reporting, refused schemes and
 * certificate trust. The fixture hosts each view in a plain QWidget and gives it a recording
 * delegate. settleLoad takes the delegate's counts before an action and runs the event loop until
 * one of them grows, so each step waits for the outcome of its own load. Helpers read /proc to see
 * which libraries are mapped and which engine helpers this process spawned.
 */
#include "platform/ui/webengine/EngineWebView.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <QDir>
#include <QFile>

#include "fixtures/http/LoopbackHTTPServer.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin::ui {
namespace {

using test::drainMainQueue;
using test::LoopbackHTTPServer;
using test::RecordedRequest;
using test::runUntil;
using test::ScriptedResponse;
using test::tap;
using test::waitFor;

// Keeps, in order, the view's current URL at each finished load, and counts failures; settleLoad
// compares these against the counts taken before an action.
class RecordingWebViewDelegate : public WebViewDelegate {
public:
    void webViewDidFinishLoad(WebView& webView) override { finishedURLs.append(webView.currentURL()); }
    void webViewDidFailLoad(WebView&) override { ++failures; }

    QList<QUrl> finishedURLs;
    int failures = 0;
};

// The title and body are spliced into the markup as given, so callers pass HTML. For example,
// htmlPage("Second") serves a page whose document.title reads back through evaluate as "Second".
ScriptedResponse htmlPage(const QByteArray& title, const QByteArray& body = {}) {
    ScriptedResponse response;
    response.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    response.body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
                    "</title></head><body>" + body + "</body></html>";
    return response;
}

// Pages by path: "/first" links to "/second"; anything else is a page titled by its path.
ScriptedResponse linkedPages(const RecordedRequest& request) {
    // The link is a 200px-tall block from the top of the page, so the tap at (160, 100) in
    // FollowsALinkAndMovesThroughItsHistory lands on it.
    if (request.path == QLatin1String("/first"))
        return htmlPage("First", "<a style=\"display:block;height:200px\" href=\"/second\">Next</a>");
    if (request.path == QLatin1String("/second")) return htmlPage("Second");
    // Any other path becomes the page's title; for example, "/form" serves a page titled "/form".
    return htmlPage(request.path.toUtf8());
}

// Whether the widget shows anything darker than the white of an empty page (a link's text).
bool showsDarkPixels(QWidget* widget) {
    // Converting to RGB32 lets each scanline be read as QRgb values, whatever format the grab came
    // in.
    const QImage shown = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < shown.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
        // An empty page's white has a gray of 255, so any pixel under 128, such as the link's
        // text, counts as dark.
        if (std::any_of(line, line + shown.width(), [](QRgb pixel) { return qGray(pixel) < 128; }))
            return true;
    }
    return false;
}

// The engine's helper processes that this process started.
int engineHelperProcessCount() {
    int count = 0;
    // Compared with the ppid field of each /proc/<pid>/stat, so only direct children of this
    // process count.
    const QString parent = QString::number(getpid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // Processes that exit or cannot be read between listing and opening are skipped.
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // "pid (name) state ppid ...": the name may hold spaces, so read after its closing bracket.
        const QByteArray line = stat.readAll();
        // Skipping ") " starts the split at the state field, so fields[1] is the ppid. For
        // example, "42 (a b) S 17 ..." gives "S 17 ...", and fields[1] is "17".
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 2 || fields[1] != parent.toUtf8()) continue;
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid));
        // A child counts only when its command line names the engine's helper executable.
        if (commandLine.open(QIODevice::ReadOnly) && commandLine.readAll().contains("QtWebEngineProcess"))
            ++count;
    }
    return count;
}

// Whether a shared object whose file name holds `part` is mapped into this process.
bool mapsLibrary(const QByteArray& part) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return false;
    const QList<QByteArray> lines = maps.readAll().split('\n');
    return std::any_of(lines.begin(), lines.end(), [&](const QByteArray& line) {
        // Only the text after the last '/' of each maps line, the file name, is searched, and a
        // substring match lets a versioned file name match its base name. Lines with no '/' give
        // -1 + 1 = 0 and are searched whole.
        return line.mid(line.lastIndexOf('/') + 1).contains(part);
    });
}

class EngineWebViewTest : public ::testing::Test {
protected:
    // Each test starts with a 320x480 view that has no extra certificate authority file.
    void SetUp() override {
        host.resize(320, 480);
        host.show();
        showView(QString());
    }

    void showView(const QString& extraTrustedCAFile) {
        // Assigning replaces the previous view, destroying it. The delegate is replaced as well,
        // so its counts start again at zero.
        view = std::make_unique<EngineWebView>(extraTrustedCAFile);
        view->setFrame(QRectF(0, 0, 320, 480));
        view->setParent(&host);
        view->show();
        delegate = std::make_shared<RecordingWebViewDelegate>();
        view->setDelegate(delegate);
    }

    // Runs until the next load ends; true when it finished, false when it failed.
    bool settleLoad(const std::function<void()>& start) {
        // These are the counts before the action; only growth past them counts as this load's
        // outcome.
        const qsizetype finished = delegate->finishedURLs.size();
        const int failures = delegate->failures;
        start();
        EXPECT_TRUE(runUntil(
            [&] { return delegate->finishedURLs.size() > finished || delegate->failures > failures; }));
        // False both when the load failed and when runUntil gave up with neither count grown.
        return delegate->finishedURLs.size() > finished;
    }
    bool load(const QUrl& url) {
        return settleLoad([&] { view->loadRequest(net::URLRequest(url)); });
    }

    QVariant evaluate(const QString& script) {
        Promise<QVariant> answer = view->evaluateJavaScript(script);
        EXPECT_TRUE(waitFor(answer));
        // An answer with no value gives an empty QVariant, which compares unequal to any expected
        // string or number.
        return answer.value().value_or(QVariant());
    }

    // A plain widget for a window: the page alone, without the toolkit's window and its key handling.
    QWidget host;
    // Goes before the window that holds it.
    std::unique_ptr<EngineWebView> view;
    std::shared_ptr<RecordingWebViewDelegate> delegate;
};

TEST_F(EngineWebViewTest, StartsNoEngineHelperBeforeTheFirstPageOpens) {
    LoopbackHTTPServer server;
    server.setHandler(linkedPages);
    drainMainQueue();
    // With the view shown but nothing loaded, the engine is neither loaded nor started, and its
    // core library is not mapped.
    EXPECT_FALSE(EngineWebView::engineStarted());
    EXPECT_FALSE(EngineWebView::engineLoaded());
    EXPECT_FALSE(mapsLibrary("libQt6WebEngineCore"));
    // No GL renderer either (libGLX itself, the vendor-neutral dispatcher, comes with Qt Gui).
    for (const QByteArray renderer : {"libGLX_mesa", "swrast_dri", "libLLVM"})
        EXPECT_FALSE(mapsLibrary(renderer));
    EXPECT_EQ(engineHelperProcessCount(), 0);
    EXPECT_TRUE(view->currentURL().isEmpty());
    EXPECT_FALSE(view->canGoBack());
    // Script evaluation still settles before any engine runs.
    EXPECT_EQ(waitFor(view->evaluateJavaScript(QStringLiteral("1 + 1"))), true);

    ASSERT_TRUE(load(server.url(QStringLiteral("/first"))));
    EXPECT_TRUE(EngineWebView::engineStarted());
    EXPECT_TRUE(mapsLibrary("libQt6WebEngineCore"));
    EXPECT_GE(engineHelperProcessCount(), 1);
}

// The engine's libraries are mapped on another thread: a view taken away meanwhile (its screen
// popped) goes at once, and the engine does not start for it.
TEST_F(EngineWebViewTest, AViewGoneWhileTheEngineOpensStartsNoEngine) {
    LoopbackHTTPServer server;
    server.setHandler(linkedPages);
    view->loadRequest(net::URLRequest(server.url(QStringLiteral("/first"))));
    // Waits until the engine's library is being mapped, then drops the view while loading is still
    // under way.
    ASSERT_TRUE(runUntil([] { return mapsLibrary("libQt6WebEngineCore"); }));
    view.reset();
    ASSERT_TRUE(runUntil([] { return EngineWebView::engineLoaded(); }));
    // Draining the main queue runs any queued work from the finished load before the test checks
    // that no engine started.
    drainMainQueue();
    EXPECT_FALSE(EngineWebView::engineStarted());
    EXPECT_EQ(engineHelperProcessCount(), 0);

    // A view made afterwards still starts the engine and loads a page.
    showView(QString());
    ASSERT_TRUE(load(server.url(QStringLiteral("/second"))));
    EXPECT_EQ(evaluate(QStringLiteral("document.title")).toString(), QStringLiteral("Second"));
}

TEST_F(EngineWebViewTest, LoadsAPageLaidOutToTheViewsWidth) {
    LoopbackHTTPServer server;
    server.setHandler(linkedPages);
    ASSERT_TRUE(load(server.url(QStringLiteral("/first"))));

    EXPECT_EQ(view->currentURL(), server.url(QStringLiteral("/first")));
    EXPECT_EQ(delegate->finishedURLs, QList<QUrl>{server.url(QStringLiteral("/first"))});
    EXPECT_EQ(evaluate(QStringLiteral("document.title")).toString(), QStringLiteral("First"));
    // The page lays out at the view's 320-point frame width.
    EXPECT_EQ(evaluate(QStringLiteral("document.documentElement.clientWidth")).toInt(), 320);
    EXPECT_FALSE(view->canGoBack());
    EXPECT_FALSE(view->canGoForward());
}

TEST_F(EngineWebViewTest, SendsTheRequestsMethodHeadersAndBody) {
    LoopbackHTTPServer server;
    server.setHandler(linkedPages);
    net::URLRequest request(server.url(QStringLiteral("/form")));
    request.setHTTPMethod(QStringLiteral("POST"));
    request.setValue(QStringLiteral("application/x-www-form-urlencoded"), QStringLiteral("Content-Type"));
    request.setValue(QStringLiteral("en"), QStringLiteral("Accept-Language"));
    request.setHTTPBody(QByteArray("email=someone%40example.com"));
    ASSERT_TRUE(settleLoad([&] { view->loadRequest(request); }));

    ASSERT_FALSE(server.requests().isEmpty());
    const RecordedRequest& received = server.requests().first();
    EXPECT_EQ(received.method, QByteArray("POST"));
    EXPECT_EQ(received.path, QStringLiteral("/form"));
    EXPECT_EQ(received.header("Accept-Language"), QByteArray("en"));
    EXPECT_EQ(received.body, QByteArray("email=someone%40example.com"));
}

TEST_F(EngineWebViewTest, FollowsALinkAndMovesThroughItsHistory) {
    LoopbackHTTPServer server;
    server.setHandler(linkedPages);
    const QUrl first = server.url(QStringLiteral("/first"));
    const QUrl second = server.url(QStringLiteral("/second"));
    ASSERT_TRUE(load(first));

    // A person's tap: the engine skips, going back, a page left without one. It drops input that
    // comes before its first frame, so the tap waits until the link shows.
    ASSERT_TRUE(runUntil([&] { return showsDarkPixels(view.get()); }));
    // The tap falls inside the 200px link block on "/first", so the load that settles is that of
    // "/second".
    ASSERT_TRUE(settleLoad([&] { tap(view.get(), QPointF(160, 100)); }));
    EXPECT_EQ(view->currentURL(), second);
    EXPECT_EQ(evaluate(QStringLiteral("document.title")).toString(), QStringLiteral("Second"));
    EXPECT_TRUE(view->canGoBack());
    EXPECT_FALSE(view->canGoForward());

    ASSERT_TRUE(settleLoad([&] { view->goBack(); }));
    EXPECT_EQ(view->currentURL(), first);
    EXPECT_FALSE(view->canGoBack());
    EXPECT_TRUE(view->canGoForward());

    ASSERT_TRUE(settleLoad([&] { view->goForward(); }));
    EXPECT_EQ(view->currentURL(), second);
    EXPECT_TRUE(view->canGoBack());
    EXPECT_FALSE(view->canGoForward());

    // The request count is taken first, so the later check shows that the reload fetched from the
    // server again.
    const qsizetype requests = server.requests().size();
    ASSERT_TRUE(settleLoad([&] { view->reload(); }));
    EXPECT_EQ(view->currentURL(), second);
    EXPECT_GT(server.requests().size(), requests);
}

TEST_F(EngineWebViewTest, ReportsAFailedLoadAsAFailure) {
    // A URL with nothing listening gives exactly one failure and no finished load.
    EXPECT_FALSE(load(test::closedPortURL()));
    EXPECT_EQ(delegate->failures, 1);
    EXPECT_TRUE(delegate->finishedURLs.isEmpty());
}

TEST_F(EngineWebViewTest, LoadsABundledPage) {
    const QUrl bundled(QStringLiteral("qrc:/pages/bundled.html"));
    ASSERT_TRUE(load(bundled));
    EXPECT_EQ(view->currentURL(), bundled);
    EXPECT_EQ(evaluate(QStringLiteral("document.title")).toString(), QStringLiteral("Bundled page"));
}

TEST_F(EngineWebViewTest, RefusesOtherSchemes) {
    const QList<QUrl> refused = {
        QUrl(QStringLiteral("file:///etc/hostname")),
        QUrl(QStringLiteral("data:text/html,<title>Data</title>")),
        QUrl(QStringLiteral("javascript:document.title")),
        QUrl(QStringLiteral("ftp://127.0.0.1/file")),
        QUrl(QStringLiteral("about:blank")),
    };
    for (const QUrl& url : refused) {
        SCOPED_TRACE(url.toString().toStdString());
        EXPECT_FALSE(load(url));
    }
    // Each refused URL adds one failure. The engine never starts, because nothing was loaded.
    EXPECT_EQ(delegate->failures, refused.size());
    EXPECT_TRUE(view->currentURL().isEmpty());
    EXPECT_FALSE(EngineWebView::engineStarted());
}

TEST_F(EngineWebViewTest, RefusesAnotherSchemeAfterAPage) {
    LoopbackHTTPServer server;
    server.setHandler(linkedPages);
    ASSERT_TRUE(load(server.url(QStringLiteral("/first"))));
    // A refused scheme leaves the page already shown as the current URL.
    EXPECT_FALSE(load(QUrl(QStringLiteral("file:///etc/hostname"))));
    EXPECT_EQ(view->currentURL(), server.url(QStringLiteral("/first")));
}

// Holds the certificate the server presents, whether the view is given the loopback authority
// file, and whether the load should finish. PrintTo puts the case's name in test output.
struct TrustCase {
    const char* name;
    LoopbackHTTPServer::Certificate certificate;
    bool extraAuthority;
    bool loads;

    friend void PrintTo(const TrustCase& trustCase, std::ostream* out) { *out << trustCase.name; }
};

class EngineWebViewTrustTest : public EngineWebViewTest, public ::testing::WithParamInterface<TrustCase> {};

// Each case runs in a process of its own: the engine remembers a certificate it accepted for a host.
TEST_P(EngineWebViewTrustTest, TrustsOnlyTheExtraAuthorityForItsHosts) {
    const TrustCase& trustCase = GetParam();
    // Replaces the fixture's default view with one that trusts the authority file only when the
    // case asks for it.
    showView(trustCase.extraAuthority ? LoopbackHTTPServer::certificateAuthorityFile() : QString());
    LoopbackHTTPServer server(trustCase.certificate);
    server.setHandler(linkedPages);

    // A localhost certificate loads only with the extra authority; a certificate for another host
    // fails even with it.
    EXPECT_EQ(load(server.url(QStringLiteral("/second"))), trustCase.loads);
    if (trustCase.loads) {
        EXPECT_EQ(evaluate(QStringLiteral("document.title")).toString(), QStringLiteral("Second"));
    }
}

// Each instance is named after its case's name field, so failures read as, for example,
// Certificates/EngineWebViewTrustTest.TrustsOnlyTheExtraAuthorityForItsHosts/OtherHost.
INSTANTIATE_TEST_SUITE_P(
    Certificates, EngineWebViewTrustTest,
    ::testing::Values(TrustCase{"LocalhostTrusted", LoopbackHTTPServer::Certificate::Localhost, true, true},
                      TrustCase{"LocalhostUnknownAuthority", LoopbackHTTPServer::Certificate::Localhost,
                                false, false},
                      TrustCase{"OtherHost", LoopbackHTTPServer::Certificate::OtherHost, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovrin::ui
