/*
 * UI tests that drive the edit-my-type screen in a real window and check what it shows and saves.
 * The fixture signs a session in, makes a presenter the window's root, and open() can write a
 * filter into a temporary store before it builds the editor on a fresh FilterManager and presents
 * it. Each test then taps buttons, row bodies, picker wheels and toolbar items, and settles the
 * main queue and animations after every step. It then checks the rows, the picker, the presenter's
 * save and cancel counts, and what a new FilterManager reads back from the store. A parameterised
 * suite replays tap sequences on the age row.
 */
#include "Cascade/Filter/Screens/EditMyTypeViewController.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <functional>

#include "Authentication/SessionTestWorld.h"
#include "Authentication/UserSession.h"
#include "Cascade/Filter/FilterManager.h"
#include "Cascade/Filter/Screens/FilterCell.h"
#include "Categories/UI/ViewController+ModalActivityView.h"
#include "Persistence/TemporaryStore.h"
#include "Profile/ManagedFieldsManager.h"
#include "Units/ImperialUnitConverter.h"
#include "fixtures/filter/EditMyTypePresenter.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/NavigationBar.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/PickerView.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Window.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin {
namespace {

using test::SessionTestWorld;

// Members are built in declaration order and destroyed in reverse, so `immediate` wraps everything
// else, `store` can use `files`, and `window` can use `world`'s application and notification
// centre.
class EditMyTypeTest : public testing::Test {
protected:
    // The notification centre is bound into the injector before the session launches, and the
    // window is shown only after the launch has settled.
    EditMyTypeTest() {
        world.injector.bindInstance(world.notificationCenter);
        session = world.launchSignedIn("7", "token-0");
        world.settle();
        window.setRootViewController(presenter);
        window.show();
    }
    // The destructor body runs before any member is destroyed, so work queued by a test's last
    // step still finds the world, window and editor alive.
    ~EditMyTypeTest() override { world.settle(); }

    // A throwaway FilterManager writes `stored`, and the editor gets a fresh manager on the same
    // store, so its rows come from what was persisted. With no filter nothing is written and the
    // store stays empty, which the cancel test relies on.
    void open(std::shared_ptr<Filter> stored = nullptr) {
        if (stored) {
            FilterManager(store).setFilter(stored);
        }
        filterManager = std::make_shared<FilterManager>(store);
        editor = std::make_shared<EditMyTypeViewController>(
            filterManager, std::make_shared<ImperialUnitConverter>(), world.notificationCenter);
        editor->setInjector(&world.injector);
        presenter->present(editor);
        test::drainAnimations();
        test::drainMainQueue();
        // The overlay stays up while the saved filter is read, so once it is gone the rows hold
        // the stored values.
        test::runUntil([&] { return !editor->associatedObject(MODALACTIVITYVIEWKEY) || !hasOverlay(); });
        settle();
    }
    // An entry under MODALACTIVITYVIEWKEY counts only while it holds a value, so an emptied
    // std::any reads as no overlay.
    bool hasOverlay() const {
        const std::any* overlay = editor->associatedObject(MODALACTIVITYVIEWKEY);
        return overlay && overlay->has_value();
    }
    // Animations end at once; their completions (the appearance calls) run on the main queue.
    void settle() {
        test::drainMainQueue();
        test::drainAnimations();
        test::drainMainQueue();
        // `editor` is null until open() runs or a test sets it, so the layout step is skipped
        // then. Otherwise frames checked after a step match the screen.
        if (editor) editor->view()->layoutIfNeeded();
    }
    void tapButton(FilterCell* cell) {
        test::tap(cell->filterButton());
        settle();
    }
    void tapBody(FilterCell* cell) {
        // The point is 30 points in from the trailing edge at mid-height of tappableView, so the
        // tap reaches the body rather than the cell's filter button.
        test::tap(cell->tappableView(), QPointF(cell->width() - 30, cell->height() / 2));
        settle();
    }
    // Null until the picker has been created, so pickerShown() checks the pointer before asking it
    // whether it is visible.
    RangePickerView* picker() const { return window.findChild<RangePickerView*>("rangePicker"); }
    bool pickerShown() const { return window.keyboard().isVisible() && picker() && picker()->isVisible(); }
    // The age test shows wheel 0 as the minimum and wheel 1 as the maximum.
    ui::ScrollView* wheel(int component) {
        return test::find<ui::ScrollView>(picker(), QStringLiteral("PickerComponent%1").arg(component));
    }
    // Taps the row `offset` rows below the one the wheel rests on; three rows show either side.
    void turn(int component, int offset) {
        // The keyboard lays its views out in a posted pass.
        window.layoutIfNeeded();
        picker()->layoutIfNeeded();
        ui::ScrollView* column = wheel(component);
        // Each row is 32 points high and x 40 lies inside the column. In the age picker, offset 3
        // from the open first row lands on index 3, which is 20 (index 1 is 18).
        test::tap(column, QPointF(40, column->height() / 2 + offset * 32));
        settle();
    }
    // The list screens are pushed onto this controller, so topViewController tells whether the
    // editor or a list is in front.
    std::shared_ptr<ui::NavigationController> navigation() const { return editor->navigationController(); }

