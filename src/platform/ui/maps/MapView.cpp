/*
 * Shows a Web Mercator map at a fractional zoom around a centre coordinate, with pins, the user's
 * position and tiles fetched over a URL session. Setters, pan and pinch handlers and region
 * fitting all change center_ and zoom_, then go through regionChanged, which lays out pins, asks
 * for missing tiles and notifies the delegate. Tile replies fill tiles_ and trigger a repaint;
 * drawRect draws the tiles, falls back to a coordinate grid while any visible tile is missing, and
 * draws the user mark last. Pins report drag transitions back through pinDragStateChanged. The
 * shared alive_ flag lets late tile replies see that the map is gone.
 */
#include "platform/ui/maps/MapView.h"

#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <cmath>

#include "platform/foundation/Localization.h"
#include "platform/imaging/ImageDecoding.h"
#include "platform/net/URLSession.h"
#include "platform/system/WebMercator.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/input/PanGestureRecognizer.h"
#include "platform/ui/input/PinchGestureRecognizer.h"

namespace tovrin::ui {

namespace {

// requestVisibleTiles and drawRect both build keys here, so the two must agree; zoom 3, x 4, y 2
// gives "3/4/2".
QString tileKey(int zoom, int x, int y) {
    return QStringLiteral("%1/%2/%3").arg(zoom).arg(x).arg(y);
}

// Grid steps in degrees, the first that leaves at least 60 points between lines.
double gridStep(double pointsPerDegree) {
    // With 100 points per degree, 0.5 gives only 50 points and 1.0 gives 100, so the step is 1.0.
    for (double step :
         {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 20.0, 30.0}) {
        if (step * pointsPerDegree >= 60) return step;
    }
    // Reached only when even 30 degrees spans fewer than 60 points, that is, below 2 points per
    // degree.
    return 45;
}

}  // namespace

// --- pin ---

PinAnnotationView::PinAnnotationView(std::shared_ptr<PointAnnotation> annotation, QString reuseIdentifier)
    : annotation_(std::move(annotation)), reuseIdentifier_(std::move(reuseIdentifier)) {
    setAccessibilityIdentifier(QStringLiteral("MapPin"));
    setAccessibilityLabel(QStringLiteral("Pin"));
    // Only the size matters here; MapView::layoutSubviews moves the frame so the tip sits on the
    // coordinate.
    setFrame(QRectF(0, 0, width, height));
}

QString PinAnnotationView::accessibilityValue() const {
    // Without an annotation, the value falls back to View's.
    return annotation_ ? MapView::spokenPlace(annotation_->coordinate()) : View::accessibilityValue();
}

MapView* PinAnnotationView::mapView() const {
    // Non-null only after the map has added the pin with addSubview; otherwise drags are ignored
    // and state changes reach no delegate.
    return dynamic_cast<MapView*>(parentWidget());
}

void PinAnnotationView::drawRect(QPainter& painter, const QRectF&) {
    painter.setRenderHint(QPainter::Antialiasing);
    // With width 28, the radius is 11 and the head is centred at (14, 13), above the tip at (14,
    // 39).
    const double radius = width / 2 - 3;
    const QPointF head(width / 2, radius + 2);
    QPainterPath pin;
    pin.moveTo(width / 2, height - 1);
    // The path runs from the tip to the head's lower left (235°), around the top clockwise to its
    // lower right (-55°), and closes back to the tip.
    pin.lineTo(head.x() - radius * 0.55, head.y() + radius * 0.8);
    pin.arcTo(QRectF(head.x() - radius, head.y() - radius, 2 * radius, 2 * radius), 235, -290);
    pin.closeSubpath();
    // The pin takes the lighter fill while it is lifted, so every drag transition needs the
    // repaint in changeDragState.
    const bool lifted =
        dragState_ == AnnotationViewDragState::Starting || dragState_ == AnnotationViewDragState::Dragging;
    painter.setPen(QPen(QColor(0x7A, 0x12, 0x12), 1.5));
    painter.setBrush(lifted ? QColor(0xF0, 0x55, 0x45) : QColor(0xD9, 0x2B, 0x2B));
    painter.drawPath(pin);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(head, radius * 0.38, radius * 0.38);
}

void PinAnnotationView::changeDragState(AnnotationViewDragState state) {
    // Every transition goes through here, so the delegate sees each intermediate state with the
    // state it left.
    const AnnotationViewDragState old = dragState_;
    dragState_ = state;
    update();
    if (MapView* map = mapView()) map->pinDragStateChanged(*this, state, old);
}

void PinAnnotationView::touchesBegan(const Touches& touches) {
    if (!draggable_ || touches.empty()) return;
    const QPointF tip(width / 2, height);
    // Offset of the finger from the tip in pin coordinates; a touch at (14, 10) gives (0, -30),
    // which keeps the tip at the same spot under the finger.
    grip_ = touches.front().locationInView(this) - tip;
}

void PinAnnotationView::touchesMoved(const Touches& touches) {
    MapView* map = mapView();
    if (!draggable_ || touches.empty() || !map) return;
    // The first move of a touch passes Starting on the way to Dragging, which gives the delegate
    // two calls at once.
    if (dragState_ == AnnotationViewDragState::None) {
        changeDragState(AnnotationViewDragState::Starting);
        changeDragState(AnnotationViewDragState::Dragging);
    }
    // Finger position in map coordinates minus the grip is where the tip belongs; the immediate
    // layout moves the pin there and can also request tiles.
    const QPointF tip = touches.front().locationInView(map) - grip_;
    annotation_->setCoordinate(map->convertPointToCoordinate(tip));
    map->setNeedsLayout();
    map->layoutIfNeeded();
}

void PinAnnotationView::touchesEnded(const Touches&) {
    // A tap that never moved leaves the state at None and produces no callbacks.
    if (dragState_ != AnnotationViewDragState::Dragging) return;
    changeDragState(AnnotationViewDragState::Ending);
    changeDragState(AnnotationViewDragState::None);
}

void PinAnnotationView::touchesCancelled(const Touches&) {
    // A cancel from Starting or Dragging reports Canceling before resting.
    if (dragState_ == AnnotationViewDragState::None) return;
    changeDragState(AnnotationViewDragState::Canceling);
    changeDragState(AnnotationViewDragState::None);
}

// --- map ---

// Pans and pinches on the map itself; touches on a pin are the pin's.
struct MapView::Gestures : GestureRecognizerDelegate {
    // Both recognizers share this delegate, so the rules below apply to both.
    std::shared_ptr<PanGestureRecognizer> pan;
    std::shared_ptr<PinchGestureRecognizer> pinch;
    // World point of the centre at the zoom current when the pan began.
    QPointF panStartCenter;
    // Zoom when the pinch began; the scale is applied to it, not to the current zoom.
    double pinchStartZoom = 0;

