// The member's own chat photos and saved phrases over a real store file, the phrases' service
// calls against the loopback server.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "Authentication/SessionTestWorld.h"
#include "Chat/SavedPhrasesJSONMapper.h"
#include "Chat/SavedPhrasesManager.h"
#include "Chat/SavedPhrasesService.h"
#include "Chat/UserImageHashManager.h"
#include "Persistence/TemporaryStore.h"
#include "platform/foundation/JSON.h"

namespace tovrin {
namespace {

using test::await;
using test::RecordedRequest;
using test::ScriptedResponse;
using test::SessionTestWorld;

// The stored JSON value, as the store's file holds it, read after everything asked before.
QJsonValue storedValue(const std::shared_ptr<TovrinPersistence>& store, const QString& type) {
    // Awaiting the read puts it behind any earlier write on the store's queue. An empty result
    // becomes a null QJsonValue, so comparing it with an expected array fails as a plain mismatch.
    return await(store->getObjectOfType(type)).value_or(QJsonValue());
}

// ---- own chat photos

class UserImageHashManagerTest : public testing::Test {
protected:
    test::TemporaryStore files;
    // `files` is declared before `store`, so the temporary file exists when make() opens it; each
    // test gets a fresh file.
    std::shared_ptr<TovrinPersistence> store = files.make();
};

TEST_F(UserImageHashManagerTest, HashesAddedGoFirstOnceAndTheWholeListIsStored) {
    UserImageHashManager manager(store);
    manager.addImageHash("a");
    manager.addImageHash("b");
    // Each single add goes to the front: "a" and then "b" gives b, a.
    EXPECT_EQ(manager.imageHashes(), QStringList({"b", "a"}));
    EXPECT_EQ(storedValue(store, "ImageHash"), QJsonArray({"b", "a"}));

    // A listed hash keeps its place; the list is written all the same.
    ASSERT_TRUE(await(store->saveImageHashes({"stale"})));
    manager.addImageHash("a");
    EXPECT_EQ(manager.imageHashes(), QStringList({"b", "a"}));
    EXPECT_EQ(storedValue(store, "ImageHash"), QJsonArray({"b", "a"}));
}

TEST_F(UserImageHashManagerTest, AppendingSkipsListedHashesAndAnEmptyArrayWritesNothing) {
    UserImageHashManager manager(store);
    manager.addImageHash("a");
    // A batch is appended after the existing hashes, in its own order, skipping anything already
    // listed or repeated: a + {c, a, d, c} gives a, c, d.
    manager.addImageHashes({"c", "a", "d", "c"});
    EXPECT_EQ(manager.imageHashes(), QStringList({"a", "c", "d"}));
    EXPECT_EQ(storedValue(store, "ImageHash"), QJsonArray({"a", "c", "d"}));

    ASSERT_TRUE(await(store->saveImageHashes({"untouched"})));
    manager.addImageHashes({});
    // "untouched" survives, so an empty batch does not write the list.
    EXPECT_EQ(storedValue(store, "ImageHash"), QJsonArray({"untouched"}));
    EXPECT_EQ(manager.imageHashes(), QStringList({"a", "c", "d"}));
}

TEST_F(UserImageHashManagerTest, TheStoredListLoadsBehindHashesAddedMeanwhile) {
    ASSERT_TRUE(await(store->saveImageHashes({"s1", "new", "s2"})));
    UserImageHashManager manager(store);
    manager.addImageHash("new");
    // The stored list arrives asynchronously. A count of 3 rather than 4 shows that the stored
    // "new" merged into the added one instead of appearing twice.
    EXPECT_TRUE(test::runUntil([&] { return manager.imageHashes().size() == 3; }));
    EXPECT_EQ(manager.imageHashes(), QStringList({"new", "s1", "s2"}));

    // The merged list was stored (a read queued behind the write sees it): another manager over the
    // same file starts where this one left off.
    EXPECT_EQ(await(store->getImageHashes()), QStringList({"new", "s1", "s2"}));
    // make() opens a second store on the same file, as the next launch would.
    UserImageHashManager next(files.make());
    EXPECT_TRUE(test::runUntil([&] { return next.imageHashes().size() == 3; }));
    EXPECT_EQ(next.imageHashes(), QStringList({"new", "s1", "s2"}));
}

// ---- saved phrases

TEST(SavedPhrasesJSONMapper, ReadsStringEntriesInObjectOrderAndSkipsTheRest) {
    // Only a, b and h are valid entries. c has a null id, d and e have non-string text, f has a
    // fractional id and g is not an object.
    const auto phrases = JSON::parse(R"({
        "a": {"phraseId": "p1", "phraseText": "Hi", "timestamp": 1500},
        "b": {"phraseId": 42, "phraseText": "Integer id"},
        "c": {"phraseId": null, "phraseText": "Null id"},
        "d": {"phraseId": "p4", "phraseText": null},
        "e": {"phraseId": "p5", "phraseText": 7},
        "f": {"phraseId": 4.5, "phraseText": "Fractional id"},
        "g": "not an entry",
        "h": {"phraseId": "p8", "phraseText": "", "timestamp": "soon"}
    })")
                             ->toObject();
    struct Expected {
        const char* phraseID;
        const char* phrase;
        std::optional<double> timestamp;
    };
    // The integer id 42 is read as the string "42". h keeps its empty text, but its non-numeric
    // timestamp "soon" becomes nullopt.
    const std::vector<Expected> expected = {
        {"p1", "Hi", 1500}, {"42", "Integer id", std::nullopt}, {"p8", "", std::nullopt}};

    const QList<SavedPhrase> records = SavedPhrasesJSONMapper().savedPhrasesWithJSONDictionary(phrases);

    // QJsonObject iterates its keys in sorted order, so the records come out a, b, h.
    ASSERT_EQ(records.size(), qsizetype(expected.size()));
    for (size_t index = 0; index < expected.size(); ++index) {
        EXPECT_EQ(records[index].phraseID(), expected[index].phraseID);
        EXPECT_EQ(records[index].phrase(), expected[index].phrase);
        EXPECT_EQ(records[index].timestamp(), expected[index].timestamp);
    }
}

// A member signed in against the loopback server; the manager under test has its own store file.
// Creates answer "phraseId" "id-<text>" unless a test routes them otherwise.
class SavedPhrasesManagerTest : public testing::Test {
protected:
    SavedPhrasesManagerTest() {
        world.launchSignedIn();
        // The default create answer echoes the text, so the phrase "Known" gets the record id
        // "id-Known".
        world.route("POST /v3/me/prefs/phrases", [](const RecordedRequest& request) {
            const QString text = JSON::parse(request.body)->toObject().value("phrase").toString();
            return ScriptedResponse::json(200,
                                          QJsonDocument(QJsonObject{{"phraseId", "id-" + text}}).toJson());
        });
        // The manager gets its own store file, separate from anything the signed-in world writes.
        manager = std::make_shared<SavedPhrasesManager>(store, world.injector.get<SavedPhrasesService>());
        // Settling here lets launch traffic and the manager's first load finish before any test
        // counts requests.
        world.settleAll();
    }

    // "METHOD path" of what the test's steps sent, once every answer arrived.
    QStringList sent() {
        // Settling first records every request the earlier steps caused. The bootstrap call is
        // left out because it comes from signing in, not from the test.
        world.settleAll();
        QStringList names;
        for (const RecordedRequest& request : world.requests()) {
            if (request.path != "/v3/bootstrap") names.append(SessionTestWorld::nameOf(request));
        }
        return names;
    }

    void releaseCreatesOnceSent(qsizetype count) {
        // The test waits until exactly `count` creates have reached the server, then releases all
        // held answers together.
        ASSERT_TRUE(
            test::runUntil([&] { return world.requestsTo("POST /v3/me/prefs/phrases").size() == count; }));
        world.server.releaseHeldResponses();
    }

