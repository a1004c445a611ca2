// 1,000 archived chat messages paged back 50 at a time, against an ejabberd of the benchmark's own:
// through the chat client, which turns every page into directed messages for the message source,
// beside the same queries sent on a bare stream that only gathers each page's archived stanzas
// until its end marker. Both page until a short page; wall-clock time, same fixed iterations.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <functional>
#include <memory>

#include "API/AuthenticatedURLService.h"
#include "API/ChatServerInfo.h"
#include "AppModule.h"
#include "Chat/ChatCenter.h"
#include "Chat/ChatMessageSourceDelegate.h"
#include "Chat/DirectedMessage.h"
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

namespace tovrin {
namespace {

constexpr int archivedCount = 1000;
constexpr int pageSize = 50;
constexpr int iterations = 5;
const QString domain = QStringLiteral("tovrin.test");
const QString member = QStringLiteral("1001");
const QString partner = QStringLiteral("1002");
const QString password = QStringLiteral("secret");

QByteArray readFixture(const QString& name) {
    QFile file(QStringLiteral(TOVRIN_XMPP_FIXTURE_DIR "/certs/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool runUntil(const std::function<bool()>& condition, int timeoutMilliseconds = 60000) {
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer wake;
    wake.start(5);
    while (!condition()) {
        if (elapsed.elapsed() > timeoutMilliseconds) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

template <class T>
bool waitFor(const Promise<T>& promise) {
    return runUntil([&] { return !promise.isPending(); }) && promise.isFulfilled();
}

// The chat server's address as the bootstrap would give it.
class FixedChatServer : public AuthenticatedURLService {
public:
    explicit FixedChatServer(QString host) : AuthenticatedURLService(nullptr), host_(std::move(host)) {}
    Promise<ChatServerInfo> chatServerInfo() override {
        return Promise<ChatServerInfo>::resolved(ChatServerInfo("xmpp", host_, 5222, domain));
    }

private:
    QString host_;
};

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

xmpp::XMPPMessage chatMessage(int index) {
    const QString messageID = QStringLiteral("bench-%1").arg(index);
    const QJsonObject body{{"sourceProfileId", member},
                           {"targetProfileId", partner},
                           {"messageId", messageID},
                           {"timestamp", qint64(Date::now().millisecondsSince1970()) + index},
                           {"type", "text"},
                           {"body", QStringLiteral("Archived message number %1").arg(index)}};
    xmpp::XMPPMessage message =
        xmpp::XMPPMessage::messageWithType("chat", xmpp::XMPPJID::jidWithUser(partner, domain));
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
        if (center) center->disconnect();
        bareStream->disconnect();
        runUntil([&] { return bareStream->isDisconnected(); }, 5000);
        if (server) server->stop();
    }

    std::optional<QString> failure;

    std::shared_ptr<xmpp::XMPPStream> bareStream = std::make_shared<xmpp::XMPPStream>();
    std::shared_ptr<ArchiveCollector> collector = std::make_shared<ArchiveCollector>();
    std::shared_ptr<ChatCenter> center;
    std::shared_ptr<PageCounter> pageCounter = std::make_shared<PageCounter>();

private:
    inline static World* instance = nullptr;

    World() {
        const QByteArray authority = readFixture("ca.pem");
        server = std::make_unique<sandbox::EjabberdServer>(
            domain, readFixture("server.pem") + readFixture("server-key.pem") + authority);
        if (!waitFor(server->start()) || !waitFor(server->createAccount(member, password)) ||
            !waitFor(server->createAccount(partner, password))) {
            failure = QStringLiteral("the chat server did not start: see ") + server->logPath();
            return;
        }
        if (!seed(authority)) return;

        AppModule().configure(injector);
        injector.bindInstance<AuthenticatedURLService>(std::make_shared<FixedChatServer>(server->address()));
        auto stream = std::make_shared<xmpp::XMPPStream>();
        stream->setTrustedCertificateAuthorities(authority);
        injector.bindInstance<xmpp::XMPPStream>(stream);
        center = injector.get<ChatCenter>();
        center->setMessageSourceDelegate(pageCounter);
        center->connectToChatWithProfileID(member, password);
        if (!runUntil([&] { return center->hasConnectedAndAuthenticatedSuccessfully(); }))
            failure = QStringLiteral("the chat client did not sign in");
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
        for (int index = 0; index < archivedCount; ++index) bareStream->sendElement(chatMessage(index));
        // The presence counts among the acknowledged stanzas.
        if (!runUntil([&] { return collector->acknowledged >= archivedCount; }))
            return fail("the server did not acknowledge every message");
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
    Injector injector;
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

}  // namespace
}  // namespace tovrin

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
