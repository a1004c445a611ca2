#include <signal.h>

#include <QJsonArray>
#include <QRegularExpression>

#include "sandbox/SandboxTestSupport.h"
#include "sandbox/chat/ChatServer.h"
#include "sandbox/chat/ChatTestSupport.h"
#include "sandbox/chat/ConversationLog.h"
#include "sandbox/ejabberd/EjabberdServer.h"
#include "sandbox/service/ServiceContext.h"

namespace tovrin {
namespace {

using test::ChatConnection;
using test::SandboxTest;

// The sandboxes a test process starts one after another share one chat server, which each finds
// as empty as a new one.
class SharedChatServerTest : public SandboxTest {
protected:
    static std::shared_ptr<sandbox::Sandbox> started(const sandbox::SandboxOptions& options) {
        auto started = std::make_shared<sandbox::Sandbox>(options);
        const Promise<void> ready = started->start();
        EXPECT_TRUE(test::waitFor(ready, test::sandboxPatience));
        EXPECT_TRUE(ready.isFulfilled())
            << (ready.isRejected() ? ready.error()->description().toStdString() : "");
        return ready.isFulfilled() ? started : nullptr;
    }

    // The test's sandbox ends and another one takes its place, with the client over it.
    void startNextSandbox() {
        world.reset();
        sandbox->stop();
        sandbox = started(options());
        ASSERT_TRUE(sandbox);
        world = std::make_unique<test::SandboxTestWorld>(*sandbox);
        launch();
    }

    sandbox::EjabberdServer& chatServer() { return sandbox->context()->chat->server(); }

    QJsonValue chatCommand(const QString& command, const QJsonObject& arguments) {
        Promise<QJsonValue> answer = chatServer().command(command, arguments);
        EXPECT_TRUE(test::waitFor(answer, test::sandboxPatience));
        EXPECT_TRUE(answer.isFulfilled()) << command.toStdString();
        return answer.isFulfilled() ? *answer.value() : QJsonValue();
    }

    // The rows of one of the server's stores.
    int rows(const QString& table) {
        const QJsonValue rows = chatCommand("stored_rows", {{"table", table}}).toObject().value("rows");
        return rows.isDouble() ? rows.toInt() : -1;
    }

    QStringList accounts() {
        QStringList users;
        for (const QJsonValue& user :
             chatCommand("registered_users", {{"host", sandbox->chatDomain()}}).toArray())
            users << user.toString();
        users.sort();
        return users;
    }

    QStringList answeringMembers() const {
        QStringList members;
        for (const auto& [profileID, member] : sandbox->context()->world->members()) {
            if (member.isAnswering) members << profileID;
        }
        members.sort();
        return members;
    }
};

TEST_F(SharedChatServerTest, TheNextSandboxFindsTheSameServerWithNothingOfTheLastOnesMembers) {
    const qint64 process = sandbox->chatServerProcessID();
    const QString host = sandbox->chatHost();
    const test::SignedInMember demo = signInAsDemoMember();
    // A session that outlives its sandbox, an archive, a message kept for a member who is away and a
    // roster entry.
    auto earlier = std::make_unique<ChatConnection>(*sandbox, demo.profileID);
    ASSERT_TRUE(earlier->signIn(demo.xmppToken));
    earlier->send("100002", "text", "Before the next sandbox");
    ASSERT_FALSE(earlier->waitForChatMessage("100002", "text").isNull());
    earlier->send("100010", "text", "Are you around?");
    ASSERT_TRUE(test::runUntil([&] { return chatServerNumber("get_offline_count", "100010", "value") == 1; },
                               test::sandboxPatience));
    chatCommand("add_rosteritem", {{"localuser", demo.profileID},
                                   {"localhost", sandbox->chatDomain()},
                                   {"user", "100010"},
                                   {"host", sandbox->chatDomain()},
                                   {"nick", "Peer"},
                                   {"group", "Friends"},
                                   {"subs", "both"}});
    ASSERT_GT(rows("rosterusers"), 0);

    startNextSandbox();
    EXPECT_EQ(sandbox->chatServerProcessID(), process);
    EXPECT_EQ(sandbox->chatHost(), host);
    // Only the accounts of the members the new sandbox runs, signed in; every other store empty.
    EXPECT_EQ(accounts(), answeringMembers());
    for (const char* table : {"spool", "archive", "archive_prefs", "rosterusers", "roster_version"}) {
        EXPECT_EQ(rows(table), 0) << table;
    }
    EXPECT_TRUE(test::runUntil([&] { return earlier->stream->isDisconnected(); }, test::sandboxPatience))
        << "the earlier sandbox's session goes on";
    earlier.reset();

    // The same members start again from nothing, and what they send is the new sandbox's.
    const test::SignedInMember again = signInAsDemoMember();
    ChatConnection fresh(*sandbox, again.profileID);
    ASSERT_TRUE(fresh.signIn(again.xmppToken));
    EXPECT_TRUE(fresh.archive("100002").isEmpty());
    EXPECT_EQ(chatServerNumber("get_offline_count", "100010", "value"), 0);
    EXPECT_TRUE(chatCommand("get_roster", {{"user", again.profileID}, {"host", sandbox->chatDomain()}})
                    .toArray()
                    .isEmpty());
    fresh.send("100010", "text", "Anyone there?");
    EXPECT_TRUE(test::runUntil([&] { return chatServerNumber("get_offline_count", "100010", "value") == 1; },
                               test::sandboxPatience));
    EXPECT_EQ(sandbox->context()->chat->accountRequests("100010"), 1);
    EXPECT_EQ(sandbox->context()->conversations->peersOf(again.profileID), QSet<QString>({"100010"}));
}

// A server a test stopped or killed is started afresh for the next sandbox.
TEST_F(SharedChatServerTest, AServerThatWasStoppedOrKilledIsStartedAfreshForTheNextSandbox) {
    const struct {
        const char* name;
        std::function<void(sandbox::EjabberdServer&)> end;
    } endings[] = {
        {"stopped", [](sandbox::EjabberdServer& server) { server.stop(); }},
        {"killed",
         [](sandbox::EjabberdServer& server) {
             ASSERT_EQ(::kill(pid_t(server.processID()), SIGKILL), 0);
             ASSERT_TRUE(test::runUntil([&] { return !server.isRunning(); }, test::sandboxPatience));
         }},
    };
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.name);
        const test::SignedInMember demo = signInAsDemoMember();
        const qint64 process = sandbox->chatServerProcessID();
        ending.end(chatServer());

