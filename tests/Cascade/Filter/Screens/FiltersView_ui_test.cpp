#include "Cascade/Filter/Screens/FiltersView.h"

#include <gtest/gtest.h>

#include <QTest>
#include <string>
#include <vector>

#include "Categories/UI/Color+Tovrin.h"
#include "UserInterface/HairlineView.h"
#include "platform/system/Device.h"
#include "platform/system/Screen.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/views/Window.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin {
namespace {

// Keeps each delegate callback as a short tag in call order, so a test can compare the whole
// sequence at once. It also remembers the last bar handed in, which checks that the bar passes
// itself.
class RecordingFiltersDelegate : public FiltersViewDelegate {
public:
    void filtersViewWantsToResetState(FiltersView& bar) override { record("reset", bar); }
    void filtersViewWasTappedOnTop(FiltersView& bar) override { record("top", bar); }
    void filtersViewEditMyTypeButtonWasTapped(FiltersView& bar) override { record("edit", bar); }
    void filtersViewMyTypeButtonWasTapped(FiltersView& bar) override { record("myType", bar); }
    void filtersViewOnlineNowButtonWasTapped(FiltersView& bar) override { record("onlineNow", bar); }

    std::vector<std::string> calls;
    FiltersView* lastBar = nullptr;

private:
    // Appends the tag and stores the bar together, so calls and lastBar never disagree about the
    // latest callback.
    void record(const char* call, FiltersView& bar) {
        calls.emplace_back(call);
        lastBar = &bar;
    }
};

// The main screen's bottom bar as far as touches go: it also takes a point its accessory takes,
// so a bar that reaches above it still gets its touches.
class BottomBar : public ui::View {
public:
    // Not owned here; the fixture points it at the filter bar. While it is null, the plain hit
    // test applies.
    ui::View* accessory = nullptr;

    // The point is converted into the accessory's coordinates before the accessory is asked. With
    // the bar at the bottom bar's origin, (160, -8) above the bottom bar maps to (160, -8) in the
    // bar, and a small bar accepts that point.
    bool pointInside(const QPointF& point) const override {
        return View::pointInside(point) ||
               (accessory && accessory->pointInside(accessory->convertPointFrom(point, this)));
    }
};

// Counts the escape offers that the bar passed on.
class EscapeCounter : public ui::View {
public:
    // Returning true ends the escape here, so each offer that reaches this view counts exactly
    // once.
    bool accessibilityPerformEscape() override {
        ++offers;
        return true;
    }
    int offers = 0;
};

// The main screen at the given size while it lives, so windows made meanwhile take that size.
class ScreenBounds {
public:
    // Saves the current main-screen bounds before replacing them, and the destructor restores
    // them, so one test's screen size does not carry into the next.
    explicit ScreenBounds(const QRectF& bounds) : saved_(tovrin::Screen::main()->bounds()) {
        tovrin::Screen::main()->setBounds(bounds);
    }
    ~ScreenBounds() { tovrin::Screen::main()->setBounds(saved_); }

private:
    QRectF saved_;
};

// Every test device differs only in idiom, so phone and pad results can be compared directly.
std::shared_ptr<Device> deviceWithIdiom(UserInterfaceIdiom idiom) {
    auto device = std::make_shared<Device>(QStringLiteral("Test"), QStringLiteral("Linux"),
                                           QStringLiteral("1"), QString());
    device->setUserInterfaceIdiom(idiom);
    return device;
}

// A bar of the nearby grid in the main screen's bottom bar, 320 points wide.
class FiltersViewTest : public testing::Test {
protected:
    // The bottom bar joins the window before the filter bar is built. My Type and the delegate are
    // set before the bar is added, and size() runs last, after the window is shown.
    FiltersViewTest() {
        bottomBar = new BottomBar();
        // At y 400 and 168 points tall, the bottom bar ends at 568, the bottom of the 320 by 568
        // screen set below.
        bottomBar->setFrame(QRectF(0, 400, 320, 168));
        bottomBar->setBackgroundColor(QColor(20, 20, 20));
        window.addSubview(bottomBar);
        bar = new FiltersView(phone);
        bar->setMyTypeEnabled(true);
        bar->setDelegate(delegate);
        // Lets the bottom bar's widened hit test forward points above itself to the bar.
        bottomBar->accessory = bar;
        bottomBar->addSubview(bar);
        window.makeKeyAndVisible();
        size();
    }

