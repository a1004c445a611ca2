/*
 * Runs the sandbox both as a separate program and in-process through SandboxTest fixtures, and
 * checks its life cycle from start to finish. The program test reads the ready banner from
 * standard output and takes the web, admin and chat addresses and the chat server's process id
 * from it. It feeds the info file the program wrote to LaunchConfiguration, makes one bootstrap
 * call, then terminates the program and checks that the chat process has gone and that every port
 * it used can be bound again. The fixture tests drive a running sandbox through its admin
 * interface: they switch certificates in secure mode, reset the world, and kill the chat server
 * with SIGKILL to check that accounts and archives survive a restart.
 */
#include "sandbox/Sandbox.h"

#include <signal.h>

#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <cerrno>

#include "LaunchConfiguration.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "sandbox/SandboxTestSupport.h"
#include "sandbox/chat/ChatTestSupport.h"

namespace tovrin {
namespace {

using test::SandboxTest;

// Binds a throwaway server to the address and port. Success means nothing else holds the port, and
// the probe releases it again when it goes out of scope.
bool canListenOn(const QString& address, quint16 port) {
    QTcpServer probe;
    return probe.listen(QHostAddress(address), port);
}

QString captured(const QString& text, const char* pattern) {
    return QRegularExpression(QString::fromLatin1(pattern)).match(text).captured(1);
}

TEST(SandboxProgramTest, StartsReadyAndStopsLeavingNoProcessAndNoPortBehind) {
    // The info file lives in a temporary folder, which is removed when the folder goes out of
    // scope at the end of the test.
    QTemporaryDir folder;
    const QString infoFile = folder.filePath("info.json");
    QProcess program;
    program.start(QStringLiteral(TOVRIN_SANDBOX_EXECUTABLE),
                  {"--any-ports", "--members", "20", "--info", infoFile});
    QString output;
    // Output is added to on each poll because readAllStandardOutput only returns what arrived
    // since the last read. The loop also ends if the program exits, so an early crash fails
    // quickly instead of waiting out the full patience.
    ASSERT_TRUE(test::runUntil(
        [&] {
            output += QString::fromUtf8(program.readAllStandardOutput());
            return output.contains("Press Ctrl-C to stop.") || program.state() == QProcess::NotRunning;
        },
        test::sandboxPatience))
        << output.toStdString();
    // Only the ready line tells a successful start apart from an exit that also ended the wait.
    // Standard error is appended to the message to show why the program stopped.
    ASSERT_TRUE(output.contains("Tovrin sandbox is ready."))
        << output.toStdString() << program.readAllStandardError().toStdString();
    const QUrl web(captured(output, "web service +(\\S+)"));
    const QUrl admin(captured(output, "admin interface +(\\S+)/admin"));
    const QString chatAddress = captured(output, "chat server +([0-9.]+):5222");
    // Takes the number from the first "process N)" in the output. If there is no match, toLongLong
    // gives 0, which the later ASSERT_GT rejects before kill is called.
    const qint64 chatProcess = captured(output, "process ([0-9]+)\\)").toLongLong();
    EXPECT_TRUE(output.contains("demo@tovrin.test / sandbox"));

    // The client's configuration names the web host, the authority, the device token and the
    // position the seeded members live around.
    Bundle bundle{QVariantMap()};
    // The client's own option parsing reads the file the program wrote into an empty bundle, so
    // the checks below see exactly what a launched client would see.
    ASSERT_FALSE(LaunchConfiguration::apply({"tovrin", "--info", infoFile}, {}, bundle,
                                            FileManager::defaultManager()));
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("TovrinHostURL").toString(), web.toString());
    // Only checks that the named authority file exists, not what it contains.
    EXPECT_TRUE(QFile::exists(bundle.objectForInfoDictionaryKey("TovrinExtraTrustedCAFile").toString()));
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("RemoteNotificationDeviceToken"),
              sandbox::Sandbox::remoteNotificationDeviceToken);
    const QVariantMap fixedLocation = bundle.objectForInfoDictionaryKey("TovrinFixedLocation").toMap();
    const Coordinate defaultPosition = sandbox::SandboxOptions().defaultPosition;
    EXPECT_EQ(fixedLocation.value("latitude").toDouble(), defaultPosition.latitude);
    EXPECT_EQ(fixedLocation.value("longitude").toDouble(), defaultPosition.longitude);

