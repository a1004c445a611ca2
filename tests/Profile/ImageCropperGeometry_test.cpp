/*
 * Tests the crop frame's geometry without any view. The container size and the initial wanted
 * frame settle a frame over the whole photo, and touches then move or resize it. A drag is
 * beginTouch, which reports whether the touch hit the resize handle, the frame or neither, then
 * moveTouch steps, each adding its offset to the drag so far, then endTouch. The helpers reach a
 * given frame through the same drags a user would make, so every test depends on that call order.
 */
#include "Profile/ImageCropperGeometry.h"

#include <gtest/gtest.h>

#include <functional>

namespace tovrin {
namespace {

using Mode = ImageCropperGeometry::DragMode;

// A 320 × 240 photo on a 375 × 667 screen, the frame settled as after the first appearance.
ImageCropperGeometry settled() {
    ImageCropperGeometry geometry;
    // The wanted 375 × 667 is larger than the photo, yet the settled frame is 0, 0, 320, 240, as
    // the first test checks, so the frame stays within the container.
    geometry.setContainerSize(QSizeF(320, 240));
    geometry.setInitialWantedFrame(QSizeF(375, 667));
    geometry.endTouch();
    return geometry;
}

// The frame at (x, y, w, h): the handle dragged to the size, then the frame moved to the place.
ImageCropperGeometry settledAt(const QRectF& frame) {
    ImageCropperGeometry geometry = settled();
    // (319, 239) lies on the bottom-right handle of the full frame. Moving by (w − 320, h − 240)
    // resizes the frame to w × h; for example, (−120, −90) gives 200 × 150.
    geometry.beginTouch(QPointF(319, 239));
    geometry.moveTouch(QPointF(frame.width() - 320, frame.height() - 240));
    geometry.endTouch();
    // (1, 1) is inside the frame but away from the handle, so this drag moves the frame. Because
    // the frame starts at the origin, moving by the wanted top-left puts it there.
    geometry.beginTouch(QPointF(1, 1));
    geometry.moveTouch(frame.topLeft());
    geometry.endTouch();
    return geometry;
}

TEST(ImageCropperGeometryTest, AtFirstTheFrameCoversTheWholePhoto) {
    EXPECT_EQ(settled().frame(), QRectF(0, 0, 320, 240));
}

TEST(ImageCropperGeometryTest, DragsKeepTheFrameInsideAndAboveTheMinimum) {
    struct Case {
        const char* name;
        QRectF start;
        QPointF touch;
        std::vector<QPointF> steps;
        Mode mode;
        QRectF expected;
    };
    // Trace of the first case: (−100, −50) takes 200 × 150 to 100 × 100. The next step would give
    // 0 × 0, so both sides stop at 66 while the top-left corner stays.
    const Case cases[] = {
        {"the handle up and left stops at 66 x 66, the corner kept",
         QRectF(20, 30, 200, 150),
         QPointF(219, 179),
         {QPointF(-100, -50), QPointF(-100, -100)},
         Mode::Resize,
         QRectF(20, 30, 66, 66)},
        {"the handle past the right and bottom edges stops there",
         QRectF(20, 30, 200, 150),
         QPointF(219, 179),
         {QPointF(300, 300)},
         Mode::Resize,
         QRectF(20, 30, 300, 210)},
        {"just outside the corner, within a handle's size, resizes",
         QRectF(20, 30, 200, 150),
         QPointF(235, 195),
         {QPointF(-10, -20)},
         Mode::Resize,
         QRectF(20, 30, 190, 130)},
        {"the frame against the left and top edges keeps its size",
         QRectF(20, 30, 200, 150),
         QPointF(100, 100),
         {QPointF(-500, -500)},
         Mode::Move,
         QRectF(0, 0, 200, 150)},
        {"the frame against the right and bottom edges keeps its size",
         QRectF(20, 30, 200, 150),
         QPointF(100, 100),
         {QPointF(500, 500)},
         Mode::Move,
         QRectF(120, 90, 200, 150)},
        {"elsewhere outside the frame moves nothing",
         QRectF(20, 30, 100, 100),
         QPointF(10, 200),
         {QPointF(50, -50)},
         Mode::None,
         QRectF(20, 30, 100, 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageCropperGeometry geometry = settledAt(c.start);
        ASSERT_EQ(geometry.frame(), c.start);
        EXPECT_EQ(geometry.beginTouch(c.touch), c.mode);
        for (const QPointF& step : c.steps) geometry.moveTouch(step);
        EXPECT_EQ(geometry.frame(), c.expected);
        geometry.endTouch();
        // endTouch leaves the clamped frame as it was shown.
        EXPECT_EQ(geometry.frame(), c.expected);
    }
}

TEST(ImageCropperGeometryTest, OvershootCountsDuringADragAndIsDroppedAtItsEnd) {
    ImageCropperGeometry geometry = settledAt(QRectF(20, 30, 100, 100));
    geometry.beginTouch(QPointF(50, 50));
    geometry.moveTouch(QPointF(-60, 0));
    // Moved 60 to the left from 20, the frame is 40 past the edge and is shown at 0.
    EXPECT_EQ(geometry.frame().left(), 0);
    // Back by 30: still 10 past the edge.
    geometry.moveTouch(QPointF(30, 0));
    EXPECT_EQ(geometry.frame().left(), 0);
    geometry.endTouch();
    // The next drag starts from the frame as shown.
    geometry.beginTouch(QPointF(50, 50));
    geometry.moveTouch(QPointF(30, 0));
    // Starting from the shown 0, a move of 30 gives 30, not 20.
    EXPECT_EQ(geometry.frame().left(), 30);
}

TEST(ImageCropperGeometryTest, TheCropRectangleIsTheFrameInWholePixelsInsideThePhoto) {
    // 1,280 pixels shown 320 points wide: a 100-point frame is 400 pixels.
    EXPECT_EQ(ImageCropperGeometry::cropRectInPixels(QRectF(10, 20, 100, 100), 320, QSize(1280, 960)),
              QRect(40, 80, 400, 400));
    // Edges become whole pixels inside the photo. The left edge 0.3 × 4 = 1.2 becomes 1. The far
    // edge 320.2 × 4 = 1280.8 is cut at the photo's 1280, which leaves 1279 pixels of width, and
    // the height works out the same way to 959.
    EXPECT_EQ(ImageCropperGeometry::cropRectInPixels(QRectF(0.3, 0.3, 319.9, 239.9), 320, QSize(1280, 960)),
              QRect(1, 1, 1279, 959));
    // A frame larger than the photo is clipped to the whole image.
    EXPECT_EQ(ImageCropperGeometry::cropRectInPixels(QRectF(0, 0, 400, 400), 320, QSize(1280, 960)),
              QRect(0, 0, 1280, 960));
    // A shown width of 0 gives an empty rectangle.
    EXPECT_TRUE(ImageCropperGeometry::cropRectInPixels(QRectF(0, 0, 10, 10), 0, QSize(1280, 960)).isEmpty());
}

}  // namespace
}  // namespace tovrin
