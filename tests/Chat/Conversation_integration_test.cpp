/*
 * Integration tests for Conversation, run over a real temporary store file, with an inbox and a
 * chat-screen delegate that log every call as a short string. Each test compares those logs, the
 * row ids and the Sent/Delivered marks with expected lists. Many tests call makeConversation again
 * with the same persistence, which gives a fresh conversation with no rows on the same store while
 * the same inbox and delegate keep logging; forget() clears both logs between steps. The tests
 * cover merging live, stored and archived messages into sent-date order, acknowledgement marks,
 * deletions, sending, history paging in both directions, and archive markers carried into a later
 * session.
 */
#include "Chat/Conversation.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <functional>

#include "Chat/ChatMessageAcknowledgement.h"
#include "Chat/ChatMessageDeletion.h"
#include "Chat/ChatMessageSourceDelegate.h"
#include "Chat/TextMessage.h"
#include "Persistence/TemporaryStore.h"

namespace tovrin::conversation_test {
namespace {

// The two member ids: outgoing() messages go from Me to Peer, incoming() ones from Peer to Me.
const QString Me = QStringLiteral("me");
const QString Peer = QStringLiteral("peer");

using Messages = std::vector<std::shared_ptr<ChatMessage>>;
using DirectedMessages = std::vector<std::shared_ptr<DirectedMessage>>;

// A message of the member, Sent unless a status is given; tests pass Failed to make a Try Again
// row.
std::shared_ptr<ChatMessage> outgoing(const QString& id, double seconds,
                                      quint32 status = ChatMessageStatusSent) {
    return std::make_shared<TextMessage>(id, Me, Peer, QStringLiteral("to peer"), Date(seconds), status);
}

// A peer's message, always with status Received.
std::shared_ptr<ChatMessage> incoming(const QString& id, double seconds) {
    return std::make_shared<TextMessage>(id, Peer, Me, QStringLiteral("to me"), Date(seconds),
                                         ChatMessageStatusReceived);
}

// An acknowledgement of the member's message by the server (0) or the peer (1, 2).
ChatMessageAcknowledgement ofMine(const QString& id, quint32 type) {
    // Sender and target are both Peer, which is what marks the acknowledgement as one about the
    // member's own message.
    return ChatMessageAcknowledgement(id, Peer, Peer, type);
}

// The member's own marker on a peer's message, come back.
ChatMessageAcknowledgement ofTheirs(const QString& id, quint32 type) {
    // Differs from ofMine only in the target, Me; the marks test expects such acknowledgements to
    // place no Sent or Delivered mark.
    return ChatMessageAcknowledgement(id, Peer, Me, type);
}

// Renders an absent result id as "none", so the log entry "older none" means the request carried
// no marker.
QString idsText(const std::optional<QString>& id) {
    return id ? *id : QStringLiteral("none");
}

// Keeps the delegate's order, for example "[4,0]", and gives "[]" for an empty set; several tests
// rely on both.
QString indicesText(const ConversationRowIndices& indices) {
    QStringList parts;
    for (const std::size_t index : indices) parts.append(QString::number(index));
    return "[" + parts.join(',') + "]";
}

// The inbox as the conversation sees it, recording what it is asked.
class RecordingInbox : public ConversationInbox {
public:
    // Always Peer, so the conversation's target follows only from whether this inbox still exists.
    std::optional<QString> targetProfileIDForConversation(const Conversation&) const override { return Peer; }
    bool isConnected() const override { return connected; }

    // Each send only logs its request and returns a default message; the tests check the
    // conversation's optional result, never the message itself.
    xmpp::XMPPMessage sendMessageWithText(const QString& text,
                                          const std::shared_ptr<Conversation>&) override {
        requests.append("text " + text);
        return {};
    }
    xmpp::XMPPMessage sendMessageWithID(const QString& messageID, const QString& imageMediaHash,
                                        const std::shared_ptr<Conversation>&) override {
        requests.append("photo " + messageID + " " + imageMediaHash);
        return {};
    }
    xmpp::XMPPMessage sendMessageWithLocation(const std::optional<Coordinate>&,
                                              const std::shared_ptr<Conversation>&) override {
        requests.append("location");
        return {};
    }
    // One log entry per message, so a deletion of several messages reads as several "delete"
    // entries in batch order.
    void deleteMessages(const Messages& messages, const std::shared_ptr<Conversation>&) override {
        for (const auto& message : messages) requests.append("delete " + message->messageID());
    }
    xmpp::XMPPMessage sendMessageAgain(const std::shared_ptr<ChatMessage>& message,
                                       const std::shared_ptr<Conversation>&) override {
        requests.append("again " + message->messageID());
        return {};
    }
    void forgetFailedMessage(const std::shared_ptr<ChatMessage>& message) override {
        requests.append("forget " + message->messageID());
    }
    void acknowledgeMessage(const std::shared_ptr<ChatMessage>& message) override {
        requests.append("received " + message->messageID());
    }
    void displayMessage(const std::shared_ptr<ChatMessage>& message) override {
        requests.append("displayed " + message->messageID());
    }
    // Resolves to zero at once, so nothing stored is ever handed back through this inbox.
    Promise<quint64> retrievePersistedMessagesForConversation(const std::shared_ptr<Conversation>&) override {
        requests.append("stored");
        return Promise<quint64>::resolved(0);
    }
    // Returning false stands for a request the inbox did not start; nothing is logged then, and
    // the conversation is expected to end the run with "stopped".
    bool retrieveOlderMessagesForConversation(const std::shared_ptr<Conversation>&,
                                              const std::optional<QString>& resultID) override {
        if (dropsOlder) return false;
        requests.append("older " + idsText(resultID));
        return true;
    }
    void retrieveNewerMessagesForConversation(const std::shared_ptr<Conversation>&,
                                              const std::optional<QString>& resultID) override {
        requests.append("newer " + idsText(resultID));
    }

