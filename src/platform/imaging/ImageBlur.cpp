#include "platform/imaging/ImageBlur.h"

#include <algorithm>
#include <vector>

namespace tovrin::imaging {

namespace {

// One box pass along rows (horizontal) or columns, each of the four channels, edges clamped.
void boxPass(QImage& image, int radius, bool horizontal) {
    const int width = image.width();
    const int height = image.height();
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    const int window = 2 * radius + 1;
    // The pixels by address: `scanLine` checks for a shared copy at every call.
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    std::vector<QRgb> line(static_cast<size_t>(length));
    for (int l = 0; l < lines; ++l) {
        const auto pixel = [&](int i) -> QRgb& {
            return horizontal ? reinterpret_cast<QRgb*>(bits + l * stride)[i]
                              : reinterpret_cast<QRgb*>(bits + i * stride)[l];
        };
        for (int i = 0; i < length; ++i) line[size_t(i)] = pixel(i);
        const auto at = [&](int i) { return line[size_t(std::clamp(i, 0, length - 1))]; };
        int sums[4] = {0, 0, 0, 0};
        for (int i = -radius; i <= radius; ++i) {
            const QRgb value = at(i);
            sums[0] += qAlpha(value), sums[1] += qRed(value), sums[2] += qGreen(value),
                sums[3] += qBlue(value);
        }
        for (int i = 0; i < length; ++i) {
            pixel(i) = qRgba(sums[1] / window, sums[2] / window, sums[3] / window, sums[0] / window);
            const QRgb leaving = at(i - radius);
            const QRgb entering = at(i + radius + 1);
            sums[0] += qAlpha(entering) - qAlpha(leaving);
            sums[1] += qRed(entering) - qRed(leaving);
            sums[2] += qGreen(entering) - qGreen(leaving);
            sums[3] += qBlue(entering) - qBlue(leaving);
        }
    }
}

}  // namespace

QImage blurredImage(const QImage& image, int radius) {
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (radius <= 0 || result.isNull()) return result;
    // Three passes of a third of the radius come close to a Gaussian.
    const int box = std::max(1, radius / 3);
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(result, box, true);
        boxPass(result, box, false);
    }
    return result;
}

}  // namespace tovrin::imaging
