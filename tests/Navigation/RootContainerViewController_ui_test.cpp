/*
 * Drives the root container view controller in a shown window. It is built by the AppModule
 * injector with an in-memory keychain, fake clock and timers, and a recording ad banner, chat
 * connector and URL opener. Service reports come from real requests through BootstrapService to
 * loopback HTTP servers. The tests check that the container is the process's one listener, ad
 * controller and status delegate, and how status-banner styles, timers, pictures and long text
 * behave. They also cover the ad banner's layout switches, and which overlay, blank content,
 * update alert and chat calls each service report leaves.
 */
#include "Navigation/RootContainerViewController.h"

#include <gtest/gtest.h>

#include <optional>

#include "API/BootstrapService.h"
#include "API/NearbyUser.h"
#include "API/WebClientTestSupport.h"
#include "AppModule.h"
#include "Authentication/AuthStorage.h"
#include "Authentication/Screens/BannedAccountViewController.h"
#include "Authentication/Screens/UnsecureConnectionViewController.h"
#include "Categories/UI/Color+Tovrin.h"
#include "Chat/ChatConnector.h"
#include "Helpers/TimerFactory.h"
#include "InjectorKeys.h"
#include "Profile/ExtendedProfileAttributes.h"
#include "Profile/FullProfile.h"
#include "StatusMessages/StatusMessageQueue.h"
#include "UserInterface/AdjustableTapTargetButton.h"
#include "UserInterface/WholeTextViewController.h"
#include "fixtures/http/LoopbackHTTPServer.h"
#include "fixtures/keychain/InMemoryKeychain.h"
#include "fixtures/outside/RecordingOutsideServices.h"
#include "platform/di/Injector.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Timer.h"
#include "platform/outside/AdsLibrary.h"
#include "platform/system/Application.h"
#include "platform/ui/accessibility/AccessibleView.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/RefreshControl.h"
#include "platform/ui/scrolling/ScrollView.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/LayoutConstraint.h"
#include "platform/ui/views/Window.h"
#include "support/FakeClock.h"
#include "support/FakeTimerFactory.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin {
namespace {

using test::LoopbackHTTPServer;
using test::ScriptedResponse;

// Appends one word per connect, reconnect or disconnect, so state rows can compare the exact
// sequence. It holds no delegate and always reports not connected.
class RecordingChatConnector : public ChatConnector {
public:
    QStringList calls;
    void connectToChatWithProfileID(const QString&, const QString&) override { calls << "connect"; }
    void reconnect() override { calls << "reconnect"; }
    void disconnect() override { calls << "disconnect"; }
    std::shared_ptr<ChatConnectorDelegate> connectorDelegate() const override { return nullptr; }
    void setConnectorDelegate(std::weak_ptr<ChatConnectorDelegate>) override {}
    bool isConnected() const override { return false; }
};

// The application's container with the root container as the web client's listener, on a fake
// clock and fake timers, with a recording banner, chat client and store page.
class RootContainerTest : public testing::Test {
protected:
    // The info dictionary is saved before any key is changed, so TearDown can merge it back. The
    // host URL points at the plain loopback server, with that server's certificate authority file
    // and a store URL the opener only records.
    void SetUp() override {
        original = Bundle::main()->infoDictionary();
        Bundle::main()->mergeInfoDictionary(
            {{"TovrinHostURL", plain.url().toString()},
             {"TovrinExtraTrustedCAFile", LoopbackHTTPServer::certificateAuthorityFile()},
             {"TovrinAppStoreURL", "http://127.0.0.1:9/store"}});
        AppModule().configure(injector);
        // These instances are bound after AppModule configures the injector and before the
        // container is fetched, so the container is built with them.
        injector.bindInstance<Keychain>(keychain);
        injector.bindInstance<ui::BannerAdView>(InjectorKeyAdView, adView);
        injector.bindInstance<TimerFactory>(timers);
        injector.bindInstance<DeviceCurrentDateProvider>(clock);
        injector.bindInstance(application);
        injector.bindInstance<ChatConnector>(chat);
        // Records each URL and reports it opened, so a tap on Update Now can be checked without
        // leaving the test.
        application->setURLOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
        // The content gets a plain background and becomes the container's root child before the
        // window shows it. drainAnimations lets the view load, and its first layout, finish before
        // any test starts.
        root = injector.get<RootContainerViewController>();
        content = std::make_shared<ui::ViewController>();
        content->view()->setBackgroundColor(tovrinOffWhiteColor());
        root->setRootViewController(content);
        window.setRootViewController(root);
        window.show();
        test::drainAnimations();
    }
    void TearDown() override {
        // Merging back leaves keys the saved dictionary lacks, so the CA file entry is blanked
        // explicitly as well.
        Bundle::main()->mergeInfoDictionary(original);
        Bundle::main()->mergeInfoDictionary({{"TovrinExtraTrustedCAFile", QString()}});
    }

