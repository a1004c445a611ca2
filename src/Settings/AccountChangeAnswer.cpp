/*
 * Stores the new credentials for an e-mail or password change and, only when the answer carries
 * tokens, updates the shared session with them; the promise resolves at once with the parsed info
 * or nothing.
 */
#include "Settings/AccountChangeAnswer.h"

#include "API/TovrinServiceError.h"
#include "Authentication/AuthResponseParser.h"
#include "Authentication/AuthStorage.h"
#include "Authentication/UserSession.h"

namespace tovrin {

Promise<std::optional<SessionInfo>> applyAccountChangeAnswer(
    const QJsonValue& answer, const LoginCredentials& credentials,
    const std::shared_ptr<AuthStorage>& authStorage) {
    const std::optional<SessionInfo> info = AuthResponseParser(answer.toObject()).sessionInfo();
    // Stored before the token check, so an answer without tokens still keeps the new credentials.
    authStorage->storeLoginCredentials(credentials);
    if (info) {
        if (auto session = UserSession::sharedSession())
            session->updateSessionWithNewCredentials(info->credentials());
    }
    return Promise<std::optional<SessionInfo>>::resolved(info);
}

}  // namespace tovrin
