/*
 * Drives a labelled text row with a character limit inside a real window and checks its counter,
 * edit filtering, layout, placeholder, fonts, focus and accessibility text. A fixture shows one
 * LabelledTextViewWithCharacterLimit in a window, with a delegate that records every counter
 * string. The helpers startEditing and edit give the row focus, put the cursor at the end and
 * deliver input as keys, a clipboard paste or an input-method commit. Table-driven tests reset the
 * limit, the line and space rules and the text for each case on the same row, then compare the
 * resulting text and counter label.
 */
#include "Profile/Screens/LabelledTextView.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QTextEdit>

#include "Categories/UI/Font+Tovrin.h"
#include "Profile/Screens/LabelledTextViewWithCharacterLimit.h"
#include "Profile/Screens/LabelledTextViewWithDisclosure.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Window.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin {
namespace {

// Keeps every counter string the row reports, in arrival order, so tests can check the whole list
// or just the latest entry.
class RecordingCounter : public LabelledTextViewWithCharacterLimitDelegate {
public:
    void labelledTextViewTextUpdated(const QString& counterText) override { heard << counterText; }
    QStringList heard;
};

// How an edit reaches the row: keys, a paste, or an input method's commit (checked once made).
enum class Way { Typed, Pasted, Committed, Return, Backspace };

// Turns a Way into a word for SCOPED_TRACE messages, so a failing table case names how its input
// arrived; any value not listed gives an empty string.
const char* nameOf(Way way) {
    switch (way) {
        case Way::Typed:
            return "typed";
        case Way::Pasted:
            return "pasted";
        case Way::Committed:
            return "committed";
        case Way::Return:
            return "return";
        case Way::Backspace:
            return "backspace";
    }
    return "";
}

class LabelledTextViewTest : public testing::Test {
protected:
    // The row is framed and placed in the shown window before the recording delegate is attached,
    // so every later counter change reaches counter->heard.
    LabelledTextViewTest() {
        window.makeKeyAndVisible();
        row->setFrame(QRectF(10, 100, 300, 80));
        window.addSubview(row);
        row->setDelegate(counter);
    }

    // Returns the first QTextEdit under the row's text view; Qt's findChild gives nullptr if there
    // is none.
    QTextEdit* editor() const { return row->textView()->findChild<QTextEdit*>(); }

    // Return and Backspace ignore input. A paste goes through the system clipboard and Ctrl+V, so
    // it is filtered as one insertion. A commit is sent straight to the editor, bypassing the key
    // path.
    void edit(Way way, const QString& input) {
        switch (way) {
            case Way::Typed:
                test::typeText(input);
                break;
            case Way::Pasted:
                QApplication::clipboard()->setText(input);
                test::pressKey(Qt::Key_V, Qt::ControlModifier);
                break;
            case Way::Committed: {
                QInputMethodEvent commit;
                commit.setCommitString(input);
                QApplication::sendEvent(editor(), &commit);
                break;
            }
            case Way::Return:
                test::pressKey(Qt::Key_Return);
                break;
            case Way::Backspace:
                test::pressKey(Qt::Key_Backspace);
                break;
        }
    }

    // Editing at the end of the text.
    void startEditing() {
        // Focus must be gained first; moving to the end makes every insertion an append, which the
        // tables rely on when they expect before plus input.
        ASSERT_TRUE(test::showKeyboard(row->textView()));
        editor()->moveCursor(QTextCursor::End);
    }

