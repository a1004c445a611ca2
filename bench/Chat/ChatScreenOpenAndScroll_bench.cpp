// Baseline: a QListView whose delegate lays out each row's text and photo once a pass, as ours.
// The chat screen over 1,000 stored messages of mixed kinds (texts of every length, photos, places,
// a few failed): opened, from its set-up to the first painted frame at the end of the conversation,
// then scrolled to the top a step a frame, the store's older pages coming in as the top is reached
// (each page's rows merged, laid out and painted in the frame that takes it; the store's reading on
// its own queue is not counted). The baseline is a bare Qt `QListView` over the same rows, all at
// once, with a delegate that lays out each row's text and scales its photo the first time the list
// asks for the row and keeps them, opened at its end and scrolled to the top the same way. Counters: the open
// time and the mean, 99th percentile and worst time per frame. Both run the same fixed number of iterations
// on the wall clock.
#include <benchmark/benchmark.h>

#include <QAbstractListModel>
#include <QApplication>
#include <QDir>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <QTemporaryDir>

#include "Categories/UI/Font+Tovrin.h"
#include "Chat/Conversation.h"
#include "Chat/CurrentConversationManager.h"
#include "Chat/IdleConversationInbox.h"
#include "Chat/ImageMediaHashMessage.h"
#include "Chat/LocationMessage.h"
#include "Chat/Screens/ChatMessageCellSizer.h"
#include "Chat/Screens/ChatTitleView.h"
#include "Chat/Screens/ChatViewController.h"
#include "Chat/TextMessage.h"
#include "Helpers/DeviceCurrentDateProvider.h"
#include "Media/MediaService.h"
#include "Persistence/TovrinPersistence.h"
#include "UserInterface/Nibs.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/system/Screen.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/views/Window.h"
#include "support/BareList.h"
#include "support/ChatScreen.h"
#include "support/Checks.h"
#include "support/FrameTimes.h"
#include "support/RegisterPair.h"
#include "support/RunUntil.h"
#include "support/StoreFile.h"

