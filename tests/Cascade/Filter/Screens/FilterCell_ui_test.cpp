/*
 * Tests for FilterCell's drawing, layout, selection state and spoken labels, and for the helpers
 * that give a cell its value, its picker rows and its list choices. cellOnScreenOfScale builds
 * each cell for a 320×568 screen at a chosen scale with a 320×54 frame. painted() renders the cell
 * into an image, so the tests can check single device pixels. The helper tests set the generator
 * closures themselves to control what each helper reports.
 */
#include "Cascade/Filter/Screens/FilterCell.h"

#include <gtest/gtest.h>

#include <QImage>
#include <memory>

#include "Cascade/Filter/Screens/FilterCellHelper.h"
#include "Categories/UI/Color+Tovrin.h"
#include "platform/system/Screen.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin {
namespace {

using test::painted;

std::unique_ptr<FilterCell> cellOnScreenOfScale(double scale) {
    std::unique_ptr<FilterCell> cell(
        FilterCell::build(std::make_shared<tovrin::Screen>(QRectF(0, 0, 320, 568), scale)));
    // The cell is laid out once here, so the subview frames the tests read are final.
    cell->setFrame(QRectF(0, 0, 320, 54));
    cell->layoutIfNeeded();
    return cell;
}

TEST(FilterCell, TheSeparatorSpansAllButTheInsetAndIsOneDevicePixelThick) {
    auto cell = cellOnScreenOfScale(2);
    EXPECT_TRUE(cell->showsBottomSeparator());
    // The rect is 44 points in, 320 − 44 = 276 wide, and 0.5 points high, which is one pixel at
    // scale 2.
    EXPECT_EQ(cell->separatorRect(), QRectF(44, 53, 276, 0.5));

    const QImage image = painted(cell.get(), 2);
    // Point 53 at scale 2 is device row 106.
    const int row = 53 * 2;
    const QColor line = image.pixelColor(200, row);
    EXPECT_EQ(line.red(), 255);
    EXPECT_NEAR(line.alphaF(), 0.25, 0.01);
    EXPECT_EQ(image.pixelColor(200, row + 1).alpha(), 0) << "one pixel thick";
    EXPECT_EQ(image.pixelColor(200, row - 1).alpha(), 0);
    // Device column 88 is the first one at 44 points, so column 87 must be empty.
    EXPECT_EQ(image.pixelColor(87, row).alpha(), 0) << "starts 44 points in";
    EXPECT_GT(image.pixelColor(88, row).alpha(), 0);
    // 639 is the last column of the 640-pixel-wide image.
    EXPECT_GT(image.pixelColor(639, row).alpha(), 0) << "reaches the right edge";

    cell->setShowsBottomSeparator(false);
    EXPECT_EQ(painted(cell.get(), 2).pixelColor(200, row).alpha(), 0);
}

TEST(FilterCell, TheDisclosureIsAddedOnceAndRemovedAgain) {
    auto cell = cellOnScreenOfScale(2);
    const auto arrows = [&] {
        int count = 0;
        // Counts how often the arrow appears among the subviews, so adding it twice would show up
        // as 2.
        for (ui::View* view : cell->subviews()) count += view == cell->disclosureImageView();
        return count;
    };
    EXPECT_EQ(arrows(), 1) << "the nib holds it, hidden";
    EXPECT_TRUE(cell->disclosureImageView()->isHidden());
    cell->setShowsDisclosure(true);
    cell->setShowsDisclosure(true);
    EXPECT_EQ(arrows(), 1);
    EXPECT_FALSE(cell->disclosureImageView()->isHidden());
    cell->layoutIfNeeded();
    // The arrow ends 10 points from the right edge, the value 8 points before it.
    EXPECT_EQ(cell->disclosureImageView()->frame().right(), 310);
    EXPECT_EQ(cell->filterValueLabel()->frame().right(), cell->disclosureImageView()->frame().left() - 8);
    // Taken away, the arrow leaves the value the whole width up to the trailing margin.
    cell->setShowsDisclosure(false);
    EXPECT_TRUE(cell->disclosureImageView()->isHidden());
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->filterValueLabel()->frame().right(), 310);
    cell->setShowsDisclosure(true);
    EXPECT_EQ(arrows(), 1);
}

