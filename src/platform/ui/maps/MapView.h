#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/Coordinate.h"
#include "platform/system/LocationManager.h"
#include "platform/ui/views/View.h"

namespace tovrin::net {
class URLSession;
}

namespace tovrin::ui {

class MapView;
class PanGestureRecognizer;
class PinchGestureRecognizer;

// A place on the map.
class PointAnnotation {
public:
    explicit PointAnnotation(Coordinate coordinate = {}) : coordinate_(coordinate) {}
    const Coordinate& coordinate() const { return coordinate_; }
    void setCoordinate(const Coordinate& coordinate) { coordinate_ = coordinate; }

private:
    Coordinate coordinate_;
};

// The phone's values: a drag starts (1), goes on (2), is cancelled (3) or ends (4), then rests (0).
enum class AnnotationViewDragState { None = 0, Starting = 1, Dragging = 2, Canceling = 3, Ending = 4 };

// A pin standing on its annotation's point (the tip at the bottom centre); a draggable one follows
// the finger and moves its annotation.
class PinAnnotationView : public View {
public:
    static constexpr double width = 28;
    static constexpr double height = 40;

    PinAnnotationView(std::shared_ptr<PointAnnotation> annotation, QString reuseIdentifier);

    const std::shared_ptr<PointAnnotation>& annotation() const { return annotation_; }
    const QString& reuseIdentifier() const { return reuseIdentifier_; }
    bool isDraggable() const { return draggable_; }
    void setDraggable(bool draggable) { draggable_ = draggable; }
    AnnotationViewDragState dragState() const { return dragState_; }
    // The place it stands on.
    QString accessibilityValue() const override;

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;
    void touchesBegan(const Touches& touches) override;
    void touchesMoved(const Touches& touches) override;
    void touchesEnded(const Touches& touches) override;
    void touchesCancelled(const Touches& touches) override;

private:
    MapView* mapView() const;
    void changeDragState(AnnotationViewDragState state);

    std::shared_ptr<PointAnnotation> annotation_;
    QString reuseIdentifier_;
    bool draggable_ = false;
    AnnotationViewDragState dragState_ = AnnotationViewDragState::None;
    // Where the finger holds the pin, from its tip.
    QPointF grip_;
};

class MapViewDelegate {
public:
    virtual ~MapViewDelegate() = default;
    // The view for a new annotation; null for a plain pin.
    virtual PinAnnotationView* viewForAnnotation(MapView&, const std::shared_ptr<PointAnnotation>&) {
        return nullptr;
    }
    virtual void didChangeDragState(MapView&, PinAnnotationView&, AnnotationViewDragState newState,
                                    AnnotationViewDragState oldState) {}
    virtual void regionDidChange(MapView&) {}
    // A new fix of the member's position while the map shows it.
    virtual void didUpdateUserLocation(MapView&, const Location& userLocation) {}
};

// A map of XYZ tiles in Web Mercator. Tiles come from the address template ("…/{z}/{x}/{y}.png")
// over the given session (the image session, whose disk cache keeps them); with no template or
// while tiles are missing, a plain background with a coordinate grid shows. One finger pans, two
// pinch to zoom; annotations stand as pins. Main thread.
class MapView : public View {
public:
    static constexpr double minimumZoom = 1;
    static constexpr double maximumZoom = 19;
    static constexpr double UserLocationMarkRadius = 7;
    static constexpr double UserLocationHaloRadius = 22;

    MapView(std::shared_ptr<net::URLSession> tileSession, QString tileURLTemplate, QWidget* parent = nullptr);
    ~MapView() override;

    void setDelegate(const std::weak_ptr<MapViewDelegate>& delegate) { delegate_ = delegate; }

