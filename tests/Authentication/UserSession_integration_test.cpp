/*
 * Integration tests that drive UserSession through a SessionTestWorld, which supplies the
 * injector, keychain, user defaults, clock and a scripted server that records every request. Each
 * test launches a session in one of three ways: signed out, remembered from stored credentials, or
 * signed in. It then signs in, signs out or renews, and checks the session's state, the keychain,
 * the preferences and the objects that routed() resolves from the injector. ConfigurationFetchTest
 * adds a signed-in session and checks how fetchConfigurationRules reuses or refetches the
 * bootstrap answer and how that answer sets the server clock. Asserts usually follow
 * drainMainQueue or settle so that deferred work has already run.
 */
#include "Authentication/UserSession.h"

#include <gtest/gtest.h>

#include <QFile>

#include "API/AuthenticatedBootstrapManager.h"
#include "API/AuthenticatedURLService.h"
#include "Authentication/SessionTestWorld.h"
#include "Cascade/FavoritesManager.h"
#include "Cascade/Filter/CascadeFilterManager.h"
#include "Cascade/Filter/FilterManager.h"
#include "Chat/ChatCenter.h"
#include "Keychain/MFKeychain.h"
#include "Persistence/DatabaseFileRegistry.h"
#include "Persistence/TemporaryStore.h"
#include "Preferences/LocalPreferences.h"
#include "RemoteNotifications/DeviceRegistrationService.h"
#include "platform/foundation/FirstFrame.h"
#include "support/LogCapture.h"

namespace tovrin {
namespace {

using test::await;
using test::RecordedRequest;
using test::ScriptedResponse;
using test::SessionTestWorld;

// Set on the application before launch. The tests expect the push-token removal path to end in the
// hex spelling of these bytes.
const QByteArray DeviceToken = QByteArray::fromHex("00ab0fff");

class UserSessionTest : public testing::Test {
protected:
    // Builds an AuthStorage over the injector's keychain and reads what it holds at the time of
    // the call. An empty optional means the keychain holds no login credentials.
    std::optional<LoginCredentials> keychainCredentials() {
        return AuthStorage(world.injector.get<MFKeychain>()).loginCredentials();
    }

    // What the container's per-member class keys yield now.
    struct Routed {
        std::shared_ptr<TovrinPersistence> persistence;
        std::shared_ptr<AuthenticatedBootstrapManager> bootstrapManager;
        std::shared_ptr<FilterManager> filterManager;
        std::shared_ptr<CascadeFilterManager> cascadeFilterManager;
        std::shared_ptr<FavoritesManager> favoritesManager;
    };
    // Every call asks the injector again, so comparing two snapshots shows whether sign-in or
    // sign-out replaced an object. A null field means the injector has no object of that type at
    // that moment.
    Routed routed() {
        return {world.injector.get<TovrinPersistence>(), world.injector.get<AuthenticatedBootstrapManager>(),
                world.injector.get<FilterManager>(), world.injector.get<CascadeFilterManager>(),
                world.injector.get<FavoritesManager>()};
    }

    // Writes the keychain credentials before starting the session. The XMPP token is built by
    // prefixing the token, so "token-ann" gives "xmpp-token-ann", which is the value the chat test
    // expects.
    void signInAs(const std::shared_ptr<UserSession>& session, const QString& email, const QString& profileID,
                  const QString& token) {
        world.injector.get<AuthStorage>()->storeLoginCredentials(LoginCredentials(email, "pw"));
        session->startSessionWithProfileID(profileID, SessionCredentials(token, "xmpp-" + token));
    }

