/*
 * Drives the edit-profile rows and the whole form in a shown window with taps, typed keys and
 * accessibility queries, then checks what each row holds, shows or tells a screen reader. One
 * fixture puts a single attribute row in the window and focuses its field on demand. Another lays
 * out the full form at its fitting height at width 375. A third shows the options list as the root
 * of a navigation controller. Table-driven tests reuse one row or picker for every case, so each
 * case sets every input it later reads back.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QTextEdit>
#include <algorithm>

#include "Profile/Screens/BasicEditProfileAttributeView.h"
#include "Profile/Screens/EditProfileAttributeToggle.h"
#include "Profile/Screens/EditProfileSpacerView.h"
#include "Profile/Screens/EditProfileView.h"
#include "Profile/Screens/LabelledTextViewWithCharacterLimit.h"
#include "Profile/Screens/NonPasteableTextField.h"
#include "Profile/Screens/ProfileAttributePicker.h"
#include "Profile/Screens/SelectableOptionsViewController.h"
#include "Profile/SelectableOptions.h"
#include "platform/system/Screen.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/Toolbar.h"
#include "platform/ui/controls/PickerView.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/scrolling/TableView.h"
#include "platform/ui/scrolling/TableViewCell.h"
#include "platform/ui/views/Window.h"
#include "support/PseudoTranslation.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin {
namespace {

// A row in a shown window, its field's editor focused when asked.
class EditProfileRowsTest : public testing::Test {
protected:
    // Members are built in declaration order, so immediate exists before the window and row do,
    // and the row pointer is already set when this body gives it a 300 by 30 frame and adds it to
    // the window.
    EditProfileRowsTest() {
        window.makeKeyAndVisible();
        row->setFrame(QRectF(10, 100, 300, 30));
        window.addSubview(row);
    }
    // Tests go to the QLineEdit inside the row's field to place the caret or selection, as each
    // length-limit case does before its edit.
    QLineEdit* editor() const { return row->attributeTextField()->findChild<QLineEdit*>(); }
    void focus() {
        // An ASSERT in a void helper returns only from the helper, so a failed focus is recorded
        // but the calling test goes on.
        ASSERT_TRUE(row->becomeFirstResponder());
        test::drainAnimations();
    }
    // The entries of the field's context menu that act.
    QStringList menuEntries() {
        // The menu is owned here and freed on return; only enabled entries that are not separators
        // are kept, by object name, so the list can be compared with the edit-action names.
        std::unique_ptr<QMenu> menu(row->attributeTextField()->createEditMenu());
        QStringList names;
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && action->isEnabled()) names << action->objectName();
        return names;
    }

    // Declared first, so it is built before the window and row and destroyed after them.
    ui::ImmediateAnimations immediate;
    ui::Window window;
    BasicEditProfileAttributeView* row = new BasicEditProfileAttributeView();
};

// An edit that would leave the text longer than the limit is refused whole, while the text set in
// code is never cut. With limit 2, "12" and the caret at 2, typing "3" would give "123" and is
// refused. With "1234" and the caret at 4, Backspace gives "123", still over 2, so "1234" stays.
// With 2 selected from 2, Backspace gives "12", which fits and is kept.
TEST_F(EditProfileRowsTest, TheLengthLimitRefusesWholeEditsThatLeaveTheTextTooLong) {
    struct Case {
        const char* name;
        quint32 limit;
        QString start;
        int selectionStart, selectionLength;
        std::function<void()> edit;
        QString expected;
    };
    const Case cases[] = {
        {"a third digit", 2, "12", 2, 0, [] { test::typeText("3"); }, "12"},
        {"a selected digit replaced", 2, "12", 1, 1, [] { test::typeText("9"); }, "19"},
        {"a deletion", 2, "12", 2, 0, [] { test::pressKey(Qt::Key_Backspace); }, "1"},
        {"no limit", std::numeric_limits<quint32>::max(), "1234567890", 10, 0, [] { test::typeText("123"); },
         "1234567890123"},
        {"a backspace leaving a set text still too long", 2, "1234", 4, 0,
         [] { test::pressKey(Qt::Key_Backspace); }, "1234"},
        {"a deleted selection bringing it within", 2, "1234", 2, 2, [] { test::pressKey(Qt::Key_Backspace); },
         "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The limit is set before the text, and the check after it shows that setting a text in
        // code is not cut: "1234" stays under a limit of 2.
        row->setMaximumInputLength(c.limit);
        row->setAttributeValue(c.start);
        EXPECT_EQ(row->attributeValue(), c.start);
        focus();
        // Start and length count characters in the inner editor; a length of 0 only places the
        // caret.
        editor()->setSelection(c.selectionStart, c.selectionLength);
        c.edit();
        EXPECT_EQ(row->attributeValue(), c.expected);
    }
}

// The field carries the row's name as its own accessibility label. The value follows both typed
// text and text set in code.
TEST_F(EditProfileRowsTest, TheRowIsHeardAsItsNameWithItsTextAsValue) {
    row->setAttributeName("Age");
    EXPECT_EQ(row->accessibilityLabel(), "Age");
    EXPECT_EQ(row->attributeTextField()->accessibilityLabel(), "Age");
    focus();
    test::typeText("31");
    EXPECT_EQ(row->accessibilityValue(), "31");
    row->setAttributeValue("1234");
    EXPECT_EQ(row->accessibilityValue(), "1234");
}

// Paste is barred in the context menu, by canPerformAction, and by both Ctrl+V and Shift+Insert
// while the clipboard holds "99". A plain toolkit field in the same window then pastes that "99",
// which shows that the clipboard and the keys work.
TEST_F(EditProfileRowsTest, NoPasteByMenuOrShortcutWhileCopyAndCutStay) {
    QApplication::clipboard()->setText("99");
    row->setAttributeValue("12");
    focus();
    editor()->selectAll();
    const QStringList entries = menuEntries();
    // Order matters: Cut, Copy, Select All, and no Paste among the enabled entries.
    EXPECT_EQ(entries, (QStringList{ui::EditAction::Cut, ui::EditAction::Copy, ui::EditAction::SelectAll}));
    EXPECT_FALSE(row->attributeTextField()->canPerformAction(ui::EditAction::Paste, nullptr));
    EXPECT_TRUE(row->attributeTextField()->canPerformAction(ui::EditAction::Copy, nullptr));
    // The caret goes to the end, so a paste that got through would add to "12" and change the
    // value.
    editor()->setCursorPosition(2);
    test::pressKey(Qt::Key_V, Qt::ControlModifier);
    test::pressKey(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(row->attributeValue(), "12");
    // A plain field of the toolkit offers it.
    auto* plain = new ui::TextField();
    plain->setFrame(QRectF(10, 200, 300, 30));
    window.addSubview(plain);
    std::unique_ptr<QMenu> menu(plain->createEditMenu());
    QStringList plainEntries;
    // Every entry is listed here, disabled ones included, so Paste is found even when it is off.
    for (QAction* action : menu->actions()) plainEntries << action->objectName();
    EXPECT_TRUE(plainEntries.contains(ui::EditAction::Paste));
    ASSERT_TRUE(plain->becomeFirstResponder());
    test::pressKey(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(plain->text(), "99");
}

// With editing off, a tap neither focuses the row nor lets typed text in, and the value set in
// code remains.
TEST_F(EditProfileRowsTest, ARowWithEditingOffTakesNoTypingFromTouches) {
    row->setEditingEnabled(false);
    row->setAttributeValue("Tall");
    row->setPlaceholder("n/a");
    test::tap(row->attributeTextField());
    test::typeText("x");
    EXPECT_EQ(row->attributeValue(), "Tall");
    EXPECT_FALSE(row->isFirstResponder());
}

// The line's height is 1 divided by the screen scale: 1 at scale 1 and 0.5 at scale 2, each one
// device pixel.
TEST(EditProfileSpacerViewTest, ALineIsOneDevicePixelHigh) {
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        EditProfileSpacerView line(std::make_shared<Screen>(QRectF(0, 0, 375, 667), scale));
        EXPECT_DOUBLE_EQ(line.lineHeight(), 1 / scale);
        EXPECT_DOUBLE_EQ(line.sizeThatFits(QSizeF(300, 0)).height(), 1 / scale);
    }
}

// Counts tap callbacks, so a test can check that exactly one arrives per tap.
class RecordingPickerDelegate : public ProfileAttributePickerDelegate {
public:
    void profileAttributePickerWasTapped(ProfileAttributePicker&) override { ++taps; }
    int taps = 0;
};

// The opt-out title comes first on the wheel, so wheel row = option index + 1: index 1 ("B") is
// row 2. NotFound and an out-of-range 7 both put the wheel on row 0, show an empty value and read
// back NotFound. possibleValues leaves the opt-out row out.
TEST(ProfileAttributePickerTest, TheWheelStartsWithTheOptOutRowAndIndexesCountTheOptionsOnly) {
    ProfileAttributePicker picker("Height", {"A", "B"});
    EXPECT_EQ(picker.pickerView()->displayData().front(), (QStringList{"Do Not Show", "A", "B"}));
    EXPECT_EQ(picker.possibleValues(), (QStringList{"A", "B"}));
    EXPECT_EQ(picker.pickerView()->accessibilityLabel(), "Height - picker");
    struct Case {
        const char* name;
        qint64 index;
        int wheelRow;
        const char* shown;
        qint64 readBack;
    };
    const Case cases[] = {
        {"the second option", 1, 2, "B", 1},
        {"none", ProfileAttributePicker::NotFound, 0, "", ProfileAttributePicker::NotFound},
        {"out of range", 7, 0, "", ProfileAttributePicker::NotFound},
        {"the first option", 0, 1, "A", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        picker.setSelectedIndex(c.index);
        EXPECT_EQ(picker.pickerView()->selectedRow(), c.wheelRow);
        EXPECT_EQ(picker.attributeView()->attributeValue(), c.shown);
        EXPECT_EQ(picker.selectedIndex(), c.readBack);
    }
    // The member turning the wheel.
    picker.containedPickerDidSelectRow(*picker.pickerView(), 0);
    EXPECT_EQ(picker.selectedIndex(), ProfileAttributePicker::NotFound);
    picker.containedPickerDidSelectRow(*picker.pickerView(), 1);
    EXPECT_EQ(picker.selectedIndex(), 0);
    EXPECT_EQ(picker.attributeView()->attributeValue(), "A");
    EXPECT_TRUE(picker.wasChangedByMember());
}

// The opt-out row is put ahead of the options, not matched by title, so an option with the same
// title keeps its index: index 1 is still "Slim".
TEST(ProfileAttributePickerTest, AnOptionTitledLikeTheOptOutRowKeepsItsPlace) {
    ProfileAttributePicker picker("Body Type", {"Do Not Show", "Slim"});
    EXPECT_EQ(picker.possibleValues(), (QStringList{"Do Not Show", "Slim"}));
    picker.setSelectedIndex(1);
    EXPECT_EQ(picker.selectedIndex(), 1);
    EXPECT_EQ(picker.attributeView()->attributeValue(), "Slim");
}

// Repeated opens or closes act as one, and an open picker fits more than 100 high. After closing,
// a tap on the attribute view calls the delegate once and neither reopens the picker nor raises
// the keyboard.
TEST(ProfileAttributePickerTest, OpeningAndClosingAreIdempotentAndATapOnlyTellsTheDelegate) {
    ui::ImmediateAnimations immediate;
    ui::Window window;
    window.makeKeyAndVisible();
    auto* picker = new ProfileAttributePicker("Weight", {"A", "B"});
    picker->setFrame(QRectF(0, 100, 375, 30));
    window.addSubview(picker);
    const auto delegate = std::make_shared<RecordingPickerDelegate>();
    picker->setDelegate(delegate);
    picker->closePicker();
    EXPECT_FALSE(picker->isPickerOpen());
    picker->openPicker();
    picker->openPicker();
    EXPECT_TRUE(picker->isPickerOpen());
    EXPECT_GT(picker->sizeThatFits(QSizeF(375, 0)).height(), 100);
    picker->closePicker();
    test::tap(picker->attributeView());
    EXPECT_EQ(delegate->taps, 1);
    EXPECT_FALSE(picker->isPickerOpen());
    EXPECT_FALSE(window.keyboard().isVisible());
}

// Setting the value in code changes the accessibility value to "No" or "Yes" but sends no
// ValueChanged. A tap on the name label or on the switch flips it and sends exactly one.
TEST(EditProfileAttributeToggleTest, ATapBesideTheSwitchFlipsItAndTellsOnce) {
    ui::ImmediateAnimations immediate;
    ui::Window window;
    window.makeKeyAndVisible();
    auto* toggle = new EditProfileAttributeToggle();
    toggle->setAttributeName("Show Age");
    toggle->setFrame(QRectF(10, 100, 355, 31));
    window.addSubview(toggle);
    // Laid out first, so the label and switch have frames for the taps to hit.
    toggle->layoutIfNeeded();
    int changes = 0;
    toggle->addTarget(ui::Control::ValueChanged, [&](ui::Control&) { ++changes; });
    toggle->setToggledOn(false);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(toggle->accessibilityValue(), "No");
    test::tap(toggle->attributeNameLabel());
    EXPECT_TRUE(toggle->isToggledOn());
    EXPECT_EQ(changes, 1);
    test::tap(toggle->attributeSwitch());
    EXPECT_FALSE(toggle->isToggledOn());
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(toggle->accessibilityLabel(), "Show Age");
    toggle->setToggledOn(true);
    EXPECT_EQ(toggle->accessibilityValue(), "Yes");
    EXPECT_EQ(changes, 2);
}

class EditProfileFormTest : public testing::Test {
protected:
    EditProfileFormTest() {
        window.makeKeyAndVisible();
        // The form gets its own fitting height at width 375 before it joins the window, so every
        // row lies inside its frame.
        form->setFrame(QRectF(0, 0, 375, form->sizeThatFits(QSizeF(375, 0)).height()));
        window.addSubview(form);
        form->layoutIfNeeded();
    }
    ui::ImmediateAnimations immediate;
    ui::Window window;
    EditProfileView* form = new EditProfileView();
};

// Counters read count/limit: 0/15 for the name and 0/250 for about-me. The handle rows hide their
// counters and show placeholders. Every view in keyboardRows shares the one toolbar, which starts
// with a flexible space and ends with Done. Picker rows have no accessory, and the two list rows
// do not have the toolbar.
TEST_F(EditProfileFormTest, RowsStartEmptyWithTheirCountersAndTheToolbarOnTheSixTypingRows) {
    EXPECT_EQ(form->editNameView()->accessoryLabel()->text(), "0/15");
    EXPECT_EQ(form->editAboutMeView()->accessoryLabel()->text(), "0/250");
    for (auto* handle : {form->editInstagramView(), form->editTwitterView(), form->editFacebookView()}) {
        EXPECT_TRUE(handle->isLengthCounterHidden());
        EXPECT_FALSE(handle->placeholderLabel()->isHidden());
    }
    EXPECT_EQ(form->editAgeView()->placeholder(), "n/a");
    EXPECT_EQ(form->editAgeView()->keyboardType(), ui::KeyboardType::NumberPad);
    const std::shared_ptr<ui::View> toolbar = form->keyboardToolbar();
    for (ui::View* typing : form->keyboardRows()) EXPECT_EQ(typing->inputAccessoryView(), toolbar);
    for (ProfileAttributePicker* picker : form->pickerRows())
        EXPECT_EQ(picker->attributeView()->inputAccessoryView(), nullptr);
    EXPECT_NE(form->editTribesView()->inputAccessoryView(), toolbar);
    EXPECT_NE(form->editLookingForView()->inputAccessoryView(), toolbar);
    EXPECT_EQ(form->keyboardToolbar()->items().back(), form->doneButton());
    EXPECT_TRUE(form->keyboardToolbar()->items().front()->isFlexibleSpace());
}

// Four lines make about-me grow by more than 30. The age row below and the form's own height move
// by that same growth, within half a point.
TEST_F(EditProfileFormTest, AboutMeGrowsAndPushesTheRowsBelow) {
    const double height = form->frame().height();
    const double ageTop = form->editAgeView()->frame().top();
    const double aboutMeHeight = form->editAboutMeView()->frame().height();
    form->editAboutMeView()->setText("one\ntwo\nthree\nfour");
    form->layoutIfNeeded();
    const double grown = form->editAboutMeView()->frame().height() - aboutMeHeight;
    EXPECT_GT(grown, 30);
    EXPECT_NEAR(form->editAgeView()->frame().top(), ageTop + grown, 0.5);
    EXPECT_NEAR(form->frame().height(), height + grown, 0.5);
}

// Each logo is as wide as the first, its top is 3 above its row's top, and its row starts 10 to
// its right. The saved screenshot shows the bottom of the form.
TEST_F(EditProfileFormTest, TheLogosAreEquallyWideAndStandAboveTheirRows) {
    const auto& icons = form->socialNetworkIcons();
    ASSERT_EQ(icons.size(), 3u);
    const ui::View* rows[] = {form->editInstagramView(), form->editTwitterView(), form->editFacebookView()};
    for (size_t index = 0; index < 3; ++index) {
        EXPECT_EQ(icons[index]->frame().width(), icons[0]->frame().width());
        EXPECT_NEAR(icons[index]->frame().top(), rows[index]->frame().top() - 3, 1e-6);
        EXPECT_NEAR(rows[index]->frame().left(), icons[index]->frame().right() + 10, 1e-6);
        EXPECT_FALSE(icons[index]->text().isEmpty());
    }
    test::saveScreenshot(form, "EditProfile-form-bottom");
}

// What a screen reader says of the handle rows and their logos: the networks' names, never a
// glyph of the icon font's private range nor the "@" drawn after a title.
TEST_F(EditProfileFormTest, TheHandleRowsAndTheirLogosAreHeardByTheNetworksNames) {
    // Flags any character from U+E000 to U+F8FF, the Unicode private use area.
    const auto privateGlyph = [](const QString& text) {
        return std::any_of(text.begin(), text.end(),
                           [](QChar c) { return c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF; });
    };
    struct Case {
        LabelledTextViewWithCharacterLimit* row;
        const char* name;
    };
    const Case cases[] = {{form->editInstagramView(), "Instagram"},
                          {form->editTwitterView(), "Twitter"},
                          {form->editFacebookView(), "Facebook"}};
    // Case i is paired with logo i, so the logos must be in the same order as the rows.
    for (size_t index = 0; index < std::size(cases); ++index) {
        SCOPED_TRACE(cases[index].name);
        QAccessibleInterface* field =
            QAccessible::queryAccessibleInterface(cases[index].row->textView()->findChild<QTextEdit*>());
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(QAccessible::Name), cases[index].name);
        QAccessibleInterface* logo =
            QAccessible::queryAccessibleInterface(form->socialNetworkIcons()[index].data());
        ASSERT_NE(logo, nullptr);
        EXPECT_EQ(logo->role(), QAccessible::Graphic);
        EXPECT_EQ(logo->text(QAccessible::Name), cases[index].name);
        EXPECT_FALSE(privateGlyph(logo->text(QAccessible::Name)));
    }
    // The drawn title keeps its "@".
    EXPECT_EQ(form->editTwitterView()->label(), "Twitter@");
}

// Under pseudo-translation the list titles, handle titles, placeholders and the opt-out value come
// out translated. The name, about-me, age, show-age and height titles and the about-me placeholder
// stay as written.
TEST(EditProfileFormLocalizationTest, OnlyTheLocalizedTitlesFollowTheLanguage) {
    test::PseudoTranslation translation;
    EditProfileView form;
    using test::PseudoTranslation;
    EXPECT_EQ(form.editTribesView()->label(), PseudoTranslation::of("My Tribes"));
    EXPECT_EQ(form.editLookingForView()->label(), PseudoTranslation::of("I'm Looking For"));
    EXPECT_EQ(form.editTribesView()->placeholder(), PseudoTranslation::of("n/a"));
    EXPECT_EQ(form.editInstagramView()->label(), PseudoTranslation::of("Instagram"));
    EXPECT_EQ(form.editTwitterView()->placeholder(), PseudoTranslation::of("your twitter handle"));
    EXPECT_EQ(form.editAgeView()->placeholder(), PseudoTranslation::of("n/a"));
    EXPECT_EQ(form.editNameView()->label(), "My Name");
    EXPECT_EQ(form.editAboutMeView()->label(), "About Me");
    EXPECT_EQ(form.editAboutMeView()->placeholder(), "Tell us about more stud...");
    EXPECT_EQ(form.editAgeView()->attributeName(), "Age");
    EXPECT_EQ(form.editShowAgeView()->attributeName(), "Show Age");
    EXPECT_EQ(form.editHeightView()->attributeView()->attributeName(), "Height");
    EXPECT_EQ(form.editHeightView()->optOutValue(), PseudoTranslation::of("Do Not Show"));
}

class SelectableOptionsTest : public testing::Test {
protected:
    // Builds the list on the given model, titles it, and makes it the root of a navigation
    // controller in the shown window. Animations are drained and the window laid out before the
    // list is returned.
    std::shared_ptr<SelectableOptionsViewController> show(std::shared_ptr<SelectableOptions> options) {
        auto list = std::make_shared<SelectableOptionsViewController>(options);
        list->setTitle("My Tribes");
        navigation = std::make_shared<ui::NavigationController>(list);
        window.setRootViewController(navigation);
        window.makeKeyAndVisible();
        test::drainAnimations();
        window.layoutIfNeeded();
        return list;
    }
    ui::TableViewCell* cell(SelectableOptionsViewController& list, int row) {
        // Section 0 only: the list has a single section in these tests.
        return list.tableView()->cellForRowAtIndexPath(ui::IndexPath{0, row});
    }
    using Accessory = ui::TableViewCell::AccessoryType;

    ui::ImmediateAnimations immediate;
    ui::Window window;
    std::shared_ptr<ui::NavigationController> navigation;
};

// Empty options with an empty choice give zero rows.
TEST_F(SelectableOptionsTest, AnEmptyListShowsNoRows) {
    const auto list = show(std::make_shared<SelectableOptions>(QStringList{}, QStringList{}));
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 0);
}

// Otter starts ticked. Taps on rows 3, 0, 1 and 1 tick Twink, tick Bear, tick Daddy and untick
// Daddy. The model then lists Bear, Otter, Twink in list order, not tap order.
TEST_F(SelectableOptionsTest, TapsTickInPlaceAndTheModelListsTheChoiceInListOrder) {
    const auto options = std::make_shared<SelectableOptions>(QStringList{"Bear", "Daddy", "Otter", "Twink"},
                                                             QStringList{"Otter"});
    const auto list = show(options);
    EXPECT_EQ(cell(*list, 2)->accessoryType(), Accessory::Checkmark);
    EXPECT_EQ(cell(*list, 0)->accessoryType(), Accessory::None);
    for (int row : {3, 0, 1, 1}) {
        test::tap(cell(*list, row));
        // Drained after each tap so the next tap and the checks see the updated cell.
        test::drainMainQueue();
    }
    EXPECT_EQ(cell(*list, 1)->accessoryType(), Accessory::None);
    EXPECT_EQ(cell(*list, 3)->accessoryType(), Accessory::Checkmark);
    EXPECT_EQ(options->selectedOptions(), (QStringList{"Bear", "Otter", "Twink"}));
    // A screen reader hears each tick as the checked state.
    for (const auto& [row, ticked] : {std::pair{0, true}, {1, false}, {2, true}, {3, true}})
        EXPECT_EQ(bool(QAccessible::queryAccessibleInterface(cell(*list, row))->state().checked), ticked)
            << row;
    test::saveScreenshot(&window, "EditProfile-options-list");
}

}  // namespace
}  // namespace tovrin
