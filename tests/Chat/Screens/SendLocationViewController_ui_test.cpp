/*
 * UI tests for the send-location pane. The fixture binds a location manager that the test drives
 * into the container, before any pane is built. Each fix delivered through deliverAt must centre
 * the pane's map on that fix, at a set region size, and enable Send, which hands only the latest
 * fix to the delegate. The tests also check that updates stop once every holder lets go of the
 * pane. A separate test uses the program's own system manager instead, over a position and
 * permission written into the main bundle's info dictionary; ConfiguredPosition puts the old
 * values back when it is destroyed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Chat/Screens/ChatPaneTestWorld.h"
#include "Chat/Screens/SendLocationViewController.h"
#include "fixtures/location/LocationTestDoubles.h"
#include "platform/foundation/Bundle.h"
#include "platform/system/SystemLocationManager.h"

namespace tovrin {
namespace {

// Keeps every coordinate the pane sends, in order. Tests expect exactly one entry per tap.
class RecordingSendLocationDelegate : public SendLocationViewControllerDelegate {
public:
    void sendLocationViewControllerDidSelectLocation(SendLocationViewController&,
                                                     const Coordinate& location) override {
        sent.push_back(location);
    }
    std::vector<Coordinate> sent;
};

// Metres from south to north and from west to east of the map's region, around its middle.
std::pair<double, double> regionMeters(const ui::MapView& map) {
    const auto [southWest, northEast] = map.region();
    const double latitude = (southWest.latitude + northEast.latitude) / 2;
    return {(northEast.latitude - southWest.latitude) * 111319.49,
            (northEast.longitude - southWest.longitude) * 111319.49 * std::cos(latitude * M_PI / 180)};
}

// The location pane from the container, its map over a location manager the test plays.
class SendLocationTest : public testing::Test {
protected:
    // Bound in the constructor, so every pane opened later gets this manager instead of the system
    // one.
    SendLocationTest() { w.world.injector.bindInstance<LocationManager>(manager); }

    std::shared_ptr<SendLocationViewController> open() {
        auto pane = w.pane<SendLocationViewController>();
        pane->setDelegate(delegate);
        w.show(pane);
        return pane;
    }
    // Centred on the coordinate, 400 m across the shorter way and no less the other way.
    static void expectCentredOn(const ui::MapView& map, const Coordinate& coordinate) {
        EXPECT_NEAR(map.centerCoordinate().latitude, coordinate.latitude, 1e-6);
        EXPECT_NEAR(map.centerCoordinate().longitude, coordinate.longitude, 1e-6);
        const auto [northSouth, eastWest] = regionMeters(map);
        EXPECT_NEAR(std::min(northSouth, eastWest), SendLocationViewController::RegionMeters, 2);
        EXPECT_GE(std::max(northSouth, eastWest), SendLocationViewController::RegionMeters);
    }

    test::ChatPaneTestWorld w;
    std::shared_ptr<test::PlayedLocationManager> manager = std::make_shared<test::PlayedLocationManager>();
    std::shared_ptr<RecordingSendLocationDelegate> delegate =
        std::make_shared<RecordingSendLocationDelegate>();
};

TEST_F(SendLocationTest, SendIsDisabledUntilAFixAndSendsTheLatestOne) {
    const auto pane = open();
    ui::Button* send = pane->sendLocationButton();
    ASSERT_TRUE(send);
    EXPECT_FALSE(send->isEnabled());
    // Opening the pane must already have started location updates.
    EXPECT_TRUE(manager->updating);
    EXPECT_EQ(send->accessibilityRole(), QAccessible::Button);
    EXPECT_FALSE(send->accessibilityLabel().isEmpty());
    // Nothing to send without a fix.
    pane->sendLocationButtonTapped();
    EXPECT_TRUE(delegate->sent.empty());

    const Coordinate first{59.91, 10.75};
    ASSERT_TRUE(manager->deliverAt(first));
    w.settle();
    EXPECT_TRUE(send->isEnabled());
    expectCentredOn(*pane->mapView(), first);
    const Coordinate second{59.92, 10.76};
    // A second fix must move the map again, and it becomes the coordinate that Send hands over.
    manager->deliverAt(second);
    w.settle();
    expectCentredOn(*pane->mapView(), second);
    test::saveScreenshot(&w.window, QStringLiteral("SendLocation-pane-%1").arg(int(w.window.width())));

    test::tap(send);
    w.settle();
    // One tap gives one send, carrying the second fix, not the first.
    ASSERT_EQ(delegate->sent.size(), 1u);
    EXPECT_EQ(delegate->sent[0], second);
}

// The pane goes with the bar: its map stops following the member.
TEST_F(SendLocationTest, APaneThatGoesEndsTheUpdates) {
    // Lets go of every hold the test and the world have on the pane: parent, superview, the test's
    // pointer, the host and the navigation stack. Then it waits for updates to stop.
    auto pane = open();
    manager->deliverAt(Coordinate{59.91, 10.75});
    pane->removeFromParentViewController();
    pane->view()->removeFromSuperview();
    pane.reset();
    w.host.reset();
    w.navigation->setViewControllers({}, false);
    w.settle();
    ASSERT_TRUE(test::runUntil([&] { return !manager->updating; }));
}

// The machine's configured position and permission for the test's time, then what was there.
class ConfiguredPosition {
public:
    // Saves each key's current value before merging the new ones in. The destructor merges the
    // saved values back.
    explicit ConfiguredPosition(const QVariantMap& info) {
        for (auto it = info.begin(); it != info.end(); ++it)
            previous_.insert(it.key(), Bundle::main()->objectForInfoDictionaryKey(it.key()));
        Bundle::main()->mergeInfoDictionary(info);
    }
    ~ConfiguredPosition() { Bundle::main()->mergeInfoDictionary(previous_); }

private:
    QVariantMap previous_;
};

// As the program has it: the map's own location manager from the container, over the machine's
// configured position, allowed.
TEST(SendLocationOverTheSystemManager, TheConfiguredPositionEnablesSendAndIsSent) {
    // Declared before the world, so the configuration is in place when the world and pane are
    // built, and is restored only after they are destroyed.
    const ConfiguredPosition configured({{SystemLocationManager::AuthorizationInfoKey, 4},
                                         {SystemLocationManager::FixedLocationInfoKey,
                                          QVariantMap{{"latitude", 48.8566}, {"longitude", 2.3522}}}});
    test::ChatPaneTestWorld w;
    auto pane = w.pane<SendLocationViewController>();
    const auto delegate = std::make_shared<RecordingSendLocationDelegate>();
    pane->setDelegate(delegate);
    w.show(pane);
    // The system manager's fix arrives on its own schedule, so the test waits until Send is
    // enabled before tapping it.
    ASSERT_TRUE(test::runUntil([&] { return pane->sendLocationButton()->isEnabled(); }));
    w.settle();
    test::tap(pane->sendLocationButton());
    ASSERT_EQ(delegate->sent.size(), 1u);
    EXPECT_EQ(delegate->sent[0], (Coordinate{48.8566, 2.3522}));
}

TEST(SendLocationScreenshotTest, AtTheNarrowestWidth) {
    test::NarrowestPhone narrow;
    test::ChatPaneTestWorld w;
    // No fixture here, so the test binds its own driven manager before building the pane.
    const auto manager = std::make_shared<test::PlayedLocationManager>();
    w.world.injector.bindInstance<LocationManager>(manager);
    auto pane = w.pane<SendLocationViewController>();
    w.show(pane);
    manager->deliverAt(Coordinate{59.91, 10.75});
    w.settle();
    EXPECT_TRUE(pane->sendLocationButton()->isEnabled());
    test::saveScreenshot(&w.window, QStringLiteral("SendLocation-pane-320"));
}

}  // namespace
}  // namespace tovrin
