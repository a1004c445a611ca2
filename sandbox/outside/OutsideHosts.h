#pragma once

#include <QJsonArray>
#include <QString>
#include <memory>
#include <vector>

#include "platform/foundation/Coordinate.h"
#include "sandbox/http/HTTPHost.h"

namespace tovrin::sandbox {

struct ServiceContext;

// A named place of the sandbox's world, for the search API.
struct GazetteerPlace {
    QString name;
    Coordinate coordinate;
};

// What the client's outside services talk to, on loopback:
// the outside host
//   POST /collect                   one event batch {"writeKey", "records": [...]}, kept for the admin
//   GET  /ads/banner?unit&keywords  a drawn 320 × 50 house advertisement (PNG at 2x)
//   GET  /ads/interstitial?unit     a drawn full-screen house advertisement (PNG)
//   GET  /store                     the store page that "Update Now" opens
// the map host
//   GET  /tiles/Z/X/Y.png           a drawn 256-pixel tile with roads, water and the seeded places
//   GET  /search?q=…&format=json    the gazetteer's places whose name holds every word of q
class OutsideHosts {
public:
    static void installOutside(HTTPHost& host, const std::shared_ptr<ServiceContext>& context);
    static void installMap(HTTPHost& host, const std::shared_ptr<ServiceContext>& context);

    // The seeded places around the world's centre.
    static std::vector<GazetteerPlace> gazetteer(const Coordinate& centre);
    static QByteArray tilePNG(int zoom, int x, int y, const Coordinate& centre);
};

}  // namespace tovrin::sandbox
