// The member's user cache as the session makes it and drops it.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "Authentication/SessionTestWorld.h"
#include "Cascade/NearbyUserManager.h"

namespace tovrin {
namespace {

using test::ScriptedResponse;
using test::SessionTestWorld;

// A 200 answer whose profiles array holds one profile with the given id and name and the media
// hash "hash-" followed by the id.
ScriptedResponse profileAnswer(const QString& profileID, const QString& name) {
    const QJsonObject profile{
        {"profileId", profileID}, {"displayName", name}, {"profileImageMediaHash", "hash-" + profileID}};
    return ScriptedResponse::json(200,
                                  QJsonDocument(QJsonObject{{"profiles", QJsonArray{profile}}}).toJson());
}

// The member signed in, with a manager over an empty store.
std::shared_ptr<NearbyUserManager> signedInManager(SessionTestWorld& world) {
    // Credentials are stored before the session starts for profile 7. The manager is then taken
    // from the injector, which holds one only while a session runs.
    const auto session = world.launch();
    world.injector.get<AuthStorage>()->storeLoginCredentials(LoginCredentials("ann@example.com", "secret"));
    session->startSessionWithProfileID("7", SessionCredentials("token-ann", "xmpp-ann"));
    return world.injector.get<NearbyUserManager>();
}

TEST(NearbyUserManagerOfTheSession, EachMemberGetsAManagerOverTheirOwnStore) {
    SessionTestWorld world;
    auto session = world.launch();
    // Before anyone signs in, the injector has no manager.
    EXPECT_EQ(world.injector.get<NearbyUserManager>(), nullptr);

    world.injector.get<AuthStorage>()->storeLoginCredentials(LoginCredentials("ann@example.com", "secret"));
    session->startSessionWithProfileID("7", SessionCredentials("token-ann", "xmpp-ann"));
    const auto ann = world.injector.get<NearbyUserManager>();
    ASSERT_NE(ann, nullptr);
    // Asking again gives the same instance, the session hands out that instance too, and it works
    // over the session's store.
    EXPECT_EQ(world.injector.get<NearbyUserManager>(), ann);
    EXPECT_EQ(session->nearbyUserManager(), ann);
    EXPECT_EQ(ann->tovrinPersistence(), session->tovrinPersistence());
    ann->saveNearbyUser(std::make_shared<NearbyUser>("42", "Bob", std::nullopt, std::nullopt, std::nullopt,
                                                     std::nullopt, false, false),
                        true);
    // Waiting until the store has the user means the later miss comes from a separate store, not
    // from a write that had not finished.
    ASSERT_TRUE(test::waitFor(ann->tovrinPersistence()->getNearbyUserForProfileID("42")));

    session->logout();
    // Logging out removes the manager from the injector.
    EXPECT_EQ(world.injector.get<NearbyUserManager>(), nullptr);

    world.injector.get<AuthStorage>()->storeLoginCredentials(LoginCredentials("cy@example.com", "secret"));
    session->startSessionWithProfileID("8", SessionCredentials("token-cy", "xmpp-cy"));
    const auto cy = world.injector.get<NearbyUserManager>();
    ASSERT_NE(cy, nullptr);
    // The next member gets a new manager over the session's new store.
    EXPECT_NE(cy, ann);
    EXPECT_EQ(cy->tovrinPersistence(), session->tovrinPersistence());
    // Nothing of the member before: neither the cache nor the store knows the user.
    const auto read = cy->retrieveNearbyUserForProfileID("42");
    ASSERT_TRUE(test::waitFor(read));
    // An unknown id still resolves, to a user with an empty name.
    EXPECT_EQ((*read.value())->displayName(), "");
}

// A conversation's peer the grid never showed: the inbox's row, the chat's title and the profile
// all ask for the record at once; the service is asked once, and its answer is kept.
TEST(NearbyUserManagerOfTheSession, AMemberNeitherCachedNorStoredIsFetchedOnceForEveryoneAndKept) {
    SessionTestWorld world;
    const auto manager = signedInManager(world);
    ASSERT_NE(manager, nullptr);
    world.route("GET /v3/profiles/42", profileAnswer("42", "Bob"));

    // All three requests are made before any answer arrives. Each gets Bob, and the route sees a
    // single request.
    const std::vector<Promise<std::shared_ptr<NearbyUser>>> asked{
        manager->retrieveNearbyUserForProfileID("42"), manager->retrieveNearbyUserForProfileID("42"),
        manager->retrieveNearbyUserForProfileID("42")};
    for (const auto& promise : asked) {
        ASSERT_TRUE(test::waitFor(promise));
        EXPECT_EQ((*promise.value())->displayName(), "Bob");
        EXPECT_EQ((*promise.value())->mediaHash(), "hash-42");
    }
    EXPECT_EQ(world.requestsTo("GET /v3/profiles/42").size(), 1);

    // Kept: in the cache at once, and in the store for the next session.
    const auto again = manager->retrieveNearbyUserForProfileID("42");
    // Already fulfilled without waiting, so the cache answers at once.
    ASSERT_TRUE(again.isFulfilled());
    EXPECT_EQ((*again.value())->displayName(), "Bob");
    const auto stored = manager->tovrinPersistence()->getNearbyUserForProfileID("42");
    ASSERT_TRUE(test::waitFor(stored));
    ASSERT_NE(*stored.value(), nullptr);
    EXPECT_EQ((*stored.value())->displayName(), "Bob");
    EXPECT_EQ(world.requestsTo("GET /v3/profiles/42").size(), 1);
}

TEST(NearbyUserManagerOfTheSession, AFailedFetchGivesTheIdAloneAndTheNextRequestAsksAgain) {
    SessionTestWorld world;
    const auto manager = signedInManager(world);
    ASSERT_NE(manager, nullptr);
    // The first request gets a 503 and the second a good answer.
    world.route("GET /v3/profiles/43", std::vector<ScriptedResponse>{SessionTestWorld::errorResponse(503, 0),
                                                                     profileAnswer("43", "Cy")});

    const auto failed = manager->retrieveNearbyUserForProfileID("43");
    ASSERT_TRUE(test::waitFor(failed));
    // The failed fetch still resolves, to the id alone with an empty name. That result is not
    // kept, because the next request fetches again.
    EXPECT_EQ((*failed.value())->profileID(), "43");
    EXPECT_EQ((*failed.value())->displayName(), "");

    const auto fetched = manager->retrieveNearbyUserForProfileID("43");
    ASSERT_TRUE(test::waitFor(fetched));
    EXPECT_EQ((*fetched.value())->displayName(), "Cy");
    // Two requests in total: the failed one and the retry.
    EXPECT_EQ(world.requestsTo("GET /v3/profiles/43").size(), 2);
}

}  // namespace
}  // namespace tovrin
