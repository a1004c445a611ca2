/*
 * Tests Application lifecycle transitions, background tasks, the badge, the activity indicator,
 * URL opening and remote notification registration. It also covers Device identity and idiom, and
 * Screen scale. In the fixture, the RecordingDelegate and an observer of every notification posted
 * for the application write to one shared list. This lets a test check whether each delegate call
 * comes before or after its notification. The remote notification test checks that registration
 * answers through the delegate only on a later event-loop turn, with either a failure or the token
 * given earlier.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/foundation/UUID.h"
#include "platform/system/Application.h"
#include "platform/system/Device.h"
#include "platform/system/Screen.h"
#include "support/TestSupport.h"

namespace tovrin {
namespace {

class RecordingDelegate : public ApplicationDelegate {
public:
    // Holds a reference to the fixture's vector, which is why "calls" is declared before
    // "delegate" and so constructed first.
    explicit RecordingDelegate(std::vector<QString>& calls) : calls_(calls) {}
    bool didFinishLaunching(Application&, const QVariantMap& options) override {
        calls_.push_back("launch " + options.value("option").toString());
        return true;
    }
    void applicationWillResignActive(Application&) override { calls_.push_back("willResignActive"); }
    void applicationDidEnterBackground(Application&) override { calls_.push_back("didEnterBackground"); }
    void applicationWillEnterForeground(Application&) override { calls_.push_back("willEnterForeground"); }
    void applicationDidBecomeActive(Application&) override { calls_.push_back("didBecomeActive"); }

private:
    std::vector<QString>& calls_;
};

class ApplicationTest : public testing::Test {
protected:
    std::shared_ptr<NotificationCenter> center = std::make_shared<NotificationCenter>();
    Application application{center};
    std::vector<QString> calls;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>(calls);
    // An empty name observes every notification whose object is this application. The token is
    // kept in a member so the observation lasts as long as the fixture.
    NotificationToken token = center->addObserver(
        QString(), &application,
        [this](const Notification& notification) { calls.push_back("posted " + notification.name); });

    // The delegate is attached only after every fixture member has been constructed.
    void SetUp() override { application.setDelegate(delegate); }
};

TEST_F(ApplicationTest, TransitionsTakeThePlatformsStepsDelegateFirst) {
    // finishLaunching returns the delegate's true, posts nothing the observer sees, and leaves the
    // state at Inactive.
    EXPECT_TRUE(application.finishLaunching({{"option", "x"}}));
    EXPECT_EQ(application.applicationState(), ApplicationState::Inactive);
    application.setApplicationState(ApplicationState::Active);
    application.setApplicationState(ApplicationState::Background);
    application.setApplicationState(ApplicationState::Active);
    // Setting Active while already Active records nothing, so the expected list ends with the
    // earlier return to Active.
    application.setApplicationState(ApplicationState::Active);
    // Going from Active to Background passes through willResignActive and then didEnterBackground.
    // Going back passes through willEnterForeground and then didBecomeActive. Each delegate call
    // comes just before its notification.
    EXPECT_EQ(calls, (std::vector<QString>{
                         "launch x",
                         "didBecomeActive",
                         "posted " + Application::DidBecomeActiveNotification,
                         "willResignActive",
                         "posted " + Application::WillResignActiveNotification,
                         "didEnterBackground",
                         "posted " + Application::DidEnterBackgroundNotification,
                         "willEnterForeground",
                         "posted " + Application::WillEnterForegroundNotification,
                         "didBecomeActive",
                         "posted " + Application::DidBecomeActiveNotification,
                     }));
}

TEST_F(ApplicationTest, AnInterruptionStopsAtInactive) {
    application.setApplicationState(ApplicationState::Active);
    calls.clear();
    // Going from Active to Inactive only resigns; nothing about the background is called or
    // posted.
    application.setApplicationState(ApplicationState::Inactive);
    application.setApplicationState(ApplicationState::Active);
    EXPECT_EQ(calls, (std::vector<QString>{
                         "willResignActive", "posted " + Application::WillResignActiveNotification,
                         "didBecomeActive", "posted " + Application::DidBecomeActiveNotification}));
}

TEST_F(ApplicationTest, BackgroundTasksEndOrExpire) {
    int expired = 0;
    const auto first = application.beginBackgroundTask([&] { ++expired; });
    const auto second = application.beginBackgroundTask([&] { ++expired; });
    EXPECT_NE(first, Application::InvalidBackgroundTask);
    EXPECT_NE(first, second);
    EXPECT_EQ(application.backgroundTaskCount(), 2u);
    application.endBackgroundTask(first);
    // Ending the same task twice does not disturb the count. Only the task still running has its
    // handler called on expiry, and expiry leaves no tasks behind.
    application.endBackgroundTask(first);
    application.expireBackgroundTasks();
    EXPECT_EQ(expired, 1);
    EXPECT_EQ(application.backgroundTaskCount(), 0u);
}

TEST_F(ApplicationTest, ARefusedBackgroundTaskIsNeverExpired) {
    int expired = 0;
    application.setRefusesBackgroundTasks(true);
    // A refused task gets InvalidBackgroundTask and is never registered, so its handler cannot run
    // on expiry.
    EXPECT_EQ(application.beginBackgroundTask([&] { ++expired; }), Application::InvalidBackgroundTask);
    EXPECT_EQ(application.backgroundTaskCount(), 0u);
    application.setRefusesBackgroundTasks(false);
    EXPECT_NE(application.beginBackgroundTask([&] { ++expired; }), Application::InvalidBackgroundTask);
    application.expireBackgroundTasks();
    EXPECT_EQ(expired, 1);
}

TEST_F(ApplicationTest, BadgeIndicatorAndOpeningAddresses) {
    application.setApplicationIconBadgeNumber(4);
    EXPECT_EQ(application.applicationIconBadgeNumber(), 4);
    application.setNetworkActivityIndicatorVisible(true);
    EXPECT_TRUE(application.isNetworkActivityIndicatorVisible());
    std::vector<QUrl> opened;
    application.setURLOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    // openURL returns the opener's answer. An empty URL returns false without reaching the opener,
    // as the single recorded URL shows.
    EXPECT_TRUE(application.openURL(QUrl(QStringLiteral("https://example.com/help"))));
    EXPECT_FALSE(application.openURL(QUrl()));
    EXPECT_EQ(opened, (std::vector<QUrl>{QUrl(QStringLiteral("https://example.com/help"))}));
}

TEST(Device, TheVendorIdentifierIsMadeOnceAndKept) {
    QTemporaryDir folder;
    // The "Preferences" folder is not created beforehand.
    const QString file = folder.filePath(QStringLiteral("Preferences/VendorIdentifier"));
    Device device(QStringLiteral("Desktop"), QStringLiteral("Debian"), QStringLiteral("12"), file);
    const auto identifier = device.identifierForVendor();
    ASSERT_TRUE(identifier.has_value());
    EXPECT_TRUE(isUUIDString(*identifier));
    // A second Device reading the same file returns the same identifier instead of making a new
    // one.
    Device again(QStringLiteral("Desktop"), QStringLiteral("Debian"), QStringLiteral("12"), file);
    EXPECT_EQ(again.identifierForVendor(), identifier);
    EXPECT_EQ(again.model(), "Desktop");
    EXPECT_EQ(again.systemName(), "Debian");
    EXPECT_EQ(again.systemVersion(), "12");
}

TEST(Device, APhoneUntilSetOtherwise) {
    // An empty file path is accepted, and the idiom starts as Phone until it is set.
    Device device(QStringLiteral("Desktop"), QStringLiteral("Debian"), QStringLiteral("12"), QString());
    EXPECT_EQ(device.userInterfaceIdiom(), UserInterfaceIdiom::Phone);
    device.setUserInterfaceIdiom(UserInterfaceIdiom::Pad);
    EXPECT_EQ(device.userInterfaceIdiom(), UserInterfaceIdiom::Pad);
}

TEST(Device, TheCurrentDeviceDescribesThisSystem) {
    // Describes the real system, so only non-emptiness is checked.
    auto device = Device::current();
    EXPECT_FALSE(device->model().isEmpty());
    EXPECT_FALSE(device->systemName().isEmpty());
}

TEST(Screen, APhoneSizedScreenWhoseScaleTestsCanSet) {
    Screen screen(QRectF(0, 0, 375, 667), 2);
    // The native width is the bounds width times the scale: 375 × 2 = 750, and with scale 3, 375 ×
    // 3 = 1125.
    EXPECT_DOUBLE_EQ(screen.nativeWidth(), 750);
    screen.setScale(3);
    EXPECT_DOUBLE_EQ(screen.nativeWidth(), 1125);
    EXPECT_EQ(Screen::main()->bounds(), QRectF(0, 0, 375, 667));
    EXPECT_GT(Screen::main()->scale(), 0);
}

}  // namespace
}  // namespace tovrin

namespace tovrin {
namespace {

// Keeps the last token or error the application reported to it.
class PushDelegate : public ApplicationDelegate {
public:
    std::optional<QByteArray> token;
    std::optional<Error> failure;
    void didRegisterForRemoteNotificationsWithDeviceToken(Application&,
                                                          const QByteArray& deviceToken) override {
        token = deviceToken;
    }
    void didFailToRegisterForRemoteNotificationsWithError(Application&, const Error& error) override {
        failure = error;
    }
};

TEST(ApplicationRemoteNotifications, TheDeviceTokenGivenToTheApplicationAnswersLaterThroughTheDelegate) {
    auto application = std::make_shared<Application>(std::make_shared<NotificationCenter>());
    auto delegate = std::make_shared<PushDelegate>();
    application->setDelegate(delegate);
    // Without a device token the application cannot receive remote notifications, and a
    // registration ends in a delegate failure.
    EXPECT_FALSE(application->canReceiveRemoteNotifications());
    application->registerForRemoteNotifications();
    ASSERT_TRUE(test::runUntil([&] { return delegate->failure.has_value(); }));

    application->setRemoteNotificationDeviceToken(QByteArray::fromHex("0a0b"));
    EXPECT_TRUE(application->canReceiveRemoteNotifications());
    application->registerForRemoteNotifications();
    // The token is not delivered during the call; it arrives on a later turn of the event loop.
    EXPECT_FALSE(delegate->token.has_value());
    ASSERT_TRUE(test::runUntil([&] { return delegate->token.has_value(); }));
    EXPECT_EQ(*delegate->token, QByteArray::fromHex("0a0b"));
}

}  // namespace
}  // namespace tovrin
