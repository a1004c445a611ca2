// The server-side preferences fed to the member session's managers: the real session, container and
// stores, against the loopback server.

#include "Preferences/PreferencesManager.h"

#include <gtest/gtest.h>

#include "Authentication/SessionTestWorld.h"
#include "Chat/SavedPhrasesManager.h"
#include "Chat/UserImageHashManager.h"
#include "Persistence/TovrinPersistence.h"
#include "Preferences/PreferencesJSONMapper.h"
#include "platform/foundation/JSON.h"

namespace tovrin {
namespace {

using test::RecordedRequest;
using test::ScriptedResponse;
using test::SessionTestWorld;

// Builds a server answer with one saved phrase and one chat photo hash. The phrase text also forms
// the phrase id, so "Ann's phrase" gets the id "id-Ann's phrase" and a test can check that the id
// came through. The two-argument arg() fills %1 and %2 in a single pass.
QByteArray preferencesAnswer(const QString& phrase, const QString& photo) {
    return QStringLiteral(R"({"phrases":{"k":{"phraseId":"id-%1","phraseText":"%1","timestamp":1}},)"
                          R"("chatPix":{"k":{"mediaHash":"%2"}}})")
        .arg(phrase, photo)
        .toUtf8();
}

TEST(PreferencesJSONMapper, ReadsChatPhotoHashesInObjectOrderSkippingEntriesWithoutAStringHash) {
    const auto answer = JSON::parse(R"({
        "chatPix": {"a": {"mediaHash": "h1"}, "b": {"mediaHash": null}, "c": {"mediaHash": 3},
                    "d": "h4", "e": {}, "f": {"mediaHash": "h6"}, "g": {"mediaHash": "h7"}},
        "phrases": {"p": {"phraseId": "1", "phraseText": "Hi"}},
        "other": 1
    })")
                            ->toObject();
    const Preferences preferences = PreferencesJSONMapper().preferencesWithJSONDictionary(answer);
    // Only entries that are objects holding a string mediaHash count, in key order. The null, the
    // number, the bare string and the empty object are skipped, which leaves h1, h6 and h7.
    EXPECT_EQ(preferences.chatPix(), QStringList({"h1", "h6", "h7"}));
    // The phrases member is kept as the raw JSON object.
    EXPECT_EQ(preferences.phrases(), answer.value("phrases").toObject());

    const Preferences empty = PreferencesJSONMapper().preferencesWithJSONDictionary(QJsonObject());
    EXPECT_TRUE(empty.chatPix().isEmpty());
    // An answer without phrases gives an empty optional, not an empty object; the phrases cases
    // below rely on this to tell an absent member from an empty one.
    EXPECT_FALSE(empty.phrases());
}

class PreferencesManagerTest : public testing::Test {
protected:
    PreferencesManagerTest() {
        // Routes the endpoint before signing in, so it is answered whenever the first fetch
        // happens.
        world.route("GET /v3/me/prefs",
                    ScriptedResponse::json(200, preferencesAnswer("Ann's phrase", "ann-photo")));
        world.launchSignedIn("7");
        manager = world.injector.get<PreferencesManager>();
    }

    qsizetype fetches() {
        // Lets every pending request and reply finish before counting, so a fetch still in flight
        // is counted too.
        world.settleAll();
        return world.requestsTo("GET /v3/me/prefs").size();
    }

    // Waits until the member's managers hold what the answer gave.
    static bool fed(const std::shared_ptr<UserSession>& session, const QString& phrase,
                    const QString& photo) {
        // Runs the event loop until both managers hold exactly the one phrase and the one photo;
        // gives false if runUntil stops before that holds.
        return test::runUntil([&] {
            return session->savedPhrasesManager()->savedPhrases() == QStringList{phrase} &&
                   session->userImageHashManager()->imageHashes() == QStringList{photo};
        });
    }