    // Set first, so every animation in the fixture ends at once unless a test switches it off.
    ui::ImmediateAnimations immediate;
    SessionTestWorld world;
    std::shared_ptr<UserSession> session;
    test::TemporaryStore files;
    std::shared_ptr<TovrinPersistence> store = files.make();
    std::shared_ptr<FilterManager> filterManager;
    ui::Window window{world.application, world.notificationCenter};
    // The presenter counts saves and cancels and keeps the last saved filter, which the tests
    // compare against the store.
    std::shared_ptr<test::EditMyTypePresenter> presenter = std::make_shared<test::EditMyTypePresenter>();
    std::shared_ptr<EditMyTypeViewController> editor;
};

TEST_F(EditMyTypeTest, DoneWithNothingStoredStoresNineDisabledOptionsThatANewManagerReadsBack) {
    // The editor is built by hand rather than through open(), so the overlay can be seen before
    // anything waits for it to clear.
    filterManager = std::make_shared<FilterManager>(store);
    editor = std::make_shared<EditMyTypeViewController>(
        filterManager, std::make_shared<ImperialUnitConverter>(), world.notificationCenter);
    presenter->present(editor);
    // The overlay covers the rows until the saved filter has been read.
    EXPECT_TRUE(hasOverlay());
    test::drainAnimations();
    test::runUntil([&] { return !hasOverlay(); });
    EXPECT_FALSE(hasOverlay());
    // A light clock over the dark bar.
    EXPECT_EQ(window.statusBarStyle(), ui::StatusBarStyle::LightContent);
    test::saveScreenshot(&window, QStringLiteral("EditMyType-nothing-set"));
    EXPECT_EQ(editor->title(), "Edit My Type");

    // "Done" is the navigation bar's button; the picker toolbar's one is named "inputToolbarDone".
    test::tap(window.findChild<ui::View*>("Done"));
    settle();
    ASSERT_EQ(presenter->saves, 1);
    // Nine options, all off and empty: one toggle, three min-max ranges and five option lists.
    const Filter nothing(
        ToggleFilterOption(false), MinMaxFilterOption(false, {}, {}), MinMaxFilterOption(false, {}, {}),
        MinMaxFilterOption(false, {}, {}), OptionsFilterOption(false, {}), OptionsFilterOption(false, {}),
        OptionsFilterOption(false, {}), OptionsFilterOption(false, {}), OptionsFilterOption(false, {}));
    EXPECT_EQ(*presenter->savedFilter, nothing);
    // A brand-new manager reading the store proves the filter was persisted, not only handed to
    // the presenter.
    EXPECT_EQ(*test::await(FilterManager(store).retrieveFilter()), nothing);
    // Saving also dismisses the editor from the presenter.
    EXPECT_EQ(presenter->presentedViewController(), nullptr);
}

TEST_F(EditMyTypeTest, AStoredFilterShowsInTheRowsAndTheEditedOneIsStoredAsShown) {
    // Weights are stored in grams: 68038.8 g and 90718.4 g are the 150 lbs and 200 lbs the row
    // shows. The body-types list holding -1 reads "Not Specified".
    open(std::make_shared<Filter>(ToggleFilterOption(true), MinMaxFilterOption(true, 25, std::nullopt),
                                  MinMaxFilterOption(false, 68038.8, 90718.4),
                                  MinMaxFilterOption(false, {}, {}), OptionsFilterOption(false, {}),
                                  OptionsFilterOption(true, {-1}), OptionsFilterOption(false, {}),
                                  OptionsFilterOption(false, {}), OptionsFilterOption(false, {})));
    EXPECT_TRUE(editor->photosOnlyCell()->isSelected());
    EXPECT_EQ(editor->ageRangeCell()->filterValue(), "25 yrs and over");
    EXPECT_TRUE(editor->ageRangeCell()->isSelected());
    // Switched off, the weight keeps its range.
    EXPECT_FALSE(editor->weightRangeCell()->isSelected());
    EXPECT_EQ(editor->weightRangeCell()->filterValue(), "150 lbs - 200 lbs");
    EXPECT_EQ(editor->bodyTypesCell()->filterValue(), "Not Specified");
    EXPECT_EQ(editor->bodyTypesCell()->accessibilityLabel(), "Body Types Filter - On");
    test::saveScreenshot(&window, QStringLiteral("EditMyType-with-values"));

    // For a row that is off but has a range, the button only switches it on; the picker stays
    // closed.
    tapButton(editor->weightRangeCell());
    EXPECT_TRUE(editor->weightRangeCell()->isSelected());
    EXPECT_FALSE(pickerShown());
    test::tap(window.findChild<ui::View*>("Done"));
    settle();
    const std::shared_ptr<Filter> stored = test::await(FilterManager(store).retrieveFilter());
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, *presenter->savedFilter);
    EXPECT_TRUE(stored->weight().isEnabled());
    // The stored minimum keeps its exact grams instead of coming back rounded through pounds.
    EXPECT_NEAR(*stored->weight().min(), 68038.8, 1e-6);
    EXPECT_EQ(stored->bodyTypes().options(), std::vector<qint64>{-1});
}

