// Baseline: a bare TLS socket taking the same stanzas from the same server (a TLS record's worth a
// turn, as our stream), libxml2's push parser and each body's JSON decoded on a thread of their own,
// and the same rows inserted there with raw sqlite3, one transaction for each read: the raw store's
// batched insert of the burst, with nothing shown.
//
// A burst of 1,000 of the peer's texts arriving at once, through the program's path: a chat server on
// a thread of its own (`support/ArchivePageServer.h`) sends them over the TLS connection the chat
// client signed in on; the stream's reading, `ChatCenter`, the member's message stages (the known-id
// look-up, the badge, the sound, the store's save), the inbox and its list's presenter, the
// conversation and the chat screen laid out and painted, a frame every 16 ms as a display asks.
// - `ChatBurst`: live texts into the open chat with the peer (the Inbox tab's list made behind it).
// - `ChatBurstHeld`: texts the server held while the member was away, delivered as it signs in (each
//   with the server's delay stamp): they go to the store and the inbox list, which is on the screen.
// Timed from the moment the server sends the burst until the last text shows and every row is in the
// store's file. Counters: the longest main-loop turn on the wall clock and the most CPU of the main
// thread in any turn (`turn_…`), and the resident memory added once the rows are stored.
#include <benchmark/benchmark.h>

#include <QAbstractListModel>
#include <QApplication>
#include <QFile>
#include <QJsonObject>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "API/NearbyUser.h"
#include "Cascade/NearbyUserManager.h"
#include "Chat/ChatCenter.h"
#include "Chat/Conversation.h"
#include "Chat/CurrentConversationManager.h"
#include "Chat/LastSeenMessageInfoManager.h"
#include "Chat/XMPPMessageBuilder.h"
#include "Inbox/ConversationSummaryPresenter.h"
#include "Inbox/Screens/InboxTableViewController.h"
#include "Media/MediaService.h"
#include "Persistence/TovrinPersistence.h"
#include "platform/di/Injector.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/system/Application.h"
#include "platform/system/Screen.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/views/Window.h"
#include "platform/xmpp/XMPPMessage.h"
#include "platform/xmpp/XMPPStream.h"
#include "support/ArchivePageServer.h"
#include "support/BareTextReader.h"
#include "support/ChatClient.h"
#include "support/ChatScreen.h"
#include "support/Checks.h"
#include "support/LiveChat.h"
#include "support/MainLoopStalls.h"
#include "support/RawChatStore.h"
#include "support/RegisterPair.h"
#include "support/RunUntil.h"
#include "support/StoreQueue.h"

