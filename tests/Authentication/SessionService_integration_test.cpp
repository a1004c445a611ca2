/*
 * Integration tests of sign-in, renewal and sign-up against a loopback server, checking what each
 * leaves in the keychain, the user session, the store and the listeners. The fixture launches a
 * SessionTestWorld and reads stored credentials through AuthStorage over the injected keychain.
 * Tests that need another starting point (a closed port, a remembered member, a signed-in launch)
 * build a local world instead. Held responses let a test order an answer after later sign-ins,
 * sign-outs or other attempts, and such a stale answer is expected to be rejected with
 * TovrinServiceErrorSessionRenewalFailed and to leave the newer session as it was.
 */
#include "Authentication/SessionService.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>

#include "API/TovrinServiceError.h"
#include "Authentication/CreateAccountService.h"
#include "Authentication/SessionTestWorld.h"
#include "Keychain/MFKeychain.h"
#include "Persistence/TemporaryStore.h"
#include "Throttling/TovrinWebAPIThrottler.h"

namespace tovrin {
namespace {

using test::RecordedRequest;
using test::ScriptedResponse;
using test::SessionTestWorld;

class SessionServiceTest : public testing::Test {
protected:
    // Every fixture test starts from a launched world, and session is the UserSession later checks
    // read credentials and profile id from.
    void SetUp() override { session = world.launch(); }

    // Resolved from the injector on each call rather than kept.
    std::shared_ptr<SessionService> sessionService() { return world.injector.get<SessionService>(); }
    std::optional<LoginCredentials> storedCredentials() {
        return AuthStorage(world.injector.get<MFKeychain>()).loginCredentials();
    }
    // The credentials in the keychain when the request reached the server.
    void recordKeychainAtArrival(const QString& methodAndPath, ScriptedResponse response) {
        // The lambda reads the keychain when the server handles the request, before the client
        // sees the answer, so it shows whether anything was stored ahead of success.
        world.route(methodAndPath, [this, response](const RecordedRequest&) {
            credentialsAtArrival = storedCredentials();
            return response;
        });
    }