// Taps on rows: "B" the button, "T" the body, "D" the toolbar's Done; then what shows.
struct FocusCase {
    const char* name;
    const char* taps;
    // Whether the range picker is up after the taps.
    bool pickerOpen;
    // Whether the age row is selected.
    bool rowOn;
    // Whether the editor's focused cell is the age row.
    bool focused;
};

// The fixture and the parameter interface are combined so every case gets a fresh window, session
// and store.
class EditMyTypeFocusTest : public EditMyTypeTest, public testing::WithParamInterface<FocusCase> {};

TEST_P(EditMyTypeFocusTest, TapsOnTheAgeRow) {
    const FocusCase& c = GetParam();
    // The age row starts off with no range, so the first button tap cannot switch it on until a
    // value is picked.
    open(std::make_shared<Filter>(
        ToggleFilterOption(false), MinMaxFilterOption(false, std::nullopt, std::nullopt),
        MinMaxFilterOption(false, {}, {}), MinMaxFilterOption(false, {}, {}), OptionsFilterOption(false, {}),
        OptionsFilterOption(false, {}), OptionsFilterOption(false, {}), OptionsFilterOption(false, {}),
        OptionsFilterOption(false, {})));
    FilterCell* age = editor->ageRangeCell();
    // Each character is one step, and a character the switch does not know is skipped. For example
    // "BVD" opens the picker, turns the minimum wheel and then taps the toolbar's Done.
    for (const char* tap = c.taps; *tap; ++tap) {
        switch (*tap) {
            case 'B':
                tapButton(age);
                break;
            case 'T':
                tapBody(age);
                break;
            case 'D':
                test::tap(window.findChild<ui::View*>("inputToolbarDone"));
                settle();
                break;
            case 'V':
                turn(0, 3);
                break;  // the minimum wheel to 20
        }
    }
    EXPECT_EQ(pickerShown(), c.pickerOpen);
    EXPECT_EQ(age->isSelected(), c.rowOn);
    // The focus is checked apart from the picker because after the toolbar's Done the picker is
    // gone but the row stays focused.
    EXPECT_EQ(editor->focusedCell() == age, c.focused);
}

