/*
 * Drives a grid of members. It builds a flow-layout collection view, fetches members page by page
 * through the cascade data fetcher, and hands them to the subclass's data source, acting as that
 * source's cell delegate, change delegate and grid delegate. Each refresh restarts at page 0 under
 * a new generation number, so answers to older requests are dropped; scrolling toward a visible
 * loading footer fetches the next page. A failed first page posts a banner and arms the expiration
 * notifier, whose firing refreshes the grid while it is on screen. It also runs the filter bar's
 * states with a dimming cover and answers analytics lookups.
 */
#include "Cascade/Screens/BaseCascadeViewController.h"

#include <cmath>

#include "API/TovrinServiceError.h"
#include "Analytics/AnalyticsEvents.h"
#include "Analytics/Screens/ViewController+TovrinEvent.h"
#include "Authentication/UserSession.h"
#include "Blocked/BlockedUserManager.h"
#include "Cascade/CascadeDataFetcher.h"
#include "Cascade/Filter/CascadeFilter.h"
#include "Cascade/Filter/CascadeFilterManager.h"
#include "Cascade/Filter/Filter.h"
#include "Cascade/Filter/FilterManager.h"
#include "Cascade/NearbyUserManager.h"
#include "Cascade/RemoteNotificationRegistrationReceptionist.h"
#include "Cascade/Screens/CascadeLoadingFooter.h"
#include "Cascade/Screens/CascadeTileLayout.h"
#include "Cascade/Screens/CascadeViewControllerDelegate.h"
#include "Cascade/UserLocator.h"
#include "Categories/Error+TovrinErrorString.h"
#include "Categories/UI/Color+Tovrin.h"
#include "Chat/ChatCenter.h"
#include "Chat/SoundManager.h"
#include "Helpers/DeferredBlockExecutor.h"
#include "InjectorKeys.h"
#include "Media/MediaService.h"
#include "Navigation/Router.h"
#include "Rules/ConfigurationRules.h"
#include "StatusMessages/StatusMessage.h"
#include "StatusMessages/StatusMessageQueue.h"
#include "platform/di/Injector.h"
#include "platform/foundation/FirstFrame.h"
#include "platform/foundation/Localization.h"
#include "platform/net/Reachability.h"
#include "platform/system/Application.h"
#include "platform/system/Device.h"
#include "platform/system/Screen.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controls/RefreshControl.h"
#include "platform/ui/input/TapGestureRecognizer.h"
#include "platform/ui/scrolling/CollectionViewFlowLayout.h"
#include "platform/ui/views/Window.h"

namespace tovrin {

namespace {

// How long a bar takes to hide or show on the phone.
constexpr double BarHideShowDuration = 0.2;
// How long the spinner stays after the scrolling that kept it running ends.
constexpr double RefreshAnimationEndDelay = 1.0;
// A full page; a shorter one is the last.
constexpr size_t FullPageSize = 10;
// This is the gap both between rows and between tiles in a row. updateTileLayout passes the line
// spacing on to the tile layout.
constexpr double TileSpacing = 2;

// These are the bar's own states under local names. collapseOrNormal gives 0 a meaning of its own,
// apart from these.
constexpr unsigned FiltersViewStateSmall = FiltersView::SmallState;
constexpr unsigned FiltersViewStateNormal = FiltersView::NormalState;
constexpr unsigned FiltersViewStateExpanded = FiltersView::ExpandedState;

// Every bar animation here shares these options; only the duration is set.
ui::AnimationOptions barAnimationOptions() {
    ui::AnimationOptions options;
    options.duration = BarHideShowDuration;
    return options;
}

}  // namespace

// The fetcher, the message queue and the expiration notifier are used without a null check, while
// the refresh control, media service, receptionist and router are checked where they are used.
BaseCascadeViewController::BaseCascadeViewController(BaseCascadeViewControllerServices services)
    : cascadeDataFetcher_(std::move(services.cascadeDataFetcher)),
      statusMessageQueue_(std::move(services.statusMessageQueue)),
      refreshControl_(std::move(services.refreshControl)),
      mediaService_(std::move(services.mediaService)),
      notificationReceptionist_(std::move(services.notificationReceptionist)),
      router_(std::move(services.router)),
      expirationNotifier_(std::move(services.expirationNotifier)),
      cascadeFilterManager_(std::move(services.cascadeFilterManager)),
      filterManager_(std::move(services.filterManager)) {}

// The grid is detached first, so it keeps no delegate or data source pointing at this object. A
// dimming view still in the view tree goes with its parent; one already taken out has no owner and
// is deleted here.
BaseCascadeViewController::~BaseCascadeViewController() {
    if (collectionView_) {
        collectionView_->setDelegate(std::weak_ptr<ui::CollectionViewDelegate>());
        collectionView_->setDataSource(std::weak_ptr<ui::CollectionViewDataSource>());
    }
    if (dimmingView_ && !dimmingView_->parent()) delete dimmingView_.data();
}

ui::CollectionViewFlowLayout* BaseCascadeViewController::collectionViewLayout() const {
    return layout_.get();
}

void BaseCascadeViewController::loadView() {
    auto* root = new ui::View();
    root->setBackgroundColor(tovrinGrayBlack1Color());
    layout_ = std::make_shared<ui::CollectionViewFlowLayout>();
    layout_->setMinimumLineSpacing(TileSpacing);
    layout_->setMinimumInteritemSpacing(TileSpacing);
    // The grid comes first: it is the scroll view the automatic top inset goes to.
    collectionView_ = new ui::CollectionView(layout_);
    collectionView_->setAccessibilityIdentifier(QStringLiteral("Cascade Grid"));
    collectionView_->setBackgroundColor(tovrinGrayBlack1Color());
    collectionView_->setAlwaysBounceVertical(true);
    root->addSubview(collectionView_);
    // A strip in the grid's ground colour, as high as the status bar, framed again at every
    // layout.
    statusBarHelper_ = new ui::View();
    root->addSubview(statusBarHelper_);
    setView(root);
}

void BaseCascadeViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    setAutomaticallyAdjustsScrollViewInsets(true);
    if (injector_) soundManager_ = injector_->get<SoundManager>();
    statusBarHelper_->setBackgroundColor(tovrinGrayBlack1Color());

