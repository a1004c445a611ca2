#include "platform/ui/controls/ImageView.h"

#include <QPainter>
#include <cmath>
#include <deque>

namespace tovrin::ui {

ImageView::ImageView(QWidget* parent) : View(parent) {
    setUserInteractionEnabled(false);
}

ImageView::ImageView(const Image& image, QWidget* parent) : ImageView(parent) {
    setImage(image);
    setFrame(QRectF(QPointF(0, 0), image.size()));
}

void ImageView::setImage(const Image& image) {
    image_ = image;
    invalidateIntrinsicContentSize();
    prepareRendering();
    update();
}

// A view already placed scales its new image now, not in the paint that shows it.
void ImageView::prepareRendering() {
    if (!bounds().isEmpty() && isWorthKeeping(imageRect(), devicePixelRatioF()))
        renderedImage(imageRect(), devicePixelRatioF());
}

void ImageView::setHighlightedImage(const Image& image) {
    highlightedImage_ = image;
    update();
}

void ImageView::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    update();
}

void ImageView::setContentMode(ContentMode mode) {
    contentMode_ = mode;
    update();
}

const Image& ImageView::shownImage() const {
    return highlighted_ && !highlightedImage_.isNull() ? highlightedImage_ : image_;
}

QSizeF ImageView::intrinsicContentSize() const {
    return image_.isNull() ? QSizeF(-1, -1) : image_.size();
}

QRectF ImageView::imageRect() const {
    const QRectF area = bounds();
    const QSizeF size = shownImage().size();
    if (size.isEmpty()) return area;
    auto placed = [&](const QSizeF& drawn, Qt::Alignment alignment) {
        double x = area.left() + (area.width() - drawn.width()) / 2;
        double y = area.top() + (area.height() - drawn.height()) / 2;
        if (alignment & Qt::AlignLeft) x = area.left();
        if (alignment & Qt::AlignRight) x = area.right() - drawn.width();
        if (alignment & Qt::AlignTop) y = area.top();
        if (alignment & Qt::AlignBottom) y = area.bottom() - drawn.height();
        return QRectF(QPointF(x, y), drawn);
    };
    switch (contentMode_) {
        case ContentMode::ScaleToFill:
            return area;
        case ContentMode::ScaleAspectFit:
            return placed(size.scaled(area.size(), Qt::KeepAspectRatio), Qt::AlignCenter);
        case ContentMode::ScaleAspectFill:
            return placed(size.scaled(area.size(), Qt::KeepAspectRatioByExpanding), Qt::AlignCenter);
        case ContentMode::Center:
            return placed(size, Qt::AlignCenter);
        case ContentMode::Top:
            return placed(size, Qt::AlignTop | Qt::AlignHCenter);
        case ContentMode::Bottom:
            return placed(size, Qt::AlignBottom | Qt::AlignHCenter);
        case ContentMode::Left:
            return placed(size, Qt::AlignLeft | Qt::AlignVCenter);
        case ContentMode::Right:
            return placed(size, Qt::AlignRight | Qt::AlignVCenter);
    }
    return area;
}

std::pair<const QImage&, QPointF> ImageView::renderedImage(const QRectF& target, qreal devicePixelRatio) {
    const QPointF device = target.topLeft() * devicePixelRatio;
    const QPointF wholePixel(std::floor(device.x()), std::floor(device.y()));
    const QRectF placed((device - wholePixel) / devicePixelRatio, target.size());
    const Image& shown = shownImage();
    const QColor tint = tintColor();
    if (!rendered_.matches(shown, placed, devicePixelRatio, tint)) {
        rendered_ = sharedRendering(shown, placed, devicePixelRatio, tint);
    }
    return {rendered_.pixels, wholePixel / devicePixelRatio};
}

bool ImageView::Rendered::matches(const Image& image, const QRectF& at, qreal ratio,
                                  const QColor& tinted) const {
    return source.drawsLike(image) && placed == at && devicePixelRatio == ratio && tint == tinted;
}

// The rows of a list show the same bubble, placeholder or icon at the same size: the first painted
// renders it and the others share that rendering, instead of each filling fresh memory of its own
// in the paint that opens the screen. A few small renderings are kept; paints are on the main thread.
ImageView::Rendered ImageView::sharedRendering(const Image& image, const QRectF& placed,
                                               qreal devicePixelRatio, const QColor& tint) {
    constexpr std::size_t keptRenderings = 8;
    constexpr qint64 largestSharedBytes = qint64(512) * 512 * 4;
    static std::deque<Rendered> recent;
    for (auto it = recent.begin(); it != recent.end(); ++it) {
        if (!it->matches(image, placed, devicePixelRatio, tint)) continue;
        Rendered found = *it;
        recent.erase(it);
        recent.push_front(found);
        return found;
    }
    Rendered made{image, placed, devicePixelRatio, tint, image.rendered(placed, devicePixelRatio, tint)};
    // A photo stays with its own view alone: kept here, it would outlive its screen.
    if (made.pixels.sizeInBytes() > largestSharedBytes || image.image().sizeInBytes() > largestSharedBytes)
        return made;
    recent.push_front(made);
    if (recent.size() > keptRenderings) recent.pop_back();
    return made;
}

void ImageView::drawRect(QPainter& painter, const QRectF& rect) {
    if (shownImage().isNull()) return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const QRectF target = imageRect();
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    if (isResizing(target, ratio)) {
        lastDirectSize_ = target.size();
        shownImage().draw(painter, target, tintColor());
    } else if (isWorthKeeping(target, ratio)) {
        const auto [pixels, at] = renderedImage(target, ratio);
        painter.drawImage(at, pixels);
    } else {
        rendered_ = Rendered();
        shownImage().draw(painter, target, tintColor());
    }
    painter.restore();
}

// A view whose image takes a new size at every paint (a photo growing as a sheet scrolls, a pinch)
// is drawn straight, clipped to what shows: a rendering of the whole image would be thrown away at
// the next step. Once a size holds for two paints, the view keeps a rendering again.
bool ImageView::isResizing(const QRectF& target, qreal devicePixelRatio) const {
    if (rendered_.pixels.isNull() || !rendered_.source.drawsLike(shownImage())) return false;
    if (rendered_.devicePixelRatio != devicePixelRatio || rendered_.tint != tintColor()) return false;
    return rendered_.placed.size() != target.size() && lastDirectSize_ != target.size();
}

// A zoomed photo far larger than the screen is drawn clipped instead: kept, it would weigh tens of
// megabytes and be drawn again whole at every step of a pinch.
bool ImageView::isWorthKeeping(const QRectF& target, qreal devicePixelRatio) {
    constexpr double largestKeptPixels = 2048.0 * 1024.0;
    return target.width() * target.height() * devicePixelRatio * devicePixelRatio <= largestKeptPixels;
}

QAccessible::Role ImageView::accessibilityRole() const {
    const QAccessible::Role own = View::accessibilityRole();
    if (own != QAccessible::NoRole) return own;
    return accessibilityLabel().isEmpty() ? QAccessible::NoRole : QAccessible::Graphic;
}

}  // namespace tovrin::ui
