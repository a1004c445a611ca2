// Baseline: a bare TLS socket taking the same stanzas from the same server (a TLS record's worth a
// turn, as our stream), their bytes read by libxml2's push parser and each body's JSON decoded on a
// thread of their own, each text shown as it is read in a bare QListView shortened alike: same work,
// raw Qt and libxml2.
//
// A text of a megabyte (words and spaces) from the peer arrives in the open chat, ten short ones
// after it. The member's chat screen is open on the peer's conversation (its archive page empty, the
// peer's greeting shown) when the chat server, on a thread of its own (`support/ArchivePageServer.h`),
// sends the peer's live chat stanzas over the TLS connection the chat client signed in on. They take
// the program's path: the stream's reading, `ChatCenter`, the member's message stages and inbox, the
// conversation, the chat screen's layout and painting, a frame drawn every 16 ms as a display would
// ask for one. Timed from the moment the server sends the stanzas until the last text is painted.
// Counters: the longest main-loop stall (wall clock and the thread's CPU) and the stalls over 50 ms.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <QAbstractListModel>
#include <QApplication>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QPainter>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstring>
#include <functional>

#include "AppModule.h"
#include "Categories/UI/Font+Tovrin.h"
#include "Chat/ChatCenter.h"
#include "Chat/Conversation.h"
#include "Chat/TextMessage.h"
#include "Chat/XMPPMessageBuilder.h"
#include "InjectorKeys.h"
#include "Media/MediaService.h"
#include "Persistence/TovrinPersistence.h"
#include "Persistence/databasewrapper/Database.h"
#include "platform/di/Injector.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/system/Screen.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/views/Window.h"
#include "platform/xmpp/XMPPMessage.h"
#include "platform/xmpp/XMPPStream.h"
#include "support/ArchivePageServer.h"
#include "support/BareList.h"
#include "support/BareTextReader.h"
#include "support/ChatClient.h"
#include "support/ChatScreen.h"
#include "support/LiveChat.h"
#include "support/MainLoopStalls.h"
#include "support/RegisterPair.h"
#include "support/RunUntil.h"

namespace tovrin {
namespace {

constexpr int Iterations = 3;
constexpr int FollowingTexts = 10;
constexpr int Texts = FollowingTexts + 1;
constexpr int ScreenWidth = 375;
constexpr int ScreenHeight = 667;
const QString Member = QStringLiteral("7");
const QString Peer = QStringLiteral("42");
const Date Start = Date(1'700'000'000);
const QString Certificates = QStringLiteral(TOVRIN_XMPP_FIXTURE_DIR "/certs");

const QString& megabyteText() {
    static const QString text = [] {
        QString words;
        for (int word = 0; words.size() < 1000000; ++word) words += QStringLiteral("word%1 ").arg(word % 977);
        return words;
    }();
    return text;
}

// A text of the peer's as the chat server routes it to the member.
QByteArray textStanza(const QString& id, const QString& text, Date sent) {
    return bench::routedText(id, text, Peer, Member, sent).compactXMLData();
}

// What the open chat shows before: the peer's greeting.
const QString Greeting = QStringLiteral("Ready for a long read?");

// The long text first, then the short ones, each a few seconds after the one before.
QByteArray arriving(int iteration) {
    QByteArray stanzas;
    for (int index = 0; index < Texts; ++index) {
        const QString text =
            index == 0 ? megabyteText() : QStringLiteral("And another thing (%1)").arg(index);
        stanzas += textStanza(QStringLiteral("i%1-m%2").arg(iteration).arg(index), text,
                              Start.addingTimeInterval(5.0 * index));
    }
    return stanzas;
}

bool hasWholeLongText(const Conversation& conversation) {
    for (const auto& message : conversation.messages()) {
        const auto* text = dynamic_cast<const TextMessage*>(message.get());
        if (text && text->text() == megabyteText()) return true;
    }
    return false;
}

void ChatLongText_ours(benchmark::State& state) {
    ui::ImmediateAnimations immediate;
    bench::SignedInChatClient client(Certificates, Member);
    if (!client.center) {
        state.SkipWithError("the chat client did not sign in");
        return;
    }
    bench::StallRecorder stalls;
    int iteration = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray stanzas = arriving(iteration);
        bench::removeStore(client.storePath);
        const auto session = bench::makeMemberSession(client.injector);
        const auto store = session.store;
        const auto conversation = session.inbox->conversationWithTargetProfileID(Peer);
        ui::Window window(nullptr);
        window.resize(ScreenWidth, ScreenHeight);
        QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
        // The chat opens, finds nothing stored, asks the archive and hears of nothing; the peer's
        // greeting comes.
        auto chat = bench::chatScreen(client.media, conversation, Peer);
        window.setRootViewController(chat);
        window.show();
        window.layoutIfNeeded();
        if (!bench::runUntil([&] { return client.server.holdsQuery(); })) {
            state.SkipWithError("the chat asked the archive for no page");
            break;
        }
        client.server.release(bench::EmptyArchivePage);
        client.server.push(textStanza(QStringLiteral("i%1-greeting").arg(iteration), Greeting,
                                      Start.addingTimeInterval(-60)));
        if (!bench::runUntil([&] { return conversation->numberOfMessages() == 1; })) {
            state.SkipWithError("the greeting never came");
            break;
        }
        bench::runUntil([] { return false; }, 300);
        window.layoutIfNeeded();
        window.render(&image);
        state.ResumeTiming();
        stalls.start();
        {
            bench::Frames frames([&] {
                window.layoutIfNeeded();
                window.render(&image);
            });
            client.server.push(stanzas);
            if (!bench::runUntil(
                    [&] { return conversation->numberOfMessages() >= std::size_t(1 + Texts); })) {
                state.SkipWithError("the texts never came");
                break;
            }
        }
        bench::runSteps({[&] {
            window.layoutIfNeeded();
            window.render(&image);
        }});
        stalls.stop();
        state.PauseTiming();
        if (!hasWholeLongText(*conversation)) {
            state.SkipWithError("the long text did not arrive whole");
            break;
        }
        ++iteration;
        window.setRootViewController(nullptr);
        chat.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        bench::waitFor(store->executeOnSqlQueue<bool>([] { return true; }));
        client.injector.endMemberScope();
        state.ResumeTiming();
    }
    stalls.report(state);
}

// The texts as a list model.
class TextRows : public QAbstractListModel {
public:
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : int(texts_.size());
    }
    QVariant data(const QModelIndex&, int) const override { return {}; }
    void append(const QString& text) {
        beginInsertRows({}, int(texts_.size()), int(texts_.size()));
        texts_.push_back(text);
        endInsertRows();
    }
    const QString& text(int row) const { return texts_[std::size_t(row)]; }

private:
    std::vector<QString> texts_;
};

// Each text as the chat's bubble shows it, wrapped within 161 points with the bubble's insets.
class BubbleDelegate : public QStyledItemDelegate {
public:
    explicit BubbleDelegate(const TextRows& texts)
        : texts_(texts), font_(tovrinFont(QStringLiteral("DINOT-Medium"), 16)) {}

