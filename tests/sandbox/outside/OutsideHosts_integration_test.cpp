/*
 * Integration tests that drive the client's own networking, imaging, geocoding and map code
 * against the sandbox's outside hosts: one serves the event collector, house ads and store page,
 * the other serves map tiles and a gazetteer search. Each test builds the client-side object with
 * the fixture's raw session and a sandbox URL, waits up to sandboxPatience for its promise or
 * callback, and checks what arrived. Some tests first change sandbox state through the admin
 * interface and then read it back, so they depend on those admin calls finishing before the next
 * request.
 */
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include "API/BootstrapService.h"
#include "Rules/RulesJSONMapper.h"
#include "platform/imaging/ImageDecoding.h"
#include "platform/imaging/ImageDrawing.h"
#include "platform/outside/AdsLibrary.h"
#include "platform/outside/EventCollector.h"
#include "platform/system/ForwardGeocoder.h"
#include "platform/system/WebMercator.h"
#include "platform/ui/maps/MapView.h"
#include "platform/ui/views/Window.h"
#include "sandbox/SandboxTestSupport.h"
#include "sandbox/outside/OutsideHosts.h"
#include "support/UITestSupport.h"

namespace tovrin {
namespace {

using test::SandboxTest;

class OutsideHostsTest : public SandboxTest {
protected:
    // Asks the sandbox web host for the bootstrap through the client's own service and waits for
    // it to settle. Only the "configuration" object is returned, and each call fetches it again,
    // so it reflects the latest admin change.
    QJsonObject bootstrapConfiguration() {
        const QJsonObject answer = answerOf(settled(service->JSONWithURLRequest(service->GETRequestWithURL(
            BootstrapService::bootstrapURLWithHostURL(sandbox->webURL()), std::nullopt))));
        return answer.value("configuration").toObject();
    }
    // If the promise is still pending or was rejected, the expectation fails and a
    // default-constructed response is returned instead of dereferencing an empty value.
    net::DataTaskResponse get(const QUrl& url) {
        Promise<net::DataTaskResponse> response = rawSession->dataTaskPromise(net::URLRequest(url));
        EXPECT_TRUE(test::waitFor(response, test::sandboxPatience));
        return response.isFulfilled() ? *response.value() : net::DataTaskResponse{};
    }
};

// The bootstrap's ads flag starts off and follows each admin POST. A non-boolean "enabled" value
// is refused with 400.
TEST_F(OutsideHostsTest, TheAdminSwitchesTheBootstrapsAdsFlag) {
    const RulesJSONMapper mapper;
    EXPECT_FALSE(mapper.configurationRulesWithJSONDictionary(bootstrapConfiguration())->app().adsEnabled());
    EXPECT_EQ(admin("POST", "/admin/ads", {{"enabled", true}}).first, 200);
    EXPECT_TRUE(mapper.configurationRulesWithJSONDictionary(bootstrapConfiguration())->app().adsEnabled());
    EXPECT_EQ(admin("POST", "/admin/ads", {{"enabled", false}}).first, 200);
    EXPECT_FALSE(mapper.configurationRulesWithJSONDictionary(bootstrapConfiguration())->app().adsEnabled());
    EXPECT_EQ(admin("POST", "/admin/ads", {{"enabled", "yes"}}).first, 400);
}

TEST_F(OutsideHostsTest, TheCollectorKeepsEachBatchForTheAdmin) {
    auto collector = std::make_shared<outside::HTTPEventCollector>(
        rawSession, sandbox->outsideURL().toString() + "/collect", "Desktop");
    // One session is sent: a start, one event and an end. The admin later sees one batch of two
    // records, and the second record holds the added event and its table.
    collector->initializeWithWriteKey("8095/key");
    collector->setDefaultDatabase("t3_client_data_test");
    collector->startSession("app_opened");
    collector->addEvent({{"launch_type", "launch"}}, "app_opened");
    collector->endSession("app_opened");
    std::optional<bool> uploaded;
    // Each callback stores its outcome in the optional, and runUntil polls until one of them has
    // run.
    collector->uploadPendingEvents([&] { uploaded = true; }, [&](const Error&) { uploaded = false; });
    ASSERT_TRUE(test::runUntil([&] { return uploaded.has_value(); }, test::sandboxPatience));
    EXPECT_TRUE(*uploaded);

    // admin answers with a pair of HTTP status and JSON answer.
    const auto [status, answer] = admin("GET", "/admin/collector/batches");
    EXPECT_EQ(status, 200);
    const QJsonArray batches = answer["batches"].toArray();
    ASSERT_EQ(batches.size(), 1);
    const QJsonArray records = batches[0]["records"].toArray();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[1]["table"], "app_opened");
    EXPECT_EQ(records[1]["event"]["launch_type"], "launch");

