#pragma once

#include <memory>
#include <vector>

#include "SystemMessages/SystemMessage.h"
#include "Throttling/ThrottledService.h"
#include "platform/di/Inject.h"

namespace tovrin {

class AuthenticatedTovrinEndpoint;
class SystemMessageJSONMapper;
class TovrinWebAPIThrottler;

// The signed-in member's pending moderation notices.
class SystemMessageService : public ThrottledService {
public:
    SystemMessageService(std::shared_ptr<TovrinEndpoint> tovrinEndpoint, std::shared_ptr<Throttler> throttler,
                         std::shared_ptr<SystemMessageJSONMapper> systemMessageJSONMapper);

    using Dependencies = Inject<AuthenticatedTovrinEndpoint, TovrinWebAPIThrottler, SystemMessageJSONMapper>;

    // GET "/v3/systemMessages": the notices in the service's order. An answer without a list under
    // "systemMessages" gives none; entries that are no object are skipped.
    Promise<std::vector<SystemMessage>> retrieveSystemMessages();

    const std::shared_ptr<SystemMessageJSONMapper>& systemMessageJSONMapper() const {
        return systemMessageJSONMapper_;
    }

private:
    std::shared_ptr<SystemMessageJSONMapper> systemMessageJSONMapper_;
};

}  // namespace tovrin
