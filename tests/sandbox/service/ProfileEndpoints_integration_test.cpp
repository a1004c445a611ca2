/*
 * Exercises the profile endpoints with raw signed-in requests: reading a profile, updating one's
 * own, censoring, reporting and deleting. The fixture wraps GET /v3/profiles/<id>, PUT
 * /v3/me/profile and GET /v3/systemMessages. The tests then compare the answers with what the
 * sandbox kept, as admin reads of a member show it. Some checks sign in as a second member to see
 * the demo member's profile the way others do.
 */
#include <QJsonArray>

#include "Cascade/NearbyUserJSONMapper.h"
#include "sandbox/SandboxTestSupport.h"

namespace tovrin {
namespace {

using test::SandboxTest;

class ProfileEndpointsTest : public SandboxTest {
protected:
    // Returns the "profiles" array from the answer; a missing or blocked profile gives an empty
    // array.
    QJsonArray profilesOf(const QString& profileID) {
        return answerOf(sendSignedIn(
                            TovrinAPIRequest::GETRequestWithPath("/v3/profiles/" + profileID, std::nullopt)))
            .value("profiles")
            .toArray();
    }

    // Returns the promise as is, so callers can read either the answer or the error code.
    Promise<QJsonValue> update(const QJsonObject& body) {
        return sendSignedIn(TovrinAPIRequest::PUTRequestWithPath("/v3/me/profile", std::nullopt, body));
    }

    QJsonArray systemMessages() {
        return answerOf(
                   sendSignedIn(TovrinAPIRequest::GETRequestWithPath("/v3/systemMessages", std::nullopt)))
            .value("systemMessages")
            .toArray();
    }
};

TEST_F(ProfileEndpointsTest, AProfileComesWithTheGridRecordAndTheExtendedAttributes) {
    signInAsDemoMember();
    const QJsonArray profiles = profilesOf("100010");
    ASSERT_EQ(profiles.size(), 1);
    const QJsonObject profile = profiles[0].toObject();
    // Runs the raw record through the client's own mapper, to show that the record parses as a
    // nearby user.
    const auto user = NearbyUserJSONMapper(std::make_shared<DeviceCurrentDateProvider>())
                          .nearbyUserWithJSONDictionary(profile);
    EXPECT_EQ(user->profileID(), "100010");
    EXPECT_FALSE(user->displayName().isEmpty());
    // Every extended attribute key must be present in the record, even when its value is empty.
    for (const char* member :
         {"aboutMe", "showAge", "showDistance", "height", "weight", "bodyType", "ethnicity",
          "relationshipStatus", "lookingFor", "tovrinTribes", "socialNetworks"}) {
        EXPECT_TRUE(profile.contains(QLatin1String(member))) << member;
    }
    EXPECT_TRUE(profile.value("showAge").isBool());
    EXPECT_TRUE(profile.value("lookingFor").isArray());
    EXPECT_TRUE(profile.value("socialNetworks").isObject());

    // A profile that is not there, or of a blocked member, is an empty list: the client's code 11.
    EXPECT_TRUE(profilesOf("999999").isEmpty());
    // The demo member blocks 100010; after this, that profile is hidden from the demo member.
    answerOf(sendSignedIn(
        TovrinAPIRequest::POSTRequestWithPath("/v3/me/blocks/100010", std::nullopt, std::nullopt)));
    EXPECT_TRUE(profilesOf("100010").isEmpty());
}

TEST_F(ProfileEndpointsTest, TheOwnProfileReadsBackAsUpdated) {
    const test::SignedInMember demo = signInAsDemoMember();
    // The body as the client's profile update builder writes it.
    const QJsonObject body{
        {"displayName", "Robin"},
        {"aboutMe", "Cook and cyclist."},
        {"age", 33},
        {"showAge", false},
        {"showDistance", 1},
        {"ethnicity", 3},
        {"lookingFor", QJsonArray{2, 5}},
        {"relationshipStatus", QJsonValue::Null},
        {"tovrinTribes", QJsonArray{}},
        {"bodyType", 4},
        {"height", 182},
        {"weight", QJsonValue::Null},
        {"socialNetworks",
         QJsonObject{{"twitter", QJsonObject{{"userId", "a"}}}, {"instagram", QJsonObject{{"userId", "b"}}}}},
    };
    // An accepted update answers with an empty object.
    EXPECT_TRUE(answerOf(update(body)).isEmpty());
    const QJsonObject own = profilesOf(demo.profileID)[0].toObject();
    // Each field written must read back unchanged. showDistance is left out because it was sent as
    // the number 1.
    for (const char* member :
         {"displayName", "aboutMe", "age", "showAge", "ethnicity", "lookingFor", "relationshipStatus",
          "tovrinTribes", "bodyType", "height", "weight", "socialNetworks"}) {
        EXPECT_EQ(own.value(QLatin1String(member)), body.value(QLatin1String(member))) << member;
    }
    // The 1 sent for showDistance reads back as true.
    EXPECT_EQ(own.value("showDistance"), true);
    // The admin interface counts the updates the service took.
    const QJsonObject kept = admin("GET", "/admin/members/" + demo.profileID).second;
    EXPECT_EQ(kept.value("aboutMe"), "Cook and cyclist.");
    // The update above is the only one counted.
    EXPECT_EQ(kept.value("profileUpdates"), 1);

    // Others no longer see the age.
    signIn("member100010@tovrin.test");
    EXPECT_TRUE(profilesOf(demo.profileID)[0].toObject().value("age").isNull());
    // An empty display name is refused.
    EXPECT_EQ(errorCodeOf(update(QJsonObject{{"displayName", ""}})), TovrinServiceErrorGeneric);
}

TEST_F(ProfileEndpointsTest, BannedWordsAreCensoredAndTheMemberToldOnce) {
    const test::SignedInMember demo = signInAsDemoMember();
    answerOf(update(QJsonObject{{"aboutMe", "No spam, please."}}));
    // The banned word is replaced by asterisks of the same length.
    EXPECT_EQ(profilesOf(demo.profileID)[0].toObject().value("aboutMe"), "No ***, please.");
    const QJsonArray notices = systemMessages();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].toObject().value("type"), "ProfileDetailsModerated");
    EXPECT_FALSE(notices[0].toObject().value("messageId").toString().isEmpty());
    // The member is told once; a second fetch is empty.
    EXPECT_TRUE(systemMessages().isEmpty());
}

