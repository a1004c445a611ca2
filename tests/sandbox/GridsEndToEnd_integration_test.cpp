// The grids as a member meets them: signed in on the sign-in screen, then the nearby grid, its filter
// bar and the favourites tab, driven through the window against the sandbox with small pages.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>

#include "Authentication/Screens/LoginViewController.h"
#include "Blocked/BlockedUserManager.h"
#include "Cascade/FavoritesManager.h"
#include "Cascade/Filter/CascadeFilter.h"
#include "Cascade/Filter/Filter.h"
#include "Cascade/Filter/Screens/EditMyTypeViewController.h"
#include "Cascade/Screens/CascadeDataSource.h"
#include "Cascade/Screens/CascadeViewController.h"
#include "Cascade/Screens/FavoritesCascadeDataSource.h"
#include "Cascade/Screens/FavoritesViewController.h"
#include "Cascade/Screens/NearbyUserCollectionViewCell.h"
#include "Categories/UI/NavigationController+Styles.h"
#include "Chat/ChatCenter.h"
#include "Chat/UploadImageService.h"
#include "Navigation/RootContainerViewController.h"
#include "Navigation/RootTabBarViewController.h"
#include "Navigation/Router.h"
#include "Preferences/LocalPreferences.h"
#include "Profile/Screens/MyProfileViewController.h"
#include "Profile/Screens/ProfileAttributeView.h"
#include "Profile/Screens/ProfilePageViewController.h"
#include "Profile/Screens/ProfileView.h"
#include "Profile/Screens/ProfileViewController.h"
#include "Settings/Screens/SettingsViewController.h"
#include "fixtures/navigation/NavigationTestDoubles.h"
#include "platform/foundation/Bundle.h"
#include "platform/system/SystemLocationManager.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/input/GestureRecognizer.h"
#include "platform/ui/views/Window.h"
#include "sandbox/SandboxTestSupport.h"
#include "sandbox/WindowSandboxTest.h"
#include "sandbox/media/PhotoPainter.h"
#include "sandbox/service/ServiceContext.h"
#include "sandbox/world/World.h"
#include "support/UITestSupport.h"

