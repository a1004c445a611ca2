/*
 * Drives a real Inbox over a signed-in member's store, blocked-user manager and summary presenter.
 * A recording chat client takes the place of the chat connection, and fake timers stand for
 * archive-query time-outs. The client writes each request the inbox makes as a text line and lets
 * a test deliver what a connected client would report: live messages, archive pages, stored rows,
 * failed queries and the connection itself. Tests compare those lines, a conversation's rows, its
 * delegate's event lines and the presenter's inbox rows against expected lists. The catch-up tests
 * build a fresh world for each case and let store reads settle before checking which notifications
 * were posted.
 */
#include "Inbox/Inbox.h"

#include <gtest/gtest.h>

#include "Authentication/SessionTestWorld.h"
#include "Blocked/BlockedUserManager.h"
#include "Chat/BlockMessage.h"
#include "Chat/ChatConversationDeletionMessage.h"
#include "Chat/ChatMessageAcknowledgement.h"
#include "Chat/ChatMessageDeletion.h"
#include "Chat/ChatMessageRetriever.h"
#include "Chat/ChatMessageSender.h"
#include "Chat/ChatMessageSource.h"
#include "Chat/CurrentConversationManager.h"
#include "Chat/LastSeenMessageInfoManager.h"
#include "Inbox/ConversationSummaryPresenter.h"
#include "Inbox/InboxTestSupport.h"
#include "Persistence/TemporaryStore.h"
#include "support/FakeTimerFactory.h"
#include "support/TestSupport.h"

namespace tovrin {
namespace {

using test::await;
using test::conversationItem;
using test::conversationsAnswer;
using test::conversationsRequest;
using test::inboxDate;
using test::inboxMember;
using test::receivedText;
using test::runUntil;
using test::ScriptedResponse;
using test::sentText;
using test::SessionTestWorld;

// The chat client as the inbox sees it, recording every request as a line; the test delivers what
// the real one would report.
class RecordingChatClient : public ChatConnector,
                            public ChatMessageRetriever,
                            public ChatMessageSender,
                            public ChatMessageSource {
public:
    // Connecting and disconnecting do nothing here; tests connect through connect() below.
    void connectToChatWithProfileID(const QString&, const QString&) override {}
    void reconnect() override {}
    void disconnect() override {}
    // Both delegates are held as weak pointers and locked on use. Once the inbox is gone,
    // deliveries reach nobody and return quietly.
    std::shared_ptr<ChatConnectorDelegate> connectorDelegate() const override {
        return connectorDelegate_.lock();
    }
    void setConnectorDelegate(std::weak_ptr<ChatConnectorDelegate> delegate) override {
        connectorDelegate_ = std::move(delegate);
    }
    bool isConnected() const override { return connected; }

    QString retrieveArchivedMessagesExchangedWithProfileIDOlderThanMessageWithResultID(
        const QString& profileID, const std::optional<QString>& resultID) override {
        return query(QStringLiteral("older"), profileID, resultID);
    }
    QString retrieveArchivedMessagesExchangedWithProfileIDNewerThanMessageWithResultID(
        const QString& profileID, const std::optional<QString>& resultID) override {
        return query(QStringLiteral("newer"), profileID, resultID);
    }
    // Resolves to zero at once. Stored rows reach the conversation only when a test calls
    // deliverStored.
    Promise<quint64> retrievePersistedMessagesForConversation(
        const std::shared_ptr<Conversation>& conversation) override {
        calls << "stored " + conversation->targetProfileID().value_or("?");
        return Promise<quint64>::resolved(quint64(0));
    }

    // The returned message is empty; the tests read only the recorded line.
    xmpp::XMPPMessage sendMessageWithText(const QString& text, const QString& profileID) override {
        calls << QStringLiteral("text %1 %2").arg(profileID, text);
        return {};
    }
    xmpp::XMPPMessage sendMessageWithImageMediaHash(const QString& messageID, const QString& imageMediaHash,
                                                    const QString& profileID) override {
        calls << QStringLiteral("photo %1 %2 %3").arg(profileID, messageID, imageMediaHash);
        return {};
    }
    xmpp::XMPPMessage sendMessageWithLocation(const std::optional<Coordinate>& location,
                                              const QString& profileID) override {
        // Only the latitude is recorded, or 0 when there is no location, so Coordinate{12, 34}
        // shows as 12.
        calls << QStringLiteral("location %1 %2").arg(profileID).arg(location ? location->latitude : 0);
        return {};
    }
    void deleteMessages(const std::vector<std::shared_ptr<ChatMessage>>& messages,
                        const QString& profileID) override {
        QStringList ids;
        for (const auto& message : messages) ids << message->messageID();
        calls << QStringLiteral("delete %1 %2").arg(profileID, ids.join(','));
    }
    void acknowledgeMessageWithID(const QString& messageID, const QString& profileID) override {
        calls << QStringLiteral("received %1 %2").arg(messageID, profileID);
    }
    void markMessageAsDisplayedWithID(const QString& messageID, const QString& profileID) override {
        calls << QStringLiteral("displayed %1 %2").arg(messageID, profileID);
    }
    xmpp::XMPPMessage sendMessageAgain(const ChatMessage& message) override {
        calls << QStringLiteral("again %1 %2").arg(message.targetProfileID(), message.messageID());
        return {};
    }

    std::shared_ptr<ChatMessageSourceDelegate> messageSourceDelegate() const override {
        return sourceDelegate_.lock();
    }
    void setMessageSourceDelegate(std::weak_ptr<ChatMessageSourceDelegate> delegate) override {
        sourceDelegate_ = std::move(delegate);
    }

    // The three deliveries.
    void deliver(const std::shared_ptr<DirectedMessage>& message) {
        if (auto delegate = sourceDelegate_.lock())
            delegate->messageSourceDidReceiveDirectedMessage(*this, message);
    }
    // By default the page is an older one that is not exhausted, the page the tests deliver most
    // often.
    void deliverPage(const QString& queryID, const std::vector<std::shared_ptr<DirectedMessage>>& messages,
                     ArchiveMessageResultIDs resultIDs,
                     quint32 direction = ArchiveQueryFetchingDirectionOlder, bool exhausted = false) {
        if (auto delegate = sourceDelegate_.lock())
            delegate->messageSourceDidReceiveArchivedDirectedMessages(*this, messages, queryID, exhausted,
                                                                      resultIDs, direction);
    }
    void deliverStored(const std::vector<std::shared_ptr<ChatMessage>>& messages,
                       const std::shared_ptr<Conversation>& conversation) {
        if (auto delegate = sourceDelegate_.lock())
            delegate->messageSourceDidReceivePersistedChatMessages(*this, messages, conversation);
    }
    // Tells the source delegate that the archive query with this id failed.
    void fail(const QString& queryID) {
        if (auto delegate = sourceDelegate_.lock())
            delegate->messageSourceDidFailToRetrieveArchivedMessages(*this, queryID);
    }
    // connected is set before the delegate hears of it, so the inbox sees isConnected() true while
    // handling chatConnectorDidConnect.
    void connect() {
        connected = true;
        if (auto delegate = connectorDelegate_.lock()) delegate->chatConnectorDidConnect(*this);
    }

    bool connected = false;
    QStringList calls;

private:
    // Query ids run q1, q2, … in request order across both directions. A test can predict the next
    // id from how many calls were recorded, provided every call so far was a query.
    QString query(const QString& direction, const QString& profileID,
                  const std::optional<QString>& resultID) {
        calls << QStringLiteral("%1 %2 %3").arg(direction, profileID, resultID.value_or("-"));
        return QStringLiteral("q%1").arg(++queries_);
    }

    int queries_ = 0;
    std::weak_ptr<ChatConnectorDelegate> connectorDelegate_;
    std::weak_ptr<ChatMessageSourceDelegate> sourceDelegate_;
};

// Turns each delegate callback into a line such as "inserted 0,1", so the order of events can be
// compared as a list. onExhausted lets a test act from inside the exhausted callback.
class ConversationEventRecorder : public ConversationDelegate {
public:
    void conversationDidInsertMessagesAtIndices(Conversation&,
                                                const ConversationRowIndices& indices) override {
        events << "inserted " + text(indices);
    }
    void conversationDidRemoveMessagesAtIndices(Conversation&,
                                                const ConversationRowIndices& indices) override {
        events << "removed " + text(indices);
    }
    void conversationDidUpdateMessagesAtIndices(Conversation&,
                                                const ConversationRowIndices& indices) override {
        events << "updated " + text(indices);
    }
    void conversationDidInsertArchivedMessagesAtIndices(Conversation&,
                                                        const ConversationRowIndices& indices) override {
        events << "archived " + text(indices);
    }
    void conversationDidFailToRetrieveOlderMessages(Conversation&) override { events << "failed"; }
    void conversationDidStopLoadingMessages(Conversation&) override { events << "stopped"; }
    void conversationHasExhaustedAllMessages(Conversation&) override {
        events << "exhausted";
        if (onExhausted) onExhausted();
    }

