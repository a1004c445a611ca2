/*
 * Blurs images and checks that the output keeps its size and device pixel ratio, that a single
 * white pixel spreads symmetrically without reaching the far corner, that a flat colour stays
 * unchanged, and that radius zero keeps the dot white.
 */
#include "platform/imaging/ImageBlur.h"

#include <gtest/gtest.h>

namespace tovrin::imaging {
namespace {

TEST(ImageBlur, ABrightDotSpreadsEvenlyAndAUniformImageStaysAsItIs) {
    QImage dot(41, 41, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::black);
    dot.setPixelColor(20, 20, Qt::white);
    dot.setDevicePixelRatio(2);
    const QImage blurred = blurredImage(dot, 9);
    EXPECT_EQ(blurred.size(), dot.size());
    EXPECT_EQ(blurred.devicePixelRatio(), 2);
    const int centre = blurred.pixelColor(20, 20).red();
    EXPECT_GT(centre, 0);
    EXPECT_LT(centre, 255);
    // Each offset is compared with its mirror across the diagonal, (3,0) against (0,3), so
    // horizontal and vertical spreading must match exactly.
    for (const QPoint offset : {QPoint(3, 0), QPoint(0, 3), QPoint(-3, 0), QPoint(0, -3)}) {
        const int near = blurred.pixelColor(QPoint(20, 20) + offset).red();
        EXPECT_GT(near, 0) << offset.x() << "," << offset.y();
        EXPECT_LE(near, centre);
        EXPECT_EQ(near, blurred.pixelColor(QPoint(20, 20) + QPoint(offset.y(), offset.x())).red());
    }
    // The corner lies 20 pixels from the dot on both axes and must stay black.
    EXPECT_EQ(blurred.pixelColor(0, 0).red(), 0);

    QImage uniform(17, 9, QImage::Format_RGB32);
    uniform.fill(QColor(10, 120, 230));
    const QImage same = blurredImage(uniform, 12);
    // The corners are checked too, so the handling at the edges must not pull any other colour in.
    for (const QPoint at : {QPoint(0, 0), QPoint(16, 8), QPoint(8, 4)})
        EXPECT_EQ(same.pixelColor(at), QColor(10, 120, 230));
    EXPECT_EQ(blurredImage(dot, 0).pixelColor(20, 20), QColor(Qt::white));
}

}  // namespace
}  // namespace tovrin::imaging
