/*
 * Builds URL requests from request records and sends them through the JSON web client once the
 * base address for the record's service type is known. Both public entry points funnel into send
 * and differ only in the session they pass: the caller's stamp, or whatever the virtual
 * sessionOfNewRequest hook gives (none here). send waits on the base-address promise, builds the
 * request with URLRequestWithBaseURL, tags it with the session if there is one, and hands it to
 * the service. If the base address fails, the returned promise fails the same way and nothing is
 * built or sent.
 */
#include "API/TovrinEndpoint.h"

#include "API/HTTPHeaderFurnisher.h"
#include "API/TovrinBinaryDataRequest.h"
#include "API/TovrinJSONRequest.h"
#include "API/TovrinService.h"
#include "API/URLService.h"

namespace tovrin {

TovrinEndpoint::TovrinEndpoint(std::shared_ptr<URLService> urlService,
                               std::shared_ptr<TovrinService> tovrinService,
                               std::shared_ptr<HTTPHeaderFurnisher> httpHeaderFurnisher)
    : urlService_(std::move(urlService)),
      tovrinService_(std::move(tovrinService)),
      httpHeaderFurnisher_(std::move(httpHeaderFurnisher)) {}

Promise<QJsonValue> TovrinEndpoint::JSONWithRequest(std::shared_ptr<const TovrinRequest> request) {
    // The session hook is called now, synchronously, not inside the continuation, so a subclass
    // that names the current session stamps the request with the session it was asked in.
    const Promise<QUrl> baseURL = urlPromiseForServiceType(request->serviceType());
    return send(baseURL, std::move(request), sessionOfNewRequest());
}

Promise<QJsonValue> TovrinEndpoint::JSONWithRequestOfSession(std::shared_ptr<const TovrinRequest> request,
                                                             SessionGeneration::Stamp session) {
    const Promise<QUrl> baseURL = urlPromiseForServiceType(request->serviceType());
    return send(baseURL, std::move(request), session);
}

// The session is the one asked in, not the one current once the base address is known: a request
// that waited for the bootstrap answer across a sign-in is never sent for the member after.
Promise<QJsonValue> TovrinEndpoint::send(const Promise<QUrl>& baseURL,
                                         std::shared_ptr<const TovrinRequest> request,
                                         std::optional<SessionGeneration::Stamp> session) {
    // shared_from_this keeps the endpoint alive until the base address settles, and it requires
    // the endpoint to be owned by a shared_ptr already.
    return baseURL.then([self = shared_from_this(), request, session](const QUrl& url) {
        const net::URLRequest built = self->URLRequestWithBaseURL(url, *request);
        return self->tovrinService_->JSONWithURLRequest(
            session ? TovrinService::requestOfSession(built, *session) : built);
    });
}

Promise<QUrl> TovrinEndpoint::urlPromiseForServiceType(TovrinRequestType serviceType) {
    TVR_ASSERT(serviceType == TovrinRequestTypeAPI, "Unhandled TovrinRequestType");
    return urlService_->URLForAPI();
}

net::URLRequest TovrinEndpoint::URLRequestWithBaseURL(const QUrl& baseURL,
                                                      const TovrinRequest& request) const {
    QUrl url = URLBySettingQueryItems(baseURL, request.queryItems());
    // Percent-encoded: a value placed in the path is one segment of it (URLPathSegment).
    url.setPath(request.path(), QUrl::TolerantMode);
    net::URLRequest urlRequest(url);
    urlRequest.setHTTPMethod(request.HTTPMethod());

    std::optional<QString> contentType;
    // The body depends on the record's concrete type. A JSON record gets a Content-Type only when
    // it has a body, while a binary one always passes its own type. Any other record type gets no
    // body and no Content-Type set here.
    if (const auto* jsonRequest = dynamic_cast<const TovrinJSONRequest*>(&request)) {
        urlRequest.setHTTPBody(TovrinService::dataFromJSON(jsonRequest->jsonBody()));
        if (jsonRequest->jsonBody()) contentType = jsonContentTypeHeaderValue;
    } else if (const auto* dataRequest = dynamic_cast<const TovrinBinaryDataRequest*>(&request)) {
        urlRequest.setHTTPBody(dataRequest->data());
        contentType = dataRequest->contentType();
    }
    return httpHeaderFurnisher_->furnishURLRequest(urlRequest, contentType);
}

}  // namespace tovrin