    // The member's position: given a location manager, the map follows its fixes while it shows
    // the user's position, draws a mark there and tells its delegate. The container gives the
    // process-wide manager.
    void setLocationManager(std::shared_ptr<LocationManager> locationManager);
    bool showsUserLocation() const { return showsUserLocation_; }
    void setShowsUserLocation(bool showsUserLocation);
    // The latest valid fix since the user's position was shown; none before.
    const std::optional<Location>& userLocation() const { return userLocation_; }

    Coordinate centerCoordinate() const { return center_; }
    void setCenterCoordinate(const Coordinate& center);
    double zoomLevel() const { return zoom_; }
    void setZoomLevel(double zoom);
    // Shows at least the span (degrees of latitude and longitude) around the centre.
    void setRegion(const Coordinate& center, double latitudeDelta, double longitudeDelta);
    // Shows at least that many metres from north to south and from east to west around the centre;
    // animated, the map glides there. A map without a size yet keeps the region and fits it once
    // it is laid out.
    void setRegionWithDistances(const Coordinate& center, double latitudinalMeters, double longitudinalMeters,
                                bool animated);
    // The shown region's south-west and north-east corners.
    std::pair<Coordinate, Coordinate> region() const;

    Coordinate convertPointToCoordinate(const QPointF& point) const;
    QPointF convertCoordinateToPoint(const Coordinate& coordinate) const;

    void addAnnotation(const std::shared_ptr<PointAnnotation>& annotation);
    void removeAnnotation(const std::shared_ptr<PointAnnotation>& annotation);
    std::vector<std::shared_ptr<PointAnnotation>> annotations() const;
    PinAnnotationView* viewForAnnotation(const std::shared_ptr<PointAnnotation>& annotation) const;

    // Tiles shown from the network or its cache; for tests and the grid fallback.
    int loadedTileCount() const { return int(tiles_.size()); }
    // Tile requests not answered yet.
    int pendingTileCount() const { return pendingTiles_; }
    const QString& tileURLTemplate() const { return tileURLTemplate_; }
    const std::shared_ptr<net::URLSession>& tileSession() const { return tileSession_; }

    // Heard as a picture of a place: "Map", valued by the place it shows (the member's position,
    // else its first pin, else its centre).
    QAccessible::Role accessibilityRole() const override;
    QString accessibilityLabel() const override;
    QString accessibilityValue() const override;
    // "59.9120° N, 10.7500° E".
    static QString spokenPlace(const Coordinate& coordinate);

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;
    void layoutSubviews() override;

private:
    friend class PinAnnotationView;
    struct Gestures;

    struct Region {
        Coordinate center;
        double latitudinalMeters;
        double longitudinalMeters;
    };

    QPointF centerWorldPoint() const;
    // The zoom at which both spans (degrees) fit the map's size.
    double zoomToFit(const Coordinate& center, double latitudeDelta, double longitudeDelta) const;
    void applyRegion(const Region& region, bool animated);
    void regionChanged();
    void requestVisibleTiles();
    void drawGrid(QPainter& painter);
    void userLocationUpdated(const Location& location);
    void drawUserLocation(QPainter& painter);
    void pinDragStateChanged(PinAnnotationView& pin, AnnotationViewDragState newState,
                             AnnotationViewDragState oldState);

    std::shared_ptr<net::URLSession> tileSession_;
    QString tileURLTemplate_;
    std::weak_ptr<MapViewDelegate> delegate_;
    struct UserLocationTracker;
    std::shared_ptr<LocationManager> locationManager_;
    std::shared_ptr<UserLocationTracker> userLocationTracker_;
    bool showsUserLocation_ = false;
    std::optional<Location> userLocation_;
    Coordinate center_{0, 0};
    double zoom_ = 3;
    std::vector<std::pair<std::shared_ptr<PointAnnotation>, QPointer<PinAnnotationView>>> annotations_;
    QHash<QString, QImage> tiles_;
    QSet<QString> requestedTiles_;
    int pendingTiles_ = 0;
    std::unique_ptr<Gestures> gestures_;
    std::optional<Region> pendingRegion_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tovrin::ui
