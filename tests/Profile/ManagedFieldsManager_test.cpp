/*
 * Checks how the managed-fields manager names option codes from its lists, how the lists are read
 * from a JSON answer, how profile parsing behaves before any session exists, and how selectable
 * options track a selection. The manager tests start from builtInManager, which builds a manager
 * with a null argument and then fills it with the built-in lists; reads before that setup find no
 * lists at all. Lookups go through fieldForKey and its per-list wrappers: a code becomes the
 * list's entry, or an option with the text "Other" when the list lacks it, and a missing code
 * becomes nothing. Replacing the dictionary swaps every list at once.
 */
#include "Profile/ManagedFieldsManager.h"

#include <gtest/gtest.h>

#include "Authentication/UserSession.h"
#include "Profile/ProfileService.h"
#include "Profile/ProfileTestSupport.h"
#include "Profile/SelectableOptions.h"
#include "platform/foundation/JSON.h"

namespace tovrin {
namespace {

using Fields = std::vector<ManagedField>;

// The built-in lists, as every run has them before the service's arrive.
std::shared_ptr<ManagedFieldsManager> builtInManager() {
    // The constructor gets a null argument here, so the lists come only from
    // setupManagedFieldsDictionary; a manager made without that call holds none.
    auto manager = std::make_shared<ManagedFieldsManager>(nullptr);
    manager->setupManagedFieldsDictionary();
    return manager;
}

TEST(ManagedFieldsManager, HasNoListsUntilSetUpThenTheBuiltInOnes) {
    auto manager = std::make_shared<ManagedFieldsManager>(nullptr);
    EXPECT_FALSE(manager->managedFieldsDictionary());
    EXPECT_FALSE(manager->allBodyTypes());
    // Even with no lists, code 4 still yields an option texted "Other" rather than nothing,
    // because the single-code lookup falls back per code instead of failing.
    EXPECT_EQ(manager->bodyTypeForCode(4), ManagedField(4, "Other"));

    manager->setupManagedFieldsDictionary();

    // After setup the dictionary equals the built-in one exactly, so every list checked below is
    // built-in content.
    EXPECT_EQ(manager->managedFieldsDictionary(), ManagedFieldsManager::builtInManagedFieldsDictionary());
    EXPECT_EQ(manager->allLookingFors(), (Fields{{2, "Chat"},
                                                 {3, "Dates"},
                                                 {4, "Friends"},
                                                 {5, "Networking"},
                                                 {6, "Relationship"},
                                                 {7, "Right Now"}}));
    // Codes need not be contiguous: report reasons skip 3, 6, 8 and 9, which is why code 3 reads
    // "Other" in the next test.
    EXPECT_EQ(manager->allReportReasons(), (Fields{{1, "Offensive profile image"},
                                                   {2, "Offensive profile text"},
                                                   {4, "Abusive User"},
                                                   {5, "Solicitation/Spam"},
                                                   {7, "Under Age"},
                                                   {10, "Impersonation"}}));
    EXPECT_EQ(manager->allFieldsForKey(kManagedFieldsSocialNetworkKey),
              (Fields{{1, "Facebook"}, {2, "Twitter"}, {3, "Instagram"}}));
    EXPECT_EQ(manager->allTribes()->size(), 12u);
    EXPECT_EQ(manager->allEthnicities()->size(), 9u);
    EXPECT_EQ(manager->allRelationshipStatuses()->back(), ManagedField(8, "Open Relationship"));
    // A key that no list holds gives no list at all, not an empty one.
    EXPECT_FALSE(manager->allFieldsForKey("hairColour"));
}

TEST(ManagedFieldsManager, OneCodeGivesItsOptionOtherWhenTheListLacksItAndNothingForNoCode) {
    const auto manager = builtInManager();
    struct Case {
        QString key;
        std::optional<qint32> code;
        std::optional<ManagedField> field;
    };
    // Each case pairs a list key and an optional code with the expected option. A code outside its
    // list, such as 99 for body types or 8 for ethnicities, keeps the code and takes the text
    // "Other". An unknown key behaves the same way.
    const Case cases[] = {
        {kManagedFieldsBodyTypeKey, 4, ManagedField(4, "Muscular")},
        {kManagedFieldsBodyTypeKey, 99, ManagedField(99, "Other")},
        {kManagedFieldsBodyTypeKey, std::nullopt, std::nullopt},
        {kManagedFieldsEthnicitiesKey, 8, ManagedField(8, "Other")},
        {kManagedFieldsRelationshipStatusKey, 3, ManagedField(3, "Exclusive")},
        {kManagedFieldsReportReasonsKey, 3, ManagedField(3, "Other")},
        {kManagedFieldsSocialNetworkKey, 2, ManagedField(2, "Twitter")},
        {"hairColour", 1, ManagedField(1, "Other")},
    };
    for (const Case& testCase : cases) {
        // An absent code prints as -1 so that each failing case can be told apart in the trace.
        SCOPED_TRACE(testCase.key.toStdString() + " " + std::to_string(testCase.code.value_or(-1)));
        EXPECT_EQ(manager->fieldForKey(testCase.key, testCase.code), testCase.field);
    }
    // The named wrappers give the same answers as fieldForKey called with their own list's key.
    EXPECT_EQ(manager->bodyTypeForCode(4), ManagedField(4, "Muscular"));
    EXPECT_EQ(manager->ethnicityNameForCode(7), ManagedField(7, "White"));
    EXPECT_EQ(manager->relationshipStatusNameForCode(std::nullopt), std::nullopt);
    EXPECT_EQ(manager->reportReasonNameForCode(10), ManagedField(10, "Impersonation"));
}

TEST(ManagedFieldsManager, ACodeArrayGivesOneOptionPerCodeInOrder) {
    const auto manager = builtInManager();
    struct Case {
        std::optional<std::vector<qint32>> codes;
        std::optional<Fields> fields;
    };
    // A code array maps entry by entry. Order and duplicates are kept (7, 2, 7 stays three
    // options), an unknown code becomes "Other", an empty array gives an empty list, and an absent
    // array gives nothing.
    const Case cases[] = {
        {std::vector<qint32>{2, 5}, Fields{{2, "Chat"}, {5, "Networking"}}},
        {std::vector<qint32>{1}, Fields{{1, "Other"}}},
        {std::vector<qint32>{7, 2, 7}, Fields{{7, "Right Now"}, {2, "Chat"}, {7, "Right Now"}}},
        {std::vector<qint32>{}, Fields{}},
        {std::nullopt, std::nullopt},
    };
    for (const Case& testCase : cases)
        EXPECT_EQ(manager->lookingForNamesForCodes(testCase.codes), testCase.fields);
    // The tribe lookup follows the same rule and keeps the input order 8 then 3 rather than
    // sorting.
    EXPECT_EQ(manager->tribeNamesForCodes(std::vector<qint32>{8, 3}), (Fields{{8, "Otter"}, {3, "Daddy"}}));
}

TEST(ManagedFieldsManager, ListsReplacedWholeAreReadAsTheyAre) {
    auto manager = builtInManager();
    // The copy is taken before the replacement so that its contents can be checked afterwards.
    const Fields handedOut = *manager->allBodyTypes();
    ASSERT_EQ(manager->lookingForNamesForCodes(std::vector<qint32>{3}), (Fields{{3, "Dates"}}));

    // The new table holds only the looking-for list, with code 3 appearing twice.
    manager->setManagedFieldsDictionary(ManagedFieldsDictionary{
        {kManagedFieldsLookingForKey, Fields{{3, "First"}, {3, "Second"}}},
    });

    // A duplicate code gives the first; a list the new table lacks is absent and reads "Other".
    EXPECT_EQ(manager->lookingForNamesForCodes(std::vector<qint32>{3}), (Fields{{3, "First"}}));
    EXPECT_FALSE(manager->allBodyTypes());
    EXPECT_EQ(manager->bodyTypeForCode(1), ManagedField(1, "Other"));
    // The caller's copy still holds the old body types after the manager dropped them.
    EXPECT_EQ(handedOut.front(), ManagedField(1, "Toned"));
}

TEST(ManagedFieldsService, ReadsTheListsTheAnswerNamesAndRefusesAnAnswerWithoutThem) {
    struct Case {
        const char* answer;
        std::optional<ManagedFieldsDictionary> lists;
    };
    // The "fields" member must be an object; each of its members that is an array becomes a list
    // under that name, whatever the name. Among the odd entries, fieldId 6.9 is cut to 6, while
    // 1e12, a non-number or a missing fieldId gives 0. A name that is no string leaves the text
    // empty, and entries that are not objects are dropped. A missing, null or non-object "fields"
    // refuses the whole answer.
    const Case cases[] = {
        {R"({"fields": {"bodyType": [{"fieldId": 2, "name": "Lean"}, {"fieldId": 1, "name": "Big"}],
                        "hairColour": [{"fieldId": 1, "name": "Red"}]}})",
         ManagedFieldsDictionary{{"bodyType", {{2, "Lean"}, {1, "Big"}}}, {"hairColour", {{1, "Red"}}}}},
        {R"({"fields": {}})", ManagedFieldsDictionary{}},
        // Entries of other shapes: skipped, code 0, no text; a list that is no array is absent.
        {R"({"fields": {"ethnicity": [7, null, "x", {"name": "A"}, {"fieldId": null, "name": "B"},
                                      {"fieldId": "3", "name": "C"}, {"fieldId": 4}, {"fieldId": 5, "name": 6},
                                      {"fieldId": 6.9, "name": "D"}, {"fieldId": 1e12, "name": "E"}],
                        "tovrinTribes": {"fieldId": 1, "name": "Bear"}, "bodyType": null}})",
         ManagedFieldsDictionary{
             {"ethnicity",
              {{0, "A"}, {0, "B"}, {0, "C"}, {4, std::nullopt}, {5, std::nullopt}, {6, "D"}, {0, "E"}}}}},
        {R"({})", std::nullopt},
        {R"({"fields": null})", std::nullopt},
        {R"({"fields": [{"bodyType": []}]})", std::nullopt},
        {R"({"fields": "bodyType"})", std::nullopt},
        {R"([])", std::nullopt},
    };
    // Each answer must first parse as JSON, so a failing case points at
    // managedFieldsDictionaryWithJSON rather than at the parser.
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.answer);
        const auto answer = JSON::parse(QByteArray(testCase.answer));
        ASSERT_TRUE(answer);
        // This is a static function of the service, so the test needs no manager or session.
        EXPECT_EQ(ManagedFieldsService::managedFieldsDictionaryWithJSON(*answer), testCase.lists);
    }
}

