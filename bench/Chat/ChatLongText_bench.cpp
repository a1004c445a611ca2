// Baseline: a bare QListView showing the same texts as our bubbles do (shortened alike): same work, raw Qt.
//
// A text of a megabyte (words and spaces) from the peer arrives in the open chat screen and stays on
// screen while ten short ones follow, each laid out and painted in a turn of the main loop of its
// own. Counters: the longest main-loop stall (wall clock and the thread's CPU) and the stalls over
// 50 ms.
#include <benchmark/benchmark.h>

#include <QAbstractListModel>
#include <QApplication>
#include <QDir>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTemporaryDir>

#include "API/NearbyUser.h"
#include "Categories/UI/Font+Tovrin.h"
#include "Chat/Conversation.h"
#include "Chat/CurrentConversationManager.h"
#include "Chat/IdleConversationInbox.h"
#include "Chat/Screens/ChatMessageCellSizer.h"
#include "Chat/Screens/ChatTitleView.h"
#include "Chat/Screens/ChatViewController.h"
#include "Chat/Screens/MessageMediaContainerView.h"
#include "Chat/TextMessage.h"
#include "Helpers/DeviceCurrentDateProvider.h"
#include "Media/MediaService.h"
#include "Persistence/TovrinPersistence.h"
#include "UserInterface/Nibs.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/system/Screen.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/views/Window.h"
#include "support/BareList.h"
#include "support/ChatScreen.h"
#include "support/MainLoopStalls.h"
#include "support/RegisterPair.h"
#include "support/RunUntil.h"
#include "support/StoreFile.h"

namespace tovrin {
namespace {

constexpr int Iterations = 3;
constexpr int FollowingTexts = 10;
constexpr int ScreenWidth = 375;
constexpr int ScreenHeight = 667;
const QString Member = QStringLiteral("7");
const QString Peer = QStringLiteral("42");
const Date Start = Date(1'700'000'000);

const QString& megabyteText() {
    static const QString text = [] {
        QString words;
        for (int word = 0; words.size() < 1000000; ++word) words += QStringLiteral("word%1 ").arg(word % 977);
        return words;
    }();
    return text;
}

// The long text first, then the short ones, each a few seconds after the one before.
std::vector<std::shared_ptr<ChatMessage>> arriving(int iteration) {
    std::vector<std::shared_ptr<ChatMessage>> messages;
    for (int index = 0; index <= FollowingTexts; ++index) {
        const QString text =
            index == 0 ? megabyteText() : QStringLiteral("And another thing (%1)").arg(index);
        messages.push_back(std::make_shared<TextMessage>(
            QStringLiteral("i%1-m%2").arg(iteration).arg(index), Peer, Member, text,
            Start.addingTimeInterval(5.0 * index), ChatMessageStatusReceived, true));
    }
    return messages;
}

void ChatLongText_ours(benchmark::State& state) {
    ui::ImmediateAnimations immediate;
    QTemporaryDir folder;
    const auto store = bench::storeAt(QDir(folder.path()).filePath("tovrin.sqlite"));
    const auto media = std::make_shared<MediaService>([] { return nullptr; }, nullptr,
                                                      UserDefaults::standard(), Screen::main());
    bench::StallRecorder stalls;
    int iteration = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ui::Window window(nullptr);
        window.resize(ScreenWidth, ScreenHeight);
        QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
        auto inbox = std::make_shared<test::IdleConversationInbox>(Peer, true);
        auto conversation = std::make_shared<Conversation>(inbox, store);
        auto chat = bench::chatScreen(media, conversation, Peer);
        window.setRootViewController(chat);
        window.show();
        window.layoutIfNeeded();
        QCoreApplication::sendPostedEvents();
        const auto messages = arriving(iteration++);
        state.ResumeTiming();
        stalls.start();
        std::vector<std::function<void()>> steps;
        for (const auto& message : messages) {
            steps.push_back([&conversation, message] { conversation->addMessage(message); });
            steps.push_back([&] {
                window.layoutIfNeeded();
                window.render(&image);
            });
        }
        bench::runSteps(steps);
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

// The texts as a list model.
class Texts : public QAbstractListModel {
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

void ChatLongText_baseline(benchmark::State& state) {
    bench::StallRecorder stalls;
    int iteration = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Texts texts;
        BubbleDelegate delegate(texts);
        QListView view;
        view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        // Our list draws no scroll bar: the desktop style's bar would be a third of the baseline's work.
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setFrameShape(QFrame::NoFrame);
        view.setItemDelegate(&delegate);
        view.setModel(&texts);
        view.resize(ScreenWidth, ScreenHeight);
        view.show();
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        const auto messages = arriving(iteration++);
        state.ResumeTiming();
        stalls.start();
        std::vector<std::function<void()>> steps;
        for (const auto& message : messages) {
            const QString text = static_cast<const TextMessage&>(*message).text().value_or(QString());
            steps.push_back([&texts, &view, text] {
                texts.append(text);
                view.scrollToBottom();
            });
            steps.push_back([&] {
                QCoreApplication::sendPostedEvents();
                view.render(&image);
            });
        }
        bench::runSteps(steps);
        stalls.stop();
        if (bench::showsScrollBar(view)) {
            state.SkipWithError("the bare list shows a scroll bar");
            break;
        }
    }
    stalls.report(state);
}

const bool registered = bench::registerPair("ChatLongText", ChatLongText_ours, ChatLongText_baseline,
                                            Iterations, benchmark::kMillisecond);

}  // namespace
}  // namespace tovrin
