/*
 * Builds the row for a message the member sent. The constructor adds a failure button, a failure
 * text and a delivery label to the content view, each driven by a layout constraint. awakeFromNib
 * records the constraints' resting constants, then hides the failure row. showWithStatus resets
 * the row for a message; the showAs… calls then add the "Sent" or "Delivered" marker. Hiding a row
 * means setting its constants to 0, and showing it restores the recorded values. layoutMarkerRow
 * reads these constants and places every frame against the bubble's rectangle, so a hidden row
 * takes no space.
 */
#include "Chat/Screens/SentMessageCell.h"

#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "Chat/ChatMessage.h"
#include "Chat/Screens/SentMessageCellDelegate.h"
#include "platform/foundation/Localization.h"

namespace tovrin {
namespace {

// The tail takes this much of the bubble's right side; the marker row ends where the body does.
constexpr double sentBubbleTail = 8;
// Space between the time label and the delivery label when both show.
constexpr double markerGap = 6;

}  // namespace

// Each failure constraint starts at its resting value from the header. The delivery height starts
// at 0 until showServerAcknowledged raises it to 17.
SentMessageCell::SentMessageCell(QWidget* parent)
    : MessageCellWithMarkers(true, parent),
      failureButtonWidthConstraint_(std::make_shared<ui::LayoutConstraint>(FailureButtonWidth)),
      failureButtonTrailingSpaceConstraint_(
          std::make_shared<ui::LayoutConstraint>(FailureButtonTrailingSpace)),
      failureTextLabelHeightConstraint_(std::make_shared<ui::LayoutConstraint>(FailureTextLabelHeight)),
      failureTextLabelTopPaddingConstraint_(
          std::make_shared<ui::LayoutConstraint>(FailureTextLabelTopPadding)),
      deliveredLabelHeightConstraint_(std::make_shared<ui::LayoutConstraint>(0)) {
    // The reuse identifier doubles as the cell's accessibility identifier.
    setAccessibilityIdentifier(ReuseIdentifier);
    failureButton_ = new AdjustableTapTargetButton();
    failureButton_->setImage(ui::Image::named(QStringLiteral("chat-failure")));
    failureButton_->setAccessibilityIdentifier(QStringLiteral("FailureButton"));
    failureTextLabel_ = new ui::Label(localizedString("Failed to send"));
    failureTextLabel_->setTextColor(tovrinDestructiveActionColor());
    failureTextLabel_->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    deliveredLabel_ = new ui::Label();
    deliveredLabel_->setTextColor(tovrinGray3Color());
    deliveredLabel_->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    deliveredLabel_->setAccessibilityIdentifier(QStringLiteral("DeliveredLabel"));
    // The bubble says "sent", "delivered" or "not sent" with its message.
    deliveredLabel_->setAccessibilityElementsHidden(true);
    // The failure text is also hidden from accessibility, like the delivery label.
    failureTextLabel_->setAccessibilityElementsHidden(true);
    for (ui::View* view : {static_cast<ui::View*>(failureButton_), static_cast<ui::View*>(failureTextLabel_),
                           static_cast<ui::View*>(deliveredLabel_)}) {
        contentView()->addSubview(view);
    }
    // All five constraints are registered on the cell, and layoutMarkerRow reads their constants.
    for (const auto& constraint : {failureButtonWidthConstraint_, failureButtonTrailingSpaceConstraint_,
                                   failureTextLabelHeightConstraint_, failureTextLabelTopPaddingConstraint_,
                                   deliveredLabelHeightConstraint_}) {
        addConstraint(constraint);
    }
    failureButton_->addTarget(ui::Control::TouchUpInside, [this](ui::Control&) {
        // The button dies with the cell, so `this` is alive when it is tapped.
        if (const auto told = delegate())
            told->sentMessageCellDidTapFailureButton(*this, *messageMediaContainer_);
    });
    // This must run last, because it reads the constraint constants and styles the subviews made
    // above.
    awakeFromNib();
}

void SentMessageCell::awakeFromNib() {
    const QFont small = tovrinFont(QStringLiteral("DINOT"), 10);
    deliveredLabel_->setFont(small);
    failureTextLabel_->setFont(small);
    deliveredLabel_->setBackgroundColor(Qt::transparent);
    failureButton_->setCornerRadius(FailureButtonWidth / 2);
    failureButton_->setTapTargetExtension(FailureButtonTapTargetExtension);
    failureButton_->setAccessibilityLabel(localizedString("FailedMessageOptions"));
    failureButton_->setAccessibilityHint(localizedString("Opens menu to resend failed message"));
    // The resting values are recorded before showFailure(false) zeroes the constraints. In the
    // other order they would be recorded as 0, and a failure could never show again.
    failureButtonWidthWhenVisible_ = float(failureButtonWidthConstraint_->constant());
    failureButtonTrailingSpaceWhenVisible_ = float(failureButtonTrailingSpaceConstraint_->constant());
    failureTextLabelHeightWhenVisible_ = float(failureTextLabelHeightConstraint_->constant());
    failureTextLabelTopPaddingWhenVisible_ = float(failureTextLabelTopPaddingConstraint_->constant());
    showFailure(false);
    messageMediaContainer_->setTextInsets(ui::EdgeInsets{10, 16, 12, 24});
    // Cap insets keep the bubble image's corners and tail unstretched while its middle grows with
    // the text.
    messageMediaContainer_->setBackgroundImage(ui::Image::named(QStringLiteral("chat-bubble-sent"))
                                                   .resizableWithCapInsets(ui::EdgeInsets{18, 18, 18, 26}));
}

// A reset for a reused cell. showDeviceAcknowledged(false) hides the delivery label and zeroes its
// height. showFailure then shows or hides the failure row. For a failed message, the failure
// button and text show and the time and delivery label are hidden; for any other status, the
// failure row collapses and the time shows.
void SentMessageCell::showWithStatus(quint32 status) {
    messageMediaContainer_->setAccessibilityLabel(
        localizedString(status == ChatMessageStatusFailed ? "FailedMessage" : "SentMessage"));
    showDeviceAcknowledged(false);
    showFailure(status == ChatMessageStatusFailed);
}

// Markers are only added here and in the next method; showWithStatus is what clears them, so it
// has to come first for each message.
void SentMessageCell::showAsLastServerAcknowledgedMessage() {
    showServerAcknowledged(true);
}

void SentMessageCell::showAsLastDeviceAcknowledgedMessage() {
    showDeviceAcknowledged(true);
}

// Every constant is set outright, to its recorded value or to 0, so repeated calls give the same
// result. Showing a failure also hides the delivery label; hiding one does not bring the delivery
// label back.
void SentMessageCell::showFailure(bool show) {
    failureButton_->setHidden(!show);
    failureTextLabel_->setHidden(!show);
    failureButtonWidthConstraint_->setConstant(show ? failureButtonWidthWhenVisible_ : 0);
    failureButtonTrailingSpaceConstraint_->setConstant(show ? failureButtonTrailingSpaceWhenVisible_ : 0);
    failureTextLabelHeightConstraint_->setConstant(show ? failureTextLabelHeightWhenVisible_ : 0);
    failureTextLabelTopPaddingConstraint_->setConstant(show ? failureTextLabelTopPaddingWhenVisible_ : 0);
    if (show) deliveredLabel_->setHidden(true);
    sentDateLabel_->setHidden(show);
}

// On hide, the label and its height collapse but the old text stays, unseen. On show, the label
// reads "Sent" and the bubble's accessibility label changes to match.
void SentMessageCell::showServerAcknowledged(bool show) {
    deliveredLabel_->setHidden(!show);
    deliveredLabelHeightConstraint_->setConstant(show ? DeliveredLabelHeight : 0);
    if (!show) return;
    deliveredLabel_->setText(localizedString("Sent"));
    deliveredLabel_->setAccessibilityLabel(localizedString("SuccessfullySentMessageIndicator"));
    deliveredLabel_->setAccessibilityValue(QString());
    messageMediaContainer_->setAccessibilityLabel(localizedString("SuccessfullySentMessage"));
}

// This builds on the server marker for visibility and the 17 pt height, then overwrites the text
// and accessibility labels with the "Delivered" ones.
void SentMessageCell::showDeviceAcknowledged(bool show) {
    showServerAcknowledged(show);
    if (!show) return;
    deliveredLabel_->setText(localizedString("Delivered"));
    deliveredLabel_->setAccessibilityLabel(localizedString("DeliveredMessageIndicator"));
    deliveredLabel_->setAccessibilityValue(QString());
    messageMediaContainer_->setAccessibilityLabel(localizedString("DeliveredMessage"));
}

void SentMessageCell::layoutMarkerRow(const QRectF& bubble) {
    // The row ends 8 pt short of the bubble's right edge, where its body ends. A bubble whose
    // right edge is at 300 gives end = 292.
    const double end = bubble.right() - sentBubbleTail;
    // A hidden label counts as zero height, whatever its constraint holds.
    const double deliveredHeight =
        deliveredLabel_->isHidden() ? 0 : deliveredLabelHeightConstraint_->constant();
    const double deliveredWidth =
        deliveredHeight > 0 ? std::ceil(deliveredLabel_->sizeThatFits(QSizeF()).width()) : 0;
    const double markerTop = bubble.bottom() + MarkerRowSpacing;
    deliveredLabel_->setFrame(QRectF(end - deliveredWidth, markerTop, deliveredWidth, deliveredHeight));
    const double timeEnd = deliveredWidth > 0 ? end - deliveredWidth - markerGap : end;
    const double timeHeight = sentDateLabelHeightConstraint().constant();
    // A zero-height time label is parked on the bubble's bottom edge instead of the marker row.
    sentDateLabel_->setFrame(QRectF(BubbleSideMargin, timeHeight > 0 ? markerTop : bubble.bottom(),
                                    std::max(0.0, timeEnd - BubbleSideMargin), timeHeight));
    // The failure text spans from the side margin to the row's end, 4 pt below the bubble and 15
    // pt tall. Both values are 0 while it is hidden.
    failureTextLabel_->setFrame(
        QRectF(BubbleSideMargin, bubble.bottom() + failureTextLabelTopPaddingConstraint_->constant(),
               std::max(0.0, end - BubbleSideMargin), failureTextLabelHeightConstraint_->constant()));
    const double buttonWidth = failureButtonWidthConstraint_->constant();
    // The button is a square left of the bubble, with a gap given by the trailing space, centred
    // on the bubble's middle. While hidden, its width and gap are 0, so it collapses to a point on
    // the bubble's left edge.
    failureButton_->setFrame(
        QRectF(bubble.left() - failureButtonTrailingSpaceConstraint_->constant() - buttonWidth,
               bubble.center().y() - buttonWidth / 2, buttonWidth, buttonWidth));
}

}  // namespace tovrin
