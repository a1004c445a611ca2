/*
 * Builds the e-mail change request, sends it through the throttled base under this class's key,
 * and hands the JSON answer, with credentials made of the new address and the given password, to
 * applyAccountChangeAnswer along with the shared auth storage.
 */
#include "Settings/UpdateEmailService.h"

#include "API/AuthenticatedTovrinEndpoint.h"
#include "API/TovrinAPIRequest.h"
#include "Authentication/AuthStorage.h"
#include "Settings/AccountChangeAnswer.h"
#include "Throttling/TovrinWebAPIThrottler.h"

namespace tovrin {

UpdateEmailService::UpdateEmailService(std::shared_ptr<TovrinEndpoint> tovrinEndpoint,
                                       std::shared_ptr<Throttler> throttler,
                                       std::shared_ptr<AuthStorage> authStorage)
    : ThrottledService(std::move(tovrinEndpoint), std::move(throttler)),
      authStorage_(std::move(authStorage)) {}

Promise<std::optional<SessionInfo>> UpdateEmailService::updateEmail(const QString& email,
                                                                    const QString& currentPassword) {
    const QJsonObject body{{QStringLiteral("newEmail"), email},
                           {QStringLiteral("password"), currentPassword}};
    const auto request =
        TovrinAPIRequest::POSTRequestWithPath(QStringLiteral("/v3/users/email"), std::nullopt, body);
    // The continuation captures the address and password by value, since the caller's references
    // may be gone when the answer arrives, and holds its own pointer to the auth storage instead
    // of this service.
    return JSONWithRequest(request).then(
        [authStorage = authStorage_, email, currentPassword](const QJsonValue& answer) {
            return applyAccountChangeAnswer(answer, LoginCredentials(email, currentPassword), authStorage);
        });
}

}  // namespace tovrin