    // The world is a per-test member, so each test starts from fresh fakes, and all the helpers
    // read the same injector.
    SessionTestWorld world;
};

TEST_F(UserSessionTest, ALaunchWithCredentialsButNoProfileIDRemovesThem) {
    // Credentials are remembered with no profile ID, so the launch has no member to restore them
    // for.
    world.remember("ann@example.com", "secret", std::nullopt);

    auto session = world.launch();

    EXPECT_FALSE(session->isSessionActive());
    EXPECT_FALSE(keychainCredentials().has_value());
    const Routed objects = routed();
    // The store exists even when signed out, but the per-member managers do not.
    EXPECT_NE(objects.persistence, nullptr);
    EXPECT_EQ(objects.bootstrapManager, nullptr);
    EXPECT_EQ(objects.filterManager, nullptr);
    EXPECT_EQ(objects.cascadeFilterManager, nullptr);
    // Draining first lets deferred launch work run, so the empty log shows that nothing was sent,
    // not merely that nothing had been sent yet.
    test::drainMainQueue();
    EXPECT_TRUE(world.requests().isEmpty());
}

TEST_F(UserSessionTest, ALaunchWithAProfileIDButNoCredentialsIsNotActiveAndKeepsTheProfileID) {
    // Only the profile ID is written, to user defaults, with no keychain entry, so the launch
    // cannot sign in but keeps the ID.
    world.injector.get<UserDefaults>()->setObject("7", UserSessionProfileIDUserDefaultsKey);

    auto session = world.launch();

    EXPECT_FALSE(session->isSessionActive());
    EXPECT_EQ(session->profileID(), "7");
    EXPECT_EQ(routed().filterManager, nullptr);
}

TEST_F(UserSessionTest, ARememberedLaunchBuildsEveryObjectAndItsFirstRequestRenews) {
    world.application->setRemoteNotificationDeviceToken(DeviceToken);
    world.remember("ann@example.com", "secret", "7");
    // The renewal answer yields the token that the later push-token registration must carry.
    world.route("POST /v3/sessions", SessionTestWorld::sessionResponse("7", "token-1"));

    auto session = world.launch();

    EXPECT_TRUE(session->isSessionActive());
    // Active but without tokens: they come from the renewal that the first signed-in request
    // triggers.
    EXPECT_FALSE(session->credentials().has_value());
    const Routed objects = routed();
    EXPECT_EQ(objects.persistence, session->tovrinPersistence());
    EXPECT_EQ(objects.bootstrapManager, session->bootstrapManager());
    ASSERT_NE(objects.filterManager, nullptr);
    EXPECT_EQ(objects.filterManager->tovrinPersistence(), objects.persistence);
    EXPECT_EQ(objects.cascadeFilterManager->tovrinPersistence(), objects.persistence);
    EXPECT_EQ(objects.favoritesManager, session->favoritesManager());
    EXPECT_NE(objects.favoritesManager, nullptr);
    EXPECT_NE(session->deviceRegistrationService(), nullptr);

    // The token registration is the first signed-in request: it renews, then bootstraps.
    ASSERT_TRUE(world.waitForRequests(3));
    // Settling after three requests makes sure no fourth request is still on its way before the
    // order is compared.
    world.settle();
    QStringList order;
    for (const RecordedRequest& request : world.requests()) order << SessionTestWorld::nameOf(request);
    // Renewal first, then the bootstrap, then the registration.
    EXPECT_EQ(order, QStringList({"POST /v3/sessions", "GET /v3/bootstrap", "POST /v3/ios-push-tokens"}));
    EXPECT_EQ(world.requestsTo("POST /v3/ios-push-tokens")[0].header("Authorization"), "Tovrin3 token-1");
    EXPECT_EQ(session->credentials(), SessionCredentials("token-1", "xmpp-1"));
}

TEST_F(UserSessionTest, SignInAfterASignedOutLaunchReplacesTheStoreAndBuildsTheRest) {
    auto session = world.launch();
    // Kept so the test can show that sign-in swaps this launch-time store for a new one.
    const auto launchStore = session->tovrinPersistence();

    signInAs(session, "ann@example.com", "7", "token-ann");

    EXPECT_TRUE(session->isSessionActive());
    EXPECT_EQ(session->profileID(), "7");
    const Routed objects = routed();
    EXPECT_NE(objects.persistence, launchStore);
    EXPECT_NE(objects.bootstrapManager, nullptr);
    EXPECT_NE(objects.filterManager, nullptr);
}

// A sign-in from the sign-in screen awaits the grid's first page: the chat connects once the frame
// that shows it has been painted, and not at all for a member who signed out meanwhile.
TEST_F(UserSessionTest, TheChatConnectsAfterTheGridsFirstPageIsPainted) {
    // One row per sign-in path. The token fields give the ChatCenter's auth token before and after
    // the grid's page is painted, and nullopt means the chat has not connected.
    struct Case {
        const char* name;
        bool awaitsThePage;
        bool signsOutBeforeThePage;
        std::optional<QString> tokenBeforeThePage;
        std::optional<QString> tokenAfterThePage;
    };
    const Case cases[] = {
        {"no page awaited", false, false, "xmpp-token-ann", "xmpp-token-ann"},
        {"the page awaited", true, false, std::nullopt, "xmpp-token-ann"},
        {"a sign-out before the page", true, true, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto session = world.launch();
        const auto center = world.injector.get<ChatCenter>();
        ASSERT_NE(center, nullptr);
        // Marks that this sign-in must wait for the grid's first page before connecting the chat.
        if (c.awaitsThePage) FirstPageFrame::expect();

        signInAs(session, "ann@example.com", "7", "token-ann");
        // This paint comes before shown(), so it must not count as the grid's page. In the awaited
        // cases the token is therefore still unset.
        FirstPageFrame::painted();  // the sign-in screen's frame
        test::drainMainQueue();
        EXPECT_EQ(center->currentAuthToken(), c.tokenBeforeThePage);
        // Signing out while the page is awaited must cancel the pending connection, so the third
        // row stays unset even after the page paints.
        if (c.signsOutBeforeThePage) session->logout();

        FirstPageFrame::shown();
        FirstPageFrame::painted();
        test::drainMainQueue();
        EXPECT_EQ(center->currentAuthToken(), c.tokenAfterThePage);
        // Each case ends signed out and drained, so the next iteration's launch starts from the
        // same state.
        session->logout();
        test::drainMainQueue();
    }
}

// Signed out, the store is made but never used: its file gets no schema and the main thread no SQL.
TEST_F(UserSessionTest, ASignedOutLaunchSetsNoStoreFileUp) {
    auto session = world.launch();
    const auto store = session->tovrinPersistence();
    ASSERT_NE(store, nullptr);
    world.settle();
    // No commits, and a fresh open reading SQLite's user_version as 0, show that no schema was
    // ever written to the file.
    EXPECT_EQ(store->database()->commitCount(), 0u);
    EXPECT_EQ(test::TemporaryStore::openAt(store->path())->userVersion(), 0);
}

TEST_F(UserSessionTest, SignOutTakesEveryStepAndPostsTheNotificationLast) {
    world.application->setRemoteNotificationDeviceToken(DeviceToken);
    auto session = world.launchSignedIn("7", "token-ann");
    // The token registration; it shared the bootstrap of the session's load of the favourites.
    ASSERT_TRUE(world.waitForRequests(1));
    world.settle();
    auto preferences = world.injector.get<LocalPreferences>();
    // Unit system 1 is set to show it survives sign-out, while the online-only filter and the
    // pending hash are cleared.
    preferences->setUnitSystem(1);
    preferences->setFavoritesCascadeFilteredByOnlineNow(true);
    preferences->setImageHashPendingModeration("abc");
    const QString storePath = session->tovrinPersistence()->path();

    // Snapshot taken inside the observer, so the asserts describe the state at the moment the
    // notification is posted, not after logout returns.
    struct AtNotification {
        bool active;
        std::optional<QString> profileID;
        std::optional<LoginCredentials> keychain;
        bool onlineOnly;
        std::optional<QString> pendingHash;
        quint64 unitSystem;
        Routed objects;
        // True if the store file is queued for deletion or already gone.
        bool storeDeletionStarted;
        qsizetype requests;
    };
    std::vector<AtNotification> seen;
    // The observer token is held in a local, which keeps the observer registered for the whole
    // test.
    auto observer =
        world.notificationCenter->addObserver(UserDidLogoutNotification, nullptr, [&](const Notification&) {
            seen.push_back(
                {session->isSessionActive(), session->profileID(), keychainCredentials(),
                 preferences->isFavoritesCascadeFilteredByOnlineNow(),
                 preferences->imageHashPendingModeration(), preferences->unitSystem(), routed(),
                 DatabaseFileRegistry::shared().hasPendingDeletion(storePath) || !QFile::exists(storePath),
                 world.requests().size()});
        });

    session->logout();

    // Exactly one post for one logout.
    ASSERT_EQ(seen.size(), 1u);
    const AtNotification& state = seen[0];
    EXPECT_FALSE(state.active);
    EXPECT_FALSE(state.profileID.has_value());
    EXPECT_FALSE(state.keychain.has_value());
    EXPECT_FALSE(state.onlineOnly);
    EXPECT_FALSE(state.pendingHash.has_value());
    EXPECT_EQ(state.unitSystem, 1u);
    EXPECT_EQ(state.objects.persistence, nullptr);
    EXPECT_EQ(state.objects.bootstrapManager, nullptr);
    EXPECT_EQ(state.objects.filterManager, nullptr);
    EXPECT_EQ(state.objects.cascadeFilterManager, nullptr);
    EXPECT_EQ(state.objects.favoritesManager, nullptr);
    EXPECT_EQ(session->deviceRegistrationService(), nullptr);
    EXPECT_TRUE(state.storeDeletionStarted);
    // The tokens stay in memory after sign-out, so the push-token removal can still be signed.
    EXPECT_EQ(session->credentials(), SessionCredentials("token-ann", "xmpp-0"));

    // The token's removal goes out afterwards, with the tokens still in memory.
    ASSERT_TRUE(
        test::runUntil([&] { return !world.requestsTo("DELETE /v3/push-tokens/00ab0fff").isEmpty(); }));
    world.settle();
    const auto removals = world.requestsTo("DELETE /v3/push-tokens/00ab0fff");
    ASSERT_EQ(removals.size(), 1);
    // The removal is signed with the signed-out member's token.
    EXPECT_EQ(removals[0].header("Authorization"), "Tovrin3 token-ann");
    EXPECT_TRUE(
        test::runUntil([&] { return !DatabaseFileRegistry::shared().hasPendingDeletion(storePath); }));
    EXPECT_FALSE(QFile::exists(storePath));
}

TEST_F(UserSessionTest, ASecondSignOutRepeatsTheStepsAndPostsAgain) {
    // The observer is registered after launch, so only the two logouts are counted.
    auto session = world.launchSignedIn();
    int posted = 0;
    auto observer = world.notificationCenter->addObserver(UserDidLogoutNotification, nullptr,
                                                          [&](const Notification&) { ++posted; });

    session->logout();
    // The second logout on an already signed-out session still runs the steps and posts.
    session->logout();

    EXPECT_EQ(posted, 2);
    EXPECT_FALSE(session->isSessionActive());
}

// The removal goes out with the last tokens after the sign-out: refused with 401 it asks for a
// renewal, which finds no credentials and fails with 2; or the service itself fails it with 2.
TEST(UserSession, OneSignOutPostsOnceWhenThePushTokenRemovalFailsWith2) {
    // Two failing removals: an empty 401, and a service error answer with status 400. This is a
    // plain TEST, so each iteration builds its own world instead of using the fixture.
    for (const ScriptedResponse& removal :
         {ScriptedResponse::empty(401), SessionTestWorld::errorResponse(400, 4)}) {
        SessionTestWorld local;
        local.application->setRemoteNotificationDeviceToken(DeviceToken);
        auto session = local.launchSignedIn("7", "token-ann");
        ASSERT_TRUE(local.waitForRequests(1));  // the token registration
        local.settle();
        // Routed only after the registration has settled, so only the removal receives the failing
        // answer.
        local.route("DELETE /v3/push-tokens/00ab0fff", removal);
        int posted = 0;
        auto observer = local.notificationCenter->addObserver(UserDidLogoutNotification, nullptr,
                                                              [&](const Notification&) { ++posted; });

        // Collects log lines with this text. One such line is the sign that the removal has
        // finished.
        test::LogCapture failures("Couldn't unregister");
        session->logout();
        // The removal's failure is logged last, after any renewal it asked for has settled.
        ASSERT_TRUE(test::runUntil([&] { return failures.lines().size() == 1; }));
        local.settle();

        EXPECT_EQ(posted, 1);
        // The 401 asks for a renewal, but with the keychain already emptied no session request is
        // sent.
        EXPECT_TRUE(local.requestsTo("POST /v3/sessions").isEmpty());
        EXPECT_TRUE(local.keychain->items.isEmpty());
        EXPECT_FALSE(session->isSessionActive());
    }
}

TEST_F(UserSessionTest, SignOutThenSignInAsAnotherMemberLeavesNothingOfTheFirst) {
    // Each member's favourites, by the token that asks.
    world.route("GET /v3/me/favorites", [](const RecordedRequest& request) {
        // The answer is chosen by the Authorization header, so the favourites show which token
        // fetched them: Ann gets the string "ann-fave", anyone else the number 8.
        const bool ann = request.header("Authorization") == "Tovrin3 token-ann";
        return ScriptedResponse::json(200, ann ? R"({"favorites":["ann-fave"]})" : R"({"favorites":[8]})");
    });
    auto session = world.launchSignedIn("7", "token-ann");
    const Routed ann = routed();
    // Ann's image hashes and configuration rules are put in the store, so the test can check that
    // Bob sees none of them.
    ASSERT_TRUE(await(ann.persistence->saveImageHashes({"ann-photo"})));
    ASSERT_TRUE(test::waitFor(session->fetchConfigurationRules()));
    world.settle();

    session->logout();
    signInAs(session, "bob@example.com", "8", "token-bob");

    const Routed bob = routed();
    EXPECT_NE(bob.persistence, ann.persistence);
    EXPECT_NE(bob.bootstrapManager, ann.bootstrapManager);
    EXPECT_NE(bob.filterManager, ann.filterManager);
    EXPECT_NE(bob.cascadeFilterManager, ann.cascadeFilterManager);
    ASSERT_NE(bob.favoritesManager, nullptr);
    EXPECT_NE(bob.favoritesManager, ann.favoritesManager);
    EXPECT_EQ(bob.favoritesManager, session->favoritesManager());
    // Bob's favourites load asynchronously after sign-in, so the test polls until "8" appears.
    EXPECT_TRUE(test::runUntil([&] { return bob.favoritesManager->isFavorite("8"); }));
    EXPECT_FALSE(bob.favoritesManager->isFavorite("ann-fave"));
    // One favourites request per member.
    EXPECT_EQ(world.requestsTo("GET /v3/me/favorites").size(), 2);
    EXPECT_EQ(bob.filterManager->tovrinPersistence(), bob.persistence);
    // Bob's store is a new object at the same file path, yet it reads back empty.
    EXPECT_EQ(bob.persistence->path(), ann.persistence->path());
    EXPECT_FALSE(await(bob.persistence->getImageHashes()).has_value());
    EXPECT_EQ(await(bob.persistence->getConfigurationRules()), nullptr);

    // Bob's session asks for its own bootstrap answer.
    ASSERT_TRUE(test::waitFor(session->fetchConfigurationRules()));
    const auto bootstraps = world.requestsTo("GET /v3/bootstrap");
    ASSERT_EQ(bootstraps.size(), 2);
    EXPECT_EQ(bootstraps[1].header("Authorization"), "Tovrin3 token-bob");
}

// A launch whose credentials were lost left the member before in the store; another member signs in.
TEST_F(UserSessionTest, SignInAsAnotherMemberAfterASignedOutLaunchStartsFromAnEmptyStore) {
    // A previous member "7" is remembered without credentials, and the store is filled while
    // signed out.
    world.injector.get<UserDefaults>()->setObject("7", UserSessionProfileIDUserDefaultsKey);
    auto session = world.launch();
    ASSERT_TRUE(await(session->tovrinPersistence()->saveImageHashes({"ann-photo"})));

    // A different profile ID ("8") signs in, so the earlier hashes must not be visible.
    signInAs(session, "bob@example.com", "8", "token-bob");

    EXPECT_FALSE(await(session->tovrinPersistence()->getImageHashes()).has_value());
}

TEST_F(UserSessionTest, TheSameMemberSigningInAgainKeepsTheStore) {
    // Same setup as above, but the sign-in uses the same profile ID, so the store and its hashes
    // are kept.
    world.injector.get<UserDefaults>()->setObject("7", UserSessionProfileIDUserDefaultsKey);
    auto session = world.launch();
    ASSERT_TRUE(await(session->tovrinPersistence()->saveImageHashes({"ann-photo"})));

    signInAs(session, "ann@example.com", "7", "token-ann");

    EXPECT_EQ(await(session->tovrinPersistence()->getImageHashes()), QStringList({"ann-photo"}));
}

TEST_F(UserSessionTest, NewCredentialsKeepTheMemberAndTheObjects) {
    auto session = world.launchSignedIn("7", "token-0");
    const Routed before = routed();

    // Only the tokens change. The member and every routed object stay the same.
    session->updateSessionWithNewCredentials(SessionCredentials("token-1", "xmpp-1"));

    EXPECT_EQ(session->credentials(), SessionCredentials("token-1", "xmpp-1"));
    EXPECT_EQ(session->profileID(), "7");
    EXPECT_EQ(routed().persistence, before.persistence);
    EXPECT_EQ(routed().filterManager, before.filterManager);
}

TEST_F(UserSessionTest, InitializingTwiceConfiguresTheSameSessionAgain) {
    // A second initialization returns the same shared session instead of making a new one.
    // clearSession then sets the shared session back to null.
    auto first = UserSession::initializeSharedSessionWithInjector(world.injector, world.notificationCenter);
    auto second = UserSession::initializeSharedSessionWithInjector(world.injector, world.notificationCenter);

    EXPECT_EQ(first, second);
    EXPECT_EQ(UserSession::sharedSession(), first);
    UserSession::clearSession();
    EXPECT_EQ(UserSession::sharedSession(), nullptr);
}

class ConfigurationFetchTest : public UserSessionTest {
protected:
    // Used in milliseconds in the answer and divided by 1000 when compared as a Date.
    static constexpr double ServerTime = 1'700'000'100'000;  // milliseconds, 100 s ahead of the clock

    // Waits for the promise and expects it fulfilled, because a fetch never rejects. It returns
    // the rules, or null when there are none.
    std::shared_ptr<ConfigurationRules> fetch() {
        const auto promise = session->fetchConfigurationRules();
        EXPECT_TRUE(test::waitFor(promise));
        EXPECT_TRUE(promise.isFulfilled());
        return promise.isFulfilled() ? *promise.value() : nullptr;
    }

    std::shared_ptr<ServerCurrentDateProvider> serverClock() {
        return world.injector.get<ServerCurrentDateProvider>();
    }

    // Initialized after the base class has built the world, so launchSignedIn runs on a ready
    // world.
    std::shared_ptr<UserSession> session = world.launchSignedIn();
};

// The server's clock runs 100 s ahead of the device's.
TEST_F(ConfigurationFetchTest, AFreshOffsetReusesTheSessionsAnswerAndAStaleOneAsksAgain) {
    world.route("GET /v3/bootstrap", [&](const RecordedRequest&) {
        // The server time is the device clock plus 100 s, in milliseconds, read when the request
        // arrives.
        const double serverNow = world.clock->now().addingTimeInterval(100).timeIntervalSince1970() * 1000;
        return ScriptedResponse::json(200, world.bootstrapAnswer(serverNow, 6));
    });

    const auto rules = fetch();
    ASSERT_NE(rules, nullptr);
    EXPECT_EQ(rules->app().maxCascadePages(), 6u);
    EXPECT_EQ(serverClock()->currentServerDate(), world.clock->now().addingTimeInterval(100));

    // The cached answer is taken again, and its old server time does not set the clock back.
    world.clock->advance(60);
    // 60 s after the answer arrived, the offset is still fresh, so the cached answer is reused
    // with no new request.
    ASSERT_NE(fetch(), nullptr);
    EXPECT_EQ(world.requestsTo("GET /v3/bootstrap").size(), 1);
    EXPECT_EQ(serverClock()->currentServerDate(), world.clock->now().addingTimeInterval(100));

    // One more second (61 s in all) makes it stale, and the next fetch asks the server again.
    world.clock->advance(1);
    ASSERT_NE(fetch(), nullptr);
    EXPECT_EQ(world.requestsTo("GET /v3/bootstrap").size(), 2);
    EXPECT_EQ(serverClock()->currentServerDate(), world.clock->now().addingTimeInterval(100));
    EXPECT_TRUE(serverClock()->isOffsetValid());
}

// The session's bootstrap answer, fetched earlier for an address, sets the server clock from the
// moment it arrived: read 30 s later it does not make the server 30 s slower, and it is stale 60 s
// after its arrival.
TEST_F(ConfigurationFetchTest, AKeptAnswerSetsTheServerClockFromItsArrival) {
    world.route("GET /v3/bootstrap", [&](const RecordedRequest&) {
        const double serverNow = world.clock->now().addingTimeInterval(100).timeIntervalSince1970() * 1000;
        return ScriptedResponse::json(200, world.bootstrapAnswer(serverNow, 6));
    });
    // Resolving the API address fetches the bootstrap answer now, and its arrival time is recorded
    // next.
    ASSERT_TRUE(test::waitFor(world.injector.get<AuthenticatedURLService>()->URLForAPI()));
    const Date arrival = world.clock->now();

    world.clock->advance(30);
    ASSERT_NE(fetch(), nullptr);

    EXPECT_EQ(world.requestsTo("GET /v3/bootstrap").size(), 1);
    // Still 100 s ahead, not 70: the offset is computed from the arrival time, not from when the
    // answer is read.
    EXPECT_EQ(serverClock()->currentServerDate(), world.clock->now().addingTimeInterval(100));
    world.clock->setNow(arrival.addingTimeInterval(61));
    // Stale at 61 s after arrival, even though the answer was only read at 30 s.
    EXPECT_FALSE(serverClock()->isOffsetValid());
}

// The server read its clock somewhere between the request and the answer's arrival, three seconds
// apart here: from then on it reads between the two readings they give.
TEST_F(ConfigurationFetchTest, TheServerClockIsKnownToWithinTheBootstrapsRoundTrip) {
    world.route("GET /v3/bootstrap", [&](const RecordedRequest&) {
        const double serverNow = world.clock->now().addingTimeInterval(100).timeIntervalSince1970() * 1000;
        // The device clock moves 3 s between the server's reading and the answer's arrival.
        world.clock->advance(3);
        return ScriptedResponse::json(200, world.bootstrapAnswer(serverNow, 6));
    });

    ASSERT_NE(fetch(), nullptr);

    // If the server read its clock at the arrival time T+3, the server time is now+97. If it read
    // it at the request time T, it is now+100. The current date takes the lower bound and
    // latestServerDate the upper.
    EXPECT_EQ(serverClock()->currentServerDate(), world.clock->now().addingTimeInterval(97));
    EXPECT_EQ(serverClock()->latestServerDate(), world.clock->now().addingTimeInterval(100));
}

TEST_F(ConfigurationFetchTest, AnAnswerWithoutAServerTimeLeavesTheServerClockAlone) {
    world.route("GET /v3/bootstrap", ScriptedResponse::json(200, world.bootstrapAnswer(std::nullopt, 3)));

    const auto rules = fetch();

    ASSERT_NE(rules, nullptr);
    EXPECT_FALSE(rules->serverTime().has_value());
    // With no server time in the answer, the clock caches nothing and reads the device time
    // unchanged.
    EXPECT_FALSE(serverClock()->cachedDate().has_value());
    EXPECT_EQ(serverClock()->currentServerDate(), world.clock->now());
}

TEST_F(ConfigurationFetchTest, AFailingBootstrapGivesTheStoredRulesOrNothingAndNeverRejects) {
    world.route("GET /v3/bootstrap", ScriptedResponse::empty(500));
    // The failure is fulfilled with null, since nothing is stored yet.
    EXPECT_EQ(fetch(), nullptr);

    world.route("GET /v3/bootstrap", ScriptedResponse::json(200, world.bootstrapAnswer(ServerTime, 4)));
    ASSERT_NE(fetch(), nullptr);
    world.settle();

    world.route("GET /v3/bootstrap", ScriptedResponse::empty(500));
    // 61 s makes the stored answer stale, so the third fetch goes to the server, fails, and falls
    // back to the stored rules and server time.
    world.clock->advance(61);
    const auto stored = fetch();
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->app().maxCascadePages(), 4u);
    EXPECT_EQ(stored->serverTime(), Date(ServerTime / 1000));
    EXPECT_EQ(world.requestsTo("GET /v3/bootstrap").size(), 3);
}

TEST_F(ConfigurationFetchTest, WhileSignedOutTheFetchGivesNothing) {
    // After logout the fetch is fulfilled with null instead of rejecting.
    session->logout();

    EXPECT_EQ(fetch(), nullptr);
}

}  // namespace
}  // namespace tovrin
