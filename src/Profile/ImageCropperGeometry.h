#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>

namespace tovrin {

// Where the photo cropper's frame stands, without any view: the photo's displayed area holds it,
// it is never smaller than 66 × 66 points, and four wanted values (left, top, width, height) carry
// what the finger asks for. Resizing gives the position the higher priority, so the top-left corner
// holds while the size stops at an edge or the minimum; moving gives the size the higher priority,
// so the frame stops at an edge with its size kept. Within one drag the wanted values add up the
// finger's whole movement, overshoot included; the touch's end drops it (the wanted values become the
// frame shown).
class ImageCropperGeometry {
public:
    static constexpr double MinimumSide = 66;
    static constexpr double HandleSide = 22;
    static constexpr float LowPriority = 250;
    static constexpr float HighPriority = 750;

    enum class DragMode { Resize = 0, Move = 1, None = 2 };

    // The displayed photo's size, in points.
    const QSizeF& containerSize() const { return containerSize_; }
    void setContainerSize(const QSizeF& size) { containerSize_ = size; }

    // The first wanted frame: the top-left corner of the photo at low priority, the screen's size
    // at high priority, so the frame covers as much of the photo as the screen allows.
    void setInitialWantedFrame(const QSizeF& screenSize);
    bool hasWantedFrame() const { return hasWantedFrame_; }
    const QRectF& wantedFrame() const { return wanted_; }
    float positionPriority() const { return positionPriority_; }
    float sizePriority() const { return sizePriority_; }

    // The frame the wanted values give inside the photo.
    QRectF frame() const;

    // The handle's touch area reaches one handle size beyond the frame's bottom-right corner.
    QRectF handleTouchArea() const;
    DragMode beginTouch(const QPointF& pointInContainer);
    DragMode dragMode() const { return dragMode_; }
    // One step of the finger, in container points.
    void moveTouch(const QPointF& delta);
    // Settles the wanted values on the frame as shown.
    void endTouch();

    // The frame in the pixels of an upright photo shown `displayedWidth` points wide, rounded to whole
    // pixels and kept inside the photo.
    static QRect cropRectInPixels(const QRectF& frame, double displayedWidth, const QSize& imagePixels);

private:
    QSizeF containerSize_;
    QRectF wanted_;
    bool hasWantedFrame_ = false;
    float positionPriority_ = LowPriority;
    float sizePriority_ = HighPriority;
    DragMode dragMode_ = DragMode::None;
};

}  // namespace tovrin