    QStringList events;
    std::function<void()> onExhausted;

private:
    // Joins the indices with commas; an empty set gives an empty string after the event word.
    static QString text(const ConversationRowIndices& indices) {
        QStringList parts;
        for (const auto index : indices) parts << QString::number(index);
        return parts.join(',');
    }
};

// A marker that is both a deletion and an acknowledgement: each handler must see its own part.
class DeletionAndDisplayedMarker : public ChatMessageDeletion, public ChatMessageAcknowledgement {
public:
    // Built as a deletion of messageID and as the member's displayed acknowledgement of that same
    // id, both for the same peer.
    DeletionAndDisplayedMarker(const QString& messageID, const QString& peer)
        : ChatMessageDeletion({messageID}, peer),
          ChatMessageAcknowledgement(messageID, peer, inboxMember, ChatMessageAcknowledgementTypeDisplayed) {}
    // Both bases supply this method. The override gives the class a single answer, taken from the
    // deletion.
    QString exchangedInConversationWithProfileID() const override {
        return ChatMessageDeletion::exchangedInConversationWithProfileID();
    }
};

std::shared_ptr<DirectedMessage> asDirected(const std::shared_ptr<DeletionAndDisplayedMarker>& marker) {
    // The aliasing constructor shares ownership of the marker but points at its
    // ChatMessageDeletion base, so the inbox receives the object through that DirectedMessage.
    return std::shared_ptr<DirectedMessage>(marker, static_cast<ChatMessageDeletion*>(marker.get()));
}

// Ids take the form peer-index, each dated at its index. For example, receivedTexts("41", 3, 7)
// gives 41-3 through 41-9, dated inboxDate(3) to inboxDate(9).
std::vector<std::shared_ptr<DirectedMessage>> receivedTexts(const QString& peer, int first, int count) {
    std::vector<std::shared_ptr<DirectedMessage>> page;
    for (int index = first; index < first + count; ++index)
        page.push_back(receivedText(QStringLiteral("%1-%2").arg(peer).arg(index), peer, inboxDate(index)));
    return page;
}

// An inbox over a signed-in member's real store and presenter (pages from the loopback server), with
// a recording chat client, fake timers and a notification centre of its own.
class InboxWorld {
public:
    InboxWorld() {
        // Signing in comes first, so the injector can hand out this member's store, blocked-user
        // manager and summaries manager.
        world.launchSignedIn(inboxMember, "token-0");
        store = world.injector.get<TovrinPersistence>();
        blocked = world.injector.get<BlockedUserManager>();
        presenter = std::make_shared<ConversationSummaryPresenter>(
            store, std::make_shared<CurrentConversationManager>(), blocked,
            std::make_shared<ConversationSummariesFetcher>(
                world.injector.get<ConversationSummariesManager>()));
        lastSeen = std::make_shared<LastSeenMessageInfoManager>(store);
        // The one recording client acts as connector, retriever, sender and source at once. The
        // timers and notification centre belong to this world only.
        inbox = Inbox::create(client, client, client, *client, timers, presenter, notifications, lastSeen,
                              store, blocked);
        // Only these two notifications are observed, and their names are appended to posted in the
        // order they arrive.
        for (const QString& name :
             {InboxHasUnvisitedMessageInfosNotification, InboxDidReceiveOfflineMessagesNotification}) {
            observations.push_back(notifications->addObserver(
                name, nullptr, [this](const Notification& notification) { posted << notification.name; }));
        }
    }
    InboxWorld(const InboxWorld&) = delete;
    InboxWorld& operator=(const InboxWorld&) = delete;
    // Pending requests and main-queue work settle before the members are destroyed.
    ~InboxWorld() { world.settleAll(); }

