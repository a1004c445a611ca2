#pragma once

#include <QImage>
#include <QPointer>
#include <memory>
#include <optional>

#include "Chat/Screens/MessageCell.h"
#include "Chat/Screens/MessageMediaContainerView.h"
#include "platform/promise/Promise.h"
#include "platform/ui/scrolling/CollectionViewCell.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/LayoutConstraint.h"

namespace tovrin {

// A message row: an optional day header above the bubble and an optional marker row below it (the
// sent time; the sent cell adds its delivery label and failure row there). Optional rows are
// switched by their height constraints, set to their value or 0, never by removing views, so that
// the row's height is what `ChatMessageCellSizer` computes. The bubble sits at the sender's side.
class MessageCellWithMarkers : public ui::CollectionViewCell, public MessageCell {
    Q_OBJECT
public:
    // The resting values of the optional rows (points); the sizer adds them up the same way.
    static constexpr double GroupedDateLabelTop = 15;
    static constexpr double GroupedDateLabelHeight = 15;
    static constexpr double MediaContainerTop = 22;
    static constexpr double SentDateLabelHeight = 17;
    // Between the bubble and a label of the marker row.
    static constexpr double MarkerRowSpacing = 2;
    // From the list's edge to the bubble.
    static constexpr double BubbleSideMargin = 10;
    // The menu's actions, which the cell carries out.
    static inline const QString DeleteMessageCellAction = QStringLiteral("deleteMessageCell");
    static inline const QString SaveSavedPhraseAction = QStringLiteral("saveSavedPhrase");

    ui::Label* sentDateLabel() const { return sentDateLabel_; }
    ui::LayoutConstraint& sentDateLabelHeightConstraint() const { return *sentDateLabelHeightConstraint_; }
    ui::Label* groupedDateLabel() const { return groupedDateLabel_; }
    ui::LayoutConstraint& groupedDateLabelHeightConstraint() const {
        return *groupedDateLabelHeightConstraint_;
    }
    ui::LayoutConstraint& groupedDateLabelTopConstraint() const { return *groupedDateLabelTopConstraint_; }
    ui::LayoutConstraint& mediaContainerTopConstraint() const { return *mediaContainerTopConstraint_; }
    MessageMediaContainerView* messageMediaContainer() const { return messageMediaContainer_; }
    // The menu points at the bubble, not at the row's width.
    QRectF menuTargetRect() const override;

    // MessageCell
    QString text() const override;
    void setText(const QString& text) override;
    ui::Image image() const override;
    void setImage(const ui::Image& image) override;
    void setLocation(const std::optional<Coordinate>& location) override;
    std::optional<QString> groupedDateString() const override;
    void setGroupedDateString(const std::optional<QString>& text) override;
    std::optional<QString> sentDateString() const override;
    void setSentDateString(const std::optional<QString>& text) override;
    std::shared_ptr<MessageCellDelegate> messageCellDelegate() const override {
        return messageCellDelegate_.lock();
    }
    void setMessageCellDelegate(std::weak_ptr<MessageCellDelegate> delegate) override {
        messageCellDelegate_ = std::move(delegate);
    }
    void deleteMessageCell() override;
    void saveSavedPhrase() override;

    // The picture's size in points while its photo loads (a photo row is measured with it).
    void setPictureSize(const QSizeF& size);
    // Shows the photo the request brings, unless the cell is reused or given other content first:
    // then the request is cancelled, so a late photo never lands on another row. Keeping the picture
    // size, the photo takes the size the row was measured with rather than its own (a photo decoded
    // smaller than it is may differ from it by a fraction of a point).
    void showImageWhenLoaded(Promise<QImage> request, bool keepingPictureSize = false);
    const Promise<QImage>& imageRequest() const { return imageRequest_; }

    // The menu's two actions; anything else goes up the responder chain.
    bool performMenuAction(const QString& action, QObject* sender) override;
    void prepareForReuse() override;
    void setSelected(bool selected) override;
    // A screen reader hears the row's day as a heading before it, then the message as the list's
    // item: the bubble, named by what it is and holds, described by its time. The row itself is
    // only what holds them.
    QAccessible::Role accessibilityRole() const override { return QAccessible::Client; }
    QAccessible::State accessibilityState() const override { return {}; }
    // The bubble's spoken line: what it is and what it holds.
    QString spokenMessage() const;
    // The time shown under the bubble, empty when none shows.
    QString shownTime() const;

protected:
    explicit MessageCellWithMarkers(bool sentBySelf, QWidget* parent = nullptr);

    void layoutSubviews() override;
    // Places the marker row under the bubble (and whatever else sits beside the bubble).
    virtual void layoutMarkerRow(const QRectF& bubble);
    void cancelImageRequest();

    // Built with the cell; owned by the view tree.
    QPointer<ui::Label> sentDateLabel_;
    QPointer<ui::Label> groupedDateLabel_;
    QPointer<MessageMediaContainerView> messageMediaContainer_;

private:
    std::shared_ptr<ui::LayoutConstraint> sentDateLabelHeightConstraint_;
    std::shared_ptr<ui::LayoutConstraint> groupedDateLabelHeightConstraint_;
    std::shared_ptr<ui::LayoutConstraint> groupedDateLabelTopConstraint_;
    std::shared_ptr<ui::LayoutConstraint> mediaContainerTopConstraint_;
    std::weak_ptr<MessageCellDelegate> messageCellDelegate_;
    Promise<QImage> imageRequest_;
    bool sentBySelf_;
};

}  // namespace tovrin
