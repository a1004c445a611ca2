/*
 * Converts between latitude and longitude and Web Mercator pixels and tiles. worldPoint and
 * coordinate are inverses over a square world whose side doubles with each zoom step, and tile
 * floors a world point to a tile index.
 */
#include "platform/system/WebMercator.h"

#include <QtMath>
#include <algorithm>
#include <cmath>

namespace tovrin::WebMercator {

namespace {

// At zoom 0 the world is one 256-pixel tile; at zoom 2 it is 1024 pixels across.
double worldSize(double zoom) {
    return tileSize * std::exp2(zoom);
}

}  // namespace

QPointF worldPoint(const Coordinate& coordinate, double zoom) {
    const double size = worldSize(zoom);
    // Clamping keeps tan and log finite near the poles; at the maximum latitude the log term is π,
    // so y comes to 0.
    const double latitude =
        qDegreesToRadians(std::clamp(coordinate.latitude, -maximumLatitude, maximumLatitude));
    const double x = (coordinate.longitude + 180.0) / 360.0 * size;
    const double y = (1.0 - std::log(std::tan(latitude) + 1.0 / std::cos(latitude)) / M_PI) / 2.0 * size;
    return {x, y};
}

Coordinate coordinate(const QPointF& point, double zoom) {
    const double size = worldSize(zoom);
    const double longitude = point.x() / size * 360.0 - 180.0;
    const double n = M_PI * (1.0 - 2.0 * point.y() / size);
    const double latitude = qRadiansToDegrees(std::atan(std::sinh(n)));
    return {latitude, longitude};
}

QPoint tile(const Coordinate& coordinate, int zoom) {
    const QPointF point = worldPoint(coordinate, zoom);
    const int last = tileCount(zoom) - 1;
    // The clamps keep a point on the far edge, where x or y equals the world size, in the last
    // tile.
    return {std::clamp(int(std::floor(point.x() / tileSize)), 0, last),
            std::clamp(int(std::floor(point.y() / tileSize)), 0, last)};
}

int tileCount(int zoom) {
    // Clamping bounds the shift: a zoom of 31 or more gives 2^30 tiles, and a negative zoom gives
    // one.
    return 1 << std::clamp(zoom, 0, 30);
}

}  // namespace tovrin::WebMercator
