/*
 * Reads and writes JSON text through Qt's JSON classes. `parse` gives Qt a document, wrapping the
 * bytes in brackets when a lone value may stand, and unwraps what comes back. `serialize` handles
 * a lone value the other way round, by cutting the brackets off Qt's output. ObjectWriter builds
 * an object's compact text in one growing byte array, one member at a time; `appendQuoted` escapes
 * strings, and `finish` closes the brace and hands the bytes over.
 */
#include "platform/foundation/JSON.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <charconv>
#include <cmath>
#include <iterator>

namespace tovrin::JSON {

std::optional<QJsonValue> parse(const QByteArray& data, bool allowFragments, Error* error) {
    QJsonParseError parseError;
    // Qt parses only documents; a fragment is read as the only element of an array.
    const QByteArray text = allowFragments ? "[" + data + "]" : data;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error == QJsonParseError::NoError) {
        // With fragments, the brackets must hold exactly one value: "1,2" parses as a two-element
        // array and an empty text as an empty one, and both fall through to the error below.
        if (allowFragments) {
            const QJsonArray wrapper = document.array();
            if (wrapper.size() == 1) return wrapper.first();
        } else if (document.isObject()) {
            return QJsonValue(document.object());
        } else if (document.isArray()) {
            return QJsonValue(document.array());
        }
    }
    // Reached both on a parse error and on a text that parsed but is not one acceptable value; the
    // description says which.
    if (error) {
        *error = Error(ErrorDomain, 1,
                       {{ErrorDescriptionKey, parseError.error == QJsonParseError::NoError
                                                  ? QStringLiteral("not a single JSON value")
                                                  : parseError.errorString()}});
    }
    return std::nullopt;
}

QByteArray serialize(const QJsonValue& value) {
    if (value.isObject()) return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray()) return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // A scalar cannot be a document by itself, so it is written as the lone element of an array
    // and the brackets are cut off: 3 gives "[3]", then mid(1, 1) gives "3".
    QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

namespace {

char hexDigit(uint value) {
    return char(value < 10 ? '0' + value : 'a' + value - 10);
}

char* writeEscapedUnit(char* out, char16_t unit) {
    *out++ = '\\';
    *out++ = 'u';
    for (int shift = 12; shift >= 0; shift -= 4) *out++ = hexDigit((unit >> shift) & 0xf);
    return out;
}

// The letter after the backslash for what JSON escapes that way, else nothing.
char shortEscape(char16_t unit) {
    switch (unit) {
        case u'"':
            return '"';
        case u'\\':
            return '\\';
        case u'\b':
            return 'b';
        case u'\f':
            return 'f';
        case u'\n':
            return 'n';
        case u'\r':
            return 'r';
        case u'\t':
            return 't';
        default:
            return 0;
    }
}

// Escaped as Qt's writer does: the short escapes, other controls as \u00XX, a lone surrogate as
// \uXXXX (it has no UTF-8), everything else as UTF-8.
void appendQuoted(QByteArray& text, QStringView value) {
    const qsizetype start = text.size();
    // Room for the worst case, six bytes a unit, written through a pointer and cut to size after.
    text.resize(start + 2 + 6 * value.size());
    char* out = text.data() + start;
    *out++ = '"';
    const char16_t* unit = value.utf16();
    const char16_t* const end = unit + value.size();
    while (unit != end) {
        const char16_t u = *unit++;
        // ASCII from 0x20 up to and including 0x7F, other than the quote and the backslash, goes
        // out as one byte.
        if (u >= 0x20 && u < 0x80 && u != u'"' && u != u'\\') {
            *out++ = char(u);
        } else if (u < 0x80) {
            if (const char escape = shortEscape(u)) {
                *out++ = '\\';
                *out++ = escape;
            } else {
                out = writeEscapedUnit(out, u);
            }
        } else if (u < 0x800) {
            *out++ = char(0xc0 | (u >> 6));
            *out++ = char(0x80 | (u & 0x3f));
        } else if (!QChar::isSurrogate(u)) {
            *out++ = char(0xe0 | (u >> 12));
            *out++ = char(0x80 | ((u >> 6) & 0x3f));
            *out++ = char(0x80 | (u & 0x3f));
        } else if (QChar::isHighSurrogate(u) && unit != end && QChar::isLowSurrogate(*unit)) {
            // A high surrogate followed by a low one is a single code point above U+FFFF. It is
            // written as four UTF-8 bytes for two units, which stays within the six-byte budget.
            const char32_t point = QChar::surrogateToUcs4(u, *unit++);
            *out++ = char(0xf0 | (point >> 18));
            *out++ = char(0x80 | ((point >> 12) & 0x3f));
            *out++ = char(0x80 | ((point >> 6) & 0x3f));
            *out++ = char(0x80 | (point & 0x3f));
        } else {
            out = writeEscapedUnit(out, u);
        }
    }
    *out++ = '"';
    text.resize(out - text.constData());
}

}  // namespace

ObjectWriter::ObjectWriter() {
    text_.reserve(256);
    text_.append('{');
}

void ObjectWriter::addKey(QLatin1StringView key) {
    // The opening brace counts toward the size, so a size above one means a member is already
    // written and needs a comma before the next.
    if (text_.size() > 1) text_.append(',');
    text_.append('"');
    // Copied as they are, with no quoting or escaping, so a key must hold no quote, backslash or
    // control character.
    text_.append(key.data(), key.size());
    text_.append("\":");
}

void ObjectWriter::add(QLatin1StringView key, QStringView text) {
    addKey(key);
    appendQuoted(text_, text);
}

void ObjectWriter::add(QLatin1StringView key, qint64 number) {
    addKey(key);
    // Enough for any 64-bit value: the longest, the minimum, has 20 characters.
    char digits[24];
    const auto written = std::to_chars(std::begin(digits), std::end(digits), number);
    text_.append(digits, written.ptr - digits);
}

void ObjectWriter::add(QLatin1StringView key, double number) {
    // A whole number a double holds exactly is an integer to Qt, and written as one.
    constexpr double exactLimit = 9007199254740992.0;  // 2^53
    // NaN fails the first test and infinity the second, so both reach the null below. 3.0 is
    // written "3", while 1e300, whole but beyond 2^53, takes the shortest 'g' form.
    if (std::trunc(number) == number && std::abs(number) <= exactLimit) {
        add(key, qint64(number));
        return;
    }
    addKey(key);
    if (qIsFinite(number)) {
        text_.append(QByteArray::number(number, 'g', QLocale::FloatingPointShortest));
    } else {
        text_.append("null");
    }
}

void ObjectWriter::add(QLatin1StringView key, bool value) {
    addKey(key);
    text_.append(value ? "true" : "false");
}

void ObjectWriter::addNull(QLatin1StringView key) {
    addKey(key);
    text_.append("null");
}

// Callable only on an rvalue, so the closed text is moved out rather than copied.
QByteArray ObjectWriter::finish() && {
    text_.append('}');
    return std::move(text_);
}

}  // namespace tovrin::JSON
