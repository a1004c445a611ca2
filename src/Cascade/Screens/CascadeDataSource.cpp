/*
 * Keeps the nearby grid's member list, with the signed-in member's own tile pinned at position 0
 * once it is known; that tile is a private copy held in currentNearbyUser_. setNearbyUsers and
 * appendNearbyUsers rebuild or extend mutableNearbyUsers_ and drop any incoming entry that carries
 * the own profile id. setCurrentNearbyUser swaps in a new copy and puts it first again. An update
 * notification for the own profile id goes back through setCurrentNearbyUser, so the tile follows
 * newer records. cellForItemAtIndexPath dequeues a tile, fills it through configureCell and frames
 * a photo-less tile at position 0.
 */
#include "Cascade/Screens/CascadeDataSource.h"

#include <QSet>
#include <algorithm>

#include "API/NearbyUser.h"
#include "Authentication/UserSession.h"
#include "Cascade/Screens/NearbyUserCollectionViewCell.h"
#include "InjectorKeys.h"
#include "Media/MyProfileImageManager.h"
#include "UserInterface/ModeratedImageView.h"
#include "UserInterface/Nibs.h"
#include "platform/ui/text/Label.h"

namespace tovrin {

namespace {

// Opaque colour for the frame drawn around a tile at position 0 that has no media hash.
QColor photolessOwnTileBorderColor() {
    return QColor::fromRgbF(158 / 255.0, 158 / 255.0, 168 / 255.0, 1.0);
}

}  // namespace

CascadeDataSource::CascadeDataSource(std::shared_ptr<NotificationCenter> notificationCenter)
    : BaseCascadeDataSource(std::move(notificationCenter)) {
    // After the base's handler, which has put the posted record in place by then.
    keepObservation(this->notificationCenter()->addObserver(
        NearbyUserDidUpdateNotification, nullptr,
        [this](const Notification& notification) { nearbyUserDidUpdateForCascadeDataSource(notification); }));
}

void CascadeDataSource::setNearbyUsers(const NearbyUsers& nearbyUsers) {
    // Rebuilt from scratch: the own tile, if any, comes first, then each listed entry in order
    // except one sharing the own profile id. For example, own A and list [B, A, C] give [A, B, C].
    // Null entries are kept, and with no own tile the list is copied as it is.
    mutableNearbyUsers_.clear();
    if (currentNearbyUser_) mutableNearbyUsers_.push_back(currentNearbyUser_);
    for (const auto& user : nearbyUsers) {
        if (user && currentNearbyUser_ && user->profileID() == currentNearbyUser_->profileID()) continue;
        mutableNearbyUsers_.push_back(user);
    }
}

void CascadeDataSource::appendNearbyUsers(const NearbyUsers& nearbyUsers) {
    // The service may list the member among the others; the own tile stands for the member, so such
    // an entry would remove it from the first position.
    NearbyUsers page;
    // Null entries and the own profile id are dropped from the page before anything changes.
    page.reserve(nearbyUsers.size());
    QSet<QString> pageProfileIDs;
    for (const auto& user : nearbyUsers) {
        if (!user) continue;
        if (currentNearbyUser_ && user->profileID() == currentNearbyUser_->profileID()) continue;
        page.push_back(user);
        pageProfileIDs.insert(user->profileID());
    }
    // A member a page sends again moves to the place the newer page gives it.
    std::erase_if(mutableNearbyUsers_, [&pageProfileIDs](const std::shared_ptr<NearbyUser>& user) {
        // Null entries already in the list are never removed here.
        return user && pageProfileIDs.contains(user->profileID());
    });
    mutableNearbyUsers_.insert(mutableNearbyUsers_.end(), page.begin(), page.end());
}

void CascadeDataSource::setCurrentNearbyUser(const NearbyUser& nearbyUser) {
    // The old copy is kept so that its entry can be found by pointer even when the new record
    // carries a different profile id.
    const std::shared_ptr<NearbyUser> previous = currentNearbyUser_;
    // A fresh object built from the record's fields with the final constructor flag set, so later
    // changes to the caller's record do not reach the tile.
    auto own = std::make_shared<NearbyUser>(nearbyUser.profileID(), nearbyUser.displayName(),
                                            nearbyUser.mediaHash(), nearbyUser.age(), nearbyUser.lastSeen(),
                                            nearbyUser.distance(), nearbyUser.isFavorite(), true);
    currentNearbyUser_ = own;
    // The entry that stood for the member goes, wherever it is; whoever else is first stays, one
    // place further down.
    std::erase_if(mutableNearbyUsers_, [&](const std::shared_ptr<NearbyUser>& user) {
        if (!user) return false;
        // For example, [old own X, B, C] set to a record with id Y removes X by pointer and gives
        // [Y, B, C]. Any other entry already holding id Y is removed too, so the member appears
        // once.
        if (previous && user == previous) return true;
        return user->profileID() == own->profileID();
    });
    mutableNearbyUsers_.insert(mutableNearbyUsers_.begin(), own);
    // The image manager is told the new media hash only once the grid has attached one.
    if (myProfileImageManager_) myProfileImageManager_->setCurrentImageHash(nearbyUser.mediaHash());
}

void CascadeDataSource::nearbyUserDidUpdateForCascadeDataSource(const Notification& notification) {
    const auto user = notification.userInfo.value(NearbyUserInfoKey).value<std::shared_ptr<NearbyUser>>();
    // Nothing happens before an own tile exists, so an update notification can never create the
    // tile, and only updates for the own profile id replace it.
    if (!user || !currentNearbyUser_) return;
    if (user->profileID() == currentNearbyUser_->profileID()) setCurrentNearbyUser(*user);
}

QString CascadeDataSource::cellIdentifier() const {
    return NearbyUserCollectionViewCell::cellIdentifier();
}

BaseCascadeDataSource::CellNib CascadeDataSource::nib() const {
    return [] {
        return qobject_cast<ui::CollectionViewCell*>(
            loadNibNamed(QStringLiteral("NearbyUserCollectionViewCell")).front());
    };
}

ui::CollectionViewCell* CascadeDataSource::cellForItemAtIndexPath(ui::CollectionView& collectionView,
                                                                  const ui::IndexPath& indexPath) {
    auto* cell = collectionView.dequeueReusableCell<NearbyUserCollectionViewCell>(
        NearbyUserCollectionViewCell::nearbyUserCellIdentifier, indexPath);
    const auto& users = nearbyUsers();
    // An index past the end yields a null user, and configureCell then leaves the tile cleared.
    const auto user = size_t(indexPath.item) < users.size() ? users[size_t(indexPath.item)] : nullptr;
    configureCell(*cell, user);
    // The frame depends on position 0 and a missing media hash, not on the pointer identity used
    // for the own-tile flag.
    if (indexPath.item == 0 && user && !user->mediaHash()) {
        // The photo-less own tile gets a frame.
        cell->contentView()->setCornerRadius(2.0);
        cell->contentView()->setBorder(2.0, photolessOwnTileBorderColor());
    }
    if (const auto delegate = cellDelegate())
        delegate->cascadeDataSourceWillBeginDisplayingCell(*this, *cell);
    return cell;
}

void CascadeDataSource::configureCell(NearbyUserCollectionViewCell& cell,
                                      const std::shared_ptr<NearbyUser>& user) const {
    // A reused tile loses the frame position 0 may have given it.
    cell.contentView()->setBorder(0, Qt::transparent);
    cell.contentView()->setCornerRadius(0);
    if (!user) return;
    // An empty display name is shown as a single space rather than as empty text.
    cell.displayNameLabel()->setText(user->displayName().isEmpty() ? QStringLiteral(" ")
                                                                   : user->displayName());
    cell.setCurrentMediaHash(user->mediaHash());
    cell.setOnline(user->isOnline());
    cell.setFavorite(user->isFavorite());
    // The own tile is recognised by pointer identity with the private copy, not by profile id.
    const bool isOwnTile = user == currentNearbyUser_;
    cell.setIsCurrentUser(isOwnTile);
    // The pending-approval overlay is only for the own tile, and only when the image manager is
    // present and asks for it for this media hash.
    const bool pending = isOwnTile && myProfileImageManager_ &&
                         myProfileImageManager_->shouldShowOverlayForImageHash(user->mediaHash());
    if (cell.thumbnailImageView()) cell.thumbnailImageView()->setIsPendingApproval(pending);
}

Key CascadeDataSource::profileViewControllerClassForIndex(qsizetype index) const {
    const auto session = UserSession::sharedSession();
    const std::optional<QString> ownID = session ? session->profileID() : std::nullopt;
    const NearbyUsers& users = nearbyUsers();
    // This uses the session's profile id rather than currentNearbyUser_. With no session, no id,
    // an empty list or a null first entry, the result is the other-member profile.
    const bool own =
        index == 0 && !users.empty() && users.front() && ownID && users.front()->profileID() == *ownID;
    return Key(own ? InjectorKeyMyProfileViewController : InjectorKeyOtherProfileViewController);
}

}  // namespace tovrin
