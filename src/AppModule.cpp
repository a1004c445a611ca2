#include "AppModule.h"

#include "AppDelegate.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include "API/AuthenticatedBootstrapService.h"
#include "API/AuthenticatedTovrinEndpoint.h"
#include "API/AuthenticatedTovrinService.h"
#include "API/AuthenticatedURLService.h"
#include "API/BannedUserListener.h"
#include "API/BootstrapManager.h"
#include "API/BootstrapService.h"
#include "API/CertificateMismatchListener.h"
#include "API/DeprecatedClientListener.h"
#include "API/ErrorMessageParser.h"
#include "API/HTTPHeaderFurnisher.h"
#include "API/RequestAuthenticator.h"
#include "API/ServiceJSONMapper.h"
#include "API/ServiceRefusalState.h"
#include "API/TovrinEndpoint.h"
#include "API/TovrinService.h"
#include "API/URLProvider.h"

#include "API/AuthenticatedBootstrapManager.h"
#include "API/URLService.h"
#include "Analytics/AnalyticsContext.h"
#include "Analytics/AnalyticsEventHandler.h"
#include "Authentication/AuthStorage.h"
#include "Authentication/CreateAccountService.h"
#include "Authentication/Screens/BannedAccountViewController.h"
#include "Authentication/Screens/CreateAccountViewController.h"
#include "Authentication/Screens/LoginViewController.h"
#include "Authentication/Screens/UnsecureConnectionViewController.h"
#include "Authentication/SessionGeneration.h"
#include "Authentication/SessionService.h"
#include "Authentication/UserSession.h"
#include "Blocked/BlockedUserManager.h"
#include "Blocked/UserBlockingService.h"
#include "BroadcastMessages/BroadcastMessageJSONMapper.h"
#include "BroadcastMessages/BroadcastMessageManager.h"
#include "BroadcastMessages/BroadcastMessageService.h"
#include "Cascade/CascadeDataFetcher.h"
#include "Cascade/ExpirationNotifier.h"
#include "Cascade/FavoritesManager.h"
#include "Cascade/FavoritesService.h"
#include "Cascade/Filter/CascadeFilterJSONMapper.h"
#include "Cascade/Filter/CascadeFilterManager.h"
#include "Cascade/Filter/FilterJSONMapper.h"
#include "Cascade/Filter/FilterManager.h"
#include "Cascade/Filter/Screens/EditMyTypeViewController.h"
#include "Cascade/NearbyUserJSONMapper.h"
#include "Cascade/NearbyUserManager.h"
#include "Cascade/NearbyUserService.h"
#include "Cascade/RemoteNotificationRegistrationReceptionist.h"
#include "Cascade/Screens/CascadeDataSource.h"
#include "Cascade/Screens/CascadeViewController.h"
#include "Cascade/Screens/FavoritesCascadeDataSource.h"
#include "Cascade/Screens/FavoritesViewController.h"
#include "Cascade/UserLocator.h"
#include "Categories/UI/Color+Tovrin.h"
#include "Chat/ChatCenter.h"
#include "Chat/ChatConnectionThrottler.h"
#include "Chat/ConversationSummariesManager.h"
#include "Chat/CurrentConversationManager.h"
#include "Chat/ImageFetchingChatMessageSource.h"
#include "Chat/ImageMessageSender.h"
#include "Chat/InboxManagementMessageSource.h"
#include "Chat/KnownMessageSource.h"
#include "Chat/LastSeenMessageInfoJSONMapper.h"
#include "Chat/LastSeenMessageInfoManager.h"
#include "Chat/LocalPersistenceMessageSource.h"
#include "Chat/SavedPhrasesJSONMapper.h"
#include "Chat/SavedPhrasesManager.h"
#include "Chat/SavedPhrasesService.h"
#include "Chat/Screens/ChatMessageCellSizer.h"
#include "Chat/Screens/ChatTitleView.h"
#include "Chat/Screens/ChatViewController.h"
#include "Chat/Screens/EditSavedPhrasesViewController.h"
#include "Chat/Screens/MyImagesViewController.h"
#include "Chat/Screens/SavedPhrasesViewController.h"
#include "Chat/Screens/SendLocationViewController.h"
#include "Chat/SoundManager.h"
#include "Chat/SoundPlayingMessageSource.h"
#include "Chat/UploadImageService.h"
#include "Chat/UserImageHashManager.h"
#include "DebugMode/Screens/SetDebugLocationViewController.h"
#include "Helpers/DeferredBlockExecutor.h"
#include "Helpers/DeviceCurrentDateProvider.h"
#include "Helpers/ServerCurrentDateProvider.h"
#include "Helpers/ThreadTrampoline.h"
#include "Helpers/TimerFactory.h"
#include "Helpers/UUIDProvider.h"
#include "Inbox/ConversationSummariesFetcher.h"
#include "Inbox/ConversationSummariesService.h"
#include "Inbox/ConversationSummaryPresenter.h"
#include "Inbox/ConversationSummaryServiceItemJSONMapper.h"
#include "Inbox/Inbox.h"
#include "Inbox/Screens/InboxContainerViewController.h"
#include "InjectorKeys.h"
#include "Keychain/MFKeychain.h"
#include "Media/DeferredImageLoader.h"
#include "Media/ImageResizer.h"
#include "Media/MediaService.h"
#include "Media/MyProfileImageManager.h"
#include "Navigation/AdController.h"
#include "Navigation/RootContainerViewController.h"
#include "Navigation/RootTabBarViewController.h"
#include "Navigation/Router.h"
#include "Persistence/TovrinPersistence.h"
#include "Persistence/databasewrapper/Database.h"
#include "Preferences/LocalPreferences.h"
#include "Preferences/PreferencesJSONMapper.h"
#include "Preferences/PreferencesManager.h"
#include "Preferences/PreferencesService.h"
#include "Profile/DeleteProfileService.h"
#include "Profile/ManagedFieldsManager.h"
#include "Profile/ManagedFieldsService.h"
#include "Profile/ProfileService.h"
#include "Profile/ProfileUpdateQueue.h"
#include "Profile/Screens/EditProfileViewController.h"
#include "Profile/Screens/ImageCropperViewController.h"
#include "Profile/Screens/MyProfileViewController.h"
#include "Profile/Screens/OtherProfileViewController.h"
#include "Profile/Screens/ProfileViewController.h"
#include "Profile/Screens/ReportOffensiveTableViewController.h"
#include "Profile/Screens/ReportUserContainerViewController.h"
#include "Profile/Screens/ReportUserTableViewController.h"
#include "Profile/Screens/ThumbnailPickerViewController.h"
#include "Profile/UserReportingService.h"
#include "RemoteNotifications/DeviceRegistrationService.h"
#include "RemoteNotifications/RemoteNotificationRegistrar.h"
#include "Rules/RulesJSONMapper.h"
#include "Settings/Screens/PasswordViewController.h"
#include "Settings/Screens/SettingsViewController.h"
#include "Settings/Screens/UpdateEmailViewController.h"
#include "Settings/UpdateEmailService.h"
#include "Settings/UpdatePasswordService.h"
#include "StatusMessages/StatusMessageQueue.h"
#include "SystemMessages/EditProfileScreenOpener.h"
#include "SystemMessages/SystemMessageJSONMapper.h"
#include "SystemMessages/SystemMessageManager.h"
#include "SystemMessages/SystemMessageService.h"
#include "Throttling/RandomValueGenerator.h"
#include "Throttling/TovrinWebAPIThrottler.h"
#include "Units/ImperialUnitConverter.h"
#include "Units/MetricUnitConverter.h"
#include "UserInterface/AnimationDelegateImpl.h"
#include "UserInterface/ImageViewController.h"
#include "UserInterface/MultiSelectViewController.h"
#include "UserInterface/Nibs.h"
#include "UserInterface/SwipeableImageViewController.h"
#include "UserInterface/WebViewController.h"
#include "platform/di/Injector.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/NetworkInformationReachability.h"
#include "platform/net/Reachability.h"
#include "platform/net/URLSession.h"
#include "platform/outside/AdsLibrary.h"
#include "platform/outside/CrashReporter.h"
#include "platform/outside/EventCollector.h"
#include "platform/outside/MarketingAnalytics.h"
#include "platform/system/Application.h"
#include "platform/system/AudioServices.h"
#include "platform/system/Device.h"
#include "platform/system/ForwardGeocoder.h"
#include "platform/system/Keychain.h"
#include "platform/system/Screen.h"
#include "platform/system/SystemLocationManager.h"
#include "platform/ui/ads/BannerAdView.h"
#include "platform/ui/ads/Interstitial.h"
#include "platform/ui/controllers/ImagePickerController.h"
#include "platform/ui/controllers/LocationAuthorizationAlert.h"
#include "platform/ui/controls/RefreshControl.h"
#include "platform/ui/maps/MapView.h"
#include "platform/ui/webengine/EngineWebView.h"
#include "platform/xmpp/XEP-0198/XMPPStreamManagement.h"
#include "platform/xmpp/XEP-0198/XMPPStreamManagementMemoryStorage.h"
#include "platform/xmpp/XEP-0313/XMPPMessageArchiveManagement.h"
#include "platform/xmpp/XMPPStream.h"

