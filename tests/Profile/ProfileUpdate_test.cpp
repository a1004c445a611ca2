/*
 * Checks that ProfileUpdateBuilder turns a ProfileUpdate into the JSON body the profile service
 * expects, and that FullProfile builds a new profile from an update. Two helpers give the starting
 * points: an update with nothing set and an update with every member set. body() runs the builder,
 * and parsed() turns the expected JSON text into an object. Each check compares whole objects, so
 * a key that is extra, missing or of the wrong type fails it. The last test applies an update to a
 * FullProfile and checks which values come from the old record and which from the update.
 */
#include <gtest/gtest.h>

#include "Profile/FullProfile.h"
#include "Profile/ProfileTestSupport.h"
#include "Profile/ProfileUpdate.h"
#include "Profile/ProfileUpdateBuilder.h"
#include "platform/foundation/JSON.h"

namespace tovrin {
namespace {

using Fields = std::vector<ManagedField>;
using Networks = std::vector<SocialNetwork>;

// Every optional is unset, age is zero and both flags are off; each table case starts from this
// and changes only what it tests.
ProfileUpdate emptyUpdate() {
    return ProfileUpdate(std::nullopt, std::nullopt, 0, false, false, std::nullopt, {}, std::nullopt, {},
                         std::nullopt, std::nullopt, std::nullopt, {});
}

// Every member gets a distinct value, so each key in the body can be traced back to one argument;
// the three handles have three different network types.
ProfileUpdate filledUpdate() {
    return ProfileUpdate("Ann", "Hello\nthere", 34, true, true, ManagedField(7, "White"),
                         Fields{{5, "Networking"}, {2, "Chat"}}, ManagedField(3, "Exclusive"),
                         Fields{{3, "Daddy"}, {8, "Otter"}}, ManagedField(4, "Muscular"), 180.5, 75000,
                         Networks{{"ann_t", SocialNetworkTypeTwitter},
                                  {"ann_f", SocialNetworkTypeFacebook},
                                  {"ann_i", SocialNetworkTypeInstagram}});
}

// If the text does not parse, the failure names the text and an empty object is returned, so the
// comparison fails instead of dereferencing nothing.
QJsonObject parsed(const char* json) {
    const auto value = JSON::parse(QByteArray(json));
    EXPECT_TRUE(value && value->isObject()) << json;
    return value ? value->toObject() : QJsonObject();
}

QJsonObject body(const ProfileUpdate& update) {
    return ProfileUpdateBuilder(update).profileUpdateJSONParameters();
}

TEST(ProfileUpdateBuilder, TheBodyKeepsTheServicesContract) {
    struct Case {
        const char* name;
        std::function<void(ProfileUpdate&)> change;
        const char* expected;
    };
    // In "nothing set" the display name and about-me are left out entirely, while the other unset
    // optionals are sent as null; the "empty texts are sent" case shows that an empty string is
    // not treated as unset.
    const Case cases[] = {
        {"nothing set", [](ProfileUpdate&) {},
         R"({"age": 0, "showAge": false, "showDistance": 0, "ethnicity": null, "lookingFor": [],
             "relationshipStatus": null, "tovrinTribes": [], "bodyType": null, "height": null, "weight": null,
             "socialNetworks": {}})"},
        {"show distance on, show age off",
         [](ProfileUpdate& update) {
             // A true showDistance is sent as the number 1, while showAge stays a JSON bool.
             update.setShowDistance(true);
             update.setShowAge(false);
             update.setAge(19);
         },
         R"({"age": 19, "showAge": false, "showDistance": 1, "ethnicity": null, "lookingFor": [],
             "relationshipStatus": null, "tovrinTribes": [], "bodyType": null, "height": null, "weight": null,
             "socialNetworks": {}})"},
        // A later handle of a type replaces an earlier one; one without a user id is left out.
        {"handles",
         [](ProfileUpdate& update) {
             // Twitter "a" and Instagram "b" are kept and the Facebook entry with no user id is
             // dropped; of the two unknown handles, "d" replaces "c".
             update.setSocialNetworks(Networks{{"a", SocialNetworkTypeTwitter},
                                               {"b", SocialNetworkTypeInstagram},
                                               {std::nullopt, SocialNetworkTypeFacebook},
                                               {"c", SocialNetworkTypeUnknown},
                                               {"d", SocialNetworkTypeUnknown}});
         },
         R"({"age": 0, "showAge": false, "showDistance": 0, "ethnicity": null, "lookingFor": [],
             "relationshipStatus": null, "tovrinTribes": [], "bodyType": null, "height": null, "weight": null,
             "socialNetworks": {"twitter": {"userId": "a"}, "instagram": {"userId": "b"},
                                "unknown": {"userId": "d"}}})"},
        // Whatever the form held, no control character is saved or sent: the name and the handles
        // on one line, the about-me with its line breaks alone.
        {"control characters",
         [](ProfileUpdate& update) {
             // The nine tabs become the single space in " new10b", so a run of control characters
             // collapses to one space.
             update.setDisplayName("\t\t\t\t\t\t\t\t\tnew10b");
             // The tab becomes a space, "\r\n" becomes "\n" and the trailing escape character is
             // removed, which gives "Line one\nLine two".
             update.setAboutMe("Line\tone\r\nLine two\x1b");
             update.setSocialNetworks(Networks{{"a\tb\x01", SocialNetworkTypeTwitter}});
         },
         R"({"displayName": " new10b", "aboutMe": "Line one\nLine two", "age": 0, "showAge": false,
             "showDistance": 0, "ethnicity": null, "lookingFor": [], "relationshipStatus": null,
             "tovrinTribes": [], "bodyType": null, "height": null, "weight": null,
             "socialNetworks": {"twitter": {"userId": "a b"}}})"},
        {"empty texts are sent",
         [](ProfileUpdate& update) {
             update.setDisplayName("");
             update.setAboutMe("");
         },
         R"({"displayName": "", "aboutMe": "", "age": 0, "showAge": false, "showDistance": 0, "ethnicity": null,
             "lookingFor": [], "relationshipStatus": null, "tovrinTribes": [], "bodyType": null, "height": null,
             "weight": null, "socialNetworks": {}})"},
    };
    // Each case starts again from emptyUpdate, so one case's changes never reach the next.
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ProfileUpdate update = emptyUpdate();
        testCase.change(update);
        // QJsonObject equality compares keys and values without regard to order.
        EXPECT_EQ(body(update), parsed(testCase.expected));
    }
}

