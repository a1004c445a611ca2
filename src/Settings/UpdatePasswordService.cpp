/*
 * Sends the old and new password to the password update path through the throttled base; on an
 * answer it rebuilds the login credentials from the stored e-mail and the new password, and
 * applies the answer to the auth storage.
 */
#include "Settings/UpdatePasswordService.h"

#include "API/AuthenticatedTovrinEndpoint.h"
#include "API/TovrinAPIRequest.h"
#include "Authentication/AuthStorage.h"
#include "Settings/AccountChangeAnswer.h"
#include "Throttling/TovrinWebAPIThrottler.h"

namespace tovrin {

UpdatePasswordService::UpdatePasswordService(std::shared_ptr<TovrinEndpoint> tovrinEndpoint,
                                             std::shared_ptr<Throttler> throttler,
                                             std::shared_ptr<AuthStorage> authStorage)
    : ThrottledService(std::move(tovrinEndpoint), std::move(throttler)),
      authStorage_(std::move(authStorage)) {}

Promise<std::optional<SessionInfo>> UpdatePasswordService::updatePasswordFromOldPassword(
    const QString& oldPassword, const QString& newPassword) {
    const QJsonObject body{{QStringLiteral("oldPassword"), oldPassword},
                           {QStringLiteral("newPassword"), newPassword}};
    const auto request = TovrinAPIRequest::POSTRequestWithPath(QStringLiteral("/v3/users/update-password"),
                                                               std::nullopt, body);
    // The old password is not captured: once the request has gone out, the continuation only needs
    // the new one.
    return JSONWithRequest(request).then([authStorage = authStorage_, newPassword](const QJsonValue& answer) {
        // The e-mail is read from storage when the answer arrives, not when the request starts;
        // with no stored credentials the e-mail stays nullopt and LoginCredentials receives it as
        // it is.
        const std::optional<LoginCredentials> stored = authStorage->loginCredentials();
        const std::optional<QString> email = stored ? stored->email() : std::nullopt;
        return applyAccountChangeAnswer(answer, LoginCredentials(email, newPassword), authStorage);
    });
}

}  // namespace tovrin