    bool shouldReceiveTouch(GestureRecognizer&, const Touch& touch) override {
        // Walks up from the touched widget, so a touch on any child of a pin is also refused and
        // the pin keeps its drag.
        for (QWidget* widget = touch.view; widget; widget = widget->parentWidget()) {
            if (qobject_cast<View*>(widget) && dynamic_cast<PinAnnotationView*>(widget)) return false;
        }
        return true;
    }
    // Lets pan and pinch run together during a two-finger gesture.
    bool shouldRecognizeSimultaneously(GestureRecognizer&, GestureRecognizer&) override { return true; }
    // Keeps the non-deleting shared handle alive as long as the map, because the recognizers hold
    // it weakly.
    std::shared_ptr<GestureRecognizerDelegate> delegateHandle;
};

MapView::MapView(std::shared_ptr<net::URLSession> tileSession, QString tileURLTemplate, QWidget* parent)
    : View(parent),
      tileSession_(std::move(tileSession)),
      tileURLTemplate_(std::move(tileURLTemplate)),
      gestures_(std::make_unique<Gestures>()) {
    setAccessibilityIdentifier(QStringLiteral("MapView"));
    setBackgroundColor(QColor(0xEE, 0xEB, 0xE3));
    // The recognizers' delegate lives as long as the map; the recognizers hold it weakly.
    auto delegate =
        std::shared_ptr<GestureRecognizerDelegate>(gestures_.get(), [](GestureRecognizerDelegate*) {});
    gestures_->pan = std::make_shared<PanGestureRecognizer>([this](GestureRecognizer& recognizer) {
        auto& pan = static_cast<PanGestureRecognizer&>(recognizer);
        // While two fingers move, the pinch drives the map; the pan ignores their changes so it
        // does not fight the zoom.
        if (pan.numberOfTouches() > 1 && pan.state() == GestureRecognizer::State::Changed) return;
        if (pan.state() == GestureRecognizer::State::Began) gestures_->panStartCenter = centerWorldPoint();
        if (pan.state() == GestureRecognizer::State::Began ||
            pan.state() == GestureRecognizer::State::Changed) {
            // Content follows the finger, so the centre moves the opposite way: start (1000, 800)
            // and translation (30, -10) give world (970, 810).
            const QPointF world = gestures_->panStartCenter - pan.translationInView(this);
            center_ = WebMercator::coordinate(world, zoom_);
            regionChanged();
        }
    });
    gestures_->pinch = std::make_shared<PinchGestureRecognizer>([this](GestureRecognizer& recognizer) {
        auto& pinch = static_cast<PinchGestureRecognizer&>(recognizer);
        if (pinch.state() == GestureRecognizer::State::Began) gestures_->pinchStartZoom = zoom_;
        if (pinch.state() == GestureRecognizer::State::Began ||
            pinch.state() == GestureRecognizer::State::Changed) {
            // Each doubling of scale adds one zoom level: start 3 with scale 2 gives 4, and scale
            // 0.5 gives 2; scale 0 or below would make log2 undefined.
            if (pinch.scale() > 0) setZoomLevel(gestures_->pinchStartZoom + std::log2(pinch.scale()));
        }
    });
    gestures_->pan->setDelegate(delegate);
    gestures_->pinch->setDelegate(delegate);
    gestures_->delegateHandle = delegate;
    addGestureRecognizer(gestures_->pan);
    addGestureRecognizer(gestures_->pinch);
}

MapView::~MapView() {
    *alive_ = false;
    // Updates run only while the position is shown, so they are stopped only in that case.
    if (locationManager_ && showsUserLocation_) locationManager_->stopUpdatingLocation();
}

// The location manager's delegate on the map's behalf: the manager holds it weakly, so fixes that
// arrive after the map went reach nothing.
struct MapView::UserLocationTracker : LocationManagerDelegate {
    explicit UserLocationTracker(MapView& map) : map(map) {}
    void locationManagerDidUpdateLocations(LocationManager&,
                                           const std::vector<Location>& locations) override {
        // Searches from the newest fix back and hands over only the latest one with a non-negative
        // accuracy; a batch with none changes nothing.
        for (auto it = locations.rbegin(); it != locations.rend(); ++it) {
            if (it->horizontalAccuracy < 0) continue;
            map.userLocationUpdated(*it);
            return;
        }
    }
    // Errors and authorization changes leave the map's last fix as it was.
    void locationManagerDidFailWithError(LocationManager&, const Error&) override {}
    void locationManagerDidChangeAuthorizationStatus(LocationManager&, LocationAuthorizationStatus) override {
    }

