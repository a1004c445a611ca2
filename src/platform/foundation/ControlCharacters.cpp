#include "platform/foundation/ControlCharacters.h"

#include <algorithm>

namespace tovrin {
namespace {

bool isControl(QChar character) {
    return character.category() == QChar::Other_Control;
}

bool isLineBreak(QChar character) {
    switch (character.unicode()) {
        case '\n':
        case '\v':
        case '\f':
        case '\r':
        case 0x85:
            return true;
        default:
            return false;
    }
}

}  // namespace

QString withoutControlCharacters(const QString& text, LineBreaks lineBreaks) {
    if (std::none_of(text.begin(), text.end(), isControl)) return text;
    QString kept;
    kept.reserve(text.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar character = text.at(at);
        if (!isControl(character)) {
            kept.append(character);
            continue;
        }
        const bool breaks = isLineBreak(character);
        if (!breaks && character != QLatin1Char('\t')) continue;
        if (lineBreaks == LineBreaks::AsSpaces) {
            while (at + 1 < text.size() && (isLineBreak(text.at(at + 1)) || text.at(at + 1) == QLatin1Char('\t')))
                ++at;
            kept.append(QLatin1Char(' '));
        } else if (breaks) {
            // CR LF is one break.
            if (character == QLatin1Char('\r') && at + 1 < text.size() && text.at(at + 1) == QLatin1Char('\n')) ++at;
            kept.append(QLatin1Char('\n'));
        } else {
            kept.append(QLatin1Char(' '));
        }
    }
    return kept;
}

}  // namespace tovrin
