/*
 * Runs the profile services against a scripted server inside a signed-in SessionTestWorld. It
 * covers fetching a full profile, reporting a user, saving and deleting the own profile, queued
 * writes across a change of member, and throttling counts. The fixture signs member 7 in with
 * token-0, lets startup settle, and keeps the session's managed-fields manager so tests can swap
 * its lists. Each test routes a method and path to a scripted answer, calls a service taken from
 * the world's injector, and waits on the promise. It then checks the value or error along with the
 * requests the server recorded. Held answers let a test change state between a request being sent
 * and its answer arriving.
 */
#include "Profile/ProfileService.h"

#include <gtest/gtest.h>

#include "API/TovrinServiceError.h"
#include "Authentication/AuthStorage.h"
#include "Authentication/SessionTestWorld.h"
#include "Profile/DeleteProfileService.h"
#include "Profile/ManagedFieldsManager.h"
#include "Profile/ManagedFieldsService.h"
#include "Profile/ProfileTestSupport.h"
#include "Profile/ProfileUpdate.h"
#include "Profile/ProfileUpdateBuilder.h"
#include "Profile/ProfileUpdateQueue.h"
#include "Profile/UserReportingService.h"
#include "Throttling/TovrinWebAPIThrottler.h"
#include "platform/foundation/JSON.h"

namespace tovrin {
namespace {

using test::RecordedRequest;
using test::ScriptedResponse;
using test::SessionTestWorld;
using Fields = std::vector<ManagedField>;
using Networks = std::vector<SocialNetwork>;

// Bodies are parsed into objects so they compare by content, not by key order or spacing. A body
// that is not an object fails the calling test and yields an empty object.
QJsonObject parsedObject(const QByteArray& json) {
    const auto value = JSON::parse(json);
    EXPECT_TRUE(value && value->isObject()) << json.toStdString();
    return value ? value->toObject() : QJsonObject();
}

// Wraps the profiles in the {"profiles": [...]} shape that the fetch reads, with status 200.
ScriptedResponse profilesAnswer(const QJsonArray& profiles) {
    return ScriptedResponse::json(200, QJsonDocument(QJsonObject{{"profiles", profiles}}).toJson());
}

class ProfileServicesTest : public testing::Test {
protected:
    // settle runs the launch's pending work, so each test starts from a session whose startup
    // requests are done.
    ProfileServicesTest() {
        session = world.launchSignedIn("7", "token-0");
        world.settle();
        manager = session->managedFieldsManager();
    }

    // The profile read from an answer holding this one profile object.
    std::shared_ptr<FullProfile> fetched(const QJsonObject& profile) {
        // The route is replaced on each call, so several fetches in one test each read their own
        // profile. A rejected promise gives null, which the callers assert against.
        world.route("GET /v3/profiles/42", profilesAnswer(QJsonArray{profile}));
        const auto promise = world.injector.get<ProfileService>()->fullProfileForID("42");
        EXPECT_TRUE(test::waitFor(promise));
        return promise.isFulfilled() ? *promise.value() : nullptr;
    }

    // The result is empty when the promise was fulfilled; a wait that never settles also fails the
    // calling test.
    template <class T>
    static std::optional<Error> failure(const Promise<T>& promise) {
        EXPECT_TRUE(test::waitFor(promise));
        return promise.error();
    }

