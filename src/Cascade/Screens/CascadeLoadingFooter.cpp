/*
 * Builds a reusable footer view that holds a large white activity indicator, which starts
 * animating at construction. On each layout pass it puts the spinner at its intrinsic size in the
 * centre of the bounds.
 */
#include "Cascade/Screens/CascadeLoadingFooter.h"

#include "platform/ui/controls/ActivityIndicatorView.h"

namespace tovrin {

CascadeLoadingFooter::CascadeLoadingFooter(QWidget* parent) : CollectionReusableView(parent) {
    activityIndicator_ = new ui::ActivityIndicatorView(ui::ActivityIndicatorView::Style::WhiteLarge);
    activityIndicator_->setAccessibilityIdentifier(QStringLiteral("loadingIndicator"));
    activityIndicator_->startAnimating();
    addSubview(activityIndicator_);
    setAccessibilityIdentifier(QStringLiteral("CascadeLoadingFooter"));
}

void CascadeLoadingFooter::layoutSubviews() {
    CollectionReusableView::layoutSubviews();
    // Centred both ways at any size.
    const QSizeF size = activityIndicator_->intrinsicContentSize();
    const QRectF area = bounds();
    // For example, bounds of 320 by 60 and a 37 by 37 spinner give an origin of (141.5, 11.5).
    activityIndicator_->setFrame(QRectF(area.center().x() - size.width() / 2,
                                        area.center().y() - size.height() / 2, size.width(), size.height()));
}

}  // namespace tovrin
