/*
 * Integration tests that drive the sandbox's chat server through real chat connections and the
 * service's HTTP API. They check that what members send over chat shows up in the conversation
 * list, in the offline store, and through blocks, deletions, bans and the admin endpoints. Each
 * test signs in a seeded member, opens a ChatConnection with the returned chat token, sends or
 * waits for stanzas, then polls the service with waitForConversation until its view catches up.
 * The fixture's signed-in member changes with each signIn or signInAsDemoMember, and
 * conversations() reads the list of whichever member came last, so the order of sign-ins decides
 * whose view an assertion checks.
 */
#include <signal.h>

#include <QImage>
#include <QJsonArray>

#include "API/TovrinUploadRequest.h"
#include "Cascade/NearbyUserJSONMapper.h"
#include "Chat/LocationMessage.h"
#include "Helpers/DeviceCurrentDateProvider.h"
#include "Inbox/ConversationSummaryServiceItemJSONMapper.h"
#include "platform/xmpp/XEP-0280/XMPPMessage+Carbons.h"
#include "sandbox/SandboxTestSupport.h"
#include "sandbox/chat/ChatServer.h"
#include "sandbox/chat/ChatTestSupport.h"
#include "sandbox/service/ServiceContext.h"

namespace tovrin {
namespace {

using test::ChatConnection;
using test::SandboxTest;

// What members exchange on the sandbox's chat server, and what the service makes of it.
class ChatServerTest : public SandboxTest {
protected:
    // Signed-in GET of the conversation list, asking for 50 items unless told otherwise; an answer
    // without a "conversations" key turns into an empty array rather than failing.
    QJsonArray conversations(URLQueryItems items = {{"quantity", "50"}}) {
        return answerOf(sendSignedIn(TovrinAPIRequest::GETRequestWithPath("/v3/me/conversations", items)))
            .value("conversations")
            .toArray();
    }

    // Linear scan by the item's profile.profileId, compared in its text form through toVariant so
    // that it matches peerID as a string.
    static QJsonObject conversationWith(const QJsonArray& items, const QString& peerID) {
        for (const QJsonValue& item : items) {
            const QJsonObject object = item.toObject();
            if (object.value("profile").toObject().value("profileId").toVariant().toString() == peerID)
                return object;
        }
        // The empty object stands for "not listed": the tests read isEmpty() as the conversation
        // being absent or hidden.
        return {};
    }

    // Keeps the service's order of lastMessages, which the unread test shows is newest first.
    static QStringList lastMessageIDs(const QJsonObject& conversation) {
        QStringList ids;
        for (const QJsonValue& message : conversation.value("lastMessages").toArray())
            ids << message.toObject().value("messageId").toString();
        return ids;
    }

    // The chat token of a sign-in over the client's signed-out endpoint: the client's own chat stays
    // out of it. Where the client signs in as a member, its chat is a second phone of that member,
    // and the server hands what it kept to whichever phone is present first.
    QString chatTokenOf(const QString& email) {
        // Uses send rather than sendSignedIn with the seeded password and returns the answer's
        // "xmppToken", which is empty if the sign-in was refused.
        return answerOf(send(TovrinAPIRequest::POSTRequestWithPath(
                            "/v3/sessions", std::nullopt,
                            QJsonObject{{"email", email}, {"password", sandbox::WorldSeed::memberPassword}})))
            .value("xmppToken")
            .toString();
    }