    // The owner's sizing: the collapsed height, or the compressed fitting height when expanded.
    void size() {
        // Expanded asks sizeThatFits for width 320 with no height limit given as zero; every other
        // state uses the collapsed height.
        const double height = bar->state() == FiltersView::ExpandedState
                                  ? bar->sizeThatFits(QSizeF(320, 0)).height()
                                  : bar->topBarHeight();
        bar->setFrame(QRectF(0, 0, 320, height));
        // The window is laid out first, then the bar, then queued main-thread work is drained, so
        // frames read afterwards show the new state.
        window.layoutIfNeeded();
        bar->layoutIfNeeded();
        test::drainMainQueue();
    }

    // Lives for the whole test, so state changes apply their final look at once instead of
    // animating.
    ui::ImmediateAnimations immediate;
    std::shared_ptr<Device> phone = deviceWithIdiom(UserInterfaceIdiom::Phone);
    // Declared before the window, so the 320 by 568 bounds are set before the window is built.
    // Members are destroyed in reverse order, so the bounds are restored only after the window is
    // gone.
    ScreenBounds narrowestPhone{QRectF(0, 0, 320, 568)};
    ui::Window window{nullptr};
    BottomBar* bottomBar = nullptr;
    FiltersView* bar = nullptr;
    std::shared_ptr<RecordingFiltersDelegate> delegate = std::make_shared<RecordingFiltersDelegate>();
};

// Built apart from the fixture's bar and never given My Type, so it shows the defaults: no My Type
// buttons, an Online Now button, and an accessible container that reads Filters Off.
TEST_F(FiltersViewTest, IsBuiltInTheNormalStateWithItsSwitchesOff) {
    FiltersView plain(phone);
    EXPECT_EQ(plain.state(), FiltersView::NormalState);
    EXPECT_FALSE(plain.isMyTypeEnabled());
    EXPECT_EQ(plain.myTypeButton(), nullptr);
    EXPECT_EQ(plain.editMyTypeButton(), nullptr);
    ASSERT_NE(plain.onlineNowButton(), nullptr);
    EXPECT_EQ(plain.onlineNowButton()->titleForState(ui::Control::Normal), "Online Now");
    EXPECT_TRUE(plain.containerView()->isAccessibilityElement());
    EXPECT_EQ(plain.containerView()->accessibilityLabel(), "Filter Bar");
    EXPECT_EQ(plain.containerView()->accessibilityValue(), "Filters Off");
    EXPECT_EQ(plain.containerView()->accessibleDescription(), "Show options");
    EXPECT_EQ(plain.statusHairlineView()->tintColor(), QColor::fromRgbF(1, 1, 1, 0.2f));
}

// One move between states. from and to are raw state numbers, and the other fields are what the
// bar must show afterwards, including the strip's top and bottom constraint constants and the
// container's hint.
struct StateCase {
    const char* name;
    unsigned from;
    unsigned to;
    bool up;
    double statusTop;
    ui::Transform transform;
    QColor background;
    double hairlineAlpha;
    bool bottomInEffect;
    double statusBottom;
    const char* hint;
};

class FiltersViewStateTest : public FiltersViewTest, public testing::WithParamInterface<StateCase> {};

TEST_P(FiltersViewStateTest, EachStateHasItsLook) {
    const StateCase& c = GetParam();
    // Setting from first makes to a real change, because setting the current state again changes
    // nothing, as a later test shows.
    bar->setState(c.from);
    bar->setState(c.to);
    size();
    EXPECT_EQ(bar->state(), c.to);
    EXPECT_EQ(bar->filterStatusView()->isUp(), c.up);
    EXPECT_EQ(bar->topFilterStatusViewConstraint()->constant(), c.statusTop);
    const ui::Transform transform = bar->filterStatusView()->transform();
    EXPECT_DOUBLE_EQ(transform.scaleX, c.transform.scaleX);
    EXPECT_DOUBLE_EQ(transform.scaleY, c.transform.scaleY);
    EXPECT_DOUBLE_EQ(transform.translateX, c.transform.translateX);
    EXPECT_DOUBLE_EQ(transform.translateY, c.transform.translateY);
    EXPECT_EQ(bar->backgroundColor(), c.background);
    EXPECT_EQ(bar->statusHairlineView()->alpha(), c.hairlineAlpha);
    EXPECT_EQ(bar->bottomConstraint()->isActive(), c.bottomInEffect);
    // The bottom constraint's constant is checked only while the constraint is active; it is then
    // always -14.
    if (c.bottomInEffect) {
        EXPECT_EQ(bar->bottomConstraint()->constant(), -14);
    }
    EXPECT_EQ(bar->bottomFilterStatusViewConstraint()->constant(), c.statusBottom);
    EXPECT_EQ(bar->containerView()->accessibleDescription(), c.hint);
    // The strip sits at its top spacing inside the container, which starts 10 points above the bar.
    EXPECT_EQ(bar->filterStatusView()->frame().top(), c.statusTop);
    EXPECT_EQ(bar->containerView()->frame().top(), -10);
}

// The small strip's scale and offset, and the backgrounds that several cases share.
const ui::Transform smallTransform{0.85, 0.85, 0, 2.55};
const QColor smallBackground = QColor::fromRgbF(0.035f, 0.037f, 0.037f, 0.25f);
const QColor normalBackground = QColor::fromRgbF(1, 1, 1, 0.05f);

// In these cases 1 is small, 2 normal and 3 expanded, matching the case names. Each generated test
// is named after its case, so a failure names the move that broke.
INSTANTIATE_TEST_SUITE_P(
    Moves, FiltersViewStateTest,
    testing::Values(
        // Small keeps the hairline's alpha and the strip's bottom spacing from before.
        StateCase{"normalToSmall", 2, 1, true, 14, smallTransform, smallBackground, 0, false, 7,
                  "Show options"},
        StateCase{"expandedToSmall", 3, 1, true, 14, smallTransform, smallBackground, 1, false, 13,
                  "Show options"},
        StateCase{"expandedToNormal", 3, 2, true, 15, {}, normalBackground, 0, false, 13, "Show options"},
        StateCase{
            "smallToExpanded", 1, 3, false, 20, {}, tovrinGrayBlack1Color(), 1, true, 13, "Hide options"},
        // Values beyond the three show the normal state and are kept as given.
        StateCase{"expandedToZero", 3, 0, true, 15, {}, normalBackground, 0, false, 13, "Show options"},
        StateCase{"expandedToFour", 3, 4, true, 15, {}, normalBackground, 0, false, 13, "Show options"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each value is changed by hand after the first setState. If a second setState to the same state
// reapplied the look, it would overwrite at least one of them.
TEST_F(FiltersViewTest, SettingTheCurrentStateChangesNothing) {
    bar->setState(FiltersView::ExpandedState);
    bar->containerView()->setAccessibleDescription(QStringLiteral("untouched"));
    bar->setBackgroundColor(Qt::red);
    bar->topFilterStatusViewConstraint()->setConstant(33);
    bar->setState(FiltersView::ExpandedState);
    EXPECT_EQ(bar->containerView()->accessibleDescription(), "untouched");
    EXPECT_EQ(bar->backgroundColor(), QColor(Qt::red));
    EXPECT_EQ(bar->topFilterStatusViewConstraint()->constant(), 33);
}

TEST_F(FiltersViewTest, TheCollapsedHeightComesFromTheStripAndShrinksWhenSmall) {
    // A strip 14 points high, set after each state change, which measures the strip again.
    const auto heightIn = [&](unsigned state) {
        bar->setState(state);
        bar->filterStatusView()->setCachedIntrinsicSize(QSizeF(80, 14));
        return bar->topBarHeight();
    };
    // With a 14-point strip, the normal and expanded heights are 24, which is 10 points more than
    // the strip.
    EXPECT_EQ(heightIn(FiltersView::NormalState), 24);
    EXPECT_EQ(heightIn(FiltersView::SmallState), 21);  // 20.4 rounded up
    EXPECT_EQ(heightIn(FiltersView::ExpandedState), 24);
    // Expanded, the fitting height reaches 14 points below Online Now.
    size();
    // ceil keeps the fitting height a whole number of points, just as the collapsed height rounds
    // 20.4 up to 21.
    EXPECT_EQ(bar->frame().height(), std::ceil(bar->onlineNowButton()->frame().bottom() + 14));
    // The expanded height also reaches past the My Type hairline, so the hairline lies inside the
    // bar.
    EXPECT_GT(bar->frame().height(), bar->myTypeHairlineView()->frame().bottom());
}

TEST_F(FiltersViewTest, ResetAlwaysReachesTheDelegateAndEscapeOnlyWhenExpanded) {
    // Placed between the bottom bar and the filter bar, so any escape the bar declines reaches
    // this view and is counted.
    auto* escapes = new EscapeCounter();
    escapes->setFrame(QRectF(0, 0, 320, 168));
    bottomBar->addSubview(escapes);
    escapes->addSubview(bar);
    // The window is activated so that key clicks reach the button.
    window.activateWindow();
    for (unsigned state : {FiltersView::SmallState, FiltersView::NormalState, FiltersView::ExpandedState}) {
        bar->setState(state);
        // The calls are cleared in every round, so each check sees only the calls that this state
        // produced.
        delegate->calls.clear();
        bar->resetState();
        EXPECT_EQ(delegate->calls, std::vector<std::string>{"reset"}) << state;
        delegate->calls.clear();
        const int offersBefore = escapes->offers;
        // The escape starts at the Online Now button and climbs from there. Expanded, the bar
        // handles it and resets; in any other state it reaches the counter.
        QTest::keyClick(bar->onlineNowButton(), Qt::Key_Escape);
        if (state == FiltersView::ExpandedState) {
            EXPECT_EQ(delegate->calls, std::vector<std::string>{"reset"});
            EXPECT_EQ(escapes->offers, offersBefore) << "the bar handled it";
        } else {
            EXPECT_TRUE(delegate->calls.empty()) << state;
            EXPECT_EQ(escapes->offers, offersBefore + 1) << "passed on up the chain";
        }
    }
    EXPECT_EQ(delegate->lastBar, bar);
}

TEST_F(FiltersViewTest, ASmallBarTakesATouchJustAboveItThroughItsParent) {
    // Eight points above the bar's top edge, in the bar's own coordinates.
    const QPointF above(160, -8);
    bar->setState(FiltersView::NormalState);
    size();
    // In the normal state the point is outside the bar, and a tap there reaches no delegate
    // method.
    EXPECT_FALSE(bar->pointInside(above));
    test::tap(bar, above);
    EXPECT_TRUE(delegate->calls.empty());

    bar->setState(FiltersView::SmallState);
    size();
    // In the small state the bar takes 8 points above its top but not 11. The tap arrives through
    // the bottom bar's widened hit test and is reported as a top tap.
    EXPECT_TRUE(bar->pointInside(above));
    EXPECT_FALSE(bar->pointInside(QPointF(160, -11)));
    test::tap(bar, above);
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"top"});
}

TEST_F(FiltersViewTest, TapsGoToTheDelegateAndChangeNoButtonsLook) {
    bar->setState(FiltersView::ExpandedState);
    size();
    // Online Now is switched on before the taps to show that taps do not toggle anything:
    // afterwards My Type is still unselected, Online Now still selected, and both flags unchanged.
    bar->setFilterByOnlineNow(true);
    // A tap on the container 30 points in from the left, at half its height, is reported as a tap
    // on the top.
    test::tap(bar->containerView(), QPointF(30, bar->containerView()->frame().height() / 2));
    test::tap(bar->myTypeButton());
    test::tap(bar->editMyTypeButton());
    test::tap(bar->onlineNowButton());
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"top", "myType", "edit", "onlineNow"}));
    EXPECT_FALSE(bar->myTypeButton()->isSelected());
    EXPECT_TRUE(bar->onlineNowButton()->isSelected());
    EXPECT_FALSE(bar->filterByMyType());
    EXPECT_TRUE(bar->filterByOnlineNow());
}

