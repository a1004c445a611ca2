/*
 * Turns key presses and text changes into TextEdit records, so a text input can ask about an edit
 * before it happens or after it is made. It also keeps an input's first-responder state and the
 * keyboard's focus in step with Qt focus. forKey predicts a key's edit from the editor's text,
 * cursor and selection. between rebuilds an edit from two texts, while withoutControlCharacters
 * and applied transform and carry one out.
 */
#include "platform/ui/text/TextEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>

#include "platform/ui/views/Window.h"

namespace tovrin::ui {

std::optional<TextEdit> TextEdit::forKey(const QKeyEvent& event, const QString& text, int cursor,
                                         int selectionStart, int selectionLength) {
    const bool selected = selectionLength > 0;
    const TextEdit overSelection{selectionStart, selectionLength, QString()};
    // With a selection, typed or pasted text replaces it. Without one, the text goes in at the
    // cursor and nothing is replaced.
    const int at = selected ? selectionStart : cursor;
    const int replaced = selected ? selectionLength : 0;
    if (event.matches(QKeySequence::Paste)) {
        const QString pasted = QApplication::clipboard()->text();
        // An empty clipboard pastes nothing, so no edit is foreseen.
        if (pasted.isEmpty()) return std::nullopt;
        return TextEdit{at, replaced, pasted};
    }
    // Cut deletes the selection; with no selection, nothing changes.
    if (event.matches(QKeySequence::Cut)) return selected ? std::optional(overSelection) : std::nullopt;
    // Any other key held with Ctrl, Alt or Meta gives no foreseen edit.
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return std::nullopt;
    switch (event.key()) {
        case Qt::Key_Backspace:
            if (selected) return overSelection;
            if (cursor <= 0) return std::nullopt;
            // A surrogate pair goes as one character.
            if (cursor >= 2 && text.at(cursor - 1).isLowSurrogate() &&
                text.at(cursor - 2).isHighSurrogate()) {
                return TextEdit{cursor - 2, 2, QString()};
            }
            return TextEdit{cursor - 1, 1, QString()};
        case Qt::Key_Delete:
            if (selected) return overSelection;
            if (cursor >= text.size()) return std::nullopt;
            // Delete removes both units of a pair when the cursor sits on the high half and the
            // low half follows; otherwise it removes one unit.
            return TextEdit{cursor, text.at(cursor).isHighSurrogate() && cursor + 1 < text.size() ? 2 : 1,
                            QString()};
        default:
            break;
    }
    const QString typed = event.text();
    // Keys with no text, or whose first character does not print (arrows, Escape), make no edit.
    if (typed.isEmpty() || !typed.at(0).isPrint()) return std::nullopt;
    return TextEdit{at, replaced, typed};
}

void TextEdit::followFocus(View& input, QWidget& editor, const QEvent& event) {
    if (event.type() == QEvent::FocusIn) {
        // If the input is not first responder and refuses to become it, the editor gives its focus
        // up so that it does not edit.
        if (!input.isFirstResponder() && !input.becomeFirstResponder()) editor.clearFocus();
        return;
    }
    if (event.type() != QEvent::FocusOut || !input.isFirstResponder()) return;
    const auto reason = static_cast<const QFocusEvent&>(event).reason();
    // Focus lost to another window or to a popup leaves the input still editing.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return;
    // The keys gone to the input's own view in the keyboard's place (a date's wheels): it still edits.
    if (Window* window = input.window(); window && window->isInKeyboard(QApplication::focusWidget())) return;
    // When the input refuses to resign, focus goes back to the editor.
    if (!input.resignFirstResponder()) editor.setFocus(Qt::OtherFocusReason);
}

bool TextEdit::movesFocus(View& input, const QKeyEvent& event) {
    if (event.key() != Qt::Key_Tab && event.key() != Qt::Key_Backtab) return false;
    // Backtab, or Tab with Shift, moves backwards. The key counts as handled even when the input
    // has no window.
    const bool backwards = event.key() == Qt::Key_Backtab || event.modifiers() & Qt::ShiftModifier;
    if (Window* window = input.window()) window->moveFocus(!backwards);
    return true;
}

TextEdit TextEdit::withoutControlCharacters(LineBreaks lineBreaks) const {
    return TextEdit{start, length, tovrin::withoutControlCharacters(replacement, lineBreaks)};
}

QString TextEdit::applied(const QString& text) const {
    // The edit is made on a copy, so the argument stays as it was.
    return QString(text).replace(start, length, replacement);
}

TextEdit TextEdit::between(const QString& before, const QString& after) {
    int prefix = 0;
    const int shorter = int(std::min(before.size(), after.size()));
    while (prefix < shorter && before.at(prefix) == after.at(prefix)) ++prefix;
    int suffix = 0;
    // The suffix is bounded by shorter minus prefix, so it never overlaps the prefix. For "abcb"
    // to "abb", the prefix is 2 and the suffix is 1, giving start 2, length 1 and an empty
    // replacement.
    while (suffix < shorter - prefix &&
           before.at(before.size() - 1 - suffix) == after.at(after.size() - 1 - suffix)) {
        ++suffix;
    }
    return TextEdit{prefix, int(before.size()) - prefix - suffix,
                    after.mid(prefix, after.size() - prefix - suffix)};
}

}  // namespace tovrin::ui
