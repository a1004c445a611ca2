/*
 * Strips Unicode Cc characters from text, mapping line breaks and tabs according to `LineBreaks`.
 * Text with no control character is returned as given; otherwise the code walks it once, building
 * a copy.
 */
#include "platform/foundation/ControlCharacters.h"

#include <algorithm>

namespace tovrin {
namespace {

bool isControl(QChar character) {
    // Cc covers C0, DEL and C1; an ordinary space is not in it and is kept.
    return character.category() == QChar::Other_Control;
}

bool isLineBreak(QChar character) {
    switch (character.unicode()) {
        case '\n':
        case '\v':
        case '\f':
        case '\r':
        // 0x85 is NEL, the C1 next-line character.
        case 0x85:
            return true;
        default:
            return false;
    }
}

// What the eye reads as room between words: a line break or a tab.
bool isSpacing(QChar character) {
    return character == QLatin1Char('\t') || isLineBreak(character);
}

}  // namespace

QString withoutControlCharacters(const QString& text, LineBreaks lineBreaks) {
    if (std::none_of(text.begin(), text.end(), isControl)) return text;
    QString kept;
    kept.reserve(text.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar character = text.at(at);
        // The bounds check lets a break or tab at the very end look ahead safely.
        const auto followedBy = [&](auto test) { return at + 1 < text.size() && test(text.at(at + 1)); };
        if (!isControl(character)) {
            kept.append(character);
        } else if (lineBreaks == LineBreaks::AsSpaces && isSpacing(character)) {
            while (followedBy(isSpacing)) ++at;
            kept.append(QLatin1Char(' '));
        } else if (character == QLatin1Char('\t')) {
            // Reached only in `Kept` mode, since `AsSpaces` already took tabs.
            kept.append(QLatin1Char(' '));
        } else if (isLineBreak(character)) {
            // CR LF is one break.
            if (character == QLatin1Char('\r') &&
                followedBy([](QChar after) { return after == QLatin1Char('\n'); }))
                ++at;
            // "a\r\nb" gives "a\nb", but "\r\r" stays two breaks.
            kept.append(QLatin1Char('\n'));
        }
        // Any other control character goes.
    }
    return kept;
}

}  // namespace tovrin
