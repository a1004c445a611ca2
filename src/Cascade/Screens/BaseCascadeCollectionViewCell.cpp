#include "Cascade/Screens/BaseCascadeCollectionViewCell.h"

#include <QPainter>
#include <algorithm>
#include <map>
#include <tuple>

#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "Categories/UI/Image+Tovrin.h"
#include "Media/MediaService.h"
#include "UserInterface/ModeratedImageView.h"
#include "platform/foundation/Localization.h"
#include "platform/system/Device.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/input/TapGestureRecognizer.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/text/LongText.h"

namespace tovrin {

namespace {

constexpr double tileMargin = 5;
constexpr double markSide = 8;
constexpr double markGap = 4;
constexpr double favoriteMarkSide = 14;
constexpr double nameHeight = 18;

// The corner mask, and over it the frame the content view is given: a frame drawn by the content
// view itself would lie under the photo.
class TileMaskView : public ui::ImageView {
public:
    using ImageView::ImageView;

protected:
    void drawRect(QPainter& painter, const QRectF&) override {
        painter.drawImage(QPointF(0, 0), renderedMask(painter.device()->devicePixelRatioF()));
        const auto* content = superview();
        if (!content || content->borderWidth() <= 0) return;
        const double width = content->borderWidth();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(content->borderColor(), width));
        painter.setBrush(Qt::NoBrush);
        const double radius = content->cornerRadius();
        painter.drawRoundedRect(bounds().adjusted(width / 2, width / 2, -width / 2, -width / 2), radius,
                                radius);
    }

private:
    // Every tile of a grid has the same size: the stretched mask is drawn once per size and tint and
    // then copied, instead of nine scaled slices for every tile at every frame. Main thread only.
    QImage renderedMask(qreal devicePixelRatio) const {
        using CacheKey = std::tuple<int, int, QRgb, int>;
        static std::map<CacheKey, QImage> rendered;
        const QSize pixels = (bounds().size() * devicePixelRatio).toSize();
        const CacheKey key{pixels.width(), pixels.height(), tintColor().rgba(),
                           qRound(devicePixelRatio * 100)};
        if (const auto found = rendered.find(key); found != rendered.end()) return found->second;
        QImage mask(pixels, QImage::Format_ARGB32_Premultiplied);
        mask.setDevicePixelRatio(devicePixelRatio);
        mask.fill(Qt::transparent);
        QPainter painter(&mask);
        image().draw(painter, QRectF(QPointF(0, 0), bounds().size()), tintColor());
        painter.end();
        if (rendered.size() >= 8) rendered.clear();
        rendered.emplace(key, mask);
        return mask;
    }
};

}  // namespace

BaseCascadeCollectionViewCell::BaseCascadeCollectionViewCell(QWidget* parent) : CollectionViewCell(parent) {}

void BaseCascadeCollectionViewCell::buildCommonSubviews() {
    contentView()->setBackgroundColor(tovrinDefaultImageBackgroundColor());
    thumbnailImageView_ = new ModeratedImageView();
    thumbnailImageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    thumbnailImageView_->setAccessibilityIdentifier(QStringLiteral("thumbnailImageView"));
    thumbnailImageView_->setSmall(true);
    contentView()->addSubview(thumbnailImageView_);
    thumbnailImageView_->awakeFromNib();
    displayNameLabel_ = new ui::Label();
    displayNameLabel_->setFont(tovrinFont(QStringLiteral("DINOT-Bold"), 13));
    displayNameLabel_->setTextColor(Qt::white);
    displayNameLabel_->setShadow(ui::TextShadow{QPointF(0, 1), 0, QColor(0, 0, 0, 150)});
    displayNameLabel_->setAccessibilityIdentifier(QStringLiteral("displayNameLabel"));
    onlineIndicator_ = new ui::ImageView();
    onlineIndicator_->setContentMode(ui::ContentMode::ScaleAspectFit);
    onlineIndicator_->setAccessibilityIdentifier(QStringLiteral("onlineIndicator"));
    favoriteIndicator_ = new ui::ImageView(ui::Image::named(QStringLiteral("favorite-indicator")));
    favoriteIndicator_->setContentMode(ui::ContentMode::ScaleAspectFit);
    favoriteIndicator_->setAccessibilityIdentifier(QStringLiteral("favoriteIndicator"));
    favoriteIndicator_->setHidden(true);
}

void BaseCascadeCollectionViewCell::awakeFromNib() {
    // Only the double tap: selecting a tile is the collection view's, once the tap is not the first
    // of a double tap (a double tap opens the chat alone, not the profile too).
    QPointer<BaseCascadeCollectionViewCell> guard(this);
    doubleTapGestureRecognizer_ = std::make_shared<ui::TapGestureRecognizer>([guard](ui::GestureRecognizer&) {
        if (guard) guard->didReceiveDoubleTap();
    });
    doubleTapGestureRecognizer_->setNumberOfTapsRequired(2);
    doubleTapGestureRecognizer_->setDelaysTouchesEnded(true);
    contentView()->addGestureRecognizer(doubleTapGestureRecognizer_);

    // The grid's ground colour outside a rounded rectangle rounds the tile's corners.
    maskImageView_ = new TileMaskView(tvr_cascadeMaskImage());
    maskImageView_->setContentMode(ui::ContentMode::ScaleToFill);
    maskImageView_->setTintColor(tovrinGrayBlack1Color());
    maskImageView_->setUserInteractionEnabled(false);
    maskImageView_->setAccessibilityIdentifier(QStringLiteral("cascadeMask"));
    contentView()->addSubview(maskImageView_);

    if (Device::current()->userInterfaceIdiom() == UserInterfaceIdiom::Pad && displayNameLabel_) {
        QFont font = displayNameLabel_->font();
        font.setPixelSize(18);
        displayNameLabel_->setFont(font);
    }
    setOnline(online_);
}

