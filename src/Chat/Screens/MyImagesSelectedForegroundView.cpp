/*
 * Draws the selection overlay: a half-transparent golden fill inside a golden frame, with a
 * check-mark label pinned to the top right corner at its fitted size.
 */
#include "Chat/Screens/MyImagesSelectedForegroundView.h"

#include <QPainter>

#include "Categories/UI/Color+Tovrin.h"
#include "platform/ui/text/IconFont.h"
#include "platform/ui/text/Label.h"

namespace tovrin {

MyImagesSelectedForegroundView::MyImagesSelectedForegroundView(QWidget* parent)
    : ui::View(parent), badgeLabel_(new ui::Label()) {
    setBackgroundColor(Qt::transparent);
    // Touches pass through to the cell beneath.
    setUserInteractionEnabled(false);
    badgeLabel_->setFont(ui::IconFont::fontOfSize(BadgeFontSize));
    badgeLabel_->setText(ui::IconFont::stringForIconName(QStringLiteral("fa-check")));
    badgeLabel_->setTextColor(Qt::white);
    badgeLabel_->setBackgroundColor(tovrinGoldenRodColor());
    badgeLabel_->setTextAlignment(Qt::AlignCenter);
    addSubview(badgeLabel_);
}

void MyImagesSelectedForegroundView::layoutSubviews() {
    // The badge keeps its fitted size, and its right and top edges meet the view's own.
    const QSizeF size = badgeLabel_->sizeThatFits(QSizeF(bounds().width(), bounds().height()));
    badgeLabel_->setFrame(
        QRectF(bounds().right() - size.width(), bounds().top(), size.width(), size.height()));
}

// The fill first, then the frame over it.
void MyImagesSelectedForegroundView::drawRect(QPainter& painter, const QRectF&) {
    QColor fill = tovrinGoldenRodColor();
    // Only the fill is half-transparent; the frame and the badge's ground use the full golden
    // colour.
    fill.setAlphaF(0.5);
    painter.fillRect(bounds(), fill);
    painter.setPen(QPen(tovrinGoldenRodColor(), BorderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(bounds());
}

}  // namespace tovrin