TEST(ProfileUpdateBuilder, AFilledUpdateSendsEveryValue) {
    const QJsonObject sent = body(filledUpdate());

    EXPECT_EQ(sent, parsed(R"({"displayName": "Ann", "aboutMe": "Hello\nthere", "age": 34, "showAge": true,
                                "showDistance": 1, "ethnicity": 7, "lookingFor": [5, 2], "relationshipStatus": 3,
                                "tovrinTribes": [3, 8], "bodyType": 4, "height": 180.5, "weight": 75000,
                                "socialNetworks": {"twitter": {"userId": "ann_t"}, "facebook": {"userId": "ann_f"},
                                                   "instagram": {"userId": "ann_i"}}})"));
    // Flags keep their JSON types: the service reads "showDistance" as a number.
    EXPECT_TRUE(sent.value("showAge").isBool());
    // QJsonValue holds every number as a double, so isDouble is how the test checks that the value
    // is numeric.
    EXPECT_TRUE(sent.value("showDistance").isDouble());
}

TEST(ProfileUpdateBuilder, SettersReplaceOrRemoveTheirMember) {
    // The setters are applied to the builder after it was built from the filled update, so they
    // override the update's values.
    ProfileUpdateBuilder builder(filledUpdate());
    builder.setDisplayName(std::nullopt);
    builder.setAboutMe(std::nullopt);
    builder.setHeight(std::nullopt);
    builder.setBodyType(std::nullopt);
    builder.setTovrinTribes({});

    const QJsonObject sent = builder.profileUpdateJSONParameters();
    // A nullopt text removes its key, while a nullopt height or body type stays in the body as
    // null and empty tribes become an empty array; weight was not touched and keeps 75000.
    EXPECT_FALSE(sent.contains("displayName"));
    EXPECT_FALSE(sent.contains("aboutMe"));
    EXPECT_EQ(sent.value("height"), QJsonValue(QJsonValue::Null));
    EXPECT_EQ(sent.value("bodyType"), QJsonValue(QJsonValue::Null));
    EXPECT_EQ(sent.value("tovrinTribes"), QJsonArray());
    EXPECT_EQ(sent.value("weight"), 75000);
}

