/*
 * Drives the signed-in web client end to end against a loopback HTTP server. It checks how the
 * session token is attached, when a refused request starts one shared session renewal and a
 * resend, and how failed renewals and ended sessions become service errors. Most tests build a
 * SessionTestWorld: its injector supplies the client, its server records every request and plays
 * scripted or held answers, and its url session can fail a request before sending. Tests that need
 * a client outside the container construct AuthenticatedTovrinService directly, with a fixed token
 * source and no session services, so no renewal can start.
 */
#include "API/AuthenticatedTovrinService.h"

#include <gtest/gtest.h>

#include "API/RequestAuthenticator.h"
#include "API/SessionTokenSource.h"
#include "API/TovrinServiceError.h"
#include "API/WebClientTestSupport.h"
#include "Authentication/SessionGeneration.h"
#include "Authentication/SessionTestWorld.h"

namespace tovrin {
namespace {

using test::RecordedRequest;
using test::ScriptedResponse;
using test::SessionTestWorld;

// A request of a signed-in member through the container's signed-in client, straight to the
// loopback server; the renewal goes to the configured host.
Promise<QJsonValue> send(SessionTestWorld& world, const QString& path) {
    auto service = world.injector.get<AuthenticatedTovrinService>();
    // The non-empty body and the JSON content type give the resend test something to compare,
    // since a resent request must carry the same body and Content-Type as the first attempt.
    const net::URLRequest request = service->constructRequestWithHTTPMethod(
        "GET", world.server.url(path), std::nullopt, QByteArray(R"({"a":1})"), jsonContentTypeHeaderValue);
    return service->JSONWithURLRequest(request);
}

// Waits for the promise to settle and records a test failure if it never does, but still returns
// the promise so callers can assert on its state.
Promise<QJsonValue> sendAndWait(SessionTestWorld& world, const QString& path) {
    auto promise = send(world, path);
    EXPECT_TRUE(test::waitFor(promise));
    return promise;
}

// Returns nullopt when the request carried no Authorization header, which is how the renewal
// request is told apart from the authenticated ones.
std::optional<QByteArray> authorization(const RecordedRequest& request) {
    return request.header("Authorization");
}

// Each test gets its own SessionTestWorld, so routes, recorded requests, listener calls and
// session state never carry over between tests. The member helpers only forward to the free
// functions with that world.
class AuthenticatedTovrinServiceTest : public testing::Test {
protected:
    Promise<QJsonValue> send(const QString& path) { return tovrin::send(world, path); }
    Promise<QJsonValue> sendAndWait(const QString& path) { return tovrin::sendAndWait(world, path); }