    // One request through the web client to the configured host, settled.
    void request(const QUrl& host) {
        // The host key is set before each request, so the same helper reaches either loopback
        // server.
        Bundle::main()->mergeInfoDictionary({{"TovrinHostURL", host.toString()}});
        // The flag is shared, so the finally callback and the wait both see the same value;
        // runUntil fails the assertion if the request never settles.
        auto settled = std::make_shared<bool>(false);
        // The request only serves to have the web client meet the server's answer and tell its
        // listeners. Its result is ignored.
        injector.get<BootstrapService>()->retrieveAuthenticationWebURL().finally(
            [settled] { *settled = true; });
        ASSERT_TRUE(test::runUntil([&] { return *settled; }));
        test::drainAnimations();
    }
    void reportDeprecated() {
        // One scripted 403 answer is queued on the plain server, so the next request alone
        // receives it.
        plain.enqueue(ScriptedResponse::json(403, R"({"code": 8, "message": "Please update"})"));
        request(plain.url());
    }
    void reportBanned() {
        // Same as reportDeprecated, with a different body in the scripted 403 answer.
        plain.enqueue(ScriptedResponse::json(403, R"({"code": 27, "message": "Banned"})"));
        request(plain.url());
    }
    // Sends the request to the second server, whose certificate is made for another host.
    void reportMismatch() { request(otherHost->url()); }
    // Try Again on the warning finds the host answering without a mismatch.
    void reportValid() {
        // Needs the warning overlay showing; the cast fails the assertion otherwise.
        auto warning =
            std::dynamic_pointer_cast<UnsecureConnectionViewController>(root->overlayViewController());
        ASSERT_NE(warning, nullptr);
        // The mismatching server is destroyed before the tap, so it no longer answers while the
        // warning probes. The wait ends when probing stops.
        otherHost.reset();
        test::tap(warning->tryAgainButton());
        ASSERT_TRUE(test::runUntil([&] { return !warning->isProbing(); }));
        test::drainAnimations();
    }

    std::shared_ptr<ui::AlertController> shownAlert() const {
        // Null unless the controller the container presents is an alert.
        return std::dynamic_pointer_cast<ui::AlertController>(root->presentedViewController());
    }
    // Maps a kind name to a check on the current overlay. The deprecated screen is recognised by
    // its accessibility identifier, not its type. Unknown names give false, so a misspelt row
    // fails.
    bool overlayIs(const char* kind) const {
        const auto overlay = root->overlayViewController();
        if (QLatin1String(kind) == "none") return overlay == nullptr;
        if (QLatin1String(kind) == "unsecure")
            return std::dynamic_pointer_cast<UnsecureConnectionViewController>(overlay) != nullptr;
        if (QLatin1String(kind) == "banned")
            return std::dynamic_pointer_cast<BannedAccountViewController>(overlay) != nullptr;
        if (QLatin1String(kind) == "black")
            return overlay && overlay->view()->accessibilityIdentifier() == "DeprecatedClientScreen";
        return false;
    }
    // The overlay's view is the topmost in the content's container.
    bool overlayOnTop() const {
        const auto overlay = root->overlayViewController();
        // Only direct children of the main container count; the last of them is stacked above its
        // siblings, and it must also be visible.
        const auto children = root->mainViewContainer()->findChildren<ui::View*>(Qt::FindDirectChildrenOnly);
        return overlay && !children.isEmpty() && children.last() == overlay->view() &&
               overlay->view()->isVisible();
    }