    // An empty JSON array posted straight to the collector is refused with 400.
    net::URLRequest notABatch(QUrl(sandbox->outsideURL().toString() + "/collect"));
    notABatch.setHTTPMethod("POST");
    notABatch.setHTTPBody(QByteArray("[]"));
    EXPECT_EQ(raw(notABatch).first, 400);
}

TEST_F(OutsideHostsTest, TheAdsHostServesHouseAdvertisementsAndTheStorePage) {
    outside::HouseAdLoader loader(rawSession, sandbox->outsideURL().toString() + "/ads");
    const Promise<outside::HouseAd> banner = loader.loadBanner("unit", "m_gender:m");
    ASSERT_TRUE(test::waitFor(banner, test::sandboxPatience));
    ASSERT_TRUE(banner.isFulfilled());
    // The banner's image is expected to decode at 320 by 50.
    EXPECT_EQ(imaging::imageSize(banner.value()->image), QSizeF(320, 50));
    const Promise<outside::HouseAd> interstitial = loader.loadInterstitial("unit");
    ASSERT_TRUE(test::waitFor(interstitial, test::sandboxPatience));
    EXPECT_TRUE(interstitial.isFulfilled());

    const net::DataTaskResponse store = get(QUrl(sandbox->outsideURL().toString() + "/store"));
    EXPECT_EQ(store.response.statusCode(), 200);
    EXPECT_TRUE(store.data.contains("<h1>Tovrin</h1>"));
}

TEST_F(OutsideHostsTest, TheMapHostDrawsTilesAndSearchesTheGazetteer) {
    const Coordinate centre = options().defaultPosition;
    // This is the zoom-14 tile that contains the default position, and the tile served for it must
    // decode to 256 by 256.
    const QPoint tile = WebMercator::tile(centre, 14);
    const net::DataTaskResponse drawn = get(QUrl(
        sandbox->mapURL().toString() + QStringLiteral("/tiles/14/%1/%2.png").arg(tile.x()).arg(tile.y())));
    EXPECT_EQ(drawn.response.statusCode(), 200);
    EXPECT_EQ(imaging::imageWithData(drawn.data).size(), QSize(256, 256));
    // Each path is refused with 404. At zoom 2 there are 2^2 = 4 tiles per axis, so x = 4 is out
    // of range, ".jpg" is not served, and "a" is not a zoom level.
    for (const char* path : {"/tiles/2/4/0.png", "/tiles/14/1/1.jpg", "/tiles/a/1/1.png"})
        EXPECT_EQ(get(QUrl(sandbox->mapURL().toString() + path)).response.statusCode(), 404) << path;

    ForwardGeocoder geocoder(rawSession, sandbox->mapURL());
    // The mixed-case query matches exactly one place, the gazetteer's second entry for the same
    // centre. The place is checked by name and by latitude to within 1e-6.
    const auto places = geocoder.geocodeAddressString("north PARK");
    ASSERT_TRUE(test::waitFor(places, test::sandboxPatience));
    ASSERT_TRUE(places.isFulfilled());
    ASSERT_EQ(places.value()->size(), 1u);
    const auto expected = sandbox::OutsideHosts::gazetteer(centre)[1];
    EXPECT_EQ(places.value()->front().name, expected.name);
    EXPECT_NEAR(places.value()->front().coordinate.latitude, expected.coordinate.latitude, 1e-6);
    // A query that matches nothing rejects with GeocoderErrorNoResult rather than fulfilling with
    // an empty list.
    const auto nothing = geocoder.geocodeAddressString("Atlantis");
    ASSERT_TRUE(test::waitFor(nothing, test::sandboxPatience));
    EXPECT_EQ(nothing.error()->code(), GeocoderErrorNoResult);
}

TEST_F(OutsideHostsTest, ThePinnedMapOverTheSandboxsTiles) {
    ui::Window window(nullptr);
    auto* map = new ui::MapView(rawSession, sandbox->mapURL().toString() + "/tiles/{z}/{x}/{y}.png");
    // The frame starts 20 points down, leaving a 320 by 548 map.
    map->setFrame(QRectF(0, 20, 320, 548));
    window.addSubview(map);
    window.show();
    map->setCenterCoordinate(options().defaultPosition);
    map->setZoomLevel(13);
    // The pin sits on the gazetteer's sixth place around the default position.
    map->addAnnotation(std::make_shared<ui::PointAnnotation>(
        sandbox::OutsideHosts::gazetteer(options().defaultPosition)[5].coordinate));
    // The screenshot waits until at least six tiles have loaded and none are pending, so it never
    // shows a half-drawn map.
    ASSERT_TRUE(test::runUntil([&] { return map->loadedTileCount() >= 6 && map->pendingTileCount() == 0; },
                               test::sandboxPatience));
    test::saveScreenshot(&window, "map-sandbox-pin");
}

TEST_F(OutsideHostsTest, TheClientConfigurationNamesEveryOutsideAddress) {
    const QString path = QDir::temp().filePath("tovrin-outside-configuration.json");
    ASSERT_TRUE(sandbox->writeClientConfiguration(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject configuration = QJsonDocument::fromJson(file.readAll()).object();
    // The file is removed as soon as it has been read. The checks below use the parsed object.
    file.remove();
    const QString outsideHost = sandbox->outsideURL().toString();
    const QString mapHost = sandbox->mapURL().toString();
    // Collector, ads and store addresses hang off the outside host. The tile template and geocoder
    // address use the map host.
    EXPECT_EQ(configuration["TovrinCollectorURL"], outsideHost + "/collect");
    EXPECT_EQ(configuration["TovrinAdsURL"], outsideHost + "/ads");
    EXPECT_EQ(configuration["TovrinAppStoreURL"], outsideHost + "/store");
    EXPECT_EQ(configuration["TovrinMapTileURLTemplate"], mapHost + "/tiles/{z}/{x}/{y}.png");
    EXPECT_EQ(configuration["TovrinGeocoderURL"], mapHost);
}

}  // namespace
}  // namespace tovrin
