#include "AppDelegate.h"

#include <gtest/gtest.h>

#include "API/TovrinService.h"
#include "Authentication/AppTestWorld.h"
#include "Categories/UI/Color+Tovrin.h"
#include "Navigation/RootContainerViewController.h"
#include "fixtures/outside/RecordingOutsideServices.h"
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
    void SetUp() override {
        world.injector.bindInstance<outside::MarketingAnalytics>(marketer);
        world.injector.bindInstance<outside::EventCollector>(collector);
        world.injector.bindInstance<outside::KitLoader>(kitLoader);
        world.injector.bindInstance<DeferredBlockExecutor>(deferred);
        world.injector.bindInstance<NotificationCenter>(world.notificationCenter);
        world.injector.bindInstance<ui::BannerAdView>(InjectorKeyAdView,
                                                      ui::sharedWidget(new test::RecordingBannerAdView()));
    }
    void TearDown() override { ui::AlertController::setAppearanceTintColor(QColor()); }

    std::shared_ptr<AppDelegate> makeDelegate() {
        auto delegate = AppDelegate::initWithInjector(&world.injector);
        world.application->setDelegate(delegate);
        return delegate;
    }
    void begin() { world.notificationCenter->post(HTTPActivityDidBeginNotification); }
    void end() { world.notificationCenter->post(HTTPActivityDidEndNotification); }
    bool indicator() const { return world.application->isNetworkActivityIndicatorVisible(); }

    ui::ImmediateAnimations immediate;
    test::AppTestWorld world;
    std::shared_ptr<test::RecordingMarketingAnalytics> marketer =
        std::make_shared<test::RecordingMarketingAnalytics>();
    std::shared_ptr<test::RecordingEventCollector> collector =
        std::make_shared<test::RecordingEventCollector>();
    std::shared_ptr<test::RecordingKitLoader> kitLoader = std::make_shared<test::RecordingKitLoader>();
    std::shared_ptr<test::ManualDeferredBlockExecutor> deferred =
        std::make_shared<test::ManualDeferredBlockExecutor>();
};

using AppDelegateDeathTest = AppDelegateTest;

TEST_F(AppDelegateDeathTest, AMissingContainerStopsTheProcess) {
    EXPECT_DEATH(AppDelegate::initWithInjector(nullptr), "Must be initialized with an injector!");
}

TEST_F(AppDelegateTest, BuildingTheDelegateSetsTheSessionUpFirstAndYieldsTheContainersDelegate) {
    world.remember("member@tovrin.test", "secret", QStringLiteral("4242"));
    const auto delegate = makeDelegate();
    ASSERT_NE(delegate, nullptr);
    EXPECT_EQ(delegate->injector(), &world.injector);
    // A remembered member's objects exist before any screen is built.
    const auto session = UserSession::sharedSession();
    ASSERT_NE(session, nullptr);
    EXPECT_NE(session->tovrinPersistence(), nullptr);
    EXPECT_NE(session->favoritesManager(), nullptr);
    EXPECT_EQ(delegate->window(), nullptr);
    delegate->applicationWillTerminate();
}

TEST_F(AppDelegateTest, LaunchPutsTheAccountNavigationInsideTheRootContainerThenStartsTheOutsideServices) {
    const auto delegate = makeDelegate();
    EXPECT_TRUE(world.application->finishLaunching({{"launch", true}}));

    ui::Window* window = delegate->window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_EQ(window->tintColor(), tovrinGoldenRodColor());
    EXPECT_EQ(ui::AlertController::appearanceTintColor(), QColor::fromRgbF(0, 0.46f, 1, 1));
    const auto root = std::dynamic_pointer_cast<RootContainerViewController>(window->rootViewController());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root, world.injector.get<RootContainerViewController>());
    const auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(root->rootViewController());
    ASSERT_NE(navigation, nullptr);
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_FALSE(navigation->navigationBar()->isTranslucent());

    ASSERT_EQ(marketer->calls.size(), 1u);
    EXPECT_EQ(marketer->calls[0].operation, "start");
    EXPECT_EQ(marketer->calls[0].name, MarketingApplicationKey);
    EXPECT_EQ(MarketingApplicationKey.size(), 60);
    EXPECT_EQ(kitLoader->starts, std::vector<QStringList>({{"Ads", "CrashReporter"}}));
    // Ads stay off from launch until the main screen switches them on.
    EXPECT_TRUE(root->noAds());
    delegate->applicationWillTerminate();
}

