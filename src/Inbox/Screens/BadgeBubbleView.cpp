#include "Inbox/Screens/BadgeBubbleView.h"

#include <algorithm>

#include "Categories/UI/Font+Tovrin.h"
#include "platform/ui/views/Image.h"

namespace tovrin {

namespace {

// The bubble's picture is a circle whose halves are the pill's ends; its middle column stretches.
ui::Image bubbleImage() {
    static const ui::Image image = [] {
        const ui::Image circle = ui::Image::named(QStringLiteral("inbox-newmessage-badge"));
        const double cap = (circle.size().width() - 1) / 2;
        return circle.resizableWithCapInsets(ui::EdgeInsets{0, cap, 0, cap});
    }();
    return image;
}

}  // namespace

BadgeBubbleView::BadgeBubbleView(QWidget* parent) : View(parent) {
    badgeImageView_ = new ui::ImageView(bubbleImage());
    badgeImageView_->setContentMode(ui::ContentMode::ScaleToFill);
    badgeImageView_->setAccessibilityIdentifier(QStringLiteral("badgeImageView"));
    addSubview(badgeImageView_);
    badgeLabel_ = new ui::Label();
    badgeLabel_->setFont(tovrinFont(QStringLiteral("DINOT-Bold"), 13));
    badgeLabel_->setTextColor(QColor::fromRgbF(0.11f, 0.12f, 0.12f, 1));
    badgeLabel_->setTextAlignment(Qt::AlignCenter);
    badgeLabel_->setAccessibilityIdentifier(QStringLiteral("badgeLabel"));
    addSubview(badgeLabel_);
    setAccessibilityIdentifier(QStringLiteral("unreadCountBadge"));
}

std::optional<QString> BadgeBubbleView::badgeText() const {
    if (!hasText_) return std::nullopt;
    return badgeLabel_->text();
}

void BadgeBubbleView::setBadgeText(const std::optional<QString>& text) {
    hasText_ = text.has_value();
    badgeLabel_->setText(text.value_or(QString()));
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

QSizeF BadgeBubbleView::intrinsicContentSize() const {
    if (!hasText_ || badgeLabel_->text().isEmpty()) return QSizeF(0, 0);
    const QSizeF label = badgeLabel_->intrinsicContentSize();
    return QSizeF(std::max(label.width() + 8, label.height() + 2), label.height() + 2);
}

void BadgeBubbleView::layoutSubviews() {
    const QRectF area = bounds();
    badgeImageView_->setFrame(area);
    const QSizeF label = badgeLabel_->intrinsicContentSize();
    badgeLabel_->setFrame(QRectF(area.center().x() - label.width() / 2,
                                 area.center().y() - label.height() / 2 - 0.5, label.width(),
                                 label.height()));
}

}  // namespace tovrin