    SessionTestWorld world;
    std::shared_ptr<UserSession> session;
    std::optional<LoginCredentials> credentialsAtArrival;
};

// What a sign-in or a renewal leaves behind, over the loopback server or a closed port. A sign-in
// starts from a signed-out launch that still has the member before's profile id ("7") and store; a
// renewal from Ann ("7") remembered, with her data in the store.
TEST(SessionService, SignInAndRenewalLeaveTheStoredPairProfileAndStoreAsTheAnswerSays) {
    enum class Operation { SignIn, Renewal };
    enum class Store { TheSameOne, ANewOne, None };
    // answer is what the server sends, failure the expected error code (empty on success), and
    // storedPair and storedProfileID what must remain. store says whether the persistence after
    // the call is the one from before, a new one at the same path, or none, and signOuts counts
    // UserDidLogoutNotification.
    struct Case {
        const char* name;
        Operation operation;
        std::optional<ScriptedResponse> answer;  // nothing: offline, the host's port closed
        std::optional<qint64> failure;
        std::optional<LoginCredentials> storedPair;
        std::optional<QString> storedProfileID;
        Store store;
        int signOuts;
    };
    const LoginCredentials bob("bob@example.com", "typed");
    const LoginCredentials ann("ann@example.com", "secret");
    // For example, "renewal, another profile id" gets profile "99" while Ann is "7", so it must
    // fail as invalid credentials, sign her out once and remove the store.
    const Case cases[] = {
        {"sign-in, wrong password", Operation::SignIn, SessionTestWorld::errorResponse(401, 4),
         TovrinServiceErrorInvalidCredentials, std::nullopt, "7", Store::TheSameOne, 0},
        {"sign-in, offline", Operation::SignIn, std::nullopt, TovrinServiceErrorNoInternetConnection,
         std::nullopt, "7", Store::TheSameOne, 0},
        {"sign-in, 503", Operation::SignIn, ScriptedResponse::empty(503), TovrinServiceErrorServerError,
         std::nullopt, "7", Store::TheSameOne, 0},
        {"sign-in, accepted", Operation::SignIn, SessionTestWorld::sessionResponse("8", "token-bob"),
         std::nullopt, bob, "8", Store::ANewOne, 0},
        {"renewal, password refused", Operation::Renewal, SessionTestWorld::errorResponse(401, 4),
         TovrinServiceErrorInvalidCredentials, std::nullopt, std::nullopt, Store::None, 1},
        {"renewal, offline", Operation::Renewal, std::nullopt, TovrinServiceErrorNoInternetConnection, ann,
         "7", Store::TheSameOne, 0},
        {"renewal, 503", Operation::Renewal, ScriptedResponse::empty(503), TovrinServiceErrorServerError, ann,
         "7", Store::TheSameOne, 0},
        {"renewal, accepted", Operation::Renewal, SessionTestWorld::sessionResponse("7", "token-ann"),
         std::nullopt, ann, "7", Store::TheSameOne, 0},
        {"renewal, another profile id", Operation::Renewal,
         SessionTestWorld::sessionResponse("99", "token-99"), TovrinServiceErrorInvalidCredentials,
         std::nullopt, std::nullopt, Store::None, 1},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // An empty URL keeps the default loopback server; offline rows point the host at a closed
        // port so the connection fails.
        SessionTestWorld local(testCase.answer ? QString() : test::closedPortURL().toString());
        // Offline rows also mark the network not reachable, matching the NoInternetConnection
        // failure they expect.
        if (!testCase.answer) local.reachability->setStatus(net::NetworkStatus::NotReachable);
        if (testCase.operation == Operation::SignIn) {
            // A sign-in starts signed out, but with profile id "7" still left in user defaults.
            local.injector.get<UserDefaults>()->setObject("7", UserSessionProfileIDUserDefaultsKey);
        } else {
            local.remember(ann.email().value(), ann.password().value(), "7");
        }
        // A remembered launch renews at once for the session's load of the favourites: the renewal
        // under test is asked for while that one runs, and shares it.
        const bool renewing = testCase.answer && testCase.operation == Operation::Renewal;
        // Routed as held before launch, so the renewal the launch starts itself waits at the
        // server.
        if (renewing) local.route("POST /v3/sessions", ScriptedResponse::held(*testCase.answer));
        auto localSession = local.launch();
        const auto storeBefore = localSession->tovrinPersistence();
        // This marker tells the stores apart later: the same store still returns it, and a new one
        // returns nothing.
        ASSERT_TRUE(test::await(storeBefore->saveImageHashes({"ann-photo"})));
        if (renewing) {
            // Waits until the launch's renewal is held, so the renewal asked for below joins it
            // rather than sending its own.
            ASSERT_TRUE(test::runUntil([&] { return local.server.heldResponseCount() == 1; }));
        }
        if (testCase.answer && !renewing) local.route("POST /v3/sessions", *testCase.answer);
        int signOuts = 0;
        auto observer = local.notificationCenter->addObserver(UserDidLogoutNotification, nullptr,
                                                              [&](const Notification&) { ++signOuts; });
        // Writes are calls minus reads, taken after launch so the launch's own keychain traffic is
        // left out.
        const int writesBefore = local.keychain->calls - local.keychain->reads;

        auto service = local.injector.get<SessionService>();
        const auto promise = testCase.operation == Operation::SignIn
                                 ? service->loginWithEmail(bob.email(), bob.password())
                                 : service->renewSessionCredentialsWithEmail(ann.email(), ann.password());
        // Releases the launch's held renewal, which also answers the renewal under test.
        local.server.releaseHeldResponses();
        ASSERT_TRUE(test::waitFor(promise));
        // Lets the work that follows the answer, such as a sign-out, run before the checks.
        local.settleAll();

        if (testCase.failure) {
            ASSERT_TRUE(promise.isRejected());
            EXPECT_EQ(*promise.error(), tovrinServiceError(*testCase.failure));
        } else {
            EXPECT_TRUE(promise.isFulfilled());
        }
        EXPECT_EQ(AuthStorage(local.injector.get<MFKeychain>()).loginCredentials(), testCase.storedPair);
        EXPECT_EQ(localSession->profileID(), testCase.storedProfileID);
        // Active exactly when both a pair and a profile id are expected; a refused renewal expects
        // neither, so the session is inactive.
        EXPECT_EQ(localSession->isSessionActive(), testCase.storedPair && testCase.storedProfileID);
        EXPECT_EQ(signOuts, testCase.signOuts);
        // Only a sign-in that the service accepted and a sign-out write to the keychain.
        const bool wrote = local.keychain->calls - local.keychain->reads != writesBefore;
        // An accepted renewal such as "renewal, accepted" keeps Ann's pair without writing it, so
        // only an accepted sign-in or a sign-out counts as a write.
        EXPECT_EQ(wrote, (testCase.operation == Operation::SignIn && !testCase.failure) || testCase.signOuts);

        const auto store = local.injector.get<TovrinPersistence>();
        switch (testCase.store) {
            case Store::TheSameOne:
                EXPECT_EQ(store, storeBefore);
                EXPECT_EQ(test::await(store->getImageHashes()), QStringList({"ann-photo"}));
                break;
            case Store::ANewOne:
                ASSERT_NE(store, nullptr);
                EXPECT_NE(store, storeBefore);
                // A fresh store at the same path, so the marker written before is gone.
                EXPECT_EQ(store->path(), storeBefore->path());
                EXPECT_FALSE(test::await(store->getImageHashes()).has_value());
                break;
            case Store::None:
                EXPECT_EQ(store, nullptr);
                // The store's file is polled for, since it may be removed after the answer is
                // handled.
                EXPECT_TRUE(test::runUntil([&] { return !QFile::exists(storeBefore->path()); }));
                break;
        }
        // The other member's tokens never reach the session nor any request.
        EXPECT_NE(localSession->credentials(), SessionCredentials("token-99", "xmpp-1"));
        for (const RecordedRequest& request : local.requests())
            EXPECT_NE(request.header("Authorization"), "Tovrin3 token-99");
    }
}

TEST_F(SessionServiceTest, SignInWithoutAnEmailOrPasswordStoresNothingAndFailsWith2WithoutARequest) {
    // A missing password is refused before any request is sent or anything is stored.
    const auto promise = sessionService()->loginWithEmail("ann@example.com", std::nullopt);
    ASSERT_TRUE(test::waitFor(promise));

    EXPECT_EQ(*promise.error(), tovrinServiceError(TovrinServiceErrorInvalidCredentials));
    EXPECT_FALSE(storedCredentials().has_value());
    EXPECT_TRUE(world.requests().isEmpty());
}

// As the push-token removal after a sign-out asks for it: nobody is left to sign out.
TEST_F(SessionServiceTest, ARenewalWithoutCredentialsWritesNothingAndFailsWith2WithoutARequest) {
    int signOuts = 0;
    auto observer = world.notificationCenter->addObserver(UserDidLogoutNotification, nullptr,
                                                          [&](const Notification&) { ++signOuts; });
    // The loop must not touch the keychain at all, reads included.
    const int callsBefore = world.keychain->calls;

    // Each pair lacks the email, the password, or both.
    for (const auto& [email, password] :
         std::vector<std::pair<std::optional<QString>, std::optional<QString>>>{
             {std::nullopt, std::nullopt}, {"ann@example.com", std::nullopt}, {std::nullopt, "secret"}}) {
        const auto renewal = sessionService()->renewSessionCredentialsWithEmail(email, password);
        ASSERT_TRUE(test::waitFor(renewal));
        EXPECT_EQ(*renewal.error(), tovrinServiceError(TovrinServiceErrorInvalidCredentials));
    }

    EXPECT_EQ(world.keychain->calls, callsBefore);
    EXPECT_TRUE(world.keychain->items.isEmpty());
    EXPECT_TRUE(world.requests().isEmpty());
    EXPECT_EQ(signOuts, 0);
}

TEST_F(SessionServiceTest, SignInRefusedByTheThrottlerStoresAndSendsNothing) {
    auto throttler = world.injector.get<TovrinWebAPIThrottler>();
    // Three recorded failures under the login key are enough for the sign-in to be refused with
    // TovrinServiceErrorThrottled before any request.
    for (int failure = 0; failure < 3; ++failure) throttler->actionDidFail(SessionService::LoginActionKey);

    const auto promise = sessionService()->loginWithEmail("ann@example.com", "secret");
    ASSERT_TRUE(test::waitFor(promise));

    EXPECT_EQ(*promise.error(), tovrinServiceError(TovrinServiceErrorThrottled));
    EXPECT_FALSE(storedCredentials().has_value());
    EXPECT_TRUE(world.requests().isEmpty());
}

TEST_F(SessionServiceTest, ServerErrorsOfSignInCountUnderLogin) {
    // Three 502 answers count as failures under LoginActionKey and throttle it, while the
    // CreateAccountService key stays open.
    world.route("POST /v3/sessions", ScriptedResponse::empty(502));
    for (int attempt = 0; attempt < 3; ++attempt) {
        ASSERT_TRUE(test::waitFor(sessionService()->loginWithEmail("ann@example.com", "secret")));
    }
    auto throttler = world.injector.get<TovrinWebAPIThrottler>();
    EXPECT_TRUE(throttler->shouldThrottleAction(SessionService::LoginActionKey));
    EXPECT_FALSE(throttler->shouldThrottleAction(std::type_index(typeid(CreateAccountService))));
}

TEST_F(SessionServiceTest, RenewalsAskedForWhileOneRunsShareItsOneRequest) {
    world.remember("ann@example.com", "secret", "7");
    // Held, so all three renewals below are asked for while the first request is still pending.
    world.route("POST /v3/sessions",
                ScriptedResponse::held(SessionTestWorld::sessionResponse("7", "token-1")));

    std::vector<Promise<SessionInfo>> renewals;
    for (int caller = 0; caller < 3; ++caller) {
        renewals.push_back(sessionService()->renewSessionCredentialsWithEmail("ann@example.com", "secret"));
    }
    // The request must have arrived before its answer is released.
    ASSERT_TRUE(world.waitForRequests(1));
    world.server.releaseHeldResponses();
    for (const auto& renewal : renewals) ASSERT_TRUE(test::waitFor(renewal));

    // The three renewals shared one request; once it has finished, a new renewal sends a second
    // and its token replaces the first.
    EXPECT_EQ(world.requestsTo("POST /v3/sessions").size(), 1);
    world.route("POST /v3/sessions", SessionTestWorld::sessionResponse("7", "token-2"));
    ASSERT_TRUE(
        test::waitFor(sessionService()->renewSessionCredentialsWithEmail("ann@example.com", "secret")));
    EXPECT_EQ(world.requestsTo("POST /v3/sessions").size(), 2);
    EXPECT_EQ(session->credentials(), SessionCredentials("token-2", "xmpp-1"));
}

TEST_F(SessionServiceTest, ACallerOfTheRenewalFindsTheSessionAlreadyUpdated) {
    world.remember("ann@example.com", "secret", "7");
    world.route("POST /v3/sessions", SessionTestWorld::sessionResponse("7", "token-1", "xmpp-1"));
    std::optional<SessionCredentials> seen;
    std::optional<QString> profileSeen;

    const auto renewal = sessionService()->renewSessionCredentialsWithEmail("ann@example.com", "secret");
    // The callback runs after the service has written the new token and profile id into the
    // session.
    const auto done = renewal.then([&](const SessionInfo&) {
        seen = session->credentials();
        profileSeen = session->profileID();
    });
    ASSERT_TRUE(test::waitFor(done));

    EXPECT_EQ(seen, SessionCredentials("token-1", "xmpp-1"));
    EXPECT_EQ(profileSeen, "7");
}

TEST_F(SessionServiceTest, ARenewalRefusedWith2SignsTheMemberOutBeforeItsCallersRun) {
    world.remember("ann@example.com", "old password", "7");
    world.route("POST /v3/sessions", SessionTestWorld::errorResponse(401, 4));
    std::optional<bool> activeSeen;

    const auto renewal =
        sessionService()->renewSessionCredentialsWithEmail("ann@example.com", "old password");
    // By the time the catch runs, the member is already signed out.
    const auto done = renewal.catchError([&](const Error&) { activeSeen = session->isSessionActive(); });
    ASSERT_TRUE(test::waitFor(done));

    EXPECT_EQ(*renewal.error(), tovrinServiceError(TovrinServiceErrorInvalidCredentials));
    EXPECT_EQ(activeSeen, false);
    EXPECT_FALSE(storedCredentials().has_value());
}

TEST_F(SessionServiceTest, ARenewalWithoutConnectionKeepsTheMemberAndCanBeRepeated) {
    world.remember("ann@example.com", "secret", "7");
    // The request is dropped without an answer, and reachability is off, so the failure reads as
    // no connection.
    world.route("POST /v3/sessions", ScriptedResponse::drop());
    world.reachability->setStatus(net::NetworkStatus::NotReachable);

    const auto failed = sessionService()->renewSessionCredentialsWithEmail("ann@example.com", "secret");
    ASSERT_TRUE(test::waitFor(failed));
    EXPECT_EQ(*failed.error(), tovrinServiceError(TovrinServiceErrorNoInternetConnection));
    EXPECT_TRUE(session->isSessionActive());

    // With the network back, the same call succeeds, so the earlier failure left nothing blocking
    // a retry.
    world.reachability->setStatus(net::NetworkStatus::ReachableViaWiFi);
    world.route("POST /v3/sessions", SessionTestWorld::sessionResponse("7", "token-1"));
    const auto repeated = sessionService()->renewSessionCredentialsWithEmail("ann@example.com", "secret");
    ASSERT_TRUE(test::waitFor(repeated));
    EXPECT_TRUE(repeated.isFulfilled());
}

// Ann's renewal is still running when she signs out and Bob signs in.
TEST(SessionService, ARenewalThatOutlivesItsSessionLeavesTheNextMemberAlone) {
    // Both an accepted and a refused answer must be rejected once Bob's session has begun, and
    // must leave his token and profile id.
    for (const bool accepted : {true, false}) {
        SCOPED_TRACE(accepted ? "accepted" : "refused");
        SessionTestWorld local;
        auto localSession = local.launchSignedIn("7", "token-ann");
        const ScriptedResponse answer = accepted ? SessionTestWorld::sessionResponse("7", "token-ann-2")
                                                 : SessionTestWorld::errorResponse(401, 4);
        // Only Ann's renewal is held.
        local.route("POST /v3/sessions", std::vector{ScriptedResponse::held(answer), answer});
        const auto renewal = local.injector.get<SessionService>()->renewSessionCredentialsWithEmail(
            "ann@example.com", "secret");
        ASSERT_TRUE(test::runUntil([&] { return local.server.heldResponseCount() == 1; }));

        // Ann signs out, and Bob's credentials and session are set up while her renewal still
        // waits at the server.
        localSession->logout();
        local.injector.get<AuthStorage>()->storeLoginCredentials(LoginCredentials("bob@example.com", "pw"));
        localSession->startSessionWithProfileID("8", SessionCredentials("token-bob", "xmpp-bob"));
        local.server.releaseHeldResponses();
        ASSERT_TRUE(test::waitFor(renewal));

        EXPECT_TRUE(renewal.isRejected());
        EXPECT_EQ(localSession->credentials(), SessionCredentials("token-bob", "xmpp-bob"));
        EXPECT_TRUE(localSession->isSessionActive());
        EXPECT_EQ(localSession->profileID(), "8");
    }
}

// A sign-in, a sign-up or a renewal is of the session it was made in: refused as banned once Bob's
// session began, it is no word on Bob, and the banned screen is not put over his.
TEST(SessionService, ARefusalThatComesAfterAnotherMemberSignedInTellsNoListener) {
    enum class Kind { SignIn, SignUp, Renewal };
    for (const Kind kind : {Kind::SignIn, Kind::SignUp, Kind::Renewal}) {
        SCOPED_TRACE(kind == Kind::SignIn ? "sign-in" : kind == Kind::SignUp ? "sign-up" : "renewal");
        SessionTestWorld local;
        const auto localSession =
            kind == Kind::Renewal ? local.launchSignedIn("7", "token-ann") : local.launch();
        local.route(kind == Kind::SignUp ? "POST /v3/users" : "POST /v3/sessions",
                    ScriptedResponse::held(SessionTestWorld::errorResponse(403, 27)));
        const auto sessions = local.injector.get<SessionService>();
        Promise<void> asked;
        if (kind == Kind::SignIn) {
            asked = sessions->loginWithEmail("ann@example.com", "secret").then([](const SessionInfo&) {});
        } else if (kind == Kind::SignUp) {
            asked = local.injector.get<CreateAccountService>()->createAccountWithEmail(
                "ann@example.com", "secret", false, Date(0));
        } else {
            asked = sessions->renewSessionCredentialsWithEmail("ann@example.com", "secret")
                        .then([](const SessionInfo&) {});
        }
        ASSERT_TRUE(test::runUntil([&] { return local.server.heldResponseCount() == 1; }));
        // Cleared once the request is held, so only calls made after the refusal are counted.
        local.listeners->calls.clear();

        // Only the renewal case starts signed in, so only it signs Ann out before Bob starts.
        if (kind == Kind::Renewal) localSession->logout();
        local.injector.get<AuthStorage>()->storeLoginCredentials(LoginCredentials("bob@example.com", "pw"));
        localSession->startSessionWithProfileID("8", SessionCredentials("token-bob", "xmpp-bob"));
        local.server.releaseHeldResponses();
        ASSERT_TRUE(test::waitFor(asked));

        // The stale refusal comes back as SessionRenewalFailed, not as the banned error the server
        // sent.
        EXPECT_EQ(asked.error(), tovrinServiceError(TovrinServiceErrorSessionRenewalFailed));
        // The streamed name is evaluated only when the check fails, so front() is read only when
        // the list is not empty.
        EXPECT_TRUE(local.listeners->calls.empty()) << local.listeners->calls.front().name.toStdString();
        EXPECT_EQ(localSession->profileID(), "8");
    }
}

// Two taps, two members: Bob's answer comes first, then Ann's, which must not start her session
// under Bob's main screen.
TEST_F(SessionServiceTest, ALateAnswerToAnEarlierSignInLeavesTheLatestMembersSessionAlone) {
    // Held answers are indexed in arrival order: 0 is Ann's, 1 is Bob's.
    world.route("POST /v3/sessions",
                std::vector{ScriptedResponse::held(SessionTestWorld::sessionResponse("7", "token-ann")),
                            ScriptedResponse::held(SessionTestWorld::sessionResponse("8", "token-bob"))});
    const auto ann = sessionService()->loginWithEmail("ann@example.com", "secret");
    ASSERT_TRUE(test::runUntil([&] { return world.server.heldResponseCount() == 1; }));
    const auto bob = sessionService()->loginWithEmail("bob@example.com", "password");
    ASSERT_TRUE(test::runUntil([&] { return world.server.heldResponseCount() == 2; }));

    // Bob's answer is released first, then Ann's.
    world.server.releaseHeldResponse(1);
    ASSERT_TRUE(test::waitFor(bob));
    ASSERT_TRUE(bob.isFulfilled());
    world.server.releaseHeldResponse(0);
    ASSERT_TRUE(test::waitFor(ann));

    ASSERT_TRUE(ann.isRejected());
    EXPECT_EQ(*ann.error(), tovrinServiceError(TovrinServiceErrorSessionRenewalFailed));
    EXPECT_EQ(session->profileID(), "8");
    ASSERT_TRUE(session->credentials().has_value());
    EXPECT_EQ(session->credentials()->sessionToken(), "token-bob");
    // Bob's pair is still stored, so Ann's late answer wrote nothing.
    EXPECT_EQ(storedCredentials(), LoginCredentials("bob@example.com", "password"));
}

// A sign-up and a sign-in both on their way, in either order: the later attempt's answer starts its
// session, whichever answer comes first; the earlier one's starts none and stores nothing.
TEST(SessionService, OfASignUpAndASignInTheLatestAttemptWinsWhicheverAnswersFirst) {
    struct Case {
        const char* name;
        bool signUpFirst;
    };
    for (const Case& c : {Case{"sign-up, then sign-in", true}, Case{"sign-in, then sign-up", false}}) {
        SCOPED_TRACE(c.name);
        SessionTestWorld local;
        const auto localSession = local.launch();
        local.route("POST /v3/users",
                    ScriptedResponse::held(SessionTestWorld::sessionResponse("20", "token-new")));
        local.route("POST /v3/sessions",
                    ScriptedResponse::held(SessionTestWorld::sessionResponse("8", "token-bob")));
        const auto signUp = [&] {
            return local.injector.get<CreateAccountService>()->createAccountWithEmail(
                "new@example.com", "secret", false, Date(0));
        };
        const auto signIn = [&] {
            return local.injector.get<SessionService>()->loginWithEmail("bob@example.com", "password");
        };
        Promise<void> signedUp;
        Promise<SessionInfo> signedIn;
        if (c.signUpFirst) {
            signedUp = signUp();
            ASSERT_TRUE(test::runUntil([&] { return local.server.heldResponseCount() == 1; }));
            signedIn = signIn();
        } else {
            signedIn = signIn();
            ASSERT_TRUE(test::runUntil([&] { return local.server.heldResponseCount() == 1; }));
            signedUp = signUp();
        }
        // Both requests must be held before either answer is released, so the answers are indexed
        // 0 for the earlier attempt and 1 for the later.
        ASSERT_TRUE(test::runUntil([&] { return local.server.heldResponseCount() == 2; }));
        // The later attempt answers first, the earlier one after it.
        local.server.releaseHeldResponse(1);
        if (c.signUpFirst) {
            ASSERT_TRUE(test::waitFor(signedIn));
        } else {
            ASSERT_TRUE(test::waitFor(signedUp));
        }
        local.server.releaseHeldResponse(0);
        ASSERT_TRUE(test::waitFor(signedUp));
        ASSERT_TRUE(test::waitFor(signedIn));

        // The stale attempt is whichever started first.
        const auto stale = c.signUpFirst ? signedUp.error() : signedIn.error();
        ASSERT_TRUE(stale.has_value());
        EXPECT_EQ(*stale, tovrinServiceError(TovrinServiceErrorSessionRenewalFailed));
        // The later attempt's profile wins: "8" from the sign-in when the sign-up came first,
        // otherwise "20" from the sign-up.
        EXPECT_EQ(localSession->profileID(), c.signUpFirst ? "8" : "20");
        EXPECT_EQ(AuthStorage(local.injector.get<MFKeychain>()).loginCredentials(),
                  c.signUpFirst ? LoginCredentials("bob@example.com", "password")
                                : LoginCredentials("new@example.com", "secret"));
    }
}

TEST_F(SessionServiceTest, SignUpSendsAnUnroundedBirthdayAndABooleanOptInAndStoresOnlyAfterSuccess) {
    // The numeric profile id 123456789012 must come out in the session as the string
    // "123456789012".
    recordKeychainAtArrival("POST /v3/users",
                            SessionTestWorld::sessionResponse(qint64(123456789012), "token-1"));
    // Seconds since 1970 with a fraction: 631152000.1234565 s becomes 631152000123.4565 ms, which
    // must be sent without rounding.
    const Date birthday(631152000.1234565);

    const auto promise = world.injector.get<CreateAccountService>()->createAccountWithEmail(
        "new@example.com", "secret", true, birthday);
    ASSERT_TRUE(test::waitFor(promise));

    ASSERT_TRUE(promise.isFulfilled());
    // Nothing was stored when the request arrived; the pair is written only after the answer is
    // accepted.
    EXPECT_FALSE(credentialsAtArrival.has_value());
    const auto sent = world.requestsTo("POST /v3/users");
    ASSERT_EQ(sent.size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(sent[0].body).object();
    EXPECT_EQ(body.value("email"), "new@example.com");
    EXPECT_EQ(body.value("password"), "secret");
    const double milliseconds = body.value("birthday").toDouble();
    EXPECT_EQ(milliseconds, CreateAccountService::millisecondsSince1970ForBirthDate(birthday));
    EXPECT_NEAR(milliseconds, 631152000123.4565, 0.001);
    EXPECT_TRUE(body.value("optIn").isBool());
    EXPECT_TRUE(body.value("optIn").toBool());
    // A sign-up is sent without an Authorization header.
    EXPECT_FALSE(sent[0].header("Authorization").has_value());
    EXPECT_EQ(storedCredentials(), LoginCredentials("new@example.com", "secret"));
    EXPECT_EQ(session->profileID(), "123456789012");
    EXPECT_EQ(session->credentials(), SessionCredentials("token-1", "xmpp-1"));
}

TEST(SessionService, AFailedSignUpChangesNothing) {
    for (const ScriptedResponse& answer :
         {SessionTestWorld::errorResponse(409, 22), ScriptedResponse::json(200, R"({"profileId":"7"})")}) {
        SessionTestWorld local;
        auto localSession = local.launch();
        local.route("POST /v3/users", answer);

        const auto promise = local.injector.get<CreateAccountService>()->createAccountWithEmail(
            "taken@example.com", "secret", false, Date(0));
        ASSERT_TRUE(test::waitFor(promise));

        // Neither answer stores a pair or starts a session.
        EXPECT_TRUE(promise.isRejected());
        EXPECT_FALSE(AuthStorage(local.injector.get<MFKeychain>()).loginCredentials().has_value());
        EXPECT_FALSE(localSession->profileID().has_value());
        EXPECT_FALSE(localSession->credentials().has_value());
    }
}

}  // namespace
}  // namespace tovrin
