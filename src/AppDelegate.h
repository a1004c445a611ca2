#pragma once

#include <QVariantMap>
#include <memory>
#include <vector>

#include "platform/di/Inject.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/system/Application.h"

namespace tovrin {

class AnalyticsEventHandler;
class DeferredBlockExecutor;
class Injector;
class RemoteNotificationRegistrar;
class Router;

namespace outside {
class EventCollector;
class KitLoader;
class MarketingAnalytics;
}  // namespace outside

namespace ui {
class Window;
}

// The marketing analytics service's application key.
inline const QString MarketingApplicationKey =
    QStringLiteral("a7c2e8d05b1f3a9e6c4d2b8-5e0a3c71-4f2b-9d6e-a1c8-3b7e5d9f0a2c");
// The event-collection session of a run in the foreground.
inline const QString AppOpenedCollectorSession = QStringLiteral("app_opened");

// The application's delegate: builds the window around the root container on launch, starts the
// outside services, drives the network-activity indicator from the web client's and the image
// loader's activity, closes the collection session in the background and hands the push-token
// answers to the registrar. The one that serves the process is built by the container.
class AppDelegate : public ApplicationDelegate, public std::enable_shared_from_this<AppDelegate> {
public:
    using Dependencies = Inject<Router, RemoteNotificationRegistrar, outside::MarketingAnalytics,
                                outside::EventCollector, AnalyticsEventHandler, DeferredBlockExecutor,
                                outside::KitLoader, NotificationCenter, Application>;

    // The shared user session is made and its resources set up, then the container's delegate is
    // returned. A missing container is a programming error that stops the process.
    static std::shared_ptr<AppDelegate> initWithInjector(Injector* injector);

    AppDelegate(std::shared_ptr<Router> router,
                std::shared_ptr<RemoteNotificationRegistrar> remoteNotificationRegistrar,
                std::shared_ptr<outside::MarketingAnalytics> marketer,
                std::shared_ptr<outside::EventCollector> collector,
                std::shared_ptr<AnalyticsEventHandler> analyticsEventHandler,
                std::shared_ptr<DeferredBlockExecutor> deferredBlockExecutor,
                std::shared_ptr<outside::KitLoader> kitLoader,
                std::shared_ptr<NotificationCenter> notificationCenter,
                std::shared_ptr<Application> application);
    ~AppDelegate() override;

    void setInjector(Injector* injector) { injector_ = injector; }
    Injector* injector() const { return injector_; }

    bool didFinishLaunching(Application& application, const QVariantMap& launchOptions) override;
    void applicationWillResignActive(Application& application) override;
    void applicationDidBecomeActive(Application& application) override;
    void applicationDidEnterBackground(Application& application) override;
    void didRegisterForRemoteNotificationsWithDeviceToken(Application& application,
                                                          const QByteArray& deviceToken) override;
    void didFailToRegisterForRemoteNotificationsWithError(Application& application,
                                                          const Error& error) override;
    void didReceiveRemoteNotification(Application& application, const QVariantMap& userInfo) override;

    // At quit, while the application object still exists: the stores finish their queued work and
    // the shared session is cleared, so nothing of it outlives the event loop.
    void applicationWillTerminate();

    ui::Window* window() const { return window_.get(); }
    quint32 networkActivityCount() const { return networkActivityCount_; }

    static constexpr double NetworkIndicatorHideDelay = 0.1;

private:
    void commonInitAppDelegate();

    std::unique_ptr<ui::Window> window_;
    Injector* injector_ = nullptr;
    std::shared_ptr<Router> router_;
    std::shared_ptr<RemoteNotificationRegistrar> remoteNotificationRegistrar_;
    std::shared_ptr<outside::MarketingAnalytics> marketer_;
    std::shared_ptr<outside::EventCollector> collector_;
    std::shared_ptr<AnalyticsEventHandler> analyticsEventHandler_;
    std::shared_ptr<DeferredBlockExecutor> deferredBlockExecutor_;
    std::shared_ptr<outside::KitLoader> kitLoader_;
    std::shared_ptr<NotificationCenter> notificationCenter_;
    // Its network-activity indicator.
    std::shared_ptr<Application> application_;
    quint32 networkActivityCount_ = 0;
    std::vector<NotificationToken> activityObservers_;
    NotificationToken logoutObservation_;
};

}  // namespace tovrin
