/*
 * Turns the location manager's callbacks into one shared promise of the phone's position.
 * getUserLocation returns the debug promise when one is set, joins a running request, or starts
 * one through setupPromiseForLocation. That method either asks for permission first, optionally
 * after a wait, or starts updates and a time limit at once. Updates, failures and permission
 * changes arrive through DelegateProxy. An accepted fix, a failure, a denial or the time limit
 * ends the request through takeRequest, which clears the deferred, the best fix and the timer
 * together so the next call starts fresh.
 */
#include "Cascade/UserLocator.h"

#include <QtGlobal>

#include "Categories/Promise+InProgress.h"
#include "Helpers/TimerFactory.h"
#include "platform/foundation/NotificationCenter.h"

namespace tovrin {

namespace {

// A negative accuracy marks a fix with no usable position; an accuracy of 0 still counts as valid.
bool isValidFix(const Location& location) {
    return location.horizontalAccuracy >= 0;
}

// Example: an accuracy of 65 is accepted, 150 is valid but not accepted, and -1 is neither.
bool isAccepted(const Location& location) {
    return isValidFix(location) && location.horizontalAccuracy <= UserLocator::RequiredAccuracy;
}

}  // namespace

// The manager holds its delegate weakly; this one lives exactly as long as the locator.
class UserLocator::DelegateProxy : public LocationManagerDelegate {
public:
    explicit DelegateProxy(UserLocator& locator) : locator_(locator) {}