    SessionTestWorld world;
    std::shared_ptr<UserSession> session;
    std::shared_ptr<ManagedFieldsManager> manager;
};

// The answer holds two profiles and only the first is read. The codes are named from the built-in
// lists, and the raw values are kept as sent.
TEST_F(ProfileServicesTest, AFetchReadsTheFirstProfileWithItsOptionsNamed) {
    world.route(
        "GET /v3/profiles/42",
        profilesAnswer(QJsonArray{
            QJsonObject{{"profileId", "42"},
                        {"displayName", "Bob"},
                        {"profileImageMediaHash", "hash-42"},
                        {"age", 31},
                        {"distance", 1200},
                        {"aboutMe", "  Hi\n"},
                        {"showAge", true},
                        {"showDistance", false},
                        {"height", 180.5},
                        {"weight", 75000},
                        {"bodyType", 4},
                        {"ethnicity", 7},
                        {"relationshipStatus", 3},
                        {"lookingFor", QJsonArray{2, 5}},
                        {"tovrinTribes", QJsonArray{8, 3}},
                        {"socialNetworks", QJsonObject{{"instagram", QJsonObject{{"userId", "bob_i"}}}}}},
            QJsonObject{{"profileId", "43"}, {"displayName", "Second"}}}));

    const auto promise = world.injector.get<ProfileService>()->fullProfileForID("42");
    ASSERT_TRUE(test::waitFor(promise));

    ASSERT_TRUE(promise.isFulfilled());
    const FullProfile& profile = **promise.value();
    EXPECT_EQ(profile.nearbyUser()->profileID(), "42");
    EXPECT_EQ(profile.nearbyUser()->displayName(), "Bob");
    EXPECT_EQ(profile.nearbyUser()->mediaHash(), "hash-42");
    EXPECT_EQ(profile.nearbyUser()->age(), 31);
    EXPECT_EQ(profile.nearbyUser()->distance(), 1200.0);
    const ExtendedProfileAttributes& attributes = *profile.extendedProfileAttributes();
    // The service keeps about-me untrimmed; the trimming seen elsewhere belongs to the formatter.
    EXPECT_EQ(attributes.aboutMe(), "  Hi\n");
    EXPECT_EQ(attributes.showAge(), true);
    EXPECT_EQ(attributes.showDistance(), false);
    EXPECT_EQ(attributes.heightInCm(), 180.5);
    EXPECT_EQ(attributes.weightInGrams(), 75000.0);
    EXPECT_EQ(attributes.bodyType(), ManagedField(4, "Muscular"));
    EXPECT_EQ(attributes.ethnicity(), ManagedField(7, "White"));
    EXPECT_EQ(attributes.relationshipStatus(), ManagedField(3, "Exclusive"));
    EXPECT_EQ(attributes.lookingFor(), (Fields{{2, "Chat"}, {5, "Networking"}}));
    EXPECT_EQ(attributes.tribes(), (Fields{{8, "Otter"}, {3, "Daddy"}}));
    EXPECT_EQ(attributes.socialNetworks(), (Networks{{"bob_i", SocialNetworkTypeInstagram}}));
    // The request carries the session's token in the Tovrin3 scheme and has no query string.
    const RecordedRequest request = world.requestsTo("GET /v3/profiles/42").first();
    EXPECT_EQ(request.header("Authorization"), "Tovrin3 token-0");
    EXPECT_FALSE(request.hasQuery);
}

// Each of these answers lacks a first profile object with a profileId: the array is empty, null,
// missing, of the wrong type, or holds a non-object or an object without an id. All of them fail
// with profile-not-found and nothing else.
TEST_F(ProfileServicesTest, AnAnswerWithoutAProfileFailsWith11AndNothingElse) {
    const char* answers[] = {
        R"({"profiles": []})",   R"({"profiles": null})", R"({})",
        R"({"profiles": {}})",   R"({"profiles": [7]})",  R"({"profiles": [{"displayName": "x"}]})",
        R"({"profiles": "42"})",
    };
    for (const char* answer : answers) {
        SCOPED_TRACE(answer);
        world.route("GET /v3/profiles/42", ScriptedResponse::json(200, answer));
        EXPECT_EQ(failure(world.injector.get<ProfileService>()->fullProfileForID("42")),
                  Error(TovrinServiceErrorDomain, TovrinServiceErrorProfileNotFound));
    }
}

TEST_F(ProfileServicesTest, AttributesAreReadAsTheJSONHoldsThem) {
    struct Case {
        const char* name;
        QJsonObject members;
        std::function<void(const ExtendedProfileAttributes&)> check;
    };
    // Each case gives the members added to a profile that has only an id, and a check on what was
    // read from them.
    const Case cases[] = {
        {"nothing but the id",
         {},
         [](const ExtendedProfileAttributes& a) {
             EXPECT_EQ(a.aboutMe(), std::nullopt);
             EXPECT_EQ(a.showAge(), std::nullopt);
             EXPECT_EQ(a.heightInCm(), std::nullopt);
             EXPECT_EQ(a.bodyType(), std::nullopt);
             EXPECT_EQ(a.lookingFor(), std::nullopt);
             EXPECT_EQ(a.tribes(), std::nullopt);
             EXPECT_EQ(a.socialNetworks(), Networks{});
         }},
        {"a code no list holds, null and an empty array",
         {{"bodyType", 99}, {"ethnicity", QJsonValue::Null}, {"lookingFor", QJsonArray{}}},
         [](const ExtendedProfileAttributes& a) {
             // A code that no list holds still names as "Other", a null code reads as none, and an
             // empty array reads as an empty list rather than none.
             EXPECT_EQ(a.bodyType(), ManagedField(99, "Other"));
             EXPECT_EQ(a.ethnicity(), std::nullopt);
             EXPECT_EQ(a.lookingFor(), Fields{});
         }},
        {"twitter and another network, sorted by type",
         {{"socialNetworks", QJsonObject{{"twitter", QJsonObject{{"userId", "a"}}},
                                         {"myspace", QJsonObject{{"userId", "b"}}}}}},
         [](const ExtendedProfileAttributes& a) {
             // Networks are ordered by type rather than by their order in the JSON, so the unknown
             // network comes before twitter.
             EXPECT_EQ(a.socialNetworks(),
                       (Networks{{"b", SocialNetworkTypeUnknown}, {"a", SocialNetworkTypeTwitter}}));
         }},
        {"a network without user id",
         {{"socialNetworks", QJsonObject{{"facebook", QJsonObject{}}}}},
         [](const ExtendedProfileAttributes& a) {
             // A network without a userId is still kept, with no id.
             EXPECT_EQ(a.socialNetworks(), (Networks{{std::nullopt, SocialNetworkTypeFacebook}}));
         }},
        // Shapes the service does not send: no object, no number.
        {"networks that are no objects",
         {{"socialNetworks",
           QJsonObject{
               {"twitter", "a"}, {"instagram", QJsonValue::Null}, {"facebook", QJsonObject{{"userId", 5}}}}}},
         [](const ExtendedProfileAttributes& a) {
             // A network whose value is not an object is dropped; a userId that is not a string
             // leaves the network with no id.
             EXPECT_EQ(a.socialNetworks(), (Networks{{std::nullopt, SocialNetworkTypeFacebook}}));
         }},
        {"codes that are no numbers",
         {{"bodyType", "4"},
          {"relationshipStatus", true},
          {"lookingFor", QJsonArray{2, QJsonValue::Null, "5", 5, QJsonObject{}}},
          {"tovrinTribes", "3"}},
         [](const ExtendedProfileAttributes& a) {
             // A code must be a JSON number. Inside an array the non-numbers are skipped and the
             // rest kept in order, but a list sent as a string reads as none.
             EXPECT_EQ(a.bodyType(), std::nullopt);
             EXPECT_EQ(a.relationshipStatus(), std::nullopt);
             EXPECT_EQ(a.lookingFor(), (Fields{{2, "Chat"}, {5, "Networking"}}));
             EXPECT_EQ(a.tribes(), std::nullopt);
         }},
        {"texts, flags and numbers of other types",
         {{"aboutMe", 5},
          {"showAge", "yes"},
          {"showDistance", 1},
          {"height", "180"},
          {"weight", QJsonValue::Null}},
         [](const ExtendedProfileAttributes& a) {
             EXPECT_EQ(a.aboutMe(), std::nullopt);
             EXPECT_EQ(a.showAge(), std::nullopt);
             // showDistance sent as 1 reads as true, yet showAge sent as "yes" reads as none.
             // Texts and numbers of the wrong type read as none.
             EXPECT_EQ(a.showDistance(), true);
             EXPECT_EQ(a.heightInCm(), std::nullopt);
             EXPECT_EQ(a.weightInGrams(), std::nullopt);
         }},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QJsonObject profile = testCase.members;
        // The id is added here because an answer without a profileId fails the fetch entirely.
        profile.insert("profileId", "42");
        const auto read = fetched(profile);
        ASSERT_NE(read, nullptr);
        testCase.check(*read->extendedProfileAttributes());
    }
}

// The options are named from the lists of the moment the answer arrives.
TEST_F(ProfileServicesTest, CodesAreNamedFromTheListsAsTheyAreWhenTheAnswerArrives) {
    // The answer is held, so the lists can change after the request is sent but before its answer
    // is read.
    world.route("GET /v3/profiles/42", ScriptedResponse::held(profilesAnswer(
                                           QJsonArray{QJsonObject{{"profileId", "42"}, {"bodyType", 1}}})));
    const auto promise = world.injector.get<ProfileService>()->fullProfileForID("42");
    ASSERT_TRUE(test::runUntil([&] { return !world.requestsTo("GET /v3/profiles/42").isEmpty(); }));

    // Body type 1 is renamed only now, after the request went out. The expectation of "Lean" shows
    // the lists are read when the answer arrives.
    manager->setManagedFieldsDictionary(ManagedFieldsDictionary{{kManagedFieldsBodyTypeKey, {{1, "Lean"}}}});
    world.server.releaseHeldResponses();
    ASSERT_TRUE(test::waitFor(promise));

    ASSERT_TRUE(promise.isFulfilled());
    EXPECT_EQ((*promise.value())->extendedProfileAttributes()->bodyType(), ManagedField(1, "Lean"));
}

// The id is percent-encoded into a single path segment, so slashes and question marks cannot
// change the path. The ids ".." and "" are refused by both services with the generic error, and
// nothing is sent.
TEST_F(ProfileServicesTest, IdsAreOnePathSegmentOrNothingIsSent) {
    struct Case {
        QString profileID;
        std::optional<QString> segment;
    };
    const Case cases[] = {
        {"123", "123"},       {"a/b?c", "a%2Fb%3Fc"}, {"../me", "..%2Fme"},
        {"..", std::nullopt}, {"", std::nullopt},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.profileID.toStdString());
        // The count is taken before both calls, so the else branch proves that neither service
        // sent a request.
        const qsizetype before = world.requests().size();
        if (testCase.segment) {
            world.route("GET /v3/profiles/" + *testCase.segment,
                        profilesAnswer(QJsonArray{QJsonObject{{"profileId", testCase.profileID}}}));
        }

        const auto profile = world.injector.get<ProfileService>()->fullProfileForID(testCase.profileID);
        // The report goes to /v3/flags under the same encoded segment that the fetch uses.
        const auto report = world.injector.get<UserReportingService>()->reportUserWithProfileID(
            testCase.profileID, 4, "rude");
        ASSERT_TRUE(test::waitFor(profile));
        ASSERT_TRUE(test::waitFor(report));

        if (testCase.segment) {
            EXPECT_TRUE(profile.isFulfilled());
            EXPECT_TRUE(report.isFulfilled());
            EXPECT_EQ(world.requestsTo("GET /v3/profiles/" + *testCase.segment).size(), 1);
            EXPECT_EQ(world.requestsTo("POST /v3/flags/" + *testCase.segment).size(), 1);
        } else {
            EXPECT_EQ(profile.error(), tovrinServiceError(TovrinServiceErrorGeneric));
            EXPECT_EQ(report.error(), tovrinServiceError(TovrinServiceErrorGeneric));
            EXPECT_EQ(world.requests().size(), before);
        }
    }
}

// A missing comment is sent as an empty string, not omitted and not null.
TEST_F(ProfileServicesTest, AReportPostsTheReasonAndTheComment) {
    struct Case {
        qint64 reason;
        std::optional<QString> comment;
        const char* body;
    };
    const Case cases[] = {
        {4, "rude to me", R"({"reason": 4, "comment": "rude to me"})"},
        {10, std::nullopt, R"({"reason": 10, "comment": ""})"},
    };
    // One route serves both cases, so each check reads the last recorded request.
    world.route("POST /v3/flags/123", ScriptedResponse::json(200, R"({"flagged": true})"));
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.body);
        const auto report = world.injector.get<UserReportingService>()->reportUserWithProfileID(
            "123", testCase.reason, testCase.comment);
        ASSERT_TRUE(test::waitFor(report));

