/*
 * Sends finished URL requests and settles one deferred per request with decoded JSON or a service
 * error code. JSONWithURLRequest wraps JSONWithURLRequestDeferred in the activity notifications.
 * The deferred path checks the request's session stamp before sending, on each answer, and again
 * after background decoding, so a request of an ended session settles with 10 at whichever stage
 * it is caught. Answers pass through the virtual handleNetworkResponse and handleNetworkError,
 * which subclasses override, and errors end in handleServiceError. That step tells the listeners
 * and consults the shared refusal state. The request generators build requests whose headers come
 * from the header furnisher.
 */
#include "API/TovrinService.h"

#include <QDebug>

#include "API/BannedUserListener.h"
#include "API/CertificateMismatchListener.h"
#include "API/DeprecatedClientListener.h"
#include "API/ErrorMessageParser.h"
#include "API/HTTPHeaderFurnisher.h"
#include "API/ServiceRefusalState.h"
#include "API/TovrinServiceError.h"
#include "Categories/Promise+InProgress.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/net/URLError.h"

namespace tovrin {

namespace {

// Carried by a request inside the application: the member session it belongs to.
const QString SessionGenerationProperty = QStringLiteral("TovrinSessionGeneration");

}  // namespace

// The listener arguments are stored in weak_ptr members, so the service never extends the
// listeners' lifetimes.
TovrinService::TovrinService(std::shared_ptr<net::URLSession> networkClient,
                             std::shared_ptr<NotificationCenter> notificationCenter,
                             std::shared_ptr<ErrorMessageParser> errorMessageParser,
                             std::shared_ptr<HTTPHeaderFurnisher> httpHeaderFurnisher,
                             std::shared_ptr<DeprecatedClientListener> deprecatedClientListener,
                             std::shared_ptr<BannedUserListener> bannedUserListener,
                             std::shared_ptr<CertificateMismatchListener> certificateMismatchListener,
                             std::shared_ptr<ServiceRefusalState> refusalState,
                             std::shared_ptr<SessionGeneration> sessionGeneration,
                             std::shared_ptr<OperationQueue> operationQueue,
                             std::shared_ptr<OperationQueue> mainQueue)
    : networkClient_(std::move(networkClient)),
      notificationCenter_(std::move(notificationCenter)),
      errorMessageParser_(std::move(errorMessageParser)),
      httpHeaderFurnisher_(std::move(httpHeaderFurnisher)),
      deprecatedClientListener_(std::move(deprecatedClientListener)),
      bannedUserListener_(std::move(bannedUserListener)),
      certificateMismatchListener_(std::move(certificateMismatchListener)),
      refusalState_(std::move(refusalState)),
      sessionGeneration_(std::move(sessionGeneration)),
      operationQueue_(std::move(operationQueue)),
      mainQueue_(std::move(mainQueue)) {}

TovrinService::~TovrinService() = default;

Promise<QJsonValue> TovrinService::JSONWithURLRequest(const net::URLRequest& request) {
    const JSONDeferred deferred = JSONDeferred::make();
    JSONWithURLRequestDeferred(request, deferred);
    // Posting goes through the main queue rather than straight to the center, so observers hear
    // both notifications on the main thread whichever thread calls this.
    postOnMainQueue(mainQueue_, notificationCenter_, HTTPActivityDidBeginNotification);
    // Holds only what posting needs: a pending continuation must not keep the session alive.
    performWhenFinished(deferred.promise, [mainQueue = mainQueue_, center = notificationCenter_] {
        postOnMainQueue(mainQueue, center, HTTPActivityDidEndNotification);
    });
    return deferred.promise;
}

// The session is asked again as the answer comes, and once more as a decoded body settles: the
// answer is judged when it reaches the caller, not when it was sent.
Promise<QJsonValue> TovrinService::JSONWithURLRequestDeferred(const net::URLRequest& request,
                                                              const JSONDeferred& deferred) {
    // This check runs before sending, so a request stamped in a session that has since ended never
    // reaches networkClient_. Unstamped requests always pass, and so does every request when no
    // SessionGeneration was injected.
    if (isOfEndedSession(request)) {
        settleAsSessionEnded(request, deferred);
        return deferred.promise;
    }
    const Promise<net::DataTaskResponse> sent = networkClient_->dataTaskPromise(request);
    // Each lambda holds shared_from_this, so the service lives until the network promise settles.
    // The session check comes before the virtual handlers, so an override never sees an answer of
    // an ended session.
    sent.then([self = shared_from_this(), request, deferred](const net::DataTaskResponse& response) {
        if (self->isOfEndedSession(request)) return settleAsSessionEnded(request, deferred);
        self->handleNetworkResponse(response, request, deferred);
    });
    sent.catchError([self = shared_from_this(), request, deferred](const Error& error) {
        if (self->isOfEndedSession(request)) return settleAsSessionEnded(request, deferred);
        self->handleNetworkError(error, request, deferred);
    });
    return deferred.promise;
}

void TovrinService::handleNetworkResponse(const net::DataTaskResponse& response,
                                          const net::URLRequest& originalRequest,
                                          const JSONDeferred& deferred) {
    // Integer division groups the status by its first digit: 204 gives 2, 404 gives 4 and 503
    // gives 5. Any 1xx or 3xx status, or a status of 0, falls to the generic error.
    switch (response.response.statusCode() / 100) {
        case 2:
            // The refusal state is optional. When present, any 2xx clears deprecation, but it
            // clears a ban only if the request carried an Authorization header.
            if (refusalState_) {
                refusalState_->noteAcceptedRequest(
                    originalRequest.valueForHTTPHeaderField(QStringLiteral("Authorization")).has_value());
            }
            // A DELETE answered 204 with no body fulfils with an undefined value. A GET answered
            // 200 with no body still goes to decoding, where an empty body is neither an object
            // nor an array, so it rejects as unreadable.
            if (response.data.isEmpty() && !expectsAnswerBody(originalRequest)) {
                deferred.resolver.fulfill(QJsonValue(QJsonValue::Undefined));
                return;
            }
            decodeSuccessfulResponse(response.data, originalRequest, deferred);
            return;
        case 4: {
            // When the 4xx body has no parsable message, code 0 is passed, and it maps to the
            // generic error.
            const auto errorMessage = errorMessageParser_->errorMessageFromData(response.data);
            handleServiceError(serviceErrorFromErrorMessageCode(errorMessage ? errorMessage->code() : 0),
                               deferred);
            return;
        }
        case 5:
            handleServiceError(TovrinServiceErrorServerError, deferred);
            return;
        default:
            handleServiceError(TovrinServiceErrorGeneric, deferred);
    }
}

void TovrinService::handleNetworkError(const Error& error, const net::URLRequest&,
                                       const JSONDeferred& deferred) {
    // Only these two transport failures get their own codes; timeouts, cancellations and every
    // other failure become generic.
    if (isMismatchedCertificateError(error)) {
        handleServiceError(TovrinServiceErrorCertificateMismatch, deferred);
    } else if (isNotConnectedToInternetError(error)) {
        handleServiceError(TovrinServiceErrorNoInternetConnection, deferred);
    } else {
        handleServiceError(TovrinServiceErrorGeneric, deferred);
    }
}

// Each listener is locked just before use. If it has been destroyed, nobody is told, but the
// promise still rejects with the same code.
void TovrinService::handleServiceError(qint64 code, const JSONDeferred& deferred) {
    if (code == TovrinServiceErrorCertificateMismatch) {
        if (const auto listener = certificateMismatchListener_.lock()) listener->certificateMismatched();
    } else if (code == TovrinServiceErrorClientDeprecated) {
        // Without a refusal state, every deprecation counts as news, so the listener is told on
        // each such answer. With one, only the first deprecation after an accepted request is
        // told.
        const bool isNews = !refusalState_ || refusalState_->noteClientDeprecated();
        const auto listener = deprecatedClientListener_.lock();
        if (listener && isNews) listener->clientIsDeprecated();
    } else if (code == TovrinServiceErrorUserBanned) {
        const bool isNews = !refusalState_ || refusalState_->noteUserBanned();
        const auto listener = bannedUserListener_.lock();
        if (listener && isNews) listener->userIsBanned();
    }
    deferred.resolver.reject(tovrinServiceError(code));
}

void TovrinService::decodeSuccessfulResponse(const QByteArray& data, const net::URLRequest& request,
                                             const JSONDeferred& deferred) {
    // The decoding work holds no reference to this service, which must go on the main thread.
    operationQueue_->addOperation(
        [data, request, deferred, mainQueue = mainQueue_, generation = sessionGeneration_] {
            // This runs on the background queue. A nullopt result, from a body that is not a
            // top-level object or array, becomes TovrinServiceErrorDataNotReadable on the main
            // queue.
            std::optional<QJsonValue> json = jsonFromHTTPResponseData(data);
            mainQueue->addOperation([json = std::move(json), request, deferred, generation] {
                // The session is checked after parsing because a session can end while decoding
                // runs; a body decoded for an ended session is dropped. A null generation means no
                // check at all.
                if (generation && isOfEndedSession(*generation, request)) {
                    settleAsSessionEnded(request, deferred);
                } else if (json) {
                    deferred.resolver.fulfill(*json);
                } else {
                    deferred.resolver.reject(tovrinServiceError(TovrinServiceErrorDataNotReadable));
                }
            });
        });
}

net::URLRequest TovrinService::requestOfSession(const net::URLRequest& request,
                                                SessionGeneration::Stamp session) {
    // This works on a copy, so the caller's request stays unstamped and can be tagged for another
    // session.
    net::URLRequest tagged = request;
    tagged.setProperty(QVariant::fromValue(session), SessionGenerationProperty);
    return tagged;
}

std::optional<SessionGeneration::Stamp> TovrinService::sessionOfRequest(const net::URLRequest& request) {
    const QVariant session = request.property(SessionGenerationProperty);
    // An invalid QVariant means the property was never set. Such a request belongs to no session
    // and is never treated as ended.
    if (!session.isValid()) return std::nullopt;
    return session.value<SessionGeneration::Stamp>();
}

bool TovrinService::isOfEndedSession(const net::URLRequest& request) const {
    return sessionGeneration_ && isOfEndedSession(*sessionGeneration_, request);
}

bool TovrinService::isOfEndedSession(const SessionGeneration& generation, const net::URLRequest& request) {
    const std::optional<SessionGeneration::Stamp> session = sessionOfRequest(request);
    // A request counts as ended only when it is stamped and its stamp is not current. For example,
    // a request stamped in session A after a sign-in has made session B current is ended, but an
    // unstamped request never is.
    return session && !generation.isCurrent(*session);
}

void TovrinService::settleAsSessionEnded(const net::URLRequest& request, const JSONDeferred& deferred) {
    // This returns quietly when the deferred is already settled, so any stage can call it without
    // a second rejection or log line.
    if (!deferred.resolver.isPending()) return;
    qInfo().noquote() << "TovrinService: a request of an ended member session fails with 10:"
                      << request.HTTPMethod() << request.URL().path();
    deferred.resolver.reject(tovrinServiceError(TovrinServiceErrorSessionRenewalFailed));
}

void TovrinService::postOnMainQueue(const std::shared_ptr<OperationQueue>& mainQueue,
                                    const std::shared_ptr<NotificationCenter>& center,
                                    const QString& notificationName) {
    // Only the center and the name are captured, so a queued post does not keep the service alive.
    mainQueue->addOperation([center, notificationName] { center->post(notificationName); });
}

net::URLRequest TovrinService::GETRequestWithURL(const QUrl& url,
                                                 const std::optional<URLQueryItems>& queryItems) const {
    return constructRequestWithHTTPMethod("GET", url, queryItems, std::nullopt, std::nullopt);
}

net::URLRequest TovrinService::POSTRequestWithURLJSONBody(const QUrl& url,
                                                          const std::optional<URLQueryItems>& queryItems,
                                                          const std::optional<QJsonObject>& JSONBody) const {
    return constructRequestWithHTTPMethod("POST", url, queryItems, dataFromJSON(JSONBody),
                                          jsonContentTypeHeaderValue);
}

net::URLRequest TovrinService::POSTRequestWithURLData(const QUrl& url,
                                                      const std::optional<URLQueryItems>& queryItems,
                                                      const std::optional<QByteArray>& data,
                                                      const QString& contentType) const {
    return constructRequestWithHTTPMethod("POST", url, queryItems, data, contentType);
}

net::URLRequest TovrinService::PUTRequestWithURL(const QUrl& url,
                                                 const std::optional<URLQueryItems>& queryItems,
                                                 const std::optional<QJsonObject>& JSONBody) const {
    return constructRequestWithHTTPMethod("PUT", url, queryItems, dataFromJSON(JSONBody),
                                          jsonContentTypeHeaderValue);
}

net::URLRequest TovrinService::DELETERequestWithURL(const QUrl& url,
                                                    const std::optional<URLQueryItems>& queryItems) const {
    return constructRequestWithHTTPMethod("DELETE", url, queryItems, std::nullopt, std::nullopt);
}

net::URLRequest TovrinService::constructRequestWithHTTPMethod(
    const QString& method, const QUrl& url, const std::optional<URLQueryItems>& queryItems,
    const std::optional<QByteArray>& body, const std::optional<QString>& contentType) const {
    net::URLRequest request(url);
    request.setHTTPMethod(method);
    if (queryItems && !queryItems->isEmpty()) request.setURL(URLBySettingQueryItems(url, queryItems));
    request.setHTTPBody(body);
    return httpHeaderFurnisher_->furnishURLRequest(request, contentType);
}

std::optional<QByteArray> TovrinService::dataFromJSON(const std::optional<QJsonObject>& JSON) {
    // An absent object yields no body rather than an empty one, so the request carries no HTTP
    // body.
    if (!JSON) return std::nullopt;
    return JSON::serialize(*JSON);
}

// Maps the service's own message codes to client error codes. Any code not listed here becomes the
// generic error.
qint64 TovrinService::serviceErrorFromErrorMessageCode(quint64 code) {
    switch (code) {
        case 4:
            return TovrinServiceErrorInvalidCredentials;
        case 8:
            return TovrinServiceErrorClientDeprecated;
        case 22:
            return TovrinServiceErrorEmailAlreadyInUse;
        case 24:
            return TovrinServiceErrorPasswordIncorrect;
        case 27:
            return TovrinServiceErrorUserBanned;
        case 33:
            return TovrinServiceErrorFavoritesLimitReached;
        case 34:
            return TovrinServiceErrorBlocksLimitReached;
        case 51:
            return TovrinServiceErrorDailyPhotoUploadLimitReached;
        default:
            return TovrinServiceErrorGeneric;
    }
}

// A proxy that fails is a connection that failed (code 1), whatever the scheme: only the server's
// own certificate can mismatch.
bool TovrinService::isMismatchedCertificateError(const Error& error) {
    return error.is(net::URLErrorDomain, net::URLErrorServerCertificateUntrusted);
}

bool TovrinService::expectsAnswerBody(const net::URLRequest& request) {
    // The method is compared exactly with an uppercase literal, so only a method set as "DELETE"
    // is exempt from needing a body.
    return request.HTTPMethod() != QLatin1String("DELETE");
}

bool TovrinService::isNotConnectedToInternetError(const Error& error) {
    return error.is(net::URLErrorDomain, net::URLErrorNotConnectedToInternet);
}

std::optional<QJsonValue> TovrinService::jsonFromHTTPResponseData(const QByteArray& data) {
    return JSON::parse(data);
}

}  // namespace tovrin
