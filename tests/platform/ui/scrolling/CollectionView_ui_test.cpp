/*
 * UI tests for CollectionView with a CollectionViewFlowLayout, most run against the fixture's
 * grid: 10000 numbered items shown as 100 × 100 tiles with spacing 10 in a 320 × 660 view, so
 * three tiles fill a 320-point row. Tiles is both data source and delegate: it counts the footers
 * it is asked for, records selections and the size of each cell as it is configured. TileCell
 * counts its reuses and records the sizes it was laid out at. The tests change the model first and
 * then tell the grid, through batch updates or reloadData, and check which cells are built, kept,
 * moved or reused.
 */
#include <gtest/gtest.h>

#include <QEvent>
#include <algorithm>
#include <map>
#include <vector>

#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/scrolling/CollectionView.h"
#include "platform/ui/scrolling/CollectionViewFlowLayout.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Window.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin::ui {
namespace {

// Cell whose counters let a test see reuse and the bounds at each layout.
class TileCell : public CollectionViewCell {
public:
    TileCell() : label(new Label(contentView())) {}
    void prepareForReuse() override { ++reuses; }
    Label* label;
    int reuses = 0;
    // The sizes it was laid out at.
    std::vector<QSizeF> laidOutAt;

protected:
    // The base layout runs first, then the size is recorded, so every layout pass adds one entry.
    void layoutSubviews() override {
        CollectionViewCell::layoutSubviews();
        laidOutAt.push_back(bounds().size());
    }
};

// Counts Hide events on the objects it filters; returning false lets every event carry on to its
// target.
class HideCounter : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide) ++count;
        return false;
    }
};

// Items are numbers; the grid shows them as tiles of 100 × 100 points, three to a row.
class Tiles : public CollectionViewDataSource, public CollectionViewDelegate {
public:
    std::vector<int> items;
    std::vector<IndexPath> selected;
    int footers = 0;
    bool withFooter = false;
    bool hideFooter = false;

    int numberOfItemsInSection(CollectionView&, int) override { return int(items.size()); }
    // The size of each cell as it was configured.
    std::vector<QSizeF> configuredAt;

    // The frame is read before configuring, so configuredAt shows the size the cell already had
    // when its data source filled it.
    CollectionViewCell* cellForItemAtIndexPath(CollectionView& view, const IndexPath& indexPath) override {
        auto* cell = view.dequeueReusableCell<TileCell>(QStringLiteral("tile"), indexPath);
        configuredAt.push_back(cell->frame().size());
        cell->label->setText(QString::number(items[size_t(indexPath.item)]));
        return cell;
    }
    // Each call is counted, so a test can see when and how often the footer was asked for; the
    // footer's hidden state follows hideFooter.
    CollectionReusableView* viewForSupplementaryElement(CollectionView& view, const QString& kind,
                                                        const IndexPath& indexPath) override {
        ++footers;
        auto* footer = view.dequeueReusableSupplementaryView(kind, QStringLiteral("footer"), indexPath);
        footer->setHidden(hideFooter);
        return footer;
    }
    // Returning nullopt means the section has no footer at all.
    std::optional<QSizeF> referenceSizeForFooterInSection(CollectionView&, int) override {
        return withFooter ? std::optional(QSizeF(300, 100)) : std::nullopt;
    }
    void didSelectItem(CollectionView&, const IndexPath& indexPath) override {
        selected.push_back(indexPath);
    }
};

class CollectionViewTest : public testing::Test {
protected:
    ImmediateAnimations immediate;
    Window window{nullptr};
    std::shared_ptr<Tiles> tiles = std::make_shared<Tiles>();
    std::shared_ptr<CollectionViewFlowLayout> layout = std::make_shared<CollectionViewFlowLayout>();
    CollectionView* grid = nullptr;

    // Three 100-point tiles and two 10-point gaps make exactly 320, the grid's width.
    void SetUp() override {
        layout->setItemSize(QSizeF(100, 100));
        layout->setMinimumLineSpacing(10);
        layout->setMinimumInteritemSpacing(10);
        grid = new CollectionView(layout);
        grid->registerCell(QStringLiteral("tile"), [] { return new TileCell(); });
        grid->registerSupplementaryView(CollectionView::ElementKindSectionFooter, QStringLiteral("footer"),
                                        [] { return new CollectionReusableView(); });
        grid->setFrame(QRectF(0, 0, 320, 660));
        window.addSubview(grid);
        window.show();
        for (int item = 0; item < 10000; ++item) tiles->items.push_back(item);
        grid->setDataSource(tiles);
        grid->setDelegate(tiles);
        grid->layoutIfNeeded();
    }

