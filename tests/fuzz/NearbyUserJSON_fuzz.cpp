// libFuzzer target for the nearby page: the answer's members read by the page reader and the
// member-record mapper. A record read must keep its bounds and come back the same from the JSON the
// local store writes for it; its distance must make a grid text.
#include <cmath>
#include <cstdint>
#include <memory>

#include "Cascade/NearbyUserJSONMapper.h"
#include "Cascade/NearbyUserService.h"
#include "FuzzCheck.h"
#include "HostileJSON.h"
#include "Units/ImperialUnitConverter.h"
#include "Units/MetricUnitConverter.h"
#include "platform/foundation/JSON.h"
#include "support/FakeClock.h"

namespace {

using namespace tovrin;

// These are the member names the page reader and the mapper look up, so hostile values are placed
// where they reach the readers' branches. The word list is left empty.
const fuzz::JSONVocabulary vocabulary{{"profiles", "ttl", "profileId", "displayName", "profileImageMediaHash",
                                       "age", "seen", "distance", "isFavorite"},
                                      {}};

// One fake clock, shared by the mapper and the page, is held at a fixed Date, so every run judges
// whether a member is online against the same now.
const auto deviceClock = std::make_shared<test::FakeClock>(Date(1'700'000'000));
const auto mapper = std::make_shared<NearbyUserJSONMapper>(deviceClock);
// The converters are only exercised on hostile distances. The texts they return are never compared
// with anything.
const MetricUnitConverter metric;
const ImperialUnitConverter imperial;

// Compares every field a record exposes, which is what the store's round trip must preserve.
bool sameMember(const NearbyUser& read, const NearbyUser& again) {
    return read.profileID() == again.profileID() && read.displayName() == again.displayName() &&
           read.mediaHash() == again.mediaHash() && read.age() == again.age() &&
           read.lastSeen() == again.lastSeen() && read.distance() == again.distance() &&
           read.isFavorite() == again.isFavorite() && read.isOnline() == again.isOnline();
}

void checkUser(const NearbyUser& user) {
    // A record is accepted only with a profile ID that holds more than whitespace.
    TOVRIN_FUZZ_CHECK(!user.profileID().trimmed().isEmpty());
    // Age is optional, but when present its magnitude stays within 10^15.
    if (user.age()) TOVRIN_FUZZ_CHECK(std::abs(*user.age()) <= 1'000'000'000'000'000);
    if (user.lastSeen()) {
        TOVRIN_FUZZ_CHECK(std::isfinite(user.lastSeen()->timeIntervalSince1970()));
        // Online means the last seen date is at most 600 seconds before the clock's now. Seen 600
        // s earlier counts as online and 601 s does not. A date after now gives a negative
        // interval, so it also counts as online.
        TOVRIN_FUZZ_CHECK(user.isOnline() ==
                          (deviceClock->currentDate().timeIntervalSinceDate(*user.lastSeen()) <= 600));
    } else {
        // With no last seen date, the member can never be online.
        TOVRIN_FUZZ_CHECK(!user.isOnline());
    }
    // What the store keeps of the member is what it reads back.
    const QJsonObject written = mapper->JSONDictionaryWithNearbyUser(user);
    // Exactly seven members are written for any record, whichever optional fields it lacks.
    TOVRIN_FUZZ_CHECK(written.size() == 7);
    const QByteArray text = mapper->JSONDataWithNearbyUser(user);
    // Both writer methods must agree: the data form is the serializer's text of the dictionary
    // form.
    TOVRIN_FUZZ_CHECK(text == JSON::serialize(written));
    const auto stored = JSON::parse(text);
    TOVRIN_FUZZ_CHECK(stored && stored->isObject());
    // Reading the stored text back must rebuild a record equal on every field to the one read from
    // the hostile answer.
    const auto again = mapper->nearbyUserWithJSONDictionary(stored->toObject());
    TOVRIN_FUZZ_CHECK(again && sameMember(user, *again));
    // Only a present distance is formatted, in both unit systems. The results are discarded, so
    // this only checks that formatting never fails a check or crashes.
    if (user.distance()) {
        metric.distanceStringFromMeters(*user.distance());
        imperial.distanceStringFromMeters(*user.distance());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Input that gives no parsed JSON value is skipped.
    const auto answer = fuzz::HostileJSON::valueFromInput(data, size, vocabulary);
    if (!answer) return 0;
    // Every object a reader may meet goes straight through the mapper. Objects it rejects are
    // skipped without a check.
    for (const QJsonObject& object : fuzz::HostileJSON::objectsOf(*answer, QStringLiteral("profiles"))) {
        if (const auto user = mapper->nearbyUserWithJSONDictionary(object)) checkUser(*user);
    }
    if (answer->isObject()) {
        // Only the page's JSON reading methods are used, so its first two collaborators are passed
        // as null.
        const NearbyUserService page(nullptr, nullptr, deviceClock, mapper);
        for (const auto& user : page.nearbyUsersFromJSON(answer->toObject())) {
            // The page must never hand back a null record among those it read.
            TOVRIN_FUZZ_CHECK(user);
            checkUser(*user);
        }
        // The TTL date may be any value except NaN. Infinities pass this check.
        const double expiry = page.TTLDateFromJSON(answer->toObject()).timeIntervalSince1970();
        TOVRIN_FUZZ_CHECK(!std::isnan(expiry));
    }
    return 0;
}
