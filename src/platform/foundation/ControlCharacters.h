#pragma once

#include <QString>

namespace tovrin {

// What a text written by the member keeps of the control characters (C0, DEL and C1) it was given:
// a tab, a pasted table or an escape read nothing alike to the eye, a screen reader and the
// service, so none reaches a field, a name or what is sent.
enum class LineBreaks {
    // Several lines (an about-me, a message): each line break (CR LF, CR, LF, NEL, a vertical tab
    // or a form feed) is one line feed, and a tab a space.
    Kept,
    // One line (a field, a name, a handle): each run of line breaks and tabs is one space.
    AsSpaces,
};

// The text without control characters, but what `lineBreaks` keeps of them; any other goes.
QString withoutControlCharacters(const QString& text, LineBreaks lineBreaks);

}  // namespace tovrin