namespace tovrin {
namespace {

using test::sandboxPatience;

constexpr int PageSize = 10;
constexpr int PageLimit = 2;

class GridsEndToEndTest : public test::WindowSandboxTest {
protected:
    sandbox::SandboxOptions options() const override {
        sandbox::SandboxOptions options = WindowSandboxTest::options();
        options.pageSize = PageSize;
        options.maxCascadePages = PageLimit;
        options.demoFavorites = true;
        return options;
    }
};

TEST_F(GridsEndToEndTest, TheNearbyGridShowsTheOwnTileThenTheNearestMembersPageByPage) {
    signInThroughTheWindow();
    const QString own = world->session()->profileID().value_or(QString());
    const auto& users = nearby->cascadeDataSource()->nearbyUsers();
    ASSERT_EQ(users.size(), size_t(1 + PageSize));
    EXPECT_EQ(users.front()->profileID(), own);
    EXPECT_EQ(users.front(), nearby->cascadeDataSource()->currentNearbyUser());
    double previous = 0;
    for (size_t index = 1; index < users.size(); ++index) {
        EXPECT_NE(users[index]->profileID(), own);
        if (!users[index]->distance()) continue;  // hidden by the member
        EXPECT_GE(*users[index]->distance(), previous);
        previous = *users[index]->distance();
    }
    ASSERT_TRUE(photosShown());
    test::saveScreenshot(window.get(), "grid-nearby");

    // The second page comes with the footer; the limit of two pages ends the list.
    EXPECT_TRUE(nearby->cascadeDataSource()->canLoadNextPage());
    scrollToEnd(nearby);
    ASSERT_TRUE(nearby->onscreenFooter());
    test::saveScreenshot(window.get(), "grid-loading-footer");
    ASSERT_TRUE(pageArrives(nearby, 2));
    EXPECT_EQ(nearby->cascadeDataSource()->nearbyUsers().size(), size_t(1 + 2 * PageSize));
    EXPECT_FALSE(nearby->cascadeDataSource()->canLoadNextPage());
    scrollToEnd(nearby);
    EXPECT_EQ(nearby->currentPageNumber(), 2u);
    EXPECT_FALSE(nearby->suppressLoadNextPage());
}

// Signing in fetches the own profile (for the marketer and the own tile); the grid takes it from
// there instead of asking again.
TEST_F(GridsEndToEndTest, SigningInFetchesTheOwnProfileOnce) {
    signInThroughTheWindow();
    const QString own = world->session()->profileID().value_or(QString());
    ASSERT_FALSE(own.isEmpty());
    ASSERT_TRUE(photosShown());
    settle();
    EXPECT_EQ(world->urlSession->sent.count("GET /v3/profiles/" + own), 1);
    EXPECT_EQ(nearby->cascadeDataSource()->currentNearbyUser()->profileID(), own);
}

TEST_F(GridsEndToEndTest, OnlineNowAndAMyTypeAgeRangeNarrowTheGrid) {
    signInThroughTheWindow();
    const auto tabs = mainScreen();
    const auto bar = nearby->filtersView();
    ASSERT_TRUE(bar);

    // The bar opens over the dimmed grid with a tap on its top.
    ASSERT_TRUE(photosShown());
    test::tap(bar->containerView());
    settle();
    ASSERT_EQ(bar->state(), FiltersView::ExpandedState);
    ASSERT_TRUE(nearby->dimmingView());
    test::saveScreenshot(window.get(), "grid-filter-bar-expanded");

    test::tap(bar->onlineNowButton());
    ASSERT_TRUE(pageArrives(nearby, 1));
    ASSERT_TRUE(bar->filterByOnlineNow());
    const Date now = Date::now();
    const QStringList online = nearbyIDs();
    ASSERT_GT(online.size(), 1);
    for (const QString& id : online.mid(1)) EXPECT_TRUE(member(id).isOnline(now)) << id.toStdString();

    // Online Now off again; My Type with ages 40 and up, set in the editor.
    test::tap(bar->onlineNowButton());
    ASSERT_TRUE(pageArrives(nearby, 1));
    test::tap(bar->editMyTypeButton());
    settle();
    auto editorNavigation =
        std::dynamic_pointer_cast<ui::NavigationController>(root->presentedViewController());
    ASSERT_TRUE(editorNavigation);
    auto editor = std::dynamic_pointer_cast<EditMyTypeViewController>(editorNavigation->topViewController());
    ASSERT_TRUE(editor);
    const MinMaxFilterOption off(false, std::nullopt, std::nullopt);
    editor->setFilter(std::make_shared<Filter>(
        ToggleFilterOption(false), MinMaxFilterOption(true, 40, std::nullopt), off, off,
        OptionsFilterOption(false, {}), OptionsFilterOption(false, {}), OptionsFilterOption(false, {}),
        OptionsFilterOption(false, {}), OptionsFilterOption(false, {})));
    editor->saveTapped();
    // Once the editor has gone, the grid starts again from its first page.
    ASSERT_TRUE(test::runUntil(
        [&] { return !root->presentedViewController() && nearby->suppressLoadNextPage(); }, sandboxPatience));
    ASSERT_TRUE(pageArrives(nearby, 1));
    EXPECT_TRUE(bar->filterByMyType());
    const QStringList older = nearbyIDs();
    ASSERT_GT(older.size(), 1);
    for (const QString& id : older.mid(1)) EXPECT_GE(member(id).age(now), 40) << id.toStdString();
    EXPECT_NE(older, online);
    EXPECT_TRUE(tabs);
}

TEST_F(GridsEndToEndTest, TheFavouritesTabShowsTheSeededFavourites) {
    signInThroughTheWindow();
    const auto tabs = mainScreen();
    test::tap(tabs->favoritesButton());
    settle();
    auto favorites = std::dynamic_pointer_cast<FavoritesViewController>(tabs->currentViewController());
    ASSERT_TRUE(favorites);
    ASSERT_TRUE(pageArrives(favorites, 1));
    const QString own = world->session()->profileID().value_or(QString());
    const sandbox::Member& demo = member(own);
    QStringList shown;
    for (const auto& user : favorites->favoritesCascadeDataSource()->nearbyUsers())
        shown << user->profileID();
    ASSERT_FALSE(shown.isEmpty());
    for (const QString& id : shown) EXPECT_TRUE(demo.favorites.contains(id)) << id.toStdString();
    EXPECT_TRUE(test::runUntil(
        [&] {
            for (ui::CollectionViewCell* cell : favorites->collectionView()->visibleCells()) {
                auto* tile = qobject_cast<BaseCascadeCollectionViewCell*>(cell);
                if (tile && tile->currentMediaHash() &&
                    tile->thumbnailImageView()->image().name() == "cascade-placeholder")
                    return false;
            }
            return true;
        },
        sandboxPatience));
    settle();
    test::saveScreenshot(window.get(), "grid-favorites");
}

// The account page reached from the own tile and the own profile's Settings button, sign-out and another
// member's session, the announcement shown once per member and device, and the photo approval the admin
// interface gave while the member was away.
class SettingsEndToEndTest : public GridsEndToEndTest {
protected:
    std::shared_ptr<ui::AlertController> alert() const {
        return std::dynamic_pointer_cast<ui::AlertController>(root->presentedViewController());
    }
    // The announcement over the grid, answered with its dismiss button.
    void dismissAnnouncement(const QString& title) {
        ASSERT_TRUE(test::runUntil([&] { return alert() && alert()->title() == title; }, sandboxPatience));
        settle();
        test::tap(test::findView(alert()->view(), "OK"));
        settle();
        EXPECT_FALSE(alert());
    }
    // The own tile, the own profile, and its Settings button, as a member reaches the settings.
    std::shared_ptr<SettingsViewController> openSettings() {
        navigation->popToRootViewControllerAnimated(false);
        settle();
        nearby->collectionView()->layoutIfNeeded();
        ui::CollectionViewCell* tile = nearby->collectionView()->cellForItemAtIndexPath(ui::IndexPath{0, 0});
        if (!tile) {
            ADD_FAILURE() << "no own tile";
            return nullptr;
        }
        test::tap(tile);
        std::shared_ptr<MyProfileViewController> own;
        EXPECT_TRUE(test::runUntil(
            [&] {
                const auto pager =
                    std::dynamic_pointer_cast<ProfilePageViewController>(navigation->topViewController());
                own = pager ? std::dynamic_pointer_cast<MyProfileViewController>(
                                  pager->currentProfileViewControllerContainer())
                            : nullptr;
                return own != nullptr;
            },
            sandboxPatience))
            << "the own tile opened no own profile";
        if (!own) return nullptr;
        EXPECT_TRUE(test::runUntil([&] { return own->profileViewController()->extendedProfile() != nullptr; },
                                   sandboxPatience))
            << "the own full profile did not come";
        EXPECT_TRUE(test::runUntil([] { return ui::GestureArena::members().empty(); })) << "a tap is pending";
        settle();
        // A banner slides over the profile's top buttons for a few seconds.
        ui::Button* button = own->profileView()->settingsButton();
        EXPECT_TRUE(test::runUntil([&] { return uncovered(button); }, sandboxPatience))
            << "something stays over the Settings button";
        const QString profileFetch = "GET /v3/profiles/" + world->session()->profileID().value_or(QString());
        const qsizetype fetched = world->urlSession->sent.count(profileFetch);
        test::tap(button);
        std::shared_ptr<SettingsViewController> settings;
        EXPECT_TRUE(test::runUntil(
            [&] {
                settings = std::dynamic_pointer_cast<SettingsViewController>(navigation->topViewController());
                return settings != nullptr;
            },
            sandboxPatience));
        if (!settings) return nullptr;
        EXPECT_TRUE(test::runUntil([&] { return world->urlSession->sent.count(profileFetch) > fetched; },
                                   sandboxPatience));
        world->settle();
        settle();
        return settings;
    }
    void showRow(SettingsViewController& settings, ui::TableViewCell* cell) {
        ui::TableView* table = settings.tableView();
        for (int section = 0; section < table->numberOfSections(); ++section) {
            for (int row = 0; row < table->numberOfRowsInSection(section); ++row) {
                table->scrollToRow({section, row}, ui::CollectionView::ScrollPosition::CenteredVertically,
                                   false);
                window->layoutIfNeeded();
                if (table->cellForRowAtIndexPath({section, row}) == cell) return;
            }
        }
        ADD_FAILURE() << "no row shows that cell";
    }
    void chooseInSheet(SettingsViewController& settings, ui::TableViewCell* row, const QString& action) {
        showRow(settings, row);
        test::tap(row, QPointF(40, row->frame().height() / 2));
        settle();
        ASSERT_TRUE(alert());
        test::tap(test::findView(alert()->view(), action));
        settle();
    }
    void logOut(SettingsViewController& settings) {
        showRow(settings, settings.logoutCell());
        test::tap(settings.logoutButton());
        settle();
        ASSERT_EQ(navigation->viewControllers().size(), 1u);
        ASSERT_TRUE(std::dynamic_pointer_cast<LoginViewController>(navigation->topViewController()));
    }
    // Whether a tap there reaches the control, and nothing over it.
    bool uncovered(ui::View* control) const {
        const QPoint at = control->mapTo(window.get(), control->rect().center());
        QWidget* hit = window->childAt(at);
        return hit && (hit == control || control->isAncestorOf(hit));
    }
    // Whether a row of the own profile's attributes shows a value ending so.
    bool ownProfileShowsAValueEndingWith(const QString& ending) const {
        const auto pager =
            std::dynamic_pointer_cast<ProfilePageViewController>(navigation->topViewController());
        const auto own = pager ? pager->currentProfileViewControllerContainer() : nullptr;
        if (!own) return false;
        for (ui::View* row : own->profileViewController()->profileView()->attributesContainer()->subviews()) {
            const auto* attribute = qobject_cast<ProfileAttributeView*>(row);
            if (attribute && attribute->value().endsWith(ending)) return true;
        }
        return false;
    }
    QString bannerText() const {
        return root->statusMessageLabel() ? root->statusMessageLabel()->text() : QString();
    }
};

TEST_F(SettingsEndToEndTest, SettingsSignOutAnotherMemberAndTheServicesNotices) {
    admin("POST", "/admin/broadcasts", QJsonObject{{"title", "Maintenance"}, {"body", "Tonight at ten."}});
    signInThroughTheWindow();
    const QString demo = world->session()->profileID().value_or(QString());
    dismissAnnouncement("Maintenance");

    // A new photo, which the admin interface approves once the member is away.
    QImage photo = sandbox::PhotoPainter::snapshot(5, {640, 480});
    const Promise<QString> uploaded =
        world->injector.get<UploadImageService>()->uploadProfileImage(photo, QRectF(100, 100, 300, 300));
    ASSERT_TRUE(test::waitFor(uploaded, sandboxPatience));
    ASSERT_TRUE(uploaded.isFulfilled());

    // The distance switch is saved on the service, and read back from it by the next settings screen.
    auto settings = openSettings();
    ASSERT_TRUE(settings);
    const bool shown = settings->showDistanceSwitch()->isOn();
    EXPECT_EQ(shown, member(demo).showDistance);
    test::tap(settings->showDistanceSwitch());
    ASSERT_TRUE(test::runUntil([&] { return settings->showDistanceSwitch()->isEnabled(); }, sandboxPatience));
    EXPECT_EQ(member(demo).showDistance, !shown);
    test::saveScreenshot(window.get(), "sandbox-settings");
    chooseInSheet(*settings, settings->unitSystemCell(), "Metric");
    EXPECT_EQ(world->injector.get<LocalPreferences>()->unitSystem(), 1u);
    // Back on the own profile, the height reads in centimetres.
    navigation->popViewControllerAnimated(false);
    settle();
    EXPECT_TRUE(ownProfileShowsAValueEndingWith(" cm"));
    settings = openSettings();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->showDistanceSwitch()->isOn(), !shown);
    EXPECT_EQ(settings->unitSystemLabel()->text(), "Metric");

