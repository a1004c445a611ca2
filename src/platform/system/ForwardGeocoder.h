#pragma once

#include <QString>
#include <QUrl>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/Coordinate.h"
#include "platform/promise/Promise.h"

namespace tovrin::net {
class URLSession;
}

namespace tovrin {

inline const QString GeocoderErrorDomain = QStringLiteral("TovrinGeocoderErrorDomain");
enum GeocoderErrorCode {
    GeocoderErrorNetwork = 2,    // the search service did not answer usably
    GeocoderErrorNoResult = 8,   // nothing matched
    GeocoderErrorNoService = 9,  // no "TovrinGeocoderURL" is configured
};

struct Placemark {
    QString name;
    Coordinate coordinate;
};

// Forward geocoding: text to places. Typed coordinates ("52.52, 13.405") resolve here without a
// request; other text asks the search service at "TovrinGeocoderURL"
// ("/search?q=…&format=json", answering a JSON array of {"lat", "lon", "display_name"}). A
// promise with at least one place, or an error of `GeocoderErrorDomain`. Main thread.
class ForwardGeocoder {
public:
    ForwardGeocoder(std::shared_ptr<net::URLSession> session, QUrl serviceURL);
    // The main bundle's "TovrinGeocoderURL" over a session of its own.
    static std::shared_ptr<ForwardGeocoder> fromMainBundle();

    Promise<std::vector<Placemark>> geocodeAddressString(const QString& text);

    // "lat, lon" in degrees on the globe; nothing otherwise.
    static std::optional<Coordinate> typedCoordinate(const QString& text);

private:
    std::shared_ptr<net::URLSession> session_;
    QUrl serviceURL_;
};

}  // namespace tovrin
