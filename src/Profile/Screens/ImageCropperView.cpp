/*
 * Draws the crop frame: a border stroked twice and, fixed in its bottom-right corner, a red
 * triangular handle. The handle takes touches beyond its own square, passes drags to its callback
 * and reports the frame's size to accessibility.
 */
#include "Profile/Screens/ImageCropperView.h"

#include <QPainter>
#include <QPainterPath>

namespace tovrin {

ImageCropperHandleView::ImageCropperHandleView(QWidget* parent) : ui::View(parent) {
    setBackgroundColor(Qt::transparent);
}

bool ImageCropperHandleView::pointInside(const QPointF& point) const {
    if (ui::View::pointInside(point)) return true;
    // Accepts points up to twice the handle's width and height from its origin, so the small
    // corner triangle is easier to grab, even past the frame's edge.
    return point.x() >= 0 && point.x() < 2 * width() && point.y() >= 0 && point.y() < 2 * height();
}

QString ImageCropperHandleView::accessibilityValue() const {
    const QWidget* frame = parentWidget();
    // For example, a 300 by 200 parent reads "300 × 200"; a handle without a parent reads empty.
    return frame ? QStringLiteral("%1 × %2").arg(frame->width()).arg(frame->height()) : QString();
}

void ImageCropperHandleView::drag(double by) {
    if (dragged_) dragged_(by);
    // Announced after the callback, so the value read is the size the callback left.
    accessibilityValueDidChange();
}

void ImageCropperHandleView::drawRect(QPainter& painter, const QRectF&) {
    QPainterPath triangle;
    // Fills the lower-right half of the handle's square, with the right angle at the frame's
    // corner.
    triangle.moveTo(Side, 0);
    triangle.lineTo(Side, Side);
    triangle.lineTo(0, Side);
    triangle.closeSubpath();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(triangle, QColor(255, 59, 48));
}

ImageCropperView::ImageCropperView(QWidget* parent) : ui::View(parent) {
    setBackgroundColor(Qt::transparent);
    handleBR_ = new ImageCropperHandleView();
    addSubview(handleBR_);
}

void ImageCropperView::layoutSubviews() {
    const double side = ImageCropperHandleView::Side;
    // Set again on each layout, so the handle follows the corner of a resized frame.
    handleBR_->setFrame(QRectF(bounds().width() - side, bounds().height() - side, side, side));
}

// A white border with a dark edge, visible over light and dark photos alike.
void ImageCropperView::drawRect(QPainter& painter, const QRectF&) {
    const QRectF edge = QRectF(bounds().size().width() > 0 ? QRectF(QPointF(), bounds().size()) : QRectF());
    // The wide dark stroke goes first so the white one lies on its centre; the 1.5 inset keeps the
    // 3-point stroke within the bounds.
    painter.setPen(QPen(QColor(0, 0, 0, 120), 3));
    painter.drawRect(edge.adjusted(1.5, 1.5, -1.5, -1.5));
    painter.setPen(QPen(Qt::white, 1.5));
    painter.drawRect(edge.adjusted(1.5, 1.5, -1.5, -1.5));
}

}  // namespace tovrin
