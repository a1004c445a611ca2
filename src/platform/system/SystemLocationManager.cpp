/*
 * Gives the location manager its permission, kept in `SystemSettings`, and its positions, taken
 * from a source chosen in `beginUpdates`: the bundle's fixed location, else an NMEA replay file,
 * else the system's default source. `startUpdatingLocation` and `stopUpdatingLocation` toggle
 * `updating_` and bump `run_`. While the permission is undetermined, updates wait with no source
 * until `answer` or `settingsChanged` begins them. Each delegate call runs from a main-queue task
 * or a queued connection; `run_` and the captured `origin` drop calls from a stopped run or an
 * ended source. The manager must be owned by a `shared_ptr`, or `weak_from_this` is empty and
 * every deferred call is lost.
 */
#include "platform/system/SystemLocationManager.h"

#include <QFile>
#include <QGeoPositionInfoSource>
#include <QNmeaPositionInfoSource>
#include <cmath>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/UserDefaults.h"

namespace tovrin {

// The same keys as the system settings': literals, since statics of two files start in no set order.
const QString SystemLocationManager::AuthorizationStatusDefaultsKey =
    QStringLiteral("TovrinLocationAuthorizationStatus");
const QString SystemLocationManager::AuthorizationInfoKey = QStringLiteral("TovrinLocationAuthorization");
const QString SystemLocationManager::FixedLocationInfoKey = QStringLiteral("TovrinFixedLocation");
const QString SystemLocationManager::NMEAReplayFileInfoKey = QStringLiteral("TovrinNMEAReplayFile");

namespace {

// Rejects an invalid variant, a value that does not convert, NaN and infinity; a string such as
// "12.5" converts to 12.5.
std::optional<double> finiteNumber(const QVariant& value) {
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!value.isValid() || !ok || !std::isfinite(number)) return std::nullopt;
    return number;
}

// Nothing when the entry is absent or does not name a valid position.
std::optional<Location> fixedLocationFrom(const QVariant& entry) {
    if (!entry.isValid() || entry.isNull()) return std::nullopt;
    const QVariantMap map = entry.toMap();
    const auto latitude = finiteNumber(map.value(QStringLiteral("latitude")));
    const auto longitude = finiteNumber(map.value(QStringLiteral("longitude")));
    if (!latitude || !longitude) return std::nullopt;
    Location location;
    location.coordinate = Coordinate{*latitude, *longitude};
    if (!location.coordinate.isValid()) return std::nullopt;
    // An absent accuracy gives 10 m. One that is present but not a number gives -1, the
    // invalid-fix value: {"latitude": 52.5, "longitude": 13.4} reads at 10 m, and adding
    // "accuracy": "x" makes it -1.
    const QVariant accuracy = map.value(QStringLiteral("accuracy"));
    location.horizontalAccuracy = accuracy.isValid() ? finiteNumber(accuracy).value_or(-1)
                                                     : SystemLocationManager::DefaultFixedAccuracy;
    return location;
}

Location locationFrom(const QGeoPositionInfo& info) {
    Location location;
    location.coordinate = Coordinate{info.coordinate().latitude(), info.coordinate().longitude()};
    // A fix without a time is stamped with the time it is read.
    location.timestamp = info.timestamp().isValid() ? Date::fromQDateTime(info.timestamp()) : Date::now();
    // No accuracy, or no valid position, reads as an invalid fix, as on the phone.
    if (info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy) && info.coordinate().isValid())
        location.horizontalAccuracy = info.attribute(QGeoPositionInfo::HorizontalAccuracy);
    // A NaN accuracy becomes -1, the same invalid-fix value.
    if (std::isnan(location.horizontalAccuracy)) location.horizontalAccuracy = -1;
    return location;
}

// Only a refused permission maps to the denied code; any other source error reads as an unknown
// location.
qint64 codeFor(QGeoPositionInfoSource::Error error) {
    return error == QGeoPositionInfoSource::AccessError ? LocationErrorDenied : LocationErrorLocationUnknown;
}

// Wraps Qt's platform default and serves as the factory when none is given.
QGeoPositionInfoSource* systemDefaultSource(QObject* parent) {
    return QGeoPositionInfoSource::createDefaultSource(parent);
}

}  // namespace

SystemLocationManager::SystemLocationManager(std::shared_ptr<UserDefaults> defaults,
                                             std::shared_ptr<Bundle> bundle,
                                             std::shared_ptr<LocationAuthorizationPrompter> prompter,
                                             DefaultSourceFactory defaultSource)
    : defaults_(std::move(defaults)),
      bundle_(std::move(bundle)),
      prompter_(std::move(prompter)),
      defaultSource_(defaultSource ? std::move(defaultSource) : DefaultSourceFactory(systemDefaultSource)),
      settings_(defaults_, bundle_) {
    // The token ends the observation with this object.
    observation_ = settings_.notificationCenter()->addObserver(
        SystemSettings::LocationAuthorizationDidChangeNotification, nullptr,
        [this](const Notification& notification) {
            // A post whose changer is this manager is skipped, because `answer` already tells the
            // delegate itself.
            if (notification.object != this) settingsChanged();
        });
}

