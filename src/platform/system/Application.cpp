/*
 * Keeps the application's lifecycle state, background tasks, address opening and
 * remote-notification registration. State changes go one step at a time through step, which tells
 * the delegate and then posts the matching notification through the notification center. The
 * delegate is held weakly, and each delegate call is skipped once it is gone. shared builds one
 * instance on first use, with a device token taken from the main bundle when one is given.
 */
#include "platform/system/Application.h"

#include <QDesktopServices>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Error.h"

namespace tovrin {

const QString Application::WillResignActiveNotification = QStringLiteral("WillResignActiveNotification");
const QString Application::DidEnterBackgroundNotification = QStringLiteral("DidEnterBackgroundNotification");
const QString Application::WillEnterForegroundNotification =
    QStringLiteral("WillEnterForegroundNotification");
const QString Application::DidBecomeActiveNotification = QStringLiteral("DidBecomeActiveNotification");

Application::Application(std::shared_ptr<NotificationCenter> notificationCenter)
    : notificationCenter_(std::move(notificationCenter)),
      urlOpener_([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {}

std::shared_ptr<Application> Application::shared() {
    // The function-local static is built once, on the first call.
    static const std::shared_ptr<Application> application = [] {
        auto created = std::make_shared<Application>(NotificationCenter::defaultCenter());
        const QString token =
            Bundle::main()
                ->objectForInfoDictionaryKey(QStringLiteral("RemoteNotificationDeviceToken"))
                .toString();
        // An empty or missing entry leaves no token, so canReceiveRemoteNotifications stays false.
        if (!token.isEmpty())
            created->setRemoteNotificationDeviceToken(QByteArray::fromHex(token.toLatin1()));
        return created;
    }();
    return application;
}

bool Application::finishLaunching(const QVariantMap& launchOptions) {
    auto delegate = delegate_.lock();
    // Without a delegate, launching counts as successful.
    return delegate ? delegate->didFinishLaunching(*this, launchOptions) : true;
}

void Application::setApplicationState(ApplicationState state) {
    // From Background to Active, the first step goes to Inactive (will enter foreground) and the
    // second to Active (did become active).
    while (state_ != state) {
        // Background and active are never neighbours: the way between them is through inactive.
        step(state_ == ApplicationState::Inactive ? state : ApplicationState::Inactive);
    }
}

void Application::step(ApplicationState next) {
    const ApplicationState previous = state_;
    // The state is set before the delegate runs, so the delegate already sees the new state.
    state_ = next;
    auto delegate = delegate_.lock();
    QString notification;
    // Leaving Active always means resigning; otherwise the next and previous states pick entering
    // the background, leaving it, or becoming active from Inactive.
    if (previous == ApplicationState::Active) {
        if (delegate) delegate->applicationWillResignActive(*this);
        notification = WillResignActiveNotification;
    } else if (next == ApplicationState::Background) {
        if (delegate) delegate->applicationDidEnterBackground(*this);
        notification = DidEnterBackgroundNotification;
    } else if (previous == ApplicationState::Background) {
        if (delegate) delegate->applicationWillEnterForeground(*this);
        notification = WillEnterForegroundNotification;
    } else {
        if (delegate) delegate->applicationDidBecomeActive(*this);
        notification = DidBecomeActiveNotification;
    }
    notificationCenter_->post(notification, this);
}

Application::BackgroundTaskIdentifier Application::beginBackgroundTask(Block expirationHandler) {
    if (refusesBackgroundTasks_) return InvalidBackgroundTask;
    // Identifiers start at 1 and only grow, so none equals InvalidBackgroundTask.
    const BackgroundTaskIdentifier identifier = nextBackgroundTask_++;
    backgroundTasks_.emplace(identifier, std::move(expirationHandler));
    return identifier;
}

void Application::endBackgroundTask(BackgroundTaskIdentifier identifier) {
    // Ending an unknown or already ended task does nothing.
    backgroundTasks_.erase(identifier);
}

void Application::expireBackgroundTasks() {
    // A handler ends its own task, and may begin or end others.
    while (!backgroundTasks_.empty()) {
        auto first = backgroundTasks_.begin();
        const BackgroundTaskIdentifier identifier = first->first;
        // The handler is copied before it runs, because the handler may erase its own entry.
        Block handler = first->second;
        if (handler) handler();
        // Erasing after the call ends the loop even when a handler does not end its own task.
        backgroundTasks_.erase(identifier);
    }
}

const QUrl Application::OpenSettingsURL(QStringLiteral("app-settings:"));

bool Application::openURL(const QUrl& url) {
    // The settings address is checked before the general opener, so it never reaches the browser.
    if (url == OpenSettingsURL) {
        if (!settingsOpener_) return false;
        settingsOpener_();
        return true;
    }
    return url.isValid() && urlOpener_ && urlOpener_(url);
}

void Application::setRemoteNotificationDeviceToken(std::optional<QByteArray> deviceToken) {
    deviceToken_ = std::move(deviceToken);
}

void Application::registerForRemoteNotifications() {
    // If the application is gone by the time the queue runs this block, nothing happens.
    MainQueue::async([weakSelf = weak_from_this()] {
        auto self = weakSelf.lock();
        if (!self) return;
        auto delegate = self->delegate_.lock();
        if (!delegate) return;
        // When a token was given, registration succeeds with it; otherwise it fails with code
        // 3010.
        if (self->deviceToken_) {
            delegate->didRegisterForRemoteNotificationsWithDeviceToken(*self, *self->deviceToken_);
        } else {
            delegate->didFailToRegisterForRemoteNotificationsWithError(
                *self,
                Error(QStringLiteral("RemoteNotificationErrorDomain"), 3010,
                      {{ErrorDescriptionKey, QStringLiteral("remote notifications are not supported")}}));
        }
    });
}

}  // namespace tovrin
