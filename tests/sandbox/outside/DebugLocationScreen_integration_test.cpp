/*
 * Exercises the debug location screen in a phone-sized window, with map tiles and address lookups
 * served by the sandbox. open builds the screen from the container, puts it on a navigation stack
 * and sets the map region. longPress and typeAddress then drive it the way a finger and keyboard
 * would. Each test checks the pin on the map, the clear button, and the debug position the
 * UserLocator reports. The bundle's geocoder URL must be set before open, because the screen is
 * made from the injector at that point. TearDown restores the screen bounds recorded when the
 * fixture was built.
 */
#include <QTest>
#include <cmath>

#include "Cascade/UserLocator.h"
#include "DebugMode/Screens/SetDebugLocationViewController.h"
#include "InjectorKeys.h"
#include "fixtures/http/LoopbackHTTPServer.h"
#include "platform/foundation/Bundle.h"
#include "platform/net/URLCache.h"
#include "platform/net/URLSession.h"
#include "platform/system/Screen.h"
#include "platform/system/WebMercator.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/NavigationItem.h"
#include "platform/ui/input/LongPressGestureRecognizer.h"
#include "platform/ui/views/Window.h"
#include "sandbox/SandboxTestSupport.h"
#include "sandbox/outside/OutsideHosts.h"
#include "support/UITestSupport.h"

namespace tovrin {
namespace {

using test::SandboxTest;

// The debug location screen in a phone-sized window, over the sandbox's map host.
class DebugLocationScreenTest : public SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        if (HasFatalFailure()) return;
        // The sandbox's own map host answers address lookups unless a test rebinds the URL before
        // opening the screen.
        setGeocoderURL(sandbox->mapURL().toString());
    }

    void setGeocoderURL(const QString& address) {
        QVariantMap info = world->injector.get<Bundle>()->infoDictionary();
        // Tiles always come from the sandbox's map host; only the geocoder address varies.
        info.insert("TovrinMapTileURLTemplate", sandbox->mapURL().toString() + "/tiles/{z}/{x}/{y}.png");
        info.insert("TovrinGeocoderURL", address);
        world->injector.bindInstance(std::make_shared<Bundle>(info));
    }

    // A new screen from the container, on a navigation stack in the window, its map over the
    // sandbox's default position as the member would have panned and zoomed it.
    // `width`: the phone's, in points.
    std::shared_ptr<SetDebugLocationViewController> open(double width = 375) {
        // A width of 375 gets a height of 667; any other width gets 568.
        Screen::main()->setBounds(QRectF(0, 0, width, width == 375 ? 667 : 568));
        window = std::make_unique<ui::Window>(nullptr);
        screen = world->injector.get<SetDebugLocationViewController>();
        window->setRootViewController(std::make_shared<ui::NavigationController>(screen));
        window->show();
        // Lets the window lay out and show the screen before the map region is set.
        test::drainMainQueue();
        // The map region is set only after the screen is on screen.
        screen->mapView()->setCenterCoordinate(centre());
        screen->mapView()->setZoomLevel(13);
        screen->view()->layoutIfNeeded();
        return screen;
    }

    Coordinate centre() const { return options().defaultPosition; }
    std::shared_ptr<UserLocator> locator() { return world->injector.get<UserLocator>(); }
    // Empty while no debug location is set, for example after Clear.
    std::optional<Coordinate> debugPosition() {
        const auto location = locator()->debugUserLocation();
        if (!location) return std::nullopt;
        return location->coordinate;
    }

    // A press held on the map until the recognizer begins, then lifted.
    void longPress(const QPointF& point) {
        ui::MapView* map = screen->mapView();
        // The map point is turned into window coordinates, and childAt picks the innermost widget
        // there, which is the one that gets the press.
        const QPoint at = map->mapTo(window.get(), point.toPoint());
        QWidget* target = window->childAt(at);
        ASSERT_TRUE(target);
        const auto placed = screen->currentAnnotation();
        // Remembers where an existing pin was, with a default coordinate when there is none.
        const Coordinate before = placed ? placed->coordinate() : Coordinate{};
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(window.get(), at));
        // Holds the press until a pin exists or, if one was already placed, until it has moved; a
        // second press cannot pass just because the old pin is still there.
        EXPECT_TRUE(test::runUntil([&] {
            return screen->currentAnnotation() &&
                   (!placed || screen->currentAnnotation()->coordinate() != before);
        }));
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(window.get(), at));
        test::drainMainQueue();
    }

    void typeAddress(const QString& text) {
        ASSERT_TRUE(test::showKeyboard(screen->textField()));
        // The field is cleared first so that earlier text is not left in front of the new text.
        screen->textField()->setText(QString());
        test::typeText(text);
        test::pressKey(Qt::Key_Return);
        // Return must have started a lookup. The wait accepts either a fulfilled or a rejected
        // lookup.
        ASSERT_FALSE(screen->addressLookup().isNull());
        EXPECT_TRUE(test::waitFor(screen->addressLookup(), test::sandboxPatience));
        test::drainMainQueue();
    }

    static void expectNear(const std::optional<Coordinate>& actual, const Coordinate& expected) {
        ASSERT_TRUE(actual);
        // 1e-6 degrees of tolerance for each axis.
        EXPECT_NEAR(actual->latitude, expected.latitude, 1e-6);
        EXPECT_NEAR(actual->longitude, expected.longitude, 1e-6);
    }

    void TearDown() override {
        // The window goes first, then the bounds captured when the fixture was built are restored,
        // because open changed them.
        window.reset();
        Screen::main()->setBounds(phoneBounds);
        SandboxTest::TearDown();
    }

    // Keeps animations immediate for the whole life of the fixture.
    ui::ImmediateAnimations immediate;
    const QRectF phoneBounds = Screen::main()->bounds();
    std::unique_ptr<ui::Window> window;
    std::shared_ptr<SetDebugLocationViewController> screen;
};

