/*
 * Signed-in JSON client built on `TovrinService`. Each request is tagged with the session current
 * when it enters. It is then authenticated right away if the authenticator can do so, and
 * otherwise a session renewal comes first. A 401 answer or a cancelled-authentication network
 * error leads to one renewal and a resend. The resend is marked with a request property, so a
 * second such failure rejects with session renewal failed. At each step, a request whose session
 * has ended is settled as ended instead.
 */
#include "API/AuthenticatedTovrinService.h"

#include "API/BannedUserListener.h"
#include "API/CertificateMismatchListener.h"
#include "API/DeprecatedClientListener.h"
#include "API/ErrorMessageParser.h"
#include "API/HTTPHeaderFurnisher.h"
#include "API/RequestAuthenticator.h"
#include "API/TovrinServiceError.h"
#include "Authentication/AuthStorage.h"
#include "Authentication/SessionService.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/net/URLError.h"

namespace tovrin {

namespace {

// Carried by each request inside the application: whether it has had its renewal.
const QString SessionRenewedProperty = QStringLiteral("TovrinSessionRenewed");

}  // namespace

AuthenticatedTovrinService::AuthenticatedTovrinService(
    std::shared_ptr<net::URLSession> networkClient, std::shared_ptr<NotificationCenter> notificationCenter,
    std::shared_ptr<ErrorMessageParser> errorMessageParser,
    std::shared_ptr<HTTPHeaderFurnisher> httpHeaderFurnisher,
    std::shared_ptr<DeprecatedClientListener> deprecatedClientListener,
    std::shared_ptr<BannedUserListener> bannedUserListener,
    std::shared_ptr<CertificateMismatchListener> certificateMismatchListener,
    std::shared_ptr<ServiceRefusalState> refusalState,
    std::shared_ptr<RequestAuthenticator> requestAuthenticator, std::shared_ptr<AuthStorage> authStorage,
    std::shared_ptr<SessionService> sessionService, std::shared_ptr<SessionGeneration> sessionGeneration,
    std::shared_ptr<OperationQueue> operationQueue, std::shared_ptr<OperationQueue> mainQueue)
    : TovrinService(std::move(networkClient), std::move(notificationCenter), std::move(errorMessageParser),
                    std::move(httpHeaderFurnisher), std::move(deprecatedClientListener),
                    std::move(bannedUserListener), std::move(certificateMismatchListener),
                    std::move(refusalState), std::move(sessionGeneration), std::move(operationQueue),
                    std::move(mainQueue)),
      requestAuthenticator_(std::move(requestAuthenticator)),
      authStorage_(std::move(authStorage)),
      sessionService_(std::move(sessionService)) {}

Promise<QJsonValue> AuthenticatedTovrinService::JSONWithURLRequest(const net::URLRequest& request) {
    const JSONDeferred deferred = JSONDeferred::make();
    // A request that already carries a session, such as a resend, keeps it. Otherwise it takes the
    // current one.
    const net::URLRequest tagged =
        sessionOfRequest(request) ? request : requestOfSession(request, sessionGeneration()->current());
    // Checked first, so a request of an ended session is neither sent nor used to trigger a
    // renewal.
    if (isOfEndedSession(tagged)) {
        settleAsSessionEnded(tagged, deferred);
    } else if (requestAuthenticator_->canAuthenticateRequests()) {
        JSONWithURLRequestDeferred(requestAuthenticator_->authenticateRequest(tagged), deferred);
    } else {
        reestablishSessionAndRetryWithURLRequest(tagged, deferred);
    }
    return deferred.promise;
}

bool AuthenticatedTovrinService::isAuthenticationRequiredError(const Error& error) {
    // Only this one network error counts. Other URL errors go to the base handling.
    return error.is(net::URLErrorDomain, net::URLErrorUserCancelledAuthentication);
}

void AuthenticatedTovrinService::handleNetworkResponse(const net::DataTaskResponse& response,
                                                       const net::URLRequest& originalRequest,
                                                       const JSONDeferred& deferred) {
    // Any other status takes the base path, including its handling of errors.
    if (response.response.statusCode() == 401) {
        reestablishSessionAndRetryWithURLRequest(originalRequest, deferred);
    } else {
        TovrinService::handleNetworkResponse(response, originalRequest, deferred);
    }
}

void AuthenticatedTovrinService::handleNetworkError(const Error& error,
                                                    const net::URLRequest& originalRequest,
                                                    const JSONDeferred& deferred) {
    if (isAuthenticationRequiredError(error)) {
        reestablishSessionAndRetryWithURLRequest(originalRequest, deferred);
    } else {
        TovrinService::handleNetworkError(error, originalRequest, deferred);
    }
}

void AuthenticatedTovrinService::reestablishSessionAndRetryWithURLRequest(const net::URLRequest& request,
                                                                          const JSONDeferred& deferred) {
    // Checked again here, because a renewal can be started after the member's session has changed.
    if (isOfEndedSession(request)) return settleAsSessionEnded(request, deferred);
    // The service may refuse fresh tokens without end: one renewal per request.
    if (request.property(SessionRenewedProperty).toBool()) {
        // For example: the first 401 renews and resends with the mark set. A second 401 arrives
        // here and rejects without another renewal.
        deferred.resolver.reject(tovrinServiceError(TovrinServiceErrorSessionRenewalFailed));
        return;
    }
    const std::optional<LoginCredentials> credentials = authStorage_->loginCredentials();
    const Promise<SessionInfo> renewal = sessionService_->renewSessionCredentialsWithEmail(
        credentials ? credentials->email() : std::nullopt,
        credentials ? credentials->password() : std::nullopt);
    // Success and failure are attached to the same renewal promise. Exactly one of them runs, so
    // the deferred is settled once.
    renewal.then([self = sharedSelf<AuthenticatedTovrinService>(), request, deferred](const SessionInfo&) {
        self->resendWithNewSession(request, deferred);
    });
    renewal.catchError(
        [self = sharedSelf<AuthenticatedTovrinService>(), request, deferred](const Error& error) {
            // A renewal that fails after the session ended is reported as session ended, not as a
            // renewal error.
            if (self->isOfEndedSession(request)) return settleAsSessionEnded(request, deferred);
            deferred.resolver.reject(errorForFailedRenewal(error));
        });
}

// A renewal that outlived the request's session sends nothing: the base client refuses it.
void AuthenticatedTovrinService::resendWithNewSession(const net::URLRequest& request,
                                                      const JSONDeferred& deferred) {
    // The copy carries the mark, and the request held by the caller stays unchanged.
    net::URLRequest renewed = request;
    renewed.setProperty(true, SessionRenewedProperty);
    // The request is authenticated again so that it carries the credentials from the renewal.
    JSONWithURLRequestDeferred(requestAuthenticator_->authenticateRequest(renewed), deferred);
}

Error AuthenticatedTovrinService::errorForFailedRenewal(const Error& renewalError) {
    // Only these three renewal errors reach the caller as they are. Any other error becomes
    // session renewal failed.
    for (qint64 passedOn : {TovrinServiceErrorCertificateMismatch, TovrinServiceErrorUserBanned,
                            TovrinServiceErrorNoInternetConnection}) {
        if (isTovrinServiceError(renewalError, passedOn)) return renewalError;
    }
    return tovrinServiceError(TovrinServiceErrorSessionRenewalFailed);
}

}  // namespace tovrin
