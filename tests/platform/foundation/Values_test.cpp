/*
 * Tests the foundation value types, mostly as tables of cases where each row is one input and its
 * expected result. Date must keep fractions of a millisecond and turn into a calendar date only
 * inside the 64-bit millisecond range. JSON's parser and compact serializer, and the streaming
 * ObjectWriter, are checked byte for byte against what Qt itself writes. The remaining tests cover
 * UUID format, the range of the random unit value, coordinate validity, Error's domain and code,
 * and the fatal and assert macros.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <cmath>
#include <limits>

#include "platform/foundation/Coordinate.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/UUID.h"

namespace tovrin {
namespace {

// Fractions of a millisecond survive the round trip: 1.5 ms reads back as 1.5 ms and as 0.0015 s.
TEST(Date, KeepsFractionsOfAMillisecond) {
    const Date date = Date::fromMillisecondsSince1970(1.5);
    EXPECT_DOUBLE_EQ(date.millisecondsSince1970(), 1.5);
    EXPECT_DOUBLE_EQ(date.timeIntervalSince1970(), 0.0015);
    // The ISO text always has three fractional digits and a Z suffix.
    EXPECT_EQ(Date::fromMillisecondsSince1970(1000).toISOString(), "1970-01-01T00:00:01.000Z");
    EXPECT_DOUBLE_EQ(Date(10).addingTimeInterval(2.5).timeIntervalSinceDate(Date(10)), 2.5);
    EXPECT_LT(Date(1), Date(2));
}

// A date beyond the 64-bit millisecond range, or not a number, has no calendar date.
TEST(Date, OnlyDatesWithinTheMillisecondRangeBecomeCalendarDates) {
    struct Case {
        const char* name;
        double seconds;
        const char* iso;  // empty: no calendar date
    };
    const double infinity = std::numeric_limits<double>::infinity();
    // 1e16 seconds is 1e19 ms, past the signed 64-bit limit near 9.22e18 ms, so it already has no
    // calendar date; the -1 row shows that dates before 1970 are still in range.
    const Case cases[] = {
        {"one second before 1970", -1, "1969-12-31T23:59:59.000Z"},
        {"late 2025", 1'765'000'000.5, "2025-12-06T05:46:40.500Z"},
        {"1e16 seconds", 1e16, ""},
        {"1e300", 1e300, ""},
        {"-1e300", -1e300, ""},
        {"infinity", infinity, ""},
        {"-infinity", -infinity, ""},
        {"NaN", std::numeric_limits<double>::quiet_NaN(), ""},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const Date date(testCase.seconds);
        // Rows whose expected text is empty must also give an invalid QDateTime, and in those rows
        // toISOString must return empty text.
        EXPECT_EQ(date.toQDateTime().isValid(), *testCase.iso != '\0');
        EXPECT_EQ(date.toISOString(), testCase.iso);
    }
}

TEST(Date, NowFollowsTheSystemClock) {
    const Date now = Date::now();
    // Five seconds of tolerance leaves room for a slow machine between the two clock reads.
    EXPECT_NEAR(now.timeIntervalSince1970(), QDateTime::currentMSecsSinceEpoch() / 1000.0, 5.0);
    // The QDateTime round trip keeps only whole milliseconds, so for example 1700000000123.7 ms
    // comes back as 1700000000123.
    EXPECT_EQ(Date::fromQDateTime(now.toQDateTime()).millisecondsSince1970(),
              std::floor(now.millisecondsSince1970()));
}

// Without allowFragments only an object or an array parses; with it, a bare null, string or number
// parses as well. Empty text, broken text and two values in a row still fail, with the JSON error
// domain.
TEST(JSON, ParsesDocumentsAndOnlyWhenAllowedFragments) {
    struct Case {
        QByteArray text;
        bool allowFragments;
        bool parses;
    };
    const std::vector<Case> cases = {
        {R"({"a":1})", false, true}, {"[1,2]", false, true},     {"null", false, false}, {"null", true, true},
        {R"("text")", true, true},   {"12.5", true, true},       {"", true, false},      {"{", false, false},
        {"1 2", true, false},        {R"({"a":1})", true, true},
    };
    for (const auto& testCase : cases) {
        Error error;
        const auto value = JSON::parse(testCase.text, testCase.allowFragments, &error);
        EXPECT_EQ(value.has_value(), testCase.parses) << testCase.text.constData();
        if (!testCase.parses) {
            EXPECT_EQ(error.domain(), JSON::ErrorDomain);
        }
    }
    // A parsed fragment null is a present value that holds JSON null, which is distinct from a
    // failed parse.
    EXPECT_TRUE(JSON::parse("null", true)->isNull());
    EXPECT_EQ(JSON::parse(R"({"a":[1,"b"]})")->toObject().value("a").toArray().size(), 2);
}

// The output has no spaces or newlines, and a bare string or null serializes on its own.
TEST(JSON, SerializesCompactly) {
    EXPECT_EQ(JSON::serialize(QJsonObject{{"a", 1}}), R"({"a":1})");
    EXPECT_EQ(JSON::serialize(QJsonArray{1, "b"}), R"([1,"b"])");
    EXPECT_EQ(JSON::serialize(QJsonValue(QStringLiteral("x"))), R"("x")");
    EXPECT_EQ(JSON::serialize(QJsonValue::Null), "null");
}

// The written text is byte for byte Qt's, whatever a member's text holds: escapes, controls, every
// UTF-8 length, surrogate pairs and lone surrogates.
TEST(JSON, AnObjectWrittenDirectlyIsTheTextOfTheEqualObject) {
    // Null-terminated UTF-16 arrays build strings a literal cannot hold: a high surrogate at the
    // end, a high surrogate followed by a plain letter, and a low surrogate at the start.
    const char16_t loneHigh[] = {u'a', 0xd83d, 0};
    const char16_t highThenText[] = {0xd83d, u'x', 0};
    const char16_t loneLow[] = {0xde00, u'y', 0};
    const QString texts[] = {
        "",
        "plain",
        R"(quote " backslash \ slash /)",
        QStringLiteral("\b\f\n\r\t"),
        QString(QChar(0x01)) + QChar(0x1f) + QChar(0x7f),
        QStringLiteral("Zoë — 東京"),
        QStringLiteral("smile 😀 end"),
        QString::fromUtf16(loneHigh),
        QString::fromUtf16(highThenText),
        QString::fromUtf16(loneLow),
    };
    for (const QString& text : texts) {
        // The trace prints the UTF-8 bytes as hex, so a failing case with unprintable text can
        // still be told apart from the others.
        SCOPED_TRACE(text.toUtf8().toHex().toStdString());
        JSON::ObjectWriter writer;
        writer.add(QLatin1StringView("a"), QStringView(text));
        // The expected text is Qt's own serialization of the same one-member object, so any
        // difference in escaping fails the case.
        EXPECT_EQ(std::move(writer).finish(), JSON::serialize(QJsonObject{{"a", text}}));
    }
    // Values at and beyond 2^53, where doubles stop holding every integer, and 9.3e18, just past
    // the qint64 maximum, probe numbers that look like integers; NaN and the infinities must match
    // whatever Qt writes for them.
    const double twoTo53 = 9007199254740992.0;
    const double doubles[] = {0,           -0.0,         1.5,     -2.25,   1.7e12,  1'700'000'000'123.0,
                              1e21,        5e-324,       1.0 / 3, 9.0e15,  twoTo53, -twoTo53,
                              twoTo53 + 2, -twoTo53 - 2, 9.3e18,  qQNaN(), qInf(),  -qInf()};
    for (const double number : doubles) {
        SCOPED_TRACE(number);
        JSON::ObjectWriter writer;
        writer.add(QLatin1StringView("n"), number);
        EXPECT_EQ(std::move(writer).finish(), JSON::serialize(QJsonObject{{"n", number}}));
    }
    JSON::ObjectWriter writer;
    // The extreme qint64 values, an engaged optional, both booleans, an empty optional and addNull
    // must all match Qt's output, in which the empty optional becomes null.
    writer.add(QLatin1StringView("a"), std::numeric_limits<qint64>::min());
    writer.add(QLatin1StringView("b"), std::optional<qint64>(std::numeric_limits<qint64>::max()));
    writer.add(QLatin1StringView("c"), true);
    writer.add(QLatin1StringView("d"), false);
    writer.add(QLatin1StringView("e"), std::optional<QString>());
    writer.addNull(QLatin1StringView("f"));
    EXPECT_EQ(std::move(writer).finish(),
              JSON::serialize(QJsonObject{{"a", std::numeric_limits<qint64>::min()},
                                          {"b", std::numeric_limits<qint64>::max()},
                                          {"c", true},
                                          {"d", false},
                                          {"e", QJsonValue::Null},
                                          {"f", QJsonValue::Null}}));
    // A writer with no members finishes as an empty object.
    EXPECT_EQ(JSON::ObjectWriter().finish(), "{}");
}

// Over 100 draws, each UUID has 36 characters in upper case, dashes at 8, 13, 18 and 23, and a 4
// at index 14; all 100 must differ from one another.
TEST(UUID, NewUUIDsAreUpperCaseVersionFourAndDistinct) {
    QSet<QString> seen;
    for (int i = 0; i < 100; ++i) {
        const QString uuid = makeUUIDString();
        ASSERT_EQ(uuid.size(), 36);
        EXPECT_EQ(uuid, uuid.toUpper());
        // Index 14 is the first character of the third group, the version digit.
        EXPECT_EQ(uuid[14], QChar('4'));
        for (int dash : {8, 13, 18, 23}) EXPECT_EQ(uuid[dash], QChar('-'));
        EXPECT_TRUE(isUUIDString(uuid));
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 100);
    EXPECT_FALSE(isUUIDString(QStringLiteral("not-a-uuid")));
}

// A thousand draws check only the closed range 0 to 1; the distribution is not tested.
TEST(Random, ValuesLieBetweenZeroAndOne) {
    for (int i = 0; i < 1000; ++i) {
        const double value = randomUnitValue();
        ASSERT_GE(value, 0.0);
        ASSERT_LE(value, 1.0);
    }
}

// Latitude 91 and longitude -181 are out of range, and a NaN latitude is rejected as well.
TEST(Coordinate, ValidityAndEquality) {
    EXPECT_TRUE((Coordinate{52.52, 13.405}).isValid());
    EXPECT_FALSE((Coordinate{91, 0}).isValid());
    EXPECT_FALSE((Coordinate{0, -181}).isValid());
    EXPECT_FALSE((Coordinate{std::nan(""), 0}).isValid());
    EXPECT_EQ((Coordinate{1, 2}), (Coordinate{1, 2}));
}

// The description reads as the domain, the word error, the code, then the text under
// ErrorDescriptionKey; two errors built from the same domain, code and details compare equal.
TEST(Error, CarriesDomainCodeAndDetails) {
    const Error error(QStringLiteral("Domain"), 16, {{ErrorDescriptionKey, "no connection"}});
    EXPECT_TRUE(error.is(QStringLiteral("Domain"), 16));
    EXPECT_FALSE(error.is(QStringLiteral("Domain"), 1));
    EXPECT_EQ(error.description(), "Domain error 16: no connection");
    EXPECT_EQ(error, Error(QStringLiteral("Domain"), 16, {{ErrorDescriptionKey, "no connection"}}));
}

// Because the suite name ends in DeathTest, gtest runs it before the others; each macro must end
// the process with its message, and a true assertion must do nothing.
TEST(ErrorDeathTest, FatalAndFailedAssertionsStopTheProcess) {
    EXPECT_DEATH(TVR_FATAL("Must be initialized with an injector!"), "Must be initialized with an injector!");
    EXPECT_DEATH(TVR_ASSERT(1 + 1 == 3, "arithmetic is broken"), "arithmetic is broken");
    TVR_ASSERT(true, "never shown");
}

}  // namespace
}  // namespace tovrin
