#pragma once

#include <QString>

namespace tovrin::ui {

// A text a member or the service supplies may be of any length, and shaping all of it holds the
// window for seconds. A screen shows its beginning with a note saying how to read it whole, and the
// whole reads a page at a time. Neither a beginning nor a page ends between a character's two halves.
class LongText {
public:
    // Beyond this a text is shortened where it shows among other things.
    static constexpr qsizetype ShownLength = 1000;
    // What one page of a reader lays out at once.
    static constexpr qsizetype PageLength = 3000;

    static bool isShortened(const QString& text, qsizetype limit = ShownLength) {
        return text.size() > limit;
    }
    // The text itself, or its first `limit` characters, an ellipsis and, after an empty line, `note`.
    static QString shown(const QString& text, const QString& note, qsizetype limit = ShownLength);
    // The text itself, or its first `limit` characters and an ellipsis: for a title, read whole elsewhere.
    static QString beginning(const QString& text, qsizetype limit = ShownLength);

    static qsizetype numberOfPages(const QString& text, qsizetype pageLength = PageLength);
    // The page's text, from its first character to the next page's.
    static QString page(const QString& text, qsizetype page, qsizetype pageLength = PageLength);

private:
    // The position, moved back off the second half of a character.
    static qsizetype boundary(const QString& text, qsizetype position);
};

}  // namespace tovrin::ui