TEST_F(DebugLocationScreenTest, LongPressesPlaceAndMoveOnePinAndClearGivesTheRealPositionBack) {
    open();
    EXPECT_FALSE(screen->currentAnnotation());
    EXPECT_TRUE(screen->mapView()->annotations().empty());
    EXPECT_FALSE(screen->clearBarButton()->isEnabled());
    EXPECT_EQ(screen->clearBarButton()->title(), "Clear");
    EXPECT_EQ(screen->navigationItem().rightBarButtonItem(), screen->clearBarButton());

    const QPointF first(100, 150);
    // Converted before the press, while the map still shows the region that open set.
    const Coordinate firstPlace = screen->mapView()->convertPointToCoordinate(first);
    longPress(first);
    const auto pin = screen->currentAnnotation();
    ASSERT_TRUE(pin);
    expectNear(pin->coordinate(), firstPlace);
    expectNear(debugPosition(), firstPlace);
    EXPECT_TRUE(screen->clearBarButton()->isEnabled());

    const QPointF second(220, 300);
    const Coordinate secondPlace = screen->mapView()->convertPointToCoordinate(second);
    longPress(second);
    // The second press moves the same annotation object instead of adding another.
    EXPECT_EQ(screen->currentAnnotation(), pin);
    EXPECT_EQ(screen->mapView()->annotations().size(), 1u);
    expectNear(debugPosition(), secondPlace);

    // The grid's lookup answers with the pin at once.
    const Promise<Location> pinned = locator()->getUserLocation();
    ASSERT_TRUE(test::waitFor(pinned));
    ASSERT_TRUE(pinned.isFulfilled());
    expectNear(pinned.value()->coordinate, secondPlace);

    // Text is put in the field so the check below can show that Clear empties it.
    screen->textField()->setText("somewhere");
    test::tap(test::findView(window.get(), "clearDebugLocation"));
    test::drainMainQueue();
    EXPECT_FALSE(screen->currentAnnotation());
    EXPECT_TRUE(screen->mapView()->annotations().empty());
    EXPECT_FALSE(screen->clearBarButton()->isEnabled());
    EXPECT_EQ(screen->textField()->text(), "");
    EXPECT_FALSE(debugPosition());
    // The location services are asked again; this machine has no position to give.
    const Promise<Location> real = locator()->getUserLocation();
    ASSERT_TRUE(test::waitFor(real, test::sandboxPatience));
    // Rejected, because this machine has no position to give.
    EXPECT_TRUE(real.isRejected());
}

TEST_F(DebugLocationScreenTest, DraggingThePinSetsThePositionWhenTheDragEnds) {
    open();
    longPress(QPointF(160, 200));
    const Coordinate dropped = *debugPosition();
    ui::PinAnnotationView* pin = screen->mapView()->viewForAnnotation(screen->currentAnnotation());
    ASSERT_TRUE(pin);
    EXPECT_TRUE(pin->isDraggable());
    EXPECT_EQ(pin->reuseIdentifier(), "Pin");

    // The finger holds the pin's head and moves it by steps, then lets go.
    const QPoint start = pin->mapTo(
        window.get(), QPoint(int(ui::PinAnnotationView::width / 2), int(ui::PinAnnotationView::height / 3)));
    // The finger moves 60 points left and 90 points down.
    const QPoint end = start + QPoint(-60, 90);
    // A QPointer, so the loop stops if the widget under the finger goes away during the drag.
    QPointer<QWidget> target = window->childAt(start);
    ASSERT_TRUE(target);
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(window.get(), start));
    for (int step = 1; step <= 6 && target; ++step)
        QTest::mouseMove(target, target->mapFrom(window.get(), start + (end - start) * step / 6), 16);
    test::drainMainQueue();
    ASSERT_NE(pin->dragState(), ui::AnnotationViewDragState::None);
    // During the drag only the pin moves; the debug position stays where the pin was dropped until
    // the finger lifts.
    EXPECT_NE(screen->currentAnnotation()->coordinate(), dropped);
    expectNear(debugPosition(), dropped);

    ASSERT_TRUE(target);
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(window.get(), end), 16);
    test::drainMainQueue();
    const Coordinate moved = screen->currentAnnotation()->coordinate();
    EXPECT_NE(moved, dropped);
    expectNear(debugPosition(), moved);
}

