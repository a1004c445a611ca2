/*
 * Drives the nearby grid screen on top of BaseCascadeViewController. It pins the signed-in
 * member's own tile, keeps the two filter records in step with their managers, runs the My Type
 * editor as a modal with custom animation, and shows broadcast announcements. On load it observes
 * app activation, fetches the own tile and hands the profile image manager to the data source.
 * Each time the view appears, it either fetches broadcasts or shows the next queued one. Async
 * callbacks capture the controller weakly rather than owning it.
 */
#include "Cascade/Screens/CascadeViewController.h"

#include "Analytics/AnalyticsEvents.h"
#include "Authentication/UserSession.h"
#include "BroadcastMessages/BroadcastMessageManager.h"
#include "Cascade/CascadeDataFetcher.h"
#include "Cascade/Filter/CascadeFilter.h"
#include "Cascade/Filter/CascadeFilterManager.h"
#include "Cascade/Filter/Filter.h"
#include "Cascade/Filter/FilterManager.h"
#include "Cascade/NearbyUserManager.h"
#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/NavigationController+Styles.h"
#include "Helpers/DeviceCurrentDateProvider.h"
#include "Media/MyProfileImageManager.h"
#include "SystemMessages/SystemMessageManager.h"
#include "UserInterface/FullOverlayDismissAnimationController.h"
#include "UserInterface/FullOverlayPresentAnimationController.h"
#include "UserInterface/WebViewController.h"
#include "platform/di/Injector.h"
#include "platform/foundation/Localization.h"
#include "platform/system/Application.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/NavigationItem.h"