    // Unblocking everyone brings a blocked member back into the grid: one who signs in with the
    // seeded password (the members the sandbox runs do not).
    QString blocked;
    for (const QString& id : nearbyIDs().mid(1)) {
        if (!member(id).isAnswering && blocked.isEmpty()) blocked = id;
    }
    ASSERT_FALSE(blocked.isEmpty());
    const Promise<void> block = world->injector.get<BlockedUserManager>()->blockUserWithProfileID(blocked);
    ASSERT_TRUE(test::waitFor(block, sandboxPatience));
    ASSERT_TRUE(member(demo).blocks.contains(blocked));
    chooseInSheet(*settings, settings->unblockAllCell(), "Unblock All");
    ASSERT_TRUE(test::runUntil([&] { return bannerText() == "Unblock successful!"; }, sandboxPatience));
    EXPECT_TRUE(member(demo).blocks.isEmpty());
    navigation->popToRootViewControllerAnimated(false);
    settle();
    // The grid takes the news on the application's notification centre, which this world keeps
    // apart from the blocked-user manager's; a pull to refresh shows the member again.
    // The first page may bring the next one at once, so the refresh's answer is waited for alone.
    nearby->refreshWithAnimation();
    ASSERT_TRUE(test::runUntil([&] { return nearby->currentPageNumber() >= 1; }, sandboxPatience));
    settle();
    EXPECT_TRUE(nearbyIDs().contains(blocked));

