/*
 * Checks controls placed in a shown window: button titles per state, target events and hit areas,
 * a switch, a segmented control, a page control, an activity indicator, picker wheels, a date
 * picker, a refresh control, image content modes and scroll-view zooming. The fixture's place()
 * gives a control its frame and adds it to the window, and SetUp shows that window before each
 * test. Touches come from the test::tap and test::drag helpers, or, in one test, from QTest mouse
 * events sent through the window's native handle. Picker wheels are found by their object names,
 * PickerComponent0, PickerComponent1 and so on.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>
#include <QWindow>

#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DatePicker.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/PageControl.h"
#include "platform/ui/controls/PickerView.h"
#include "platform/ui/controls/RefreshControl.h"
#include "platform/ui/controls/SegmentedControl.h"
#include "platform/ui/controls/Switch.h"
#include "platform/ui/scrolling/ScrollView.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Window.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin::ui {
namespace {

// Takes touches up to `extension` points beyond its bounds.
class ExtendedButton : public Button {
public:
    // The hit area grows by this many points on every side, and a negative value would shrink it.
    double extension = 0;
    bool pointInside(const QPointF& point) const override {
        // With 20 × 20 bounds and an extension of 25, the area runs from -25 to 45 on each axis.
        // So -24 and 44 hit, while -26 and 46 miss.
        return bounds().adjusted(-extension, -extension, extension, extension).contains(point);
    }
};

// Takes touches only around the box at its left end, not on the title beside it.
class BoxOnlyButton : public Button {
public:
    QRectF box;
    bool pointInside(const QPointF& point) const override {
        // For the box (0, 5, 20, 20) padded by 5, x runs from -5 to 25, so -4 and 24 hit while -6
        // and 100 miss, even though 100 lies within the button's bounds.
        return box.adjusted(-5, -5, 5, 5).contains(point);
    }
};

class ControlsTest : public testing::Test {
protected:
    ImmediateAnimations immediate;
    Window window{nullptr};

    // Returns the same pointer with its own type, so a test can keep configuring the control on
    // the line that creates it.
    template <class T>
    T* place(T* control, const QRectF& frame) {
        control->setFrame(frame);
        window.addSubview(control);
        return control;
    }
    void SetUp() override { window.show(); }
};

// The highlighted title shows only while the touch is down, and the normal title is back by
// touch-up. A state with no title of its own, such as Selected, falls back to the normal title.
TEST_F(ControlsTest, AButtonShowsThePerStateTitleAndSendsTouchEvents) {
    auto* button = place(new Button(), QRectF(20, 100, 200, 44));
    button->setTitle(QStringLiteral("Sign In"));
    button->setTitle(QStringLiteral("Signing In"), Control::Highlighted);
    button->setTitleColor(Qt::red, Control::Disabled);
    QStringList events;
    // The control handed to each target is the button itself, so the cast recovers its current
    // title.
    button->addTarget(Control::TouchDown, [&](Control& control) {
        events << QStringLiteral("down:") + static_cast<Button&>(control).currentTitle();
    });
    button->addTarget(Control::TouchUpInside, [&](Control& control) {
        events << QStringLiteral("up:") + static_cast<Button&>(control).currentTitle();
    });
    test::tap(button);
    EXPECT_EQ(events, (QStringList{QStringLiteral("down:Signing In"), QStringLiteral("up:Sign In")}));
    EXPECT_EQ(button->titleForState(Control::Selected), QStringLiteral("Sign In"));
    button->setEnabled(false);
    EXPECT_EQ(button->titleLabel()->textColor(), QColor(Qt::red));
    test::tap(button);
    // The disabled button sends no events, so the count stays at the two from the first tap.
    EXPECT_EQ(events.size(), 2);
}

TEST_F(ControlsTest, AButtonsOwnPointInsideSetsItsHitAreaBeyondOrWithinItsBounds) {
    auto* extended = place(new ExtendedButton(), QRectF(100, 300, 20, 20));
    extended->extension = 25;
    auto* boxed = place(new BoxOnlyButton(), QRectF(100, 500, 200, 30));
    boxed->box = QRectF(0, 5, 20, 20);
    int extendedTaps = 0;
    int boxedTaps = 0;
    extended->addTarget(Control::TouchUpInside, [&](Control&) { ++extendedTaps; });
    boxed->addTarget(Control::TouchUpInside, [&](Control&) { ++boxedTaps; });
    // Points in each button's own coordinates. The extended one takes a 70 × 70 area.
    struct Case {
        Button* button;
        QPointF point;
        bool taken;
    };
    // Each case names a button, a point in that button's coordinates and whether a tap there
    // should count.
    const std::vector<Case> cases = {
        {extended, QPointF(10, 10), true},   {extended, QPointF(-24, -24), true},
        {extended, QPointF(44, 44), true},   {extended, QPointF(-24, 44), true},
        {extended, QPointF(-26, 10), false}, {extended, QPointF(10, 46), false},
        {extended, QPointF(46, -10), false}, {boxed, QPointF(10, 15), true},
        {boxed, QPointF(-4, 15), true},      {boxed, QPointF(24, 15), true},
        {boxed, QPointF(100, 15), false},    {boxed, QPointF(-6, 15), false},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(testing::Message() << (each.button == extended ? "extended " : "boxed ")
                                        << each.point.x() << "," << each.point.y());
        int& taps = each.button == extended ? extendedTaps : boxedTaps;
        const int before = taps;
        test::tap(each.button, each.point);
        EXPECT_EQ(taps, before + (each.taken ? 1 : 0));
        // The point is converted out of the button's coordinates, so the window's own hit test
        // must agree with the tap's outcome.
        EXPECT_EQ(window.hitTest(each.button->convertPoint(each.point, nullptr)) == each.button, each.taken);
    }
}

// The drag starts inside but ends 300 points down, well below the 44-point height, so only
// TouchUpOutside fires.
TEST_F(ControlsTest, ADragThatEndsOutsideIsNotATap) {
    auto* button = place(new Button(), QRectF(20, 100, 100, 44));
    int inside = 0;
    int outside = 0;
    button->addTarget(Control::TouchUpInside, [&](Control&) { ++inside; });
    button->addTarget(Control::TouchUpOutside, [&](Control&) { ++outside; });
    test::drag(button, QPointF(50, 22), QPointF(50, 300));
    EXPECT_EQ(inside, 0);
    EXPECT_EQ(outside, 1);
}

// Each tap flips the switch and sends ValueChanged, while setOn from code sends nothing, so the
// count stays at 2.
TEST_F(ControlsTest, ASwitchFlipsOnATap) {
    auto* toggle = place(new Switch(), QRectF(20, 100, 51, 31));
    int changes = 0;
    toggle->addTarget(Control::ValueChanged, [&](Control&) { ++changes; });
    test::tap(toggle);
    EXPECT_TRUE(toggle->isOn());
    test::tap(toggle);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(changes, 2);
    toggle->setOn(true);
    EXPECT_EQ(changes, 2);
}

// In a 200-point width split into two segments, x = 150 falls in the second. Tapping the selected
// segment again sends no change, and tapping the disabled first segment leaves the selection
// alone.
TEST_F(ControlsTest, ASegmentedControlSelectsTheTouchedSegment) {
    auto* segments = place(new SegmentedControl({QStringLiteral("Metric"), QStringLiteral("Imperial")}),
                           QRectF(20, 100, 200, 29));
    int changes = 0;
    segments->addTarget(Control::ValueChanged, [&](Control&) { ++changes; });
    test::tap(segments, QPointF(150, 15));
    EXPECT_EQ(segments->selectedSegmentIndex(), 1);
    test::tap(segments, QPointF(150, 15));
    EXPECT_EQ(changes, 1);
    segments->setSegmentEnabled(false, 0);
    test::tap(segments, QPointF(20, 15));
    EXPECT_EQ(segments->selectedSegmentIndex(), 1);
}

// On the 375-point control, a tap at x = 300 lies right of the middle and moves the control
// forward one page, from 0 to 1. A tap at x = 20 moves it back. With hidesForSinglePage set, a
// single page hides the control.
TEST_F(ControlsTest, APageControlMovesOnePageTowardsTheTap) {
    auto* pages = place(new PageControl(), QRectF(0, 100, 375, 37));
    pages->setNumberOfPages(3);
    test::tap(pages, QPointF(300, 18));
    EXPECT_EQ(pages->currentPage(), 1);
    test::tap(pages, QPointF(20, 18));
    EXPECT_EQ(pages->currentPage(), 0);
    pages->setHidesForSinglePage(true);
    pages->setNumberOfPages(1);
    EXPECT_TRUE(pages->isHidden());
}

// The spinner starts hidden, shows only while animating, and with the WhiteLarge style has an
// intrinsic size of 37 × 37.
TEST_F(ControlsTest, AnActivityIndicatorHidesWhenStopped) {
    auto* spinner =
        place(new ActivityIndicatorView(ActivityIndicatorView::Style::WhiteLarge), QRectF(0, 0, 37, 37));
    EXPECT_TRUE(spinner->isHidden());
    spinner->startAnimating();
    EXPECT_FALSE(spinner->isHidden());
    EXPECT_TRUE(spinner->isAnimating());
    spinner->stopAnimating();
    EXPECT_TRUE(spinner->isHidden());
    EXPECT_EQ(spinner->intrinsicContentSize(), QSizeF(37, 37));
}

// Two components of 100 and 3 rows, titled "component-row". Selections reported through the
// delegate are kept as (component, row) pairs.
struct Heights : PickerViewDataSource, PickerViewDelegate {
    std::vector<std::pair<int, int>> chosen;
    int numberOfComponents(PickerView&) override { return 2; }
    int numberOfRowsInComponent(PickerView&, int component) override { return component == 0 ? 100 : 3; }
    std::optional<QString> titleForRow(PickerView&, int row, int component) override {
        return QStringLiteral("%1-%2").arg(component).arg(row);
    }
    void didSelectRow(PickerView&, int row, int component) override { chosen.emplace_back(component, row); }
};

// Selecting from code reports nothing to the delegate. Only rows near the selection have views, so
// row 40 has a label titled "0-40" while row 0, far out of sight, has none.
TEST_F(ControlsTest, APickerShowsOnlyTheRowsInSightAndSettlesOnARow) {
    auto* picker = place(new PickerView(), QRectF(0, 400, 375, 216));
    auto rows = std::make_shared<Heights>();
    picker->setDataSource(rows);
    picker->setDelegate(rows);
    picker->layoutIfNeeded();
    EXPECT_EQ(picker->numberOfComponents(), 2);
    EXPECT_EQ(picker->numberOfRowsInComponent(0), 100);
    picker->selectRow(40, 0, false);
    EXPECT_EQ(picker->selectedRowInComponent(0), 40);
    EXPECT_TRUE(rows->chosen.empty());
    ASSERT_NE(picker->viewForRow(40, 0), nullptr);
    EXPECT_EQ(qobject_cast<Label*>(picker->viewForRow(40, 0))->text(), QStringLiteral("0-40"));
    EXPECT_EQ(picker->viewForRow(0, 0), nullptr);

    auto* wheel = test::find<ScrollView>(picker, QStringLiteral("PickerComponent0"));
    ASSERT_NE(wheel, nullptr);
    // An upward drag of 70 points in 20 steps turns the wheel to later rows, so the row it settles
    // on is past 40 and is reported through the delegate.
    test::drag(wheel, QPointF(50, 150), QPointF(50, 80), 20);
    test::drainAnimations();
    ASSERT_FALSE(rows->chosen.empty());
    EXPECT_EQ(rows->chosen.back().first, 0);
    EXPECT_GT(rows->chosen.back().second, 40);
    EXPECT_EQ(picker->selectedRowInComponent(0), rows->chosen.back().second);
    // Settled exactly on the row.
    EXPECT_DOUBLE_EQ(std::fmod(wheel->contentOffset().y() + wheel->contentInset().top, 32.0), 0.0);
}

// The press, at window y = 600, lands inside the picker, whose frame spans 400 to 616. The stroke
// then rises in 10-point steps and is released at y = 300, above the picker. The wheel must have
// stopped dragging and reported the row it came to rest on.
TEST_F(ControlsTest, AWheelReportsItsRowWhenTheRowPressedHasTurnedOutOfSight) {
    auto* picker = place(new PickerView(), QRectF(0, 400, 375, 216));
    auto rows = std::make_shared<Heights>();
    picker->setDataSource(rows);
    picker->setDelegate(rows);
    picker->layoutIfNeeded();
    auto* wheel = test::find<ScrollView>(picker, QStringLiteral("PickerComponent0"));
    ASSERT_NE(wheel, nullptr);
    // Through the window system, as a real mouse: the press lands on a row, which the stroke
    // turns out of sight before the release over the views above the picker.
    QWindow* handle = window.windowHandle();
    ASSERT_NE(handle, nullptr);
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, QPoint(50, 600));
    // Thirty moves, from 590 up to 300, 16 ms apart.
    for (int y = 590; y >= 300; y -= 10) QTest::mouseMove(handle, QPoint(50, y), 16);
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, QPoint(50, 300), 16);
    test::drainAnimations();
    EXPECT_FALSE(wheel->isDragging());
    ASSERT_FALSE(rows->chosen.empty());
    EXPECT_EQ(rows->chosen.back(), std::make_pair(0, picker->selectedRowInComponent(0)));
    EXPECT_GT(rows->chosen.back().second, 0);
}

// Starts with no rows, so a test can add them later, and names its one component for
// accessibility.
struct GrowingRows : PickerViewDataSource, PickerViewDelegate {
    int rows = 0;
    int numberOfComponents(PickerView&) override { return 1; }
    int numberOfRowsInComponent(PickerView&, int) override { return rows; }
    std::optional<QString> accessibilityLabelForComponent(PickerView&, int) override {
        return QStringLiteral("Age");
    }
    std::optional<QString> accessibilityHintForComponent(PickerView&, int) override {
        return QStringLiteral("Pick an age");
    }
};

// Rows loaded after the first layout start at row 0. Shrinking the height from 216 to 120 keeps
// row 5 selected. The wheel takes its label and description from the delegate.
TEST_F(ControlsTest, AWheelKeepsItsRowThroughANewHeightAndRowsLoadedLaterStartAtTheFirst) {
    auto* picker = place(new PickerView(), QRectF(0, 400, 375, 216));
    auto rows = std::make_shared<GrowingRows>();
    picker->setDataSource(rows);
    picker->setDelegate(rows);
    picker->layoutIfNeeded();
    rows->rows = 10;
    picker->reloadAllComponents();
    EXPECT_EQ(picker->selectedRowInComponent(0), 0);
    picker->selectRow(5, 0, false);
    picker->setFrame(QRectF(0, 400, 375, 120));
    picker->layoutIfNeeded();
    EXPECT_EQ(picker->selectedRowInComponent(0), 5);
    auto* wheel = test::find<ScrollView>(picker, QStringLiteral("PickerComponent0"));
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(wheel->accessibilityLabel(), QStringLiteral("Age"));
    EXPECT_EQ(wheel->accessibleDescription(), QStringLiteral("Pick an age"));
}

TEST_F(ControlsTest, ADatePickerShowsItsDateAndKeepsWithinItsLimits) {
    auto* picker = place(new DatePicker(), QRectF(0, 400, 375, 216));
    picker->setMode(DatePicker::Mode::Date);
    const QDateTime birthday(QDate(1990, 2, 14), QTime(12, 0));
    picker->setMinimumDate(Date::fromQDateTime(QDateTime(QDate(1920, 1, 1), QTime(0, 0))));
    picker->setMaximumDate(Date::fromQDateTime(QDateTime(QDate(2005, 12, 31), QTime(0, 0))));
    picker->setDate(Date::fromQDateTime(birthday));
    PickerView* wheels = picker->pickerView();
    // Selected rows are zero-based, so February, the second month, is row 1.
    EXPECT_EQ(wheels->selectedRowInComponent(0), 1);   // February
    EXPECT_EQ(wheels->selectedRowInComponent(1), 13);  // the 14th
    EXPECT_EQ(wheels->selectedRowInComponent(2), 70);  // 1990, from 1920
    picker->setDate(Date::fromQDateTime(QDateTime(QDate(2010, 5, 5), QTime(0, 0))));
    // A date after the maximum is held at the maximum.
    EXPECT_EQ(picker->date().toQDateTime().date(), QDate(2005, 12, 31));

    int changes = 0;
    picker->addTarget(Control::ValueChanged, [&](Control&) { ++changes; });
    // Setting the date from code sends no ValueChanged, and selecting a row from code reports
    // nothing.
    picker->setDate(Date::fromQDateTime(birthday));
    wheels->selectRow(2, 0, false);  // March, by hand
    // Calling the wheels' delegate directly, as a user's turn would, updates the date and sends
    // the single ValueChanged. Only the month changes, while the day and year are kept.
    wheels->delegate()->didSelectRow(*wheels, 2, 0);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(picker->date().toQDateTime().date(), QDate(1990, 3, 14));
}

// A screen reader names each wheel of a date picker by what it turns.
TEST_F(ControlsTest, ADatePickersWheelsAreNamedForAScreenReader) {
    // Date and time together has four wheels, starting with Day, and no Month or Year wheel.
    const struct {
        DatePicker::Mode mode;
        QStringList names;
    } cases[] = {
        {DatePicker::Mode::Date, {"Month", "Day", "Year"}},
        {DatePicker::Mode::Time, {"Hour", "Minute", "AM/PM"}},
        {DatePicker::Mode::DateAndTime, {"Day", "Hour", "Minute", "AM/PM"}},
    };
    for (const auto& row : cases) {
        auto* picker = place(new DatePicker(), QRectF(0, 400, 375, 216));
        picker->setMode(row.mode);
        QStringList names;
        for (int component = 0; component < row.names.size(); ++component) {
            auto* wheel = test::find<ScrollView>(picker, QStringLiteral("PickerComponent%1").arg(component));
            ASSERT_NE(wheel, nullptr) << component;
            // Each name is read through Qt's accessibility interface, as a screen reader would
            // read it.
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(wheel);
            ASSERT_NE(accessible, nullptr);
            names << accessible->text(QAccessible::Name);
        }
        EXPECT_EQ(names, row.names);
        // Removes this picker before the next mode places another at the same frame.
        delete picker;
    }
}

// A 300-point pull in 20 steps passes the threshold. It sends one ValueChanged and holds the
// content down by RefreshControl::Height until endRefreshing puts the inset and offset back to 0.
TEST_F(ControlsTest, PullingTheContentDownPastTheRefreshControlStartsARefresh) {
    auto* scroll = place(new ScrollView(), QRectF(0, 0, 375, 667));
    scroll->setContentSize(QSizeF(375, 2000));
    auto* refresh = new RefreshControl();
    scroll->addSubview(refresh);
    int refreshes = 0;
    refresh->addTarget(Control::ValueChanged, [&](Control&) { ++refreshes; });
    test::drag(scroll, QPointF(100, 100), QPointF(100, 400), 20);
    test::drainAnimations();
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(refresh->isRefreshing());
    EXPECT_DOUBLE_EQ(scroll->contentInset().top, RefreshControl::Height);
    refresh->endRefreshing();
    test::drainAnimations();
    EXPECT_FALSE(refresh->isRefreshing());
    EXPECT_DOUBLE_EQ(scroll->contentInset().top, 0);
    EXPECT_EQ(scroll->contentOffset(), QPointF(0, 0));
    // A short pull does nothing.
    test::drag(scroll, QPointF(100, 100), QPointF(100, 150), 10);
    test::drainAnimations();
    EXPECT_EQ(refreshes, 1);
}

// A 200 × 100 image in a 100 × 100 view. ScaleToFill stretches it to the frame. AspectFit halves
// it to 100 × 50 and centers it at y = 25. AspectFill keeps scale 1 so the height fills, with x =
// -50 centering the width. Center and Top leave it unscaled at the same spot. An image created
// with scale 2 measures 100 × 50 points.
TEST(ImageView, TheContentModePlacesTheImage) {
    QImage wide(200, 100, QImage::Format_ARGB32);
    wide.fill(Qt::blue);
    ImageView view{Image(wide)};
    view.setFrame(QRectF(0, 0, 100, 100));
    const struct {
        ContentMode mode;
        QRectF placed;
    } cases[] = {
        {ContentMode::ScaleToFill, QRectF(0, 0, 100, 100)},
        {ContentMode::ScaleAspectFit, QRectF(0, 25, 100, 50)},
        {ContentMode::ScaleAspectFill, QRectF(-50, 0, 200, 100)},
        {ContentMode::Center, QRectF(-50, 0, 200, 100)},
        {ContentMode::Top, QRectF(-50, 0, 200, 100)},
    };
    for (const auto& each : cases) {
        view.setContentMode(each.mode);
        EXPECT_EQ(view.imageRect(), each.placed) << int(each.mode);
    }
    EXPECT_EQ(view.intrinsicContentSize(), QSizeF(200, 100));
    EXPECT_EQ(Image(wide, 2).size(), QSizeF(100, 50));
}

// The delegate names the view to zoom and counts zoom callbacks, which must fire at least once for
// each of the two scale changes.
TEST_F(ControlsTest, AScrollViewZoomsItsZoomingViewAboutAPoint) {
    struct Zooming : ScrollViewDelegate {
        View* zoomed = nullptr;
        int zooms = 0;
        View* viewForZooming(ScrollView&) override { return zoomed; }
        void scrollViewDidZoom(ScrollView&) override { ++zooms; }
    };
    auto zooming = std::make_shared<Zooming>();
    auto* scroll = place(new ScrollView(), QRectF(0, 0, 300, 300));
    zooming->zoomed = new View();
    zooming->zoomed->setFrame(QRectF(0, 0, 300, 300));
    scroll->addSubview(zooming->zoomed);
    scroll->setContentSize(QSizeF(300, 300));
    scroll->setDelegate(zooming);
    scroll->setMaximumZoomScale(3);
    // The requested 5 is held at the maximum of 3, so 300 × 300 content becomes 900 × 900.
    scroll->setZoomScale(5);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 3);
    EXPECT_EQ(scroll->contentSize(), QSizeF(900, 900));
    EXPECT_EQ(zooming->zoomed->frame(), QRectF(0, 0, 900, 900));
    // The viewport's middle, 150, maps to 450 at scale 3, and 450 - 150 gives an offset of 300.
    EXPECT_EQ(scroll->contentOffset(), QPointF(300, 300));  // about the middle
    // A 150-point rect in the 300-point viewport needs scale 300 / 150 = 2, and since the rect
    // sits at the origin the offset returns to 0.
    scroll->zoomToRect(QRectF(0, 0, 150, 150), false);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 2);
    EXPECT_EQ(scroll->contentOffset(), QPointF(0, 0));
    EXPECT_GE(zooming->zooms, 2);
}

}  // namespace
}  // namespace tovrin::ui
