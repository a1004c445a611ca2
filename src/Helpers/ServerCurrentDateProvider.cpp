/*
 * Keeps the offset between the device clock and the server clock, measured from the server times
 * it is given. It answers server-time queries by adding that offset, and optionally the request's
 * round trip, to the current device time.
 */
#include "Helpers/ServerCurrentDateProvider.h"

#include <algorithm>

namespace tovrin {

namespace {

constexpr double OffsetLifetime = 60.0;
constexpr double EarliestServerTime = 946684800.0;  // 2000-01-01 00:00 UTC
constexpr double LatestServerTime = 4133980800.0;   // 2101-01-01 00:00 UTC, excluded

bool isPlausibleServerTime(Date date) {
    const double seconds = date.timeIntervalSince1970();
    return seconds >= EarliestServerTime && seconds < LatestServerTime;
}

}  // namespace

ServerCurrentDateProvider::ServerCurrentDateProvider(
    std::shared_ptr<DeviceCurrentDateProvider> currentDateProvider)
    : currentDateProvider_(std::move(currentDateProvider)) {}

void ServerCurrentDateProvider::setServerTime(Date serverDate, Date receivedAt, std::optional<Date> sentAt) {
    // An implausible time returns before any field changes, so the offset, the round trip and the
    // cached date always come from the same answer.
    if (!isPlausibleServerTime(serverDate)) return;
    cachedDate_ = serverDate;
    // Example: server 1000.0 received at device 990.0 gives an offset of +10. Sent at 988.5, the
    // round trip is 1.5. A `sentAt` after `receivedAt` clamps the round trip to 0.
    serverTimeOffset_ = serverDate.timeIntervalSinceDate(receivedAt);
    roundTrip_ = sentAt ? std::max(0.0, receivedAt.timeIntervalSinceDate(*sentAt)) : 0.0;
}

void ServerCurrentDateProvider::setServerTime(Date serverDate) {
    setServerTime(serverDate, currentDateProvider_->currentDate());
}

Date ServerCurrentDateProvider::currentServerDate() const {
    return currentDateProvider_->currentDate().addingTimeInterval(serverTimeOffset_);
}

Date ServerCurrentDateProvider::latestServerDate() const {
    return currentServerDate().addingTimeInterval(roundTrip_);
}

bool ServerCurrentDateProvider::isOffsetValid() const {
    if (!cachedDate_) return true;
    // Removing the offset gives the device time at which the cached date was received. Example:
    // received at 990, now 1040 gives −50, which is valid; now 1051 gives −61, which is not.
    const Date measuredAt = cachedDate_->addingTimeInterval(-serverTimeOffset_);
    const double distance = measuredAt.timeIntervalSinceDate(currentDateProvider_->currentDate());
    return distance >= -OffsetLifetime && distance <= OffsetLifetime;
}

}  // namespace tovrin