        // The report resolves to the answer's JSON exactly as the server gave it.
        EXPECT_EQ(report.value(), QJsonValue(QJsonObject{{"flagged", true}}));
        const RecordedRequest request = world.requestsTo("POST /v3/flags/123").last();
        EXPECT_EQ(parsedObject(request.body), parsedObject(testCase.body));
        EXPECT_EQ(request.header("Authorization"), "Tovrin3 token-0");
        EXPECT_FALSE(request.hasQuery);
    }
}

TEST_F(ProfileServicesTest, TheSaveSendsTheUpdatesBodyAndTheDeletionNone) {
    // The PUT body shows how the update maps: options go as their codes, absent single options as
    // null, empty lists as [], showAge false as false and showDistance true as 1.
    const ProfileUpdate update("Ann", std::nullopt, 34, false, true, ManagedField(7, "White"),
                               {{5, "Networking"}}, std::nullopt, {}, ManagedField(4, "Muscular"), 180,
                               std::nullopt, {{"ann", SocialNetworkTypeTwitter}});

    // Both calls start before either is waited on, so the save and the deletion are in flight
    // together.
    const auto saved = world.injector.get<ProfileService>()->updateCurrentProfile(update);
    const auto deleted = world.injector.get<DeleteProfileService>()->deleteProfile();
    ASSERT_TRUE(test::waitFor(saved));
    ASSERT_TRUE(test::waitFor(deleted));

    EXPECT_TRUE(saved.isFulfilled());
    EXPECT_TRUE(deleted.isFulfilled());
    const RecordedRequest put = world.requestsTo("PUT /v3/me/profile").first();
    EXPECT_EQ(
        parsedObject(put.body),
        parsedObject(R"({"displayName": "Ann", "age": 34, "showAge": false, "showDistance": 1, "ethnicity": 7,
                               "lookingFor": [5], "relationshipStatus": null, "tovrinTribes": [], "bodyType": 4,
                               "height": 180, "weight": null, "socialNetworks": {"twitter": {"userId": "ann"}}})"));
    EXPECT_EQ(put.header("Authorization"), "Tovrin3 token-0");
    // The deletion sends no body and no query, only the token.
    const RecordedRequest deletion = world.requestsTo("DELETE /v3/me/profile").first();
    EXPECT_TRUE(deletion.body.isEmpty());
    EXPECT_FALSE(deletion.hasQuery);
    EXPECT_EQ(deletion.header("Authorization"), "Tovrin3 token-0");
}

