/*
 * Keeps the location permission: a status stored in the user defaults wins, then a preset in the
 * information dictionary, then undetermined. A change is written to the defaults and posted on the
 * notification center with its changer as the object and the status number under "status", so
 * observers can skip their own changes.
 */
#include "platform/system/SystemSettings.h"

#include <QVariant>
#include <optional>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

namespace tovrin {

const QString SystemSettings::AuthorizationStatusDefaultsKey =
    QStringLiteral("TovrinLocationAuthorizationStatus");
const QString SystemSettings::AuthorizationInfoKey = QStringLiteral("TovrinLocationAuthorization");
const QString SystemSettings::LocationAuthorizationDidChangeNotification =
    QStringLiteral("TovrinLocationAuthorizationDidChangeNotification");
const QString SystemSettings::StatusUserInfoKey = QStringLiteral("status");

namespace {

// Only 0, 1, 2 and 4 map to a status. Any other number, or a value that does not convert, gives
// nothing, and the lookup falls back: a stored 3 is passed over for the preset, then for
// undetermined.
std::optional<LocationAuthorizationStatus> statusFrom(const QVariant& value) {
    bool ok = false;
    const int number = value.toInt(&ok);
    if (!value.isValid() || !ok) return std::nullopt;
    switch (number) {
        case 0:
            return LocationAuthorizationStatus::NotDetermined;
        case 1:
            return LocationAuthorizationStatus::Restricted;
        case 2:
            return LocationAuthorizationStatus::Denied;
        case 4:
            return LocationAuthorizationStatus::AuthorizedWhenInUse;
        default:
            return std::nullopt;
    }
}

}  // namespace

SystemSettings::SystemSettings(std::shared_ptr<UserDefaults> defaults, std::shared_ptr<Bundle> bundle,
                               std::shared_ptr<NotificationCenter> notificationCenter)
    : defaults_(std::move(defaults)),
      bundle_(std::move(bundle)),
      notificationCenter_(notificationCenter ? std::move(notificationCenter)
                                             : NotificationCenter::defaultCenter()) {}

LocationAuthorizationStatus SystemSettings::locationAuthorizationStatus() const {
    // `defaults_` is used unchecked and must be set; `bundle_` may be null.
    if (auto stored = statusFrom(defaults_->objectForKey(AuthorizationStatusDefaultsKey))) return *stored;
    if (bundle_) {
        if (auto preset = statusFrom(bundle_->objectForInfoDictionaryKey(AuthorizationInfoKey)))
            return *preset;
    }
    return LocationAuthorizationStatus::NotDetermined;
}

void SystemSettings::setLocationAuthorizationStatus(LocationAuthorizationStatus status, const void* changer) {
    // An unchanged status writes and posts nothing, so observers hear only real changes.
    if (status == locationAuthorizationStatus()) return;
    // The stored number is read back through `statusFrom`, so the enum's values must be among 0,
    // 1, 2 and 4 to survive the trip.
    defaults_->setInteger(static_cast<int>(status), AuthorizationStatusDefaultsKey);
    defaults_->synchronize();
    // The write comes before the post, so an observer reading the status in its handler gets the
    // new one.
    notificationCenter_->post(LocationAuthorizationDidChangeNotification, changer,
                              {{StatusUserInfoKey, static_cast<int>(status)}});
}

}  // namespace tovrin
