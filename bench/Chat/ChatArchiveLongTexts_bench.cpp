// Baseline: a bare TLS socket taking the same page from the same server (a TLS record's worth a turn,
// as our stream), its bytes read by libxml2's push parser and the bodies decoded on a thread of their
// own, shown in a bare QListView shortened alike: same work, raw Qt and libxml2.
//
// A chat opens on an archive page of long texts: the member's chat screen, opened on a conversation
// with nothing stored, asks the archive for the newest page, and the chat server (on a thread of its
// own) streams it over the TLS connection the chat client signed in on: 50 texts from the peer, three
// of a megabyte and two of 200 KB among them. The page takes the program's path: the stream's reading
// of the bytes, the archive module, the page read into messages by `ChatCenter`, the member's message
// stages and inbox, the conversation, the chat screen's layout and painting; then the screen is
// scrolled to its top a step a frame, each step in a turn of the main loop of its own. Timed from the
// moment the server, which holds the query until then, sends the page (the screen is open and has
// asked). Counters: the longest main-loop stall (wall clock and the thread's CPU) and the stalls over
// 50 ms.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <QAbstractListModel>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QThread>
#include <cstring>
#include <functional>
#include <optional>

#include "AppModule.h"
#include "Categories/UI/Font+Tovrin.h"
#include "Chat/ChatCenter.h"
#include "Chat/Conversation.h"
#include "Chat/TextMessage.h"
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
constexpr int PageSize = 50;
constexpr int Step = 200;
constexpr int ScreenWidth = 375;
constexpr int ScreenHeight = 667;
const QString Domain = QStringLiteral("tovrin.test");
const QString Member = QStringLiteral("7");
const QString Peer = QStringLiteral("42");
const qint64 Start = 1'700'000'000'000;
const QString Certificates = QStringLiteral(TOVRIN_XMPP_FIXTURE_DIR "/certs");

QString wordsOfLength(qsizetype length) {
    QString words;
    for (int word = 0; words.size() < length; ++word) words += QStringLiteral("word%1 ").arg(word % 977);
    return words.left(length);
}

// The page's texts, oldest first: the long ones spread among the short.
std::vector<QString> pageTexts() {
    std::vector<QString> texts;
    const QString megabyte = wordsOfLength(1'000'000);
    const QString fifth = wordsOfLength(200'000);
    for (int index = 0; index < PageSize; ++index) {
        if (index % 20 == 3)
            texts.push_back(megabyte);
        else if (index == 7 || index == 17)
            texts.push_back(fifth);
        else
            texts.push_back(QStringLiteral("Short text number %1").arg(index));
    }
    return texts;
}

QString messageID(int iteration, int index) {
    return QStringLiteral("i%1-m%2").arg(iteration).arg(index);
}

// Where the query's id goes in the page.
const QByteArray QueryIDMark = "@query@";

// The page as the chat server streams it: each of the peer's chat messages to the member as a result
// of the query, with the archive's time of it, then the page's end marker. Its parts go round the
// query's id.
QByteArrayList archivedPage(int iteration, const std::vector<QString>& texts) {
    QByteArray page;
    const auto member = xmpp::XMPPJID::jidWithUser(Member, Domain, QStringLiteral("bench"));
    for (int index = 0; index < int(texts.size()); ++index) {
        const QString id = messageID(iteration, index);
        const qint64 sent = Start + 30'000 * index;
        const QJsonObject body{{"sourceProfileId", Peer}, {"targetProfileId", Member},
                               {"messageId", id},         {"timestamp", sent},
                               {"type", "text"},          {"body", texts[std::size_t(index)]}};
        xmpp::XMPPMessage message = xmpp::XMPPMessage::messageWithType(
            QStringLiteral("chat"), xmpp::XMPPJID::jidWithUser(Member, Domain));
        message.addAttributeWithName(QStringLiteral("from"), Peer + QLatin1Char('@') + Domain);
        message.setElementID(id);
        message.addBody(QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)));
        xmpp::XMLElement delay(QStringLiteral("delay"), QStringLiteral("urn:xmpp:delay"));
        delay.addAttributeWithName(
            QStringLiteral("stamp"),
            QDateTime::fromMSecsSinceEpoch(sent + 500, Qt::UTC).toString(Qt::ISODateWithMs));
        xmpp::XMLElement forwarded(QStringLiteral("forwarded"), QStringLiteral("urn:xmpp:forward:0"));
        forwarded.addChild(delay);
        forwarded.addChild(message);
        xmpp::XMLElement result(QStringLiteral("result"), QStringLiteral("urn:xmpp:mam:0"));
        result.addAttributeWithName(QStringLiteral("queryid"), QString::fromUtf8(QueryIDMark));
        result.addAttributeWithName(QStringLiteral("id"), QStringLiteral("r%1").arg(index));
        result.addChild(forwarded);
        xmpp::XMPPMessage wrapper(QString(), member);
        wrapper.addChild(result);
        page += wrapper.compactXMLData();
    }
    page += "<message to='" + member->full().toUtf8() + "'><fin xmlns='urn:xmpp:mam:0' queryid='" +
            QueryIDMark + "'><set xmlns='http://jabber.org/protocol/rsm'><first>r0</first><last>r" +
            QByteArray::number(PageSize - 1) + "</last></set></fin></message>";
    QByteArrayList parts;
    qsizetype from = 0;
    for (qsizetype mark = page.indexOf(QueryIDMark); mark >= 0; mark = page.indexOf(QueryIDMark, from)) {
        parts.append(page.mid(from, mark - from));
        from = mark + QueryIDMark.size();
    }
    parts.append(page.mid(from));
    return parts;
}

