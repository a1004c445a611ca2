/*
 * Renders the nearby and favourites grids in a real window, using a flow layout sized by the tile
 * layout. Each grid registers its data source's cell factory and the loading footer. The checks
 * cover the marks tiles show, the own tile's overlay and frame, the moderation mark, gradients
 * only over loaded photos, distance and last-seen text, screen-reader names, name fitting, double
 * taps and the footer spinner. A recording delegate stands in for the screen's image loading,
 * setting thumbnails from an in-memory map keyed by media hash. Tile geometry is checked on its
 * own. A second fixture loads thumbnails through the real media service from a loopback host,
 * covering reuse, the memory cache and failures.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "API/NearbyUser.h"
#include "Authentication/SessionTestWorld.h"
#include "Cascade/Screens/CascadeDataSource.h"
#include "Cascade/Screens/CascadeLoadingFooter.h"
#include "Cascade/Screens/CascadeTileLayout.h"
#include "Cascade/Screens/FavoritesCascadeDataSource.h"
#include "Cascade/Screens/FavoritesCollectionViewCell.h"
#include "Cascade/Screens/NearbyUserCollectionViewCell.h"
#include "Categories/UI/Color+Tovrin.h"
#include "InjectorKeys.h"
#include "Media/MediaService.h"
#include "Media/MyProfileImageManager.h"
#include "Preferences/LocalPreferences.h"
#include "Units/ImperialUnitConverter.h"
#include "Units/MetricUnitConverter.h"
#include "UserInterface/ModeratedImageView.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/system/Device.h"
#include "platform/system/Screen.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/scrolling/CollectionViewFlowLayout.h"
#include "platform/ui/text/IsolatedText.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/text/LongText.h"
#include "platform/ui/views/Window.h"
#include "support/FakeClock.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin {
namespace {

constexpr double Tile = 124;
// One point between tiles and between rows, also passed to the tile layout so sizes and spacing
// agree.
constexpr double Spacing = 1;

QImage solidPhoto(const QColor& color) {
    QImage image(80, 80, QImage::Format_RGB32);
    // A face-like pattern, so a screenshot shows a photo rather than a flat square.
    image.fill(color);
    for (int y = 20; y < 50; ++y)
        for (int x = 28; x < 52; ++x) image.setPixelColor(x, y, color.lighter(150));
    return image;
}

// Names are "Member " plus the id and age is 30. Distance defaults to 250 and lastSeen to none.
std::shared_ptr<NearbyUser> member(const QString& id, bool online, bool favorite, std::optional<QString> hash,
                                   std::optional<double> distance = 250,
                                   std::optional<Date> lastSeen = std::nullopt) {
    return std::make_shared<NearbyUser>(id, "Member " + id, hash, 30, lastSeen, distance, favorite, online);
}

class RecordingCellDelegate : public CascadeDataSourceCellDelegate, public NearbyUserCellDoubleTapDelegate {
public:
    // Counts each tile displayed and registers itself for double taps. It resets the tile to the
    // default image, then sets a thumbnail only when the tile's hash is in the photo map. A hash
    // missing from the map therefore leaves the placeholder in place, as a failed load would.
    void cascadeDataSourceWillBeginDisplayingCell(BaseCascadeDataSource&,
                                                  BaseCascadeCollectionViewCell& cell) override {
        ++displayed;
        cell.setDoubleTapDelegate(self);
        cell.useDefaultImage();
        if (photos && cell.currentMediaHash()) {
            const auto found = photos->find(*cell.currentMediaHash());
            if (found != photos->end()) cell.setThumbnail(ui::Image(found->second), found->first);
        }
    }
    void nearbyUserCellWasDoubleTapped(BaseCascadeCollectionViewCell& cell) override {
        doubleTapped.push_back(&cell);
    }

    // Set by the fixture right after construction, since the delegate cannot make a shared pointer
    // to itself. Tiles are handed this weak reference.
    std::weak_ptr<RecordingCellDelegate> self;
    // Points into the fixture's map. When null, no tile gets a thumbnail.
    const std::map<QString, QImage>* photos = nullptr;
    int displayed = 0;
    std::vector<BaseCascadeCollectionViewCell*> doubleTapped;
};

// A grid as the grid screens set it up: the data source's tile "nib", the loading footer, three
// (or two) tiles a row on a phone-sized window.
class CascadeCellsTest : public testing::Test {
protected:
    CascadeCellsTest() {
        delegate->self = delegate;
        delegate->photos = &photos;
        photos["p-red"] = solidPhoto(QColor(170, 70, 60));
        photos["p-blue"] = solidPhoto(QColor(60, 90, 170));
        photos["p-green"] = solidPhoto(QColor(60, 140, 90));
        // The data sources get the unit converter and date provider through this injector. A later
        // rebinding is seen by tiles drawn after it.
        injector.bindInstance<UnitConverter>(std::make_shared<MetricUnitConverter>());
        injector.bindInstance<DeviceCurrentDateProvider>(clock);
        nearby->setInjector(&injector);
        favorites->setInjector(&injector);
        window.setBackgroundColor(tovrinGrayBlack1Color());
        window.resize(375, 667);
    }

    // The tile side comes from the layout at scale 2. The footer height is asked of the data
    // source once, here, so anything that changes whether a footer shows must happen before the
    // grid is built. The cell factory is the data source's own, and the final layout pass creates
    // the visible cells.
    ui::CollectionView* makeGrid(const std::shared_ptr<BaseCascadeDataSource>& dataSource, int perRow = 3,
                                 double height = 667, double width = 375) {
        const auto tile = CascadeTileLayout::forWidth(width, perRow, Spacing, 2);
        auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
        layout->setItemSize(QSizeF(tile.side, tile.side));
        layout->setMinimumInteritemSpacing(Spacing);
        layout->setMinimumLineSpacing(Spacing);
        layout->setFooterReferenceSize(
            QSizeF(375, dataSource->currentFooterHeightForCollectionViewWidth(375)));
        auto* grid = new ui::CollectionView(layout);
        grid->setBackgroundColor(tovrinGrayBlack1Color());
        grid->registerCell(dataSource->cellIdentifier(), dataSource->nib());
        grid->registerSupplementaryView(ui::CollectionView::ElementKindSectionFooter,
                                        CascadeLoadingFooterIdentifier,
                                        [] { return new CascadeLoadingFooter(); });
        grid->setFrame(QRectF(0, 0, width, height));
        window.resize(int(width), window.height());
        window.addSubview(grid);
        dataSource->setCellDelegate(delegate);
        grid->setDataSource(dataSource);
        window.show();
        grid->layoutIfNeeded();
        return grid;
    }

    template <class Cell>
    static Cell* cellAt(ui::CollectionView* grid, int item) {
        grid->layoutIfNeeded();
        return qobject_cast<Cell*>(grid->cellForItemAtIndexPath(ui::IndexPath::forItem(item, 0)));
    }

    ui::ImmediateAnimations immediate;
    ui::Window window;
    Injector injector;
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::shared_ptr<NotificationCenter> center = std::make_shared<NotificationCenter>();
    std::shared_ptr<CascadeDataSource> nearby = std::make_shared<CascadeDataSource>(center);
    std::shared_ptr<FavoritesCascadeDataSource> favorites =
        std::make_shared<FavoritesCascadeDataSource>(center);
    std::shared_ptr<RecordingCellDelegate> delegate = std::make_shared<RecordingCellDelegate>();
    std::map<QString, QImage> photos;
};

// The current user is set first and the page is appended after, so item 0 is the own tile and
// member a is item 1. The own tile was made offline yet is expected online. Gradients are expected
// only for a and b, whose hashes are in the photo map. The hash "missing" and the absent hash both
// keep the placeholder. Five displays means four members plus the own tile.
TEST_F(CascadeCellsTest, NearbyTilesShowTheirMarksAndTheOwnTileItsOverlayAndFrame) {
    nearby->setCurrentNearbyUser(*member("own", false, false, std::nullopt));
    nearby->setNearbyUsers({});
    nearby->appendNearbyUsers(
        {member("a", true, true, QString("p-red")), member("b", false, false, QString("p-blue")),
         member("c", true, false, QString("missing")), member("d", false, true, std::nullopt)});
    auto* grid = makeGrid(nearby);
    test::saveScreenshot(&window, "cascade-nearby-tiles");

    struct Row {
        int item;
        bool online, favorite, own, gradients, frame;
    };
    for (const Row& row : {Row{0, true, false, true, false, true}, Row{1, true, true, false, true, false},
                           Row{2, false, false, false, true, false}, Row{3, true, false, false, false, false},
                           Row{4, false, true, false, false, false}}) {
        SCOPED_TRACE(row.item);
        auto* cell = cellAt<NearbyUserCollectionViewCell>(grid, row.item);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->onlineIndicator()->image(),
                  row.online ? cell->onlineIndicatorImage() : cell->offlineIndicatorImage());
        EXPECT_EQ(cell->favoriteIndicator()->isHidden(), !row.favorite);
        // The favourite mark takes room at the end of the name's line.
        EXPECT_EQ(cell->displayNameLabel()->frame().right() < cell->favoriteIndicator()->frame().left(),
                  row.favorite);
        EXPECT_EQ(cell->selfOverlayView()->isHidden(), !row.own);
        EXPECT_EQ(cell->isCurrentUser(), row.own);
        // Gradients only over a loaded photo, never over the placeholder.
        EXPECT_EQ(cell->topGradientView()->isHidden(), !row.gradients);
        EXPECT_EQ(cell->bottomGradientView()->isHidden(), !row.gradients);
        EXPECT_EQ(cell->contentView()->borderWidth(), row.frame ? 2.0 : 0.0);
        EXPECT_FALSE(cell->maskImageView()->isHidden());
        EXPECT_EQ(cell->maskImageView()->frame(), cell->contentView()->bounds());
        EXPECT_EQ(nearby->nearbyUserForCell(*cell, *grid), nearby->nearbyUsers()[size_t(row.item)]);
    }
    auto* own = cellAt<NearbyUserCollectionViewCell>(grid, 0);
    EXPECT_EQ(own->contentView()->borderColor(), QColor::fromRgbF(158 / 255.0, 158 / 255.0, 168 / 255.0));
    EXPECT_EQ(delegate->displayed, 5);
}

TEST_F(CascadeCellsTest, OnlyTheOwnTileShowsThePendingModerationMark) {
    auto preferences = std::make_shared<LocalPreferences>(UserDefaults::standard());
    // The pending hash equals the own tile's hash. Member a shares that same hash but must not
    // show the mark, so the mark follows ownership rather than the hash. Clearing the pending hash
    // and reloading removes it.
    preferences->setImageHashPendingModeration(QString("p-red"));
    auto photos = std::make_shared<MyProfileImageManager>(preferences);
    nearby->setMyProfileImageManager(photos);
    nearby->setCurrentNearbyUser(*member("own", false, false, QString("p-red")));
    EXPECT_EQ(photos->currentImageHash(), "p-red");
    nearby->setNearbyUsers({});
    nearby->appendNearbyUsers(
        {member("a", true, false, QString("p-red")), member("b", true, true, QString("p-blue"))});
    auto* grid = makeGrid(nearby);
    test::saveScreenshot(&window, "cascade-own-tile-pending");
    EXPECT_TRUE(cellAt<NearbyUserCollectionViewCell>(grid, 0)->thumbnailImageView()->isPendingApproval());
    EXPECT_FALSE(cellAt<NearbyUserCollectionViewCell>(grid, 1)->thumbnailImageView()->isPendingApproval());
    EXPECT_FALSE(cellAt<NearbyUserCollectionViewCell>(grid, 2)->thumbnailImageView()->isPendingApproval());

    preferences->setImageHashPendingModeration(std::nullopt);
    grid->reloadData();
    EXPECT_FALSE(cellAt<NearbyUserCollectionViewCell>(grid, 0)->thumbnailImageView()->isPendingApproval());
}

TEST_F(CascadeCellsTest, AReusedTileLosesTheOwnTilesFrameAndOverlay) {
    nearby->setCurrentNearbyUser(*member("own", true, false, std::nullopt));
    std::vector<std::shared_ptr<NearbyUser>> page;
    // Sixty members in a grid only 130 points high leave about one row on screen. Scrolling to
    // 1000 must therefore reuse the own tile's cell further down. The QPointer shows whether the
    // cell was deleted rather than reused.
    for (int i = 0; i < 60; ++i) page.push_back(member(QString::number(i), i % 2, false, QString("p-red")));
    nearby->setNearbyUsers({});
    nearby->appendNearbyUsers(page);
    auto* grid = makeGrid(nearby, 3, 130);
    QPointer<NearbyUserCollectionViewCell> ownCell = cellAt<NearbyUserCollectionViewCell>(grid, 0);
    ASSERT_TRUE(ownCell);
    ASSERT_EQ(ownCell->contentView()->borderWidth(), 2.0);

    test::scrollTo(grid, QPointF(0, 1000));
    grid->layoutIfNeeded();
    ASSERT_TRUE(ownCell);
    const auto reusedAt = grid->indexPathForCell(ownCell);
    ASSERT_TRUE(reusedAt.has_value()) << "the own tile's cell was reused further down";
    EXPECT_NE(reusedAt->item, 0);
    // Every visible cell, including the reused one, must have dropped the own tile's frame,
    // overlay and current-user state.
    for (auto* visible : grid->visibleCells()) {
        auto* cell = qobject_cast<NearbyUserCollectionViewCell*>(visible);
        EXPECT_EQ(cell->contentView()->borderWidth(), 0.0);
        EXPECT_TRUE(cell->selfOverlayView()->isHidden());
        EXPECT_FALSE(cell->isCurrentUser());
    }
}

TEST_F(CascadeCellsTest, LongNamesStayInsideTheirTilesAtTheNarrowestWidth) {
    // Long names at the narrowest width of 320 must end inside the tile and, on favourites, before
    // the favourite mark.
    auto longName = [](const QString& id, bool favorite) {
        return std::make_shared<NearbyUser>(id, "Maximilian-Alexander " + id, QString("p-green"), 30,
                                            std::nullopt, 900.0, favorite, true);
    };
    nearby->setNearbyUsers({longName("1", true), longName("2", false), longName("3", true)});
    auto* grid = makeGrid(nearby, 3, 220, 320);
    test::saveScreenshot(&window, "cascade-nearby-narrow");
    for (int item = 0; item < 3; ++item) {
        auto* cell = cellAt<NearbyUserCollectionViewCell>(grid, item);
        const QRectF name = cell->displayNameLabel()->frame();
        EXPECT_LE(name.right(), cell->contentView()->bounds().right()) << item;
        if (cell->isFavorite()) {
            EXPECT_LT(name.right(), cell->favoriteIndicator()->frame().left()) << item;
        }
    }
    favorites->setNearbyUsers({longName("4", true), longName("5", false)});
    makeGrid(favorites, 2, 220, 320);
    test::saveScreenshot(&window, "cascade-favorites-narrow");
}

// The grid's tiles are what a screen reader reads most: each says the member as a person would, the
// name, online or offline, and favourite, never the code's words (a favourites tile then what else it
// shows); a name of any length is heard by its beginning, with the marks after it.
TEST_F(CascadeCellsTest, TilesAreReadOutAsAMemberSaysThem) {
    QString hostile;
    // Each unit is an "L" followed by twelve combining acute accents, a BEL control character and
    // a right-to-left override, repeated to at least 10000 characters.
    while (hostile.size() < 10000)
        hostile += QStringLiteral("L") + QString(12, QChar(0x0301)) + QChar(0x0007) + QChar(0x202E);
    nearby->setNearbyUsers(
        {member("N", true, true, QString("p-red")), member("M", false, false, std::nullopt),
         std::make_shared<NearbyUser>("H", hostile, std::nullopt, 30, std::nullopt, 250.0, false, true),
         std::make_shared<NearbyUser>("E", QString(), std::nullopt, 30, std::nullopt, 250.0, false, false)});
    auto* grid = makeGrid(nearby);
    const auto heard = [&](int item) {
        return QAccessible::queryAccessibleInterface(cellAt<NearbyUserCollectionViewCell>(grid, item))
            ->text(QAccessible::Name);
    };
    EXPECT_EQ(heard(0), "Member N, online, favorite");
    EXPECT_EQ(heard(1), "Member M, offline");
    // The name is cut to the long-text length. The 20 extra characters leave room for the mark
    // that follows, and the cut keeps the beginning.
    EXPECT_LE(heard(2).size(), ui::LongText::ShownLength + 20) << heard(2).size();
    EXPECT_TRUE(heard(2).startsWith("L")) << heard(2).left(20).toStdString();
    EXPECT_TRUE(heard(2).endsWith(", online")) << heard(2).right(20).toStdString();
    // An empty name is read as "Member without a name" rather than being skipped.
    EXPECT_EQ(heard(3), "Member without a name, offline");
    EXPECT_TRUE(cellAt<NearbyUserCollectionViewCell>(grid, 1)->isAccessibilityElement());
    EXPECT_EQ(cellAt<NearbyUserCollectionViewCell>(grid, 1)->objectName(), "Nearby User Cell");

    // A favourites tile goes on with the distance and the time last seen that it shows.
    favorites->setNearbyUsers(
        {member("F", false, true, QString("p-blue")), member("O", true, true, std::nullopt, std::nullopt)});
    // With one tile a row, member O has no distance and is online, so "Online Now" takes the place
    // where F reads "250 m away".
    auto* favoritesGrid = makeGrid(favorites, 1);
    const auto heardFavorite = [&](int item) {
        return QAccessible::queryAccessibleInterface(cellAt<FavoritesCollectionViewCell>(favoritesGrid, item))
            ->text(QAccessible::Name);
    };
    EXPECT_EQ(heardFavorite(0), "Member F, offline, favorite, 250 m away");
    EXPECT_EQ(heardFavorite(1), "Member O, online, favorite, Online Now");
}

TEST_F(CascadeCellsTest, AnEmptyNameIsOneSpace) {
    nearby->setNearbyUsers({std::make_shared<NearbyUser>("x", std::nullopt, std::nullopt, std::nullopt,
                                                         std::nullopt, std::nullopt, false, false)});
    auto* grid = makeGrid(nearby);
    // A name that is absent entirely still gives the label a single space rather than empty text.
    EXPECT_EQ(cellAt<NearbyUserCollectionViewCell>(grid, 0)->displayNameLabel()->text(), " ");
}

TEST_F(CascadeCellsTest, OnAPadTheNameIsEighteenPoints) {
    const auto device = Device::current();
    const auto idiom = device->userInterfaceIdiom();
    const int phoneSize =
        std::unique_ptr<NearbyUserCollectionViewCell>(NearbyUserCollectionViewCell::fromNib())
            ->displayNameLabel()
            ->font()
            .pixelSize();
    // The font is fixed when a cell is made from its nib. Cells built while the idiom is Pad keep
    // 18 points after the idiom is restored, and restoring it at once keeps it from leaking into
    // later cases.
    device->setUserInterfaceIdiom(UserInterfaceIdiom::Pad);
    std::unique_ptr<NearbyUserCollectionViewCell> padCell(NearbyUserCollectionViewCell::fromNib());
    std::unique_ptr<FavoritesCollectionViewCell> padFavorite(FavoritesCollectionViewCell::fromNib());
    device->setUserInterfaceIdiom(idiom);
    EXPECT_EQ(padCell->displayNameLabel()->font().pixelSize(), 18);
    EXPECT_EQ(padFavorite->displayNameLabel()->font().pixelSize(), 18);
    EXPECT_NE(phoneSize, 18);
}

TEST_F(CascadeCellsTest, ADoubleTapIsReportedOnceAndASingleTapNever) {
    nearby->setNearbyUsers(
        {member("a", true, false, QString("p-red")), member("b", true, false, QString("p-blue"))});
    auto* grid = makeGrid(nearby);
    auto* first = cellAt<NearbyUserCollectionViewCell>(grid, 0);
    auto* second = cellAt<NearbyUserCollectionViewCell>(grid, 1);

    test::doubleTap(first);
    test::tap(second);
    // Draining lets any delayed single-tap handling run before counting, so a reported single tap
    // would show up.
    test::drainMainQueue();

    ASSERT_EQ(delegate->doubleTapped.size(), 1u);
    EXPECT_EQ(delegate->doubleTapped[0], first);
}

TEST_F(CascadeCellsTest, FavouritesTilesShowDistanceAndLastSeen) {
    const Date now = clock->now();
    // Rows: last seen 10 min ago while online reads "Online Now" in green. 2 h 1 min gives "2 hrs
    // ago" and 60 s gives "1 min ago". 40 days and never seen both give empty text. A distance of
    // 1500 m is rounded to "2 km away" and 50000 m shows as "50 km away". Gradients appear only on
    // the three tiles whose hash is in the photo map.
    favorites->setNearbyUsers({
        member("online", true, true, QString("p-green"), 1500, now.addingTimeInterval(-600)),
        member("hours", false, true, QString("p-red"), 800, now.addingTimeInterval(-2 * 3600 - 60)),
        member("minute", false, true, std::nullopt, std::nullopt, now.addingTimeInterval(-60)),
        member("month", false, true, QString("p-blue"), 50000, now.addingTimeInterval(-40 * 86400)),
        member("never", false, false, std::nullopt, 10, std::nullopt),
    });
    auto* grid = makeGrid(favorites, 2);
    test::saveScreenshot(&window, "cascade-favorites-tiles");

    struct Row {
        int item;
        QString distance;
        QString lastSeen;
        QColor lastSeenColor;
        bool gradient;
    };
    for (const Row& row : {Row{0, "2 km away", "Online Now", tovrinOnlineGreenColor(), true},
                           Row{1, "800 m away", "2 hrs ago", tovrinGray1Color(), true},
                           Row{2, "", "1 min ago", tovrinGray1Color(), false},
                           Row{3, "50 km away", "", tovrinGray1Color(), true},
                           Row{4, "10 m away", "", tovrinGray1Color(), false}}) {
        SCOPED_TRACE(row.item);
        auto* cell = cellAt<FavoritesCollectionViewCell>(grid, row.item);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->distanceLabel()->text(), row.distance);
        EXPECT_EQ(cell->distanceLabel()->textColor(), tovrinGray1Color());
        EXPECT_EQ(cell->lastSeenLabel()->text(), row.lastSeen);
        EXPECT_EQ(cell->lastSeenLabel()->textColor(), row.lastSeenColor);
        EXPECT_EQ(cell->bottomGradient()->isHidden(), !row.gradient);
        EXPECT_EQ(cell->objectName(), "Favorites Cell");
    }

    // The converter is asked anew for every tile: a changed unit shows on the next tiles drawn.
    injector.bindInstance<UnitConverter>(std::make_shared<ImperialUnitConverter>());
    clock->advance(3600);
    grid->reloadData();
    EXPECT_EQ(cellAt<FavoritesCollectionViewCell>(grid, 0)->distanceLabel()->text(), "4921 feet away");
    EXPECT_EQ(cellAt<FavoritesCollectionViewCell>(grid, 3)->distanceLabel()->text(), "31 miles away");
    EXPECT_EQ(cellAt<FavoritesCollectionViewCell>(grid, 1)->distanceLabel()->text(), "2625 feet away");
    EXPECT_EQ(cellAt<FavoritesCollectionViewCell>(grid, 1)->lastSeenLabel()->text(), "3 hrs ago");
}

TEST_F(CascadeCellsTest, TheFooterSpinsInItsCentreOnlyWhileAnotherPageMayLoad) {
    std::vector<std::shared_ptr<NearbyUser>> page;
    for (int i = 0; i < 3; ++i) page.push_back(member(QString::number(i), true, false, QString("p-blue")));
    nearby->setNearbyUsers(page);
    // Set before the grid is built, because makeGrid reads the footer height only once.
    nearby->setCanLoadNextPage(true);
    auto* grid = makeGrid(nearby, 3, 300);
    auto* footer = qobject_cast<CascadeLoadingFooter*>(
        grid->supplementaryView(ui::CollectionView::ElementKindSectionFooter, ui::IndexPath::forItem(0, 0)));
    ASSERT_NE(footer, nullptr);
    test::saveScreenshot(&window, "cascade-loading-footer");
    EXPECT_TRUE(footer->activityIndicator()->isAnimating());
    EXPECT_EQ(footer->activityIndicator()->style(), ui::ActivityIndicatorView::Style::WhiteLarge);
    EXPECT_EQ(footer->frame().height(), 100);
    for (const double width : {200.0, 375.0, 768.0}) {
        footer->setFrame(QRectF(0, 0, width, 100));
        footer->layoutIfNeeded();
        // The spinner stays centred at half the width and 50 points down for any width of a
        // 100-point footer.
        EXPECT_EQ(footer->activityIndicator()->frame().center(), QPointF(width / 2, 50));
    }

    // Once no further page can load, the data source returns no footer view at all.
    nearby->setCanLoadNextPage(false);
    EXPECT_EQ(nearby->viewForSupplementaryElement(*grid, ui::CollectionView::ElementKindSectionFooter,
                                                  ui::IndexPath::forItem(0, 0)),
              nullptr);
}

TEST(CascadeTileLayout, TilesAreWholeDevicePixelsAndTheRestGoesToTheRightInset) {
    struct Row {
        double width;
        int perRow;
        double scale;
        double side;
        double rightInset;
    };
    for (const Row& row :
         {Row{375, 3, 2, 124.0, 1.0}, Row{375, 3, 3, 373.0 / 3, 0.0}, Row{414, 3, 2, 137.0, 1.0},
          Row{414, 3, 3, 412.0 / 3, 0.0}, Row{320, 3, 2, 106.0, 0.0}, Row{375, 2, 3, 187.0, 0.0},
          Row{320, 2, 3, 159.5 - 1.0 / 6, 1.0 / 3}}) {
        SCOPED_TRACE(QString("%1 wide, %2 a row, scale %3")
                         .arg(row.width)
                         .arg(row.perRow)
                         .arg(row.scale)
                         .toStdString());
        const auto layout = CascadeTileLayout::forWidth(row.width, row.perRow, Spacing, row.scale);
        EXPECT_NEAR(layout.side, row.side, 1e-9);
        EXPECT_NEAR(layout.side * row.scale, std::round(layout.side * row.scale), 1e-9);
        EXPECT_NEAR(layout.rightInset, row.rightInset, 1e-9);
        EXPECT_NEAR(layout.side * row.perRow + Spacing * (row.perRow - 1) + layout.rightInset, row.width,
                    1e-9);
    }
}

// Thumbnails through the real media service from a loopback media host.
class TileThumbnailTest : public testing::Test {
protected:
    TileThumbnailTest() {
        world.injector.bindInstance(world.notificationCenter);
        // Bootstrap points the media host at the world's loopback server, so thumbnail requests
        // meet the routes each case registers.
        world.route("GET /v3/bootstrap", test::ScriptedResponse::json(
                                             200, world.bootstrapAnswerWithMediaHost(world.server.url())));
        world.launchSignedIn();
        media = world.injector.get<MediaService>();
    }
    // Settling lets in-flight thumbnail loads finish before the world and media service go away.
    ~TileThumbnailTest() override { world.settle(); }

    static test::ScriptedResponse png(const QColor& color) {
        return test::ScriptedResponse::image(solidPhoto(color));
    }

    test::SessionTestWorld world;
    std::shared_ptr<MediaService> media;
};

TEST_F(TileThumbnailTest, AReusedTileDropsTheThumbnailOfItsFormerMember) {
    // The "late" answer is held back until it is released. The "now" answer comes at once.
    world.route("GET /images/thumb/187x187/late", test::ScriptedResponse::held(png(Qt::red)));
    world.route("GET /images/thumb/187x187/now", png(Qt::blue));
    std::unique_ptr<NearbyUserCollectionViewCell> cell(NearbyUserCollectionViewCell::fromNib());

    cell->setCurrentMediaHash(QString("late"));
    cell->loadThumbnail(*media);
    ASSERT_TRUE(
        test::runUntil([&] { return !world.requestsTo("GET /images/thumb/187x187/late").isEmpty(); }));
    // Reused for another member before the first photo came.
    cell->prepareForReuse();
    cell->setCurrentMediaHash(QString("now"));
    cell->loadThumbnail(*media);
    ASSERT_TRUE(test::runUntil([&] { return !cell->topGradientView()->isHidden(); }));
    const QImage shown = cell->thumbnailImageView()->image().image();
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(Qt::blue));

    // The held red image for the former hash arrives only now. The tile must keep the blue image
    // of its current member.
    world.server.releaseHeldResponses();
    world.settle();
    EXPECT_EQ(cell->thumbnailImageView()->image().image(), shown);
}

// A tile reused while scrolling past members seen before is drawn once, with the photo: never the
// placeholder first and the photo a turn of the event loop later.
TEST_F(TileThumbnailTest, ATileWhoseThumbnailIsInMemoryShowsItAtOnce) {
    world.route("GET /images/thumb/187x187/seen", png(Qt::blue));
    std::unique_ptr<NearbyUserCollectionViewCell> first(NearbyUserCollectionViewCell::fromNib());
    first->setCurrentMediaHash(QString("seen"));
    first->loadThumbnail(*media);
    ASSERT_TRUE(test::runUntil([&] { return !first->topGradientView()->isHidden(); }));

    std::unique_ptr<NearbyUserCollectionViewCell> cell(NearbyUserCollectionViewCell::fromNib());
    cell->setCurrentMediaHash(QString("seen"));
    cell->loadThumbnail(*media);
    EXPECT_EQ(cell->thumbnailImageView()->image().image().pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_FALSE(cell->topGradientView()->isHidden());
    EXPECT_FALSE(cell->bottomGradientView()->isHidden());
    // The second cell showed the photo synchronously, with gradients, from memory. Only one
    // request reached the server.
    EXPECT_EQ(world.requestsTo("GET /images/thumb/187x187/seen").size(), 1);
}

TEST_F(TileThumbnailTest, ATileWithoutPhotoOrWhosePhotoFailsKeepsThePlaceholderWithoutGradients) {
    world.route("GET /images/thumb/187x187/gone", test::ScriptedResponse::empty(404));
    const ui::Image placeholder = ui::Image::named("cascade-placeholder");
    // Covers a tile with no hash at all and one whose request gets a 404.
    for (const std::optional<QString>& hash : {std::optional<QString>(), std::optional<QString>("gone")}) {
        std::unique_ptr<NearbyUserCollectionViewCell> cell(NearbyUserCollectionViewCell::fromNib());
        cell->setCurrentMediaHash(hash);
        cell->loadThumbnail(*media);
        world.settle();
        // Both keep the named placeholder image and no gradients.
        EXPECT_EQ(cell->thumbnailImageView()->image(), placeholder);
        EXPECT_TRUE(cell->topGradientView()->isHidden());
        EXPECT_TRUE(cell->bottomGradientView()->isHidden());
    }
}

}  // namespace
}  // namespace tovrin
