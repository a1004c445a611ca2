/*
 * Builds the nearby grid's tile over the shared tile's subviews and keeps its decorations in step
 * with its state. The factory stacks a top gradient, a drawn bottom gradient and the own-tile
 * corner mark, then the shared indicators and name. The gradients stay hidden from set-up and
 * reuse until a media hash or an image arrives, and hide again without a photo. The corner mark
 * follows the current-member flag each time it is set. Layout sizes every decoration from the
 * content view's bounds.
 */
#include "Cascade/Screens/NearbyUserCollectionViewCell.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "Categories/UI/Color+Tovrin.h"
#include "UserInterface/GradientView.h"
#include "UserInterface/ModeratedImageView.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/text/Label.h"

namespace tovrin {

namespace {

// The share of the tile each gradient covers.
constexpr double topGradientShare = 0.3;
// The top 30 % and bottom 45 % leave the band from 30 % to 55 % of the height uncovered.
constexpr double bottomGradientShare = 0.45;
// Length in points of the corner mark's edges along the tile's top and right sides.
constexpr double ownTileMarkSide = 18;

// Darkens the photo towards the bottom edge, so the name reads on any photo.
ui::Image bottomGradientImage() {
    // Built once on first use and shared by every tile.
    static const ui::Image image = [] {
        QImage pixels(1, 64, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < pixels.height(); ++y) {
            const double t = double(y) / (pixels.height() - 1);
            // Alpha grows with the square of t, so it stays light near the top. Row 32 (t ≈ 0.51)
            // gets about 0.18, and the bottom row gets 0.7.
            pixels.setPixelColor(0, y, QColor::fromRgbF(0, 0, 0, 0.7 * t * t));
        }
        return ui::Image(pixels);
    }();
    return image;
}

// Marks the member's own tile: a gold corner at the top right.
class OwnTileOverlayView : public ui::View {
public:
    using View::View;

protected:
    void drawRect(QPainter& painter, const QRectF&) override {
        const QRectF area = bounds();
        QPainterPath corner;
        // A right triangle: 18 points along the top edge back from the corner and 18 down the
        // right edge; closing the path draws the diagonal.
        corner.moveTo(area.right() - ownTileMarkSide, area.top());
        corner.lineTo(area.right(), area.top());
        corner.lineTo(area.right(), area.top() + ownTileMarkSide);
        corner.closeSubpath();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(corner, tovrinGoldenRodColor());
    }
};

}  // namespace

NearbyUserCollectionViewCell::NearbyUserCollectionViewCell(QWidget* parent)
    : BaseCascadeCollectionViewCell(parent) {
    setAccessibilityIdentifier(QStringLiteral("Nearby User Cell"));
}

std::vector<ui::View*> NearbyUserCollectionViewCell::nib(QObject*) {
    return {fromNib()};
}

NearbyUserCollectionViewCell* NearbyUserCollectionViewCell::fromNib() {
    auto* cell = new NearbyUserCollectionViewCell();
    // A starting 124-point square; the frames below follow whatever size layout later finds.
    cell->setFrame(QRectF(0, 0, 124, 124));
    cell->buildCommonSubviews();
    cell->topGradientView_ = new GradientView();
    // The first colour is 45 % black and the second fully clear.
    cell->topGradientView_->setColors({QColor::fromRgbF(0, 0, 0, 0.45), QColor::fromRgbF(0, 0, 0, 0)});
    cell->topGradientView_->setUserInteractionEnabled(false);
    cell->topGradientView_->setAccessibilityIdentifier(QStringLiteral("topGradientView"));
    cell->contentView()->addSubview(cell->topGradientView_);
    cell->bottomGradientView_ = new ui::ImageView(bottomGradientImage());
    cell->bottomGradientView_->setContentMode(ui::ContentMode::ScaleToFill);
    cell->bottomGradientView_->setUserInteractionEnabled(false);
    cell->bottomGradientView_->setAccessibilityIdentifier(QStringLiteral("bottomGradientView"));
    cell->contentView()->addSubview(cell->bottomGradientView_);
    cell->selfOverlayView_ = new OwnTileOverlayView();
    cell->selfOverlayView_->setUserInteractionEnabled(false);
    cell->selfOverlayView_->setAccessibilityIdentifier(QStringLiteral("selfOverlayView"));
    // Added after both gradients so the mark draws over them, and before the indicators and name,
    // which stay above it.
    cell->contentView()->addSubview(cell->selfOverlayView_);
    cell->contentView()->addSubview(cell->onlineIndicator_);
    cell->contentView()->addSubview(cell->displayNameLabel_);
    cell->contentView()->addSubview(cell->favoriteIndicator_);
    cell->awakeFromNib();
    return cell;
}

void NearbyUserCollectionViewCell::awakeFromNib() {
    BaseCascadeCollectionViewCell::awakeFromNib();
    // Hidden from the start, so a tile with no photo yet shows no gradient; updateUI then sets the
    // mark from the current flag.
    setGradientsHidden(true);
    updateUI();
}

void NearbyUserCollectionViewCell::setIsCurrentUser(bool isCurrentUser) {
    BaseCascadeCollectionViewCell::setIsCurrentUser(isCurrentUser);
    // Each flag change re-evaluates the mark, so a reused tile drops a former owner's mark.
    updateUI();
}

void NearbyUserCollectionViewCell::updateUI() {
    if (selfOverlayView_) selfOverlayView_->setHidden(!isCurrentUser());
}

void NearbyUserCollectionViewCell::setCurrentMediaHash(const std::optional<QString>& mediaHash) {
    BaseCascadeCollectionViewCell::setCurrentMediaHash(mediaHash);
    // Same rule as the favourites tile: a hash shows both gradients before the image arrives, and
    // no hash hides them.
    setGradientsHidden(!mediaHash.has_value());
}

void NearbyUserCollectionViewCell::setImage(const ui::Image& image) {
    BaseCascadeCollectionViewCell::setImage(image);
    setGradientsHidden(false);
}

void NearbyUserCollectionViewCell::useDefaultImage() {
    BaseCascadeCollectionViewCell::useDefaultImage();
    setGradientsHidden(true);
}

void NearbyUserCollectionViewCell::prepareForReuse() {
    BaseCascadeCollectionViewCell::prepareForReuse();
    // Reuse hides both gradients until the next hash or image.
    setGradientsHidden(true);
}

void NearbyUserCollectionViewCell::setGradientsHidden(bool hidden) {
    if (topGradientView_) topGradientView_->setHidden(hidden);
    if (bottomGradientView_) bottomGradientView_->setHidden(hidden);
}

void NearbyUserCollectionViewCell::layoutSubviews() {
    BaseCascadeCollectionViewCell::layoutSubviews();
    const QSizeF size = contentView()->bounds().size();
    if (topGradientView_)
        topGradientView_->setFrame(QRectF(0, 0, size.width(), size.height() * topGradientShare));
    if (bottomGradientView_)
        bottomGradientView_->setFrame(QRectF(0, size.height() * (1 - bottomGradientShare), size.width(),
                                             size.height() * bottomGradientShare));
    // The overlay spans the whole tile; its drawing confines the mark to the top right corner.
    if (selfOverlayView_) selfOverlayView_->setFrame(QRectF(QPointF(0, 0), size));
}

}  // namespace tovrin
