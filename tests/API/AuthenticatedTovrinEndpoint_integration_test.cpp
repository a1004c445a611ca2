/*
 * Runs the authenticated endpoint against the scripted server of SessionTestWorld. Each test
 * launches a session, signed in or not, scripts answers per route, sends requests through the
 * endpoint the injector gives, and waits on the promises. It then inspects the requests the server
 * recorded. Together the tests pin down that authenticated requests wait for one shared bootstrap
 * call and carry the session token. When the bootstrap fails, its waiters fail with its error.
 * Nothing is sent while no member is signed in, or for a member who is no longer signed in.
 */
#include "API/AuthenticatedTovrinEndpoint.h"

#include <gtest/gtest.h>

#include "API/AuthenticatedBootstrapManager.h"
#include "API/AuthenticatedURLService.h"
#include "API/TovrinAPIRequest.h"
#include "API/TovrinServiceError.h"
#include "API/TovrinUploadRequest.h"
#include "Authentication/SessionTestWorld.h"

namespace tovrin {
namespace {

using test::RecordedRequest;
using test::ScriptedResponse;
using test::SessionTestWorld;

// The promise settles with the decoded JSON or with the endpoint's error.
Promise<QJsonValue> send(SessionTestWorld& world, std::shared_ptr<const TovrinRequest> request) {
    return world.injector.get<AuthenticatedTovrinEndpoint>()->JSONWithRequest(std::move(request));
}

std::shared_ptr<TovrinAPIRequest> getRequest(const QString& path) {
    return TovrinAPIRequest::GETRequestWithPath(path, std::nullopt);
}

// gtest builds a new fixture for each test, so every test starts with a fresh world and no
// recorded requests.
class AuthenticatedTovrinEndpointTest : public testing::Test {
protected:
    SessionTestWorld world;
};

// Both requests are sent before either is waited on, so the second arrives while the bootstrap is
// still outstanding, and exactly one bootstrap request may reach the server.
TEST_F(AuthenticatedTovrinEndpointTest, ConcurrentRequestsWaitForOneBootstrapCallAndAreThenSentAuthorized) {
    world.launchSignedIn("7", "token-0");

    const auto first = send(world, getRequest("/v3/first"));
    const auto second = send(world, getRequest("/v3/second"));
    ASSERT_TRUE(test::waitFor(first));
    ASSERT_TRUE(test::waitFor(second));

    EXPECT_TRUE(first.isFulfilled());
    EXPECT_TRUE(second.isFulfilled());
    const auto bootstrap = world.requestsTo("GET /v3/bootstrap");
    ASSERT_EQ(bootstrap.size(), 1);
    // The bootstrap itself carries the launch token after the "Tovrin3 " prefix, and it has no
    // query string.
    EXPECT_EQ(bootstrap[0].header("Authorization"), "Tovrin3 token-0");
    EXPECT_FALSE(bootstrap[0].hasQuery);
    EXPECT_EQ(world.requestsTo("GET /v3/first")[0].header("Authorization"), "Tovrin3 token-0");
    EXPECT_EQ(world.requestsTo("GET /v3/second")[0].header("Authorization"), "Tovrin3 token-0");
    // The bootstrap is the first request recorded, ahead of the two requests it held back.
    EXPECT_EQ(SessionTestWorld::nameOf(world.requests()[0]), "GET /v3/bootstrap");
}

TEST(AuthenticatedTovrinEndpoint, AFailedBootstrapFailsItsWaitersAndTheNextRequestRepeatsIt) {
    struct Case {
        const char* name;
        ScriptedResponse failure;
        net::NetworkStatus network;
        qint64 code;
    };
    // A 500 maps to a server error. A dropped connection while reachability reports no network
    // maps to the no-connection error.
    const Case cases[] = {
        {"server error", ScriptedResponse::empty(500), net::NetworkStatus::ReachableViaWiFi,
         TovrinServiceErrorServerError},
        {"no connection", ScriptedResponse::drop(), net::NetworkStatus::NotReachable,
         TovrinServiceErrorNoInternetConnection},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each case gets its own world, so no routes or recorded requests carry over from the
        // previous case.
        SessionTestWorld local;
        local.launchSignedIn();
        local.route("GET /v3/bootstrap", testCase.failure);
        local.reachability->setStatus(testCase.network);

        const auto first = send(local, getRequest("/v3/first"));
        const auto second = send(local, getRequest("/v3/second"));
        ASSERT_TRUE(test::waitFor(first));
        ASSERT_TRUE(test::waitFor(second));
        EXPECT_EQ(*first.error(), tovrinServiceError(testCase.code));
        EXPECT_EQ(*second.error(), tovrinServiceError(testCase.code));
        // The attempts the failure caused are counted here, so the later check needs no fixed
        // retry count.
        const qsizetype attempts = local.requests().size();
        EXPECT_TRUE(local.requestsTo("GET /v3/first").isEmpty());
        EXPECT_TRUE(local.requestsTo("GET /v3/second").isEmpty());

        // With a good answer routed and the network back, the failed promise is shown not to be
        // kept: the third request triggers exactly one more bootstrap.
        local.route("GET /v3/bootstrap", ScriptedResponse::json(200, local.bootstrapAnswer()));
        local.reachability->setStatus(net::NetworkStatus::ReachableViaWiFi);
        const auto third = send(local, getRequest("/v3/third"));
        ASSERT_TRUE(test::waitFor(third));
        EXPECT_TRUE(third.isFulfilled());
        EXPECT_EQ(local.requestsTo("GET /v3/bootstrap").size(), attempts + 1);
        EXPECT_EQ(local.requestsTo("GET /v3/third").size(), 1);
    }
}

// The world's bootstrap answer names the scripted server as upload host (see the addresses test),
// so both uploads are found among its recorded requests.
TEST_F(AuthenticatedTovrinEndpointTest, UploadsGoToTheUploadHostOfTheBootstrapAnswer) {
    world.launchSignedIn();
    const auto photo = TovrinUploadRequest::POSTRequestWithPath("/v3/me/pics", std::nullopt,
                                                                QByteArray("\xff\xd8jpeg"), "image/jpeg");
    // A request without a body keeps its content type and is sent with an empty body.
    const auto chatPhoto = TovrinUploadRequest::POSTRequestWithPath("/v3/me/prefs/chat-pix/abc", std::nullopt,
                                                                    std::nullopt, "application/json");

    ASSERT_TRUE(test::waitFor(send(world, photo)));
    ASSERT_TRUE(test::waitFor(send(world, chatPhoto)));

    const auto pictures = world.requestsTo("POST /v3/me/pics");
    ASSERT_EQ(pictures.size(), 1);
    EXPECT_EQ(pictures[0].header("Content-Type"), "image/jpeg");
    EXPECT_EQ(pictures[0].body, QByteArray("\xff\xd8jpeg"));
    const auto registered = world.requestsTo("POST /v3/me/prefs/chat-pix/abc");
    ASSERT_EQ(registered.size(), 1);
    EXPECT_EQ(registered[0].header("Content-Type"), "application/json");
    EXPECT_TRUE(registered[0].body.isEmpty());
}

// The host URL carries a "/base" path. The bootstrap is routed under it, while the later request
// is recorded at "/v3/me/prefs" without "/base", so a request's path replaces the host's path.
TEST_F(AuthenticatedTovrinEndpointTest, OnAHostWithAPathTheBootstrapExtendsItAndRequestsReplaceIt) {
    world.setHostURL(world.server.url().toString() + "/base");
    world.route("GET /base/v3/bootstrap", ScriptedResponse::json(200, world.bootstrapAnswer()));
    world.launchSignedIn();

    const auto promise = send(world, getRequest("/v3/me/prefs"));
    ASSERT_TRUE(test::waitFor(promise));

    EXPECT_TRUE(promise.isFulfilled());
    EXPECT_EQ(world.requestsTo("GET /base/v3/bootstrap").size(), 1);
    EXPECT_EQ(world.requestsTo("GET /v3/me/prefs").size(), 1);
}

TEST_F(AuthenticatedTovrinEndpointTest, AddressesComeFromTheFirstEntryOfEachList) {
    world.launchSignedIn();
    auto urls = world.injector.get<AuthenticatedURLService>();

    // All four lookups start before a single wait. The others are read once the chat lookup
    // settles, and one bootstrap request serves all four.
    const auto api = urls->URLForAPI();
    const auto media = urls->URLForMedia();
    const auto upload = urls->URLForUpload();
    const auto chat = urls->chatServerInfo();
    ASSERT_TRUE(test::waitFor(chat));

    // API and upload resolve to the scripted server. Media resolves to the answer's host with port
    // 443 written out, and chat to the fields of the first chat entry.
    EXPECT_EQ(api.value(), world.server.url());
    EXPECT_EQ(media.value()->toString(), "https://media.tovrin.example:443");
    EXPECT_EQ(upload.value(), world.server.url());
    EXPECT_EQ(chat.value()->protocol(), "xmpp");
    EXPECT_EQ(chat.value()->host(), "chat.tovrin.example");
    EXPECT_EQ(chat.value()->port(), 5222u);
    EXPECT_EQ(chat.value()->domain(), "tovrin.example");
    EXPECT_EQ(world.requestsTo("GET /v3/bootstrap").size(), 1);
}

TEST_F(AuthenticatedTovrinEndpointTest, AFulfilledAnswerIsReusedUntilInvalidated) {
    world.launchSignedIn();
    auto manager = world.injector.get<AuthenticatedBootstrapManager>();

    const auto first = manager->retrieveFullBootstrapInfo();
    ASSERT_TRUE(test::waitFor(first));
    // A second retrieval after fulfilment sends nothing new.
    ASSERT_TRUE(test::waitFor(manager->retrieveFullBootstrapInfo()));
    EXPECT_EQ(world.requestsTo("GET /v3/bootstrap").size(), 1);

    // Invalidating drops the kept answer, so the next retrieval sends a second bootstrap.
    manager->invalidateCurrentBootstrapPromise();
    ASSERT_TRUE(test::waitFor(manager->retrieveFullBootstrapInfo()));
    EXPECT_EQ(world.requestsTo("GET /v3/bootstrap").size(), 2);
}

TEST_F(AuthenticatedTovrinEndpointTest,
       InvalidatingARunningCallLetsItsHoldersFinishAndTheNextCallSendsAgain) {
    world.launchSignedIn();
    // Holding the answer keeps the first call running while it is invalidated.
    world.route("GET /v3/bootstrap",
                ScriptedResponse::held(ScriptedResponse::json(200, world.bootstrapAnswer())));
    auto manager = world.injector.get<AuthenticatedBootstrapManager>();

    const auto running = manager->retrieveFullBootstrapInfo();
    // The first bootstrap must have reached the server before invalidation. After it, the next
    // retrieval sends its own bootstrap, seen as the second request.
    ASSERT_TRUE(world.waitForRequests(1));
    manager->invalidateCurrentBootstrapPromise();
    const auto next = manager->retrieveFullBootstrapInfo();
    ASSERT_TRUE(world.waitForRequests(2));
    // Both held answers are released, and the invalidated call's holder is still fulfilled.
    world.server.releaseHeldResponses();

    ASSERT_TRUE(test::waitFor(running));
    ASSERT_TRUE(test::waitFor(next));
    EXPECT_TRUE(running.isFulfilled());
    EXPECT_TRUE(next.isFulfilled());
    EXPECT_EQ(world.requestsTo("GET /v3/bootstrap").size(), 2);
}

TEST_F(AuthenticatedTovrinEndpointTest, WhileSignedOutNothingIsSent) {
    // Launched without signing in: the endpoint refuses with session renewal failed, and the
    // server records nothing, not even a bootstrap.
    world.launch();

    const auto promise = send(world, getRequest("/v3/me"));
    ASSERT_TRUE(test::waitFor(promise));

    EXPECT_EQ(*promise.error(), tovrinServiceError(TovrinServiceErrorSessionRenewalFailed));
    EXPECT_TRUE(world.requests().isEmpty());
}

// A request of one member still waiting for the bootstrap answer when another member signs in.
TEST_F(AuthenticatedTovrinEndpointTest, ARequestWaitingForTheBootstrapIsNeverSentForTheNextMember) {
    auto session = world.launchSignedIn("7", "token-ann");
    // Held for Ann only: Bob's session start asks again.
    world.route("GET /v3/bootstrap",
                std::vector{ScriptedResponse::held(ScriptedResponse::json(200, world.bootstrapAnswer())),
                            ScriptedResponse::json(200, world.bootstrapAnswer())});
    const auto waiting = send(world, getRequest("/v3/me/profile"));
    // The test waits until the first member's bootstrap is held, so the profile request is
    // certainly still waiting when the member changes.
    ASSERT_TRUE(test::runUntil([&] { return world.server.heldResponseCount() == 1; }));

    // The next member signs in before the held answer is released, so the first member's bootstrap
    // completes under a different session.
    world.signInAnotherMember();
    world.server.releaseHeldResponses();
    ASSERT_TRUE(test::waitFor(waiting));

    // The waiting request fails, and its path never shows among the recorded requests.
    EXPECT_EQ(*waiting.error(), tovrinServiceError(TovrinServiceErrorSessionRenewalFailed));
    EXPECT_TRUE(world.requestsTo("GET /v3/me/profile").isEmpty());
}

class UnknownSignedInRequest : public TovrinAPIRequest {
public:
    UnknownSignedInRequest() : TovrinAPIRequest("GET", "/", std::nullopt, std::nullopt) {}
    // 7 is a request type the endpoint has no case for.
    TovrinRequestType serviceType() const override { return 7; }
};

TEST(AuthenticatedTovrinEndpointDeathTest, ARequestOfAnotherServiceTypeStopsTheProcess) {
    // Every dependency is null. The message must still appear, so the type check has to come
    // before any dependency is touched.
    auto endpoint =
        std::make_shared<AuthenticatedTovrinEndpoint>(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_DEATH(endpoint->JSONWithRequest(std::make_shared<UnknownSignedInRequest>()),
                 "Unhandled TovrinRequestType");
}

}  // namespace
}  // namespace tovrin
