#pragma once

#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "UserInterface/ModeratedImageView.h"
#include "platform/promise/Promise.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/scrolling/CollectionViewCell.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Image.h"

class QImage;

namespace tovrin {

class BaseCascadeCollectionViewCell;
class MediaService;

namespace ui {
class TapGestureRecognizer;
}  // namespace ui

class NearbyUserCellDoubleTapDelegate {
public:
    virtual ~NearbyUserCellDoubleTapDelegate() = default;
    virtual void nearbyUserCellWasDoubleTapped(BaseCascadeCollectionViewCell& cell) = 0;
};

// A square grid tile of one member: photo or placeholder, name, online mark and favourite mark,
// corners rounded by the grid's mask. It holds no member record: the data source fills it.
class BaseCascadeCollectionViewCell : public ui::CollectionViewCell {
    Q_OBJECT
public:
    explicit BaseCascadeCollectionViewCell(QWidget* parent = nullptr);

    // Set-up once the "nib" built the subviews: the double tap, the corner mask, the pad's type.
    virtual void awakeFromNib();

    ModeratedImageView* thumbnailImageView() const { return thumbnailImageView_; }
    ui::Label* displayNameLabel() const { return displayNameLabel_; }
    ui::ImageView* onlineIndicator() const { return onlineIndicator_; }
    ui::ImageView* favoriteIndicator() const { return favoriteIndicator_; }
    ui::ImageView* maskImageView() const { return maskImageView_; }
    const std::shared_ptr<ui::TapGestureRecognizer>& doubleTapGestureRecognizer() const {
        return doubleTapGestureRecognizer_;
    }

    // The photo the tile is meant to show; nothing for a member without photo.
    const std::optional<QString>& currentMediaHash() const { return currentMediaHash_; }
    virtual void setCurrentMediaHash(const std::optional<QString>& mediaHash);

    std::shared_ptr<NearbyUserCellDoubleTapDelegate> doubleTapDelegate() const {
        return doubleTapDelegate_.lock();
    }
    void setDoubleTapDelegate(std::weak_ptr<NearbyUserCellDoubleTapDelegate> delegate) {
        doubleTapDelegate_ = std::move(delegate);
    }

    bool isOnline() const { return online_; }
    virtual void setOnline(bool online);
    bool isFavorite() const { return favorite_; }
    virtual void setFavorite(bool favorite);
    bool isCurrentUser() const { return isCurrentUser_; }
    virtual void setIsCurrentUser(bool isCurrentUser);

    const ui::Image& onlineIndicatorImage();
    const ui::Image& offlineIndicatorImage();

    virtual void setImage(const ui::Image& image);
    virtual void useDefaultImage();
    // The thumbnail for that hash, shown only while the tile still means that photo: a tile reused
    // for another member meanwhile drops it.
    bool setThumbnail(const ui::Image& image, const QString& forMediaHash);
    // The placeholder, then the member's thumbnail from the media service once it arrives, unless the
    // tile was reused meanwhile. A tile without hash keeps the placeholder.
    void loadThumbnail(MediaService& mediaService);

    void didReceiveDoubleTap();

    bool isAccessibilityElement() const override { return true; }
    QString accessibilityLabel() const override;

protected:
    void layoutSubviews() override;
    // Where the name label goes in a tile of that size: the favourite mark takes room at its end.
    virtual QRectF displayNameFrame(const QSizeF& size) const;

    // Built by the subclasses' "nibs".
    QPointer<ModeratedImageView> thumbnailImageView_;
    QPointer<ui::Label> displayNameLabel_;
    QPointer<ui::ImageView> onlineIndicator_;
    QPointer<ui::ImageView> favoriteIndicator_;
    void buildCommonSubviews();

private:
    QPointer<ui::ImageView> maskImageView_;
    std::shared_ptr<ui::TapGestureRecognizer> doubleTapGestureRecognizer_;
    std::optional<QString> currentMediaHash_;
    std::weak_ptr<NearbyUserCellDoubleTapDelegate> doubleTapDelegate_;
    bool online_ = false;
    bool favorite_ = false;
    bool isCurrentUser_ = false;
    std::optional<ui::Image> onlineIndicatorImage_;
    std::optional<ui::Image> offlineIndicatorImage_;
};

}  // namespace tovrin
