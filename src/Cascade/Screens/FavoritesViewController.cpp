/*
 * Runs the favourites grid with a data source taken once from the container and an online-now
 * switch stored in the favourites manager. A listener marks the list stale when any member
 * changes. The filter is rebuilt from the manager's flag on every call and written back only
 * through that flag.
 */
#include "Cascade/Screens/FavoritesViewController.h"

#include "API/NearbyUser.h"
#include "Analytics/AnalyticsEvents.h"
#include "Cascade/ExpirationNotifier.h"
#include "Cascade/FavoritesManager.h"
#include "Cascade/Filter/CascadeFilter.h"
#include "platform/di/Injector.h"

namespace tovrin {

FavoritesViewController::~FavoritesViewController() = default;

std::shared_ptr<FavoritesCascadeDataSource> FavoritesViewController::favoritesCascadeDataSource() {
    // Once set, the cached source is returned as is, whatever the container holds later.
    if (!favoritesCascadeDataSource_ && injector())
        favoritesCascadeDataSource_ = injector()->get<FavoritesCascadeDataSource>();
    // Signed out: an empty grid rather than none.
    if (!favoritesCascadeDataSource_)
        favoritesCascadeDataSource_ = std::make_shared<FavoritesCascadeDataSource>();
    return favoritesCascadeDataSource_;
}

void FavoritesViewController::viewDidLoad() {
    BaseCascadeViewController::viewDidLoad();
    if (injector()) {
        favoritesManager_ = injector()->get<FavoritesManager>();
        // The listener holds the controller weakly, so it never keeps it alive; a notification
        // after the controller is gone does nothing.
        const auto weak = weakSelf<FavoritesViewController>();
        updateObservation_ = injector()->get<NotificationCenter>()->addObserver(
            NearbyUserDidUpdateNotification, nullptr, [weak](const Notification&) {
                if (auto self = weak.lock()) self->nearbyUserDidUpdate();
            });
    }
}

std::shared_ptr<CascadeFilter> FavoritesViewController::cascadeFilter() {
    // Before the view has loaded, or without a manager, online-now reads as off.
    const bool onlineNow = favoritesManager_ && favoritesManager_->isFavoritesFilteredByOnlineNow();
    return std::make_shared<CascadeFilter>(onlineNow, false, true);
}

void FavoritesViewController::setCascadeFilter(std::shared_ptr<CascadeFilter> cascadeFilter) {
    // A null filter, or no manager yet, changes nothing.
    if (favoritesManager_ && cascadeFilter)
        favoritesManager_->setFavoritesFilteredByOnlineNow(cascadeFilter->onlineNow());
}

QString FavoritesViewController::filteredOnlineOnlyTovrinEventName() const {
    return EVENT_favorites_filtered_online_only;
}

QString FavoritesViewController::filterOptionsViewedEventName() const {
    return EVENT_favorites_filter_options_viewed;
}

void FavoritesViewController::nearbyUserDidUpdate() {
    // No fetch here, even while the screen shows; only the notifier's flag changes.
    expirationNotifier()->setExpired(true);
}

}  // namespace tovrin