    // Created before everything else and destroyed last, so every animation in the fixture's
    // lifetime runs under it.
    ui::ImmediateAnimations immediate;
    test::TemporaryHome home;
    LoopbackHTTPServer plain;
    // Built in place but optional, so reportValid can destroy this server in the middle of a test.
    std::optional<LoopbackHTTPServer> otherHost{std::in_place, LoopbackHTTPServer::Certificate::OtherHost};
    QVariantMap original;
    Injector injector;
    std::shared_ptr<test::InMemoryKeychain> keychain = std::make_shared<test::InMemoryKeychain>();
    std::shared_ptr<test::RecordingBannerAdView> adView = ui::sharedWidget(new test::RecordingBannerAdView());
    std::shared_ptr<test::FakeTimerFactory> timers = std::make_shared<test::FakeTimerFactory>();
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::shared_ptr<NotificationCenter> notificationCenter = std::make_shared<NotificationCenter>();
    std::shared_ptr<Application> application = std::make_shared<Application>(notificationCenter);
    std::shared_ptr<RecordingChatConnector> chat = std::make_shared<RecordingChatConnector>();
    QList<QUrl> opened;
    ui::Window window;
    std::shared_ptr<RootContainerViewController> root;
    std::shared_ptr<ui::ViewController> content;
};

// Each listener interface, the ad controller, and the status queue's weakly held delegate must all
// resolve to the very container the fixture fetched.
TEST_F(RootContainerTest, TheContainerIsTheOneListenerAdControllerAndStatusBannerOfTheProcess) {
    EXPECT_EQ(
        std::dynamic_pointer_cast<RootContainerViewController>(injector.get<DeprecatedClientListener>()),
        root);
    EXPECT_EQ(std::dynamic_pointer_cast<RootContainerViewController>(injector.get<BannedUserListener>()),
              root);
    EXPECT_EQ(
        std::dynamic_pointer_cast<RootContainerViewController>(injector.get<CertificateMismatchListener>()),
        root);
    EXPECT_EQ(std::dynamic_pointer_cast<RootContainerViewController>(injector.get<AdController>()), root);
    EXPECT_EQ(std::dynamic_pointer_cast<RootContainerViewController>(
                  injector.get<StatusMessageQueue>()->delegate().lock()),
              root);
    // At view load: ads off, the banner asked for an advertisement, the root its presenter.
    EXPECT_TRUE(root->noAds());
    EXPECT_FALSE(root->allowBannerAd());
    // Order matters here: refresh is switched off before the banner's first load.
    EXPECT_EQ(adView->calls, QStringList({"refresh off", "load"}));
    EXPECT_EQ(adView->root.lock(), root);
    EXPECT_EQ(root->actionStatusMessageButton()->tapTargetExtension(), 25);
    EXPECT_EQ(root->preferredStatusBarStyle(), ui::StatusBarStyle::LightContent);
}

// One banner style with its expected button label, label identifier and seconds on screen;
// informationColour picks the grey background over the error colour.
struct BannerStyleCase {
    const char* name;
    qint64 style;
    const char* buttonLabel;
    const char* labelIdentifier;
    double shownFor;
    bool informationColour;
};

// Names the case in failure output instead of printing its raw bytes.
void PrintTo(const BannerStyleCase& c, std::ostream* os) {
    *os << c.name;
}

class StatusBannerStyleTest : public RootContainerTest,
                              public testing::WithParamInterface<BannerStyleCase> {};

TEST_P(StatusBannerStyleTest, EachStyleSlidesInWithItsButtonAndHidesWhenItsTimerFires) {
    const BannerStyleCase& c = GetParam();
    // Only the retry and fix-problem styles are given an action block, so the banner is checked to
    // hold one exactly for those.
    const bool takesAction = c.style == StatusMessageStyleRetry || c.style == StatusMessageStyleFixProblem;
    injector.get<StatusMessageQueue>()->enqueueStatusMessage(
        takesAction
            ? StatusMessage(QStringLiteral("Could not load the grid. Check your connection."), c.style, [] {})
            : StatusMessage(QStringLiteral("Could not load the grid. Check your connection."), c.style),
        injector.get<StatusMessageQueue>()->currentSession());
    test::drainAnimations();

    BannerView* banner = root->statusBannerViewContainer();
    // Shown means the banner's top edge is at the window top and it spans the full window width.
    EXPECT_EQ(banner->frame().top(), 0);
    EXPECT_EQ(banner->frame().width(), window.bounds().width());
    EXPECT_EQ(root->statusMessageLabel()->accessibilityIdentifier(), c.labelIdentifier);
    EXPECT_EQ(root->actionStatusMessageButton()->accessibilityLabel(), c.buttonLabel);
    EXPECT_EQ(banner->backgroundColor(),
              c.informationColour ? tovrinGrayBlack2Color() : QColor::fromRgbF(0.8627f, 0.3333f, 0.2784f));
    EXPECT_EQ(bool(banner->actionBlock()), takesAction);
    test::saveScreenshot(&window, QStringLiteral("root-status-banner-") + c.name);

    // Exactly one hide timer runs, with the style's interval; firing it slides the banner up until
    // its bottom edge sits at 0, wholly above the window.
    ASSERT_EQ(timers->scheduledTimers().size(), 1u);
    EXPECT_EQ(timers->scheduledTimers().front()->timeInterval(), c.shownFor);
    timers->fireTimersWithInterval(c.shownFor);
    test::drainAnimations();
    EXPECT_EQ(banner->frame().bottom(), 0);
}

// Information stays 3 seconds; error, retry and fix-problem stay 5. Test names come from each
// case's name field.
INSTANTIATE_TEST_SUITE_P(Styles, StatusBannerStyleTest,
                         testing::Values(BannerStyleCase{"error", StatusMessageStyleError, "Dismiss Banner",
                                                         "Error Message", 5, false},
                                         BannerStyleCase{"retry", StatusMessageStyleRetry, "Retry",
                                                         "Error Message", 5, false},
                                         BannerStyleCase{"fix", StatusMessageStyleFixProblem, "Fix problem",
                                                         "Error Message", 5, false},
                                         BannerStyleCase{"information", StatusMessageStyleInformation,
                                                         "Dismiss Banner", "Status Message", 3, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A message that says what its button does has the button heard so; the next one without such
// words gives the button its style's word back.
TEST_F(RootContainerTest, TheBannersButtonIsHeardByWhatItDoes) {
    const auto queue = injector.get<StatusMessageQueue>();
    queue->enqueueStatusMessage(
        StatusMessage(QStringLiteral("LOCATION PERMISSION DENIED"), StatusMessageStyleFixProblem, [] {})
            .withActionTitle(QStringLiteral("Allow location in Settings")),
        queue->currentSession());
    test::drainAnimations();
    // The action title overrides the style's word for the button's spoken label.
    EXPECT_EQ(root->actionStatusMessageButton()->accessibilityLabel(), "Allow location in Settings");
    queue->enqueueStatusMessage(StatusMessage(QStringLiteral("Retry?"), StatusMessageStyleRetry, [] {}),
                                queue->currentSession());
    test::drainAnimations();
    // A later retry message with no action title falls back to "Retry".
    EXPECT_EQ(root->actionStatusMessageButton()->accessibilityLabel(), "Retry");
}

TEST_F(RootContainerTest, ASecondMessageReplacesTheFirstAndHidesOnItsOwnTime) {
    const auto queue = injector.get<StatusMessageQueue>();
    queue->enqueueStatusMessage(StatusMessage(QStringLiteral("first"), StatusMessageStyleError),
                                queue->currentSession());
    // Held weakly, so the check does not keep the first timer alive; a freed timer and an
    // invalidated one both count as cancelled.
    const std::weak_ptr<Timer> first = timers->scheduledTimers().front();
    // After 2 of the first message's 5 seconds have passed, the second message arrives.
    clock->advance(2);
    queue->enqueueStatusMessage(StatusMessage(QStringLiteral("second"), StatusMessageStyleInformation),
                                queue->currentSession());
    test::drainAnimations();
    EXPECT_EQ(root->statusMessageLabel()->text(), "second");
    EXPECT_TRUE(first.expired() || !first.lock()->isValid());
    // 3 s from the second, not 5 s from the first.
    ASSERT_EQ(timers->scheduledTimers().size(), 1u);
    EXPECT_EQ(timers->scheduledTimers().front()->timeInterval(), 3);
    EXPECT_EQ(root->statusBannerViewContainer()->frame().top(), 0);
}

TEST_F(RootContainerTest, TheButtonRunsTheActionOnceAndHidesASwipeOnlyHides) {
    int runs = 0;
    const auto queue = injector.get<StatusMessageQueue>();
    queue->enqueueStatusMessage(
        StatusMessage(QStringLiteral("Retry?"), StatusMessageStyleRetry, [&runs] { ++runs; }),
        queue->currentSession());
    test::drainAnimations();
    // The tap must run the action once, hide the banner and leave no timer pending.
    test::tap(root->actionStatusMessageButton());
    test::drainAnimations();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(root->statusBannerViewContainer()->frame().bottom(), 0);
    EXPECT_TRUE(timers->scheduledTimers().empty());

    queue->enqueueStatusMessage(
        StatusMessage(QStringLiteral("Retry?"), StatusMessageStyleRetry, [&runs] { ++runs; }),
        queue->currentSession());
    test::drainAnimations();
    ASSERT_EQ(root->statusBannerViewContainer()->frame().top(), 0);
    // A 6-step upward drag from y 60 to y -15 hides the banner the same way but never runs the
    // action; runs stays 1.
    test::drag(root->statusBannerViewContainer(), QPointF(180, 60), QPointF(180, -15), 6);
    test::drainAnimations();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(root->statusBannerViewContainer()->frame().bottom(), 0);
    EXPECT_TRUE(timers->scheduledTimers().empty());
}

TEST_F(RootContainerTest, APictureTakesItsPlaceBeforeTheTextAndTheNextMessageWithoutOneGivesItBack) {
    // 72 pixels at ratio 2 give a 36-point picture.
    QImage picture(72, 72, QImage::Format_ARGB32);
    picture.fill(tovrinGoldenRodColor());
    picture.setDevicePixelRatio(2);
    const auto queue = injector.get<StatusMessageQueue>();
    queue->enqueueStatusMessage(
        StatusMessage(QStringLiteral("Your photo was approved and is on your profile now."),
                      StatusMessageStyleFixProblem, picture, [] {}),
        queue->currentSession());
    test::drainAnimations();
    EXPECT_FALSE(root->statusMessageImage()->isHidden());
    // With a picture, the spacing constraint rises to 999 and the label starts right of the image.
    // Without one, it drops to 250 and the label moves back over the image's place.
    EXPECT_EQ(root->imageToLabelSpacingConstraint()->priority(), 999);
    EXPECT_GT(root->statusMessageLabel()->frame().left(), root->statusMessageImage()->frame().right());
    test::saveScreenshot(&window, QStringLiteral("root-status-banner-with-picture"));

    queue->enqueueStatusMessage(StatusMessage(QStringLiteral("Saved."), StatusMessageStyleInformation),
                                queue->currentSession());
    test::drainAnimations();
    EXPECT_TRUE(root->statusMessageImage()->isHidden());
    EXPECT_EQ(root->imageToLabelSpacingConstraint()->priority(), 250);
    EXPECT_LT(root->statusMessageLabel()->frame().left(), root->statusMessageImage()->frame().right());
}

// The service's words may run to any length: the banner shows a few lines of them, and a tap on
// the text reads them whole over everything, closed with Done.
TEST_F(RootContainerTest, ALongMessageShowsItsBeginningAndATapOnTheTextReadsItWhole) {
    QString whole;
    // Builds text of at least 50,000 characters from cycling numbered words, well past what the
    // banner shows.
    for (int word = 0; whole.size() < 50'000; ++word) whole += QStringLiteral("word%1 ").arg(word % 977);
    const auto queue = injector.get<StatusMessageQueue>();
    queue->enqueueStatusMessage(StatusMessage(whole, StatusMessageStyleError), queue->currentSession());
    test::drainAnimations();
    ui::Label* label = root->statusMessageLabel();
    // The banner shows the first 280 characters, an ellipsis and a tap hint, and stays under half
    // the window's height.
    EXPECT_EQ(label->text(), whole.left(280) + QStringLiteral("…\n\nTap to read the whole message"));
    const QRectF banner = root->statusBannerViewContainer()->frame();
    EXPECT_EQ(banner.top(), 0);
    EXPECT_LT(banner.height(), window.height() / 2);
    test::saveScreenshot(&window, QStringLiteral("root-status-banner-long-message"));

    test::tap(label);
    test::drainAnimations();
    const auto navigation =
        std::dynamic_pointer_cast<ui::NavigationController>(root->presentedViewController());
    ASSERT_TRUE(navigation);
    // The reader holds the whole text but its label shows only the first PageLength characters.
    // Opening it also hides the banner.
    const auto reader = std::dynamic_pointer_cast<WholeTextViewController>(navigation->topViewController());
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->text(), whole);
    EXPECT_EQ(reader->textLabel()->text(), whole.left(WholeTextViewController::PageLength));
    EXPECT_EQ(root->statusBannerViewContainer()->frame().bottom(), 0);
    test::saveScreenshot(&window, QStringLiteral("root-status-banner-whole-message"));
    auto* done = test::findViewByLabel(&window, QStringLiteral("Done"));
    ASSERT_TRUE(done);
    test::tap(done);
    test::drainAnimations();
    EXPECT_FALSE(root->presentedViewController());

    // A short one shows whole and a tap on it opens nothing.
    queue->enqueueStatusMessage(StatusMessage(QStringLiteral("Saved."), StatusMessageStyleInformation),
                                queue->currentSession());
    test::drainAnimations();
    EXPECT_EQ(label->text(), "Saved.");
    // A message short enough to show whole gives the label's tap nothing to open.
    test::tap(label);
    test::drainAnimations();
    EXPECT_FALSE(root->presentedViewController());
}

// shown is true only when noAds is false and allow is true.
struct AdsCase {
    bool noAds;
    bool allow;
    bool shown;
};

void PrintTo(const AdsCase& c, std::ostream* os) {
    *os << "noAds " << c.noAds << ", allow " << c.allow;
}

class AdsBannerTest : public RootContainerTest, public testing::WithParamInterface<AdsCase> {};

TEST_P(AdsBannerTest, TheBannerShowsOnlyWhileAdsAreOnAndTheScreenAllowsThem) {
    const AdsCase& c = GetParam();
    // From the shown state, so that hiding is seen to take effect at once.
    root->setNoAds(false);
    root->setAllowBannerAd(true);
    ASSERT_EQ(root->mainViewContainer()->frame().height(), window.bounds().height() - 50);
    ASSERT_EQ(root->verticalDeltaWhenBannerAdHides(), -50);

    root->setNoAds(c.noAds);
    root->setAllowBannerAd(c.allow);
    const double height = window.bounds().height();
    EXPECT_EQ(root->mainViewContainer()->frame().height(), c.shown ? height - 50 : height);
    EXPECT_EQ(root->verticalDeltaWhenBannerAdHides(), c.shown ? -50 : 0);
    // For a window of height H, the shown 320×50 ad is centred at y = H - 50 and the content fills
    // H - 50. Hidden, the ad sits at y = H, just below the window, and the content gets all of H.
    EXPECT_EQ(adView->frame(), c.shown ? QRectF((window.bounds().width() - 320) / 2, height - 50, 320, 50)
                                       : QRectF((window.bounds().width() - 320) / 2, height, 320, 50));
    EXPECT_EQ(content->view()->frame().height(), root->mainViewContainer()->frame().height());
    // Refresh follows noAds alone: with ads on but the screen not allowing them, the banner is
    // hidden yet still refreshing.
    EXPECT_EQ(adView->refresh, !c.noAds);
}

// All four switch combinations; only ads on and allowed shows the banner.
INSTANTIATE_TEST_SUITE_P(Switches, AdsBannerTest,
                         testing::Values(AdsCase{false, true, true}, AdsCase{true, true, false},
                                         AdsCase{false, false, false}, AdsCase{true, false, false}));

// A long list filling the screen under the status bar, with a pull-to-refresh spinner, taking the
// automatic top inset at every layout pass of the screen, as the grids do.
class RefreshingScreen : public ui::ViewController {
public:
    ui::ScrollView* scroll = nullptr;
    ui::RefreshControl* refresh = nullptr;

protected:
    // The scroll content is given a fixed 320×2000 size, and the refresh control is added inside
    // the scroll view.
    void loadView() override {
        auto* root = new ui::View();
        scroll = new ui::ScrollView();
        scroll->setContentSize(QSizeF(320, 2000));
        refresh = new ui::RefreshControl();
        scroll->addSubview(refresh);
        root->addSubview(scroll);
        setView(root);
    }
    void viewWillLayoutSubviews() override {
        // Filling the bounds before adjusting the insets on every layout pass means the banner's
        // resize reaches the scroll view's insets.
        scroll->setFrame(view()->bounds());
        adjustScrollViewInsetsIfNeeded();
    }
};

// The banner coming while the content's spinner turns takes the content's bottom edge alone: the
// spinner's room goes when it stops, and the content rests under the status bar as before.
TEST_F(RootContainerTest, TheBannerComingWhileTheContentsSpinnerTurnsLeavesItsTopAsItWas) {
    const auto screen = std::make_shared<RefreshingScreen>();
    root->setRootViewController(screen);
    window.layoutIfNeeded();
    ui::ScrollView* scroll = screen->scroll;
    // Before the banner, the list starts under the status bar: top inset and negative offset both
    // equal the status bar's height.
    ASSERT_EQ(scroll->contentInset().top, ui::Window::StatusBarHeight);
    ASSERT_EQ(scroll->contentOffset().y(), -ui::Window::StatusBarHeight);
    screen->refresh->beginRefreshing();
    // Scrolling to the minimum offset puts the turning spinner in view before the banner arrives.
    scroll->setContentOffset(scroll->minimumContentOffset());
    root->setNoAds(false);
    root->setAllowBannerAd(true);
    window.layoutIfNeeded();
    ASSERT_EQ(scroll->frame().height(), window.bounds().height() - 50);
    // While spinning, the top inset is the status bar plus the refresh control's height; only the
    // frame's bottom edge lost the banner's 50 points.
    EXPECT_EQ(scroll->contentInset().top, ui::Window::StatusBarHeight + ui::RefreshControl::Height);
    screen->refresh->endRefreshing();
    test::drainAnimations();
    window.layoutIfNeeded();
    EXPECT_EQ(scroll->contentInset().top, ui::Window::StatusBarHeight);
    EXPECT_EQ(scroll->contentOffset().y(), -ui::Window::StatusBarHeight);
    // The list rests there; nothing holds it above.
    scroll->scrollToTop();
    test::drainAnimations();
    EXPECT_EQ(scroll->contentOffset().y(), -ui::Window::StatusBarHeight);
}

enum class Report { Deprecated, Banned, Mismatch, Valid };

// A row raises its before reports and then report. It expects an overlay kind for overlayIs,
// whether the content was replaced by an empty controller, whether the update alert shows, and the
// chat calls in order.
struct StateRow {
    const char* name;
    std::vector<Report> before;
    Report report;
    const char* overlay;
    bool blankContent;
    bool updateAlert;
    QStringList chat;
};

void PrintTo(const StateRow& row, std::ostream* os) {
    *os << row.name;
}

class ServiceStateTest : public RootContainerTest, public testing::WithParamInterface<StateRow> {
protected:
    void raise(Report report) {
        switch (report) {
            case Report::Deprecated:
                reportDeprecated();
                break;
            case Report::Banned:
                reportBanned();
                break;
            case Report::Mismatch:
                reportMismatch();
                break;
            case Report::Valid:
                reportValid();
                break;
        }
    }
};

TEST_P(ServiceStateTest, EachReportTakesOverTheWindowAsTheStateAllows) {
    const StateRow& row = GetParam();
    // Stored credentials let the banned screen show the member's email. Turning ads on first shows
    // that each report turns them off.
    injector.get<AuthStorage>()->storeLoginCredentials(LoginCredentials("member@tovrin.test", "secret"));
    root->setNoAds(false);
    root->setAllowBannerAd(true);
    for (Report report : row.before) raise(report);
    // Kept so a mismatch row can require a new warning overlay even when one was already showing.
    const auto overlayBefore = root->overlayViewController();
    raise(row.report);

    ASSERT_TRUE(overlayIs(row.overlay)) << row.overlay;
    if (QLatin1String(row.overlay) != "none") {
        EXPECT_TRUE(overlayOnTop());
        EXPECT_EQ(root->overlayViewController()->view()->alpha(), 1);
    }
    if (row.report == Report::Mismatch) {
        EXPECT_NE(root->overlayViewController(), overlayBefore);
    }
    if (const auto banned =
            std::dynamic_pointer_cast<BannedAccountViewController>(root->overlayViewController())) {
        EXPECT_EQ(banned->emailLabel()->text(), "member@tovrin.test");
    }
    if (row.blankContent) {
        EXPECT_NE(root->rootViewController(), content);
        EXPECT_TRUE(root->rootViewController()->view()->findChildren<QWidget*>().isEmpty());
    } else {
        EXPECT_EQ(root->rootViewController(), content);
    }
    EXPECT_EQ(shownAlert() != nullptr, row.updateAlert);
    if (row.updateAlert) {
        EXPECT_EQ(shownAlert()->title(), "Please Update");
    }
    // Not one report leaves the banner allowed.
    EXPECT_FALSE(root->allowBannerAd());
    EXPECT_EQ(chat->calls, row.chat);
    // Children: the content, the overlay and a final screen kept beneath it.
    EXPECT_EQ(root->childViewControllers().size(),
              1u + (root->overlayViewController() ? 1u : 0u) +
                  (root->finalViewController() && root->finalViewController() != root->overlayViewController()
                       ? 1u
                       : 0u));
}

// In these rows, every mismatch disconnects the chat, even over an overlay. A deprecated or banned
// report adds a disconnect only when no overlay was showing. Valid reconnects only when no final
// screen remains.
INSTANTIATE_TEST_SUITE_P(
    Rows, ServiceStateTest,
    testing::Values(StateRow{"deprecated", {}, Report::Deprecated, "black", true, true, {"disconnect"}},
                    StateRow{"banned", {}, Report::Banned, "banned", true, false, {"disconnect"}},
                    StateRow{"deprecated_over_warning",
                             {Report::Mismatch},
                             Report::Deprecated,
                             "unsecure",
                             false,
                             true,
                             {"disconnect"}},
                    StateRow{"banned_over_warning",
                             {Report::Mismatch},
                             Report::Banned,
                             "unsecure",
                             false,
                             false,
                             {"disconnect"}},
                    StateRow{"banned_after_deprecated",
                             {Report::Deprecated},
                             Report::Banned,
                             "black",
                             true,
                             true,
                             {"disconnect"}},
                    StateRow{"mismatch_over_banned",
                             {Report::Banned},
                             Report::Mismatch,
                             "unsecure",
                             true,
                             false,
                             {"disconnect", "disconnect"}},
                    // A final screen outlasts the warning, and its member stays off the chat.
                    StateRow{"valid_brings_the_banned_screen_back",
                             {Report::Banned, Report::Mismatch},
                             Report::Valid,
                             "banned",
                             true,
                             false,
                             {"disconnect", "disconnect"}},
                    StateRow{"valid_after_warning",
                             {Report::Mismatch},
                             Report::Valid,
                             "none",
                             false,
                             false,
                             {"disconnect", "reconnect"}},
                    StateRow{"banned_after_the_warning_faded",
                             {Report::Mismatch, Report::Valid},
                             Report::Banned,
                             "banned",
                             true,
                             false,
                             {"disconnect", "reconnect", "disconnect"}},
                    StateRow{"repeated_mismatch",
                             {Report::Mismatch},
                             Report::Mismatch,
                             "unsecure",
                             false,
                             false,
                             {"disconnect", "disconnect"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RootContainerTest, UpdateNowOpensTheStorePageAndTheAlertComesBack) {
    // The first report shows the update alert; the repeat checks that no second alert is stacked
    // on the first.
    reportDeprecated();
    ASSERT_NE(shownAlert(), nullptr);
    test::saveScreenshot(&window, QStringLiteral("root-deprecated-client-alert"));
    // Every refused request reports again; the member still sees one alert.
    reportDeprecated();
    EXPECT_EQ(shownAlert()->presentedViewController(), nullptr);

    test::tap(test::findView(&window, QStringLiteral("Update Now")));
    test::drainAnimations();
    // The store URL comes from the bundle key set in SetUp; after opening it, the same alert is
    // shown again and the deprecated screen stays.
    EXPECT_EQ(opened, QList<QUrl>({QUrl("http://127.0.0.1:9/store")}));
    ASSERT_NE(shownAlert(), nullptr);
    EXPECT_EQ(shownAlert()->title(), "Please Update");
    EXPECT_EQ(
        shownAlert()->message(),
        "In order to continue using Tovrin, please update your app to the latest available version from the "
        "App Store.");
    EXPECT_TRUE(overlayIs("black"));
}

// Each overlay covers the content it lies over: nothing of it is heard, pressed or reached by keys
// until it goes.
TEST_F(RootContainerTest, BothOverlaysFillTheWindowAboveTheContentAndCoverIt) {
    injector.get<AuthStorage>()->storeLoginCredentials(LoginCredentials("member@tovrin.test", "secret"));
    int taps = 0;
    auto* beneath = new ui::Button(ui::Button::Type::System);
    beneath->setTitle(QStringLiteral("Beneath"));
    beneath->setFrame(QRectF(20, 200, 120, 44));
    // Each press counts a tap, so taps tells whether the button was reached.
    beneath->addTarget(ui::Control::TouchUpInside, [&taps](ui::Control&) { ++taps; });
    content->view()->addSubview(beneath);
    // The button counts as reached only if it is not under a modal view, appears exactly once in
    // the keyboard focus order, and an accessibility press on it succeeds, which also adds a tap.
    const auto reached = [&] {
        const std::vector<ui::View*> keys = window.keyboardFocusOrder();
        return !ui::accessibility::isCoveredByModalView(beneath) &&
               std::count(keys.begin(), keys.end(), beneath) == 1 && ui::accessibility::press(beneath);
    };
    ASSERT_TRUE(reached());
    // The first check pressed the button once, so the count is reset before the overlays are
    // tried.
    taps = 0;
    // The warning, until Try Again finds the host true again.
    reportMismatch();
    ASSERT_TRUE(overlayIs("unsecure"));
    EXPECT_EQ(root->overlayViewController()->view()->frame(), root->mainViewContainer()->bounds());
    EXPECT_FALSE(reached());
    EXPECT_EQ(taps, 0);
    test::saveScreenshot(&window, QStringLiteral("root-unsecure-overlay"));
    reportValid();
    ASSERT_TRUE(overlayIs("none"));
    EXPECT_TRUE(reached());
    // The press inside reached() after the warning goes is the only tap, so taps is 1 again.
    EXPECT_EQ(taps, 1);
    // The banned screen, for good.
    reportBanned();
    ASSERT_TRUE(overlayIs("banned"));
    EXPECT_EQ(root->overlayViewController()->view()->frame(), root->mainViewContainer()->bounds());
    EXPECT_FALSE(reached());
    EXPECT_EQ(taps, 1);
    test::saveScreenshot(&window, QStringLiteral("root-banned-overlay"));
}

TEST_F(RootContainerTest, TheHouseBannerTakesTheBottomOfTheWindowWhenAdsAreOn) {
    // The ads library's own banner, with no ads host to answer: its drawn panel.
    auto house = ui::sharedWidget<ui::BannerAdView>(new ui::HouseBannerAdView(
        QStringLiteral("test-unit"), std::make_shared<outside::HouseAdLoader>(nullptr, QUrl())));
    injector.bindInstance<ui::BannerAdView>(InjectorKeyAdView, house);
    // construct builds a second container with the house banner, instead of fetching the fixture's
    // container, which the injector's get returns.
    const auto other = injector.construct<RootContainerViewController>();
    other->setRootViewController(content);
    ui::Window otherWindow;
    otherWindow.setRootViewController(other);
    otherWindow.show();
    other->setNoAds(false);
    other->setAllowBannerAd(true);
    test::drainAnimations();
    // The banner's bottom edge meets the window's bottom, and the content shrinks by the banner's
    // 50 points.
    EXPECT_EQ(house->frame().bottom(), otherWindow.bounds().height());
    EXPECT_EQ(content->view()->frame().height(), otherWindow.bounds().height() - 50);
    test::saveScreenshot(&otherWindow, QStringLiteral("root-ads-banner"));
}

TEST(AdViewStringBuilderTest, KeywordsFollowTheProfileInTheirFixedOrder) {
    struct Case {
        std::optional<qint64> age;
        std::optional<std::vector<ManagedField>> tribes;
        std::optional<std::vector<ManagedField>> lookingFor;
        std::optional<ManagedField> ethnicity;
        std::optional<ManagedField> relationshipStatus;
        QString keywords;
    };
    // Every string starts with m_gender:m. Age, tribes, looking-for, ethnicity and relationship
    // status follow in that order, with one entry per list item. A missing value or an empty list,
    // like the third case's tribes, adds nothing.
    const std::vector<Case> cases{
        {31,
         std::vector<ManagedField>{{1, "A"}, {2, "B"}},
         {},
         {},
         {},
         "m_gender:m,m_age:31,m_tovrinTribe:A,m_tovrinTribe:B"},
        {{}, {}, {}, {}, {}, "m_gender:m"},
        {40, std::vector<ManagedField>{}, std::vector<ManagedField>{{3, "Chat"}, {4, "Friends"}},
         ManagedField(5, "Latino"), ManagedField(6, "Single"),
         "m_gender:m,m_age:40,m_lookingFor:Chat,m_lookingFor:Friends,m_ethnicity:Latino,m_relationshipStatus:"
         "Single"},
    };
    for (const Case& c : cases) {
        // Only the age varies among the user's arguments; the profile's other fields come from the
        // case's extended attributes.
        auto user = std::make_shared<NearbyUser>("member", std::nullopt, std::nullopt, c.age, std::nullopt,
                                                 std::nullopt, false, false);
        const FullProfile profile(
            user, std::make_shared<ExtendedProfileAttributes>(
                      std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                      c.ethnicity, c.relationshipStatus, c.lookingFor, c.tribes, std::nullopt));
        EXPECT_EQ(AdViewStringBuilder().stringForFullProfile(profile), c.keywords);
    }
}

}  // namespace
}  // namespace tovrin
