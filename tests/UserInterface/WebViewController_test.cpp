/*
 * Tests the web page screen against a recording web view that loads nothing itself: the test
 * decides when a load finishes or fails and when a script answer arrives. After each finished load
 * the screen asks for document.title. Only when that answer comes does it update the title, then
 * the back and forward buttons from the web view's history, then tell its delegate; a failed load
 * changes none of these. Loads are followed in the order they finished, and an answer that arrives
 * after a later load was settled counts for nothing. Other tests cover the toolbar layout, the
 * loading indicator, calls made before the view exists, the screen or delegate going away, and
 * which addresses the browser button opens.
 */
#include "UserInterface/WebViewController.h"

#include <gtest/gtest.h>

#include <QImage>
#include <deque>

#include "platform/foundation/NotificationCenter.h"
#include "platform/system/Application.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/NavigationBar.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/NavigationItem.h"
#include "platform/ui/controllers/Toolbar.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/views/Window.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin {
namespace {

// A web view that records what it is asked and finishes loads, and answers scripts, when the test
// says so.
class RecordingPageView : public ui::WebView {
public:
    // A gray that differs from the screen's white, so the screenshot test can tell the two areas
    // apart.
    RecordingPageView() { setBackgroundColor(QColor(200, 200, 200)); }

    // Only records the request; nothing is loaded.
    void loadRequest(const net::URLRequest& request) override { calls << "load " + request.URL().toString(); }
    void goBack() override { calls << QStringLiteral("back"); }
    void goForward() override { calls << QStringLiteral("forward"); }
    void reload() override { calls << QStringLiteral("reload"); }
    bool canGoBack() const override { return back; }
    bool canGoForward() const override { return forward; }
    QUrl currentURL() const override { return url; }
    // Each script gets its own pending promise, and its resolver is kept in call order, so
    // answer(0) settles the first script and answer(1) the second.
    Promise<QVariant> evaluateJavaScript(const QString& script) override {
        scripts << script;
        auto [promise, resolver] = Promise<QVariant>::pending();
        answers.push_back(resolver);
        return promise;
    }

    // A page finished loading; its history now allows going back and forward as given.
    void finishLoad(const QUrl& page, bool canGoBack, bool canGoForward) {
        // The history and address change before the notice, so the screen reads the new values
        // when it reacts.
        url = page;
        back = canGoBack;
        forward = canGoForward;
        tellDidFinishLoad();
    }
    void failLoad() { tellDidFailLoad(); }
    // at() throws for an index at which no script was asked for.
    void answer(size_t index, const QVariant& value) { answers.at(index).fulfill(value); }

    QStringList calls;
    QStringList scripts;
    std::vector<Resolver<QVariant>> answers;
    bool back = false;
    bool forward = false;
    QUrl url;
};

// What the screen showed each time it told its delegate.
struct Told {
    QString title;
    bool backEnabled;
    bool forwardEnabled;
    // Defaulted equality lets whole lists of snapshots be compared, and PrintTo makes gtest show
    // them readably on failure.
    friend bool operator==(const Told&, const Told&) = default;
    friend void PrintTo(const Told& told, std::ostream* out) {
        *out << "{" << told.title.toStdString() << ", back " << told.backEnabled << ", forward "
             << told.forwardEnabled << "}";
    }
};

class RecordingWebPageDelegate : public WebViewControllerDelegate {
public:
    void webViewControllerDidFinishLoading(WebViewController& controller) override {
        // Takes a snapshot of the screen when told, so the checks see the title and button states
        // as they were at that moment, not at the end of the test.
        told.push_back({controller.title(), controller.backButton()->isEnabled(),
                        controller.forwardButton()->isEnabled()});
    }
    std::vector<Told> told;
};

const QUrl firstHelpPage(QStringLiteral("https://help.tovrin.test/first"));
const QUrl secondHelpPage(QStringLiteral("https://help.tovrin.test/second"));

class WebViewControllerTest : public testing::Test {
protected:
    ui::ImmediateAnimations immediate;
    std::shared_ptr<Application> application =
        std::make_shared<Application>(std::make_shared<NotificationCenter>());
    // Every URL handed to the application's opener, which always reports success.
    QList<QUrl> opened;
    // Shared and injected, so the test keeps a handle on the same view the screen uses.
    std::shared_ptr<RecordingPageView> webView = ui::sharedWidget(new RecordingPageView());
    std::shared_ptr<WebViewController> screen = std::make_shared<WebViewController>(webView, application);
    std::shared_ptr<RecordingWebPageDelegate> delegate = std::make_shared<RecordingWebPageDelegate>();
    // Declared last, so it is built after the application it takes and destroyed before the screen
    // and the web view.
    ui::Window window{application};