    // Waits until the service has seen what the member's connection sent.
    bool waitForConversation(const QString& peerID, const std::function<bool(const QJsonObject&)>& holds) {
        // Fetches the whole list again on every poll; holds sees an empty object while the peer is
        // not yet listed, and the result is false once sandboxPatience runs out.
        return test::runUntil([&] { return holds(conversationWith(conversations(), peerID)); },
                              test::sandboxPatience);
    }
};

TEST_F(ChatServerTest, PhotosAndPositionsAreAnsweredInKind) {
    const test::SignedInMember demo = signInAsDemoMember();
    ChatConnection connection(*sandbox, demo.profileID);
    ASSERT_TRUE(connection.signIn(demo.xmppToken));

    // The hash is only a placeholder the server answers to; what is checked is the image the peer
    // 100002 sends back.
    connection.send("100002", "image", R"({"imageHash":"0123456789abcdef"})");
    const xmpp::XMLElement photo = connection.waitForChatMessage("100002", "image");
    ASSERT_FALSE(photo.isNull());
    const QString hash = QJsonDocument::fromJson(test::chatBodyOf(photo).value("body").toString().toUtf8())
                             .object()
                             .value("imageHash")
                             .toString();
    // The returned hash must name a real, decodable image on the media host, fetched through the
    // raw session.
    const auto [status, data] = [&] {
        Promise<net::DataTaskResponse> response = rawSession->dataTaskPromise(
            net::URLRequest(sandbox->mediaURL().resolved(QUrl("/tovrin/chat/" + hash))));
        // response.value() is read right after the wait, so a timeout here leaves the following
        // line to fail.
        test::waitFor(response, test::sandboxPatience);
        return std::pair(response.value()->response.statusCode(), response.value()->data);
    }();
    EXPECT_EQ(status, 200);
    EXPECT_FALSE(QImage::fromData(data).isNull());

    // The coordinates sent are not the ones checked: the answer is compared with the sandbox's
    // default position, within 0.01 of latitude and 0.02 of longitude.
    connection.send("100002", "map", R"({"lat":52.5,"lon":13.4})");
    const xmpp::XMLElement position = connection.waitForChatMessage("100002", "map");
    ASSERT_FALSE(position.isNull());
    const QJsonObject where =
        QJsonDocument::fromJson(test::chatBodyOf(position).value("body").toString().toUtf8()).object();
    EXPECT_NEAR(where.value("lat").toDouble(), options().defaultPosition.latitude, 0.01);
    EXPECT_NEAR(where.value("lon").toDouble(), options().defaultPosition.longitude, 0.02);
    // The photo answer must also mark the conversation as having an unread photo on the service
    // side.
    EXPECT_TRUE(waitForConversation(
        "100002", [](const QJsonObject& item) { return item.value("unreadPhoto") == true; }));
}

TEST_F(ChatServerTest, AMemberWhoWasAwayFindsTheMessagesUnreadAndReadsThem) {
    const test::SignedInMember demo = signInAsDemoMember();
    ChatConnection demoConnection(*sandbox, demo.profileID);
    ASSERT_TRUE(demoConnection.signIn(demo.xmppToken));
    // The peer has never signed in: its chat account is made when the first message comes.
    const QString first = demoConnection.send("100010", "text", "Are you around?");
    // An image as the newer message, so that both unreadPhoto and the type of the first listed
    // message can be checked later.
    const QString second = demoConnection.send("100010", "image", R"({"imageHash":"0123456789abcdef"})");
    // Waits until the service lists both messages before looking at the chat server's offline
    // count.
    EXPECT_TRUE(waitForConversation(
        "100010", [&](const QJsonObject& item) { return lastMessageIDs(item).size() == 2; }));
    // Routed after the service saw them: both wait on the server before the peer comes.
    EXPECT_TRUE(test::runUntil([&] { return chatServerNumber("get_offline_count", "100010", "value") == 2; },
                               test::sandboxPatience))
        << "the chat server keeps " << chatServerNumber("get_offline_count", "100010", "value")
        << " messages for the peer";

    // The peer's phone is present before the client signs in as the peer (see `chatTokenOf`).
    ChatConnection peerConnection(*sandbox, "100010");
    // The peer's phone signs in before the fixture switches to the peer, so the kept messages have
    // a phone present to go to.
    ASSERT_TRUE(peerConnection.signIn(chatTokenOf("member100010@tovrin.test")));
    signIn("member100010@tovrin.test");
    const QJsonObject item = conversationWith(conversations(), demo.profileID);
    EXPECT_EQ(item.value("unread"), 2);
    EXPECT_EQ(item.value("unreadPhoto"), true);
    // Newest first: the image sent second leads the list.
    EXPECT_EQ(lastMessageIDs(item), QStringList({second, first}));
    EXPECT_EQ(item.value("lastMessages").toArray()[0].toObject().value("type"), "image");

    ASSERT_FALSE(peerConnection.waitForChatMessage(demo.profileID, "image").isNull())
        << "the kept photo never reached the peer's phone";
    // Marking only the newest message displayed is expected to bring the unread count from 2 to 0.
    peerConnection.markDisplayed(demo.profileID, second);
    EXPECT_TRUE(waitForConversation(demo.profileID,
                                    [](const QJsonObject& item) { return item.value("unread") == 0; }));
}

// On a loaded machine making the recipient's account can outlast one report's wait; the message must
// still wait for it rather than go to an account that does not exist yet.
TEST_F(ChatServerTest, AMessageToAMemberWhoNeverSignedInWaitsForTheAccountHoweverLongItTakes) {
    const test::SignedInMember demo = signInAsDemoMember();
    ChatConnection demoConnection(*sandbox, demo.profileID);
    ASSERT_TRUE(demoConnection.signIn(demo.xmppToken));
    sandbox::ChatServer& chat = *sandbox->context()->chat;
    // The pending promise holds account creation until resolver.fulfill() runs.
    auto [release, resolver] = Promise<void>::pending();
    chat.holdAccountCreation(release);

    demoConnection.send("100010", "text", "Are you around?");
    // Two or more requests for the same account show the server asked again after its first wait
    // instead of giving up.
    const bool askedAgain =
        test::runUntil([&] { return chat.accountRequests("100010") >= 2; }, test::sandboxPatience);
    // Released before the assertion, so a failed check does not leave account creation held for
    // the steps after it.
    resolver.fulfill();
    ASSERT_TRUE(askedAgain) << "the chat server stopped waiting for the recipient's account";
    // Kept for the recipient before it comes: a message routed as its session starts could miss
    // both the offline store's delivery and the session.
    EXPECT_TRUE(test::runUntil([&] { return chatServerNumber("get_offline_count", "100010", "value") == 1; },
                               test::sandboxPatience))
        << "the chat server keeps " << chatServerNumber("get_offline_count", "100010", "value")
        << " messages for the recipient";

    ChatConnection peerConnection(*sandbox, "100010");
    ASSERT_TRUE(peerConnection.signIn(chatTokenOf("member100010@tovrin.test")));
    // The kept message must reach the recipient once its account exists and its chat signs in.
    const xmpp::XMLElement text = peerConnection.waitForChatMessage(demo.profileID, "text");
    ASSERT_FALSE(text.isNull()) << "the message never reached its recipient";
    EXPECT_EQ(test::chatBodyOf(text).value("body"), "Are you around?");
}

TEST_F(ChatServerTest, DeletedMessagesLeaveOnlyTheDeletingMembersList) {
    const test::SignedInMember demo = signInAsDemoMember();
    ChatConnection connection(*sandbox, demo.profileID);
    ASSERT_TRUE(connection.signIn(demo.xmppToken));
    const QString kept = connection.send("100010", "text", "one");
    const QString deleted = connection.send("100010", "text", "two");
    ASSERT_TRUE(waitForConversation(
        "100010", [&](const QJsonObject& item) { return lastMessageIDs(item).size() == 2; }));
    // Deletes only "two", and only from the demo member's side of the conversation.
    connection.deleteMessages("100010", {deleted});
    EXPECT_TRUE(waitForConversation(
        "100010", [&](const QJsonObject& item) { return lastMessageIDs(item) == QStringList{kept}; }));
    // The peer still sees both messages, newest first, so the deletion touched the deleting
    // member's list alone.
    signIn("member100010@tovrin.test");
    EXPECT_EQ(lastMessageIDs(conversationWith(conversations(), demo.profileID)),
              QStringList({deleted, kept}));
}

TEST_F(ChatServerTest, TheConversationListPagesByItsNewestMessages) {
    const test::SignedInMember demo = signInAsDemoMember();
    ChatConnection connection(*sandbox, demo.profileID);
    ASSERT_TRUE(connection.signIn(demo.xmppToken));
    // Sent one at a time, each waited for, so the newest conversation is 100012 and the oldest
    // 100010.
    for (const QString peer : {"100010", "100011", "100012"}) {
        connection.send(peer, "text", "Hi " + peer);
        ASSERT_TRUE(waitForConversation(peer, [](const QJsonObject& item) { return !item.isEmpty(); }));
    }
    auto peers = [&](URLQueryItems items) {
        QStringList ids;
        for (const QJsonValue& item : conversations(items))
            ids << item.toObject().value("profile").toObject().value("profileId").toVariant().toString();
        return ids;
    };
    // With room for all three, the list is ordered by each conversation's newest message, newest
    // first.
    EXPECT_EQ(peers({{"quantity", "50"}}), QStringList({"100012", "100011", "100010"}));
    EXPECT_EQ(peers({{"quantity", "2"}}), QStringList({"100012", "100011"}));
    const QJsonObject middle = conversationWith(conversations(), "100011");
    // The newest message of the middle conversation is the paging boundary for the next three
    // requests.
    const QString middleTime =
        QString::number(middle.value("lastMessages").toArray()[0].toObject().value("timestamp").toInteger());
    // olderThan is strict: the middle conversation itself is left out and only 100010 remains.
    EXPECT_EQ(peers({{"quantity", "50"}, {"olderThan", middleTime}}), QStringList({"100010"}));
    EXPECT_EQ(peers({{"quantity", "50"}, {"newerThan", middleTime}}), QStringList({"100012"}));
    // Both: what lies beyond the window the client has seen, on either side.
    EXPECT_EQ(peers({{"quantity", "50"}, {"olderThan", middleTime}, {"newerThan", middleTime}}),
              QStringList({"100012", "100010"}));
    // Without a quantity the request is refused with the generic error.
    EXPECT_EQ(
        errorCodeOf(sendSignedIn(TovrinAPIRequest::GETRequestWithPath("/v3/me/conversations", std::nullopt))),
        TovrinServiceErrorGeneric);
}

// The block only hides the conversation: unblocking everyone shows it again as it was, though
// nobody wrote since.
TEST_F(ChatServerTest, ABlockTellsTheBlockedMemberAndHidesTheConversationUntilEveryoneIsUnblocked) {
    // The peer signs in first so that the demo member is the fixture's member for the block and
    // unblock calls.
    const test::SignedInMember peer = signIn("member100010@tovrin.test");
    ChatConnection peerConnection(*sandbox, peer.profileID);
    ASSERT_TRUE(peerConnection.signIn(peer.xmppToken));
    const test::SignedInMember demo = signInAsDemoMember();
    ChatConnection demoConnection(*sandbox, demo.profileID);
    ASSERT_TRUE(demoConnection.signIn(demo.xmppToken));
    const QString last = demoConnection.send(peer.profileID, "text", "Bye");
    ASSERT_FALSE(peerConnection.waitForChatMessage(demo.profileID, "text").isNull());
    // The conversation must be listed before the block, so that its disappearance is caused by the
    // block.
    ASSERT_TRUE(waitForConversation(peer.profileID, [](const QJsonObject& item) { return !item.isEmpty(); }));

    answerOf(sendSignedIn(TovrinAPIRequest::POSTRequestWithPath("/v3/me/blocks/" + peer.profileID,
                                                                std::nullopt, std::nullopt)));
    // The blocked member is told through a "block" stanza from the blocker, and that stanza
    // carries an element id.
    const xmpp::XMLElement block = peerConnection.waitForChatMessage(demo.profileID, "block");
    ASSERT_FALSE(block.isNull());
    EXPECT_FALSE(xmpp::XMPPMessage(block).elementID().isEmpty());
    EXPECT_TRUE(conversationWith(conversations(), peer.profileID).isEmpty());

    // DELETE on the collection unblocks everyone at once, with no profile in the path.
    answerOf(
        sendSignedIn(TovrinAPIRequest::DELETERequestWithPath("/v3/me/blocks", std::nullopt, std::nullopt)));
    const QJsonObject again = conversationWith(conversations(), peer.profileID);
    ASSERT_FALSE(again.isEmpty());
    // The same last message comes back, since nobody wrote in the meantime.
    EXPECT_EQ(again.value("lastMessages").toArray()[0].toObject().value("messageId").toString(), last);
    // Nothing told the blocker's devices to clear it either.
    ChatConnection laterDevice(*sandbox, demo.profileID);
    ASSERT_TRUE(laterDevice.signIn(demo.xmppToken));
    for (const xmpp::XMPPMessage& message : laterDevice.archive(peer.profileID))
        EXPECT_FALSE(xmpp::hasAcknowledgedChatMarker(message));
}

TEST_F(ChatServerTest, ADeletedMembersConversationsAreClearedForItsPeers) {
    const test::SignedInMember demo = signInAsDemoMember();
    ChatConnection demoConnection(*sandbox, demo.profileID);
    ASSERT_TRUE(demoConnection.signIn(demo.xmppToken));
    const QString last = demoConnection.send("100010", "text", "Still there?");
    ASSERT_TRUE(waitForConversation("100010", [](const QJsonObject& item) { return !item.isEmpty(); }));

    signIn("member100010@tovrin.test");
    onlyTheNextCallOnItsWay();
    // Deleting the peer's profile must clear the conversation on the demo member's side.
    answerOf(
        sendSignedIn(TovrinAPIRequest::DELETERequestWithPath("/v3/me/profile", std::nullopt, std::nullopt)));
    // The clearing reaches the demo member as an acknowledged chat marker from 100010 naming the
    // last message sent.
    const xmpp::XMLElement cleared = demoConnection.waitForMessage([&](const xmpp::XMPPMessage& message) {
        return xmpp::hasAcknowledgedChatMarker(message) && message.from()->user() == "100010";
    });
    ASSERT_FALSE(cleared.isNull());
    EXPECT_EQ(xmpp::chatMarkerID(xmpp::XMPPMessage(cleared)), last);
    // Back as the demo member, the conversation list must be empty.
    signInAsDemoMember();
    EXPECT_TRUE(conversations().isEmpty());
}

TEST_F(ChatServerTest, TheAdminInterfaceMakesAnyMemberSendAMessage) {
    const test::SignedInMember demo = signInAsDemoMember();
    ChatConnection connection(*sandbox, demo.profileID);
    ASSERT_TRUE(connection.signIn(demo.xmppToken));
    // The admin endpoint sends as 100003; the answer's messageId must be the id of the stanza that
    // arrives.
    const auto fromAnswering = admin("POST", "/admin/members/100003/messages",
                                     QJsonObject{{"to", demo.profileID}, {"type", "text"}, {"text", "Ping"}});
    EXPECT_EQ(fromAnswering.first, 200);
    const xmpp::XMLElement text = connection.waitForChatMessage("100003", "text");
    ASSERT_FALSE(text.isNull());
    EXPECT_EQ(test::chatBodyOf(text).value("body"), "Ping");
    EXPECT_EQ(xmpp::XMPPMessage(text).elementID(), fromAnswering.second.value("messageId").toString());
    // Again under that id, as a sender's retry would, from a member the sandbox runs and one it does not.
    for (const QString sender : {"100003", "100015"}) {
        const QString again = "again-" + sender;
        const auto copy =
            admin("POST", "/admin/members/" + sender + "/messages",
                  QJsonObject{{"to", demo.profileID}, {"text", "Ping again"}, {"messageId", again}});
        EXPECT_EQ(copy.second.value("messageId").toString(), again);
        EXPECT_FALSE(connection
                         .waitForMessage([&](const xmpp::XMPPMessage& message) {
                             return message.isChatMessage() && message.elementID() == again;
                         })
                         .isNull());
    }

    // An image from 100015 with no hash given must still arrive and mark an unread photo.
    EXPECT_EQ(admin("POST", "/admin/members/100015/messages",
                    QJsonObject{{"to", demo.profileID}, {"type", "image"}})
                  .first,
              200);
    EXPECT_FALSE(connection.waitForChatMessage("100015", "image").isNull());
    EXPECT_TRUE(waitForConversation(
        "100015", [](const QJsonObject& item) { return item.value("unreadPhoto") == true; }));
    // An unknown recipient is refused with 400.
    EXPECT_EQ(admin("POST", "/admin/members/100015/messages", QJsonObject{{"to", "999999"}}).first, 400);

    // A place without a position a client can read, to the bare connection and into the list.
    const auto nowhere = admin("POST", "/admin/members/100015/messages",
                               QJsonObject{{"to", demo.profileID}, {"type", "map"}, {"position", false}});
    EXPECT_EQ(nowhere.first, 200);
    const xmpp::XMLElement map = connection.waitForChatMessage("100015", "map");
    ASSERT_FALSE(map.isNull());
    const QJsonObject place =
        QJsonDocument::fromJson(test::chatBodyOf(map).value("body").toString().toUtf8()).object();
    EXPECT_FALSE(place.contains("lat") || place.contains("lon"));
    ASSERT_TRUE(waitForConversation("100015", [&](const QJsonObject& item) {
        return lastMessageIDs(item).contains(nowhere.second.value("messageId").toString());
    }));
    // Runs the listed item through the client's own mapper, so the position-less place must parse
    // as a LocationMessage with no location.
    const auto item =
        ConversationSummaryServiceItemJSONMapper(
            std::make_shared<NearbyUserJSONMapper>(std::make_shared<DeviceCurrentDateProvider>()))
            .conversationSummaryServiceItemWithJSONDictionary(conversationWith(conversations(), "100015"));
    ASSERT_TRUE(item);
    ASSERT_FALSE(item->lastMessages().empty());
    const auto last = std::dynamic_pointer_cast<LocationMessage>(item->lastMessages().front());
    ASSERT_TRUE(last);
    EXPECT_FALSE(last->location().has_value());
}

// The server's copy of what the member's other phone sent, as a client reads it: from the member's
// bare address, forwarding the text to the peer under the id asked for. The text itself goes nowhere.
TEST_F(ChatServerTest, TheAdminInterfaceHandsTheMembersPhonesACopyOfATextSentElsewhere) {
    const test::SignedInMember demo = signInAsDemoMember();
    ChatConnection phone(*sandbox, demo.profileID);
    ASSERT_TRUE(phone.signIn(demo.xmppToken));
    // Asks the server for a carbon of a text the member supposedly sent from another device, under
    // the id "kept-id".
    const auto answer =
        admin("POST", "/admin/members/" + demo.profileID + "/carbons",
              QJsonObject{{"to", "100015"}, {"text", "From elsewhere"}, {"messageId", "kept-id"}});
    EXPECT_EQ(answer.first, 200);
    EXPECT_EQ(answer.second.value("messageId").toString(), "kept-id");
    // Waits for a stanza that carries a sent carbon, skipping anything else the phone receives.
    const xmpp::XMPPMessage carbon(phone.waitForMessage([](const xmpp::XMPPMessage& message) {
        return xmpp::sentCarbonForwardedMessage(message).has_value();
    }));
    ASSERT_FALSE(carbon.isNull());
    // The carbon comes from the member's bare address on the chat domain.
    EXPECT_EQ(carbon.fromStr(), demo.profileID + "@" + sandbox->chatDomain());
    const auto sent = xmpp::sentCarbonForwardedMessage(carbon);
    EXPECT_EQ(sent->elementID(), "kept-id");
    EXPECT_EQ(sent->to()->user(), "100015");
    EXPECT_EQ(sent->from()->user(), demo.profileID);
    EXPECT_EQ(test::chatBodyOf(*sent).value("body"), "From elsewhere");
    // The forwarded text was never delivered: the server keeps no messages between the member and
    // 100015.
    EXPECT_TRUE(admin("GET", "/admin/members/" + demo.profileID + "/messages?with=100015")
                    .second.value("messages")
                    .toArray()
                    .isEmpty());
    EXPECT_EQ(
        admin("POST", "/admin/members/" + demo.profileID + "/carbons", QJsonObject{{"to", "999999"}}).first,
        400);
}

TEST_F(ChatServerTest, ChatDisconnectEndsTheMembersChatSessionsAsTheServerWould) {
    const test::SignedInMember demo = signInAsDemoMember();
    ChatConnection phone(*sandbox, demo.profileID);
    ASSERT_TRUE(phone.signIn(demo.xmppToken));
    // The chat session count for the member must be at least one while the phone is signed in.
    const auto [status, sessions] = admin("GET", "/admin/members/" + demo.profileID + "/chat-sessions");
    EXPECT_EQ(status, 200);
    EXPECT_GE(sessions.value("sessions").toInt(), 1);
    EXPECT_EQ(admin("GET", "/admin/members/999999/chat-sessions").first, 404);
    EXPECT_EQ(admin("POST", "/admin/members/" + demo.profileID + "/chat-disconnect").first, 200);
    // The disconnect must reach the phone's stream within sandboxPatience.
    ASSERT_TRUE(phone.events->waitFor("disconnected", 1, test::sandboxPatience));
    // Forced, not asked for: the stream reports why.
    EXPECT_TRUE(phone.events->disconnectError.has_value());
    // A server-side disconnect with an error, not a polite request to disconnect.
    EXPECT_EQ(phone.events->count("toldToDisconnect"), 0);
    // Only the chat sessions end: the token still signs in.
    ChatConnection again(*sandbox, demo.profileID);
    // The token stays valid: only the live sessions were ended.
    EXPECT_TRUE(again.signIn(demo.xmppToken));
    EXPECT_EQ(admin("POST", "/admin/members/999999/chat-disconnect").first, 404);
}

TEST_F(ChatServerTest, ABannedMemberLosesTheChatAndEveryRequest) {
    const test::SignedInMember demo = signInAsDemoMember();
    ChatConnection connection(*sandbox, demo.profileID);
    ASSERT_TRUE(connection.signIn(demo.xmppToken));
    // A ban must end the live chat, refuse a new chat sign-in with the same token and make API
    // calls fail as banned.
    ASSERT_EQ(admin("POST", "/admin/members/" + demo.profileID + "/ban").first, 200);
    EXPECT_TRUE(connection.events->waitFor("disconnected", 1, test::sandboxPatience));
    ChatConnection again(*sandbox, demo.profileID);
    EXPECT_FALSE(again.signIn(demo.xmppToken));
    EXPECT_EQ(
        errorCodeOf(sendSignedIn(TovrinAPIRequest::GETRequestWithPath("/v3/me/favorites", std::nullopt))),
        TovrinServiceErrorUserBanned);
}

// A member signing in while the chat server is down is refused; the server back, the same member's
// next sign-in holds (the account the server never made is made then, not taken for made) and
// opens a chat.
TEST_F(ChatServerTest, ASignInWhileTheChatServerIsDownIsRefusedAndTheNextOneAfterItsRestartHolds) {
    // A seeded member; its email comes from WorldSeed.
    const QString profileID = QStringLiteral("100020");
    const QString email = sandbox::WorldSeed::emailForProfileID(profileID);
    // The admin status reports the chat server's process id; zero or less would mean there is
    // nothing to kill.
    const qint64 killed =
        admin("GET", "/admin").second.value("chat").toObject().value("processId").toInteger();
    ASSERT_GT(killed, 0);
    // SIGKILL, so the chat server stops without any orderly shutdown.
    ASSERT_EQ(::kill(pid_t(killed), SIGKILL), 0);
    // Waits until the sandbox itself sees the process gone before trying to sign in.
    ASSERT_TRUE(test::runUntil([&] { return sandbox->chatServerProcessID() == 0; }, test::sandboxPatience));
    // Builds the sign-in request by hand and sends it raw, so the 503 status can be read as it is.
    const auto signIn = [&] {
        net::URLRequest request(sandbox->webURL().resolved(QUrl("/v3/sessions")));
        request.setHTTPMethod("POST");
        request.setHTTPBody(
            QJsonDocument(QJsonObject{{"email", email}, {"password", sandbox::WorldSeed::memberPassword}})
                .toJson(QJsonDocument::Compact));
        request.setValue("application/json", "Content-Type");
        return raw(request);
    };
    // With the chat server down, the sign-in is refused with 503.
    EXPECT_EQ(signIn().first, 503);

    // Restarts the chat server through the admin interface.
    ASSERT_EQ(admin("POST", "/admin/chat-server/start").first, 200);
    const auto [status, answer] = signIn();
    ASSERT_EQ(status, 200);
    ChatConnection connection(*sandbox, profileID);
    // The token from the sign-in after the restart must open a chat.
    EXPECT_TRUE(connection.signIn(answer.value("xmppToken").toString()));
}

}  // namespace
}  // namespace tovrin