TEST(FilterCell, SelectionColoursTheValueAndArrowAndSetsTheLabel) {
    auto cell = cellOnScreenOfScale(2);
    cell->setFilterName(QStringLiteral("Age"));
    cell->setFilterValue(QStringLiteral("25 yrs and over"));
    cell->setShowsDisclosure(true);
    struct Case {
        bool selected;
        QColor color;
        const char* label;
    };
    for (const Case& c : {Case{true, tovrinGoldenRodColor(), "Age Filter - On"},
                          Case{false, QColor::fromRgbF(0.5, 0.5, 0.5), "Age Filter - Off"}}) {
        cell->setSelected(c.selected);
        EXPECT_EQ(cell->isSelected(), c.selected);
        EXPECT_EQ(cell->filterButton()->isSelected(), c.selected);
        EXPECT_EQ(cell->disclosureImageView()->isHighlighted(), c.selected);
        EXPECT_EQ(cell->filterValueLabel()->textColor(), c.color) << c.label;
        EXPECT_EQ(cell->disclosureImageView()->tintColor(), c.color) << c.label;
        EXPECT_EQ(cell->accessibilityLabel(), c.label);
    }
    EXPECT_TRUE(cell->isAccessibilityElement());
    EXPECT_EQ(cell->accessibilityValue(), "25 yrs and over");
}

TEST(FilterCellHelper, WithoutClosuresShowsNothingAndHasNoValues) {
    auto cell = cellOnScreenOfScale(1);
    // Every helper here is built without closures, so each one reports its defaults.
    const ToggleFilterCellHelper toggle(cell.get());
    EXPECT_EQ(toggle.filterValue(), "");
    EXPECT_FALSE(toggle.canFocus());
    EXPECT_FALSE(toggle.requiresValueSelection());
    const RangeFilterCellHelper range(cell.get(), 18, 99, 1);
    EXPECT_FALSE(range.minMax().has_value());
    EXPECT_TRUE(range.canFocus());
    MultiSelectFilterCellHelper list(cell.get(), {}, QStringLiteral("Tribes"));
    EXPECT_TRUE(list.selectedManagedFieldIndexes().empty());
    // With no update closure the call changes nothing; only canFocus is checked afterwards.
    list.setSelectedManagedFieldIndexes({1});  // no closure: nothing happens
    EXPECT_TRUE(list.canFocus());
}

TEST(RangeFilterCellHelper, PickerRowsRunFromTheStartToTheEndByTheStep) {
    auto cell = cellOnScreenOfScale(1);
    RangeFilterCellHelper age(cell.get(), 18, 99, 1);
    age.rangePickerDataStringGenerator = [](quint64 value) { return QStringLiteral("%1 yrs").arg(value); };
    const auto rows = age.rangePickerData();
    // 99 − 18 + 1 = 82 rows, one for each year.
    ASSERT_EQ(rows.size(), 82u);
    EXPECT_EQ(rows.front().name, "18 yrs");
    EXPECT_EQ(rows.front().value, 18);
    EXPECT_EQ(rows.back().name, "99 yrs");
    EXPECT_EQ(rows.back().value, 99);

    // A start past the end gives no rows at all.
    RangeFilterCellHelper backwards(cell.get(), 99, 18, 1);
    backwards.rangePickerDataStringGenerator = age.rangePickerDataStringGenerator;
    EXPECT_TRUE(backwards.rangePickerData().empty());
}

TEST(FilterCellHelper, WhetherARowStillNeedsAValue) {
    auto cell = cellOnScreenOfScale(1);
    struct RangeCase {
        const char* name;
        std::optional<MinMax> minMax;
        bool needsValue;
    };
    // Only a range that is open at both ends still needs a value; having no range at all does not.
    for (const RangeCase& c :
         {RangeCase{"open at both ends", MinMax{MinMaxUnbounded, MinMaxUnbounded}, true},
          RangeCase{"lower end set", MinMax{25, MinMaxUnbounded}, false},
          RangeCase{"upper end set", MinMax{MinMaxUnbounded, 40}, false},
          RangeCase{"both set", MinMax{25, 40}, false}, RangeCase{"no range at all", std::nullopt, false}}) {
        RangeFilterCellHelper range(cell.get(), 18, 99, 1);
        range.minMaxValueGenerator = [&c] { return c.minMax; };
        EXPECT_EQ(range.requiresValueSelection(), c.needsValue) << c.name;
    }
    struct ListCase {
        std::set<int> chosen;
        bool needsValue;
    };
    for (const ListCase& c : {ListCase{{}, true}, ListCase{{0}, false}, ListCase{{0, 3}, false}}) {
        MultiSelectFilterCellHelper list(cell.get(), {}, QStringLiteral("Tribes"));
        // The shared set lets both closures read and write the same choices, and each closure
        // holds its own copy of the pointer.
        auto chosen = std::make_shared<std::set<int>>();
        list.selectedManagedFieldIndexesGenerator = [chosen] { return *chosen; };
        list.updateSelectedManagedFieldIndexes = [chosen](const std::set<int>& indexes) {
            *chosen = indexes;
        };
        list.setSelectedManagedFieldIndexes(c.chosen);
        EXPECT_EQ(list.requiresValueSelection(), c.needsValue) << c.chosen.size();
    }
}

}  // namespace
}  // namespace tovrin