    // Online Now for this member only; then out, and in as the member that was blocked.
    nearby->setCascadeFilter(std::make_shared<CascadeFilter>(true, false, false));
    settings = openSettings();
    ASSERT_TRUE(settings);
    logOut(*settings);
    ASSERT_EQ(admin("POST", "/admin/photos/" + *uploaded.value() + "/approve").first, 200);
    signInOnTheSignInScreen(sandbox::WorldSeed::emailForProfileID(blocked));
    ASSERT_TRUE(test::runUntil([&] { return nearby->cascadeDataSource()->currentNearbyUser() != nullptr; },
                               sandboxPatience));
    EXPECT_EQ(nearby->cascadeDataSource()->currentNearbyUser()->profileID(), blocked);
    EXPECT_EQ(nearbyIDs().value(0), blocked);
    EXPECT_FALSE(nearby->filtersView()->filterByOnlineNow());
    const auto favorites = world->injector.get<FavoritesManager>();
    ASSERT_TRUE(favorites);
    for (const QString& id : member(demo).favorites)
        EXPECT_EQ(favorites->isFavorite(id), member(blocked).favorites.contains(id)) << id.toStdString();
    // The seen announcement was the first member's, in a store that went with the sign-out.
    dismissAnnouncement("Maintenance");
    settings = openSettings();
    ASSERT_TRUE(settings);
    logOut(*settings);

