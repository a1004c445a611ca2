#include "platform/ui/views/VisualEffectView.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/foundation/MainQueue.h"
#include "platform/imaging/ImageBlur.h"

namespace tovrin::ui {

namespace {

constexpr double grabScale = 0.25;

bool isWhollyOpaque(const QImage& image) {
    if (!image.hasAlphaChannel()) return true;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 255) return false;
    }
    return true;
}

// The backdrop stretched smoothly over `pixels` with the tint laid over it, worked out here rather
// than by QPainter: a stretched image or a translucent fill over many rows QPainter splits over Qt's
// thread pool and waits for, and on a busy machine those threads wait for a core while the main
// thread waits for them. Drawn unstretched, the result is a plain copy.
QImage composedBackdrop(const QImage& backdrop, const QSize& pixels, const QColor& tint) {
    QImage composed(pixels, QImage::Format_ARGB32_Premultiplied);
    const QRgb over = qPremultiply(tint.rgba());
    if (backdrop.isNull()) {
        composed.fill(over);
        return composed;
    }
    const QImage source = backdrop.format() == QImage::Format_ARGB32_Premultiplied
                              ? backdrop
                              : backdrop.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const uint keep = 255 - qAlpha(over);
    // Each target pixel's centre sampled between the four source pixels around it, weights of 256.
    struct Sample {
        int first, second;
        uint weight;
    };
    const auto samples = [](int from, int to) {
        std::vector<Sample> along(static_cast<std::size_t>(to));
        for (int i = 0; i < to; ++i) {
            const double at = std::clamp((i + 0.5) * from / to - 0.5, 0.0, double(from - 1));
            const int first = int(at);
            along[std::size_t(i)] = {first, std::min(first + 1, from - 1), uint((at - first) * 256)};
        }
        return along;
    };
    // Two channels at a time, each in 16 bits of its own.
    const auto mix = [](QRgb a, QRgb b, uint weight) {
        const uint low = ((a & 0x00ff00ff) * (256 - weight) + (b & 0x00ff00ff) * weight) >> 8;
        const uint high = (((a >> 8) & 0x00ff00ff) * (256 - weight) + ((b >> 8) & 0x00ff00ff) * weight) >> 8;
        return (low & 0x00ff00ff) | ((high & 0x00ff00ff) << 8);
    };
    // Two channels times keep / 255, rounded.
    const auto kept = [keep](uint pair) {
        const uint scaled = pair * keep + 0x007f007f;
        return ((scaled + ((scaled >> 8) & 0x00ff00ff) + 0x00010001) >> 8) & 0x00ff00ff;
    };
    const std::vector<Sample> across = samples(source.width(), pixels.width());
    const std::vector<Sample> down = samples(source.height(), pixels.height());
    // Each source row stretched across once, not again for every target row that samples it.
    const auto width = std::size_t(pixels.width());
    std::vector<QRgb> stretched(std::size_t(source.height()) * width);
    for (int y = 0; y < source.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        QRgb* into = stretched.data() + std::size_t(y) * width;
        for (std::size_t x = 0; x < width; ++x)
            into[x] = mix(line[across[x].first], line[across[x].second], across[x].weight);
    }
    for (int y = 0; y < pixels.height(); ++y) {
        const Sample& row = down[std::size_t(y)];
        const QRgb* upper = stretched.data() + std::size_t(row.first) * width;
        const QRgb* lower = stretched.data() + std::size_t(row.second) * width;
        auto* line = reinterpret_cast<QRgb*>(composed.scanLine(y));
        for (std::size_t x = 0; x < width; ++x) {
            const QRgb beneath = mix(upper[x], lower[x], row.weight);
            line[x] = over + (kept(beneath & 0x00ff00ff) | (kept((beneath >> 8) & 0x00ff00ff) << 8));
        }
    }
    return composed;
}

}  // namespace

VisualEffectView::VisualEffectView(Style style, QWidget* parent) : View(parent), style_(style) {}

void VisualEffectView::setStyle(Style style) {
    style_ = style;
    composed_ = QImage();
    update();
}

void VisualEffectView::setBlurRadius(double radius) {
    blurRadius_ = std::max(0.0, radius);
    setNeedsBackdropUpdate();
}

void VisualEffectView::setNeedsBackdropUpdate() {
    if (updateScheduled_) return;
    updateScheduled_ = true;
    MainQueue::async([this, alive = alive_] {
        if (!*alive) return;
        updateScheduled_ = false;
        updateBackdrop();
    });
}

