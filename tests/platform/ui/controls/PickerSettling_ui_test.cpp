#include <gtest/gtest.h>

#include <QTest>
#include <QWindow>
#include <cmath>

#include "platform/ui/controls/DatePicker.h"
#include "platform/ui/controls/PickerView.h"
#include "platform/ui/scrolling/ScrollView.h"
#include "platform/ui/views/Window.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin::ui {
namespace {

// A wheel of years, as the birthday and age wheels are.
struct Years : PickerViewDataSource, PickerViewDelegate {
    std::vector<int> told;
    int numberOfComponents(PickerView&) override { return 1; }
    int numberOfRowsInComponent(PickerView&, int) override { return 120; }
    std::optional<QString> titleForRow(PickerView&, int row, int) override {
        return QString::number(1900 + row);
    }
    void didSelectRow(PickerView&, int row, int) override { told.push_back(row); }
};

struct StrokeCase {
    const char* name;
    // Window points: the press lands on the wheel; the moves go in equal steps of 16 ms.
    QPoint from;
    QPoint to;
    int steps;
    // Rows the wheel may have turned (towards later years for an upward stroke).
    int fewestRows;
    int mostRows;
};

class PickerStroke : public testing::TestWithParam<StrokeCase> {};

// Real mouse events through the window system and real animations: the wheel must come to rest on
// a row by itself, and tell its delegate once.
TEST_P(PickerStroke, EveryStrokeEndsOnARowAndTellsTheDelegateOnce) {
    const StrokeCase& stroke = GetParam();
    Window window{nullptr};
    auto* picker = new PickerView();
    picker->setFrame(QRectF(0, 451, 375, 216));
    window.addSubview(picker);
    auto years = std::make_shared<Years>();
    picker->setDataSource(years);
    picker->setDelegate(years);
    window.show();
    picker->selectRow(60, 0, false);
    auto* wheel = test::find<ScrollView>(picker, QStringLiteral("PickerComponent0"));
    ASSERT_NE(wheel, nullptr);
    QWindow* handle = window.windowHandle();
    ASSERT_NE(handle, nullptr);

    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, stroke.from);
    for (int step = 1; step <= stroke.steps; ++step) {
        const QPointF at =
            QPointF(stroke.from) + QPointF(stroke.to - stroke.from) * (double(step) / stroke.steps);
        QTest::mouseMove(handle, at.toPoint(), 16);
    }
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, stroke.to, 16);

    auto onARow = [&] {
        const double position = (wheel->contentOffset().y() + wheel->contentInset().top) / 32.0;
        return std::abs(position - std::round(position)) < 1e-6;
    };
    ASSERT_TRUE(test::runUntil([&] {
        return !years->told.empty() && !wheel->isDragging() && !wheel->isDecelerating() && onARow();
    })) << "offset "
        << wheel->contentOffset().y();
    // Whatever is still running ends; the delegate hears nothing more.
    test::drainAnimations();
    test::drainMainQueue();
    EXPECT_TRUE(onARow());
    ASSERT_EQ(years->told.size(), 1u);
    EXPECT_EQ(years->told.front(), picker->selectedRowInComponent(0));
    const int travelled = years->told.front() - 60;
    std::cout << stroke.name << ": " << travelled << " rows\n";
    EXPECT_GE(travelled, stroke.fewestRows);
    EXPECT_LE(travelled, stroke.mostRows);
    test::saveScreenshot(&window, QStringLiteral("picker-settled-") + stroke.name);
}

// The birthday's wheels: a slow drag of the year, released between rows, comes to rest on a year,
// and the date shows it, whatever the date picker does with the change (it turns its wheels to the
// date again).
TEST(DatePickerStroke, ASlowDragOfTheYearEndsOnAYearAndTheDateShowsIt) {
    Window window{nullptr};
    auto* picker = new DatePicker();
    picker->setMode(DatePicker::Mode::Date);
    picker->setFrame(QRectF(0, 451, 375, 216));
    window.addSubview(picker);
    picker->setDate(tovrin::Date(QDateTime(QDate(1990, 6, 15), QTime(12, 0)).toSecsSinceEpoch()));
    int changes = 0;
    picker->addTarget(Control::ValueChanged, [&](Control&) { ++changes; });
    window.show();
    auto* year = test::find<ScrollView>(picker, QStringLiteral("PickerComponent2"));
    ASSERT_NE(year, nullptr);
    QWindow* handle = window.windowHandle();
    ASSERT_NE(handle, nullptr);
    const int x = int(year->mapTo(&window, year->rect().center()).x());
    for (const auto& [from, to] : {std::pair(560, 540), std::pair(540, 517), std::pair(500, 560)}) {
        SCOPED_TRACE(to - from);
        const int before = changes;
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, QPoint(x, from));
        constexpr int steps = 30;
        for (int step = 1; step <= steps; ++step)
            QTest::mouseMove(handle, QPoint(x, from + (to - from) * step / steps), 16);
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, QPoint(x, to), 16);
        const auto onARow = [&] {
            const double position = (year->contentOffset().y() + year->contentInset().top) / 32.0;
            return std::abs(position - std::round(position)) < 1e-6;
        };
        ASSERT_TRUE(test::runUntil([&] {
            return changes > before && !year->isDragging() && !year->isDecelerating() && onARow();
        })) << "offset "
            << year->contentOffset().y();
        test::drainAnimations();
        test::drainMainQueue();
        EXPECT_TRUE(onARow()) << "offset " << year->contentOffset().y();
        EXPECT_EQ(picker->date().toQDateTime().date().year(),
                  1900 + picker->pickerView()->selectedRowInComponent(2));
    }
    test::saveScreenshot(&window, QStringLiteral("date-picker-settled"));
}

INSTANTIATE_TEST_SUITE_P(
    Strokes, PickerStroke,
    testing::Values(
        // 20 points in 30 slow steps (the first few take up the slop): the hand stops between rows.
        StrokeCase{"SlowDragEndingBetweenRows", {100, 560}, {100, 540}, 30, 0, 1},
        // Down and out of the wheel's bottom edge, slowly, released below the window's content.
        StrokeCase{"SlowDragEndingOutsideTheWheel", {100, 480}, {100, 700}, 60, -12, -1},
        // Up past the wheel's top edge and released over the views above it.
        StrokeCase{"DragEndingAboveTheWheel", {100, 600}, {100, 300}, 30, 5, 25},
        StrokeCase{"QuickFlickOf170Points", {100, 640}, {100, 470}, 4, 8, 16},
        StrokeCase{"QuickFlickOf600Points", {100, 660}, {100, 60}, 6, 20, 35}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovrin::ui
