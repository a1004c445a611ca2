/*
 * Cuts long strings for display. shown and beginning keep the first limit code units and add an
 * ellipsis, and page slices the text into fixed-length pages. Every cut goes through boundary, so
 * no surrogate pair is split.
 */
#include "platform/ui/text/LongText.h"

#include <algorithm>

namespace tovrin::ui {

qsizetype LongText::boundary(const QString& text, qsizetype position) {
    position = std::clamp<qsizetype>(position, 0, text.size());
    // A low surrogate at the cut means its pair began one unit earlier, so the cut moves before
    // the pair. With limit 1000 and a pair at 999 and 1000, the cut falls at 999.
    if (position > 0 && position < text.size() && text.at(position).isLowSurrogate()) --position;
    return position;
}

QString LongText::shown(const QString& text, const QString& note, qsizetype limit) {
    if (!isShortened(text, limit)) return text;
    return text.left(boundary(text, limit)) + QStringLiteral("…\n\n") + note;
}

QString LongText::beginning(const QString& text, qsizetype limit) {
    if (!isShortened(text, limit)) return text;
    return text.left(boundary(text, limit)) + QStringLiteral("…");
}

qsizetype LongText::numberOfPages(const QString& text, qsizetype pageLength) {
    // This is ceiling division with a floor of one page: an empty text gives 1 page, and 3001
    // units at 3000 give 2.
    return std::max<qsizetype>(1, (text.size() + pageLength - 1) / pageLength);
}

QString LongText::page(const QString& text, qsizetype page, qsizetype pageLength) {
    if (page < 0) return {};
    const qsizetype start = boundary(text, page * pageLength);
    // Each page ends where the next one starts, and both ends pass through boundary, so pages tile
    // the text with no gap or overlap. A page past the end clamps to an empty string.
    return text.mid(start, boundary(text, (page + 1) * pageLength) - start);
}

}  // namespace tovrin::ui