    // Every callback below holds this weak reference, so a notification, promise or control event
    // arriving after the controller is gone does nothing.
    const auto weak = weakSelf<BaseCascadeViewController>();
    if (refreshControl_) {
        collectionView_->addSubview(refreshControl_.get());
        refreshControl_->addTarget(ui::Control::ValueChanged, [weak](ui::Control&) {
            if (auto self = weak.lock()) self->refreshNearbyUsers();
        });
        // The spinner is uncovered at the first refresh.
        collectionView_->setContentOffset(QPointF(0, -refreshControl_->bounds().height()));
    }

    // The tile and footer factories are registered before the grid gets its data source, so both
    // are known when the grid first asks for a cell.
    const auto dataSource = baseCascadeDataSource();
    collectionView_->registerCell(dataSource->cellIdentifier(), dataSource->nib());
    collectionView_->registerSupplementaryView(ui::CollectionView::ElementKindSectionFooter,
                                               CascadeLoadingFooterIdentifier,
                                               [] { return new CascadeLoadingFooter(); });
    collectionView_->setDataSource(dataSource);
    dataSource->setCellDelegate(weak);
    dataSource->setDelegate(weak);
    collectionView_->setDelegate(weak);
    // The notifier's expiry arrives in expirationNotifierDidExpire, which refreshes only while the
    // view is in a window.
    expirationNotifier_->setDelegate(weak);

    // Without an injector none of these observers exists, and unblocks, reconnects and permission
    // changes then go unheard. The tokens live in members and end with the controller.
    if (injector_) {
        const auto center = injector_->get<NotificationCenter>();
        unblockAllObservation_ = center->addObserver(BlockedUserManagerDidUnblockAllNotification, nullptr,
                                                     [weak](const Notification&) {
                                                         if (auto self = weak.lock())
                                                             self->nearbyUserDidUnblockAll();
                                                     });
        // The chat signing in, or the network coming back, says the service may answer again.
        const auto serviceMayAnswer = [weak](const Notification&) {
            if (auto self = weak.lock()) self->refreshAfterFailureAtOnce();
        };
        chatAuthenticationObservation_ =
            center->addObserver(ChatCenterDidAuthenticateXMPPNotification, nullptr, serviceMayAnswer);
        reachabilityObservation_ =
            center->addObserver(net::ReachabilityChangedNotification, nullptr, serviceMayAnswer);
        permissionObservation_ = center->addObserver(UserLocatorDidGainPermissionNotification, nullptr,
                                                     [weak](const Notification&) {
                                                         if (auto self = weak.lock())
                                                             self->locationPermissionGained();
                                                     });
        permissionLossObservation_ = center->addObserver(UserLocatorDidLosePermissionNotification, nullptr,
                                                         [weak](const Notification&) {
                                                             if (auto self = weak.lock())
                                                                 self->locationPermissionLost();
                                                         });
    }
    registerForRemoteNotifications();

    // The switches show once the saved filters are known, which may be after the view has loaded.
    retrieveFilters().then(weak, [](BaseCascadeViewController& self, bool) { self.showFilterSwitches(); });

    // Until the rules answer, 1 already allows just one page: after page 0, currentPageNumber_ is
    // 1 and 1 < 1 fails. Rules that come back empty give 0, which also means one page.
    maxCascadePages_ = 1;
    if (const auto session = UserSession::sharedSession()) {
        session->fetchConfigurationRules().then(
            weak, [](BaseCascadeViewController& self, const std::shared_ptr<ConfigurationRules>& rules) {
                self.maxCascadePages_ = rules ? rules->app().maxCascadePages() : 0;
            });
    }
}

void BaseCascadeViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    // The bar is collapsed without animation each time the grid is about to show.
    shrinkFiltersViewAnimated(false);
}

void BaseCascadeViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    adjustScrollViewInsetsIfNeeded();
    // Each appearance reloads once the filters are known. It refreshes when the list expired while
    // away, for instance after an unblock-all or a retry that came due off screen.
    retrieveFilters().then(weakSelf<BaseCascadeViewController>(), [](BaseCascadeViewController& self, bool) {
        self.collectionView_->reloadData();
        if (self.expirationNotifier_->isExpired()) self.refreshWithAnimation();
    });
    registerForRemoteNotifications();
}

