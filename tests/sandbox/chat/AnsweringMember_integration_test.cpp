#include "sandbox/chat/AnsweringMember.h"

#include <gtest/gtest.h>

#include <functional>

#include "fixtures/xmpp/ScriptedXMPPServer.h"
#include "support/TestSupport.h"

namespace tovrin {
namespace {

using test::ScriptedXMPPServer;

// The server's part of one sign-in attempt of member 100002, from the connection to the offer of
// PLAIN, then what `end` plays.
testing::AssertionResult attempt(ScriptedXMPPServer& server, const std::function<void()>& end) {
    if (auto result = server.negotiateTLS(ScriptedXMPPServer::mechanismsFeatures({"PLAIN"})); !result)
        return result;
    end();
    return testing::AssertionSuccess();
}

// As a server that lost its patience with a slow negotiation ends it.
void giveUpOnTheNegotiation(ScriptedXMPPServer& server) {
    server.inject(
        "<stream:error><connection-timeout xmlns='urn:ietf:params:xml:ns:xmpp-streams'/>"
        "<text xmlns='urn:ietf:params:xml:ns:xmpp-streams' xml:lang='en'>Idle connection</text>"
        "</stream:error></stream:stream>");
}

void refuseTheSignIn(ScriptedXMPPServer& server) {
    server.nextElement();
    server.inject("<failure xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><not-authorized/></failure>");
}

testing::AssertionResult letIn(ScriptedXMPPServer& server) {
    if (server.nextElement().name() != QLatin1String("auth"))
        return testing::AssertionFailure() << "no sign-in arrived";
    server.inject("<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>");
    server.restartStream();
    if (!server.waitForStreamHeader()) return testing::AssertionFailure() << "no stream after the sign-in";
    server.openStream("stream-3");
    server.inject("<stream:features><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/></stream:features>");
    if (auto result = server.expect("<iq type='set' id='*'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'>"
                                    "<resource>sandbox</resource></bind></iq>");
        !result) {
        return result;
    }
    server.inject(
        "<iq type='result' id='{id}'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'>"
        "<jid>100002@tovrin.test/sandbox</jid></bind></iq>");
    return server.expect("<presence/>");
}

struct Started {
    std::shared_ptr<sandbox::AnsweringMember> member =
        std::make_shared<sandbox::AnsweringMember>("100002", nullptr, 0);
    // How often the member asked whether the server still serves.
    int asked = 0;
    Promise<void> promise;
    // `serving`: the answer to the member's question after each failed attempt.
    explicit Started(
        const ScriptedXMPPServer& server,
        std::function<Promise<void>(int asked)> serving = [](int) { return Promise<void>::resolved(); })
        : promise(member->start(
              "127.0.0.1", ScriptedXMPPServer::domain, "token", test::testCertificateAuthority(),
              [this, serving] { return serving(++asked); }, server.port())) {}
    bool settled() {
        return test::runUntil([&] { return !promise.isPending(); }, test::xmppPatience);
    }
};

// A busy server gives up on a negotiation that outlasts its patience, or refuses a sign-in it could
// not check in time: the member signs in again, as a client does, however often while the server
// serves, and its start settles once it is in.
TEST(AnsweringMemberTest, SignsInAgainWhenTheServerEndsOrRefusesAnAttempt) {
    const struct {
        const char* name;
        void (*end)(ScriptedXMPPServer&);
    } cases[] = {{"the negotiation ended", giveUpOnTheNegotiation}, {"the sign-in refused", refuseTheSignIn}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedXMPPServer server;
        Started started(server);
        for (int ended = 0; ended < 6; ++ended) ASSERT_TRUE(attempt(server, [&] { c.end(server); }));
        ASSERT_TRUE(attempt(server, [&] { ASSERT_TRUE(letIn(server)); }));
        ASSERT_TRUE(started.settled());
        EXPECT_TRUE(started.promise.isFulfilled());
        EXPECT_TRUE(started.member->isOnline());
        EXPECT_EQ(server.connectionCount(), 7);
        EXPECT_EQ(started.asked, 6);
    }
}

// Once the server can serve no more (it ended, stopped listening, or its patience is spent), the
// start fails at once, saying why.
TEST(AnsweringMemberTest, AServerThatNoLongerServesFailsTheStartSayingWhy) {
    ScriptedXMPPServer server;
    Started started(server, [](int asked) {
        return asked < 3
                   ? Promise<void>::resolved()
                   : Promise<void>::rejected(Error("ChatServer", 1, {{ErrorDescriptionKey, "it ended"}}));
    });
    for (int refused = 0; refused < 3; ++refused)
        ASSERT_TRUE(attempt(server, [&] { refuseTheSignIn(server); }));
    ASSERT_TRUE(started.settled());
    ASSERT_TRUE(started.promise.isRejected());
    const QString said = started.promise.error()->description();
    EXPECT_TRUE(said.contains("sign-in refused") && said.endsWith("it ended")) << said.toStdString();
    EXPECT_EQ(server.connectionCount(), 3);
    EXPECT_FALSE(started.member->isOnline());
}

}  // namespace
}  // namespace tovrin