// The lambda turns each case's name into its generated test name.
INSTANTIATE_TEST_SUITE_P(
    Sequences, EditMyTypeFocusTest,
    testing::Values(
        // Without a range the button opens the picker and the row stays off until a value is chosen.
        FocusCase{"buttonWithoutRangeOpensPicker", "B", true, false, true},
        FocusCase{"aValueSwitchesItOn", "BV", true, true, true},
        // The button of a row that is on switches it off, keeping the range; again switches it on.
        FocusCase{"buttonOfARowThatIsOnSwitchesOff", "BVB", false, false, false},
        FocusCase{"buttonAgainSwitchesOnWithoutPicker", "BVBB", false, true, false},
        // The body of a row with a value opens the picker anyway; a second tap closes it.
        FocusCase{"bodyOpensPicker", "BVBBT", true, true, true},
        FocusCase{"secondBodyTapCloses", "BVT", false, true, false},
        // After the toolbar's Done the row stays focused: the next body tap only clears the focus.
        FocusCase{"doneKeepsFocus", "BVD", false, true, true},
        FocusCase{"bodyAfterDoneOnlyClearsFocus", "BVDT", false, true, false},
        FocusCase{"bodyAgainOpens", "BVDTT", true, true, true},
        FocusCase{"buttonAfterDoneSwitchesOff", "BVDB", false, false, false},
        FocusCase{"buttonOfFocusedRowThatIsOffOnlyClearsFocus", "BDB", false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// 70,000 g is 154.32 lb: the row reads the rounded pounds, the wheel rests on the nearest of its rows.
TEST_F(EditMyTypeTest, AStoredWeightBetweenPickerRowsOpensOnTheNearestRow) {
    open(std::make_shared<Filter>(ToggleFilterOption(false), MinMaxFilterOption(false, {}, {}),
                                  MinMaxFilterOption(true, 70000, std::nullopt),
                                  MinMaxFilterOption(false, {}, {}), OptionsFilterOption(false, {}),
                                  OptionsFilterOption(false, {}), OptionsFilterOption(false, {}),
                                  OptionsFilterOption(false, {}), OptionsFilterOption(false, {})));
    // 70,000 g is shown as 154 lbs, while the minimum wheel below rests on 155.
    EXPECT_EQ(editor->weightRangeCell()->filterValue(), "154 lbs and over");
    tapBody(editor->weightRangeCell());
    ASSERT_TRUE(pickerShown());
    EXPECT_EQ(picker()->pickerData()[picker()->minimumItemIndex()].value, 155);
    // The stored maximum is nullopt, so the maximum wheel rests on the open row.
    EXPECT_EQ(picker()->pickerData()[picker()->maximumItemIndex()].value, MinMaxUnbounded);
}

TEST_F(EditMyTypeTest, TheWheelNotTurnedFollowsAndDoneWhilePickerIsOpenSavesTheLastTurn) {
    open();
    tapBody(editor->ageRangeCell());
    ASSERT_TRUE(pickerShown());
    EXPECT_EQ(window.findChild<ui::Label*>("inputToolbarTitle")->text(), "Age");
    EXPECT_EQ(wheel(0)->accessibilityLabel(), "Minimum age");
    // The picker's first row is open at both ends.
    EXPECT_EQ(picker()->pickerData().front().value, MinMaxUnbounded);
    // There are 83 rows: the open row first, then the ages.
    EXPECT_EQ(picker()->pickerData().size(), 83u);
    turn(1, 3);  // maximum 20
    EXPECT_EQ(editor->ageRangeCell()->filterValue(), "18 - 20 yrs");
    turn(0, 3);
    // Minimum: 0 → 3 → 5, which is 22. It passes the maximum of 20, so the maximum moves up to the
    // same row and the label shows a single age.
    turn(0, 2);  // minimum 22: the maximum follows
    EXPECT_EQ(picker()->maximumItemIndex(), picker()->minimumItemIndex());
    EXPECT_EQ(editor->ageRangeCell()->filterValue(), "22 yrs");
    // Maximum 5 → 3, which is 20. It falls below the minimum of 22, so the minimum drops to index
    // 3 as well.
    turn(1, -2);  // maximum 20: the minimum follows
    EXPECT_EQ(picker()->minimumItemIndex(), 3u);
    EXPECT_EQ(editor->ageRangeCell()->filterValue(), "20 yrs");
    // Both wheels back to their first rows switch the row off.
    turn(0, -3);
    EXPECT_EQ(editor->ageRangeCell()->filterValue(), "18 - 20 yrs");
    turn(1, -3);
    EXPECT_EQ(editor->ageRangeCell()->filterValue(), "");
    EXPECT_FALSE(editor->ageRangeCell()->isSelected());
    // The minimum goes 0 → 3 → 6 → 8, which is 25, while the maximum stays open. The save below is
    // therefore (true, 25, nullopt).
    turn(0, 3);
    turn(0, 3);
    turn(0, 2);
    test::saveScreenshot(&window, QStringLiteral("EditMyType-age-picker"));
    // The inset at the bottom is the keyboard's height from its begin frame.
    EXPECT_GT(editor->scrollView()->contentInset().bottom, 216);
    test::tap(window.findChild<ui::View*>("Done"));
    settle();
    EXPECT_EQ(presenter->savedFilter->age(), MinMaxFilterOption(true, 25, std::nullopt));
    EXPECT_EQ(test::await(FilterManager(store).retrieveFilter())->age(),
              MinMaxFilterOption(true, 25, std::nullopt));
}

// With the real slide of the wheels: a tap on a row the moment they stopped turns the wheel there,
// as a tap does later.
TEST_F(EditMyTypeTest, ATapOnAWheelAsSoonAsItStoppedTurnsIt) {
    open();
    // This test turns real slides back on; the guard below restores immediate animations on every
    // way out, including a failed ASSERT.
    ui::ViewAnimation::setImmediate(false);
    struct RealAnimationsUntilTheEnd {
        ~RealAnimationsUntilTheEnd() { ui::ViewAnimation::setImmediate(true); }
    } restore;
    FilterCell* age = editor->ageRangeCell();
    test::tap(age->tappableView(), QPointF(age->width() - 30, age->height() / 2));
    ASSERT_TRUE(test::runUntil([&] { return picker() && wheel(1) && wheel(1)->isVisible(); }));
    // Where a person sees the wheels: once they stopped sliding.
    ASSERT_TRUE(test::runUntil(
        [&] { return window.keyboard().hostView()->geometry().bottom() + 1 == window.height(); }));
    const unsigned before = picker()->maximumItemIndex();
    ui::ScrollView* column = wheel(1);
    // One row (32 points) below the centre, so the maximum should move exactly one index.
    test::tap(column, QPointF(40, column->height() / 2 + 32));
    ASSERT_TRUE(test::runUntil([&] { return picker()->maximumItemIndex() == before + 1; }))
        << picker()->maximumItemIndex();
}

TEST_F(EditMyTypeTest, ARowIsHeardAsAButtonWhosePressIsATapOnItsBody) {
    // Each entry names a row accessor on the editor, the row's spoken label while off, and a check
    // that its press took effect.
    const struct {
        const char* name;
        FilterCell* (EditMyTypeViewController::*cell)() const;
        QString before;
        std::function<bool()> pressed;
    } rows[] = {
        {"photos only switches", &EditMyTypeViewController::photosOnlyCell, "Photos Only Filter - Off",
         [this] { return editor->photosOnlyCell()->isSelected(); }},
        {"age opens its wheels", &EditMyTypeViewController::ageRangeCell, "Age Filter - Off",
         [this] { return pickerShown(); }},
        {"body types opens its list", &EditMyTypeViewController::bodyTypesCell, "Body Types Filter - Off",
         [this] { return navigation()->topViewController() != editor; }},
    };
    for (const auto& row : rows) {
        open();
        // The pointer to member is called on the editor that open() has just built for this pass.
        FilterCell* cell = ((*editor).*row.cell)();
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(cell);
        ASSERT_TRUE(face) << row.name;
        EXPECT_EQ(face->role(), QAccessible::PushButton) << row.name;
        EXPECT_EQ(face->text(QAccessible::Name), row.before) << row.name;
        ASSERT_TRUE(face->actionInterface()) << row.name;
        ASSERT_TRUE(
            face->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()))
            << row.name;
        // The press goes through the accessibility action, not a tap, so it proves the action is
        // wired to the row's body.
        face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        settle();
        EXPECT_TRUE(row.pressed()) << row.name;
        // Cancel closes this editor so the next pass can present a new one.
        editor->cancelTapped();
        settle();
    }
}

// With the wheels up the rows scroll under them: the desktop's keys and wheel move the editor's
// list, not the wheel in front of it.
TEST_F(EditMyTypeTest, DesktopKeysAndTheWheelScrollTheRowsWhileTheWheelsAreUp) {
    open();
    tapBody(editor->ageRangeCell());
    ASSERT_TRUE(pickerShown());
    ui::ScrollView* rows = editor->scrollView();
    // With the picker up, the window's frontmost scroll view must be the editor's list rather than
    // the wheel.
    ASSERT_EQ(window.frontmostScrollView(), rows);
    const double top = rows->minimumContentOffset().y();
    const double bottom = rows->maximumContentOffset().y();
    ASSERT_GT(bottom, top);
    auto offset = [&] { return rows->contentOffset().y(); };
    auto key = [&](Qt::Key pressed) {
        QTest::keyClick(&window, pressed);
        settle();
    };
    // The picker's spoken value is kept so the end of the test can show that the keys and the
    // wheel left it alone.
    const QString wheelRow = picker()->accessibilityValue();

    key(Qt::Key_Down);
    // Down moves two line steps, clamped at the list's end.
    EXPECT_DOUBLE_EQ(offset(), std::min(bottom, top + 2 * ui::ScrollView::LineStep));
    key(Qt::Key_End);
    EXPECT_DOUBLE_EQ(offset(), bottom);
    key(Qt::Key_Home);
    EXPECT_DOUBLE_EQ(offset(), top);
    // An angle delta of -120 is one notch downward, which should scroll wheelScrollLines() line
    // steps.
    QWheelEvent notch(QPointF(rows->rect().center()), QPointF(rows->mapToGlobal(rows->rect().center())),
                      QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(rows, &notch);
    settle();
    EXPECT_DOUBLE_EQ(offset(),
                     std::min(bottom, top + QApplication::wheelScrollLines() * ui::ScrollView::LineStep));
    EXPECT_EQ(picker()->accessibilityValue(), wheelRow);
}

TEST_F(EditMyTypeTest, KeyboardInsetsComeFromTheBeginFrameOnDidShowAndGoOnWillHide) {
    open();
    world.notificationCenter->post(ui::Keyboard::DidShowNotification, nullptr,
                                   {{ui::Keyboard::FrameBeginUserInfoKey, QRectF(0, 667, 375, 260)},
                                    {ui::Keyboard::FrameEndUserInfoKey, QRectF(0, 407, 375, 100)}});
    // The inset is 260, the height of the begin frame; the end frame's 100 is ignored.
    EXPECT_EQ(editor->scrollView()->contentInset(), (ui::EdgeInsets{0, 0, 260, 0}));
    EXPECT_EQ(editor->scrollView()->scrollIndicatorInsets(), (ui::EdgeInsets{0, 0, 260, 0}));
    world.notificationCenter->post(ui::Keyboard::WillHideNotification);
    EXPECT_EQ(editor->scrollView()->contentInset(), ui::EdgeInsets{});
}

TEST_F(EditMyTypeTest, EveryRowNameStandsWholeOnOneLine) {
    open();
    // Tribes serves as the reference height of a one-line title.
    const double oneLine = editor->tribesCell()->filterButton()->titleLabel()->frame().height();
    for (FilterCell* cell : {editor->relationshipStatusesCell(), editor->lookingForCell()}) {
        SCOPED_TRACE(cell->filterName().toStdString());
        const ui::Label* title = cell->filterButton()->titleLabel();
        EXPECT_DOUBLE_EQ(title->frame().height(), oneLine);
        // A title whose natural width is wider than its frame has been cut.
        EXPECT_LE(title->intrinsicContentSize().width(), title->frame().width()) << "the name is cut";
    }
    EXPECT_EQ(editor->relationshipStatusesCell()->filterName(), "Relationship\nStatus");
    test::saveScreenshot(&window, "edit-my-type-row-names");
}

TEST_F(EditMyTypeTest, TheListScreenTakesTheRowTitleAndItsChoicesSwitchTheRow) {
    open();
    tapBody(editor->ageRangeCell());
    ASSERT_TRUE(pickerShown());
    tapBody(editor->tribesCell());
    // Pushing the list screen closes the picker.
    EXPECT_FALSE(window.keyboard().isVisible());
    EXPECT_EQ(navigation()->topViewController()->title(), "Tribes");
    navigation()->popViewControllerAnimated(true);
    settle();
    tapBody(editor->relationshipStatusesCell());
    auto list = std::dynamic_pointer_cast<MultiSelectViewController>(navigation()->topViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->title(), "Relationship Status");
    const auto statuses = session->managedFieldsManager()->allRelationshipStatuses().value();
    // The list has one entry for each session status plus a trailing "Not Specified".
    ASSERT_EQ(list->items().size(), qsizetype(statuses.size() + 1));
    EXPECT_EQ(list->items().back(), "Not Specified");
    // Lays out the list first so the table has a cell for the row before it is tapped.
    const auto tapRow = [&](int row) {
        list->view()->layoutIfNeeded();
        auto* cell = list->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0));
        ASSERT_NE(cell, nullptr);
        test::tap(cell);
        settle();
    };
    // Tapping a list row toggles its choice, so picking row 0 then the last entry and tapping both
    // again leaves nothing chosen and the row off.
    tapRow(0);
    EXPECT_TRUE(editor->relationshipStatusesCell()->isSelected());
    EXPECT_EQ(editor->relationshipStatusesCell()->filterValue(), statuses[0].localizedStringRepresentation());
    tapRow(int(statuses.size()));
    test::saveScreenshot(&window, QStringLiteral("EditMyType-list-selections"));
    tapRow(0);
    tapRow(int(statuses.size()));
    EXPECT_FALSE(editor->relationshipStatusesCell()->isSelected());
    tapRow(1);
    navigation()->popViewControllerAnimated(true);
    settle();
    // Coming back clears the focus.
    EXPECT_EQ(editor->focusedCell(), nullptr);
    test::tap(window.findChild<ui::View*>("Done"));
    settle();
    // Only status 1 was left chosen, so the saved options hold just its code.
    EXPECT_EQ(presenter->savedFilter->relationshipStatuses(),
              OptionsFilterOption(true, {qint64(statuses[1].code())}));
}

// The session's lists may change while the editor is open; each row keeps the list it was built with.
TEST_F(EditMyTypeTest, ARowKeepsItsListWhenTheSessionsListsChange) {
    const auto statuses = session->managedFieldsManager()->allRelationshipStatuses().value();
    ASSERT_GE(statuses.size(), 2u);
    open(std::make_shared<Filter>(ToggleFilterOption(false), MinMaxFilterOption(false, {}, {}),
                                  MinMaxFilterOption(false, {}, {}), MinMaxFilterOption(false, {}, {}),
                                  OptionsFilterOption(false, {}), OptionsFilterOption(false, {}),
                                  OptionsFilterOption(false, {}), OptionsFilterOption(false, {}),
                                  OptionsFilterOption(true, {-1, qint64(statuses[1].code())})));
    // The session's lists are cleared after the editor has built its rows.
    session->managedFieldsManager()->setManagedFieldsDictionary(std::nullopt);

    tapBody(editor->relationshipStatusesCell());
    auto list = std::dynamic_pointer_cast<MultiSelectViewController>(navigation()->topViewController());
    ASSERT_TRUE(list);
    // The list still shows the statuses captured when the rows were built.
    ASSERT_EQ(list->items().size(), qsizetype(statuses.size() + 1));
    list->view()->layoutIfNeeded();
    // Row 0 is added to the stored status 1 and -1. The saved list then holds the codes of
    // statuses 0 and 1 followed by -1.
    test::tap(list->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0)));
    settle();
    navigation()->popViewControllerAnimated(true);
    settle();
    test::tap(window.findChild<ui::View*>("Done"));
    settle();
    EXPECT_EQ(presenter->savedFilter->relationshipStatuses(),
              OptionsFilterOption(true, {qint64(statuses[0].code()), qint64(statuses[1].code()), -1}));
}