    MapView& map;
};

void MapView::setLocationManager(std::shared_ptr<LocationManager> locationManager) {
    // The old manager is stopped only if it was running for this map.
    if (locationManager_ && showsUserLocation_) locationManager_->stopUpdatingLocation();
    locationManager_ = std::move(locationManager);
    if (!locationManager_) return;
    // One tracker is made per map and reused for each later manager.
    if (!userLocationTracker_) userLocationTracker_ = std::make_shared<UserLocationTracker>(*this);
    locationManager_->setDelegate(userLocationTracker_);
    if (showsUserLocation_) locationManager_->startUpdatingLocation();
}

void MapView::setShowsUserLocation(bool showsUserLocation) {
    // Repeating the same value would otherwise start or stop updates twice.
    if (showsUserLocation_ == showsUserLocation) return;
    showsUserLocation_ = showsUserLocation;
    // Turning off drops the last fix and repaints so the mark disappears; turning on leaves no fix
    // until the first update arrives.
    if (!showsUserLocation) {
        userLocation_.reset();
        update();
    }
    // Without a manager only the flag and the stored fix change.
    if (!locationManager_) return;
    if (showsUserLocation)
        locationManager_->startUpdatingLocation();
    else
        locationManager_->stopUpdatingLocation();
}

void MapView::userLocationUpdated(const Location& location) {
    // Drops fixes that come in after showing was turned off.
    if (!showsUserLocation_) return;
    userLocation_ = location;
    update();
    accessibilityValueDidChange();
    if (const auto delegate = delegate_.lock()) delegate->didUpdateUserLocation(*this, location);
}

// A blue dot in a white ring on the member's position.
void MapView::drawUserLocation(QPainter& painter) {
    // Called after the tiles and grid in drawRect, so the mark is painted over them.
    if (!showsUserLocation_ || !userLocation_) return;
    const QPointF point = convertCoordinateToPoint(userLocation_->coordinate);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 122, 255, 40));
    painter.drawEllipse(point, UserLocationHaloRadius, UserLocationHaloRadius);
    painter.setBrush(Qt::white);
    painter.drawEllipse(point, UserLocationMarkRadius + 2.5, UserLocationMarkRadius + 2.5);
    painter.setBrush(QColor(0, 122, 255));
    painter.drawEllipse(point, UserLocationMarkRadius, UserLocationMarkRadius);
}

