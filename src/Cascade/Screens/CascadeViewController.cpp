#include "Cascade/Screens/CascadeViewController.h"

#include "Analytics/AnalyticsEvents.h"
#include "Authentication/UserSession.h"
#include "Cascade/CascadeDataFetcher.h"
#include "Cascade/Filter/CascadeFilter.h"
#include "Cascade/Filter/CascadeFilterManager.h"
#include "Cascade/Filter/Filter.h"
#include "Cascade/Filter/FilterManager.h"
#include "Cascade/NearbyUserManager.h"
#include "Media/MyProfileImageManager.h"
#include "UserInterface/FullOverlayDismissAnimationController.h"
#include "UserInterface/FullOverlayPresentAnimationController.h"
#include "platform/di/Injector.h"
#include "platform/ui/controllers/NavigationController.h"

namespace tovrin {

CascadeViewController::~CascadeViewController() = default;

std::shared_ptr<CascadeDataSource> CascadeViewController::cascadeDataSource() {
    if (!cascadeDataSource_ && injector()) cascadeDataSource_ = injector()->get<CascadeDataSource>();
    // Signed out: an empty grid rather than none.
    if (!cascadeDataSource_) cascadeDataSource_ = std::make_shared<CascadeDataSource>();
    return cascadeDataSource_;
}

void CascadeViewController::viewDidLoad() {
    BaseCascadeViewController::viewDidLoad();
    fetchCurrentNearbyUser();
    if (injector()) cascadeDataSource()->setMyProfileImageManager(injector()->get<MyProfileImageManager>());
}

void CascadeViewController::viewDidAppear(bool animated) {
    BaseCascadeViewController::viewDidAppear(animated);
    postEvent(EVENT_cascade_screen_viewed);
}

QString CascadeViewController::filteredOnlineOnlyTovrinEventName() const {
    return EVENT_cascade_filtered_online_only;
}

QString CascadeViewController::filterOptionsViewedEventName() const {
    return EVENT_cascade_filter_options_viewed;
}

// MARK: - Own tile

void CascadeViewController::fetchCurrentNearbyUser() {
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
    if (collectionView()) collectionView()->reloadData();
}

// MARK: - Filters

Promise<bool> CascadeViewController::retrieveFilters() {
    if (retrieveFiltersPromise_) return retrieveFiltersPromise_;
    auto [promise, resolver] = Promise<bool>::pending();
    retrieveFiltersPromise_ = promise;
    const auto weak = weakSelf<CascadeViewController>();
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
    backingCascadeFilter_ = cascadeFilter;
    cascadeFilterManager()->setCascadeFilter(std::move(cascadeFilter));
}

void CascadeViewController::refreshNearbyUsers() {
    BaseCascadeViewController::refreshNearbyUsers();
    const auto& switches = backingCascadeFilter_;
    postEvent(EVENT_cascade_page_loaded,
              {{ATTRIBUTE_online_only_enabled, bool(switches && switches->onlineNow())},
               {ATTRIBUTE_my_type_filters_enabled, bool(switches && switches->myType())}});
}

// MARK: - My Type editor

void CascadeViewController::presentEditMyTypeViewController() {
    if (!injector()) return;
    const auto editor = injector()->get<EditMyTypeViewController>();
    if (!editor) return;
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
    const bool changed =
        !chosen || !backingFilter_ ? chosen != backingFilter_ : !(*chosen == *backingFilter_);
    if (changed) {
        setFilter(chosen);
        postEvent(EVENT_my_type_filters_updated);
    }
    const auto bar = filtersViewMadeIfNeeded();
    const bool wasOn = bar->filterByMyType();
    bar->setFilterByMyType(backingFilter_ && backingFilter_->isAnyFilterApplied());
    if (!wasOn && bar->filterByMyType()) postEvent(EVENT_cascade_filtered_my_type);
    const auto weak = weakSelf<CascadeViewController>();
    dismissViewController(true, [weak] {
        if (auto self = weak.lock()) self->applyFilters(*self->filtersViewMadeIfNeeded());
    });
}

std::shared_ptr<ui::AnimatedTransitioning> CascadeViewController::animationControllerForPresented(
    const std::shared_ptr<ui::ViewController>&, const std::shared_ptr<ui::ViewController>&) {
    return std::make_shared<FullOverlayPresentAnimationController>();
}

std::shared_ptr<ui::AnimatedTransitioning> CascadeViewController::animationControllerForDismissed(
    const std::shared_ptr<ui::ViewController>&) {
    return std::make_shared<FullOverlayDismissAnimationController>();
}

}  // namespace tovrin
