#pragma once

#include <QPointF>
#include <QPointer>
#include <QVariant>
#include <memory>
#include <optional>

#include "Analytics/AnalyticsProvider.h"
#include "Cascade/ExpirationNotifier.h"
#include "Cascade/Filter/Screens/FiltersView.h"
#include "Cascade/Filter/Screens/FiltersViewDelegate.h"
#include "Cascade/NearbyUsersWithExpirationDate.h"
#include "Cascade/Screens/BaseCascadeCollectionViewCell.h"
#include "Cascade/Screens/BaseCascadeDataSource.h"
#include "Cascade/Screens/BaseCascadeViewControllerServices.h"
#include "Categories/UI/ViewController+NavigationBarHidden.h"
#include "Navigation/TabBarAccessoryView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/promise/Promise.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/scrolling/CollectionView.h"
#include "platform/ui/views/LayoutConstraint.h"

namespace tovrin {

class CascadeDataFetcher;
class CascadeFilter;
class CascadeFilterManager;
class CascadeViewControllerDelegate;
class Error;
class Filter;
class FilterManager;
class Injector;
class MediaService;
class RemoteNotificationRegistrationReceptionist;
class Router;
class SoundManager;
class StatusMessageQueue;

namespace ui {
class CollectionViewFlowLayout;
class RefreshControl;
}  // namespace ui

// What the two member grids share: the tiles with pull-to-refresh, loading page by page, the refresh
// when the shown page expires, thumbnails, error notices and the filter bar in the main screen's
// bottom bar. The subclasses supply their data source, switches and event names.
//
// Every fetch carries the refresh generation it was made in: an answer or failure of an older one
// is dropped, so neither a next page that was under way at a refresh nor the first of two quick
// refreshes can mix stale members into the fresh list.
class BaseCascadeViewController : public ui::ViewController,
                                  public ui::CollectionViewDelegate,
                                  public CascadeDataSourceCellDelegate,
                                  public BaseCascadeDataSourceDelegate,
                                  public NearbyUserCellDoubleTapDelegate,
                                  public ExpirationNotifierDelegate,
                                  public FiltersViewDelegate,
                                  public AnalyticsProvider,
                                  public TabBarAccessoryViewProvider,
                                  public NavigationBarHiddenPreference {
public:
    explicit BaseCascadeViewController(BaseCascadeViewControllerServices services);
    ~BaseCascadeViewController() override;

    // The container outlives every screen it made.
    void setInjector(Injector* injector) { injector_ = injector; }
    Injector* injector() const { return injector_; }

    std::shared_ptr<CascadeViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CascadeViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // What each grid supplies.
    virtual int numberOfCollectionItemsPerRow() const = 0;
    virtual std::shared_ptr<BaseCascadeDataSource> baseCascadeDataSource() = 0;
    virtual bool isMyTypeEnabled() const = 0;
    virtual Promise<bool> retrieveFilters() = 0;
    // Every switch off when nothing was saved.
    virtual std::shared_ptr<CascadeFilter> cascadeFilter() = 0;
    virtual void setCascadeFilter(std::shared_ptr<CascadeFilter> cascadeFilter) = 0;
    virtual std::shared_ptr<Filter> filter() const { return nullptr; }
    virtual void presentEditMyTypeViewController() {}
    virtual QString referringScreen() const = 0;
    virtual QString filteredOnlineOnlyTovrinEventName() const = 0;
    virtual QString filterOptionsViewedEventName() const = 0;

    // Refreshing and paging.
    void refreshWithAnimation();
    virtual void refreshNearbyUsers();
    void loadNextPageOfNearbyUsers();
    void fetchNearbyUsers();
    void fetchNearbyUsersWithCascadeFilter(const std::shared_ptr<CascadeFilter>& cascadeFilter,
                                           const std::shared_ptr<Filter>& filter);
    void updateCascadeDataSourceWithNearbyUsersWithExpirationDate(
        const std::optional<NearbyUsersWithExpirationDate>& nearbyUsers);
    void saveNearbyUsers(const std::optional<NearbyUsersWithExpirationDate>& nearbyUsers);
    void scrollToTopIfNeeded();
    void endRefreshAnimation();
    void registerForRemoteNotifications();
    void nearbyUserDidUnblockAll();

    // Error notices.
    // `session`: the stamp of the member session whose fetch failed.
    void didFailWithError(const Error& error, quint64 session);
    void didReceiveUserLocatorError(const Error& error, quint64 session);
    void didReceiveTovrinServiceError(const Error& error, quint64 session);
    static bool isBannedUserOrInvalidCertificateError(const Error& error);
    // How long the grid waits before it refreshes by itself after that many failed refreshes.
    static double refreshRetryInterval(int failedRefreshes);

    // The filter bar in the main screen's bottom bar, made at the first call.
    std::shared_ptr<ui::View> tovrinTabBarAccessoryView() override { return filtersViewMadeIfNeeded(); }
    std::shared_ptr<FiltersView> filtersViewMadeIfNeeded();
    void shrinkFiltersViewAnimated(bool animated);
    void unshrinkFiltersView();
    void expandFiltersView();
    void applyFilters(FiltersView& filtersView);
    void dimmingViewWasTapped();

    // The router hides the navigation bar over the grids.
    bool tovrin_prefersNavigationBarHidden() const override { return true; }

    // FiltersViewDelegate
    void filtersViewWantsToResetState(FiltersView& filtersView) override;
    void filtersViewWasTappedOnTop(FiltersView& filtersView) override;
    void filtersViewEditMyTypeButtonWasTapped(FiltersView& filtersView) override;
    void filtersViewMyTypeButtonWasTapped(FiltersView& filtersView) override;
    void filtersViewOnlineNowButtonWasTapped(FiltersView& filtersView) override;

    // AnalyticsProvider
    AnalyticsValue contextObjectForKey(const QString& key, AnalyticsLookup& context) override;

    // CascadeDataSourceCellDelegate, BaseCascadeDataSourceDelegate, NearbyUserCellDoubleTapDelegate
    void cascadeDataSourceWillBeginDisplayingCell(BaseCascadeDataSource& dataSource,
                                                  BaseCascadeCollectionViewCell& cell) override;
    void baseCascadeDataSourceNearbyUsersDidChange(BaseCascadeDataSource& dataSource) override;
    void nearbyUserCellWasDoubleTapped(BaseCascadeCollectionViewCell& cell) override;
    // ExpirationNotifierDelegate
    void expirationNotifierDidExpire(ExpirationNotifier& notifier) override;

    // Collection and scroll view delegate.
    void didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    std::optional<QSizeF> referenceSizeForFooterInSection(ui::CollectionView& collectionView,
                                                          int section) override;
    void willDisplaySupplementaryView(ui::CollectionView& collectionView, ui::CollectionReusableView& view,
                                      const QString& kind, const ui::IndexPath& indexPath) override;
    void didEndDisplayingSupplementaryView(ui::CollectionView& collectionView,
                                           ui::CollectionReusableView& view, const QString& kind,
                                           const ui::IndexPath& indexPath) override;
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewWillBeginDecelerating(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

    // State, for the subclasses and tests.
    ui::CollectionView* collectionView() const { return collectionView_; }
    ui::CollectionViewFlowLayout* collectionViewLayout() const;
    ui::View* statusBarHelper() const { return statusBarHelper_; }
    const std::shared_ptr<ui::RefreshControl>& refreshControl() const { return refreshControl_; }
    const std::shared_ptr<FiltersView>& filtersView() const { return filtersView_; }
    const std::shared_ptr<ui::LayoutConstraint>& filtersViewHeightConstraint() const {
        return filtersViewHeightConstraint_;
    }
    ui::View* dimmingView() const { return dimmingView_; }
    quint32 currentPageNumber() const { return currentPageNumber_; }
    quint32 maxCascadePages() const { return maxCascadePages_; }
    bool suppressLoadNextPage() const { return suppressLoadNextPage_; }
    bool isScrollingUp() const { return scrollingUp_; }
    bool userIsScrolling() const { return userIsScrolling_; }
    ui::CollectionReusableView* onscreenFooter() const { return onscreenFooter_; }
    const std::shared_ptr<CascadeDataFetcher>& cascadeDataFetcher() const { return cascadeDataFetcher_; }
    const std::shared_ptr<StatusMessageQueue>& statusMessageQueue() const { return statusMessageQueue_; }
    const std::shared_ptr<MediaService>& mediaService() const { return mediaService_; }
    const std::shared_ptr<Router>& router() const { return router_; }
    const std::shared_ptr<ExpirationNotifier>& expirationNotifier() const { return expirationNotifier_; }
    const std::shared_ptr<CascadeFilterManager>& cascadeFilterManager() const {
        return cascadeFilterManager_;
    }
    const std::shared_ptr<FilterManager>& filterManager() const { return filterManager_; }
    const std::shared_ptr<SoundManager>& soundManager() const { return soundManager_; }

    // Posts an event from this screen, so the grid's values ride along.
    void postEvent(const QString& name, const QVariantMap& userInfo = {});

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    // The grids are dark.
    ui::StatusBarStyle preferredStatusBarStyle() const override { return ui::StatusBarStyle::LightContent; }

public:
    void viewWillLayoutSubviews() override;
    void viewDidLayoutSubviews() override;

private:
    void refreshLaterAfterFailure(const Error& error);
    void refreshAfterFailureAtOnce();
    void locationPermissionGained();
    void locationPermissionLost();
    void collapseOrNormal(unsigned state);
    void scheduleEndRefreshAnimation();
    void setFiltersViewHeight(double height);
    // The tiles' side and the right inset for the grid's width; the layout is touched only on a change.
    void updateTileLayout();
    void showFilterSwitches();

    std::shared_ptr<CascadeDataFetcher> cascadeDataFetcher_;
    std::shared_ptr<StatusMessageQueue> statusMessageQueue_;
    std::shared_ptr<ui::RefreshControl> refreshControl_;
    std::shared_ptr<MediaService> mediaService_;
    std::shared_ptr<RemoteNotificationRegistrationReceptionist> notificationReceptionist_;
    std::shared_ptr<Router> router_;
    std::shared_ptr<ExpirationNotifier> expirationNotifier_;
    std::shared_ptr<CascadeFilterManager> cascadeFilterManager_;
    std::shared_ptr<FilterManager> filterManager_;
    std::shared_ptr<SoundManager> soundManager_;
    Injector* injector_ = nullptr;
    std::weak_ptr<CascadeViewControllerDelegate> delegate_;

    QPointer<ui::CollectionView> collectionView_;
    QPointer<ui::View> statusBarHelper_;
    std::shared_ptr<ui::CollectionViewFlowLayout> layout_;
    std::shared_ptr<FiltersView> filtersView_;
    std::shared_ptr<ui::LayoutConstraint> filtersViewHeightConstraint_;
    QPointer<ui::View> dimmingView_;
    QPointer<ui::CollectionReusableView> onscreenFooter_;
    NotificationToken unblockAllObservation_;
    NotificationToken chatAuthenticationObservation_;
    NotificationToken reachabilityObservation_;
    NotificationToken permissionObservation_;
    NotificationToken permissionLossObservation_;
    // Refreshes in a row that failed; one that may pass is tried again a little later.
    int failedRefreshes_ = 0;
    // The last refresh was refused the location: it is tried again once the member allows it.
    bool awaitsLocationPermission_ = false;

    QPointF previousScrollViewOffset_;
    bool scrollingUp_ = false;
    bool userIsScrolling_ = false;
    quint32 currentPageNumber_ = 0;
    quint32 maxCascadePages_ = 1;
    bool suppressLoadNextPage_ = false;
    // Advanced by every refresh; a fetch's outcome counts only while it is the current one.
    quint64 refreshGeneration_ = 0;
};

}  // namespace tovrin
