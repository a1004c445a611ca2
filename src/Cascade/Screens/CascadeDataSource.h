#pragma once

#include <memory>

#include "Cascade/Screens/BaseCascadeDataSource.h"

namespace tovrin {

class MyProfileImageManager;
class NearbyUserCollectionViewCell;

// The nearby grid's members, with the member's own tile first once it is known.
class CascadeDataSource : public BaseCascadeDataSource {
public:
    explicit CascadeDataSource(
        std::shared_ptr<NotificationCenter> notificationCenter = NotificationCenter::defaultCenter());

    // The own tile: always the data source's own online copy, never a caller's record.
    const std::shared_ptr<NearbyUser>& currentNearbyUser() const { return currentNearbyUser_; }
    // Takes a copy of the member as the own tile: it replaces the entry holding the own profile id,
    // or goes first when none does.
    void setCurrentNearbyUser(const NearbyUser& nearbyUser);

    // Set by the nearby grid when its view loads.
    const std::shared_ptr<MyProfileImageManager>& myProfileImageManager() const {
        return myProfileImageManager_;
    }
    void setMyProfileImageManager(std::shared_ptr<MyProfileImageManager> manager) {
        myProfileImageManager_ = std::move(manager);
    }

    const NearbyUsers& nearbyUsers() const override { return mutableNearbyUsers_; }
    // A fresh list, the own tile first when there is one.
    void setNearbyUsers(const NearbyUsers& nearbyUsers) override;
    // A further page: members it repeats move to their new place; the own profile id in a page is
    // left out, the own tile stays first.
    void appendNearbyUsers(const NearbyUsers& nearbyUsers) override;
    QString cellIdentifier() const override;
    CellNib nib() const override;
    // The own profile for the first position when it holds the signed-in member, else another
    // member's profile.
    Key profileViewControllerClassForIndex(qsizetype index) const override;

    ui::CollectionViewCell* cellForItemAtIndexPath(ui::CollectionView& collectionView,
                                                   const ui::IndexPath& indexPath) override;
    void configureCell(NearbyUserCollectionViewCell& cell, const std::shared_ptr<NearbyUser>& user) const;

protected:
    NearbyUsers& mutableList() override { return mutableNearbyUsers_; }

private:
    void nearbyUserDidUpdateForCascadeDataSource(const Notification& notification);

    std::shared_ptr<NearbyUser> currentNearbyUser_;
    std::shared_ptr<MyProfileImageManager> myProfileImageManager_;
    NearbyUsers mutableNearbyUsers_;
};

}  // namespace tovrin
