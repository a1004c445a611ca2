/*
 * Gives the Qt editor inside a text field or text view (a QLineEdit or a QTextEdit) its
 * accessibility interface, and makes the field around it filler. Every read goes through
 * contents(), which is empty for a secure line edit, so name, value, spans and boundaries all come
 * from one string. Every edit goes through replaceText, which selects the span and then types over
 * it. The editor's parent View supplies the label, the hint and the disabled and invalid states.
 */
#include "platform/ui/accessibility/AccessibleTextEditor.h"

#include <QLineEdit>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextEdit>

#include "platform/ui/text/Label.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/text/TextView.h"

namespace tovrin::ui {
namespace {

// Only words and sentences have kinds of their own; any other boundary that reaches here falls to
// grapheme clusters, so a base letter with its combining accent is one unit.
QTextBoundaryFinder::BoundaryType finderType(QAccessible::TextBoundaryType type) {
    switch (type) {
        case QAccessible::WordBoundary:
            return QTextBoundaryFinder::Word;
        case QAccessible::SentenceBoundary:
            return QTextBoundaryFinder::Sentence;
        default:
            return QTextBoundaryFinder::Grapheme;
    }
}

}  // namespace

AccessibleTextEditor::AccessibleTextEditor(QWidget* editor)
    : QAccessibleWidget(editor, QAccessible::EditableText) {}

QLineEdit* AccessibleTextEditor::lineEdit() const {
    return qobject_cast<QLineEdit*>(widget());
}

QTextEdit* AccessibleTextEditor::textEdit() const {
    return qobject_cast<QTextEdit*>(widget());
}

// Null when the editor's parent is not a View; the name then falls back to the editor's own
// accessible name, and there is no hint.
View* AccessibleTextEditor::field() const {
    return qobject_cast<View*>(widget()->parentWidget());
}

// Only a line edit can be secure: any echo mode other than Normal counts.
bool AccessibleTextEditor::isSecure() const {
    auto* line = lineEdit();
    return line && line->echoMode() != QLineEdit::Normal;
}

QString AccessibleTextEditor::contents() const {
    if (isSecure()) return {};
    if (auto* line = lineEdit()) return line->text();
    if (auto* edit = textEdit()) return edit->toPlainText();
    return {};
}

QAccessible::Role AccessibleTextEditor::role() const {
    return QAccessible::EditableText;
}

QString AccessibleTextEditor::text(QAccessible::Text t) const {
    View* owner = field();
    switch (t) {
        case QAccessible::Name:
            return accessibility::oneLine(owner ? owner->accessibilityLabel() : widget()->accessibleName());
        case QAccessible::Description: {
            const QString hint = owner ? owner->accessibilityHint() : QString();
            if (!hint.isEmpty()) return hint;
            // The placeholder says what to type, unless it already names the field.
            const QString placeholder = lineEdit()   ? lineEdit()->placeholderText()
                                        : textEdit() ? textEdit()->placeholderText()
                                                     : QString();
            // Compared against the one-line name, so a placeholder "Email" on a field labelled
            // "Email" gives no description.
            return placeholder == text(QAccessible::Name) ? QString() : placeholder;
        }
        case QAccessible::Value:
            return contents();
        default:
            return QAccessibleWidget::text(t);
    }
}

QAccessible::State AccessibleTextEditor::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.focusable = true;
    state.passwordEdit = isSecure();
    if (auto* edit = textEdit()) {
        state.multiLine = true;
        state.readOnly = edit->isReadOnly();
    } else if (auto* line = lineEdit()) {
        state.readOnly = line->isReadOnly();
    }
    // editable mirrors readOnly from whichever editor this is; a disabled or invalid field passes
    // that state on to its editor.
    state.editable = !state.readOnly;
    View* owner = field();
    if (owner && !owner->isEnabled()) state.disabled = true;
    if (owner) state.invalid = owner->accessibilityState().invalid;
    if (!accessibility::isOnScreen(widget())) state.invisible = true;
    return state;
}

