/*
 * Cleans a text before the window or a screen reader takes it. A first pass only decides whether
 * anything must change, so most texts come back without a copy. Otherwise a second pass copies the
 * code points it keeps, recording where each input index lands. It drops controls other than line
 * breaks, explicit direction marks and combining marks past the limit. A result holding
 * right-to-left letters is wrapped in a first-strong isolate, and every recorded position moves
 * one place to make room for it.
 */
#include "platform/ui/text/IsolatedText.h"

namespace tovrin::ui {
namespace {

constexpr char16_t FirstStrongIsolate = 0x2068;
constexpr char16_t PopDirectionalIsolate = 0x2069;

bool isExplicitDirection(char32_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool isRemovedControl(char32_t c) {
    return (QChar::category(c) == QChar::Other_Control && c != '\n') || isExplicitDirection(c);
}

bool isCombiningMark(char32_t c) {
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

bool isRightToLeft(char32_t c) {
    const QChar::Direction direction = QChar::direction(c);
    return direction == QChar::DirR || direction == QChar::DirAL;
}

// A surrogate pair is one code point of width 2. A lone surrogate is taken as itself with width 1,
// so both loops always advance.
char32_t codePointAt(const QString& text, qsizetype index, int* width) {
    const QChar first = text.at(index);
    if (first.isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate()) {
        *width = 2;
        return QChar::surrogateToUcs4(first, text.at(index + 1));
    }
    *width = 1;
    return first.unicode();
}

// Whether anything needs doing: most texts hold nothing of the kind, and are not copied.
bool needsIsolating(const QString& text) {
    int marks = 0;
    for (qsizetype index = 0; index < text.size();) {
        int width = 1;
        const char32_t c = codePointAt(text, index, &width);
        if (isRemovedControl(c) || isRightToLeft(c)) return true;
        // Counts combining marks in an unbroken run, and any other character resets it. With the
        // limit at 8, the ninth mark in a row is the first that needs isolating.
        marks = isCombiningMark(c) ? marks + 1 : 0;
        if (marks > MaximumCombiningMarksPerCharacter) return true;
        index += width;
    }
    return false;
}

}  // namespace

QString isolatedText(const QString& text, std::vector<int>* positions) {
    const bool changes = needsIsolating(text);
    if (positions) {
        // Starts as the identity map, one entry more than the text for its end: "ab" gets {0, 1,
        // 2}, which is what an unchanged text returns.
        positions->resize(std::size_t(text.size()) + 1);
        for (qsizetype index = 0; index <= text.size(); ++index)
            (*positions)[std::size_t(index)] = int(index);
    }
    if (!changes) return text;
    QString kept;
    kept.reserve(text.size() + 2);
    bool rightToLeft = false;
    int marks = 0;
    for (qsizetype index = 0; index < text.size();) {
        int width = 1;
        const char32_t c = codePointAt(text, index, &width);
        if (positions) {
            // Both halves of a pair map to where the pair starts in the result. A dropped
            // character maps to where the next kept one will stand.
            for (int part = 0; part < width; ++part)
                (*positions)[std::size_t(index + part)] = int(kept.size());
        }
        marks = isCombiningMark(c) ? marks + 1 : 0;
        if (!isRemovedControl(c) && marks <= MaximumCombiningMarksPerCharacter) {
            rightToLeft = rightToLeft || isRightToLeft(c);
            kept.append(text.mid(index, width));
        }
        index += width;
    }
    if (positions) (*positions)[std::size_t(text.size())] = int(kept.size());
    if (!rightToLeft) return kept;
    if (positions) {
        // Makes room for the leading isolate: a lone right-to-left letter's {0, 1} becomes {1, 2},
        // its end still before the closing pop.
        for (int& position : *positions) ++position;
    }
    return QChar(FirstStrongIsolate) + kept + QChar(PopDirectionalIsolate);
}

}  // namespace tovrin::ui