namespace tovrin {

CascadeViewController::~CascadeViewController() = default;

std::shared_ptr<CascadeDataSource> CascadeViewController::cascadeDataSource() {
    // Resolved once, so every later call returns the same instance.
    if (!cascadeDataSource_ && injector()) cascadeDataSource_ = injector()->get<CascadeDataSource>();
    // Signed out: an empty grid rather than none.
    if (!cascadeDataSource_) cascadeDataSource_ = std::make_shared<CascadeDataSource>();
    return cascadeDataSource_;
}

void CascadeViewController::viewDidLoad() {
    BaseCascadeViewController::viewDidLoad();
    // Without an injector there is no activation observer and no date provider, so
    // shouldFetchNewBroadcastMessages stays false.
    if (injector()) {
        const auto weak = weakSelf<CascadeViewController>();
        didBecomeActiveObservation_ = injector()->get<NotificationCenter>()->addObserver(
            Application::DidBecomeActiveNotification, nullptr, [weak](const Notification&) {
                if (const auto self = weak.lock()) self->applicationDidBecomeActive();
            });
        currentDateProvider_ = injector()->get<DeviceCurrentDateProvider>();
    }
    // The first appearance after load therefore fetches broadcasts instead of showing a queued
    // one.
    needToFetchBroadcastAds_ = true;
    fetchCurrentNearbyUser();
    if (injector()) {
        cascadeDataSource()->setMyProfileImageManager(injector()->get<MyProfileImageManager>());
        if (const auto notices = injector()->get<SystemMessageManager>())
            notices->retrieveAndDisplaySystemMessages();
    }
}

void CascadeViewController::viewDidAppear(bool animated) {
    BaseCascadeViewController::viewDidAppear(animated);
    viewIsVisible_ = true;
    // The flag is set at load, or when the app became active while the grid was hidden. Otherwise
    // at most one queued message is shown on each appearance.
    if (needToFetchBroadcastAds_)
        fetchNewBroadcastMessages();
    else
        presentNextBroadcastMessage();
    postEvent(EVENT_cascade_screen_viewed);
}

void CascadeViewController::viewDidDisappear(bool animated) {
    BaseCascadeViewController::viewDidDisappear(animated);
    viewIsVisible_ = false;
}

QString CascadeViewController::filteredOnlineOnlyTovrinEventName() const {
    return EVENT_cascade_filtered_online_only;
}

QString CascadeViewController::filterOptionsViewedEventName() const {
    return EVENT_cascade_filter_options_viewed;
}

// MARK: - Own tile

void CascadeViewController::fetchCurrentNearbyUser() {
    // Without a session or a non-empty profile id, no own tile is placed or fetched.
    const auto session = UserSession::sharedSession();
    const QString profileID = session ? session->profileID().value_or(QString()) : QString();
    if (profileID.isEmpty()) return;
    // Signing in has just fetched the own profile and put it in place: once per sign-in is enough.
    const auto& placed = cascadeDataSource()->currentNearbyUser();
    if (placed && placed->profileID() == profileID) return;
    // Stands in while nothing better is known: placeholder photo, blank name, online.
    auto standBy = std::make_shared<NearbyUser>(profileID, std::nullopt, std::nullopt, std::nullopt,
                                                std::nullopt, std::nullopt, false, true);
    const auto weak = weakSelf<CascadeViewController>();
    const auto manager = injector() ? injector()->get<NearbyUserManager>() : nullptr;
    if (manager) {
        manager->retrieveNearbyUserForProfileID(profileID)
            .then(weak,
                  [standBy](CascadeViewController& self, const std::shared_ptr<NearbyUser>& cached) {
                      if (self.cascadeDataSource()->currentNearbyUser()) return;
                      self.updateCascadeDataSourceWithCurrentNearbyUser(cached ? cached : standBy);
                  })
            .catchError(weak, [standBy](CascadeViewController& self, const Error&) {
                if (!self.cascadeDataSource()->currentNearbyUser())
                    self.updateCascadeDataSourceWithCurrentNearbyUser(standBy);
            });
    } else {
        updateCascadeDataSourceWithCurrentNearbyUser(standBy);
    }
    // This runs alongside the cache lookup whatever it returns. A fresh record is saved to the
    // cache and always replaces the tile, while a null result leaves whatever is in place.
    cascadeDataFetcher()->fetchNearbyUserWithProfileID(profileID).then(
        weak, [](CascadeViewController& self, const std::shared_ptr<NearbyUser>& fresh) {
            if (!fresh) return;
            if (auto manager = self.injector() ? self.injector()->get<NearbyUserManager>() : nullptr)
                manager->saveNearbyUser(fresh, true);
            self.updateCascadeDataSourceWithCurrentNearbyUser(fresh);
        });
}

void CascadeViewController::updateCascadeDataSourceWithCurrentNearbyUser(
    const std::shared_ptr<NearbyUser>& user) {
    if (user) cascadeDataSource()->setCurrentNearbyUser(*user);
    // The grid reloads even when the user is null.
    if (collectionView()) collectionView()->reloadData();
}

// MARK: - Filters

Promise<bool> CascadeViewController::retrieveFilters() {
    // Memoised: every caller shares the one promise, even after it has resolved, so the filters
    // are retrieved only once per controller.
    if (retrieveFiltersPromise_) return retrieveFiltersPromise_;
    auto [promise, resolver] = Promise<bool>::pending();
    retrieveFiltersPromise_ = promise;
    const auto weak = weakSelf<CascadeViewController>();
    // The cascade filter is retrieved first and the filter only after it, and the promise is
    // fulfilled only once both backing fields are set.
    cascadeFilterManager()->retrieveCascadeFilter().then(
        weak, [weak, resolver](CascadeViewController& self, const std::shared_ptr<CascadeFilter>& switches) {
            self.backingCascadeFilter_ = switches;
            self.filterManager()->retrieveFilter().then(
                weak, [resolver](CascadeViewController& self, const std::shared_ptr<Filter>& filter) {
                    self.backingFilter_ = filter;
                    resolver.fulfill(true);
                });
        });
    return promise;
}

void CascadeViewController::setCascadeFilter(std::shared_ptr<CascadeFilter> cascadeFilter) {
    // The local copy is set before the manager is told, so reads right after the call see the new
    // value.
    backingCascadeFilter_ = cascadeFilter;
    cascadeFilterManager()->setCascadeFilter(std::move(cascadeFilter));
}

void CascadeViewController::refreshNearbyUsers() {
    BaseCascadeViewController::refreshNearbyUsers();
    const auto& switches = backingCascadeFilter_;
    // A missing cascade filter reports both switches as off.
    postEvent(EVENT_cascade_page_loaded,
              {{ATTRIBUTE_online_only_enabled, bool(switches && switches->onlineNow())},
               {ATTRIBUTE_my_type_filters_enabled, bool(switches && switches->myType())}});
}

// MARK: - My Type editor

void CascadeViewController::presentEditMyTypeViewController() {
    if (!injector()) return;
    const auto editor = injector()->get<EditMyTypeViewController>();
    if (!editor) return;
    // The grid is both the editor's delegate and the transitioning delegate, so the custom
    // presentation below takes its animations from animationControllerForPresented and
    // animationControllerForDismissed.
    editor->setDelegate(weakSelf<CascadeViewController>());
    auto navigation = std::make_shared<ui::NavigationController>(editor);
    navigation->setTransitioningDelegate(weakSelf<CascadeViewController>());
    navigation->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
    presentViewController(navigation, true);
    postEvent(EVENT_my_type_filters_viewed);
}

void CascadeViewController::editMyTypeViewControllerDidChooseCancel(EditMyTypeViewController&) {
    dismissViewController(true);
}

void CascadeViewController::editMyTypeViewControllerDidChooseSave(EditMyTypeViewController& controller) {
    const auto chosen = controller.filter();
    // When either side is null, the filter counts as changed only if the pointers differ, so two
    // nulls count as unchanged. When both are set, they are compared by value.
    const bool changed =
        !chosen || !backingFilter_ ? chosen != backingFilter_ : !(*chosen == *backingFilter_);
    if (changed) {
        setFilter(chosen);
        postEvent(EVENT_my_type_filters_updated);
    }
    const auto bar = filtersViewMadeIfNeeded();
    const bool wasOn = bar->filterByMyType();
    // The bar's My Type switch follows whether backingFilter_, as it stands after the save,
    // applies any criterion. The event is posted only when the switch turns on from off.
    bar->setFilterByMyType(backingFilter_ && backingFilter_->isAnyFilterApplied());
    if (!wasOn && bar->filterByMyType()) postEvent(EVENT_cascade_filtered_my_type);
    const auto weak = weakSelf<CascadeViewController>();
    // The grid stays on screen under the editor, so it does not collapse the bar as it does when it
    // appears: the bar opened for the editor closes here, and the next tap reaches the grid.
    dismissViewController(true, [weak] {
        auto self = weak.lock();
        if (!self) return;
        // The bar shrinks only when it is expanded, then the bar's current settings are applied to
        // the grid.
        if (self->filtersView() && self->filtersView()->state() == FiltersView::ExpandedState)
            self->shrinkFiltersViewAnimated(true);
        self->applyFilters(*self->filtersViewMadeIfNeeded());
    });
}

std::shared_ptr<ui::AnimatedTransitioning> CascadeViewController::animationControllerForPresented(
    const std::shared_ptr<ui::ViewController>&, const std::shared_ptr<ui::ViewController>&) {
    // Both animators are used only for presentations whose transitioning delegate is this
    // controller, such as the My Type editor.
    return std::make_shared<FullOverlayPresentAnimationController>();
}

std::shared_ptr<ui::AnimatedTransitioning> CascadeViewController::animationControllerForDismissed(
    const std::shared_ptr<ui::ViewController>&) {
    return std::make_shared<FullOverlayDismissAnimationController>();
}

// MARK: - Announcements

void CascadeViewController::applicationDidBecomeActive() {
    // When the grid is hidden, the fetch waits for the next viewDidAppear.
    if (!shouldFetchNewBroadcastMessages()) return;
    if (viewIsVisible_)
        fetchNewBroadcastMessages();
    else
        needToFetchBroadcastAds_ = true;
}

bool CascadeViewController::shouldFetchNewBroadcastMessages() const {
    // No fetch while queued messages remain, before any broadcast has been shown, or without a
    // date provider. Launch-time fetches come only from the flag set in viewDidLoad.
    if (!broadcastMessagesToDisplay_.empty() || !lastDisplayDateForBroadcastMessages_ ||
        !currentDateProvider_)
        return false;
    return currentDateProvider_->currentDate().timeIntervalSinceDate(*lastDisplayDateForBroadcastMessages_) >=
           BroadcastFetchInterval;
}

// A new manager for each fetch, kept by the grid while it runs. A failure shows nothing.
void CascadeViewController::fetchNewBroadcastMessages() {
    const auto manager = injector() ? injector()->get<BroadcastMessageManager>() : nullptr;
    // The flag is cleared even when no manager is found, so later appearances do not retry until
    // an activation sets it again.
    fetchingBroadcastMessageManager_ = manager;
    needToFetchBroadcastAds_ = false;
    if (!manager) return;
    manager->retrieveNewBroadcastMessages().then(
        weakSelf<CascadeViewController>(),
        [](CascadeViewController& self, const std::vector<BroadcastMessage>& broadcasts) {
            // The queue is replaced rather than extended. Only the first message is presented now,
            // and the rest come one per later appearance.
            self.broadcastMessagesToDisplay_.assign(broadcasts.begin(), broadcasts.end());
            self.presentNextBroadcastMessage();
        });
}

void CascadeViewController::presentNextBroadcastMessage() {
    if (broadcastMessagesToDisplay_.empty()) return;
    // Each message leaves the queue and is marked viewed before it is shown, whether or not the
    // member acts on it.
    const BroadcastMessage next = broadcastMessagesToDisplay_.front();
    broadcastMessagesToDisplay_.pop_front();
    if (const auto manager = injector() ? injector()->get<BroadcastMessageManager>() : nullptr)
        manager->markBroadcastMessageAsViewed(next);
    presentBroadcastMessage(next);
}

void CascadeViewController::presentBroadcastMessage(const BroadcastMessage& message) {
    // One timestamp is shared by both actions, so the event each one posts measures from the
    // moment of presentation.
    const Date presentedAt = currentDateProvider_ ? currentDateProvider_->currentDate() : Date::now();
    BroadcastMessageAlertControllerBuilder builder(weakSelf<CascadeViewController>());
    builder.setMessage(message);
    builder.addPrimaryActionPresentedAt(presentedAt);
    builder.addDismissActionPresentedAt(presentedAt);
    const auto alert = builder.build();
    presentViewController(alert, true);
    alert->view()->setTintColor(defaultBlueColor());
    // The display time is read again after presenting, and it is this time that starts the wait
    // for the next fetch.
    lastDisplayDateForBroadcastMessages_ =
        currentDateProvider_ ? currentDateProvider_->currentDate() : Date::now();
}

void CascadeViewController::emitBroadCastMessageEvent(const BroadcastMessage& message,
                                                      const QString& actionTaken, Date presentedAt) {
    const Date now = currentDateProvider_ ? currentDateProvider_->currentDate() : Date::now();
    // Seconds become milliseconds, clamped at zero if the clock went back, then truncated by the
    // cast. For example, 2.5 s after presentation gives 2500.
    const double viewed = std::max(0.0, now.timeIntervalSinceDate(presentedAt) * 1000);
    postEvent(EVENT_broadcast_displayed, {{ATTRIBUTE_broadcast_id, message.messageID().value_or(QString())},
                                          {ATTRIBUTE_time_viewed_millis, quint64(viewed)},
                                          {ATTRIBUTE_action_taken, actionTaken}});
}

void CascadeViewController::displayURL(const QUrl& url) {
    // Nothing is shown without an injector or a web page controller.
    const auto page = injector() ? injector()->get<WebViewController>() : nullptr;
    if (!page) return;
    page->loadRequest(net::URLRequest(url));
    const auto weak = weakSelf<CascadeViewController>();
    // The close button holds the grid weakly and does nothing once the grid is gone.
    auto close = std::make_shared<ui::BarButtonItem>(ui::Image::named(QStringLiteral("close")),
                                                     ui::BarButtonItem::Style::Plain, [weak] {
                                                         if (const auto self = weak.lock())
                                                             self->webViewControllerCloseButtonTapped();
                                                     });
    close->setAccessibilityLabel(localizedString("Close"));
    page->navigationItem().setRightBarButtonItem(close);
    page->setToolbarTintColor(tovrinDarkBarColor());
    // The page is wrapped in a dark modal navigation controller so that its close button has a bar
    // to sit on.
    presentViewController(tvr_darkModalNavigationControllerWithRootViewController(page), true);
}

void CascadeViewController::webViewControllerCloseButtonTapped() {
    dismissViewController(true);
}

}  // namespace tovrin
