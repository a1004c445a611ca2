#pragma once

#include "Cascade/Screens/BaseCascadeDataSource.h"

namespace tovrin {

// The favourites grid's members, in the order the pages brought them.
class FavoritesCascadeDataSource : public BaseCascadeDataSource {
public:
    using BaseCascadeDataSource::BaseCascadeDataSource;

    const NearbyUsers& nearbyUsers() const override { return mutableFavoriteUsers_; }
    void setNearbyUsers(const NearbyUsers& nearbyUsers) override;
    // Appends the page as it came, without removing repeats; nothing before the first fresh list.
    void appendNearbyUsers(const NearbyUsers& nearbyUsers) override;
    QString cellIdentifier() const override;
    CellNib nib() const override;
    // Another member's profile at every position.
    Key profileViewControllerClassForIndex(qsizetype index) const override;

    // A filled favourites tile: name, photo hash, marks, distance in the current unit and when the
    // member was last seen, by the container's current converter and clock.
    ui::CollectionViewCell* cellForItemAtIndexPath(ui::CollectionView& collectionView,
                                                   const ui::IndexPath& indexPath) override;

protected:
    NearbyUsers& mutableList() override { return mutableFavoriteUsers_; }

private:
    NearbyUsers mutableFavoriteUsers_;
    bool hasList_ = false;
};

}  // namespace tovrin