// One pair of switches and the strip's expected text, its colour, whether its backing shows, and
// the container's accessibility value.
struct SwitchCase {
    bool myType;
    bool onlineNow;
    const char* text;
    QColor color;
    bool background;
    const char* value;
};

TEST_F(FiltersViewTest, TheStripReadsOnWhenEitherSwitchIsOn) {
    for (const SwitchCase& c : {SwitchCase{false, false, "OFF", Qt::white, false, "Filters Off"},
                                SwitchCase{true, false, "ON", Qt::black, true, "Filters On"},
                                SwitchCase{false, true, "ON", Qt::black, true, "Filters On"},
                                SwitchCase{true, true, "ON", Qt::black, true, "Filters On"}}) {
        // My Type is set before Online Now. Each case sets both flags, so no case depends on the
        // one before it.
        bar->setFilterByMyType(c.myType);
        bar->setFilterByOnlineNow(c.onlineNow);
        const FilterStatusView* strip = bar->filterStatusView();
        EXPECT_EQ(strip->onOrOffLabel()->text(), c.text) << c.myType << c.onlineNow;
        EXPECT_EQ(strip->onOrOffLabel()->textColor(), c.color) << c.text;
        EXPECT_EQ(strip->onLabelBackgroundView()->isHidden(), !c.background) << c.text;
        EXPECT_EQ(bar->containerView()->accessibilityValue(), c.value);
        EXPECT_EQ(bar->myTypeButton()->isSelected(), c.myType);
        EXPECT_EQ(bar->onlineNowButton()->isSelected(), c.onlineNow);
    }
    // Without My Type (the favourites grid), the strip still follows both switches.
    bar->setMyTypeEnabled(false);
    // My Type is still on from the last case, so with Online Now off the strip reads ON because of
    // My Type alone.
    bar->setFilterByOnlineNow(false);
    EXPECT_EQ(bar->filterStatusView()->onOrOffLabel()->text(), "ON");
}