    // Declared first, so it is built before the window and row and destroyed after them.
    ui::ImmediateAnimations immediate;
    ui::Window window{nullptr};
    LabelledTextViewWithCharacterLimit* row = new LabelledTextViewWithCharacterLimit();
    std::shared_ptr<RecordingCounter> counter = std::make_shared<RecordingCounter>();
};

TEST_F(LabelledTextViewTest, TheCounterReadsTheCountedLengthAgainstTheLimit) {
    // With no limit set, the counter shows only the counted length.
    EXPECT_EQ(row->accessoryLabel()->text(), "0");
    row->setMaximumLength(15);
    EXPECT_EQ(row->accessoryLabel()->text(), "0/15");
    // Only one string is expected, so setting the limit notifies the delegate once.
    EXPECT_EQ(counter->heard, QStringList{"0/15"});

    // A line break counts as 10, so "a\nb" counts 1 + 10 + 1 = 12.
    EXPECT_EQ(LabelledTextViewWithCharacterLimit::countedLength("a\nb"), 12u);
    row->setText(QStringLiteral("a\nb"));
    EXPECT_EQ(row->accessoryLabel()->text(), "12/15");
    // A maximum of 0 removes the limit, and the counter drops back to the bare count.
    row->setMaximumLength(0);
    EXPECT_EQ(row->accessoryLabel()->text(), "12");
    EXPECT_EQ(counter->heard.back(), "12");

    // Hidden, the counter still follows and the delegate still hears it; the label is the title.
    row->setLabel(QStringLiteral("My Name"));
    row->setMaximumLength(15);
    row->setText(QStringLiteral("abc"));
    // While the counter is visible, the accessibility label adds usage to the title: 3 of 15 for
    // "abc".
    EXPECT_EQ(row->accessibilityLabel(), "My Name, 3 of 15 characters used");
    row->setHideAccessoryView(true);
    EXPECT_TRUE(row->isLengthCounterHidden());
    startEditing();
    edit(Way::Typed, QStringLiteral("d"));
    EXPECT_EQ(counter->heard.back(), "4/15");
    EXPECT_EQ(row->accessoryLabel()->text(), "4/15");
    EXPECT_EQ(row->accessibilityLabel(), "My Name");
    EXPECT_EQ(row->accessibilityIdentifier(), "My Name");
}

// A row first laid out narrow (its text wrapped) and then at its width: the text area, and the
// editor a screen reader reports, end within the row, where a tap on them lands.
TEST_F(LabelledTextViewTest, TheTextAreaFitsTheRowAfterTheRowWidens) {
    row->setLabel(QStringLiteral("My Name"));
    row->setText(QStringLiteral("Leon Leon"));
    // The row is first laid out 20 wide so the text wraps, and its height comes from sizeThatFits
    // at that width.
    row->setFrame(QRectF(10, 100, 20, row->sizeThatFits(QSizeF(20, 0)).height()));
    row->layoutIfNeeded();
    row->setFrame(QRectF(10, 100, 300, row->sizeThatFits(QSizeF(300, 0)).height()));
    row->layoutIfNeeded();
    test::drainAnimations();
    // The half-point tolerance allows for fractional frame edges.
    EXPECT_LE(row->textView()->frame().bottom(), row->bounds().bottom() + 0.5);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(editor());
    ASSERT_NE(face, nullptr);
    // The accessible rect is in screen coordinates, so the row's origin is mapped to global
    // coordinates before the containment check.
    const QRect rowOnScreen(row->mapToGlobal(QPoint(0, 0)), row->size());
    EXPECT_TRUE(rowOnScreen.contains(face->rect()))
        << "the editor at " << face->rect().y() << "+" << face->rect().height() << ", the row at "
        << rowOnScreen.y() << "+" << rowOnScreen.height();
}

TEST_F(LabelledTextViewTest, EditsFollowTheLengthNewlineAndSpaceRules) {
    struct Case {
        const char* name;
        quint32 maximum;
        bool multipleLines;
        bool whiteSpaces;
        QString before;
        Way way;
        QString input;
        QString after;
    };
    // at240 counts 230 + 10 = 240, so one more line break reaches exactly 250 and fits a limit of
    // 250; at241 counts 241, and a break would make 251.
    const QString fifteen(15, QLatin1Char('x'));
    const QString over(260, QLatin1Char('x'));
    const QString at240 = QString(230, QLatin1Char('x')) + QStringLiteral("\n");  // counts 240
    const QString at241 = at240 + QStringLiteral("y");
    // An edit that would push the count past the limit is dropped whole, not cut short: "abc" plus
    // 13 pasted letters would count 16 against 15, so the text stays "abc", while 12 fit exactly.
    // Above the limit, deletions still work and insertions do not. A line break or whitespace that
    // the rules forbid rejects the whole paste or commit. The last case pastes 260 more characters
    // because a maximum of 0 sets no limit.
    const Case cases[] = {
        {"a character at the limit", 15, false, true, fifteen, Way::Typed, "a", fifteen},
        {"a backspace at the limit", 15, false, true, fifteen, Way::Backspace, "", fifteen.left(14)},
        {"a paste that would overshoot", 15, false, true, "abc", Way::Pasted, QString(13, 'p'), "abc"},
        {"a paste that fits", 15, false, true, "abc", Way::Pasted, QString(12, 'p'),
         "abc" + QString(12, 'p')},
        {"a commit that would overshoot", 15, false, true, "abc", Way::Committed, QString(13, 'c'), "abc"},
        {"a deletion above the limit", 250, true, true, over, Way::Backspace, "", over.left(259)},
        {"an insertion above the limit", 250, true, true, over, Way::Typed, "a", over},
        {"a line break at 240", 250, true, true, at240, Way::Return, "", at240 + "\n"},
        {"a line break at 241", 250, true, true, at241, Way::Return, "", at241},
        {"a committed line break at 241", 250, true, true, at241, Way::Committed, "\n", at241},
        {"return on a single line", 0, false, true, "ab", Way::Return, "", "ab"},
        {"a paste with a line break on a single line", 0, false, true, "ab", Way::Pasted, "c\nd", "ab"},
        {"a typed space where none may go", 0, false, false, "ab", Way::Typed, " ", "ab"},
        {"a paste with a space where none may go", 0, false, false, "ab", Way::Pasted, "c d", "ab"},
        {"a paste with a tab where none may go", 0, false, false, "ab", Way::Pasted, "c\td", "ab"},
        {"a commit with a space where none may go", 0, false, false, "ab", Way::Committed, "c d", "ab"},
        {"a space where spaces may go", 0, false, true, "ab", Way::Typed, " ", "ab "},
        {"no limit", 0, true, true, over, Way::Pasted, over, over + over},
    };
    // The same row is reused, so each case sets all three rules and the text before editing, to
    // keep earlier cases from leaking in.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " (" + nameOf(c.way) + ")");
        row->setMaximumLength(c.maximum);
        row->setAllowsMultipleLines(c.multipleLines);
        row->setAllowsWhiteSpaces(c.whiteSpaces);
        row->setText(c.before);
        startEditing();
        edit(c.way, c.input);
        EXPECT_EQ(row->text(), c.after);
        // The expected counter is rebuilt from countedLength: "count/max" under a limit, the bare
        // count when the maximum is 0.
        EXPECT_EQ(row->accessoryLabel()->text(),
                  c.maximum ? QStringLiteral("%1/%2")
                                  .arg(LabelledTextViewWithCharacterLimit::countedLength(c.after))
                                  .arg(c.maximum)
                            : QString::number(LabelledTextViewWithCharacterLimit::countedLength(c.after)));
    }
}