    void SetUp() override {
        application->setURLOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
        screen->setDelegate(delegate);
    }
    void show() {
        window.setRootViewController(screen);
        window.show();
        // Lays out the toolbar and the web view, so their frames can be compared right after
        // showing.
        screen->view()->layoutIfNeeded();
    }
    // Runs the answers' continuations and lets the toolbar redraw its buttons after them.
    void settle() {
        test::drainMainQueue();
        // With the screen gone or its view never loaded, there is no toolbar to wait for.
        if (!screen || !screen->isViewLoaded()) return;
        // The toolbar's button widgets catch up with the bar items' enabled states on a later
        // turn, so this polls until they agree: buttons[0] against back and buttons[1] against
        // forward.
        ASSERT_TRUE(test::runUntil([&] {
            const std::vector<ui::Button*> buttons = screen->toolBar()->buttons();
            return buttons.size() == 4 && buttons[0]->isEnabled() == screen->backButton()->isEnabled() &&
                   buttons[1]->isEnabled() == screen->forwardButton()->isEnabled();
        }));
    }
    ui::Button* toolbarButton(const QString& label) {
        // Finds a toolbar button by its spoken label, or null when none has that label.
        return qobject_cast<ui::Button*>(test::findViewByLabel(screen->toolBar(), label));
    }
};

TEST_F(WebViewControllerTest, TheToolbarHoldsFourButtonsSpreadEvenlyAcrossTheBottom) {
    show();
    ui::Toolbar* toolbar = screen->toolBar();
    const auto& items = toolbar->items();
    // Seven items: the four buttons at even positions, with flexible spaces between them.
    ASSERT_EQ(items.size(), 7u);
    EXPECT_EQ(items[0], screen->backButton());
    EXPECT_EQ(items[2], screen->forwardButton());
    EXPECT_EQ(items[4], screen->reloadButton());
    EXPECT_EQ(items[6], screen->openInSafariButton());
    for (size_t index : {1u, 3u, 5u}) EXPECT_TRUE(items[index]->isFlexibleSpace()) << index;

    const std::vector<ui::Button*> buttons = toolbar->buttons();
    ASSERT_EQ(buttons.size(), 4u);
    const QStringList labels{"Back", "Forward", "Reload", "Open in Browser"};
    const QStringList images{"browser-back", "browser-forward", "browser-reload", "browser-share"};
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(labels[index].toStdString());
        EXPECT_EQ(buttons[index]->accessibilityLabel(), labels[index]);
        // The bar items sit at index * 2 because of the spaces between them.
        EXPECT_EQ(items[index * 2]->image().name(), images[index]);
        EXPECT_FALSE(items[index * 2]->image().isNull());
        EXPECT_EQ(items[index * 2]->style(), ui::BarButtonItem::Style::Plain);
    }
    // Equal gaps between the buttons' centres.
    const double gap = buttons[1]->frame().center().x() - buttons[0]->frame().center().x();
    // Allows one point of rounding per gap.
    for (int index = 1; index < 4; ++index)
        EXPECT_NEAR(buttons[index]->frame().center().x() - buttons[index - 1]->frame().center().x(), gap, 1);

    const QRectF area = screen->view()->bounds();
    // The toolbar takes the bottom Toolbar::Height of the screen and the web view fills the rest
    // above it.
    EXPECT_EQ(toolbar->frame(),
              QRectF(0, area.height() - ui::Toolbar::Height, area.width(), ui::Toolbar::Height));
    EXPECT_EQ(webView->frame(), QRectF(0, 0, area.width(), area.height() - ui::Toolbar::Height));
    EXPECT_FALSE(toolbar->isTranslucent());
    EXPECT_EQ(screen->view()->backgroundColor(), QColor(Qt::white));
    // Nothing loaded yet: no history either way.
    EXPECT_FALSE(screen->backButton()->isEnabled());
    EXPECT_FALSE(screen->forwardButton()->isEnabled());
    // Reload and the browser button are enabled even with nothing loaded; in that state the
    // browser button opens nothing (see the NothingLoaded case).
    EXPECT_TRUE(screen->reloadButton()->isEnabled());
    EXPECT_TRUE(screen->openInSafariButton()->isEnabled());
}

