/*
 * Requests the current announcements through the throttled service base and maps each entry with
 * the JSON mapper. Only entries that the manager can later look up and record are kept.
 */
#include "BroadcastMessages/BroadcastMessageService.h"

#include <QJsonArray>
#include <QJsonObject>

#include "API/AuthenticatedTovrinEndpoint.h"
#include "API/TovrinAPIRequest.h"
#include "BroadcastMessages/BroadcastMessageJSONMapper.h"
#include "Throttling/TovrinWebAPIThrottler.h"

namespace tovrin {

BroadcastMessageService::BroadcastMessageService(
    std::shared_ptr<TovrinEndpoint> tovrinEndpoint, std::shared_ptr<Throttler> throttler,
    std::shared_ptr<BroadcastMessageJSONMapper> broadcastMessageJSONMapper)
    : ThrottledService(std::move(tovrinEndpoint), std::move(throttler)),
      broadcastMessageJSONMapper_(std::move(broadcastMessageJSONMapper)) {}

Promise<std::vector<BroadcastMessage>> BroadcastMessageService::retrieveBroadcastMessagesForLocation(
    const Location&) {
    return JSONWithRequest(
               TovrinAPIRequest::GETRequestWithPath(QStringLiteral("/v3/broadcastMessages"), std::nullopt))
        .then([mapper = broadcastMessageJSONMapper_](const QJsonValue& answer) {
            std::vector<BroadcastMessage> broadcasts;
            // An answer that is not an object, or a missing or non-array "broadcastMessages",
            // yields an empty list rather than a failure.
            for (const QJsonValue& entry :
                 answer.toObject().value(QStringLiteral("broadcastMessages")).toArray()) {
                if (!entry.isObject()) continue;
                BroadcastMessage broadcast = mapper->broadcastMessageWithJSONDictionary(entry.toObject());
                // Entries without an id or an expiry are dropped, since they could be neither
                // looked up nor saved as shown.
                if (broadcast.messageID() && broadcast.expirationDate())
                    broadcasts.push_back(std::move(broadcast));
            }
            return broadcasts;
        });
}

}  // namespace tovrin