struct ActivityCase {
    const char* name;
    // 'b' begin, 'e' end, 'r' the deferred hide runs; then whether the indicator shows.
    const char* steps;
    const char* shown;
};

void PrintTo(const ActivityCase& c, std::ostream* os) {
    *os << c.name;
}

class NetworkActivityTest : public AppDelegateTest, public testing::WithParamInterface<ActivityCase> {};

TEST_P(NetworkActivityTest, TheIndicatorShowsWhileAnyRequestRunsAndGoesOffAfterTheLast) {
    const auto delegate = makeDelegate();
    QString shown;
    for (const char* step = GetParam().steps; *step; ++step) {
        if (*step == 'b') begin();
        if (*step == 'e') end();
        if (*step == 'r') {
            ASSERT_TRUE(deferred->runNext());
        }
        shown += indicator() ? '1' : '0';
    }
    EXPECT_EQ(shown, QString(GetParam().shown));
    for (double delay : deferred->pendingDelays()) EXPECT_EQ(delay, AppDelegate::NetworkIndicatorHideDelay);
    delegate->applicationWillTerminate();
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, NetworkActivityTest,
    testing::Values(ActivityCase{"one_request", "ber", "110"},
                    // Two that overlap: on at the first begin, off only after the second end.
                    ActivityCase{"overlapping", "bbeer", "11110"},
                    // A begin within the delay keeps it on without a flicker.
                    ActivityCase{"begin_within_the_delay", "bebr", "1111"},
                    ActivityCase{"begin_within_the_delay_then_end", "bebrer", "111110"}),
    [](const auto& info) { return std::string(info.param.name); });

enum class UploadEnd { Success, Failure, Expiry };

class BackgroundTest : public AppDelegateTest, public testing::WithParamInterface<UploadEnd> {};

TEST_P(BackgroundTest, GoingToTheBackgroundEndsTheSessionAndUploadsInsideOneBackgroundTask) {
    const auto delegate = makeDelegate();
    collector->holdUploads = true;
    delegate->applicationDidEnterBackground(*world.application);
    EXPECT_EQ(collector->sessionCalls, QStringList({"end app_opened"}));
    EXPECT_EQ(collector->uploads, 1);
    ASSERT_EQ(world.application->backgroundTaskCount(), 1u);
    ASSERT_EQ(collector->heldUploads.size(), 1u);
    auto [success, failure] = collector->heldUploads.front();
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

TEST_F(AppDelegateTest, QuittingLetsTheStoreFinishAndClearsTheSharedSession) {
    world.remember("member@tovrin.test", "secret", QStringLiteral("4242"));
    const auto delegate = makeDelegate();
    world.application->finishLaunching();
    std::weak_ptr<TovrinPersistence> store = UserSession::sharedSession()->tovrinPersistence();
    ASSERT_FALSE(store.expired());
    // Work still queued on the store's own thread when the window closes.
    store.lock()->saveJSONObjectOfType(QStringLiteral("QuitTest"), QJsonObject{{"quit", true}});
    delegate->applicationWillTerminate();
    EXPECT_EQ(UserSession::sharedSession(), nullptr);
    EXPECT_TRUE(store.expired());
    EXPECT_EQ(delegate->window(), nullptr);
}

}  // namespace
}  // namespace tovrin
