/*
 * Both request methods wrap the endpoint call in the throttling template, keyed by the object's
 * dynamic type, so each subclass's calls count under its own class.
 */
#include "Throttling/ThrottledService.h"

#include "API/TovrinEndpoint.h"
#include "API/TovrinRequest.h"

namespace tovrin {

ThrottledService::ThrottledService(std::shared_ptr<TovrinEndpoint> tovrinEndpoint,
                                   std::shared_ptr<Throttler> throttler)
    : tovrinEndpoint_(std::move(tovrinEndpoint)), throttler_(std::move(throttler)) {}

ThrottledService::~ThrottledService() = default;

Promise<QJsonValue> ThrottledService::JSONWithRequest(std::shared_ptr<const TovrinRequest> request) {
    return wrappedThrottledPromiseWithThrottler<QJsonValue>(
        throttler_, std::type_index(typeid(*this)),
        [endpoint = tovrinEndpoint_, request] { return endpoint->JSONWithRequest(request); });
}

Promise<QJsonValue> ThrottledService::JSONWithRequestOfSession(std::shared_ptr<const TovrinRequest> request,
                                                               quint64 session) {
    return wrappedThrottledPromiseWithThrottler<QJsonValue>(
        throttler_, std::type_index(typeid(*this)), [endpoint = tovrinEndpoint_, request, session] {
            return endpoint->JSONWithRequestOfSession(request, session);
        });
}

}  // namespace tovrin
