/*
 * Supplies the base URL for a signed-in member's request, choosing the API or upload address from
 * the authenticated URL service by request type. Each new request is also stamped with the session
 * generation current when it is asked.
 */
#include "API/AuthenticatedTovrinEndpoint.h"

#include "API/AuthenticatedTovrinService.h"
#include "API/AuthenticatedURLService.h"
#include "API/HTTPHeaderFurnisher.h"
#include "API/URLService.h"

namespace tovrin {

AuthenticatedTovrinEndpoint::AuthenticatedTovrinEndpoint(
    std::shared_ptr<URLService> urlService, std::shared_ptr<AuthenticatedTovrinService> tovrinService,
    std::shared_ptr<HTTPHeaderFurnisher> httpHeaderFurnisher,
    std::shared_ptr<AuthenticatedURLService> authenticatedURLService,
    std::shared_ptr<SessionGeneration> sessionGeneration)
    : TovrinEndpoint(std::move(urlService), std::move(tovrinService), std::move(httpHeaderFurnisher)),
      authenticatedURLService_(std::move(authenticatedURLService)),
      sessionGeneration_(std::move(sessionGeneration)) {}

// Only API and upload are handled. Any other type stops the program through `TVR_FATAL`, so a new
// request type must be added here.
Promise<QUrl> AuthenticatedTovrinEndpoint::urlPromiseForServiceType(TovrinRequestType serviceType) {
    Promise<QUrl> baseURL;
    if (serviceType == TovrinRequestTypeAPI) {
        baseURL = authenticatedURLService_->URLForAPI();
    } else if (serviceType == TovrinRequestTypeUpload) {
        baseURL = authenticatedURLService_->URLForUpload();
    } else {
        TVR_FATAL("Unhandled TovrinRequestType");
    }
    return baseURL;
}

std::optional<SessionGeneration::Stamp> AuthenticatedTovrinEndpoint::sessionOfNewRequest() const {
    // Returns whatever stamp the generation holds at this moment, including none.
    return sessionGeneration_->current();
}

}  // namespace tovrin