void VisualEffectView::updateBackdrop() {
    QWidget* below = parentWidget();
    if (!below || width() <= 0 || height() <= 0) {
        grabbed_ = QImage();
        if (backdrop_.isNull()) return;
        backdrop_ = QImage();
        composed_ = QImage();
        backdropOpaque_ = false;
        updateOpaqueness();
        update();
        return;
    }
    const QSize pixels(std::max(1, int(std::ceil(width() * grabScale))),
                       std::max(1, int(std::ceil(height() * grabScale))));
    QImage grab(pixels, QImage::Format_ARGB32_Premultiplied);
    grab.fill(Qt::transparent);
    {
        QPainter painter(&grab);
        // Whole pixels rarely make a quarter of the points: each axis is scaled to fill them, or the
        // last row or column would hold nothing and, blurred, let what lies beneath show through.
        painter.scale(double(pixels.width()) / width(), double(pixels.height()) / height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The superview's own drawing, then each sibling beneath this view, clipped to the frame.
        const QRect frame = geometry();
        below->render(&painter, QPoint(), QRegion(frame), QWidget::DrawWindowBackground);
        for (QObject* child : below->children()) {
            auto* sibling = qobject_cast<QWidget*>(child);
            if (!sibling) continue;
            if (sibling == this) break;
            if (!sibling->isVisible() || !sibling->geometry().intersects(frame)) continue;
            const QRect inSibling = frame.translated(-sibling->pos()).intersected(sibling->rect());
            sibling->render(&painter, sibling->pos() - frame.topLeft() + inSibling.topLeft(),
                            QRegion(inSibling));
        }
    }
    // Qt paints this view whenever anything over it changes too (a tab button fading): nothing new
    // beneath is blurred again for nothing, a blur costing three times the grab.
    const int radius = int(std::round(blurRadius_ * grabScale));
    if (!backdrop_.isNull() && radius == grabbedRadius_ && grab == grabbed_) return;
    grabbed_ = grab;
    grabbedRadius_ = radius;
    QImage blurred = imaging::blurredImage(grab, radius);
    // Unchanged, it paints nothing, which ends the round its last painting started.
    if (blurred == backdrop_) return;
    backdrop_ = std::move(blurred);
    // Composed here, on the grab's turn, so that a paint only copies.
    composed_ = QImage();
    composed();
    backdropOpaque_ = isWhollyOpaque(backdrop_);
    updateOpaqueness();
    update();
}

bool VisualEffectView::fillsBounds() const {
    return View::fillsBounds() || (backdropOpaque_ && cornerRadius() <= 0);
}

QColor VisualEffectView::tint() const {
    switch (style_) {
        case Style::ExtraLight:
            return QColor(255, 255, 255, 200);
        case Style::Light:
            return QColor(248, 248, 248, 150);
        case Style::Dark:
            return QColor(28, 28, 28, 170);
    }
    return Qt::transparent;
}

const QImage& VisualEffectView::composed() {
    const qreal scale = devicePixelRatioF();
    const QSize pixels(std::max(1, int(std::ceil(width() * scale))),
                       std::max(1, int(std::ceil(height() * scale))));
    if (composed_.size() != pixels || composed_.devicePixelRatio() != scale) {
        composed_ = composedBackdrop(backdrop_, pixels, tint());
        composed_.setDevicePixelRatio(scale);
    }
    return composed_;
}

void VisualEffectView::drawRect(QPainter& painter, const QRectF&) {
    // In bands (`PaintBandRows`), each a copy of the composed rows; scaled by a fraction (a grab),
    // whole.
    const QImage& image = composed();
    const qreal scale = image.devicePixelRatio();
    const qreal pixels = wholePixelsPerPoint(painter);
    if (pixels <= 0) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF(), size()), image);
        return;
    }
    const int bandRows = std::max(1, int(PaintBandRows * scale / pixels));
    for (int top = 0; top < image.height(); top += bandRows) {
        const int rows = std::min(bandRows, image.height() - top);
        painter.drawImage(QRectF(0, top / scale, image.width() / scale, rows / scale), image,
                          QRectF(0, top, image.width(), rows));
    }
    // Qt paints this view again whenever what lies beneath it changed (a list scrolled under it):
    // the backdrop follows on the next turn.
    setNeedsBackdropUpdate();
}

void VisualEffectView::layoutSubviews() {
    setNeedsBackdropUpdate();
}

void VisualEffectView::showEvent(QShowEvent* event) {
    View::showEvent(event);
    setNeedsBackdropUpdate();
}

}  // namespace tovrin::ui
