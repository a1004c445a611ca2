/*
 * Tests for MapView, each building its map through the fixture's map(): a 320 × 480 view in a
 * shown window, centred on 52.52, 13.405 at zoom 14, with a DragRecorder as delegate and a
 * URLSession built on FakeReachability for its tiles. The tests cover conversion between points
 * and coordinates, regions given in degrees and in metres, dragging pins and panning and pinching
 * the map, tiles fetched from a loopback server, what a screen reader hears, and the user's
 * position fed by a PlayedLocationManager. Because map() has already laid the view out, each test
 * can read frames and conversions at once.
 */
#include "platform/ui/maps/MapView.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QBuffer>
#include <QPainter>
#include <QRegularExpression>
#include <cmath>

#include "fixtures/http/LoopbackHTTPServer.h"
#include "fixtures/location/LocationTestDoubles.h"
#include "fixtures/net/FakeReachability.h"
#include "platform/net/URLSession.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/input/PanGestureRecognizer.h"
#include "platform/ui/views/Window.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin::ui {
namespace {

// A drawn 256-pixel tile naming itself, green with a road across.
QByteArray tilePNG(const QString& name) {
    // The tile is a fixed 256 × 256 RGB image, the size each fetched tile is drawn at.
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(QColor(0xDD, 0xEB, 0xD0));
    QPainter painter(&image);
    painter.setPen(QPen(QColor(0xF5, 0xC2, 0x6B), 10));
    painter.drawLine(0, 128, 256, 96);
    painter.setPen(QColor(0x9A, 0xA8, 0x8E));
    painter.drawRect(0, 0, 255, 255);
    // The request path is written in the top 40 pixels, so a saved screenshot shows which path
    // each tile came from.
    painter.drawText(QRect(0, 0, 256, 40), Qt::AlignCenter, name);
    painter.end();
    // QBuffer writes the PNG straight into the returned QByteArray, which is then sent as the
    // response body.
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// Delegate that builds every pin with the draggability set in draggablePins and records each
// drag-state transition it is told of, in order.
class DragRecorder : public MapViewDelegate {
public:
    // Each entry holds the states cast to int, so the whole sequence can be compared with
    // EXPECT_EQ.
    std::vector<std::pair<int, int>> changes;  // new, old
    bool draggablePins = true;
    PinAnnotationView* viewForAnnotation(MapView&,
                                         const std::shared_ptr<PointAnnotation>& annotation) override {
        auto* pin = new PinAnnotationView(annotation, "Pin");
        pin->setDraggable(draggablePins);
        return pin;
    }
    void didChangeDragState(MapView&, PinAnnotationView&, AnnotationViewDragState newState,
                            AnnotationViewDragState oldState) override {
        changes.emplace_back(int(newState), int(oldState));
    }
};

// Delegate that keeps every location the map reports, so a test can count how many updates came
// through.
class UserLocationRecorder : public MapViewDelegate {
public:
    std::vector<Location> updates;
    void didUpdateUserLocation(MapView&, const Location& userLocation) override {
        updates.push_back(userLocation);
    }
};

class MapViewTest : public testing::Test {
protected:
    Window window{nullptr};
    test::LoopbackHTTPServer server;
    // Every map in the fixture shares this session, so the tile test's requests all go through it.
    std::shared_ptr<net::URLSession> session = std::make_shared<net::URLSession>(
        net::URLSessionConfiguration{}, std::make_shared<test::FakeReachability>());
    std::shared_ptr<DragRecorder> recorder = std::make_shared<DragRecorder>();

    // The frame is set and the view added before centre and zoom, so the view has its 320 × 480
    // size when they are applied; layoutIfNeeded places tiles and pins before the view is
    // returned.
    MapView* map(const QString& tileTemplate) {
        auto* view = new MapView(session, tileTemplate);
        view->setDelegate(recorder);
        view->setFrame(QRectF(0, 20, 320, 480));
        window.addSubview(view);
        window.show();
        view->setCenterCoordinate({52.52, 13.405});
        view->setZoomLevel(14);
        view->layoutIfNeeded();
        return view;
    }
};

TEST_F(MapViewTest, PointsAndCoordinatesRoundTripAndTheCentreIsTheMiddle) {
    MapView* view = map(QString());
    // Conversions are in the view's own coordinates, so the centre lands at half of 320 × 480,
    // whatever the frame's offset of 20.
    EXPECT_NEAR(view->convertCoordinateToPoint({52.52, 13.405}).x(), 160, 1e-6);
    EXPECT_NEAR(view->convertCoordinateToPoint({52.52, 13.405}).y(), 240, 1e-6);
    // The corners and a fractional point must come back within 1e-6 after a round trip through
    // coordinates.
    for (const QPointF point : {QPointF(0, 0), QPointF(320, 480), QPointF(17.5, 301.25)}) {
        const QPointF back = view->convertCoordinateToPoint(view->convertPointToCoordinate(point));
        EXPECT_NEAR(back.x(), point.x(), 1e-6);
        EXPECT_NEAR(back.y(), point.y(), 1e-6);
    }
    const auto [southWest, northEast] = view->region();
    EXPECT_LT(southWest.latitude, 52.52);
    EXPECT_GT(northEast.latitude, 52.52);
    EXPECT_LT(southWest.longitude, 13.405);
    EXPECT_GT(northEast.longitude, 13.405);

    // At 52.52° latitude a degree of latitude takes about 1/cos 52.52° ≈ 1.64 times the screen
    // length of a degree of longitude, so 0.1° of latitude over 480 points leaves room for about
    // 0.11° of longitude over 320. Latitude is the binding span, and the 0.25 bound checks that
    // the fit is not loose.
    view->setRegion({52.52, 13.405}, 0.1, 0.1);
    const auto [south, north] = view->region();
    EXPECT_GE(north.longitude - south.longitude, 0.1 - 1e-9);
    EXPECT_GE(north.latitude - south.latitude, 0.1 - 1e-9);
    EXPECT_LT(north.longitude - south.longitude, 0.25);
}

// Metres along a meridian, and along the parallel at the latitude.
double metersNorthSouth(const Coordinate& south, const Coordinate& north) {
    return (north.latitude - south.latitude) * 111319.49;
}
double metersEastWest(const Coordinate& west, const Coordinate& east, double latitude) {
    return (east.longitude - west.longitude) * 111319.49 * std::cos(latitude * M_PI / 180);
}

TEST_F(MapViewTest, ARegionInMetresShowsAtLeastThoseDistancesAnimatedOrNotAndWaitsForASize) {
    const Coordinate oslo{59.91, 10.75};
    struct Case {
        double northSouth, eastWest;
        bool animated;
    };
    // Cases: a square 10 km, an animated 400 m square, and a 2 km by 8 km region whose shape
    // differs from the view's.
    for (const Case& c : {Case{10000, 10000, false}, Case{400, 400, true}, Case{2000, 8000, false}}) {
        MapView* view = map(QString());
        view->setRegionWithDistances(oslo, c.northSouth, c.eastWest, c.animated);
        // Runs the animated case to its end before the region is read.
        test::drainAnimations();
        const auto [south, north] = view->region();
        EXPECT_NEAR(view->centerCoordinate().latitude, oslo.latitude, 1e-9);
        EXPECT_NEAR(view->centerCoordinate().longitude, oslo.longitude, 1e-9);
        const double shownNorthSouth = metersNorthSouth(south, north);
        // The cosine is taken at the centre's latitude, as an estimate of the span across the
        // middle of the view.
        const double shownEastWest = metersEastWest(south, north, oslo.latitude);
        EXPECT_GE(shownNorthSouth, c.northSouth * 0.99);
        EXPECT_GE(shownEastWest, c.eastWest * 0.99);
        // The tighter span fits, not much more: one of the two is close to what was asked.
        EXPECT_TRUE(shownNorthSouth < c.northSouth * 1.05 || shownEastWest < c.eastWest * 1.05)
            << shownNorthSouth << " " << shownEastWest;
        // A fresh map is built for each case, and the last one is removed before the next is made.
        delete view;
    }

    // A map given its region before its size shows it once it is laid out.
    auto* unsized = new MapView(session, QString());
    // The region is set before the view is in a window or has a frame, so the map must keep the
    // request until it has a size.
    unsized->setRegionWithDistances(oslo, 10000, 10000, false);
    window.addSubview(unsized);
    unsized->setFrame(QRectF(0, 20, 320, 480));
    unsized->layoutIfNeeded();
    const auto [south, north] = unsized->region();
    // The view is narrower than it is tall, so for a square request the east-west span is the one
    // that fits closely, within 500 m, while north-south only has to reach the distance asked for.
    EXPECT_NEAR(metersEastWest(south, north, oslo.latitude), 10000, 500);
    EXPECT_GE(metersNorthSouth(south, north), 9900);
}

TEST_F(MapViewTest, DraggingAPinGoesThroughTheDragStatesAndMovesItsAnnotation) {
    MapView* view = map(QString());
    auto annotation = std::make_shared<PointAnnotation>(Coordinate{52.52, 13.405});
    view->addAnnotation(annotation);
    PinAnnotationView* pin = view->viewForAnnotation(annotation);
    ASSERT_TRUE(pin);
    // The pin stands with its bottom middle on its coordinate, which here is the centre of the
    // view.
    EXPECT_EQ(pin->frame().center().x(), 160);
    EXPECT_EQ(pin->frame().bottom(), 240);
    const Coordinate centreBefore = view->centerCoordinate();

    // The finger starts 15 points above the tip; a tip ending at (220, 140) shows that the pin
    // keeps that offset under the finger.
    test::drag(view, QPointF(160, 225), QPointF(220, 125));

    using S = AnnotationViewDragState;
    EXPECT_EQ(recorder->changes, (std::vector<std::pair<int, int>>{{int(S::Starting), int(S::None)},
                                                                   {int(S::Dragging), int(S::Starting)},
                                                                   {int(S::Ending), int(S::Dragging)},
                                                                   {int(S::None), int(S::Ending)}}));
    const QPointF tip = view->convertCoordinateToPoint(annotation->coordinate());
    EXPECT_NEAR(tip.x(), 220, 1.5);
    EXPECT_NEAR(tip.y(), 140, 1.5);
    // Only the pin moved; the drag did not pan the map.
    EXPECT_EQ(view->centerCoordinate(), centreBefore);
}

TEST_F(MapViewTest, APinThatIsNotDraggableStaysAndTheMapPansAndPinches) {
    recorder->draggablePins = false;
    MapView* view = map(QString());
    auto annotation = std::make_shared<PointAnnotation>(Coordinate{52.52, 13.405});
    view->addAnnotation(annotation);
    // The same drag as in the dragging test, but since the pin cannot be dragged no states are
    // reported and the annotation keeps its place.
    test::drag(view, QPointF(160, 225), QPointF(220, 125));
    EXPECT_TRUE(recorder->changes.empty());
    EXPECT_EQ(annotation->coordinate(), (Coordinate{52.52, 13.405}));

    // The map's own drag moves what lies under the finger with it, from where the drag began to
    // count: the pan's threshold along the way.
    const Coordinate under = view->convertPointToCoordinate(QPointF(60, 400));
    test::drag(view, QPointF(60, 400), QPointF(160, 300), 12);
    const QPointF now = view->convertCoordinateToPoint(under);
    // The drag runs at 45°, and the pan only counts movement once the finger has gone
    // MinimumDistance, so the point under the finger lags MinimumDistance/√2 behind on each axis.
    const double lag = PanGestureRecognizer::MinimumDistance / std::sqrt(2.0);
    EXPECT_NEAR(now.x(), 160 - lag, 1);
    EXPECT_NEAR(now.y(), 300 + lag, 1);
    // The pin follows the map.
    EXPECT_NEAR(view->viewForAnnotation(annotation)->frame().bottom(),
                view->convertCoordinateToPoint(annotation->coordinate()).y(), 0.5);

    const double zoom = view->zoomLevel();
    // A spread from 60 to 240 is four times as wide, and log2 4 = 2, so the zoom should rise by
    // two levels.
    test::pinch(view, QPointF(160, 240), 60, 240);
    EXPECT_NEAR(view->zoomLevel(), zoom + 2, 0.2);
}

TEST_F(MapViewTest, TilesComeFromTheTemplateAndTheGridShowsWithoutThem) {
    // Every request is answered with a PNG that names its own path.
    server.setHandler([](const test::RecordedRequest& request) {
        test::ScriptedResponse response;
        response.headers = {{"Content-Type", "image/png"}};
        response.body = tilePNG(request.path);
        return response;
    });
    // The template's {z}, {x} and {y} are filled in for each tile the view needs.
    MapView* view = map(server.url("/tiles").toString() + "/{z}/{x}/{y}.png");
    view->addAnnotation(std::make_shared<PointAnnotation>(Coordinate{52.52, 13.405}));
    ASSERT_TRUE(test::runUntil([&] { return view->loadedTileCount() >= 6; }));
    const QRegularExpression tilePath(R"(^/tiles/\d+/\d+/\d+\.png$)");
    for (const auto& request : server.requests())
        EXPECT_TRUE(tilePath.match(request.path).hasMatch()) << request.path.toStdString();
    EXPECT_TRUE(std::any_of(server.requests().begin(), server.requests().end(),
                            [](const auto& request) { return request.path == "/tiles/14/8802/5373.png"; }));
    // Waits until every request sent has also been loaded, so the screenshot shows all the tiles.
    ASSERT_TRUE(test::runUntil([&] { return view->loadedTileCount() == server.requests().size(); }));
    test::saveScreenshot(&window, "map-tiles-pin");

    // An empty template gives a map that never fetches, so it loads nothing and draws its own
    // background under the pin.
    MapView* plain = map(QString());
    // Raised above the first map so that it is the one in the second screenshot.
    plain->raise();
    plain->addAnnotation(std::make_shared<PointAnnotation>(Coordinate{52.52, 13.405}));
    EXPECT_EQ(plain->loadedTileCount(), 0);
    test::saveScreenshot(&window, "map-grid-pin");
}

// The member's position: fixes follow the location manager only while the map shows the position,
// the newest valid one kept, drawn and told; the updates end with the showing or with the map.
// A map is heard as a picture of the place it shows, and a pin by the place it stands on.
TEST_F(MapViewTest, AScreenReaderHearsTheMapAndItsPinsNamingThePlace) {
    MapView* view = map(QString());
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(view);
    EXPECT_EQ(heard->role(), QAccessible::Graphic);
    EXPECT_EQ(heard->text(QAccessible::Name), "Map");
    // With no annotation the description gives the centre, to four decimals with a hemisphere
    // letter.
    EXPECT_EQ(heard->text(QAccessible::Description), "52.5200° N, 13.4050° E") << "its centre, with no pin";

    const auto place = std::make_shared<PointAnnotation>(Coordinate{-33.8688, 151.2093});
    view->addAnnotation(place);
    // Once a pin is added the description names the pin's place instead; a southern latitude is
    // printed as a positive number followed by S.
    EXPECT_EQ(heard->text(QAccessible::Description), "33.8688° S, 151.2093° E");
    QAccessibleInterface* pin = QAccessible::queryAccessibleInterface(view->viewForAnnotation(place));
    EXPECT_EQ(pin->text(QAccessible::Name), "Pin");
    EXPECT_EQ(pin->text(QAccessible::Description), "33.8688° S, 151.2093° E");

    const auto manager = std::make_shared<test::PlayedLocationManager>();
    view->setLocationManager(manager);
    view->setShowsUserLocation(true);
    // Showing the user location starts the manager, so the delivery reaches the map and the
    // description now leads with the user's position.
    ASSERT_TRUE(manager->deliver({Location{Coordinate{40.7128, -74.006}, 10, Date(1'700'000'000)}}));
    EXPECT_EQ(heard->text(QAccessible::Description), "Your position, 40.7128° N, 74.0060° W");
}

TEST_F(MapViewTest, TheUserLocationFollowsItsManagerWhileShownWithAMark) {
    MapView* view = map(QString());
    const auto located = std::make_shared<UserLocationRecorder>();
    // Replaces the fixture's DragRecorder, so the location updates go to this recorder.
    view->setDelegate(located);
    const auto manager = std::make_shared<test::PlayedLocationManager>();
    view->setLocationManager(manager);
    // Giving the map a manager does not start it; only showing the user location does.
    EXPECT_FALSE(manager->updating);
    EXPECT_FALSE(view->userLocation());

    view->setShowsUserLocation(true);
    EXPECT_TRUE(manager->updating);
    const Coordinate here{52.52, 13.405};
    const Location invalid{Coordinate{1, 1}, -1, Date(1'700'000'000)};
    const Location fix{here, 10, Date(1'700'000'001)};
    // The newest valid fix of a delivery; an invalid one alone changes nothing.
    ASSERT_TRUE(manager->deliver({fix, invalid}));
    ASSERT_EQ(located->updates.size(), 1u);
    EXPECT_EQ(located->updates[0], fix);
    EXPECT_EQ(view->userLocation(), fix);
    // Delivered alone, the invalid location brings no second update.
    manager->deliver({invalid});
    EXPECT_EQ(located->updates.size(), 1u);

    // A blue mark on the position, in the middle of a map centred there.
    const QImage drawn = test::painted(view, 1);
    const QColor middle = drawn.pixelColor(160, 240);
    EXPECT_GT(middle.blue(), 200);
    EXPECT_LT(middle.red(), 60);
    // The pixel one past the mark's radius is pure white.
    EXPECT_EQ(drawn.pixelColor(160 + int(MapView::UserLocationMarkRadius) + 1, 240), QColor(Qt::white));

    // Hiding the user location stops the manager and clears the stored location; later deliveries
    // are ignored and the mark is no longer drawn.
    view->setShowsUserLocation(false);
    EXPECT_FALSE(manager->updating);
    EXPECT_FALSE(view->userLocation());
    manager->deliverAt(here);
    EXPECT_EQ(located->updates.size(), 1u);
    EXPECT_NE(test::painted(view, 1).pixelColor(160, 240), middle);

    view->setShowsUserLocation(true);
    // Deleting a map that still shows the position stops the manager exactly once more, and
    // deliveries afterwards find no one listening.
    const int stops = manager->stops;
    delete view;
    EXPECT_EQ(manager->stops, stops + 1);
    EXPECT_FALSE(manager->deliverAt(here));
}

}  // namespace
}  // namespace tovrin::ui