void ChatArchiveLongTexts_ours(benchmark::State& state) {
    ui::ImmediateAnimations immediate;
    bench::SignedInChatClient client(Certificates, Member);
    if (!client.center) {
        state.SkipWithError("the chat client did not sign in");
        return;
    }
    const std::vector<QString> texts = pageTexts();
    bench::StallRecorder stalls;
    int iteration = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArrayList page = archivedPage(iteration++, texts);
        bench::removeStore(client.storePath);
        const auto session = bench::makeMemberSession(client.injector);
        const auto store = session.store;
        const auto inbox = session.inbox;
        const auto conversation = inbox->conversationWithTargetProfileID(Peer);
        ui::Window window(nullptr);
        window.resize(ScreenWidth, ScreenHeight);
        QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
        // The chat opens, finds nothing stored and asks the archive, whose server holds the page.
        auto chat = bench::chatScreen(client.media, conversation, Peer);
        window.setRootViewController(chat);
        window.show();
        window.layoutIfNeeded();
        if (!bench::runUntil([&] { return client.server.holdsQuery(); })) {
            state.SkipWithError("the chat asked the archive for no page");
            break;
        }
        window.render(&image);
        state.ResumeTiming();
        stalls.start();
        client.server.release(page);
        if (!bench::runUntil([&] { return conversation->numberOfMessages() >= std::size_t(PageSize); })) {
            state.SkipWithError("the page never came");
            break;
        }
        ui::CollectionView* list = chat->messagesCollectionView();
        while (true) {
            bench::runSteps({[&] {
                window.layoutIfNeeded();
                window.render(&image);
            }});
            if (list->contentOffset().y() <= list->minimumContentOffset().y()) break;
            bench::runSteps({[&] {
                list->setContentOffset(
                    QPointF(0, std::max(list->minimumContentOffset().y(), list->contentOffset().y() - Step)));
            }});
        }
        stalls.stop();
        state.PauseTiming();
        window.setRootViewController(nullptr);
        chat.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        bench::waitFor(store->executeOnSqlQueue<bool>([] { return true; }));
        client.injector.endMemberScope();
        state.ResumeTiming();
    }
    stalls.report(state);
}

