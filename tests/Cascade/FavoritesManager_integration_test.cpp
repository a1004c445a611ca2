/*
 * Checks the favourites manager and service against a scripted server in a signed-in session
 * world. The tests cover the requests each change sends, how the loaded list is read, how failed
 * or late answers leave the list, and where the online-only switch is kept. signIn launches the
 * session and waits for its own manager's load. Managers made afterwards with construct are fresh
 * instances whose requests are picked out by counting from a recorded index into the server log.
 * sent filters that log to favourites paths, and failureCode reduces a settled promise to its
 * error code, or to nothing on success.
 */
#include "Cascade/FavoritesManager.h"

#include <gtest/gtest.h>

#include "API/TovrinServiceError.h"
#include "Authentication/AuthStorage.h"
#include "Authentication/SessionTestWorld.h"
#include "Authentication/UserSession.h"
#include "Cascade/FavoritesService.h"
#include "Preferences/LocalPreferences.h"

namespace tovrin {
namespace {

using test::RecordedRequest;
using test::ScriptedResponse;
using test::SessionTestWorld;

// Only the ID and the online flag vary; the copy checks below compare against the other fixed
// fields.
std::shared_ptr<NearbyUser> member(const QString& profileID, bool online = true) {
    return std::make_shared<NearbyUser>(profileID, "Dee", "hash-1", 31, Date(1.7e9), 420.5, false, online);
}

class FavoritesManagerTest : public testing::Test {
protected:
    // The session's own manager loads the list at sign-in; the tests watch one made now.
    void signIn() {
        session = world.launchSignedIn();
        service = world.injector.get<FavoritesService>();
        // Waits for the session's own load and settles it, so its request and answer do not mix
        // with those of the manager under test.
        EXPECT_TRUE(test::runUntil([&] { return !world.requestsTo("GET /v3/me/favorites").isEmpty(); }));
        world.settle();
    }
    // construct makes a new manager rather than the injector's shared one, which is why its load
    // shows up as a second GET.
    std::shared_ptr<FavoritesManager> makeManager() { return world.injector.construct<FavoritesManager>(); }

    template <class T>
    static std::optional<qint64> failureCode(const Promise<T>& promise) {
        EXPECT_TRUE(test::waitFor(promise));
        const auto error = promise.error();
        return error ? std::optional(error->code()) : std::nullopt;
    }

    // from skips everything logged before that index; only paths under /v3/me/favorites are named.
    QStringList sent(qsizetype from = 0) const {
        QStringList names;
        for (const RecordedRequest& request : world.server.requests().mid(from)) {
            if (request.path.startsWith("/v3/me/favorites")) names << SessionTestWorld::nameOf(request);
        }
        return names;
    }

