/*
 * Drives the application delegate through launch, activation, network activity, remote
 * notifications, background and quit, using a container whose outside services are recorders that
 * the tests inspect afterwards. In SetUp the fixture binds those recorders, a manual
 * deferred-block executor and the world's notification centre into the injector. makeDelegate then
 * builds the delegate from it, so a test that rebinds a service must do so before calling
 * makeDelegate. Launch happens only when a test calls finishLaunching on the test application.
 * Most tests end with applicationWillTerminate, which clears the shared user session that a later
 * test would otherwise find. The parameterised suites name each case through PrintTo and a naming
 * lambda.
 */
#include "AppDelegate.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>

#include "API/TovrinService.h"
#include "Analytics/AnalyticsEventHandler.h"
#include "Analytics/AnalyticsEvents.h"
#include "Authentication/AppTestWorld.h"
#include "Authentication/Screens/LoginViewController.h"
#include "Categories/UI/Color+Tovrin.h"
#include "Navigation/RootContainerViewController.h"
#include "RemoteNotifications/RemoteNotificationRegistrar.h"
#include "fixtures/outside/RecordingOutsideServices.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controllers/NavigationBar.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/views/Window.h"
#include "support/ManualDeferredBlockExecutor.h"
#include "support/UITestSupport.h"

namespace tovrin {
namespace {

// The application's container with recording outside services, a deferred-block executor the test
// runs and a notification centre of the test's own.
class AppDelegateTest : public testing::Test {
protected:
    // Runs after the fields are built, so the recorders exist to be bound; the delegate is made
    // later, in each test, from these bindings. The banner ad view is bound under the
    // InjectorKeyAdView key rather than by type alone.
    void SetUp() override {
        world.injector.bindInstance<outside::MarketingAnalytics>(marketer);
        world.injector.bindInstance<outside::EventCollector>(collector);
        world.injector.bindInstance<outside::KitLoader>(kitLoader);
        world.injector.bindInstance<DeferredBlockExecutor>(deferred);
        world.injector.bindInstance<NotificationCenter>(world.notificationCenter);
        world.injector.bindInstance<ui::BannerAdView>(InjectorKeyAdView,
                                                      ui::sharedWidget(new test::RecordingBannerAdView()));
    }
    // The alert tint is set through a static setter, so it outlasts a test; launch sets it, and
    // resetting it to an invalid QColor keeps one test's launch from showing in the next.
    void TearDown() override { ui::AlertController::setAppearanceTintColor(QColor()); }

    // Registers the new delegate with the test application, so that finishLaunching, state changes
    // and background calls made on the application reach it.
    std::shared_ptr<AppDelegate> makeDelegate() {
        auto delegate = AppDelegate::initWithInjector(&world.injector);
        world.application->setDelegate(delegate);
        return delegate;
    }
    // Posting these two notifications is how the tests stand in for requests; the delegate turns
    // each begin and end into the indicator state read below.
    void begin() { world.notificationCenter->post(HTTPActivityDidBeginNotification); }
    void end() { world.notificationCenter->post(HTTPActivityDidEndNotification); }
    // Reads the application's indicator flag, which the network tests sample after every step.
    bool indicator() const { return world.application->isNetworkActivityIndicatorVisible(); }