// The page's texts as a list model, each read from its stanza's body on the pool.
class Texts : public QAbstractListModel {
public:
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : int(texts_.size());
    }
    QVariant data(const QModelIndex&, int) const override { return {}; }
    void set(std::vector<QString> texts) {
        beginResetModel();
        texts_ = std::move(texts);
        endResetModel();
    }
    const QString& text(int row) const { return texts_[std::size_t(row)]; }

private:
    std::vector<QString> texts_;
};

class BubbleDelegate : public QStyledItemDelegate {
public:
    explicit BubbleDelegate(const Texts& texts)
        : texts_(texts), font_(tovrinFont(QStringLiteral("DINOT-Medium"), 16)) {}

    QString shown(int row) const {
        const QString& text = texts_.text(row);
        return text.size() > 1000 ? text.left(1000) + QStringLiteral("…\n\nTap to read the whole message")
                                  : text;
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const QRect measured =
            QFontMetrics(font_).boundingRect(QRect(0, 0, 161, 1000000), Qt::TextWordWrap, shown(index.row()));
        return QSize(ScreenWidth, measured.height() + 22 + 19 + 8);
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
    const Texts& texts_;
    QFont font_;
};

void ChatArchiveLongTexts_baseline(benchmark::State& state) {
    const std::vector<QString> texts = pageTexts();
    bench::ArchivePageServer server(Certificates, true);
    bench::StallRecorder stalls;
    QThread readingThread;
    readingThread.start();
    int iteration = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArrayList page = archivedPage(iteration++, texts);
        std::optional<std::vector<QString>> read;
        // The page's texts, gathered on the reading thread and handed over at its end marker.
        auto gathered = std::make_shared<std::vector<QString>>();
        auto* reader = new bench::BareTextReader(
            [gathered](QString text) { gathered->push_back(std::move(text)); },
            [gathered, &read] {
                QMetaObject::invokeMethod(
                    qApp, [&read, texts = std::move(*gathered)]() mutable { read = std::move(texts); },
                    Qt::QueuedConnection);
                gathered->clear();
            });
        reader->moveToThread(&readingThread);
        QSslSocket socket;
        if (const char* failure = server.connectBare(socket, reader, "page")) {
            state.SkipWithError(failure);
            break;
        }
        Texts rows;
        BubbleDelegate delegate(rows);
        QListView view;
        view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view.setFrameShape(QFrame::NoFrame);
        // Our list draws no scroll bar.
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setItemDelegate(&delegate);
        view.setModel(&rows);
        view.resize(ScreenWidth, ScreenHeight);
        view.show();
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        state.ResumeTiming();
        stalls.start();
        server.release(page);
        if (!bench::runUntil([&] { return read.has_value(); })) {
            state.SkipWithError("the page never came");
            break;
        }
        bench::runSteps({[&] {
            rows.set(std::move(*read));
            view.scrollToBottom();
        }});
        if (bench::showsScrollBar(view)) {
            state.SkipWithError("the bare list shows a scroll bar");
            break;
        }
        QScrollBar* bar = view.verticalScrollBar();
        while (true) {
            bench::runSteps({[&] {
                QCoreApplication::sendPostedEvents();
                view.render(&image);
            }});
            if (bar->value() <= bar->minimum()) break;
            bench::runSteps({[&] { bar->setValue(std::max(bar->minimum(), bar->value() - Step)); }});
        }
        stalls.stop();
        state.PauseTiming();
        socket.abort();
        QMetaObject::invokeMethod(
            reader, [reader] { delete reader; }, Qt::BlockingQueuedConnection);
        state.ResumeTiming();
    }
    readingThread.quit();
    readingThread.wait();
    stalls.report(state);
}

const bool registered =
    bench::registerPair("ChatArchiveLongTexts", ChatArchiveLongTexts_ours, ChatArchiveLongTexts_baseline,
                        Iterations, benchmark::kMillisecond);

}  // namespace
}  // namespace tovrin
