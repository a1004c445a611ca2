/*
 * Exercises the plain web client against a loopback HTTP server and stub URL sessions. It covers
 * how successful answers are decoded, how statuses, error bodies and URL loading errors map to
 * service error codes, and when ban, deprecation and certificate listeners are told. It also
 * checks what the request generators put on the wire. The fixture owns one server and one
 * test::WebClient, whose listeners, notification center, reachability and refusal state are shared
 * by every service it makes, so state carries over even when each request gets a new service.
 */
#include "API/TovrinService.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QTcpServer>
#include <atomic>

#include "API/TovrinServiceError.h"
#include "API/WebClientTestSupport.h"
#include "fixtures/http/LoopbackHTTPServer.h"
#include "platform/net/URLError.h"
#include "support/TestSupport.h"

namespace tovrin {
namespace {

using test::LoopbackHTTPServer;
using test::ScriptedResponse;

// Parses the text into an array or an object for comparison. Any document that is not an array
// yields its object, which is empty for unparsable text.
QJsonValue json(const char* text) {
    const QJsonDocument document = QJsonDocument::fromJson(text);
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// Takes the response by value and returns the changed copy, so the scripted response it was given
// stays as it was.
ScriptedResponse withHeader(ScriptedResponse response, const QByteArray& name, const QByteArray& value) {
    response.headers.append(qMakePair(name, value));
    return response;
}

class TovrinServiceTest : public testing::Test {
protected:
    LoopbackHTTPServer server;
    test::WebClient client;

    Promise<QJsonValue> send(TovrinService& service, const QUrl& url) {
        auto promise = service.JSONWithURLRequest(service.GETRequestWithURL(url, std::nullopt));
        // Set before waiting, so each listener call can record whether this promise was still
        // pending.
        client.listeners->watched = promise;
        EXPECT_TRUE(test::waitFor(promise));
        return promise;
    }

    // Also requires an empty userInfo, since the mapped errors carry nothing beyond domain and
    // code.
    void expectFailure(const Promise<QJsonValue>& promise, qint64 code) {
        ASSERT_TRUE(promise.isRejected());
        EXPECT_EQ(promise.error()->domain(), TovrinServiceErrorDomain);
        EXPECT_EQ(promise.error()->code(), code);
        EXPECT_TRUE(promise.error()->userInfo().isEmpty());
    }

    // Each listener call, in order; every one came while the promise was still pending.
    QStringList listenerCalls() {
        QStringList names;
        for (const auto& call : client.listeners->calls) {
            EXPECT_TRUE(call.promiseWasPending) << call.name.toStdString();
            names.append(call.name);
        }
        // Clearing makes each call return only what was recorded since the previous one, so a loop
        // can check the calls per case.
        client.listeners->calls.clear();
        return names;
    }
};

// A 2xx with a JSON object or array fulfils with that value. Empty bodies, 204, null, a bare
// number and non-JSON all fail with DataNotReadable, and none reaches a listener.
TEST_F(TovrinServiceTest, SuccessfulAnswersFulfilWithTheirJSONAndUnreadableOnesFailWith9) {
    struct Case {
        const char* name;
        ScriptedResponse response;
        std::optional<QJsonValue> value;  // nothing: fails with 9
    };
    const Case cases[] = {
        {"empty object", ScriptedResponse::json(200, "{}"), json("{}")},
        {"empty array", ScriptedResponse::json(200, "[]"), json("[]")},
        {"object", ScriptedResponse::json(200, R"({"profiles":[{"profileId":"7"}],"ttl":60})"),
         json(R"({"profiles":[{"profileId":"7"}],"ttl":60})")},
        {"201 with an array", ScriptedResponse::json(201, "[1,2]"), json("[1,2]")},
        {"empty body", ScriptedResponse::json(200, ""), std::nullopt},
        {"204", ScriptedResponse::empty(204), std::nullopt},
        {"null", ScriptedResponse::json(200, "null"), std::nullopt},
        {"bare number", ScriptedResponse::json(200, "42"), std::nullopt},
        {"not JSON", ScriptedResponse::json(200, "<html></html>"), std::nullopt},
    };
    // One service serves every case, and each case enqueues the single answer its own request
    // consumes.
    auto service = client.makeService();
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        server.enqueue(testCase.response);
        const auto promise = send(*service, server.url("/v3/me/prefs"));
        if (testCase.value) {
            ASSERT_TRUE(promise.isFulfilled());
            EXPECT_EQ(*promise.value(), *testCase.value);
        } else {
            expectFailure(promise, TovrinServiceErrorDataNotReadable);
        }
        EXPECT_TRUE(listenerCalls().isEmpty());
    }
}

// Codes come from the body's code field, read also as a string, and the listed listener calls must
// come before settling. A 401, with or without a challenge, maps like any 4xx: code 4 gives 2 as
// it does under 404. Any 500-range status gives 12 whatever the body. Unknown codes, a body
// lacking code or message, a non-object body and statuses such as 302, 199 or 600 give 1.
TEST_F(TovrinServiceTest, ErrorAnswersMapToServiceCodesAndTellTheirListenerFirst) {
    struct Case {
        const char* name;
        ScriptedResponse response;
        qint64 code;
        QStringList listenerCalls;
    };
    const auto body = [](int status, const char* text) { return ScriptedResponse::json(status, text); };
    const Case cases[] = {
        {"404 code 4", body(404, R"({"code":4,"message":"no such member"})"), 2, {}},
        {"401 read as any 4xx", body(401, R"({"code":24,"message":"wrong"})"), 5, {}},
        {"401 with a challenge",
         withHeader(body(401, R"({"code":4,"message":"m"})"), "WWW-Authenticate", "Basic realm=\"t\""),
         2,
         {}},
        {"code 8", body(426, R"({"code":8,"message":"update"})"), 3, {"clientIsDeprecated"}},
        {"code 22", body(409, R"({"code":22,"message":"taken"})"), 4, {}},
        {"code 22 as text", body(409, R"({"code":"22","message":""})"), 4, {}},
        {"code 24", body(400, R"({"code":24,"message":"m"})"), 5, {}},
        {"code 27, empty message", body(403, R"({"code":27,"message":""})"), 6, {"userIsBanned"}},
        {"code 33", body(400, R"({"code":33,"message":"m"})"), 7, {}},
        {"code 34", body(400, R"({"code":34,"message":"m"})"), 8, {}},
        {"code 51", body(429, R"({"code":51,"message":"m"})"), 17, {}},
        {"code 0", body(400, R"({"code":0,"message":"m"})"), 1, {}},
        {"code 99", body(400, R"({"code":99,"message":"m"})"), 1, {}},
        {"code null", body(400, R"({"code":null,"message":"m"})"), 1, {}},
        {"no message", body(400, R"({"code":27})"), 1, {}},
        {"no code", body(400, R"({"message":"m"})"), 1, {}},
        {"an array", body(400, R"([{"code":27,"message":"m"}])"), 1, {}},
        {"not JSON", body(400, "Bad Request"), 1, {}},
        {"no body", ScriptedResponse::empty(400), 1, {}},
        {"500 whatever its body", body(500, R"({"code":27,"message":"m"})"), 12, {}},
        {"503", ScriptedResponse::empty(503), 12, {}},
        {"302", withHeader(ScriptedResponse::empty(302), "Location", "/elsewhere"), 1, {}},
        {"199", ScriptedResponse::empty(199), 1, {}},
        {"600", body(600, "{}"), 1, {}},
    };
    auto service = client.makeService();
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        server.enqueue(testCase.response);
        expectFailure(send(*service, server.url("/v3/me")), testCase.code);
        EXPECT_EQ(listenerCalls(), testCase.listenerCalls);
    }
    // Each case reached the server exactly once, so none was retried.
    EXPECT_EQ(server.requests().size(), std::size(cases));
}

// A ban or a deprecation is told again only after an accepted request ended it: any accepted
// request for a deprecation, a signed-in one for a ban.
TEST_F(TovrinServiceTest, ListenersAreToldOncePerChangeOfState) {
    struct Step {
        const char* name;
        ScriptedResponse response;
        bool signedIn;
        QStringList told;
    };
    const auto banned = ScriptedResponse::json(403, R"({"code":27,"message":"banned"})");
    const auto deprecated = ScriptedResponse::json(426, R"({"code":8,"message":"update"})");
    const auto accepted = ScriptedResponse::json(200, "{}");
    const Step steps[] = {
        {"banned", banned, true, {"userIsBanned"}},
        {"banned again", banned, true, {}},
        {"accepted signed out", accepted, false, {}},
        {"still banned", banned, true, {}},
        {"accepted signed in", accepted, true, {}},
        {"banned once more", banned, true, {"userIsBanned"}},
        {"deprecated", deprecated, false, {"clientIsDeprecated"}},
        {"deprecated again", deprecated, true, {}},
        {"accepted", accepted, false, {}},
        {"deprecated once more", deprecated, false, {"clientIsDeprecated"}},
    };
    // Steps share one refusal state in order, so each expectation depends on the steps before it.
    // An accepted signed-out request leaves the ban in place, so "still banned" tells nothing. An
    // accepted signed-in one ends it, so the next ban is told again.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // A new web client for every request, as the container makes them.
        auto service = client.makeService();
        net::URLRequest request = service->GETRequestWithURL(server.url("/v3/me"), std::nullopt);
        // Adding any Authorization header is how a step makes its request a signed-in one.
        if (step.signedIn) request.setValue(QStringLiteral("Bearer token"), "Authorization");
        server.enqueue(step.response);
        const auto promise = service->JSONWithURLRequest(request);
        client.listeners->watched = promise;
        ASSERT_TRUE(test::waitFor(promise));
        EXPECT_EQ(listenerCalls(), step.told);
    }
}