QPointF MapView::centerWorldPoint() const {
    // Pixel position of the centre in the world at the current, possibly fractional, zoom.
    return WebMercator::worldPoint(center_, zoom_);
}

void MapView::setCenterCoordinate(const Coordinate& center) {
    // Values are clamped, not wrapped; longitude 190 becomes 180.
    center_ = {std::clamp(center.latitude, -WebMercator::maximumLatitude, WebMercator::maximumLatitude),
               std::clamp(center.longitude, -180.0, 180.0)};
    regionChanged();
}

void MapView::setZoomLevel(double zoom) {
    // Every zoom change, gestures and animations included, ends in regionChanged.
    zoom_ = std::clamp(zoom, minimumZoom, maximumZoom);
    regionChanged();
}

void MapView::setRegion(const Coordinate& center, double latitudeDelta, double longitudeDelta) {
    // regionChanged runs once, through setZoomLevel.
    center_ = center;
    setZoomLevel(zoomToFit(center, latitudeDelta, longitudeDelta));
}

// The largest zoom at which both spans fit.
double MapView::zoomToFit(const Coordinate& center, double latitudeDelta, double longitudeDelta) const {
    // An unsized map is fitted as if it were 320 by 320.
    const QSizeF shown = size().isEmpty() ? QSizeF(320, 320) : QSizeF(size());
    // Latitude is measured in world y at zoom 0, because Mercator stretches latitude unevenly
    // while longitude is linear.
    const double south = WebMercator::worldPoint({center.latitude - latitudeDelta / 2, 0}, 0).y();
    const double north = WebMercator::worldPoint({center.latitude + latitudeDelta / 2, 0}, 0).y();
    // Floors of 1e-9 keep a zero span from dividing by zero.
    const double heightAtZero = std::max(std::abs(south - north), 1e-9);
    const double widthAtZero = std::max(longitudeDelta / 360.0 * WebMercator::tileSize, 1e-9);
    // Each zoom level doubles the world, so log2 of view size over span size at zoom 0 is the
    // fitting zoom; a span one eighth of the width gives 3, and the smaller of the two values
    // makes both spans fit.
    return std::min(std::log2(shown.height() / heightAtZero), std::log2(shown.width() / widthAtZero));
}

void MapView::setRegionWithDistances(const Coordinate& center, double latitudinalMeters,
                                     double longitudinalMeters, bool animated) {
    const Region region{center, latitudinalMeters, longitudinalMeters};
    // Without a size, only the centre changes now; layoutSubviews fits the zoom once the map has a
    // size.
    if (size().isEmpty()) {
        pendingRegion_ = region;
        center_ = center;
        regionChanged();
        return;
    }
    // A real size makes any stored region stale, so it is dropped.
    pendingRegion_.reset();
    applyRegion(region, animated);
}

