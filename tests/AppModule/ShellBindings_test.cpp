/*
 * Checks how AppModule binds the application shell: screens, managers, analytics, ads and the root
 * container. The first test walks a table in which each row holds a type-erased getter and the
 * expected lifetime. It then checks which objects are handed the injector itself and how the root
 * container takes several interfaces. The later tests build specific screens and check what they
 * are wired to. The inbox test gets a signed-in session from SessionTestWorld, and the others
 * configure a bare injector under a temporary home.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Analytics/AnalyticsContext.h"
#include "Analytics/AnalyticsEventHandler.h"
#include "AppDelegate.h"
#include "AppModule.h"
#include "Authentication/SessionTestWorld.h"
#include "BroadcastMessages/BroadcastMessageManager.h"
#include "Cascade/NearbyUserManager.h"
#include "Chat/ChatCenter.h"
#include "Chat/Screens/ChatMessageCellSizer.h"
#include "Chat/Screens/ChatTitleView.h"
#include "Chat/Screens/ChatViewController.h"
#include "Chat/Screens/EditSavedPhrasesViewController.h"
#include "Chat/Screens/MyImagesViewController.h"
#include "Chat/Screens/SavedPhrasesViewController.h"
#include "Chat/Screens/SendLocationViewController.h"
#include "DebugMode/Screens/SetDebugLocationViewController.h"
#include "Inbox/ConversationSummaryPresenter.h"
#include "Inbox/Inbox.h"
#include "Inbox/Screens/InboxContainerViewController.h"
#include "Inbox/Screens/InboxTableViewController.h"
#include "InjectorKeys.h"
#include "Media/MediaService.h"
#include "Navigation/RootContainerViewController.h"
#include "Navigation/Router.h"
#include "Profile/Screens/EditProfileViewController.h"
#include "Profile/Screens/ImageCropperViewController.h"
#include "Profile/Screens/MyProfileViewController.h"
#include "Profile/Screens/OtherProfileViewController.h"
#include "Profile/Screens/ProfileViewController.h"
#include "Profile/Screens/ReportOffensiveTableViewController.h"
#include "Profile/Screens/ReportUserContainerViewController.h"
#include "Profile/Screens/ReportUserTableViewController.h"
#include "Profile/Screens/ThumbnailPickerViewController.h"
#include "Settings/Screens/SettingsViewController.h"
#include "StatusMessages/StatusMessageQueue.h"
#include "SystemMessages/EditProfileScreenOpener.h"
#include "SystemMessages/SystemMessageManager.h"
#include "platform/di/Injector.h"
#include "platform/foundation/Bundle.h"
#include "platform/net/URLSession.h"
#include "platform/outside/AdsLibrary.h"
#include "platform/outside/CrashReporter.h"
#include "platform/outside/EventCollector.h"
#include "platform/outside/MarketingAnalytics.h"
#include "platform/ui/ads/BannerAdView.h"
#include "platform/ui/ads/Interstitial.h"
#include "platform/ui/controllers/ImagePickerController.h"
#include "platform/ui/maps/MapView.h"
#include "support/TestSupport.h"

namespace tovrin {
namespace {

// The lifetime a table row expects; it decides which comparison the loop below makes.
enum class Lifetime {
    NewEachRequest,
    OneForTheProcess,
    TheRootContainer,  // the one root container of the process
};

// key is only the trace label; get requests the object once and returns it erased to
// shared_ptr<void>.
struct BindingRow {
    const char* key;
    std::function<std::shared_ptr<void>(Injector&)> get;
    Lifetime lifetime;
};

template <class T>
std::function<std::shared_ptr<void>(Injector&)> byClass() {
    // Resolves T by class, erasing the pointer so that rows of different types share one vector.
    return [](Injector& injector) { return std::shared_ptr<void>(injector.get<T>()); };
}

// Interfaces resolve to their object; the comparison is on the object, not the interface's part.
template <class T>
std::function<std::shared_ptr<void>(Injector&)> byInterface() {
    return [](Injector& injector) -> std::shared_ptr<void> {
        // If an interface were bound to something other than the root container, the cast would
        // give null and the row's ASSERT_NE would fail.
        return std::dynamic_pointer_cast<RootContainerViewController>(injector.get<T>());
    };
}

template <class T>
std::function<std::shared_ptr<void>(Injector&)> byName(const QString& key) {
    // The key is captured by value, so the getter still holds it after the caller's string is
    // gone.
    return [key](Injector& injector) { return std::shared_ptr<void>(injector.get<T>(key)); };
}

TEST(ShellBindingsTest, EachKeyYieldsItsObjectWithItsLifetime) {
    test::TemporaryHome home;
    Injector injector;
    AppModule().configure(injector);
    const std::vector<BindingRow> rows{
        {"RootContainerViewController", byClass<RootContainerViewController>(), Lifetime::TheRootContainer},
        {"DeprecatedClientListener", byInterface<DeprecatedClientListener>(), Lifetime::TheRootContainer},
        {"CertificateMismatchListener", byInterface<CertificateMismatchListener>(),
         Lifetime::TheRootContainer},
        {"BannedUserListener", byInterface<BannedUserListener>(), Lifetime::TheRootContainer},
        {"AdController", byInterface<AdController>(), Lifetime::TheRootContainer},
        {"StatusMessageQueue", byClass<StatusMessageQueue>(), Lifetime::OneForTheProcess},
        {"AdView", byName<ui::BannerAdView>(InjectorKeyAdView), Lifetime::NewEachRequest},
        {"BlockInterstitial", byName<ui::Interstitial>(InjectorKeyBlockInterstitial),
         Lifetime::NewEachRequest},
        {"AppDelegate", byClass<AppDelegate>(), Lifetime::NewEachRequest},
        {"MarketingAnalytics", byClass<outside::MarketingAnalytics>(), Lifetime::NewEachRequest},
        {"EventCollector", byClass<outside::EventCollector>(), Lifetime::OneForTheProcess},
        {"KitLoader", byClass<outside::KitLoader>(), Lifetime::NewEachRequest},
        {"Router", byClass<Router>(), Lifetime::OneForTheProcess},
        {"AnalyticsEventHandler", byClass<AnalyticsEventHandler>(), Lifetime::OneForTheProcess},
        {"AnalyticsContext", byClass<AnalyticsContext>(), Lifetime::OneForTheProcess},
        {"SetDebugLocationViewController", byClass<SetDebugLocationViewController>(),
         Lifetime::NewEachRequest},
        {"SettingsViewController", byClass<SettingsViewController>(), Lifetime::NewEachRequest},
        {"SystemMessageManager", byClass<SystemMessageManager>(), Lifetime::OneForTheProcess},
        {"BroadcastMessageManager", byClass<BroadcastMessageManager>(), Lifetime::NewEachRequest},
        {"ProfileViewController", byClass<ProfileViewController>(), Lifetime::NewEachRequest},
        {"MyProfileViewController", byClass<MyProfileViewController>(), Lifetime::NewEachRequest},
        {"OtherProfileViewController", byClass<OtherProfileViewController>(), Lifetime::NewEachRequest},
        {"MyProfileViewController (grid)",
         byName<ProfileViewControllerContainer>(InjectorKeyMyProfileViewController),
         Lifetime::NewEachRequest},
        {"OtherProfileViewController (grid)",
         byName<ProfileViewControllerContainer>(InjectorKeyOtherProfileViewController),
         Lifetime::NewEachRequest},
        {"ReportUserContainerViewController", byClass<ReportUserContainerViewController>(),
         Lifetime::NewEachRequest},
        {"ReportUserTableViewController", byClass<ReportUserTableViewController>(), Lifetime::NewEachRequest},
        {"ReportOffensiveTableViewController", byClass<ReportOffensiveTableViewController>(),
         Lifetime::NewEachRequest},
        {"EditProfileViewController", byClass<EditProfileViewController>(), Lifetime::NewEachRequest},
        {"ImagePickerController", byClass<ui::ImagePickerController>(), Lifetime::NewEachRequest},
        {"ImageCropperViewController", byClass<ImageCropperViewController>(), Lifetime::NewEachRequest},
        {"ThumbnailPickerViewController", byClass<ThumbnailPickerViewController>(), Lifetime::NewEachRequest},
    };
    // Requested once before the loop; the rows that expect the root container compare both of
    // their requests with this pointer.
    const std::shared_ptr<void> root = injector.get<RootContainerViewController>();
    for (const BindingRow& row : rows) {
        SCOPED_TRACE(row.key);
        // Each row is requested twice in a row, and its lifetime decides whether the pair must
        // differ, match, or both equal the root.
        const std::shared_ptr<void> first = row.get(injector);
        const std::shared_ptr<void> second = row.get(injector);
        ASSERT_NE(first, nullptr);
        switch (row.lifetime) {
            case Lifetime::NewEachRequest:
                EXPECT_NE(first, second);
                break;
            case Lifetime::OneForTheProcess:
                EXPECT_EQ(first, second);
                break;
            case Lifetime::TheRootContainer:
                EXPECT_EQ(first, root);
                EXPECT_EQ(second, root);
                break;
        }
    }
    // The status banner's queue tells the root container.
    EXPECT_EQ(std::static_pointer_cast<void>(std::dynamic_pointer_cast<RootContainerViewController>(
                  injector.get<StatusMessageQueue>()->delegate().lock())),
              root);
    // The container gives itself to the objects that take it.
    EXPECT_EQ(injector.get<RootContainerViewController>()->injector(), &injector);
    EXPECT_EQ(injector.get<AppDelegate>()->injector(), &injector);
    EXPECT_EQ(injector.get<Router>()->injector(), &injector);
    EXPECT_EQ(injector.get<SettingsViewController>()->injector(), &injector);
    // The notices open the editor through the one router.
    EXPECT_EQ(std::dynamic_pointer_cast<Router>(injector.get<EditProfileScreenOpener>()),
              injector.get<Router>());
    EXPECT_EQ(injector.get<ProfileViewController>()->injector(), &injector);
    EXPECT_EQ(injector.get<OtherProfileViewController>()->injector(), &injector);
    EXPECT_EQ(injector.get<ReportUserTableViewController>()->injector(), &injector);
    EXPECT_EQ(injector.get<EditProfileViewController>()->injector(), &injector);
    // The grid's keys yield the screens of their names, each over a page of its own.
    EXPECT_TRUE(std::dynamic_pointer_cast<MyProfileViewController>(
        injector.get<ProfileViewControllerContainer>(InjectorKeyMyProfileViewController)));
    const auto other = std::dynamic_pointer_cast<OtherProfileViewController>(
        injector.get<ProfileViewControllerContainer>(InjectorKeyOtherProfileViewController));
    ASSERT_TRUE(other);
    // Comparing with a separately requested Other screen shows that each one owns a page
    // controller of its own.
    EXPECT_NE(other->profileViewController(),
              injector.get<OtherProfileViewController>()->profileViewController());
}

// The Inbox tab's screen is new at each request; the list it embeds gets the signed-in member's inbox
// and records and the process's shared objects.
TEST(ShellBindingsTest, TheInboxTabIsNewAtEachRequestOverTheSessionsInboxAndRecords) {
    test::SessionTestWorld world;
    // The world configures the injector and signs a member in, so member-scoped objects such as
    // the inbox exist.
    const auto session = world.launchSignedIn();
    Injector& injector = world.injector;
    const auto first = injector.get<InboxContainerViewController>();
    const auto second = injector.get<InboxContainerViewController>();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->tovrin_prefersNavigationBarHidden());
    // The embedded list is made only when the view loads, so before view() it is null.
    EXPECT_EQ(first->inboxTableViewController(), nullptr);
    first->view();
    const auto list = first->inboxTableViewController();
    ASSERT_TRUE(list);
    const auto inbox = session->inbox();
    ASSERT_TRUE(inbox);
    EXPECT_EQ(list->conversationSummaryPresenter(), inbox->conversationSummaryPresenter());
    // Loading the list also makes it the delegate of the inbox's shared presenter.
    EXPECT_EQ(inbox->conversationSummaryPresenter()->delegate().get(), list.get());
    // The inbox itself serves as the list's conversation deleter.
    EXPECT_EQ(list->conversationDeleter(), std::static_pointer_cast<ConversationDeleter>(inbox));
    EXPECT_EQ(list->nearbyUserManager(), injector.get<NearbyUserManager>());
    EXPECT_EQ(list->mediaService(), injector.get<MediaService>());
    EXPECT_EQ(list->router(), injector.get<Router>());
    EXPECT_EQ(list->statusMessageQueue(), injector.get<StatusMessageQueue>());
    // The chat connector and ChatCenter have different static types, so both are erased to void to
    // compare addresses.
    EXPECT_EQ(std::static_pointer_cast<void>(list->chatConnector()),
              std::static_pointer_cast<void>(injector.get<ChatCenter>()));
    EXPECT_EQ(list->application(), injector.get<Application>());
    EXPECT_EQ(list->notificationCenter(), injector.get<NotificationCenter>());
    // These three are only checked for being present, not for which instance they are.
    EXPECT_TRUE(list->currentDateProvider());
    EXPECT_TRUE(list->lastSeenMessageInfoManager());
    EXPECT_TRUE(list->deferredBlockExecutor());
}

TEST(ShellBindingsTest, TheAdvertisementsUseTheirAdUnitsAndTheStandardBanner) {
    test::TemporaryHome home;
    Injector injector;
    AppModule().configure(injector);
    const auto banner = injector.get<ui::BannerAdView>(InjectorKeyAdView);
    // Each ad object carries its own fixed ad unit string.
    EXPECT_EQ(banner->adUnitID(), "QzWxVnRtPeLkJhGf2Ms8Nq4Tc6Bd0YuHpR");
    EXPECT_EQ(banner->accessibilityIdentifier(), "BannerAd");
    // The banner's intrinsic size is the ads library's standard banner size.
    EXPECT_EQ(banner->intrinsicContentSize(), outside::AdsLibrary::standardBannerSize());
    const auto interstitial = injector.get<ui::Interstitial>(InjectorKeyBlockInterstitial);
    EXPECT_EQ(interstitial->adUnitID(), "XrTqWmZe9KvLs3HjFo5PnCy7GdUi2BwEaQk");
}

TEST(ShellBindingsTest, EachChatScreenIsNewWithItsOwnTitleViewAndSizerAndEachMapItsOwn) {
    test::TemporaryHome home;
    Injector injector;
    AppModule().configure(injector);
    const auto first = injector.get<ChatViewController>();
    const auto second = injector.get<ChatViewController>();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->injector(), &injector);
    ASSERT_TRUE(first->chatTitleView());
    EXPECT_NE(first->chatTitleView(), second->chatTitleView());
    // Each chat screen builds a title view of its own, and the cell sizer binding is per request.
    EXPECT_NE(injector.get<ChatMessageCellSizer>(), injector.get<ChatMessageCellSizer>());

    const auto map = injector.get<ui::MapView>();
    EXPECT_NE(map, injector.get<ui::MapView>());
    // Map tiles load through the shared image session, and the tile URL template comes from the
    // bundle's info dictionary.
    EXPECT_EQ(map->tileSession(), injector.get<net::URLSession>(Key(InjectorKeyImageLoadingURLSession)));
    EXPECT_EQ(map->tileURLTemplate(),
              injector.get<Bundle>()->objectForInfoDictionaryKey("TovrinMapTileURLTemplate").toString());
}

// The input bar's panes and the phrases editor: a new one at each request, the location pane over a
// map of its own.
TEST(ShellBindingsTest, EachInputPaneIsNewAtEachRequestAndEachLocationPaneHasItsOwnMap) {
    test::TemporaryHome home;
    Injector injector;
    AppModule().configure(injector);
    EXPECT_NE(injector.get<MyImagesViewController>(), injector.get<MyImagesViewController>());
    EXPECT_NE(injector.get<SavedPhrasesViewController>(), injector.get<SavedPhrasesViewController>());
    EXPECT_NE(injector.get<EditSavedPhrasesViewController>(), injector.get<EditSavedPhrasesViewController>());
    const auto first = injector.get<SendLocationViewController>();
    const auto second = injector.get<SendLocationViewController>();
    ASSERT_TRUE(first && second && first->mapView() && second->mapView());
    // Each location pane has a distinct map view, not a shared one.
    EXPECT_NE(first->mapView(), second->mapView());
}

}  // namespace
}  // namespace tovrin
