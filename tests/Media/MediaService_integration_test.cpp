/*
 * Integration tests for MediaService, run against a scripted loopback server. The fixture puts the
 * notification center and a counting image session backed by a disk URL cache into the injector.
 * It routes the bootstrap call so that it names the test server as the media host, records HTTP
 * activity begin and end notifications into events, and pins the shared main screen to 375×667 at
 * scale 2. Each test signs in, scripts routes for photo paths and calls a MediaService getter that
 * returns a Promise<QImage>. It then settles the promise and checks the image size, the requests
 * recorded, cache costs or error codes. The destructor waits for the image session to go idle and
 * restores the screen, so one test's transfers and screen changes do not reach the next.
 */
#include "Media/MediaService.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageWriter>
#include <QTcpServer>
#include <atomic>
#include <functional>

#include "API/TovrinService.h"
#include "API/TovrinServiceError.h"
#include "Authentication/SessionTestWorld.h"
#include "InjectorKeys.h"
#include "Media/DeferredImageLoader.h"
#include "platform/system/Screen.h"

namespace tovrin {
namespace {

using test::LoopbackHTTPServer;
using test::ScriptedResponse;
using test::SessionTestWorld;

// Encodes a solid width×height RGB32 image as PNG bytes in memory, so every scripted photo decodes
// to a size the tests can assert.
QByteArray pngData(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return data;
}

// Builds a 200 answer typed image/png. The default 20×10 size is the one the address test expects
// back.
ScriptedResponse photo(int width = 20, int height = 10) {
    ScriptedResponse response = ScriptedResponse::empty(200);
    response.headers = {{"Content-Type", "image/png"}};
    response.body = pngData(width, height);
    return response;
}

// Builds an HTML answer with any status and body. It is used for bodies that must not count as a
// photo, including a truncated PNG.
ScriptedResponse page(int status, const QByteArray& body) {
    ScriptedResponse response = ScriptedResponse::empty(status);
    response.headers = {{"Content-Type", "text/html"}};
    response.body = body;
    return response;
}

class MediaServiceTest : public testing::Test {
protected:
    MediaServiceTest() {
        // The image-loading key gets the counting session, so photo transfers go through this
        // fixture's URL cache and tasksInFlight can be waited on.
        world.injector.bindInstance(world.notificationCenter);
        world.injector.bindInstance<net::URLSession>(InjectorKeyImageLoadingURLSession, imageSession);
        // Naming the test server as the media host means photo paths routed on world are served by
        // the same server that answers bootstrap.
        world.route("GET /v3/bootstrap",
                    ScriptedResponse::json(200, world.bootstrapAnswerWithMediaHost(world.server.url())));
        // Observers append in the order the notifications arrive. The tokens are kept in activity
        // so the observers live as long as the fixture.
        activity.push_back(world.notificationCenter->addObserver(
            HTTPActivityDidBeginNotification, nullptr,
            [this](const Notification&) { events.push_back("begin"); }));
        activity.push_back(
            world.notificationCenter->addObserver(HTTPActivityDidEndNotification, nullptr,
                                                  [this](const Notification&) { events.push_back("end"); }));
        // 375 points at scale 2 gives a native width of 750, below 1080, so thumbnails default to
        // the 187x187 path that several tests route.
        screen->setBounds(QRectF(0, 0, 375, 667));
        screen->setScale(2);
    }

    // A cancelled or overlapping transfer may still be running when a test ends. Waiting here
    // keeps it inside this fixture. The screen is restored from the copy because Screen::main() is
    // shared.
    ~MediaServiceTest() override {
        EXPECT_TRUE(test::runUntil([&] { return imageSession->tasksInFlight() == 0; }));
        screen->setBounds(originalScreen.bounds());
        screen->setScale(originalScreen.scale());
    }

    // With ReturnCacheDataElseLoad, a stored answer is used without a transfer. The cache-hit test
    // relies on this to see no new request and no activity notifications.
    net::URLSessionConfiguration imageSessionConfiguration() const {
        net::URLSessionConfiguration configuration;
        configuration.requestCachePolicy = net::URLRequestCachePolicy::ReturnCacheDataElseLoad;
        configuration.URLCache = cache;
        return configuration;
    }

    std::shared_ptr<MediaService> signedInMediaService() {
        world.launchSignedIn();
        // The launch's own web activity (the option lists) is not the photos'.
        events.clear();
        // Every getter below is called on this injected instance, after the launch has fetched
        // bootstrap.
        return world.injector.get<MediaService>();
    }

