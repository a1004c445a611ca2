/*
 * Sends the profile deletion and keeps its promise in running_, so a call made while that promise
 * is pending gets the same promise and sends nothing new.
 */
#include "Profile/DeleteProfileService.h"

#include "API/AuthenticatedTovrinEndpoint.h"
#include "API/TovrinAPIRequest.h"
#include "Throttling/TovrinWebAPIThrottler.h"

namespace tovrin {

Promise<QJsonValue> DeleteProfileService::deleteProfile() {
    if (isDeletingProfile()) return running_;
    running_ = JSONWithRequest(TovrinAPIRequest::DELETERequestWithPath(QStringLiteral("/v3/me/profile"),
                                                                       std::nullopt, std::nullopt));
    return running_;
}

}  // namespace tovrin