TEST_F(EditMyTypeTest, TheEditorAndItsRowsAreReleasedAfterDismissal) {
    open();
    tapBody(editor->photosOnlyCell());
    EXPECT_TRUE(editor->photosOnlyCell()->isSelected());
    EXPECT_FALSE(window.keyboard().isVisible());
    tapBody(editor->ageRangeCell());
    // QPointer goes null once the cell is deleted, and the weak_ptr expires once the editor is
    // released.
    QPointer<FilterCell> row = editor->ageRangeCell();
    std::weak_ptr<EditMyTypeViewController> gone = editor;
    test::tap(window.findChild<ui::View*>("Done"));
    // The test's own strong reference is dropped, so only dismissal can be keeping the editor
    // alive.
    editor.reset();
    test::drainMainQueue();
    test::drainAnimations();
    test::drainMainQueue();
    test::runUntil([&] { return gone.expired() && row.isNull(); });
    EXPECT_TRUE(gone.expired());
    EXPECT_TRUE(row.isNull());
}

TEST_F(EditMyTypeTest, CancelTellsTheDelegateAndSavesNothing) {
    open();
    editor->cancelTapped();
    EXPECT_EQ(presenter->cancels, 1);
    EXPECT_EQ(presenter->saves, 0);
    // open() stored nothing and cancel saved nothing, so the store still has no filter.
    EXPECT_EQ(test::await(FilterManager(store).retrieveFilter()), nullptr);
}