    void locationManagerDidUpdateLocations(LocationManager& manager,
                                           const std::vector<Location>& locations) override {
        locator_.locationManagerDidUpdateLocations(manager, locations);
    }
    void locationManagerDidFailWithError(LocationManager& manager, const Error& error) override {
        locator_.locationManagerDidFailWithError(manager, error);
    }
    void locationManagerDidChangeAuthorizationStatus(LocationManager& manager,
                                                     LocationAuthorizationStatus status) override {
        locator_.locationManagerDidChangeAuthorizationStatus(manager, status);
    }

private:
    UserLocator& locator_;
};

UserLocator::UserLocator(std::shared_ptr<LocationManager> locationManager,
                         std::shared_ptr<NotificationCenter> notificationCenter,
                         std::shared_ptr<TimerFactory> timerFactory)
    : locationManager_(std::move(locationManager)),
      notificationCenter_(std::move(notificationCenter)),
      timerFactory_(std::move(timerFactory)),
      delegateProxy_(std::make_shared<DelegateProxy>(*this)) {
    locationManager_->setDelegate(delegateProxy_);
}

UserLocator::~UserLocator() = default;

Promise<Location> UserLocator::getUserLocation() {
    // A debug location answers at once, with no request or permission prompt, and never touches
    // mostRecentLocation_.
    if (debugUserLocationPromise_) return debugUserLocationPromise_;
    // Every caller during a running request gets the same promise; a settled one is replaced by a
    // new request.
    if (!hasOngoingPromise()) setupPromiseForLocation();
    return getUserLocationDeferred_->promise;
}

bool UserLocator::hasOngoingPromise() const {
    return getUserLocationDeferred_ && ongoing(getUserLocationDeferred_->promise);
}

void UserLocator::setupPromiseForLocation() {
    auto [promise, resolver] = Promise<Location>::pending();
    getUserLocationDeferred_ = Deferred{promise, resolver};
    // A best fix or timer left from an earlier request must not carry over into this one.
    bestValidFix_.reset();
    requestTimer_.reset();

    // Once permission is decided, updates and the time limit start now.
    if (locationManager_->authorizationStatus() != LocationAuthorizationStatus::NotDetermined) {
        // Denied or restricted, the manager answers with its denied failure.
        startUpdatingForRequest();
        return;
    }
    // Permission not yet decided: updates start from locationManagerDidChangeAuthorizationStatus
    // only after the prompt is answered.
    if (qEnvironmentVariableIsSet(AutomationWaitVariable)) {
        automationWaitTimer_ = timerFactory_->timerOnMainRunLoopWithInterval(
            AutomationWait,
            [this](Timer&) {
                automationWaitTimer_.reset();
                locationManager_->requestWhenInUseAuthorization();
            },
            {}, false);
        return;
    }
    locationManager_->requestWhenInUseAuthorization();
}

void UserLocator::startUpdatingForRequest() {
    locationManager_->startUpdatingLocation();
    // Updates may start with no request running (a permission granted later), and then no timer is
    // made; a request that already has a timer keeps its first deadline.
    if (!hasOngoingPromise() || requestTimer_) return;
    requestTimer_ = timerFactory_->timerOnMainRunLoopWithInterval(
        RequestTimeLimit, [this](Timer&) { requestTimedOut(); }, {}, false);
}

void UserLocator::requestTimedOut() {
    // Copied first, because takeRequest clears it.
    const std::optional<Location> best = bestValidFix_;
    std::optional<Resolver<Location>> resolver = takeRequest();
    locationManager_->stopUpdatingLocation();
    // Updates stop even when the request was already settled.
    if (!resolver) return;
    if (best)
        resolver->fulfill(*best);
    else
        resolver->reject(Error(UserLocatorErrorDomain, UserLocatorErrorLocationFailure));
}

std::optional<Resolver<Location>> UserLocator::takeRequest() {
    std::optional<Resolver<Location>> resolver;
    if (getUserLocationDeferred_) resolver = getUserLocationDeferred_->resolver;
    getUserLocationDeferred_.reset();
    bestValidFix_.reset();
    requestTimer_.reset();
    return resolver;
}

void UserLocator::locationManagerDidUpdateLocations(LocationManager& manager,
                                                    const std::vector<Location>& locations) {
    // Only the batch's last entry is judged.
    if (locations.empty()) return;
    const Location& location = locations.back();
    if (!isAccepted(location)) {
        // The best fix is kept only while a request runs. Example: with 250 held, a fix of 180
        // replaces it and 300 does not.
        if (isValidFix(location) && hasOngoingPromise() &&
            (!bestValidFix_ || location.horizontalAccuracy < bestValidFix_->horizontalAccuracy))
            bestValidFix_ = location;
        return;
    }
    if (auto resolver = takeRequest()) resolver->fulfill(location);
    // Recorded even with no request running; updates stop after any accepted fix.
    mostRecentLocation_ = location;
    manager.stopUpdatingLocation();
}

void UserLocator::locationManagerDidFailWithError(LocationManager& manager, const Error& error) {
    // A location-domain denial maps to code 1, any other location-domain error to code 2, and an
    // error from any other domain to code 0.
    qint64 code = UserLocatorErrorOther;
    if (error.domain() == LocationErrorDomain)
        code = error.code() == LocationErrorDenied ? UserLocatorErrorPermissionDenied
                                                   : UserLocatorErrorLocationFailure;
    if (auto resolver = takeRequest()) resolver->reject(Error(UserLocatorErrorDomain, code));
    manager.stopUpdatingLocation();
}

void UserLocator::locationManagerDidChangeAuthorizationStatus(LocationManager&,
                                                              LocationAuthorizationStatus status) {
    switch (status) {
        case LocationAuthorizationStatus::AuthorizedWhenInUse:
            // This also starts updates for a request that was waiting on the prompt.
            startUpdatingForRequest();
            // A request refused before has nobody waiting for this fix: they hear it may pass now.
            if (notificationCenter_)
                notificationCenter_->post(UserLocatorDidGainPermissionNotification, this);
            break;
        case LocationAuthorizationStatus::Denied:
            // A running request is rejected; only when none runs are the listeners told.
            if (auto resolver = takeRequest())
                resolver->reject(Error(UserLocatorErrorDomain, UserLocatorErrorPermissionDenied));
            else if (notificationCenter_)
                notificationCenter_->post(UserLocatorDidLosePermissionNotification, this);
            break;
        default:
            break;
    }
}

void UserLocator::setDebugUserLocation(std::optional<Location> location) {
    debugUserLocation_ = location;
    if (location) {
        // Later getUserLocation calls all return this one already resolved promise; a request
        // already running is left as it is.
        debugUserLocationPromise_ = Promise<Location>::resolved(*location);
    } else {
        // A null promise sends getUserLocation back to real requests.
        debugUserLocationPromise_ = {};
    }
}

}  // namespace tovrin
