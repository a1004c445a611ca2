#include "Settings/AccountChangeAnswer.h"

#include "API/TovrinServiceError.h"
#include "Authentication/AuthResponseParser.h"
#include "Authentication/AuthStorage.h"
#include "Authentication/UserSession.h"

namespace tovrin {

namespace {

// The service made the change, so it is no failure: signed out, it resolves with nothing (its
// banner, the signed-out member's, shows to nobody); with another member signed in since, the news
// is not theirs and nothing follows.
Promise<std::optional<SessionInfo>> answerForAGoneSession() {
    const auto session = UserSession::sharedSession();
    if (!session || !session->isSessionActive())
        return Promise<std::optional<SessionInfo>>::resolved(std::nullopt);
    auto [unsaid, resolver] = Promise<std::optional<SessionInfo>>::pending();
    resolver.cancel();
    return unsaid;
}

}  // namespace

Promise<std::optional<SessionInfo>> applyAccountChangeAnswer(const QJsonValue& answer,
                                                             const LoginCredentials& credentials,
                                                             const std::shared_ptr<AuthStorage>& authStorage,
                                                             const SessionGeneration& generation,
                                                             SessionGeneration::Stamp sentUnder) {
    if (!generation.isCurrent(sentUnder)) return answerForAGoneSession();
    const std::optional<SessionInfo> info = AuthResponseParser(answer.toObject()).sessionInfo();
    authStorage->storeLoginCredentials(credentials);
    if (info) {
        if (auto session = UserSession::sharedSession())
            session->updateSessionWithNewCredentials(info->credentials());
    }
    return Promise<std::optional<SessionInfo>>::resolved(info);
}

}  // namespace tovrin
