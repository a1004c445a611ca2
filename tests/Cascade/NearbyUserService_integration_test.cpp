/*
 * Drives the nearby-users service against a scripted session world signed in as profile "7". The
 * service turns a location, an optional filter, the online and favourite switches and a zero-based
 * page into a GET on the location's geohash path, then maps the JSON answer into a page of users
 * with an expiration date. The cases pin the order and number formatting of the query, the geohash
 * in the path, how the ttl becomes the expiration, which entries are dropped, how failures map to
 * service errors, and that throttled or signed-out calls send nothing. A subclass runs the data
 * fetcher over a real locator whose location manager reads a fixed position from bundle info.
 */
#include "Cascade/NearbyUserService.h"

#include <gtest/gtest.h>

#include "API/AuthenticatedTovrinEndpoint.h"
#include "API/TovrinServiceError.h"
#include "Authentication/SessionTestWorld.h"
#include "Cascade/CascadeDataFetcher.h"
#include "Cascade/Filter/Filter.h"
#include "Cascade/NearbyUserJSONMapper.h"
#include "Cascade/UserLocator.h"
#include "Profile/ProfileService.h"
#include "Throttling/TovrinWebAPIThrottler.h"
#include "fixtures/location/LocationTestDoubles.h"
#include "platform/foundation/Bundle.h"
#include "platform/system/GeohashEncoder.h"
#include "platform/system/SystemLocationManager.h"
#include "support/FakeClock.h"
#include "support/FakeTimerFactory.h"

