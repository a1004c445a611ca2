// Baseline: the same archive queries on a bare XMPPStream, with raw sqlite3 inserts for the catch-up.
//
// 1,000 archived chat messages, against an ejabberd of the benchmark's own (the sandbox's chat
// server with the test certificates), wall-clock time, same fixed iterations:
// - paged back 50 at a time through the chat client, which turns every page into directed messages
//   for the message source, beside the same queries sent on a bare stream that only gathers each
//   page's archived stanzas until its end marker. Both page until a short page.
// - the newer catch-up of a conversation whose fresh store holds only the archive marker of its
//   first message, 1,000 messages behind: through the chat client, the member's message stages and
//   the inbox, as a member session chains them, until every message is in the store file; beside
//   the same queries on the bare stream with raw sqlite3 inserts of the same rows, one transaction
//   per page. Both page until an empty page. (The real server refuses the empty `after` of a newer
//   query without a marker, so the catch-up starts from one.)
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

#include "API/AuthenticatedURLService.h"
#include "API/BannedUserListener.h"
#include "API/CertificateMismatchListener.h"
#include "API/ChatServerInfo.h"
#include "API/DeprecatedClientListener.h"
#include "AppModule.h"
#include "Blocked/BlockedUserManager.h"
#include "Chat/ArchiveMessageResultIDs.h"
#include "Chat/ChatCenter.h"
#include "Chat/ChatMessageSourceDelegate.h"
#include "Chat/Conversation.h"
#include "Chat/DirectedMessage.h"
#include "Chat/ImageFetchingChatMessageSource.h"
#include "Chat/InboxManagementMessageSource.h"
#include "Chat/LocalPersistenceMessageSource.h"
#include "Chat/SoundPlayingMessageSource.h"
#include "Chat/UserImageHashManager.h"
#include "Inbox/Inbox.h"
#include "InjectorKeys.h"
#include "Persistence/TovrinPersistence.h"
#include "Persistence/databasewrapper/Database.h"
#include "platform/di/Injector.h"
#include "platform/foundation/Date.h"
#include "platform/xmpp/XEP-0004/XMPPDataForm.h"
#include "platform/xmpp/XEP-0059/XMPPResultSet.h"
#include "platform/xmpp/XEP-0198/XMPPStreamManagement.h"
#include "platform/xmpp/XEP-0198/XMPPStreamManagementMemoryStorage.h"
#include "platform/xmpp/XEP-0313/XMPPMessageArchiveManagement.h"
#include "platform/xmpp/XEP-0333/XMPPMessage+ChatMarkers.h"
#include "platform/xmpp/XMPPIQ.h"
#include "platform/xmpp/XMPPPresence.h"
#include "platform/xmpp/XMPPStream.h"
#include "sandbox/ejabberd/EjabberdServer.h"
#include "support/ChatClient.h"
#include "support/RawChatStore.h"
#include "support/RunUntil.h"

