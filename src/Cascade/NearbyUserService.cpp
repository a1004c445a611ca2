/*
 * Builds the nearby-members page request and turns its answer into a page of records with an
 * expiry date. usersNearLocation puts the location's geohash in the path and adds query items for
 * the online and favourite flags, each enabled filter option and the page number; the static
 * helpers build those items, and boundText writes numeric bounds. Each record of the answer goes
 * through the JSON mapper and the expiry through the clock; nearbyUsersFromJSON and
 * TTLDateFromJSON apply the same two helpers to an answer already in hand.
 */
#include "Cascade/NearbyUserService.h"

#include <QJsonArray>
#include <QLocale>
#include <cmath>
#include <limits>

#include "API/AuthenticatedTovrinEndpoint.h"
#include "API/TovrinAPIRequest.h"
#include "API/TovrinServiceError.h"
#include "Cascade/Filter/Filter.h"
#include "Cascade/NearbyUserJSONMapper.h"
#include "Helpers/DeviceCurrentDateProvider.h"
#include "Throttling/TovrinWebAPIThrottler.h"
#include "platform/foundation/Numbers.h"
#include "platform/system/GeohashEncoder.h"

namespace tovrin {

namespace {

std::vector<std::shared_ptr<NearbyUser>> usersFrom(const QJsonObject& json,
                                                   const NearbyUserJSONMapper& mapper) {
    std::vector<std::shared_ptr<NearbyUser>> users;
    // A missing profiles member gives an empty array, so an empty list; entries that are not
    // objects or that the mapper refuses (no usable profile id) are dropped, and the rest keep the
    // answer's order.
    for (const QJsonValue& element : json.value(kProfilesKey).toArray()) {
        if (!element.isObject()) continue;
        if (auto user = mapper.nearbyUserWithJSONDictionary(element.toObject()))
            users.push_back(std::move(user));
    }
    return users;
}

// Milliseconds; a fraction is dropped, and a value beyond the 64-bit range keeps its sign at the
// range's end rather than wrapping.
qint64 ttlMilliseconds(const QJsonValue& value) {
    // A missing or non-numeric TTL counts as zero.
    if (!value.isDouble()) return 0;
    const double ttl = value.toDouble();
    if (const auto whole = integerIfInRange(ttl)) return *whole;
    if (std::isnan(ttl)) return 0;
    // A value integerIfInRange refuses gives zero if NaN and otherwise saturates by sign: 1e30
    // becomes the largest qint64, -1e30 the smallest.
    return ttl > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

Date expiryFrom(const QJsonObject& json, const DeviceCurrentDateProvider& clock) {
    // Integer division truncates toward zero: 90500 ms gives 90 s and -1500 ms gives -1 s. With no
    // TTL the page expires at the current date.
    const qint64 seconds = ttlMilliseconds(json.value(kTTLKey)) / 1000;
    return clock.currentDate().addingTimeInterval(double(seconds));
}

}  // namespace

NearbyUserService::NearbyUserService(std::shared_ptr<TovrinEndpoint> tovrinEndpoint,
                                     std::shared_ptr<Throttler> throttler,
                                     std::shared_ptr<DeviceCurrentDateProvider> currentDateProvider,
                                     std::shared_ptr<NearbyUserJSONMapper> nearbyUserJSONMapper)
    : ThrottledService(std::move(tovrinEndpoint), std::move(throttler)),
      currentDateProvider_(std::move(currentDateProvider)),
      nearbyUserJSONMapper_(std::move(nearbyUserJSONMapper)) {}

Promise<NearbyUsersWithExpirationDate> NearbyUserService::usersNearLocation(
    const Location& location, const std::shared_ptr<const Filter>& filter, bool onlineOnly,
    bool favoritesOnly, quint32 pageNumber) {
    // Only the coordinate's geohash cell, at the encoder's default length, goes to the server.
    const QString hash = GeohashEncoder::encode(location.coordinate, GeohashEncoder::DefaultLength);
    const QString path = QStringLiteral("/v3/locations/%1/profiles").arg(hash);

    URLQueryItems items;
    if (onlineOnly) items.append({QStringLiteral("online"), QStringLiteral("true")});
    if (favoritesOnly) items.append({QStringLiteral("favorite"), QStringLiteral("true")});
    if (filter) {
        items += queryItemsForToggleFilterOption(filter->photosOnly(), QStringLiteral("photoOnly"));
        items += queryItemsForMinMaxFilterOption(filter->age(), QStringLiteral("age"));
        items += queryItemsForMinMaxFilterOption(filter->weight(), QStringLiteral("weight"));
        items += queryItemsForMinMaxFilterOption(filter->height(), QStringLiteral("height"));
        items += queryItemsForOptionsFilterOption(filter->tribes(), QStringLiteral("tovrinTribesIds"));
        items += queryItemsForOptionsFilterOption(filter->bodyTypes(), QStringLiteral("bodyTypeIds"));
        items += queryItemsForOptionsFilterOption(filter->ethnicities(), QStringLiteral("ethnicityIds"));
        items += queryItemsForOptionsFilterOption(filter->lookingFors(), QStringLiteral("lookingForIds"));
        items += queryItemsForOptionsFilterOption(filter->relationshipStatuses(),
                                                  QStringLiteral("relationshipStatusIds"));
    }
    // The server counts pages from 1; widening to 64 bits first keeps the largest quint32 from
    // wrapping to 0.
    items.append({QStringLiteral("pageNumber"), QString::number(quint64(pageNumber) + 1)});

    // The answer is read when it arrives, so the page's lifetime counts from then.
    return JSONWithRequest(TovrinAPIRequest::GETRequestWithPath(path, items))
        .then([mapper = nearbyUserJSONMapper_, clock = currentDateProvider_](const QJsonValue& answer) {
            using Page = Promise<NearbyUsersWithExpirationDate>;
            if (!answer.isObject())
                return Page::rejected(tovrinServiceError(TovrinServiceErrorDataNotReadable));
            const QJsonObject json = answer.toObject();
            const QJsonValue profiles = json.value(kProfilesKey);
            // A profiles member of the wrong type rejects the whole page, while an absent one
            // gives an empty page that still carries its expiry.
            if (!profiles.isUndefined() && !profiles.isArray())
                return Page::rejected(tovrinServiceError(TovrinServiceErrorDataNotReadable));
            return Page::resolved(
                NearbyUsersWithExpirationDate(expiryFrom(json, *clock), usersFrom(json, *mapper)));
        });
}

URLQueryItems NearbyUserService::queryItemsForToggleFilterOption(const ToggleFilterOption& option,
                                                                 const QString& name) {
    // An enabled toggle adds name=true, e.g. photoOnly=true.
    if (!option.isEnabled()) return {};
    return {{name, QStringLiteral("true")}};
}

URLQueryItems NearbyUserService::queryItemsForMinMaxFilterOption(const MinMaxFilterOption& option,
                                                                 const QString& baseName) {
    URLQueryItems items;
    if (!option.isEnabled()) return items;
    // Each present bound is added on its own: age with minimum 18 and no maximum gives only
    // ageMinimum=18.
    if (const auto min = option.min()) items.append({baseName + QStringLiteral("Minimum"), boundText(*min)});
    if (const auto max = option.max()) items.append({baseName + QStringLiteral("Maximum"), boundText(*max)});
    return items;
}

URLQueryItems NearbyUserService::queryItemsForOptionsFilterOption(const OptionsFilterOption& option,
                                                                  const QString& name) {
    // An enabled option with no ids selected adds nothing rather than an empty list.
    if (!option.isEnabled() || option.options().empty()) return {};
    return {{name, stringWithCommaSeparation(option.options())}};
}

QString NearbyUserService::stringWithCommaSeparation(const std::vector<qint64>& values) {
    QStringList texts;
    for (const qint64 value : values) texts.append(QString::number(value));
    // E.g. {3, 7, 12} gives 3,7,12, with no spaces.
    return texts.join(QLatin1Char(','));
}

// Plain digits whatever the size: the service reads no exponent ("1e+05").
QString NearbyUserService::boundText(double value) {
    // 'f' with the shortest precision gives the fewest digits that read back as the same value:
    // 100000 gives 100000, 18.5 gives 18.5.
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

std::vector<std::shared_ptr<NearbyUser>> NearbyUserService::nearbyUsersFromJSON(
    const QJsonObject& json) const {
    // Same reading as the page request, without its checks on the answer's types.
    return usersFrom(json, *nearbyUserJSONMapper_);
}

Date NearbyUserService::TTLDateFromJSON(const QJsonObject& json) const {
    return expiryFrom(json, *currentDateProvider_);
}

}  // namespace tovrin