namespace tovrin {
namespace {

using test::RecordedRequest;
using test::ScriptedResponse;
using test::SessionTestWorld;
using Items = QList<QPair<QString, QString>>;

const Coordinate berlin{52.52, 13.405};

// Built with the same encoder the service uses, so a route registered here matches only when the
// service encodes the position identically.
QString pathAt(const Coordinate& position) {
    return "/v3/locations/" + GeohashEncoder::encode(position) + "/profiles";
}

Location fixAt(const Coordinate& position) {
    // Accuracy and timestamp are fixed, so only the coordinate differs between fetches.
    return Location{position, 10, Date(1'700'000'000)};
}

ScriptedResponse answer(const QJsonObject& body) {
    return ScriptedResponse::json(200, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

// Every option defaults to disabled, so a case spells out only the leading options it needs. The
// positional order is photos, age, weight, height, then the five code lists.
Filter filterWith(ToggleFilterOption photos = ToggleFilterOption(false),
                  MinMaxFilterOption age = MinMaxFilterOption(false, std::nullopt, std::nullopt),
                  MinMaxFilterOption weight = MinMaxFilterOption(false, std::nullopt, std::nullopt),
                  MinMaxFilterOption height = MinMaxFilterOption(false, std::nullopt, std::nullopt),
                  OptionsFilterOption tribes = OptionsFilterOption(false, {}),
                  OptionsFilterOption bodyTypes = OptionsFilterOption(false, {}),
                  OptionsFilterOption ethnicities = OptionsFilterOption(false, {}),
                  OptionsFilterOption lookingFors = OptionsFilterOption(false, {}),
                  OptionsFilterOption relationshipStatuses = OptionsFilterOption(false, {})) {
    return Filter(photos, age, weight, height, tribes, bodyTypes, ethnicities, lookingFors,
                  relationshipStatuses);
}

// Refuses every action, as the web throttler does after repeated server errors.
class RefusingThrottler : public Throttler {
public:
    void actionDidFail(const ThrottleActionKey&) override {}
    void actionDidSucceed(const ThrottleActionKey&) override {}
    // Answering true for every key makes the service reject before any request is built.
    bool shouldThrottleAction(const ThrottleActionKey&) override { return true; }
};

class NearbyUserServiceTest : public testing::Test {
protected:
    NearbyUserServiceTest() { world.launchSignedIn("7", "token-0"); }

    // Each call builds a fresh service on the world's endpoint and throttler, unless a throttler
    // is passed in. The mapper shares the fake clock, so ttl arithmetic uses test time.
    std::shared_ptr<NearbyUserService> makeService(std::shared_ptr<Throttler> throttler = nullptr) {
        return std::make_shared<NearbyUserService>(
            world.injector.get<AuthenticatedTovrinEndpoint>(),
            throttler ? throttler : world.injector.get<TovrinWebAPIThrottler>(), clock,
            std::make_shared<NearbyUserJSONMapper>(clock));
    }

    // The service is built inside the call, so only the promise survives. The promise is returned
    // settled, either fulfilled or rejected.
    Promise<NearbyUsersWithExpirationDate> fetch(const std::shared_ptr<const Filter>& filter, bool onlineOnly,
                                                 bool favoritesOnly, quint32 pageNumber,
                                                 const Coordinate& position = berlin) {
        auto promise =
            makeService()->usersNearLocation(fixAt(position), filter, onlineOnly, favoritesOnly, pageNumber);
        EXPECT_TRUE(test::waitFor(promise));
        return promise;
    }

    // The query the service sent for these arguments.
    Items querySent(const std::shared_ptr<const Filter>& filter, bool onlineOnly, bool favoritesOnly,
                    quint32 pageNumber) {
        // Routes an empty page and counts earlier requests, so exactly one new request must
        // appear. Its query items come back in sent order, or an empty list if none was recorded,
        // so the comparison fails instead of crashing.
        world.route("GET " + pathAt(berlin), answer({{"profiles", QJsonArray()}, {"ttl", 0}}));
        const qsizetype before = world.requestsTo("GET " + pathAt(berlin)).size();
        EXPECT_TRUE(fetch(filter, onlineOnly, favoritesOnly, pageNumber).isFulfilled());
        const auto sent = world.requestsTo("GET " + pathAt(berlin));
        EXPECT_EQ(sent.size(), before + 1);
        return sent.isEmpty() ? Items() : sent.last().queryItems();
    }

    SessionTestWorld world;
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
};

TEST_F(NearbyUserServiceTest, TheQueryCarriesTheSwitchesTheFilterAndThePageInOrder) {
    // The fractional bounds 35.5 and 68038.8 must pass through unrounded. The lists must keep
    // their given order ("8,1", not sorted), and the negative code -1 must pass through as well.
    auto all = std::make_shared<const Filter>(filterWith(
        ToggleFilterOption(true), MinMaxFilterOption(true, 18, 35.5),
        MinMaxFilterOption(true, 60000, 68038.8), MinMaxFilterOption(true, 150, 200),
        OptionsFilterOption(true, {8, 1}), OptionsFilterOption(true, {3, 7}), OptionsFilterOption(true, {2}),
        OptionsFilterOption(true, {-1, 4}), OptionsFilterOption(true, {5})));
    struct Case {
        const char* name;
        std::shared_ptr<const Filter> filter;
        bool online;
        bool favorites;
        quint32 page;
        Items expected;
    };
    // The page is sent one-based: 0 becomes "1", 2 becomes "3", and 4294967294 becomes
    // "4294967295", the largest quint32, without wrapping. A switch appears only when true. A
    // disabled option sends none of its values, an enabled one sends only the bounds it has, and
    // an enabled empty list is left out.
    const Case cases[] = {
        {"nothing but the page", nullptr, false, false, 0, {{"pageNumber", "1"}}},
        {"both switches",
         nullptr,
         true,
         true,
         2,
         {{"online", "true"}, {"favorite", "true"}, {"pageNumber", "3"}}},
        {"favourites only", nullptr, false, true, 0, {{"favorite", "true"}, {"pageNumber", "1"}}},
        {"every option disabled",
         std::make_shared<const Filter>(filterWith()),
         false,
         false,
         0,
         {{"pageNumber", "1"}}},
        {"disabled options keep their values out",
         std::make_shared<const Filter>(filterWith(
             ToggleFilterOption(false), MinMaxFilterOption(false, 18, 30), MinMaxFilterOption(false, 1, 2),
             MinMaxFilterOption(false, 1, 2), OptionsFilterOption(false, {1}))),
         false,
         false,
         0,
         {{"pageNumber", "1"}}},
        {"a lower age bound alone",
         std::make_shared<const Filter>(
             filterWith(ToggleFilterOption(false), MinMaxFilterOption(true, 18, {}))),
         false,
         false,
         0,
         {{"ageMinimum", "18"}, {"pageNumber", "1"}}},
        {"an upper height bound alone, an open range",
         std::make_shared<const Filter>(
             filterWith(ToggleFilterOption(false), MinMaxFilterOption(true, {}, {}),
                        MinMaxFilterOption(false, {}, {}), MinMaxFilterOption(true, {}, 190))),
         false,
         false,
         0,
         {{"heightMaximum", "190"}, {"pageNumber", "1"}}},
        {"100 to 200 kg, in grams as plain digits",
         std::make_shared<const Filter>(filterWith(ToggleFilterOption(false),
                                                   MinMaxFilterOption(false, {}, {}),
                                                   MinMaxFilterOption(true, 100000, 200000))),
         false,
         false,
         0,
         {{"weightMinimum", "100000"}, {"weightMaximum", "200000"}, {"pageNumber", "1"}}},
        {"an enabled list without codes",
         std::make_shared<const Filter>(
             filterWith(ToggleFilterOption(false), MinMaxFilterOption(false, {}, {}),
                        MinMaxFilterOption(false, {}, {}), MinMaxFilterOption(false, {}, {}),
                        OptionsFilterOption(true, {}), OptionsFilterOption(true, {3, 7}))),
         false,
         false,
         0,
         {{"bodyTypeIds", "3,7"}, {"pageNumber", "1"}}},
        {"everything",
         all,
         true,
         true,
         4294967294u,
         {{"online", "true"},
          {"favorite", "true"},
          {"photoOnly", "true"},
          {"ageMinimum", "18"},
          {"ageMaximum", "35.5"},
          {"weightMinimum", "60000"},
          {"weightMaximum", "68038.8"},
          {"heightMinimum", "150"},
          {"heightMaximum", "200"},
          {"tovrinTribesIds", "8,1"},
          {"bodyTypeIds", "3,7"},
          {"ethnicityIds", "2"},
          {"lookingForIds", "-1,4"},
          {"relationshipStatusIds", "5"},
          {"pageNumber", "4294967295"}}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(querySent(testCase.filter, testCase.online, testCase.favorites, testCase.page),
                  testCase.expected);
    }
    // Every case hit the same path. The first request shows the session token in the Authorization
    // header and no body.
    const RecordedRequest request = world.requestsTo("GET " + pathAt(berlin)).first();
    EXPECT_EQ(request.header("Authorization"), "Tovrin3 token-0");
    EXPECT_TRUE(request.body.isEmpty());
}

TEST_F(NearbyUserServiceTest, BoundsAreTheShortestTextInAnyLocale) {
    const QLocale before;
    // A German default locale writes a decimal comma. The bound text must ignore it and still use
    // a point.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const struct {
        double value;
        const char* text;
    } cases[] = {{18, "18"},
                 {68038.8, "68038.8"},
                 {0.1, "0.1"},
                 {1234567, "1234567"},
                 {-2.5, "-2.5"},
                 {100000, "100000"},
                 {200000, "200000"},
                 {1e7, "10000000"},
                 {123456789012, "123456789012"},
                 {1e21, "1000000000000000000000"},
                 {0.00001, "0.00001"}};
    // Each bound is written as plain digits with no exponent, and it must parse back to exactly
    // the same double. So 1e21 becomes 22 digits and 0.00001 stays "0.00001".
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        EXPECT_EQ(NearbyUserService::boundText(testCase.value), testCase.text);
        EXPECT_EQ(NearbyUserService::boundText(testCase.value).toDouble(), testCase.value);
    }
    QLocale::setDefault(before);
}

TEST_F(NearbyUserServiceTest, ThePathCarriesTwelveGeohashCharactersWherever) {
    // Poles, the antimeridian from both sides and the corners are included, where an encoder is
    // most likely to go out of range.
    const Coordinate positions[] = {{90, 0}, {-90, 0},  {0, 180},    {0, -180},
                                    {0, 0},  {90, 180}, {-90, -180}, {57.64911, 10.40744}};
    for (const Coordinate& position : positions) {
        SCOPED_TRACE(testing::Message() << position.latitude << ", " << position.longitude);
        const QString path = pathAt(position);
        world.route("GET " + path, answer({{"profiles", QJsonArray()}}));
        EXPECT_TRUE(fetch(nullptr, false, false, 0, position).isFulfilled());
        const auto sent = world.requestsTo("GET " + path);
        ASSERT_FALSE(sent.isEmpty());
        // Splitting "/v3/locations/<hash>/profiles" on '/' gives "", "v3", "locations", then the
        // hash at index 3.
        const QString hash = sent.last().path.section('/', 3, 3);
        EXPECT_EQ(hash.size(), 12);
        EXPECT_TRUE(std::all_of(hash.begin(), hash.end(), [](QChar c) {
            return QByteArray(GeohashEncoder::alphabet()).contains(c.toLatin1());
        }));
    }
    // One fixed encoding is pinned, so a change in the encoder's output is caught and not just its
    // length.
    EXPECT_EQ(GeohashEncoder::encode({57.64911, 10.40744}), "u4pruydqqvj8");
}

TEST_F(NearbyUserServiceTest, ThePageExpiresTTLAfterTheAnswerArrived) {
    struct Case {
        const char* name;
        QJsonValue ttl;  // undefined: no member
        double seconds;
    };
    // The ttl is read as milliseconds and truncated toward zero to whole seconds: 1999 gives 1,
    // 2999.9 gives 2 and -1500 gives -1. Values that are absent, null or text give 0. 1e300
    // saturates at the largest qint64 millisecond count, which truncates to 9223372036854775 s.
    const Case cases[] = {
        {"90000", 90000, 90},
        {"1999", 1999, 1},
        {"999", 999, 0},
        {"absent", QJsonValue::Undefined, 0},
        {"null", QJsonValue::Null, 0},
        {"a text", "90000", 0},
        {"a fraction", 2999.9, 2},
        {"negative", -1500, -1},
        {"beyond 64 bits", 1e300, 9223372036854775.0},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QJsonObject body{{"profiles", QJsonArray()}};
        if (!testCase.ttl.isUndefined()) body.insert("ttl", testCase.ttl);
        const Date sentAt = clock->now();
        // The answer is written 40 s after the request went out.
        world.route("GET " + pathAt(berlin), [&](const RecordedRequest&) {
            clock->advance(40);
            return answer(body);
        });
        const auto promise = fetch(nullptr, false, false, 0);
        ASSERT_TRUE(promise.isFulfilled());
        EXPECT_DOUBLE_EQ(promise.value()->expirationDate().timeIntervalSinceDate(sentAt),
                         40 + testCase.seconds);
        EXPECT_TRUE(promise.value()->nearbyUsers().empty());
    }
}

TEST_F(NearbyUserServiceTest, UsersKeepTheAnswersOrderAndMalformedOnesAreDropped) {
    // Non-object entries (7, null) and an object without profileId are dropped. A numeric
    // profileId 10 is still accepted, and the survivors keep the answer's order.
    world.route("GET " + pathAt(berlin),
                answer({{"ttl", 60000},
                        {"profiles", QJsonArray{QJsonObject{{"profileId", "30"}, {"displayName", "C"}}, 7,
                                                QJsonObject{{"displayName", "no id"}},
                                                QJsonObject{{"profileId", 10}, {"distance", 5}},
                                                QJsonValue::Null, QJsonObject{{"profileId", "20"}}}}}));
    const auto promise = fetch(nullptr, false, false, 0);
    ASSERT_TRUE(promise.isFulfilled());
    const NearbyUsersWithExpirationDate page = *promise.value();
    std::vector<QString> ids;
    for (const auto& user : page.nearbyUsers()) ids.push_back(user->profileID());
    EXPECT_EQ(ids, (std::vector<QString>{"30", "10", "20"}));
    EXPECT_EQ(promise.value()->nearbyUsers()[0]->displayName(), "C");
    EXPECT_EQ(promise.value()->nearbyUsers()[1]->distance(), 5.0);
}

TEST_F(NearbyUserServiceTest, AnswersOutsideTheFormAndFailuresOfTheWebClient) {
    struct Case {
        const char* name;
        ScriptedResponse response;
        std::optional<qint64> code;  // nothing: a page without users
        bool connected = true;
    };
    // A missing profiles member yields an empty page. A null or object profiles member, a
    // top-level array and an empty body all give DataNotReadable. A 503 gives ServerError, and a
    // dropped connection while reachability reports NotReachable gives NoInternetConnection.
    const Case cases[] = {
        {"no profiles member", ScriptedResponse::json(200, R"({"ttl": 1000})"), std::nullopt},
        {"profiles null", ScriptedResponse::json(200, R"({"profiles": null})"),
         TovrinServiceErrorDataNotReadable},
        {"profiles an object", ScriptedResponse::json(200, R"({"profiles": {}})"),
         TovrinServiceErrorDataNotReadable},
        {"an array answer", ScriptedResponse::json(200, R"([])"), TovrinServiceErrorDataNotReadable},
        {"an empty body", ScriptedResponse::empty(200), TovrinServiceErrorDataNotReadable},
        {"a server error", ScriptedResponse::json(503, "{}"), TovrinServiceErrorServerError},
        {"no connection", ScriptedResponse::drop(), TovrinServiceErrorNoInternetConnection, false},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A server error counts against the service; each case starts with a clean record.
        world.injector.get<TovrinWebAPIThrottler>()->removeThrottleActionStateForKey(
            std::type_index(typeid(NearbyUserService)));
        // Set for every case, so the no-connection error is expected only where the drop comes
        // with NotReachable.
        world.reachability->setStatus(testCase.connected ? net::NetworkStatus::ReachableViaWiFi
                                                         : net::NetworkStatus::NotReachable);
        world.route("GET " + pathAt(berlin), testCase.response);
        const auto promise = fetch(nullptr, false, false, 0);
        if (testCase.code) {
            ASSERT_TRUE(promise.isRejected());
            EXPECT_EQ(*promise.error(), tovrinServiceError(*testCase.code));
        } else {
            ASSERT_TRUE(promise.isFulfilled());
            EXPECT_TRUE(promise.value()->nearbyUsers().empty());
        }
    }
}

TEST_F(NearbyUserServiceTest, AThrottledOrSignedOutCallSendsNothing) {
    world.route("GET " + pathAt(berlin), answer({{"profiles", QJsonArray()}}));
    auto throttled = makeService(std::make_shared<RefusingThrottler>())
                         ->usersNearLocation(fixAt(berlin), nullptr, false, false, 0);
    ASSERT_TRUE(test::waitFor(throttled));
    EXPECT_EQ(*throttled.error(), tovrinServiceError(TovrinServiceErrorThrottled));

    // Once the session is logged out, the call fails with SessionRenewalFailed. Together with the
    // throttled call, it must leave no recorded request on the path.
    UserSession::sharedSession()->logout();
    auto signedOut = makeService()->usersNearLocation(fixAt(berlin), nullptr, false, false, 0);
    ASSERT_TRUE(test::waitFor(signedOut));
    EXPECT_EQ(*signedOut.error(), tovrinServiceError(TovrinServiceErrorSessionRenewalFailed));
    EXPECT_TRUE(world.requestsTo("GET " + pathAt(berlin)).isEmpty());
}

// The fetcher over the real locator and this machine's location manager.
class CascadeDataFetcherTest : public NearbyUserServiceTest {
protected:
    // The location manager reads an authorization value and a fixed Berlin position from bundle
    // info, keeps its defaults in the world's home directory, and gets a scripted prompter. The
    // locator gets its own notification centre and fake timers. The fetcher joins the service,
    // that locator and the world's profile service.
    std::shared_ptr<CascadeDataFetcher> fetcherWithPermission(int authorization) {
        const QVariantMap info{{SystemLocationManager::AuthorizationInfoKey, authorization},
                               {SystemLocationManager::FixedLocationInfoKey,
                                QVariantMap{{"latitude", berlin.latitude}, {"longitude", berlin.longitude}}}};
        auto manager = std::make_shared<SystemLocationManager>(
            std::make_shared<UserDefaults>(world.home.path() + "/location.ini"),
            std::make_shared<Bundle>(info), std::make_shared<test::ScriptedLocationPrompter>(),
            [](QObject*) { return nullptr; });
        locator = std::make_shared<UserLocator>(manager, std::make_shared<NotificationCenter>(),
                                                std::make_shared<test::FakeTimerFactory>());
        return std::make_shared<CascadeDataFetcher>(makeService(), locator,
                                                    world.injector.get<ProfileService>());
    }

    std::shared_ptr<UserLocator> locator;
};

TEST_F(CascadeDataFetcherTest, APageIsAskedForAtThePhonesPosition) {
    world.route("GET " + pathAt(berlin),
                answer({{"ttl", 30000}, {"profiles", QJsonArray{QJsonObject{{"profileId", "42"}}}}}));
    auto filter = std::make_shared<const Filter>(
        filterWith(ToggleFilterOption(false), MinMaxFilterOption(true, 21, {})));
    // Page 1 is sent as "2", with online on and the age minimum 21. The request lands on the
    // Berlin geohash path, which shows the position came from the fixed location.
    auto promise =
        fetcherWithPermission(4)->fetchNearbyUserDataForCurrentUserWithProfileID("7", filter, true, false, 1);
    ASSERT_TRUE(test::waitFor(promise));
    ASSERT_TRUE(promise.isFulfilled());
    ASSERT_EQ(promise.value()->nearbyUsers().size(), 1u);
    EXPECT_EQ(promise.value()->nearbyUsers()[0]->profileID(), "42");
    const auto sent = world.requestsTo("GET " + pathAt(berlin));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].queryItems(), (Items{{"online", "true"}, {"ageMinimum", "21"}, {"pageNumber", "2"}}));
}

TEST_F(CascadeDataFetcherTest, ADeniedPositionRejectsWithTheLocatorsErrorAndSendsNothing) {
    // With authorization 2, the locator's PermissionDenied error passes through unchanged.
    auto promise = fetcherWithPermission(2)->fetchNearbyUserDataForCurrentUserWithProfileID("7", nullptr,
                                                                                            false, false, 0);
    ASSERT_TRUE(test::waitFor(promise));
    ASSERT_TRUE(promise.isRejected());
    EXPECT_EQ(*promise.error(), Error(UserLocatorErrorDomain, UserLocatorErrorPermissionDenied));
    // Queued main-queue work is drained before checking, so a request started late would still be
    // recorded.
    test::drainMainQueue();
    EXPECT_TRUE(world.requestsTo("GET " + pathAt(berlin)).isEmpty());
}

TEST_F(CascadeDataFetcherTest, TheOwnRecordIsTheFullProfilesUserAndFailuresPassOn) {
    auto fetcher = fetcherWithPermission(4);
    // The own record is the first profile of the full-profile answer for id "7". An empty profiles
    // array for another id rejects with ProfileNotFound.
    world.route("GET /v3/profiles/7",
                answer({{"profiles", QJsonArray{QJsonObject{{"profileId", "7"}, {"displayName", "Me"}}}}}));
    auto own = fetcher->fetchNearbyUserWithProfileID("7");
    ASSERT_TRUE(test::waitFor(own));
    ASSERT_TRUE(own.isFulfilled());
    EXPECT_EQ((*own.value())->displayName(), "Me");

    world.route("GET /v3/profiles/8", answer({{"profiles", QJsonArray()}}));
    auto missing = fetcher->fetchNearbyUserWithProfileID("8");
    ASSERT_TRUE(test::waitFor(missing));
    EXPECT_EQ(*missing.error(), tovrinServiceError(TovrinServiceErrorProfileNotFound));
}

}  // namespace
}  // namespace tovrin