// Four services get a ban answer at the same time, and the shared refusal state lets only one
// userIsBanned call through.
TEST_F(TovrinServiceTest, ABanReportedBySeveralRequestsAtOnceIsToldOnce) {
    std::vector<Promise<QJsonValue>> promises;
    for (int request = 0; request < 4; ++request) {
        server.enqueue(ScriptedResponse::json(403, R"({"code":27,"message":"banned"})"));
        auto service = client.makeService();
        promises.push_back(
            service->JSONWithURLRequest(service->GETRequestWithURL(server.url("/v3/me"), std::nullopt)));
    }
    for (const auto& promise : promises) {
        ASSERT_TRUE(test::waitFor(promise));
        expectFailure(promise, 6);
    }
    QStringList told;
    // Reads the calls directly, because no promise is set as watched here and the pending check of
    // listenerCalls does not apply.
    for (const auto& call : client.listeners->calls) told << call.name;
    EXPECT_EQ(told, QStringList{"userIsBanned"});
}

// Failures from real transports. An untrusted certificate gives 15 and one certificateMismatched
// call. A hung answer past the 0.2 timeout, a dropped connection and a closed port each give 1.
TEST_F(TovrinServiceTest, TransportFailuresAgainstRealServers) {
    LoopbackHTTPServer untrusted(LoopbackHTTPServer::Certificate::Localhost);
    expectFailure(send(*client.makeService(), untrusted.url("/v3/me")), 15);
    EXPECT_EQ(listenerCalls(), QStringList{"certificateMismatched"});

    server.enqueue(ScriptedResponse::hang());
    expectFailure(send(*client.makeService(0.2), server.url("/v3/slow")), 1);  // timed out

    server.setHandler([](const auto&) { return ScriptedResponse::drop(); });
    expectFailure(send(*client.makeService(), server.url("/v3/dropped")), 1);

    expectFailure(send(*client.makeService(), test::closedPortURL()), 1);
    // The same closed port now gives 16, so reachability, not the error itself, decides between 1
    // and 16.
    client.reachability->setStatus(net::NetworkStatus::NotReachable);
    expectFailure(send(*client.makeService(), test::closedPortURL()), 16);
    EXPECT_TRUE(listenerCalls().isEmpty());
}