// Codes are named through the shared session's lists; before there is a session nothing names them,
// and the rest of the profile is still read.
TEST(ProfileService, WithoutASessionCodesReadAsNoOption) {
    // A leftover session from an earlier test would name the codes and break the expectations
    // below.
    ASSERT_EQ(UserSession::sharedSession(), nullptr);
    const auto profile = JSON::parse(R"({"bodyType": 4, "lookingFor": [2], "aboutMe": "Hi",
                                         "socialNetworks": {"twitter": {"userId": "a"}}})");

    const auto attributes = ProfileService::extendedProfileAttributesWithJSONDictionary(profile->toObject());

    // Code 4 is present in the JSON yet reads as no option, because without a session there are no
    // lists to name it.
    EXPECT_EQ(attributes->bodyType(), std::nullopt);
    EXPECT_EQ(attributes->lookingFor(), std::nullopt);
    EXPECT_EQ(attributes->aboutMe(), "Hi");
    // Social networks need no lists, so they are still read in full.
    EXPECT_EQ(attributes->socialNetworks(), (std::vector<SocialNetwork>{{"a", SocialNetworkTypeTwitter}}));
}

// mutableSelectedOptions keeps the order of the initial selection and the later toggles.
// selectedOptions follows the full list's order and leaves out texts the list lacks.
TEST(SelectableOptions, SelectsInTheListsOrderAndTogglesAnyText) {
    const QStringList all{"A", "B", "C"};
    struct Case {
        const char* name;
        QStringList initial;
        QStringList toggled;
        QStringList selection;
        QStringList selected;
    };
    // In "an option outside the list", D joins the selection but not selectedOptions, which holds
    // only A and C in list order. In "every copy removed", one toggle of A drops both of its
    // copies.
    const Case cases[] = {
        {"initial selection", {"C", "A"}, {}, {"C", "A"}, {"A", "C"}},
        {"a selected option toggled off", {"C", "A"}, {"A"}, {"C"}, {"C"}},
        {"an option toggled on", {"C"}, {"B"}, {"C", "B"}, {"B", "C"}},
        {"an option outside the list", {"C", "A"}, {"D"}, {"C", "A", "D"}, {"A", "C"}},
        {"toggled twice", {}, {"B", "B"}, {}, {}},
        {"every copy removed", {"A", "B", "A"}, {"A"}, {"B"}, {"B"}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        SelectableOptions options(all, testCase.initial);
        for (const QString& option : testCase.toggled) options.toggleOption(option);
        EXPECT_EQ(options.mutableSelectedOptions(), testCase.selection);
        EXPECT_EQ(options.selectedOptions(), testCase.selected);
        for (const QString& option : testCase.selection) EXPECT_TRUE(options.isOptionSelected(option));
    }
    // With A twice in the full list, one selected A yields A twice, because each entry of the full
    // list is checked against the selection.
    SelectableOptions twice({"A", "B", "A"}, {"A"});
    EXPECT_EQ(twice.selectedOptions(), QStringList({"A", "A"}));
    EXPECT_FALSE(twice.isOptionSelected("B"));
}

}  // namespace
}  // namespace tovrin