    QString shown(int row) const {
        const QString& text = texts_.text(row);
        return text.size() > 1000 ? text.left(1000) + QStringLiteral("…\n\nTap to read the whole message")
                                  : text;
    }
    // Every layout of the list asks for every row's size: a text is measured once, as ours is.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const auto known = sizes_.constFind(index.row());
        if (known != sizes_.constEnd()) return *known;
        const QRect measured =
            QFontMetrics(font_).boundingRect(QRect(0, 0, 161, 1000000), Qt::TextWordWrap, shown(index.row()));
        return *sizes_.insert(index.row(), QSize(ScreenWidth, measured.height() + 22 + 19 + 8));
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QRectF bubble(option.rect.left() + 10, option.rect.top(), 201, option.rect.height() - 27);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setBrush(QColor(230, 230, 232));
        painter->setPen(Qt::NoPen);
        painter->drawRoundedRect(bubble, 16, 16);
        painter->setFont(font_);
        painter->setPen(QColor(29, 30, 31));
        painter->drawText(bubble.adjusted(24, 10, -16, -12), Qt::TextWordWrap, shown(index.row()));
    }

private:
    const TextRows& texts_;
    QFont font_;
    mutable QHash<int, QSize> sizes_;
};

void ChatLongText_baseline(benchmark::State& state) {
    bench::ArchivePageServer server(Certificates, true);
    bench::StallRecorder stalls;
    QThread readingThread;
    readingThread.start();
    int iteration = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray stanzas = arriving(iteration++);
        TextRows rows;
        BubbleDelegate delegate(rows);
        QListView view;
        view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        // Our list draws no scroll bar: the desktop style's bar would be a third of the baseline's work.
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setFrameShape(QFrame::NoFrame);
        view.setItemDelegate(&delegate);
        view.setModel(&rows);
        view.resize(ScreenWidth, ScreenHeight);
        view.show();
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        rows.append(Greeting);
        auto* reader = new bench::BareTextReader([&rows, &view](QString text) {
            QMetaObject::invokeMethod(
                &view,
                [&rows, &view, text = std::move(text)] {
                    rows.append(text);
                    view.scrollToBottom();
                },
                Qt::QueuedConnection);
        });
        reader->moveToThread(&readingThread);
        QSslSocket socket;
        if (const char* failure = server.connectBare(socket, reader, "texts")) {
            state.SkipWithError(failure);
            break;
        }
        QCoreApplication::sendPostedEvents();
        view.render(&image);
        state.ResumeTiming();
        stalls.start();
        {
            bench::Frames frames([&] {
                QCoreApplication::sendPostedEvents();
                view.render(&image);
            });
            server.release({stanzas});
            if (!bench::runUntil([&] { return rows.rowCount({}) >= 1 + Texts; })) {
                state.SkipWithError("the texts never came");
                break;
            }
        }
        bench::runSteps({[&] {
            QCoreApplication::sendPostedEvents();
            view.render(&image);
        }});
        stalls.stop();
        state.PauseTiming();
        if (bench::showsScrollBar(view)) {
            state.SkipWithError("the bare list shows a scroll bar");
            break;
        }
        socket.abort();
        QMetaObject::invokeMethod(
            reader, [reader] { delete reader; }, Qt::BlockingQueuedConnection);
        state.ResumeTiming();
    }
    readingThread.quit();
    readingThread.wait();
    stalls.report(state);
}

const bool registered = bench::registerPair("ChatLongText", ChatLongText_ours, ChatLongText_baseline,
                                            Iterations, benchmark::kMillisecond);

}  // namespace
}  // namespace tovrin