// A session that fails every request with the given error, for the codes our session never makes.
class FailingSession : public net::URLSession {
public:
    // Never touches the network: each dataTaskPromise is an already rejected promise carrying the
    // given error, and the base session gets a null reachability.
    explicit FailingSession(Error error) : URLSession({}, nullptr), error_(std::move(error)) {}
    Promise<net::DataTaskResponse> dataTaskPromise(const net::URLRequest&) override {
        return Promise<net::DataTaskResponse>::rejected(error_);
    }

private:
    Error error_;
};

TEST_F(TovrinServiceTest, URLLoadingErrorsMapToServiceCodes) {
    struct Case {
        Error error;
        qint64 code;
        QStringList listenerCalls;
    };
    // Raw URL error codes. Only -1202 in the URL error domain gives 15 and a listener call, and
    // -1009 gives 16. Every other code gives 1, including -1202 under another domain.
    const Case cases[] = {
        {net::makeURLError(-1202), 15, {"certificateMismatched"}},
        {net::makeURLError(310), 1, {}},  // an HTTPS proxy that failed
        {net::makeURLError(305), 1, {}},
        {net::makeURLError(-1009), 16, {}},
        {net::makeURLError(-1001), 1, {}},
        {net::makeURLError(-1012), 1, {}},
        {net::makeURLError(-1004), 1, {}},
        {Error("OtherDomain", -1202), 1, {}},
    };
    for (const Case& testCase : cases) {
        // The error's description labels each case in the failure output.
        SCOPED_TRACE(testCase.error.description().toStdString());
        auto service = client.makeService(std::make_shared<FailingSession>(testCase.error));
        expectFailure(send(*service, server.url("/")), testCase.code);
        EXPECT_EQ(listenerCalls(), testCase.listenerCalls);
    }
}

