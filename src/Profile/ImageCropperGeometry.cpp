/*
 * Works out the cropper frame from the wanted rectangle by clamping each axis separately inside
 * the container, serving position or size first, whichever has the higher priority. A touch starts
 * a resize on the handle area, a move inside the frame, or nothing elsewhere. moveTouch adds each
 * finger step to the wanted rectangle and sets the priorities, and endTouch replaces the wanted
 * rectangle with the frame shown. cropRectInPixels maps a frame from display points to image
 * pixels.
 */
#include "Profile/ImageCropperGeometry.h"

#include <algorithm>
#include <cmath>

namespace tovrin {

namespace {

// A required minimum wins over a required maximum only where the photo is smaller than it.
double clamp(double value, double low, double high) {
    // When low exceeds high, the result is low: clamp(10, 66, 40) gives 66, so the minimum wins in
    // a photo narrower than it.
    return std::max(low, std::min(value, high));
}

// One axis: the wanted origin and length inside [0, extent], the higher priority served first.
std::pair<double, double> solveAxis(double origin, double length, double extent, bool positionFirst) {
    const double minimum = ImageCropperGeometry::MinimumSide;
    if (positionFirst) {
        // Position first: with extent 300, origin 280 and length 100, x = clamp(280, 0, 234) = 234
        // and w = clamp(100, 66, 66) = 66, so the corner stays put as far as it can and the size
        // gives way.
        const double x = clamp(origin, 0, std::max(0.0, extent - minimum));
        return {x, clamp(length, minimum, std::max(minimum, extent - x))};
    }
    // Size first, same numbers: w = clamp(100, 66, 300) = 100 and x = clamp(280, 0, 200) = 200, so
    // the size is kept and the frame stops at the edge.
    const double w = clamp(length, minimum, std::max(minimum, extent));
    return {clamp(origin, 0, std::max(0.0, extent - w)), w};
}

}  // namespace

void ImageCropperGeometry::setInitialWantedFrame(const QSizeF& screenSize) {
    if (hasWantedFrame_) return;
    hasWantedFrame_ = true;
    wanted_ = QRectF(QPointF(0, 0), screenSize);
    positionPriority_ = LowPriority;
    sizePriority_ = HighPriority;
}

QRectF ImageCropperGeometry::frame() const {
    // Before any wanted frame, the frame covers the whole container.
    if (!hasWantedFrame_) return QRectF(QPointF(0, 0), containerSize_);
    const bool positionFirst = positionPriority_ > sizePriority_;
    const auto [x, w] = solveAxis(wanted_.x(), wanted_.width(), containerSize_.width(), positionFirst);
    const auto [y, h] = solveAxis(wanted_.y(), wanted_.height(), containerSize_.height(), positionFirst);
    return QRectF(x, y, w, h);
}

QRectF ImageCropperGeometry::handleTouchArea() const {
    const QRectF shown = frame();
    // The area runs HandleSide on each side of the frame's bottom-right corner, so half of it lies
    // outside the frame.
    return QRectF(shown.right() - HandleSide, shown.bottom() - HandleSide, 2 * HandleSide, 2 * HandleSide);
}

ImageCropperGeometry::DragMode ImageCropperGeometry::beginTouch(const QPointF& point) {
    const QRectF area = handleTouchArea();
    const QRectF shown = frame();
    // The handle is tested before the frame, so the corner part inside the frame counts as a
    // resize; both tests are half-open, so the right and bottom edges themselves are outside.
    if (point.x() >= area.left() && point.x() < area.right() && point.y() >= area.top() &&
        point.y() < area.bottom())
        dragMode_ = DragMode::Resize;
    else if (point.x() >= shown.left() && point.x() < shown.right() && point.y() >= shown.top() &&
             point.y() < shown.bottom())
        dragMode_ = DragMode::Move;
    else
        dragMode_ = DragMode::None;
    return dragMode_;
}

void ImageCropperGeometry::moveTouch(const QPointF& delta) {
    switch (dragMode_) {
        case DragMode::Resize:
            positionPriority_ = HighPriority;
            sizePriority_ = LowPriority;
            wanted_.setWidth(wanted_.width() + delta.x());
            wanted_.setHeight(wanted_.height() + delta.y());
            break;
        case DragMode::Move:
            positionPriority_ = LowPriority;
            sizePriority_ = HighPriority;
            wanted_.translate(delta);
            break;
        case DragMode::None:
            break;
    }
}

void ImageCropperGeometry::endTouch() {
    if (!hasWantedFrame_) return;
    // Any overshoot gathered during the drag is dropped here; without this, the next drag would
    // first have to undo it.
    wanted_ = frame();
}

QRect ImageCropperGeometry::cropRectInPixels(const QRectF& frame, double displayedWidth,
                                             const QSize& imagePixels) {
    if (displayedWidth <= 0 || imagePixels.isEmpty()) return {};
    // Example: a photo 1200 pixels wide shown 300 points wide gives scale 4; a frame at x 10.1
    // with width 66 becomes left lround(40.4) = 40 and right lround(304.4) = 304.
    const double scale = imagePixels.width() / displayedWidth;
    const QRectF scaled(frame.x() * scale, frame.y() * scale, frame.width() * scale, frame.height() * scale);
    const int left = int(std::lround(scaled.left()));
    const int top = int(std::lround(scaled.top()));
    const int right = int(std::lround(scaled.right()));
    const int bottom = int(std::lround(scaled.bottom()));
    // QRect's second corner is inclusive, hence the minus one (right 304 gives pixel 303, width
    // 264); the intersection trims whatever rounding pushed past the image.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1))
        .intersected(QRect(QPoint(0, 0), imagePixels));
}

}  // namespace tovrin