void BaseCascadeViewController::viewWillLayoutSubviews() {
    ui::View* root = view();
    const QRectF bounds = root->bounds();
    collectionView_->setFrame(bounds);
    // The grid's width gives the tiles' side before the grid places a tile (an inset or offset set
    // below places them at once): none is made, laid out and drawn at another size first.
    updateTileLayout();
    statusBarHelper_->setFrame(QRectF(0, 0, bounds.width(), ui::Window::StatusBarHeight));
    adjustScrollViewInsetsIfNeeded();
    // The cover, while it exists, follows the view's bounds.
    if (dimmingView_) dimmingView_->setFrame(bounds);
}

void BaseCascadeViewController::viewDidLayoutSubviews() {
    // Runs again after layout in case the width changed during it. When the side and inset already
    // match, it changes nothing.
    updateTileLayout();
}

void BaseCascadeViewController::updateTileLayout() {
    const double width = collectionView_->bounds().width();
    // Before the grid has a width there is nothing to size, and tiles keep their current size.
    if (width <= 0) return;
    double scale = 1;
    // The pixel scale comes from the injector's main screen when that is bound, otherwise from the
    // platform's main screen. It falls back to 1 when neither gives a positive value.
    if (injector_ && injector_->hasBinding(Key(InjectorKeyMainScreen))) {
        if (const auto screen = injector_->get<Screen>(Key(InjectorKeyMainScreen))) scale = screen->scale();
    } else if (const auto screen = Screen::main()) {
        scale = screen->scale();
    }
    if (scale <= 0) scale = 1;
    // At least one tile per row is asked for, whatever the subclass returns.
    const auto tiles = CascadeTileLayout::forWidth(width, std::max(1, numberOfCollectionItemsPerRow()),
                                                   layout_->minimumLineSpacing(), scale);
    const double side = tiles.side;
    ui::EdgeInsets insets = collectionView_->contentInset();
    // The inset and item size are written only when they differ, so repeated passes at one width
    // leave an unchanged grid untouched.
    if (insets.right != tiles.rightInset) {
        insets.right = tiles.rightInset;
        collectionView_->setContentInset(insets);
    }
    if (layout_->itemSize() != QSizeF(side, side)) layout_->setItemSize(QSizeF(side, side));
}

// MARK: - Refreshing and paging

void BaseCascadeViewController::refreshWithAnimation() {
    if (refreshControl_ && !refreshControl_->isRefreshing()) {
        // This is read before the spinner starts. With a top inset of 64, an offset of -64 (or
        // less) counts as at the top.
        const bool atTop = collectionView_->contentOffset().y() <= -collectionView_->contentInset().top;
        refreshControl_->beginRefreshing();
        // A grid resting at its top shows the spinner it makes room for.
        if (atTop) collectionView_->setContentOffset(QPointF(0, -collectionView_->contentInset().top));
    }
    // A refresh that is already spinning is not restarted, but a new fetch still goes out.
    refreshNearbyUsers();
}

void BaseCascadeViewController::refreshNearbyUsers() {
    // The bumped generation makes answers to any earlier request, first page or later, arrive to
    // nothing. The footer hides until the new first page says whether more may load.
    ++refreshGeneration_;
    currentPageNumber_ = 0;
    baseCascadeDataSource()->setCanLoadNextPage(false);
    fetchNearbyUsers();
    // Asking again while the service is away makes no sound each time.
    if (soundManager_ && failedRefreshes_ == 0) soundManager_->playSound(QStringLiteral("Refresh"));
}

void BaseCascadeViewController::loadNextPageOfNearbyUsers() {
    // This needs both that more may load and that no fetch is under way, so scrolling starts at
    // most one page request at a time.
    if (baseCascadeDataSource()->canLoadNextPage() && !suppressLoadNextPage_) fetchNearbyUsers();
}

void BaseCascadeViewController::fetchNearbyUsers() {
    // Without saved switches, every switch is off. The saved filter goes with the request only
    // while the my-type switch is on.
    auto switches = cascadeFilter();
    if (!switches) switches = std::make_shared<CascadeFilter>(false, false, false);
    fetchNearbyUsersWithCascadeFilter(switches, switches->myType() ? filter() : nullptr);
}

