/*
 * Tests the client's chat client (ChatCenter) against the sandbox's real chat server. Most tests
 * call signInPair, which signs in a peer on a chat connection of its own and then the demo member,
 * and then read the one-line reports that a Reports delegate collects. Live messages,
 * acknowledgements and deletions become lines through describeDirectedMessage. Archive answers are
 * filed as pages under the query id that page() waits for. Reports are attached only after the
 * member's session has settled, so each list starts with what the test itself caused. TearDown
 * disconnects the center before the sandbox goes.
 */
#include <gtest/gtest.h>

#include "Authentication/SessionService.h"
#include "Blocked/BlockedUserManager.h"
#include "Chat/ChatCenter.h"
#include "Chat/ChatMessage.h"
#include "Chat/ChatMessageAcknowledgement.h"
#include "Chat/ChatMessageDeletion.h"
#include "Chat/ChatMessageSourceDelegate.h"
#include "Chat/DirectedMessageDescription.h"
#include "Chat/TextMessage.h"
#include "Chat/XMPPMessageBuilder.h"
#include "Persistence/TovrinPersistence.h"
#include "fixtures/xmpp/XMPPTestDoubles.h"
#include "platform/xmpp/XEP-0333/XMPPMessage+ChatMarkers.h"
#include "platform/xmpp/XMPPStream.h"
#include "sandbox/SandboxTestSupport.h"
#include "sandbox/chat/ChatServer.h"
#include "sandbox/chat/ChatTestSupport.h"
#include "sandbox/service/ServiceContext.h"

namespace tovrin {
namespace {

using test::runUntil;
using test::sandboxPatience;

using test::describeDirectedMessage;

// What the chat client reports, one line each: "message ID status", "ack ID partner recipient type",
// "deletion partner IDS"; and its archive pages by query id.
class Reports : public ChatMessageSourceDelegate {
public:
    // One archive answer. `exhausted` copies hasExhaustedHistory, and the paging test feeds
    // `resultIDs` back in to ask for the next page older or newer.
    struct Page {
        QStringList lines;
        bool exhausted = false;
        ArchiveMessageResultIDs resultIDs;
    };

    // `lines` and `received` grow together, so received[i] is the message behind lines[i]. The
    // megabyte test relies on this when it casts received[2].
    void messageSourceDidReceiveDirectedMessage(ChatMessageSource&,
                                                const std::shared_ptr<DirectedMessage>& message) override {
        lines.append(describeDirectedMessage(message));
        received.push_back(message);
    }
    void messageSourceDidReceiveArchivedDirectedMessages(
        ChatMessageSource&, const std::vector<std::shared_ptr<DirectedMessage>>& messages,
        const QString& queryID, bool hasExhaustedHistory, const ArchiveMessageResultIDs& resultIDs,
        quint32) override {
        // Archive pages never reach `lines`. A second answer under the same query id replaces the
        // first, since QHash::insert overwrites.
        Page page{{}, hasExhaustedHistory, resultIDs};
        for (const auto& message : messages) page.lines.append(describeDirectedMessage(message));
        pages.insert(queryID, page);
    }
    // Persisted messages are not recorded; the tests check only what comes live or from the
    // archive.
    void messageSourceDidReceivePersistedChatMessages(ChatMessageSource&,
                                                      const std::vector<std::shared_ptr<ChatMessage>>&,
                                                      const std::shared_ptr<Conversation>&) override {}
    // True once at least `count` lines are in. More may follow, so tests that need an exact list
    // compare the whole of `lines` afterwards.
    bool waitForLines(qsizetype count) const {
        return runUntil([&] { return lines.size() >= count; }, sandboxPatience);
    }
    QStringList lines;
    // The messages themselves, in the order reported.
    std::vector<std::shared_ptr<DirectedMessage>> received;
    QHash<QString, Page> pages;
};

// Hears every message the stream hands on, after the chat client (it was added later).
class StreamArrivals : public xmpp::XMPPStreamDelegate {
public:
    // Forwards each message to onMessage; the one test that adds this delegate assigns onMessage
    // right after adding it.
    void xmppStreamDidReceiveMessage(xmpp::XMPPStream&, const xmpp::XMPPMessage& message) override {
        onMessage(message);
    }
    std::function<void(const xmpp::XMPPMessage&)> onMessage;
};

// The client's own chat client against the sandbox's chat server, trusting the sandbox's authority
// through the client's configuration (the world's), as the sandbox's client is configured.
class ChatCenterSandboxTest : public test::SandboxTest {
protected:
    void launch() override {
        world->launch();
        // The center is taken from the injector only after the world has launched, so it is the
        // instance the launched client uses.
        center = world->injector.get<ChatCenter>();
    }