// The member changed the permission in the system's settings: updates waiting for it begin, running
// ones end when it is taken away, and the delegate hears of it later, as after the prompt.
void SystemLocationManager::settingsChanged() {
    const LocationAuthorizationStatus status = authorizationStatus();
    // Updates still flagged as running but without a source begin again when the permission
    // returns. A withdrawal ends the source and keeps `updating_`, which is what lets them resume.
    if (status == LocationAuthorizationStatus::AuthorizedWhenInUse && updating_ && !source_) beginUpdates();
    if (status != LocationAuthorizationStatus::AuthorizedWhenInUse) endSource();
    std::weak_ptr<SystemLocationManager> weak = weak_from_this();
    MainQueue::async([weak, status] {
        auto self = weak.lock();
        if (!self) return;
        if (auto delegate = self->delegate())
            delegate->locationManagerDidChangeAuthorizationStatus(*self, status);
    });
}

SystemLocationManager::~SystemLocationManager() {
    endSource();
}

LocationAuthorizationStatus SystemLocationManager::authorizationStatus() const {
    return settings_.locationAuthorizationStatus();
}

void SystemLocationManager::requestWhenInUseAuthorization() {
    // Only an undetermined status asks, and `asking_` stops a second prompt while one is open.
    if (asking_ || authorizationStatus() != LocationAuthorizationStatus::NotDetermined) return;
    asking_ = true;
    std::weak_ptr<SystemLocationManager> weak = weak_from_this();
    // Without a prompter, the answer comes later as no answer, which the delegate hears as a
    // failure with the status unchanged.
    if (!prompter_) {
        MainQueue::async([weak] {
            if (auto self = weak.lock()) self->answer(std::nullopt);
        });
        return;
    }
    prompter_->askForWhenInUseAuthorization([weak](std::optional<bool> allowed) {
        // The answer may come inside the prompt's own call; the delegate still hears it later.
        MainQueue::async([weak, allowed] {
            if (auto self = weak.lock()) self->answer(allowed);
        });
    });
}

void SystemLocationManager::answer(std::optional<bool> allowed) {
    // Cleared first, so a delegate may ask again from inside its callback.
    asking_ = false;
    // Updates asked for before the answer begin now, or fail as a denied start does.
    const bool waitingUpdates = updating_ && !source_;
    if (!allowed) {
        // Unasked, the status stays undetermined, and whoever waits for the answer hears a failure
        // rather than nothing.
        if (auto delegate = this->delegate())
            delegate->locationManagerDidFailWithError(
                *this, Error(LocationErrorDomain, LocationErrorLocationUnknown));
        return;
    }
    const auto status =
        *allowed ? LocationAuthorizationStatus::AuthorizedWhenInUse : LocationAuthorizationStatus::Denied;
    // Passing this manager as the changer keeps its own observer from reacting twice. An unchanged
    // status posts nothing.
    settings_.setLocationAuthorizationStatus(status, this);
    // Runs after the status is stored, so the switch in `beginUpdates` sees it; on a denial the
    // waiting start fails there.
    if (waitingUpdates) beginUpdates();
    if (auto delegate = this->delegate())
        delegate->locationManagerDidChangeAuthorizationStatus(*this, status);
}

void SystemLocationManager::startUpdatingLocation() {
    if (updating_) {
        // Updates kept through a permission taken away would otherwise leave this start unanswered.
        const LocationAuthorizationStatus status = authorizationStatus();
        // A running start under a denied or restricted permission fails again, so every start gets
        // an answer.
        if (status == LocationAuthorizationStatus::Denied ||
            status == LocationAuthorizationStatus::Restricted)
            failLater(LocationErrorDenied);
        return;
    }
    updating_ = true;
    // A new run number makes deliveries queued by an earlier run stale.
    ++run_;
    beginUpdates();
}

void SystemLocationManager::stopUpdatingLocation() {
    if (!updating_) return;
    updating_ = false;
    // Stale with a restart too: start (run 1) queues a fixed location, stop (run 2), start (run
    // 3); the queued task sees 3, not 1, and drops, and only run 3's own delivery arrives.
    ++run_;
    endSource();
}