void BaseCascadeViewController::fetchNearbyUsersWithCascadeFilter(
    const std::shared_ptr<CascadeFilter>& cascadeFilter, const std::shared_ptr<Filter>& filter) {
    // The page and generation are captured now. The handlers compare the generation when they run
    // and turn the page into the next page number.
    const quint32 page = currentPageNumber_;
    const quint64 generation = refreshGeneration_;
    // A stale answer returns before clearing this; the newer request's own answer clears it
    // instead.
    suppressLoadNextPage_ = true;
    const auto session = UserSession::sharedSession();
    const QString profileID = session ? session->profileID().value_or(QString()) : QString();
    // An error banner is queued under the message session current when the request went out, not
    // the one current when the answer comes.
    const quint64 banners = statusMessageQueue_->currentSession();
    const auto weak = weakSelf<BaseCascadeViewController>();
    cascadeDataFetcher_
        ->fetchNearbyUserDataForCurrentUserWithProfileID(profileID, filter, cascadeFilter->onlineNow(),
                                                         cascadeFilter->favorite(), page)
        .then(
            weak,
            [page, generation](BaseCascadeViewController& self, const NearbyUsersWithExpirationDate& result) {
                // A refresh made since asked for a fresh list: this answer belongs to the old one.
                if (generation != self.refreshGeneration_) return;
                // An answer to page 0 makes the next request page 1, and so on.
                self.currentPageNumber_ = page + 1;
                const auto dataSource = self.baseCascadeDataSource();
                // The first page resets the failure count and the wait for permission. It replaces
                // the list rather than adding to it, and scrolls back only when the grid is far
                // down.
                if (page == 0) {
                    self.failedRefreshes_ = 0;
                    self.awaitsLocationPermission_ = false;
                    dataSource->setNearbyUsers({});
                    self.scrollToTopIfNeeded();
                }
                // More may load only after a full page and while under the page limit. With a
                // limit of 3: page 1 returning 10 members sets currentPageNumber_ to 2 and keeps
                // the footer on; page 2 returning 10 sets it to 3 and turns the footer off. An
                // answer of 9 members ends paging at once.
                dataSource->setCanLoadNextPage(result.nearbyUsers().size() >= FullPageSize &&
                                               self.currentPageNumber_ < self.maxCascadePages_);
                self.suppressLoadNextPage_ = false;
                // The members are appended after the flags are set, so the reload inside this call
                // sees the footer state for this answer.
                self.updateCascadeDataSourceWithNearbyUsersWithExpirationDate(result);
                // The first frame is marked on the first successful page here, or by any failure
                // below.
                if (page == 0) FirstPageFrame::shown();
                // Each answered page is also given to the nearby user manager, when the injector
                // binds one.
                self.saveNearbyUsers(result);
                // The spinner stays while the user is still dragging; scheduleEndRefreshAnimation
                // stops it later.
                self.endRefreshAnimation();
            })
        .catchError(weak, [page, generation, banners](BaseCascadeViewController& self, const Error& error) {
            // Stale failures are ignored just like stale answers.
            if (generation != self.refreshGeneration_) return;
            FirstPageFrame::shown();
            self.didFailWithError(error, banners);
            self.endRefreshAnimation();
            self.suppressLoadNextPage_ = false;
            // Only a failed first page schedules a retry. A failed later page leaves the list as
            // it was, and scrolling can ask for that page again.
            if (page == 0) self.refreshLaterAfterFailure(error);
        });
}

// What failed at a launch while the service was away must not wait for a pull: the grid asks again
// by itself, less often the longer it fails, and at once when the service may answer again.
void BaseCascadeViewController::refreshLaterAfterFailure(const Error& error) {
    // This is set on every first-page failure, before the domain check below, so a different error
    // later clears it.
    awaitsLocationPermission_ =
        error.domain() == UserLocatorErrorDomain && error.code() == UserLocatorErrorPermissionDenied;
    // A member signed out, banned or on a client too old has nothing to refresh.
    if (error.domain() != TovrinServiceErrorDomain ||
        isTovrinServiceError(error, TovrinServiceErrorUserBanned) ||
        isTovrinServiceError(error, TovrinServiceErrorClientDeprecated) ||
        isTovrinServiceError(error, TovrinServiceErrorInvalidCredentials))
        return;
    // Every service error that gets past the check above is counted, transient or not. The count
    // grows refreshRetryInterval and gives refreshAfterFailureAtOnce something to act on.
    ++failedRefreshes_;
    // A refused certificate waits for the member's Try Again, which signs the chat in again.
    if (isTransientTovrinServiceError(error))
        expirationNotifier_->expireAfter(refreshRetryInterval(failedRefreshes_));
}

// A reconnect or chat sign-in with no failure pending refreshes nothing. Otherwise the pending
// retry runs now through the notifier.
void BaseCascadeViewController::refreshAfterFailureAtOnce() {
    if (failedRefreshes_ > 0) expirationNotifier_->didExpire();
}

// Allowed in the system's settings after a refusal, the grid finds the members at once, as it does
// after the prompt, not at the next pull; off screen it does at its next appearance.
void BaseCascadeViewController::locationPermissionGained() {
    // Acts only when the last first-page failure was a denied location permission.
    if (!awaitsLocationPermission_) return;
    awaitsLocationPermission_ = false;
    expirationNotifier_->didExpire();
}

// Taken away there, it says so at once as a pull would, with the notice's way back to the settings.
void BaseCascadeViewController::locationPermissionLost() {
    // When the grid is already waiting for permission, the denial is already known. Otherwise
    // expiring triggers a refresh, which reports the loss through the usual error banner.
    if (awaitsLocationPermission_) return;
    expirationNotifier_->didExpire();
}

// Gives 1, 2, 4 and 8 for the first four failures, then caps at 10: a count of 5 gives 2^4 = 16,
// which becomes 10. A count of 0 is treated like 1.
double BaseCascadeViewController::refreshRetryInterval(int failedRefreshes) {
    constexpr double longestInterval = 10;
    return std::min(longestInterval, std::pow(2.0, std::max(0, failedRefreshes - 1)));
}