    // Texts in the order indexPathsForVisibleItems gives, used to check which items the cells
    // show.
    QStringList shownTexts() const {
        QStringList texts;
        for (const auto& indexPath : grid->indexPathsForVisibleItems()) {
            texts << dynamic_cast<TileCell*>(grid->cellForItemAtIndexPath(indexPath))->label->text();
        }
        return texts;
    }
};

TEST_F(CollectionViewTest, TenThousandItemsMakeOnlyTheCellsOnScreen) {
    // 660 points hold six rows of 110: 18 tiles.
    EXPECT_EQ(grid->numberOfItemsInSection(0), 10000);
    EXPECT_EQ(grid->visibleCells().size(), 18u);
    EXPECT_EQ(grid->cellsBuilt(), 18);
    // 10000 items at three to a row make 3334 rows; each row takes 110 points, with no spacing
    // after the last, so the height is 3334 × 110 − 10 = 366730.
    EXPECT_DOUBLE_EQ(grid->contentSize().height(), 3334 * 110.0 - 10);
    EXPECT_EQ(grid->cellForItemAtIndexPath({0, 0})->frame(), QRectF(0, 0, 100, 100));
    // The third item's x is 2 × (100 + 10) = 220.
    EXPECT_EQ(grid->cellForItemAtIndexPath({0, 2})->frame(), QRectF(220, 0, 100, 100));
}

// A new cell stands where the layout puts it before it shows: configured, laid out and drawn at the
// size it keeps, never first at the size its builder made it (a layout resource's).
TEST_F(CollectionViewTest, ANewCellIsConfiguredAndLaidOutOnlyAtTheSizeItKeeps) {
    // The builder makes 40 × 40 cells, a size none of them may be configured or laid out at.
    auto* madeSmall = new CollectionView(layout);
    madeSmall->registerCell(QStringLiteral("tile"), [] {
        auto* cell = new TileCell();
        cell->setFrame(QRectF(0, 0, 40, 40));
        return cell;
    });
    madeSmall->setFrame(QRectF(0, 0, 320, 660));
    window.addSubview(madeSmall);
    auto made = std::make_shared<Tiles>();
    made->items = {1, 2, 3, 4, 5, 6};
    madeSmall->setDataSource(made);
    madeSmall->layoutIfNeeded();
    ASSERT_EQ(madeSmall->visibleCells().size(), 6u);
    EXPECT_EQ(made->configuredAt, std::vector<QSizeF>(6, QSizeF(100, 100)));
    for (CollectionViewCell* cell : madeSmall->visibleCells()) {
        const auto& sizes = static_cast<TileCell*>(cell)->laidOutAt;
        EXPECT_FALSE(sizes.empty());
        // Every recorded layout size must be 100 × 100.
        EXPECT_EQ(std::count(sizes.begin(), sizes.end(), QSizeF(100, 100)), qsizetype(sizes.size()));
    }
}

TEST_F(CollectionViewTest, ScrollingReusesCellsThatLeftTheScreen) {
    // Offsets step by 55, half a row, and end at 54945; row 499 (items 1497 to 1499) starts at 499
    // × 110 = 54890 and is still partly in view.
    for (double offset = 0; offset < 110 * 500; offset += 55) test::scrollTo(grid, QPointF(0, offset));
    // About seven rows, 21 cells, are in view at a half-row offset, so building at most 24 in all
    // means the rest were reused.
    EXPECT_LE(grid->cellsBuilt(), 24);
    const auto visible = grid->indexPathsForVisibleItems();
    ASSERT_FALSE(visible.empty());
    EXPECT_EQ(visible.front(), (IndexPath{0, 1497}));
    EXPECT_EQ(shownTexts().front(), QStringLiteral("1497"));
    int reused = 0;
    for (auto* cell : grid->visibleCells()) reused += static_cast<TileCell*>(cell)->reuses;
    EXPECT_GT(reused, 0);
}

TEST_F(CollectionViewTest, BatchUpdatesKeepTheCellsOfTheItemsThatStay) {
    CollectionViewCell* second = grid->cellForItemAtIndexPath({0, 1});
    // The model is changed first; after these three steps it reads 1, 2, 3, -1, 4, 555, 6, and so
    // on.
    tiles->items.erase(tiles->items.begin());           // delete 0
    tiles->items.insert(tiles->items.begin() + 3, -1);  // insert at 3
    tiles->items[5] = 555;                              // reload what is now 5 (was 5)
    bool completed = false;
    grid->performBatchUpdates(
        [&] {
            grid->deleteItems({{0, 0}});
            grid->insertItems({{0, 3}});
            grid->reloadItems({{0, 5}});
        },
        [&](bool finished) { completed = finished; });
    // Finishes the update's animations so that the completion runs.
    test::drainAnimations();
    EXPECT_TRUE(completed);
    // The cell that showed item 1 is kept and moved to index 0, at the origin.
    EXPECT_EQ(grid->cellForItemAtIndexPath({0, 0}), second);
    EXPECT_EQ(second->frame(), QRectF(0, 0, 100, 100));
    EXPECT_EQ(shownTexts().mid(0, 7), (QStringList{"1", "2", "3", "-1", "4", "555", "6"}));
    // One item deleted and one inserted leave the count at 10000.
    EXPECT_EQ(grid->numberOfItemsInSection(0), 10000);
}

