#include "AppDelegate.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThreadPool>

#include "API/TovrinService.h"
#include "Analytics/AnalyticsEventHandler.h"
#include "Analytics/AnalyticsEvents.h"
#include "Analytics/TovrinEvent.h"
#include "AppModule.h"
#include "Authentication/UserSession.h"
#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "Categories/UI/NavigationController+Styles.h"
#include "Helpers/DeferredBlockExecutor.h"
#include "Navigation/RootContainerViewController.h"
#include "Navigation/Router.h"
#include "Persistence/TovrinPersistence.h"
#include "RemoteNotifications/RemoteNotificationRegistrar.h"
#include "platform/di/Injector.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/FirstFrame.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/outside/CrashReporter.h"
#include "platform/outside/EventCollector.h"
#include "platform/outside/MarketingAnalytics.h"
#include "platform/system/SystemSettings.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controllers/NavigationBar.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/settings/SystemSettingsPanel.h"
#include "platform/ui/views/Window.h"

namespace tovrin {

namespace {

// How long the quit waits for the stores' queued work: a store that is stuck must not keep a
// closed window's process alive.
constexpr int StoreDrainPatienceMilliseconds = 10000;

}  // namespace

std::shared_ptr<AppDelegate> AppDelegate::initWithInjector(Injector* injector) {
    TVR_ASSERT(injector != nullptr, "Must be initialized with an injector!");
    const auto session =
        UserSession::initializeSharedSessionWithInjector(*injector, NotificationCenter::defaultCenter());
    session->setupSessionResources();
    return injector->get<AppDelegate>();
}

AppDelegate::AppDelegate(std::shared_ptr<Router> router,
                         std::shared_ptr<RemoteNotificationRegistrar> remoteNotificationRegistrar,
                         std::shared_ptr<outside::MarketingAnalytics> marketer,
                         std::shared_ptr<outside::EventCollector> collector,
                         std::shared_ptr<AnalyticsEventHandler> analyticsEventHandler,
                         std::shared_ptr<DeferredBlockExecutor> deferredBlockExecutor,
                         std::shared_ptr<outside::KitLoader> kitLoader,
                         std::shared_ptr<NotificationCenter> notificationCenter,
                         std::shared_ptr<Application> application)
    : router_(std::move(router)),
      remoteNotificationRegistrar_(std::move(remoteNotificationRegistrar)),
      marketer_(std::move(marketer)),
      collector_(std::move(collector)),
      analyticsEventHandler_(std::move(analyticsEventHandler)),
      deferredBlockExecutor_(std::move(deferredBlockExecutor)),
      kitLoader_(std::move(kitLoader)),
      notificationCenter_(std::move(notificationCenter)),
      application_(std::move(application)) {
    commonInitAppDelegate();
}

AppDelegate::~AppDelegate() = default;

// The web client and the image loader bracket each request with these two on the main queue.
void AppDelegate::commonInitAppDelegate() {
    activityObservers_.push_back(notificationCenter_->addObserver(
        HTTPActivityDidBeginNotification, nullptr, [this](const Notification&) {
            ++networkActivityCount_;
            if (networkActivityCount_ != 1) return;
            application_->setNetworkActivityIndicatorVisible(true);
            if (window_) window_->updateStatusBar();
        }));
    activityObservers_.push_back(notificationCenter_->addObserver(
        HTTPActivityDidEndNotification, nullptr, [this](const Notification&) {
            if (networkActivityCount_ > 0) --networkActivityCount_;
            if (networkActivityCount_ != 0) return;
            // A request that starts meanwhile keeps the indicator on without a flicker.
            deferredBlockExecutor_->executeAfter(NetworkIndicatorHideDelay, [weak = weak_from_this()] {
                const auto self = weak.lock();
                if (!self || self->networkActivityCount_ != 0) return;
                self->application_->setNetworkActivityIndicatorVisible(false);
                if (self->window_) self->window_->updateStatusBar();
            });
        }));
}

bool AppDelegate::didFinishLaunching(Application& application, const QVariantMap& launchOptions) {
    const std::shared_ptr<ui::NavigationController> navigationController = tvr_accountNavigationController();
    navigationController->setNavigationBarHidden(true, false);
    navigationController->navigationBar()->setTranslucent(false);
    router_->setupWithNavigationController(navigationController);
    router_->showInitialScreen();

    const auto rootContainer = injector_->get<RootContainerViewController>();
    rootContainer->setRootViewController(navigationController);

    window_ = std::make_unique<ui::Window>(application.shared_from_this(), notificationCenter_);
    window_->setTintColor(tovrinGoldenRodColor());
    // The clock in a face the first screens draw anyway: the system's bold face took two more font
    // engines (the bold family found through a fallback) before the first frame.
    window_->setStatusBarFont(tovrinFont(QStringLiteral("DINOT-Medium"), 14));
    ui::AlertController::setAppearanceTintColor(QColor::fromRgbF(0, 0.46f, 1, 1));
    window_->setRootViewController(rootContainer);
    // A platform may activate the window as it shows; that activation is the launch's.
    analyticsEventHandler_->setApplicationLaunchType(1);
    window_->makeKeyAndVisible();
    ui::SystemSettingsPanel::install(
        *window_, std::make_shared<SystemSettings>(injector_->get<UserDefaults>(), injector_->get<Bundle>()),
        injector_->get<Bundle>());

    // While the sign-in screen stands, before the member can tap; again as a member signs out.
    const auto startAhead = [injector = injector_] { AppModule::startAheadOfSignIn(*injector); };
    if (!UserSession::sharedSession() || !UserSession::sharedSession()->isSessionActive())
        FirstFrame::performAfter(startAhead);
    logoutObservation_ = notificationCenter_->addObserver(
        UserDidLogoutNotification, nullptr, [startAhead](const Notification&) { startAhead(); });
    marketer_->startWithApplicationKey(MarketingApplicationKey, launchOptions);
    analyticsEventHandler_->setupCollector();
    kitLoader_->startWithKits(
        {std::make_shared<outside::AdsKit>(), std::make_shared<outside::CrashReporterKit>()});
    return true;
}

// 1 launched, 0 inactive, 2 back from the background: an interruption that never reached the
// background opens nothing.
void AppDelegate::applicationWillResignActive(Application&) {
    analyticsEventHandler_->setApplicationLaunchType(0);
}

void AppDelegate::applicationDidBecomeActive(Application&) {
    if (analyticsEventHandler_->applicationLaunchType() != 0) TOVRIN_EVENT(EVENT_app_opened);
}

void AppDelegate::applicationDidEnterBackground(Application& application) {
    analyticsEventHandler_->setApplicationLaunchType(2);
    collector_->endSession(AppOpenedCollectorSession);
    // The three ends share the task; whichever comes first ends it.
    auto task = std::make_shared<Application::BackgroundTaskIdentifier>(Application::InvalidBackgroundTask);
    const std::weak_ptr<Application> weakApplication = application.shared_from_this();
    const auto endTask = [task, weakApplication] {
        if (*task == Application::InvalidBackgroundTask) return;
        if (const auto application = weakApplication.lock()) application->endBackgroundTask(*task);
        *task = Application::InvalidBackgroundTask;
    };
    *task = application.beginBackgroundTask(endTask);
    collector_->uploadPendingEvents([endTask] { endTask(); }, [endTask](const Error&) { endTask(); });
}

void AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(Application&,
                                                                   const QByteArray& deviceToken) {
    remoteNotificationRegistrar_->didRegisterForRemoteNotificationsWithDeviceToken(deviceToken);
}

void AppDelegate::didFailToRegisterForRemoteNotificationsWithError(Application&, const Error& error) {
    remoteNotificationRegistrar_->didFailToRegisterForRemoteNotificationsWithError(error);
}

// Every later event of the process counts as launched from a notification.
void AppDelegate::didReceiveRemoteNotification(Application&, const QVariantMap&) {
    analyticsEventHandler_->setApplicationLaunchedFromPush(true);
}

void AppDelegate::applicationWillTerminate() {
    // An animation under way holds its completion, and through it screens (an alert's fade holds
    // the screen it covers): ended now, while the window still stands, nothing is left for the
    // process's exit to destroy off the main thread's watch.
    ui::ViewAnimation::finishAll();
    // The screens go first: the main screen's grids and inbox hold the member's objects, the store
    // among them, and the root container and the router outlive the window in the container.
    if (window_) window_->setRootViewController(nullptr);
    window_.reset();
    if (const auto& navigation = router_->navigationController()) navigation->setViewControllers({}, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The store runs its work in call order: the wait settles once everything queued before it
    // has been written. Something may still hold the store, so its lifetime says nothing.
    const auto drained = std::make_shared<bool>(true);
    if (const auto session = UserSession::sharedSession()) {
        if (const auto store = session->tovrinPersistence()) {
            *drained = false;
            store->waitForQueuedWork().then([drained](bool) { *drained = true; });
        }
    }
    UserSession::clearSession();
    const QDeadlineTimer deadline(StoreDrainPatienceMilliseconds);
    while (!*drained && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    OperationQueue::waitForBackgroundWork(int(deadline.remainingTime()));
    QThreadPool::globalInstance()->waitForDone(int(deadline.remainingTime()));
    for (int pass = 0; pass < 10; ++pass) QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace tovrin