// A 503 on the fetch and a 500 on the deletion both become the server error. An empty 200 on the
// save becomes data-not-readable.
TEST_F(ProfileServicesTest, FailuresPassOnAsTheWebClientGivesThem) {
    world.route("GET /v3/profiles/42", ScriptedResponse::empty(503));
    world.route("PUT /v3/me/profile", ScriptedResponse::empty(200));
    world.route("DELETE /v3/me/profile", ScriptedResponse::empty(500));

    EXPECT_EQ(failure(world.injector.get<ProfileService>()->fullProfileForID("42")),
              tovrinServiceError(TovrinServiceErrorServerError));
    EXPECT_EQ(failure(world.injector.get<ProfileService>()->updateCurrentProfile(
                  ProfileUpdate(std::nullopt, std::nullopt, 0, false, false, std::nullopt, {}, std::nullopt,
                                {}, std::nullopt, std::nullopt, std::nullopt, {}))),
              tovrinServiceError(TovrinServiceErrorDataNotReadable));
    EXPECT_EQ(failure(world.injector.get<DeleteProfileService>()->deleteProfile()),
              tovrinServiceError(TovrinServiceErrorServerError));
}

// The own profile's writes are the member's who made them. A write whose turn comes, or whose read
// of the profile answers, once that member signed out and another signed in sends nothing and
// fails with 10; the write before it went out as its own member's, and its answer, come after that
// member signed out, settles as of an ended session (10) too.
TEST_F(ProfileServicesTest, AQueuedWriteOfAMemberWhoSignedOutSendsNothing) {
    struct Case {
        const char* name;
        bool writeBefore;  // else the write's own read of the profile is kept back
    };
    const QJsonObject own{{"profileId", "7"},
                          {"displayName", "Ann"},
                          {"age", 31},
                          {"aboutMe", "Ann's."},
                          {"showDistance", true}};
    // In the first case an earlier write's PUT is held, so the late change waits behind it. In the
    // second there is no earlier write, and the late change's own read of profile 7 is held
    // instead.
    for (const Case& c : {Case{"its turn comes under another member", true},
                          Case{"its read answers under another member", false}}) {
        SCOPED_TRACE(c.name);
        const qsizetype writesBefore = world.requestsTo("PUT /v3/me/profile").size();
        world.route("PUT /v3/me/profile", c.writeBefore
                                              ? ScriptedResponse::held(ScriptedResponse::json(200, "{}"))
                                              : ScriptedResponse::json(200, "{}"));
        world.route("GET /v3/profiles/7", c.writeBefore
                                              ? profilesAnswer(QJsonArray{own})
                                              : ScriptedResponse::held(profilesAnswer(QJsonArray{own})));
        const auto queue = world.injector.get<ProfileUpdateQueue>();
        const ProfileUpdate form("Ann", "Ann's, edited.", 31, true, true, std::nullopt, {}, std::nullopt, {},
                                 std::nullopt, std::nullopt, std::nullopt, {});
        Promise<ProfileUpdate> before;
        if (c.writeBefore) before = queue->enqueueProfileChange([form](const auto&) { return form; }, false);
        // The late change builds its update from the profile the turn holds as current.
        const Promise<ProfileUpdate> late = queue->enqueueProfileChange(
            [](const ProfileUpdateQueue::Turn& turn) {
                return ProfileUpdateQueue::updateFromFullProfile(turn.current);
            },
            !c.writeBefore);
        // In either case exactly one answer is held once the queue has reached that point.
        ASSERT_TRUE(test::runUntil([&] { return world.server.heldResponseCount() == 1; }));

        // Another member signs in while the answer is held, so releasing it makes that answer
        // arrive under the new session.
        world.signInAnotherMember();
        world.server.releaseHeldResponses();
        ASSERT_TRUE(test::runUntil([&] { return !late.isPending(); }));
        world.settle();

        // The late write fails with the session-ended error in both cases. Only the earlier PUT
        // ever went out, under member 7's token, and it too settles with that error.
        EXPECT_TRUE(isTovrinServiceError(*late.error(), TovrinServiceErrorSessionRenewalFailed));
        const auto writes = world.requestsTo("PUT /v3/me/profile").mid(writesBefore);
        ASSERT_EQ(writes.size(), c.writeBefore ? 1 : 0);
        if (c.writeBefore) {
            EXPECT_EQ(before.error(), tovrinServiceError(TovrinServiceErrorSessionRenewalFailed));
            EXPECT_EQ(writes[0].header("Authorization"), "Tovrin3 token-0");
        }
        // Nothing was read on behalf of the newly signed-in member.
        EXPECT_TRUE(world.requestsTo("GET /v3/profiles/8").isEmpty());

        // Member 7 signs back in with token-0, so the next case starts just as the fixture did.
        world.signInAnotherMember("7", LoginCredentials("ann@example.com", "secret"),
                                  SessionCredentials("token-0", "xmpp-0"));
        world.settle();
    }
}