    SessionTestWorld world;
};

TEST_F(AuthenticatedTovrinServiceTest, ARequestCarriesTheSessionTokenAndPostsNoActivity) {
    world.launchSignedIn("7", "token-0");
    // Counts begin and end notifications alike. world.settle() runs before the check, so a
    // notification posted asynchronously after the promise settled would still be counted and fail
    // the test.
    int activity = 0;
    auto begin = world.injector.get<NotificationCenter>()->addObserver(
        HTTPActivityDidBeginNotification, nullptr, [&](const Notification&) { ++activity; });
    auto end = world.injector.get<NotificationCenter>()->addObserver(
        HTTPActivityDidEndNotification, nullptr, [&](const Notification&) { ++activity; });

    ASSERT_TRUE(sendAndWait("/v3/me").isFulfilled());

    ASSERT_EQ(world.requestsTo("GET /v3/me").size(), 1);
    // The header value is the scheme prefix followed by the token the launch stored.
    EXPECT_EQ(authorization(world.requestsTo("GET /v3/me")[0]), "Tovrin3 token-0");
    EXPECT_TRUE(world.requestsTo("POST /v3/sessions").isEmpty());
    world.settle();
    EXPECT_EQ(activity, 0);
}

// A remembered member launched without a token, so the first request renews before it is sent. The
// renewal posts the stored email and password, and the renewed token is both sent on the GET and
// kept in the session's credentials.
TEST_F(AuthenticatedTovrinServiceTest, ARememberedMembersFirstRequestRenewsFirst) {
    world.remember("ann@example.com", "secret", "7");
    auto session = world.launch();
    world.route("POST /v3/sessions", SessionTestWorld::sessionResponse(7, "token-1"));

    const auto promise = sendAndWait("/v3/me");

    ASSERT_TRUE(promise.isFulfilled());
    const auto renewals = world.requestsTo("POST /v3/sessions");
    ASSERT_EQ(renewals.size(), 1);
    EXPECT_EQ(renewals[0].body, R"({"email":"ann@example.com","password":"secret"})");
    // The renewal itself goes out without an Authorization header.
    EXPECT_FALSE(authorization(renewals[0]).has_value());
    const auto sent = world.requestsTo("GET /v3/me");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(authorization(sent[0]), "Tovrin3 token-1");
    EXPECT_EQ(session->credentials(), SessionCredentials("token-1", "xmpp-1"));
}

TEST_F(AuthenticatedTovrinServiceTest, A401RenewsOnceAndResendsTheSameRequestWithTheNewAuthorization) {
    world.launchSignedIn("7", "token-0");
    // The route plays its listed answers in turn, first a bodiless 401 and then a 200, so only the
    // resend succeeds.
    world.route("GET /v3/me",
                std::vector{ScriptedResponse::empty(401), ScriptedResponse::json(200, R"({"ok":1})")});
    world.route("POST /v3/sessions", SessionTestWorld::sessionResponse("7", "token-1"));

    const auto promise = sendAndWait("/v3/me");

    ASSERT_TRUE(promise.isFulfilled());
    EXPECT_EQ(promise.value()->toObject().value("ok"), 1);
    EXPECT_EQ(world.requestsTo("POST /v3/sessions").size(), 1);
    const auto sent = world.requestsTo("GET /v3/me");
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(authorization(sent[0]), "Tovrin3 token-0");
    EXPECT_EQ(authorization(sent[1]), "Tovrin3 token-1");
    // The resend is the first request with only Authorization replaced. Body, Content-Type and
    // User-Agent are compared with the first attempt to prove it.
    EXPECT_EQ(sent[1].body, sent[0].body);
    EXPECT_EQ(sent[1].header("Content-Type"), sent[0].header("Content-Type"));
    EXPECT_EQ(sent[1].header("User-Agent"), sent[0].header("User-Agent"));
}

// Every GET answers 401, so the resend after a successful renewal is refused as well. The client
// gives up with SessionRenewalFailed rather than renewing again, which leaves one renewal and two
// GETs.
TEST_F(AuthenticatedTovrinServiceTest, ARequestRefusedAgainAfterItsRenewalFailsWith10) {
    world.launchSignedIn();
    world.route("GET /v3/me", ScriptedResponse::empty(401));
    world.route("POST /v3/sessions", SessionTestWorld::sessionResponse("7", "token-1"));

    const auto promise = sendAndWait("/v3/me");

    ASSERT_TRUE(promise.isRejected());
    EXPECT_EQ(*promise.error(), tovrinServiceError(TovrinServiceErrorSessionRenewalFailed));
    EXPECT_EQ(world.requestsTo("POST /v3/sessions").size(), 1);
    EXPECT_EQ(world.requestsTo("GET /v3/me").size(), 2);
}

TEST_F(AuthenticatedTovrinServiceTest, ACancelledAuthenticationRenewsAndResends) {
    world.launchSignedIn("7", "token-0");
    world.route("POST /v3/sessions", SessionTestWorld::sessionResponse("7", "token-1"));
    // Fails only requests still carrying the old token, before they reach the server, with the
    // user-cancelled-authentication URL error. The server therefore never records the first
    // attempt, and the single GET it does record is the resend with token-1.
    world.urlSession->failBeforeSending = [](const net::URLRequest& request) -> std::optional<Error> {
        if (request.valueForHTTPHeaderField("Authorization") != "Tovrin3 token-0") return std::nullopt;
        return net::makeURLError(net::URLErrorUserCancelledAuthentication);
    };

    const auto promise = sendAndWait("/v3/me");

    ASSERT_TRUE(promise.isFulfilled());
    EXPECT_EQ(world.requestsTo("POST /v3/sessions").size(), 1);
    ASSERT_EQ(world.requestsTo("GET /v3/me").size(), 1);
    EXPECT_EQ(authorization(world.requestsTo("GET /v3/me")[0]), "Tovrin3 token-1");
}

// A 403 carrying error code 27 maps to UserBanned and is passed on as it is. Unlike the 401 and
// the cancelled authentication above, it starts no renewal.
TEST_F(AuthenticatedTovrinServiceTest, A403IsNotRenewed) {
    world.launchSignedIn();
    world.route("GET /v3/me", SessionTestWorld::errorResponse(403, 27));

    const auto promise = sendAndWait("/v3/me");

    EXPECT_EQ(*promise.error(), tovrinServiceError(TovrinServiceErrorUserBanned));
    EXPECT_TRUE(world.requestsTo("POST /v3/sessions").isEmpty());
}

TEST_F(AuthenticatedTovrinServiceTest, RequestsWaitingForOneRenewalShareItAndAreResentInOrder) {
    world.remember("ann@example.com", "secret", "7");
    // The session's load of the favourites at launch waits for the same renewal; the chat client
    // may renew again later, answered at once.
    world.route("POST /v3/sessions",
                std::vector{ScriptedResponse::held(SessionTestWorld::sessionResponse("7", "token-1")),
                            SessionTestWorld::sessionResponse("7", "token-1")});
    // The held first entry keeps the launch's renewal open, so both test requests must queue
    // behind it. The second entry answers at once any later renewal.
    world.launch();
    // What the client sends, in its order: parallel connections may reach the server in another.
    // Held by the session past the test's end.
    const auto sent = std::make_shared<QStringList>();
    // Returning nullopt lets every request through, so the hook serves only to record paths as the
    // client sends them.
    world.urlSession->failBeforeSending = [sent](const net::URLRequest& request) -> std::optional<Error> {
        *sent << request.URL().path();
        return std::nullopt;
    };

    const auto first = send("/v3/first");
    const auto second = send("/v3/second");
    // Waits until the server has received its first request, the held renewal, and then checks
    // that no second renewal was sent while both test requests waited.
    ASSERT_TRUE(world.waitForRequests(1));
    EXPECT_LE(sent->count("/v3/sessions"), 1);  // both joined the launch's renewal
    // Releasing the held renewal lets the waiting requests go out with the new token.
    world.server.releaseHeldResponses();

    ASSERT_TRUE(test::waitFor(first));
    ASSERT_TRUE(test::waitFor(second));
    EXPECT_TRUE(first.isFulfilled());
    EXPECT_TRUE(second.isFulfilled());
    QStringList order;
    // Keeps only the two test paths, so the renewal and the launch's own requests don't affect the
    // order check.
    for (const QString& path : *sent) {
        if (path == "/v3/first" || path == "/v3/second") order << path;
    }
    EXPECT_EQ(order, QStringList({"/v3/first", "/v3/second"}));
}

// Both requests are refused while the only renewal is still held. The second refusal must join the
// pending renewal instead of starting its own, so exactly one POST is recorded.
TEST_F(AuthenticatedTovrinServiceTest, TwoRequestsMeeting401DuringOneRenewalMakeOneRenewalCall) {
    world.launchSignedIn("7", "token-0");
    for (const char* path : {"GET /v3/first", "GET /v3/second"}) {
        // Each path answers 200 only to the renewed token and 401 to anything else, so a request
        // succeeds exactly when it is resent with token-1.
        world.route(path, [](const RecordedRequest& request) {
            return request.header("Authorization") == "Tovrin3 token-1" ? ScriptedResponse::json(200, "{}")
                                                                        : ScriptedResponse::empty(401);
        });
    }
    world.route("POST /v3/sessions",
                ScriptedResponse::held(SessionTestWorld::sessionResponse("7", "token-1")));

    const auto first = send("/v3/first");
    const auto second = send("/v3/second");
    // Both refusals have reached the client before the renewal answers.
    ASSERT_TRUE(test::runUntil(
        [&] { return world.server.heldResponseCount() == 1 && world.urlSession->tasksInFlight() == 1; }));
    // Runs whatever the two refusals queued on the main queue before the renewal answer is
    // released. That way both have joined the pending renewal before it completes.
    test::drainMainQueue();
    world.server.releaseHeldResponses();

    ASSERT_TRUE(test::waitFor(first));
    ASSERT_TRUE(test::waitFor(second));
    EXPECT_TRUE(first.isFulfilled());
    EXPECT_TRUE(second.isFulfilled());
    EXPECT_EQ(world.requestsTo("POST /v3/sessions").size(), 1);
    // last() is the resend, and the earlier entry for each path is its refused first attempt.
    EXPECT_EQ(authorization(world.requestsTo("GET /v3/first").last()), "Tovrin3 token-1");
    EXPECT_EQ(authorization(world.requestsTo("GET /v3/second").last()), "Tovrin3 token-1");
}

// Ann's request is refused after she signed out and Bob signed in: it is neither renewed nor resent.
TEST_F(AuthenticatedTovrinServiceTest, ARequestRefusedAfterAnotherMemberSignedInFailsWithoutRenewal) {
    // The GET is held at the server, so its 401 arrives only after signInAnotherMember has
    // replaced the session. The sessions route is in place so that a renewal, if one were made,
    // would be recorded.
    auto session = world.launchSignedIn("7", "token-ann");
    world.route("GET /v3/me", ScriptedResponse::held(ScriptedResponse::empty(401)));
    world.route("POST /v3/sessions", SessionTestWorld::sessionResponse("8", "token-bob-2"));
    const auto promise = send("/v3/me");
    ASSERT_TRUE(test::runUntil([&] { return world.server.heldResponseCount() == 1; }));

    world.signInAnotherMember();
    world.server.releaseHeldResponses();
    ASSERT_TRUE(test::waitFor(promise));

    EXPECT_EQ(*promise.error(), tovrinServiceError(TovrinServiceErrorSessionRenewalFailed));
    // No renewal and only the one GET: the refusal belonged to a session that had already ended.
    EXPECT_TRUE(world.requestsTo("POST /v3/sessions").isEmpty());
    EXPECT_EQ(world.requestsTo("GET /v3/me").size(), 1);
    // The credentials left are the ones signInAnotherMember installed, and the late refusal
    // changed nothing.
    EXPECT_EQ(session->credentials(), SessionCredentials("token-bob", "xmpp-bob"));
}

// For each scripted renewal answer after a 401, the test checks the error passed on. It also
// checks whether the member was signed out, with exactly one logout notification, and which
// listener call, if any, was made.
TEST(AuthenticatedTovrinService, AFailedRenewalPassesOn6And16AndMakesEverythingElse10) {
    struct Case {
        const char* name;
        ScriptedResponse renewal;
        // Sets the reachability status. With NotReachable, the dropped renewal maps to
        // NoInternetConnection instead of SessionRenewalFailed.
        bool connected;
        qint64 expected;
        bool signedOut;
        // An empty string means no listener call is expected.
        const char* listenerCall;
    };
    const Case cases[] = {
        {"banned", SessionTestWorld::errorResponse(403, 27), true, TovrinServiceErrorUserBanned, false,
         "userIsBanned"},
        {"no connection", ScriptedResponse::drop(), false, TovrinServiceErrorNoInternetConnection, false, ""},
        {"credentials refused", SessionTestWorld::errorResponse(401, 4), true,
         TovrinServiceErrorSessionRenewalFailed, true, ""},
        {"client deprecated", SessionTestWorld::errorResponse(400, 8), true,
         TovrinServiceErrorSessionRenewalFailed, false, "clientIsDeprecated"},
        {"server error", ScriptedResponse::empty(503), true, TovrinServiceErrorSessionRenewalFailed, false,
         ""},
        {"generic", SessionTestWorld::errorResponse(400, 99), true, TovrinServiceErrorSessionRenewalFailed,
         false, ""},
        {"unreadable answer", ScriptedResponse::json(200, R"({"profileId":7})"), true,
         TovrinServiceErrorSessionRenewalFailed, false, ""},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A fresh world per case, so refusal state, listener calls and session state start clean
        // each time.
        SessionTestWorld local;
        auto session = local.launchSignedIn("7", "token-0");
        int logouts = 0;
        auto observer = local.notificationCenter->addObserver(UserDidLogoutNotification, nullptr,
                                                              [&](const Notification&) { ++logouts; });
        local.route("GET /v3/me", ScriptedResponse::empty(401));
        local.route("POST /v3/sessions", testCase.renewal);
        local.reachability->setStatus(testCase.connected ? net::NetworkStatus::ReachableViaWiFi
                                                         : net::NetworkStatus::NotReachable);

        const auto promise = sendAndWait(local, "/v3/me");

        EXPECT_EQ(*promise.error(), tovrinServiceError(testCase.expected));
        // Whatever the renewal's outcome, the original GET is never resent.
        EXPECT_EQ(local.requestsTo("GET /v3/me").size(), 1);
        // Only the credentials-refused case, a 401 to the renewal itself, signs the member out.
        // Every other case leaves the session active.
        EXPECT_EQ(session->isSessionActive(), !testCase.signedOut);
        EXPECT_EQ(logouts, testCase.signedOut ? 1 : 0);
        const QString call = testCase.listenerCall;
        EXPECT_EQ(local.listeners->calls.size(), call.isEmpty() ? 0u : 1u);
        if (!call.isEmpty() && !local.listeners->calls.empty()) {
            EXPECT_EQ(local.listeners->calls[0].name, call);
        }
    }
}

// Returns the same token on every call, so the Authorization header is fixed and known to the
// test.
class FixedTokenSource : public SessionTokenSource {
public:
    std::optional<QString> sessionToken() const override { return QStringLiteral("token-fixed"); }
};

// No container and no shared session: the client's own generation, which the test advances while
// the answer is on its way. No renewal may start, so the client has no session service.
TEST(AuthenticatedTovrinService, ARefusalArrivingAfterItsGenerationEndedFailsWith10WithoutRenewal) {
    test::LoopbackHTTPServer server;
    // The 401 is held, so it can be released only after the generation has advanced.
    server.enqueue(ScriptedResponse::held(ScriptedResponse::empty(401)));
    const test::WebClient client;
    auto generation = std::make_shared<SessionGeneration>();
    auto tokens = std::make_shared<FixedTokenSource>();
    // The same listeners object fills all three listener parameters. A fresh OperationQueue does
    // the background work, and results settle on the main queue.
    auto service = std::make_shared<AuthenticatedTovrinService>(
        std::make_shared<net::URLSession>(net::URLSessionConfiguration(), client.reachability),
        client.notificationCenter, std::make_shared<ErrorMessageParser>(), client.headerFurnisher,
        client.listeners, client.listeners, client.listeners, client.refusalState,
        std::make_shared<RequestAuthenticator>([tokens] { return tokens; }), nullptr, nullptr, generation,
        std::make_shared<OperationQueue>(), OperationQueue::main());

    const auto promise = service->JSONWithURLRequest(service->constructRequestWithHTTPMethod(
        "GET", server.url("/v3/me"), std::nullopt, QByteArray(), jsonContentTypeHeaderValue));
    ASSERT_TRUE(test::runUntil([&] { return server.heldResponseCount() == 1; }));
    // Ends the generation that was current when the request was sent, so the refusal now arrives
    // for an ended session.
    generation->advance();
    server.releaseHeldResponses();
    ASSERT_TRUE(test::waitFor(promise));

    EXPECT_EQ(*promise.error(), tovrinServiceError(TovrinServiceErrorSessionRenewalFailed));
    // Only the one GET reaches the server, so nothing was resent.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(authorization(server.requests()[0]), "Tovrin3 token-fixed");
}

// The signed-in client over the test's web client, with a token that never changes and no renewal.
std::shared_ptr<AuthenticatedTovrinService> signedInClient(
    const test::WebClient& client,
    std::shared_ptr<OperationQueue> backgroundQueue = std::make_shared<OperationQueue>()) {
    // The lambda captures the source, so every call hands the authenticator the same fixed-token
    // instance.
    auto tokens = std::make_shared<FixedTokenSource>();
    // Shares client.generation, so a test ends the session by advancing the web client's own
    // generation.
    return std::make_shared<AuthenticatedTovrinService>(
        std::make_shared<net::URLSession>(net::URLSessionConfiguration(), client.reachability),
        client.notificationCenter, std::make_shared<ErrorMessageParser>(), client.headerFurnisher,
        client.listeners, client.listeners, client.listeners, client.refusalState,
        std::make_shared<RequestAuthenticator>([tokens] { return tokens; }), nullptr, nullptr,
        client.generation, std::move(backgroundQueue), OperationQueue::main());
}

// Ann's request, answered once her session is over (she signed out, or Bob signed in since): whatever
// the answer, it fails with 10 and nothing else follows. No listener hears of it, which would put the
// banned screen, the update alert or the unsecure-connection cover over whoever is signed in now,
// and no refusal is noted. So for the signed-in client, and for the plain one with a request of a
// session (a sign-in, a renewal).
TEST(AuthenticatedTovrinService, AnAnswerAfterItsSessionEndedFailsWith10AndReachesNoListener) {
    // Every answer kind is run through both clients. For the plain client, requestOfSession ties
    // the request to the current generation, so its late answer must be discarded as well.
    struct Case {
        const char* name;
        std::optional<ScriptedResponse> answer;  // none: the server's certificate is not trusted
    };
    const Case cases[] = {
        {"success", ScriptedResponse::json(200, R"({"blocked":"42"})")},
        {"banned", SessionTestWorld::errorResponse(403, 27)},
        {"client deprecated", SessionTestWorld::errorResponse(400, 8)},
        {"certificate mismatch", std::nullopt},
        {"server error", ScriptedResponse::empty(503)},
    };
    for (const bool signedIn : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(signedIn ? "signed-in client, " : "plain client, ") + c.name);
            // Without an answer, the server presents a localhost certificate the client does not
            // trust. The request is then still in its certificate check when the generation
            // advances.
            const auto server = c.answer ? std::make_unique<test::LoopbackHTTPServer>()
                                         : std::make_unique<test::LoopbackHTTPServer>(
                                               test::LoopbackHTTPServer::Certificate::Localhost);
            // Held so that the answer can arrive only after the generation advances.
            if (c.answer) server->enqueue(ScriptedResponse::held(*c.answer));
            const test::WebClient client;
            const std::shared_ptr<TovrinService> service =
                signedIn ? signedInClient(client) : client.makeService();
            const net::URLRequest request = TovrinService::requestOfSession(
                service->GETRequestWithURL(server->url("/v3/me"), std::nullopt),
                client.generation->current());
            const auto promise = service->JSONWithURLRequest(request);
            // Lets the listeners record whether this promise was still pending when each call
            // came.
            client.listeners->watched = promise;
            // On its way when the session ends: kept by the server, or still meeting its certificate.
            if (c.answer) {
                ASSERT_TRUE(test::runUntil([&] { return server->heldResponseCount() == 1; }));
            }

            client.generation->advance();
            // Has nothing to release in the certificate case, where no answer was queued.
            server->releaseHeldResponses();
            ASSERT_TRUE(test::waitFor(promise));

            EXPECT_EQ(promise.error(), tovrinServiceError(TovrinServiceErrorSessionRenewalFailed));
            EXPECT_TRUE(client.listeners->calls.empty())
                << client.listeners->calls.front().name.toStdString();
            // A banned or deprecated answer from an ended session sets neither refusal flag.
            EXPECT_FALSE(client.refusalState->isUserBanned());
            EXPECT_FALSE(client.refusalState->isClientDeprecated());
        }
    }
}

