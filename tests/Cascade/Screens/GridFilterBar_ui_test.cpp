/*
 * UI tests for the nearby and favourites grid screens, run inside a GridTestWorld that answers
 * page requests with scripted responses and records requests, sound and analytics. The fixture
 * shows the nearby grid with a recording delegate attached, puts its filter bar in the window and
 * waits for the first page to settle. Each test then drives bar actions, editors, refreshes or
 * notifications. It checks the delegate log, the bar state, the dimming cover, the query of the
 * last page request, the analytics names and the saved filter switches. A derived fixture does the
 * same for the favourites screen.
 */
#include <gtest/gtest.h>

#include "Cascade/FavoritesManager.h"
#include "Cascade/FavoritesService.h"
#include "Cascade/Filter/CascadeFilter.h"
#include "Cascade/Filter/Filter.h"
#include "Cascade/Filter/Screens/EditMyTypeViewController.h"
#include "Cascade/NearbyUserManager.h"
#include "Cascade/Screens/CascadeDataSource.h"
#include "Cascade/Screens/CascadeViewController.h"
#include "Cascade/Screens/CascadeViewControllerDelegate.h"
#include "Cascade/Screens/FavoritesViewController.h"
#include "Cascade/Screens/GridTestWorld.h"
#include "InjectorKeys.h"
#include "Preferences/LocalPreferences.h"
#include "platform/system/Screen.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/scrolling/CollectionViewFlowLayout.h"

namespace tovrin {
namespace {

using test::GridTestWorld;
using test::numbered;
using test::page;
using test::RecordedRequest;
using test::RecordingAnalytics;
using test::ScriptedResponse;

// Appends one word per delegate callback in call order; tests clear the log before an action and
// compare the whole list afterwards.
class RecordingHost : public CascadeViewControllerDelegate {
public:
    void cascadeViewControllerWillExpandFilterView(BaseCascadeViewController*) override { log << "expand"; }
    void cascadeViewControllerWillCollapseFilterView(BaseCascadeViewController*) override {
        log << "collapse";
    }
    QStringList log;
};

// A lookup that knows the profile a profile screen would supply.
class TargetLookup : public AnalyticsLookup {
public:
    // Answers only the target-profile key; every other key gets an empty AnalyticsValue, so the
    // grid finds no target for it.
    explicit TargetLookup(AnalyticsValue target) : target_(std::move(target)) {}
    AnalyticsValue contextObjectForKey(const QString& key) override {
        return key == ATTRIBUTE_target_profile_id ? target_ : AnalyticsValue();
    }

private:
    AnalyticsValue target_;
};

// Builds a Filter whose options are all off except the second argument. With a minimum, that
// option is enabled with that minimum and no maximum; with nullopt the filter restricts nothing.
// For example, ageFilter(25) later shows up as ageMinimum=25 in the page query.
Filter ageFilter(std::optional<qint64> minimum) {
    const MinMaxFilterOption off(false, std::nullopt, std::nullopt);
    return Filter(ToggleFilterOption(false), minimum ? MinMaxFilterOption(true, minimum, std::nullopt) : off,
                  off, off, OptionsFilterOption(false, {}), OptionsFilterOption(false, {}),
                  OptionsFilterOption(false, {}), OptionsFilterOption(false, {}),
                  OptionsFilterOption(false, {}));
}

class GridFilterBarTest : public testing::Test {
protected:
    // Every nearby page request is answered with a three-member page unless a test routes the
    // request again before showing the grid.
    GridFilterBarTest() { grids.world.route(grids.nearbyRequest(), page(numbered("m", 3))); }