    bool connected = true;
    // As while another conversation's older query runs.
    bool dropsOlder = false;
    // Every request in call order; tests clear it with forget() or directly before the step under
    // check.
    QStringList requests;
};

// Logs each row report; "archived" inserts are kept apart from live "insert" ones because the
// screen treats them differently.
class RecordingDelegate : public ConversationDelegate {
public:
    void conversationDidInsertMessagesAtIndices(Conversation&,
                                                const ConversationRowIndices& indices) override {
        events.append("insert " + indicesText(indices));
    }
    void conversationDidRemoveMessagesAtIndices(Conversation&,
                                                const ConversationRowIndices& indices) override {
        events.append("remove " + indicesText(indices));
    }
    void conversationDidUpdateMessagesAtIndices(Conversation&,
                                                const ConversationRowIndices& indices) override {
        events.append("update " + indicesText(indices));
    }
    void conversationDidInsertArchivedMessagesAtIndices(Conversation&,
                                                        const ConversationRowIndices& indices) override {
        events.append("archived " + indicesText(indices));
    }
    void conversationDidFailToRetrieveOlderMessages(Conversation&) override { events.append("failed"); }
    void conversationHasExhaustedAllMessages(Conversation&) override { events.append("exhausted"); }
    void conversationDidStopLoadingMessages(Conversation&) override { events.append("stopped"); }

    QStringList events;
};

// A conversation over a real store file, with a recording inbox and chat screen.
class ConversationTest : public testing::Test {
protected:
    // store.make() opens persistence on the temporary file; the conversation built here is
    // replaced in many tests.
    ConversationTest() { conversation = makeConversation(store.make()); }

    // The conversation saves its archive markers without waiting: a read settles after those
    // writes, so nothing of the store reaches the main queue once the application has gone.
    void TearDown() override {
        if (tovrinPersistence) test::await(tovrinPersistence->getMostRecentChatMessage());
    }

    std::shared_ptr<Conversation> makeConversation(std::shared_ptr<TovrinPersistence> persistence) {
        // Keeping the persistence in the fixture lets later calls build a fresh conversation on
        // the same store, and lets TearDown await it.
        tovrinPersistence = std::move(persistence);
        // The same inbox and delegate go to every conversation, so their logs span rebuilds until
        // forget() clears them.
        auto made = std::make_shared<Conversation>(inbox, tovrinPersistence);
        made->setDelegate(delegate);
        return made;
    }

    // Row ids in row order, the order the screen shows.
    QStringList rowIDs() const {
        QStringList ids;
        for (const auto& message : conversation->messages()) ids.append(message->messageID());
        return ids;
    }

    // Scans every row with both predicates; with acknowledgements o5 server and o2 delivered this
    // yields "Sent o5, Delivered o2". If two rows matched, the later one would win, but the
    // expectations assume at most one of each.
    QString marks() const {
        QString sent = "none", delivered = "none";
        for (const auto& message : conversation->messages()) {
            if (conversation->isLastServerAcknowledgedMessage(*message)) sent = message->messageID();
            if (conversation->isLastDeviceAcknowledgedMessage(*message)) delivered = message->messageID();
        }
        return "Sent " + sent + ", Delivered " + delivered;
    }

    // Clears both logs so the next expectations see only what follows.
    void forget() {
        inbox->requests.clear();
        delegate->events.clear();
    }

    // What the inbox does with a page: move the markers, then hand the messages over.
    void deliverPage(const DirectedMessages& messages, quint32 direction, const QString& pageOldest,
                     const QString& pageNewest, bool exhausted = false) {
        // An empty page leaves the markers as they are, as the inbox does.
        if (!messages.empty()) {
            const auto current = conversation->archiveMessageResultIDs().value_or(ArchiveMessageResultIDs());
            std::optional<QString> oldest = current.oldestArchiveResultID();
            std::optional<QString> newest = current.newestArchiveResultID();
            // Older pages move the oldest marker, and set the newest only when none is held yet.
            // Starting with none, an older page r100..r150 gives (r100, r150), and a second one
            // r80..r99 gives (r80, r150).
            if (direction == ArchiveQueryFetchingDirectionOlder) {
                oldest = pageOldest;
                if (!newest) newest = pageNewest;
            } else {
                newest = pageNewest;
            }
            // The markers are set before the page is handed over, because the conversation takes
            // the next request's start from them: after the r100 page it asks "older r100".
            conversation->setArchiveMessageResultIDs(ArchiveMessageResultIDs(oldest, newest));
        }
        conversation->addArchivedMessages(messages, exhausted, direction);
    }

    // `chats` archived chat messages of the member and `acknowledgements` server acknowledgements,
    // with sent dates from `firstSecond` on.
    static DirectedMessages archivePage(int chats, int acknowledgements, double firstSecond) {
        // Chat ids are "a" plus the second and acknowledgement ids "k" plus the second. The
        // acknowledgements are server ones about ids no row has, so they add no row and no chat
        // count.
        DirectedMessages page;
        for (int i = 0; i < chats; ++i) {
            page.push_back(outgoing(QStringLiteral("a%1").arg(firstSecond + i), firstSecond + i));
        }
        for (int i = 0; i < acknowledgements; ++i) {
            page.push_back(std::make_shared<ChatMessageAcknowledgement>(
                QStringLiteral("k%1").arg(firstSecond + i), Peer, Peer, 0));
        }
        return page;
    }