TEST_F(CollectionViewTest, AnUpdateTheDataSourceDoesNotMatchStopsTheProcess) {
    // The model still holds 10000 items, so announcing one more insertion makes the counts
    // disagree and the process ends with this message.
    EXPECT_DEATH({ grid->insertItems({{0, 0}}); }, "Invalid update of section 0");
}

TEST_F(CollectionViewTest, ReloadDataTakesEverythingAnewAtTheNextLayout) {
    tiles->items = {7, 8};
    grid->reloadData();
    // The new count is available straight after reloadData, before any layout.
    EXPECT_EQ(grid->numberOfItemsInSection(0), 2);
    grid->layoutIfNeeded();
    EXPECT_EQ(shownTexts(), (QStringList{"7", "8"}));
    EXPECT_EQ(grid->visibleCells().size(), 2u);
}

// A screen reader holds on to the object it reads, and a journey to the row it means to tap: a
// reload must not hand the shown rows' cells round to other rows, nor take them off the screen.
TEST_F(CollectionViewTest, AReloadKeepsEachShownItemInTheCellThatShowedIt) {
    // Records which cell shows each visible item, so the reload can be checked to keep each one in
    // place.
    std::map<IndexPath, CollectionViewCell*> before;
    for (const auto& indexPath : grid->indexPathsForVisibleItems())
        before[indexPath] = grid->cellForItemAtIndexPath(indexPath);
    HideCounter hides;
    for (const auto& [indexPath, cell] : before) cell->installEventFilter(&hides);
    // Rewrites the values of the 18 items on screen, so the reload has new texts to show in the
    // same cells.
    for (int item = 0; item < 18; ++item) tiles->items[size_t(item)] = 100 + item;

    grid->reloadData();
    grid->layoutIfNeeded();

    ASSERT_EQ(grid->indexPathsForVisibleItems().size(), before.size());
    for (const auto& [indexPath, cell] : before) EXPECT_EQ(grid->cellForItemAtIndexPath(indexPath), cell);
    EXPECT_EQ(shownTexts().front(), QStringLiteral("100"));
    EXPECT_EQ(shownTexts().back(), QStringLiteral("117"));
    // No kept cell was hidden during the reload.
    EXPECT_EQ(hides.count, 0);
}

TEST_F(CollectionViewTest, AnUpdateBeforeTheFirstLoadIsPartOfIt) {
    auto rows = std::make_shared<Tiles>();
    rows->items = {1, 2};
    auto* fresh = new CollectionView(std::make_shared<CollectionViewFlowLayout>());
    fresh->registerCell(QStringLiteral("tile"), [] { return new TileCell(); });
    fresh->setFrame(QRectF(0, 0, 320, 400));
    window.addSubview(fresh);
    // The data source is set but nothing is laid out yet, so the insertion comes before the first
    // load.
    fresh->setDataSource(rows);
    // The data source already counts the new item when it says so.
    rows->items.push_back(3);
    bool completed = false;
    fresh->performBatchUpdates(
        [&] {
            fresh->insertItems({{0, 2}});
        },
        [&](bool finished) { completed = finished; });
    fresh->layoutIfNeeded();
    EXPECT_EQ(fresh->numberOfItemsInSection(0), 3);
    EXPECT_EQ(fresh->visibleCells().size(), 3u);
    // The completion is waited for, not checked at once, so it may arrive after the layout.
    EXPECT_TRUE(test::runUntil([&] { return completed; }));
}

TEST_F(CollectionViewTest, AViewTheDataSourceHidesStaysHiddenAndShowsAgainWhenReused) {
    tiles->items.resize(30);
    tiles->withFooter = true;
    tiles->hideFooter = true;
    grid->reloadData();
    grid->layoutIfNeeded();
    // 30 items make ten rows, 1090 points, so the footer below them only comes into view at the
    // end of the content.
    test::scrollTo(grid, grid->maximumContentOffset());
    auto* footer = grid->supplementaryView(CollectionView::ElementKindSectionFooter, {0, 0});
    ASSERT_TRUE(footer);
    EXPECT_TRUE(footer->isHidden());
    tiles->hideFooter = false;
    grid->reloadData();
    grid->layoutIfNeeded();
    // The reload reuses the same footer view, and the data source now shows it again.
    EXPECT_EQ(grid->supplementaryView(CollectionView::ElementKindSectionFooter, {0, 0}), footer);
    EXPECT_FALSE(footer->isHidden());
}

