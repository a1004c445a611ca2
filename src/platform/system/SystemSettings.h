#pragma once

#include <QString>
#include <memory>

#include "platform/system/LocationManager.h"

namespace tovrin {

class Bundle;
class NotificationCenter;
class UserDefaults;

// The system's settings for this application, as a phone keeps them outside the app: today the
// location permission. It lives in the user defaults ("TovrinLocationAuthorizationStatus", preset by
// "TovrinLocationAuthorization" in the information dictionary). A change is posted on the
// notification centre, the object being whoever made it, so every location manager can tell its
// delegate as the phone's do.
class SystemSettings {
public:
    static const QString AuthorizationStatusDefaultsKey;
    static const QString AuthorizationInfoKey;
    static const QString LocationAuthorizationDidChangeNotification;
    // The new status, as its number.
    static const QString StatusUserInfoKey;

    SystemSettings(std::shared_ptr<UserDefaults> defaults, std::shared_ptr<Bundle> bundle,
                   std::shared_ptr<NotificationCenter> notificationCenter = nullptr);

    LocationAuthorizationStatus locationAuthorizationStatus() const;
    // Stores the status and posts the change (nothing when it stays the same).
    void setLocationAuthorizationStatus(LocationAuthorizationStatus status, const void* changer = nullptr);

    const std::shared_ptr<NotificationCenter>& notificationCenter() const { return notificationCenter_; }

private:
    std::shared_ptr<UserDefaults> defaults_;
    std::shared_ptr<Bundle> bundle_;
    std::shared_ptr<NotificationCenter> notificationCenter_;
};

}  // namespace tovrin