TEST_F(FiltersViewTest, RebuiltButtonsShowUnselectedUntilTheNextFlagChange) {
    bar->setFilterByMyType(true);
    bar->setFilterByOnlineNow(true);
    bar->setState(FiltersView::ExpandedState);
    // A QPointer becomes null once the old button is deleted, so the test can check later that it
    // was freed without touching freed memory.
    const QPointer<ui::Button> oldOnlineNow = bar->onlineNowButton();
    // Enabling My Type while it is already on rebuilds the buttons. The new Online Now button and
    // the new My Type button both show unselected although both flags are on.
    bar->setMyTypeEnabled(true);
    ASSERT_NE(bar->myTypeButton(), nullptr);
    EXPECT_NE(bar->onlineNowButton(), oldOnlineNow.data());
    EXPECT_FALSE(bar->myTypeButton()->isSelected());
    EXPECT_FALSE(bar->onlineNowButton()->isSelected());
    // The state, the flags and the strip stay.
    EXPECT_EQ(bar->state(), FiltersView::ExpandedState);
    EXPECT_TRUE(bar->filterByMyType());
    EXPECT_EQ(bar->filterStatusView()->onOrOffLabel()->text(), "ON");
    // Any later flag change applies both flags to the rebuilt buttons.
    bar->setFilterByOnlineNow(true);
    EXPECT_TRUE(bar->myTypeButton()->isSelected());
    EXPECT_TRUE(bar->onlineNowButton()->isSelected());

    // Disabling My Type removes its button, its edit button and its hairline at once.
    bar->setMyTypeEnabled(false);
    EXPECT_EQ(bar->myTypeButton(), nullptr);
    EXPECT_EQ(bar->editMyTypeButton(), nullptr);
    EXPECT_EQ(bar->myTypeHairlineView(), nullptr);
    test::drainMainQueue();
    // The button replaced earlier is deleted only once queued main-thread work has run.
    EXPECT_TRUE(oldOnlineNow.isNull());
}