void BaseCascadeViewController::updateCascadeDataSourceWithNearbyUsersWithExpirationDate(
    const std::optional<NearbyUsersWithExpirationDate>& nearbyUsers) {
    // A missing result adds nothing, but the grid reloads anyway.
    if (nearbyUsers) {
        baseCascadeDataSource()->appendNearbyUsers(nearbyUsers->nearbyUsers());
        expirationNotifier_->setExpirationDate(nearbyUsers->expirationDate());
    }
    collectionView_->reloadData();
}

void BaseCascadeViewController::saveNearbyUsers(
    const std::optional<NearbyUsersWithExpirationDate>& nearbyUsers) {
    // The result is saved only when it exists and the injector binds a manager.
    if (!nearbyUsers || !injector_) return;
    const auto manager = injector_->get<NearbyUserManager>();
    if (!manager) return;
    manager->saveNearbyUsers(nearbyUsers->nearbyUsers());
}

void BaseCascadeViewController::scrollToTopIfNeeded() {
    // Scrolls back only when the grid is down by at least the view's height; a grid near its top
    // keeps its offset.
    if (collectionView_->contentOffset().y() >= view()->frame().height())
        collectionView_->setContentOffset(QPointF(0, -collectionView_->contentInset().top), true);
}

void BaseCascadeViewController::endRefreshAnimation() {
    // While a finger is on the grid the spinner keeps turning. It ends after the delay once
    // dragging or deceleration stops.
    if (refreshControl_ && refreshControl_->isRefreshing() && !userIsScrolling_)
        refreshControl_->endRefreshing();
}

void BaseCascadeViewController::registerForRemoteNotifications() {
    // Runs at load and at each appearance, and does nothing without an application or a
    // receptionist.
    if (const auto application = Application::shared(); application && notificationReceptionist_)
        notificationReceptionist_->registerRemoteNotificationsForApplication(*application);
}

void BaseCascadeViewController::nearbyUserDidUnblockAll() {
    // This only marks the list as expired. The refresh waits for viewDidAppear, which checks
    // isExpired.
    expirationNotifier_->setExpired(true);
}

// MARK: - Error notices

void BaseCascadeViewController::didFailWithError(const Error& error, quint64 session) {
    // Location errors go to their own notice, and every other domain is handled as a service
    // error.
    if (error.domain() == UserLocatorErrorDomain)
        didReceiveUserLocatorError(error, session);
    else
        didReceiveTovrinServiceError(error, session);
}

// A denied permission is no dead end: the banner's button opens the system's settings page for
// the app, and the banner says so.
void BaseCascadeViewController::didReceiveUserLocatorError(const Error& error, quint64 session) {
    // Any code other than 1 gets the plain notice, without a button.
    if (error.code() != 1) {
        statusMessageQueue_->enqueueStatusMessage(
            StatusMessage(localizedString("We aren't able to locate you"), StatusMessageStyleError), session);
        return;
    }
    // The application is resolved now and held by the action, so the button still works after this
    // controller is gone.
    const std::shared_ptr<Application> application =
        injector_ ? injector_->get<Application>() : Application::shared();
    statusMessageQueue_->enqueueStatusMessage(
        StatusMessage(localizedString("LOCATION PERMISSION DENIED") + QLatin1Char('\n') +
                          localizedString("Tap the button to allow it in Settings"),
                      StatusMessageStyleFixProblem,
                      [application] {
                          if (application) application->openURL(Application::OpenSettingsURL);
                      })
            .withActionTitle(localizedString("Allow location in Settings")),
        session);
}

void BaseCascadeViewController::didReceiveTovrinServiceError(const Error& error, quint64 session) {
    // The application-wide listeners take over a banned member and a mismatched certificate.
    if (isBannedUserOrInvalidCertificateError(error)) return;
    statusMessageQueue_->enqueueStatusMessage(
        StatusMessage(tvr_errorStringForActionString(error, localizedString("refresh")), 0), session);
}

bool BaseCascadeViewController::isBannedUserOrInvalidCertificateError(const Error& error) {
    return error.domain() == TovrinServiceErrorDomain && (error.code() == 6 || error.code() == 15);
}

// MARK: - Filter bar

std::shared_ptr<FiltersView> BaseCascadeViewController::filtersViewMadeIfNeeded() {
    // The bar is built once and kept; later calls return the same bar.
    if (filtersView_) return filtersView_;
    filtersView_ = ui::sharedWidget(new FiltersView(injector_ ? injector_->get<Device>() : nullptr));
    filtersView_->setMyTypeEnabled(isMyTypeEnabled());
    filtersView_->setDelegate(weakSelf<BaseCascadeViewController>());
    // The height constraint starts at the bar's top height, and setFiltersViewHeight moves it
    // later.
    filtersViewHeightConstraint_ = std::make_shared<ui::LayoutConstraint>(filtersView_->topBarHeight());
    filtersView_->addConstraint(filtersViewHeightConstraint_);
    filtersView_->setFilterStatusViewHidden(true);
    // The switches show when the saved filters arrive, which may be after the bar has been
    // returned.
    retrieveFilters().then(weakSelf<BaseCascadeViewController>(),
                           [](BaseCascadeViewController& self, bool) { self.showFilterSwitches(); });
    shrinkFiltersViewAnimated(false);
    return filtersView_;
}