namespace tovrin {
namespace {

constexpr int Iterations = 3;
constexpr int Burst = 1000;
constexpr int ScreenWidth = 375;
constexpr int ScreenHeight = 667;
const QString Member = QStringLiteral("7");
const QString Peer = QStringLiteral("42");
const QString Certificates = QStringLiteral(TOVRIN_XMPP_FIXTURE_DIR "/certs");
const QString Greeting = QStringLiteral("Are you there?");

enum class Arrival { Live, HeldWhileAway };

QString messageID(int iteration, int index) {
    return QStringLiteral("i%1-m%2").arg(iteration).arg(index);
}

// A text of the peer's as the chat server routes it to the member; a held one carries the server's
// stamp of when it took it.
QByteArray textStanza(const QString& id, const QString& text, Date sent, Arrival arrival) {
    xmpp::XMPPMessage message = bench::routedText(id, text, Peer, Member, sent);
    if (arrival == Arrival::HeldWhileAway) {
        xmpp::XMLElement delay(QStringLiteral("delay"), QStringLiteral("urn:xmpp:delay"));
        delay.addAttributeWithName(QStringLiteral("stamp"),
                                   sent.toQDateTime().toUTC().toString(Qt::ISODateWithMs));
        message.addChild(delay);
    }
    return message.compactXMLData();
}

// The burst, the peer's texts a few milliseconds apart, the last just now.
QByteArray burst(int iteration, Arrival arrival) {
    const Date now = Date::now();
    QByteArray stanzas;
    for (int index = 0; index < Burst; ++index) {
        stanzas +=
            textStanza(messageID(iteration, index),
                       QStringLiteral("Where were you? This is my text number %1 of the day").arg(index),
                       now.addingTimeInterval(0.005 * (index - Burst)), arrival);
    }
    return stanzas;
}

// The Inbox tab's list over the member's presenter, as its container sets it up.
std::shared_ptr<InboxTableViewController> inboxList(
    Injector& injector, const std::shared_ptr<MediaService>& media,
    const std::shared_ptr<ConversationSummaryPresenter>& presenter) {
    auto list = std::make_shared<InboxTableViewController>();
    const auto notifications = std::make_shared<NotificationCenter>();
    list->setupWithMediaService({
        .mediaService = media,
        .conversationSummaryPresenter = presenter,
        .currentDateProvider = std::make_shared<DeviceCurrentDateProvider>(),
        .lastSeenMessageInfoManager = injector.get<LastSeenMessageInfoManager>(),
        .nearbyUserManager = std::make_shared<NearbyUserManager>(nullptr),
        .application = std::make_shared<Application>(notifications),
        .notificationCenter = notifications,
    });
    return list;
}

bool showsLast(const ConversationSummaryPresenter& presenter, const QString& lastID) {
    const auto summary = presenter.conversationSummaryForProfileID(Peer);
    return summary && summary->mostRecentMessage() && summary->mostRecentMessage()->messageID() == lastID;
}

void burstOurs(benchmark::State& state, Arrival arrival) {
    ui::ImmediateAnimations immediate;
    bench::SignedInChatClient client(Certificates, Member);
    if (!client.center) {
        state.SkipWithError("the chat client did not sign in");
        return;
    }
    const bool live = arrival == Arrival::Live;
    bench::StallRecorder turns;
    qint64 mostAdded = 0;
    int iteration = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString lastID = messageID(iteration, Burst - 1);
        bench::removeStore(client.storePath);
        const auto session = bench::makeMemberSession(client.injector);
        const auto store = session.store;
        const auto& presenter = session.inbox->conversationSummaryPresenter();
        const auto conversation = session.inbox->conversationWithTargetProfileID(Peer);
        ui::Window window(nullptr);
        window.resize(ScreenWidth, ScreenHeight);
        QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
        auto list = inboxList(client.injector, client.media, presenter);
        std::shared_ptr<ChatViewController> chat;
        if (live) {
            // The chat opens, finds nothing stored, asks the archive and hears of nothing; the peer's
            // greeting comes. The inbox list stands behind it, made but not shown.
            list->view();
            chat = bench::chatScreen(client.media, conversation, Peer,
                                     client.injector.get<CurrentConversationManager>());
            window.setRootViewController(chat);
        } else {
            window.setRootViewController(list);
        }
        window.show();
        window.layoutIfNeeded();
        if (live) {
            if (!bench::runUntil([&] { return client.server.holdsQuery(); })) {
                state.SkipWithError("the chat asked the archive for no page");
                break;
            }
            client.server.release(bench::EmptyArchivePage);
        }
        client.server.push(textStanza(messageID(iteration, -1), Greeting, Date::now().addingTimeInterval(-60),
                                      Arrival::Live));
        if (!bench::runUntil([&] { return showsLast(*presenter, messageID(iteration, -1)); })) {
            state.SkipWithError("the greeting never came");
            break;
        }
        bench::runUntil([] { return false; }, 300);
        bench::drain(store);
        window.layoutIfNeeded();
        window.render(&image);
        // Dated after the greeting, the last just now.
        const QByteArray stanzas = burst(iteration, arrival);
        const qint64 before = bench::residentBytes();
        state.ResumeTiming();
        turns.start();
        {
            bench::Frames frames([&] {
                window.layoutIfNeeded();
                window.render(&image);
            });
            client.server.push(stanzas);
            const bool arrived = bench::runUntil([&] {
                return showsLast(*presenter, lastID) &&
                       (!live || conversation->numberOfMessages() >= std::size_t(1 + Burst));
            });
            if (!arrived) {
                state.SkipWithError("the burst never came whole");
                break;
            }
            bench::drain(store);
        }
        bench::runSteps({[&] {
            window.layoutIfNeeded();
            window.render(&image);
        }});
        turns.stop();
        state.PauseTiming();
        mostAdded = std::max(mostAdded, bench::residentBytes() - before);
        bench::requireRows(client.storePath, "ChatMessages", 1 + Burst);
        ++iteration;
        window.setRootViewController(nullptr);
        chat.reset();
        list.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        bench::drain(store);
        client.injector.endMemberScope();
        state.ResumeTiming();
    }
    turns.report(state, "turn_");
    state.counters["resident_added_mb"] = double(mostAdded) / (1024.0 * 1024.0);
}

// On the reading thread: the rows of each read inserted in one transaction as it is parsed.
class RowWriter : public QObject {
public:
    RowWriter(const QString& path, std::atomic<int>& stored)
        : store_(path, Member),
          stored_(stored),
          reader_(bench::BareTextReader::Bodies{[this](const QJsonObject& body) { rows_.push_back(body); }}) {
    }

