#pragma once

#include <QImage>

namespace tovrin::imaging {

// A Gaussian-like blur (three box passes each way) with the radius in the image's pixels; the
// result has the image's size and scale, premultiplied ARGB. Radius 0 gives a copy.
QImage blurredImage(const QImage& image, int radius);

}  // namespace tovrin::imaging
