/*
 * Draws the spinner header shown while older messages load. The spinner starts animating as soon
 * as it is built and keeps running for the cell's life. naturalSize reports the header height the
 * list should reserve.
 */
#include "Chat/Screens/LoadingMessagesCell.h"

#include "platform/foundation/Localization.h"

namespace tovrin {
namespace {

constexpr double indicatorTop = 5;

}  // namespace

LoadingMessagesCell::LoadingMessagesCell(QWidget* parent) : ui::CollectionReusableView(parent) {
    setAccessibilityIdentifier(cellIdentifier());
    activityIndicator_ = new ui::ActivityIndicatorView(ui::ActivityIndicatorView::Style::White);
    activityIndicator_->setAccessibilityLabel(localizedString("Loading older messages"));
    addSubview(activityIndicator_);
    activityIndicator_->startAnimating();
}

QSizeF LoadingMessagesCell::naturalSize() {
    // Measured on the first call only. The static starts empty, and a throwaway indicator of the
    // same style is sized once, because a static method has no cell's spinner to measure.
    static QSizeF size;
    if (size.isEmpty()) {
        const ui::ActivityIndicatorView indicator(ui::ActivityIndicatorView::Style::White);
        const QSizeF fitting = indicator.sizeThatFits(QSizeF(100, 100));
        // The extra 10 gives 5 above the spinner, matching indicatorTop, and 5 below it.
        size = QSizeF(fitting.width(), fitting.height() + 10);
    }
    return size;
}

void LoadingMessagesCell::layoutSubviews() {
    const QSizeF indicator = activityIndicator_->sizeThatFits(QSizeF(100, 100));
    // Centred across the width: a cell 320 wide with a 20-wide spinner places it at x 150,
    // indicatorTop from the top.
    activityIndicator_->setFrame(
        QRectF(QPointF((bounds().width() - indicator.width()) / 2, indicatorTop), indicator));
}

}  // namespace tovrin