TEST_F(FiltersViewTest, HidingTheStripKeepsTheHeight) {
    // The height is measured while the strip shows; hiding the strip must leave it the same.
    const double height = bar->topBarHeight();
    bar->setFilterStatusViewHidden(true);
    EXPECT_TRUE(bar->isFilterStatusViewHidden());
    EXPECT_EQ(bar->topBarHeight(), height);
    bar->setFilterStatusViewHidden(false);
    EXPECT_FALSE(bar->filterStatusView()->isHidden());
}

// The strip is built on its own, one for each idiom, to compare text size, label and intrinsic
// size.
TEST(FilterStatusView, TextIsTwelvePointsOnAPhoneAndFifteenOnAPad) {
    FilterStatusView phone(deviceWithIdiom(UserInterfaceIdiom::Phone));
    FilterStatusView pad(deviceWithIdiom(UserInterfaceIdiom::Pad));
    EXPECT_EQ(phone.textSize(), 12);
    EXPECT_EQ(pad.textSize(), 15);
    EXPECT_EQ(ui::Font::pointSize(pad.filtersLabel()->font()), 15);
    EXPECT_EQ(pad.filtersLabel()->text(), "FILTERS");
    // The pad's larger text makes its strip both taller and wider than the phone's.
    EXPECT_GT(pad.intrinsicContentSize().height(), phone.intrinsicContentSize().height());
    EXPECT_GT(pad.intrinsicContentSize().width(), phone.intrinsicContentSize().width());
    // The caret points up while the bar opens upwards.
    pad.setUp(true);
    EXPECT_EQ(pad.caretImageView()->image().name(), "caret-up");
    pad.setUp(false);
    EXPECT_EQ(pad.caretImageView()->image().name(), "caret-down");
    // "ON" is narrower than "OFF": the reported size follows the text.
    const double offWidth = pad.intrinsicContentSize().width();
    pad.setFilterEnabled(true);
    EXPECT_LT(pad.intrinsicContentSize().width(), offWidth);
}

