#pragma once

#include "Cascade/Screens/BaseCascadeCollectionViewCell.h"

namespace tovrin {

// A favourites grid tile: the name, the distance and when the member was last seen over a bottom
// gradient.
class FavoritesCollectionViewCell : public BaseCascadeCollectionViewCell {
    Q_OBJECT
public:
    static inline const QString favoritesCellIdentifier = QStringLiteral("favoritesCellIdentifier");
    static QString cellIdentifier() { return favoritesCellIdentifier; }

    explicit FavoritesCollectionViewCell(QWidget* parent = nullptr);
    // The "nib" "FavoritesCollectionViewCell": a tile with its subviews, set up.
    static FavoritesCollectionViewCell* fromNib();
    static std::vector<ui::View*> nib(QObject* owner);

    ui::Label* distanceLabel() const { return distanceLabel_; }
    ui::Label* lastSeenLabel() const { return lastSeenLabel_; }
    ui::ImageView* bottomGradient() const { return bottomGradient_; }

    void setCurrentMediaHash(const std::optional<QString>& mediaHash) override;
    void setImage(const ui::Image& image) override;
    void useDefaultImage() override;
    void prepareForReuse() override;
    // Heard as it shows: the member, then the distance and when last seen.
    QString accessibilityLabel() const override;

protected:
    void layoutSubviews() override;
    QRectF displayNameFrame(const QSizeF& size) const override;

private:
    int detailLinesShown() const;
    QPointer<ui::Label> distanceLabel_;
    QPointer<ui::Label> lastSeenLabel_;
    QPointer<ui::ImageView> bottomGradient_;
};

}  // namespace tovrin