namespace tovrin {
namespace {

constexpr int archivedCount = 1000;
constexpr int pageSize = 50;
constexpr int iterations = 5;
// Seeding waits on the server's archive writes, which a loaded machine slows many times over.
constexpr int seedingDeadline = 15 * 60 * 1000;
const QString domain = QStringLiteral("tovrin.test");
const QString member = QStringLiteral("1001");
const QString partner = QStringLiteral("1002");
// The catch-up's conversation: a first message the member's store has seen, then the 1,000.
const QString catchUpPartner = QStringLiteral("1003");
const QString password = QStringLiteral("secret");

QByteArray readFixture(const QString& name) {
    QFile file(QStringLiteral(TOVRIN_XMPP_FIXTURE_DIR "/certs/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

using bench::runUntil;
using bench::waitFor;

// What a bare stream sees: the archived stanzas of each query, and which queries ended.
class ArchiveCollector : public xmpp::XMPPStreamDelegate, public xmpp::XMPPStreamManagementDelegate {
public:
    void xmppStreamDidConnect(xmpp::XMPPStream&) override { connected = true; }
    void xmppStreamDidAuthenticate(xmpp::XMPPStream&) override { authenticated = true; }
    void xmppStreamDidReceivePresence(xmpp::XMPPStream&, const xmpp::XMPPPresence&) override {
        present = true;
    }
    void xmppStreamDidReceiveMessage(xmpp::XMPPStream&, const xmpp::XMPPMessage& message) override {
        const xmpp::XMLElement result = message.elementForName(QStringLiteral("result"));
        if (!result.isNull()) {
            const xmpp::XMLElement forwarded = result.elementForName(QStringLiteral("forwarded"));
            pages[result.attributeStringValueForName(QStringLiteral("queryid"))].results.append(
                {result.attributeStringValueForName(QStringLiteral("id")),
                 xmpp::XMPPMessage(forwarded.elementForName(QStringLiteral("message")))});
            return;
        }
        const xmpp::XMLElement fin = message.elementForName(QStringLiteral("fin"));
        if (!fin.isNull()) pages[fin.attributeStringValueForName(QStringLiteral("queryid"))].ended = true;
    }
    void xmppStreamManagementDidReceiveAckForStanzaIds(xmpp::XMPPStreamManagement&,
                                                       const QStringList& stanzaIds) override {
        acknowledged += int(stanzaIds.size());
    }

    struct Page {
        QList<std::pair<QString, xmpp::XMPPMessage>> results;
        bool ended = false;
    };
    QHash<QString, Page> pages;
    bool connected = false;
    bool authenticated = false;
    bool present = false;
    int acknowledged = 0;
};

// The pages the chat client delivers.
class PageCounter : public ChatMessageSourceDelegate {
public:
    void messageSourceDidReceiveDirectedMessage(ChatMessageSource&,
                                                const std::shared_ptr<DirectedMessage>&) override {}
    void messageSourceDidReceiveArchivedDirectedMessages(
        ChatMessageSource&, const std::vector<std::shared_ptr<DirectedMessage>>& messages,
        const QString& queryID, bool hasExhaustedHistory, const ArchiveMessageResultIDs& resultIDs,
        quint32) override {
        Page& page = pages[queryID];
        page.count = int(messages.size());
        page.exhausted = hasExhaustedHistory;
        page.oldestResultID = resultIDs.oldestArchiveResultID().value_or(QString());
        page.ended = true;
    }
    void messageSourceDidReceivePersistedChatMessages(ChatMessageSource&,
                                                      const std::vector<std::shared_ptr<ChatMessage>>&,
                                                      const std::shared_ptr<Conversation>&) override {}
    struct Page {
        int count = 0;
        bool exhausted = false;
        QString oldestResultID;
        bool ended = false;
    };
    QHash<QString, Page> pages;
};

xmpp::XMPPMessage chatMessage(int index, const QString& target = partner) {
    const QString messageID = QStringLiteral("bench-%1-%2").arg(target).arg(index);
    const QJsonObject body{{"sourceProfileId", member},
                           {"targetProfileId", target},
                           {"messageId", messageID},
                           {"timestamp", qint64(Date::now().millisecondsSince1970()) + index},
                           {"type", "text"},
                           {"body", QStringLiteral("Archived message number %1").arg(index)}};
    xmpp::XMPPMessage message =
        xmpp::XMPPMessage::messageWithType("chat", xmpp::XMPPJID::jidWithUser(target, domain));
    message.setElementID(messageID);
    message.addBody(QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)));
    xmpp::addMarkableChatMarker(message);
    return message;
}

// The server, the member's bare stream (which sent the archive's messages) and the member's chat
// client, made once for both variants.
class World {
public:
    // Made at first use; gone, with its server, as the application object goes.
    static World& shared() {
        if (!instance) {
            instance = new World;
            qAddPostRoutine([] {
                delete instance;
                instance = nullptr;
            });
        }
        return *instance;
    }

    ~World() {
        seedingWatch.reset();
        clientWatch.reset();
        if (center) center->disconnect();
        bareStream->disconnect();
        runUntil([&] { return bareStream->isDisconnected(); }, 5000);
        if (server) server->stop();
    }

    std::optional<QString> failure;
    // Where the catch-up starts: the newest archive marker the member's store holds.
    QString catchUpStartID;
    QString storePath;
    Injector injector;

    std::shared_ptr<xmpp::XMPPStream> bareStream = std::make_shared<xmpp::XMPPStream>();
    std::shared_ptr<ArchiveCollector> collector = std::make_shared<ArchiveCollector>();
    std::shared_ptr<ChatCenter> center;
    std::shared_ptr<PageCounter> pageCounter = std::make_shared<PageCounter>();
    // Every wait of the bench stops it at once when a connection it rests on is gone.
    std::unique_ptr<bench::ConnectionWatch> seedingWatch;
    std::unique_ptr<bench::ConnectionWatch> clientWatch;

private:
    inline static World* instance = nullptr;

    World() {
        const QByteArray authority = readFixture("ca.pem");
        server = std::make_unique<sandbox::EjabberdServer>(
            domain, readFixture("server.pem") + readFixture("server-key.pem") + authority);
        if (!waitFor(server->start()) || !waitFor(server->createAccount(member, password)) ||
            !waitFor(server->createAccount(partner, password)) ||
            !waitFor(server->createAccount(catchUpPartner, password))) {
            failure = QStringLiteral("the chat server did not start: see ") + server->logPath();
            return;
        }
        if (!seed(authority)) return;

        AppModule().configure(injector);
        injector.bindInstance<AuthenticatedURLService>(
            std::make_shared<bench::FixedChatServer>(server->address(), domain));
        bench::bindIgnoredListeners(injector);
        // The member's store, a fresh file for each catch-up.
        injector.bindFactory<Database>(InjectorKeyTovrinDatabase, [this](Injector&, const Arguments&) {
            return std::make_shared<Database>(storePath);
        });
        auto stream = std::make_shared<xmpp::XMPPStream>();
        stream->setTrustedCertificateAuthorities(authority);
        injector.bindInstance<xmpp::XMPPStream>(stream);
        center = injector.get<ChatCenter>();
        center->setMessageSourceDelegate(pageCounter);
        center->connectToChatWithProfileID(member, password);
        if (!runUntil([&] { return center->hasConnectedAndAuthenticatedSuccessfully(); }))
            failure = QStringLiteral("the chat client did not sign in");
        else
            clientWatch = bench::watchConnection(stream, QStringLiteral("the chat client's connection"));
    }

    // The member's messages to the partner, each acknowledged by the server, so all are archived.
    bool seed(const QByteArray& authority) {
        bareStream->setHostName(server->address());
        bareStream->setMyJID(xmpp::XMPPJID::jidWithUser(member, domain, QStringLiteral("bench")));
        bareStream->setTrustedCertificateAuthorities(authority);
        bareStream->addDelegate(collector, nullptr);
        streamManagement->automaticallyRequestAcksAfterStanzaCount(pageSize, 1.0);
        streamManagement->addDelegate(collector, nullptr);
        streamManagement->activate(bareStream);
        bareStream->connectWithTimeout(xmpp::XMPPStream::XMPPStreamTimeoutNone);
        if (!runUntil([&] { return collector->connected; })) return fail("the bare stream did not connect");
        bareStream->authenticateWithPassword(password);
        if (!runUntil([&] { return collector->authenticated; }))
            return fail("the bare stream did not sign in");
        bareStream->sendElement(xmpp::XMPPPresence());
        streamManagement->enableStreamManagementWithResumption(false, 0);
        if (!runUntil([&] { return collector->present; })) return fail("no presence echo");
        seedingWatch = bench::watchConnection(bareStream, QStringLiteral("the seeding connection"));
        QElapsedTimer seeding;
        seeding.start();
        for (int index = 0; index < archivedCount; ++index) bareStream->sendElement(chatMessage(index));
        for (int index = 0; index <= archivedCount; ++index)
            bareStream->sendElement(chatMessage(index, catchUpPartner));
        // The fault the watch must catch: the seeding connection gone before the server acknowledged.
        if (bench::faultInjected("drop-connection")) bareStream->disconnect();
        // The presence counts among the acknowledged stanzas. The server archives each message as it
        // acknowledges it, which takes half a minute idle and several on a loaded machine.
        if (!runUntil([&] { return collector->acknowledged >= 2 * archivedCount + 1; }, seedingDeadline)) {
            failure = QStringLiteral("the server acknowledged %1 of %2 seeded messages in %3 s")
                          .arg(collector->acknowledged - 1)
                          .arg(2 * archivedCount + 1)
                          .arg(seedingDeadline / 1000);
            return false;
        }
        qInfo().noquote() << QStringLiteral("ChatArchive: %1 messages seeded in %2 s")
                                 .arg(2 * archivedCount + 1)
                                 .arg(double(seeding.elapsed()) / 1000, 0, 'f', 1);
        return findCatchUpStart();
    }

    // The result id of the catch-up conversation's first message: the oldest page of one.
    bool findCatchUpStart() {
        const QString queryID = xmpp::XMPPStream::generateUUID();
        xmpp::XMLElement query(QStringLiteral("query"), xmpp::XMPPMessageArchiveManagementNamespace);
        query.addAttributeWithName(QStringLiteral("queryid"), queryID);
        query.addChild(xmpp::XMPPMessageArchiveManagement::createFormForTargetUserJID(
            *xmpp::XMPPJID::jidWithUser(catchUpPartner, domain)));
        query.addChild(xmpp::XMPPResultSet(1, std::nullopt, std::nullopt));
        bareStream->sendElement(
            xmpp::XMPPIQ::iqWithType(QStringLiteral("set"), xmpp::XMPPStream::generateUUID(), query));
        if (!runUntil([&] { return collector->pages.value(queryID).ended; }))
            return fail("the archive did not answer");
        const auto results = collector->pages.take(queryID).results;
        if (results.size() != 1) return fail("the catch-up conversation has no first message");
        catchUpStartID = results.first().first;
        return true;
    }

    bool fail(const char* reason) {
        failure = QString::fromLatin1(reason);
        return false;
    }

    std::unique_ptr<sandbox::EjabberdServer> server;
    std::shared_ptr<xmpp::XMPPStreamManagement> streamManagement =
        std::make_shared<xmpp::XMPPStreamManagement>(
            std::make_shared<xmpp::XMPPStreamManagementMemoryStorage>());
};

// One older page on the bare stream, as the chat client's query is put together; its results.
QList<std::pair<QString, xmpp::XMPPMessage>> bareOlderPage(World& world, const QString& before) {
    const QString queryID = xmpp::XMPPStream::generateUUID();
    xmpp::XMLElement query(QStringLiteral("query"), xmpp::XMPPMessageArchiveManagementNamespace);
    query.addAttributeWithName(QStringLiteral("queryid"), queryID);
    query.addChild(xmpp::XMPPMessageArchiveManagement::createFormForTargetUserJID(
        *xmpp::XMPPJID::jidWithUser(partner, domain)));
    query.addChild(xmpp::XMPPResultSet::resultSetWithMaxBefore(pageSize, before));
    world.bareStream->sendElement(
        xmpp::XMPPIQ::iqWithType(QStringLiteral("set"), xmpp::XMPPStream::generateUUID(), query));
    if (!runUntil([&] { return world.collector->pages.value(queryID).ended; })) return {};
    return world.collector->pages.take(queryID).results;
}

void ArchivePageBackOurs(benchmark::State& state) {
    World& world = World::shared();
    if (world.failure) {
        state.SkipWithError(world.failure->toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        int messages = 0;
        std::optional<QString> before;
        for (;;) {
            const QString queryID =
                world.center->retrieveArchivedMessagesExchangedWithProfileIDOlderThanMessageWithResultID(
                    partner, before);
            if (!runUntil([&] { return world.pageCounter->pages.value(queryID).ended; })) {
                state.SkipWithError("a page never came");
                return;
            }
            const PageCounter::Page page = world.pageCounter->pages.take(queryID);
            messages += page.count;
            if (page.exhausted) break;
            before = page.oldestResultID;
        }
        if (messages != archivedCount) state.SkipWithError("messages lost");
    }
    state.SetItemsProcessed(state.iterations() * archivedCount);
}

void ArchivePageBackBaseline(benchmark::State& state) {
    World& world = World::shared();
    if (world.failure) {
        state.SkipWithError(world.failure->toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        int messages = 0;
        QString before;
        for (;;) {
            const auto results = bareOlderPage(world, before);
            messages += int(results.size());
            if (results.size() < pageSize) break;
            before = results.first().first;
        }
        if (messages != archivedCount) state.SkipWithError("messages lost");
    }
    state.SetItemsProcessed(state.iterations() * archivedCount);
}

// One newer page on the bare stream, as the chat client's query is put together; its results.
QList<std::pair<QString, xmpp::XMPPMessage>> bareNewerPage(World& world, const QString& after) {
    const QString queryID = xmpp::XMPPStream::generateUUID();
    xmpp::XMLElement query(QStringLiteral("query"), xmpp::XMPPMessageArchiveManagementNamespace);
    query.addAttributeWithName(QStringLiteral("queryid"), queryID);
    query.addChild(xmpp::XMPPMessageArchiveManagement::createFormForTargetUserJID(
        *xmpp::XMPPJID::jidWithUser(catchUpPartner, domain)));
    query.addChild(xmpp::XMPPResultSet::resultSetWithMaxAfter(pageSize, after));
    world.bareStream->sendElement(
        xmpp::XMPPIQ::iqWithType(QStringLiteral("set"), xmpp::XMPPStream::generateUUID(), query));
    if (!runUntil([&] { return world.collector->pages.value(queryID).ended; })) return {};
    return world.collector->pages.take(queryID).results;
}

void CatchUpOurs(benchmark::State& state) {
    World& world = World::shared();
    if (world.failure) {
        state.SkipWithError(world.failure->toStdString().c_str());
        return;
    }
    QTemporaryDir folder;
    Injector& injector = world.injector;
    for (auto _ : state) {
        state.PauseTiming();
        world.storePath = folder.filePath(QStringLiteral("catch-up.sqlite"));
        bench::removeStore(world.storePath);
        const auto session = bench::makeMemberSession(injector);
        const auto store = session.store;
        const auto inbox = session.inbox;
        // The store is set up and the prune is done: only the catch-up is timed.
        if (!waitFor(store->updateInboxHistoryForProfileID(
                catchUpPartner, ArchiveMessageResultIDs(world.catchUpStartID, world.catchUpStartID)))) {
            state.SkipWithError("the store did not open");
            return;
        }
        const auto conversation = inbox->conversationWithTargetProfileID(catchUpPartner);
        state.ResumeTiming();

        conversation->retrieveNewerMessages();
        if (!runUntil([&] {
                return conversation->numberOfMessages() == std::size_t(archivedCount) &&
                       !inbox->isRetrievingNewerMessages();
            })) {
            state.SkipWithError("the catch-up did not end");
            return;
        }
        // Reads settle after every write queued before them.
        const auto stored = store->getChatMessagesExchangedWithProfileID(
            catchUpPartner, Date::now().addingTimeInterval(86400), 2 * archivedCount);
        if (!waitFor(stored) || stored.value()->size() != std::size_t(archivedCount)) {
            state.SkipWithError("messages lost");
            return;
        }

        state.PauseTiming();
        injector.endMemberScope();
        world.center->setMessageSourceDelegate(world.pageCounter);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * archivedCount);
}

// Each archived message's body, read as the chat client reads it.
std::vector<QJsonObject> bodiesOf(const QList<std::pair<QString, xmpp::XMPPMessage>>& results) {
    std::vector<QJsonObject> bodies;
    bodies.reserve(std::size_t(results.size()));
    for (const auto& result : results)
        bodies.push_back(QJsonDocument::fromJson(result.second.body().toUtf8()).object());
    return bodies;
}

void CatchUpBaseline(benchmark::State& state) {
    World& world = World::shared();
    if (world.failure) {
        state.SkipWithError(world.failure->toStdString().c_str());
        return;
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("catch-up-raw.sqlite"));
    for (auto _ : state) {
        state.PauseTiming();
        bench::removeStore(path);
        auto store = std::make_unique<bench::RawChatStore>(path, member);
        state.ResumeTiming();

        QString after = world.catchUpStartID;
        for (;;) {
            const auto results = bareNewerPage(world, after);
            if (results.isEmpty()) break;
            if (!store->saveBodies(bodiesOf(results))) {
                state.SkipWithError("a page was not saved");
                return;
            }
            after = results.last().first;
        }
        if (store->count() != archivedCount) {
            state.SkipWithError("messages lost");
            return;
        }

        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * archivedCount);
}

}  // namespace
}  // namespace tovrin

BENCHMARK(tovrin::CatchUpOurs)
    ->Name("ChatArchive/CatchUp1000/ours")
    ->Iterations(tovrin::iterations)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(tovrin::CatchUpBaseline)
    ->Name("ChatArchive/CatchUp1000/baseline")
    ->Iterations(tovrin::iterations)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(tovrin::ArchivePageBackOurs)
    ->Name("ChatArchive/PageBack1000/ours")
    ->Iterations(tovrin::iterations)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(tovrin::ArchivePageBackBaseline)
    ->Name("ChatArchive/PageBack1000/baseline")
    ->Iterations(tovrin::iterations)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
