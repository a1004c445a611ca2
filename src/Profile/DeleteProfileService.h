#pragma once

#include <QJsonValue>

#include "Throttling/ThrottledService.h"
#include "platform/di/Inject.h"

namespace tovrin {

class AuthenticatedTovrinEndpoint;
class TovrinWebAPIThrottler;

// Deletes the signed-in member's profile, one deletion at a time: made per member, it sends no
// second deletion while one is on its way, whichever screen asks.
class DeleteProfileService : public ThrottledService {
public:
    using ThrottledService::ThrottledService;

    using Dependencies = Inject<AuthenticatedTovrinEndpoint, TovrinWebAPIThrottler>;

    // DELETE "/v3/me/profile", without a body; while one is on its way, that one's promise and
    // nothing sent.
    Promise<QJsonValue> deleteProfile();
    bool isDeletingProfile() const { return !running_.isNull() && running_.isPending(); }

private:
    Promise<QJsonValue> running_;
};

}  // namespace tovrin
