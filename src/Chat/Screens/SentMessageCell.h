#pragma once

#include <QPointer>
#include <memory>

#include "Chat/Screens/MessageCellWithMarkers.h"
#include "UserInterface/AdjustableTapTargetButton.h"

namespace tovrin {

class SentMessageCellDelegate;

// A row of the member's own message (reuse identifier "SentMessageCell"): the bubble at the right,
// and in the marker row the delivery state ("Sent", "Delivered") beside the time, or for a message
// that failed to send a failure text, with a round button left of the bubble that offers a resend.
// Every switch is an absolute set, so a reused cell never keeps its last row's state.
class SentMessageCell : public MessageCellWithMarkers {
    Q_OBJECT
public:
    static inline const QString ReuseIdentifier = QStringLiteral("SentMessageCell");
    // The failure row's resting values and the delivery label's height (points).
    static constexpr double FailureButtonWidth = 22;
    static constexpr double FailureButtonTrailingSpace = 8;
    static constexpr double FailureTextLabelHeight = 15;
    static constexpr double FailureTextLabelTopPadding = 4;
    static constexpr double DeliveredLabelHeight = 17;
    static constexpr double FailureButtonTapTargetExtension = 20;

    explicit SentMessageCell(QWidget* parent = nullptr);

    std::shared_ptr<SentMessageCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SentMessageCellDelegate> delegate) { delegate_ = std::move(delegate); }

    AdjustableTapTargetButton* failureButton() const { return failureButton_; }
    ui::LayoutConstraint& failureButtonWidthConstraint() const { return *failureButtonWidthConstraint_; }
    ui::LayoutConstraint& failureButtonTrailingSpaceConstraint() const {
        return *failureButtonTrailingSpaceConstraint_;
    }
    ui::Label* failureTextLabel() const { return failureTextLabel_; }
    ui::LayoutConstraint& failureTextLabelHeightConstraint() const {
        return *failureTextLabelHeightConstraint_;
    }
    ui::LayoutConstraint& failureTextLabelTopPaddingConstraint() const {
        return *failureTextLabelTopPaddingConstraint_;
    }
    ui::Label* deliveredLabel() const { return deliveredLabel_; }
    ui::LayoutConstraint& deliveredLabelHeightConstraint() const { return *deliveredLabelHeightConstraint_; }
    double failureButtonWidthWhenVisible() const { return failureButtonWidthWhenVisible_; }
    double failureButtonTrailingSpaceWhenVisible() const { return failureButtonTrailingSpaceWhenVisible_; }
    double failureTextLabelHeightWhenVisible() const { return failureTextLabelHeightWhenVisible_; }
    double failureTextLabelTopPaddingWhenVisible() const { return failureTextLabelTopPaddingWhenVisible_; }

    // Resets the rows for a message of that status (0 sent, 1 failed, 2 received).
    void showWithStatus(quint32 status);
    void showAsLastServerAcknowledgedMessage();
    void showAsLastDeviceAcknowledgedMessage();
    void showFailure(bool show);
    void showServerAcknowledged(bool show);
    void showDeviceAcknowledged(bool show);

protected:
    void layoutMarkerRow(const QRectF& bubble) override;

private:
    void awakeFromNib();

    std::weak_ptr<SentMessageCellDelegate> delegate_;
    QPointer<AdjustableTapTargetButton> failureButton_;
    QPointer<ui::Label> failureTextLabel_;
    QPointer<ui::Label> deliveredLabel_;
    std::shared_ptr<ui::LayoutConstraint> failureButtonWidthConstraint_;
    std::shared_ptr<ui::LayoutConstraint> failureButtonTrailingSpaceConstraint_;
    std::shared_ptr<ui::LayoutConstraint> failureTextLabelHeightConstraint_;
    std::shared_ptr<ui::LayoutConstraint> failureTextLabelTopPaddingConstraint_;
    std::shared_ptr<ui::LayoutConstraint> deliveredLabelHeightConstraint_;
    float failureButtonWidthWhenVisible_ = 0;
    float failureButtonTrailingSpaceWhenVisible_ = 0;
    float failureTextLabelHeightWhenVisible_ = 0;
    float failureTextLabelTopPaddingWhenVisible_ = 0;
};

}  // namespace tovrin
