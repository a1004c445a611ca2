// Baseline: a bare QListView over the same page, its bodies read on Qt's pool and shown shortened
// alike: same work, raw Qt.
//
// The open chat screen takes an archive page of 50 texts from the peer, three of a megabyte and two
// of 200 KB among them, as the chat server hands them to the chat client: the page read into
// messages by `ChatCenter`, merged into the conversation and laid out and painted, then scrolled to
// its top a step a frame; each step in a turn of the main loop of its own. Counters: the longest
// main-loop stall (wall clock and the thread's CPU) and the stalls over 50 ms.
#include <benchmark/benchmark.h>

#include <QAbstractListModel>
#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QThreadPool>

#include "API/BannedUserListener.h"
#include "API/CertificateMismatchListener.h"
#include "API/DeprecatedClientListener.h"
#include "AppModule.h"
#include "Categories/UI/Font+Tovrin.h"
#include "Chat/ArchiveMessageResultIDs.h"
#include "Chat/ChatCenter.h"
#include "Chat/ChatMessageSourceDelegate.h"
#include "Chat/Conversation.h"
#include "Chat/IdleConversationInbox.h"
#include "Chat/TextMessage.h"
#include "Media/MediaService.h"
#include "Persistence/TovrinPersistence.h"
#include "platform/di/Injector.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/system/Screen.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/views/Window.h"
#include "platform/xmpp/XEP-0059/XMPPResultSet.h"
#include "platform/xmpp/XEP-0313/XMPPMessageArchiveManagement.h"
#include "platform/xmpp/XMPPMessage.h"
#include "support/ChatScreen.h"
#include "support/MainLoopStalls.h"
#include "support/RegisterPair.h"
#include "support/RunUntil.h"
#include "support/StoreFile.h"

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
        if (index % 10 == 3)
            texts.push_back(megabyte);
        else if (index % 10 == 7 && index < 20)
            texts.push_back(fifth);
        else
            texts.push_back(QStringLiteral("Short text number %1").arg(index));
    }
    return texts;
}

QString messageID(int iteration, int index) {
    return QStringLiteral("i%1-m%2").arg(iteration).arg(index);
}

// The archived stanzas as the archive module hands them over: the peer's chat messages to the member.
QList<xmpp::XMPPMessage> archivedPage(int iteration, const std::vector<QString>& texts) {
    QList<xmpp::XMPPMessage> page;
    for (int index = 0; index < int(texts.size()); ++index) {
        const QString id = messageID(iteration, index);
        const QJsonObject body{{"sourceProfileId", Peer}, {"targetProfileId", Member},
                               {"messageId", id},         {"timestamp", Start + 30'000 * index},
                               {"type", "text"},          {"body", texts[std::size_t(index)]}};
        xmpp::XMPPMessage message = xmpp::XMPPMessage::messageWithType(
            QStringLiteral("chat"), xmpp::XMPPJID::jidWithUser(Member, Domain));
        message.addAttributeWithName(QStringLiteral("from"), Peer + QLatin1Char('@') + Domain);
        message.setElementID(id);
        message.addBody(QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)));
        page.append(message);
    }
    return page;
}

// The chat client's archived pages go to the open conversation, as the inbox hands them on.
class PageToConversation : public ChatMessageSourceDelegate {
public:
    std::shared_ptr<Conversation> conversation;
    bool delivered = false;

    void messageSourceDidReceiveDirectedMessage(ChatMessageSource&,
                                                const std::shared_ptr<DirectedMessage>&) override {}
    void messageSourceDidReceiveArchivedDirectedMessages(
        ChatMessageSource&, const std::vector<std::shared_ptr<DirectedMessage>>& messages, const QString&,
        bool hasExhaustedHistory, const ArchiveMessageResultIDs&, quint32 queryFetchingDirection) override {
        conversation->addArchivedMessages(messages, hasExhaustedHistory, queryFetchingDirection);
        delivered = true;
    }
    void messageSourceDidReceivePersistedChatMessages(ChatMessageSource&,
                                                      const std::vector<std::shared_ptr<ChatMessage>>&,
                                                      const std::shared_ptr<Conversation>&) override {}
};