    SessionTestWorld world;
    std::shared_ptr<PreferencesManager> manager;
};

TEST_F(PreferencesManagerTest, OneFetchPerSessionHoweverOftenAsked) {
    // The injector hands out one shared manager.
    EXPECT_EQ(manager, world.injector.get<PreferencesManager>());
    manager->retrievePreferences();
    // Two calls before the answer arrives and one call after it still make a single request for
    // the session.
    manager->retrievePreferences();
    EXPECT_TRUE(fed(UserSession::sharedSession(), "Ann's phrase", "ann-photo"));
    manager->retrievePreferences();
    EXPECT_EQ(fetches(), 1);
    // The phrase id came through as well as the text.
    EXPECT_EQ(
        UserSession::sharedSession()->savedPhrasesManager()->savedPhraseForText("Ann's phrase")->phraseID(),
        "id-Ann's phrase");
}

TEST_F(PreferencesManagerTest, AFailedFetchIsTriedAgainAtTheNextCall) {
    // The first call gets a 500 and feeds nothing. That failure does not count as a finished
    // fetch, so the next call requests again and gets the 200.
    world.route("GET /v3/me/prefs",
                std::vector<ScriptedResponse>{
                    ScriptedResponse::json(500, "{}"),
                    ScriptedResponse::json(200, preferencesAnswer("Again", "again-photo"))});
    manager->retrievePreferences();
    EXPECT_EQ(fetches(), 1);
    EXPECT_TRUE(UserSession::sharedSession()->savedPhrasesManager()->savedPhrases().isEmpty());

    manager->retrievePreferences();
    EXPECT_TRUE(fed(UserSession::sharedSession(), "Again", "again-photo"));
    EXPECT_EQ(fetches(), 2);
}

TEST_F(PreferencesManagerTest, ANewMemberSessionFetchesItsOwnAndTheFirstMembersManagersGetNothing) {
    manager->retrievePreferences();
    ASSERT_TRUE(fed(UserSession::sharedSession(), "Ann's phrase", "ann-photo"));
    // Keeps the first member's managers so they can be checked after the switch.
    const auto annsPhrases = UserSession::sharedSession()->savedPhrasesManager();
    const auto annsPhotos = UserSession::sharedSession()->userImageHashManager();

    UserSession::sharedSession()->logout();
    world.route("GET /v3/me/prefs",
                ScriptedResponse::json(200, preferencesAnswer("Bob's phrase", "bob-photo")));
    world.launchSignedIn("8", "token-8");
    // After logout and a new sign-in the manager fetches again for the new member. The first
    // member's managers keep Ann's values and do not receive Bob's.
    manager->retrievePreferences();

    EXPECT_TRUE(fed(UserSession::sharedSession(), "Bob's phrase", "bob-photo"));
    EXPECT_EQ(fetches(), 2);
    EXPECT_NE(UserSession::sharedSession()->savedPhrasesManager(), annsPhrases);
    EXPECT_EQ(annsPhrases->savedPhrases(), QStringList({"Ann's phrase"}));
    EXPECT_EQ(annsPhotos->imageHashes(), QStringList({"ann-photo"}));
}

TEST_F(PreferencesManagerTest, AnAnswerArrivingAfterSignOutFeedsNobody) {
    // The loopback server holds the answer until it is released after logout, so the answer
    // arrives with no session to feed.
    world.route("GET /v3/me/prefs",
                ScriptedResponse::held(ScriptedResponse::json(200, preferencesAnswer("Late", "late-photo"))));
    const auto phrases = UserSession::sharedSession()->savedPhrasesManager();
    const auto photos = UserSession::sharedSession()->userImageHashManager();
    manager->retrievePreferences();
    // Waits until the request has reached the server, so the logout happens while the answer is
    // pending.
    ASSERT_TRUE(test::runUntil([&] { return world.requestsTo("GET /v3/me/prefs").size() == 1; }));

    UserSession::sharedSession()->logout();
    world.server.releaseHeldResponses();
    world.settleAll();
    EXPECT_TRUE(phrases->savedPhrases().isEmpty());
    EXPECT_TRUE(photos->imageHashes().isEmpty());

    // The late answer also does not reach the member who signs in next.
    world.launchSignedIn("8", "token-8");
    world.settleAll();
    EXPECT_TRUE(UserSession::sharedSession()->savedPhrasesManager()->savedPhrases().isEmpty());
    EXPECT_TRUE(UserSession::sharedSession()->userImageHashManager()->imageHashes().isEmpty());
}

TEST_F(PreferencesManagerTest, NothingIsFetchedWhileNobodyIsSignedIn) {
    UserSession::sharedSession()->logout();
    // With nobody signed in the session has no managers, and retrievePreferences makes no request.
    EXPECT_EQ(UserSession::sharedSession()->savedPhrasesManager(), nullptr);
    EXPECT_EQ(UserSession::sharedSession()->userImageHashManager(), nullptr);
    manager->retrievePreferences();
    EXPECT_EQ(fetches(), 0);
}

// One shape for the answer's phrases member, with the phrases expected in memory and in the store
// afterwards.
struct PhrasesCase {
    const char* name;
    const char* phrases;  // the answer's "phrases" member, or nothing
    QStringList expected;
};

// Prints only the case name, so gtest output names the case instead of dumping its bytes.
void PrintTo(const PhrasesCase& c, std::ostream* os) {
    *os << c.name;
}

class PreferencesPhrasesTest : public PreferencesManagerTest,
                               public testing::WithParamInterface<PhrasesCase> {};

// Only a phrases object takes the member's phrases over; an answer that lacks one, or carries something
// else under the name, leaves them in memory and in the store.
TEST_P(PreferencesPhrasesTest, OnlyAPresentPhrasesObjectTakesOver) {
    const auto session = UserSession::sharedSession();
    // Seeds the member's phrases with Kept, as an earlier retrieval would, so each case shows
    // whether the answer replaced them.
    session->savedPhrasesManager()->initialServerRetrieval({SavedPhrase("id-kept", "Kept", 1)});
    // In the Absent case phrases is null and the member is left out entirely; otherwise its JSON
    // text is spliced in before chatPix.
    const QByteArray member =
        GetParam().phrases ? QByteArray(R"("phrases":)") + GetParam().phrases + "," : "";
    world.route("GET /v3/me/prefs",
                ScriptedResponse::json(200, "{" + member + R"("chatPix":{"k":{"mediaHash":"photo"}}})"));
    manager->retrievePreferences();
    // The photo hash arriving shows that the answer was processed; settleAll then lets the store
    // write finish before the store is read.
    ASSERT_TRUE(test::runUntil(
        [&] { return session->userImageHashManager()->imageHashes() == QStringList{"photo"}; }));
    world.settleAll();
    EXPECT_EQ(session->savedPhrasesManager()->savedPhrases(), GetParam().expected);
    const auto stored = world.injector.get<TovrinPersistence>()->getSavedPhrases();
    ASSERT_TRUE(test::waitFor(stored));
    ASSERT_TRUE(stored.isFulfilled());
    EXPECT_EQ(stored.value()->value_or(QStringList{"<none>"}), GetParam().expected);
}

// Only an object replaces the phrases. Null, text, a number and even an array of phrase objects
// leave Kept in place, while an empty object clears them.
INSTANTIATE_TEST_SUITE_P(
    Answers, PreferencesPhrasesTest,
    testing::Values(
        PhrasesCase{"Absent", nullptr, {"Kept"}}, PhrasesCase{"Null", "null", {"Kept"}},
        PhrasesCase{"Text", R"("Hi")", {"Kept"}}, PhrasesCase{"Number", "3", {"Kept"}},
        PhrasesCase{"Array", R"([{"phraseId":"id-new","phraseText":"New"}])", {"Kept"}},
        PhrasesCase{"EmptyObject", "{}", {}},
        PhrasesCase{"Object", R"({"k":{"phraseId":"id-new","phraseText":"New","timestamp":2}})", {"New"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovrin
