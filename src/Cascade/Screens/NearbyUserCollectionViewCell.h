#pragma once

#include "Cascade/Screens/BaseCascadeCollectionViewCell.h"
#include "UserInterface/GradientView.h"

namespace tovrin {

// A nearby grid tile: gradients over a loaded photo (never over the placeholder) and the overlay
// that marks the member's own tile.
class NearbyUserCollectionViewCell : public BaseCascadeCollectionViewCell {
    Q_OBJECT
public:
    static inline const QString nearbyUserCellIdentifier = QStringLiteral("nearbyUserCellIdentifier");
    static QString cellIdentifier() { return nearbyUserCellIdentifier; }

    explicit NearbyUserCollectionViewCell(QWidget* parent = nullptr);
    // The "nib" "NearbyUserCollectionViewCell": a tile with its subviews, set up.
    static NearbyUserCollectionViewCell* fromNib();
    static std::vector<ui::View*> nib(QObject* owner);

    void awakeFromNib() override;

    ui::ImageView* bottomGradientView() const { return bottomGradientView_; }
    GradientView* topGradientView() const { return topGradientView_; }
    ui::View* selfOverlayView() const { return selfOverlayView_; }

    void setIsCurrentUser(bool isCurrentUser) override;
    void updateUI();
    void setCurrentMediaHash(const std::optional<QString>& mediaHash) override;
    void setImage(const ui::Image& image) override;
    void useDefaultImage() override;
    void prepareForReuse() override;

protected:
    void layoutSubviews() override;

private:
    void setGradientsHidden(bool hidden);

    QPointer<ui::ImageView> bottomGradientView_;
    QPointer<GradientView> topGradientView_;
    QPointer<ui::View> selfOverlayView_;
};

}  // namespace tovrin
