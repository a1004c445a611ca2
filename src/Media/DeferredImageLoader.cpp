/*
 * Fetches a picture for a promise in one of three ways: an immediate rejection for an unusable
 * address, decoding a cached response, or a network transfer. The cache and network ways both end
 * in settle. Settle turns the body or the transport error into exactly one image or one service
 * error, through static helpers that hold no state, so they run the same on the decoding queue or
 * the main queue.
 */
#include "Media/DeferredImageLoader.h"

#include "API/TovrinService.h"
#include "API/TovrinServiceError.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/imaging/ImageDecoding.h"
#include "platform/net/URLSession.h"

namespace tovrin {

DeferredImageLoader::DeferredImageLoader(std::shared_ptr<net::URLSession> urlSession,
                                         std::shared_ptr<NotificationCenter> notificationCenter,
                                         std::shared_ptr<OperationQueue> mainQueue)
    : urlSession_(std::move(urlSession)),
      notificationCenter_(std::move(notificationCenter)),
      mainQueue_(std::move(mainQueue)),
      decodingQueue_(std::make_shared<OperationQueue>()) {}

Promise<QImage> DeferredImageLoader::imageAtURL(const QUrl& url, std::optional<int> maximumWidth) {
    TVR_ASSERT(MainQueue::isMainThread(), "Images are loaded on the main thread");
    const auto deferred = Deferred<QImage>::make();
    // The rejection happens before the promise is returned, so the caller gets it already settled,
    // and neither the cache nor the network is touched.
    if (url.isEmpty() || !url.isValid()) {
        deferred.resolver.reject(tovrinServiceError(TovrinServiceErrorMissingMediaHash));
    } else if (!tryAndResolveCachedImageAtURL(url, deferred.resolver, maximumWidth)) {
        loadFromNetwork(url, deferred.resolver, maximumWidth);
    }
    return deferred.promise;
}

bool DeferredImageLoader::tryAndResolveCachedImageAtURL(const QUrl& url, const Resolver<QImage>& resolver,
                                                        std::optional<int> maximumWidth) {
    // A session without a URL cache always falls through to the network.
    const std::shared_ptr<net::URLCache>& cache = urlSession_->configuration().URLCache;
    if (!cache) return false;
    const std::optional<net::CachedURLResponse> cached =
        cache->cachedResponseForRequest(net::URLRequest(url));
    // A cached entry with an empty body counts as a miss, so it is fetched again rather than
    // decoded into an unreadable-data error.
    if (!cached || cached->data.isEmpty()) return false;
    decodingQueue_->addOperation([resolver, data = cached->data, maximumWidth] {
        settle(resolver, data, std::nullopt, maximumWidth);
    });
    return true;
}

// The continuations hold what they need, not the loader nor the session.
void DeferredImageLoader::loadFromNetwork(const QUrl& url, const Resolver<QImage>& resolver,
                                          std::optional<int> maximumWidth) {
    // The begin notification is queued, not posted at once. The end is posted from the success or
    // failure handler, both on the main queue, so each transfer's begin is followed by an end from
    // the handler that runs.
    mainQueue_->addOperation(
        [center = notificationCenter_] { center->post(HTTPActivityDidBeginNotification); });
    urlSession_->dataTaskPromise(net::URLRequest(url))
        .thenOn(mainQueue_,
                [center = notificationCenter_, decoding = decodingQueue_, resolver,
                 maximumWidth](const net::DataTaskResponse& response) {
                    center->post(HTTPActivityDidEndNotification);
                    // Only the decoding moves off the main queue; the end notification above has
                    // already been posted on it.
                    decoding->addOperation([resolver, data = response.data, maximumWidth] {
                        settle(resolver, data, std::nullopt, maximumWidth);
                    });
                })
        .catchOn(mainQueue_, [center = notificationCenter_, resolver](const Error& error) {
            center->post(HTTPActivityDidEndNotification);
            // There is no body to decode here, so this settles right on the main queue, and the
            // network error cuts decoding short anyway.
            settle(resolver, QByteArray(), error, std::nullopt);
        });
}

void DeferredImageLoader::settle(const Resolver<QImage>& resolver, const QByteArray& data,
                                 const std::optional<Error>& networkError, std::optional<int> maximumWidth) {
    // Exactly one of reject or fulfill runs for each call.
    std::optional<Error> mediaServiceError;
    const QImage image = imageWithNetworkData(data, networkError, mediaServiceError, maximumWidth);
    if (mediaServiceError) {
        resolver.reject(*mediaServiceError);
    } else {
        resolver.fulfill(image);
    }
}

QImage DeferredImageLoader::imageWithNetworkData(const QByteArray& data,
                                                 const std::optional<Error>& networkError,
                                                 std::optional<Error>& mediaServiceError,
                                                 std::optional<int> maximumWidth) {
    // The network error is checked first, so the empty body passed on failure is never decoded.
    mediaServiceError = processNetworkError(networkError);
    if (mediaServiceError) return {};
    return processedImageFromData(data, mediaServiceError, maximumWidth);
}

std::optional<Error> DeferredImageLoader::processNetworkError(const std::optional<Error>& networkError) {
    if (!networkError) return std::nullopt;
    // Any transport error, whatever its domain or code, becomes the generic service error, and the
    // original is not passed on.
    return tovrinServiceError(TovrinServiceErrorGeneric);
}

QImage DeferredImageLoader::processedImageFromData(const QByteArray& data,
                                                   std::optional<Error>& mediaServiceError,
                                                   std::optional<int> maximumWidth) {
    QImage image =
        maximumWidth ? imaging::imageWithDataFittingWidth(data, *maximumWidth) : imaging::imageWithData(data);
    // A null result, as from an empty or non-image body, is the only decode failure reported; a
    // successful decode clears the out-parameter.
    mediaServiceError =
        image.isNull() ? std::optional(tovrinServiceError(TovrinServiceErrorDataNotReadable)) : std::nullopt;
    return image;
}

}  // namespace tovrin