TEST_F(WebViewControllerTest, CallsMadeBeforeTheViewLoadedTakeEffectWhenItIsShown) {
    const QColor tint(40, 44, 52);
    net::URLRequest request(firstHelpPage);
    // The request reaches the web view at once although the screen has no view yet; the tint and
    // the hidden controls are kept for later.
    screen->loadRequest(request);
    screen->setToolbarTintColor(tint);
    screen->hideControls();
    EXPECT_FALSE(screen->isViewLoaded());
    EXPECT_EQ(webView->calls, QStringList{"load " + firstHelpPage.toString()});
    EXPECT_EQ(screen->toolbarTintColor(), tint);

    show();
    // The tint is applied only now, when show loads the view.
    EXPECT_EQ(screen->toolBar()->barTintColor(), tint);
    EXPECT_TRUE(screen->toolBar()->isHidden());
    // Hiding the controls hides only the toolbar.
    EXPECT_TRUE(webView->isVisible());
}

// The first page can take seconds while the engine starts: a turning indicator says so at once,
// until that page, or a reload, has finished or failed.
TEST_F(WebViewControllerTest, AnIndicatorTurnsFromTheRequestUntilThePageFinishedOrFailed) {
    screen->loadRequest(net::URLRequest(firstHelpPage));
    show();
    ui::ActivityIndicatorView* indicator = screen->loadingIndicator();
    ASSERT_TRUE(indicator);
    EXPECT_TRUE(indicator->isAnimating());
    EXPECT_TRUE(indicator->isVisible());
    EXPECT_EQ(indicator->accessibilityLabel(), "Loading");
    // The indicator sits over the web view's area, not over the toolbar.
    EXPECT_TRUE(webView->frame().contains(indicator->frame().center()));
    test::saveScreenshot(&window, "web-page-loading");
    webView->finishLoad(firstHelpPage, false, false);
    EXPECT_FALSE(indicator->isAnimating());
    EXPECT_FALSE(indicator->isVisible());

    // A reload starts the indicator again, and a failed load stops it just as a finished one does.
    test::tap(toolbarButton(QStringLiteral("Reload")));
    EXPECT_TRUE(indicator->isVisible());
    webView->failLoad();
    EXPECT_FALSE(indicator->isVisible());
}

TEST_F(WebViewControllerTest, HiddenControlsLeaveTheirStripReservedAndWhite) {
    screen->hideControls();
    show();
    const QRectF area = screen->view()->bounds();
    // The strip the toolbar would cover stays reserved: the web view still ends where the toolbar
    // starts.
    const double stripTop = area.height() - ui::Toolbar::Height;
    EXPECT_EQ(webView->frame().bottom(), stripTop);
    EXPECT_EQ(screen->toolBar()->frame().top(), stripTop);

    const QImage shown = screen->view()->grab().toImage();
    // grab() gives device pixels, so point coordinates are scaled by the pixel ratio; on a 2×
    // screen, point (10, 5) is pixel (20, 10).
    const double scale = shown.devicePixelRatio();
    auto pixel = [&](double x, double y) { return shown.pixelColor(QPoint(int(x * scale), int(y * scale))); };
    // The middle of the strip and the bottom row show the screen's white, and two points above the
    // strip the web view's gray shows.
    EXPECT_EQ(pixel(area.width() / 2, stripTop + ui::Toolbar::Height / 2), QColor(Qt::white));
    EXPECT_EQ(pixel(area.width() / 2, area.height() - 1), QColor(Qt::white));
    EXPECT_EQ(pixel(area.width() / 2, stripTop - 2), webView->backgroundColor());
}

TEST_F(WebViewControllerTest, TitleThenButtonsThenTheDelegateFollowTheTitlesAnswer) {
    show();
    screen->setTitle(QStringLiteral("Help"));
    webView->finishLoad(firstHelpPage, true, false);
    // Finishing a load only asks for document.title, with one script per finished load.
    ASSERT_EQ(webView->scripts, QStringList{"document.title"});
    settle();
    // Until the page answers nothing moves.
    EXPECT_EQ(screen->title(), QStringLiteral("Help"));
    // Back stays off although the web view can go back, because the buttons wait for the title
    // answer too.
    EXPECT_FALSE(screen->backButton()->isEnabled());
    EXPECT_TRUE(delegate->told.empty());

    webView->answer(0, QStringLiteral("First"));
    settle();
    // Once answered, the delegate sees the page's title together with the history the web view
    // reported: back on, forward off.
    EXPECT_EQ(delegate->told, (std::vector<Told>{{"First", true, false}}));
    EXPECT_EQ(screen->title(), QStringLiteral("First"));
    EXPECT_EQ(screen->navigationItem().title(), QStringLiteral("First"));
}

