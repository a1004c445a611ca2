// The grids as a member meets them: signed in on the sign-in screen, then the nearby grid, its filter
// bar and the favourites tab, driven through the window against the sandbox with small pages.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include "Authentication/Screens/LoginViewController.h"
#include "Cascade/Filter/Filter.h"
#include "Cascade/Filter/Screens/EditMyTypeViewController.h"
#include "Cascade/Screens/CascadeDataSource.h"
#include "Cascade/Screens/CascadeViewController.h"
#include "Cascade/Screens/FavoritesCascadeDataSource.h"
#include "Cascade/Screens/FavoritesViewController.h"
#include "Cascade/Screens/NearbyUserCollectionViewCell.h"
#include "Categories/UI/NavigationController+Styles.h"
#include "Chat/ChatCenter.h"
#include "Navigation/RootContainerViewController.h"
#include "Navigation/RootTabBarViewController.h"
#include "Navigation/Router.h"
#include "fixtures/navigation/NavigationTestDoubles.h"
#include "platform/foundation/Bundle.h"
#include "platform/system/SystemLocationManager.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/views/Window.h"
#include "sandbox/SandboxTestSupport.h"
#include "sandbox/WindowSandboxTest.h"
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
                   root->statusMessageLabel()->text() == "LOCATION PERMISSION DENIED";
        },
        sandboxPatience));
    settle();
    EXPECT_EQ(nearbyIDs(), QStringList{world->session()->profileID().value_or(QString())});
    ASSERT_TRUE(photosShown());
    test::saveScreenshot(window.get(), "grid-location-denied");
}

}  // namespace
}  // namespace tovrin