    SessionTestWorld world;
    std::shared_ptr<UserSession> session;
    std::shared_ptr<FavoritesService> service;
};

TEST_F(FavoritesManagerTest, EachCallHasItsMethodAndPathAndNoBodyNorQuery) {
    signIn();
    const qsizetype before = world.server.requests().size();
    const auto manager = makeManager();
    // The new manager's first request is its load.
    ASSERT_TRUE(test::runUntil([&] { return sent(before).size() == 1; }));
    ASSERT_TRUE(test::waitFor(manager->addUserToFavorites(member("12"))));
    ASSERT_TRUE(test::waitFor(manager->removeUserFromFavorites(member("12"))));

    EXPECT_EQ(sent(before), QStringList({"GET /v3/me/favorites", "POST /v3/me/favorites/12",
                                         "DELETE /v3/me/favorites/12"}));
    for (const RecordedRequest& request : world.server.requests().mid(before)) {
        SCOPED_TRACE(SessionTestWorld::nameOf(request).toStdString());
        EXPECT_TRUE(request.body.isEmpty());
        EXPECT_FALSE(request.hasQuery);
        // Every call carries the session's token.
        EXPECT_EQ(request.header("Authorization"), "Tovrin3 token-0");
    }
}

TEST_F(FavoritesManagerTest, TheLoadedIdsAreTextsAndNothingIsAFavouriteBeforeThem) {
    // Numbers become their digits, including 12345678901 kept whole; null and objects are dropped.
    world.route("GET /v3/me/favorites",
                ScriptedResponse::json(200, R"({"favorites":[12,34,"ab",12345678901,null,{"id":5}]})"));
    signIn();
    const auto manager = makeManager();

    // Before the load answer arrives, nothing counts as a favourite.
    EXPECT_FALSE(manager->isFavorite("12"));
    ASSERT_TRUE(test::runUntil([&] { return manager->isFavorite("12"); }));

    EXPECT_EQ(manager->favorites(), QStringList({"12", "34", "ab", "12345678901"}));
    EXPECT_FALSE(manager->isFavorite("56"));
    // Matching is by text, so "12.0" is not the loaded "12".
    EXPECT_FALSE(manager->isFavorite("12.0"));
}

TEST_F(FavoritesManagerTest, AnAnswerWithoutAListLoadsNothing) {
    for (const QByteArray& answer :
         {QByteArray("{}"), QByteArray(R"({"favorites":null})"), QByteArray(R"({"favorites":"12"})")}) {
        SCOPED_TRACE(answer.toStdString());
        // Each answer gets its own world, so every launch loads afresh.
        SessionTestWorld local;
        local.route("GET /v3/me/favorites", ScriptedResponse::json(200, answer));
        local.launchSignedIn();
        const auto loaded = local.injector.get<FavoritesService>()->retrieveFavorites();
        ASSERT_TRUE(test::waitFor(loaded));
        ASSERT_TRUE(loaded.isFulfilled());
        // An answer without a usable list fulfils with an empty list instead of rejecting.
        EXPECT_TRUE(loaded.value()->isEmpty());
    }
}

TEST_F(FavoritesManagerTest, AddingTwiceListsTwiceAndOneRemoveTakesBoth) {
    signIn();
    const auto manager = makeManager();
    world.settle();

    const auto added = manager->addUserToFavorites(member("12"));
    ASSERT_TRUE(test::waitFor(added));
    ASSERT_TRUE(test::waitFor(manager->addUserToFavorites(member("12"))));
    // Adding an ID already listed appends it again; nothing is deduplicated.
    EXPECT_EQ(manager->favorites(), QStringList({"12", "12"}));

    const auto removed = manager->removeUserFromFavorites(member("12"));
    ASSERT_TRUE(test::waitFor(removed));
    EXPECT_FALSE(manager->isFavorite("12"));
    // One removal takes every copy of the ID.
    EXPECT_TRUE(manager->favorites().isEmpty());

    // The copies: every field kept, the favourite flag as asked, the online flag copied.
    const auto given = member("12", false);
    given->setFavorite(true);
    for (const auto& [copy, favorite] :
         {std::pair{*added.value(), true}, std::pair{*removed.value(), false}}) {
        EXPECT_EQ(copy->isFavorite(), favorite);
        EXPECT_EQ(copy->profileID(), "12");
        EXPECT_EQ(copy->displayName(), "Dee");
        EXPECT_EQ(copy->mediaHash(), "hash-1");
        EXPECT_EQ(copy->age(), 31);
        EXPECT_EQ(copy->lastSeen(), Date(1.7e9));
        EXPECT_EQ(copy->distance(), 420.5);
        EXPECT_TRUE(copy->isOnline());
    }
    // The online flag follows the given member: this one is offline and its copy is too, while the
    // copies above were made from online members.
    EXPECT_FALSE(FavoritesService::userAsFavorite(*given, false)->isOnline());
}

// Failures pass through unchanged and change nothing: the limit (the service's 33), a server error,
// and a successful answer without a body, which confirms nothing.
TEST_F(FavoritesManagerTest, AFailedChangeLeavesTheListAndRejectsWithTheServicesError) {
    struct Case {
        const char* name;
        QString route;
        ScriptedResponse response;
        qint64 code;
    };
    const Case cases[] = {
        {"limit", "POST /v3/me/favorites/40", SessionTestWorld::errorResponse(400, 33),
         TovrinServiceErrorFavoritesLimitReached},
        {"server", "POST /v3/me/favorites/41", ScriptedResponse::json(500, "{}"),
         TovrinServiceErrorServerError},
        {"empty add", "POST /v3/me/favorites/42", ScriptedResponse::empty(200),
         TovrinServiceErrorDataNotReadable},
        {"empty remove", "DELETE /v3/me/favorites/43", ScriptedResponse::empty(204),
         TovrinServiceErrorDataNotReadable},
        {"removal refused", "DELETE /v3/me/favorites/44", ScriptedResponse::json(500, "{}"),
         TovrinServiceErrorServerError},
    };
    // 43 and 44 are preloaded so their removals have something to fail on.
    world.route("GET /v3/me/favorites", ScriptedResponse::json(200, R"({"favorites":["43","44"]})"));
    signIn();
    const auto manager = makeManager();
    ASSERT_TRUE(test::runUntil([&] { return manager->isFavorite("43"); }));
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        world.route(testCase.route, testCase.response);
        // The ID is the last segment of the route, e.g. "40" from "POST /v3/me/favorites/40".
        const QString id = testCase.route.section('/', -1);
        const bool add = testCase.route.startsWith("POST");

        const auto changed =
            add ? manager->addUserToFavorites(member(id)) : manager->removeUserFromFavorites(member(id));

        EXPECT_EQ(failureCode(changed), testCase.code);
        // After a failure an added ID is still absent and a removed one still present, hence
        // isFavorite equals !add.
        EXPECT_EQ(manager->isFavorite(id), !add);
    }
    EXPECT_EQ(manager->favorites(), QStringList({"43", "44"}));
}

// The id is one segment after the base path; one that cannot be one is never sent.
TEST_F(FavoritesManagerTest, TheIdIsOneSegmentOfThePathOrNothingIsSent) {
    struct Case {
        QString profileID;
        std::optional<QString> path;  // nothing: no request, code 1
    };
    // Slash, question mark and hash are percent-encoded so the ID stays one segment; ".." and the
    // empty ID cannot be one.
    const Case cases[] = {{"12", "/v3/me/favorites/12"},
                          {"a/b", "/v3/me/favorites/a%2Fb"},
                          {"x?y#z", "/v3/me/favorites/x%3Fy%23z"},
                          {"..", std::nullopt},
                          {"", std::nullopt}};
    signIn();
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.profileID.toStdString());
        const qsizetype before = world.server.requests().size();
        EXPECT_EQ(service->favoritesPathComponentForUser(*member(testCase.profileID)), testCase.path);