namespace tovrin {
namespace {

constexpr int Messages = 1000;
constexpr int PageSize = 50;
constexpr int Step = 40;
constexpr int Iterations = 2;
constexpr int ScreenWidth = 375;
constexpr int ScreenHeight = 667;
const QString Member = QStringLiteral("7");
const QString Peer = QStringLiteral("42");
const Date Newest = Date(1'700'000'000);

const char* const Texts[] = {
    "Hi",
    "Are you around this weekend?",
    "There is a concert by the river on Saturday, the one with the lanterns. Shall we go together "
    "and get something to eat before?",
    "Sounds good!",
    "I am at the bridge now, where are you? The long way round took me a while, sorry.",
};

// Every seventh a photo (the peer's of a known size, the member's not yet known), every eleventh a
// place (one in three without a position), a failed text now and then, the rest texts.
std::vector<std::shared_ptr<ChatMessage>> history() {
    std::vector<std::shared_ptr<ChatMessage>> messages;
    for (int index = 0; index < Messages; ++index) {
        const QString id = QStringLiteral("m%1").arg(index);
        const Date sent = Newest.addingTimeInterval(-45.0 * (Messages - 1 - index));
        const bool mine = index % 3 != 0;
        const QString from = mine ? Member : Peer;
        const QString to = mine ? Peer : Member;
        const quint32 status = mine ? (index % 97 == 0 ? ChatMessageStatusFailed : ChatMessageStatusSent)
                                    : ChatMessageStatusReceived;
        if (index % 7 == 0) {
            auto photo = std::make_shared<ImageMediaHashMessage>(id, from, to, sent, status,
                                                                 QStringLiteral("photo-%1").arg(index), true);
            if (!mine) photo->setImageSize(QSizeF(index % 2 ? 450 : 100, 300));
            messages.push_back(photo);
        } else if (index % 11 == 0) {
            messages.push_back(std::make_shared<LocationMessage>(
                id, from, to, sent, status,
                index % 3 == 0 ? std::nullopt : std::optional(Coordinate{59.91, 10.75}), true));
        } else {
            // Each text its own, as in a real conversation.
            const QString text =
                QStringLiteral("%1 (%2)").arg(QString::fromUtf8(Texts[index % 5])).arg(index);
            messages.push_back(std::make_shared<TextMessage>(id, from, to, text, sent, status, true));
        }
    }
    return messages;
}

// The chat client as the screen reaches it: pages of 50 from the store, whose rows wait until the
// frame that takes them; the archive is never answered.
class StoredPagesInbox : public test::IdleConversationInbox {
public:
    explicit StoredPagesInbox(std::shared_ptr<TovrinPersistence> store)
        : IdleConversationInbox(Peer, true), store_(std::move(store)) {}

    Promise<quint64> retrievePersistedMessagesForConversation(
        const std::shared_ptr<Conversation>& conversation) override {
        ++reading;
        return conversation->readNextStoredPage(store_, PageSize)
            .then([this](const StoredMessagesPage& page) {
                --reading;
                pending = page.unheld;
                return page.count;
            });
    }
    // Hands the page read last to the conversation, as the chat client's chain would.
    void deliver(Conversation& conversation) {
        if (pending.empty()) return;
        auto page = std::move(pending);
        pending.clear();
        conversation.addMessages(page, true);
    }

    int reading = 0;
    std::vector<std::shared_ptr<ChatMessage>> pending;

private:
    std::shared_ptr<TovrinPersistence> store_;
};

// The photos, drawn once: a sky and a hill in a few colours.
const std::vector<QImage>& photos() {
    static const std::vector<QImage> drawn = [] {
        std::vector<QImage> images;
        for (int index = 0; index < 6; ++index) {
            QImage image(index % 2 ? 450 : 100, 300, QImage::Format_RGB32);
            image.fill(QColor::fromHsv((index * 53) % 360, 90, 220));
            QPainter painter(&image);
            painter.setBrush(QColor::fromHsv((index * 53 + 120) % 360, 140, 140));
            painter.drawEllipse(QRectF(-40, 180, image.width() + 80, 240));
            images.push_back(image);
        }
        return images;
    }();
    return drawn;
}

const QImage& photoFor(const QString& hash) {
    return photos()[std::size_t(qHash(hash) % photos().size())];
}

// Chat photos as if downloaded at once: the screen's own path for them, without a network.
class DrawnPhotos : public MediaService {
public:
    DrawnPhotos() : MediaService([] { return nullptr; }, nullptr, UserDefaults::standard(), Screen::main()) {}
    Promise<QImage> chatImageForMediaHash(const std::optional<QString>& mediaHash) override {
        return Promise<QImage>::resolved(photoFor(mediaHash.value_or(QString())));
    }
    // The rows' own fetch: the drawn photos are no wider than a row already.
    Promise<QImage> chatRowImageForMediaHash(const std::optional<QString>& mediaHash, int) override {
        return chatImageForMediaHash(mediaHash);
    }
};

// A screen painted into an image, as the window would show it.
void paint(QWidget& widget, QImage& image) {
    widget.render(&image);
}

void ChatScreenOpenAndScroll_ours(benchmark::State& state) {
    ui::ImmediateAnimations immediate;
    QTemporaryDir folder;
    const auto store = bench::storeAt(QDir(folder.path()).filePath("tovrin.sqlite"));
    {
        const auto messages = history();
        bench::require(bench::waitFor(store->saveDirectedMessages({messages.begin(), messages.end()})),
                       QStringLiteral("the history was not stored"));
    }
    bench::requireRows(QDir(folder.path()).filePath("tovrin.sqlite"), "ChatMessages", Messages);
    const auto media = std::make_shared<DrawnPhotos>();
    bench::FrameRecorder recorder;
    double openMilliseconds = 0;
    for (auto _ : state) {
        ui::Window window(nullptr);
        window.resize(ScreenWidth, ScreenHeight);
        QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
        auto inbox = std::make_shared<StoredPagesInbox>(store);
        auto conversation = std::make_shared<Conversation>(inbox, store);
        QElapsedTimer opening;
        opening.start();
        auto chat = bench::chatScreen(media, conversation, Peer);
        window.setRootViewController(chat);
        window.show();
        bench::runUntil([&] { return !inbox->pending.empty(); });
        inbox->deliver(*conversation);
        QCoreApplication::sendPostedEvents();
        window.layoutIfNeeded();
        paint(window, image);
        openMilliseconds += double(opening.nsecsElapsed()) / 1e6;

        ui::CollectionView* list = chat->messagesCollectionView();
        bool first = true;
        while (true) {
            // The store reads on its own queue; the frame that takes its page is counted.
            state.PauseTiming();
            bench::runUntil([&] { return inbox->reading == 0; });
            state.ResumeTiming();
            const bool atTop = list->contentOffset().y() <= list->minimumContentOffset().y();
            if (atTop && inbox->pending.empty() && int(conversation->numberOfMessages()) == Messages) break;
            recorder.frame(
                [&] {
                    inbox->deliver(*conversation);
                    const double offset =
                        std::max(list->minimumContentOffset().y(), list->contentOffset().y() - Step);
                    list->setContentOffset(QPointF(0, offset));
                    // At the top, as a glide ends there, the older page is asked for.
                    if (offset <= list->minimumContentOffset().y()) chat->scrollViewDidEndDecelerating(*list);
                    window.layoutIfNeeded();
                    QCoreApplication::sendPostedEvents();
                    paint(window, image);
                },
                first);
            first = false;
        }
        state.PauseTiming();
        window.setRootViewController(nullptr);
        chat.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    bench::waitFor(store->executeOnSqlQueue<bool>([] { return true; }));
    recorder.report(state);
    state.counters["open_ms"] = openMilliseconds / double(state.iterations());
}

// The same rows in a plain list model.
class MessageRows : public QAbstractListModel {
public:
    explicit MessageRows(std::vector<std::shared_ptr<ChatMessage>> messages)
        : messages_(std::move(messages)) {}
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : int(messages_.size());
    }
    QVariant data(const QModelIndex&, int) const override { return {}; }
    const ChatMessage& message(int row) const { return *messages_[std::size_t(row)]; }

private:
    std::vector<std::shared_ptr<ChatMessage>> messages_;
};

// Bubbles sized and drawn as our rows are: each row's text laid out (wrapping within 161 points) and
// its photo scaled to the bubble the first time the list asks for the row, then kept, as a list with
// cached sizes does; a photo or a place is a picture's rectangle; the time below each.
class BubbleDelegate : public QStyledItemDelegate {
public:
    explicit BubbleDelegate(const MessageRows& rows)
        : rows_(rows),
          laidOut_(std::size_t(rows.rowCount(QModelIndex()))),
          font_(tovrinFont(QStringLiteral("DINOT-Medium"), 16)),
          small_(tovrinFont(QStringLiteral("DINOT"), 10)),
          time_(laidOutText(QStringLiteral("12:34"), small_, -1)) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        return QSize(ScreenWidth, int(row(index.row()).bubble.height()) + 19 + 8);
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const ChatMessage& message = rows_.message(index.row());
        const LaidOutRow& laidOut = row(index.row());
        const bool mine = message.senderProfileID() == Member;
        const QSizeF size = laidOut.bubble;
        const QRectF area(option.rect);
        const QRectF shape(mine ? area.right() - 10 - size.width() : area.left() + 10, area.top(),
                           size.width(), size.height());
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(shape, 16, 16);
        painter->fillPath(path, mine ? QColor(252, 179, 22) : QColor(230, 230, 232));
        if (!laidOut.photo.isNull()) {
            painter->save();
            painter->setClipPath(path);
            painter->drawImage(shape.topLeft(), laidOut.photo);
            painter->restore();
        } else if (!laidOut.text.text().isEmpty()) {
            painter->setFont(font_);
            painter->setPen(QColor(29, 30, 31));
            painter->drawStaticText(shape.topLeft() + QPointF(mine ? 16 : 24, 10), laidOut.text);
        }
        painter->setFont(small_);
        painter->setPen(QColor(158, 158, 168));
        painter->drawStaticText(
            QPointF(mine ? shape.right() - time_.size().width() : shape.left(), shape.bottom() + 2), time_);
    }

private:
    struct LaidOutRow {
        QSizeF bubble;
        QStaticText text;
        QImage photo;
    };
    const LaidOutRow& row(int index) const {
        std::optional<LaidOutRow>& laidOut = laidOut_[std::size_t(index)];
        if (!laidOut) laidOut = layOut(rows_.message(index));
        return *laidOut;
    }
    LaidOutRow layOut(const ChatMessage& message) const {
        LaidOutRow laidOut;
        if (const auto* text = dynamic_cast<const TextMessage*>(&message)) {
            laidOut.text = laidOutText(text->text().value_or(QString()), font_, 161);
            laidOut.bubble = QSizeF(laidOut.text.size().width() + 40, laidOut.text.size().height() + 22);
        } else if (const auto* photo = dynamic_cast<const ImageMediaHashMessage*>(&message)) {
            const QSizeF size = photo->imageSize();
            laidOut.bubble = size.width() > 1
                                 ? QSizeF(std::min(225.0, size.width()),
                                          std::min(225.0, size.width()) * size.height() / size.width())
                                 : QSizeF(225, 225);
            laidOut.photo =
                photoFor(photo->imageMediaHash())
                    .scaled(laidOut.bubble.toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        } else if (dynamic_cast<const LocationMessage*>(&message)) {
            laidOut.bubble = QSizeF(200, 120);
        } else {
            laidOut.bubble = QSizeF(50, 50);
        }
        return laidOut;
    }
    static QStaticText laidOutText(const QString& text, const QFont& font, double width) {
        QStaticText laidOut(text);
        laidOut.setTextFormat(Qt::PlainText);
        laidOut.setTextWidth(width);
        laidOut.prepare(QTransform(), font);
        return laidOut;
    }

    const MessageRows& rows_;
    mutable std::vector<std::optional<LaidOutRow>> laidOut_;
    QFont font_;
    QFont small_;
    QStaticText time_;
};

void ChatScreenOpenAndScroll_baseline(benchmark::State& state) {
    const auto messages = history();
    bench::FrameRecorder recorder;
    double openMilliseconds = 0;
    for (auto _ : state) {
        QElapsedTimer opening;
        opening.start();
        MessageRows rows(messages);
        BubbleDelegate delegate(rows);
        QListView view;
        view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        // Our list draws no scroll bar: the desktop style's bar would be a third of the baseline's work.
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setFrameShape(QFrame::NoFrame);
        QPalette palette = view.palette();
        palette.setColor(QPalette::Base, QColor(29, 30, 31));
        view.setPalette(palette);
        view.setItemDelegate(&delegate);
        view.setModel(&rows);
        view.resize(ScreenWidth, ScreenHeight);
        view.show();
        view.scrollToBottom();
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        QCoreApplication::sendPostedEvents();
        view.render(&image);
        openMilliseconds += double(opening.nsecsElapsed()) / 1e6;
        if (bench::showsScrollBar(view)) {
            state.SkipWithError("the bare list shows a scroll bar");
            break;
        }
        QScrollBar* bar = view.verticalScrollBar();
        bool first = true;
        while (bar->value() > bar->minimum()) {
            recorder.frame(
                [&] {
                    bar->setValue(std::max(bar->minimum(), bar->value() - Step));
                    QCoreApplication::sendPostedEvents();
                    view.render(&image);
                },
                first);
            first = false;
        }
    }
    recorder.report(state);
    state.counters["open_ms"] = openMilliseconds / double(state.iterations());
}

const bool registered =
    bench::registerPair("ChatScreenOpenAndScroll", ChatScreenOpenAndScroll_ours,
                        ChatScreenOpenAndScroll_baseline, Iterations, benchmark::kMillisecond);

}  // namespace
}  // namespace tovrin