class IgnoredListeners : public DeprecatedClientListener,
                         public BannedUserListener,
                         public CertificateMismatchListener {
public:
    void clientIsDeprecated() override {}
    void userIsBanned() override {}
    void certificateMismatched() override {}
    void certificateIsValid() override {}
};

void ChatArchiveLongTexts_ours(benchmark::State& state) {
    ui::ImmediateAnimations immediate;
    QTemporaryDir folder;
    const auto store = bench::storeAt(QDir(folder.path()).filePath("tovrin.sqlite"));
    const auto media = std::make_shared<MediaService>([] { return nullptr; }, nullptr,
                                                      UserDefaults::standard(), Screen::main());
    Injector injector;
    AppModule().configure(injector);
    const auto listeners = std::make_shared<IgnoredListeners>();
    injector.bindInstance<DeprecatedClientListener>(listeners);
    injector.bindInstance<BannedUserListener>(listeners);
    injector.bindInstance<CertificateMismatchListener>(listeners);
    const auto center = injector.get<ChatCenter>();
    const auto delegate = std::make_shared<PageToConversation>();
    center->setMessageSourceDelegate(delegate);
    const auto archive = injector.get<xmpp::XMPPMessageArchiveManagement>();
    const std::vector<QString> texts = pageTexts();
    bench::StallRecorder stalls;
    int iteration = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QList<xmpp::XMPPMessage> page = archivedPage(iteration++, texts);
        ui::Window window(nullptr);
        window.resize(ScreenWidth, ScreenHeight);
        QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
        auto inbox = std::make_shared<test::IdleConversationInbox>(Peer, true);
        auto conversation = std::make_shared<Conversation>(inbox, store);
        delegate->conversation = conversation;
        delegate->delivered = false;
        auto chat = bench::chatScreen(media, conversation, Peer);
        window.setRootViewController(chat);
        window.show();
        window.layoutIfNeeded();
        QCoreApplication::sendPostedEvents();
        state.ResumeTiming();
        stalls.start();
        bench::runSteps({[&] {
            center->messageArchiveManagementDidReceiveMessages(
                *archive, page, xmpp::XMPPResultSet::resultSetWithMaxBefore(PageSize, QString()),
                QStringLiteral("query"), xmpp::XMPPResultSet(xmpp::XMLElement()), QStringLiteral("oldest"),
                QStringLiteral("newest"), ArchiveQueryFetchingDirectionOlder);
        }});
        bench::runUntil([&] { return delegate->delivered; });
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
    bench::StallRecorder stalls;
    int iteration = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QList<xmpp::XMPPMessage> page = archivedPage(iteration++, texts);
        Texts rows;
        BubbleDelegate delegate(rows);
        QListView view;
        view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view.setFrameShape(QFrame::NoFrame);
        view.setItemDelegate(&delegate);
        view.setModel(&rows);
        view.resize(ScreenWidth, ScreenHeight);
        view.show();
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        state.ResumeTiming();
        stalls.start();
        std::optional<std::vector<QString>> read;
        bench::runSteps({[&] {
            std::vector<QByteArray> bodies;
            for (const xmpp::XMPPMessage& message : page) bodies.push_back(message.utf8Body());
            QThreadPool::globalInstance()->start([bodies = std::move(bodies), &read] {
                std::vector<QString> decoded;
                for (const QByteArray& body : bodies)
                    decoded.push_back(QJsonDocument::fromJson(body).object().value("body").toString());
                MainQueue::async(
                    [decoded = std::move(decoded), &read]() mutable { read = std::move(decoded); });
            });
        }});
        bench::runUntil([&] { return read.has_value(); });
        bench::runSteps({[&] {
            rows.set(std::move(*read));
            view.scrollToBottom();
        }});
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
    }
    stalls.report(state);
}

const bool registered =
    bench::registerPair("ChatArchiveLongTexts", ChatArchiveLongTexts_ours, ChatArchiveLongTexts_baseline,
                        Iterations, benchmark::kMillisecond);

}  // namespace
}  // namespace tovrin
