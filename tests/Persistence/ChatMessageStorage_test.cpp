/*
 * Exercises the chat-message side of TovrinPersistence against a real database that
 * test::TemporaryStore makes on disk, checking both the store's getters and the raw tables. Each
 * test builds messages with the text helper, hands them to saveDirectedMessages and awaits the
 * promise. It then reads them back either through the store or through the fixture's column
 * helper, which runs SQL on a connection from files.open(). The cases cover several rules: how a
 * repeated id merges, that a batch is all or nothing, which markers are kept, how pages continue
 * inside one moment, and how summaries, pruning and archive positions behave.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <clocale>

#include "API/NearbyUser.h"
#include "Chat/BlockMessage.h"
#include "Chat/ChatConversationDeletionMessage.h"
#include "Chat/ChatMessageAcknowledgement.h"
#include "Chat/ChatMessageDeletion.h"
#include "Chat/ConversationSummary.h"
#include "Chat/FailedToSendImageMessage.h"
#include "Chat/ImageMediaHashMessage.h"
#include "Chat/LocationMessage.h"
#include "Chat/TextMessage.h"
#include "Persistence/TemporaryStore.h"
#include "Persistence/databasewrapper/Cursor.h"

namespace tovrin {
namespace {

using test::await;
using Messages = std::vector<std::shared_ptr<DirectedMessage>>;

// The member's own profile id. Every helper addresses messages to or from it, so SQL checks can
// compare sender columns against the literal "me".
const QString me = QStringLiteral("me");

// Direction follows from status alone. Only ChatMessageStatusReceived makes peer the sender and me
// the target; any other status makes me the sender and peer the target. So text("t3", "peer", 1,
// true, 1) is the member's own message, and its expected row begins with "me". fromXMPP tells
// whether the chat brought this copy or the inbox list did.
std::shared_ptr<TextMessage> text(const QString& id, const QString& peer, double sentAt, bool fromXMPP = true,
                                  quint32 status = ChatMessageStatusReceived, const QString& body = "hello") {
    const bool received = status == ChatMessageStatusReceived;
    return std::make_shared<TextMessage>(id, received ? peer : me, received ? me : peer, body, Date(sentAt),
                                         status, fromXMPP);
}

// Names "peer" as both conversation partner and original recipient. A marker built here is
// therefore kept only for a stored message the member sent to peer;
// AMarkerIsStoredOnlyFromTheMemberTheMessageWasSentTo checks that rule case by case.
std::shared_ptr<ChatMessageAcknowledgement> acknowledgement(const QString& id, quint32 type) {
    return std::make_shared<ChatMessageAcknowledgement>(id, "peer", "peer", type);
}

// Members initialize in declaration order, so files and clock must come before store, which is
// made from both. Every test gets a fresh database.
class ChatMessageStorageTest : public testing::Test {
protected:
    test::TemporaryStore files;
    // The fixed Date(10'000) is what puts carol's message at 20'000 ahead of the device's clock in
    // SummariesListEachConversationByItsNewestMessage.
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>(Date(10'000));
    std::shared_ptr<TovrinPersistence> store = files.make(clock);

    // Returns the first column of every row as text, with SQL NULL shown as "NULL". Callers join
    // several fields with || so that one QStringList compares a whole row.
    QStringList column(const QString& sql) {
        QStringList values;
        auto cursor = files.open()->executeSQL(sql);
        while (const auto row = cursor->nextObject()) values << row->stringForColumn(0).value_or("NULL");
        return values;
    }
    // Blocks until the save finishes. True means the whole batch went in; false means none of it
    // did.
    bool save(Messages messages) { return await(store->saveDirectedMessages(std::move(messages))); }
    // Newest first, strictly older than olderThan. The default limit of 50 is the page size
    // HistoryIsTheNewestPageOfChatConnectionMessagesBeforeTheDate checks.
    std::vector<std::shared_ptr<ChatMessage>> history(const QString& peer, double olderThan,
                                                      quint64 limit = 50) {
        return await(store->getChatMessagesExchangedWithProfileID(peer, Date(olderThan), limit));
    }
};

// A message is its id. A copy the chat brings under a stored id (a sender's Try Again, a stanza
// again, the archive's) changes its state alone: text, photo, position, place and sender stay as the
// chat first stored them. The member's own takes the copy's state (the archive's copy settles one
// that failed); a received one keeps its own. A message the inbox list stored for now gives way to
// the chat's copy whole; one from the list never replaces a stored one.
TEST_F(ChatMessageStorageTest, ACopyUnderAStoredIdChangesOnlyTheMessagesState) {
    // The target is inferred from the sender: a photo from me goes to "peer", any other goes to
    // me. The last argument marks it as brought by the chat.
    const auto photo = [](const QString& id, const QString& sender, double sentAt, quint32 status,
                          const QString& hash) {
        return std::make_shared<ImageMediaHashMessage>(id, sender, sender == me ? "peer" : me, Date(sentAt),
                                                       status, hash, true);
    };
    struct Case {
        const char* name;
        std::shared_ptr<ChatMessage> first;
        std::shared_ptr<ChatMessage> copy;
        QString kept;  // "sender status sentTimestamp text-or-hash"
    };
    const Case cases[] = {
        {"a received text again, rewritten", text("t1", "peer", 1, true, 2, "first"),
         text("t1", "peer", 9, true, 2, "second"), "peer 2 1 first"},
        {"a received photo again, another photo", photo("p1", "peer", 1, 2, "hash-1"),
         photo("p1", "peer", 9, 2, "hash-2"), "peer 2 1 hash-1"},
        {"a received text claimed by the member", text("t2", "peer", 1, true, 2, "first"),
         text("t2", "peer", 9, true, ChatMessageStatusSent, "second"), "peer 2 1 first"},
        {"the member's failed text, the archive's copy", text("t3", "peer", 1, true, 1, "first"),
         text("t3", "peer", 9, true, ChatMessageStatusSent, "second"), "me 0 1 first"},
        {"the member's sent text failing", text("t4", "peer", 1, true, 0, "first"),
         text("t4", "peer", 9, true, ChatMessageStatusFailed, "second"), "me 1 1 first"},
        {"the member's text, copied from another sender", text("t5", "peer", 1, true, 0, "first"),
         text("t5", "other", 9, true, 2, "second"), "me 0 1 first"},
        {"one the list stored, the chat's copy", text("t6", "peer", 1, false, 2, "first"),
         text("t6", "peer", 9, true, 2, "second"), "peer 2 9 second"},
        {"one the chat stored, the list's copy", text("t7", "peer", 1, true, 2, "first"),
         text("t7", "peer", 9, false, 2, "second"), "peer 2 1 first"},
        {"one the list stored, the list's copy", text("t8", "peer", 1, false, 2, "first"),
         text("t8", "peer", 9, false, 2, "second"), "peer 2 1 first"},
    };
    // Every case uses its own id, so rows from earlier cases in the shared store never merge with
    // later ones.
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const QString& id = testCase.first->messageID();
        ASSERT_TRUE(save({testCase.first}));
        // The repeated id is merged, not refused, so the second save must also report success.
        ASSERT_TRUE(save({testCase.copy}));
        // The status prints as its stored number. A surviving sentTimestamp of 1 shows the first
        // copy's date stayed; only in the t6 case, a list-stored row met by the chat's copy, do 9
        // and "second" appear.
        EXPECT_EQ(column("SELECT senderProfileID || ' ' || status || ' ' || sentTimestamp || ' ' || "
                         "COALESCE(text, imageHash) FROM ChatMessages WHERE messageID = '" +
                         id + "';"),
                  QStringList{testCase.kept});
    }
}

// A message keeps the place the chat gave it first (a live arrival, then the archive's stamp, a
// moment apart); among messages of its moment it goes in the order of the chat's latest report (an
// archive page's, the server's order). One the inbox list placed takes the chat's place. The places
// read back by id, with who gave each.
TEST_F(ChatMessageStorageTest, AMessageKeepsThePlaceTheChatGaveItFirst) {
    struct Case {
        bool firstFromXMPP;
        bool secondFromXMPP;
        double kept;
    };
    // The expected place per origin pair: the first copy's 100 stays when the chat stored it first
    // or when neither copy came from the chat. Only list first, chat second takes the chat's 200.
    const Case cases[] = {{true, true, 100}, {true, false, 100}, {false, true, 200}, {false, false, 100}};
    QStringList ids;
    for (const Case& testCase : cases) {
        // The id is built from the two flags, so every case gets its own row.
        const QString id = QStringLiteral("p-%1-%2").arg(testCase.firstFromXMPP).arg(testCase.secondFromXMPP);
        ids << id;
        ASSERT_TRUE(
            save({text(id, "peer", 100, testCase.firstFromXMPP, ChatMessageStatusReceived, "first")}));
        ASSERT_TRUE(
            save({text(id, "peer", 200, testCase.secondFromXMPP, ChatMessageStatusReceived, "second")}));
    }
    // An id never stored is asked for too. The map leaves it out, hence 4 entries for 5 ids.
    ids << "never-stored";
    const auto places = await(store->getPlacesOfChatMessagesWithIDs(ids));
    ASSERT_EQ(places.size(), 4);
    for (qsizetype index = 0; index < 4; ++index) {
        const Case& testCase = cases[index];
        // Cases and the first four ids share an index, so each place is looked up by its case's
        // id.
        const auto place = places.value(ids[index]);
        EXPECT_EQ(place.place, Date(testCase.kept)) << ids[index].toStdString();
        // True whenever either copy came from the chat, including {true, false}, where the list's
        // later copy changed nothing.
        EXPECT_EQ(place.placedByTheChat, testCase.firstFromXMPP || testCase.secondFromXMPP)
            << ids[index].toStdString();
    }

    // Two of one moment, then both again from the archive, in the server's order: that order.
    ASSERT_TRUE(save({text("moment-1", "other", 300), text("moment-2", "other", 300)}));
    // The archive's copies carry slightly later stamps, 300.004 and 300.002, listed moment-2
    // before moment-1. The rows keep Date(300); only this order decides how the two sort within
    // their moment.
    ASSERT_TRUE(save({text("moment-2", "other", 300.004), text("moment-1", "other", 300.002)}));
    const auto rows = history("other", 400);
    ASSERT_EQ(rows.size(), 2u);
    // Read newest first, moment-1 comes before moment-2, so the report's order is taken as oldest
    // to newest.
    EXPECT_EQ(rows[0]->messageID(), "moment-1");  // newest first
    EXPECT_EQ(rows[1]->messageID(), "moment-2");
    // The archive's later stamps did not move the kept date.
    EXPECT_EQ(rows[0]->sentDate(), Date(300));

    // One the list placed for now, then the chat's copies of it and of another of its moment, in the
    // chat's order: the chat's order.
    ASSERT_TRUE(save({text("listed", "third", 500, false)}));
    // The list's copy of "listed" was only placed for now, so the chat's copy takes over. In the
    // chat's batch "taken-first" precedes "listed", so "listed" becomes the newer of the two.
    ASSERT_TRUE(save({text("taken-first", "third", 500), text("listed", "third", 500)}));
    const auto third = history("third", 600);
    ASSERT_EQ(third.size(), 2u);
    EXPECT_EQ(third[0]->messageID(), "listed");
    EXPECT_EQ(third[1]->messageID(), "taken-first");
}

// Opening the conversation with the first message must not reset counters that were set before a
// later message arrives.
TEST_F(ChatMessageStorageTest, TheFirstMessageOfAPeerOpensItsConversationAndLaterOnesKeepTheCounters) {
    ASSERT_TRUE(save({text("1", "peer", 1)}));
    EXPECT_EQ(
        column("SELECT unreadMessages || '/' || unreadPhoto FROM Conversations WHERE profileID = 'peer';"),
        QStringList{"0/0"});
    // Sets three unread and the photo flag; unreadPhoto then reads back as 1.
    ASSERT_TRUE(await(store->updateConversationForProfileID("peer", 3, true)));
    ASSERT_TRUE(save({text("2", "peer", 2)}));
    EXPECT_EQ(
        column("SELECT unreadMessages || '/' || unreadPhoto FROM Conversations WHERE profileID = 'peer';"),
        QStringList{"3/1"});
}

TEST_F(ChatMessageStorageTest, ABatchIsSavedWholeOrNotAtAll) {
    // An empty batch counts as a success.
    EXPECT_TRUE(save({}));
    // A block and a conversation deletion ride along in a mixed batch. Of these four items, only
    // the text adds a ChatMessages row and only the marker adds an acknowledgement row.
    EXPECT_TRUE(save({text("1", "peer", 1, true, ChatMessageStatusSent), acknowledgement("1", 1),
                      std::make_shared<BlockMessage>("b", "peer", me, Date(1), ChatMessageStatusReceived),
                      std::make_shared<ChatConversationDeletionMessage>("d", "peer")}));
    EXPECT_EQ(column("SELECT count(*) FROM ChatMessages;"), QStringList{"1"});
    EXPECT_EQ(column("SELECT count(*) FROM ChatMessageAcknowledgements;"), QStringList{"1"});

    // Each batch opens with a valid text "2" followed by one item the store refuses: a
    // failed-to-send image, a null pointer, a text without a body, a photo with an empty hash, or
    // a text with an empty id.
    const Messages refused[] = {
        {text("2", "other", 2), acknowledgement("2", 1),
         std::make_shared<FailedToSendImageMessage>("f", me, "other", Date(2), ChatMessageStatusFailed,
                                                    QImage())},
        {text("2", "other", 2), nullptr},
        {text("2", "other", 2),
         std::make_shared<TextMessage>("3", "other", me, std::nullopt, Date(3), 2, true)},
        {text("2", "other", 2),
         std::make_shared<ImageMediaHashMessage>("3", "other", me, Date(3), 2, "", true)},
        {text("2", "other", 2), std::make_shared<TextMessage>("", "other", me, "no id", Date(3), 2, true)},
    };
    // A refusal must also undo the valid text ahead of it. The counts stay at the earlier batch's
    // single rows, and no conversation for "other" appears.
    for (const Messages& batch : refused) EXPECT_FALSE(save(batch));
    EXPECT_EQ(column("SELECT count(*) FROM ChatMessages;"), QStringList{"1"});
    EXPECT_EQ(column("SELECT count(*) FROM Conversations;"), QStringList{"1"});
    EXPECT_EQ(column("SELECT count(*) FROM ChatMessageAcknowledgements;"), QStringList{"1"});
}

// A burst saves each text as it goes on: the saves asked in one turn share one commit, each still
// whole or not at all, and a read asked after them finds them.
TEST_F(ChatMessageStorageTest, TheSavesOfATurnShareOneCommitEachWholeOrNotAtAll) {
    // Runs on the store's SQL queue, as the saves do, and reads the database's own commit counter.
    const auto commits = [&] {
        return await(store->executeOnSqlQueue<quint64>([&] { return store->database()->commitCount(); }));
    };
    const quint64 before = commits();
    std::vector<Promise<bool>> saves;
    // The 101 saves are only requested here, not awaited, so they all fall in the same turn.
    for (int index = 0; index < 100; ++index)
        saves.push_back(store->saveDirectedMessages({text(QString::number(index), "peer", index)}));
    // The null pointer refuses this batch alone; the neighbouring saves in the shared commit must
    // still land.
    const auto refused = store->saveDirectedMessages({text("x", "peer", 200), nullptr});
    // A profile save in the same turn joins the same commit.
    const auto profile = store->saveNearbyUser(std::make_shared<NearbyUser>(
        "peer", "A", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, false));
    saves.push_back(store->saveDirectedMessages({text("100", "peer", 100)}));
    // Asked after the saves, the read must see them. "0", "99" and "100" are found, and "x" is not
    // because its batch was refused, hence 3.
    const auto found = store->getChatMessagesWithIDs({"0", "99", "100", "x"});
    for (const auto& save : saves) EXPECT_TRUE(await(save));
    EXPECT_FALSE(await(refused));
    EXPECT_TRUE(await(profile));
    EXPECT_EQ(await(found).size(), 3);
    // The whole turn, including the 101 texts and the profile, costs exactly one commit.
    EXPECT_EQ(commits() - before, quint64(1));
    EXPECT_EQ(column("SELECT count(*) FROM ChatMessages;"), QStringList{"101"});
    EXPECT_EQ(column("SELECT count(*) FROM Profiles;"), QStringList{"1"});
}

TEST_F(ChatMessageStorageTest, EveryKindReadsBackAsItWasSaved) {
    // The timestamp's fraction is finer than thousandths. Reading it back equal to Date(2.000125)
    // shows the stored value keeps it.
    auto photo = std::make_shared<ImageMediaHashMessage>("p", "peer", me, Date(2.000125), 2, "hash", true);
    auto place = std::make_shared<LocationMessage>("l", me, "peer", Date(3), 0, Coordinate{52.5, 13.4}, true);
    ASSERT_TRUE(save({text("t", "peer", 1.5), photo, place}));
    // The coordinate is stored as latitude then longitude, each with six decimals, joined by a
    // comma.
    EXPECT_EQ(column("SELECT locationString FROM ChatMessages WHERE messageID = 'l';"),
              QStringList{"52.500000,13.400000"});
    const auto messages = history("peer", 100);
    ASSERT_EQ(messages.size(), 3u);
    // History is newest first, so index 0 is the location at 3, then the photo at 2.000125, then
    // the text at 1.5.
    const auto* readPlace = dynamic_cast<const LocationMessage*>(messages[0].get());
    ASSERT_TRUE(readPlace);
    EXPECT_EQ(readPlace->location(), (Coordinate{52.5, 13.4}));
    // For a message from me, the conversation partner is its target, peer.
    EXPECT_EQ(readPlace->exchangedInConversationWithProfileID(), "peer");
    const auto* readPhoto = dynamic_cast<const ImageMediaHashMessage*>(messages[1].get());
    ASSERT_TRUE(readPhoto);
    EXPECT_EQ(readPhoto->imageMediaHash(), "hash");
    EXPECT_EQ(readPhoto->sentDate(), Date(2.000125));
    EXPECT_EQ(readPhoto->status(), 2u);
    EXPECT_TRUE(readPhoto->didReceiveFromXMPP());
    const auto* readText = dynamic_cast<const TextMessage*>(messages[2].get());
    ASSERT_TRUE(readText);
    EXPECT_EQ(readText->text(), "hello");
    EXPECT_EQ(readText->senderProfileID(), "peer");
    EXPECT_EQ(readText->targetProfileID(), me);
}

TEST_F(ChatMessageStorageTest, LocationTextIgnoresADecimalCommaLocale) {
    // Both Qt's default locale and the C numeric locale are switched to German, whose decimal
    // separator is a comma. The stored text must still use points. The previous values are kept
    // for restoring.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    ASSERT_TRUE(save(
        {std::make_shared<LocationMessage>("l", "peer", me, Date(1), 2, Coordinate{-33.25, 151.125}, true)}));
    const auto messages = history("peer", 100);
    // Both locales are restored right after the read, before the checks that follow, so later
    // tests run under the previous locales.
    std::setlocale(LC_NUMERIC, numeric.c_str());
    QLocale::setDefault(previous);
    // Both values are exact in binary, so the six-decimal text and the read-back coordinate
    // compare exactly.
    EXPECT_EQ(column("SELECT locationString FROM ChatMessages;"), QStringList{"-33.250000,151.125000"});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(dynamic_cast<const LocationMessage&>(*messages[0]).location(), (Coordinate{-33.25, 151.125}));
}

TEST_F(ChatMessageStorageTest, HistoryIsTheNewestPageOfChatConnectionMessagesBeforeTheDate) {
    Messages batch;
    for (int index = 0; index < 60; ++index) batch.push_back(text(QString::number(index), "peer", index));
    // Stored by the inbox list rather than the chat, at a time inside the requested range.
    batch.push_back(text("web", "peer", 30.5, false));
    // Another peer's message, inside the range but outside this conversation.
    batch.push_back(text("elsewhere", "other", 31));
    ASSERT_TRUE(save(batch));
    // Before 55 there are 55 chat texts, 0 to 54, and the newest 50 run from 54 down to 5. Had the
    // list-stored "web" at 30.5 been counted, the page would end at "6".
    const auto page = history("peer", 55);
    ASSERT_EQ(page.size(), 50u);
    EXPECT_EQ(page.front()->messageID(), "54");
    EXPECT_EQ(page.back()->messageID(), "5");
    // A smaller limit cuts the page to that size.
    EXPECT_EQ(history("peer", 55, 3).size(), 3u);
    // An unknown peer yields an empty page rather than a failure.
    EXPECT_TRUE(history("nobody", 55).empty());
}

TEST_F(ChatMessageStorageTest, DeletedMessagesStayOutOfTheHistoryAndTheSummaries) {
    // A deletion saved in the same batch as the texts it names still hides them.
    ASSERT_TRUE(save({text("1", "peer", 1), text("2", "peer", 2), text("3", "peer", 3),
                      std::make_shared<ChatMessageDeletion>(QStringList{"3", "2"}, "peer")}));
    QStringList shown;
    for (const auto& message : history("peer", 100)) shown << message->messageID();
    EXPECT_EQ(shown, QStringList{"1"});
    // The summary falls back to "1", the newest message not deleted.
    const auto summaries = await(store->getConversationSummariesOlderThan(std::nullopt, 10));
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(summaries[0]->mostRecentMessage()->messageID(), "1");
}

TEST_F(ChatMessageStorageTest, TheMostRecentMessageSkipsFailedOnes) {
    // An empty store yields null. A store holding only a failed message still does.
    EXPECT_EQ(await(store->getMostRecentChatMessage()), nullptr);
    ASSERT_TRUE(save({text("failed", "peer", 5, true, ChatMessageStatusFailed)}));
    EXPECT_EQ(await(store->getMostRecentChatMessage()), nullptr);
    // "sent" is older than "failed" and belongs to another peer, yet it is the one returned.
    ASSERT_TRUE(save({text("sent", "other", 4, true, ChatMessageStatusSent)}));
    EXPECT_EQ(await(store->getMostRecentChatMessage())->messageID(), "sent");
}

TEST_F(ChatMessageStorageTest, OnlyReceivedAcknowledgementsCountAndRepeatsAddRows) {
    ASSERT_TRUE(save({text("a", "peer", 1, true, ChatMessageStatusSent), acknowledgement("a", 0),
                      acknowledgement("a", 2)}));
    // Markers of types 0 and 2 are stored but do not make the message acknowledged.
    EXPECT_FALSE(await(store->hasChatMessageBeenAcknowledgedWithMessageID("a", "peer")));
    // The same type-1 marker twice adds two rows rather than merging, hence four rows in all.
    ASSERT_TRUE(save({acknowledgement("a", 1), acknowledgement("a", 1)}));
    EXPECT_TRUE(await(store->hasChatMessageBeenAcknowledgedWithMessageID("a", "peer")));
    EXPECT_EQ(column("SELECT count(*) FROM ChatMessageAcknowledgements;"), QStringList{"4"});
}

// A received marker counts only from the message's recipient: a third member's marker, or the
// sender's own, says nothing about whether the recipient has the message.
TEST_F(ChatMessageStorageTest, AReceivedMarkerCountsOnlyFromTheMessagesRecipient) {
    ASSERT_TRUE(save({text("in", "peer", 5),
                      std::make_shared<ChatMessageAcknowledgement>("in", "stranger", "stranger", 1),
                      std::make_shared<ChatMessageAcknowledgement>("in", "peer", "peer", 1)}));
    // Asked with me as recipient, neither the stranger's marker nor the one naming peer as
    // recipient counts.
    EXPECT_FALSE(await(store->hasChatMessageBeenAcknowledgedWithMessageID("in", me)));
    // Only a marker whose original recipient is me, the message's target, turns the answer true.
    ASSERT_TRUE(save({std::make_shared<ChatMessageAcknowledgement>("in", "peer", me, 1)}));
    EXPECT_TRUE(await(store->hasChatMessageBeenAcknowledgedWithMessageID("in", me)));
}

// Anyone can send a marker with any id: the other member's is kept only for a stored message of their
// conversation that was sent to them, so a stranger cannot fill the store. The member's own markers
// are kept as they come (an older archive page may bring the message after its marker).
TEST_F(ChatMessageStorageTest, AMarkerIsStoredOnlyFromTheMemberTheMessageWasSentTo) {
    struct Case {
        const char* name;
        QString messageID;
        QString partner;
        QString recipient;
        quint32 type;
        bool kept;
    };
    const Case cases[] = {
        {"peer's received marker on the member's message", "to peer", "peer", "peer", 1, true},
        {"peer's displayed marker on the member's message", "to peer", "peer", "peer", 2, true},
        {"server's acknowledgement of the member's message", "to peer", "peer", "peer", 0, true},
        {"stranger's marker on the member's message to the peer", "to peer", "stranger", "stranger", 1,
         false},
        {"peer's marker on an id never stored", "unknown", "peer", "peer", 1, false},
        {"peer's marker on the peer's own message", "from peer", "peer", "peer", 1, false},
        {"peer's marker on the member's message to another", "to other", "peer", "peer", 2, false},
        {"member's own marker on the peer's message", "from peer", "peer", me, 1, true},
        {"member's own marker before its message is stored", "later", "peer", me, 1, true},
    };
    // Three stored messages for the cases to aim at. "to peer" was sent by the member to peer,
    // "from peer" was received from peer, and "to other" was sent to another member.
    ASSERT_TRUE(save({text("to peer", "peer", 1, true, ChatMessageStatusSent), text("from peer", "peer", 2),
                      text("to other", "other", 3, true, ChatMessageStatusSent)}));
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The query filters on all four fields, so each case counts only its own marker. The three
        // "to peer" cases that are kept differ in type alone.
        const QString count =
            QStringLiteral(
                "SELECT count(*) FROM ChatMessageAcknowledgements WHERE acknowledgedMessageID = "
                "'%1' AND exchangedWithProfileID = '%2' AND originalRecipientProfileID = '%3' "
                "AND type = %4;")
                .arg(testCase.messageID, testCase.partner, testCase.recipient)
                .arg(testCase.type);
        // The save succeeds even when the marker is dropped. Dropping one is silent, not a refusal
        // of the batch.
        EXPECT_TRUE(save({std::make_shared<ChatMessageAcknowledgement>(testCase.messageID, testCase.partner,
                                                                       testCase.recipient, testCase.type)}));
        EXPECT_EQ(column(count), QStringList{testCase.kept ? "1" : "0"});
    }
    // Five cases are kept, so five rows in all. No dropped marker left a row under other fields.
    EXPECT_EQ(column("SELECT count(*) FROM ChatMessageAcknowledgements;"), QStringList{"5"});
}

// A page edge inside one millisecond: the rows sharing the edge's moment come on the next page,
// each once, for the chat messages and for the conversations.
TEST_F(ChatMessageStorageTest, PagesGoOnInsideTheMillisecondOfTheirEdge) {
    // b, c and d share the moment 2, so a page edge can fall among them.
    ASSERT_TRUE(save({text("a", "peer", 1), text("b", "peer", 2), text("c", "peer", 2), text("d", "peer", 2),
                      text("e", "peer", 3)}));
    const auto ids = [](const std::vector<std::shared_ptr<ChatMessage>>& messages) {
        QStringList list;
        for (const auto& message : messages) list << message->messageID();
        return list;
    };
    // With a limit of 3, the first page ends at c, leaving b at the same moment for later.
    const auto first = history("peer", 10, 3);
    ASSERT_EQ(ids(first), QStringList({"e", "d", "c"}));
    // The next page names the edge's moment, Date(2), and the ids already shown from it, d and c.
    // It returns b from that moment, then a, each once.
    const auto second = await(store->getChatMessagesExchangedWithProfileID("peer", Date(2), 3, {"d", "c"}));
    EXPECT_EQ(ids(second), QStringList({"b", "a"}));
    // Without an edge of its own, a page holds what is older than the moment.
    EXPECT_EQ(ids(history("peer", 2, 3)), QStringList{"a"});

    // Four conversations whose newest messages share the moment 100.
    for (const char* peer : {"p1", "p2", "p3", "p4"})
        ASSERT_TRUE(save({text(QString("last-") + peer, peer, 100)}));
    ASSERT_TRUE(save({text("last-p0", "p0", 50)}));
    const auto peers = [](const std::vector<std::shared_ptr<ConversationSummary>>& summaries) {
        QStringList list;
        for (const auto& summary : summaries) list << summary->profileID();
        return list;
    };
    // The first page of two ends at p3, inside the shared moment.
    const auto conversations = await(store->getConversationSummariesOlderThan(Date(1000), 2));
    ASSERT_EQ(peers(conversations), QStringList({"p4", "p3"}));
    // The next page passes the edge Date(100) and the last shown message id "last-p3". It
    // continues with p2 and p1 from that moment, then p0 at 50, then peer, whose newest message is
    // at 3.
    EXPECT_EQ(peers(await(store->getConversationSummariesOlderThan(Date(100), 10, QString("last-p3")))),
              QStringList({"p2", "p1", "p0", "peer"}));
}

TEST_F(ChatMessageStorageTest, PruningTakesDeletionsAndAcknowledgementsOfRemovedMessagesAlong) {
    // Includes a marker for an id never stored, kept because its recipient is me, and one deletion
    // naming both texts.
    ASSERT_TRUE(save({text("old", "peer", 1, true, ChatMessageStatusSent),
                      text("new", "peer", 20, true, ChatMessageStatusSent), acknowledgement("old", 1),
                      acknowledgement("new", 1),
                      std::make_shared<ChatMessageAcknowledgement>("never stored", "peer", me, 1),
                      std::make_shared<ChatMessageDeletion>(QStringList{"old", "new"}, "peer")}));
    // Removes texts dated before 10, so only "old" goes.
    EXPECT_TRUE(await(store->removeDirectedMessagesSentBeforeDate(Date(10))));
    EXPECT_EQ(column("SELECT messageID FROM ChatMessages;"), QStringList{"new"});
    // The deletion row for "old" left with its message, while the one for "new" stays.
    EXPECT_EQ(column("SELECT messageID FROM ChatMessageDeletions;"), QStringList{"new"});
    // The marker for "old" went too. The marker for an id never stored stays, since no removed
    // message owns it.
    EXPECT_EQ(column("SELECT acknowledgedMessageID FROM ChatMessageAcknowledgements ORDER BY 1;"),
              QStringList({"never stored", "new"}));
    // The conversation row survives, because a message of it remains.
    EXPECT_EQ(column("SELECT count(*) FROM Conversations;"), QStringList{"1"});
    // Runs on the store's own queue and connection. Foreign key enforcement is off there, so no
    // foreign-key cascade removed the dependent rows checked above.
    EXPECT_TRUE(await(store->executeOnSqlQueue<bool>([&] {
        auto cursor = store->database()->executeSQL(QStringLiteral("PRAGMA foreign_keys;"));
        return cursor->nextObject()->intForColumn(0) == 0;
    })));
}

// Try Again sends a failed message's content as a new message: the failed one leaves the store,
// with what hangs on it; a message of that id that went is never taken.
TEST_F(ChatMessageStorageTest, OnlyAFailedMessageIsRemovedByItsId) {
    ASSERT_TRUE(save({text("failed", "peer", 1, true, ChatMessageStatusFailed),
                      text("sent", "peer", 2, true, ChatMessageStatusSent), text("received", "peer", 3),
                      acknowledgement("failed", 0)}));
    for (const char* id : {"failed", "sent", "received", "never stored"})
        EXPECT_TRUE(await(store->removeFailedChatMessageWithID(QString::fromLatin1(id)))) << id;
    // Only the failed message left; the sent and received ones stay.
    EXPECT_EQ(column("SELECT messageID FROM ChatMessages ORDER BY sentTimestamp;"),
              QStringList({"sent", "received"}));
    // The failed message's marker left with it.
    EXPECT_EQ(column("SELECT count(*) FROM ChatMessageAcknowledgements;"), QStringList{"0"});
}

TEST_F(ChatMessageStorageTest, SummariesListEachConversationByItsNewestMessage) {
    // Alice has a received text and a newer sent one, bob's newest, b2, came from the inbox list,
    // and carol's newest lies ahead of the fake clock.
    ASSERT_TRUE(save({text("a1", "alice", 100), text("a2", "alice", 300, true, ChatMessageStatusSent),
                      text("b1", "bob", 200), text("b2", "bob", 250, false), text("c1", "carol", 9'000),
                      text("c2", "carol", 20'000)}));
    // Sets alice's unread count to 2 and her photo flag.
    ASSERT_TRUE(await(store->updateConversationForProfileID("alice", 2, true)));
    // A peer with messages but no conversation row, and one with a row but no messages.
    ASSERT_TRUE(save({text("d1", "dave", 400)}));
    // Dave keeps his message but loses his conversation row.
    ASSERT_TRUE(await(store->removeConversationForProfileID("dave")));
    // Erin gets a conversation row without any message.
    ASSERT_TRUE(await(store->updateConversationForProfileID("erin", 1, false)));
    // Alice's record is stored, bob's is not.
    ASSERT_TRUE(await(store->saveNearbyUser(std::make_shared<NearbyUser>(
        "alice", "Alice", "alice-photo", 30, std::nullopt, std::nullopt, true, false))));

    // The first page ends at no date: carol's newest message, dated ahead of this device's clock (her
    // phone's clock runs ahead), lists her first.
    const auto summaries = await(store->getConversationSummariesOlderThan(std::nullopt, 10));
    // Three rows: dave has messages but no conversation row, and erin has a row but no messages,
    // so neither is listed.
    ASSERT_EQ(summaries.size(), 3u);
    EXPECT_EQ(summaries[0]->profileID(), "carol");
    EXPECT_EQ(summaries[0]->mostRecentMessage()->messageID(), "c2");
    EXPECT_EQ(summaries[1]->profileID(), "alice");
    EXPECT_EQ(summaries[1]->mostRecentMessage()->messageID(), "a2");
    // Alice's newest is the member's own message, so its target is alice.
    EXPECT_EQ(summaries[1]->mostRecentMessage()->targetProfileID(), "alice");
    EXPECT_EQ(summaries[1]->unread(), 2u);
    EXPECT_TRUE(summaries[1]->unreadPhoto());
    // Each row comes with its peer's stored record, when there is one.
    ASSERT_TRUE(summaries[1]->peer());
    EXPECT_EQ(summaries[1]->peer()->displayName(), "Alice");
    EXPECT_EQ(summaries[1]->peer()->mediaHash(), "alice-photo");
    EXPECT_TRUE(summaries[1]->peer()->isFavorite());
    EXPECT_EQ(summaries[2]->peer(), nullptr);
    EXPECT_EQ(summaries[2]->profileID(), "bob");
    // Unlike history, summaries take a list-stored message as the newest.
    EXPECT_EQ(summaries[2]->mostRecentMessage()->messageID(), "b2");
    EXPECT_FALSE(
        dynamic_cast<const ArchivableChatMessage&>(*summaries[2]->mostRecentMessage()).didReceiveFromXMPP());

    // Strictly older than 260 leaves only bob, whose newest is at 250; alice's 300 and carol's
    // dates fall outside.
    const auto older = await(store->getConversationSummariesOlderThan(Date(260), 10));
    ASSERT_EQ(older.size(), 1u);
    EXPECT_EQ(older[0]->profileID(), "bob");
    // The limit caps the page at one row.
    EXPECT_EQ(await(store->getConversationSummariesOlderThan(Date(1e9), 1)).size(), 1u);
    // A date far ahead takes in all three conversations, carol's future message included.
    EXPECT_EQ(await(store->getConversationSummariesOlderThan(Date(1e9), 10)).size(), 3u);

    // Removing every summary clears conversations only.
    ASSERT_TRUE(await(store->removeAllConversationSummaries()));
    EXPECT_TRUE(await(store->getConversationSummariesOlderThan(std::nullopt, 10)).empty());
    // All seven texts remain, dave's included.
    EXPECT_EQ(column("SELECT count(*) FROM ChatMessages;"), QStringList{"7"});
}

TEST_F(ChatMessageStorageTest, ARemovedConversationReturnsWithTheNextMessage) {
    ASSERT_TRUE(save({text("1", "peer", 1)}));
    // Removing the conversation keeps its message but hides the summary.
    ASSERT_TRUE(await(store->removeConversationForProfileID("peer")));
    EXPECT_TRUE(await(store->getConversationSummariesOlderThan(std::nullopt, 10)).empty());
    // A new message reopens the conversation, and its summary shows that message.
    ASSERT_TRUE(save({text("2", "peer", 2)}));
    const auto summaries = await(store->getConversationSummariesOlderThan(std::nullopt, 10));
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(summaries[0]->mostRecentMessage()->messageID(), "2");
}

TEST_F(ChatMessageStorageTest, ArchivePositionsAreKeptPerPeerAndMissingIdsStayMissing) {
    // A peer never updated reads back with both ids absent.
    const auto none = await(store->getArchiveMessageResultIDsForTargetProfileID("peer"));
    EXPECT_FALSE(none.oldestArchiveResultID());
    EXPECT_FALSE(none.newestArchiveResultID());
    ASSERT_TRUE(await(store->updateInboxHistoryForProfileID("peer", ArchiveMessageResultIDs("old", "new"))));
    // An update replaces both ids. A missing newest id is stored as missing rather than keeping
    // "new".
    ASSERT_TRUE(
        await(store->updateInboxHistoryForProfileID("peer", ArchiveMessageResultIDs("older", std::nullopt))));
    const auto ids = await(store->getArchiveMessageResultIDsForTargetProfileID("peer"));
    EXPECT_EQ(ids.oldestArchiveResultID(), "older");
    EXPECT_FALSE(ids.newestArchiveResultID());
}

}  // namespace
}  // namespace tovrin
