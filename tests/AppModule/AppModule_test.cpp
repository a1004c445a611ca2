/*
 * Checks that AppModule binds each type the application asks the injector for, and with which
 * lifetime. Every test gets a fresh Injector that SetUp configures, under a temporary home folder.
 * Two requests that return the same pointer mean a shared object, and different pointers mean a
 * new one per request. Platform objects are compared with their process-wide accessors. Anything
 * that builds the web client needs bindListeners first, because the module leaves the three
 * listener interfaces to the caller. The lifetime table also runs the member scope: make fills it,
 * get reads it, and endMemberScope empties it.
 */
#include "AppModule.h"
#include "Cascade/CascadeDataFetcher.h"
#include "Cascade/ExpirationNotifier.h"
#include "Cascade/NearbyUserManager.h"
#include "Cascade/NearbyUserService.h"
#include "Cascade/RemoteNotificationRegistrationReceptionist.h"
#include "Cascade/UserLocator.h"
#include "platform/system/SystemLocationManager.h"
#include "platform/ui/controllers/LocationAuthorizationAlert.h"

#include <gtest/gtest.h>

#include <QDir>

#include "API/AuthenticatedBootstrapManager.h"
#include "API/AuthenticatedTovrinService.h"
#include "API/ServiceRefusalState.h"
#include "API/TovrinService.h"
#include "API/URLService.h"
#include "API/WebClientTestSupport.h"
#include "Authentication/AuthStorage.h"
#include "Authentication/SessionService.h"
#include "Blocked/BlockedUserManager.h"
#include "Categories/UI/Color+Tovrin.h"
#include "Chat/CurrentConversationManager.h"
#include "Helpers/ServerCurrentDateProvider.h"
#include "Helpers/TimerFactory.h"
#include "InjectorKeys.h"
#include "Media/DeferredImageLoader.h"
#include "Media/MediaService.h"
#include "Media/MyProfileImageManager.h"
#include "Persistence/TovrinPersistence.h"
#include "Persistence/databasewrapper/Database.h"
#include "Preferences/LocalPreferences.h"
#include "Profile/DeleteProfileService.h"
#include "Profile/ManagedFieldsManager.h"
#include "Profile/ProfileService.h"
#include "Profile/UserReportingService.h"
#include "RemoteNotifications/RemoteNotificationRegistrar.h"
#include "Throttling/TovrinWebAPIThrottler.h"
#include "Units/ImperialUnitConverter.h"
#include "Units/MetricUnitConverter.h"
#include "UserInterface/AnimationDelegateImpl.h"
#include "UserInterface/ImageViewController.h"
#include "UserInterface/MultiSelectViewController.h"
#include "UserInterface/SwipeableImageViewController.h"
#include "UserInterface/WebViewController.h"
#include "platform/di/Injector.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "platform/net/URLSession.h"
#include "platform/system/Application.h"
#include "platform/system/Device.h"
#include "platform/system/Screen.h"
#include "platform/ui/controls/RefreshControl.h"
#include "platform/ui/webengine/EngineWebView.h"
#include "platform/xmpp/XEP-0198/XMPPStreamManagement.h"
#include "support/TestSupport.h"

