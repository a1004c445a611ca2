#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>
#include <set>

#include "Cascade/Screens/BaseCascadeCollectionViewCell.h"
#include "Cascade/Screens/CascadeViewController.h"
#include "Cascade/Screens/FavoritesViewController.h"
#include "Cascade/Screens/GridTestWorld.h"
#include "Categories/UI/NavigationController+Styles.h"
#include "Inbox/Screens/InboxContainerViewController.h"
#include "Navigation/RootContainerViewController.h"
#include "Navigation/RootTabBarViewController.h"
#include "Navigation/Router.h"
#include "Profile/Screens/MyProfileViewController.h"
#include "Profile/Screens/OtherProfileViewController.h"
#include "Profile/Screens/ProfilePageViewController.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/scrolling/CollectionView.h"
#include "platform/ui/scrolling/CollectionViewFlowLayout.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Window.h"

namespace tovrin {
namespace {

using test::GridTestWorld;
using test::numbered;
using test::page;
using test::ScriptedResponse;

// The main screen as the application's container builds it: the router's rows over the real grids.
class MainScreenTest : public testing::Test {
protected:
    MainScreenTest() {
        grids.world.route(grids.nearbyRequest(), [](const test::RecordedRequest& request) {
            const bool favorites =
                request.queryItems().contains(qMakePair(QString("favorite"), QString("true")));
            return page(numbered(favorites ? "f" : "m", 3));
        });
        // What the router needs of the root container and the outside services; the main screen is
        // the container's own.
        grids.world.injector.bindInstance<AdController>(doubles.adController);
        grids.world.injector.bindInstance<outside::MarketingAnalytics>(doubles.marketer);
        doubles.interstitials.bind(grids.world.injector, InjectorKeyBlockInterstitial);
        router = grids.world.injector.get<Router>();
        router->setupWithNavigationController(navigation);
        grids.show(navigation);
    }
    // The router outlives the test in the container: it lets go of the member's screens, and with
    // them of the member's store.
    ~MainScreenTest() override {
        navigation->setViewControllers({}, false);
        grids.settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::shared_ptr<RootTabBarViewController> mainScreen() const {
        return std::dynamic_pointer_cast<RootTabBarViewController>(navigation->topViewController());
    }

    GridTestWorld grids;
    test::RouterTestDoubles doubles;
    std::shared_ptr<ui::NavigationController> navigation = tvr_accountNavigationController();
    std::shared_ptr<Router> router;
};

TEST_F(MainScreenTest, ASignedInLaunchAndTheCascadeRouteShowTheMainScreenOnTheNearbyGrid) {
    struct Case {
        const char* name;
        std::function<void(Router&)> route;
    };
    const std::vector<Case> cases{
        {"signed-in launch", [](Router& router) { router.showInitialScreen(); }},
        {"cascade route", [](Router& router) { router.showCascadeScreen(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.route(*router);
        grids.settle();
        const auto tabs = mainScreen();
        ASSERT_TRUE(tabs);
        EXPECT_EQ(navigation->viewControllers().size(), 1u);
        EXPECT_TRUE(navigation->isNavigationBarHidden());
        const auto nearby = std::dynamic_pointer_cast<CascadeViewController>(tabs->currentViewController());
        ASSERT_TRUE(nearby);
        const auto favorites =
            std::dynamic_pointer_cast<FavoritesViewController>(tabs->favoritesViewController());
        ASSERT_TRUE(favorites);
        // The inbox is there too, behind its button.
        EXPECT_TRUE(
            std::dynamic_pointer_cast<InboxContainerViewController>(tabs->inboxContainerViewController()));
        EXPECT_FALSE(tabs->inboxButton()->isHidden());
        EXPECT_FALSE(tabs->favoritesButton()->isHidden());
        // The main screen hears the nearby grid's bar only.
        EXPECT_EQ(nearby->delegate(), tabs);
        EXPECT_FALSE(favorites->delegate());
        EXPECT_EQ(tabs->tovrinTabBarAccessoryView(), nearby->filtersView());
        ASSERT_TRUE(test::runUntil([&] { return nearby->cascadeDataSource()->nearbyUsers().size() == 4; }));
    }
}

TEST_F(MainScreenTest, TheFavouritesTabShowsItsGridWithItsOwnBar) {
    router->showInitialScreen();
    grids.settle();
    const auto tabs = mainScreen();
    ASSERT_TRUE(tabs);
    tabs->didTapFavoriteButton();
    grids.settle();
    const auto favorites = std::dynamic_pointer_cast<FavoritesViewController>(tabs->currentViewController());
    ASSERT_TRUE(favorites);
    EXPECT_EQ(tabs->tovrinTabBarAccessoryView(), favorites->filtersView());
    ASSERT_TRUE(
        test::runUntil([&] { return favorites->favoritesCascadeDataSource()->nearbyUsers().size() == 3; }));
    EXPECT_EQ(favorites->favoritesCascadeDataSource()->nearbyUsers().front()->profileID(), "f0");
    // Its bar opens without telling the main screen, whose bar stays as it was.
    favorites->expandFiltersView();
    grids.settle();
    EXPECT_EQ(favorites->filtersView()->state(), FiltersView::ExpandedState);
}

// What a grid's tiles show where they stand: the member's name of each visible tile by its place in
// the grid, once the tile lies in the shown window at the place the grid's layout gives it, its name
// laid out inside it; "misplaced" otherwise.
QStringList tilesInPlace(BaseCascadeViewController& grid) {
    QStringList shown;
    ui::CollectionView* tiles = grid.collectionView();
    auto paths = tiles->indexPathsForVisibleItems();
    std::sort(paths.begin(), paths.end());
    for (const ui::IndexPath& path : paths) {
        auto* tile = qobject_cast<BaseCascadeCollectionViewCell*>(tiles->cellForItemAtIndexPath(path));
        const auto place = grid.collectionViewLayout()->layoutAttributesForItem(path);
        ui::Label* name = tile ? tile->displayNameLabel() : nullptr;
        const bool inPlace = tile && place && tile->isVisible() && tile->frame() == place->frame && name &&
                             name->isVisible() && !name->frame().isEmpty() &&
                             tile->bounds().contains(name->frame());
        shown << (inPlace ? name->text() : QStringLiteral("misplaced"));
    }
    return shown;
}

// The tabs tapped round twice: each grid, shown again, stands in the window as it was left, every
// tile of its first page laid out in its place with its member's name, over its own filter bar, and
// the inbox comes and goes without touching either.
TEST_F(MainScreenTest, AGridShownAgainAfterTheOtherTabsHasItsTilesInPlace) {
    router->showInitialScreen();
    grids.settle();
    const auto tabs = mainScreen();
    ASSERT_TRUE(tabs);
    const auto nearby = std::dynamic_pointer_cast<CascadeViewController>(tabs->cascadeViewController());
    const auto favorites =
        std::dynamic_pointer_cast<FavoritesViewController>(tabs->favoritesViewController());
    ASSERT_TRUE(nearby && favorites);
    ASSERT_TRUE(test::runUntil([&] { return nearby->cascadeDataSource()->nearbyUsers().size() == 4; }));
    // The own tile's name comes with the member's own record, which a busy machine may answer later.
    ASSERT_TRUE(test::runUntil([&] {
        grids.settle();
        return tilesInPlace(*nearby).value(0) == QStringLiteral("Me");
    }));
    const QStringList nearbyTiles = tilesInPlace(*nearby);
    ASSERT_EQ(nearbyTiles.size(), 4);
    EXPECT_FALSE(nearbyTiles.contains("misplaced"));
    EXPECT_EQ(nearbyTiles.mid(1), (QStringList{"Member m0", "Member m1", "Member m2"}));
    tabs->didTapFavoriteButton();
    ASSERT_TRUE(
        test::runUntil([&] { return favorites->favoritesCascadeDataSource()->nearbyUsers().size() == 3; }));
    grids.settle();
    const QStringList favoriteTiles{"Member f0", "Member f1", "Member f2"};
    EXPECT_EQ(tilesInPlace(*favorites), favoriteTiles);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        tabs->didTapInboxButton();
        grids.settle();
        EXPECT_TRUE(tabs->inboxContainerViewController()->view()->isVisible());
        EXPECT_FALSE(nearby->view()->isVisible() || favorites->view()->isVisible());
        tabs->didTapCascadeButton();
        grids.settle();
        EXPECT_EQ(tabs->currentViewController(), nearby);
        EXPECT_EQ(tilesInPlace(*nearby), nearbyTiles);
        EXPECT_EQ(tabs->bottomBarView()->accessoryView(), nearby->filtersView().get());
        tabs->didTapFavoriteButton();
        grids.settle();
        EXPECT_EQ(tabs->currentViewController(), favorites);
        EXPECT_EQ(tilesInPlace(*favorites), favoriteTiles);
        EXPECT_EQ(tabs->bottomBarView()->accessoryView(), favorites->filtersView().get());
        EXPECT_FALSE(nearby->view()->isVisible());
    }
}

// The widths every grid tile was given, as Qt resized it, by the grid it lies in.
class TileWidths : public QObject {
public:
    TileWidths() { qApp->installEventFilter(this); }
    ~TileWidths() override { qApp->removeEventFilter(this); }
    std::set<int> of(const ui::CollectionView* grid) const {
        std::set<int> widths;
        for (const auto& [tiles, width] : seen)
            if (tiles == grid) widths.insert(width);
        return widths;
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Resize && qobject_cast<BaseCascadeCollectionViewCell*>(object)) {
            const QSize size = static_cast<QResizeEvent*>(event)->size();
            if (!size.isEmpty()) seen.emplace_back(object->parent(), size.width());
        }
        return false;
    }

private:
    std::vector<std::pair<QPointer<QObject>, int>> seen;
};

// The member's grid data outlives a main screen, so the grids of the next one (the grid's route, a
// sign-in) hold their members before they first lay out: their first tiles are made at their side,
// none laid out and drawn at another size first.
TEST_F(MainScreenTest, TheGridsOfANewMainScreenMakeTheirFirstTilesAtTheirSide) {
    router->showInitialScreen();
    grids.settle();
    auto tabs = mainScreen();
    ASSERT_TRUE(tabs);
    ASSERT_TRUE(test::runUntil([&] {
        return std::static_pointer_cast<CascadeViewController>(tabs->cascadeViewController())
                   ->cascadeDataSource()
                   ->nearbyUsers()
                   .size() == 4;
    }));
    tabs->didTapFavoriteButton();
    ASSERT_TRUE(test::runUntil([&] {
        return std::static_pointer_cast<FavoritesViewController>(tabs->favoritesViewController())
                   ->favoritesCascadeDataSource()
                   ->nearbyUsers()
                   .size() == 3;
    }));
    grids.settle();

    TileWidths tiles;
    router->showCascadeScreen();
    grids.settle();
    tabs = mainScreen();
    ASSERT_TRUE(tabs);
    tabs->didTapFavoriteButton();
    grids.settle();
    const auto nearby = std::static_pointer_cast<CascadeViewController>(tabs->cascadeViewController());
    const auto favorites = std::static_pointer_cast<FavoritesViewController>(tabs->favoritesViewController());
    EXPECT_EQ(tilesInPlace(*favorites).size(), 3);
    // Whole pixels at the screen's scale: one width for every tile of a grid.
    const int nearbySide = int(nearby->collectionViewLayout()->itemSize().width());
    const int favoritesSide = int(favorites->collectionViewLayout()->itemSize().width());
    EXPECT_EQ(nearbySide, 123);
    EXPECT_EQ(favoritesSide, 186);
    EXPECT_EQ(tiles.of(nearby->collectionView()), std::set<int>{nearbySide});
    EXPECT_EQ(tiles.of(favorites->collectionView()), std::set<int>{favoritesSide});
}

TEST_F(MainScreenTest, TheNearbyGridExpiringWhileTheFavouritesTabShowsRefreshesWhenShownAgain) {
    router->showInitialScreen();
    grids.settle();
    const auto tabs = mainScreen();
    ASSERT_TRUE(tabs);
    const auto nearby = std::dynamic_pointer_cast<CascadeViewController>(tabs->currentViewController());
    ASSERT_TRUE(
        test::runUntil([&] { return nearby->currentPageNumber() == 1 && !nearby->suppressLoadNextPage(); }));
    tabs->didTapFavoriteButton();
    grids.settle();
    const auto before = grids.pageRequests().size();
    const auto isNearby = [](const test::RecordedRequest& request) {
        return !request.queryItems().contains(qMakePair(QString("favorite"), QString("true")));
    };
    const auto nearbyRequests = [&] {
        const auto all = grids.pageRequests();
        return std::count_if(all.begin(), all.end(), isNearby);
    };
    ASSERT_TRUE(test::runUntil([&] { return grids.pageRequests().size() > before; }));
    const auto nearbyBefore = nearbyRequests();
    nearby->expirationNotifier()->didExpire();
    grids.world.settle();
    grids.settle();
    EXPECT_EQ(nearbyRequests(), nearbyBefore);
    tabs->didTapCascadeButton();
    ASSERT_TRUE(test::runUntil([&] { return nearbyRequests() == nearbyBefore + 1; }));
}

// A tile's tap opens its member's profile in the pager, which pages through this grid; the own tile
// opens the own profile. The profile's events carry the member's place in the grid.
TEST_F(MainScreenTest, ATilesTapOpensItsProfileOverTheGridAndCruiseModePagesThroughIt) {
    test::RecordingAnalytics analytics({ATTRIBUTE_referring_screen, ATTRIBUTE_position_in_cascade,
                                        ATTRIBUTE_current_cascade_size, ATTRIBUTE_target_profile_id});
    router->showInitialScreen();
    grids.settle();
    const auto nearby =
        std::dynamic_pointer_cast<CascadeViewController>(mainScreen()->currentViewController());
    ASSERT_TRUE(nearby);
    ASSERT_TRUE(test::runUntil([&] { return nearby->cascadeDataSource()->nearbyUsers().size() == 4; }));
    grids.settle();
    const auto tile = [&](int item) {
        nearby->collectionView()->layoutIfNeeded();
        return nearby->collectionView()->cellForItemAtIndexPath(ui::IndexPath{0, item});
    };
    const auto pager = [&] {
        return std::dynamic_pointer_cast<ProfilePageViewController>(navigation->topViewController());
    };
    analytics.names.clear();
    analytics.attributes.clear();

    ASSERT_TRUE(tile(2));
    test::tap(tile(2));
    ASSERT_TRUE(test::runUntil([&] { return pager() != nullptr; }));
    grids.settle();
    const auto other = std::dynamic_pointer_cast<OtherProfileViewController>(
        pager()->currentProfileViewControllerContainer());
    ASSERT_TRUE(other);
    EXPECT_EQ(other->nearbyUser()->profileID(), "m1");
    EXPECT_EQ(pager()->cascadeDataSource(), nearby->cascadeDataSource());
    ASSERT_EQ(analytics.names, QStringList{EVENT_profile_viewed});
    EXPECT_EQ(analytics.attributes[0].value(ATTRIBUTE_referring_screen), "Cascade");
    EXPECT_EQ(analytics.attributes[0].value(ATTRIBUTE_position_in_cascade).toInt(), 2);
    EXPECT_EQ(analytics.attributes[0].value(ATTRIBUTE_current_cascade_size).toInt(), 4);

    // Cruise mode, then one member on: its place in the grid.
    pager()->toggleCruiseMode();
    grids.settle();
    test::drag(pager()->view(), QPointF(187, 560), QPointF(187, 140));
    grids.settle();
    EXPECT_EQ(pager()->currentProfileViewControllerContainer()->nearbyUser()->profileID(), "m2");
    ASSERT_EQ(analytics.names.size(), 2);
    EXPECT_EQ(analytics.attributes[1].value(ATTRIBUTE_referring_screen), "Profile");
    EXPECT_EQ(analytics.attributes[1].value(ATTRIBUTE_position_in_cascade).toInt(), 3);

    navigation->popViewControllerAnimated(false);
    grids.settle();
    analytics.names.clear();
    test::tap(tile(0));
    ASSERT_TRUE(test::runUntil([&] { return pager() != nullptr; }));
    grids.settle();
    EXPECT_TRUE(
        std::dynamic_pointer_cast<MyProfileViewController>(pager()->currentProfileViewControllerContainer()));
    EXPECT_EQ(analytics.names, QStringList{EVENT_profile_own_viewed});
}

struct Phone {
    const char* name;
    int width;
    int height;
};

// The application's window over the main screen with the service's advertisements on: the root
// container holds the account navigation, the router applies the service's rules to it. The rules
// (in the bootstrap answer) and the first page wait for the test, which lets each in its turn.
class MainScreenWithAdsTest : public testing::TestWithParam<Phone> {
protected:
    MainScreenWithAdsTest() {
        QJsonObject bootstrap = QJsonDocument::fromJson(grids.world.bootstrapAnswer()).object();
        QJsonObject configuration = bootstrap["configuration"].toObject();
        configuration["app"] = QJsonObject{{"maxCascadePages", 5}, {"adsEnabled", true}};
        bootstrap["configuration"] = configuration;
        const QByteArray rules = QJsonDocument(bootstrap).toJson(QJsonDocument::Compact);
        grids.world.route("GET /v3/bootstrap", [this, rules](const test::RecordedRequest&) {
            held.push_back(Held::Rules);
            return ScriptedResponse::held(ScriptedResponse::json(200, rules));
        });
        grids.world.route(grids.nearbyRequest(), [this](const test::RecordedRequest&) {
            held.push_back(Held::Page);
            return ScriptedResponse::held(page(numbered("m", 3)));
        });
        grids.world.injector.bindInstance<ui::BannerAdView>(InjectorKeyAdView, banner);
        grids.world.injector.bindInstance<outside::MarketingAnalytics>(doubles.marketer);
        doubles.interstitials.bind(grids.world.injector, InjectorKeyBlockInterstitial);
        root = grids.world.injector.get<RootContainerViewController>();
        grids.world.injector.bindInstance<AdController>(root);
        router = grids.world.injector.get<Router>();
        router->setupWithNavigationController(navigation);
        root->setRootViewController(navigation);
        grids.show(root);
    }
    ~MainScreenWithAdsTest() override {
        grids.world.server.releaseHeldResponses();
        navigation->setViewControllers({}, false);
        grids.settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    enum class Held { Rules, Page };
    // Answers the held requests of that kind, the others kept.
    void release(Held kind) {
        for (qsizetype index = qsizetype(held.size()) - 1; index >= 0; --index) {
            if (held[size_t(index)] != kind) continue;
            grids.world.server.releaseHeldResponse(index);
            held.erase(held.begin() + index);
        }
    }
    bool holds(Held kind) const { return std::find(held.begin(), held.end(), kind) != held.end(); }

    test::PhoneOfSize phone{QSizeF(GetParam().width, GetParam().height)};
    GridTestWorld grids;
    test::RouterTestDoubles doubles;
    std::shared_ptr<test::RecordingBannerAdView> banner = ui::sharedWidget(new test::RecordingBannerAdView());
    std::vector<Held> held;
    std::shared_ptr<RootContainerViewController> root;
    std::shared_ptr<ui::NavigationController> navigation = tvr_accountNavigationController();
    std::shared_ptr<Router> router;
};

// The banner comes while the first page loads under the spinner (the rules answer first, as they
// usually do): once the page is in, its first row and the own tile stand right under the status
// bar, and the grid rests there, as it does without the banner.
TEST_P(MainScreenWithAdsTest, TheFirstRowStandsUnderTheStatusBarOnceTheBannerCameDuringTheFirstPage) {
    router->showInitialScreen();
    grids.settle();
    const auto tabs = std::dynamic_pointer_cast<RootTabBarViewController>(navigation->topViewController());
    ASSERT_TRUE(tabs);
    const auto nearby = std::dynamic_pointer_cast<CascadeViewController>(tabs->currentViewController());
    ASSERT_TRUE(nearby);
    ASSERT_TRUE(
        test::runUntil([&] { return nearby->refreshControl()->isRefreshing() && holds(Held::Rules); }));
    release(Held::Rules);
    ASSERT_TRUE(test::runUntil([&] { return root->verticalDeltaWhenBannerAdHides() == -50; }));
    grids.settle();
    ASSERT_TRUE(test::runUntil([&] { return holds(Held::Page); }));
    release(Held::Page);
    ASSERT_TRUE(test::runUntil([&] {
        return nearby->cascadeDataSource()->nearbyUsers().size() == 4 &&
               !nearby->refreshControl()->isRefreshing();
    }));
    grids.settle();

    ui::CollectionView* tiles = nearby->collectionView();
    EXPECT_EQ(tiles->contentInset().top, ui::Window::StatusBarHeight);
    EXPECT_EQ(tiles->contentOffset().y(), -ui::Window::StatusBarHeight);
    ui::View* own = tiles->cellForItemAtIndexPath(ui::IndexPath{0, 0});
    ASSERT_TRUE(own);
    EXPECT_EQ(own->convertPoint(QPointF(0, 0), nullptr).y(), ui::Window::StatusBarHeight);
    // Scrolled to its top, it stays there.
    tiles->scrollToTop();
    grids.settle();
    EXPECT_EQ(own->convertPoint(QPointF(0, 0), nullptr).y(), ui::Window::StatusBarHeight);
    EXPECT_EQ(banner->frame().bottom(), GetParam().height);
    test::saveScreenshot(grids.window.get(), QStringLiteral("grid-with-banner-") + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Phones, MainScreenWithAdsTest,
                         testing::Values(Phone{"320", 320, 568}, Phone{"375", 375, 667},
                                         Phone{"414", 414, 736}),
                         [](const auto& info) { return std::string("width") + info.param.name; });

}  // namespace
}  // namespace tovrin
