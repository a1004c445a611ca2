/*
 * Checks how a nearby-user mapper reads JSON objects into users and writes users back, with a fake
 * clock fixed at 1,700,000,000 seconds so online status is predictable. Reading turns profileId
 * into text and gives nothing for an entry whose id is missing or unusable. It maps seen
 * milliseconds to a last-seen date and an online flag, and treats null members as absent. Writing
 * gives seven members with null for absent values, and a round trip through text keeps last-seen
 * to the millisecond.
 */
#include "Cascade/NearbyUserJSONMapper.h"

#include <gtest/gtest.h>

#include "platform/foundation/JSON.h"
#include "support/FakeClock.h"

namespace tovrin {
namespace {

class NearbyUserJSONMapperTest : public testing::Test {
protected:
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>(Date(1'700'000'000));
    NearbyUserJSONMapper mapper{clock};
    // The clock's 1,700,000,000 seconds times 1000, so seen values in the cases can be written
    // relative to now.
    const double nowMilliseconds = 1'700'000'000'000.0;

    // Parses the text and passes its object to the reader; a null result means the entry was
    // skipped.
    std::shared_ptr<NearbyUser> read(const char* json) {
        return mapper.nearbyUserWithJSONDictionary(JSON::parse(json)->toObject());
    }
};

TEST_F(NearbyUserJSONMapperTest, OnlineMeansSeenAtMostTenMinutesBeforeTheDeviceClock) {
    struct Case {
        QJsonValue seen;
        bool online;
        std::optional<Date> lastSeen;
    };
    // 600,000 ms is exactly ten minutes: a member seen that long ago is still online, but one
    // millisecond more makes it offline. A seen 5 s in the future counts as online. 1,500.75 ms
    // reads as 1.5 s, so the fraction of a millisecond is dropped.
    const Case cases[] = {
        {nowMilliseconds - 600'000, true, Date(1'700'000'000 - 600)},
        {nowMilliseconds - 600'001, false, Date::fromMillisecondsSince1970(nowMilliseconds - 600'001)},
        {nowMilliseconds + 5'000, true, Date(1'700'000'005)},
        {QJsonValue::Null, false, std::nullopt},
        {QJsonValue::Undefined, false, std::nullopt},
        {1'500.75, false, Date(1.5)},
    };
    for (const Case& testCase : cases) {
        QJsonObject json{{"profileId", "1"}};
        // Undefined stands for no member at all, so the key is left out instead of inserted.
        if (!testCase.seen.isUndefined()) json.insert("seen", testCase.seen);
        const auto user = mapper.nearbyUserWithJSONDictionary(json);
        EXPECT_EQ(user->isOnline(), testCase.online) << testCase.seen.toDouble();
        EXPECT_EQ(user->lastSeen(), testCase.lastSeen) << testCase.seen.toDouble();
    }
}

// A numeric id comes out as its decimal text, even one above 32 bits such as 98765432101.
TEST_F(NearbyUserJSONMapperTest, ProfileIdsBecomeText) {
    EXPECT_EQ(read(R"({"profileId": 123})")->profileID(), "123");
    EXPECT_EQ(read(R"({"profileId": "123"})")->profileID(), "123");
    EXPECT_EQ(read(R"({"profileId": 98765432101})")->profileID(), "98765432101");
}

// An entry that names no member is no user: the reader gives nothing and a list skips it.
TEST_F(NearbyUserJSONMapperTest, AnEntryWithoutAUsableProfileIdIsSkipped) {
    struct Case {
        const char* json;
        std::optional<QString> profileID;  // nothing: skipped
    };
    // Kept: any non-blank string exactly as given, and whole numbers from 0 up. Skipped: a missing
    // or null id, an empty or blank string, a fraction, a negative number, 1e300, and booleans,
    // objects and arrays.
    const Case cases[] = {
        {R"({"profileId": "a/b", "displayName": "Ann"})", "a/b"},
        {R"({"profileId": 42})", "42"},
        {R"({"profileId": 0})", "0"},
        {R"({})", std::nullopt},
        {R"({"displayName": "Ann", "isFavorite": true})", std::nullopt},
        {R"({"profileId": null})", std::nullopt},
        {R"({"profileId": ""})", std::nullopt},
        {R"({"profileId": "  "})", std::nullopt},
        {R"({"profileId": 1.5})", std::nullopt},
        {R"({"profileId": -7})", std::nullopt},
        {R"({"profileId": 1e300})", std::nullopt},
        {R"({"profileId": true})", std::nullopt},
        {R"({"profileId": {"id": 1}})", std::nullopt},
        {R"({"profileId": [1]})", std::nullopt},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.json);
        const auto user = read(testCase.json);
        EXPECT_EQ(user ? std::optional(user->profileID()) : std::nullopt, testCase.profileID);
    }
}

TEST_F(NearbyUserJSONMapperTest, AFavouriteFlagGivenAsANumberReadsAsABoolean) {
    struct Case {
        const char* isFavorite;  // nullptr: no member
        bool favorite;
    };
    // Any non-zero number reads as true. Null, a missing member and the string "1" all read as
    // false.
    const Case cases[] = {{"true", true},  {"false", false}, {"1", true},      {"0", false},
                          {"null", false}, {"2", true},      {"\"1\"", false}, {nullptr, false}};
    for (const Case& testCase : cases) {
        const QByteArray json = testCase.isFavorite ? QByteArray(R"({"profileId": "1", "isFavorite": )") +
                                                          testCase.isFavorite + "}"
                                                    : QByteArray(R"({"profileId": "1"})");
        SCOPED_TRACE(json.toStdString());
        const auto user = read(json.constData());
        ASSERT_NE(user, nullptr);
        EXPECT_EQ(user->isFavorite(), testCase.favorite);
    }
}

// Null members give an empty display name and no hash, age or distance, and the favourite flag is
// false when missing.
TEST_F(NearbyUserJSONMapperTest, NullOrMissingMembersReadAsAbsent) {
    const auto user = read(
        R"({"profileId": "1", "displayName": null, "profileImageMediaHash": null, "age": null, "distance": null})");
    EXPECT_EQ(user->displayName(), "");
    EXPECT_FALSE(user->mediaHash());
    EXPECT_FALSE(user->age());
    EXPECT_FALSE(user->distance());
    EXPECT_FALSE(user->isFavorite());
    const auto full = read(
        R"({"profileId": "1", "displayName": "Ann", "profileImageMediaHash": "h", "age": 30, "distance": 12.5,
            "isFavorite": true})");
    EXPECT_EQ(full->displayName(), "Ann");
    EXPECT_EQ(full->mediaHash(), "h");
    EXPECT_EQ(full->age(), 30);
    EXPECT_EQ(full->distance(), 12.5);
    EXPECT_TRUE(full->isFavorite());
}