void MapView::applyRegion(const Region& region, bool animated) {
    // Metres along a meridian, and along the parallel of the centre.
    constexpr double earthRadius = 6378137;
    // About 111319.5 metres per degree, so 1000 metres north to south spans about 0.00898 degrees.
    constexpr double metersPerDegree = 2 * M_PI * earthRadius / 360.0;
    const double latitudeDelta = region.latitudinalMeters / metersPerDegree;
    // At latitude 60 the cosine is 0.5, which doubles the degrees per metre east to west; the
    // floor avoids division by zero at the poles, and the cap at 360 limits the span to the whole
    // world.
    const double cosine = std::max(std::cos(region.center.latitude * M_PI / 180.0), 1e-6);
    const double longitudeDelta = std::min(360.0, region.longitudinalMeters / (metersPerDegree * cosine));
    const double zoom = zoomToFit(region.center, latitudeDelta, longitudeDelta);
    if (!animated) {
        center_ = {
            std::clamp(region.center.latitude, -WebMercator::maximumLatitude, WebMercator::maximumLatitude),
            std::clamp(region.center.longitude, -180.0, 180.0)};
        setZoomLevel(zoom);
        return;
    }
    // The glide interpolates linearly from the current centre and zoom; each step runs
    // setZoomLevel, so the delegate gets regionDidChange every frame.
    const Coordinate from = center_;
    const double fromZoom = zoom_;
    AnimationOptions options;
    options.duration = 0.3;
    ViewAnimation::run(options, this, [this, from, fromZoom, region, zoom](double progress) {
        center_ = {from.latitude + (region.center.latitude - from.latitude) * progress,
                   from.longitude + (region.center.longitude - from.longitude) * progress};
        setZoomLevel(fromZoom + (zoom - fromZoom) * progress);
    });
}

std::pair<Coordinate, Coordinate> MapView::region() const {
    // South-west is the bottom-left view corner and north-east the top-right one.
    return {convertPointToCoordinate(QPointF(0, height())), convertPointToCoordinate(QPointF(width(), 0))};
}

Coordinate MapView::convertPointToCoordinate(const QPointF& point) const {
    // The point's offset from the view centre is added to the centre's world point; in a 400 by
    // 300 view, (200, 150) gives the centre itself.
    const QPointF world = centerWorldPoint() + point - QPointF(width() / 2.0, height() / 2.0);
    return WebMercator::coordinate(world, zoom_);
}

QPointF MapView::convertCoordinateToPoint(const Coordinate& coordinate) const {
    return WebMercator::worldPoint(coordinate, zoom_) - centerWorldPoint() +
           QPointF(width() / 2.0, height() / 2.0);
}

void MapView::addAnnotation(const std::shared_ptr<PointAnnotation>& annotation) {
    // Null and already-added annotations are ignored.
    if (!annotation || viewForAnnotation(annotation)) return;
    PinAnnotationView* view = nullptr;
    if (const auto delegate = delegate_.lock()) view = delegate->viewForAnnotation(*this, annotation);
    // Without a delegate, or when it returns null, a plain pin is used.
    if (!view) view = new PinAnnotationView(annotation, QStringLiteral("Pin"));
    // Becoming the map's subview is what lets the pin find the map in mapView().
    addSubview(view);
    // The view is held by QPointer, so a destroyed pin reads as null and layout skips it.
    annotations_.emplace_back(annotation, view);
    setNeedsLayout();
    // Lays out at once so the new pin is positioned before the next paint.
    layoutIfNeeded();
    accessibilityValueDidChange();
}

QAccessible::Role MapView::accessibilityRole() const {
    const QAccessible::Role own = View::accessibilityRole();
    // Uses Graphic only when View has no role set.
    return own == QAccessible::NoRole ? QAccessible::Graphic : own;
}

QString MapView::accessibilityLabel() const {
    const QString own = View::accessibilityLabel();
    return own.isEmpty() ? localizedString("Map") : own;
}

QString MapView::accessibilityValue() const {
    // Precedence is the user's position, then the first annotation, then the centre.
    if (showsUserLocation_ && userLocation_)
        return localizedFormat("Your position, %@", {spokenPlace(userLocation_->coordinate)});
    if (!annotations_.empty() && annotations_.front().first)
        return spokenPlace(annotations_.front().first->coordinate());
    return spokenPlace(center_);
}