    // The delegate is set before the grid is shown, so the collapses made while it appears land in
    // the log; the first test expects two of them.
    std::shared_ptr<CascadeViewController> showNearby() {
        nearby = grids.makeGrid<CascadeViewController>();
        nearby->setDelegate(host);
        grids.show(nearby);
        bar = nearby->filtersViewMadeIfNeeded();
        grids.window->addSubview(bar.get());
        answerArrives();
        return nearby;
    }
    // ASSERT_TRUE in a void helper only returns from the helper, so a timeout here fails the test
    // without stopping it. The wait ends once a page request exists and loading is no longer
    // suppressed.
    void answerArrives() {
        ASSERT_TRUE(test::runUntil(
            [&] { return !grids.pageRequests().isEmpty() && !nearby->suppressLoadNextPage(); }));
        grids.settle();
    }
    // The caller passes the request count taken before its action, so the wait is for that
    // action's request rather than an earlier one. Loading must also be unsuppressed before
    // settling.
    void refreshArrives(qsizetype before) {
        ASSERT_TRUE(grids.waitForPages(before + 1));
        ASSERT_TRUE(test::runUntil([&] { return !nearby->suppressLoadNextPage(); }));
        grids.settle();
    }
    // Requires at least one recorded page request.
    QList<QPair<QString, QString>> lastQuery() const { return grids.pageRequests().last().queryItems(); }

