/*
 * Builds and lays out the favourites tile on top of the shared tile's subviews. The factory adds a
 * stretched bottom gradient and two detail lines, then stacks the shared indicators and name above
 * them. The image and media-hash overrides show the gradient only when there is a photo. Layout
 * places the detail lines from the bottom up, skipping empty ones, and moves the name up by the
 * same count of filled lines. This keeps the frames and the accessibility label in agreement on
 * which lines show.
 */
#include "Cascade/Screens/FavoritesCollectionViewCell.h"

#include <QImage>
#include <algorithm>

#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "UserInterface/ModeratedImageView.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/text/Label.h"

namespace tovrin {

namespace {

// Side inset of the detail lines and the height each filled line takes. The gradient covers the
// lowest 55 % of the tile.
constexpr double favoritesMargin = 6;
constexpr double detailLineHeight = 14;
constexpr double favoritesGradientShare = 0.55;

// Darkens the lower part of the photo under the three lines of text.
ui::Image favoritesGradientImage() {
    // Built once on first use and shared by every tile.
    static const ui::Image image = [] {
        QImage pixels(1, 64, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < pixels.height(); ++y) {
            // t runs from 0 at the top row to 1 at the bottom. Alpha climbs as 0.8 × 1.4t until t
            // ≈ 0.71, then holds at 0.8; row 32 (t ≈ 0.51) gets about 0.57.
            const double t = double(y) / (pixels.height() - 1);
            pixels.setPixelColor(0, y, QColor::fromRgbF(0, 0, 0, 0.8 * std::min(1.0, t * 1.4)));
        }
        return ui::Image(pixels);
    }();
    return image;
}

ui::Label* detailLabel(const QString& identifier) {
    auto* label = new ui::Label();
    label->setFont(tovrinFont(QStringLiteral("DINOT"), 11));
    label->setTextColor(tovrinGray1Color());
    label->setAccessibilityIdentifier(identifier);
    return label;
}

}  // namespace

FavoritesCollectionViewCell::FavoritesCollectionViewCell(QWidget* parent)
    : BaseCascadeCollectionViewCell(parent) {
    setAccessibilityIdentifier(QStringLiteral("Favorites Cell"));
}

std::vector<ui::View*> FavoritesCollectionViewCell::nib(QObject*) {
    return {fromNib()};
}

FavoritesCollectionViewCell* FavoritesCollectionViewCell::fromNib() {
    auto* cell = new FavoritesCollectionViewCell();
    // A starting 186-point square; layout works from the content view's bounds, so any later size
    // rescales every frame.
    cell->setFrame(QRectF(0, 0, 186, 186));
    cell->buildCommonSubviews();
    cell->bottomGradient_ = new ui::ImageView(favoritesGradientImage());
    cell->bottomGradient_->setContentMode(ui::ContentMode::ScaleToFill);
    cell->bottomGradient_->setUserInteractionEnabled(false);
    cell->bottomGradient_->setAccessibilityIdentifier(QStringLiteral("bottomGradient"));
    // Added before the labels and indicators so it lies beneath them; the order of these
    // addSubview calls is the stacking order.
    cell->contentView()->addSubview(cell->bottomGradient_);
    cell->distanceLabel_ = detailLabel(QStringLiteral("distanceLabel"));
    cell->lastSeenLabel_ = detailLabel(QStringLiteral("lastSeenLabel"));
    cell->contentView()->addSubview(cell->distanceLabel_);
    cell->contentView()->addSubview(cell->lastSeenLabel_);
    cell->contentView()->addSubview(cell->onlineIndicator_);
    cell->contentView()->addSubview(cell->displayNameLabel_);
    cell->contentView()->addSubview(cell->favoriteIndicator_);
    // Runs only after every subview is in place, as a nib load would.
    cell->awakeFromNib();
    return cell;
}

void FavoritesCollectionViewCell::setCurrentMediaHash(const std::optional<QString>& mediaHash) {
    BaseCascadeCollectionViewCell::setCurrentMediaHash(mediaHash);
    // No hash means no photo to darken, so the gradient hides; a hash shows it even before the
    // image arrives.
    if (bottomGradient_) bottomGradient_->setHidden(!mediaHash.has_value());
}

void FavoritesCollectionViewCell::setImage(const ui::Image& image) {
    BaseCascadeCollectionViewCell::setImage(image);
    if (bottomGradient_) bottomGradient_->setHidden(false);
}

void FavoritesCollectionViewCell::useDefaultImage() {
    BaseCascadeCollectionViewCell::useDefaultImage();
    if (bottomGradient_) bottomGradient_->setHidden(true);
}

void FavoritesCollectionViewCell::prepareForReuse() {
    BaseCascadeCollectionViewCell::prepareForReuse();
    // Shown again on reuse until the next media hash or image decides.
    if (bottomGradient_) bottomGradient_->setHidden(false);
}

int FavoritesCollectionViewCell::detailLinesShown() const {
    int lines = 0;
    // Counts the filled lines among the two; a null pointer counts as empty.
    for (const ui::Label* label : {distanceLabel_.data(), lastSeenLabel_.data()}) {
        if (label && !label->text().isEmpty()) ++lines;
    }
    return lines;
}

QString FavoritesCollectionViewCell::accessibilityLabel() const {
    // The base label comes first, then each filled detail line. For example, the name, "2 km" and
    // "Online Now" are joined by commas, and empty lines are left out.
    QStringList said{BaseCascadeCollectionViewCell::accessibilityLabel()};
    for (const ui::Label* label : {distanceLabel_.data(), lastSeenLabel_.data()})
        if (label && !label->text().isEmpty()) said << label->text();
    return said.join(QStringLiteral(", "));
}

QRectF FavoritesCollectionViewCell::displayNameFrame(const QSizeF& size) const {
    // The name sits above the distance and last-seen lines that have a text.
    const QRectF line = BaseCascadeCollectionViewCell::displayNameFrame(size);
    // With both lines filled the name moves up 28 points; with one, 14; with none it stays at the
    // base frame.
    return line.translated(0, -detailLinesShown() * detailLineHeight);
}

void FavoritesCollectionViewCell::layoutSubviews() {
    BaseCascadeCollectionViewCell::layoutSubviews();
    const QSizeF size = contentView()->bounds().size();
    const double width = std::max(0.0, size.width() - 2 * favoritesMargin);
    // Bottom up, an empty line taking no room.
    double bottom = size.height() - 5;
    for (ui::Label* label : {lastSeenLabel_.data(), distanceLabel_.data()}) {
        if (!label) continue;
        label->setFrame(QRectF(favoritesMargin, bottom - detailLineHeight, width, detailLineHeight));
        // An empty label still gets a frame at the current bottom, but the next label takes the
        // same slot. With no last-seen text, the distance line sits lowest.
        if (!label->text().isEmpty()) bottom -= detailLineHeight;
    }
    // On a 186-point tile the gradient starts 83.7 points down and is 102.3 points high.
    if (bottomGradient_)
        bottomGradient_->setFrame(QRectF(0, size.height() * (1 - favoritesGradientShare), size.width(),
                                         size.height() * favoritesGradientShare));
}

}  // namespace tovrin
