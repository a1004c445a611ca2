/*
 * Turns text into places, either at once from a typed "lat, lon" pair or by one request to the
 * configured search service whose JSON array is filtered down to the entries with usable
 * coordinates. The session and service URL are fixed at construction; `fromMainBundle` reads the
 * service URL and an extra trusted CA file from the main bundle's information dictionary. Failures
 * are errors of `GeocoderErrorDomain`: a blank text or an empty filtered list is
 * `GeocoderErrorNoResult`, a missing service is `GeocoderErrorNoService`, and a transport failure,
 * a status other than 200 or a body that is not a JSON array is `GeocoderErrorNetwork`.
 */
#include "platform/system/ForwardGeocoder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>

#include "platform/foundation/Bundle.h"
#include "platform/net/Reachability.h"
#include "platform/net/URLSession.h"

namespace tovrin {

namespace {

Error geocoderError(int code) {
    return Error(GeocoderErrorDomain, code);
}

// Nominatim sends its numbers as text; numbers are taken too.
std::optional<double> degrees(const QJsonValue& value) {
    // A JSON number passes as it is. A string overrides `ok` with its own parse, so "52.52" gives
    // 52.52 and "north" gives nothing. Null, absent and other values fail, and so does an infinite
    // result.
    bool ok = value.isDouble();
    double number = value.toDouble();
    if (value.isString()) number = value.toString().toDouble(&ok);
    return ok && std::isfinite(number) ? std::optional(number) : std::nullopt;
}

}  // namespace

ForwardGeocoder::ForwardGeocoder(std::shared_ptr<net::URLSession> session, QUrl serviceURL)
    : session_(std::move(session)), serviceURL_(std::move(serviceURL)) {}

std::shared_ptr<ForwardGeocoder> ForwardGeocoder::fromMainBundle() {
    const auto bundle = Bundle::main();
    net::URLSessionConfiguration configuration;
    configuration.timeoutIntervalForRequest = 20;
    // An absent key gives an empty string here, since an invalid QVariant converts to "".
    configuration.additionalTrustedCAFile =
        bundle->objectForInfoDictionaryKey(QStringLiteral("TovrinExtraTrustedCAFile")).toString();
    return std::make_shared<ForwardGeocoder>(
        std::make_shared<net::URLSession>(configuration,
                                          net::Reachability::reachabilityForInternetConnection()),
        QUrl(bundle->objectForInfoDictionaryKey(QStringLiteral("TovrinGeocoderURL")).toString()));
}

std::optional<Coordinate> ForwardGeocoder::typedCoordinate(const QString& text) {
    // Each part is an optional sign, one to three integer digits and an optional fraction, with a
    // comma and any spaces between the two parts. "52.52, 13.405" matches and "1234,5" does not.
    // Whether the numbers lie on the globe is left to `Coordinate::isValid`.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*([-+]?\d{1,3}(?:\.\d+)?)\s*,\s*([-+]?\d{1,3}(?:\.\d+)?)\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) return std::nullopt;
    const Coordinate coordinate{match.captured(1).toDouble(), match.captured(2).toDouble()};
    return coordinate.isValid() ? std::optional(coordinate) : std::nullopt;
}

Promise<std::vector<Placemark>> ForwardGeocoder::geocodeAddressString(const QString& text) {
    // The typed form is tried first, so such text never reaches the network; the place is named by
    // the trimmed text itself.
    if (const auto typed = typedCoordinate(text))
        return Promise<std::vector<Placemark>>::resolved({Placemark{text.trimmed(), *typed}});
    // Blank text fails without a request.
    if (text.trimmed().isEmpty())
        return Promise<std::vector<Placemark>>::rejected(geocoderError(GeocoderErrorNoResult));
    // An unset or hostless URL gives `GeocoderErrorNoService` rather than a request to nowhere.
    if (!serviceURL_.isValid() || serviceURL_.host().isEmpty())
        return Promise<std::vector<Placemark>>::rejected(geocoderError(GeocoderErrorNoService));
    QUrl url = serviceURL_;
    url.setPath(url.path().chopped(url.path().endsWith('/') ? 1 : 0) + QStringLiteral("/search"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("q"), QString::fromLatin1(QUrl::toPercentEncoding(text.trimmed())));
    query.addQueryItem(QStringLiteral("format"), QStringLiteral("json"));
    url.setQuery(query);
    return session_->dataTaskPromise(net::URLRequest(url))
        .catchError([](const Error&) -> Promise<net::DataTaskResponse> {
            return Promise<net::DataTaskResponse>::rejected(geocoderError(GeocoderErrorNetwork));
        })
        .then([](const net::DataTaskResponse& answer) -> Promise<std::vector<Placemark>> {
            const QJsonDocument document = QJsonDocument::fromJson(answer.data);
            if (answer.response.statusCode() != 200 || !document.isArray())
                return Promise<std::vector<Placemark>>::rejected(geocoderError(GeocoderErrorNetwork));
            std::vector<Placemark> places;
            for (const QJsonValue& item : document.array()) {
                const QJsonObject place = item.toObject();
                const auto latitude = degrees(place.value(QStringLiteral("lat")));
                const auto longitude = degrees(place.value(QStringLiteral("lon")));
                // An entry without a readable "lat" or "lon" is skipped rather than failing the
                // whole answer.
                if (!latitude || !longitude) continue;
                const Coordinate coordinate{*latitude, *longitude};
                if (!coordinate.isValid()) continue;
                places.push_back({place.value(QStringLiteral("display_name")).toString(), coordinate});
            }
            // A resolved promise therefore always holds at least one place.
            if (places.empty())
                return Promise<std::vector<Placemark>>::rejected(geocoderError(GeocoderErrorNoResult));
            return Promise<std::vector<Placemark>>::resolved(std::move(places));
        });
}

}  // namespace tovrin