// Keeps the decoding of an answer until the test lets it run.
class HeldQueue : public OperationQueue {
public:
    // Stores the block instead of running it, so decoding waits until the test runs the stored
    // blocks itself.
    void addOperation(Block block) override { held.push_back(std::move(block)); }
    std::vector<Block> held;
};

// The answer came in time, but its body was still being decoded when the session ended: it too is
// no success of the member signed in now.
TEST(AuthenticatedTovrinService, ABodyDecodedAfterItsSessionEndedFailsWith10) {
    test::LoopbackHTTPServer server;
    server.enqueue(ScriptedResponse::json(200, R"({"profiles":[]})"));
    const test::WebClient client;
    const auto decoding = std::make_shared<HeldQueue>();
    // Used as the background queue, it stops the 200 answer at decoding, and the wait below holds
    // until that has happened.
    const auto service = signedInClient(client, decoding);
    const auto promise =
        service->JSONWithURLRequest(service->GETRequestWithURL(server.url("/v3/me"), std::nullopt));
    ASSERT_TRUE(test::runUntil([&] { return !decoding->held.empty(); }));

    client.generation->advance();
    // std::exchange empties held before the blocks run, so any block added while decoding is
    // neither lost nor run twice by this loop.
    for (const Block& decode : std::exchange(decoding->held, {})) decode();
    ASSERT_TRUE(test::waitFor(promise));

    EXPECT_EQ(promise.error(), tovrinServiceError(TovrinServiceErrorSessionRenewalFailed));
}

