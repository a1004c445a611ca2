/*
 * Builds JSON text from fuzzer bytes so that readers meet edge cases, and gives each target the
 * objects to read. Each choice draws from the provider held by the generator. `value` picks the
 * kind of each element. `object` and `array` call back into `value` one level deeper until
 * `maximumDepth`, where they give empty containers. `string` can quote a whole object as text, and
 * `deepNesting` wraps a number in very many levels. When the provider runs out, each ranged draw
 * returns its lowest choice, so `value` yields "null" and containers get no members.
 * `valueFromInput` either parses raw input or generates text, and `objectsOf` gathers the objects
 * a target reads.
 */
#include "HostileJSON.h"

#include <QJsonArray>
#include <QString>
#include <cmath>
#include <utility>

#include "platform/foundation/JSON.h"

namespace tovrin::fuzz {

namespace {

// Counts the container levels `value` has entered; at 6, arrays and objects are written as "[]"
// and "{}".
constexpr int maximumDepth = 6;
// JSON text inside a string goes no deeper: each level escapes the one inside again.
constexpr int maximumEmbedding = 2;
// Objects get 0 to 10 members and arrays 0 to 10 elements.
constexpr int maximumMembers = 10;
// The parser refuses more than 1024 levels; nesting goes past that.
constexpr int maximumNesting = 1100;
// Longest repeated string, 16384 characters.
constexpr qsizetype maximumLongString = 1 << 14;

// Around every limit a reader might convert to: 32 and 64 bits, signed and not, the doubles that
// count whole numbers exactly, millisecond dates, degrees, and numbers the parser cannot hold.
const QByteArrayList hostileNumbers =
    QByteArray(
        "0 -0 1 -1 0.5 -0.5 1.5 2 3 90 -90 90.0000001 180 -180.0000001 599999 600000 600001 2147483647 "
        "2147483648 -2147483648 -2147483649 4294967295 4294967296 9007199254740992 9007199254740993 1e15 "
        "9e15 9.000000000000002e15 -1e15 1700000000000 -1700000000000 9223372036854775807 "
        "9223372036854775808 -9223372036854775808 -9223372036854775809 18446744073709551615 "
        "18446744073709551616 123456789012345678901234567890 1e300 -1e300 1.7976931348623157e308 1e309 "
        "-1e309 4.9e-324 1e-400 0.1e1 1E2 -0.0")
        .split(' ');

// Texts readers might take for numbers, addresses or keys, and escapes of what no text should hold:
// one JSON string a line.
const QByteArrayList hostileStrings = QByteArray(R"x(""
" "
"\t\n"
"0"
"-1"
" 42abc"
"1e999"
"nan"
"Infinity"
"-inf"
"0x1F"
"null"
"true"
"http://"
"https://example.com/a?b#c"
"HTTP://EXAMPLE.COM"
"//example.com"
"http://[::1"
"javascript:alert(1)"
"file:///etc/passwd"
"data:text/html,x"
"\u0000"
"\ud800"
"\udc00x"
"a\"b"
"</body>"
"&amp;"
"\u202e"
"\uffff"
"{"
"[]"
"{}")x")
                                          .split('\n');

// Goes through the JSON serializer as a string value, so any text, control characters included,
// arrives with its quotes and escapes.
QByteArray quoted(const QString& text) {
    return JSON::serialize(QJsonValue(text));
}

}  // namespace

// Every later choice consumes bytes from this provider, in call order, so the same bytes always
// give the same text.
HostileJSON::HostileJSON(FuzzedDataProvider& input, JSONVocabulary vocabulary)
    : input_(input), vocabulary_(std::move(vocabulary)) {}

// Input starting with '{' or '[' is parsed as it stands, so a saved answer can be replayed. Any
// other input, empty included, drives the generator instead.
std::optional<QJsonValue> HostileJSON::valueFromInput(const uint8_t* data, size_t size,
                                                      const JSONVocabulary& vocabulary) {
    if (size > 0 && (data[0] == '{' || data[0] == '['))
        return JSON::parse(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    FuzzedDataProvider input(data, size);
    return JSON::parse(HostileJSON(input, vocabulary).objectText());
}

// An object answer is read itself and also yields the objects under `listKey`. An array answer
// yields its own elements. Non-objects are skipped: {"profiles":[{},1]} gives the outer object and
// the empty one.
std::vector<QJsonObject> HostileJSON::objectsOf(const QJsonValue& answer, const QString& listKey) {
    std::vector<QJsonObject> objects;
    if (answer.isObject()) objects.push_back(answer.toObject());
    const QJsonValue list = answer.isArray() ? answer : answer.toObject().value(listKey);
    for (const QJsonValue& element : list.toArray()) {
        if (element.isObject()) objects.push_back(element.toObject());
    }
    return objects;
}

QByteArray HostileJSON::value(int depth) {
    // With evenly spread bytes, strings get 3 draws in 10 and numbers 2. Null, booleans, arrays,
    // objects and deep nesting get 1 each.
    switch (input_.ConsumeIntegralInRange(0, 9)) {
        case 0:
            return "null";
        case 1:
            return input_.ConsumeBool() ? "true" : "false";
        case 2:
        case 3:
            return number();
        case 4:
        case 5:
        case 6:
            return string(depth);
        case 7:
            return depth < maximumDepth ? array(depth + 1) : "[]";
        case 8:
            return depth < maximumDepth ? object(depth + 1) : "{}";
        default:
            return deepNesting();
    }
}

QByteArray HostileJSON::object(int depth) {
    QByteArray text = "{";
    const int members = input_.ConsumeIntegralInRange(0, maximumMembers);
    for (int member = 0; member < members; ++member) {
        if (member > 0) text += ',';
        // Mostly the names the reader looks up; repeats are allowed, as the grammar allows them.
        text += input_.ConsumeIntegralInRange(0, 3) > 0 && !vocabulary_.keys.isEmpty()
                    ? quoted(QString::fromUtf8(known(vocabulary_.keys)))
                    : quoted(QString::fromStdString(input_.ConsumeRandomLengthString(16)));
        text += ':';
        text += value(depth);
    }
    return text + "}";
}

QByteArray HostileJSON::array(int depth) {
    QByteArray text = "[";
    const int elements = input_.ConsumeIntegralInRange(0, maximumMembers);
    for (int element = 0; element < elements; ++element) {
        if (element > 0) text += ',';
        text += value(depth);
    }
    return text + "]";
}

QByteArray HostileJSON::number() {
    switch (input_.ConsumeIntegralInRange(0, 4)) {
        case 0:
            return known(hostileNumbers);
        case 1:
            return QByteArray::number(input_.ConsumeIntegral<qint64>());
        case 2: {
            const double number = input_.ConsumeFloatingPoint<double>();
            // A non-finite double has no JSON spelling, so it is written as "1e999", which
            // overflows when parsed.
            return std::isfinite(number) ? QByteArray::number(number, 'g', 17) : QByteArray("1e999");
        }
        case 3:
            // A millisecond date between 1970 and 2100, whole or with a fraction.
            return input_.ConsumeBool()
                       ? QByteArray::number(input_.ConsumeIntegralInRange<qint64>(0, 4'102'444'800'000))
                       : QByteArray::number(input_.ConsumeFloatingPointInRange(0.0, 4.1024448e12), 'f', 3);
        default:
            // Small integers from -2 to 1000, around counts and indexes.
            return QByteArray::number(input_.ConsumeIntegralInRange(-2, 1000));
    }
}

QByteArray HostileJSON::string(int depth) {
    switch (input_.ConsumeIntegralInRange(0, 7)) {
        case 0:
        case 6:
            return quoted(QString::fromUtf8(known(vocabulary_.words + vocabulary_.keys)));
        case 1:
            return known(hostileStrings);
        case 2:
        case 7:
            return quoted(QString::fromStdString(input_.ConsumeRandomLengthString(256)));
        case 3:
            // JSON text as a string's value, as the chat payloads travel.
            return quoted(QString::fromUtf8(depth < maximumEmbedding ? object(depth + 1) : number()));
        case 4: {
            const QString piece = QString::fromStdString(input_.ConsumeRandomLengthString(8));
            // The piece is repeated count/size times, so the string is at most `count` characters.
            // For "abc" and a count of 10 that is 9 characters, and a count below the piece's
            // length gives an empty string.
            const qsizetype count = input_.ConsumeIntegralInRange<qsizetype>(1, maximumLongString);
            return quoted(piece.isEmpty() ? QString(count, QLatin1Char('x'))
                                          : piece.repeated(count / piece.size()));
        }
        default:
            return quoted(QString::fromUtf8(known(vocabulary_.words)) +
                          QString::fromStdString(input_.ConsumeRandomLengthString(8)));
    }
}

QByteArray HostileJSON::deepNesting() {
    const int levels = input_.ConsumeIntegralInRange(1, maximumNesting);
    const bool objects = input_.ConsumeBool() && !vocabulary_.keys.isEmpty();
    // Object levels each repeat one key, giving {"k":{"k":…number…}}. Array levels are plain "[".
    const QByteArray open = objects ? "{" + quoted(QString::fromUtf8(known(vocabulary_.keys))) + ":" : "[";
    const QByteArray close = objects ? "}" : "]";
    return open.repeated(levels) + number() + close.repeated(levels);
}

QByteArray HostileJSON::known(const QByteArrayList& texts) {
    // An empty list gives empty bytes. `object` and `deepNesting` check for keys first; `string`
    // quotes the result, so an empty word list still gives "".
    if (texts.isEmpty()) return {};
    return texts.at(input_.ConsumeIntegralInRange<qsizetype>(0, texts.size() - 1));
}

}  // namespace tovrin::fuzz
