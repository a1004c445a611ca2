#include "sandbox/ejabberd/EjabberdServer.h"

#include <signal.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "Persistence/databasewrapper/Database.h"
#include "fixtures/xmpp/ScriptedXMPPServer.h"
#include "sandbox/SandboxTestWorld.h"
#include "support/TestSupport.h"

namespace tovrin {
namespace {

using test::runUntil;
using test::waitFor;

std::unique_ptr<sandbox::EjabberdServer> startedServer(const QString& logFile = {}) {
    auto server = std::make_unique<sandbox::EjabberdServer>(QStringLiteral("tovrin.test"),
                                                            test::testServerCertificateChain());
    server->setLogFile(logFile);
    const Promise<void> started = server->start();
    EXPECT_TRUE(waitFor(started, test::sandboxPatience));
    EXPECT_TRUE(started.isFulfilled())
        << (started.isRejected() ? started.error()->description().toStdString() : "");
    return started.isFulfilled() ? std::move(server) : nullptr;
}

// A server said to be ready has made its store (accounts, passwords, archives) before anything was
// asked of it. It says it started before: the first request that needed the store made it (a new
// database's tables), which took seconds on a busy machine, while the requests beside it failed in
// the server (a registration answered 500, a member's session ended as it signed in).
TEST(EjabberdServerTest, AServerSaidToBeReadyHasMadeItsStore) {
    const std::unique_ptr<sandbox::EjabberdServer> server = startedServer();
    ASSERT_TRUE(server);
    ASSERT_TRUE(QFile::exists(server->databasePath()));
    Database store(server->databasePath());
    EXPECT_EQ(
        store.integerForSQL("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'users'"), 1);
}

// The kernel shares the processors between process sessions first, then between the threads of a
// session. In the session of a busy journey (a sanitized program and its threads) the server got a
// thread's share, and its own calls, which give up after 5 s, failed (sign-ins refused,
// registrations answered 500, archived messages lost): it runs in a session of its own.
TEST(EjabberdServerTest, TheServerRunsInAProcessSessionOfItsOwn) {
    const std::unique_ptr<sandbox::EjabberdServer> server = startedServer();
    ASSERT_TRUE(server);
    const pid_t process = pid_t(server->processID());
    EXPECT_EQ(::getsid(process), process);
    EXPECT_NE(::getsid(process), ::getsid(0));
}

// The server that ends, or stops listening while its process runs (restarting), is said to, with
// the end of its log; the log is kept where it was asked to be, after the server has gone.
TEST(EjabberdServerTest, AServerThatStopsServingIsSaidToWithTheEndOfItsLog) {
    QTemporaryDir kept;
    const QString logFile = kept.filePath("chat-server.log");
    std::unique_ptr<sandbox::EjabberdServer> server = startedServer(logFile);
    ASSERT_TRUE(server);
    const Promise<void> serving = server->serving();
    ASSERT_TRUE(waitFor(serving, test::sandboxPatience));
    EXPECT_TRUE(serving.isFulfilled());

    const qint64 process = server->processID();
    server->command("restart");
    std::optional<QString> said;
    ASSERT_TRUE(runUntil(
        [&] {
            const Promise<void> asked = server->serving();
            if (!waitFor(asked, test::sandboxPatience) || !asked.isRejected()) return false;
            said = asked.error()->description();
            return true;
        },
        test::sandboxPatience));
    EXPECT_TRUE(said->contains(QStringLiteral("stopped listening on %1:5222 while its process %2 runs")
                                   .arg(server->address())
                                   .arg(process)))
        << said->toStdString();
    EXPECT_TRUE(said->contains("Loading configuration")) << said->toStdString();

    ASSERT_EQ(::kill(pid_t(process), SIGKILL), 0);
    ASSERT_TRUE(runUntil([&] { return !server->isRunning(); }));
    const Promise<void> ended = server->serving();
    ASSERT_TRUE(waitFor(ended, test::sandboxPatience));
    ASSERT_TRUE(ended.isRejected());
    EXPECT_TRUE(ended.error()->description().contains("ended (killed by signal 9)"))
        << ended.error()->description().toStdString();

    server.reset();
    QFile log(logFile);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("Loading configuration"));
}

}  // namespace
}  // namespace tovrin