    // A standalone session is used, not a fixture world, because the sandbox runs in another
    // process here.
    net::URLSession session(test::patientSessionConfiguration(), std::make_shared<test::FakeReachability>());
    Promise<net::DataTaskResponse> bootstrap =
        session.dataTaskPromise(net::URLRequest(web.resolved(QUrl("/v3/bootstrap"))));
    ASSERT_TRUE(test::waitFor(bootstrap, test::sandboxPatience));
    EXPECT_EQ(bootstrap.value()->response.statusCode(), 200);

    // On Unix, terminate sends SIGTERM. A normal exit with code 0 shows the program handles the
    // signal instead of being killed by it.
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(test::sandboxPatience));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    ASSERT_GT(chatProcess, 0);
    // Signal 0 only probes whether a process exists. A result of -1 with ESRCH means the chat
    // server process is gone. errno has to be read right after this call, before anything else can
    // change it.
    EXPECT_EQ(::kill(pid_t(chatProcess), 0), -1);
    EXPECT_EQ(errno, ESRCH);
    // Web and admin use the ports printed in the banner, while the chat server uses the fixed
    // ports 5222 and 5280 on its own address. A listener left behind by any of them would make its
    // bind fail.
    EXPECT_TRUE(canListenOn("127.0.0.1", quint16(web.port())));
    EXPECT_TRUE(canListenOn("127.0.0.1", quint16(admin.port())));
    EXPECT_TRUE(canListenOn(chatAddress, 5222));
    EXPECT_TRUE(canListenOn(chatAddress, 5280));
}

// The shared fixture with secure set, so the sandbox serves https under its own certificate
// authority.
class SecureSandboxTest : public SandboxTest {
protected:
    sandbox::SandboxOptions options() const override {
        sandbox::SandboxOptions options = SandboxTest::options();
        options.secure = true;
        return options;
    }

    // A bootstrap call over a new connection, trusting the sandbox's authority or not.
    Promise<QJsonValue> bootstrap(bool trustingTheSandbox) {
        net::URLSessionConfiguration configuration = test::patientSessionConfiguration();
        // Without the sandbox's authority file, the session does not trust the sandbox
        // certificate. The test expects this to surface as a certificate-mismatch error.
        if (trustingTheSandbox)
            configuration.additionalTrustedCAFile = sandbox::Sandbox::certificateAuthorityFile();
        // A fresh session for each call means each call makes its own handshake and sees whichever
        // certificate the sandbox presents at that moment. The fixture's reachability is shared
        // between them.
        const auto client =
            web.makeService(std::make_shared<net::URLSession>(configuration, web.reachability));
        return settled(client->JSONWithURLRequest(client->GETRequestWithURL(
            BootstrapService::bootstrapURLWithHostURL(sandbox->webURL()), std::nullopt)));
    }
};

TEST_F(SecureSandboxTest, TheClientTrustsTheSandboxUntilItPresentsACertificateForAnotherName) {
    EXPECT_EQ(sandbox->webURL().scheme(), "https");
    const QJsonObject answer = answerOf(bootstrap(true));
    // Every service entry in the bootstrap answer must advertise https, not only the web host the
    // client called.
    for (const char* host : {"media", "upload", "web", "authenticationWeb"}) {
        EXPECT_EQ(BootstrapService::firstServiceEntry(answer, QLatin1String(host)).value("protocol"), "https")
            << host;
    }
    // An authority the client does not trust is reported with the same error code as a certificate
    // for the wrong name.
    EXPECT_EQ(errorCodeOf(bootstrap(false)), TovrinServiceErrorCertificateMismatch);

    // The admin switch makes the sandbox present a certificate for another name, so even a trusted
    // authority now fails.
    ASSERT_EQ(admin("POST", "/admin/certificate", QJsonObject{{"matching", false}}).first, 200);
    EXPECT_EQ(errorCodeOf(bootstrap(true)), TovrinServiceErrorCertificateMismatch);
    // By now two listener calls have been recorded, and the second is the mismatch notice that
    // followed the name change.
    ASSERT_EQ(web.listeners->calls.size(), 2u);
    EXPECT_EQ(web.listeners->calls[1].name, "certificateMismatched");

    // Switching back restores success, which shows the mismatch is state kept by the sandbox, not
    // by the client. An error code of 0 means no error.
    ASSERT_EQ(admin("POST", "/admin/certificate", QJsonObject{{"matching", true}}).first, 200);
    EXPECT_EQ(errorCodeOf(bootstrap(true)), 0);
}