void SystemLocationManager::beginUpdates() {
    switch (authorizationStatus()) {
        case LocationAuthorizationStatus::NotDetermined:
            // Nothing is queued, and `source_` stays null, so `answer` or `settingsChanged` can
            // tell these updates are waiting.
            return;  // they begin once the member allows them
        case LocationAuthorizationStatus::Restricted:
        case LocationAuthorizationStatus::Denied:
            failLater(LocationErrorDenied);
            return;
        case LocationAuthorizationStatus::AuthorizedWhenInUse:
            break;
    }

    const QVariant fixedEntry = bundle_->objectForInfoDictionaryKey(FixedLocationInfoKey);
    if (fixedEntry.isValid() && !fixedEntry.isNull()) {
        const std::optional<Location> fixed = fixedLocationFrom(fixedEntry);
        // A fixed entry that is present but unreadable fails the start instead of falling through
        // to the other sources.
        if (!fixed) {
            failLater(LocationErrorLocationUnknown);
            return;
        }
        deliverLater(
            [location = *fixed](LocationManagerDelegate& delegate, LocationManager& manager) mutable {
                // The fix is stamped when it is delivered, once per start, and no source is kept.
                location.timestamp = Date::now();
                delegate.locationManagerDidUpdateLocations(manager, {location});
            });
        return;
    }

    const QString replayFile = bundle_->objectForInfoDictionaryKey(NMEAReplayFileInfoKey).toString();
    if (!replayFile.isEmpty()) {
        // SimulationMode replays the file at the pace of its timestamps. The file is the source's
        // child, so deleting the source closes and frees it.
        auto* nmea = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode);
        auto* file = new QFile(replayFile, nmea);
        if (!file->open(QIODevice::ReadOnly)) {
            delete nmea;
            failLater(LocationErrorLocationUnknown);
            return;
        }
        // Per the header, a fix reads as twice 5 m times its dilution, so a dilution of 1.2 reads
        // as 12 m.
        nmea->setUserEquivalentRangeError(NMEAUserEquivalentRangeError);
        nmea->setDevice(file);
        source_ = nmea;
    } else {
        QGeoPositionInfoSource* candidate = defaultSource_(nullptr);
        // A source that names no positioning method never answers (geoclue without an agent).
        if (!candidate ||
            candidate->supportedPositioningMethods() == QGeoPositionInfoSource::NoPositioningMethods) {
            // Also covers a null candidate, since deleting null does nothing.
            delete candidate;
            failLater(LocationErrorLocationUnknown);
            return;
        }
        source_ = candidate;
    }

    std::weak_ptr<SystemLocationManager> weak = weak_from_this();
    // A signal whose source has since ended or been replaced finds `source_` no longer equal to
    // `origin` and is ignored. The source as context ends each connection along with it.
    QGeoPositionInfoSource* origin = source_;
    QObject::connect(
        source_, &QGeoPositionInfoSource::positionUpdated, source_,
        [weak, origin](const QGeoPositionInfo& info) {
            auto self = weak.lock();
            if (!self || self->source_ != origin) return;
            if (auto delegate = self->delegate())
                delegate->locationManagerDidUpdateLocations(*self, {locationFrom(info)});
        },
        Qt::QueuedConnection);
    QObject::connect(
        source_, &QGeoPositionInfoSource::errorOccurred, source_,
        [weak, origin](QGeoPositionInfoSource::Error error) {
            auto self = weak.lock();
            if (!self || self->source_ != origin || error == QGeoPositionInfoSource::NoError) return;
            if (auto delegate = self->delegate())
                delegate->locationManagerDidFailWithError(*self, Error(LocationErrorDomain, codeFor(error)));
        },
        Qt::QueuedConnection);
    // Started only after both connections exist, so the first update has a receiver.
    source_->startUpdates();
}

void SystemLocationManager::endSource() {
    if (!source_) return;
    source_->stopUpdates();
    // Deleting the source drops the signals it queued.
    source_->deleteLater();
    // A null `source_` marks updates as stopped or waiting, and `settingsChanged` and `answer`
    // read it that way.
    source_ = nullptr;
}

void SystemLocationManager::deliverLater(
    std::function<void(LocationManagerDelegate&, LocationManager&)> call) {
    std::weak_ptr<SystemLocationManager> weak = weak_from_this();
    // Captures the run number at queue time for the staleness check below.
    MainQueue::async([weak, run = run_, call = std::move(call)] {
        auto self = weak.lock();
        // Drops the call if the manager is gone, stopped, or restarted since.
        if (!self || !self->updating_ || self->run_ != run) return;
        if (auto delegate = self->delegate()) call(*delegate, *self);
    });
}

void SystemLocationManager::failLater(qint64 code) {
    deliverLater([code](LocationManagerDelegate& delegate, LocationManager& manager) {
        delegate.locationManagerDidFailWithError(manager, Error(LocationErrorDomain, code));
    });
}

}  // namespace tovrin
