/*
 * Tests the on-screen keyboard a window shows for a focused text field. Each fixture test sets the
 * field's keyboard type, secure entry and return key, then taps the field to bring up the
 * keyboard. It presses keys by mouse, by queued time-stamped input, or through the accessibility
 * press action, and checks the field's text and which key shows pressed. Parameterised suites
 * cover typing in each layout and the return key's title for each return type. A last test only
 * saves a screenshot of each layout at the narrowest phone width.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/views/Window.h"
#include "support/AccessibilityTestSupport.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin::ui {
namespace {

// Refuses edits that would make the text longer than the limit, as the screens' fields do.
class LengthLimit : public TextFieldDelegate {
public:
    explicit LengthLimit(int limit) : limit_(limit) {}
    bool shouldChangeCharacters(TextField& field, const TextEdit& edit) override {
        ++asked;
        // Length after the edit is current length minus the replaced span plus the replacement.
        // With "abcd" and limit 4, typing "e" gives 4 - 0 + 1 = 5, so it is refused.
        return field.text().size() - edit.length + edit.replacement.size() <= limit_;
    }
    // Counts every query, refused or allowed.
    int asked = 0;

private:
    int limit_;
};

class OnScreenKeyboardTest : public testing::Test {
protected:
    ImmediateAnimations immediate;
    // Each window gets its own new NotificationCenter.
    Window window{nullptr, std::make_shared<NotificationCenter>()};
    TextField* field = new TextField();

    void SetUp() override {
        field->setFrame(QRectF(20, 100, 280, 40));
        window.addSubview(field);
        window.makeKeyAndVisible();
    }
    // The type, secure entry and return key are set before the tap, so the keyboard comes up in
    // that layout; animations are drained before checking it is visible.
    void edit(KeyboardType type, bool secure = false, ReturnKeyType returnKey = ReturnKeyType::Default) {
        field->setKeyboardType(type);
        field->setSecureTextEntry(secure);
        field->setReturnKeyType(returnKey);
        test::tap(field);
        test::drainAnimations();
        ASSERT_TRUE(window.keyboard().isVisible());
    }
    View* key(const QString& name) { return test::keyboardKey(&window, name); }
    // Lists the visible key views whose accessibility identifier starts with "Key.", stripping
    // those four characters to leave the key's name.
    QStringList shownKeys() {
        QStringList names;
        for (auto* each : window.keyboard().keys()->findChildren<View*>()) {
            if (!each->isHidden() && each->accessibilityIdentifier().startsWith("Key."))
                names << each->accessibilityIdentifier().mid(4);
        }
        return names;
    }
};

struct TypingCase {
    const char* name;
    KeyboardType type;
    bool secure;
    QString text;
};

class KeyboardTyping : public OnScreenKeyboardTest, public testing::WithParamInterface<TypingCase> {};

TEST_P(KeyboardTyping, ClickedKeysTypeTheTextIntoTheField) {
    edit(GetParam().type, GetParam().secure);
    ASSERT_TRUE(test::tapKeys(&window, GetParam().text));
    EXPECT_EQ(field->text(), GetParam().text);
    // Typing through the keys leaves the field focused.
    EXPECT_TRUE(field->isFirstResponder());
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, KeyboardTyping,
    testing::Values(TypingCase{"EmailAddress", KeyboardType::EmailAddress, false, "demo@tovrin.test"},
                    TypingCase{"SecurePassword", KeyboardType::Default, true, "sandbox"},
                    TypingCase{"ShiftAndSymbols", KeyboardType::Default, false, "Pass-1! [x] #5 & Co."},
                    TypingCase{"NumberPad", KeyboardType::NumberPad, false, "1904"},
                    TypingCase{"DecimalPad", KeyboardType::DecimalPad, false, "12.5"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OnScreenKeyboardTest, TheEmailKeyboardHasTheAtAndDotKeysOnItsLetters) {
    edit(KeyboardType::EmailAddress);
    EXPECT_NE(key("@"), nullptr);
    EXPECT_NE(key("."), nullptr);
    EXPECT_NE(key("a"), nullptr);
    EXPECT_NE(key("123"), nullptr);
}

TEST_F(OnScreenKeyboardTest, TheNumberPadHasDigitsAndDeleteOnly) {
    edit(KeyboardType::NumberPad);
    QStringList shown = shownKeys();
    // Sorted so the check ignores the pad's layout order: exactly ten digits plus delete.
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "delete"}));
}

TEST_F(OnScreenKeyboardTest, DeleteRemovesTheLastCharacterAndShiftLastsOneLetter) {
    edit(KeyboardType::Default);
    ASSERT_TRUE(test::tapKeys(&window, "abc"));
    test::tap(key("delete"));
    EXPECT_EQ(field->text(), "ab");
    // Shift lasts for one letter: the first q is typed as Q, the second as q, and the key's label
    // returns to lowercase.
    test::tap(key("shift"));
    EXPECT_EQ(key("q")->accessibilityLabel(), "Q");
    test::tap(key("q"));
    test::tap(key("q"));
    EXPECT_EQ(field->text(), "abQq");
    EXPECT_EQ(key("q")->accessibilityLabel(), "q");
}

// A screen reader meets each key as a button it can press: a Press types as a tap does, delete
// takes one character, shift is heard checked until a letter goes, a page key turns the page.
TEST_F(OnScreenKeyboardTest, AScreenReaderPressesEachKeyAsAButton) {
    // Must succeed first, or no accessible interfaces can be queried.
    ASSERT_TRUE(test::activateAccessibility());
    edit(KeyboardType::Default);
    const auto face = [this](const QString& name) {
        return QAccessible::queryAccessibleInterface(key(name));
    };
    const auto press = [&](const QString& name) {
        ASSERT_NE(key(name), nullptr) << name.toStdString();
        // Drains the main queue after the press so any work it posted has run before the next
        // check.
        face(name)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        test::drainMainQueue();
    };
    // Each key must be a button with a non-empty name and a press action.
    for (const QString name : {"q", "shift", "delete", "space", "return", "123"}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_NE(key(name), nullptr);
        EXPECT_EQ(face(name)->role(), QAccessible::Button);
        EXPECT_FALSE(face(name)->text(QAccessible::Name).isEmpty());
        EXPECT_TRUE(test::pressable(face(name)));
    }
    EXPECT_TRUE(face("shift")->state().checkable);
    EXPECT_FALSE(face("shift")->state().checked);

    press("q");
    press("space");
    press("shift");
    EXPECT_TRUE(face("shift")->state().checked);
    press("b");
    EXPECT_FALSE(face("shift")->state().checked);
    EXPECT_EQ(field->text(), "q B");
    press("delete");
    EXPECT_EQ(field->text(), "q ");
    press("123");
    // After "123" the letter page is gone, so no "q" key is found.
    EXPECT_EQ(key("q"), nullptr);
    press("1");
    EXPECT_EQ(field->text(), "q 1");
}

TEST_F(OnScreenKeyboardTest, HoldingDeleteKeepsDeleting) {
    edit(KeyboardType::Default);
    field->setText("hold to delete all of this");
    View* erase = key("delete");
    QWidget* host = erase->QWidget::window();
    const QPoint at = erase->mapTo(host, erase->rect().center());
    QTest::mousePress(host->childAt(at), Qt::LeftButton, Qt::NoModifier,
                      host->childAt(at)->mapFrom(host, at));
    // The first character goes at the press itself; the rest go by repeat while the key stays
    // down.
    EXPECT_EQ(field->text(), "hold to delete all of thi");
    EXPECT_TRUE(test::runUntil([&] { return field->text().isEmpty(); }));
    QTest::mouseRelease(host->childAt(at), Qt::LeftButton, Qt::NoModifier,
                        host->childAt(at)->mapFrom(host, at));
    // Releasing clears the pressed key.
    EXPECT_EQ(window.keyboard().keys()->pressedKey(), nullptr);
}

// Read late by a busy program, a quick tap on delete is still one character, not a held key.
TEST_F(OnScreenKeyboardTest, AQuickTapOnDeleteReadLateByABusyProgramDeletesOneCharacter) {
    edit(KeyboardType::Default);
    field->setText("abc");
    View* erase = key("delete");
    test::queueMouse(erase, true, 1000);
    // The press is read at once and deletes one character.
    test::readQueuedInput();
    EXPECT_EQ(field->text(), "ab");
    test::queueMouse(erase, false, 1080);
    // The repeat time falls due while the lift is still unread; the lift is stamped 80 ms after
    // the press, so no repeat may happen.
    test::holdMainThreadFor(KeyboardKeys::RepeatDelayMilliseconds + 1);
    ASSERT_TRUE(test::runUntil([&] { return window.keyboard().keys()->pressedKey() == nullptr; }));
    EXPECT_EQ(field->text(), "ab");
}

// Read at once by a busy program, a delete held past its repeat time deletes as it was held: once
// for the press, then at each repeat its own time stamps passed before the lift.
TEST_F(OnScreenKeyboardTest, AHeldDeleteReadAtOnceByABusyProgramDeletesAsLongAsItWasHeld) {
    edit(KeyboardType::Default);
    field->setText("abcdefgh");
    View* erase = key("delete");
    test::queueMouse(erase, true, 1000);
    const int repeats = 3;
    // Lift stamped 10 ms after the third repeat time: repeats at the delay and after two
    // intervals, so 1 press + 3 repeats = 4 characters go and "abcdefgh" becomes "abcd".
    test::queueMouse(erase, false,
                     1000 + KeyboardKeys::RepeatDelayMilliseconds +
                         (repeats - 1) * KeyboardKeys::RepeatIntervalMilliseconds + 10);
    test::readQueuedInput();
    EXPECT_EQ(field->text(), "abcd");
    EXPECT_EQ(window.keyboard().keys()->pressedKey(), nullptr);
}

TEST_F(OnScreenKeyboardTest, AKeyShowsPressedWhileTheMouseIsDownOnIt) {
    edit(KeyboardType::Default);
    View* letter = key("g");
    QWidget* host = letter->QWidget::window();
    const QPoint at = letter->mapTo(host, letter->rect().center());
    QWidget* target = host->childAt(at);
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(host, at));
    EXPECT_EQ(window.keyboard().keys()->pressedKey(), letter);
    // A letter key types on release, not on press.
    EXPECT_EQ(field->text(), "");
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(host, at));
    EXPECT_EQ(window.keyboard().keys()->pressedKey(), nullptr);
    EXPECT_EQ(field->text(), "g");
}

TEST_F(OnScreenKeyboardTest, TheLengthLimitHoldsForClickedKeysAsForPhysicalOnes) {
    auto limit = std::make_shared<LengthLimit>(4);
    field->setDelegate(limit);
    edit(KeyboardType::Default);
    ASSERT_TRUE(test::tapKeys(&window, "abcdef"));
    EXPECT_EQ(field->text(), "abcd");
    // One query per tapped key, including the two refused ones.
    EXPECT_EQ(limit->asked, 6);
    // Physical typing goes through the same limit and is refused too.
    test::typeText("xy");
    EXPECT_EQ(field->text(), "abcd");
}

TEST_F(OnScreenKeyboardTest, PhysicalTypingKeepsWorkingAlongsideTheKeys) {
    edit(KeyboardType::Default);
    ASSERT_TRUE(test::tapKeys(&window, "on"));
    test::typeText(" the ");
    ASSERT_TRUE(test::tapKeys(&window, "desk"));
    EXPECT_EQ(field->text(), "on the desk");
}

struct ReturnCase {
    ReturnKeyType type;
    QString title;
};

class ReturnKeyTitle : public OnScreenKeyboardTest, public testing::WithParamInterface<ReturnCase> {};

TEST_P(ReturnKeyTitle, TheReturnKeyIsLabelledAsTheFieldAsksAndActsAsReturn) {
    bool returned = false;
    field->addTarget(Control::EditingDidEndOnExit, [&](Control&) { returned = true; });
    edit(KeyboardType::Default, false, GetParam().type);
    ASSERT_NE(key("return"), nullptr);
    EXPECT_EQ(key("return")->accessibilityLabel(), GetParam().title);
    test::tap(key("return"));
    // The return key fires EditingDidEndOnExit, and the field then gives up focus.
    EXPECT_TRUE(returned);
    EXPECT_FALSE(field->isFirstResponder());
}

// Without a name generator, the cases are named by their index.
INSTANTIATE_TEST_SUITE_P(Types, ReturnKeyTitle,
                         testing::Values(ReturnCase{ReturnKeyType::Default, "return"},
                                         ReturnCase{ReturnKeyType::Go, "Go"},
                                         ReturnCase{ReturnKeyType::Next, "Next"},
                                         ReturnCase{ReturnKeyType::Done, "Done"},
                                         ReturnCase{ReturnKeyType::Search, "Search"}));

// Screenshots of each layout at the narrowest phone width, for a person to look at.
TEST(OnScreenKeyboardLook, EachLayoutRendersAtTheNarrowestWidth) {
    test::NarrowestPhone narrowest;
    ImmediateAnimations immediate;
    Window window{nullptr, std::make_shared<NotificationCenter>()};
    auto* field = new TextField();
    field->setFrame(QRectF(20, 100, 280, 40));
    field->setBorderStyle(TextField::BorderStyle::RoundedRect);
    window.addSubview(field);
    window.makeKeyAndVisible();
    struct Shot {
        const char* name;
        KeyboardType type;
        ReturnKeyType returnKey;
        QStringList pages;
    };
    const Shot shots[] = {{"letters", KeyboardType::Default, ReturnKeyType::Go, {}},
                          {"email", KeyboardType::EmailAddress, ReturnKeyType::Next, {}},
                          {"shifted", KeyboardType::Default, ReturnKeyType::Default, {"shift"}},
                          {"numbers", KeyboardType::Default, ReturnKeyType::Done, {"123"}},
                          {"symbols", KeyboardType::Default, ReturnKeyType::Done, {"123", "#+="}},
                          {"numberpad", KeyboardType::NumberPad, ReturnKeyType::Default, {}},
                          {"decimalpad", KeyboardType::DecimalPad, ReturnKeyType::Default, {}}};
    for (const Shot& shot : shots) {
        // Ends editing before each shot, so the keyboard comes up afresh with the new type and
        // return key.
        window.endEditing(true);
        test::drainMainQueue();
        test::drainAnimations();
        field->setKeyboardType(shot.type);
        field->setReturnKeyType(shot.returnKey);
        ASSERT_TRUE(test::showKeyboard(field));
        // Page keys are tapped in order; for example, symbols needs "123" and then "#+=".
        for (const QString& page : shot.pages) test::tap(test::keyboardKey(&window, page));
        test::drainMainQueue();
        // Only checks that saveScreenshot returned a non-empty result; the images are for a person
        // to look at.
        EXPECT_FALSE(test::saveScreenshot(&window, QStringLiteral("keyboard-") + shot.name).isEmpty());
    }
}

}  // namespace
}  // namespace tovrin::ui
