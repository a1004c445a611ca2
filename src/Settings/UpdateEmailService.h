#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "Authentication/SessionInfo.h"
#include "Throttling/ThrottledService.h"
#include "platform/di/Inject.h"

namespace tovrin {

class AuthStorage;
class AuthenticatedTovrinEndpoint;
class TovrinWebAPIThrottler;

// Change of e-mail: POST "/v3/users/email" for the signed-in member, throttled under this class.
// On success the new address with the password sent goes to the keychain, then the answer's tokens
// to the session; nothing is stored on failure.
class UpdateEmailService : public ThrottledService {
public:
    using Dependencies = Inject<AuthenticatedTovrinEndpoint, TovrinWebAPIThrottler, AuthStorage>;

    UpdateEmailService(std::shared_ptr<TovrinEndpoint> tovrinEndpoint, std::shared_ptr<Throttler> throttler,
                       std::shared_ptr<AuthStorage> authStorage);

    // Resolves with nothing when the answer carried no tokens (the session keeps its own); fails
    // with 10 when the member changed while the request ran.
    Promise<std::optional<SessionInfo>> updateEmail(const QString& email, const QString& currentPassword);

    const std::shared_ptr<AuthStorage>& authStorage() const { return authStorage_; }

private:
    std::shared_ptr<AuthStorage> authStorage_;
};

}  // namespace tovrin