TEST_F(EditMyTypeTest, BackFromAListScreenTheRowsStartRightBelowTheBar) {
    open();
    tapBody(editor->ageRangeCell());
    turn(0, 3);
    ASSERT_TRUE(pickerShown());
    tapBody(editor->bodyTypesCell());
    auto list = std::dynamic_pointer_cast<MultiSelectViewController>(navigation()->topViewController());
    ASSERT_TRUE(list);
    // The rows change while the editor is away from the window.
    for (int row : {1, int(list->items().size()) - 1}) {
        list->view()->layoutIfNeeded();
        test::tap(list->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0)));
        settle();
    }
    ui::NavigationBar* bar = navigation()->navigationBar();
    auto* back = test::find<ui::Button>(bar, QStringLiteral("Back"));
    ASSERT_NE(back, nullptr);
    // The editor asks for the chevron alone above its list screens.
    EXPECT_EQ(back->currentTitle(), "");
    EXPECT_FALSE(back->currentImage().isNull());
    test::saveScreenshot(&window, QStringLiteral("EditMyType-list-back-button"));
    test::tap(back);
    settle();
    ASSERT_EQ(navigation()->topViewController(), editor);
    test::saveScreenshot(&window, QStringLiteral("EditMyType-back-from-list"));
    // Converting to nullptr gives window coordinates, so the bar's bottom edge and the first row's
    // top can be compared.
    const double barBottom = bar->convertPoint(QPointF(0, bar->frame().height()), nullptr).y();
    EXPECT_EQ(editor->photosOnlyCell()->convertPoint(QPointF(0, 0), nullptr).y(), barBottom);
    // A tap just below the bar lands on "Photos Only".
    test::tap(&window, QPointF(window.width() - 30, barBottom + 10));
    settle();
    EXPECT_TRUE(editor->photosOnlyCell()->isSelected());
    EXPECT_FALSE(pickerShown());
}

}  // namespace
}  // namespace tovrin
