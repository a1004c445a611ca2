/*
 * Fakes the outside services the client reaches: an analytics collector, house ads and a store
 * page on one host, and map tiles and place search on another. A gazetteer of eight named points
 * at fixed metre offsets around a centre feeds both the tile labels and the search. The map routes
 * take that centre from the shared context's default position. tilePNG draws a river, a park, a
 * road grid and the places in Web Mercator coordinates relative to the requested tile. Images are
 * painted with QPainter for each request and encoded as PNG, and the shared context counts the ads
 * served.
 */
#include "sandbox/outside/OutsideHosts.h"

#include <QBuffer>
#include <QImage>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QtMath>
#include <cmath>

#include "platform/system/WebMercator.h"
#include "sandbox/service/ServiceContext.h"
#include "sandbox/service/ServiceError.h"

namespace tovrin::sandbox {

namespace {

// Metres per degree of latitude; a degree of longitude is scaled down by the cosine of the
// latitude in offset.
constexpr double gazetteerMetresPerDegree = 111320;

HTTPReply png(const QImage& image) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return HTTPReply{200, "image/png", data};
}

// Flat approximation around the centre. At latitude 60°, the cosine is 0.5, so 1000 m east adds
// about 0.018° of longitude, while 1000 m north adds about 0.009° of latitude.
Coordinate offset(const Coordinate& centre, double northMetres, double eastMetres) {
    return {centre.latitude + northMetres / gazetteerMetresPerDegree,
            centre.longitude +
                eastMetres / (gazetteerMetresPerDegree * std::cos(qDegreesToRadians(centre.latitude)))};
}

// The same words bannerImage draws, sent beside the image as a header.
QString bannerText(int number) {
    return QStringLiteral("Sandbox Coffee, House ad #%1").arg(number);
}

QImage bannerImage(int number) {
    QImage image(640, 100, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 640, 100);
    gradient.setColorAt(0, QColor(0x1F, 0x3A, 0x5F));
    gradient.setColorAt(1, QColor(0x3D, 0x6E, 0xA8));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font;
    font.setPixelSize(34);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(28, 0, 460, 100), Qt::AlignVCenter | Qt::AlignLeft,
                     QStringLiteral("Sandbox Coffee"));
    font.setPixelSize(22);
    font.setBold(false);
    painter.setFont(font);
    painter.drawText(QRect(400, 0, 220, 100), Qt::AlignVCenter | Qt::AlignRight,
                     QStringLiteral("House ad #%1").arg(number));
    return image;
}

QImage interstitialImage() {
    QImage image(750, 1334, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, 1334);
    gradient.setColorAt(0, QColor(0x2B, 0x1B, 0x4F));
    gradient.setColorAt(1, QColor(0xB0, 0x3A, 0x6E));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font;
    font.setPixelSize(64);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 480, 750, 120), Qt::AlignCenter, QStringLiteral("Sandbox Cinema"));
    font.setPixelSize(34);
    font.setBold(false);
    painter.setFont(font);
    painter.drawText(QRect(0, 600, 750, 80), Qt::AlignCenter, QStringLiteral("A house advertisement"));
    return image;
}

const char* storePage = R"(<!DOCTYPE html><html><head><meta name="viewport" content="width=device-width">
<title>Tovrin — Update</title></head><body style="font-family: sans-serif; text-align: center">
<h1>Tovrin</h1><p>A newer version of Tovrin is available.</p><p><b>Update</b></p></body></html>)";

}  // namespace

std::vector<GazetteerPlace> OutsideHosts::gazetteer(const Coordinate& centre) {
    // The order is fixed, and search returns matches in this order; for example, North Park lies 3
    // km north of the centre.
    return {
        {QStringLiteral("Central Square"), centre},
        {QStringLiteral("North Park"), offset(centre, 3000, 0)},
        {QStringLiteral("East Market"), offset(centre, 0, 3000)},
        {QStringLiteral("South Station"), offset(centre, -3000, 0)},
        {QStringLiteral("West Harbour"), offset(centre, 0, -3000)},
        {QStringLiteral("Old Town"), offset(centre, 900, -900)},
        {QStringLiteral("University Quarter"), offset(centre, -1200, 1500)},
        {QStringLiteral("Riverside Gardens"), offset(centre, 1800, 2200)},
    };
}

