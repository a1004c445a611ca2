#pragma once

namespace tovrin {

// The square tiles of a grid row: n tiles a gap apart fill the width, each side rounded down to
// whole device pixels of the screen's scale; the width the rounding loses goes to the right inset.
struct CascadeTileLayout {
    double side = 0;
    double rightInset = 0;

    static CascadeTileLayout forWidth(double width, int itemsPerRow, double spacing, double scale);
};

}  // namespace tovrin