    // The settled promise.
    static Promise<QImage> settled(const Promise<QImage>& promise) {
        // A timeout only records a failure. The same promise is still returned so callers can go
        // on to check isFulfilled or value.
        EXPECT_TRUE(test::waitFor(promise));
        return promise;
    }
    // Returns nullopt for a fulfilled promise. Otherwise it checks that the error is in the Tovrin
    // service domain and returns the code.
    static std::optional<qint64> errorCode(const Promise<QImage>& promise) {
        const auto error = settled(promise).error();
        if (!error) return std::nullopt;
        EXPECT_EQ(error->domain(), TovrinServiceErrorDomain);
        return error->code();
    }

    // Counts recorded requests matching "GET " plus the path, so a count of 1 means exactly one
    // transfer reached the server.
    qsizetype requestsTo(const QString& path) const { return world.requestsTo("GET " + path).size(); }
    std::optional<net::CachedURLResponse> cachedAnswer(const QString& path) const {
        // Looks the answer up with a plain GET request for the server URL, the same key the
        // session stores under.
        return cache->cachedResponseForRequest(net::URLRequest(world.server.url(path)));
    }

    SessionTestWorld world;
    // Members initialise in declaration order. The cache needs world.home, so it follows world,
    // and imageSession reads cache through imageSessionConfiguration(), so cache must come first.
    std::shared_ptr<net::URLCache> cache = std::make_shared<net::URLCache>(
        world.home.path() + "/Library/Caches/ImageLoadingSession", 10 * 1024 * 1024);
    std::shared_ptr<test::CountingURLSession> imageSession =
        std::make_shared<test::CountingURLSession>(imageSessionConfiguration(), world.reachability);
    std::shared_ptr<Screen> screen = Screen::main();
    // Copied before the constructor body changes bounds and scale, so it holds the screen as it
    // was before this test.
    const Screen originalScreen = *screen;
    std::vector<QString> events;
    std::vector<NotificationToken> activity;
};

// Each case sets scale 1, so the native width equals the bounds width. 1080 picks the 320x320
// thumbnail and 1079 picks 187x187. Afterwards the bootstrap media host is expected to be saved
// under cachedMediaHostURL.
TEST_F(MediaServiceTest, ThePhotoAddressIsTheMediaHostThenTheRenditionPathThenTheHash) {
    struct Case {
        double nativeWidth;
        // A pointer to member lets one loop drive the thumbnail, profile and chat getters with the
        // same checks.
        Promise<QImage> (MediaService::*operation)(const std::optional<QString>&);
        QString hash;
        QString path;
    };
    auto media = signedInMediaService();
    for (const auto& [nativeWidth, operation, hash, path] : std::vector<Case>{
             {1080, &MediaService::thumbnailImageForMediaHash, "h1", "/images/thumb/320x320/h1"},
             {1079, &MediaService::thumbnailImageForMediaHash, "h2", "/images/thumb/187x187/h2"},
             {750, &MediaService::profileImageForMediaHash, "h3", "/images/profile/1024x1024/h3"},
             {750, &MediaService::chatImageForMediaHash, "h4", "/tovrin/chat/h4"}}) {
        SCOPED_TRACE(path.toStdString());
        screen->setBounds(QRectF(0, 0, nativeWidth, 600));
        screen->setScale(1);
        // Each case routes only its own expected path, so a wrong address fails the promise
        // instead of being served.
        world.route("GET " + path, photo(20, 10));

        const auto image = settled(((*media).*operation)(hash));

        ASSERT_TRUE(image.isFulfilled());
        EXPECT_EQ(image.value()->size(), QSize(20, 10));
        EXPECT_EQ(requestsTo(path), 1);
    }
    EXPECT_EQ(world.injector.get<UserDefaults>()->URLForKey("cachedMediaHostURL"), world.server.url());
}

// Native width is points × scale: 360×3=1080 and 414×3=1242 give 320x320, while 375×2=750 and
// 1079×1 give 187x187, so the threshold sits at 1080.
TEST_F(MediaServiceTest, ThumbnailsAre320PixelsFromANativeWidthOf1080) {
    auto media = signedInMediaService();
    for (const auto& [points, scale, path] :
         std::vector<std::tuple<double, double, QString>>{{360, 3, "images/thumb/320x320"},
                                                          {1080, 1, "images/thumb/320x320"},
                                                          {1079, 1, "images/thumb/187x187"},
                                                          {375, 2, "images/thumb/187x187"},
                                                          {414, 3, "images/thumb/320x320"}}) {
        screen->setBounds(QRectF(0, 0, points, 700));
        screen->setScale(scale);
        EXPECT_EQ(media->preferredThumbnailPathString(), path) << points << " × " << scale;
    }
}

// The hash becomes exactly one percent-encoded segment under the host's base path. '/', '?' and
// '#' are escaped, '%' becomes %25 so "%2e" cannot turn into a dot, and ü is sent as UTF-8 %C3%BC.
// The hashes "..", "." and "" give no address.
TEST_F(MediaServiceTest, TheHashIsOneSegmentOfThePath) {
    struct Case {
        QString hash;
        QString url;  // empty: no address
    };
    const QUrl host("https://media.example:8443/base");
    for (const auto& [hash, url] :
         std::vector<Case>{{"a/b?c#d", "https://media.example:8443/base/tovrin/chat/a%2Fb%3Fc%23d"},
                           {"a/b", "https://media.example:8443/base/tovrin/chat/a%2Fb"},
                           {"%2e", "https://media.example:8443/base/tovrin/chat/%252e"},
                           {QString::fromUtf8("ü"), "https://media.example:8443/base/tovrin/chat/%C3%BC"},
                           {"..", ""},
                           {".", ""},
                           {"", ""}}) {
        SCOPED_TRACE(hash.toStdString());
        // A QUrl that is empty prints as an empty string, which is what the empty url cases
        // compare against.
        EXPECT_EQ(MediaService::imageURL(host, "tovrin/chat", hash).toString(QUrl::FullyEncoded), url);
    }
    // A host ending in '/' must not produce a double slash before the rendition path.
    EXPECT_EQ(MediaService::imageURL(QUrl("https://media.example/"), "images/profile/1024x1024", "f00d"),
              QUrl("https://media.example/images/profile/1024x1024/f00d"));
    // With no host there is no address, whatever the hash.
    EXPECT_TRUE(MediaService::imageURL(QUrl(), "tovrin/chat", "f00d").isEmpty());
}

// The hash reaches the media host as the one segment after the rendition path, never as a path of
// its own.
TEST_F(MediaServiceTest, EachHashIsFetchedUnderItsRenditionPathOnly) {
    auto media = signedInMediaService();
    for (const char* path : {"/tovrin/chat/a%2Fb", "/tovrin/chat/%252e", "/tovrin/chat/%C3%BC"}) {
        // Only the encoded paths are routed, so decoding a hash into extra segments would leave
        // its request unanswered.
        world.route(QStringLiteral("GET ") + path, photo(3, 3));
    }
    for (const QString& hash : {QString("a/b"), QString("%2e"), QString::fromUtf8("ü")}) {
        SCOPED_TRACE(hash.toStdString());
        EXPECT_TRUE(settled(media->chatImageForMediaHash(hash)).isFulfilled());
    }
    QStringList paths;
    // Filtering out /v3/ calls leaves only photo transfers. The exact list shows one request per
    // hash, in call order.
    for (const auto& request : world.requests()) {
        if (!request.path.startsWith("/v3/")) paths.append(request.path);
    }
    EXPECT_EQ(paths, QStringList({"/tovrin/chat/a%2Fb", "/tovrin/chat/%252e", "/tovrin/chat/%C3%BC"}));
}

// A photo whose row was reused before it came is given up by the row, yet finishes into its cache:
// the next request for it is answered at once, without another transfer.
TEST_F(MediaServiceTest, APhotoGivenUpBeforeItCameStillEntersItsCache) {
    auto media = signedInMediaService();
    world.route("GET /images/thumb/187x187/t", photo(30, 30));
    world.route("GET /tovrin/chat/c", photo(2048, 1536));
    struct Case {
        const char* name;
        std::function<Promise<QImage>()> request;
        std::shared_ptr<MediaService::ImageCache> cache;
        QString path;
        QSize size;
    };
    // 2048×1536 decoded at a row width of 450 keeps its aspect: 1536×450/2048 = 337.5, which
    // becomes 337.
    const Case cases[] = {
        {"a grid thumbnail", [&] { return media->thumbnailImageForMediaHash("t"); }, media->thumbnailCache(),
         "/images/thumb/187x187/t", QSize(30, 30)},
        {"a chat row's photo, decoded at the row's width",
         [&] { return media->chatRowImageForMediaHash("c", 450); }, media->chatRowImageCache(),
         "/tovrin/chat/c", QSize(450, 337)},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // The promise is cancelled at once, yet the transfer still runs to the end and fills the
        // in-memory cache.
        each.request().cancel();
        ASSERT_TRUE(test::runUntil([&] { return each.cache->totalCost() > 0; }));
        // The repeat is fulfilled without waiting, and the request count stays at 1, so it came
        // from the cache.
        const auto again = each.request();
        ASSERT_TRUE(again.isFulfilled());
        EXPECT_EQ(again.value()->size(), each.size);
        EXPECT_EQ(requestsTo(each.path), 1);
    }
}

// The photo viewer's chat photos come whole, and stay decoded only while their cache has room.
TEST_F(MediaServiceTest, WholeChatPhotosAreKeptInACacheOfBoundedCost) {
    auto media = signedInMediaService();
    for (const char* hash : {"c1", "c2", "c3"})
        world.route(QStringLiteral("GET /tovrin/chat/") + hash, photo(2048, 1536));
    for (const char* hash : {"c1", "c2", "c3"}) {
        EXPECT_EQ(settled(media->chatImageForMediaHash(QString::fromLatin1(hash))).value()->size(),
                  QSize(2048, 1536));
        // Each whole 2048×1536 photo is added, yet the chat cache's total cost never passes
        // ChatImageCacheTotalCostLimit.
        EXPECT_LE(media->chatImageCache()->totalCost(), MediaService::ChatImageCacheTotalCostLimit);
    }
    // The most recent photo is still held, so it is answered at once without a second transfer.
    EXPECT_TRUE(media->chatImageForMediaHash("c3").isFulfilled());
    EXPECT_EQ(requestsTo("/tovrin/chat/c3"), 1);
}

TEST_F(MediaServiceTest, TheKeptMediaHostServesWhileTheBootstrapCallFails) {
    // Bootstrap fails with 500, so the photo address can only come from the saved host.
    world.route("GET /v3/bootstrap", ScriptedResponse::json(500, "{}"));
    world.route("GET /images/profile/1024x1024/kept", photo());
    auto media = signedInMediaService();
    // The saved host is written after sign-in, and the fetch below still uses it, so the host is
    // read when each photo is asked for.
    world.injector.get<UserDefaults>()->setURL(world.server.url(), "cachedMediaHostURL");

    EXPECT_TRUE(settled(media->profileImageForMediaHash("kept")).isFulfilled());
    EXPECT_EQ(requestsTo("/images/profile/1024x1024/kept"), 1);

    world.injector.get<UserDefaults>()->removeObjectForKey("cachedMediaHostURL");
    // With neither bootstrap nor a saved host there is no address, and the call fails with the
    // server error code.
    EXPECT_EQ(errorCode(media->profileImageForMediaHash("kept")), TovrinServiceErrorServerError);
}

TEST_F(MediaServiceTest, EachCallTakesTheMediaHostOfTheMemberSignedInThen) {
    LoopbackHTTPServer otherMediaHost;
    otherMediaHost.setHandler([](const test::RecordedRequest&) { return photo(7, 7); });
    // The two scripted bootstrap answers are handed out in order, the first naming world's server
    // and the second naming otherHostMediaHost.
    world.route(
        "GET /v3/bootstrap",
        std::vector{ScriptedResponse::json(200, world.bootstrapAnswerWithMediaHost(world.server.url())),
                    ScriptedResponse::json(200, world.bootstrapAnswerWithMediaHost(otherMediaHost.url()))});
    world.route("GET /images/profile/1024x1024/c1", photo(5, 5));
    auto session = world.launch();
    // The service is taken before any session starts, so it must follow later sign-ins rather than
    // fix a host when it is created.
    auto media = world.injector.get<MediaService>();  // made while signed out
    world.injector.get<AuthStorage>()->storeLoginCredentials(LoginCredentials("ann@example.com", "secret"));
    session->startSessionWithProfileID("7", SessionCredentials("token-7", "xmpp-7"));

    EXPECT_EQ(settled(media->profileImageForMediaHash("c1")).value()->size(), QSize(5, 5));
    session->startSessionWithProfileID("8", SessionCredentials("token-8", "xmpp-8"));
    // After the second sign-in the same service instance fetches from the other host, and gets
    // that host's 7×7 photo.
    EXPECT_EQ(settled(media->profileImageForMediaHash("c1")).value()->size(), QSize(7, 7));

    ASSERT_EQ(otherMediaHost.requests().size(), 1);
    EXPECT_EQ(otherMediaHost.requests().first().path, "/images/profile/1024x1024/c1");
    EXPECT_EQ(world.injector.get<UserDefaults>()->URLForKey("cachedMediaHostURL"), otherMediaHost.url());
}

TEST_F(MediaServiceTest, ACachedAnswerIsDecodedWithoutTheNetworkOrActivityNotifications) {
    world.route("GET /images/profile/1024x1024/p", photo(30, 40));
    auto media = signedInMediaService();
    auto first = media->profileImageForMediaHash("p");
    // The fulfilment callback is registered to show its order against the activity notifications.
    first.then([this](const QImage&) { events.push_back("fulfilled"); });
    settled(first);
    // Notifications and promise callbacks are delivered through the main queue, so it is drained
    // before events are compared.
    test::drainMainQueue();
    // The transfer's begin and end are both posted before the promise's callback runs.
    EXPECT_EQ(events, (std::vector<QString>{"begin", "end", "fulfilled"}));
    events.clear();

    const auto again = settled(media->profileImageForMediaHash("p"));

    EXPECT_EQ(again.value()->size(), QSize(30, 40));
    EXPECT_EQ(requestsTo("/images/profile/1024x1024/p"), 1);
    test::drainMainQueue();
    // A cache hit makes no transfer, so no activity notifications are posted.
    EXPECT_TRUE(events.empty());
}

TEST_F(MediaServiceTest, AnEmptyCachedAnswerCountsAsNotCached) {
    world.route("GET /tovrin/chat/e", photo());
    const net::URLRequest request(world.server.url("/tovrin/chat/e"));
    // A 200 answer with an empty body is stored, and the check below confirms the cache really
    // holds it.
    cache->storeCachedResponse({net::HTTPURLResponse(request.URL(), 200, {}), QByteArray()}, request);
    ASSERT_TRUE(cachedAnswer("/tovrin/chat/e").has_value());
    auto media = signedInMediaService();

    EXPECT_TRUE(settled(media->chatImageForMediaHash("e")).isFulfilled());
    // The empty stored answer is passed over: the photo is fetched once over the network, with a
    // normal begin and end pair.
    EXPECT_EQ(requestsTo("/tovrin/chat/e"), 1);
    test::drainMainQueue();
    EXPECT_EQ(events, (std::vector<QString>{"begin", "end"}));
}

TEST_F(MediaServiceTest, OnlyADecodableBodyCountsWhateverTheStatus) {
    auto media = signedInMediaService();
    struct Case {
        QString hash;
        ScriptedResponse response;
        std::optional<qint64> error;
    };
    QByteArray truncated = pngData(20, 10);
    // Only the first 30 bytes are kept, so the body starts like a PNG but cannot be decoded.
    truncated.truncate(30);
    for (const auto& [hash, response, error] :
         std::vector<Case>{{"missing", page(404, "<html><body>Not Found</body></html>"), 9},
                           {"json", ScriptedResponse::json(200, "{}"), 9},
                           {"empty", ScriptedResponse::empty(200), 9},
                           {"truncated", page(200, truncated), 9},
                           {"failing", page(500, ""), 9},
                           {"odd",
                            [] {
                                // A 404 carrying a decodable PNG still fulfils, so the status
                                // alone never decides the outcome.
                                ScriptedResponse odd = photo();
                                odd.status = 404;
                                return odd;
                            }(),
                            std::nullopt}}) {
        SCOPED_TRACE(hash.toStdString());
        world.route("GET /tovrin/chat/" + hash, response);
        EXPECT_EQ(errorCode(media->chatImageForMediaHash(hash)), error);
    }
}

TEST_F(MediaServiceTest, NoHashOrADotSegmentIsRejectedAtOnceWith14) {
    auto media = signedInMediaService();
    // An absent hash, an empty one or a dot segment is rejected without waiting, for all three
    // getters alike.
    for (const std::optional<QString>& hash : {std::optional<QString>(), std::optional<QString>(""),
                                               std::optional<QString>("."), std::optional<QString>("..")}) {
        for (const auto& image :
             {media->thumbnailImageForMediaHash(hash), media->profileImageForMediaHash(hash),
              media->chatImageForMediaHash(hash)}) {
            ASSERT_TRUE(image.isRejected());
            EXPECT_EQ(image.error()->code(), TovrinServiceErrorMissingMediaHash);
        }
    }
    const auto loader = world.injector.get<DeferredImageLoader>();
    // The deferred loader also rejects an empty URL straight away.
    EXPECT_TRUE(loader->imageAtURL(QUrl()).isRejected());
    test::drainMainQueue();
    // Rejection happens before any transfer: no request is recorded and no activity is posted.
    EXPECT_TRUE(world.requests().isEmpty());
    EXPECT_TRUE(events.empty());
}

TEST_F(MediaServiceTest, ATransferWithoutAConnectionFailsWith1) {
    // The media host points at a closed port and reachability reports NotReachable, so the
    // transfer cannot connect.
    world.route("GET /v3/bootstrap",
                ScriptedResponse::json(200, world.bootstrapAnswerWithMediaHost(test::closedPortURL())));
    world.reachability->setStatus(net::NetworkStatus::NotReachable);
    auto media = signedInMediaService();
    EXPECT_EQ(errorCode(media->profileImageForMediaHash("offline")), TovrinServiceErrorGeneric);
    test::drainMainQueue();
    // The failed transfer still posts a matching begin and end.
    EXPECT_EQ(events, (std::vector<QString>{"begin", "end"}));
}

TEST_F(MediaServiceTest, TheThumbnailCacheAnswersARepeatedRequestAtOnce) {
    world.route("GET /images/thumb/187x187/t", photo(100, 50));
    auto media = signedInMediaService();
    settled(media->thumbnailImageForMediaHash("t"));
    test::drainMainQueue();
    const qsizetype requestsBefore = world.requests().size();

    const auto again = media->thumbnailImageForMediaHash("t");

    // The repeated thumbnail comes back fulfilled without waiting, served from the in-memory
    // thumbnail cache.
    ASSERT_TRUE(again.isFulfilled());
    EXPECT_EQ(again.value()->size(), QSize(100, 50));
    // Cost is measured in bytes of decoded pixels: 100×50 pixels at 4 bytes each makes 20000.
    EXPECT_EQ(media->thumbnailCache()->totalCost(), 100 * 50 * 4);
    // 10485760 bytes is 10×1024×1024, the thumbnail cache's cost limit.
    EXPECT_EQ(media->thumbnailCache()->totalCostLimit(), 10485760);
    test::drainMainQueue();
    EXPECT_EQ(world.requests().size(), requestsBefore);
}

TEST_F(MediaServiceTest, OverlappingRequestsEachTransferAndFailuresAreNotKept) {
    world.route("GET /images/thumb/187x187/twice", photo());
    world.route("GET /images/thumb/187x187/flaky", std::vector{page(404, "gone"), photo()});
    auto media = signedInMediaService();

    // Both calls start before either finishes, and each makes its own transfer, so two requests
    // are counted.
    const auto first = media->thumbnailImageForMediaHash("twice");
    const auto second = media->thumbnailImageForMediaHash("twice");
    EXPECT_TRUE(settled(first).isFulfilled());
    EXPECT_TRUE(settled(second).isFulfilled());
    EXPECT_EQ(requestsTo("/images/thumb/187x187/twice"), 2);

    // The flaky route first answers with an HTML 404, which fails. The failure is not kept, so the
    // retry goes to the network and receives the photo.
    EXPECT_EQ(errorCode(media->thumbnailImageForMediaHash("flaky")), TovrinServiceErrorDataNotReadable);
    EXPECT_TRUE(settled(media->thumbnailImageForMediaHash("flaky")).isFulfilled());
    EXPECT_EQ(requestsTo("/images/thumb/187x187/flaky"), 2);
}

TEST_F(MediaServiceTest, ABackgroundQueueMayAskForPhotos) {
    world.route("GET /images/profile/1024x1024/bg", photo(8, 8));
    world.route("GET /images/thumb/187x187/bg", photo(4, 4));
    auto media = signedInMediaService();
    Promise<QImage> profileImage;
    Promise<QImage> thumbnail;
    std::atomic<bool> asked = false;
    OperationQueue background;
    // Both getters are called from an OperationQueue thread. The promises are stored there and
    // read only after the atomic flag is seen set.
    background.addOperation([&] {
        profileImage = media->profileImageForMediaHash("bg");
        thumbnail = media->thumbnailImageForMediaHash("bg");
        asked = true;
    });
    // Waiting on the atomic flag orders the background stores before these reads. The promises
    // then settle on the test thread.
    ASSERT_TRUE(test::runUntil([&] { return asked.load(); }));
    EXPECT_EQ(settled(profileImage).value()->size(), QSize(8, 8));
    EXPECT_EQ(settled(thumbnail).value()->size(), QSize(4, 4));
}

}  // namespace
}  // namespace tovrin
