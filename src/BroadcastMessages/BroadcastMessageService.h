#pragma once

#include <memory>
#include <vector>

#include "BroadcastMessages/BroadcastMessage.h"
#include "Throttling/ThrottledService.h"
#include "platform/di/Inject.h"
#include "platform/system/LocationManager.h"

namespace tovrin {

class AuthenticatedTovrinEndpoint;
class BroadcastMessageJSONMapper;
class TovrinWebAPIThrottler;

// The service's live announcements.
class BroadcastMessageService : public ThrottledService {
public:
    BroadcastMessageService(std::shared_ptr<TovrinEndpoint> tovrinEndpoint,
                            std::shared_ptr<Throttler> throttler,
                            std::shared_ptr<BroadcastMessageJSONMapper> broadcastMessageJSONMapper);

    using Dependencies =
        Inject<AuthenticatedTovrinEndpoint, TovrinWebAPIThrottler, BroadcastMessageJSONMapper>;

    // GET "/v3/broadcastMessages" (the position is not sent): the announcements in the service's
    // order. An answer without a list under "broadcastMessages" gives none. Entries that are no
    // object are skipped, and so are those without "messageId" or "expirationDate": they could never
    // be recorded as shown, and would show at every fetch.
    Promise<std::vector<BroadcastMessage>> retrieveBroadcastMessagesForLocation(const Location& location);

    const std::shared_ptr<BroadcastMessageJSONMapper>& broadcastMessageJSONMapper() const {
        return broadcastMessageJSONMapper_;
    }

private:
    std::shared_ptr<BroadcastMessageJSONMapper> broadcastMessageJSONMapper_;
};

}  // namespace tovrin