    std::shared_ptr<Conversation> conversationWith(const QString& peer) {
        auto conversation = inbox->conversationWithTargetProfileID(peer);
        // Every conversation fetched this way shares the one recorder, so events from all of them
        // land in a single list.
        conversation->setDelegate(conversationDelegate);
        return conversation;
    }
    QStringList rowsOf(const QString& peer) {
        QStringList ids;
        for (const auto& message : inbox->conversationWithTargetProfileID(peer)->messages())
            ids << message->messageID();
        return ids;
    }
    // "peer unread message" per inbox row.
    QStringList inboxRows() const {
        // rowsOf, by contrast, reads messages without setting the delegate.
        QStringList rows;
        const auto summaries = presenter->conversationSummaries();
        for (qsizetype index = 0; index < summaries.count(); ++index) {
            // Rows come in the presenter's order, newest first in the expectations below, and show
            // "none" when a summary has no most recent message.
            const auto& summary = *summaries.objectAtIndex(index);
            rows << QStringLiteral("%1 %2 %3")
                        .arg(summary.profileID())
                        .arg(summary.unread())
                        .arg(summary.mostRecentMessage() ? summary.mostRecentMessage()->messageID() : "none");
        }
        return rows;
    }

    SessionTestWorld world;
    std::shared_ptr<TovrinPersistence> store;
    std::shared_ptr<BlockedUserManager> blocked;
    std::shared_ptr<ConversationSummaryPresenter> presenter;
    std::shared_ptr<LastSeenMessageInfoManager> lastSeen;
    std::shared_ptr<RecordingChatClient> client = std::make_shared<RecordingChatClient>();
    std::shared_ptr<test::FakeTimerFactory> timers = std::make_shared<test::FakeTimerFactory>();
    std::shared_ptr<NotificationCenter> notifications = std::make_shared<NotificationCenter>();
    std::shared_ptr<ConversationEventRecorder> conversationDelegate =
        std::make_shared<ConversationEventRecorder>();
    std::shared_ptr<Inbox> inbox;
    std::vector<NotificationToken> observations;
    QStringList posted;