TEST_F(WebViewControllerTest, APageWithoutATitleLeavesAnEmptyTitle) {
    show();
    screen->setTitle(QStringLiteral("Help"));
    webView->finishLoad(firstHelpPage, false, false);
    // A null answer replaces the earlier title instead of keeping it.
    webView->answer(0, QString());
    settle();
    EXPECT_EQ(screen->title(), QString());
    EXPECT_EQ(delegate->told.size(), 1u);
}

struct TitleAnswerOrderCase {
    const char* name;
    // Indexes of the scripts to answer, in the order they are answered.
    std::vector<size_t> answerOrder;
    std::vector<Told> told;
    QString finalTitle;
};

class WebViewControllerAnswerOrderTest : public WebViewControllerTest,
                                         public testing::WithParamInterface<TitleAnswerOrderCase> {};

// Two loads finish before either title is known.
TEST_P(WebViewControllerAnswerOrderTest, LoadsAreFollowedInTheOrderTheyFinished) {
    show();
    screen->setTitle(QStringLiteral("Help"));
    webView->finishLoad(firstHelpPage, false, false);
    // The second finish turns back on before any answer arrives, so every snapshot in both cases
    // shows back enabled.
    webView->finishLoad(secondHelpPage, true, false);
    ASSERT_EQ(webView->answers.size(), 2u);
    const QStringList titles{"First", "Second"};
    for (size_t index : GetParam().answerOrder) {
        // The answer at index i carries titles[i], so whatever the order, load 0 answers First and
        // load 1 answers Second.
        webView->answer(index, titles[int(index)]);
        settle();
    }
    EXPECT_EQ(delegate->told, GetParam().told);
    EXPECT_EQ(screen->title(), GetParam().finalTitle);
}

