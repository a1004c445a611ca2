#include "platform/ui/views/VisualEffectView.h"

#include <QPainter>
#include <cmath>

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

}  // namespace

VisualEffectView::VisualEffectView(Style style, QWidget* parent) : View(parent), style_(style) {}

void VisualEffectView::setStyle(Style style) {
    style_ = style;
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

void VisualEffectView::drawRect(QPainter& painter, const QRectF&) {
    const QRectF bounds(QPointF(), size());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!backdrop_.isNull()) painter.drawImage(bounds, backdrop_);
    painter.fillRect(bounds, tint());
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
