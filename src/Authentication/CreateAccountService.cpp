/*
 * Signs a new member up through the throttled web service and, once the service accepts, stores
 * the credentials and starts the shared user session. The constructor passes the endpoint and
 * throttler to ThrottledService and keeps the storage, the session service and the session
 * generation. createAccountWithEmail builds the body, registers a sign-in attempt and sends the
 * request under the current generation. All storing happens in its continuation, after the answer
 * is parsed and the attempt is still the latest.
 */
#include "Authentication/CreateAccountService.h"

#include "API/TovrinAPIRequest.h"
#include "API/TovrinEndpoint.h"
#include "Authentication/AuthResponseParser.h"
#include "Authentication/AuthStorage.h"
#include "Authentication/SessionGeneration.h"
#include "Authentication/SessionService.h"
#include "Authentication/UserSession.h"
#include "Throttling/TovrinWebAPIThrottler.h"

namespace tovrin {

CreateAccountService::CreateAccountService(std::shared_ptr<TovrinEndpoint> tovrinEndpoint,
                                           std::shared_ptr<Throttler> throttler,
                                           std::shared_ptr<AuthStorage> authStorage,
                                           std::shared_ptr<SessionService> sessionService,
                                           std::shared_ptr<SessionGeneration> sessionGeneration)
    : ThrottledService(std::move(tovrinEndpoint), std::move(throttler)),
      authStorage_(std::move(authStorage)),
      sessionService_(std::move(sessionService)),
      sessionGeneration_(std::move(sessionGeneration)) {}

Promise<void> CreateAccountService::createAccountWithEmail(const QString& email, const QString& password,
                                                           bool optIn, Date birthday) {
    // The birthday goes out as milliseconds since 1970 as a double, and optIn as a JSON boolean.
    const QJsonObject body{
        {QStringLiteral("email"), email},
        {QStringLiteral("password"), password},
        {QStringLiteral("birthday"), millisecondsSince1970ForBirthDate(birthday)},
        {QStringLiteral("optIn"), optIn},
    };
    const auto request =
        TovrinAPIRequest::POSTRequestWithPath(QStringLiteral("/v3/users"), std::nullopt, body);
    // The member may have gone back and signed in meanwhile: that later attempt's session stays.
    const quint64 attempt = sessionService_->beginSignInAttempt();
    // The current generation is read at sending time, so the request belongs to the session it was
    // made in.
    return JSONWithRequestOfSession(request, sessionGeneration_->current())
        .then([authStorage = authStorage_, sessions = sessionService_, attempt, email,
               password](const QJsonValue& response) {
            // Parsing comes first: an unreadable answer fails before anything is stored.
            const std::optional<SessionInfo> info = AuthResponseParser(response.toObject()).sessionInfo();
            if (!info) return Promise<void>::rejected(tovrinServiceError(TovrinServiceErrorDataNotReadable));
            // Checked after parsing, so a stale answer stores nothing and starts no session.
            if (!sessions->isLatestSignInAttempt(attempt))
                return Promise<void>::rejected(tovrinServiceError(TovrinServiceErrorSessionRenewalFailed));
            authStorage->storeLoginCredentials(LoginCredentials(email, password));
            // Without a shared session the credentials are still stored and the call still
            // resolves.
            if (auto session = UserSession::sharedSession())
                session->startSessionWithProfileID(info->profileID(), info->credentials());
            return Promise<void>::resolved();
        });
}

// Seconds times 1000: 1.5 seconds after 1970 gives 1500.0, and birthdays before 1970 give negative
// values.
double CreateAccountService::millisecondsSince1970ForBirthDate(Date birthDate) {
    return birthDate.timeIntervalSince1970() * 1000.0;
}

}  // namespace tovrin
