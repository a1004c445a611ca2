#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <memory>

#include "Inbox/Screens/BadgeBubbleView.h"
#include "Inbox/Screens/InboxCellDelegate.h"
#include "platform/promise/Promise.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/scrolling/TableViewCell.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Image.h"
#include "platform/ui/views/LayoutConstraint.h"

namespace tovrin {

// One conversation of the inbox list: the peer's photo (a button that opens the profile), name,
// online and favourite marks, a one-line preview of the last message, its age and the unread count.
// Until the list hands it the peer's record, a row shows only its photo and online mark. Every
// configuration sets every value again, so a reused row keeps nothing of its previous conversation.
class InboxCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static const QString ReuseIdentifier;
    static constexpr double RowHeight = 72;

    // The row as its "nib" lays it out, set up.
    static InboxCell* fromNib();
    explicit InboxCell(QWidget* parent = nullptr);

    // Set-up once the subviews exist: styling, the placeholder photo, texts cleared and hidden.
    void awakeFromNib();

    const QString& displayName() const;
    void setDisplayName(const QString& displayName);
    const QString& lastMessageDate() const;
    void setLastMessageDate(const QString& lastMessageDate);
    const QString& messagePreview() const { return messagePreview_; }
    bool wasReceived() const { return wasReceived_; }
    void setMessagePreview(const QString& messagePreview, bool wasReceived);
    quint32 unreadMessageCount() const { return unreadMessageCount_; }
    void setUnreadMessageCount(quint32 count);
    bool isOnline() const { return online_; }
    void setOnline(bool online);
    bool isFavorite() const { return favorite_; }
    void setFavorite(bool favorite);
    bool showsBottomSeparator() const { return showsBottomSeparator_; }
    void setShowsBottomSeparator(bool shows);
    // The photo to show once it arrives; the placeholder until then, and for a null promise. The
    // promise of the previous use is cancelled, so its photo never reaches this row.
    void setThumbnailImagePromise(const Promise<QImage>& promise);
    const Promise<QImage>& thumbnailImagePromise() const { return thumbnailImagePromise_; }
    // Hides or shows the texts, the favourite mark and the badge together.
    void shouldHideUIElements(bool hide);

    // The peer whose conversation the row shows, as the list set it.
    const QString& conversationProfileID() const { return conversationProfileID_; }
    void setConversationProfileID(const QString& profileID) { conversationProfileID_ = profileID; }

    std::shared_ptr<InboxCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<InboxCellDelegate> delegate) { delegate_ = std::move(delegate); }

    ui::Button* thumbnailButton() const { return thumbnailButton_; }
    ui::Label* displayNameLabel() const { return displayNameLabel_; }
    ui::Label* messageLabel() const { return messageLabel_; }
    ui::Label* messageActivityTimeLabel() const { return messageActivityTimeLabel_; }
    ui::ImageView* onlineIndicatorImageView() const { return onlineIndicatorImageView_; }
    ui::ImageView* favoriteIndicatorImageView() const { return favoriteIndicatorImageView_; }
    BadgeBubbleView* unreadCountBadge() const { return unreadCountBadge_; }
    ui::View* separatorView() const { return separatorView_; }
    // Between the favourite mark and the name: 999 while the mark shows, 997 otherwise, when the
    // online mark's spacing (998) places the name instead.
    ui::LayoutConstraint* favoriteToDisplayNameConstraint() const {
        return favoriteToDisplayNameConstraint_.get();
    }
    const ui::Image& defaultThumbnailImage() const { return defaultThumbnailImage_; }

    bool isAccessibilityElement() const override { return true; }
    QString accessibilityLabel() const override;
    QString accessibilityValue() const override;

    void didTapThumbnail();

protected:
    void layoutSubviews() override;
    void setSelected(bool selected) override;
    void setHighlighted(bool highlighted) override;

private:
    void buildSubviews();
    void showThumbnail(const QImage& image);
    void updateMessageLabel();
    void updateTextColors();
    void updateSubviewBackgrounds();

    bool online_ = false;
    bool favorite_ = false;
    bool showsBottomSeparator_ = true;
    bool wasReceived_ = false;
    Promise<QImage> thumbnailImagePromise_;
    quint64 thumbnailGeneration_ = 0;
    quint32 unreadMessageCount_ = 0;
    std::weak_ptr<InboxCellDelegate> delegate_;
    QPointer<ui::Button> thumbnailButton_;
    QPointer<ui::Label> displayNameLabel_;
    QPointer<ui::Label> messageLabel_;
    QPointer<ui::Label> messageActivityTimeLabel_;
    QPointer<ui::ImageView> onlineIndicatorImageView_;
    QPointer<ui::ImageView> favoriteIndicatorImageView_;
    std::shared_ptr<ui::LayoutConstraint> favoriteToDisplayNameConstraint_;
    std::shared_ptr<ui::LayoutConstraint> onlineToDisplayNameConstraint_;
    QPointer<BadgeBubbleView> unreadCountBadge_;
    QPointer<ui::View> separatorView_;
    QString messagePreview_;
    ui::Image defaultThumbnailImage_;
    QString conversationProfileID_;
};

}  // namespace tovrin
