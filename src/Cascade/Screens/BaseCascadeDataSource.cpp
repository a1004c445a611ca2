/*
 * Holds what every member grid's data source shares, while the subclass owns the list itself
 * behind nearbyUsers() and mutableList(). Members are looked up by profile ID with a linear scan.
 * The profile pager's before and after screens are built through the injector from the
 * neighbouring positions. Three notifications keep the list current: an update replaces a member's
 * entry, a presence change swaps in a copy with the new online flag, and a block erases the entry.
 * Each change that takes effect asks the delegate to reload. Presence is heard on the default
 * center, the other two on the center given to the constructor.
 */
#include "Cascade/Screens/BaseCascadeDataSource.h"

#include "API/NearbyUser.h"
#include "Blocked/BlockedUserManager.h"
#include "Cascade/NearbyUserManager.h"
#include "Cascade/Screens/CascadeLoadingFooter.h"
#include "Profile/Screens/ProfileViewControllerContainer.h"

namespace tovrin {

BaseCascadeDataSource::BaseCascadeDataSource(std::shared_ptr<NotificationCenter> notificationCenter)
    : notificationCenter_(std::move(notificationCenter)) {
    // The tokens end with the object, so the observers never outlive it.
    keepObservation(notificationCenter_->addObserver(
        NearbyUserDidUpdateNotification, nullptr,
        [this](const Notification& notification) { nearbyUserDidUpdate(notification); }));
    keepObservation(notificationCenter_->addObserver(
        BlockedUserManagerDidBlockUserNotification, nullptr,
        [this](const Notification& notification) { nearbyUserDidBlock(notification); }));
    keepObservation(NotificationCenter::defaultCenter()->addObserver(
        NearbyUserPresenceDidChangeNotification, nullptr,
        [this](const Notification& notification) { nearbyUserPresenceDidChange(notification); }));
}

BaseCascadeDataSource::~BaseCascadeDataSource() = default;

// Each base operation that a subclass has to supply ends up here. Because this is noreturn, those
// bodies may end without returning a value.
void BaseCascadeDataSource::mustOverride(const QString& operation) {
    TVR_FATAL(QStringLiteral("You must override %1 in a subclass").arg(operation));
}

// cellIdentifier, nib, profileViewControllerClassForIndex and cellForItemAtIndexPath have no base
// behaviour: a subclass that keeps one of them stops the process the first time it is called.
QString BaseCascadeDataSource::cellIdentifier() const {
    mustOverride(QStringLiteral("cellIdentifier"));
}

BaseCascadeDataSource::CellNib BaseCascadeDataSource::nib() const {
    mustOverride(QStringLiteral("nib"));
}

Key BaseCascadeDataSource::profileViewControllerClassForIndex(qsizetype) const {
    mustOverride(QStringLiteral("profileViewControllerClassForIndex:"));
}

ui::CollectionViewCell* BaseCascadeDataSource::cellForItemAtIndexPath(ui::CollectionView&,
                                                                      const ui::IndexPath&) {
    mustOverride(QStringLiteral("collectionView:cellForItemAtIndexPath:"));
}

// Null entries are skipped and the first match wins. With a member listed twice, only the earlier
// position is found, updated or erased. For a list [A, null, B], looking up B gives 2 and an
// unknown ID gives -1.
qsizetype BaseCascadeDataSource::indexOfProfileID(const QString& profileID) const {
    const NearbyUsers& users = nearbyUsers();
    for (qsizetype i = 0; i < qsizetype(users.size()); ++i) {
        if (users[i] && users[i]->profileID() == profileID) return i;
    }
    return -1;
}

std::shared_ptr<NearbyUser> BaseCascadeDataSource::nearbyUserForCell(
    const ui::CollectionViewCell& cell, const ui::CollectionView& collectionView) const {
    // A cell the grid does not place has no index path. The size check gives nothing for a
    // position past the list's end, for example position 5 in a list of 5 members.
    const auto indexPath = collectionView.indexPathForCell(&cell);
    if (!indexPath || indexPath->item < 0) return nullptr;
    const NearbyUsers& users = nearbyUsers();
    if (size_t(indexPath->item) >= users.size()) return nullptr;
    return users[size_t(indexPath->item)];
}

double BaseCascadeDataSource::currentFooterHeightForCollectionViewWidth(double) const {
    return canLoadNextPage_ ? 100.0 : 0.0;
}

int BaseCascadeDataSource::numberOfItemsInSection(ui::CollectionView&, int) {
    return int(nearbyUsers().size());
}

ui::CollectionReusableView* BaseCascadeDataSource::viewForSupplementaryElement(
    ui::CollectionView& collectionView, const QString& kind, const ui::IndexPath& indexPath) {
    // Headers and any other kind get nothing. The footer is dequeued under the identifier that the
    // view controller registers for CascadeLoadingFooter.
    if (kind != ui::CollectionView::ElementKindSectionFooter || !canLoadNextPage_) return nullptr;
    return collectionView.dequeueReusableSupplementaryView(kind, CascadeLoadingFooterIdentifier, indexPath);
}

void BaseCascadeDataSource::nearbyUserDidUpdate(const Notification& notification) {
    // A notification without a member, or about a member not in this list, changes nothing and
    // sends no reload.
    const auto user = notification.userInfo.value(NearbyUserInfoKey).value<std::shared_ptr<NearbyUser>>();
    if (!user) return;
    const qsizetype index = indexOfProfileID(user->profileID());
    if (index < 0) return;
    // The whole entry is replaced with the posted record, so the grid shows every field that
    // record carries.
    mutableList()[size_t(index)] = user;
    tellDelegateNearbyUsersDidChange();
}

// Only the presence: the record told may lack what the tile shows (a conversation list's has no
// distance).
void BaseCascadeDataSource::nearbyUserPresenceDidChange(const Notification& notification) {
    const auto user = notification.userInfo.value(NearbyUserInfoKey).value<std::shared_ptr<NearbyUser>>();
    const qsizetype index = user ? indexOfProfileID(user->profileID()) : -1;
    if (index < 0) return;
    // Only the online flag is taken. The shown record is copied and the copy is changed, so its
    // other fields stay as this list had them, and any other holder of the old record sees no
    // change. A null entry or an unchanged flag sends no reload.
    std::shared_ptr<NearbyUser>& shown = mutableList()[size_t(index)];
    if (!shown || shown->isOnline() == user->isOnline()) return;
    shown = std::make_shared<NearbyUser>(*shown);
    shown->setOnline(user->isOnline());
    tellDelegateNearbyUsersDidChange();
}

void BaseCascadeDataSource::nearbyUserDidBlock(const Notification& notification) {
    // The notification carries only a profile ID, and an ID not in the list erases nothing.
    const QString profileID =
        notification.userInfo.value(BlockedUserManagerBlockedProfileIDUserInfoKey).toString();
    const qsizetype index = indexOfProfileID(profileID);
    if (index < 0) return;
    NearbyUsers& users = mutableList();
    users.erase(users.begin() + index);
    tellDelegateNearbyUsersDidChange();
}

void BaseCascadeDataSource::tellDelegateNearbyUsersDidChange() {
    // The delegate is held weakly. Once it is gone, changes still apply to the list but nothing
    // reloads.
    if (const auto delegate = delegate_.lock()) delegate->baseCascadeDataSourceNearbyUsersDidChange(*this);
}

std::shared_ptr<ProfileViewControllerContainer> BaseCascadeDataSource::profileViewControllerForIndex(
    qsizetype index) {
    const NearbyUsers& users = nearbyUsers();
    // Both ends are checked. The pager's neighbour before the first member (index - 1 = -1) and
    // after the last (index + 1 = size) therefore come back as nothing.
    if (index < 0 || index >= qsizetype(users.size())) return nullptr;
    TVR_ASSERT(injector_ != nullptr, "a data source builds profile screens through its container");
    const auto user = users[size_t(index)];
    // The subclass's key picks which screen type is built, and the screen is given the member
    // before it is returned.
    auto screen = injector_->get<ProfileViewControllerContainer>(profileViewControllerClassForIndex(index));
    if (screen) screen->setNearbyUser(user);
    return screen;
}

std::shared_ptr<ProfileViewControllerContainer>
BaseCascadeDataSource::profileContainerViewControllerBeforeViewController(
    const ProfileViewControllerContainer& viewController) {
    const auto user = viewController.nearbyUser();
    if (!user) return nullptr;
    const qsizetype index = indexOfProfileID(user->profileID());
    if (index < 0) return nullptr;
    return profileViewControllerForIndex(index - 1);
}

std::shared_ptr<ProfileViewControllerContainer>
BaseCascadeDataSource::profileContainerViewControllerAfterViewController(
    const ProfileViewControllerContainer& viewController) {
    const auto user = viewController.nearbyUser();
    if (!user) return nullptr;
    const qsizetype index = indexOfProfileID(user->profileID());
    if (index < 0) return nullptr;
    return profileViewControllerForIndex(index + 1);
}

}  // namespace tovrin
