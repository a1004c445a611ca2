#pragma once

#include <QString>
#include <optional>

#include "platform/foundation/ControlCharacters.h"

class QEvent;
class QKeyEvent;
class QWidget;

namespace tovrin::ui {

class View;

// A proposed change of a text: `length` characters from `start` replaced by `replacement`
// (UTF-16 code units, as the text stores them).
struct TextEdit {
    int start = 0;
    int length = 0;
    QString replacement;

    // The edit a key press would make to the text with that cursor and selection; none for keys
    // that do not edit, or whose edit cannot be foreseen (those are checked once made).
    static std::optional<TextEdit> forKey(const QKeyEvent& event, const QString& text, int cursor,
                                          int selectionStart, int selectionLength);
    // The smallest edit that turns `before` into `after`.
    static TextEdit between(const QString& before, const QString& after);
    // The same edit, its replacement without control characters but what `lineBreaks` keeps.
    TextEdit withoutControlCharacters(LineBreaks lineBreaks) const;
    // The text with the edit made.
    QString applied(const QString& text) const;

    // Tab and Shift+Tab (with Ctrl too) in a text input: the keyboard's focus moves on to the next (or
    // previous) control of the window, as out of any form field on a desktop; no tab is typed.
    // False for any other key.
    static bool movesFocus(View& input, const QKeyEvent& event);

    // Keeps a text input's first-responder state with the Qt focus of its editor: focus taken by a
    // click makes it first responder (or is given back when it refuses); focus lost ends editing,
    // except to another window or a menu, which does not on a phone.
    static void followFocus(View& input, QWidget& editor, const QEvent& event);
};

}  // namespace tovrin::ui
