/*
 * Builds and lays out the header that sits above the saved phrases. It holds an edit button sized
 * to its title and centred 10 pt above the bottom edge, and it paints a translucent rounded
 * grabber in the last few points below that. A tap on the button goes to the delegate through
 * editButtonTapped. The delegate is held weakly, so the tap does nothing once the delegate is
 * gone.
 */
#include "Chat/Screens/SavedPhrasesHeaderView.h"

#include <QPainter>

#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/controls/Button.h"

namespace tovrin {

namespace {

// The button's fixed height. In the 44 pt header it runs from 4 pt to 34 pt, because
// layoutSubviews lifts it GrabberBand above the bottom.
constexpr double EditButtonHeight = 30;
// The grabber's size: a 36 by 4 pt bar, rounded at both ends by drawRect.
constexpr double GrabberWidth = 36;
constexpr double GrabberHeight = 4;
// The grabber's band and the space above it.
constexpr double GrabberBand = 10;

}  // namespace

const QString SavedPhrasesHeaderView::ReuseIdentifier = QStringLiteral("Header");

SavedPhrasesHeaderView::SavedPhrasesHeaderView(QWidget* parent)
    : ui::CollectionReusableView(parent), editSavedPhrasesButton_(new ui::Button()) {
    editSavedPhrasesButton_->setAccessibilityIdentifier(QStringLiteral("Edit Saved Phrases Button"));
    editSavedPhrasesButton_->setTitle(localizedString("Edit Saved Phrases"));
    editSavedPhrasesButton_->setTitleColor(tovrinGoldenRodColor());
    // While pressed, the title turns gray instead of golden.
    editSavedPhrasesButton_->setTitleColor(tovrinGray3Color(), ui::Control::Highlighted);
    editSavedPhrasesButton_->titleLabel()->setFont(tovrinFont(QStringLiteral("DINOT-Medium"), 14));
    // The lambda captures the raw header pointer and forwards every tap to editButtonTapped.
    editSavedPhrasesButton_->addTarget(ui::Control::TouchUpInside,
                                       [this](ui::Control&) { editButtonTapped(); });
    addSubview(editSavedPhrasesButton_);
}

void SavedPhrasesHeaderView::layoutSubviews() {
    const QRectF area = bounds();
    // The frame is the title's fitted width plus 24 pt, 12 pt on each side. A title that fits in
    // 120 pt gives a 144 pt button, placed 72 pt either side of the centre.
    const double width = editSavedPhrasesButton_->sizeThatFits(area.size()).width() + 24;
    // The top is bottom − 10 − 30. With the 44 pt height that is 4, which leaves the bottom 10 pt
    // free for the grabber.
    editSavedPhrasesButton_->setFrame(QRectF(area.center().x() - width / 2,
                                             area.bottom() - GrabberBand - EditButtonHeight, width,
                                             EditButtonHeight));
}

// A grabber in the bottom 6 pt, the part that shows while the list is at rest: the list pulls down.
void SavedPhrasesHeaderView::drawRect(QPainter& painter, const QRectF&) {
    // Gray3 at 60 % opacity, filled with no outline.
    QColor grabber = tovrinGray3Color();
    grabber.setAlphaF(0.6);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(grabber);
    // The bar spans bottom − 5 to bottom − 1. Its corner radius of 2, half its height, makes the
    // ends fully round.
    painter.drawRoundedRect(
        QRectF(bounds().center().x() - GrabberWidth / 2, bounds().bottom() - 5, GrabberWidth, GrabberHeight),
        GrabberHeight / 2, GrabberHeight / 2);
}

void SavedPhrasesHeaderView::editButtonTapped() {
    // The weak delegate is locked for the call. If it has been released, the tap is dropped.
    if (const auto told = delegate()) told->savedPhrasesHeaderViewDidTapEdit(*this);
}

}  // namespace tovrin