    void read(const QByteArray& data) {
        reader_.read(data);
        if (rows_.empty()) return;
        if (store_.saveBodies(rows_)) stored_ += int(rows_.size());
        rows_.clear();
    }

private:
    bench::RawChatStore store_;
    std::atomic<int>& stored_;
    std::vector<QJsonObject> rows_;
    bench::BareTextReader reader_;
};

void burstBaseline(benchmark::State& state, Arrival arrival) {
    bench::ArchivePageServer server(Certificates, true);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("burst-raw.sqlite"));
    bench::StallRecorder turns;
    QThread readingThread;
    readingThread.start();
    qint64 mostAdded = 0;
    int iteration = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray stanzas = burst(iteration++, arrival);
        bench::removeStore(path);
        std::atomic<int> stored = 0;
        auto* writer = new RowWriter(path, stored);
        writer->moveToThread(&readingThread);
        QSslSocket socket;
        if (const char* failure = server.connectBare(socket, writer, "texts")) {
            state.SkipWithError(failure);
            break;
        }
        QCoreApplication::sendPostedEvents();
        const qint64 before = bench::residentBytes();
        state.ResumeTiming();
        turns.start();
        server.release({stanzas});
        if (!bench::runUntil([&] { return stored == Burst; })) {
            state.SkipWithError("the burst was not stored whole");
            break;
        }
        turns.stop();
        state.PauseTiming();
        mostAdded = std::max(mostAdded, bench::residentBytes() - before);
        socket.abort();
        QMetaObject::invokeMethod(
            writer, [writer] { delete writer; }, Qt::BlockingQueuedConnection);
        bench::requireRows(path, "ChatMessages", Burst);
        state.ResumeTiming();
    }
    readingThread.quit();
    readingThread.wait();
    turns.report(state, "turn_");
    state.counters["resident_added_mb"] = double(mostAdded) / (1024.0 * 1024.0);
}

void ChatBurst_ours(benchmark::State& state) {
    burstOurs(state, Arrival::Live);
}
void ChatBurst_baseline(benchmark::State& state) {
    burstBaseline(state, Arrival::Live);
}
void ChatBurstHeld_ours(benchmark::State& state) {
    burstOurs(state, Arrival::HeldWhileAway);
}
void ChatBurstHeld_baseline(benchmark::State& state) {
    burstBaseline(state, Arrival::HeldWhileAway);
}

const bool registered = bench::registerPair("ChatBurst", ChatBurst_ours, ChatBurst_baseline, Iterations,
                                            benchmark::kMillisecond) &&
                        bench::registerPair("ChatBurstHeld", ChatBurstHeld_ours, ChatBurstHeld_baseline,
                                            Iterations, benchmark::kMillisecond);

}  // namespace
}  // namespace tovrin
