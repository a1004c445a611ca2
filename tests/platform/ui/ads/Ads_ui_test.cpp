/*
 * Tests for the house banner and interstitial ads, run against a loopback HTTP server whose
 * handler each test scripts. The fixture builds a HouseAdLoader over one shared URLSession, wires
 * an AdEventRecorder as delegate, and places banners in a single Window. Tests start a load, spin
 * the event loop through eventsReach until enough delegate events arrive, then check the recorded
 * events, the server's requests, the view state and accessibility. The last test checks
 * AdsLibrary's console log threshold without the fixture.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QBuffer>
#include <QPainter>
#include <QScopeGuard>
#include <QUrlQuery>

#include "fixtures/http/LoopbackHTTPServer.h"
#include "fixtures/net/FakeReachability.h"
#include "platform/foundation/Timer.h"
#include "platform/net/URLSession.h"
#include "platform/outside/AdsLibrary.h"
#include "platform/system/Application.h"
#include "platform/ui/ads/BannerAdView.h"
#include "platform/ui/ads/Interstitial.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/views/Window.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin::ui {
namespace {

// A 640 × 100 house advertisement: blue with a white bar.
QByteArray advertisementPNG() {
    // Format_RGB32 carries no alpha channel, so the saved PNG is fully opaque.
    QImage image(640, 100, QImage::Format_RGB32);
    image.fill(QColor(0x1E, 0x5A, 0xA8));
    QPainter painter(&image);
    painter.fillRect(QRect(40, 40, 560, 20), Qt::white);
    // The painter is ended before the image is saved, so its fill is finished when the image is
    // encoded.
    painter.end();
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// Scripted successful fill: the body is the picture and the headers carry the click target and the
// ad text. The text is percent-encoded, and the accessibility test expects it decoded in the
// banner's accessible name.
test::ScriptedResponse pictureAnswer() {
    test::ScriptedResponse response;
    response.headers = {{"Content-Type", "image/png"},
                        {"X-Click-URL", "https://ads.example/house"},
                        {"X-Ad-Text", "Caf%C3%A9 Hour, two for one"}};
    response.body = advertisementPNG();
    return response;
}

// Each delegate callback appends one string to events. Failures carry the error code, so tests can
// compare against the outside::AdsError constants. One shared recorder serves as delegate for both
// ad kinds.
class AdEventRecorder : public BannerAdViewDelegate, public InterstitialDelegate {
public:
    QStringList events;
    void bannerAdViewDidReceiveAd(BannerAdView&) override { events << "banner received"; }
    void bannerAdViewDidFailToReceiveAd(BannerAdView&, const Error& error) override {
        events << "banner failed " + QString::number(error.code());
    }
    void interstitialDidReceiveAd(Interstitial&) override { events << "interstitial received"; }
    void interstitialDidFailToReceiveAd(Interstitial&, const Error& error) override {
        events << "interstitial failed " + QString::number(error.code());
    }
    void interstitialDidDisappear(Interstitial&) override { events << "interstitial closed"; }
};

class HouseAdsTest : public testing::Test {
protected:
    test::LoopbackHTTPServer server;
    // The session gets a FakeReachability instead of the platform's reachability source.
    std::shared_ptr<net::URLSession> session = std::make_shared<net::URLSession>(
        net::URLSessionConfiguration{}, std::make_shared<test::FakeReachability>());
    std::shared_ptr<AdEventRecorder> recorder = std::make_shared<AdEventRecorder>();
    Window window{nullptr};

    // Each call makes a new loader over the shared session. An empty QUrl gives the no-ads-host
    // case.
    std::shared_ptr<outside::HouseAdLoader> loader(QUrl url) {
        return std::make_shared<outside::HouseAdLoader>(session, url);
    }
    // Keeps the view's own size, 320 × 50 per the first test, and moves its origin to (27.5, 200).
    // The window holds the view as a subview and shows it.
    HouseBannerAdView* banner(QUrl url) {
        auto* view = new HouseBannerAdView("unit-1", loader(url));
        view->setDelegate(recorder);
        view->setFrame(QRectF(QPointF(27.5, 200), view->frame().size()));
        window.setBackgroundColor(Qt::white);
        window.addSubview(view);
        window.show();
        return view;
    }
    // Returns what runUntil returns, so an ASSERT on it stops the test when the expected number of
    // events never arrives.
    bool eventsReach(qsizetype count) {
        return test::runUntil([&] { return recorder->events.size() >= count; });
    }
};

TEST_F(HouseAdsTest, TheBannerShowsTheHouseAdvertisementWithItsKeywordsAndRefreshesWhileAllowed) {
    server.setHandler([](const test::RecordedRequest&) { return pictureAnswer(); });
    HouseBannerAdView* view = banner(server.url("/ads"));
    EXPECT_EQ(view->objectName(), "BannerAd");
    EXPECT_EQ(view->frame().size(), QSizeF(320, 50));
    // The keywords are sent verbatim and come back in the query unchanged once fully decoded.
    view->setKeywords("m_gender:m,m_age:31");
    view->loadAd();
    ASSERT_TRUE(eventsReach(1));
    EXPECT_EQ(recorder->events, QStringList{"banner received"});
    EXPECT_TRUE(view->showsAdvertisement());
    const QUrlQuery query(server.requests()[0].query);
    // The loader appends the ad kind to the configured base path, so "/ads" becomes "/ads/banner".
    EXPECT_EQ(server.requests()[0].path, "/ads/banner");
    EXPECT_EQ(query.queryItemValue("unit", QUrl::FullyDecoded), "unit-1");
    EXPECT_EQ(query.queryItemValue("keywords", QUrl::FullyDecoded), "m_gender:m,m_age:31");
    test::saveScreenshot(&window, "ads-banner-house");

    // A successful load leaves a refresh timer. fire() triggers the next request at once instead
    // of waiting refreshInterval, which gives the second event and the second request.
    ASSERT_TRUE(view->refreshTimer());
    EXPECT_EQ(view->refreshTimer()->timeInterval(), HouseBannerAdView::refreshInterval);
    view->refreshTimer()->fire();
    ASSERT_TRUE(eventsReach(2));
    EXPECT_EQ(server.requests().size(), 2);

    // Turning automatic refresh off removes the timer, and turning it back on recreates it.
    view->setAutomaticRefreshEnabled(false);
    EXPECT_FALSE(view->refreshTimer());
    view->setAutomaticRefreshEnabled(true);
    EXPECT_TRUE(view->refreshTimer());
}

// A screen reader hears what the banner shows, and reaches where a tap leads as a link.
TEST_F(HouseAdsTest, TheBannerIsHeardAsWhatItShowsAndActivatedWhereATapLeads) {
    std::vector<QUrl> opened;
    // The opener records each URL and reports success. The scope guard restores an empty opener
    // even when an ASSERT returns early.
    Application::shared()->setURLOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    const auto forget = qScopeGuard([] { Application::shared()->setURLOpener({}); });
    // A 204 with no body is a no-fill. The banner still produces one event, and its accessible
    // name is its built-in text. With no link, it is a Graphic and activation returns false.
    server.setHandler([](const test::RecordedRequest&) { return test::ScriptedResponse::empty(204); });
    HouseBannerAdView* view = banner(server.url("/ads"));
    view->loadAd();
    ASSERT_TRUE(eventsReach(1));
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(view);
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->text(QAccessible::Name), "Advertisement: Tovrin, Meet people near you");
    EXPECT_EQ(heard->role(), QAccessible::Graphic);
    EXPECT_FALSE(view->accessibilityActivate());

    // The same view loads again, now filled, so it becomes a Link whose activation opens the click
    // URL.
    server.setHandler([](const test::RecordedRequest&) { return pictureAnswer(); });
    view->loadAd();
    ASSERT_TRUE(eventsReach(2));
    heard = QAccessible::queryAccessibleInterface(view);
    EXPECT_EQ(heard->text(QAccessible::Name), QString::fromUtf8("Advertisement: Café Hour, two for one"));
    EXPECT_EQ(heard->role(), QAccessible::Link);
    EXPECT_TRUE(view->accessibilityActivate());
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl("https://ads.example/house")});
}

TEST_F(HouseAdsTest, WithoutAnAdvertisementTheBannerShowsItsDrawnPanel) {
    // An empty URL fails with AdsErrorNoAdsHost. The server URL answered with 204 fails with
    // AdsErrorNoFill.
    const struct {
        const char* name;
        QUrl url;
        int code;
    } cases[] = {
        {"no ads host", QUrl(), outside::AdsErrorNoAdsHost},
        {"no fill", server.url("/ads"), outside::AdsErrorNoFill},
    };
    server.setHandler([](const test::RecordedRequest&) { return test::ScriptedResponse::empty(204); });
    for (const auto& row : cases) {
        // The events are cleared per case, so eventsReach(1) waits for this case's own event.
        recorder->events.clear();
        HouseBannerAdView* view = banner(row.url);
        view->loadAd();
        ASSERT_TRUE(eventsReach(1)) << row.name;
        EXPECT_EQ(recorder->events, QStringList{"banner failed " + QString::number(row.code)}) << row.name;
        EXPECT_FALSE(view->showsAdvertisement()) << row.name;
        // The panel is golden, not the empty background.
        const QImage shot = view->grab().toImage();
        EXPECT_GT(shot.pixelColor(shot.width() / 2, 2).red(), 200) << row.name;
        test::saveScreenshot(&window, "ads-banner-panel");
        // The view is deleted at the end of each case, so every case starts with a new banner.
        delete view;
    }
}

TEST_F(HouseAdsTest, TheInterstitialShowsOnceAfterLoadingAndTellsWhenClosed) {
    server.setHandler([](const test::RecordedRequest&) { return pictureAnswer(); });
    auto interstitial = std::make_shared<HouseInterstitial>("unit-2", loader(server.url("/ads")));
    interstitial->setDelegate(recorder);
    auto root = std::make_shared<ViewController>();
    window.setRootViewController(root);
    window.show();
    // Presenting before anything has loaded does nothing: no controller is presented.
    interstitial->presentFromRootViewController(*root);
    EXPECT_FALSE(root->presentedViewController());

    interstitial->loadAd();
    ASSERT_TRUE(eventsReach(1));
    EXPECT_EQ(server.requests()[0].path, "/ads/interstitial");
    ASSERT_TRUE(interstitial->isReady());
    EXPECT_TRUE(interstitial->holdsAdvertisement());
    // Presenting uses up readiness: isReady turns false, so the ad shows only once per load.
    interstitial->presentFromRootViewController(*root);
    ASSERT_TRUE(root->presentedViewController());
    EXPECT_FALSE(interstitial->isReady());
    // A weak_ptr lets the test watch the presented screen get destroyed after closing without
    // keeping it alive.
    const std::weak_ptr<ViewController> shown = interstitial->presentedScreen();
    test::drainAnimations();
    // The clock stays readable over the advertisement's black.
    EXPECT_EQ(window.statusBarStyle(), StatusBarStyle::LightContent);
    test::saveScreenshot(&window, "ads-interstitial");
    // The close control is found by its object name. Animations are drained so the dismissal
    // finishes before the closed event is awaited.
    test::tap(test::findView(&window, "InterstitialClose"));
    test::drainAnimations();
    ASSERT_TRUE(eventsReach(2));
    EXPECT_EQ(recorder->events, (QStringList{"interstitial received", "interstitial closed"}));
    // Closed, the advertisement's picture is decoded nowhere any more.
    EXPECT_TRUE(test::runUntil([&] { return shown.expired(); }));
    EXPECT_FALSE(interstitial->holdsAdvertisement());
}

TEST_F(HouseAdsTest, TheInterstitialFailsToLoadWhenNoAdsHostAnswers) {
    QUrl closed = server.url("/ads");
    // drop() gives the request no answer. The empty URL makes no request at all and fails with
    // AdsErrorNoAdsHost, while the server URL fails with AdsErrorNetwork.
    server.setHandler([](const test::RecordedRequest&) { return test::ScriptedResponse::drop(); });
    for (const QUrl& url : {QUrl(), closed}) {
        recorder->events.clear();
        auto interstitial = std::make_shared<HouseInterstitial>("unit-2", loader(url));
        interstitial->setDelegate(recorder);
        interstitial->loadAd();
        // The URL is used as the failure message to tell the two cases apart.
        ASSERT_TRUE(eventsReach(1)) << url.toString().toStdString();
        EXPECT_FALSE(interstitial->isReady());
        EXPECT_EQ(recorder->events.front(),
                  "interstitial failed " +
                      QString::number(url.isEmpty() ? outside::AdsErrorNoAdsHost : outside::AdsErrorNetwork));
    }
}

// Level 70 writes none of the listed levels. At 40, level 60 is written and 30 is not. The
// previous level is read first and restored at the end, because the setting is static and would
// otherwise carry into other tests.
TEST(AdsLibrary, LogLevelSeventySilencesEveryLevel) {
    const int before = outside::AdsLibrary::consoleLogLevel();
    outside::AdsLibrary::setConsoleLogLevel(70);
    for (int level : {0, 10, 20, 30, 40, 60})
        EXPECT_FALSE(outside::AdsLibrary::writesAtLevel(level)) << level;
    outside::AdsLibrary::setConsoleLogLevel(40);
    EXPECT_FALSE(outside::AdsLibrary::writesAtLevel(30));
    EXPECT_TRUE(outside::AdsLibrary::writesAtLevel(60));
    outside::AdsLibrary::setConsoleLogLevel(before);
}

}  // namespace
}  // namespace tovrin::ui