    // Members are destroyed in reverse order, so the conversation and persistence go before the
    // temporary store.
    test::TemporaryStore store;
    std::shared_ptr<TovrinPersistence> tovrinPersistence;
    // The conversation does not keep the inbox alive: once the test resets it, the conversation
    // reports no target and sends nothing.
    std::shared_ptr<RecordingInbox> inbox = std::make_shared<RecordingInbox>();
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<Conversation> conversation;
};

// MARK: - Merging

struct MergeCase {
    // Shown by SCOPED_TRACE so a failing case names itself.
    const char* name;
    // Runs on a conversation already holding a, b and c at seconds 1, 2 and 3, all Sent, with both
    // logs cleared.
    std::function<void(Conversation&)> action;
    QStringList rows;
    QStringList events;
    // The row whose object must be the newest one given for its id, with its status.
    int replacedRow = -1;
    quint32 replacedStatus = 0;
};

// Each case starts from the same three rows, so row indices in the expected reports refer to that
// layout after the action.
TEST_F(ConversationTest, MergesEachIDOnceInSentDateOrderAndReportsRowsWhereTheyAre) {
    // Same id and sent date as the held b but Failed, shared by the cases that replace b.
    const auto failedB = outgoing("b", 2, ChatMessageStatusFailed);
    const std::vector<MergeCase> cases = {
        {"a live duplicate replaces the held one in place",
         [&](Conversation& c) { c.addMessage(failedB); },
         {"a", "b", "c"},
         {"update [1]"},
         1,
         ChatMessageStatusFailed},
        {"the archive's copy of a held message is ignored",
         [](Conversation& c) {
             // The archive copy's later date and Failed status are both ignored: b keeps row 1 and
             // stays Sent, and only the run's "stopped" is reported.
             c.addArchivedMessages({outgoing("b", 9, ChatMessageStatusFailed)}, false,
                                   ArchiveQueryFetchingDirectionNewer);
         },
         {"a", "b", "c"},
         {"stopped"},
         1,
         ChatMessageStatusSent},
        {"the archive's copy of a held failed message makes it sent",
         [&](Conversation& c) {
             c.addMessage(failedB);
             // The live failed copy replaces b (update [1]); the archive copy then turns it Sent
             // (update [1] again) before the run reports "stopped".
             c.addArchivedMessages({outgoing("b", 2)}, false, ArchiveQueryFetchingDirectionNewer);
         },
         {"a", "b", "c"},
         {"update [1]", "update [1]", "stopped"},
         1,
         ChatMessageStatusSent},
        {"a stored copy replaces the held one",
         [&](Conversation& c) { c.addMessages({failedB}, true); },
         {"a", "b", "c"},
         {"update [1]"},
         1,
         ChatMessageStatusFailed},
        {"new stored messages are archived inserts",
         [](Conversation& c) { c.addMessages({outgoing("s", 0.5)}, true); },
         {"s", "a", "b", "c"},
         {"archived [0]"}},
        {"the first of one id twice in a batch wins",
         [](Conversation& c) {
             // Both d objects share an id within one batch: the first, Failed at second 4, takes
             // row 3 and the second is dropped.
             c.addMessages({outgoing("d", 4, ChatMessageStatusFailed), outgoing("d", 5)}, false);
         },
         {"a", "b", "c", "d"},
         {"insert [3]"},
         3,
         ChatMessageStatusFailed},
        {"an older live message goes in the middle",
         [](Conversation& c) { c.addMessage(outgoing("x", 1.5)); },
         {"a", "x", "b", "c"},
         {"insert [1]"}},
        {"equal sent dates keep their previous order",
         [](Conversation& c) { c.addMessage(outgoing("e", 2)); },
         {"a", "b", "e", "c"},
         {"insert [2]"}},
        {"a batch reports its indices in its own order",
         [](Conversation& c) {
             // z at second 9 lands at row 4 and y at second 0 at row 0; the indices are final row
             // positions, listed in batch order as [4,0].
             c.addMessages({outgoing("z", 9), outgoing("y", 0)}, false);
         },
         {"y", "a", "b", "c", "z"},
         {"insert [4,0]"}},
        {"a deleted id stays hidden and unreported",
         [](Conversation& c) {
             // Reporting an id that no row has still gives an empty "remove []", and a later g
             // with that id is never inserted or reported.
             c.reportMessagesWithIDsAsDeleted({"g"});
             c.addMessage(outgoing("g", 4));
         },
         {"a", "b", "c"},
         {"remove []"}},
        {"a replacement that moves in time is sorted again",
         [](Conversation& c) { c.addMessage(outgoing("a", 9, ChatMessageStatusFailed)); },
         {"b", "c", "a"},
         {"update [2]"},
         2,
         ChatMessageStatusFailed},
    };
    // SCOPED_TRACE names the case in failures, since all cases run in one test.
    for (const MergeCase& mergeCase : cases) {
        SCOPED_TRACE(mergeCase.name);
        // A fresh conversation per case, on the same store, so no case sees another's rows.
        conversation = makeConversation(tovrinPersistence);
        conversation->addMessages({outgoing("a", 1), outgoing("b", 2), outgoing("c", 3)}, false);
        forget();

        mergeCase.action(*conversation);

        EXPECT_EQ(rowIDs(), mergeCase.rows);
        EXPECT_EQ(delegate->events, mergeCase.events);
        // Only cases that set replacedRow check the object's status.
        if (mergeCase.replacedRow >= 0) {
            EXPECT_EQ(conversation->messageAtIndex(mergeCase.replacedRow)->status(),
                      mergeCase.replacedStatus);
        }
    }
}

// A message keeps the place the chat gave it when it is reported again (live a second time, from the
// store, or the member's own with a new status), while the newest report's object takes the row; one
// made on the phone (a photo shown while it uploads) takes the chat's place.
TEST_F(ConversationTest, AMessageTheChatPlacedKeepsItsPlaceWhenReportedAgain) {
    // Received texts go from Peer to Me, others from Me to Peer; the trailing true is what sets
    // these apart from outgoing(), which leaves that argument out.
    const auto placed = [](const QString& id, double seconds, quint32 status = ChatMessageStatusReceived) {
        return std::make_shared<TextMessage>(id, status == ChatMessageStatusReceived ? Peer : Me,
                                             status == ChatMessageStatusReceived ? Me : Peer,
                                             QStringLiteral("text"), Date(seconds), status, true);
    };
    conversation = makeConversation(tovrinPersistence);
    // Rows start as a at 1, b at 2, local at 3 and c at 4; local is built without the trailing
    // true.
    conversation->addMessages(
        {placed("a", 1), placed("b", 2), outgoing("local", 3), placed("c", 4, ChatMessageStatusSent)}, false);
    forget();

    // a again at second 9 keeps row 0 and date 1. b from the store at 0.5 keeps date 2. c as
    // Failed at 0.1 keeps date 4 but takes Failed. local comes back with the trailing true at
    // second 5, takes date 5 and moves after c.
    const auto again = placed("a", 9);
    conversation->addMessage(again);
    conversation->addMessages({placed("b", 0.5)}, true);
    conversation->addMessage(placed("c", 0.1, ChatMessageStatusFailed));
    conversation->addMessage(placed("local", 5, ChatMessageStatusSent));

    EXPECT_EQ(rowIDs(), QStringList({"a", "b", "c", "local"}));
    EXPECT_EQ(conversation->messageAtIndex(0)->sentDate(), Date(1));
    EXPECT_EQ(conversation->messageAtIndex(1)->sentDate(), Date(2));
    EXPECT_EQ(conversation->messageAtIndex(2)->sentDate(), Date(4));
    EXPECT_EQ(conversation->messageAtIndex(2)->status(), ChatMessageStatusFailed);
    EXPECT_EQ(conversation->messageAtIndex(3)->sentDate(), Date(5));
}

// Two texts sent in the same millisecond, one by each member, each member's own reported first: both
// members' programs show them in the same order, and so does a program that reads them back
// (from the store or the archive) in either order. A sender's own texts of one moment keep the
// order they came in.
TEST_F(ConversationTest, ASimultaneousPairShowsInTheSameOrderForBothMembers) {
    // Every text here has the same sent date, so only the tie-breaking decides the order.
    const auto text = [](const QString& id, const QString& sender, const QString& target, quint32 status) {
        return std::make_shared<TextMessage>(id, sender, target, QStringLiteral("now"), Date(5), status);
    };
    // A fresh conversation per call, with the messages added live one at a time in the given
    // order.
    const auto rowsAfter = [&](const std::vector<std::shared_ptr<ChatMessage>>& arrivals) {
        conversation = makeConversation(tovrinPersistence);
        for (const auto& message : arrivals) conversation->addMessage(message);
        return rowIDs();
    };
    // The member's view: its own text Sent, then the peer's Received.
    const QStringList mine = rowsAfter(
        {text("mine", Me, Peer, ChatMessageStatusSent), text("theirs", Peer, Me, ChatMessageStatusReceived)});
    // The peer's view of the same pair: roles and statuses swap, and the rows must still match.
    const QStringList theirs = rowsAfter(
        {text("theirs", Peer, Me, ChatMessageStatusSent), text("mine", Me, Peer, ChatMessageStatusReceived)});
    EXPECT_EQ(mine, theirs);
    conversation = makeConversation(tovrinPersistence);
    // Read back from the store in the opposite order, the pair must still match the live order.
    conversation->addMessages(
        {text("theirs", Peer, Me, ChatMessageStatusReceived), text("mine", Me, Peer, ChatMessageStatusSent)},
        true);
    EXPECT_EQ(rowIDs(), mine);

    // Three of the member's texts of one moment, with a peer's text among them, keep the order
    // they arrived in.
    EXPECT_EQ(
        rowsAfter({outgoing("first", 5), outgoing("second", 5), incoming("in", 5), outgoing("third", 5)})
            .filter(QRegularExpression("first|second|third")),
        QStringList({"first", "second", "third"}));
}

TEST_F(ConversationTest, RemovesOnlyAFailedMessageThatIsARowByItsID) {
    // One removal scenario: how to get the message, the expected return value, the rows and
    // reports, and whether the store is asked to forget f.
    struct Case {
        const char* name;
        std::function<std::shared_ptr<ChatMessage>(Conversation&)> messageToRemove;
        bool removed;
        QStringList rows;
        QStringList events;
        // The store forgets a failed message that leaves the conversation, a row or not.
        bool forgotten;
    };
    const std::vector<Case> cases = {
        {"a failed row",
         [](Conversation& c) { return c.messageAtIndex(1); },
         true,
         {"a", "c"},
         {"remove [1]"},
         true},
        {"a stale object of a failed row",
         [](Conversation& c) {
             // The object is taken before a new Failed f replaces it (update [1]); removal goes by
             // id, so the stale object still removes the row.
             const auto stale = c.messageAtIndex(1);
             c.addMessage(outgoing("f", 2, ChatMessageStatusFailed));
             return stale;
         },
         true,
         {"a", "c"},
         {"update [1]", "remove [1]"},
         true},
        {"a failed message no longer held",
         [](Conversation& c) {
             // The first removal takes the row; the test then expects the second to return false
             // and forget nothing more.
             const auto failed = c.messageAtIndex(1);
             c.removeFailedMessage(failed);
             return failed;
         },
         false,
         {"a", "c"},
         {"remove [1]"},
         false},
        {"a failed message hidden by a deletion",
         [](Conversation& c) {
             // The deletion report removes f's row (remove [1]). A Failed f given afterwards is no
             // row, so removal returns false, yet the store is still asked to forget it.
             c.reportMessagesWithIDsAsDeleted({"f"});
             return outgoing("f", 2, ChatMessageStatusFailed);
         },
         false,
         {"a", "c"},
         {"remove [1]"},
         true},
        {"a sent message",
         [](Conversation& c) { return c.messageAtIndex(0); },
         false,
         {"a", "f", "c"},
         {},
         false},
        {"a received message",
         [](Conversation& c) { return c.messageAtIndex(2); },
         false,
         {"a", "f", "c"},
         {},
         false},
    };
    for (const Case& removal : cases) {
        SCOPED_TRACE(removal.name);
        // Rebuilt per case on the same store, with Sent a, Failed f and Received c at seconds 1, 2
        // and 3.
        conversation = makeConversation(tovrinPersistence);
        conversation->addMessages(
            {outgoing("a", 1), outgoing("f", 2, ChatMessageStatusFailed), incoming("c", 3)}, false);
        forget();

        const auto message = removal.messageToRemove(*conversation);
        // Only the inbox log is cleared here: row reports made by the case's own setup stay in the
        // expectation, while a forget request made during setup does not count.
        inbox->requests.clear();

        EXPECT_EQ(conversation->removeFailedMessage(message), removal.removed);
        EXPECT_EQ(rowIDs(), removal.rows);
        EXPECT_EQ(delegate->events, removal.events);
        // Only forget requests are compared, so other inbox traffic does not affect the case.
        EXPECT_EQ(inbox->requests.filter("forget"),
                  removal.forgotten ? QStringList{"forget f"} : QStringList());
    }
}

// Try Again asks: only while the message of that id is held as failed, whatever object it is given.
TEST_F(ConversationTest, AMessageIsFailedOnlyWhileItsIdIsHeldAsFailed) {
    const auto failed = outgoing("f", 1, ChatMessageStatusFailed);
    // A message not held is never failed, whatever its own status says.
    EXPECT_FALSE(conversation->isFailedMessage(*failed)) << "not held";
    conversation->addMessage(failed);
    EXPECT_TRUE(conversation->isFailedMessage(*failed));
    // Another id with a Failed status is not failed here: the check goes by the held row for that
    // id.
    EXPECT_FALSE(conversation->isFailedMessage(*outgoing("g", 1, ChatMessageStatusFailed)));
    // The chat client reports it sent after all (a late acknowledgement, the peer's marker).
    conversation->addMessage(outgoing("f", 1));
    // The held row for f is now Sent, so the original Failed object no longer counts as failed.
    EXPECT_FALSE(conversation->isFailedMessage(*failed));
    conversation->addMessage(outgoing("f", 1, ChatMessageStatusFailed));
    // f is held as Failed again, so removal with the original object succeeds.
    ASSERT_TRUE(conversation->removeFailedMessage(failed));
    EXPECT_FALSE(conversation->isFailedMessage(*failed)) << "taken away";
}

// MARK: - Marks, markers and deletions

TEST_F(ConversationTest, PlacesSentAndDeliveredFromTheAcknowledgementsOfTheMembersMessages) {
    struct Case {
        const char* name;
        std::vector<ChatMessageAcknowledgement> acknowledgements;
        QString marks;
    };
    // Rows are o1, o2, i3, o4 (Failed) and o5 at seconds 1 to 5. Type 0 is the server's
    // acknowledgement, 1 a delivery and 2 the peer having seen a message.
    const std::vector<Case> cases = {
        {"nothing acknowledged", {}, "Sent none, Delivered none"},
        {"no delivered message: Sent at or before the newest the server holds",
         {ofMine("o2", 0)},
         "Sent o2, Delivered none"},
        {"Sent after Delivered", {ofMine("o5", 0), ofMine("o2", 1)}, "Sent o5, Delivered o2"},
        {"no Sent when nothing newer than the delivered one is held",
         {ofMine("o5", 0), ofMine("o5", 1)},
         "Sent none, Delivered o5"},
        {"a failed row takes part", {ofMine("o5", 0), ofMine("o4", 1)}, "Sent o5, Delivered o4"},
        {"the peer having seen a message changes nothing",
         {ofMine("o2", 0), ofMine("o5", 2)},
         "Sent o2, Delivered none"},
        {"the member's own markers mark nothing",
         {ofTheirs("i3", 1), ofTheirs("i3", 2)},
         "Sent none, Delivered none"},
        {"an unknown id is kept for later", {ofMine("o9", 1)}, "Sent none, Delivered none"},
    };
    for (const Case& marking : cases) {
        SCOPED_TRACE(marking.name);
        conversation = makeConversation(tovrinPersistence);
        // Rebuilt per case, so each case's acknowledgements start from no marks.
        conversation->addMessages({outgoing("o1", 1), outgoing("o2", 2), incoming("i3", 3),
                                   outgoing("o4", 4, ChatMessageStatusFailed), outgoing("o5", 5)},
                                  false);
        // Acknowledgements are applied in the order listed, after every row is in place.
        for (const auto& acknowledgement : marking.acknowledgements)
            conversation->addAcknowledgement(acknowledgement);
        EXPECT_EQ(marks(), marking.marks);
    }
}

TEST_F(ConversationTest, ReportsTheRowsWhoseMarksMovedAndOnlyThem) {
    // Same five rows as the marks test, with o4 Failed.
    conversation->addMessages({outgoing("o1", 1), outgoing("o2", 2), incoming("i3", 3),
                               outgoing("o4", 4, ChatMessageStatusFailed), outgoing("o5", 5)},
                              false);
    conversation->addAcknowledgement(ofMine("o5", 0));
    conversation->addAcknowledgement(ofMine("o2", 1));
    ASSERT_EQ(marks(), "Sent o5, Delivered o2");
    forget();

    // Delivered moves to the newest row: new and old Delivered, then the Sent row that lost its mark.
    conversation->addAcknowledgement(ofMine("o5", 1));
    EXPECT_EQ(marks(), "Sent none, Delivered o5");
    EXPECT_EQ(delegate->events, QStringList{"update [4,1,4]"});

    // A server acknowledgement older than the delivered message moves nothing.
    forget();
    // o1 is older than the delivered o5, so its server acknowledgement changes no mark and reports
    // nothing.
    conversation->addAcknowledgement(ofMine("o1", 0));
    EXPECT_EQ(delegate->events, QStringList{});

    // Deleting the delivered message hands Delivered to the next older outgoing row, unreported.
    forget();
    // Only the removal of row 4 is reported; the Failed o4 is the next older outgoing row and now
    // shows Delivered.
    conversation->reportMessagesWithIDsAsDeleted({"o5"});
    EXPECT_EQ(marks(), "Sent none, Delivered o4");
    EXPECT_EQ(delegate->events, QStringList{"remove [4]"});

    // The deleted message's id still dates the delivery: a newer row is Sent, not Delivered.
    forget();
    // o6 at second 6 is newer than the deleted o5, which still dates the delivery, so its server
    // acknowledgement makes it Sent while Delivered stays on o4.
    conversation->addMessage(outgoing("o6", 6));
    conversation->addAcknowledgement(ofMine("o6", 0));
    EXPECT_EQ(marks(), "Sent o6, Delivered o4");
}

TEST_F(ConversationTest, AsksForTheMembersMarkersOnTheNewestIncomingMessageUntilTheyComeBack) {
    // Each incoming message is answered with a received marker request at once.
    conversation->addMessage(incoming("i1", 1));
    conversation->addMessage(incoming("i2", 2));
    conversation->addMessage(outgoing("o3", 3));
    // Until the member's received marker on i2 comes back, a later step asks for it again, so
    // "received i2" appears twice before "displayed i2".
    conversation->displayMostRecentNotDisplayedIncomingMessage();
    EXPECT_EQ(inbox->requests, (QStringList{"received i1", "received i2", "received i2", "displayed i2"}));

    forget();
    // The received marker on i2 has come back, so only the displayed request is repeated.
    conversation->addAcknowledgement(ofTheirs("i2", 1));
    conversation->addMessage(outgoing("o4", 4));
    conversation->displayMostRecentNotDisplayedIncomingMessage();
    EXPECT_EQ(inbox->requests, QStringList{"displayed i2"});

    forget();
    // The displayed marker has come back as well, so nothing more is asked for i2.
    conversation->addAcknowledgement(ofTheirs("i2", 2));
    conversation->addMessage(outgoing("o5", 5));
    conversation->displayMostRecentNotDisplayedIncomingMessage();
    EXPECT_EQ(inbox->requests, QStringList{});
}

TEST_F(ConversationTest, DeletionsGoOutThroughTheInboxAndRowsLeaveWhenTheyAreReported) {
    conversation->addMessages({outgoing("o1", 1), incoming("i2", 2), outgoing("o3", 3)}, false);
    forget();

    // Deleting only asks the inbox; the row stays until the deletion is reported, so three rows
    // remain.
    conversation->deleteMessageAtIndex(1);
    EXPECT_EQ(inbox->requests, QStringList{"delete i2"});
    EXPECT_EQ(conversation->numberOfMessages(), 3u);

    // "x" is no row and is skipped; o3 and o1 leave together in one report, at their indices
    // before removal, [0,2].
    conversation->reportMessagesWithIDsAsDeleted({"x", "o3", "o1"});
    EXPECT_EQ(rowIDs(), QStringList{"i2"});
    // An id no row has still yields one empty removal report.
    conversation->reportMessagesWithIDsAsDeleted({"unseen"});
    EXPECT_EQ(delegate->events, (QStringList{"remove [0,2]", "remove []"}));
}

TEST_F(ConversationTest, SendsThroughTheInboxAndDoesNothingOnceItIsGone) {
    // Each send returns a value while the inbox is there, and the log shows the requests in call
    // order.
    EXPECT_TRUE(conversation->addMessageFromCurrentUserWithText("hi").has_value());
    EXPECT_TRUE(conversation->addMessageWithID("m1", "hash").has_value());
    EXPECT_TRUE(conversation->addMessageWithLocation(std::nullopt).has_value());
    EXPECT_TRUE(conversation->addMessageAgain(outgoing("f1", 1, ChatMessageStatusFailed)).has_value());
    EXPECT_EQ(inbox->requests, (QStringList{"text hi", "photo m1 hash", "location", "again f1"}));
    EXPECT_EQ(conversation->targetProfileID(), Peer);
    EXPECT_TRUE(conversation->isConnected());
    // The member's sends add no rows; rows appear only when the chat client reports the messages.
    EXPECT_EQ(conversation->messages().size(), 0u) << "sent messages show once the chat client reports them";
    // The text goes with its line breaks alone; one of nothing else does not go.
    inbox->requests.clear();
    // Tabs become spaces, "\r\n" becomes "\n" and the escape character is dropped, giving "  See
    // you\nat 8" after the "text " prefix.
    EXPECT_TRUE(conversation->addMessageFromCurrentUserWithText("\tSee\tyou\r\nat 8\x1b").has_value());
    // Text made only of control characters leaves nothing to send, so no request goes out and no
    // value comes back.
    EXPECT_FALSE(conversation->addMessageFromCurrentUserWithText("\x01\x02").has_value());
    EXPECT_EQ(inbox->requests, QStringList{"text  See you\nat 8"});

    // With the inbox gone, sends, Try Again and history requests do nothing, the persisted read
    // resolves to zero, yet incoming messages still become rows.
    inbox.reset();
    EXPECT_EQ(conversation->targetProfileID(), std::nullopt);
    EXPECT_FALSE(conversation->isConnected());
    EXPECT_FALSE(conversation->addMessageFromCurrentUserWithText("hi").has_value());
    EXPECT_FALSE(conversation->addMessageAgain(outgoing("f1", 1, ChatMessageStatusFailed)).has_value());
    EXPECT_EQ(test::await(conversation->retrievePersistedMessages()), 0u);
    conversation->retrieveOlderMessages();
    conversation->addMessage(incoming("i1", 1));
    EXPECT_EQ(rowIDs(), QStringList{"i1"});
}

// MARK: - History paging

TEST_F(ConversationTest, AnOlderRunRepeatsUntilTwentyChatMessagesCame) {
    // A run that brings fewer than twenty chat messages asks again from the new oldest marker.
    conversation->retrieveOlderMessages();
    // The first request waits on the store read of the markers, so the test runs the event loop
    // until it arrives.
    ASSERT_TRUE(test::runUntil([&] { return !inbox->requests.isEmpty(); }));
    EXPECT_EQ(inbox->requests, QStringList{"older none"}) << "no stored markers: the archive's newest end";

    // 7 chats, then 9, make 16, still under twenty, so the conversation asks "older r80".
    deliverPage(archivePage(7, 43, 100), ArchiveQueryFetchingDirectionOlder, "r100", "r150");
    deliverPage(archivePage(9, 41, 80), ArchiveQueryFetchingDirectionOlder, "r80", "r99");
    EXPECT_EQ(conversation->numberOfChatMessagesRetrieved(), 16u);
    // 10 more make 26, which ends the run: the count returns to zero and "stopped" follows three
    // archived reports. The acknowledgements add no rows, so 26 rows remain.
    deliverPage(archivePage(10, 40, 60), ArchiveQueryFetchingDirectionOlder, "r60", "r79");

    EXPECT_EQ(inbox->requests, (QStringList{"older none", "older r100", "older r80"}));
    EXPECT_EQ(conversation->numberOfChatMessagesRetrieved(), 0u);
    EXPECT_EQ(conversation->numberOfMessages(), 26u);
    EXPECT_EQ(delegate->events.size(), 4);
    // The third page is the oldest, so its ten rows take indices 0 to 9.
    EXPECT_EQ(delegate->events[2], "archived [0,1,2,3,4,5,6,7,8,9]");
    EXPECT_EQ(delegate->events.last(), "stopped");

    // A run whose rows were all shown already inserts nothing, and still ends for the screen.
    const auto page = archivePage(20, 0, 200);
    // The first hand-over inserts the twenty rows; the second brings only ids already held, so
    // only "stopped" is reported.
    conversation->addArchivedMessages(page, false, ArchiveQueryFetchingDirectionOlder);
    forget();
    conversation->addArchivedMessages(page, false, ArchiveQueryFetchingDirectionOlder);
    EXPECT_EQ(delegate->events, QStringList{"stopped"});
}

TEST_F(ConversationTest, AnOlderRequestTheInboxDropsEndsTheRunForTheScreen) {
    // Markers are set directly, so the request needs no store read and happens at once.
    conversation->setArchiveMessageResultIDs(ArchiveMessageResultIDs("r200", "r300"));
    inbox->dropsOlder = true;
    conversation->retrieveOlderMessages();
    EXPECT_EQ(delegate->events, QStringList{"stopped"});

    inbox->dropsOlder = false;
    // The dropped request left the markers as they were, so the next one starts at r200 again.
    conversation->retrieveOlderMessages();
    EXPECT_EQ(inbox->requests, QStringList{"older r200"}) << "the next scroll asks again";
}

TEST_F(ConversationTest, APageOfOnlyAcknowledgementsCountsNothingAndAsksAgain) {
    conversation->setArchiveMessageResultIDs(ArchiveMessageResultIDs("r200", "r300"));
    conversation->retrieveOlderMessages();

    // Fifty acknowledgements count as no chat message, so the run asks again from the page's
    // oldest marker, r150.
    deliverPage(archivePage(0, 50, 100), ArchiveQueryFetchingDirectionOlder, "r150", "r199");

    EXPECT_EQ(inbox->requests, (QStringList{"older r200", "older r150"}));
    EXPECT_EQ(conversation->numberOfChatMessagesRetrieved(), 0u);
}

TEST_F(ConversationTest, ExhaustionStopsTheOlderRunAndIsToldAfterEveryLaterPage) {
    conversation->setArchiveMessageResultIDs(ArchiveMessageResultIDs("r200", "r300"));
    conversation->retrieveOlderMessages();

    // The exhausted flag ends the run at three chats, well under twenty, with "exhausted" reported
    // instead of "stopped" and no further request.
    deliverPage(archivePage(3, 0, 100), ArchiveQueryFetchingDirectionOlder, "r100", "r102", true);
    EXPECT_TRUE(conversation->hasLoadedAllMessages());
    EXPECT_EQ(inbox->requests, QStringList{"older r200"});
    EXPECT_EQ(delegate->events, (QStringList{"archived [0,1,2]", "exhausted"}));

    forget();
    // Once exhausted, every later page, empty and in either direction, reports "exhausted" again
    // and asks for nothing.
    deliverPage({}, ArchiveQueryFetchingDirectionNewer, "", "");
    deliverPage({}, ArchiveQueryFetchingDirectionOlder, "", "");
    EXPECT_EQ(delegate->events, (QStringList{"exhausted", "exhausted"}));
    EXPECT_EQ(inbox->requests, QStringList{});
}

TEST_F(ConversationTest, ATimeOutIsReportedAndTheRunContinuesFromItsCount) {
    conversation->setArchiveMessageResultIDs(ArchiveMessageResultIDs("r200", "r300"));
    conversation->retrieveOlderMessages();
    deliverPage(archivePage(7, 0, 100), ArchiveQueryFetchingDirectionOlder, "r100", "r106");
    forget();

    // A timeout reports "failed" but keeps the seven chats counted, so the next run continues that
    // count.
    conversation->didFailToAddArchivedMessages();
    EXPECT_EQ(delegate->events, QStringList{"failed"});
    EXPECT_EQ(conversation->numberOfChatMessagesRetrieved(), 7u);

    conversation->retrieveOlderMessages();
    // 7 plus 13 reach twenty, so the run ends after the single "older r100" request and the count
    // returns to zero.
    deliverPage(archivePage(13, 0, 50), ArchiveQueryFetchingDirectionOlder, "r50", "r62");
    EXPECT_EQ(inbox->requests, QStringList{"older r100"});
    EXPECT_EQ(conversation->numberOfChatMessagesRetrieved(), 0u);
}

TEST_F(ConversationTest, ANewerCatchUpRepeatsWhilePagesBringChatMessagesAndTheResultIDAdvances) {
    // Newer requests start from the newest marker, r200.
    conversation->setArchiveMessageResultIDs(ArchiveMessageResultIDs("r100", "r200"));
    conversation->retrieveNewerMessages();

    // Five chats and a newest marker moved to r250 lead to another request from r250.
    deliverPage(archivePage(5, 0, 300), ArchiveQueryFetchingDirectionNewer, "r201", "r250");
    EXPECT_EQ(inbox->requests, (QStringList{"newer r200", "newer r250"}));

    // A server that ignores where the query started sends the same page again.
    deliverPage(archivePage(5, 0, 300), ArchiveQueryFetchingDirectionNewer, "r201", "r250");
    EXPECT_EQ(inbox->requests, (QStringList{"newer r200", "newer r250"}));

    forget();
    conversation->retrieveNewerMessages();
    // A page of only acknowledgements ends the catch-up even though its marker moved.
    deliverPage(archivePage(0, 4, 400), ArchiveQueryFetchingDirectionNewer, "r251", "r260");
    EXPECT_EQ(inbox->requests, QStringList{"newer r250"}) << "only acknowledgements end the catch-up";

    forget();
    conversation->retrieveNewerMessages();
    // Per the test's message, a page with no result id ends the catch-up even with chat messages
    // in it.
    deliverPage(archivePage(5, 0, 500), ArchiveQueryFetchingDirectionNewer, "", "");
    EXPECT_EQ(inbox->requests, QStringList{"newer r260"}) << "a page without a result id ends it too";

    forget();
    // A failure during a newer catch-up is also reported to the screen.
    conversation->didFailToAddArchivedMessages();
    EXPECT_EQ(delegate->events, QStringList{"failed"});
}

TEST_F(ConversationTest, AnArchivedCopyOfAHeldMessageCountsAsServerAcknowledged) {
    const auto live = outgoing("o1", 1);
    conversation->addMessage(live);
    forget();

    // A copy of the held o1, a deletion of o2 and a delivery of o1, all from the archive in one
    // page.
    conversation->addArchivedMessages(
        {outgoing("o1", 1), std::make_shared<ChatMessageDeletion>(QStringList{"o2"}, Peer),
         std::make_shared<ChatMessageAcknowledgement>("o1", Peer, Peer, 1)},
        false, ArchiveQueryFetchingDirectionNewer);

    // The live object keeps its row; the archive copy only marks it as acknowledged by the server.
    EXPECT_EQ(conversation->messageAtIndex(0), live);
    EXPECT_TRUE(conversation->isServerAcknowledged(*live));
    // The delivery places Delivered on o1, and with nothing newer held there is no Sent row.
    EXPECT_EQ(marks(), "Sent none, Delivered o1");
    EXPECT_EQ(delegate->events, QStringList{"stopped"}) << "archive records bring no row reports";
    // The archived deletion hides o2, so its later live arrival adds no row.
    conversation->addMessage(outgoing("o2", 2));
    EXPECT_EQ(rowIDs(), QStringList{"o1"});
}

TEST_F(ConversationTest, MarkersAreReadOnceSavedAfterMergesAndUsedByTheNextSession) {
    // Markers stored for Peer before the conversation reads them: oldest r500, newest r900.
    ASSERT_TRUE(test::await(tovrinPersistence->updateInboxHistoryForProfileID(
        Peer, ArchiveMessageResultIDs(QString("r500"), QString("r900")))));

    conversation->retrieveOlderMessages();
    conversation->retrieveNewerMessages();  // waits for the same read
    // Both requests wait on one store read, so they arrive together after it settles.
    ASSERT_TRUE(test::runUntil([&] { return inbox->requests.size() == 2; }));
    EXPECT_EQ(inbox->requests, (QStringList{"older r500", "newer r900"}));

    // Twenty chats end the run; the conversation saves the moved oldest marker, r400, without
    // waiting.
    deliverPage(archivePage(20, 0, 100), ArchiveQueryFetchingDirectionOlder, "r400", "r499");
    // The read goes behind the write on the store's queue.
    EXPECT_EQ(test::await(tovrinPersistence->getArchiveMessageResultIDsForTargetProfileID(Peer))
                  .oldestArchiveResultID(),
              QString("r400"));

    // The conversation of the next session, on the same file.
    forget();
    // A new persistence on the same file stands in for the next session, with no markers held in
    // memory yet.
    conversation = makeConversation(store.make());
    conversation->retrieveOlderMessages();
    ASSERT_TRUE(test::runUntil([&] { return !inbox->requests.isEmpty(); }));
    EXPECT_EQ(inbox->requests, QStringList{"older r400"});
    // The markers are already held, so the second request goes out at once without another store
    // read.
    conversation->retrieveOlderMessages();
    EXPECT_EQ(inbox->requests, (QStringList{"older r400", "older r400"})) << "read once";
}

}  // namespace
}  // namespace tovrin::conversation_test