// A replacement is measured by what it does to the counted length, not by how many characters it
// replaces: "abc" for a line break adds 7.
TEST_F(LabelledTextViewTest, AReplacementIsMeasuredByTheCountedLengthItLeaves) {
    struct Case {
        const char* name;
        quint32 maximum;
        QString before;
        QString replacement;
        QString after;
    };
    // Before counts 12. Replacing "abc" with a break gives 9 + 10 = 19, which a limit of 18
    // rejects and 19 accepts. Above a limit of 10, "z" drops the count to 10 and "xyz" leaves it
    // at 12; both are kept because neither grows the count.
    const Case cases[] = {
        {"a line break for three letters over the limit", 18, "xxxxxxxxxabc", "\n", "xxxxxxxxxabc"},
        {"a line break for three letters within it", 19, "xxxxxxxxxabc", "\n", "xxxxxxxxx\n"},
        {"a shorter replacement above the limit", 10, "xxxxxxxxxabc", "z", "xxxxxxxxxz"},
        {"an equal replacement above the limit", 10, "xxxxxxxxxabc", "xyz", "xxxxxxxxxxyz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        row->setMaximumLength(c.maximum);
        row->setAllowsMultipleLines(true);
        row->setText(c.before);
        startEditing();
        QTextCursor cursor = editor()->textCursor();
        // Selects the last three characters, so the Return or paste replaces them instead of
        // appending.
        cursor.setPosition(int(c.before.size()) - 3);
        cursor.setPosition(int(c.before.size()), QTextCursor::KeepAnchor);
        editor()->setTextCursor(cursor);
        if (c.replacement == "\n") {
            edit(Way::Return, {});
        } else {
            edit(Way::Pasted, c.replacement);
        }
        EXPECT_EQ(row->text(), c.after);
    }
}

TEST_F(LabelledTextViewTest, ThePlaceholderShowsWhileEmptyAndOnlyTheTextTakesTheTextFont) {
    row->setText(QStringLiteral("hello"));
    row->setPlaceholder(QStringLiteral("Please be as specific as possible"));
    EXPECT_TRUE(row->placeholderLabel()->isHidden());
    EXPECT_EQ(row->accessibilityValue(), "hello");
    startEditing();
    // Five backspaces remove all of "hello", which should bring the placeholder back.
    for (int i = 0; i < 5; ++i) edit(Way::Backspace, {});
    EXPECT_TRUE(row->text().isEmpty());
    EXPECT_FALSE(row->placeholderLabel()->isHidden());
    // While the text is empty, the accessibility value falls back to the placeholder.
    EXPECT_EQ(row->accessibilityValue(), "Please be as specific as possible");

    const QFont titleFont = row->titleLabel()->font();
    const QFont placeholderFont = row->placeholderLabel()->font();
    const QFont bigger = tovrinFont(QStringLiteral("DINOT"), 22);
    // Only the text view takes the new font; the title and placeholder keep the fonts captured
    // above.
    row->setTextFont(bigger);
    EXPECT_EQ(row->textView()->font(), bigger);
    EXPECT_EQ(row->textFont(), bigger);
    EXPECT_EQ(row->titleLabel()->font(), titleFont);
    EXPECT_EQ(row->placeholderLabel()->font(), placeholderFont);
}

TEST_F(LabelledTextViewTest, TheRowGrowsWithItsLinesAndATapAnywhereOnItEdits) {
    row->setLabel(QStringLiteral("About Me"));
    row->setAllowsMultipleLines(true);
    // The one-line height is the baseline that the two-line text must exceed.
    const double oneLine = row->intrinsicContentSize().height();
    row->setFrame(QRectF(10, 100, 300, oneLine));
    // The point is in row coordinates near the top, on the title rather than the text area, yet
    // both the row and its text view must take focus.
    test::tap(row, QPointF(150, 5));  // on the title
    test::drainAnimations();
    EXPECT_TRUE(row->isFirstResponder());
    EXPECT_TRUE(row->textView()->isFirstResponder());
    edit(Way::Typed, QStringLiteral("one"));
    edit(Way::Return, {});
    edit(Way::Typed, QStringLiteral("two"));
    EXPECT_EQ(row->text(), "one\ntwo");
    EXPECT_GT(row->intrinsicContentSize().height(), oneLine);
    EXPECT_TRUE(row->resignFirstResponder());
    EXPECT_FALSE(row->isFirstResponder());
}

TEST_F(LabelledTextViewTest, ADisclosureRowNeverEdits) {
    auto* disclosure = new LabelledTextViewWithDisclosure();
    disclosure->setFrame(QRectF(10, 300, 300, 60));
    disclosure->setLabel(QStringLiteral("Tribes"));
    window.addSubview(disclosure);
    int taps = 0;
    disclosure->addTarget(ui::Control::TouchUpInside, [&](ui::Control&) { ++taps; });
    // Both the capability query and an explicit request must refuse focus.
    EXPECT_FALSE(disclosure->canBecomeFirstResponder());
    EXPECT_FALSE(disclosure->becomeFirstResponder());
    test::tap(disclosure);
    EXPECT_EQ(taps, 1);
    // The tap fires TouchUpInside exactly once while the window stays without a first responder.
    EXPECT_EQ(window.firstResponder(), nullptr);
    EXPECT_EQ(disclosure->accessibilityLabel(), "Tribes");
    // Only checks that the disclosure row shows some accessory text, whatever it is.
    EXPECT_FALSE(disclosure->accessoryLabel()->text().isEmpty());
}

}  // namespace
}  // namespace tovrin
