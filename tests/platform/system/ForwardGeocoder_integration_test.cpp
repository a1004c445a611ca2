/*
 * Integration tests for ForwardGeocoder against a loopback server mounted at "/geo". Text that
 * reads as "latitude, longitude" resolves locally without any request. Any other text becomes a
 * search request whose JSON list of places is turned into Placemarks in order, skipping entries
 * whose coordinates cannot be read. Failures arrive as the geocoder's own error codes. The geocode
 * helper reduces the returned promise to either the places or the error code.
 */
#include "platform/system/ForwardGeocoder.h"

#include <gtest/gtest.h>

#include <QUrlQuery>
#include <variant>

#include "fixtures/http/LoopbackHTTPServer.h"
#include "fixtures/net/FakeReachability.h"
#include "platform/net/URLSession.h"
#include "support/TestSupport.h"

namespace tovrin {
namespace {

class ForwardGeocoderTest : public testing::Test {
protected:
    test::LoopbackHTTPServer server;
    ForwardGeocoder geocoder{std::make_shared<net::URLSession>(net::URLSessionConfiguration{},
                                                               std::make_shared<test::FakeReachability>()),
                             server.url("/geo")};

    // The places, or the error code.
    std::variant<std::vector<Placemark>, int> geocode(const QString& text) {
        std::optional<std::variant<std::vector<Placemark>, int>> outcome;
        geocoder.geocodeAddressString(text)
            .then([&](const std::vector<Placemark>& places) { outcome = places; })
            .catchError([&](const Error& error) { outcome = int(error.code()); });
        EXPECT_TRUE(test::runUntil([&] { return outcome.has_value(); }));
        // -1 signals that neither then nor catchError ran before runUntil gave up.
        return outcome.value_or(-1);
    }
};

TEST_F(ForwardGeocoderTest, TypedCoordinatesResolveWithoutARequest) {
    // A comma is required, because space alone does not separate the numbers. Surrounding
    // whitespace is trimmed and a leading "+" is accepted. A latitude beyond 90 or a longitude
    // beyond 180 is rejected.
    const struct {
        const char* text;
        std::optional<Coordinate> coordinate;
    } cases[] = {
        {"52.52, 13.405", Coordinate{52.52, 13.405}},
        {"  -33.8688,151.2093 ", Coordinate{-33.8688, 151.2093}},
        {"+1,-2", Coordinate{1, -2}},
        {"91, 0", std::nullopt},
        {"0, 181", std::nullopt},
        {"52.52 13.405", std::nullopt},
        {"Central Square", std::nullopt},
    };
    for (const auto& row : cases)
        EXPECT_EQ(ForwardGeocoder::typedCoordinate(row.text), row.coordinate) << row.text;
    const auto result = geocode("52.52, 13.405");
    ASSERT_TRUE(std::holds_alternative<std::vector<Placemark>>(result));
    EXPECT_EQ(std::get<0>(result).front().coordinate, (Coordinate{52.52, 13.405}));
    // The typed coordinate becomes the first placemark, and the server never sees a request.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ForwardGeocoderTest, OtherTextAsksTheSearchServiceAndTakesItsPlacesInOrder) {
    // Coordinates may come as strings or as numbers. The entry with "bad" as its latitude is
    // dropped without failing the answer, and the remaining entries keep their order.
    server.enqueue(test::ScriptedResponse::json(
        200, R"([{"lat": "52.5163", "lon": "13.3777", "display_name": "North Gate"},
                 {"lat": "bad", "lon": "1"}, {"lat": 48.1, "lon": 11.5, "display_name": "South"}])"));
    const auto result = geocode("North Gate & co");
    ASSERT_TRUE(std::holds_alternative<std::vector<Placemark>>(result));
    const auto& places = std::get<0>(result);
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0].name, "North Gate");
    EXPECT_EQ(places[0].coordinate, (Coordinate{52.5163, 13.3777}));
    EXPECT_EQ(places[1].coordinate, (Coordinate{48.1, 11.5}));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].path, "/geo/search");
    const QUrlQuery query(server.requests()[0].query);
    // The "&" in the text arrives intact inside "q", so the query value is encoded rather than
    // split.
    EXPECT_EQ(query.queryItemValue("q", QUrl::FullyDecoded), "North Gate & co");
    EXPECT_EQ(query.queryItemValue("format"), "json");
}

TEST_F(ForwardGeocoderTest, FailuresAreErrorsOfTheGeocoder) {
    const struct {
        const char* name;
        test::ScriptedResponse answer;
        int code;
    } cases[] = {
        {"empty list", test::ScriptedResponse::json(200, "[]"), GeocoderErrorNoResult},
        {"server error", test::ScriptedResponse::json(500, "[]"), GeocoderErrorNetwork},
        {"not a list", test::ScriptedResponse::json(200, "{}"), GeocoderErrorNetwork},
    };
    for (const auto& row : cases) {
        server.enqueue(row.answer);
        const auto result = geocode("Nowhere");
        ASSERT_TRUE(std::holds_alternative<int>(result)) << row.name;
        EXPECT_EQ(std::get<int>(result), row.code) << row.name;
    }
    // A null session and an empty URL still produce a rejected promise, with
    // GeocoderErrorNoService passed to catchError.
    ForwardGeocoder unconfigured(nullptr, QUrl());
    std::optional<int> code;
    unconfigured.geocodeAddressString("Nowhere").catchError(
        [&](const Error& error) { code = int(error.code()); });
    ASSERT_TRUE(test::runUntil([&] { return code.has_value(); }));
    EXPECT_EQ(*code, GeocoderErrorNoService);
}

}  // namespace
}  // namespace tovrin