QString MapView::spokenPlace(const Coordinate& coordinate) {
    // Zero counts as north or east; latitude -33.86 reads "33.8600° S".
    return QStringLiteral("%1° %2, %3° %4")
        .arg(std::abs(coordinate.latitude), 0, 'f', 4)
        .arg(coordinate.latitude < 0 ? localizedString("S") : localizedString("N"))
        .arg(std::abs(coordinate.longitude), 0, 'f', 4)
        .arg(coordinate.longitude < 0 ? localizedString("W") : localizedString("E"));
}

void MapView::removeAnnotation(const std::shared_ptr<PointAnnotation>& annotation) {
    std::erase_if(annotations_, [&](auto& entry) {
        if (entry.first != annotation) return false;
        // deleteLater defers destruction, so hide takes the pin off screen at once.
        if (entry.second) entry.second->deleteLater(), entry.second->hide();
        return true;
    });
}

std::vector<std::shared_ptr<PointAnnotation>> MapView::annotations() const {
    std::vector<std::shared_ptr<PointAnnotation>> all;
    for (const auto& entry : annotations_) all.push_back(entry.first);
    return all;
}

PinAnnotationView* MapView::viewForAnnotation(const std::shared_ptr<PointAnnotation>& annotation) const {
    for (const auto& entry : annotations_) {
        // Returns null for an annotation whose pin has been destroyed.
        if (entry.first == annotation) return entry.second;
    }
    return nullptr;
}

void MapView::pinDragStateChanged(PinAnnotationView& pin, AnnotationViewDragState newState,
                                  AnnotationViewDragState oldState) {
    if (const auto delegate = delegate_.lock()) delegate->didChangeDragState(*this, pin, newState, oldState);
}

void MapView::regionChanged() {
    // Layout runs synchronously so pins and tile requests follow the new region before the repaint
    // and the delegate call.
    setNeedsLayout();
    layoutIfNeeded();
    update();
    if (const auto delegate = delegate_.lock()) delegate->regionDidChange(*this);
}

void MapView::layoutSubviews() {
    if (pendingRegion_ && !size().isEmpty()) {
        // Cleared before applying, so a layout reached from applyRegion finds nothing left to
        // apply.
        const Region region = *pendingRegion_;
        pendingRegion_.reset();
        applyRegion(region, false);
    }
    for (const auto& [annotation, view] : annotations_) {
        if (!view) continue;
        const QPointF tip = convertCoordinateToPoint(annotation->coordinate());
        // The frame puts the tip at the coordinate: 14 points left of it and 40 points above it.
        view->setFrame(QRectF(tip.x() - PinAnnotationView::width / 2, tip.y() - PinAnnotationView::height,
                              PinAnnotationView::width, PinAnnotationView::height));
    }
    requestVisibleTiles();
}

void MapView::requestVisibleTiles() {
    if (tileURLTemplate_.isEmpty() || !tileSession_ || size().isEmpty()) return;
    // Tiles come from the nearest whole zoom; at 3.4 that is 3, and dividing world points by
    // 2^0.4, about 1.32, converts them to zoom-3 pixels.
    const int zoom = int(std::round(zoom_));
    const double scale = std::exp2(zoom_ - zoom);
    const QPointF topLeft = (centerWorldPoint() - QPointF(width() / 2.0, height() / 2.0)) / scale;
    const QPointF bottomRight = (centerWorldPoint() + QPointF(width() / 2.0, height() / 2.0)) / scale;
    const int last = WebMercator::tileCount(zoom) - 1;
    // Indices are clamped to the tile grid, so the area beyond the world's edges requests nothing.
    for (int y = std::max(0, int(topLeft.y() / WebMercator::tileSize));
         y <= std::min(last, int(bottomRight.y() / WebMercator::tileSize)); ++y) {
        for (int x = std::max(0, int(topLeft.x() / WebMercator::tileSize));
             x <= std::min(last, int(bottomRight.x() / WebMercator::tileSize)); ++x) {
            const QString key = tileKey(zoom, x, y);
            // Keys asked for before are skipped, so repeated layouts during a pan do not repeat
            // requests.
            if (requestedTiles_.contains(key)) continue;
            requestedTiles_.insert(key);
            QString address = tileURLTemplate_;
            address.replace(QStringLiteral("{z}"), QString::number(zoom))
                .replace(QStringLiteral("{x}"), QString::number(x))
                .replace(QStringLiteral("{y}"), QString::number(y));
            // Each callback captures its own copy of the flag, which outlives the map.
            const std::shared_ptr<bool> alive = alive_;
            ++pendingTiles_;
            tileSession_->dataTaskPromise(net::URLRequest(QUrl(address)))
                .then([this, alive, key](const net::DataTaskResponse& answer) {
                    if (!*alive) return;
                    // A reply that is not 200 or does not decode is still counted as answered, but
                    // stores no tile.
                    --pendingTiles_;
                    const QImage image =
                        answer.response.statusCode() == 200 ? imaging::imageWithData(answer.data) : QImage();
                    if (image.isNull()) return;
                    tiles_.insert(key, image);
                    update();
                })
                .catchError([this, alive](const Error&) {
                    if (*alive) --pendingTiles_;
                });
        }
    }
}

