#pragma once

#include <QJsonValue>
#include <QUrl>
#include <memory>

#include "API/TovrinRequest.h"
#include "Authentication/SessionGeneration.h"
#include "platform/di/Inject.h"
#include "platform/net/URLRequest.h"
#include "platform/promise/Promise.h"

namespace tovrin {

class HTTPHeaderFurnisher;
class TovrinService;
class URLService;

// Turns a request record into a URL request on the base address of its service type and sends it
// through its JSON web client. This one serves the calls made while no member is signed in: API
// requests only.
class TovrinEndpoint : public std::enable_shared_from_this<TovrinEndpoint> {
public:
    TovrinEndpoint(std::shared_ptr<URLService> urlService, std::shared_ptr<TovrinService> tovrinService,
                   std::shared_ptr<HTTPHeaderFurnisher> httpHeaderFurnisher);
    virtual ~TovrinEndpoint() = default;

    using Dependencies = Inject<URLService, TovrinService, HTTPHeaderFurnisher>;

    // The decoded JSON, or the base address's failure (nothing is sent then), or the client's.
    Promise<QJsonValue> JSONWithRequest(std::shared_ptr<const TovrinRequest> request);
    // The same for a request of the member session `session` names (a sign-in, a sign-up, a
    // renewal): once another session has begun it is not sent, and an answer that comes after fails
    // with 10, telling no listener.
    Promise<QJsonValue> JSONWithRequestOfSession(std::shared_ptr<const TovrinRequest> request,
                                                 SessionGeneration::Stamp session);

protected:
    // Stops the process for a type this endpoint does not serve.
    virtual Promise<QUrl> urlPromiseForServiceType(TovrinRequestType serviceType);
    // The session a request belongs to when its caller names none: none here.
    virtual std::optional<SessionGeneration::Stamp> sessionOfNewRequest() const { return std::nullopt; }

private:
    Promise<QJsonValue> send(const Promise<QUrl>& baseURL, std::shared_ptr<const TovrinRequest> request,
                             std::optional<SessionGeneration::Stamp> session);
    // The record on the base address: its path replaces the base's, its query items the base's query
    // (no list removes it, an empty list leaves an empty one); then body and headers.
    net::URLRequest URLRequestWithBaseURL(const QUrl& baseURL, const TovrinRequest& request) const;

    std::shared_ptr<URLService> urlService_;
    std::shared_ptr<TovrinService> tovrinService_;
    std::shared_ptr<HTTPHeaderFurnisher> httpHeaderFurnisher_;
};

}  // namespace tovrin
