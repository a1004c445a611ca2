/*
 * Uploads member photos as JPEG to the pics path through the throttled JSON request machinery,
 * each upload resolving to the server's mediaHash string. Profile uploads add a thumbCoords
 * parameter built from the crop rectangle. Chat uploads chain a second request after the upload
 * resolves, registering the hash under the chat-pix path, and drop that second request's promise.
 */
#include "Chat/UploadImageService.h"

#include <QJsonObject>
#include <cmath>

#include "API/AuthenticatedTovrinEndpoint.h"
#include "API/TovrinServiceError.h"
#include "API/TovrinUploadRequest.h"
#include "Throttling/TovrinWebAPIThrottler.h"
#include "platform/foundation/URLPathSegment.h"
#include "platform/imaging/ImageEncoding.h"

namespace tovrin {

namespace {

const QString picsPath = QStringLiteral("/v3/me/pics");
const QString chatPixPath = QStringLiteral("/v3/me/prefs/chat-pix");

}  // namespace

UploadImageService::UploadImageService(std::shared_ptr<TovrinEndpoint> tovrinEndpoint,
                                       std::shared_ptr<Throttler> throttler)
    : ThrottledService(std::move(tovrinEndpoint), std::move(throttler)) {}

Promise<QString> UploadImageService::uploadChatImage(const QImage& image) {
    return uploadAndArchiveImageWith(image, {{QStringLiteral("type"), QStringLiteral("chat")}});
}

Promise<QString> UploadImageService::uploadProfileImage(const QImage& image,
                                                        const QRectF& thumbnailCoordinates) {
    return uploadImageWith(image,
                           {{QStringLiteral("type"), QStringLiteral("profile")},
                            {QStringLiteral("thumbCoords"), thumbnailCoordinatesText(thumbnailCoordinates)}});
}

// The editor hands single-precision values; the sums are made in that precision, as it sees them.
QString UploadImageService::thumbnailCoordinatesText(const QRectF& rectangle) {
    const float x = float(rectangle.x());
    const float y = float(rectangle.y());
    const float width = float(rectangle.width());
    const float height = float(rectangle.height());
    // Rounds half away from zero: a maximum x of 30.5 gives 31, and -2.5 gives -3.
    auto rounded = [](float value) { return qint64(std::lround(double(value))); };
    // Example: x 1, y 2, width 3, height 4 yields "6,1,4,2".
    return QStringLiteral("%1,%2,%3,%4")
        .arg(rounded(y + height))
        .arg(rounded(x))
        .arg(rounded(x + width))
        .arg(rounded(y));
}

Promise<QString> UploadImageService::uploadAndArchiveImageWith(const QImage& image,
                                                               const URLQueryItems& otherParameters) {
    // An upload answered under another member fails with 10 and so registers nothing.
    return uploadImageWith(image, otherParameters)
        .then([self = shared_from_this()](const QString& mediaHash) {
            // The registration's promise is discarded, so its outcome never changes the hash
            // handed to the caller.
            self->uploadArchiveImageWithMediaHash(mediaHash);
            return mediaHash;
        });
}

Promise<QString> UploadImageService::uploadImageWith(const QImage& image,
                                                     const URLQueryItems& otherParameters) {
    // An image that cannot be encoded yields an empty array and is rejected before any request is
    // made.
    const QByteArray jpeg = imaging::JPEGRepresentation(image, 0.5);
    if (jpeg.isEmpty())
        return Promise<QString>::rejected(tovrinServiceError(TovrinServiceErrorDataNotReadable));
    return JSONWithRequest(TovrinUploadRequest::POSTRequestWithPath(picsPath, otherParameters, jpeg,
                                                                    QStringLiteral("image/jpeg")))
        .then([](const QJsonValue& answer) {
            // A non-object answer becomes an empty object here, so it fails the same check as a
            // missing member.
            const QJsonValue mediaHash = answer.toObject().value(QStringLiteral("mediaHash"));
            if (!mediaHash.isString() || mediaHash.toString().isEmpty())
                return Promise<QString>::rejected(tovrinServiceError(TovrinServiceErrorDataNotReadable));
            return Promise<QString>::resolved(mediaHash.toString());
        });
}

Promise<QJsonValue> UploadImageService::uploadArchiveImageWithMediaHash(const QString& mediaHash) {
    const std::optional<QString> path = URLPathByAppendingSegment(chatPixPath, mediaHash);
    if (!path) return Promise<QJsonValue>::rejected(tovrinServiceError(TovrinServiceErrorGeneric));
    // Neither query items nor a body are sent; only the path carries the hash.
    return JSONWithRequest(TovrinUploadRequest::POSTRequestWithPath(*path, std::nullopt, std::nullopt,
                                                                    QStringLiteral("application/json")));
}

}  // namespace tovrin