// With the stored login credentials removed, a 401 cannot be renewed. No POST is made, the error
// is SessionRenewalFailed, and the session loses its profile ID.
TEST_F(AuthenticatedTovrinServiceTest, WithoutStoredCredentialsA401SignsTheMemberOutWithoutARequest) {
    auto session = world.launchSignedIn();
    world.injector.get<AuthStorage>()->removeStoredLoginCredentials();
    world.route("GET /v3/me", ScriptedResponse::empty(401));

    const auto promise = sendAndWait("/v3/me");

    EXPECT_EQ(*promise.error(), tovrinServiceError(TovrinServiceErrorSessionRenewalFailed));
    EXPECT_TRUE(world.requestsTo("POST /v3/sessions").isEmpty());
    EXPECT_FALSE(session->profileID().has_value());
}

// The configured host presents a certificate for another name: only the renewal meets it.
TEST(AuthenticatedTovrinService, ARenewalMeetingAnUntrustedCertificatePassesOn15) {
    // This server is the world's configured host, so the renewal and the launch's own requests go
    // to it, while send() targets the world's loopback server.
    test::LoopbackHTTPServer configuredHost(test::LoopbackHTTPServer::Certificate::OtherHost);
    SessionTestWorld world(configuredHost.url().toString());
    world.launchSignedIn();
    // The launch's fetch of the option lists met the certificate first.
    world.listeners->calls.clear();
    world.route("GET /v3/me", ScriptedResponse::empty(401));

    const auto promise = sendAndWait(world, "/v3/me");

    // The renewal's certificate failure is passed on as CertificateMismatch rather than folded
    // into SessionRenewalFailed, and it brings exactly one certificateMismatched listener call.
    EXPECT_EQ(*promise.error(), tovrinServiceError(TovrinServiceErrorCertificateMismatch));
    ASSERT_EQ(world.listeners->calls.size(), 1u);
    EXPECT_EQ(world.listeners->calls[0].name, "certificateMismatched");
}

}  // namespace
}  // namespace tovrin