TEST_F(SandboxTest, AResetMakesANewWorldAndForgetsEverySession) {
    const test::SignedInMember demo = signInAsDemoMember();
    test::ChatConnection connection(*sandbox, demo.profileID);
    ASSERT_TRUE(connection.signIn(demo.xmppToken));
    // Member 100002 is one the sandbox runs itself, so a reply to this message is expected.
    connection.send("100002", "text", "Before the reset");
    ASSERT_FALSE(connection.waitForChatMessage("100002", "text").isNull());
    // Member 100010's display name is kept so the test can show that the new seed built a
    // different world.
    const QString nameBefore = admin("GET", "/admin/members/100010").second.value("displayName").toString();
    const QJsonObject standardLists =
        answerOf(send(TovrinAPIRequest::GETRequestWithPath("/v3/managed-fields", std::nullopt)));
    // Managed fields are cleared before the reset. The later comparison then proves the reset
    // restored the standard lists, rather than the lists simply being left untouched.
    ASSERT_EQ(admin("POST", "/admin/managed-fields", QJsonObject{{"fields", QJsonObject()}}).first, 200);

    // A reset with seed 2: member 100010's name is expected to change with it.
    ASSERT_EQ(admin("POST", "/admin/reset", QJsonObject{{"seed", 2}}).first, 200);
    // The session is gone; the client renews it with the stored credentials (the demo member is in
    // every world) and the call goes through.
    answerOf(sendSignedIn(TovrinAPIRequest::GETRequestWithPath("/v3/me/favorites", std::nullopt)));
    // After the renewed call, the client holds new credentials whose session token differs from
    // the one issued before the reset.
    ASSERT_TRUE(world->session()->credentials());
    EXPECT_NE(world->session()->credentials()->sessionToken(), demo.sessionToken);
    const test::SignedInMember again = signInAsDemoMember();
    EXPECT_NE(admin("GET", "/admin/members/100010").second.value("displayName").toString(), nameBefore);
    EXPECT_EQ(answerOf(send(TovrinAPIRequest::GETRequestWithPath("/v3/managed-fields", std::nullopt))),
              standardLists);
    // An empty conversation list shows the reset also dropped the earlier message on the service
    // side.
    EXPECT_TRUE(answerOf(sendSignedIn(TovrinAPIRequest::GETRequestWithPath(
                             "/v3/me/conversations", URLQueryItems{{"quantity", "50"}})))
                    .value("conversations")
                    .toArray()
                    .isEmpty());
    // The chat server starts empty, and the members the sandbox runs answer again.
    test::ChatConnection fresh(*sandbox, again.profileID);
    ASSERT_TRUE(fresh.signIn(again.xmppToken));
    // An empty archive shows the chat server itself was emptied by the reset.
    EXPECT_TRUE(fresh.archive("100002").isEmpty());
    fresh.send("100002", "text", "After the reset");
    EXPECT_FALSE(fresh.waitForChatMessage("100002", "text").isNull());
}

