#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "platform/di/Injector.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/scrolling/CollectionView.h"

namespace tovrin {

class BaseCascadeCollectionViewCell;
class BaseCascadeDataSource;
class NearbyUser;
class ProfileViewControllerContainer;

// The reuse identifier of the loading footer under both grids.
inline const QString CascadeLoadingFooterIdentifier = QStringLiteral("CascadeLoadingFooter");

class BaseCascadeDataSourceDelegate {
public:
    virtual ~BaseCascadeDataSourceDelegate() = default;
    // A posted update replaced a member or a block removed one: the grid reloads.
    virtual void baseCascadeDataSourceNearbyUsersDidChange(BaseCascadeDataSource& dataSource) = 0;
};

class CascadeDataSourceCellDelegate {
public:
    virtual ~CascadeDataSourceCellDelegate() = default;
    // Every member tile, once filled and before the collection view gets it.
    virtual void cascadeDataSourceWillBeginDisplayingCell(BaseCascadeDataSource& dataSource,
                                                          BaseCascadeCollectionViewCell& cell) = 0;
};

// The members one grid shows, in grid order, and the grid's tiles and loading footer. There is one
// of each kind per signed-in member; the grid fills it page by page, and it follows members updated
// or blocked elsewhere. Main thread only.
class BaseCascadeDataSource : public ui::CollectionViewDataSource,
                              public std::enable_shared_from_this<BaseCascadeDataSource> {
public:
    using NearbyUsers = std::vector<std::shared_ptr<NearbyUser>>;
    // A factory of a tile as the collection view registers it under `cellIdentifier()`.
    using CellNib = std::function<ui::CollectionViewCell*()>;

    explicit BaseCascadeDataSource(
        std::shared_ptr<NotificationCenter> notificationCenter = NotificationCenter::defaultCenter());
    ~BaseCascadeDataSource() override;
    BaseCascadeDataSource(const BaseCascadeDataSource&) = delete;
    BaseCascadeDataSource& operator=(const BaseCascadeDataSource&) = delete;

    Injector* injector() const { return injector_; }
    void setInjector(Injector* injector) { injector_ = injector; }
    std::shared_ptr<CascadeDataSourceCellDelegate> cellDelegate() const { return cellDelegate_.lock(); }
    void setCellDelegate(std::weak_ptr<CascadeDataSourceCellDelegate> delegate) {
        cellDelegate_ = std::move(delegate);
    }
    std::shared_ptr<BaseCascadeDataSourceDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<BaseCascadeDataSourceDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    // Written by the grid only: whether a further page may load, which shows the footer.
    bool canLoadNextPage() const { return canLoadNextPage_; }
    void setCanLoadNextPage(bool canLoad) { canLoadNextPage_ = canLoad; }

    // The list in grid order; empty before the first page.
    virtual const NearbyUsers& nearbyUsers() const = 0;
    virtual void setNearbyUsers(const NearbyUsers& nearbyUsers) = 0;
    virtual void appendNearbyUsers(const NearbyUsers& nearbyUsers) = 0;
    // The tile's reuse identifier and its "nib".
    virtual QString cellIdentifier() const;
    virtual CellNib nib() const;

    // The member at the tile's position, or nothing for a position beyond the list.
    std::shared_ptr<NearbyUser> nearbyUserForCell(const ui::CollectionViewCell& cell,
                                                  const ui::CollectionView& collectionView) const;
    // 100 while a further page may load, else 0, whatever the width.
    virtual double currentFooterHeightForCollectionViewWidth(double width) const;

    int numberOfItemsInSection(ui::CollectionView& collectionView, int section) override;
    ui::CollectionViewCell* cellForItemAtIndexPath(ui::CollectionView& collectionView,
                                                   const ui::IndexPath& indexPath) override;
    // The loading footer while a further page may load; nothing otherwise.
    ui::CollectionReusableView* viewForSupplementaryElement(ui::CollectionView& collectionView,
                                                            const QString& kind,
                                                            const ui::IndexPath& indexPath) override;

    // The profile pager's neighbours in grid order: the screen for the member before or after the
    // given screen's member, or nothing at either end or for a member not in the list.
    std::shared_ptr<ProfileViewControllerContainer> profileContainerViewControllerBeforeViewController(
        const ProfileViewControllerContainer& viewController);
    std::shared_ptr<ProfileViewControllerContainer> profileContainerViewControllerAfterViewController(
        const ProfileViewControllerContainer& viewController);
    // A new profile screen for the member at that position, or nothing outside the list.
    std::shared_ptr<ProfileViewControllerContainer> profileViewControllerForIndex(qsizetype index);
    // The container key of the profile screen for a position; its binding yields a
    // `ProfileViewControllerContainer`.
    virtual Key profileViewControllerClassForIndex(qsizetype index) const;

protected:
    virtual NearbyUsers& mutableList() = 0;
    // The first position holding that member, or -1.
    qsizetype indexOfProfileID(const QString& profileID) const;
    // Stops the process: the subclass must supply the operation.
    [[noreturn]] static void mustOverride(const QString& operation);

    void nearbyUserDidUpdate(const Notification& notification);
    void nearbyUserPresenceDidChange(const Notification& notification);
    void nearbyUserDidBlock(const Notification& notification);

    const std::shared_ptr<NotificationCenter>& notificationCenter() const { return notificationCenter_; }
    void keepObservation(NotificationToken token) { observations_.push_back(std::move(token)); }

private:
    void tellDelegateNearbyUsersDidChange();

    std::shared_ptr<NotificationCenter> notificationCenter_;
    std::vector<NotificationToken> observations_;
    Injector* injector_ = nullptr;
    std::weak_ptr<CascadeDataSourceCellDelegate> cellDelegate_;
    std::weak_ptr<BaseCascadeDataSourceDelegate> delegate_;
    bool canLoadNextPage_ = false;
};

}  // namespace tovrin