    // Lets the inbox's store reads settle and their continuations run: a read queued behind them
    // settles after them, and their continuations were posted before its own.
    void settleStoreReads() {
        // The id is only a probe for a read queued behind the inbox's own; its answer is
        // discarded.
        await(store->hasChatMessageBeenAcknowledgedWithMessageID(QStringLiteral("behind the inbox's reads"),
                                                                 inboxMember));
        test::drainMainQueueUntilIdle();
    }
};

// Each test gets a whole InboxWorld, built again for every test.
class InboxTest : public testing::Test, public InboxWorld {};

TEST_F(InboxTest, EveryKindReachesItsConversationAndTheInboxList) {
    struct Step {
        const char* name;
        std::shared_ptr<DirectedMessage> message;
        QString peer;
        QStringList conversationRows;
        QStringList inboxRows;
    };
    // Steps are delivered in order, and each checks the state it leaves, so later rows build on
    // earlier ones. For example, 41's unread count goes 1, 2, then 0 after the member's own
    // displayed marker.
    const Step steps[] = {
        {"a received text", receivedText("a", "41", inboxDate(1)), "41", {"a"}, {"41 1 a"}},
        {"a second one", receivedText("b", "41", inboxDate(2)), "41", {"a", "b"}, {"41 2 b"}},
        {"the member's own reply", sentText("c", "42", inboxDate(3)), "42", {"c"}, {"42 0 c", "41 2 b"}},
        {"the member's displayed marker",
         std::make_shared<ChatMessageAcknowledgement>("b", "41", inboxMember,
                                                      ChatMessageAcknowledgementTypeDisplayed),
         "41",
         {"a", "b"},
         {"42 0 c", "41 0 b"}},
        {"a deletion leaves the inbox row",
         std::make_shared<ChatMessageDeletion>(QStringList{"a"}, "41"),
         "41",
         {"b"},
         {"42 0 c", "41 0 b"}},
        {"a text to count",
         receivedText("d", "43", inboxDate(4)),
         "43",
         {"d"},
         {"43 1 d", "42 0 c", "41 0 b"}},
        {"a marker of two kinds is handled as both",
         asDirected(std::make_shared<DeletionAndDisplayedMarker>("d", "43")),
         "43",
         {},
         {"43 0 d", "42 0 c", "41 0 b"}},
        {"a conversation deletion keeps the rows in memory",
         std::make_shared<ChatConversationDeletionMessage>("x", "41"),
         "41",
         {"b"},
         {"43 0 d", "42 0 c"}},
        {"a chat message without a peer is ignored",
         std::make_shared<TextMessage>("e", "", inboxMember, "?", inboxDate(5), ChatMessageStatusReceived),
         "42",
         {"c"},
         {"43 0 d", "42 0 c"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Each message goes through the source delegate exactly as a live report would.
        client->deliver(step.message);
        EXPECT_EQ(rowsOf(step.peer), step.conversationRows);
        EXPECT_EQ(inboxRows(), step.inboxRows);
    }
    // Each conversation asked for the received marker of its newest incoming message.
    EXPECT_TRUE(client->calls.contains("received b 41"));
    EXPECT_TRUE(client->calls.contains("received d 43"));
    // The text without a peer produced no request, so no recorded line contains its id.
    EXPECT_FALSE(client->calls.join(' ').contains(" e "));

    // A block message from 44 marks that profile blocked and adds no inbox row.
    client->deliver(
        std::make_shared<BlockMessage>("k", "44", inboxMember, inboxDate(6), ChatMessageStatusReceived));
    EXPECT_TRUE(blocked->isProfileIDBlocked("44"));
    EXPECT_EQ(inboxRows(), QStringList({"43 0 d", "42 0 c"}));

    // The store's counters of the deleted conversation went; the others stay.
    QStringList stored;
    // Reads the store's summaries directly: the deleted conversation 41 is gone from them, not
    // only from the presenter.
    for (const auto& summary : await(store->getConversationSummariesOlderThan(std::nullopt, 10)))
        stored << summary->profileID();
    EXPECT_EQ(stored, QStringList({"43", "42"}));
}

// A burst (the texts the stages hand on in one turn) reaches its conversation in one merge after the
// first: the open chat inserts their rows at once and one received marker goes back, for the newest,
// however many came. A later report of an id waiting there (its failure, say), and anything else for
// a conversation, comes after what waits.
TEST_F(InboxTest, ATurnsLiveTextsReachTheirConversationInOneMerge) {
    const auto conversation = conversationWith("41");
    // All forty texts and both reports about "mine" are delivered in one turn, before the event
    // loop runs.
    for (const auto& text : receivedTexts("41", 1, 40)) client->deliver(text);
    client->deliver(sentText("mine", "41", inboxDate(41)));
    client->deliver(std::make_shared<TextMessage>("mine", inboxMember, "41", QStringLiteral("hey"),
                                                  inboxDate(41), ChatMessageStatusFailed));
    client->deliver(receivedText("other", "42", inboxDate(42)));
    EXPECT_TRUE(runUntil([&] {
        return conversation->numberOfMessages() == 41 &&
               conversation->messageAtIndex(40)->status() == ChatMessageStatusFailed;
    }));
    QStringList rows;
    for (int row = 1; row < 41; ++row) rows << QString::number(row);
    // The first text inserts alone at row 0. The other thirty-nine and "mine" then arrive as one
    // insert of rows 1 to 40, and the failure report updates "mine", row 40.
    EXPECT_EQ(conversationDelegate->events,
              QStringList({"inserted 0", "inserted " + rows.join(','), "updated 40"}));
    QStringList markers = client->calls.filter("received");
    // removeDuplicates leaves the distinct markers: one for the first text, one for the newest of
    // the burst, and one for 42.
    markers.removeDuplicates();
    EXPECT_EQ(markers, QStringList({"received 41-1 41", "received 41-40 41", "received other 42"}));
    EXPECT_EQ(rowsOf("42"), QStringList{"other"});
    // 41 counts 40 unread, because "mine" is the member's own and is not counted.
    EXPECT_EQ(inboxRows(), QStringList({"42 1 other", "41 40 mine"}));
}

TEST_F(InboxTest, RequestsOfAConversationGoToTheChatClientWithItsPeer) {
    const auto conversation = conversationWith("41");
    client->deliver(receivedText("a", "41", inboxDate(1)));
    client->calls.clear();
    conversation->addMessageFromCurrentUserWithText("hello");
    conversation->addMessageWithID("p1", "hash");
    conversation->addMessageWithLocation(Coordinate{12, 34});
    // a is the only row, so index 0 is a. The displayed marker names a as well, as the recorded
    // lines show.
    conversation->deleteMessageAtIndex(0);
    conversation->displayMostRecentNotDisplayedIncomingMessage();
    conversation->retrievePersistedMessages();
    // Every request carries the conversation's peer, 41, in the order the calls were made.
    EXPECT_EQ(client->calls, QStringList({"text 41 hello", "photo 41 p1 hash", "location 41 12",
                                          "delete 41 a", "displayed a 41", "stored 41"}));
    EXPECT_EQ(inbox->targetProfileIDForConversation(*conversation), "41");
    EXPECT_TRUE(inbox->conversationWithTargetProfileID("41") == conversation);

    // What the chat client read from the store reaches the conversation that asked, as stored rows.
    client->deliverStored({receivedText("s", "41", inboxDate(0))}, conversation);
    EXPECT_EQ(rowsOf("41"), QStringList({"s", "a"}));
    EXPECT_EQ(conversationDelegate->events.last(), "archived 0");
}

TEST_F(InboxTest, OneQueryPerDirectionAtATimeAndAPageClearsBoth) {
    const auto first = conversationWith("41");
    const auto second = conversationWith("42");
    first->setArchiveMessageResultIDs(ArchiveMessageResultIDs("r10", "r20"));
    second->setArchiveMessageResultIDs(ArchiveMessageResultIDs("s10", "s20"));

    first->retrieveOlderMessages();
    // While 41's older query is out, 42's older request is dropped and its screen is told loading
    // stopped. Only one older and one newer query may be out at a time.
    second->retrieveOlderMessages();
    EXPECT_EQ(conversationDelegate->events, QStringList{"stopped"})
        << "the dropped request's screen must not wait for a page";
    second->retrieveNewerMessages();
    EXPECT_EQ(client->calls, QStringList({"older 41 r10", "newer 42 s20"}));
    ASSERT_EQ(timers->scheduledTimers().size(), 2u);
    // Each query gets a non-repeating timer of archiveQueryTimeout, whose userInfo holds the
    // query's id.
    EXPECT_EQ(timers->scheduledTimers()[0]->timeInterval(), Inbox::archiveQueryTimeout);
    EXPECT_EQ(timers->scheduledTimers()[0]->userInfo().toMap(), QVariantMap({{"queryID", "q1"}}));
    EXPECT_FALSE(timers->scheduledTimers()[0]->repeats());

    // Seven chat messages: the markers move to the page's oldest id before the conversation asks
    // for the next page, which goes out because the page cleared both marks.
    client->deliverPage("q1", receivedTexts("41", 3, 7), ArchiveMessageResultIDs("r3", "r9"));
    EXPECT_EQ(first->archiveMessageResultIDs()->oldestArchiveResultID(), "r3");
    EXPECT_EQ(first->archiveMessageResultIDs()->newestArchiveResultID(), "r20");
    EXPECT_EQ(rowsOf("41").size(), 7);
    // Because the page brought chat messages, the conversation asks at once for the next older
    // page from r3.
    EXPECT_EQ(client->calls.last(), "older 41 r3");
    EXPECT_TRUE(inbox->isRetrievingOlderMessages());
    // Even the newer query's mark went with the older page.
    EXPECT_FALSE(inbox->isRetrievingNewerMessages());
    // The answered query's timer stopped; the other two still count.
    EXPECT_EQ(timers->scheduledTimers().size(), 2u);

    // A newer page moves only the newest marker.
    client->deliverPage("q2", {sentText("n1", "42", inboxDate(30))}, ArchiveMessageResultIDs("s21", "s21"),
                        ArchiveQueryFetchingDirectionNewer);
    EXPECT_EQ(second->archiveMessageResultIDs()->oldestArchiveResultID(), "s10");
    EXPECT_EQ(second->archiveMessageResultIDs()->newestArchiveResultID(), "s21");
    // The newest marker moves from s20 to s21, and since both marks were clear, a newer query goes
    // out from s21.
    EXPECT_EQ(client->calls.last(), "newer 42 s21");
}

TEST_F(InboxTest, AnEmptyPageReachesTheConversationOfItsQueryWhileTheMarksAreStillSet) {
    const auto conversation = conversationWith("41");
    conversation->setArchiveMessageResultIDs(ArchiveMessageResultIDs("r10", "r20"));
    conversation->retrieveOlderMessages();
    bool markSetWhenTold = false;
    // While the exhausted callback runs, the older mark is still set. So the request made from
    // inside it is refused, and the recorded calls stay at the one older query.
    conversationDelegate->onExhausted = [&] {
        markSetWhenTold = inbox->isRetrievingOlderMessages();
        inbox->retrieveOlderMessagesForConversation(conversation, "r10");
    };

    // An exhausted page with no messages and empty result ids.
    client->deliverPage("q1", {}, ArchiveMessageResultIDs(), ArchiveQueryFetchingDirectionOlder, true);
    EXPECT_EQ(conversationDelegate->events, QStringList{"exhausted"});
    EXPECT_TRUE(markSetWhenTold);
    EXPECT_EQ(client->calls, QStringList{"older 41 r10"});
    EXPECT_TRUE(conversation->hasLoadedAllMessages());
    // No marker moved, and the marks are clear now.
    EXPECT_EQ(conversation->archiveMessageResultIDs()->oldestArchiveResultID(), "r10");
    EXPECT_FALSE(inbox->isRetrievingOlderMessages());
    // The answered query's timer is gone and no new query started, so nothing is scheduled.
    EXPECT_TRUE(timers->scheduledTimers().empty());

    // An empty page of a query nobody recorded tells no conversation.
    conversationDelegate->events.clear();
    // With no conversation tied to this id, the empty page produces no event.
    client->deliverPage("unknown", {}, ArchiveMessageResultIDs());
    EXPECT_TRUE(conversationDelegate->events.isEmpty());
}

// A page of only another peer's messages goes to that peer's conversation, and still ends the asking
// one's request: its screen would otherwise wait for a page forever.
TEST_F(InboxTest, APageOfAnotherPeersMessagesStillEndsTheAskingConversationsRequest) {
    const auto asking = conversationWith("41");
    asking->setArchiveMessageResultIDs(ArchiveMessageResultIDs("r10", "r20"));
    asking->retrieveOlderMessages();
    // Its one message belongs to 42, but it answers 41's query q1.
    client->deliverPage("q1", {receivedText("stray", "42", inboxDate(5))},
                        ArchiveMessageResultIDs("r9", "r9"));
    EXPECT_EQ(rowsOf("42"), QStringList{"stray"});
    EXPECT_TRUE(rowsOf("41").isEmpty());
    // 41 gets only "stopped", with no archived insert, so its screen stops waiting.
    EXPECT_EQ(conversationDelegate->events, QStringList{"stopped"});
}

// An archive that lost the conversation holds only the member's own markers: the message the inbox
// lists shows once the history ends, and the displayed marker the screen then sends for it clears
// the row's unread count. A history that brought the listed message adds nothing.
TEST_F(InboxTest, AHistoryThatEndsWithoutTheListedMessageShowsItAndItsMarkerClearsTheUnreadCount) {
    // The presenter lists 41 with 3 unread and 42 with 1. The most recent message ids take the
    // form m-peer, as the rows below show.
    presenter->updateWithFetchedConversationSummaries(
        {test::summaryAt("41", inboxDate(5), 3), test::summaryAt("42", inboxDate(6), 1)});
    const auto conversation = conversationWith("41");
    conversation->setArchiveMessageResultIDs(ArchiveMessageResultIDs());
    conversation->retrieveOlderMessages();
    const auto ownMarker = std::make_shared<ChatMessageAcknowledgement>(
        "earlier", "41", inboxMember, ChatMessageAcknowledgementTypeDisplayed);
    // The exhausted page carries only the member's own displayed marker, for a message that is not
    // the listed one.
    client->deliverPage("q1", {ownMarker}, ArchiveMessageResultIDs("r1", "r1"),
                        ArchiveQueryFetchingDirectionOlder, true);
    // With the history ended short of it, the listed message m-41 becomes the conversation's only
    // row.
    EXPECT_EQ(rowsOf("41"), QStringList{"m-41"});
    EXPECT_EQ(conversationDelegate->events, QStringList({"archived 0", "exhausted"}));

    client->calls.clear();
    conversation->displayMostRecentNotDisplayedIncomingMessage();
    // The screen's displayed marker names m-41, the listed message now shown.
    EXPECT_EQ(client->calls, QStringList{"displayed m-41 41"});
    client->deliver(std::make_shared<ChatMessageAcknowledgement>("m-41", "41", inboxMember,
                                                                 ChatMessageAcknowledgementTypeDisplayed));
    // Delivering that marker brings 41's unread count from 3 to 0, while 42 keeps its 1.
    EXPECT_EQ(inboxRows(), QStringList({"42 1 m-42", "41 0 m-41"}));

    const auto other = conversationWith("42");
    other->setArchiveMessageResultIDs(ArchiveMessageResultIDs());
    other->retrieveOlderMessages();
    // This history already contains the listed m-42, so no extra row is added for it.
    client->deliverPage("q2",
                        {receivedText("m-42", "42", inboxDate(6)), receivedText("later", "42", inboxDate(7))},
                        ArchiveMessageResultIDs("r2", "r3"), ArchiveQueryFetchingDirectionOlder, true);
    EXPECT_EQ(rowsOf("42"), QStringList({"m-42", "later"}));
}

TEST_F(InboxTest, ATimedOutQueryIsReportedAndItsLatePageStillMerged) {
    const double timeout = Inbox::archiveQueryTimeout;
    const auto conversation = conversationWith("41");
    conversation->setArchiveMessageResultIDs(ArchiveMessageResultIDs("r10", "r20"));
    conversation->retrieveOlderMessages();
    EXPECT_TRUE(inbox->isRetrievingOlderMessages());

    // Firing the time-out ends the older query, reports the failure once and clears its timer.
    EXPECT_EQ(timers->fireTimersWithInterval(timeout), 1);
    EXPECT_EQ(conversationDelegate->events, QStringList{"failed"});
    EXPECT_FALSE(inbox->isRetrievingOlderMessages());
    EXPECT_TRUE(timers->scheduledTimers().empty());

    // Accepted again; the late page of the first query then clears the new query's mark as well.
    conversation->retrieveNewerMessages();
    EXPECT_EQ(client->calls, QStringList({"older 41 r10", "newer 41 r20"}));
    conversationDelegate->events.clear();
    // The late page of q1 still merges its message. It also clears the newer mark set by q2.
    client->deliverPage("q1", {receivedText("late", "41", inboxDate(5))},
                        ArchiveMessageResultIDs("r9", "r9"));
    EXPECT_EQ(rowsOf("41"), QStringList{"late"});
    EXPECT_EQ(conversationDelegate->events, QStringList{"archived 0"});
    EXPECT_FALSE(inbox->isRetrievingNewerMessages());
    // The page brought a chat message, so the older run goes on from its oldest id.
    EXPECT_EQ(client->calls.last(), "older 41 r9");
    // Both time-outs still count; only the older query's is a failure the member hears of.
    EXPECT_EQ(timers->fireTimersWithInterval(timeout), 2);
    EXPECT_EQ(conversationDelegate->events, QStringList({"archived 0", "failed"}));
    EXPECT_FALSE(inbox->isRetrievingOlderMessages());
    EXPECT_FALSE(inbox->isRetrievingNewerMessages());
}

// The chat client reports a refused or cut-short query at once: the inbox does what the time-out
// would, without the wait, and a report of a query it does not wait for changes nothing.
TEST_F(InboxTest, AQueryThatFailsEndsAtOnceAndOnlyAnOlderOneIsReported) {
    struct Case {
        const char* name;
        quint32 direction;
        QStringList events;
    };
    const Case cases[] = {
        {"older", ArchiveQueryFetchingDirectionOlder, {"failed"}},
        {"newer", ArchiveQueryFetchingDirectionNewer, {}},
    };
    const auto conversation = conversationWith("41");
    conversation->setArchiveMessageResultIDs(ArchiveMessageResultIDs("r10", "r20"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        conversationDelegate->events.clear();
        const bool older = c.direction == ArchiveQueryFetchingDirectionOlder;
        older ? conversation->retrieveOlderMessages() : conversation->retrieveNewerMessages();
        // Every call so far was a query, so the id just issued is q followed by their count.
        const QString queryID = QStringLiteral("q%1").arg(client->calls.size());
        ASSERT_EQ(timers->scheduledTimers().size(), 1u);

        // A failure for an id the inbox is not waiting on leaves the mark and the timer as they
        // were.
        client->fail("unknown");
        EXPECT_TRUE(older ? inbox->isRetrievingOlderMessages() : inbox->isRetrievingNewerMessages());
        EXPECT_EQ(timers->scheduledTimers().size(), 1u);

        // A failure does what the time-out would: it clears the mark and the timer, and reports
        // "failed" only for an older query.
        client->fail(queryID);
        EXPECT_EQ(conversationDelegate->events, c.events);
        EXPECT_FALSE(inbox->isRetrievingOlderMessages());
        EXPECT_FALSE(inbox->isRetrievingNewerMessages());
        EXPECT_TRUE(timers->scheduledTimers().empty());
        // Told once: a second report of the same query is nobody's.
        client->fail(queryID);
        EXPECT_EQ(conversationDelegate->events, c.events);
    }
    // The next page is asked for from the same place.
    conversation->retrieveOlderMessages();
    // The first and third requests both start from r10, because nothing arrived to move the
    // marker.
    EXPECT_EQ(client->calls, QStringList({"older 41 r10", "newer 41 r20", "older 41 r10"}));
}

TEST(InboxCatchUpTest, TheFirstConnectionTellsOfMessagesThatCameWhileOffline) {
    struct Case {
        const char* name;
        std::optional<double> storedMessageSecond;
        ScriptedResponse answer;
        QStringList posted;
    };
    // Offline messages are posted when the listed newest message, at second 5, is newer than the
    // newest stored one, or when nothing is stored and the page lists a row. An empty page posts
    // nothing, and a failed call still lets the unvisited check run on the rows built from the
    // store.
    const Case cases[] = {
        {"an empty store",
         std::nullopt,
         conversationsAnswer({conversationItem("41", inboxDate(5), 1)}),
         {InboxDidReceiveOfflineMessagesNotification, InboxHasUnvisitedMessageInfosNotification}},
        {"an older stored message",
         3.0,
         conversationsAnswer({conversationItem("41", inboxDate(5), 1)}),
         {InboxDidReceiveOfflineMessagesNotification, InboxHasUnvisitedMessageInfosNotification}},
        {"the newest message already stored",
         5.0,
         conversationsAnswer({conversationItem("41", inboxDate(5), 1)}),
         {InboxHasUnvisitedMessageInfosNotification}},
        {"an empty store and an empty page", std::nullopt, conversationsAnswer({}), {}},
        {"a page from the store after a failed call",
         3.0,
         ScriptedResponse::json(500, "{}"),
         {InboxHasUnvisitedMessageInfosNotification}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InboxWorld w;
        if (c.storedMessageSecond) {
            // Stores one received message of 41 and its conversation counter, with 1 unread.
            EXPECT_TRUE(await(w.store->saveDirectedMessages(
                {receivedText("old", "41", inboxDate(*c.storedMessageSecond))})));
            EXPECT_TRUE(await(w.store->updateConversationForProfileID("41", 1, false)));
        }
        w.world.route(conversationsRequest, c.answer);
        w.client->connect();
        // Connecting starts the catch-up, which must send exactly one conversations request.
        ASSERT_TRUE(runUntil([&] { return w.world.requestsTo(conversationsRequest).size() == 1; }));
        w.world.settleAll();
        w.settleStoreReads();
        // The unvisited check comes last, whatever the page.
        if (c.posted.contains(InboxHasUnvisitedMessageInfosNotification)) {
            ASSERT_TRUE(
                runUntil([&] { return w.posted.contains(InboxHasUnvisitedMessageInfosNotification); }));
        }
        EXPECT_EQ(w.posted, c.posted);
        // Only one request went out for the one connection, however the case ended.
        EXPECT_EQ(w.world.requestsTo(conversationsRequest).size(), 1);
    }
}

TEST_F(InboxTest, AConnectionWithRowsRefreshesThemAndThenChecksForUnvisitedOnes) {
    presenter->updateWithFetchedConversationSummaries({test::summaryAt("41", inboxDate(1))});
    world.route(conversationsRequest, conversationsAnswer({conversationItem("42", inboxDate(9), 2)}));
    client->connect();
    ASSERT_TRUE(runUntil([&] { return !posted.isEmpty(); }));
    EXPECT_EQ(posted, QStringList{InboxHasUnvisitedMessageInfosNotification});
    // The answer adds 42 with 2 unread ahead of the existing 41, which keeps its row.
    EXPECT_EQ(inboxRows(), QStringList({"42 2 m-42", "41 0 m-41"}));
}

TEST(InboxCatchUpTest, UnvisitedMessagesAreThoseOfTheFirstUnreadRowNewerThanTheLastSeenOne) {
    struct Case {
        const char* name;
        std::optional<LastSeenMessageInfo> lastSeen;
        std::vector<std::shared_ptr<ConversationSummary>> rows;
        bool posted;
    };
    const auto row = [](const char* peer, double second, quint32 unread) {
        return test::summaryAt(peer, inboxDate(second), unread);
    };
    // Only the first unread row counts. A post is expected when nothing has been seen yet, when
    // the last-seen info has no date, or when that date is older than the row's message. No post
    // is expected when the last seen is that very message, or when the only newer row is read, as
    // with 41 at second 6 ahead of 42 at second 3.
    const Case cases[] = {
        {"no rows", std::nullopt, {}, false},
        {"nothing unread", std::nullopt, {row("41", 5, 0), row("42", 4, 0)}, false},
        {"nothing seen yet", std::nullopt, {row("41", 5, 1)}, true},
        {"a last-seen marker without a date",
         LastSeenMessageInfo(std::nullopt, "x"),
         {row("41", 5, 1)},
         true},
        {"an unread row newer than the last seen",
         LastSeenMessageInfo(inboxDate(4), "x"),
         {row("41", 5, 1)},
         true},
        {"the last seen is that message",
         LastSeenMessageInfo(inboxDate(5), "m-41"),
         {row("41", 5, 1)},
         false},
        {"only a read row is newer",
         LastSeenMessageInfo(inboxDate(4), "x"),
         {row("41", 6, 0), row("42", 3, 2)},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InboxWorld w;
        if (c.lastSeen) w.lastSeen->saveLastSeenMessageInfo(*c.lastSeen);
        w.presenter->updateWithFetchedConversationSummaries(c.rows);
        // The check is called directly, with no connection, and the store reads it starts settle
        // before posted is read.
        w.inbox->checkForNewUnvisitedMessageInfos();
        w.settleStoreReads();
        EXPECT_EQ(w.posted,
                  c.posted ? QStringList{InboxHasUnvisitedMessageInfosNotification} : QStringList());
    }
}

TEST_F(InboxTest, PooledMessagesGetReceivedMarkersOnceConnectedUnlessTheStoreHasOne) {
    // The store already holds a received marker for m-43.
    EXPECT_TRUE(await(store->saveDirectedMessages({std::make_shared<ChatMessageAcknowledgement>(
        "m-43", "43", inboxMember, ChatMessageAcknowledgementTypeReceived)})));
    // Three rows are listed: 41's incoming, 42's the member's own, and 43's already acknowledged.
    // Before the connection they are only pooled, and nothing is sent.
    presenter->updateWithFetchedConversationSummaries(
        {test::summaryAt("41", inboxDate(3)),
         std::make_shared<ConversationSummary>("42", 0, false, sentText("mine", "42", inboxDate(2))),
         test::summaryAt("43", inboxDate(1))});
    EXPECT_TRUE(client->calls.isEmpty());
    EXPECT_EQ(inbox->numberOfPooledMessages(), 3u);

    world.route(conversationsRequest, conversationsAnswer({}));
    client->connect();
    // The pool is handled at once and emptied without waiting for the store.
    EXPECT_EQ(inbox->numberOfPooledMessages(), 0u);
    settleStoreReads();
    // Only m-41 gets a marker: 42's message is the member's own, and 43 already has one in the
    // store.
    EXPECT_EQ(client->calls, QStringList{"received m-41 41"});

    // Connected, a pooled message is handled as it comes; a second connection sends nothing again.
    client->calls.clear();
    inbox->addMessageToAcknowledgementPool(receivedText("m-44", "44", inboxDate(4)));
    // Once connected, a pooled message is handled at once rather than held.
    EXPECT_EQ(inbox->numberOfPooledMessages(), 0u);
    client->connect();
    settleStoreReads();
    // The second connection sends only m-44's marker, with no repeat of m-41's.
    EXPECT_EQ(client->calls, QStringList{"received m-44 44"});
}

}  // namespace
}  // namespace tovrin