// As a test kills it by its process id: the admin interface starts it again, with what it kept.
// Killed at once after the answer: what the server confirmed (the account, both messages) is kept.
TEST_F(SandboxTest, AKilledChatServerStartsAgainWithItsAccountsAndArchives) {
    const test::SignedInMember demo = signInAsDemoMember();
    {
        // The connection lives inside a block so that it disconnects before the server is killed.
        test::ChatConnection connection(*sandbox, demo.profileID);
        ASSERT_TRUE(connection.signIn(demo.xmppToken));
        connection.send("100002", "text", "Before the kill");
        ASSERT_FALSE(connection.waitForChatMessage("100002", "text").isNull());
    }
    // A start request while the server is running is refused with 409.
    EXPECT_EQ(admin("POST", "/admin/chat-server/start").first, 409);
    // The admin status reports the chat server's process id, which must match the one the
    // in-process sandbox tracks.
    const qint64 killed =
        admin("GET", "/admin").second.value("chat").toObject().value("processId").toInteger();
    ASSERT_EQ(killed, sandbox->chatServerProcessID());
    ASSERT_EQ(::kill(pid_t(killed), SIGKILL), 0);
    // The sandbox notices the death and clears its process id to 0. Waiting for that first keeps
    // the start request below from being refused with 409.
    ASSERT_TRUE(test::runUntil([&] { return sandbox->chatServerProcessID() == 0; }, test::sandboxPatience));

    const auto [status, answer] = admin("POST", "/admin/chat-server/start");
    ASSERT_EQ(status, 200) << answer.value("message").toString().toStdString();
    const qint64 started =
        admin("GET", "/admin").second.value("chat").toObject().value("processId").toInteger();
    EXPECT_NE(started, 0);
    // A different process id shows that a new process started, rather than the old one surviving
    // the kill.
    EXPECT_NE(started, killed);
    // The member's account and archive outlived the kill, and the members the sandbox runs answer.
    test::ChatConnection again(*sandbox, demo.profileID);
    ASSERT_TRUE(again.signIn(demo.xmppToken));
    EXPECT_FALSE(again.archive("100002").isEmpty());
    again.send("100002", "text", "After the restart");
    EXPECT_FALSE(again.waitForChatMessage("100002", "text").isNull());

    // What the chat server took between the two, in order, each once.
    const QJsonArray messages = admin("GET", "/admin/members/" + demo.profileID + "/messages?with=100002")
                                    .second.value("messages")
                                    .toArray();
    // Only the demo member's own message bodies are kept, because the answering member's replies
    // are interleaved in the list.
    QStringList mine;
    for (const QJsonValue& message : messages) {
        if (message.toObject().value("from").toString() == demo.profileID)
            mine << message.toObject().value("body").toString();
    }
    // Exactly two messages, in sending order: nothing was lost or repeated across the restart.
    EXPECT_EQ(mine, QStringList({"Before the kill", "After the restart"}));
    // Read from the sandbox's own log of what the chat server took, not from the server's archive.
    EXPECT_EQ(
        admin("GET", "/admin/members/" + demo.profileID + "/messages?with=100002").second.value("source"),
        QJsonValue("log"));
    // A partner id of 0 is rejected with 400.
    EXPECT_EQ(admin("GET", "/admin/members/" + demo.profileID + "/messages?with=0").first, 400);
}

// Killed hard a while after archiving, when the server has written a long run of changes out at
// once: every archived message is there after the restart, once and in order.
TEST_F(SandboxTest, AChatServerKilledAfterArchivingKeepsEveryArchivedMessage) {
    constexpr int count = 600;
    const test::SignedInMember demo = signInAsDemoMember();
    // The sandbox exchanges count messages between the two members. The promise must be fulfilled,
    // not merely settled, before the archive is checked.
    const Promise<void> exchanged = sandbox->exchangeHistory(demo.profileID, "100002", count);
    ASSERT_TRUE(test::waitFor(exchanged, test::sandboxPatience));
    ASSERT_TRUE(exchanged.isFulfilled());
    QStringList expected;
    // The expected texts run from "Message 1 of 600" to "Message 600 of 600".
    for (int index = 1; index <= count; ++index)
        expected << QStringLiteral("Message %1 of %2").arg(index).arg(count);
    // The history's texts, without the markers and the answering member's answers between them.
    const auto bodies = [](const QList<xmpp::XMPPMessage>& archived) {
        QStringList texts;
        for (const xmpp::XMPPMessage& message : archived) {
            const QString text = test::chatBodyOf(message).value("body").toString();
            // Keeps only chat messages whose body starts with "Message ", which drops the markers
            // and the replies.
            if (message.isChatMessage() && text.startsWith("Message ")) texts << text;
        }
        return texts;
    };
    {
        test::ChatConnection connection(*sandbox, demo.profileID);
        ASSERT_TRUE(connection.signIn(demo.xmppToken));
        // The archive is checked before the kill, so any later difference can only come from the
        // restart.
        ASSERT_EQ(bodies(connection.wholeArchive("100002")), expected);
    }

    const qint64 killed = sandbox->chatServerProcessID();
    ASSERT_EQ(::kill(pid_t(killed), SIGKILL), 0);
    ASSERT_TRUE(test::runUntil([&] { return sandbox->chatServerProcessID() == 0; }, test::sandboxPatience));
    // A start is accepted with 200 once the sandbox has cleared the process id.
    ASSERT_EQ(admin("POST", "/admin/chat-server/start").first, 200);

    test::ChatConnection again(*sandbox, demo.profileID);
    ASSERT_TRUE(again.signIn(demo.xmppToken));
    // The same list as before: every message is present, once each and in order.
    EXPECT_EQ(bodies(again.wholeArchive("100002")), expected);
}

}  // namespace
}  // namespace tovrin