TEST_F(DebugLocationScreenTest, APlaceFromTheGazetteerMovesThePinAndAFailedSearchChangesNothing) {
    // The narrowest phone.
    open(320);
    // Needs at least six places, so index 5 exists.
    const auto places = sandbox::OutsideHosts::gazetteer(centre());
    ASSERT_GE(places.size(), 6u);
    typeAddress(places[5].name);
    ASSERT_TRUE(screen->currentAnnotation());
    expectNear(screen->currentAnnotation()->coordinate(), places[5].coordinate);
    expectNear(debugPosition(), places[5].coordinate);
    // The text field keeps focus after a successful lookup.
    EXPECT_TRUE(screen->textField()->isFirstResponder());
    ASSERT_TRUE(test::runUntil(
        [&] {
            // Waits until at least six tiles are loaded and none is pending, so the screenshot
            // shows a drawn map.
            return screen->mapView()->loadedTileCount() >= 6 && screen->mapView()->pendingTileCount() == 0;
        },
        test::sandboxPatience));
    test::saveScreenshot(window.get(), "debug-location-pinned");
    // The tiles came through the image session, whose disk cache now keeps them.
    const auto images = world->injector.get<net::URLSession>(InjectorKeyImageLoadingURLSession);
    ASSERT_EQ(screen->mapView()->tileSession(), images);
    // Rebuilds the URL of the tile under the map's centre at the rounded zoom, to look it up in
    // the image session's cache.
    const int zoom = int(std::round(screen->mapView()->zoomLevel()));
    const QPoint middle = WebMercator::tile(screen->mapView()->centerCoordinate(), zoom);
    QString tile = screen->mapView()->tileURLTemplate();
    tile.replace("{z}", QString::number(zoom))
        .replace("{x}", QString::number(middle.x()))
        .replace("{y}", QString::number(middle.y()));
    ASSERT_NE(images->configuration().URLCache, nullptr);
    EXPECT_TRUE(images->configuration().URLCache->cachedResponseForRequest(net::URLRequest(QUrl(tile))));

    // A name the gazetteer does not know and an empty field both reject the lookup and leave the
    // pin and the position where they were.
    for (const char* nothing : {"Atlantis", ""}) {
        SCOPED_TRACE(nothing);
        typeAddress(nothing);
        EXPECT_TRUE(screen->addressLookup().isRejected());
        expectNear(screen->currentAnnotation()->coordinate(), places[5].coordinate);
        expectNear(debugPosition(), places[5].coordinate);
    }
}

// Typed coordinates resolve here: the search service (a loopback server) is never asked.
TEST_F(DebugLocationScreenTest, TypedCoordinatesNeedNoRequest) {
    // A loopback server that records every request, bound as the geocoder before the screen is
    // made.
    test::LoopbackHTTPServer search;
    setGeocoderURL(search.url().toString());
    open();
    typeAddress("48.8566, 2.3522");
    // Typed coordinates must not send any request to the search service.
    EXPECT_TRUE(search.requests().isEmpty());
    expectNear(debugPosition(), Coordinate{48.8566, 2.3522});
}

TEST_F(DebugLocationScreenTest, AScreenOpenedAgainShowsThePositionThatIsSet) {
    // Set before the screen opens, so the screen must read it when it appears.
    locator()->setDebugUserLocation(
        Location{Coordinate{centre().latitude + 0.01, centre().longitude}, 0, Date::now()});
    open();
    ASSERT_TRUE(screen->currentAnnotation());
    expectNear(screen->currentAnnotation()->coordinate(),
               Coordinate{centre().latitude + 0.01, centre().longitude});
    EXPECT_TRUE(screen->clearBarButton()->isEnabled());
    EXPECT_EQ(screen->mapView()->annotations().size(), 1u);
    // Not scrolled to the pin: the map keeps the region the member chose.
    EXPECT_EQ(screen->mapView()->zoomLevel(), 13);
}

}  // namespace
}  // namespace tovrin
