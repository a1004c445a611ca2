/*
 * Checks the Web Mercator helpers against fixed expectations: one test maps latitude and longitude
 * to tile column and row at integer zooms, and the other sends coordinates to world points and
 * back at whole and fractional zooms, requiring the round trip to agree to 1e-9 degrees.
 */
#include "platform/system/WebMercator.h"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

TEST(WebMercator, TileNumbersMatchKnownValues) {
    // Each row is a coordinate (latitude, longitude in degrees), a zoom and the expected tile. At
    // zoom 1 the origin falls on the corner of four tiles and is expected in tile (1, 1). At zoom
    // 3 there are 2^3 = 8 tiles a side, so the poles and the date line are expected in column or
    // row 0 or 7.
    const struct {
        Coordinate coordinate;
        int zoom;
        QPoint tile;
    } cases[] = {
        {{0, 0}, 0, {0, 0}},
        {{0, 0}, 1, {1, 1}},
        {{52.5200, 13.4050}, 10, {550, 335}},
        {{52.5200, 13.4050}, 16, {35208, 21492}},
        {{51.5074, -0.1278}, 12, {2046, 1362}},
        {{-33.8688, 151.2093}, 8, {235, 153}},
        // The poles and the date line stay on the map.
        {{90, 180}, 3, {7, 0}},
        {{-90, -180}, 3, {0, 7}},
    };
    for (const auto& row : cases) {
        // The streamed text names the failing row, since the loop itself gives gtest no case name.
        EXPECT_EQ(WebMercator::tile(row.coordinate, row.zoom), row.tile)
            << row.coordinate.latitude << ", " << row.coordinate.longitude << " at " << row.zoom;
    }
}

TEST(WebMercator, PointsAndCoordinatesRoundTrip) {
    for (const Coordinate& coordinate : {Coordinate{52.52, 13.405}, Coordinate{-33.8688, 151.2093},
                                         Coordinate{0, -179.5}, Coordinate{84.9, 0.001}}) {
        // Zoom 3.5 is included because world points are taken at fractional zooms too. Latitude
        // 84.9 stays inside the roughly ±85.05 degrees that Web Mercator covers, so the round trip
        // can be exact.
        for (double zoom : {0.0, 3.5, 12.0, 18.0}) {
            const Coordinate back = WebMercator::coordinate(WebMercator::worldPoint(coordinate, zoom), zoom);
            EXPECT_NEAR(back.latitude, coordinate.latitude, 1e-9);
            EXPECT_NEAR(back.longitude, coordinate.longitude, 1e-9);
        }
    }
}

}  // namespace
}  // namespace tovrin
