/*
 * Keeps the favourites grid's member list and fills each tile from it. A fresh first page replaces
 * the list and marks it as started, so later pages can be appended to it. The cell method reads
 * that same list by item index and hands each filled tile to the cell delegate before returning
 * it.
 */
#include "Cascade/Screens/FavoritesCascadeDataSource.h"

#include "API/NearbyUser.h"
#include "Cascade/Screens/FavoritesCollectionViewCell.h"
#include "Categories/Date+RelativeText.h"
#include "Categories/UI/Color+Tovrin.h"
#include "Helpers/DeviceCurrentDateProvider.h"
#include "InjectorKeys.h"
#include "Units/UnitConverter.h"
#include "UserInterface/Nibs.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/text/Label.h"

namespace tovrin {

void FavoritesCascadeDataSource::setNearbyUsers(const NearbyUsers& nearbyUsers) {
    // Replaces the whole list, order and repeats included. An empty page still counts as a started
    // list, so the pages after it are appended.
    mutableFavoriteUsers_ = nearbyUsers;
    hasList_ = true;
}

void FavoritesCascadeDataSource::appendNearbyUsers(const NearbyUsers& nearbyUsers) {
    // A page belongs after the fresh list of a first page; before one there is nothing to add to.
    if (!hasList_) return;
    mutableFavoriteUsers_.insert(mutableFavoriteUsers_.end(), nearbyUsers.begin(), nearbyUsers.end());
}

QString FavoritesCascadeDataSource::cellIdentifier() const {
    return FavoritesCollectionViewCell::cellIdentifier();
}

BaseCascadeDataSource::CellNib FavoritesCascadeDataSource::nib() const {
    // Returns a maker rather than a tile. Each call loads the nib afresh and casts its first view;
    // a first view of another type gives null.
    return [] {
        return qobject_cast<ui::CollectionViewCell*>(
            loadNibNamed(QStringLiteral("FavoritesCollectionViewCell")).front());
    };
}

ui::CollectionViewCell* FavoritesCascadeDataSource::cellForItemAtIndexPath(ui::CollectionView& collectionView,
                                                                           const ui::IndexPath& indexPath) {
    auto* cell = collectionView.dequeueReusableCell<FavoritesCollectionViewCell>(cellIdentifier(), indexPath);
    const auto& users = nearbyUsers();
    // An index past the list's end, such as item 5 of a four-member list, yields no member, and
    // the tile comes back exactly as dequeued.
    const auto user = size_t(indexPath.item) < users.size() ? users[size_t(indexPath.item)] : nullptr;
    if (!user) return cell;
    // The texts the tile is heard by come first: the flags set after them announce its name.
    cell->displayNameLabel()->setText(user->displayName().isEmpty() ? QStringLiteral(" ")
                                                                    : user->displayName());
    // Asked anew for every tile, so a changed unit preference shows on the next tile drawn.
    const auto converter = injector() ? injector()->get<UnitConverter>() : nullptr;
    // A member with no known distance is passed as 0 metres. With no converter the line is empty,
    // and the cell's layout then gives it no row.
    cell->distanceLabel()->setText(
        converter ? converter->distanceStringFromMeters(user->distance().value_or(0)) : QString());
    cell->distanceLabel()->setTextColor(tovrinGray1Color());
    if (user->isOnline()) {
        cell->lastSeenLabel()->setText(localizedString("Online Now"));
    } else if (const auto lastSeen = user->lastSeen()) {
        const auto clock = injector() ? injector()->get<DeviceCurrentDateProvider>() : nullptr;
        // Uses the injected clock when there is one, so a fixed clock gives fixed texts; otherwise
        // it uses the system time.
        const Date now = clock ? clock->currentDate() : Date::now();
        cell->lastSeenLabel()->setText(timeIntervalAsStringSinceDate(*lastSeen, now, 0));
    } else {
        cell->lastSeenLabel()->setText(QString());
    }
    cell->setCurrentMediaHash(user->mediaHash());
    cell->setOnline(user->isOnline());
    // Green only for an online member, whose line reads Online Now. Every other line, empty ones
    // too, is set gray, so a reused tile loses the green.
    cell->lastSeenLabel()->setTextColor(user->isOnline() ? tovrinOnlineGreenColor() : tovrinGray1Color());
    cell->setFavorite(user->isFavorite());
    cell->setNeedsLayout();
    // The delegate sees the tile fully filled and flagged for layout, just before it is returned.
    if (const auto delegate = cellDelegate())
        delegate->cascadeDataSourceWillBeginDisplayingCell(*this, *cell);
    return cell;
}

Key FavoritesCascadeDataSource::profileViewControllerClassForIndex(qsizetype) const {
    return Key(InjectorKeyOtherProfileViewController);
}

}  // namespace tovrin
