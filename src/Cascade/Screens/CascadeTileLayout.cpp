#include "Cascade/Screens/CascadeTileLayout.h"

#include <algorithm>
#include <cmath>

namespace tovrin {

CascadeTileLayout CascadeTileLayout::forWidth(double width, int itemsPerRow, double spacing, double scale) {
    const int n = std::max(1, itemsPerRow);
    const double s = scale > 0 ? scale : 1;
    const double exact = std::max(0.0, (width - (n - 1) * spacing) / n);
    // A small tolerance keeps an exact pixel count from losing a pixel to floating point.
    const double side = std::floor(exact * s + 1e-9) / s;
    return CascadeTileLayout{side, (exact - side) * n};
}

}  // namespace tovrin
