#pragma once

#include <memory>

#include "Cascade/Screens/BaseCascadeViewController.h"
#include "Cascade/Screens/FavoritesCascadeDataSource.h"
#include "platform/foundation/NotificationCenter.h"

namespace tovrin {

class FavoritesManager;

// The member's favourites, two to a row with distance and last seen. Every request asks for
// favourites only and never applies My Type; the one switch here, online now, lives in the local
// preferences, apart from the nearby grid's.
class FavoritesViewController : public BaseCascadeViewController {
public:
    using BaseCascadeViewController::BaseCascadeViewController;
    ~FavoritesViewController() override;

    // The signed-in member's data source, asked for once.
    std::shared_ptr<FavoritesCascadeDataSource> favoritesCascadeDataSource();
    const std::shared_ptr<FavoritesManager>& favoritesManager() const { return favoritesManager_; }

    int numberOfCollectionItemsPerRow() const override { return 2; }
    std::shared_ptr<BaseCascadeDataSource> baseCascadeDataSource() override {
        return favoritesCascadeDataSource();
    }
    bool isMyTypeEnabled() const override { return false; }
    Promise<bool> retrieveFilters() override { return Promise<bool>::resolved(true); }
    // A new record at every call.
    std::shared_ptr<CascadeFilter> cascadeFilter() override;
    // Keeps the online-now switch only.
    void setCascadeFilter(std::shared_ptr<CascadeFilter> cascadeFilter) override;
    QString referringScreen() const override { return QStringLiteral("Favorites"); }
    QString filteredOnlineOnlyTovrinEventName() const override;
    QString filterOptionsViewedEventName() const override;

    // A member changed elsewhere (unfavourited on a profile): the list is fetched again at the next
    // showing.
    void nearbyUserDidUpdate();

protected:
    void viewDidLoad() override;

private:
    std::shared_ptr<FavoritesCascadeDataSource> favoritesCascadeDataSource_;
    std::shared_ptr<FavoritesManager> favoritesManager_;
    NotificationToken updateObservation_;
};

}  // namespace tovrin