namespace tovrin {

namespace {

// The serial queue of a member's store.
const QString PersistenceQueueLabel = QStringLiteral("TovrinPersistence");
// A PEM file of certificate authorities that the web client trusts besides the system's: for the
// sandbox and tests only, set through `--info FILE`.
const QString ExtraTrustedCAFileInfoDictKey = QStringLiteral("TovrinExtraTrustedCAFile");
const QString CollectorURLInfoDictKey = QStringLiteral("TovrinCollectorURL");
const QString GeocoderURLInfoDictKey = QStringLiteral("TovrinGeocoderURL");
const QString MapTileURLTemplateInfoDictKey = QStringLiteral("TovrinMapTileURLTemplate");
// Seconds the web client waits for an answer that sends nothing, when not `RequestTimeout`: for
// tests that hold the service's answer across steps slower than that on a busy machine.
const QString RequestTimeoutInfoDictKey = QStringLiteral("TovrinRequestTimeout");
constexpr double RequestTimeout = 30;
constexpr qint64 ImageCacheDiskCapacity = qint64(50) * 1024 * 1024;

net::URLSessionConfiguration defaultSessionConfiguration(const Bundle& bundle) {
    net::URLSessionConfiguration configuration;
    configuration.additionalTrustedCAFile =
        bundle.objectForInfoDictionaryKey(ExtraTrustedCAFileInfoDictKey).toString();
    return configuration;
}

std::shared_ptr<net::URLSession> makeURLSession(const net::URLSessionConfiguration& configuration) {
    return std::make_shared<net::URLSession>(configuration,
                                             net::Reachability::reachabilityForInternetConnection());
}

std::shared_ptr<net::URLSession> makeWebSession(const Bundle& bundle) {
    net::URLSessionConfiguration configuration = defaultSessionConfiguration(bundle);
    const double timeout = bundle.objectForInfoDictionaryKey(RequestTimeoutInfoDictKey).toDouble();
    configuration.timeoutIntervalForRequest = timeout > 0 ? timeout : RequestTimeout;
    return makeURLSession(configuration);
}

// Photos come from the disk cache whenever it has them, however old.
std::shared_ptr<net::URLSession> makeImageLoadingSession(const Bundle& bundle) {
    net::URLSessionConfiguration configuration = defaultSessionConfiguration(bundle);
    configuration.requestCachePolicy = net::URLRequestCachePolicy::ReturnCacheDataElseLoad;
    configuration.URLCache = std::make_shared<net::URLCache>(
        FileManager::defaultManager().cachesDirectory() + QStringLiteral("/ImageLoadingSession"),
        ImageCacheDiskCapacity);
    return makeURLSession(configuration);
}

// What the two member grids are made with; the refresh control and the expiration notifier are new
// for each grid.
BaseCascadeViewControllerServices gridServices(Injector& injector) {
    return {
        .cascadeDataFetcher = injector.get<CascadeDataFetcher>(),
        .statusMessageQueue = injector.get<StatusMessageQueue>(),
        .refreshControl = injector.get<ui::RefreshControl>(),
        .mediaService = injector.get<MediaService>(),
        .notificationReceptionist = injector.get<RemoteNotificationRegistrationReceptionist>(),
        .router = injector.get<Router>(),
        .expirationNotifier = injector.get<ExpirationNotifier>(),
        .cascadeFilterManager = injector.get<CascadeFilterManager>(),
        .filterManager = injector.get<FilterManager>(),
    };
}

}  // namespace

void AppModule::configure(Injector& injector) const {
    configurePlatform(injector);
    configureWebService(injector);
    configureSignedInWebService(injector);
    configureMemberSession(injector);
    configurePersistence(injector);
    configurePreferences(injector);
    configureMedia(injector);
    configureUserInterfaceKit(injector);
    configureChat(injector);
    configureChatScreens(injector);
    configureInboxScreens(injector);
    configureProfile(injector);
    configureNearbyGrid(injector);
    configureShell(injector);
    configureAdsAndInterstitials(injector);
    configureAnalytics(injector);
    configureDebugMode(injector);
    configureSettingsAndNotices(injector);
}

void AppModule::configurePlatform(Injector& injector) const {
    injector.bindInstance(UserDefaults::standard());
    injector.bindInstance(OperationQueue::main());
    injector.bindInstance(InjectorKeyMainQueue, OperationQueue::main());
    injector.bindFactory<OperationQueue>(InjectorKeyBackgroundQueue, [](Injector&, const Arguments&) {
        return std::make_shared<OperationQueue>();
    });
    injector.bindInstance(InjectorKeyMainRunLoop, RunLoop::main());
    injector.bindInstance(Screen::main());
    injector.bindInstance(InjectorKeyMainScreen, Screen::main());
    injector.bindInstance(NotificationCenter::defaultCenter());
    injector.bindInstance(Application::shared());
    injector.bindInstance(Device::current());
    injector.bindInstance(Bundle::main());
    injector.bindFactory<QVariantMap>(InjectorKeyInfoDictionary, [](Injector& injector, const Arguments&) {
        return std::make_shared<QVariantMap>(injector.get<Bundle>()->infoDictionary());
    });
    injector.bindFactory<Keychain>([](Injector&, const Arguments&) { return Keychain::system(); });
    // The request's first argument is the host name.
    injector.bindFactory<net::Reachability>([](Injector&, const Arguments& arguments) {
        return net::Reachability::reachabilityWithHostName(arguments.value(0).toString());
    });
    injector.bind<TimerFactory>();
    // Each request gets its own location manager; the permission prompt is an alert in the window.
    injector.bindClass<LocationAuthorizationPrompter, ui::LocationAuthorizationAlert>();
    injector.bindClass<LocationManager, SystemLocationManager>();
    injector.bind<UserLocator>(Scope::Singleton);
    // One channel to the status banner for the whole process, the root container its delegate.
    injector.bindFactory<StatusMessageQueue>(
        [](Injector& injector, const Arguments&) {
            return std::make_shared<StatusMessageQueue>(injector.get<RootContainerViewController>(),
                                                        injector.get<SessionGeneration>());
        },
        Scope::Singleton);
}

void AppModule::configureWebService(Injector& injector) const {
    injector.bindInstance(makeWebSession(*Bundle::main()));
    injector.bind<HTTPHeaderFurnisher>();
    // What the listeners were told of is the process's, whichever web client heard it.
    injector.bind<ServiceRefusalState>(Scope::Singleton);
    injector.bind<TovrinService>();
    injector.bind<TovrinEndpoint>();
    injector.bind<URLProvider>();
    injector.bind<BootstrapService>();
    injector.bind<BootstrapManager>();
    injector.bind<URLService>(Scope::Singleton);
    injector.bind<TovrinWebAPIThrottler>(Scope::Singleton);
    injector.bind<ServerCurrentDateProvider>(Scope::Singleton);
}

void AppModule::configureSignedInWebService(Injector& injector) const {
    injector.bind<RequestAuthenticator>();
    injector.bind<AuthenticatedTovrinService>();
    injector.bind<AuthenticatedTovrinEndpoint>();
    injector.bind<AuthenticatedBootstrapService>();
    injector.bind<AuthenticatedURLService>();
    injector.bind<AuthenticatedBootstrapManager>(Scope::PerMember);
}

void AppModule::configureMemberSession(Injector& injector) const {
    injector.bind<SessionGeneration>(Scope::Singleton);
    // Signed-in requests take the token of the shared session of the moment; none before it exists.
    injector.bindFactory<SessionTokenSource>(
        [](Injector&, const Arguments&) -> std::shared_ptr<SessionTokenSource> {
            return UserSession::sharedSession();
        });
    injector.bind<MFKeychain>();
    injector.bind<AuthStorage>(Scope::Singleton);
    injector.bind<SessionService>(Scope::Singleton);
    injector.bind<CreateAccountService>();
    injector.bind<RemoteNotificationRegistrar>(Scope::Singleton);
    injector.bind<DeviceRegistrationService>();
    injector.bind<FavoritesService>();
    injector.bind<FavoritesManager>(Scope::PerMember);
    injector.bind<UserBlockingService>();
    injector.bindFactory<BlockedUserManager>(
        [](Injector& injector, const Arguments&) {
            return std::make_shared<BlockedUserManager>(injector.get<UserBlockingService>(),
                                                        injector.get<outside::MarketingAnalytics>(),
                                                        injector.get<TovrinPersistence>());
        },
        Scope::PerMember);
}

// Each store gets its own connection, opened on its own serial queue at its first work.
void AppModule::configurePersistence(Injector& injector) const {
    injector.bindFactory<Database>(InjectorKeyTovrinDatabase, [](Injector&, const Arguments&) {
        return std::make_shared<Database>(tovrinSupportDirectory() + QStringLiteral("/tovrin.sqlite"),
                                          Database::Opening::Later);
    });
    injector.bindFactory<ThreadTrampoline>(
        InjectorKeyPersistenceThreadTrampoline, [](Injector&, const Arguments&) {
            return std::make_shared<ThreadTrampoline>(DispatchQueue::prepared(PersistenceQueueLabel));
        });
    injector.bind<NearbyUserJSONMapper>();
    injector.bind<TovrinPersistence>(Scope::PerMember);
}

void AppModule::configurePreferences(Injector& injector) const {
    injector.bind<LocalPreferences>();
    // A converter for the unit system chosen now; anything but metric reads as imperial.
    injector.bindFactory<UnitConverter>(
        [](Injector& injector, const Arguments&) -> std::shared_ptr<UnitConverter> {
            if (injector.get<LocalPreferences>()->unitSystem() == 1)
                return std::make_shared<MetricUnitConverter>();
            return std::make_shared<ImperialUnitConverter>();
        });
    injector.bind<FilterManager>(Scope::PerMember);
    injector.bind<CascadeFilterManager>(Scope::PerMember);
    injector.bind<PreferencesService>();
    // One per process; each fetch feeds the managers of the member session it began in.
    injector.bind<PreferencesManager>(Scope::Singleton);
}

void AppModule::configureMedia(Injector& injector) const {
    injector.bindFactory<net::URLSession>(
        InjectorKeyImageLoadingURLSession,
        [](Injector& injector, const Arguments&) { return makeImageLoadingSession(*injector.get<Bundle>()); },
        Scope::Singleton);
    injector.bind<DeferredImageLoader>();
    injector.bind<MediaService>(Scope::Singleton);
    injector.bind<MyProfileImageManager>(Scope::Singleton);
}

void AppModule::configureUserInterfaceKit(Injector& injector) const {
    injector.bindFactory<ui::RefreshControl>([](Injector&, const Arguments&) {
        auto control = ui::sharedWidget(new ui::RefreshControl());
        control->setTintColor(tovrinOffWhiteColor());
        return control;
    });
    injector.bindClass<AnimationDelegate, AnimationDelegateImpl>();
    injector.bindFactory<MultiSelectViewController>(
        [](Injector&, const Arguments&) { return std::make_shared<MultiSelectViewController>(); });
    // The pager is given the container, which makes its pages.
    injector.bind<ImageViewController>();
    injector.bind<SwipeableImageViewController>();
    // A web view of its own for every web page screen; the engine starts with the first page loaded.
    injector.bindFactory<ui::WebView>([](Injector& injector,
                                         const Arguments&) -> std::shared_ptr<ui::WebView> {
        return ui::sharedWidget(new ui::EngineWebView(
            injector.get<Bundle>()->objectForInfoDictionaryKey(ExtraTrustedCAFileInfoDictKey).toString()));
    });
    injector.bind<WebViewController>();
    // The one router of the process, which takes the screens below from the container.
    injector.bind<Router>(Scope::Singleton);
    // The main screen, new each time the member enters it, over two new grids and a new inbox; the
    // nearby grid alone tells it of its filter bar.
    injector.bindFactory<RootTabBarViewController>([](Injector& injector, const Arguments&) {
        const auto cascade = injector.get<CascadeViewController>();
        auto tabBar = std::make_shared<RootTabBarViewController>(
            cascade, injector.get<InboxContainerViewController>(), injector.get<FavoritesViewController>(),
            injector.get<InboxManagementMessageSource>(), injector.get<SoundManager>());
        cascade->setDelegate(tabBar);
        return tabBar;
    });
    // The account screens: a new one at each request, given the container.
    injector.bind<LoginViewController>();
    injector.bind<UnsecureConnectionViewController>();
    injector.bind<CreateAccountViewController>();
    injector.bind<PasswordViewController>();
    injector.bind<UpdateEmailViewController>();
    // The My Type editor, new at each request, over the member's filter manager.
    injector.bind<EditMyTypeViewController>();
    // A new banned screen at each report, with the help centre's host; the container is its own.
    injector.bindFactory<BannedAccountViewController>([](Injector& injector, const Arguments&) {
        return std::make_shared<BannedAccountViewController>(
            QUrl(injector.get<Bundle>()->objectForInfoDictionaryKey(HelpCenterURLInfoDictKey).toString()));
    });
}

void AppModule::configureChat(Injector& injector) const {
    // Each request gets its own stream management over its own storage.
    injector.bindFactory<xmpp::XMPPStreamManagement>([](Injector&, const Arguments&) {
        return std::make_shared<xmpp::XMPPStreamManagement>(
            std::make_shared<xmpp::XMPPStreamManagementMemoryStorage>());
    });
    injector.bind<CurrentConversationManager>(Scope::Singleton);
    injector.bind<LastSeenMessageInfoManager>();
    // The inbox's pages; the manager is asked for while a member's session runs.
    injector.bind<ConversationSummaryServiceItemJSONMapper>();
    injector.bind<ConversationSummariesService>();
    injector.bind<ConversationSummariesManager>();
    injector.bind<UploadImageService>();
    injector.bind<UserImageHashManager>(Scope::PerMember);
    // Keeps nothing between photos; the sender is the signed-in member when a photo is sent.
    injector.bind<ImageMessageSender>();
    injector.bind<SavedPhrasesService>();
    injector.bind<SavedPhrasesManager>(Scope::PerMember);
    // The named sounds of the process, loaded at first use.
    injector.bind<AudioServices>();
    injector.bind<SoundManager>(Scope::Singleton);
    // The chat server's certificate may come from the same extra authorities as the web service's.
    injector.bindFactory<xmpp::XMPPStream>([](Injector& injector, const Arguments&) {
        auto stream = std::make_shared<xmpp::XMPPStream>();
        QFile authorities(
            injector.get<Bundle>()->objectForInfoDictionaryKey(ExtraTrustedCAFileInfoDictKey).toString());
        if (!authorities.fileName().isEmpty() && authorities.open(QIODevice::ReadOnly))
            stream->setTrustedCertificateAuthorities(authorities.readAll());
        return stream;
    });
    // Each chat client gets a throttler of its own.
    injector.bind<ChatConnectionThrottler>();
    // And an archive module of its own, keeping its queries on a queue of its own.
    injector.bindFactory<xmpp::XMPPMessageArchiveManagement>(
        [](Injector&, const Arguments&) { return std::make_shared<xmpp::XMPPMessageArchiveManagement>(); });
    injector.bindFactory<ChatCenter>(
        [](Injector& injector, const Arguments&) { return ChatCenter::create(injector); }, Scope::Singleton);
    injector.bindFactory<ChatMessageSender>(
        [](Injector& injector, const Arguments&) -> std::shared_ptr<ChatMessageSender> {
            return injector.get<ChatCenter>();
        });
    injector.bindFactory<ChatConnector>(
        [](Injector& injector, const Arguments&) -> std::shared_ptr<ChatConnector> {
            return injector.get<ChatCenter>();
        });
    injector.bindFactory<ChatMessageRetriever>(
        [](Injector& injector, const Arguments&) -> std::shared_ptr<ChatMessageRetriever> {
            return injector.get<ChatCenter>();
        });
    // The message stages of a member's session, each over the one before it and the first over the
    // chat client. Each re-points its source, so the chat client reports to the newest chain only.
    const auto memberProfileID = [] {
        const auto session = UserSession::sharedSession();
        return session ? session->profileID().value_or(QString()) : QString();
    };
    injector.bindFactory<KnownMessageSource>(
        [memberProfileID](Injector& injector, const Arguments&) {
            return KnownMessageSource::create(*injector.get<ChatCenter>(), injector.get<TovrinPersistence>(),
                                              memberProfileID());
        },
        Scope::PerMember);
    injector.bindFactory<InboxManagementMessageSource>(
        [memberProfileID](Injector& injector, const Arguments&) {
            return InboxManagementMessageSource::create(*injector.get<KnownMessageSource>(),
                                                        injector.get<CurrentConversationManager>(),
                                                        memberProfileID());
        },
        Scope::PerMember);
    injector.bindFactory<SoundPlayingMessageSource>(
        [memberProfileID](Injector& injector, const Arguments&) {
            return SoundPlayingMessageSource::create(
                *injector.get<InboxManagementMessageSource>(), injector.get<SoundManager>(),
                injector.get<FavoritesManager>(), injector.get<CurrentConversationManager>(),
                memberProfileID());
        },
        Scope::PerMember);
    injector.bindFactory<LocalPersistenceMessageSource>(
        [memberProfileID](Injector& injector, const Arguments&) {
            return LocalPersistenceMessageSource::create(
                *injector.get<SoundPlayingMessageSource>(), injector.get<DeviceCurrentDateProvider>(),
                injector.get<TovrinPersistence>(), injector.get<UserImageHashManager>(), memberProfileID());
        },
        Scope::PerMember);
    injector.bindFactory<ImageFetchingChatMessageSource>(
        [](Injector& injector, const Arguments&) {
            return ImageFetchingChatMessageSource::create(
                *injector.get<LocalPersistenceMessageSource>(), injector.get<MediaService>(),
                injector.get<OperationQueue>(Key(InjectorKeyMainQueue)),
                injector.get<OperationQueue>(Key(InjectorKeyBackgroundQueue)));
        },
        Scope::PerMember);
    // The member's inbox over a presenter and fetcher of its own, with timers of its own: the last
    // delegate of the chain.
    injector.bindFactory<Inbox>(
        [](Injector& injector, const Arguments&) {
            const auto chatCenter = injector.get<ChatCenter>();
            const auto lastStage = injector.get<ImageFetchingChatMessageSource>();
            TVR_ASSERT(lastStage, "the inbox is made after the message stages");
            const auto store = injector.get<TovrinPersistence>();
            const auto blocked = injector.get<BlockedUserManager>();
            auto presenter = std::make_shared<ConversationSummaryPresenter>(
                store, injector.get<CurrentConversationManager>(), blocked,
                std::make_shared<ConversationSummariesFetcher>(injector.get<ConversationSummariesManager>()));
            return Inbox::create(chatCenter, chatCenter, chatCenter, *lastStage,
                                 std::make_shared<TimerFactory>(), std::move(presenter),
                                 injector.get<NotificationCenter>(),
                                 injector.get<LastSeenMessageInfoManager>(), store, blocked);
        },
        Scope::PerMember);
}

// The chat screen, new at each request over its collaborators, with a new title view and sizer of its
// own; a new map view for each location screen, its tiles over the image session and the member's
// position from a location manager of its own; the input bar's panes.
void AppModule::configureChatScreens(Injector& injector) const {
    injector.bindFactory<ChatTitleView>([](Injector&, const Arguments&) {
        return ui::sharedWidget(
            static_cast<ChatTitleView*>(loadNibNamed(QStringLiteral("ChatTitleView")).front()));
    });
    injector.bind<ChatMessageCellSizer>();
    injector.bindFactory<ChatViewController>([](Injector& injector, const Arguments&) {
        auto chat = std::make_shared<ChatViewController>();
        chat->setInjector(&injector);
        chat->setupWithMediaService({
            .mediaService = injector.get<MediaService>(),
            .imageMessageSender = injector.get<ImageMessageSender>(),
            .statusMessageQueue = injector.get<StatusMessageQueue>(),
            .router = injector.get<Router>(),
            .blockedUserManager = injector.get<BlockedUserManager>(),
            .uuidProvider = injector.get<UUIDProvider>(),
            .currentConversationManager = injector.get<CurrentConversationManager>(),
            .savedPhrasesManager = injector.get<SavedPhrasesManager>(),
            .userImageHashManager = injector.get<UserImageHashManager>(),
            .adController = injector.get<AdController>(),
            .imageResizer = injector.get<ImageResizer>(),
            .currentDateProvider = injector.get<DeviceCurrentDateProvider>(),
            .marketer = injector.get<outside::MarketingAnalytics>(),
            .preferencesManager = injector.get<PreferencesManager>(),
            .notificationCenter = injector.get<NotificationCenter>(),
            .nearbyUserManager = injector.get<NearbyUserManager>(),
            .chatTitleView = injector.get<ChatTitleView>(),
            .cellSizer = injector.get<ChatMessageCellSizer>(),
        });
        return chat;
    });
    injector.bindFactory<ui::MapView>([](Injector& injector, const Arguments&) {
        auto map = ui::sharedWidget(new ui::MapView(
            injector.get<net::URLSession>(Key(InjectorKeyImageLoadingURLSession)),
            injector.get<Bundle>()->objectForInfoDictionaryKey(MapTileURLTemplateInfoDictKey).toString()));
        map->setLocationManager(injector.get<LocationManager>());
        return map;
    });
    // The input bar's panes, new at each request.
    injector.bindFactory<MyImagesViewController>([](Injector& injector, const Arguments&) {
        auto pane = std::make_shared<MyImagesViewController>();
        pane->setInjector(&injector);
        pane->setupWithMediaService(injector.get<MediaService>(), injector.get<Router>(),
                                    injector.get<UploadImageService>());
        pane->setAnimationDelegate(injector.get<AnimationDelegate>());
        pane->setUserImageHashManager(injector.get<UserImageHashManager>());
        pane->setImageResizer(injector.get<ImageResizer>());
        pane->setStatusMessageQueue(injector.get<StatusMessageQueue>());
        return pane;
    });
    injector.bindFactory<SendLocationViewController>([](Injector& injector, const Arguments&) {
        return std::make_shared<SendLocationViewController>(injector.get<ui::MapView>());
    });
    injector.bindFactory<SavedPhrasesViewController>([](Injector& injector, const Arguments&) {
        auto pane = std::make_shared<SavedPhrasesViewController>();
        pane->setInjector(&injector);
        pane->setupWithSavedPhrasesManager(injector.get<SavedPhrasesManager>(), injector.get<Router>());
        return pane;
    });
    injector.bind<EditSavedPhrasesViewController>();
}

// The Inbox tab's screen, new at each request, over the session's inbox and member records; it sets
// up the list it embeds with them.
void AppModule::configureInboxScreens(Injector& injector) const {
    injector.bindFactory<InboxContainerViewController>([](Injector& injector, const Arguments&) {
        auto container = std::make_shared<InboxContainerViewController>();
        container->setupWithInbox({
            .inbox = injector.get<Inbox>(),
            .mediaService = injector.get<MediaService>(),
            .currentDateProvider = injector.get<DeviceCurrentDateProvider>(),
            .router = injector.get<Router>(),
            .lastSeenMessageInfoManager = injector.get<LastSeenMessageInfoManager>(),
            .nearbyUserManager = injector.get<NearbyUserManager>(),
            .statusMessageQueue = injector.get<StatusMessageQueue>(),
            .chatConnector = injector.get<ChatConnector>(),
            .deferredBlockExecutor = injector.get<DeferredBlockExecutor>(),
            .application = injector.get<Application>(),
            .notificationCenter = injector.get<NotificationCenter>(),
        });
        return container;
    });
}

// One set of option lists for the whole process; the services and screens are new at each request.
void AppModule::configureProfile(Injector& injector) const {
    injector.bind<ManagedFieldsService>();
    injector.bind<ManagedFieldsManager>(Scope::Singleton);
    injector.bind<ProfileService>();
    // Per member: one deletion at a time, whichever settings screen asks.
    injector.bind<DeleteProfileService>(Scope::PerMember);
    // Per member: the own profile's writes, one at a time.
    injector.bind<ProfileUpdateQueue>(Scope::PerMember);
    injector.bind<UpdateEmailService>();
    injector.bind<UpdatePasswordService>();
    injector.bind<UserReportingService>();
    // The profile page, a new one for every hosting screen, given the container.
    injector.bind<ProfileViewController>();
    // The two hosting screens, new at each request, by class for the router and by the keys the
    // grid data sources name for a position. The other profile takes the member's managers.
    injector.bindFactory<MyProfileViewController>([](Injector& injector, const Arguments&) {
        return std::make_shared<MyProfileViewController>(MyProfileViewControllerServices{
            .profileViewController = injector.get<ProfileViewController>(),
            .profileService = injector.get<ProfileService>(),
            .router = injector.get<Router>(),
            .systemMessageManager = injector.get<SystemMessageManager>(),
            .myProfileImageManager = injector.get<MyProfileImageManager>(),
            .mediaService = injector.get<MediaService>(),
            .notificationCenter = injector.get<NotificationCenter>(),
        });
    });
    injector.bindFactory<OtherProfileViewController>([](Injector& injector, const Arguments&) {
        return std::make_shared<OtherProfileViewController>(OtherProfileViewControllerServices{
            .favoritesManager = injector.get<FavoritesManager>(),
            .blockedUserManager = injector.get<BlockedUserManager>(),
            .profileService = injector.get<ProfileService>(),
            .router = injector.get<Router>(),
            .profileViewController = injector.get<ProfileViewController>(),
            .statusMessageQueue = injector.get<StatusMessageQueue>(),
            .notificationCenter = injector.get<NotificationCenter>(),
        });
    });
    injector.bindFactory<ProfileViewControllerContainer>(
        InjectorKeyMyProfileViewController,
        [](Injector& injector, const Arguments&) -> std::shared_ptr<ProfileViewControllerContainer> {
            return injector.get<MyProfileViewController>();
        });
    injector.bindFactory<ProfileViewControllerContainer>(
        InjectorKeyOtherProfileViewController,
        [](Injector& injector, const Arguments&) -> std::shared_ptr<ProfileViewControllerContainer> {
            return injector.get<OtherProfileViewController>();
        });
    // The own profile's editor, new per request and given the container for the photo flow's screens;
    // its option lists come from the shared session. Its options list is made by the editor itself.
    injector.bindFactory<EditProfileViewController>([](Injector& injector, const Arguments&) {
        return std::make_shared<EditProfileViewController>(EditProfileViewControllerServices{
            .profileService = injector.get<ProfileService>(),
            .profileUpdateQueue = injector.get<ProfileUpdateQueue>(),
            .uploadImageService = injector.get<UploadImageService>(),
            .mediaService = injector.get<MediaService>(),
            .statusMessageQueue = injector.get<StatusMessageQueue>(),
            .unitConverter = injector.get<UnitConverter>(),
            .adController = injector.get<AdController>(),
            .myProfileImageManager = injector.get<MyProfileImageManager>(),
            .notificationCenter = injector.get<NotificationCenter>(),
        });
    });
    // The new-photo steps, new per request: the in-window picker, the cropper and the thumbnail picker.
    injector.bind<ui::ImagePickerController>();
    injector.bind<ImageCropperViewController>();
    injector.bind<ThumbnailPickerViewController>();
    // The report sheet: a new container and new list steps for every report, given the container.
    injector.bind<ReportUserContainerViewController>();
    injector.bind<ReportUserTableViewController>();
    injector.bind<ReportOffensiveTableViewController>();
}

// The member's user cache lives with the session; the rest is new at each request, but for the
// one-time push registration, whose guard lasts the process.
void AppModule::configureNearbyGrid(Injector& injector) const {
    injector.bind<NearbyUserService>();
    injector.bind<CascadeDataFetcher>();
    injector.bind<ExpirationNotifier>();
    injector.bind<RemoteNotificationRegistrationOnceToken>(Scope::Singleton);
    injector.bind<RemoteNotificationRegistrationReceptionist>();
    injector.bind<NearbyUserManager>(Scope::PerMember);
    // The grid screens, new at each request, each with a refresh control and an expiration notifier
    // of its own.
    injector.bindFactory<CascadeViewController>([](Injector& injector, const Arguments&) {
        return std::make_shared<CascadeViewController>(gridServices(injector));
    });
    injector.bindFactory<FavoritesViewController>([](Injector& injector, const Arguments&) {
        return std::make_shared<FavoritesViewController>(gridServices(injector));
    });
    // The member's grid data sources: the session makes one of each through these keys and keeps
    // them; their classes yield the session's current ones, nothing while signed out.
    injector.bindFactory<void>(
        InjectorKeyUserSessionScopedCascadeDataSource, [](Injector& injector, const Arguments&) {
            auto dataSource = std::make_shared<CascadeDataSource>(injector.get<NotificationCenter>());
            dataSource->setInjector(&injector);
            return std::static_pointer_cast<void>(dataSource);
        });
    injector.bindFactory<void>(InjectorKeyUserSessionScopedFavoritesCascadeDataSource, [](Injector& injector,
                                                                                          const Arguments&) {
        auto dataSource = std::make_shared<FavoritesCascadeDataSource>(injector.get<NotificationCenter>());
        dataSource->setInjector(&injector);
        return std::static_pointer_cast<void>(dataSource);
    });
    injector.bindFactory<CascadeDataSource>(
        [](Injector&, const Arguments&) -> std::shared_ptr<CascadeDataSource> {
            const auto session = UserSession::sharedSession();
            return session ? std::static_pointer_cast<CascadeDataSource>(session->cascadeDataSourceObject())
                           : nullptr;
        });
    injector.bindFactory<FavoritesCascadeDataSource>(
        [](Injector&, const Arguments&) -> std::shared_ptr<FavoritesCascadeDataSource> {
            const auto session = UserSession::sharedSession();
            return session ? std::static_pointer_cast<FavoritesCascadeDataSource>(
                                 session->favoritesCascadeDataSourceObject())
                           : nullptr;
        });
}

// The window's root lives for the process and is the one the web client tells of service-wide
// states, and the one the router and screens ask about the ads banner.
void AppModule::configureShell(Injector& injector) const {
    injector.bind<RootContainerViewController>(Scope::Singleton);
    injector.bindClass<DeprecatedClientListener, RootContainerViewController>();
    injector.bindClass<CertificateMismatchListener, RootContainerViewController>();
    injector.bindClass<BannedUserListener, RootContainerViewController>();
    injector.bindClass<AdController, RootContainerViewController>();
    // The delegate that serves the process is the one built here.
    injector.bind<AppDelegate>();
    // The outside services as the delegate starts them: local stand-ins, the collector the
    // configured one ("TovrinCollectorURL" only), over the web client's session.
    injector.bindFactory<outside::MarketingAnalytics>(
        [](Injector&, const Arguments&) { return std::make_shared<outside::LocalMarketingAnalytics>(); });
    injector.bindFactory<outside::EventCollector>(
        [](Injector& injector, const Arguments&) -> std::shared_ptr<outside::EventCollector> {
            const auto bundle = injector.get<Bundle>();
            return std::make_shared<outside::HTTPEventCollector>(
                injector.get<net::URLSession>(),
                QUrl(bundle->objectForInfoDictionaryKey(CollectorURLInfoDictKey).toString()),
                injector.get<Device>()->model());
        },
        Scope::Singleton);
    injector.bindFactory<outside::KitLoader>(
        [](Injector&, const Arguments&) { return std::make_shared<outside::LocalKitLoader>(); });
}

// A new banner or interstitial at every request; whether one shows is the root container's and the
// router's decision.
void AppModule::configureAdsAndInterstitials(Injector& injector) const {
    injector.bindFactory<ui::BannerAdView>(InjectorKeyAdView, [](Injector&, const Arguments&) {
        return ui::sharedWidget<ui::BannerAdView>(new ui::HouseBannerAdView(
            QStringLiteral("QzWxVnRtPeLkJhGf2Ms8Nq4Tc6Bd0YuHpR"), outside::HouseAdLoader::fromMainBundle()));
    });
    injector.bindFactory<ui::Interstitial>(InjectorKeyBlockInterstitial, [](Injector&, const Arguments&) {
        return std::make_shared<ui::HouseInterstitial>(QStringLiteral("XrTqWmZe9KvLs3HjFo5PnCy7GdUi2BwEaQk"),
                                                       outside::HouseAdLoader::fromMainBundle());
    });
}

// The crash reporter's analytics kit and the one event handler of the process over the one context;
// the marketing service and the collector are bound with the shell's outside services.
void AppModule::configureAnalytics(Injector& injector) const {
    injector.bindClass<outside::AnalyticsKit, outside::LocalAnalyticsKit>(Scope::Singleton);
    injector.bindFactory<AnalyticsContext>(
        [](Injector&, const Arguments&) { return AnalyticsContext::create(); }, Scope::Singleton);
    injector.bind<AnalyticsEventHandler>(Scope::Singleton);
}

// The debug location screen, new at each request and given the container; a new geocoder for each
// typed address, asking the configured "TovrinGeocoderURL" over the web client's session.
void AppModule::configureDebugMode(Injector& injector) const {
    injector.bindFactory<ForwardGeocoder>([](Injector& injector, const Arguments&) {
        const auto bundle = injector.get<Bundle>();
        return std::make_shared<ForwardGeocoder>(
            injector.get<net::URLSession>(),
            QUrl(bundle->objectForInfoDictionaryKey(GeocoderURLInfoDictKey).toString()));
    });
    injector.bind<SetDebugLocationViewController>();
}

// The settings screen, new at each request, set up with the shared session and the member's
// blocked-user manager of the moment; the notices: one system-message manager for the process,
// which opens the editor through the router, and a new broadcast manager at each use, over the
// member's store.
void AppModule::configureSettingsAndNotices(Injector& injector) const {
    injector.bindFactory<SettingsViewController>([](Injector& injector, const Arguments&) {
        auto screen = std::make_shared<SettingsViewController>();
        screen->setupWithUserSession({
            .userSession = UserSession::sharedSession(),
            .profileService = injector.get<ProfileService>(),
            .profileUpdateQueue = injector.get<ProfileUpdateQueue>(),
            .blockedUserManager = injector.get<BlockedUserManager>(),
            .statusMessageQueue = injector.get<StatusMessageQueue>(),
            .localPreferences = injector.get<LocalPreferences>(),
            .authStorage = injector.get<AuthStorage>(),
            .deferredBlockExecutor = injector.get<DeferredBlockExecutor>(),
            .deleteProfileService = injector.get<DeleteProfileService>(),
            .notificationCenter = injector.get<NotificationCenter>(),
        });
        screen->setInjector(&injector);
        return screen;
    });
    injector.bindFactory<EditProfileScreenOpener>(
        [](Injector& injector, const Arguments&) -> std::shared_ptr<EditProfileScreenOpener> {
            return injector.get<Router>();
        });
    injector.bind<SystemMessageJSONMapper>();
    injector.bind<SystemMessageService>();
    injector.bind<SystemMessageManager>(Scope::Singleton);
    injector.bind<BroadcastMessageJSONMapper>();
    injector.bind<BroadcastMessageService>();
    injector.bind<BroadcastMessageManager>();
}

QString AppModule::tovrinSupportDirectory() {
    const FileManager& files = FileManager::defaultManager();
    const QString folder = files.applicationSupportDirectory() + QStringLiteral("/Tovrin");
    // A failure shows when the store opens its file there.
    files.createDirectory(folder, true);
    return folder;
}

void AppModule::startAheadOfSignIn(Injector& injector) {
    DispatchQueue::prepare(PersistenceQueueLabel);
    OperationQueue::startThreadsAhead();
    const QUrl mediaHost = injector.get<UserDefaults>()->URLForKey(MediaService::CachedMediaHostURLKey);
    injector.get<net::URLSession>(Key(InjectorKeyImageLoadingURLSession))
        ->connectAhead(mediaHost.host().isEmpty()
                           ? injector.get<URLProvider>()->tovrinHostURL().value_or(QUrl())
                           : mediaHost);
    net::NetworkInformationReachability::prepare();
    AudioServices::prepare();
    // Qt opens every image format plugin the first time it reads a picture of no named format.
    OperationQueue().addOperation([] {
        QByteArray unknown(1, '\0');
        QBuffer buffer(&unknown);
        QImageReader(&buffer).canRead();
    });
}

}  // namespace tovrin
