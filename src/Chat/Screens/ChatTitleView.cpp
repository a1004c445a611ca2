/*
 * Builds and lays out the chat title: a thumbnail button, an online mark, the name, the distance,
 * and a "Connecting…" overlay on top. The constructor makes the subviews and passes thumbnail taps
 * to the weakly held delegate. nib() then runs awakeFromNib, which sets the offline state,
 * accessibility names and a hidden, transparent overlay. The name's spoken label takes the
 * presence in force when the name is set, so setOnline must come before setDisplayName for both to
 * agree. successfullyConnected and disconnected fade the overlay, and layoutSubviews centres one
 * or two text lines beside the thumbnail.
 */
#include "Chat/Screens/ChatTitleView.h"

#include <algorithm>
#include <cmath>

#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "Chat/Screens/ChatTitleViewDelegate.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/text/LongText.h"

namespace tovrin {
namespace {

// Gap between the thumbnail and the text, and between the overlay's spinner and its label.
constexpr double titleGap = 8;
constexpr double indicatorSide = 8;
constexpr double indicatorGap = 4;
// Fixed line heights: the name line, and the distance line, which takes no room when empty.
constexpr double nameHeight = 20;
constexpr double distanceHeight = 16;

// Accessibility identifiers go through the same lookup as the strings shown.
QString localizedIdentifier(const char* identifier) {
    return localizedString(identifier);
}

// Covers the title while the chat is away: a spinner and the word for it.
class ConnectingOverlayView : public ui::View {
public:
    ConnectingOverlayView() {
        setBackgroundColor(tovrinGrayBlack1Color());
        setAccessibilityIdentifier(QStringLiteral("ChatTitleLoadingOverlay"));
        // The title's change is heard as it comes, as a notification of its words.
        setAccessibilityRole(QAccessible::Notification);
        setAccessibilityLabel(localizedString("Connecting…"));
        spinner_ = new ui::ActivityIndicatorView(ui::ActivityIndicatorView::Style::White);
        spinner_->setHidesWhenStopped(false);
        spinner_->startAnimating();
        label_ = new ui::Label(localizedString("Connecting…"));
        label_->setFont(tovrinFont(QStringLiteral("DINOT-Medium"), 14));
        label_->setTextColor(tovrinOffWhiteColor());
        addSubview(spinner_);
        addSubview(label_);
    }

protected:
    // Spinner and label are centred as one group; when wider than the overlay, the group starts at
    // its left edge and the label is cut to the width left.
    void layoutSubviews() override {
        const QSizeF spinner = spinner_->sizeThatFits(QSizeF());
        const QSizeF label = label_->sizeThatFits(QSizeF());
        const double width = spinner.width() + titleGap + label.width();
        const QRectF area = bounds();
        // For example, a 200-wide overlay with a 20-wide spinner and a 100-wide label: group 128,
        // x = 36.
        const double x = area.left() + std::max(0.0, (area.width() - width) / 2);
        spinner_->setFrame(QRectF(QPointF(x, area.center().y() - spinner.height() / 2), spinner));
        label_->setFrame(QRectF(x + spinner.width() + titleGap, area.center().y() - label.height() / 2,
                                std::min(label.width(), area.right() - x - spinner.width() - titleGap),
                                label.height()));
    }

private:
    ui::ActivityIndicatorView* spinner_;
    ui::Label* label_;
};

}  // namespace

ChatTitleView::ChatTitleView(QWidget* parent) : ui::View(parent) {
    profileThumbnailButton_ = new ui::Button();
    profileThumbnailButton_->setImage(ui::Image::named(QStringLiteral("chat-title-thumbnail")));
    displayNameLabel_ = new ui::Label();
    displayNameLabel_->setFont(tovrinFont(QStringLiteral("DINOT-Bold"), 16));
    displayNameLabel_->setTextColor(Qt::white);
    distanceLabel_ = new ui::Label();
    distanceLabel_->setFont(tovrinFont(QStringLiteral("DINOT"), 12));
    distanceLabel_->setTextColor(tovrinGray3Color());
    onlineIndicator_ = new ui::ImageView();
    onlineIndicator_->setContentMode(ui::ContentMode::ScaleAspectFit);
    loadingOverlay_ = new ConnectingOverlayView();
    // The overlay is added last so it covers the other parts.
    for (ui::View* view : {static_cast<ui::View*>(profileThumbnailButton_),
                           static_cast<ui::View*>(displayNameLabel_), static_cast<ui::View*>(distanceLabel_),
                           static_cast<ui::View*>(onlineIndicator_), loadingOverlay_.data()}) {
        addSubview(view);
    }
    profileThumbnailButton_->addTarget(ui::Control::TouchUpInside, [this](ui::Control&) {
        // The button dies with the view, so `this` is alive when it is tapped.
        if (const auto told = delegate()) told->chatTitleViewDidTapThumbnailButton(*this);
    });
}

std::vector<ui::View*> ChatTitleView::nib(QObject*) {
    auto* view = new ChatTitleView();
    view->awakeFromNib();
    return {view};
}

void ChatTitleView::awakeFromNib() {
    // Starts offline, with the offline image and spoken "Offline".
    setOnline(false);
    displayNameLabel_->setAccessibilityIdentifier(localizedIdentifier("DisplayNameLabel"));
    distanceLabel_->setAccessibilityIdentifier(localizedIdentifier("DistanceLabel"));
    // Named for what a member sees and what a tap opens, with or without the peer's own photo.
    profileThumbnailButton_->setAccessibilityLabel(localizedString("Profile photo"));
    profileThumbnailButton_->setAccessibilityIdentifier(localizedIdentifier("DefaultProfileThumbnailButton"));
    profileThumbnailButton_->imageView()->setCornerRadius(1);
    // Hidden and transparent, so disconnected() can unhide it and fade it in from zero.
    loadingOverlay_->setHidden(true);
    loadingOverlay_->setAlpha(0);
}

// The four parts come first in reading order, each only if it is in the shown list; anything else,
// such as the overlay, follows in its given order.
QWidgetList ChatTitleView::accessibilityOrder(QWidgetList shown) const {
    QWidgetList ordered;
    for (QWidget* part : std::initializer_list<QWidget*>{profileThumbnailButton_, onlineIndicator_,
                                                         displayNameLabel_, distanceLabel_})
        if (part && shown.removeOne(part)) ordered << part;
    return ordered + shown;
}

void ChatTitleView::setOnline(bool online) {
    online_ = online;
    onlineIndicator_->setImage(
        ui::Image::named(online ? QStringLiteral("online-indicator") : QStringLiteral("offline-indicator")));
    onlineIndicator_->setAccessibilityLabel(online ? localizedString("Online") : localizedString("Offline"));
}

void ChatTitleView::setDisplayName(const QString& displayName) {
    displayNameLabel_->setText(displayName);
    // Joins the presence word with the beginning of the name, so a very long name is not read out
    // whole.
    displayNameLabel_->setAccessibilityLabel(
        QStringLiteral("%1 - %2").arg(online_ ? localizedString("Online") : localizedString("Offline"),
                                      ui::LongText::beginning(displayName)));
    setNeedsLayout();
}

void ChatTitleView::setDistance(const QString& distance) {
    distanceLabel_->setText(distance);
    setNeedsLayout();
}

// The photo drawn at the button's side, sharp at any scale.
void ChatTitleView::setProfileThumbnail(const ui::Image& image) {
    // The scale makes the longer side draw at ThumbnailSide points: a 128 by 96 image gets scale 4
    // and draws 32 by 24; an empty image is used as given.
    const QSizeF pixels = image.image().size();
    const double side = std::max(pixels.width(), pixels.height());
    profileThumbnailButton_->setImage(side > 0 ? ui::Image(image.image(), side / ThumbnailSide) : image);
    // The identifier changes from DefaultProfileThumbnailButton once the peer's photo is set.
    profileThumbnailButton_->setAccessibilityIdentifier(localizedIdentifier("ProfileThumbnailButton"));
}

void ChatTitleView::successfullyConnected() {
    // Guarded pointer, so the animation blocks do nothing if the overlay is destroyed first.
    QPointer<ui::View> overlay = loadingOverlay_;
    ui::AnimationOptions options;
    options.duration = OverlayFadeDuration;
    options.curve = ui::AnimationCurve::EaseOut;
    ui::ViewAnimation::animate(
        options,
        [overlay] {
            if (overlay) overlay->setAlpha(0);
        },
        [overlay](bool finished) {
            // A disconnection meanwhile keeps it.
            if (overlay && finished) overlay->setHidden(true);
        });
}

void ChatTitleView::disconnected() {
    // Unhidden before the fade, or the alpha change would not be seen.
    loadingOverlay_->setHidden(false);
    QPointer<ui::View> overlay = loadingOverlay_;
    ui::AnimationOptions options;
    options.duration = OverlayFadeDuration;
    options.curve = ui::AnimationCurve::EaseIn;
    ui::ViewAnimation::animate(options, [overlay] {
        if (overlay) overlay->setAlpha(1);
    });
}

QSizeF ChatTitleView::sizeThatFits(const QSizeF&) const {
    // The name's width includes the online mark and its gap; widths are rounded up so fractional
    // widths do not cut the text.
    const double name =
        std::ceil(displayNameLabel_->sizeThatFits(QSizeF()).width()) + indicatorSide + indicatorGap;
    const double distance = std::ceil(distanceLabel_->sizeThatFits(QSizeF()).width());
    // For example, a 120-wide name (132 with its mark) and an 80-wide distance give text 132 and a
    // size of 32 + 8 + 132 = 172 by 40; text never exceeds 170.
    const double text = std::min(MaximumTextWidth, std::max(name, distance));
    return QSizeF(ThumbnailSide + titleGap + text, Height);
}

void ChatTitleView::layoutSubviews() {
    const QRectF area = bounds();
    loadingOverlay_->setFrame(area);
    profileThumbnailButton_->setFrame(
        QRectF(area.left(), area.center().y() - ThumbnailSide / 2, ThumbnailSide, ThumbnailSide));
    const double textLeft = area.left() + ThumbnailSide + titleGap;
    const double textWidth = std::max(0.0, area.right() - textLeft);
    const bool hasDistance = !distanceLabel_->text().isEmpty();
    // The text block is 36 high with a distance and 20 without; it is centred vertically, so its
    // top is 18 or 10 above centre.
    const double textTop = area.center().y() - (nameHeight + (hasDistance ? distanceHeight : 0)) / 2;
    onlineIndicator_->setFrame(
        QRectF(textLeft, textTop + (nameHeight - indicatorSide) / 2, indicatorSide, indicatorSide));
    const double nameLeft = textLeft + indicatorSide + indicatorGap;
    displayNameLabel_->setFrame(
        QRectF(nameLeft, textTop, std::max(0.0, area.right() - nameLeft), nameHeight));
    // An empty distance gets a zero-height frame under the name.
    distanceLabel_->setFrame(
        QRectF(textLeft, textTop + nameHeight, textWidth, hasDistance ? distanceHeight : 0));
}

}  // namespace tovrin
