/*
 * Integration tests that drive a running sandbox through its web API, its admin endpoints and a
 * signed-in chat connection, then check that the conversation list and the chat archive agree.
 * HistoryTest seeds a history between the demo member and a peer that never answers through the
 * admin history endpoint, and checks both the accepted and the refused requests. DemoInboxTest
 * turns on the demo inbox option, checks what the demo member finds on first sign-in, and checks a
 * restart during which the member's device signs in before seeding ends. Each test signs in as the
 * demo member before it asks for conversations or opens a chat connection.
 */
#include <QJsonArray>

#include "sandbox/SandboxTestSupport.h"
#include "sandbox/chat/ChatTestSupport.h"

namespace tovrin {
namespace {

using test::ChatConnection;
using test::SandboxTest;

// Falls back to an empty array when the answer has no "conversations" array, so callers see size
// zero rather than a failure.
QJsonArray conversationsIn(const QJsonObject& answer) {
    return answer.value("conversations").toArray();
}

// Goes through toVariant so that a numeric profileId and a string one both come out as the same
// text.
QString peerOf(const QJsonObject& conversation) {
    return conversation.value("profile").toObject().value("profileId").toVariant().toString();
}

// Keeps the order of the messages given, so comparisons against an expected list also check their
// order.
QStringList textsOf(const QList<xmpp::XMPPMessage>& messages) {
    QStringList texts;
    for (const xmpp::XMPPMessage& message : messages)
        texts << test::chatBodyOf(message).value("body").toString();
    return texts;
}

class HistoryTest : public SandboxTest {
protected:
    // Asks for up to 50 conversations, which is more than any test here expects.
    QJsonArray conversations() {
        return conversationsIn(answerOf(sendSignedIn(TovrinAPIRequest::GETRequestWithPath(
            "/v3/me/conversations", URLQueryItems{{"quantity", "50"}}))));
    }
    // A seeded member the sandbox does not run, so nobody answers.
    QString quietMember() {
        // Takes the first id in the scanned range that the admin API knows and that is not
        // answering. It returns an empty string if none qualifies, which callers must check.
        for (int id = 100010; id < 100040; ++id) {
            const auto [status, state] = admin("GET", "/admin/members/" + QString::number(id));
            if (status == 200 && !state.value("isAnswering").toBool()) return QString::number(id);
        }
        return {};
    }
};

TEST_F(HistoryTest, TwoMembersExchangeTheMessagesAskedForInTurnAndTheListAndArchiveAgree) {
    const test::SignedInMember demo = signInAsDemoMember();
    const QString peer = quietMember();
    ASSERT_FALSE(peer.isEmpty());

    // Asks the sandbox to write five alternating messages between the demo member and the peer,
    // with the demo member sending the first.
    const auto [status, answer] = admin("POST", "/admin/members/" + demo.profileID + "/history",
                                        QJsonObject{{"with", peer}, {"count", 5}});
    ASSERT_EQ(status, 200);

    // Answered once both archives hold the whole history, though the member's signed-in client
    // takes the peer's messages as they come. It marks what it received; only the chat messages
    // count here.
    ChatConnection connection(*sandbox, demo.profileID);
    ASSERT_TRUE(connection.signIn(demo.xmppToken));
    QList<xmpp::XMPPMessage> archived;
    // Drops archived entries without a body, such as received markers, so only the five seeded
    // texts remain.
    for (const xmpp::XMPPMessage& message : connection.archive(peer)) {
        if (message.isMessageWithBody()) archived << message;
    }
    EXPECT_EQ(textsOf(archived), QStringList({"Message 1 of 5", "Message 2 of 5", "Message 3 of 5",
                                              "Message 4 of 5", "Message 5 of 5"}));
    // Timestamps must rise strictly. Two messages stamped in the same millisecond would fail here
    // even if they were in the right order.
    qint64 previous = 0;
    for (const xmpp::XMPPMessage& message : archived) {
        const qint64 timestamp = test::chatBodyOf(message).value("timestamp").toInteger();
        EXPECT_GT(timestamp, previous);
        previous = timestamp;
    }
    // Checked before indexing, so a short archive stops the test instead of reading out of range.
    ASSERT_EQ(archived.size(), 5);
    EXPECT_EQ(archived[0].from()->user(), demo.profileID);
    EXPECT_EQ(archived[1].from()->user(), peer);

    const QJsonArray items = conversations();
    ASSERT_EQ(items.size(), 1);
    const QJsonObject conversation = items[0].toObject();
    EXPECT_EQ(peerOf(conversation), peer);
    // The peer's second and fourth messages.
    EXPECT_EQ(conversation.value("unread").toInteger(), 2);
    // The newest entry in lastMessages is first, while the archive is oldest first, so the two
    // ends are compared.
    EXPECT_EQ(conversation.value("lastMessages").toArray().first().toObject().value("messageId").toString(),
              archived.last().elementID());
}

TEST_F(HistoryTest, AnUnknownMemberOrABadCountIsRefused) {
    const test::SignedInMember demo = signInAsDemoMember();
    const QString peer = quietMember();
    // One request per case, with the HTTP status it must get.
    struct Case {
        QString member;
        QJsonObject body;
        int status;
    };
    const std::vector<Case> cases{
        {"999999", QJsonObject{{"with", peer}, {"count", 3}}, 404},
        {demo.profileID, QJsonObject{{"with", "999999"}, {"count", 3}}, 400},
        {demo.profileID, QJsonObject{{"with", demo.profileID}, {"count", 3}}, 400},
        {demo.profileID, QJsonObject{{"with", peer}}, 400},
        {demo.profileID, QJsonObject{{"with", peer}, {"count", -1}}, 400},
        {demo.profileID, QJsonObject{{"with", peer}, {"count", "3"}}, 400},
    };
    for (const Case& testCase : cases) {
        // Labels any failure with the compact JSON body of the case that failed.
        SCOPED_TRACE(QJsonDocument(testCase.body).toJson(QJsonDocument::Compact).toStdString());
        EXPECT_EQ(admin("POST", "/admin/members/" + testCase.member + "/history", testCase.body).first,
                  testCase.status);
    }
    // None of the refused requests may have left a conversation behind.
    EXPECT_TRUE(conversations().isEmpty());
}

class DemoInboxTest : public SandboxTest {
protected:
    // Starts from the test options and only turns on the demo inbox.
    sandbox::SandboxOptions options() const override {
        sandbox::SandboxOptions options = sandbox::SandboxOptions::forTests();
        options.demoInbox = true;
        return options;
    }
};

TEST_F(DemoInboxTest, TheDemoMemberStartsWithConversationsTheArchiveHolds) {
    const test::SignedInMember demo = signInAsDemoMember();
    const QJsonArray items = conversationsIn(answerOf(sendSignedIn(
        TovrinAPIRequest::GETRequestWithPath("/v3/me/conversations", URLQueryItems{{"quantity", "50"}}))));
    ASSERT_EQ(items.size(), 4);

    // Keyed by peer id, so a duplicate peer would shrink the map and show up in the kinds count
    // below.
    QMap<QString, QJsonObject> byPeer;
    qint64 unread = 0;
    int withPhoto = 0;
    for (const QJsonValue& item : items) {
        byPeer.insert(peerOf(item.toObject()), item.toObject());
        unread += item.toObject().value("unread").toInteger();
        withPhoto += item.toObject().value("unreadPhoto").toBool() ? 1 : 0;
    }
    EXPECT_GT(unread, 0);
    EXPECT_EQ(withPhoto, 1);
    QStringList kinds;
    for (const QJsonObject& item : byPeer) {
        const QJsonObject newest = item.value("lastMessages").toArray().first().toObject();
        kinds << newest.value("type").toString();
    }
    // Sorted so the check does not depend on the order of the list or the map.
    kinds.sort();
    EXPECT_EQ(kinds, QStringList({"image", "map", "text", "text"}));

    // The long conversation fills more than three archive pages: its newest page is full.
    ChatConnection connection(*sandbox, demo.profileID);
    ASSERT_TRUE(connection.signIn(demo.xmppToken));
    int fullPages = 0;
    for (const QString& peer : byPeer.keys()) {
        // The member's signed-in client may have sent received markers meanwhile; they are archived too.
        const QList<xmpp::XMPPMessage> page = connection.archive(peer);
        QList<xmpp::XMPPMessage> archived;
        for (const xmpp::XMPPMessage& message : page)
            if (message.isChatMessage()) archived << message;
        ASSERT_FALSE(archived.isEmpty()) << peer.toStdString();
        EXPECT_EQ(
            archived.last().elementID(),
            byPeer[peer].value("lastMessages").toArray().first().toObject().value("messageId").toString());
        // A page counts as full by its raw size, markers included. Only then must its newest chat
        // message be the last of the 160 seeded.
        if (page.size() == 50) {
            ++fullPages;
            EXPECT_EQ(test::chatBodyOf(archived.last()).value("body").toString(), "Message 160 of 160");
        }
    }
    EXPECT_EQ(fullPages, 1);
}

// The service started again while the demo member's program signs in at once, as a program left
// running does: the seeded messages reach that device instead of waiting for the member, and the
// start still settles, with nothing kept for the member and the inbox as seeded.
TEST_F(DemoInboxTest, ARestartWhileTheDemoMemberSignsInSettlesWithNothingKeptForTheMember) {
    // The test world is dropped before the sandbox stops, and a new one is built only after the
    // new sandbox has settled.
    world.reset();
    sandbox->stop();
    sandbox = std::make_shared<sandbox::Sandbox>(options());
    const Promise<void> started = sandbox->start();
    // Answered once the chat server runs, while the demo inbox is still to be sent.
    net::URLRequest request(sandbox->webURL().resolved(QUrl("/v3/sessions")));
    request.setHTTPMethod("POST");
    request.setValue("application/json", "Content-Type");
    request.setHTTPBody(QJsonDocument(QJsonObject{{"email", sandbox::WorldSeed::demoEmail},
                                                  {"password", sandbox::WorldSeed::memberPassword}})
                            .toJson());
    // Signs in over a raw request because the sandbox start has not finished and the test world is
    // gone.
    const auto [status, session] = raw(request);
    ASSERT_EQ(status, 200);
    const QString demoID = session.value("profileId").toVariant().toString();
    ChatConnection device(*sandbox, demoID);
    ASSERT_TRUE(device.signIn(session.value("xmppToken").toString()));
    // The device signs in before start is awaited, so the seeded messages go to that live device.
    ASSERT_TRUE(test::waitFor(started, sandboxPatience));
    ASSERT_TRUE(started.isFulfilled()) << started.error()->description().toStdString();
    EXPECT_GT(device.events->count("receivedMessage"), 0) << "the device took none of them";
    world = std::make_unique<test::SandboxTestWorld>(*sandbox);
    world->launch();
    const test::SignedInMember demo = signInAsDemoMember();
    // Zero offline messages shows the device took the messages and none were stored for a later
    // sign-in.
    EXPECT_EQ(chatServerNumber("get_offline_count", demo.profileID, "value"), 0);
    EXPECT_EQ(conversationsIn(answerOf(sendSignedIn(TovrinAPIRequest::GETRequestWithPath(
                                  "/v3/me/conversations", URLQueryItems{{"quantity", "50"}}))))
                  .size(),
              4);
}

}  // namespace
}  // namespace tovrin