void BaseCascadeViewController::showFilterSwitches() {
    if (!filtersView_) return;
    auto switches = cascadeFilter();
    filtersView_->setFilterByMyType(switches && switches->myType());
    filtersView_->setFilterByOnlineNow(switches && switches->onlineNow());
    filtersView_->setFilterStatusViewHidden(false);
}

void BaseCascadeViewController::shrinkFiltersViewAnimated(bool animated) {
    // The host hears of the collapse first, even when the bar is already small.
    if (auto host = delegate_.lock()) host->cascadeViewControllerWillCollapseFilterView(this);
    if (!animated) {
        collapseOrNormal(FiltersViewStateSmall);
        return;
    }
    // The cover removed on completion is the one present when the animation starts. dimmingView_
    // is cleared only if it still points at that cover, so a different cover set in the meantime
    // stays.
    QPointer<ui::View> dimming = dimmingView_;
    const auto weak = weakSelf<BaseCascadeViewController>();
    ui::ViewAnimation::animate(
        barAnimationOptions(),
        [weak] {
            if (auto self = weak.lock()) self->collapseOrNormal(0);
        },
        [weak, dimming](bool) {
            if (auto self = weak.lock(); self && self->dimmingView_ == dimming) self->dimmingView_ = nullptr;
            if (dimming) {
                dimming->removeFromSuperview();
                dimming->deleteLater();
            }
        });
}

// The changes of a collapse or a return to normal; 0 sets the small state inside an animation whose
// completion removes the cover, any other state removes the cover at once.
void BaseCascadeViewController::collapseOrNormal(unsigned state) {
    // Any nonzero state is applied and its cover removed at once. A state of 0 collapses to the
    // small state and only fades the cover, leaving the removal to the animation's completion.
    const bool now = state != 0;
    if (filtersView_) {
        filtersView_->setState(now ? state : FiltersViewStateSmall);
        setFiltersViewHeight(filtersView_->topBarHeight());
    }
    if (dimmingView_) dimmingView_->setAlpha(0);
    if (isViewLoaded() && view()->window()) view()->window()->layoutIfNeeded();
    if (now && dimmingView_) {
        dimmingView_->removeFromSuperview();
        dimmingView_->deleteLater();
        dimmingView_ = nullptr;
    }
}

// The host lays the bar out at its frame's height, above the tab buttons.
void BaseCascadeViewController::setFiltersViewHeight(double height) {
    // The constraint and the frame get the same height, and every ancestor is marked for layout,
    // so a host follows the bar whichever of the two it sizes by.
    filtersViewHeightConstraint_->setConstant(height);
    const QRectF frame = filtersView_->frame();
    filtersView_->setFrame(QRectF(frame.topLeft(), QSizeF(frame.width(), height)));
    for (ui::View* host = filtersView_->superview(); host; host = host->superview()) host->setNeedsLayout();
}

// Returns the bar to normal with animation and removes the cover on completion, as a collapse
// does, but without telling the host.
void BaseCascadeViewController::unshrinkFiltersView() {
    QPointer<ui::View> dimming = dimmingView_;
    const auto weak = weakSelf<BaseCascadeViewController>();
    ui::ViewAnimation::animate(
        barAnimationOptions(),
        [weak] {
            auto self = weak.lock();
            if (!self) return;
            if (self->filtersView_) {
                self->filtersView_->setState(FiltersViewStateNormal);
                self->setFiltersViewHeight(self->filtersView_->topBarHeight());
            }
            if (self->dimmingView_) self->dimmingView_->setAlpha(0);
            if (self->isViewLoaded() && self->view()->window()) self->view()->window()->layoutIfNeeded();
        },
        [weak, dimming](bool) {
            if (auto self = weak.lock(); self && self->dimmingView_ == dimming) self->dimmingView_ = nullptr;
            if (dimming) {
                dimming->removeFromSuperview();
                dimming->deleteLater();
            }
        });
}

void BaseCascadeViewController::expandFiltersView() {
    if (auto host = delegate_.lock()) host->cascadeViewControllerWillExpandFilterView(this);
    postEvent(filterOptionsViewedEventName());
    // There is at most one cover, and a second expand reuses it. The cover starts clear and fades
    // to half black below, and a tap on it collapses the bar.
    if (!dimmingView_ && isViewLoaded()) {
        auto* dimming = new ui::View();
        dimming->setAccessibilityIdentifier(QStringLiteral("Cascade Dimming View"));
        dimming->setFrame(view()->bounds());
        dimming->setBackgroundColor(Qt::black);
        dimming->setAlpha(0);
        const auto weak = weakSelf<BaseCascadeViewController>();
        dimming->addGestureRecognizer(
            std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
                if (auto self = weak.lock()) self->dimmingViewWasTapped();
            }));
        view()->addSubview(dimming);
        dimmingView_ = dimming;
    }
    const auto weak = weakSelf<BaseCascadeViewController>();
    ui::ViewAnimation::animate(barAnimationOptions(), [weak] {
        auto self = weak.lock();
        if (!self) return;
        if (const auto& bar = self->filtersView_) {
            bar->setState(FiltersViewStateExpanded);
            // Measured free of its own height.
            self->filtersViewHeightConstraint_->setActive(false);
            const double height = bar->sizeThatFits(QSizeF(bar->bounds().width(), 0)).height();
            self->filtersViewHeightConstraint_->setActive(true);
            self->setFiltersViewHeight(height);
        }
        if (self->dimmingView_) self->dimmingView_->setAlpha(0.5);
        if (self->isViewLoaded() && self->view()->window()) self->view()->window()->layoutIfNeeded();
    });
}