QByteArray OutsideHosts::tilePNG(int zoom, int x, int y, const Coordinate& centre) {
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(QColor(0xF2, 0xEF, 0xE9));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The tile's top-left corner in world points; toTile subtracts it, so world positions land in
    // tile pixels, and anything outside is clipped.
    const QPointF origin(x * WebMercator::tileSize, y * WebMercator::tileSize);
    const auto toTile = [&](const Coordinate& coordinate) {
        return WebMercator::worldPoint(coordinate, zoom) - origin;
    };
    // A river through the centre, a park in the north, roads every kilometre.
    QPainterPath river;
    for (int step = -40; step <= 40; ++step) {
        const Coordinate point = offset(centre, step * 250.0, 600 * std::sin(step / 5.0) - 400);
        const QPointF p = toTile(point);
        step == -40 ? river.moveTo(p) : river.lineTo(p);
    }
    // World points that one metre east spans at this zoom, never less than 0.5; the pen widths are
    // derived from it.
    const double metrePoints = std::max(0.5, WebMercator::worldPoint(offset(centre, 0, 1), zoom).x() -
                                                 WebMercator::worldPoint(centre, zoom).x());
    painter.setPen(QPen(QColor(0xAA, 0xD3, 0xDF), std::clamp(metrePoints * 120, 2.0, 40.0)));
    painter.drawPath(river);
    // The park spans 2400 to 3600 m north and 700 m to either side.
    const QPointF parkCorner = toTile(offset(centre, 3600, -700));
    const QPointF parkOpposite = toTile(offset(centre, 2400, 700));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xC8, 0xE6, 0xB4));
    painter.drawRect(QRectF(parkCorner, parkOpposite));
    painter.setPen(QPen(QColor(0xFF, 0xFF, 0xFF), std::clamp(metrePoints * 25, 1.0, 10.0)));
    // From zoom 11, seventeen roads each way, 1 km apart, each 18 km long.
    if (zoom >= 11) {
        for (int line = -8; line <= 8; ++line) {
            const QPointF a = toTile(offset(centre, line * 1000.0, -9000));
            const QPointF b = toTile(offset(centre, line * 1000.0, 9000));
            const QPointF c = toTile(offset(centre, -9000, line * 1000.0));
            const QPointF d = toTile(offset(centre, 9000, line * 1000.0));
            painter.drawLine(a, b);
            painter.drawLine(c, d);
        }
    }
    // Place dots and names are drawn from zoom 12.
    if (zoom >= 12) {
        QFont font;
        font.setPixelSize(11);
        painter.setFont(font);
        for (const auto& place : gazetteer(centre)) {
            const QPointF at = toTile(place.coordinate);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0x6B, 0x5B, 0x4A));
            painter.drawEllipse(at, 3, 3);
            painter.setPen(QColor(0x4A, 0x40, 0x35));
            painter.drawText(at + QPointF(6, 4), place.name);
        }
    }
    // Painting is finished before the image is encoded.
    painter.end();
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

void OutsideHosts::installOutside(HTTPHost& host, const std::shared_ptr<ServiceContext>& context) {
    host.route("POST", "/collect", [context](const HTTPRequest& request) {
        const auto batch = request.jsonBody();
        // A batch needs a string writeKey and a records array. It is stored whole, and the reply
        // counts its records.
        if (!batch || !batch->value("writeKey").isString() || !batch->value("records").isArray())
            return errorReply(ServiceError::InvalidRequest);
        context->collectorBatches.append(*batch);
        return HTTPReply::json(QJsonObject{{"accepted", batch->value("records").toArray().size()}});
    });
    host.route("GET", "/ads/banner", [context](const HTTPRequest&) {
        // Pre-incremented, so the first banner is #1. Interstitials advance the same counter.
        const int number = ++context->adsServed;
        HTTPReply reply = png(bannerImage(number));
        // Percent-encoded, so the spaces and '#' travel as plain header bytes.
        reply.headers.push_back({"X-Ad-Text", QUrl::toPercentEncoding(bannerText(number))});
        return reply;
    });
    host.route("GET", "/ads/interstitial", [context](const HTTPRequest&) {
        ++context->adsServed;
        return png(interstitialImage());
    });
    host.route("GET", "/store", [](const HTTPRequest&) {
        return HTTPReply{200, "text/html; charset=utf-8", QByteArray(storePage)};
    });
}

void OutsideHosts::installMap(HTTPHost& host, const std::shared_ptr<ServiceContext>& context) {
    // For example, "/tiles/12/2200/1343.png" gives zoom 12, x 2200 and y 1343. The last segment
    // must end in ".png". Zoom must be 0 to 20, and x and y must lie below the zoom's tile count;
    // anything else is NotFound.
    host.route("GET", "/tiles/{}/{}/{}", [context](const HTTPRequest& request) {
        bool zoomOK = false, xOK = false, yOK = false;
        const int zoom = request.arguments[0].toInt(&zoomOK);
        const int x = request.arguments[1].toInt(&xOK);
        QString yText = request.arguments[2];
        if (!yText.endsWith(".png")) return errorReply(ServiceError::NotFound);
        const int y = yText.chopped(4).toInt(&yOK);
        if (!zoomOK || !xOK || !yOK || zoom < 0 || zoom > 20 || x < 0 || y < 0 ||
            x >= WebMercator::tileCount(zoom) || y >= WebMercator::tileCount(zoom))
            return errorReply(ServiceError::NotFound);
        return HTTPReply{200, "image/png", tilePNG(zoom, x, y, context->options.defaultPosition)};
    });
    host.route("GET", "/search", [context](const HTTPRequest& request) {
        // Lowercased words split on spaces. A place matches when its lowercased name contains
        // every word, so "park no" finds North Park. An empty query answers an empty array, and
        // coordinates go out as strings with seven decimals.
        const QStringList words =
            request.queryValue("q").value_or(QString()).toLower().split(' ', Qt::SkipEmptyParts);
        QJsonArray places;
        if (words.isEmpty()) return HTTPReply::json(places);
        for (const auto& place : gazetteer(context->options.defaultPosition)) {
            const QString name = place.name.toLower();
            if (!std::all_of(words.begin(), words.end(),
                             [&](const QString& word) { return name.contains(word); }))
                continue;
            places.append(QJsonObject{{"lat", QString::number(place.coordinate.latitude, 'f', 7)},
                                      {"lon", QString::number(place.coordinate.longitude, 'f', 7)},
                                      {"display_name", place.name}});
        }
        return HTTPReply::json(places);
    });
}

}  // namespace tovrin::sandbox