void BaseCascadeCollectionViewCell::setCurrentMediaHash(const std::optional<QString>& mediaHash) {
    currentMediaHash_ = mediaHash;
    accessibilityLabelDidChange();
}

void BaseCascadeCollectionViewCell::setOnline(bool online) {
    online_ = online;
    if (onlineIndicator_)
        onlineIndicator_->setImage(online ? onlineIndicatorImage() : offlineIndicatorImage());
    accessibilityLabelDidChange();
}

void BaseCascadeCollectionViewCell::setFavorite(bool favorite) {
    favorite_ = favorite;
    if (favoriteIndicator_) favoriteIndicator_->setHidden(!favorite);
    setNeedsLayout();
    accessibilityLabelDidChange();
}

void BaseCascadeCollectionViewCell::setIsCurrentUser(bool isCurrentUser) {
    isCurrentUser_ = isCurrentUser;
}

const ui::Image& BaseCascadeCollectionViewCell::onlineIndicatorImage() {
    if (!onlineIndicatorImage_) onlineIndicatorImage_ = ui::Image::named(QStringLiteral("online-indicator"));
    return *onlineIndicatorImage_;
}

const ui::Image& BaseCascadeCollectionViewCell::offlineIndicatorImage() {
    if (!offlineIndicatorImage_)
        offlineIndicatorImage_ = ui::Image::named(QStringLiteral("offline-indicator"));
    return *offlineIndicatorImage_;
}

void BaseCascadeCollectionViewCell::setImage(const ui::Image& image) {
    if (thumbnailImageView_) thumbnailImageView_->setImage(image);
}

void BaseCascadeCollectionViewCell::useDefaultImage() {
    // Every tile shows it before its photo comes.
    if (thumbnailImageView_) thumbnailImageView_->setImage(tvr_defaultMemberImage());
}

bool BaseCascadeCollectionViewCell::setThumbnail(const ui::Image& image, const QString& forMediaHash) {
    if (currentMediaHash_ != forMediaHash) return false;
    setImage(image);
    return true;
}

void BaseCascadeCollectionViewCell::loadThumbnail(MediaService& mediaService) {
    if (!currentMediaHash_ || currentMediaHash_->isEmpty()) {
        useDefaultImage();
        return;
    }
    const QString hash = *currentMediaHash_;
    const Promise<QImage> thumbnail = mediaService.thumbnailImageForMediaHash(hash);
    // A thumbnail in memory shows at once: a reused tile is rendered once, with its photo, not with
    // the placeholder first and the photo a turn later.
    if (const std::optional<QImage> cached = thumbnail.value()) {
        setImage(ui::Image(*cached, cached->devicePixelRatio()));
        return;
    }
    useDefaultImage();
    // The tile may be reused or gone by the time the picture arrives.
    QPointer<BaseCascadeCollectionViewCell> guard(this);
    thumbnail.then([guard, hash](const QImage& image) {
        if (guard) guard->setThumbnail(ui::Image(image, image.devicePixelRatio()), hash);
    });
}

void BaseCascadeCollectionViewCell::didReceiveDoubleTap() {
    if (const auto delegate = doubleTapDelegate_.lock()) delegate->nearbyUserCellWasDoubleTapped(*this);
}

// The grid's most heard words: the member as a person names them, then what the tile's marks show.
QString BaseCascadeCollectionViewCell::accessibilityLabel() const {
    const QString shown = displayNameLabel_ ? displayNameLabel_->text().trimmed() : QString();
    const QString name =
        shown.isEmpty() ? localizedString("Member without a name") : ui::LongText::beginning(shown);
    const QString status = online_ ? localizedString("online") : localizedString("offline");
    const bool favoriteShown = favoriteIndicator_ && !favoriteIndicator_->isHidden();
    const QString favorite = favoriteShown ? localizedString(", favorite") : QString();
    return localizedFormat("%@, %@%@", {name, status, favorite});
}

QRectF BaseCascadeCollectionViewCell::displayNameFrame(const QSizeF& size) const {
    const double left = tileMargin + markSide + markGap;
    // The favourite mark keeps its place at the end of the line; without it the name runs to the edge.
    const double right = size.width() - tileMargin - (favorite_ ? favoriteMarkSide + markGap : 0);
    return QRectF(left, size.height() - tileMargin - nameHeight, std::max(0.0, right - left), nameHeight);
}

void BaseCascadeCollectionViewCell::layoutSubviews() {
    CollectionViewCell::layoutSubviews();
    const QRectF area = contentView()->bounds();
    const QSizeF size = area.size();
    if (thumbnailImageView_) thumbnailImageView_->setFrame(QRectF(QPointF(0, 0), size));
    const QRectF name = displayNameFrame(size);
    if (displayNameLabel_) displayNameLabel_->setFrame(name);
    if (onlineIndicator_)
        onlineIndicator_->setFrame(QRectF(tileMargin, name.center().y() - markSide / 2, markSide, markSide));
    if (favoriteIndicator_)
        favoriteIndicator_->setFrame(QRectF(size.width() - tileMargin - favoriteMarkSide,
                                            name.center().y() - favoriteMarkSide / 2, favoriteMarkSide,
                                            favoriteMarkSide));
    if (maskImageView_) {
        maskImageView_->setFrame(QRectF(QPointF(0, 0), size));
        contentView()->bringSubviewToFront(maskImageView_);
    }
}

}  // namespace tovrin