// With answer order {1, 0} the delegate hears Help, the title the screen still had, for the first
// load, and the First that arrives afterwards leaves the final title at Second. Each case's name
// field becomes its name in the test output.
INSTANTIATE_TEST_SUITE_P(
    Answers, WebViewControllerAnswerOrderTest,
    testing::Values(
        TitleAnswerOrderCase{"InOrder", {0, 1}, {{"First", true, false}, {"Second", true, false}}, "Second"},
        // The first load is followed without its title, which arrives too late to count.
        TitleAnswerOrderCase{
            "Overtaken", {1, 0}, {{"Help", true, false}, {"Second", true, false}}, "Second"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WebViewControllerTest, AFailedLoadChangesNothingAndIsNotTold) {
    show();
    webView->finishLoad(firstHelpPage, true, false);
    webView->answer(0, QStringLiteral("First"));
    settle();
    ASSERT_EQ(delegate->told.size(), 1u);

    // The web view's history changes before the failure, but the buttons keep what the last
    // finished load showed.
    webView->back = false;
    webView->forward = true;
    webView->failLoad();
    settle();
    EXPECT_EQ(screen->title(), QStringLiteral("First"));
    EXPECT_TRUE(screen->backButton()->isEnabled());
    EXPECT_FALSE(screen->forwardButton()->isEnabled());
    EXPECT_EQ(delegate->told.size(), 1u);
    // A failure asks for no title.
    EXPECT_EQ(webView->scripts.size(), 1);
}

TEST_F(WebViewControllerTest, AnAnswerReachingAScreenThatIsGoneDoesNothing) {
    // The load finishes before the screen is shown or dropped, and it still asks for the title.
    webView->finishLoad(firstHelpPage, true, false);
    std::weak_ptr<WebViewController> gone = screen;
    screen.reset();
    ASSERT_TRUE(gone.expired());
    webView->answer(0, QStringLiteral("First"));
    // Here settle returns at once, since there is no screen to wait for.
    settle();
    EXPECT_TRUE(delegate->told.empty());
    // The web view no longer reports to it.
    webView->finishLoad(secondHelpPage, true, false);
    // There is still only one script, because the second finish asked for nothing.
    EXPECT_EQ(webView->scripts.size(), 1);
}

TEST_F(WebViewControllerTest, ADelegateThatHasGoneIsNotTold) {
    show();
    std::weak_ptr<RecordingWebPageDelegate> gone = delegate;
    // The screen holds its delegate only weakly, so dropping the test's reference frees it.
    delegate.reset();
    ASSERT_TRUE(gone.expired());
    webView->finishLoad(firstHelpPage, true, false);
    webView->answer(0, QStringLiteral("First"));
    settle();
    // The title and the buttons still update with no one left to tell.
    EXPECT_EQ(screen->title(), QStringLiteral("First"));
    EXPECT_TRUE(screen->backButton()->isEnabled());
}

TEST_F(WebViewControllerTest, TheToolbarMovesThroughThePageHistory) {
    show();
    webView->finishLoad(secondHelpPage, true, true);
    webView->answer(0, QStringLiteral("Second"));
    settle();
    // Each toolbar button maps to the web view call of the same name, made in tap order.
    for (const QString label : {"Back", "Forward", "Reload"}) {
        ASSERT_NE(toolbarButton(label), nullptr) << label.toStdString();
        test::tap(toolbarButton(label));
    }
    EXPECT_EQ(webView->calls, (QStringList{"back", "forward", "reload"}));
}

// The back button of the navigation bar leaves the screen; the toolbar's only moves back a page.
TEST_F(WebViewControllerTest, BackWithASenderPopsTheScreenWithoutOneGoesBackAPage) {
    auto presenter = std::make_shared<ui::ViewController>();
    auto navigation = std::make_shared<ui::NavigationController>(presenter);
    window.setRootViewController(navigation);
    window.show();
    auto back = std::make_shared<ui::BarButtonItem>(QStringLiteral("Close"), ui::BarButtonItem::Style::Plain,
                                                    ui::BarButtonItem::Action());
    // The action holds the screen weakly so that the item does not keep it alive. It passes the
    // item as the sender, which makes backButtonTapped leave the screen.
    back->setAction([screen = std::weak_ptr<WebViewController>(screen), item = back.get()] {
        if (auto controller = screen.lock()) controller->backButtonTapped(item);
    });
    screen->navigationItem().setLeftBarButtonItem(back);
    navigation->pushViewController(screen, true);
    test::drainAnimations();
    webView->finishLoad(secondHelpPage, true, false);
    webView->answer(0, QStringLiteral("Second"));
    settle();

    // Tapping the toolbar's back calls the web view's goBack and leaves the screen on top.
    test::tap(toolbarButton(QStringLiteral("Back")));
    EXPECT_EQ(webView->calls, QStringList{"back"});
    EXPECT_EQ(navigation->topViewController(), screen);

    ui::Button* close = nullptr;
    // The navigation bar's Close button is found by its label.
    for (ui::Button* button : navigation->navigationBar()->buttons())
        if (button->accessibilityLabel() == QStringLiteral("Close")) close = button;
    ASSERT_NE(close, nullptr);
    test::tap(close);
    test::drainAnimations();
    EXPECT_EQ(navigation->topViewController(), presenter);
    // Leaving the screen makes no further call on the web view.
    EXPECT_EQ(webView->calls, QStringList{"back"});
}

struct BrowserOpenCase {
    const char* name;
    QUrl page;
    bool opens;
};

class WebViewControllerOpenTest : public WebViewControllerTest,
                                  public testing::WithParamInterface<BrowserOpenCase> {};

TEST_P(WebViewControllerOpenTest, OnlyWebAddressesOpenInTheBrowser) {
    show();
    // An empty page stands for nothing loaded: no finish is simulated, so the current address
    // stays empty.
    if (!GetParam().page.isEmpty()) {
        webView->finishLoad(GetParam().page, false, false);
        webView->answer(0, QStringLiteral("Page"));
        settle();
    }
    test::tap(toolbarButton(QStringLiteral("Open in Browser")));
    // Only web schemes open; a qrc resource page and an empty address open nothing.
    EXPECT_EQ(opened, GetParam().opens ? QList<QUrl>{GetParam().page} : QList<QUrl>{});
}

INSTANTIATE_TEST_SUITE_P(
    Pages, WebViewControllerOpenTest,
    testing::Values(BrowserOpenCase{"Https", firstHelpPage, true},
                    BrowserOpenCase{"Http", QUrl(QStringLiteral("http://127.0.0.1:8483/hc/en-us")), true},
                    BrowserOpenCase{"Bundled", QUrl(QStringLiteral("qrc:/pages/terms.html")), false},
                    BrowserOpenCase{"NothingLoaded", QUrl(), false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovrin
