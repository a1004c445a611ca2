/*
 * Runs URLSession against a local HTTP server that answers from a script of responses, with a fake
 * reachability source, and checks which outcomes settle as answers and which as errors with URL
 * loading codes. Any status code, even 600, is an answer; timeouts, dropped or refused
 * connections, certificate failures and destroyed sessions give errors. Requests made while a
 * first frame is expected wait until it is painted, and destroying a session cancels its pending
 * and in-flight requests.
 */
#include "platform/net/URLSession.h"

#include <gtest/gtest.h>

#include <QTcpServer>

#include "fixtures/http/LoopbackHTTPServer.h"
#include "fixtures/net/FakeReachability.h"
#include "platform/foundation/FirstFrame.h"
#include "platform/net/URLError.h"
#include "support/TestSupport.h"

namespace tovrin::net {
namespace {

using test::FakeReachability;
using test::LoopbackHTTPServer;
using test::ScriptedResponse;

// Each test gets a fresh fake reachability, which is handed to every session the fixture makes.
class URLSessionTest : public testing::Test {
protected:
    std::shared_ptr<FakeReachability> reachability = std::make_shared<FakeReachability>();

    std::shared_ptr<URLSession> makeSession(URLSessionConfiguration configuration = {}) {
        return std::make_shared<URLSession>(configuration, reachability);
    }

    // The settled promise: the answer, or the error's code.
    static Promise<DataTaskResponse> send(URLSession& session, const URLRequest& request) {
        // If the promise never settles, EXPECT_TRUE records a failure, yet the promise is still
        // returned to the caller.
        auto promise = session.dataTaskPromise(request);
        EXPECT_TRUE(test::waitFor(promise));
        return promise;
    }

    // Returns 0 after recording a failure when the request succeeds, so a caller's comparison
    // against an error code fails as well.
    static qint64 failureCode(URLSession& session, const URLRequest& request) {
        const auto error = send(session, request).error();
        if (!error) {
            ADD_FAILURE() << "The request did not fail";
            return 0;
        }
        EXPECT_EQ(error->domain(), URLErrorDomain);
        return error->code();
    }
};

TEST_F(URLSessionTest, EveryStatusIsAnAnswerWithItsHeadersAndBody) {
    LoopbackHTTPServer server;
    auto session = makeSession();
    // Informational, success, redirect, client error, server error and out-of-range statuses all
    // settle as answers, not as errors.
    for (const int status : {199, 200, 201, 302, 400, 401, 403, 404, 407, 418, 500, 503, 600}) {
        SCOPED_TRACE(status);
        ScriptedResponse response =
            ScriptedResponse::json(status, "{\"status\":" + QByteArray::number(status) + "}");
        // Header lookup ignores case: the header is sent as X-Answer and read back as x-answer.
        response.headers.append(qMakePair(QByteArray("X-Answer"), QByteArray("yes")));
        if (status == 302)
            response.headers.append(qMakePair(QByteArray("Location"), QByteArray("/elsewhere")));
        if (status == 401) {
            response.headers.append(
                qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"tovrin\"")));
        }
        server.enqueue(response);
        const auto answer = send(*session, URLRequest(server.url("/v3/status"))).value();
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->response.statusCode(), status);
        EXPECT_EQ(answer->response.valueForHTTPHeaderField("x-answer"), "yes");
        // An informational status carries no body.
        EXPECT_EQ(answer->data, status == 199 ? QByteArray() : response.body);
    }
    // Neither the redirect nor the challenge was followed up.
    EXPECT_EQ(server.requests().size(), 13);
}

TEST_F(URLSessionTest, AnAnswerWithoutABodyIsAnEmptyBody) {
    LoopbackHTTPServer server;
    server.enqueue(ScriptedResponse::empty(204));
    // A 204 without a body gives empty data, not a failure.
    auto answer = send(*makeSession(), URLRequest(server.url("/"))).value();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->response.statusCode(), 204);
    EXPECT_TRUE(answer->data.isEmpty());
}

TEST_F(URLSessionTest, SendsTheRequestAsGiven) {
    LoopbackHTTPServer server;
    auto session = makeSession();
    // The URL is built from text so that the server receives the path and the query as separate
    // parts of the request.
    URLRequest request(QUrl(server.url().toString() + "/v3/me/blocks/42?first=1&second=two"));
    request.setHTTPMethod("DELETE");
    request.setValue("application/json", "Content-Type");
    request.setValue("Tovrin3 token", "Authorization");
    request.setHTTPBody("{\"a\":1}");
    request.setProperty("kept inside", "Marker");  // never sent
    send(*session, request);

    ASSERT_EQ(server.requests().size(), 1);
    const auto& received = server.requests().first();
    EXPECT_EQ(received.method, "DELETE");
    EXPECT_EQ(received.path, "/v3/me/blocks/42");
    EXPECT_EQ(received.query, "first=1&second=two");
    EXPECT_EQ(received.header("Content-Type"), "application/json");
    EXPECT_EQ(received.header("Authorization"), "Tovrin3 token");
    EXPECT_EQ(received.body, "{\"a\":1}");
    // A property set on the request stays with the request object; neither its name nor its value
    // may appear among the headers sent.
    for (const auto& [name, value] : received.headers) {
        EXPECT_NE(name.toLower(), "marker");
        EXPECT_NE(value, "kept inside");
    }
}