void* AccessibleTextEditor::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface || type == QAccessible::EditableTextInterface) {
        // A secure editor answers null for both text interfaces, so nothing can read or edit it by
        // offsets.
        if (isSecure()) return nullptr;
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return static_cast<QAccessibleEditableTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

// Only selection 0 exists; any other index, or no selection, reports the span 0..0.
void AccessibleTextEditor::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0) return;
    if (auto* line = lineEdit(); line && line->hasSelectedText()) {
        *startOffset = line->selectionStart();
        *endOffset = line->selectionEnd();
    } else if (auto* edit = textEdit(); edit && edit->textCursor().hasSelection()) {
        *startOffset = edit->textCursor().selectionStart();
        *endOffset = edit->textCursor().selectionEnd();
    }
}

int AccessibleTextEditor::selectionCount() const {
    int start = 0;
    int end = 0;
    selection(0, &start, &end);
    return start == end ? 0 : 1;
}

void AccessibleTextEditor::addSelection(int startOffset, int endOffset) {
    select(startOffset, endOffset);
}

void AccessibleTextEditor::removeSelection(int selectionIndex) {
    if (selectionIndex != 0) return;
    if (auto* line = lineEdit()) line->deselect();
    if (auto* edit = textEdit()) {
        QTextCursor cursor = edit->textCursor();
        cursor.clearSelection();
        edit->setTextCursor(cursor);
    }
}

void AccessibleTextEditor::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex == 0) select(startOffset, endOffset);
}

// Both ends are clamped into 0..characterCount(). For a line edit, an end before the start gives a
// negative length, which Qt selects backwards from the start. For a text edit, the anchor goes to
// start and the cursor to end.
void AccessibleTextEditor::select(int start, int end) {
    const int length = characterCount();
    start = std::clamp(start, 0, length);
    end = std::clamp(end, 0, length);
    if (auto* line = lineEdit()) line->setSelection(start, end - start);
    if (auto* edit = textEdit()) {
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);
    }
}

int AccessibleTextEditor::cursorPosition() const {
    if (auto* line = lineEdit()) return line->cursorPosition();
    if (auto* edit = textEdit()) return edit->textCursor().position();
    return 0;
}

void AccessibleTextEditor::setCursorPosition(int position) {
    select(position, position);
}

// An end past the text is cut off by mid: with "hello", text(3, 10) gives "lo".
QString AccessibleTextEditor::text(int startOffset, int endOffset) const {
    const QString all = contents();
    if (startOffset < 0 || endOffset < startOffset || startOffset > all.size()) return {};
    return all.mid(startOffset, endOffset - startOffset);
}

std::pair<int, int> AccessibleTextEditor::unitAt(int offset,
                                                 QAccessible::TextBoundaryType boundaryType) const {
    const QString all = contents();
    offset = std::clamp(offset, 0, int(all.size()));
    if (boundaryType == QAccessible::NoBoundary) return {0, int(all.size())};
    // Lines and paragraphs are both split at '\n', and the newline belongs to the line it ends. In
    // "ab\ncd", offset 1 gives 0..3 and offset 4 gives 3..5.
    if (boundaryType == QAccessible::LineBoundary || boundaryType == QAccessible::ParagraphBoundary) {
        const int start = offset == 0 ? 0 : int(all.lastIndexOf(QLatin1Char('\n'), offset - 1)) + 1;
        const int newline = int(all.indexOf(QLatin1Char('\n'), offset));
        return {start, newline < 0 ? int(all.size()) : newline + 1};
    }
    QTextBoundaryFinder finder(finderType(boundaryType), all);
    finder.setPosition(offset);
    // Inside a unit, the start steps back to the previous boundary; max turns the finder's -1 into
    // 0. In "hello world", offset 2 by word gives 0..5, and offset 5 gives the space, 5..6.
    const int start = finder.isAtBoundary() ? offset : std::max(0, int(finder.toPreviousBoundary()));
    finder.setPosition(start);
    const int end = int(finder.toNextBoundary());
    return {start, end < 0 ? int(all.size()) : end};
}

