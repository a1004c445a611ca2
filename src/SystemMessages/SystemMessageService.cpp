/*
 * Fetches pending moderation notices with one throttled GET and turns the answer's list into
 * SystemMessage records through the injected mapper.
 */
#include "SystemMessages/SystemMessageService.h"

#include <QJsonArray>
#include <QJsonObject>

#include "API/AuthenticatedTovrinEndpoint.h"
#include "API/TovrinAPIRequest.h"
#include "SystemMessages/SystemMessageJSONMapper.h"
#include "Throttling/TovrinWebAPIThrottler.h"

namespace tovrin {

SystemMessageService::SystemMessageService(std::shared_ptr<TovrinEndpoint> tovrinEndpoint,
                                           std::shared_ptr<Throttler> throttler,
                                           std::shared_ptr<SystemMessageJSONMapper> systemMessageJSONMapper)
    : ThrottledService(std::move(tovrinEndpoint), std::move(throttler)),
      systemMessageJSONMapper_(std::move(systemMessageJSONMapper)) {}

Promise<std::vector<SystemMessage>> SystemMessageService::retrieveSystemMessages() {
    return JSONWithRequest(
               TovrinAPIRequest::GETRequestWithPath(QStringLiteral("/v3/systemMessages"), std::nullopt))
        .then([mapper = systemMessageJSONMapper_](const QJsonValue& answer) {
            std::vector<SystemMessage> messages;
            // toObject and toArray give empty values for any other JSON type, so a non-object
            // answer or a missing key loops zero times and resolves with an empty vector instead
            // of failing.
            for (const QJsonValue& entry :
                 answer.toObject().value(QStringLiteral("systemMessages")).toArray()) {
                if (entry.isObject())
                    messages.push_back(mapper->systemMessageWithJSONDictionary(entry.toObject()));
            }
            return messages;
        });
}

}  // namespace tovrin