// Three bars per picture: both switches off, My Type on, Online Now on.
void saveBars(unsigned state, const QString& name, UserInterfaceIdiom idiom = UserInterfaceIdiom::Phone) {
    // This runs outside the fixture, so it sets up its own immediate animations, screen bounds and
    // window.
    ui::ImmediateAnimations immediate;
    // Pad bars are 768 points wide and phone bars 320; the screen height is 568 in both.
    const double width = idiom == UserInterfaceIdiom::Phone ? 320 : 768;
    ScreenBounds screen(QRectF(0, 0, width, 568));
    ui::Window window(nullptr);
    window.setBackgroundColor(QColor(60, 70, 80));
    // The first bar starts 20 points down, and each following bar starts 20 points below the one
    // before it.
    double top = 20;
    // With flags 0 both switches stay off, with 1 only My Type is on, and with 2 only Online Now.
    for (int flags : {0, 1, 2}) {
        auto* bar = new FiltersView(deviceWithIdiom(idiom));
        bar->setMyTypeEnabled(true);
        bar->setFilterByMyType(flags == 1);
        bar->setFilterByOnlineNow(flags == 2);
        bar->setState(state);
        // The same sizing as the fixture's size(), at this width.
        const double height = state == FiltersView::ExpandedState
                                  ? bar->sizeThatFits(QSizeF(width, 0)).height()
                                  : bar->topBarHeight();
        bar->setFrame(QRectF(0, top, width, height));
        window.addSubview(bar);
        top += height + 20;
    }
    window.makeKeyAndVisible();
    window.layoutIfNeeded();
    // A first layout pass, then a drain, then a second pass, so work queued by the first pass is
    // laid out before the picture is taken.
    test::drainMainQueue();
    window.layoutIfNeeded();
    test::saveScreenshot(&window, name);
}

TEST(FiltersViewScreenshots, EachStateWithEachSwitch) {
    saveBars(FiltersView::SmallState, QStringLiteral("FiltersView-small"));
    saveBars(FiltersView::NormalState, QStringLiteral("FiltersView-normal"));
    saveBars(FiltersView::ExpandedState, QStringLiteral("FiltersView-expanded"));
    saveBars(FiltersView::NormalState, QStringLiteral("FiltersView-pad-normal"), UserInterfaceIdiom::Pad);
    saveBars(FiltersView::ExpandedState, QStringLiteral("FiltersView-pad-expanded"), UserInterfaceIdiom::Pad);
}

}  // namespace
}  // namespace tovrin