// Sets the process's proxy for the test's lifetime.
class ApplicationProxy {
public:
    // Saves the current application proxy and restores it in the destructor, so even a failed
    // assertion can't leave later tests routed through a fake proxy.
    explicit ApplicationProxy(quint16 port) : original_(QNetworkProxy::applicationProxy()) {
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", port));
    }
    ~ApplicationProxy() { QNetworkProxy::setApplicationProxy(original_); }

private:
    QNetworkProxy original_;
};

// A proxy that cannot be reached, or that refuses the tunnel, is a connection that failed: code 1,
// never the certificate screen. The hosts behind it are never looked up.
TEST_F(TovrinServiceTest, AProxyThatFailsIsAConnectionFailureNotACertificateMismatch) {
    LoopbackHTTPServer forbiddingProxy;
    // Answers every request, a CONNECT included, with 403, so a tunnel through it is refused.
    forbiddingProxy.setHandler([](const auto&) { return ScriptedResponse::empty(403); });
    LoopbackHTTPServer challengingProxy;
    // Answers 407 with a proxy challenge, for a tunnel that needs credentials the client does not
    // have.
    challengingProxy.setHandler([](const auto&) {
        return withHeader(ScriptedResponse::empty(407), "Proxy-Authenticate", "Basic realm=\"proxy\"");
    });
    const auto closedPort = quint16(test::closedPortURL().port());
    const auto port = [](const LoopbackHTTPServer& server) { return quint16(server.url().port()); };
    struct Case {
        const char* name;
        quint16 proxyPort;
        QUrl url;
        std::optional<qint64> urlErrorCode;  // the session's, where the platform names the proxy
    };
    const Case cases[] = {
        {"closed port, http", closedPort, QUrl("http://api.tovrin.test/v3/me"), std::nullopt},
        {"closed port, https", closedPort, QUrl("https://api.tovrin.test/v3/me"), std::nullopt},
        {"tunnel forbidden", port(forbiddingProxy), QUrl("https://api.tovrin.test/v3/me"), std::nullopt},
        {"tunnel needs credentials", port(challengingProxy), QUrl("https://api.tovrin.test/v3/me"),
         net::URLErrorHTTPSProxyConnectionFailure},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Scoped to one case, so the proxy is restored before the next case sets its own.
        ApplicationProxy proxy(testCase.proxyPort);
        // First the raw session alone. Its error must not be the untrusted-certificate code, so a
        // 15 from the service could not have come from the session.
        net::URLSession session({}, client.reachability);
        const auto direct = session.dataTaskPromise(net::URLRequest(testCase.url));
        ASSERT_TRUE(test::waitFor(direct));
        ASSERT_TRUE(direct.isRejected());
        EXPECT_NE(direct.error()->code(), net::URLErrorServerCertificateUntrusted);
        if (testCase.urlErrorCode) {
            EXPECT_EQ(direct.error()->code(), *testCase.urlErrorCode);
        }

        // Then the service over the same proxy must map the failure to TovrinServiceErrorGeneric,
        // with no listener call.
        expectFailure(send(*client.makeService(), testCase.url), TovrinServiceErrorGeneric);
        EXPECT_TRUE(listenerCalls().isEmpty());
    }
    for (const LoopbackHTTPServer* proxy : {&forbiddingProxy, &challengingProxy}) {
        ASSERT_FALSE(proxy->requests().isEmpty());
        // Every request either proxy received is a CONNECT, the tunnel set-up for https, and never
        // the request itself.
        for (const auto& request : proxy->requests()) EXPECT_EQ(request.method, "CONNECT");
    }
}