TEST_F(CollectionViewTest, ATapSelectsTheItemUnderIt) {
    test::tap(grid->cellForItemAtIndexPath({0, 4}));
    ASSERT_EQ(tiles->selected.size(), 1u);
    EXPECT_EQ(tiles->selected.front(), (IndexPath{0, 4}));
    EXPECT_TRUE(grid->cellForItemAtIndexPath({0, 4})->isSelected());
    test::tap(grid->cellForItemAtIndexPath({0, 5}));
    // With single selection, tapping item 5 leaves it the only one selected and takes the
    // selection off item 4.
    EXPECT_EQ(grid->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 5}}));
    EXPECT_FALSE(grid->cellForItemAtIndexPath({0, 4})->isSelected());
}

TEST_F(CollectionViewTest, TheFooterShowsOnlyWhenItsPlaceComesIntoSight) {
    tiles->items.resize(30);
    tiles->withFooter = true;
    grid->reloadData();
    grid->layoutIfNeeded();
    EXPECT_EQ(tiles->footers, 0);
    // Brings item 29 to the bottom edge without animation.
    grid->scrollToItem({0, 29}, CollectionView::ScrollPosition::Bottom, false);
    EXPECT_EQ(grid->indexPathsForVisibleItems().back(), (IndexPath{0, 29}));
    test::scrollTo(grid, grid->maximumContentOffset());
    // The footer was asked for once, only after the end of the content was scrolled into view.
    EXPECT_EQ(tiles->footers, 1);
    EXPECT_NE(grid->supplementaryView(CollectionView::ElementKindSectionFooter, {0, 0}), nullptr);
}

TEST(CollectionViewFlowLayout, RowsAreFilledAndSpreadAcrossTheWidth) {
    auto layout = std::make_shared<CollectionViewFlowLayout>();
    layout->setItemSize(QSizeF(93, 93));
    layout->setMinimumInteritemSpacing(1);
    layout->setMinimumLineSpacing(1);
    // This grid is built on the stack, outside any window, and laid out directly.
    CollectionView grid(layout);
    auto tiles = std::make_shared<Tiles>();
    tiles->items = {0, 1, 2, 3, 4};
    grid.registerCell(QStringLiteral("tile"), [] { return new TileCell(); });
    grid.setFrame(QRectF(0, 0, 375, 400));
    grid.setDataSource(tiles);
    grid.layoutIfNeeded();
    // Four of 93 fill 375 with gaps of 1; the last row keeps the minimum spacing.
    EXPECT_EQ(grid.cellForItemAtIndexPath({0, 3})->frame(), QRectF(282, 0, 93, 93));
    EXPECT_EQ(grid.cellForItemAtIndexPath({0, 4})->frame(), QRectF(0, 94, 93, 93));
}

TEST(CollectionViewFlowLayout, RowsFillTheWidthTheSideInsetsLeave) {
    auto layout = std::make_shared<CollectionViewFlowLayout>();
    layout->setItemSize(QSizeF(123, 123));
    layout->setMinimumInteritemSpacing(2);
    layout->setMinimumLineSpacing(2);
    CollectionView grid(layout);
    auto tiles = std::make_shared<Tiles>();
    tiles->items = {0, 1, 2, 3, 4, 5};
    grid.registerCell(QStringLiteral("tile"), [] { return new TileCell(); });
    grid.setFrame(QRectF(0, 0, 375, 400));
    grid.setDataSource(tiles);
    grid.layoutIfNeeded();
    const auto columns = [&grid](int row) {
        QList<double> lefts;
        for (int item = row * 3; item < row * 3 + 3; ++item)
            lefts << grid.cellForItemAtIndexPath({0, item})->frame().left();
        return lefts;
    };
    // Without insets the full rows spread over 375 points.
    EXPECT_EQ(columns(0), (QList<double>{0, 126, 252}));

    // The two points a grid leaves on the right: every row, the last one too, keeps the same columns.
    grid.setContentInset(EdgeInsets{0, 0, 0, 2});
    grid.layoutIfNeeded();
    // With a right inset of 2 the rows get 373 points; 4 points over two gaps of 2 put columns at
    // 0, 125 and 250.
    EXPECT_EQ(columns(0), (QList<double>{0, 125, 250}));
    EXPECT_EQ(columns(1), (QList<double>{0, 125, 250}));
    EXPECT_EQ(grid.contentSize().width(), 373);
}

}  // namespace
}  // namespace tovrin::ui