    // The chat client outlives the member's objects only once told to forget the member.
    void TearDown() override {
        if (center) center->disconnect();
        // Our reference is dropped before the base TearDown tears down the world and sandbox.
        center.reset();
        test::SandboxTest::TearDown();
    }

    bool waitUntilSignedIn() {
        // Polls until authenticated or sandboxPatience runs out, and returns false on timeout.
        return runUntil([&] { return center->hasConnectedAndAuthenticatedSuccessfully(); }, sandboxPatience);
    }

    // The chat server ends the member's sessions, as its administrator would.
    void kick(const QString& profileID) {
        // Waits both for the server to close the sessions and for the client to notice the loss.
        // Without the second wait, a later waitUntilSignedIn could still see the old session and
        // pass without any reconnection.
        const Promise<void> kicked = sandbox->context()->chat->closeSessions(profileID);
        ASSERT_TRUE(test::waitFor(kicked, sandboxPatience));
        ASSERT_TRUE(
            runUntil([&] { return !center->hasConnectedAndAuthenticatedSuccessfully(); }, sandboxPatience));
    }

    // A peer on a chat connection of its own, signed in and present.
    std::unique_ptr<test::ChatConnection> signInPeer() {
        // The peer gets a real session through the session service by email and password; its
        // profile id goes to peerID_, which the later helpers and tests address.
        const Promise<SessionInfo> peerSession =
            world->injector.get<SessionService>()->sessionEndpointPromiseForEmail(
                QStringLiteral("member100010@tovrin.test"), sandbox::WorldSeed::memberPassword);
        // Returns nullptr on timeout or a rejected session, so callers can ASSERT on the pointer.
        if (!test::waitFor(peerSession, sandboxPatience) || !peerSession.isFulfilled()) return nullptr;
        peerID_ = peerSession.value()->profileID();
        auto peer = std::make_unique<test::ChatConnection>(*sandbox, peerID_);
        // The chat connection signs in with the xmppToken from the peer's session credentials.
        if (!peer->signIn(peerSession.value()->credentials().xmppToken())) return nullptr;
        return peer;
    }

    // An archive page exchanged with the peer, as the chat client delivers it.
    std::optional<Reports::Page> page(Reports& reports, bool older, const std::optional<QString>& resultID) {
        // The query id is returned at once and the page arrives later through the delegate. With
        // no result ID, an older query starts at the newest end of the history, as the tests use
        // it.
        const QString queryID =
            older ? center->retrieveArchivedMessagesExchangedWithProfileIDOlderThanMessageWithResultID(
                        peerID_, resultID)
                  : center->retrieveArchivedMessagesExchangedWithProfileIDNewerThanMessageWithResultID(
                        peerID_, resultID);
        // nullopt when no page under this query id arrived within sandboxPatience.
        if (!runUntil([&] { return reports.pages.contains(queryID); }, sandboxPatience)) return std::nullopt;
        return reports.pages.value(queryID);
    }

    // What the member's session does at a chat connection runs to its end: the inbox's first page of
    // conversations and the received markers for their newest messages. A page answered after the
    // peer's first message would acknowledge that message a second time (the tests send their own
    // markers past the session's store), and ahead of its delivery to the member.
    void settleMemberSession() {
        world->settleAll();
        if (const auto session = world->session(); session && session->tovrinPersistence()) {
            // A no-op job on the persistence's SQL queue; awaiting its answer lets work queued
            // before it have its turn, and the second settleAll then runs whatever that work
            // posted back.
            const Promise<bool> stored =
                session->tovrinPersistence()->executeOnSqlQueue<bool>([] { return true; });
            EXPECT_TRUE(test::waitFor(stored, sandboxPatience));
        }
        world->settleAll();
    }