QString AccessibleTextEditor::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                           int* startOffset, int* endOffset) const {
    const auto [start, end] = unitAt(offset, boundaryType);
    *startOffset = start;
    *endOffset = end;
    return text(start, end);
}

QString AccessibleTextEditor::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                               int* startOffset, int* endOffset) const {
    // The unit before is whatever holds start - 1; at the text's start the answer is empty at
    // 0..0.
    const int start = unitAt(offset, boundaryType).first;
    if (start <= 0) {
        *startOffset = *endOffset = 0;
        return {};
    }
    return textAtOffset(start - 1, boundaryType, startOffset, endOffset);
}

QString AccessibleTextEditor::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                              int* startOffset, int* endOffset) const {
    const int end = unitAt(offset, boundaryType).second;
    // The unit after begins where this one ends; at the text's end the answer is empty and placed
    // at characterCount().
    if (end >= characterCount()) {
        *startOffset = *endOffset = characterCount();
        return {};
    }
    return textAtOffset(end, boundaryType, startOffset, endOffset);
}

int AccessibleTextEditor::characterCount() const {
    return int(contents().size());
}

// There is no character geometry here: the rectangle is empty, offsetAtPoint answers -1, scrolling
// does nothing and attributes are an empty run at the offset.
QRect AccessibleTextEditor::characterRect(int) const {
    return {};
}

int AccessibleTextEditor::offsetAtPoint(const QPoint&) const {
    return -1;
}

void AccessibleTextEditor::scrollToSubstring(int, int) {}

QString AccessibleTextEditor::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = offset;
    return {};
}

// Replaces the current selection as typing would. For a line edit an empty text calls del, which
// removes the selection or, when there is none, the character after the cursor.
void AccessibleTextEditor::typeOver(const QString& text) {
    if (auto* line = lineEdit()) {
        if (text.isEmpty())
            line->del();
        else
            line->insert(text);
    }
    if (auto* edit = textEdit()) edit->insertPlainText(text);
}

void AccessibleTextEditor::deleteText(int startOffset, int endOffset) {
    replaceText(startOffset, endOffset, QString());
}

void AccessibleTextEditor::insertText(int offset, const QString& text) {
    replaceText(offset, offset, text);
}

void AccessibleTextEditor::replaceText(int startOffset, int endOffset, const QString& text) {
    // Secure or read-only editors refuse edits, and an empty insertion does nothing. readOnly
    // comes from state(), the flag a screen reader is shown.
    if (isSecure() || state().readOnly || (startOffset == endOffset && text.isEmpty())) return;
    // An editor beneath a view that covers what lies beneath is left unchanged.
    if (accessibility::isCoveredByModalView(widget())) return;
    // The span is selected first so that typeOver replaces exactly it: insertText(5, "x") selects
    // 5..5 and inserts there.
    select(startOffset, endOffset);
    typeOver(text);
}

QAccessible::Role AccessibleTextContainer::role() const {
    const QAccessible::Role own = view()->accessibilityRole();
    // Without a role of its own, the field is Client, the bus's filler, so the reader passes on to
    // the editor.
    return own == QAccessible::NoRole ? QAccessible::Client : own;
}

QString AccessibleTextContainer::text(QAccessible::Text t) const {
    // Name, description and value are left blank so that the label and hint are heard once, from
    // the editor.
    if (t == QAccessible::Name || t == QAccessible::Description || t == QAccessible::Value) return {};
    return AccessibleView::text(t);
}

QWidgetList AccessibleTextContainer::accessibleChildren() const {
    QWidgetList children;
    for (QObject* object : view()->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isWindow() || child->isHidden()) continue;
        // Labels are dropped only when the field is an element; every other shown child widget in
        // the same window stays.
        if (view()->isAccessibilityElement() && qobject_cast<Label*>(child)) continue;
        children.append(child);
    }
    return children;
}

}  // namespace tovrin::ui