    QJsonValue stored() { return storedValue(store, "SavedPhrases"); }

    static SavedPhrase record(const QString& id, const QString& text) { return SavedPhrase(id, text, 1.0); }

    SessionTestWorld world;
    test::TemporaryStore files;
    std::shared_ptr<TovrinPersistence> store = files.make();
    std::shared_ptr<SavedPhrasesManager> manager;
};

TEST_F(SavedPhrasesManagerTest, AddingPutsTheTextFirstAndStoresItBeforeTheServiceAnswers) {
    world.route("POST /v3/me/prefs/phrases",
                ScriptedResponse::held(ScriptedResponse::json(200, R"({"phraseId":"x"})")));
    // Texts are compared case-sensitively, so "hello" is a second phrase and goes in front of
    // "Hello".
    EXPECT_TRUE(manager->addSavedPhrase("Hello"));
    EXPECT_TRUE(manager->addSavedPhrase("hello"));
    EXPECT_EQ(manager->savedPhrases(), QStringList({"hello", "Hello"}));
    EXPECT_EQ(stored(), QJsonArray({"hello", "Hello"}));
    // The record exists only once the create answers, and the answers are still held here.
    EXPECT_FALSE(manager->savedPhraseForText("Hello"));

    // An exact duplicate is refused and sends no third create.
    EXPECT_FALSE(manager->addSavedPhrase("Hello"));
    releaseCreatesOnceSent(2);
    EXPECT_EQ(sent(), QStringList({"POST /v3/me/prefs/phrases", "POST /v3/me/prefs/phrases"}));
    EXPECT_EQ(JSON::parse(world.requestsTo("POST /v3/me/prefs/phrases")[0].body),
              QJsonValue(QJsonObject({{"phrase", "Hello"}})));
    // Both creates answer "x", so the record for "Hello" carries that id.
    EXPECT_EQ(manager->savedPhraseForText("Hello")->phraseID(), "x");
}

// A phrase taken from a message with tabs or an escape is kept and sent as it reads.
TEST_F(SavedPhrasesManagerTest, APhraseKeepsNoControlCharacterButItsLineBreaks) {
    // By the expectations below, the tab becomes a space, CRLF becomes LF and the escape is
    // dropped, giving "See you\nsoon". The second add is then refused as a duplicate.
    EXPECT_TRUE(manager->addSavedPhrase("See\tyou\r\nsoon\x1b"));
    EXPECT_FALSE(manager->addSavedPhrase("See you\nsoon"));
    EXPECT_EQ(manager->savedPhrases(), QStringList({"See you\nsoon"}));
    EXPECT_EQ(stored(), QJsonArray({"See you\nsoon"}));
    EXPECT_EQ(sent(), QStringList({"POST /v3/me/prefs/phrases"}));
    EXPECT_EQ(JSON::parse(world.requestsTo("POST /v3/me/prefs/phrases")[0].body),
              QJsonValue(QJsonObject({{"phrase", "See you\nsoon"}})));
}

TEST_F(SavedPhrasesManagerTest, DeletingSendsOneDeletePerKnownRecordOnly) {
    manager->addSavedPhrase("Known a/b");
    manager->addSavedPhrase("Known");
    world.settleAll();
    // From here on creates fail, so "Never answered" gets no record and its deletion sends no
    // DELETE.
    world.route("POST /v3/me/prefs/phrases", ScriptedResponse::json(500, "{}"));
    manager->addSavedPhrase("Never answered");
    // Only the requests sent after this point are compared.
    const qsizetype before = sent().size();

    manager->deleteSavedPhrases({"Known a/b", "Never answered", "Known"});

    EXPECT_TRUE(manager->savedPhrases().isEmpty());
    EXPECT_EQ(stored(), QJsonArray());
    // The id "id-Known a/b" is percent-encoded (space as %20, slash as %2F) so that it stays one
    // path segment.
    EXPECT_EQ(sent().mid(before), QStringList({"DELETE /v3/me/prefs/phrases/id-Known%20a%2Fb",
                                               "DELETE /v3/me/prefs/phrases/id-Known"}));
}

// The deletion happened before the service knew the record: without a delete now, the phrase would
// come back with the next takeover.
TEST_F(SavedPhrasesManagerTest, ACreateAnswerForADeletedTextDeletesThatRecordAtOnce) {
    // The held answer carries an integer id, which becomes "7" in the DELETE path.
    world.route("POST /v3/me/prefs/phrases",
                ScriptedResponse::held(ScriptedResponse::json(200, R"({"phraseId":7})")));
    manager->addSavedPhrase("Gone");
    manager->deleteSavedPhrases({"Gone"});
    releaseCreatesOnceSent(1);

    EXPECT_EQ(sent(), QStringList({"POST /v3/me/prefs/phrases", "DELETE /v3/me/prefs/phrases/7"}));
    EXPECT_FALSE(manager->savedPhraseForText("Gone"));
    EXPECT_TRUE(manager->savedPhrases().isEmpty());
}

// Added, deleted and added again before the first create answered: the service holds one record,
// which the list keeps; a second create would leave a record the list never deletes.
TEST_F(SavedPhrasesManagerTest, AddedDeletedAndAddedBeforeTheAnswerMakesOneRecord) {
    world.route("POST /v3/me/prefs/phrases",
                ScriptedResponse::held(ScriptedResponse::json(200, R"({"phraseId":"first"})")));
    manager->addSavedPhrase("Again");
    manager->deleteSavedPhrases({"Again"});
    // The text is accepted again, but its earlier create is still pending, so no second create
    // goes out.
    EXPECT_TRUE(manager->addSavedPhrase("Again"));
    releaseCreatesOnceSent(1);

    EXPECT_EQ(sent(), QStringList({"POST /v3/me/prefs/phrases"}));
    EXPECT_EQ(manager->savedPhrases(), QStringList({"Again"}));
    ASSERT_TRUE(manager->savedPhraseForText("Again"));
    EXPECT_EQ(manager->savedPhraseForText("Again")->phraseID(), "first");

    // Once answered, a deletion reaches that record and a new add creates anew.
    manager->deleteSavedPhrases({"Again"});
    // This route is set only after the delete, so the next add's create answers "second".
    world.route("POST /v3/me/prefs/phrases", ScriptedResponse::json(200, R"({"phraseId":"second"})"));
    manager->addSavedPhrase("Again");
    EXPECT_EQ(sent(), QStringList({"POST /v3/me/prefs/phrases", "DELETE /v3/me/prefs/phrases/first",
                                   "POST /v3/me/prefs/phrases"}));
    EXPECT_EQ(manager->savedPhraseForText("Again")->phraseID(), "second");
}

// A create that failed is no create on its way: the text is created again at its next add.
TEST_F(SavedPhrasesManagerTest, AFailedCreateLeavesTheTextFreeToBeCreatedAgain) {
    world.route("POST /v3/me/prefs/phrases", ScriptedResponse::json(500, "{}"));
    manager->addSavedPhrase("Retry");
    // Settling lets the failed answer arrive before the delete, so the text is no longer pending.
    world.settleAll();
    manager->deleteSavedPhrases({"Retry"});
    world.route("POST /v3/me/prefs/phrases", ScriptedResponse::json(200, R"({"phraseId":"r"})"));
    manager->addSavedPhrase("Retry");
    EXPECT_EQ(sent(), QStringList({"POST /v3/me/prefs/phrases", "POST /v3/me/prefs/phrases"}));
    EXPECT_EQ(manager->savedPhraseForText("Retry")->phraseID(), "r");
}

TEST_F(SavedPhrasesManagerTest, ACreateAnswerIdIsReadAsTheMapperReadsIt) {
    struct Case {
        const char* text;
        QByteArray answer;
        std::optional<QString> phraseID;
    };
    // One manager serves every case, so each case uses a distinct text and no add is refused as a
    // duplicate.
    for (const Case& c :
         {Case{"string", R"({"phraseId":"s1"})", "s1"}, Case{"integer", R"({"phraseId":12})", "12"},
          Case{"null", R"({"phraseId":null})", std::nullopt}, Case{"absent", R"({})", std::nullopt}}) {
        SCOPED_TRACE(c.text);
        world.route("POST /v3/me/prefs/phrases", ScriptedResponse::json(200, c.answer));
        manager->addSavedPhrase(c.text);
        world.settleAll();
        const auto record = manager->savedPhraseForText(c.text);
        // A null or absent id leaves the text with no record at all.
        EXPECT_EQ(record ? std::optional(record->phraseID()) : std::nullopt, c.phraseID);
    }
}

TEST_F(SavedPhrasesManagerTest, ATakeoverKeepsEachTextsFirstRecordInReverseOrderAndStoresOnce) {
    manager->addSavedPhrase("Local only");
    world.settleAll();

    // Ids 1-4 carry A, B, A, C. The first "A" (id 1) wins, the duplicate id 3 is dropped, and the
    // list is reversed to C, B, A. The local-only text disappears.
    manager->initialServerRetrieval({record("1", "A"), record("2", "B"), record("3", "A"), record("4", "C")});

    EXPECT_EQ(manager->savedPhrases(), QStringList({"C", "B", "A"}));
    EXPECT_EQ(stored(), QJsonArray({"C", "B", "A"}));
    EXPECT_FALSE(manager->savedPhraseForText("Local only"));
    const qsizetype before = sent().size();
    manager->deleteSavedPhrases({"A"});
    // The DELETE goes to id 1, the record kept for "A", not to the duplicate's id 3.
    EXPECT_EQ(sent().mid(before), QStringList({"DELETE /v3/me/prefs/phrases/1"}));
}

TEST_F(SavedPhrasesManagerTest, AnEmptyTakeoverEmptiesTheListAndTheStore) {
    manager->addSavedPhrase("Hello");
    world.settleAll();
    // An empty server list replaces the local one instead of being ignored.
    manager->initialServerRetrieval({});
    EXPECT_TRUE(manager->savedPhrases().isEmpty());
    EXPECT_EQ(stored(), QJsonArray());
}

TEST_F(SavedPhrasesManagerTest, TheStoredListLoadsBehindTextsAddedMeanwhile) {
    ASSERT_TRUE(await(store->saveSavedPhrases({"s1", "New", "s2"})));
    // A second manager over a store that already holds a list. "New" is added before that list has
    // loaded.
    auto next = std::make_shared<SavedPhrasesManager>(store, world.injector.get<SavedPhrasesService>());
    next->addSavedPhrase("New");
    ASSERT_TRUE(test::runUntil([&] { return next->savedPhrases().size() == 3; }));
    EXPECT_EQ(next->savedPhrases(), QStringList({"New", "s1", "s2"}));
    // The merged list replaces the stored one, with the stored "New" folded into the front.
    EXPECT_EQ(stored(), QJsonArray({"New", "s1", "s2"}));
}

TEST_F(SavedPhrasesManagerTest, AnIdThatCannotBeOnePathSegmentIsNotSent) {
    const auto service = world.injector.get<SavedPhrasesService>();
    // ".." cannot be sent as a single path segment. The valid "ok" delete still goes out, but the
    // whole call is rejected.
    const auto deleted = service->deleteSavedPhrases({record("..", "a"), record("ok", "b")});
    ASSERT_TRUE(test::waitFor(deleted));
    EXPECT_TRUE(deleted.isRejected());
    EXPECT_EQ(sent(), QStringList({"DELETE /v3/me/prefs/phrases/ok"}));
}

}  // namespace
}  // namespace tovrin