    GridTestWorld grids;
    std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
    std::shared_ptr<CascadeViewController> nearby;
    std::shared_ptr<FiltersView> bar;
};

// The steps run in order and each starts from the bar state the previous step left behind, so
// reordering them changes what is expected.
TEST_F(GridFilterBarTest, TheHostIsToldAtEveryCollapseAndExpansionButNeverAtAReturnToNormal) {
    showNearby();
    // Made small, then collapsed again as the grid appeared.
    EXPECT_EQ(host->log, (QStringList{"collapse", "collapse"}));
    EXPECT_EQ(bar->state(), FiltersView::SmallState);
    EXPECT_FALSE(bar->isFilterStatusViewHidden());

    // A null told means no callback is expected; state is compared with bar->state() as a raw
    // number.
    struct Step {
        const char* name;
        std::function<void()> act;
        const char* told;
        unsigned state;
        bool dimmed;
    };
    const std::vector<Step> steps{
        {"collapse while small", [&] { nearby->shrinkFiltersViewAnimated(true); }, "collapse", 1, false},
        {"tap on a small bar", [&] { nearby->filtersViewWasTappedOnTop(*bar); }, "expand", 3, true},
        {"tap on the cover", [&] { test::tap(nearby->dimmingView()); }, "collapse", 1, false},
        {"return to normal", [&] { nearby->unshrinkFiltersView(); }, nullptr, 2, false},
        {"tap on a normal bar", [&] { nearby->filtersViewWasTappedOnTop(*bar); }, "expand", 3, true},
        {"tap on the expanded bar", [&] { nearby->filtersViewWasTappedOnTop(*bar); }, "collapse", 1, false},
        {"reset while small", [&] { bar->resetState(); }, nullptr, 1, false},
        {"expand again", [&] { nearby->expandFiltersView(); }, "expand", 3, true},
        {"reset while expanded", [&] { bar->resetState(); }, "collapse", 1, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        host->log.clear();
        step.act();
        grids.settle();
        EXPECT_EQ(host->log, step.told ? QStringList{step.told} : QStringList{});
        EXPECT_EQ(bar->state(), step.state);
        EXPECT_EQ(nearby->dimmingView() != nullptr, step.dimmed);
        // While dimmed, the cover sits at half alpha over the whole view, and the bar is at least
        // as tall as its height constraint, which exceeds the top bar height. The 1e-9 slack lets
        // equal heights pass the strict comparison. Undimmed, the constraint is exactly the top
        // bar height.
        if (step.dimmed) {
            EXPECT_DOUBLE_EQ(nearby->dimmingView()->alpha(), 0.5);
            EXPECT_EQ(nearby->dimmingView()->frame(), nearby->view()->bounds());
            EXPECT_GT(bar->frame().height(), nearby->filtersViewHeightConstraint()->constant() - 1e-9);
            EXPECT_GT(nearby->filtersViewHeightConstraint()->constant(), bar->topBarHeight());
        } else {
            EXPECT_DOUBLE_EQ(nearby->filtersViewHeightConstraint()->constant(), bar->topBarHeight());
        }
    }
}

// A drag towards the end tells the host at each of its steps; a fling back towards the start returns
// the bar to its normal state without telling anybody.
TEST_F(GridFilterBarTest, ADragTowardsTheEndCollapsesTheBarAndAFlingBackReturnsItUntold) {
    // Thirty members give the grid enough content to scroll, which the contentOffset check below
    // relies on.
    grids.world.route(grids.nearbyRequest(), page(numbered("m", 30)));
    showNearby();
    ui::CollectionView* view = nearby->collectionView();
    // The bar is returned to normal and the log cleared, so only callbacks caused by the drag are
    // counted.
    nearby->unshrinkFiltersView();
    grids.settle();
    host->log.clear();

    // An upward drag of 200 points in six steps must report at least two callbacks, and all of
    // them must be collapses.
    test::drag(view, QPointF(180, 500), QPointF(180, 300), 6);
    grids.settle();
    EXPECT_GT(view->contentOffset().y(), 0);
    EXPECT_GE(host->log.size(), 2);
    EXPECT_EQ(host->log.count("collapse"), host->log.size());
    EXPECT_EQ(bar->state(), FiltersView::SmallState);

    host->log.clear();
    // A downward drag of 250 points in three steps restores the normal state with an empty log.
    test::drag(view, QPointF(180, 200), QPointF(180, 450), 3);
    grids.settle();
    EXPECT_TRUE(host->log.isEmpty());
    EXPECT_EQ(bar->state(), FiltersView::NormalState);
}

TEST_F(GridFilterBarTest, OnlineNowRestartsTheGridWithTheSwitchSavedPlaysTheToneAndPostsItsEventWhenOn) {
    RecordingAnalytics analytics;
    showNearby();
    struct Case {
        bool nowOn;
        QStringList events;
    };
    // The switch state carries over between cases, so the first tap turns it on and the second
    // turns it off again.
    for (const Case& c : {Case{true, {"cascade_filtered_online_only"}}, Case{false, {}}}) {
        SCOPED_TRACE(c.nowOn);
        analytics.names.clear();
        grids.audio->log.clear();
        // Taken before the tap, so refreshArrives waits for the refresh the tap starts.
        const qsizetype before = grids.pageRequests().size();
        nearby->filtersViewOnlineNowButtonWasTapped(*bar);
        refreshArrives(before);
        EXPECT_EQ(bar->filterByOnlineNow(), c.nowOn);
        // Every tap restarts the grid at page 1, plays the refresh sound once, and adds
        // online=true to the query only while the switch is on.
        EXPECT_EQ(GridTestWorld::pageNumberOf(grids.pageRequests().last()), "1");
        EXPECT_EQ(lastQuery().contains(qMakePair(QString("online"), QString("true"))), c.nowOn);
        EXPECT_EQ(grids.audio->log, QStringList{"play Refresh"});
        // The refresh's own event comes first.
        EXPECT_EQ(analytics.names, QStringList{"cascade_page_loaded"} + c.events);
        // The saved cascade filter is read back asynchronously and must match the switch after
        // each tap.
        auto saved = grids.world.injector.get<CascadeFilterManager>()->retrieveCascadeFilter();
        ASSERT_TRUE(test::waitFor(saved));
        EXPECT_EQ((*saved.value())->onlineNow(), c.nowOn);
    }
}

TEST_F(GridFilterBarTest, MyTypeFlipsOnlyWhenTheFilterRestrictsSomethingAndOtherwiseOpensTheEditor) {
    RecordingAnalytics analytics;
    showNearby();
    analytics.names.clear();
    // Nothing saved: the editor opens and the switch stays off.
    nearby->filtersViewMyTypeButtonWasTapped(*bar);
    grids.settle();
    auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(nearby->presentedViewController());
    ASSERT_TRUE(navigation);
    EXPECT_TRUE(std::dynamic_pointer_cast<EditMyTypeViewController>(navigation->topViewController()));
    EXPECT_FALSE(bar->filterByMyType());
    EXPECT_EQ(analytics.names, QStringList{"my_type_filters_viewed"});
    // The editor is dismissed here, so the final presentedViewController check reflects the second
    // tap alone.
    nearby->dismissViewController(false);
    grids.settle();

    // A minimum age makes the filter restrictive, so this tap flips the switch, refreshes with
    // ageMinimum=25 and opens no editor.
    nearby->setFilter(std::make_shared<Filter>(ageFilter(25)));
    analytics.names.clear();
    const qsizetype before = grids.pageRequests().size();
    nearby->filtersViewMyTypeButtonWasTapped(*bar);
    refreshArrives(before);
    EXPECT_TRUE(bar->filterByMyType());
    EXPECT_TRUE(lastQuery().contains(qMakePair(QString("ageMinimum"), QString("25"))));
    EXPECT_EQ(analytics.names, (QStringList{"cascade_page_loaded", "cascade_filtered_my_type"}));
    EXPECT_FALSE(nearby->presentedViewController());
}

TEST_F(GridFilterBarTest, TheGridsAnalyticsValues) {
    showNearby();
    // These flags make the online-only attribute true and the my-type attribute false in the table
    // below.
    nearby->setCascadeFilter(std::make_shared<CascadeFilter>(true, false, false));
    struct Case {
        QString key;
        AnalyticsValue target;
        QJsonValue expected;
    };
    // The own profile "7" sits at position 0. Unknown or missing targets and unrelated keys yield
    // no value, and a size of 4 is one more than the three routed members.
    const std::vector<Case> cases{
        {ATTRIBUTE_position_in_cascade, AnalyticsValue("m1"), QJsonValue(2)},
        {ATTRIBUTE_position_in_cascade, AnalyticsValue("7"), QJsonValue(0)},
        {ATTRIBUTE_position_in_cascade, AnalyticsValue("nobody"), QJsonValue(QJsonValue::Undefined)},
        {ATTRIBUTE_position_in_cascade, AnalyticsValue(), QJsonValue(QJsonValue::Undefined)},
        {ATTRIBUTE_current_cascade_size, AnalyticsValue(), QJsonValue(4)},
        {ATTRIBUTE_online_only_enabled, AnalyticsValue(), QJsonValue(true)},
        {ATTRIBUTE_my_type_filters_enabled, AnalyticsValue(), QJsonValue(false)},
        {"profile_id", AnalyticsValue(), QJsonValue(QJsonValue::Undefined)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        TargetLookup lookup(c.target);
        // The lookup supplies the target profile the grid reads when asked for a position.
        const AnalyticsValue value = nearby->contextObjectForKey(c.key, lookup);
        EXPECT_EQ(value.hasValue(), !c.expected.isUndefined());
        if (value.hasValue()) {
            EXPECT_EQ(value.value(), c.expected);
        }
    }
}

// MARK: - Nearby screen

TEST_F(GridFilterBarTest, APullToRefreshWithNothingSavedPostsThePageLoadedEventWithBothSwitchesOff) {
    // This recorder also keeps the listed attributes of each event, in order, for the comparison
    // at the end.
    RecordingAnalytics analytics({ATTRIBUTE_online_only_enabled, ATTRIBUTE_my_type_filters_enabled});
    showNearby();
    ASSERT_FALSE(nearby->cascadeFilter());
    analytics.names.clear();
    analytics.attributes.clear();
    // A pull to refresh is simulated by firing the control's ValueChanged action. showNearby made
    // exactly one request, hence refreshArrives(1).
    nearby->refreshControl()->sendActionsForControlEvents(ui::Control::ValueChanged);
    refreshArrives(1);
    ASSERT_EQ(analytics.names, QStringList{"cascade_page_loaded"});
    EXPECT_EQ(analytics.attributes[0], (QVariantMap{{ATTRIBUTE_online_only_enabled, false},
                                                    {ATTRIBUTE_my_type_filters_enabled, false}}));
}

TEST_F(GridFilterBarTest, TheFreshOwnProfileWinsOverTheCachedOne) {
    // The cached record is saved before the grid is shown, while the profile route answers with
    // the name "Fresh". The wait then ends only once the fetched profile has replaced the cached
    // one.
    auto cached = std::make_shared<NearbyUser>("7", "Cached", std::nullopt, std::nullopt, std::nullopt,
                                               std::nullopt, false, false);
    grids.world.injector.get<NearbyUserManager>()->saveNearbyUser(cached, false);
    grids.world.route(
        "GET /v3/profiles/7",
        ScriptedResponse::json(200, R"({"profiles":[{"profileId":"7","displayName":"Fresh"}]})"));
    showNearby();
    ASSERT_TRUE(test::runUntil([&] {
        const auto own = nearby->cascadeDataSource()->currentNearbyUser();
        return own && own->displayName() == "Fresh";
    }));
    grids.settle();
    const auto& users = nearby->cascadeDataSource()->nearbyUsers();
    // The first tile is the own profile, taken from the fresh record and shown as online.
    EXPECT_EQ(users.front()->displayName(), "Fresh");
    EXPECT_TRUE(users.front()->isOnline());
}

// Signing in fetched the own profile and put it in place; the fresh one wins over a cached one
// when it did not (above).
TEST_F(GridFilterBarTest, TheOwnProfileThatSigningInPutInPlaceIsNotFetchedAgain) {
    // The data source already holds the own profile before the grid appears; no profile request
    // may follow, and the tile keeps that name.
    grids.world.injector.get<CascadeDataSource>()->setCurrentNearbyUser(
        NearbyUser("7", "Signed in", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, true));
    showNearby();
    grids.world.settle();
    grids.settle();
    EXPECT_TRUE(grids.world.requestsTo("GET /v3/profiles/7").isEmpty());
    EXPECT_EQ(nearby->cascadeDataSource()->currentNearbyUser()->displayName(), "Signed in");
    EXPECT_EQ(nearby->cascadeDataSource()->nearbyUsers().front()->displayName(), "Signed in");
}

TEST_F(GridFilterBarTest, WithoutAnyOwnRecordTheStandByTileShows) {
    // Both the profile fetch and location fail. The grid is shown without showNearby, so no
    // delegate is set and no page is awaited.
    grids.world.route("GET /v3/profiles/7", test::SessionTestWorld::errorResponse(500, 12));
    grids.location->failure = Error(LocationErrorDomain, LocationErrorDenied);
    nearby = grids.makeGrid<CascadeViewController>();
    grids.show(nearby);
    ASSERT_TRUE(test::runUntil([&] { return nearby->cascadeDataSource()->currentNearbyUser() != nullptr; }));
    grids.world.settle();
    grids.settle();
    // The own record is built from the profile id alone: empty name, no media hash, online, and it
    // is the only tile.
    const auto own = nearby->cascadeDataSource()->currentNearbyUser();
    EXPECT_EQ(own->profileID(), "7");
    EXPECT_TRUE(own->displayName().isEmpty());
    EXPECT_FALSE(own->mediaHash());
    EXPECT_TRUE(own->isOnline());
    EXPECT_EQ(nearby->cascadeDataSource()->nearbyUsers().size(), 1u);
}

TEST_F(GridFilterBarTest, SavingTheEditor) {
    struct Case {
        const char* name;
        std::optional<qint64> before;
        std::optional<qint64> chosen;
        QStringList events;
        bool switchOn;
    };
    // A newly restrictive filter posts updated, filtered and loaded events, in that order. An
    // unchanged filter posts only the page load. A filter restricting nothing posts updated and
    // loaded events and turns the switch off.
    const std::vector<Case> cases{
        {"a new restricting filter",
         std::nullopt,
         30,
         {"my_type_filters_updated", "cascade_filtered_my_type", "cascade_page_loaded"},
         true},
        {"the same filter", 30, 30, {"cascade_page_loaded"}, true},
        {"a filter restricting nothing",
         30,
         std::nullopt,
         {"my_type_filters_updated", "cascade_page_loaded"},
         false},
    };
    showNearby();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nearby->setFilter(std::make_shared<Filter>(ageFilter(c.before)));
        // The switch is set to match the starting filter, so each case starts from a consistent
        // bar.
        bar->setFilterByMyType(c.before.has_value());
        // Edit lives in the opened bar.
        nearby->expandFiltersView();
        grids.settle();
        nearby->filtersViewEditMyTypeButtonWasTapped(*bar);
        grids.settle();
        auto navigation =
            std::dynamic_pointer_cast<ui::NavigationController>(nearby->presentedViewController());
        ASSERT_TRUE(navigation);
        auto editor = std::dynamic_pointer_cast<EditMyTypeViewController>(navigation->topViewController());
        ASSERT_TRUE(editor);
        editor->setFilter(std::make_shared<Filter>(ageFilter(c.chosen)));
        // Created after the editor is open, so the recorded names start with the save.
        RecordingAnalytics analytics;
        const qsizetype before = grids.pageRequests().size();
        nearby->editMyTypeViewControllerDidChooseSave(*editor);
        refreshArrives(before);
        // Saving dismisses the editor and collapses the bar to small with no cover, and the
        // refresh carries ageMinimum=30 only when the switch ends up on.
        EXPECT_FALSE(nearby->presentedViewController());
        // The bar closed with the editor: the next tap reaches a tile, not the cover.
        grids.settle();
        EXPECT_EQ(bar->state(), FiltersView::SmallState);
        EXPECT_FALSE(nearby->dimmingView());
        EXPECT_EQ(analytics.names, c.events);
        EXPECT_EQ(bar->filterByMyType(), c.switchOn);
        EXPECT_EQ(lastQuery().contains(qMakePair(QString("ageMinimum"), QString("30"))), c.switchOn);
    }
}

// MARK: - Favourites screen

class FavoritesGridTest : public GridFilterBarTest {
protected:
    // Unlike showNearby, this sets no delegate and does not add the bar to the window. It waits
    // with EXPECT, so a timeout is reported but setup continues.
    std::shared_ptr<FavoritesViewController> showFavorites() {
        favorites = grids.makeGrid<FavoritesViewController>();
        grids.show(favorites);
        favoritesBar = favorites->filtersViewMadeIfNeeded();
        EXPECT_TRUE(test::runUntil(
            [&] { return !grids.pageRequests().isEmpty() && !favorites->suppressLoadNextPage(); }));
        grids.settle();
        return favorites;
    }
    std::shared_ptr<FavoritesViewController> favorites;
    std::shared_ptr<FiltersView> favoritesBar;
};

// A saved cascade filter and a saved age filter are present, yet the favourites query holds only
// favorite and pageNumber, and the my-type control is disabled.
TEST_F(FavoritesGridTest, TwoToARowAskingForFavouritesOnlyWithoutMyType) {
    grids.world.injector.get<CascadeFilterManager>()->setCascadeFilter(
        std::make_shared<CascadeFilter>(false, true, false));
    grids.world.injector.get<FilterManager>()->setFilter(std::make_shared<Filter>(ageFilter(30)));
    // The screen is bound before the grid is made; at 375 points wide, two tiles per row come out
    // 186.5 points square.
    grids.world.injector.bindInstance(InjectorKeyMainScreen,
                                      std::make_shared<Screen>(QRectF(0, 0, 375, 667), 2));
    showFavorites();
    EXPECT_EQ(favorites->collectionViewLayout()->itemSize(), QSizeF(186.5, 186.5));
    EXPECT_FALSE(favoritesBar->isMyTypeEnabled());
    EXPECT_EQ(lastQuery(), (QList<QPair<QString, QString>>{{"favorite", "true"}, {"pageNumber", "1"}}));
}

TEST_F(FavoritesGridTest, ItsOnlineNowSwitchLivesInTheUserDefaultsApartFromTheNearbyOne) {
    RecordingAnalytics analytics;
    showFavorites();
    analytics.names.clear();
    const qsizetype before = grids.pageRequests().size();
    favorites->filtersViewOnlineNowButtonWasTapped(*favoritesBar);
    ASSERT_TRUE(grids.waitForPages(before + 1));
    // The online switch puts online=true ahead of favorite and pageNumber and posts the favourites
    // event, not the cascade one.
    EXPECT_EQ(lastQuery(), (QList<QPair<QString, QString>>{
                               {"online", "true"}, {"favorite", "true"}, {"pageNumber", "1"}}));
    EXPECT_EQ(analytics.names, QStringList{"favorites_filtered_online_only"});
    EXPECT_TRUE(favorites->favoritesManager()->isFavoritesFilteredByOnlineNow());
    // A manager made anew, as after a restart, reads it back; the nearby switch is untouched.
    EXPECT_TRUE(grids.world.injector.construct<FavoritesManager>()->isFavoritesFilteredByOnlineNow());
    auto nearbySwitches = grids.world.injector.get<CascadeFilterManager>()->retrieveCascadeFilter();
    ASSERT_TRUE(test::waitFor(nearbySwitches));
    // This passes whether no nearby filter is saved at all or one is saved with online off.
    EXPECT_FALSE(*nearbySwitches.value() && (*nearbySwitches.value())->onlineNow());

    analytics.names.clear();
    // Expanding the favourites bar posts its own options-viewed event.
    favorites->expandFiltersView();
    EXPECT_EQ(analytics.names, QStringList{"favorites_filter_options_viewed"});
}

TEST_F(FavoritesGridTest, APostedUpdateRefreshesAtTheNextShowing) {
    // The two scripted responses are served in order: the first shows a and b, and the second only
    // b.
    grids.world.route(grids.nearbyRequest(), std::vector<ScriptedResponse>{page({"a", "b"}), page({"b"})});
    showFavorites();
    auto other = std::make_shared<ui::ViewController>();
    grids.window->setRootViewController(other);
    grids.settle();
    auto unfavorited = std::make_shared<NearbyUser>("a", "Member a", std::nullopt, std::nullopt, std::nullopt,
                                                    std::nullopt, false, true);
    // The update is posted while another controller is the window's root, so the favourites grid
    // is off screen.
    grids.world.notificationCenter->post(NearbyUserDidUpdateNotification, nullptr,
                                         {{NearbyUserInfoKey, QVariant::fromValue(unfavorited)}});
    grids.settle();
    // The tile for "a" is updated in place, with no new page request while the grid is hidden.
    EXPECT_FALSE(favorites->favoritesCascadeDataSource()->nearbyUsers().front()->isFavorite());
    EXPECT_EQ(grids.pageRequests().size(), 1);
    // Showing the grid again triggers the refresh, and the second response leaves "b" as the only
    // tile.
    grids.window->setRootViewController(favorites);
    ASSERT_TRUE(grids.waitForPages(2));
    ASSERT_TRUE(
        test::runUntil([&] { return favorites->favoritesCascadeDataSource()->nearbyUsers().size() == 1; }));
    EXPECT_EQ(favorites->favoritesCascadeDataSource()->nearbyUsers().front()->profileID(), "b");
}

}  // namespace
}  // namespace tovrin