TEST_F(ProfileEndpointsTest, AReportIsKeptAndNeedsAReason) {
    const test::SignedInMember demo = signInAsDemoMember();
    // Reason 4 with an empty comment is accepted.
    const QJsonObject report{{"reason", 4}, {"comment", ""}};
    EXPECT_TRUE(answerOf(sendSignedIn(
                             TovrinAPIRequest::POSTRequestWithPath("/v3/flags/100010", std::nullopt, report)))
                    .isEmpty());
    const QJsonArray reports =
        admin("GET", "/admin/members/" + demo.profileID).second.value("reports").toArray();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].toObject().value("profileId"), "100010");
    EXPECT_EQ(reports[0].toObject().value("reason"), 4);
    // A report on an unknown member is refused.
    EXPECT_EQ(errorCodeOf(sendSignedIn(
                  TovrinAPIRequest::POSTRequestWithPath("/v3/flags/999999", std::nullopt, report))),
              TovrinServiceErrorGeneric);
    // A report without a reason is refused.
    EXPECT_EQ(errorCodeOf(sendSignedIn(
                  TovrinAPIRequest::POSTRequestWithPath("/v3/flags/100010", std::nullopt, QJsonObject()))),
              TovrinServiceErrorGeneric);
}

TEST_F(ProfileEndpointsTest, ADeletedProfileIsGoneForEveryone) {
    const test::SignedInMember leaving = signIn("member100010@tovrin.test");
    onlyTheNextCallOnItsWay();
    EXPECT_TRUE(answerOf(sendSignedIn(TovrinAPIRequest::DELETERequestWithPath("/v3/me/profile", std::nullopt,
                                                                              std::nullopt)))
                    .isEmpty());
    // Sent without the session: the deleted member's email and password no longer sign in.
    EXPECT_EQ(errorCodeOf(send(TovrinAPIRequest::POSTRequestWithPath(
                  "/v3/sessions", std::nullopt,
                  QJsonObject{{"email", "member100010@tovrin.test"}, {"password", "sandbox"}}))),
              TovrinServiceErrorInvalidCredentials);
    signInAsDemoMember();
    // The deleted profile is gone for other members too.
    EXPECT_TRUE(profilesOf(leaving.profileID).isEmpty());
}

}  // namespace
}  // namespace tovrin