// A DELETE has nothing to read in its answer: an empty 2xx body fulfils with an undefined value. Every
// other request still needs JSON, and a DELETE's body, when there is one, is still read.
TEST_F(TovrinServiceTest, AnEmptySuccessfulAnswerToADeleteFulfils) {
    struct Case {
        const char* name;
        QByteArray method;
        ScriptedResponse response;
        std::optional<QJsonValue> value;  // nothing: fails with 9
    };
    const Case cases[] = {
        {"DELETE, 204", "DELETE", ScriptedResponse::empty(204), QJsonValue(QJsonValue::Undefined)},
        {"DELETE, 200 empty", "DELETE", ScriptedResponse::json(200, ""), QJsonValue(QJsonValue::Undefined)},
        {"DELETE, 200 object", "DELETE", ScriptedResponse::json(200, R"({"a":1})"), json(R"({"a":1})")},
        {"DELETE, 200 null", "DELETE", ScriptedResponse::json(200, "null"), std::nullopt},
        {"GET, 204", "GET", ScriptedResponse::empty(204), std::nullopt},
        {"POST, 200 empty", "POST", ScriptedResponse::json(200, ""), std::nullopt},
    };
    auto service = client.makeService();
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        server.enqueue(testCase.response);
        const QUrl url = server.url("/v3/push-tokens/00ab");
        // Picks the generator matching the case's method, so it is the request's method, not its
        // URL, that decides whether an empty body fulfils.
        const net::URLRequest request =
            testCase.method == "DELETE" ? service->DELETERequestWithURL(url, std::nullopt)
            : testCase.method == "POST"
                ? service->POSTRequestWithURLJSONBody(url, std::nullopt, QJsonObject())
                : service->GETRequestWithURL(url, std::nullopt);
        const auto promise = service->JSONWithURLRequest(request);
        ASSERT_TRUE(test::waitFor(promise));
        // Confirms the generator put the expected method on the wire before the result is checked.
        EXPECT_EQ(server.requests().last().method, testCase.method);
        if (testCase.value) {
            ASSERT_TRUE(promise.isFulfilled());
            EXPECT_EQ(*promise.value(), *testCase.value);
        } else {
            expectFailure(promise, TovrinServiceErrorDataNotReadable);
        }
    }
}

// A 200 and a 500 each post exactly one begin and then one end notification. A request sent
// through JSONWithURLRequestDeferred posts none.
TEST_F(TovrinServiceTest, ActivityNotificationsBracketEachRequestOfItsOwn) {
    QStringList posted;
    auto begin = client.notificationCenter->addObserver(
        HTTPActivityDidBeginNotification, nullptr, [&](const Notification& n) { posted.append(n.name); });
    auto end = client.notificationCenter->addObserver(HTTPActivityDidEndNotification, nullptr,
                                                      [&](const Notification& n) { posted.append(n.name); });
    auto service = client.makeService();
    const QStringList bracket = {HTTPActivityDidBeginNotification, HTTPActivityDidEndNotification};
    for (const auto& response : {ScriptedResponse::json(200, "{}"), ScriptedResponse::empty(500)}) {
        server.enqueue(response);
        send(*service, server.url("/"));
        // Notifications can follow the promise's settling, so the test waits for both rather than
        // checking at once.
        ASSERT_TRUE(test::runUntil([&] { return posted.size() == 2; }));
        EXPECT_EQ(posted, bracket);
        posted.clear();
    }

    auto deferred = TovrinService::JSONDeferred::make();
    service->JSONWithURLRequestDeferred(service->GETRequestWithURL(server.url("/quiet"), std::nullopt),
                                        deferred);
    ASSERT_TRUE(test::waitFor(deferred.promise));
    // Drains the main queue, so any late notification from the deferred request would already be
    // in posted.
    test::drainMainQueue();
    EXPECT_TRUE(posted.isEmpty());
}