        const auto added = service->addUserToFavorites(member(testCase.profileID));

        // Nothing sent means a rejection with the generic code; a sent request succeeds with the
        // default answer.
        EXPECT_EQ(failureCode(added),
                  testCase.path ? std::nullopt : std::optional<qint64>(TovrinServiceErrorGeneric));
        EXPECT_EQ(sent(before), testCase.path ? QStringList{"POST " + *testCase.path} : QStringList());
    }
}

// Changes that completed while the list was on its way survive its arrival; the list replaces
// everything else.
TEST_F(FavoritesManagerTest, ChangesMadeWhileTheListLoadsAreKeptOverIt) {
    signIn();
    world.settle();
    // The new manager's load is held, so both changes complete before the list arrives.
    world.route("GET /v3/me/favorites", ScriptedResponse::held(ScriptedResponse::json(
                                            200, R"({"favorites":["old","gone","listed"]})")));
    const auto manager = makeManager();
    ASSERT_TRUE(test::runUntil([&] { return world.server.heldResponseCount() == 1; }));

    ASSERT_TRUE(test::waitFor(manager->addUserToFavorites(member("new"))));
    ASSERT_TRUE(test::waitFor(manager->removeUserFromFavorites(member("gone"))));
    EXPECT_TRUE(manager->isFavorite("new"));
    world.server.releaseHeldResponses();
    ASSERT_TRUE(test::runUntil([&] { return manager->isFavorite("old"); }));

    // The list replaces the contents, the removal of "gone" made during the load still holds, and
    // the add made meanwhile follows the listed entries.
    EXPECT_EQ(manager->favorites(), QStringList({"old", "listed", "new"}));

    // Once loaded, a change is made once.
    ASSERT_TRUE(test::waitFor(manager->removeUserFromFavorites(member("listed"))));
    EXPECT_EQ(manager->favorites(), QStringList({"old", "new"}));
}