    // The peer signed in, then the demo member with the client's reports recorded.
    struct Pair {
        std::unique_ptr<test::ChatConnection> peer;
        test::SignedInMember member;
        std::shared_ptr<Reports> reports;
    };
    std::optional<Pair> signInPair() {
        // Order matters: peer first, so it is online for the member's first messages; member
        // second; reports last, after the session has settled.
        Pair pair;
        pair.peer = signInPeer();
        // Any failed step yields nullopt, and the tests ASSERT on it.
        if (!pair.peer) return std::nullopt;
        pair.member = signInAsDemoMember();
        if (!waitUntilSignedIn()) return std::nullopt;
        settleMemberSession();
        pair.reports = std::make_shared<Reports>();
        center->setMessageSourceDelegate(pair.reports);
        return pair;
    }

    std::shared_ptr<ChatCenter> center;
    // Set by signInPeer; empty until a peer has signed in.
    QString peerID_;
};

TEST_F(ChatCenterSandboxTest, AKickAloneIsFollowedByReconnectionWithTheSameToken) {
    // Besides the token, the test checks that the stream went to the sandbox's chat host over a
    // secure connection.
    const test::SignedInMember demo = signInAsDemoMember();
    ASSERT_TRUE(waitUntilSignedIn());
    EXPECT_EQ(center->currentAuthToken(), demo.xmppToken);
    EXPECT_EQ(center->xmppStream()->hostName(), sandbox->chatHost());
    EXPECT_TRUE(center->xmppStream()->isSecure());
    kick(demo.profileID);
    EXPECT_TRUE(waitUntilSignedIn());
    EXPECT_EQ(center->currentAuthToken(), demo.xmppToken);
}

// The chat server ends the member's session: the client connects again once, and what the peer
// sent meanwhile reaches the member once each; what the member sends then reaches the peer once.
TEST_F(ChatCenterSandboxTest, AChatDisconnectIsFollowedByOneReconnectionAndNoMessageIsLostOrDoubled) {
    auto pair = signInPair();
    ASSERT_TRUE(pair);
    const QString memberID = pair->member.profileID;
    // Recorder added after sign-in, so its counts cover only the disconnect and what follows.
    const auto streamEvents = std::make_shared<test::XMPPStreamRecorder>();
    center->xmppStream()->addDelegate(streamEvents, nullptr);
    // admin returns a pair; `.first` is the HTTP status.
    EXPECT_EQ(admin("POST", "/admin/members/" + memberID + "/chat-disconnect").first, 200);
    QStringList sentMeanwhile;
    // The three texts are sent while the member is cut off; their ids are kept to look for them
    // live and in the archive.
    for (const QString text : {"one", "two", "three"})
        sentMeanwhile << pair->peer->send(memberID, "text", text);
    // Both are needed: a "connected" event alone may come before authentication completes.
    ASSERT_TRUE(runUntil(
        [&] {
            return streamEvents->count("connected") >= 1 &&
                   center->hasConnectedAndAuthenticatedSuccessfully();
        },
        sandboxPatience));
    // The reply goes out on the new session only, so every copy of it counts against "once".
    const QString reply = center->sendMessageWithText("Back again", peerID_).elementID();
    ASSERT_FALSE(pair->peer->waitForChatMessage(memberID, "text").isNull());
    ASSERT_TRUE(
        runUntil([&] { return pair->reports->lines.contains("message " + reply + " 0"); }, sandboxPatience));

    // Each comes live, or from the archive an open chat reads at every connection: a message the
    // server stores for the member just as the new session comes can wait in its store for the next
    // sign-in (its store and the session's start race). Never twice live.
    const std::optional<Reports::Page> newest = page(*pair->reports, true, std::nullopt);
    ASSERT_TRUE(newest);
    for (const QString& id : sentMeanwhile) {
        // Exactly once in the archive with status 2, the status the peer's messages report, while
        // at most once live: a message may come both ways, but never twice live.
        EXPECT_EQ(newest->lines.count("message " + id + " 2"), 1) << id.toStdString();
        EXPECT_LE(pair->reports->lines.count("message " + id + " 2"), 1) << id.toStdString();
    }
    qsizetype repliesReceived = 0;
    // Counts the peer's received stanzas by element id, so a resent copy of the reply would show
    // as 2.
    for (const xmpp::XMLElement& message : pair->peer->events->all("receivedMessage"))
        repliesReceived += xmpp::XMPPMessage(message).elementID() == reply;
    EXPECT_EQ(repliesReceived, 1);
    EXPECT_EQ(pair->reports->lines.count("message " + reply + " 0"), 1);
    // One stream opened after the kick, and one attempt counted for it.
    EXPECT_EQ(streamEvents->count("connected"), 1);
    EXPECT_EQ(streamEvents->count("disconnected"), 1);
    // The throttler counts one attempt for the one reconnection, the same number as the
    // "connected" events.
    EXPECT_EQ(center->chatConnectionThrottler()->connectionAttempts(), 1u);
}

TEST_F(ChatCenterSandboxTest, AStaleTokenAfterAKickRenewsTheSessionAndSignsInAgain) {
    const test::SignedInMember demo = signInAsDemoMember();
    ASSERT_TRUE(waitUntilSignedIn());
    // The member signs in elsewhere: the token the client holds goes stale.
    const Promise<SessionInfo> elsewhere =
        world->injector.get<SessionService>()->sessionEndpointPromiseForEmail(
            sandbox::WorldSeed::demoEmail, sandbox::WorldSeed::memberPassword);
    ASSERT_TRUE(test::waitFor(elsewhere, sandboxPatience));
    ASSERT_TRUE(elsewhere.isFulfilled());
    kick(demo.profileID);
    // Waits for a sign-in whose token differs from the old one; token equality alone would already
    // hold for a stale reconnect.
    ASSERT_TRUE(runUntil(
        [&] {
            return center->hasConnectedAndAuthenticatedSuccessfully() &&
                   center->currentAuthToken() != demo.xmppToken;
        },
        sandboxPatience));
    // The renewed token is also not the one issued elsewhere, so the client obtained a session of
    // its own.
    EXPECT_NE(center->currentAuthToken(), elsewhere.value()->credentials().xmppToken());
    EXPECT_FALSE(center->isUserBannedFromSessionService());
}

TEST_F(ChatCenterSandboxTest, ABanEndsTheAttempts) {
    const test::SignedInMember demo = signInAsDemoMember();
    ASSERT_TRUE(waitUntilSignedIn());
    // The admin ban is observed through the client's flag, then a stream that stays down.
    EXPECT_EQ(admin("POST", "/admin/members/" + demo.profileID + "/ban").first, 200);
    ASSERT_TRUE(runUntil([&] { return center->isUserBannedFromSessionService(); }, sandboxPatience));
    EXPECT_TRUE(runUntil([&] { return center->xmppStream()->isDisconnected(); }, sandboxPatience));
    // No reconnection is scheduled after a ban.
    EXPECT_FALSE(center->shouldReconnectAfterDisconnection());
    EXPECT_FALSE(center->hasConnectedAndAuthenticatedSuccessfully());
}

TEST_F(ChatCenterSandboxTest, ATextReachesThePeerAndTheServerAcknowledgesIt) {
    // Unlike signInPair, the member's session is not settled here, and the delegate is attached
    // right after sign-in.
    const std::unique_ptr<test::ChatConnection> peer = signInPeer();
    ASSERT_TRUE(peer);
    const QString peerID = peerID_;

    const test::SignedInMember demo = signInAsDemoMember();
    ASSERT_TRUE(waitUntilSignedIn());
    const auto reports = std::make_shared<Reports>();
    center->setMessageSourceDelegate(reports);
    const QString id = center->sendMessageWithText("Hello there", peerID).elementID();
    const xmpp::XMLElement received = peer->waitForChatMessage(demo.profileID, "text");
    ASSERT_FALSE(received.isNull());
    EXPECT_EQ(xmpp::XMPPMessage(received).elementID(), id);
    EXPECT_EQ(test::chatBodyOf(received).value("body").toString(), "Hello there");
    ASSERT_TRUE(runUntil([&] { return reports->lines.size() >= 2; }, sandboxPatience));
    // Two lines in order: the message with status 0, then the server's acknowledgement, partner
    // and recipient both the peer, type 0.
    EXPECT_EQ(reports->lines,
              (QStringList{"message " + id + " 0", "ack " + id + " " + peerID + " " + peerID + " 0"}));
}

TEST_F(ChatCenterSandboxTest, ReceivedAndDisplayedMarkersRoundTrip) {
    auto pair = signInPair();
    ASSERT_TRUE(pair);
    const std::unique_ptr<test::ChatConnection>& peer = pair->peer;
    const QString peerID = peerID_;
    const test::SignedInMember& demo = pair->member;
    const std::shared_ptr<Reports>& reports = pair->reports;

    const QString incoming = peer->send(demo.profileID, "text", "Hi");
    ASSERT_TRUE(runUntil([&] { return reports->lines.size() >= 1; }, sandboxPatience));
    // The member's received marker for the peer's text; the peer waits for a stanza whose chat
    // marker names that id.
    center->acknowledgeMessageWithID(incoming, peerID);
    const xmpp::XMLElement marker = peer->waitForMessage(
        [&](const xmpp::XMPPMessage& message) { return xmpp::chatMarkerID(message) == incoming; });
    ASSERT_FALSE(marker.isNull());
    // The marker sent is a "received" one, which the report below shows as type 1 with the member
    // as recipient.
    EXPECT_FALSE(xmpp::XMPPMessage(marker).elementForName("received").isNull());

    const QString outgoing = center->sendMessageWithText("Hello", peerID).elementID();
    ASSERT_FALSE(peer->waitForChatMessage(demo.profileID, "text").isNull());
    // The server's acknowledgement first, so that the reports come in one order.
    ASSERT_TRUE(runUntil([&] { return reports->lines.size() >= 4; }, sandboxPatience));
    // The peer's displayed marker comes back as type 2, the fifth line.
    peer->markDisplayed(demo.profileID, outgoing);
    ASSERT_TRUE(runUntil([&] { return reports->lines.size() >= 5; }, sandboxPatience));
    EXPECT_EQ(reports->lines, (QStringList{"message " + incoming + " 2",
                                           "ack " + incoming + " " + peerID + " " + demo.profileID + " 1",
                                           "message " + outgoing + " 0",
                                           "ack " + outgoing + " " + peerID + " " + peerID + " 0",
                                           "ack " + outgoing + " " + peerID + " " + peerID + " 2"}));
}

// A text of a megabyte (the chat server passes on what no client may send it) is read off the main
// thread: when the stream hands it on, the chat client has not reported it. What came after it, a
// short text and the peer's markers, follows it in order, the text whole, and the server, which
// counts what the client handled, keeps the member signed in.
TEST_F(ChatCenterSandboxTest, AMegabyteTextAndWhatFollowsItReachTheMemberWholeAndInOrder) {
    auto pair = signInPair();
    ASSERT_TRUE(pair);
    const QString peerID = peerID_;
    const QString demoID = pair->member.profileID;
    const std::shared_ptr<Reports>& reports = pair->reports;
    // The outgoing text and its server acknowledgement make the two lines present before the large
    // text is heard.
    const QString outgoing = center->sendMessageWithText("Ready for a long read?", peerID).elementID();
    ASSERT_FALSE(pair->peer->waitForChatMessage(demoID, "text").isNull());
    ASSERT_TRUE(reports->waitForLines(2));
    const auto arrivals = std::make_shared<StreamArrivals>();
    center->xmppStream()->addDelegate(arrivals, nullptr);
    std::optional<qsizetype> linesWhenHeard;
    // Records how many lines were reported when the stream handed on "megabyte". The expected 2
    // means the chat client had not yet reported it.
    arrivals->onMessage = [&](const xmpp::XMPPMessage& message) {
        if (message.elementID() == "megabyte") linesWhenHeard = reports->lines.size();
    };

    QString text;
    // Words "word0" to "word976" repeat, each with a trailing space, until the text reaches
    // 1,000,000 characters; it stops at the first word that crosses that size.
    for (int word = 0; text.size() < 1'000'000; ++word) text += QStringLiteral("word%1 ").arg(word % 977);
    // Sent by the server as the peer, bypassing the peer's own connection and any client-side
    // limit on size.
    const Promise<void> sent = sandbox->context()->chat->sendAs(
        peerID, XMPPMessageBuilder::xmppMessageWithText("megabyte", text, peerID, demoID,
                                                        sandbox->chatDomain(), Date::now()));
    ASSERT_TRUE(test::waitFor(sent, sandboxPatience));
    ASSERT_TRUE(sent.isFulfilled());
    const QString shortText = pair->peer->send(demoID, "text", "And another thing");
    // Received then displayed markers for the earlier outgoing text, reported as ack types 1 and 2
    // after the short text.
    pair->peer->markReceived(demoID, outgoing);
    pair->peer->markDisplayed(demoID, outgoing);
    ASSERT_TRUE(reports->waitForLines(6));

    EXPECT_EQ(linesWhenHeard, 2);
    const QString fromPeer = " " + peerID + " " + peerID;
    EXPECT_EQ(reports->lines,
              (QStringList{"message " + outgoing + " 0", "ack " + outgoing + fromPeer + " 0",
                           "message megabyte 2", "message " + shortText + " 2",
                           "ack " + outgoing + fromPeer + " 1", "ack " + outgoing + fromPeer + " 2"}));
    // Index 2 matches the third line, "message megabyte 2"; the cast fails if the message was not
    // parsed as text.
    const auto megabyte = std::dynamic_pointer_cast<TextMessage>(reports->received[2]);
    ASSERT_TRUE(megabyte);
    EXPECT_EQ(megabyte->text(), text);
    // Still signed in after the large text and what followed it.
    EXPECT_TRUE(center->hasConnectedAndAuthenticatedSuccessfully());
}

TEST_F(ChatCenterSandboxTest, PhotosAndLocationsReachThePeerWithEveryField) {
    auto pair = signInPair();
    ASSERT_TRUE(pair);
    // Both are sent before either is awaited, so their reports may interleave.
    const QString photo = center->sendMessageWithImageMediaHash("photo-1", "hash-1", peerID_).elementID();
    const QString location = center->sendMessageWithLocation(Coordinate{52.52, 13.405}, peerID_).elementID();
    const xmpp::XMLElement receivedPhoto = pair->peer->waitForChatMessage(pair->member.profileID, "image");
    const xmpp::XMLElement receivedLocation = pair->peer->waitForChatMessage(pair->member.profileID, "map");
    ASSERT_FALSE(receivedPhoto.isNull());
    ASSERT_FALSE(receivedLocation.isNull());
    // The same envelope checks for both kinds: ids, source and target, a display name, a positive
    // timestamp and a markable element.
    for (const auto& [received, id] :
         {std::pair{receivedPhoto, photo}, std::pair{receivedLocation, location}}) {
        const QJsonObject body = test::chatBodyOf(received);
        EXPECT_EQ(xmpp::XMPPMessage(received).elementID(), id);
        EXPECT_EQ(body.value("messageId").toString(), id);
        EXPECT_EQ(body.value("sourceProfileId").toString(), pair->member.profileID);
        EXPECT_EQ(body.value("targetProfileId").toString(), peerID_);
        EXPECT_EQ(body.value("sourceDisplayName").toString(), "TEMPORARY_VALUE");
        EXPECT_GT(body.value("timestamp").toDouble(), 0);
        EXPECT_FALSE(xmpp::XMPPMessage(received).elementForName("markable").isNull());
    }
    // The payload is a JSON document held as a string in the body's "body" field, so it is parsed
    // a second time.
    const QJsonObject photoPayload =
        QJsonDocument::fromJson(test::chatBodyOf(receivedPhoto).value("body").toString().toUtf8()).object();
    EXPECT_EQ(photoPayload.value("imageHash").toString(), "hash-1");
    const QJsonObject locationPayload =
        QJsonDocument::fromJson(test::chatBodyOf(receivedLocation).value("body").toString().toUtf8())
            .object();
    EXPECT_DOUBLE_EQ(locationPayload.value("lat").toDouble(), 52.52);
    EXPECT_DOUBLE_EQ(locationPayload.value("lon").toDouble(), 13.405);
    ASSERT_TRUE(pair->reports->waitForLines(4));
    // Each is reported sent, then acknowledged by the server; the two may interleave.
    const QString peer = " " + peerID_ + " " + peerID_ + " 0";
    // Sorted copies compare the set of lines regardless of interleaving; the ordering check below
    // covers only the photo.
    QStringList reported = pair->reports->lines;
    reported.sort();
    QStringList expected{"message " + photo + " 0", "ack " + photo + peer, "message " + location + " 0",
                         "ack " + location + peer};
    expected.sort();
    EXPECT_EQ(reported, expected);
    EXPECT_LT(pair->reports->lines.indexOf("message " + photo + " 0"),
              pair->reports->lines.indexOf("ack " + photo + peer));
}

TEST_F(ChatCenterSandboxTest, TheMembersDeletionIsReportedWhenSentAndWhenDeliveredAndAPeersIgnored) {
    auto pair = signInPair();
    ASSERT_TRUE(pair);
    // The peer's deletion marker, addressed to the member, speaks for nobody.
    xmpp::XMPPMessage forged;
    forged.setTo(*xmpp::XMPPJID::jidWithUser(pair->member.profileID, sandbox->chatDomain()));
    xmpp::XMLElement deletion(QStringLiteral("delete"), QStringLiteral("urn:tovrin:delete-marker:0"));
    deletion.addAttributeWithName("jid", xmpp::XMPPJID::jidWithUser(peerID_, sandbox->chatDomain())->full());
    deletion.addChild(xmpp::XMLElement::elementWithName("id", "forged"));
    forged.addChild(deletion);
    pair->peer->stream->sendElement(forged);
    // A text after it shows it has been delivered.
    const QString text = pair->peer->send(pair->member.profileID, "text", "after the marker");
    ASSERT_TRUE(pair->reports->waitForLines(1));

    // A message built locally with id "gone-1"; deleteMessages does not need it to exist on the
    // server.
    const auto sent = std::make_shared<TextMessage>("gone-1", pair->member.profileID, peerID_,
                                                    QStringLiteral("gone"), Date(1), 0);
    center->deleteMessages({sent}, peerID_);
    ASSERT_TRUE(pair->reports->waitForLines(3));
    // Two identical deletion lines, one when the deletion is sent and one when the server delivers
    // it back.
    EXPECT_EQ(pair->reports->lines, (QStringList{"message " + text + " 2", "deletion " + peerID_ + " gone-1",
                                                 "deletion " + peerID_ + " gone-1"}));
}

TEST_F(ChatCenterSandboxTest, ABounceFromAnAddressWithoutAccountFailsOnlyThatStanza) {
    auto pair = signInPair();
    ASSERT_TRUE(pair);
    // "999999999" has no account, so the server bounces this one stanza.
    const QString lost = center->sendMessageWithText("Anyone there?", "999999999").elementID();
    const QString delivered = center->sendMessageWithText("Hello", peerID_).elementID();
    ASSERT_FALSE(pair->peer->waitForChatMessage(pair->member.profileID, "text").isNull());
    ASSERT_TRUE(runUntil(
        [&] {
            // Waits for both the bounce's status 1 and the other text's acknowledgement, showing
            // the bounce did not stop the stream.
            return pair->reports->lines.contains("message " + lost + " 1") &&
                   pair->reports->lines.contains("ack " + delivered + " " + peerID_ + " " + peerID_ + " 0");
        },
        sandboxPatience));
    EXPECT_TRUE(pair->reports->lines.contains("message " + lost + " 0"));
    EXPECT_TRUE(pair->reports->lines.contains("message " + delivered + " 0"));
    EXPECT_FALSE(pair->reports->lines.contains("message " + delivered + " 1"));
    // The bounce fails the lost message exactly once.
    EXPECT_EQ(pair->reports->lines.count("message " + lost + " 1"), 1);
}

TEST_F(ChatCenterSandboxTest, APeerTheMemberBlockedIsDroppedButItsBlockIsDelivered) {
    auto pair = signInPair();
    ASSERT_TRUE(pair);
    // Blocked through the client's manager, and the test waits for the block to complete before
    // the peer sends anything.
    const Promise<void> blocked = world->injector.get<BlockedUserManager>()->blockUserWithProfileID(peerID_);
    ASSERT_TRUE(test::waitFor(blocked, sandboxPatience));
    ASSERT_TRUE(blocked.isFulfilled());
    pair->peer->send(pair->member.profileID, "text", "Still there?");
    const QString block = pair->peer->send(pair->member.profileID, "block", "");
    ASSERT_TRUE(
        runUntil([&] { return pair->reports->lines.contains("message " + block + " 2"); }, sandboxPatience));
    // The text from the blocked peer is dropped; only the block message is reported.
    EXPECT_EQ(pair->reports->lines, QStringList{"message " + block + " 2"});
}

TEST_F(ChatCenterSandboxTest, AHundredAndTwentyArchivedMessagesPageBackFiftyFiftyTwentyAndForward) {
    auto pair = signInPair();
    ASSERT_TRUE(pair);
    QStringList sent;
    for (int number = 1; number <= 120; ++number)
        sent
            << "message " +
                   center->sendMessageWithText(QStringLiteral("number %1").arg(number), peerID_).elementID() +
                   " 0";
    // Waiting for all 120 server acknowledgements ensures the archive holds every message before
    // paging.
    ASSERT_TRUE(runUntil([&] { return pair->reports->lines.filter("ack ").size() >= 120; }, sandboxPatience));

    QList<Reports::Page> back;
    std::optional<QString> before;
    for (int index = 0; index < 3; ++index) {
        const std::optional<Reports::Page> older = page(*pair->reports, true, before);
        ASSERT_TRUE(older);
        back << *older;
        // Each next older page is asked for from the oldest result ID of the page before.
        before = older->resultIDs.oldestArchiveResultID();
        ASSERT_TRUE(before);
    }
    // Pages are 50, 50 and 20 from the newest: messages 71–120, then 21–70, then 1–20, and only
    // the last is exhausted.
    EXPECT_EQ(back[0].lines, sent.mid(70));
    EXPECT_EQ(back[1].lines, sent.mid(20, 50));
    EXPECT_EQ(back[2].lines, sent.mid(0, 20));
    EXPECT_FALSE(back[0].exhausted);
    EXPECT_FALSE(back[1].exhausted);
    EXPECT_TRUE(back[2].exhausted);

    // Newer than page two's newest gives messages 71–120 again, ending at the same newest result
    // ID as the first page.
    const std::optional<Reports::Page> newer =
        page(*pair->reports, false, back[1].resultIDs.newestArchiveResultID());
    ASSERT_TRUE(newer);
    EXPECT_EQ(newer->lines, sent.mid(70));
    EXPECT_FALSE(newer->exhausted);
    EXPECT_EQ(newer->resultIDs.newestArchiveResultID(), back[0].resultIDs.newestArchiveResultID());
}

TEST_F(ChatCenterSandboxTest, ArchivedMarkersBecomeAcknowledgementsAndTheMembersDeletionsStayOutOfThePage) {
    auto pair = signInPair();
    ASSERT_TRUE(pair);
    const QString incoming = pair->peer->send(pair->member.profileID, "text", "Hi");
    ASSERT_TRUE(pair->reports->waitForLines(1));
    // The member's received marker for the peer's text, which the archive later shows as an ack of
    // type 1.
    center->acknowledgeMessageWithID(incoming, peerID_);
    const QString outgoing = center->sendMessageWithText("Hello", peerID_).elementID();
    ASSERT_FALSE(pair->peer->waitForChatMessage(pair->member.profileID, "text").isNull());
    pair->peer->markDisplayed(pair->member.profileID, outgoing);
    const QString displayed = "ack " + outgoing + " " + peerID_ + " " + peerID_ + " 2";
    ASSERT_TRUE(runUntil([&] { return pair->reports->lines.contains(displayed); }, sandboxPatience));
    const auto deleted = std::make_shared<TextMessage>("gone-1", pair->member.profileID, peerID_,
                                                       QStringLiteral("gone"), Date(1), 0);
    center->deleteMessages({deleted}, peerID_);
    const QString deletion = "deletion " + peerID_ + " gone-1";
    // Both deletion reports, as in the deletion test, before the archive is queried.
    ASSERT_TRUE(runUntil([&] { return pair->reports->lines.count(deletion) == 2; }, sandboxPatience));
    // The server files a deletion marker, addressed to the member, under the member's own address:
    // a page exchanged with the partner never holds it (the scripted server shows how one would read).

    const std::optional<Reports::Page> archived = page(*pair->reports, true, std::nullopt);
    ASSERT_TRUE(archived);
    // The archive turns markers into acknowledgements beside their messages, and the deletion does
    // not appear in the page.
    EXPECT_EQ(archived->lines,
              (QStringList{"message " + incoming + " 2",
                           "ack " + incoming + " " + peerID_ + " " + pair->member.profileID + " 1",
                           "message " + outgoing + " 0", displayed}));
    EXPECT_TRUE(archived->exhausted);
}

}  // namespace
}  // namespace tovrin