// Runs its work on the thread pool and notes where.
class RecordingQueue : public OperationQueue {
public:
    // Counts each operation and hands it to the base queue wrapped, so the test notes if a block
    // ever runs on the main thread. Both fields are atomic because pool threads write them while
    // the test reads them.
    void addOperation(Block block) override {
        ++operations;
        OperationQueue::addOperation([this, block = std::move(block)] {
            if (MainQueue::isMainThread()) ranOnMain = true;
            block();
        });
    }
    std::atomic<int> operations{0};
    std::atomic<bool> ranOnMain{false};
};

// A 200 object and a 200 null are both decoded on the background queue, and the null then fails.
// Either way the promise settles on the main thread. The 404's body is read without the queue,
// which keeps the count at 2.
TEST_F(TovrinServiceTest, SuccessfulBodiesAreDecodedOffTheMainThreadAndSettledOnIt) {
    auto queue = std::make_shared<RecordingQueue>();
    net::URLSessionConfiguration configuration;
    auto service =
        client.makeService(std::make_shared<net::URLSession>(configuration, client.reachability), queue);
    bool settledOnMain = false;
    for (const QByteArray body : {"{\"a\":1}", "null"}) {
        server.enqueue(ScriptedResponse::json(200, body));
        const auto promise = send(*service, server.url("/"));
        // Both handlers record the thread, and only the one matching the outcome runs.
        promise.then([&](const QJsonValue&) { settledOnMain = MainQueue::isMainThread(); });
        promise.catchError([&](const Error&) { settledOnMain = MainQueue::isMainThread(); });
        ASSERT_TRUE(test::runUntil([&] { return settledOnMain; }));
        settledOnMain = false;
    }
    server.enqueue(ScriptedResponse::json(404, R"({"code":4,"message":"m"})"));
    send(*service, server.url("/"));
    EXPECT_EQ(queue->operations, 2);  // error bodies are read at once
    EXPECT_FALSE(queue->ranOnMain);
}

// Checks the method, query, Content-Type and body each generator produces as the server receives
// them. Every request must also carry the fixed User-Agent and JSON Accept, and no Authorization
// from the plain client.
TEST_F(TovrinServiceTest, RequestGeneratorsPutHeadersBodyAndQueryOnTheWire) {
    struct Case {
        const char* name;
        net::URLRequest request;
        QByteArray method;
        QString query;
        std::optional<QByteArray> contentType;
        QByteArray body;
    };
    auto service = client.makeService();
    // The URL already has a query. Passing query items replaces it with pageNumber=2, while
    // nullopt or an empty list leaves old=1 as it is.
    const QUrl url(server.url("/v3/me/prefs").toString() + "?old=1");
    const URLQueryItems page = {{"pageNumber", "2"}};
    const QJsonObject body{{"phrase", "hello"}};
    const Case cases[] = {
        {"GET", service->GETRequestWithURL(url, page), "GET", "pageNumber=2", std::nullopt, ""},
        {"GET, empty query items", service->GETRequestWithURL(url, URLQueryItems{}), "GET", "old=1",
         std::nullopt, ""},
        {"POST JSON", service->POSTRequestWithURLJSONBody(url, std::nullopt, body), "POST", "old=1",
         "application/json", R"({"phrase":"hello"})"},
        {"POST data",
         service->POSTRequestWithURLData(url, std::nullopt, QByteArray("\xff\xd8"), "image/jpeg"), "POST",
         "old=1", "image/jpeg", "\xff\xd8"},
        {"PUT JSON", service->PUTRequestWithURL(url, page, body), "PUT", "pageNumber=2", "application/json",
         R"({"phrase":"hello"})"},
        {"DELETE", service->DELETERequestWithURL(url, std::nullopt), "DELETE", "old=1", std::nullopt, ""},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The result is ignored, because this test checks only the request the server recorded.
        test::waitFor(service->JSONWithURLRequest(testCase.request));
        const auto& received = server.requests().last();
        EXPECT_EQ(received.method, testCase.method);
        EXPECT_EQ(received.path, "/v3/me/prefs");
        EXPECT_EQ(received.query, testCase.query);
        EXPECT_EQ(received.header("Content-Type"), testCase.contentType);
        EXPECT_EQ(received.body, testCase.body);
        EXPECT_EQ(received.header("User-Agent"), "Tovrin3/3.0 (42; iPhone; iOS 8.1)");
        EXPECT_EQ(received.header("Accept"), "application/json");
        EXPECT_FALSE(received.header("Authorization").has_value());
    }
}

}  // namespace
}  // namespace tovrin
