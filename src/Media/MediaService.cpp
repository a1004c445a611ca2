/*
 * Resolves a media hash to a decoded photo. It picks a rendition path, checks the matching memory
 * cache, then asks the deferred image loader for the address built from the media host. Hash
 * lookups move to the main thread first. The host comes from the current URL service, with the
 * last good one in the user defaults as the fallback. Loaded images are written into the cache
 * passed in, costed by their size, while the caller gets a separate promise; backdrops take no
 * hash and are scaled and blurred on the service's own queue.
 */
#include "Media/MediaService.h"

#include <algorithm>
#include <cmath>

#include "API/AuthenticatedURLService.h"
#include "API/TovrinServiceError.h"
#include "Media/DeferredImageLoader.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/URLPathSegment.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/imaging/ImageBlur.h"
#include "platform/imaging/ImageDrawing.h"
#include "platform/system/Screen.h"

namespace tovrin {

namespace {

const QString LargeThumbnailPath = QStringLiteral("images/thumb/320x320");
const QString SmallThumbnailPath = QStringLiteral("images/thumb/187x187");
const QString ProfileImagePath = QStringLiteral("images/profile/1024x1024");
const QString ChatImagePath = QStringLiteral("tovrin/chat");
// A screen 1080 native pixels wide takes the large thumbnail path; one 1079 or 750 wide takes the
// small one.
constexpr double LargeThumbnailMinimumNativeWidth = 1080;

QImage backdropImage(const QImage& image, const QSizeF& size, double scale, double blurRadius) {
    if (image.isNull()) return {};
    const QSizeF photo = imaging::imageSize(image);
    // An empty target size means the backdrop keeps the photo's own size, so cover is 1.
    const QSizeF area = size.isEmpty() ? photo : size;
    // Cover is the larger ratio, so the photo fills the area on both axes and the other axis
    // overflows. Take a 400×300-point photo at one pixel per point, drawn into 200×200 at scale 2.
    // Cover is max(0.5, 0.667) = 0.667 and pixels is 1.333. The photo is resized to about 533×400
    // and marked at scale 2, which is about 267×200 points and covers the area.
    const double cover = std::max(area.width() / photo.width(), area.height() / photo.height());
    // One pixel per device pixel of the backdrop: drawn at the photo's own scale, then marked with the
    // backdrop's, so the photo is not copied to change its scale first.
    const double pixels = cover * scale / image.devicePixelRatio();
    QImage scaled =
        imaging::resizedImage(image, QSizeF(photo.width() * pixels, photo.height() * pixels), false);
    scaled.setDevicePixelRatio(scale);
    // The radius is given in points and turned into pixels at the backdrop's scale: 10 points at
    // scale 2 blur by 20 pixels.
    return imaging::blurredImage(scaled, int(std::lround(blurRadius * scale)));
}

}  // namespace

MediaService::MediaService(URLServiceProvider urlService,
                           std::shared_ptr<DeferredImageLoader> deferredImageLoader,
                           std::shared_ptr<UserDefaults> userDefaults, std::shared_ptr<Screen> mainScreen)
    : urlService_(std::move(urlService)),
      deferredImageLoader_(std::move(deferredImageLoader)),
      thumbnailCache_(std::make_shared<ImageCache>()),
      chatImageCache_(std::make_shared<ImageCache>()),
      chatRowImageCache_(std::make_shared<ImageCache>()),
      userDefaults_(std::move(userDefaults)),
      mainScreen_(std::move(mainScreen)),
      imageQueue_(std::make_shared<OperationQueue>()) {
    // Each cache has its own limit, so filling one never pushes images out of another.
    thumbnailCache_->setTotalCostLimit(ThumbnailCacheTotalCostLimit);
    chatImageCache_->setTotalCostLimit(ChatImageCacheTotalCostLimit);
    chatRowImageCache_->setTotalCostLimit(ChatRowImageCacheTotalCostLimit);
}

// The screen is read on the main thread too.
Promise<QImage> MediaService::thumbnailImageForMediaHash(const std::optional<QString>& mediaHash) {
    // Off the main thread the request is posted again, so even a cached thumbnail then settles in
    // a later turn.
    if (!MainQueue::isMainThread()) {
        return onMainThread(
            [self = shared_from_this(), mediaHash] { return self->thumbnailImageForMediaHash(mediaHash); });
    }
    return promiseForImageWithMediaHash(mediaHash, preferredThumbnailPathString(), thumbnailCache_);
}

Promise<QImage> MediaService::profileImageForMediaHash(const std::optional<QString>& mediaHash) {
    // No memory cache here: each profile request goes to the loader.
    return promiseForImageWithMediaHash(mediaHash, ProfileImagePath, nullptr);
}

Promise<QImage> MediaService::chatImageForMediaHash(const std::optional<QString>& mediaHash) {
    return promiseForImageWithMediaHash(mediaHash, ChatImagePath, chatImageCache_);
}

Promise<QImage> MediaService::chatRowImageForMediaHash(const std::optional<QString>& mediaHash,
                                                       int maximumWidth) {
    // Widths below 1 are raised to 1, so 0 or -5 ask for a decode one pixel wide rather than pass
    // a non-positive width on.
    return promiseForImageWithMediaHash(mediaHash, ChatImagePath, chatRowImageCache_,
                                        std::max(1, maximumWidth));
}

// The work holds the pixels only: it needs neither the service nor the screen that asked.
Promise<QImage> MediaService::backdropForImage(const QImage& image, const QSizeF& size, double scale,
                                               double blurRadius) {
    const auto deferred = Deferred<QImage>::make();
    // The work captures the image and its parameters, runs on the image queue and fulfils the
    // promise from there.
    imageQueue_->addOperation([resolver = deferred.resolver, image, size, scale, blurRadius] {
        resolver.fulfill(backdropImage(image, size, scale, blurRadius));
    });
    return deferred.promise;
}

QString MediaService::preferredThumbnailPathString() const {
    return mainScreen_->nativeWidth() >= LargeThumbnailMinimumNativeWidth ? LargeThumbnailPath
                                                                          : SmallThumbnailPath;
}

Promise<QImage> MediaService::promiseForImageWithMediaHash(const std::optional<QString>& mediaHash,
                                                           const QString& cdnPathString,
                                                           const std::shared_ptr<ImageCache>& cache,
                                                           std::optional<int> maximumWidth) {
    if (!MainQueue::isMainThread()) {
        return onMainThread([self = shared_from_this(), mediaHash, cdnPathString, cache, maximumWidth] {
            return self->promiseForImageWithMediaHash(mediaHash, cdnPathString, cache, maximumWidth);
        });
    }
    // The hash is checked before the key is built, so a hash that cannot be a path segment never
    // reaches a cache.
    if (!mediaHash || !URLPathSegment(*mediaHash)) {
        return Promise<QImage>::rejected(tovrinServiceError(TovrinServiceErrorMissingMediaHash));
    }
    // A width-limited rendition is keyed as hash@width, such as abc@300, so one chat photo can sit
    // in the cache at several row widths without one replacing another.
    const QString key =
        maximumWidth ? QStringLiteral("%1@%2").arg(*mediaHash).arg(*maximumWidth) : *mediaHash;
    if (cache) {
        if (const std::optional<QImage> image = cache->objectForKey(key)) {
            return Promise<QImage>::resolved(*image);
        }
    }
    const Promise<QImage> image = mediaHostURL().then(
        [loader = deferredImageLoader_, mediaHash, cdnPathString, maximumWidth](const QUrl& hostURL) {
            return loader->imageAtURL(imageURL(hostURL, cdnPathString, *mediaHash), maximumWidth);
        });
    if (!cache) return image;
    // Every cached image is costed with the thumbnail cost, whichever cache it enters; a failed
    // load writes nothing.
    image.then([cache, key](const QImage& loaded) { cache->setObject(loaded, key, thumbnailCost(loaded)); });
    // The caller's own promise: cancelling it leaves the load and its way into the cache going.
    return image.then([](const QImage& loaded) { return loaded; });
}

Promise<QImage> MediaService::onMainThread(std::function<Promise<QImage>()> work) {
    const auto deferred = Deferred<QImage>::make();
    // The work runs on the main thread, and the returned promise takes on whatever the work's
    // promise settles to, a rejection included.
    MainQueue::async([work = std::move(work), resolver = deferred.resolver] { resolver.resolve(work()); });
    return deferred.promise;
}

// A host address without a host is no address: it neither replaces the kept one nor loads.
Promise<QUrl> MediaService::mediaHostURL() {
    // The provider is called at each lookup, so a change of signed-in member is seen by the next
    // request.
    const std::shared_ptr<AuthenticatedURLService> urlService = urlService_();
    return urlService->URLForMedia()
        .then([defaults = userDefaults_](const QUrl& hostURL) {
            if (!hostURL.host().isEmpty()) defaults->setURL(hostURL, CachedMediaHostURLKey);
            return hostURL;
        })
        .catchError([defaults = userDefaults_](const Error& error) {
            // On failure the stored host is used when it has one; otherwise the original error is
            // passed on unchanged.
            const QUrl cachedURL = defaults->URLForKey(CachedMediaHostURLKey);
            if (cachedURL.host().isEmpty()) return Promise<QUrl>::rejected(error);
            return Promise<QUrl>::resolved(cachedURL);
        });
}

// The hash is one path segment: a "/", "?", "#" or "%" in it is escaped, never read as part of the
// address.
QUrl MediaService::imageURL(const QUrl& hostURL, const QString& cdnPathString, const QString& mediaHash) {
    // An address without a host gives an empty URL, which the loader rejects as a missing media
    // hash.
    if (hostURL.host().isEmpty()) return {};
    QString renditionPath = hostURL.path(QUrl::FullyEncoded);
    // A host path of /cdn becomes /cdn/, and an empty one becomes /, so the rendition path never
    // joins the last segment of the host's path.
    if (!renditionPath.endsWith('/')) renditionPath += '/';
    const std::optional<QString> path = URLPathByAppendingSegment(renditionPath + cdnPathString, mediaHash);
    if (!path) return {};
    QUrl url(hostURL);
    // The path was read fully encoded and is set back tolerantly, so escapes already in it are
    // kept rather than escaped a second time.
    url.setPath(*path, QUrl::TolerantMode);
    return url;
}

qint64 MediaService::thumbnailCost(const QImage& image) {
    const QSizeF size = imaging::imageSize(image);
    // A 187×187-point thumbnail costs 187 × 187 × 4 = 139,876, so the thumbnail cache's limit of
    // 10,485,760 holds about 74 of them.
    return qint64(float(size.width()) * float(size.height()) * 4.0f);
}

}  // namespace tovrin