    // Back as the first member: the approval shows with the photo as the grid loads, and the own tile
    // takes the new photo.
    signInOnTheSignInScreen(sandbox::WorldSeed::demoEmail);
    ASSERT_TRUE(test::runUntil(
        [&] {
            return bannerText() == "Your profile photo has been approved!" &&
                   !root->statusMessageImage()->image().isNull();
        },
        sandboxPatience));
    ASSERT_TRUE(test::runUntil(
        [&] {
            const auto own = nearby->cascadeDataSource()->currentNearbyUser();
            return own && own->mediaHash() == *uploaded.value();
        },
        sandboxPatience));
    settle();
    test::saveScreenshot(window.get(), "sandbox-approval-banner");
    dismissAnnouncement("Maintenance");

    // Deleting the profile ends on the sign-in screen; the account signs in no more.
    settings = openSettings();
    ASSERT_TRUE(settings);
    showRow(*settings, settings->deleteProfileCell());
    test::tap(settings->deleteProfileCell(), QPointF(40, 25));
    settle();
    ASSERT_TRUE(alert());
    test::tap(test::findView(alert()->view(), "Delete Profile"));
    ASSERT_TRUE(test::runUntil(
        [&] {
            return std::dynamic_pointer_cast<LoginViewController>(navigation->topViewController()) != nullptr;
        },
        sandboxPatience));
    EXPECT_FALSE(world->session()->isSessionActive());
    const Promise<SessionInfo> refused = world->signIn(sandbox::WorldSeed::demoEmail);
    ASSERT_TRUE(test::waitFor(refused, sandboxPatience));
    EXPECT_TRUE(refused.isRejected());
}

// The member refused the phone's position before.
class DeniedGridsEndToEndTest : public GridsEndToEndTest {
protected:
    void launch() override {
        locationAuthorization = 2;
        world->injector.get<UserDefaults>()->removeObjectForKey(
            QStringLiteral("TovrinLocationAuthorizationStatus"));
        GridsEndToEndTest::launch();
    }
};

TEST_F(DeniedGridsEndToEndTest, TheOwnTileStandsAloneUnderTheNotice) {
    const auto router = showWindow();
    ASSERT_TRUE(test::waitFor(world->signIn(sandbox::WorldSeed::demoEmail), sandboxPatience));
    router->showCascadeScreen();
    settle();
    nearby = std::dynamic_pointer_cast<CascadeViewController>(mainScreen()->currentViewController());
    ASSERT_TRUE(nearby);
    ASSERT_TRUE(test::runUntil(
        [&] {
            const auto own = nearby->cascadeDataSource()->currentNearbyUser();
            return own && !own->displayName().isEmpty() && root->statusMessageLabel() &&
                   root->statusMessageLabel()->text().startsWith("LOCATION PERMISSION DENIED\n");
        },
        sandboxPatience));
    settle();
    EXPECT_EQ(nearbyIDs(), QStringList{world->session()->profileID().value_or(QString())});
    ASSERT_TRUE(photosShown());
    test::saveScreenshot(window.get(), "grid-location-denied");
}

}  // namespace
}  // namespace tovrin