void BaseCascadeViewController::applyFilters(FiltersView& filtersView) {
    // The switches are rebuilt from the bar's state, and the grid starts over at page 0 with them.
    setCascadeFilter(std::make_shared<CascadeFilter>(filtersView.filterByOnlineNow(),
                                                     filtersView.filterByMyType(), false));
    refreshNearbyUsers();
}

void BaseCascadeViewController::dimmingViewWasTapped() {
    shrinkFiltersViewAnimated(true);
}

void BaseCascadeViewController::filtersViewWantsToResetState(FiltersView&) {
    // Only an expanded bar collapses; any other state is left as it is.
    if (filtersView_ && filtersView_->state() == FiltersViewStateExpanded) shrinkFiltersViewAnimated(true);
}

void BaseCascadeViewController::filtersViewWasTappedOnTop(FiltersView& filtersView) {
    if (filtersView.state() == FiltersViewStateExpanded)
        shrinkFiltersViewAnimated(true);
    else
        expandFiltersView();
}

void BaseCascadeViewController::filtersViewEditMyTypeButtonWasTapped(FiltersView&) {
    presentEditMyTypeViewController();
}

void BaseCascadeViewController::filtersViewMyTypeButtonWasTapped(FiltersView& filtersView) {
    const auto myType = filter();
    // Toggling needs a saved my-type filter with at least one criterion. Without one, the editor
    // opens and the switch is not toggled.
    if (myType && myType->isAnyFilterApplied()) {
        filtersView.setFilterByMyType(!filtersView.filterByMyType());
        applyFilters(filtersView);
    } else {
        presentEditMyTypeViewController();
    }
    // The event is reported whenever the switch ends up on, including when it was already on and
    // the editor opened instead.
    if (filtersView.filterByMyType()) postEvent(EVENT_cascade_filtered_my_type);
}

void BaseCascadeViewController::filtersViewOnlineNowButtonWasTapped(FiltersView& filtersView) {
    // The switch is flipped and applied at once, and the event is reported only when it turns on.
    filtersView.setFilterByOnlineNow(!filtersView.filterByOnlineNow());
    applyFilters(filtersView);
    if (filtersView.filterByOnlineNow()) postEvent(filteredOnlineOnlyTovrinEventName());
}

// MARK: - Analytics

AnalyticsValue BaseCascadeViewController::contextObjectForKey(const QString& key, AnalyticsLookup& context) {
    const auto dataSource = baseCascadeDataSource();
    // Returns the zero-based grid position of the target profile, first match only. A missing,
    // pending or non-string target gives no value.
    if (key == ATTRIBUTE_position_in_cascade) {
        const AnalyticsValue target = context.contextObjectForKey(ATTRIBUTE_target_profile_id);
        if (!target.hasValue() || target.isPromise() || !target.value().isString()) return {};
        const QString profileID = target.value().toString();
        const auto& users = dataSource->nearbyUsers();
        for (size_t index = 0; index < users.size(); ++index) {
            if (users[index] && users[index]->profileID() == profileID) return AnalyticsValue(qint64(index));
        }
        return {};
    }
    // The count of members loaded so far, across all pages.
    if (key == ATTRIBUTE_current_cascade_size)
        return AnalyticsValue(qint64(dataSource->nearbyUsers().size()));
    if (key == ATTRIBUTE_my_type_filters_enabled || key == ATTRIBUTE_online_only_enabled) {
        // Without saved switches, both keys answer false.
        const auto switches = cascadeFilter();
        if (key == ATTRIBUTE_my_type_filters_enabled)
            return AnalyticsValue(bool(switches && switches->myType()));
        return AnalyticsValue(bool(switches && switches->onlineNow()));
    }
    return {};
}

void BaseCascadeViewController::postEvent(const QString& name, const QVariantMap& userInfo) {
    // Events without extra info use the plain form of the macro.
    if (userInfo.isEmpty())
        TOVRIN_EVENT(*this, name);
    else
        TOVRIN_EVENT(*this, name, userInfo);
}

// MARK: - Tiles

void BaseCascadeViewController::cascadeDataSourceWillBeginDisplayingCell(
    BaseCascadeDataSource&, BaseCascadeCollectionViewCell& cell) {
    // Each tile about to show gets this controller as its double-tap delegate, replacing whatever
    // a reused tile held before.
    cell.setDoubleTapDelegate(weakSelf<BaseCascadeViewController>());
    // The placeholder until the photo comes; a tile reused for another member meanwhile drops it.
    if (mediaService_)
        cell.loadThumbnail(*mediaService_);
    else
        cell.useDefaultImage();
}

void BaseCascadeViewController::baseCascadeDataSourceNearbyUsersDidChange(BaseCascadeDataSource&) {
    if (collectionView_) collectionView_->reloadData();
}