TEST_F(FavoritesManagerTest, AFailedLoadLeavesTheListEmptyButLaterAddsAppear) {
    // The manager's load fails with a server error, which leaves the list empty but does not block
    // later adds.
    world.route("GET /v3/me/favorites", ScriptedResponse::json(500, "{}"));
    signIn();
    const qsizetype before = world.server.requests().size();
    const auto manager = makeManager();
    ASSERT_TRUE(test::runUntil([&] { return sent(before).size() == 1; }));
    world.settle();
    EXPECT_TRUE(manager->favorites().isEmpty());

    ASSERT_TRUE(test::waitFor(manager->addUserToFavorites(member("12"))));

    EXPECT_EQ(manager->favorites(), QStringList({"12"}));
    EXPECT_EQ(world.requestsTo("GET /v3/me/favorites").size(), 2);  // the session's and this one's
}

TEST_F(FavoritesManagerTest, TheOnlineOnlySwitchLivesInThePreferences) {
    signIn();
    // The session's own manager, not a fresh one, since the switch is read through it.
    const auto manager = session->favoritesManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_FALSE(manager->isFavoritesFilteredByOnlineNow());

    manager->setFavoritesFilteredByOnlineNow(true);

    EXPECT_TRUE(world.injector.get<LocalPreferences>()->isFavoritesCascadeFilteredByOnlineNow());
    EXPECT_TRUE(manager->isFavoritesFilteredByOnlineNow());
    session->logout();
    // Logging out resets the stored switch to off.
    EXPECT_FALSE(world.injector.get<LocalPreferences>()->isFavoritesCascadeFilteredByOnlineNow());
}

// The member signs out and another signs in while both changes are on their way: the answers fail
// as of an ended session, touch neither member's list and give no copy for the screens to announce
// into the new member's store.
TEST_F(FavoritesManagerTest, ChangesAnsweredAfterAnotherMemberSignedInFailWith10AndChangeNothing) {
    world.route("GET /v3/me/favorites", ScriptedResponse::json(200, R"({"favorites":[34]})"));
    signIn();
    const auto manager = makeManager();
    ASSERT_TRUE(test::runUntil([&] { return manager->isFavorite("34"); }));
    // Both changes are held so their answers arrive only after the switch of member.
    world.route("POST /v3/me/favorites/12", ScriptedResponse::held(ScriptedResponse::json(200, "{}")));
    world.route("DELETE /v3/me/favorites/34", ScriptedResponse::held(ScriptedResponse::json(200, "{}")));
    const auto added = manager->addUserToFavorites(member("12"));
    const auto removed = manager->removeUserFromFavorites(member("34"));
    ASSERT_TRUE(test::runUntil([&] { return world.server.heldResponseCount() == 2; }));

    world.signInAnotherMember("8", LoginCredentials("bob@example.com", "pw"),
                              SessionCredentials("token-8", "xmpp-8"));
    // The injector now hands out the next member's manager, which loads 34 from the same route.
    const auto next = world.injector.get<FavoritesManager>();
    ASSERT_TRUE(next);
    ASSERT_TRUE(test::runUntil([&] { return next->isFavorite("34"); }));
    world.server.releaseHeldResponses();

    for (const auto& [name, answer] : {std::pair{"added", added}, std::pair{"removed", removed}}) {
        SCOPED_TRACE(name);
        // Both late answers reject with the session-renewal code.
        EXPECT_EQ(failureCode(answer), TovrinServiceErrorSessionRenewalFailed);
    }
    // The old manager gained no 12 and kept 34; the next member's list is untouched too.
    EXPECT_EQ(manager->favorites(), QStringList{"34"});
    EXPECT_EQ(next->favorites(), QStringList{"34"});
}

}  // namespace
}  // namespace tovrin