TEST_F(URLSessionTest, ARequestWithoutDataForItsTimeOutFails) {
    LoopbackHTTPServer server;
    server.enqueue(ScriptedResponse::hang());
    URLSessionConfiguration configuration;
    // A hanging response sends nothing at all, so a timeout of 0.2 seconds must end the request
    // with the timed-out code.
    configuration.timeoutIntervalForRequest = 0.2;
    auto session = makeSession(configuration);
    EXPECT_EQ(failureCode(*session, URLRequest(server.url("/slow"))), URLErrorTimedOut);
}

TEST_F(URLSessionTest, TransportFailuresMapToURLLoadingCodes) {
    LoopbackHTTPServer server;
    auto session = makeSession();
    // The handler drops every connection, so the first request ends with a lost connection; the
    // second goes to a closed port and cannot connect.
    server.setHandler([](const auto&) { return ScriptedResponse::drop(); });
    EXPECT_EQ(failureCode(*session, URLRequest(server.url("/dropped"))), URLErrorNetworkConnectionLost);
    EXPECT_EQ(failureCode(*session, URLRequest(test::closedPortURL())), URLErrorCannotConnectToHost);
}

TEST_F(URLSessionTest, WithoutNetworkAFailedConnectionMeansNotConnected) {
    // With reachability reporting no network, a refused connection is reported as not connected
    // instead of cannot connect.
    reachability->setStatus(NetworkStatus::NotReachable);
    EXPECT_EQ(failureCode(*makeSession(), URLRequest(test::closedPortURL())), URLErrorNotConnectedToInternet);
}

TEST_F(URLSessionTest, WithoutNetworkAnAnswerIsStillAnAnswer) {
    reachability->setStatus(NetworkStatus::NotReachable);
    LoopbackHTTPServer server;
    server.enqueue(ScriptedResponse::empty(500));
    // Reachability changes only how failures are named; a real answer still arrives, even a 500.
    EXPECT_EQ(send(*makeSession(), URLRequest(server.url("/"))).value()->response.statusCode(), 500);
}

// A launch's requests wait for its first frame; a session gone meanwhile cancels its waiting ones.
TEST_F(URLSessionTest, RequestsMadeBeforeTheFirstFrameStartOnceItIsPainted) {
    LoopbackHTTPServer server;
    server.enqueue(ScriptedResponse::empty(204));
    auto session = makeSession();
    // Once a first frame is expected, new requests are held until painted is called.
    FirstFrame::expect();
    auto waiting = session->dataTaskPromise(URLRequest(server.url("/early")));
    // This session is a temporary shared pointer released at the end of the statement, so its
    // request is the one that ends as cancelled.
    auto dropped = makeSession()->dataTaskPromise(URLRequest(server.url("/dropped")));
    // Running the main queue shows that the requests are held back by the frame and are not merely
    // still unscheduled.
    test::drainMainQueue();
    EXPECT_TRUE(waiting.isPending());
    EXPECT_TRUE(dropped.isPending());

    FirstFrame::painted();
    ASSERT_TRUE(test::waitFor(waiting));
    ASSERT_TRUE(waiting.value().has_value());
    EXPECT_EQ(waiting.value()->response.statusCode(), 204);
    ASSERT_TRUE(test::waitFor(dropped));
    ASSERT_TRUE(dropped.error().has_value());
    EXPECT_EQ(dropped.error()->code(), URLErrorCancelled);
    // Only the surviving session's request reached the server.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().front().path, "/early");
}

TEST_F(URLSessionTest, AnUntrustedCertificateFailsAsUntrusted) {
    struct Case {
        const char* name;
        LoopbackHTTPServer::Certificate certificate;
        bool trustTestAuthority;
        std::optional<qint64> failure;
    };
    // The server's certificate verifies only when the test authority file is added and the
    // certificate names this host; in every other case the request fails as untrusted.
    const Case cases[] = {
        {"unknown authority", LoopbackHTTPServer::Certificate::Localhost, false,
         URLErrorServerCertificateUntrusted},
        {"trusted authority", LoopbackHTTPServer::Certificate::Localhost, true, std::nullopt},
        {"another host's certificate", LoopbackHTTPServer::Certificate::OtherHost, true,
         URLErrorServerCertificateUntrusted},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        LoopbackHTTPServer server(testCase.certificate);
        URLSessionConfiguration configuration;
        if (testCase.trustTestAuthority) {
            configuration.additionalTrustedCAFile = LoopbackHTTPServer::certificateAuthorityFile();
        }
        auto session = makeSession(configuration);
        const auto outcome = send(*session, URLRequest(server.url("/v3/secure")));
        if (testCase.failure) {
            ASSERT_TRUE(outcome.isRejected());
            EXPECT_EQ(outcome.error()->code(), *testCase.failure);
            // The handshake fails before any HTTP request is written, so the server records
            // nothing.
            EXPECT_TRUE(server.requests().isEmpty());
        } else {
            ASSERT_TRUE(outcome.isFulfilled());
            EXPECT_EQ(outcome.value()->response.statusCode(), 200);
        }
    }
}

TEST_F(URLSessionTest, ASessionGoingAwayCancelsWhatIsInFlight) {
    LoopbackHTTPServer server;
    server.enqueue(ScriptedResponse::hang());
    auto session = makeSession();
    auto promise = session->dataTaskPromise(URLRequest(server.url("/")));
    // Waiting until the server has the request makes sure the cancel hits a request already in
    // flight, not one still waiting to start.
    ASSERT_TRUE(server.waitForRequests(1));
    // Dropping the last shared pointer destroys the session, which settles the hanging request as
    // cancelled.
    session.reset();
    ASSERT_TRUE(test::waitFor(promise));
    EXPECT_EQ(promise.error()->code(), URLErrorCancelled);
}

}  // namespace
}  // namespace tovrin::net
