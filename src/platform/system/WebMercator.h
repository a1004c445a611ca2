#pragma once

#include <QPoint>
#include <QPointF>

#include "platform/foundation/Coordinate.h"

namespace tovrin {

// The Web Mercator projection of XYZ map tiles: at zoom z the world is 2^z × 2^z tiles of 256
// pixels, x growing eastwards from 180° W, y southwards from about 85.05° N.
namespace WebMercator {

inline constexpr double tileSize = 256;
inline constexpr double maximumLatitude = 85.0511287798066;

// The point at that zoom, in pixels of the whole world (fractional zooms allowed).
QPointF worldPoint(const Coordinate& coordinate, double zoom);
Coordinate coordinate(const QPointF& worldPoint, double zoom);
// The tile holding the coordinate at an integer zoom.
QPoint tile(const Coordinate& coordinate, int zoom);
// Tiles across the world at an integer zoom.
int tileCount(int zoom);

}  // namespace WebMercator

}  // namespace tovrin