TEST(FullProfile, AnAppliedUpdateKeepsTheGridRecordsOwnValuesAndTakesTheRestFromTheUpdate) {
    const Date seen(1'700'000'000);
    auto oldUser = std::make_shared<NearbyUser>("42", "Old name", "hash-1", 30, seen, 250.0, true, true);
    auto oldAttributes = std::make_shared<ExtendedProfileAttributes>(
        "old text", false, false, 170.0, 60000.0, ManagedField(1, "Toned"), ManagedField(1, "Asian"),
        ManagedField(1, "Single"), Fields{{3, "Dates"}}, Fields{{1, "Bear"}},
        Networks{{"old", SocialNetworkTypeTwitter}});
    const FullProfile profile(oldUser, oldAttributes);
    ProfileUpdate update = filledUpdate();
    update.setWeightInGrams(std::nullopt);
    update.setEthnicity(std::nullopt);

    // The call returns a new FullProfile and leaves the one it was called on unchanged.
    const std::shared_ptr<FullProfile> applied = profile.updateFullProfileWithProfileUpdate(update);

    const NearbyUser& user = *applied->nearbyUser();
    // The id, media hash, last seen, distance and both flags are not in the update, so they come
    // from the old grid record.
    EXPECT_EQ(user.profileID(), "42");
    EXPECT_EQ(user.mediaHash(), "hash-1");
    EXPECT_EQ(user.lastSeen(), seen);
    EXPECT_EQ(user.distance(), 250.0);
    EXPECT_TRUE(user.isFavorite());
    EXPECT_TRUE(user.isOnline());
    // The display name and age come from the update.
    EXPECT_EQ(user.displayName(), "Ann");
    EXPECT_EQ(user.age(), 34);
    const ExtendedProfileAttributes& attributes = *applied->extendedProfileAttributes();
    EXPECT_EQ(attributes.aboutMe(), "Hello\nthere");
    EXPECT_EQ(attributes.showAge(), true);
    EXPECT_EQ(attributes.showDistance(), true);
    EXPECT_EQ(attributes.heightInCm(), 180.5);
    // An unset value in the update clears the old value (60000 grams here) instead of keeping it;
    // ethnicity below works the same way.
    EXPECT_EQ(attributes.weightInGrams(), std::nullopt);
    EXPECT_EQ(attributes.bodyType(), ManagedField(4, "Muscular"));
    EXPECT_EQ(attributes.ethnicity(), std::nullopt);
    EXPECT_EQ(attributes.relationshipStatus(), ManagedField(3, "Exclusive"));
    EXPECT_EQ(attributes.lookingFor(), (Fields{{5, "Networking"}, {2, "Chat"}}));
    EXPECT_EQ(attributes.tribes(), (Fields{{3, "Daddy"}, {8, "Otter"}}));
    EXPECT_EQ(attributes.socialNetworks()->size(), 3u);
    // The profile it was applied to is unchanged.
    EXPECT_EQ(profile.nearbyUser(), oldUser);
    EXPECT_EQ(oldUser->displayName(), "Old name");
    EXPECT_EQ(profile.extendedProfileAttributes()->aboutMe(), "old text");
}

}  // namespace
}  // namespace tovrin