// The fetch and the save count under one key; the lists' service under its own.
TEST(ProfileServicesThrottling, TheFetchAndTheSaveShareACountTheListsKeepTheirOwn) {
    SessionTestWorld world;
    // The lists' fetch during launch is routed to fail, so its key holds one failure before any
    // profile call is made.
    world.route("GET /v3/managed-fields", ScriptedResponse::empty(500));
    world.launchSignedIn();
    world.settle();
    world.route("GET /v3/profiles/42", ScriptedResponse::empty(500));
    world.route("PUT /v3/me/profile", ScriptedResponse::empty(500));
    const auto service = world.injector.get<ProfileService>();
    const ProfileUpdate update(std::nullopt, std::nullopt, 0, false, false, std::nullopt, {}, std::nullopt,
                               {}, std::nullopt, std::nullopt, std::nullopt, {});

    // Three failing profile calls are made in turn: a fetch, a save, then another fetch.
    ASSERT_TRUE(test::waitFor(service->fullProfileForID("42")));
    ASSERT_TRUE(test::waitFor(world.injector.get<ProfileService>()->updateCurrentProfile(update)));
    ASSERT_TRUE(test::waitFor(service->fullProfileForID("42")));

    const auto throttler = world.injector.get<TovrinWebAPIThrottler>();
    // Looks up the current failure count for the throttle state kept under a service type's key.
    const auto failures = [&](const std::type_info& type) {
        return throttler->currentFailureCountForThrottleActionState(
            throttler->throttleActionStateForKey(std::type_index(type)));
    };
    // The fetches and the save are counted together under ProfileService's key. The deletion
    // service's key never saw a call.
    EXPECT_EQ(failures(typeid(ProfileService)), 3u);
    EXPECT_EQ(failures(typeid(ManagedFieldsService)), 1u);
    EXPECT_EQ(failures(typeid(DeleteProfileService)), 0u);
}

}  // namespace
}  // namespace tovrin