        startNextSandbox();
        EXPECT_NE(sandbox->chatServerProcessID(), process);
        EXPECT_NE(sandbox->chatServerProcessID(), 0);
        EXPECT_EQ(accounts(), answeringMembers());
        const test::SignedInMember again = signInAsDemoMember();
        ChatConnection connection(*sandbox, again.profileID);
        ASSERT_TRUE(connection.signIn(again.xmppToken));
        connection.send("100002", "text", "After the restart");
        EXPECT_FALSE(connection.waitForChatMessage("100002", "text").isNull());
    }
}

// A sandbox started while the shared server is in use, or asking for a server of its own, runs its
// own, which ends with it; the shared one stays.
TEST_F(SharedChatServerTest, ASecondSandboxAtOnceOrOneThatAsksForItsOwnRunsItsOwnServer) {
    const qint64 shared = sandbox->chatServerProcessID();
    sandbox::SandboxOptions ownServer = options();
    ownServer.shareChatServer = false;
    for (const sandbox::SandboxOptions& other : {options(), ownServer}) {
        SCOPED_TRACE(other.shareChatServer ? "at once" : "its own");
        const std::shared_ptr<sandbox::Sandbox> second = started(other);
        ASSERT_TRUE(second);
        EXPECT_NE(second->chatHost(), sandbox->chatHost());
        const qint64 own = second->chatServerProcessID();
        ASSERT_NE(own, 0);
        EXPECT_NE(own, shared);
        second->stop();
        EXPECT_EQ(::kill(pid_t(own), 0), -1) << "its server goes on";
    }
    EXPECT_EQ(sandbox->chatServerProcessID(), shared);
}

// A registration the server answered with an error may have made the account all the same: asked
// again, it settles, and the account takes the password asked for last.
TEST_F(SharedChatServerTest, AnAccountAskedForAgainEndsWithTheLastPasswordAskedFor) {
    for (const char* password : {"first", "second"}) {
        Promise<void> created = chatServer().createAccount("100999", password);
        ASSERT_TRUE(test::waitFor(created, test::sandboxPatience)) << password;
        EXPECT_TRUE(created.isFulfilled())
            << password << ": " << (created.isRejected() ? created.error()->description().toStdString() : "");
    }
    for (const auto& [password, answer] : {std::pair{"first", 1}, {"second", 0}}) {
        EXPECT_EQ(chatCommand("check_password",
                              {{"user", "100999"}, {"host", sandbox->chatDomain()}, {"password", password}})
                      .toInt(-1),
                  answer)
            << password;
    }
}

}  // namespace
}  // namespace tovrin