    // Declared first, so it is built before the world and destroyed after it; the alert test
    // switches immediate mode off inside its own scope when it needs a running animation.
    ui::ImmediateAnimations immediate;
    test::AppTestWorld world;
    // Held through shared pointers that a test can replace, as the ordering test does before it
    // rebinds them.
    std::shared_ptr<test::RecordingMarketingAnalytics> marketer =
        std::make_shared<test::RecordingMarketingAnalytics>();
    std::shared_ptr<test::RecordingEventCollector> collector =
        std::make_shared<test::RecordingEventCollector>();
    std::shared_ptr<test::RecordingKitLoader> kitLoader = std::make_shared<test::RecordingKitLoader>();
    // Deferred blocks stay queued until a test calls runNext, which lets the network tests choose
    // exactly when the indicator's delayed hide happens.
    std::shared_ptr<test::ManualDeferredBlockExecutor> deferred =
        std::make_shared<test::ManualDeferredBlockExecutor>();
};

using AppDelegateDeathTest = AppDelegateTest;

TEST_F(AppDelegateDeathTest, AMissingContainerStopsTheProcess) {
    // With no injector, construction aborts with this message; the DeathTest suite name lets
    // googletest run it before the other suites.
    EXPECT_DEATH(AppDelegate::initWithInjector(nullptr), "Must be initialized with an injector!");
}

TEST_F(AppDelegateTest, BuildingTheDelegateSetsTheSessionUpFirstAndYieldsTheContainersDelegate) {
    // Storing credentials before the delegate is built is what gives the session its member
    // objects at construction time.
    world.remember("member@tovrin.test", "secret", QStringLiteral("4242"));
    const auto delegate = makeDelegate();
    ASSERT_NE(delegate, nullptr);
    EXPECT_EQ(delegate->injector(), &world.injector);
    // A remembered member's objects exist before any screen is built.
    const auto session = UserSession::sharedSession();
    ASSERT_NE(session, nullptr);
    EXPECT_NE(session->tovrinPersistence(), nullptr);
    EXPECT_NE(session->favoritesManager(), nullptr);
    // Construction alone builds no window; one appears only after finishLaunching.
    EXPECT_EQ(delegate->window(), nullptr);
    // Quitting clears the shared session, as QuitTest checks, so the next test does not find this
    // member's session.
    delegate->applicationWillTerminate();
}

TEST_F(AppDelegateTest, AQuitDuringAnAlertsFadeEndsItWhileTheWindowStands) {
    const auto delegate = makeDelegate();
    EXPECT_TRUE(world.application->finishLaunching({{"launch", true}}));
    ASSERT_NE(delegate->window(), nullptr);
    const auto root = delegate->window()->rootViewController();
    {
        ui::ImmediateAnimations animated;
        // The nested guard is made first and immediate mode is then switched off inside its scope,
        // so presenting the alert starts a real fade that runningCount can see.
        ui::ViewAnimation::setImmediate(false);
        auto alert = std::make_shared<ui::AlertController>(QStringLiteral("Update"), QString(),
                                                           ui::AlertController::Style::Alert);
        root->presentViewController(alert, true);
        // Checks the premise: without a running fade, the zero count after quitting would prove
        // nothing.
        ASSERT_GT(ui::ViewAnimation::runningCount(), 0);
        delegate->applicationWillTerminate();
        // Nothing keeps the fade, and through it the screen it covers, for the exit to destroy.
        EXPECT_EQ(ui::ViewAnimation::runningCount(), 0);
    }
}

TEST_F(AppDelegateTest, LaunchPutsTheAccountNavigationInsideTheRootContainerThenStartsTheOutsideServices) {
    const auto delegate = makeDelegate();
    EXPECT_TRUE(world.application->finishLaunching({{"launch", true}}));

    ui::Window* window = delegate->window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_EQ(window->tintColor(), tovrinGoldenRodColor());
    // Launch sets the class-wide alert tint, which differs from the window's own tint; TearDown
    // resets it.
    EXPECT_EQ(ui::AlertController::appearanceTintColor(), QColor::fromRgbF(0, 0.46f, 1, 1));
    const auto root = std::dynamic_pointer_cast<RootContainerViewController>(window->rootViewController());
    ASSERT_NE(root, nullptr);
    // The window's root and the injector's RootContainerViewController are one object, so code
    // that asks the injector reaches the displayed container.
    EXPECT_EQ(root, world.injector.get<RootContainerViewController>());
    const auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(root->rootViewController());
    ASSERT_NE(navigation, nullptr);
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_FALSE(navigation->navigationBar()->isTranslucent());
    // Signed out: the router's first screen is the sign-in.
    ASSERT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_NE(std::dynamic_pointer_cast<LoginViewController>(navigation->viewControllers().front()), nullptr);
    // Saves an image of the signed-out launch; it asserts nothing.
    test::saveScreenshot(window, QStringLiteral("launch-signed-out"));

    // Exactly one call reaches the marketing service, a start with the application key.
    ASSERT_EQ(marketer->calls.size(), 1u);
    EXPECT_EQ(marketer->calls[0].operation, "start");
    EXPECT_EQ(marketer->calls[0].name, MarketingApplicationKey);
    EXPECT_EQ(MarketingApplicationKey.size(), 60);
    // The kit loader is started once, with both kits in a single call and in this order.
    EXPECT_EQ(kitLoader->starts, std::vector<QStringList>({{"Ads", "CrashReporter"}}));
    // After launch the analytics handler holds launch type 1; entering the background changes it
    // to 2, as BackgroundTest shows.
    EXPECT_EQ(world.injector.get<AnalyticsEventHandler>()->applicationLaunchType(), 1u);
    // The collector's session is started once, for app_opened, and nothing else reaches it.
    EXPECT_EQ(collector->sessionCalls, QStringList({"start app_opened"}));
    // Ads stay off from launch until the main screen switches them on.
    EXPECT_TRUE(root->noAds());
    delegate->applicationWillTerminate();
}

// Each outside service notes, when started, what the launch had done before it.
TEST_F(AppDelegateTest, TheWindowComesFirstThenTheMarketingServiceTheCollectorAndTheKits) {
    QStringList order;
    // Lists which earlier steps are visible when a service starts. Each subclass calls it before
    // its recording base, so a service never sees its own call.
    const auto snapshot = [&](const QString& step) {
        QStringList done;
        if (ui::Window::keyWindow() && ui::Window::keyWindow()->isVisible()) done << "window";
        if (!marketer->calls.empty()) done << "marketer";
        if (collector->sessionCalls.contains("start app_opened")) done << "collector";
        if (!kitLoader->starts.empty()) done << "kits";
        order << step + ": " + done.join(',');
    };
    struct SnapshotMarketer : test::RecordingMarketingAnalytics {
        std::function<void()> onStart;
        void startWithApplicationKey(const QString& key, const QVariantMap& options) override {
            onStart();
            RecordingMarketingAnalytics::startWithApplicationKey(key, options);
        }
    };
    struct SnapshotKitLoader : test::RecordingKitLoader {
        std::function<void()> onStart;
        void startWithKits(const std::vector<std::shared_ptr<outside::Kit>>& kits) override {
            onStart();
            RecordingKitLoader::startWithKits(kits);
        }
    };
    auto orderedMarketer = std::make_shared<SnapshotMarketer>();
    orderedMarketer->onStart = [&] { snapshot("marketer"); };
    auto orderedKits = std::make_shared<SnapshotKitLoader>();
    orderedKits->onStart = [&] { snapshot("kits"); };
    // Replacing the fixture's pointers and rebinding them after SetUp, but before makeDelegate,
    // makes the delegate use these subclasses.
    marketer = orderedMarketer;
    kitLoader = orderedKits;
    world.injector.bindInstance<outside::MarketingAnalytics>(marketer);
    world.injector.bindInstance<outside::KitLoader>(kitLoader);

    const auto delegate = makeDelegate();
    world.application->finishLaunching();
    // Traced: when the marketer starts, only the window is up. By the time the kits start, the
    // marketer has recorded its call and the collector has started its session. The order is
    // therefore window, marketer, collector, kits.
    EXPECT_EQ(order, QStringList({"marketer: window", "kits: window,marketer,collector"}));
    delegate->applicationWillTerminate();
}

// One row per sequence: steps and shown have equal length, one indicator reading per step.
struct ActivityCase {
    const char* name;
    // 'b' begin, 'e' end, 'r' the deferred hide runs; then whether the indicator shows.
    const char* steps;
    const char* shown;
};

// Lets googletest print a failing case by its name rather than by its raw fields.
void PrintTo(const ActivityCase& c, std::ostream* os) {
    *os << c.name;
}

class NetworkActivityTest : public AppDelegateTest, public testing::WithParamInterface<ActivityCase> {};

TEST_P(NetworkActivityTest, TheIndicatorShowsWhileAnyRequestRunsAndGoesOffAfterTheLast) {
    const auto delegate = makeDelegate();
    QString shown;
    // Each character is one step, and after every step the indicator is read and appended as 1 or
    // 0, so shown must match character for character.
    for (const char* step = GetParam().steps; *step; ++step) {
        if (*step == 'b') begin();
        if (*step == 'e') end();
        if (*step == 'r') {
            // A run must find a queued block, so a sequence may ask for one only after an end has
            // queued a hide.
            ASSERT_TRUE(deferred->runNext());
        }
        shown += indicator() ? '1' : '0';
    }
    EXPECT_EQ(shown, QString(GetParam().shown));
    // Any hide still queued at the end was scheduled with the delegate's hide delay; with an empty
    // queue the loop checks nothing.
    for (double delay : deferred->pendingDelays()) EXPECT_EQ(delay, AppDelegate::NetworkIndicatorHideDelay);
    delegate->applicationWillTerminate();
}

// Traced for bebrer: begin shows the indicator (1); end only queues a hide (1); the second begin
// keeps it on (1); the run finds a request still open (1); the second end queues another hide (1);
// the last run turns it off (0).
INSTANTIATE_TEST_SUITE_P(
    Sequences, NetworkActivityTest,
    testing::Values(ActivityCase{"one_request", "ber", "110"},
                    // Two that overlap: on at the first begin, off only after the second end.
                    ActivityCase{"overlapping", "bbeer", "11110"},
                    // A begin within the delay keeps it on without a flicker.
                    ActivityCase{"begin_within_the_delay", "bebr", "1111"},
                    ActivityCase{"begin_within_the_delay_then_end", "bebrer", "111110"}),
    [](const auto& info) { return std::string(info.param.name); });

// The indicator is drawn at the status bar's leading end, in the clock's ink.
TEST_F(AppDelegateTest, TheStatusBarShowsTheIndicatorWhileItIsOn) {
    const auto delegate = makeDelegate();
    world.application->finishLaunching();
    ui::Window* window = delegate->window();
    ASSERT_TRUE(window);
    // A strip 28 wide and as tall as the status bar, at the window's top-left corner, where the
    // indicator is drawn.
    const QRect leadingEnd(0, 0, 28, int(ui::Window::StatusBarHeight));
    const auto leadingEndShot = [&] { return window->grab(leadingEnd).toImage(); };
    // Images compare pixel by pixel, so this idle strip is the reference for both later checks.
    const QImage idle = leadingEndShot();

    begin();
    const QImage busy = leadingEndShot();
    EXPECT_NE(busy, idle);
    test::saveScreenshot(window, "status-bar-network-activity");
    end();
    // The hide is deferred, so the strip returns to idle only after the queued block runs.
    ASSERT_TRUE(deferred->runNext());
    EXPECT_EQ(leadingEndShot(), idle);
    delegate->applicationWillTerminate();
}

struct ActivationCase {
    const char* name;
    // Applied in order after the reset in the test; launchTypes lists, in order, every launch_type
    // value expected across the app_opened events.
    std::vector<ApplicationState> states;
    QStringList launchTypes;
};

void PrintTo(const ActivationCase& c, std::ostream* os) {
    *os << c.name;
}

class ActivationTest : public AppDelegateTest, public testing::WithParamInterface<ActivationCase> {};

TEST_P(ActivationTest, EachActivationButAfterAnInterruptionOpensTheApplicationOnce) {
    const auto delegate = makeDelegate();
    world.application->finishLaunching();
    // The window's own state changes are the platform's; the test drives the application's.
    delegate->window()->hide();
    // Starting every case from Inactive, with launch type 1 and no recorded events, means only the
    // openings caused by the sequence are counted.
    world.application->setApplicationState(ApplicationState::Inactive);
    world.injector.get<AnalyticsEventHandler>()->setApplicationLaunchType(1);
    collector->events.clear();
    for (ApplicationState state : GetParam().states) world.application->setApplicationState(state);
    const auto opened = [&] {
        QStringList types;
        for (const auto& event : collector->events)
            if (event.table == EVENT_app_opened) types << event.event.value(ATTRIBUTE_launch_type).toString();
        return types;
    };
    // Waits until enough openings arrive, then drains the main queue so that any extra, later
    // opening is counted too and fails the equality check.
    EXPECT_TRUE(test::runUntil([&] { return opened().size() >= GetParam().launchTypes.size(); }));
    test::drainMainQueueUntilIdle();
    EXPECT_EQ(opened(), GetParam().launchTypes);
    delegate->applicationWillTerminate();
}

// An interruption (Active, Inactive, Active) adds no opening, while a stay in the background turns
// the next activation into a resume.
INSTANTIATE_TEST_SUITE_P(States, ActivationTest,
                         testing::Values(ActivationCase{"launch", {ApplicationState::Active}, {"launch"}},
                                         ActivationCase{"interruption",
                                                        {ApplicationState::Active, ApplicationState::Inactive,
                                                         ApplicationState::Active},
                                                        {"launch"}},
                                         ActivationCase{
                                             "background",
                                             {ApplicationState::Active, ApplicationState::Background,
                                              ApplicationState::Active},
                                             {"launch", "resume"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A platform that activates a window as it shows it, before the launch has returned, and never
// again afterwards.
class ActivatesOnShow : public QObject {
public:
    // Returns false so the Show event still reaches the window; the filter only adds the
    // activation.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (auto* window = qobject_cast<ui::Window*>(object); window && event->type() == QEvent::Show)
            QApplication::setActiveWindow(window);
        return false;
    }
};

TEST_F(AppDelegateTest, AWindowActivatedAsItShowsStillOpensTheApplicationAsALaunch) {
    const auto delegate = makeDelegate();
    ActivatesOnShow platform;
    // Installed only around the launch call, so the activation happens inside finishLaunching and
    // no later show is affected.
    qApp->installEventFilter(&platform);
    world.application->finishLaunching();
    qApp->removeEventFilter(&platform);
    const auto opened = [&] {
        QStringList types;
        for (const auto& event : collector->events)
            if (event.table == EVENT_app_opened) types << event.event.value(ATTRIBUTE_launch_type).toString();
        return types;
    };
    EXPECT_TRUE(test::runUntil([&] { return !opened().isEmpty(); }));
    test::drainMainQueueUntilIdle();
    // Exactly one opening, typed as a launch, even though the window became active before
    // finishLaunching returned.
    EXPECT_EQ(opened(), QStringList{"launch"});
    delegate->applicationWillTerminate();
}

TEST_F(AppDelegateTest, ARemoteNotificationMarksTheRestOfTheProcessAsLaunchedFromOne) {
    const auto delegate = makeDelegate();
    const auto handler = world.injector.get<AnalyticsEventHandler>();
    ASSERT_FALSE(handler->applicationLaunchedFromPush());
    // A payload holding an aps entry is enough to set the handler's flag.
    delegate->didReceiveRemoteNotification(*world.application, {{"aps", QVariantMap()}});
    EXPECT_TRUE(handler->applicationLaunchedFromPush());
    // Entering the background leaves the flag set for the rest of the process.
    delegate->applicationDidEnterBackground(*world.application);
    EXPECT_TRUE(handler->applicationLaunchedFromPush());
    delegate->applicationWillTerminate();
}

TEST_F(AppDelegateTest, ThePlatformsPushAnswersReachTheRegistrarUnchanged) {
    const auto delegate = makeDelegate();
    const auto registrar = world.injector.get<RemoteNotificationRegistrar>();
    // The application of the test answers through the delegate, later: the simulator's refusal
    // without a token, then the token it was given (a failed registration is asked again).
    for (const bool hasToken : {false, true}) {
        // With no token the test application answers with a failure; with a token it answers with
        // those bytes.
        world.application->setRemoteNotificationDeviceToken(hasToken ? std::optional<QByteArray>("\x01\xab")
                                                                     : std::nullopt);
        Promise<QByteArray> registered = registrar->registerForRemoteNotifications();
        // Waits until the promise settles either way, then checks that the registrar passed on the
        // platform's answer as given.
        ASSERT_TRUE(test::waitFor(registered));
        if (hasToken) {
            ASSERT_TRUE(registered.isFulfilled());
            EXPECT_EQ(*registered.value(), QByteArray("\x01\xab"));
        } else {
            ASSERT_TRUE(registered.isRejected());
            // The rejection keeps the domain the test application gave it.
            EXPECT_EQ(registered.error()->domain(), "NotValidInSimulatorDomain");
        }
    }
    delegate->applicationWillTerminate();
}

enum class UploadEnd { Success, Failure, Expiry };

class BackgroundTest : public AppDelegateTest, public testing::WithParamInterface<UploadEnd> {};

TEST_P(BackgroundTest, GoingToTheBackgroundEndsTheSessionAndUploadsInsideOneBackgroundTask) {
    const auto delegate = makeDelegate();
    // Held uploads are stored with their success and failure callbacks instead of finishing, so
    // the background task stays open until the test ends it.
    collector->holdUploads = true;
    delegate->applicationDidEnterBackground(*world.application);
    EXPECT_EQ(collector->sessionCalls, QStringList({"end app_opened"}));
    EXPECT_EQ(world.injector.get<AnalyticsEventHandler>()->applicationLaunchType(), 2u);
    EXPECT_EQ(collector->uploads, 1);
    // A single background task covers both the session end and the upload.
    ASSERT_EQ(world.application->backgroundTaskCount(), 1u);
    ASSERT_EQ(collector->heldUploads.size(), 1u);
    auto [success, failure] = collector->heldUploads.front();
    // Each parameter ends the task a different way: the upload succeeds, the upload fails, or the
    // platform expires the task.
    switch (GetParam()) {
        case UploadEnd::Success:
            success();
            break;
        case UploadEnd::Failure:
            failure(Error(outside::EventCollectorErrorDomain, outside::EventCollectorErrorUpload));
            break;
        case UploadEnd::Expiry:
            world.application->expireBackgroundTasks();
            break;
    }
    EXPECT_EQ(world.application->backgroundTaskCount(), 0u);
    // A later end finds the task ended already.
    success();
    failure(Error(outside::EventCollectorErrorDomain, outside::EventCollectorErrorUpload));
    EXPECT_EQ(world.application->backgroundTaskCount(), 0u);
    delegate->applicationWillTerminate();
}

INSTANTIATE_TEST_SUITE_P(Ends, BackgroundTest,
                         testing::Values(UploadEnd::Success, UploadEnd::Failure, UploadEnd::Expiry));

class QuitTest : public AppDelegateTest, public testing::WithParamInterface<bool> {};

// Signed in, the main screen's grids and inbox hold the member's objects until the window goes.
TEST_P(QuitTest, QuittingLetsTheStoreFinishAndClearsTheSharedSession) {
    const bool signedIn = GetParam();
    // Only the signed-in case stores credentials; a store exists in both cases, as the assertion
    // below checks.
    if (signedIn) world.remember("member@tovrin.test", "secret", QStringLiteral("4242"));
    const auto delegate = makeDelegate();
    world.application->finishLaunching();
    ASSERT_EQ(UserSession::sharedSession()->isSessionActive(), signedIn);
    // Held weakly so that the test itself does not keep the store alive.
    std::weak_ptr<TovrinPersistence> store = UserSession::sharedSession()->tovrinPersistence();
    ASSERT_FALSE(store.expired());
    // Work still queued on the store's own thread when the window closes.
    bool written = false;
    // Queues a save whose continuation sets written; that continuation has run by the time
    // applicationWillTerminate returns.
    store.lock()
        ->saveJSONObjectOfType(QStringLiteral("QuitTest"), QJsonObject{{"quit", true}})
        .then([&written](bool saved) { written = saved; });
    delegate->applicationWillTerminate();
    EXPECT_TRUE(written);
    EXPECT_EQ(UserSession::sharedSession(), nullptr);
    EXPECT_EQ(delegate->window(), nullptr);
    // No screen keeps the member's store once the window is gone.
    EXPECT_TRUE(test::runUntil([&] { return store.expired(); }));
}

TEST_F(AppDelegateTest, QuittingWaitsForTheStoresWorkNotForItsEnd) {
    // The grids hold the store past the session's end: the quit waits for its work, not its end.
    for (const bool heldByAScreen : {false, true}) {
        SCOPED_TRACE(heldByAScreen);
        const auto delegate = makeDelegate();
        world.application->finishLaunching();
        // A strong pointer kept by the test plays the part of a screen holding the store.
        std::shared_ptr<TovrinPersistence> holder = UserSession::sharedSession()->tovrinPersistence();
        std::weak_ptr<TovrinPersistence> store = holder;
        ASSERT_FALSE(store.expired());
        // Dropping it leaves no outside owner, so quitting releases the store.
        if (!heldByAScreen) holder.reset();
        // Work still queued on the store's own thread when the window closes.
        bool written = false;
        store.lock()
            ->saveJSONObjectOfType(QStringLiteral("QuitTest"), QJsonObject{{"quit", true}})
            .then([&written](bool saved) { written = saved; });
        delegate->applicationWillTerminate();
        EXPECT_TRUE(written);
        EXPECT_EQ(UserSession::sharedSession(), nullptr);
        // Held, the store outlives the quit (expired is false); not held, it is gone (expired is
        // true).
        EXPECT_EQ(store.expired(), !heldByAScreen);
        EXPECT_EQ(delegate->window(), nullptr);
        // Detaches this pass's delegate from the application before the next pass builds another.
        world.application->setDelegate({});
    }
}

// Runs the quit test once signed out and once signed in, with the case named by the lambda.
INSTANTIATE_TEST_SUITE_P(Members, QuitTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "SignedIn" : "SignedOut"; });

}  // namespace
}  // namespace tovrin