// The chat with the tile's member; the member's own tile opens nothing.
void BaseCascadeViewController::nearbyUserCellWasDoubleTapped(BaseCascadeCollectionViewCell& cell) {
    const auto dataSource = baseCascadeDataSource();
    if (!dataSource || !collectionView_ || !router_) return;
    const auto user = dataSource->nearbyUserForCell(cell, *collectionView_);
    const auto session = UserSession::sharedSession();
    // A tile with no member at its position, or showing the signed-in member, opens nothing.
    // Without a session, the chat still opens.
    if (!user || (session && session->profileID() == user->profileID())) return;
    router_->showChatScreenForUser(user);
}

void BaseCascadeViewController::expirationNotifierDidExpire(ExpirationNotifier&) {
    // Off screen nothing happens now; viewDidAppear refreshes later if the notifier still says
    // expired.
    if (isViewLoaded() && view()->window()) refreshWithAnimation();
}

// The router decides between the own profile and another member's; the profile pager pages through
// this grid's members.
void BaseCascadeViewController::didSelectItem(ui::CollectionView& collectionView,
                                              const ui::IndexPath& indexPath) {
    const auto dataSource = baseCascadeDataSource();
    // The member is found through the tile at that position, so no tile there means no screen
    // opens.
    auto* cell = dataSource ? collectionView.cellForItemAtIndexPath(indexPath) : nullptr;
    const auto user = cell ? dataSource->nearbyUserForCell(*cell, collectionView) : nullptr;
    if (user && router_) router_->showProfileScreenForUser(user, dataSource, referringScreen());
}

std::optional<QSizeF> BaseCascadeViewController::referenceSizeForFooterInSection(
    ui::CollectionView& collectionView, int) {
    // There is no footer before the first page has answered, whatever the data source says. After
    // that, a width of 375 with more pages due gives a footer of 375 by 100.
    if (currentPageNumber_ == 0) return QSizeF(0, 0);
    const double width = collectionView.bounds().width();
    const double height = baseCascadeDataSource()->currentFooterHeightForCollectionViewWidth(width);
    if (height == 0) return QSizeF(0, 0);
    return QSizeF(width, height);
}

void BaseCascadeViewController::willDisplaySupplementaryView(ui::CollectionView&,
                                                             ui::CollectionReusableView& view,
                                                             const QString& kind, const ui::IndexPath&) {
    // The footer is remembered while it is shown, so scrolling loads pages only while it is on
    // screen.
    if (kind == ui::CollectionView::ElementKindSectionFooter) onscreenFooter_ = &view;
}

void BaseCascadeViewController::didEndDisplayingSupplementaryView(ui::CollectionView&,
                                                                  ui::CollectionReusableView&,
                                                                  const QString& kind, const ui::IndexPath&) {
    if (kind == ui::CollectionView::ElementKindSectionFooter) onscreenFooter_ = nullptr;
}

// MARK: - Scrolling

void BaseCascadeViewController::scrollViewWillBeginDragging(ui::ScrollView& scrollView) {
    // The offset at the start of a drag lets the first scroll event tell which way the grid moves.
    previousScrollViewOffset_ = scrollView.contentOffset();
}

void BaseCascadeViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    const QPointF offset = scrollView.contentOffset();
    // Up means the offset grew: the content moves up as the user reads further down the list.
    scrollingUp_ = offset.y() > previousScrollViewOffset_.y();
    // The bar collapses only while the grid is tracking a touch that moves this way.
    if (scrollView.isTracking() && scrollingUp_) shrinkFiltersViewAnimated(true);
    userIsScrolling_ = scrollView.isTracking();
    previousScrollViewOffset_ = offset;
    // The next page loads only when moving down the list, more may load, no fetch is running and
    // the footer is visible.
    if (scrollingUp_ && baseCascadeDataSource()->canLoadNextPage() && !suppressLoadNextPage_ &&
        onscreenFooter_)
        loadNextPageOfNearbyUsers();
}

void BaseCascadeViewController::scrollViewWillBeginDecelerating(ui::ScrollView&) {
    // A fling back toward the top returns the bar to normal.
    if (!scrollingUp_) unshrinkFiltersView();
}

void BaseCascadeViewController::scrollViewDidEndDragging(ui::ScrollView&, bool willDecelerate) {
    // When deceleration is still to come, the spinner waits for scrollViewDidEndDecelerating.
    if (willDecelerate) return;
    userIsScrolling_ = false;
    scheduleEndRefreshAnimation();
}

void BaseCascadeViewController::scrollViewDidEndDecelerating(ui::ScrollView&) {
    userIsScrolling_ = false;
    scheduleEndRefreshAnimation();
}

void BaseCascadeViewController::scheduleEndRefreshAnimation() {
    // Uses the injector's executor when there is one, or else a new one for this call.
    const auto executor =
        injector_ ? injector_->get<DeferredBlockExecutor>() : std::make_shared<DeferredBlockExecutor>();
    const auto weak = weakSelf<BaseCascadeViewController>();
    executor->executeAfter(RefreshAnimationEndDelay, [weak] {
        if (auto self = weak.lock()) self->endRefreshAnimation();
    });
}

}  // namespace tovrin