namespace tovrin {
namespace {

class AppModuleTest : public testing::Test {
protected:
    // Declared before the injector, so the temporary home exists before SetUp runs and is torn
    // down only after the injector and its objects are gone.
    test::TemporaryHome home;
    Injector injector;
    // gtest calls SetUp before each test body, so no binding or cached singleton carries over from
    // one test to the next.
    void SetUp() override { AppModule().configure(injector); }
    // The web client's listeners are the application's, which a test stands in for.
    void bindListeners() {
        // One recording object is bound under all three interfaces, so each interface resolves to
        // that same instance.
        auto listeners = std::make_shared<test::RecordingListeners>();
        injector.bindInstance<DeprecatedClientListener>(listeners);
        injector.bindInstance<BannedUserListener>(listeners);
        injector.bindInstance<CertificateMismatchListener>(listeners);
    }
};

TEST_F(AppModuleTest, QueuesAsTheApplicationExpectsThem) {
    // The unkeyed queue and the main-queue key both resolve to the process's main queue.
    EXPECT_EQ(injector.get<OperationQueue>(), OperationQueue::main());
    EXPECT_EQ(injector.get<OperationQueue>(InjectorKeyMainQueue), OperationQueue::main());
    // The background key hands out a new queue on every request, and neither queue is the main
    // one.
    auto first = injector.get<OperationQueue>(InjectorKeyBackgroundQueue);
    auto second = injector.get<OperationQueue>(InjectorKeyBackgroundQueue);
    EXPECT_NE(first, second);
    EXPECT_FALSE(first->isMain());
    EXPECT_FALSE(second->isMain());
    EXPECT_EQ(injector.get<RunLoop>(InjectorKeyMainRunLoop), RunLoop::main());
    // The timer factory schedules on the same main run loop that the main-run-loop key yields.
    EXPECT_EQ(injector.get<TimerFactory>()->mainRunLoop(), RunLoop::main());
}

TEST_F(AppModuleTest, PlatformObjectsAreTheProcessWideOnes) {
    EXPECT_EQ(injector.get<NotificationCenter>(), NotificationCenter::defaultCenter());
    EXPECT_EQ(injector.get<UserDefaults>(), UserDefaults::standard());
    EXPECT_EQ(injector.get<Application>(), Application::shared());
    EXPECT_EQ(injector.get<Device>(), Device::current());
    EXPECT_EQ(injector.get<Screen>(), Screen::main());
    EXPECT_EQ(injector.get<Screen>(InjectorKeyMainScreen), Screen::main());
    EXPECT_EQ(injector.get<Bundle>(), Bundle::main());
}

TEST_F(AppModuleTest, EachRequestForARefreshControlMakesANewOneInTheOffWhiteTint) {
    auto first = injector.get<ui::RefreshControl>();
    auto second = injector.get<ui::RefreshControl>();
    EXPECT_NE(first, second);
    // Only the first control's tint is checked; the second is only compared by identity.
    EXPECT_EQ(first->tintColor(), tovrinOffWhiteColor());
}

TEST_F(AppModuleTest, AnimationsRunThroughTheViewAnimationDelegate) {
    // dynamic_pointer_cast gives null unless the bound delegate really is an
    // AnimationDelegateImpl.
    EXPECT_NE(std::dynamic_pointer_cast<AnimationDelegateImpl>(injector.get<AnimationDelegate>()), nullptr);
}

TEST_F(AppModuleTest, EachRequestForAMultiSelectListMakesANewOne) {
    auto first = injector.get<MultiSelectViewController>();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, injector.get<MultiSelectViewController>());
}

TEST_F(AppModuleTest, EachRequestForAnImagePagerMakesANewOneThatMakesItsPagesThroughTheContainer) {
    auto pager = injector.get<SwipeableImageViewController>();
    ASSERT_NE(pager, nullptr);
    EXPECT_NE(pager, injector.get<SwipeableImageViewController>());
    // The pager keeps a raw pointer to the injector that made it, so the address is compared.
    EXPECT_EQ(pager->injector(), &injector);
    auto page = injector.get<ImageViewController>();
    ASSERT_NE(page, nullptr);
    EXPECT_NE(page, injector.get<ImageViewController>());

    std::vector<std::shared_ptr<ImageViewController>> made;
    // Rebinding the page factory after the pager exists shows that the pager asks the injector for
    // each page when it needs it. It does not make pages at setup or cache them.
    injector.bindFactory<ImageViewController>([&made](Injector&, const Arguments&) {
        made.push_back(std::make_shared<ImageViewController>());
        return made.back();
    });
    const std::vector<ui::Image> images{ui::Image::fromColor(Qt::red), ui::Image::fromColor(Qt::blue)};
    // Two images, and index 1 picks images[1], the blue one.
    pager->setupWithImages(images, 1);
    auto first = pager->imageViewControllerAtIndex(1);
    auto second = pager->imageViewControllerAtIndex(1);
    // Asking twice for index 1 runs the factory twice: two calls yield made[0] and then made[1],
    // so no page is reused.
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(first, made[0]);
    EXPECT_EQ(second, made[1]);
    EXPECT_EQ(first->itemIndex(), 1u);
    EXPECT_TRUE(first->image() == images[1]);
}

TEST_F(AppModuleTest, EachRequestForAWebPageScreenMakesANewOneWithItsOwnNewWebView) {
    auto first = injector.get<WebViewController>();
    auto second = injector.get<WebViewController>();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // Each screen owns a distinct web view, and both are EngineWebView instances.
    EXPECT_NE(first->webView(), second->webView());
    EXPECT_NE(dynamic_cast<ui::EngineWebView*>(first->webView()), nullptr);
    EXPECT_NE(dynamic_cast<ui::EngineWebView*>(second->webView()), nullptr);
    EXPECT_EQ(first->application(), Application::shared());
    // Making screens starts no engine, nor opens its libraries: that waits for the first page.
    first->view()->layoutIfNeeded();
    // These are static, process-wide flags on EngineWebView, checked after the first screen has
    // laid out its view.
    EXPECT_FALSE(ui::EngineWebView::engineStarted());
    EXPECT_FALSE(ui::EngineWebView::engineLoaded());
}

TEST_F(AppModuleTest, TheInformationDictionaryIsTheMainBundles) {
    // The shared pointer is dereferenced, so the maps are compared by content, not by address.
    EXPECT_EQ(*injector.get<QVariantMap>(InjectorKeyInfoDictionary), Bundle::main()->infoDictionary());
}

TEST_F(AppModuleTest, TheServerClockIsOneForTheProcess) {
    auto provider = injector.get<ServerCurrentDateProvider>();
    EXPECT_EQ(provider, injector.get<ServerCurrentDateProvider>());
    // The singleton provider wraps a non-null inner date provider.
    EXPECT_NE(provider->currentDateProvider(), nullptr);
}

TEST_F(AppModuleTest, UnitConvertersFollowTheUnitSystemChosenAtEachRequest) {
    // The converter is picked from the preference each time one is requested, not once at
    // configure time. With the fresh home the default yields imperial, 1 yields metric, and 7
    // falls back to imperial.
    auto preferences = injector.get<LocalPreferences>();
    EXPECT_NE(std::dynamic_pointer_cast<ImperialUnitConverter>(injector.get<UnitConverter>()), nullptr);
    preferences->setUnitSystem(1);
    EXPECT_NE(std::dynamic_pointer_cast<MetricUnitConverter>(injector.get<UnitConverter>()), nullptr);
    preferences->setUnitSystem(7);
    EXPECT_NE(std::dynamic_pointer_cast<ImperialUnitConverter>(injector.get<UnitConverter>()), nullptr);
}

TEST_F(AppModuleTest, ProcessWideSingletons) {
    EXPECT_EQ(injector.get<AuthStorage>(), injector.get<AuthStorage>());
    EXPECT_EQ(injector.get<MyProfileImageManager>(), injector.get<MyProfileImageManager>());
    EXPECT_EQ(injector.get<RemoteNotificationRegistrar>(), injector.get<RemoteNotificationRegistrar>());
    // The push registrar talks to the shared Application object.
    EXPECT_EQ(injector.get<RemoteNotificationRegistrar>()->application(), Application::shared());
}

TEST_F(AppModuleTest, TheOptionListsAreOneForTheProcessTheProfileServicesNewEachTime) {
    bindListeners();
    auto lists = injector.get<ManagedFieldsManager>();
    // The option lists stay one object, but each request for the service behind them makes a new
    // one.
    EXPECT_EQ(lists, injector.get<ManagedFieldsManager>());
    EXPECT_NE(lists->managedFieldsService(), nullptr);
    EXPECT_NE(injector.get<ManagedFieldsService>(), injector.get<ManagedFieldsService>());
    EXPECT_NE(injector.get<ProfileService>(), injector.get<ProfileService>());
    // Each profile service is built with a mapper for nearby-user JSON.
    EXPECT_NE(injector.get<ProfileService>()->nearbyUserJSONMapper(), nullptr);
    EXPECT_NE(injector.get<UserReportingService>(), injector.get<UserReportingService>());
}

TEST_F(AppModuleTest, OneURLSessionWithAThirtySecondTimeOut) {
    auto session = injector.get<net::URLSession>();
    EXPECT_EQ(session, injector.get<net::URLSession>());
    // The general session times a request out after 30 seconds and adds no extra trusted CA file.
    EXPECT_EQ(session->configuration().timeoutIntervalForRequest, 30);
    EXPECT_TRUE(session->configuration().additionalTrustedCAFile.isEmpty());
}

TEST_F(AppModuleTest, OneImageSessionThatPrefersItsDiskCacheInTheCachesFolder) {
    // The image session is its own singleton under its key, separate from the general session.
    auto session = injector.get<net::URLSession>(InjectorKeyImageLoadingURLSession);
    EXPECT_EQ(session, injector.get<net::URLSession>(InjectorKeyImageLoadingURLSession));
    EXPECT_NE(session, injector.get<net::URLSession>());
    const net::URLSessionConfiguration& configuration = session->configuration();
    // It answers from cache when it can, keeps that cache in its own folder under the caches
    // directory, and allows 60 seconds per request.
    EXPECT_EQ(configuration.requestCachePolicy, net::URLRequestCachePolicy::ReturnCacheDataElseLoad);
    ASSERT_NE(configuration.URLCache, nullptr);
    EXPECT_EQ(configuration.URLCache->directory(),
              FileManager::defaultManager().cachesDirectory() + "/ImageLoadingSession");
    EXPECT_EQ(configuration.timeoutIntervalForRequest, 60);
}

TEST_F(AppModuleTest, TheMediaServiceIsOneForTheProcessItsLoadersNewEachTime) {
    auto media = injector.get<MediaService>();
    EXPECT_EQ(media, injector.get<MediaService>());
    // The media service's thumbnail cache is capped at the limit the class itself declares.
    EXPECT_EQ(media->thumbnailCache()->totalCostLimit(), MediaService::ThumbnailCacheTotalCostLimit);
    EXPECT_NE(injector.get<DeferredImageLoader>(), injector.get<DeferredImageLoader>());
}

TEST_F(AppModuleTest, EachSessionGetsANewBlockedUserManager) {
    bindListeners();
    // make builds the object in the member scope, and two makes give two distinct managers.
    auto first = injector.make<BlockedUserManager>();
    auto second = injector.make<BlockedUserManager>();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
}

// One row of the lifetime table. request goes through get and make goes through make. Both are
// erased to shared_ptr<void>, so types that differ fit one array and are compared by address.
struct BindingLifetimeCase {
    const char* name;
    Scope scope;
    std::function<std::shared_ptr<void>(Injector&)> request;
    std::function<std::shared_ptr<void>(Injector&)> make;
};

template <class T>
BindingLifetimeCase lifetimeOf(const char* name, Scope scope) {
    return {name, scope, [](Injector& injector) -> std::shared_ptr<void> { return injector.get<T>(); },
            [](Injector& injector) -> std::shared_ptr<void> { return injector.make<T>(); }};
}

// Per member: nothing until the member's session makes one, then that one until its scope ends.
TEST_F(AppModuleTest, EachBindingStatesItsLifetime) {
    // The web client and its dependants need the listener bindings before the loop requests them.
    bindListeners();
    const BindingLifetimeCase cases[] = {
        lifetimeOf<TovrinService>("web client", Scope::PerRequest),
        lifetimeOf<ServiceRefusalState>("refusals the listeners were told of", Scope::Singleton),
        lifetimeOf<AuthenticatedTovrinService>("signed-in client", Scope::PerRequest),
        lifetimeOf<SessionService>("session service", Scope::Singleton),
        lifetimeOf<MediaService>("media service", Scope::Singleton),
        lifetimeOf<TovrinPersistence>("store", Scope::PerMember),
        lifetimeOf<AuthenticatedBootstrapManager>("bootstrap manager", Scope::PerMember),
        lifetimeOf<BlockedUserManager>("blocked-user manager", Scope::PerMember),
        lifetimeOf<DeleteProfileService>("profile deletion, one at a time", Scope::PerMember),
        lifetimeOf<UserLocator>("user locator", Scope::Singleton),
        lifetimeOf<LocationManager>("location manager", Scope::PerRequest),
        lifetimeOf<NearbyUserManager>("nearby-user manager", Scope::PerMember),
        lifetimeOf<NearbyUserService>("nearby-users service", Scope::PerRequest),
        lifetimeOf<CascadeDataFetcher>("grid data fetcher", Scope::PerRequest),
        lifetimeOf<ExpirationNotifier>("expiration notifier", Scope::PerRequest),
        lifetimeOf<RemoteNotificationRegistrationReceptionist>("push receptionist", Scope::PerRequest),
        lifetimeOf<RemoteNotificationRegistrationOnceToken>("push registration guard", Scope::Singleton),
    };
    for (const BindingLifetimeCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const bool perMember = testCase.scope == Scope::PerMember;
        // Only a per-member binding resolves to null before anything is made, because its scope is
        // empty at first and after every endMemberScope below. A singleton's first instance is
        // made by this get.
        EXPECT_EQ(testCase.request(injector) == nullptr, perMember);
        // make must yield an object for every scope, not only for per-member bindings.
        const auto made = testCase.make(injector);
        ASSERT_NE(made, nullptr);
        // Two gets agree for singletons and per-member bindings and differ for per-request ones.
        EXPECT_EQ(testCase.request(injector) == testCase.request(injector),
                  testCase.scope != Scope::PerRequest);
        // Only the member scope hands back the object make built. A singleton's get returns the
        // earlier instance, and a per-request get returns a new one.
        EXPECT_EQ(testCase.request(injector) == made, perMember);
        // Ending the member scope on every iteration leaves the next case an empty scope. A
        // singleton must survive this, so its get stays non-null.
        injector.endMemberScope();
        EXPECT_EQ(testCase.request(injector) == nullptr, perMember);
    }
}

TEST_F(AppModuleTest, TheLocatorAsksThisMachinesLocationManagerWhichPromptsInTheWindow) {
    auto locator = injector.get<UserLocator>();
    // The locator reads this machine's location through SystemLocationManager and listens on the
    // default notification center.
    EXPECT_NE(std::dynamic_pointer_cast<SystemLocationManager>(locator->locationManager()), nullptr);
    EXPECT_EQ(locator->notificationCenter(), NotificationCenter::defaultCenter());
    // Asking for permission resolves to a window alert, so the prompter binding is a
    // LocationAuthorizationAlert.
    EXPECT_NE(std::dynamic_pointer_cast<ui::LocationAuthorizationAlert>(
                  injector.get<LocationAuthorizationPrompter>()),
              nullptr);
}

TEST_F(AppModuleTest, AReachabilityMonitorForTheRequestedHost) {
    // The host name goes to the factory as an argument, and each request makes a new monitor even
    // for the same host.
    auto first = injector.get<net::Reachability>(Arguments{QStringLiteral("chat.tovrin.example")});
    EXPECT_EQ(first->hostName(), "chat.tovrin.example");
    EXPECT_NE(first, injector.get<net::Reachability>(Arguments{QStringLiteral("chat.tovrin.example")}));
}

TEST_F(AppModuleTest, TheURLServiceAndTheThrottlerAreOneForTheProcessTheWebClientIsNewEachTime) {
    bindListeners();
    EXPECT_EQ(injector.get<URLService>(), injector.get<URLService>());
    EXPECT_EQ(injector.get<TovrinWebAPIThrottler>(), injector.get<TovrinWebAPIThrottler>());
    // The web client is new on every request, while the URL service and throttler it may use stay
    // single.
    EXPECT_NE(injector.get<TovrinService>(), injector.get<TovrinService>());
}

TEST_F(AppModuleTest, TheSessionServiceIsOneForTheProcessTheSignedInClientIsNewEachTime) {
    bindListeners();
    EXPECT_EQ(injector.get<SessionService>(), injector.get<SessionService>());
    EXPECT_NE(injector.get<AuthenticatedTovrinService>(), injector.get<AuthenticatedTovrinService>());
}

TEST_F(AppModuleTest, EachSessionGetsANewBootstrapManagerWithNoCall) {
    bindListeners();
    auto first = injector.make<AuthenticatedBootstrapManager>();
    auto second = injector.make<AuthenticatedBootstrapManager>();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    // Each manager made in the member scope also has its own bootstrap service.
    EXPECT_NE(first->bootstrapService(), second->bootstrapService());
}

TEST_F(AppModuleTest, TheSupportFolderIsCreatedAgainWhenDeleted) {
    const QString folder = AppModule::tovrinSupportDirectory();
    // The folder is a child of the application support directory.
    EXPECT_EQ(folder, FileManager::defaultManager().applicationSupportDirectory() + "/Tovrin");
    ASSERT_TRUE(QDir(folder).exists());
    // Deleting the folder shows that the accessor checks on each call and creates the folder again
    // when it is missing.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_EQ(AppModule::tovrinSupportDirectory(), folder);
    EXPECT_TRUE(QDir(folder).exists());
}

TEST_F(AppModuleTest, EachStoreHasItsOwnConnectionAndQueueOnTheOneFile) {
    const QString folder = FileManager::defaultManager().applicationSupportDirectory() + "/Tovrin";
    // The folder is removed first, so making a store has to create it again before the database
    // can open.
    QDir(folder).removeRecursively();
    auto first = injector.make<TovrinPersistence>();
    auto second = injector.make<TovrinPersistence>();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->path(), folder + "/tovrin.sqlite");
    // Both stores point at the same file, but each holds its own connection and its own serial
    // queue.
    EXPECT_EQ(second->path(), first->path());
    EXPECT_NE(first->database(), second->database());
    EXPECT_NE(first->threadTrampoline()->queue(), second->threadTrampoline()->queue());
    // Every store's queue carries the label compared here, checked on the first store.
    EXPECT_EQ(first->threadTrampoline()->queue()->label(), "TovrinPersistence");
    EXPECT_TRUE(first->database() && !first->database()->isClosed());
    // The keyed database binding is per request as well, giving a new connection each time.
    EXPECT_NE(injector.get<Database>(InjectorKeyTovrinDatabase),
              injector.get<Database>(InjectorKeyTovrinDatabase));
}

TEST_F(AppModuleTest, TheCurrentConversationManagerIsOneForTheProcess) {
    // One conversation manager is shared by the whole process.
    EXPECT_EQ(injector.get<CurrentConversationManager>(), injector.get<CurrentConversationManager>());
}

TEST_F(AppModuleTest, EachRequestGetsItsOwnStreamManagementOverAnInMemoryStorage) {
    auto first = injector.get<xmpp::XMPPStreamManagement>();
    auto second = injector.get<xmpp::XMPPStreamManagement>();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    // Every stream management object gets a new in-memory storage of its own, and its module queue
    // is the main queue.
    EXPECT_NE(first->storage(), second->storage());
    EXPECT_TRUE(first->moduleQueue()->isMain());
}

}  // namespace
}  // namespace tovrin