void MapView::drawGrid(QPainter& painter) {
    const auto [southWest, northEast] = region();
    // The spacing is derived from the longitude span and then used for both axes.
    const double pointsPerDegree = width() / std::max(northEast.longitude - southWest.longitude, 1e-9);
    const double step = gridStep(pointsPerDegree);
    painter.setPen(QPen(QColor(0xC9, 0xC4, 0xB8), 1));
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    // Starts at the first multiple of the step at or east of the west edge; step 0.5 with west
    // 10.3 starts at 10.5.
    for (double longitude = std::ceil(southWest.longitude / step) * step; longitude <= northEast.longitude;
         longitude += step) {
        // Meridians are vertical in Mercator, so any latitude gives the same x.
        const double x = convertCoordinateToPoint({center_.latitude, longitude}).x();
        painter.setPen(QPen(QColor(0xC9, 0xC4, 0xB8), 1));
        painter.drawLine(QPointF(x, 0), QPointF(x, height()));
        painter.setPen(QColor(0x86, 0x80, 0x70));
        // Steps below 0.01 get three decimals, others two.
        painter.drawText(QPointF(x + 3, height() - 4), QString::number(longitude, 'f', step < 0.01 ? 3 : 2));
    }
    for (double latitude = std::ceil(southWest.latitude / step) * step; latitude <= northEast.latitude;
         latitude += step) {
        // Parallels are unevenly spaced on screen because Mercator stretches latitude.
        const double y = convertCoordinateToPoint({latitude, center_.longitude}).y();
        painter.setPen(QPen(QColor(0xC9, 0xC4, 0xB8), 1));
        painter.drawLine(QPointF(0, y), QPointF(width(), y));
        painter.setPen(QColor(0x86, 0x80, 0x70));
        painter.drawText(QPointF(3, y - 3), QString::number(latitude, 'f', step < 0.01 ? 3 : 2));
    }
}

void MapView::drawRect(QPainter& painter, const QRectF&) {
    const int zoom = int(std::round(zoom_));
    // Uses the same integer zoom and scale as requestVisibleTiles, so the keys match what was
    // fetched.
    const double scale = std::exp2(zoom_ - zoom);
    const QPointF origin = centerWorldPoint() - QPointF(width() / 2.0, height() / 2.0);
    // An empty cache counts as uncovered, and any visible tile still missing clears the flag, so
    // the grid is drawn over the loaded tiles.
    bool covered = !tiles_.isEmpty();
    const int last = WebMercator::tileCount(zoom) - 1;
    const double tilePoints = WebMercator::tileSize * scale;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int y = std::max(0, int(origin.y() / tilePoints));
         y <= std::min(last, int((origin.y() + height()) / tilePoints)); ++y) {
        for (int x = std::max(0, int(origin.x() / tilePoints));
             x <= std::min(last, int((origin.x() + width()) / tilePoints)); ++x) {
            const auto tile = tiles_.constFind(tileKey(zoom, x, y));
            if (tile == tiles_.constEnd()) {
                covered = false;
                continue;
            }
            painter.drawImage(
                QRectF(QPointF(x * tilePoints, y * tilePoints) - origin, QSizeF(tilePoints, tilePoints)),
                *tile);
        }
    }
    if (!covered) drawGrid(painter);
    drawUserLocation(painter);
}

}  // namespace tovrin::ui