TEST_F(NearbyUserJSONMapperTest, WritingGivesTheSevenMembersWithNullForAbsentValues) {
    const NearbyUser user("7", "Bo", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, true);
    // With no seen date the member is written as null, like the other absent optional values.
    const QJsonObject json = mapper.JSONDictionaryWithNearbyUser(user);
    EXPECT_EQ(json, (QJsonObject{{"profileId", "7"},
                                 {"displayName", "Bo"},
                                 {"profileImageMediaHash", QJsonValue::Null},
                                 {"age", QJsonValue::Null},
                                 {"seen", QJsonValue::Null},
                                 {"distance", QJsonValue::Null},
                                 {"isFavorite", false}}));
    // A user never seen does not come back as seen in 1970.
    const auto back = mapper.nearbyUserWithJSONDictionary(json);
    EXPECT_FALSE(back->lastSeen());
    EXPECT_FALSE(back->isOnline());
}

// For some dates (in 2004, and from 2036 on) seconds × 1000 fell a hair short of the millisecond
// read, and the stored member came back seen a millisecond earlier.
TEST_F(NearbyUserJSONMapperTest, AMemberSeenAtAWholeMillisecondIsStoredAndReadBackSeenThen) {
    // Whole-millisecond values including zero, a negative value and a very large one. Each must
    // read to that exact date and survive being written, serialized, parsed and read again.
    const qint64 cases[] = {
        1'700'000'000'000,    2'179'112'065'357, 1'073'743'818'968, 550'909'245'448'940, 0, -1'500,
        9'000'000'000'000'000};
    for (const qint64 seen : cases) {
        SCOPED_TRACE(seen);
        const auto read = mapper.nearbyUserWithJSONDictionary({{"profileId", "1"}, {"seen", seen}});
        ASSERT_TRUE(read && read->lastSeen());
        EXPECT_EQ(*read->lastSeen(), Date::fromMillisecondsSince1970(double(seen)));
        // Goes through serialized text, so it is the stored form, not just the object, that must
        // keep the millisecond.
        const auto stored = JSON::parse(JSON::serialize(mapper.JSONDictionaryWithNearbyUser(*read)));
        ASSERT_TRUE(stored);
        const auto back = mapper.nearbyUserWithJSONDictionary(stored->toObject());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->lastSeen(), read->lastSeen());
    }
}

// The store keeps the text written directly: it is the object's own, so either reads the same.
TEST_F(NearbyUserJSONMapperTest, TheWrittenTextIsTheTextOfTheWrittenObject) {
    // The names include quotes, a backslash, an emoji and a newline, and the cases cover empty
    // strings, zero, negative values and a fractional seen. The direct writer must produce the
    // same bytes as serializing the object in every case.
    const NearbyUser users[] = {
        {"7", "Bo", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, true},
        {"1234567", "Zoë \"Q\" \\ 😀\n", "hash/1", 99, clock->now().addingTimeInterval(-100.25), 3.5, true,
         false},
        {"8", "", "", 0, Date::fromMillisecondsSince1970(2'179'112'065'357), 0.0, false, false},
        {"9", "x", std::nullopt, -5, Date::fromMillisecondsSince1970(-1'500), 12'345'678.901, true, true},
    };
    for (const NearbyUser& user : users) {
        SCOPED_TRACE(user.profileID().toStdString());
        EXPECT_EQ(mapper.JSONDataWithNearbyUser(user),
                  JSON::serialize(mapper.JSONDictionaryWithNearbyUser(user)));
    }
}

TEST_F(NearbyUserJSONMapperTest, AnOnlineUserReadsBackOnlineOnlyWhileItsSeenIsRecent) {
    const NearbyUser user("7", "Bo", "h", 40, clock->now().addingTimeInterval(-100.25), 3.5, true, true);
    const QJsonObject json = mapper.JSONDictionaryWithNearbyUser(user);
    // Seen 100.25 s before now is 100,250 ms below nowMilliseconds.
    EXPECT_DOUBLE_EQ(json["seen"].toDouble(), nowMilliseconds - 100'250);
    EXPECT_TRUE(mapper.nearbyUserWithJSONDictionary(json)->isOnline());
    // Advancing 501 s puts the seen 601.25 s in the past, beyond the ten-minute limit.
    clock->advance(501);
    EXPECT_FALSE(mapper.nearbyUserWithJSONDictionary(json)->isOnline());
}

}  // namespace
}  // namespace tovrin
