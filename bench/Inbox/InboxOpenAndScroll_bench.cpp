// Baseline: a QListView whose delegate lays out each row's texts and photo once a pass, as ours.
// The Inbox tab with 2,000 conversations, their members' records and photos at hand: the list opened
// (appearance to the first painted frame) and scrolled to its end, a frame a step: the content moved,
// laid out (rows reused, each filled again with its record and cached photo), the posted
// continuations run and the whole window painted. The baseline is a bare Qt `QListView` over the
// same 2,000 rows (uniform sizes) whose delegate paints photo, name, preview, age and badge, laying
// out each row's texts and scaling its photo the first time the row is painted in a pass. Counters: the
// opening
// (`open_ms`), the mean, 99th percentile and worst time per frame. Whether the rows need a cache of
// their painting (a rasterised layer) shows here.
#include <benchmark/benchmark.h>

#include <QAbstractListModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <unordered_map>

#include "API/NearbyUser.h"
#include "Cascade/NearbyUserManager.h"
#include "Categories/Date+RelativeText.h"
#include "Categories/UI/Font+Tovrin.h"
#include "Chat/LastSeenMessageInfoManager.h"
#include "Chat/TextMessage.h"
#include "Inbox/ConversationSummaryPresenter.h"
#include "Inbox/Screens/InboxCell.h"
#include "Inbox/Screens/InboxTableViewController.h"
#include "Media/MediaService.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/system/Application.h"
#include "platform/system/Screen.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/views/Window.h"
#include "support/BareList.h"
#include "support/Checks.h"
#include "support/DrawnPhoto.h"
#include "support/FrameTimes.h"
#include "support/StoreFile.h"
#include "support/StoreQueue.h"

namespace tovrin {
namespace {

constexpr int Rows = 2000;
constexpr int Photos = 40;
constexpr int Step = 40;
constexpr int ScreenWidth = 375;
constexpr int ScreenHeight = 667;
const QString Member = QStringLiteral("1");
const Date Now(1'600'100'000);

QString peerAt(int row) {
    return QString::number(300000 + row);
}
QString photoHash(int row) {
    return QStringLiteral("photo-%1").arg(row % Photos);
}
QString previewAt(int row) {
    return QStringLiteral("See you at %1 by the river").arg(row % 12 + 1);
}
Date sentAt(int row) {
    return Now.addingTimeInterval(-60.0 * row);
}
quint32 unreadAt(int row) {
    return row % 5 == 0 ? quint32(row % 13 + 1) : 0;
}

class FixedClock : public DeviceCurrentDateProvider {
public:
    Date currentDate() const override { return Now; }
};

// Opens the window on the screen, then scrolls it through the rows' length; `open` makes the first
// frame of each pass (the screen made, shown and laid out, then painted), `scrolled` moves the others.
void openAndScroll(benchmark::State& state, const std::function<QWidget*()>& open,
                   const std::function<void(int)>& scrolled) {
    QImage image(ScreenWidth, ScreenHeight, QImage::Format_ARGB32_Premultiplied);
    QWidget* window = nullptr;
    qint64 opening = 0;
    int passes = 0;
    bench::scrollThrough(state, Rows * int(InboxCell::RowHeight) - ScreenHeight, Step, [&](int offset) {
        QElapsedTimer timer;
        timer.start();
        if (offset == 0) {
            window = open();
        } else {
            scrolled(offset);
        }
        QCoreApplication::sendPostedEvents();
        window->render(&image);
        if (offset == 0) {
            opening += timer.nsecsElapsed();
            ++passes;
        }
    });
    state.counters["open_ms"] = double(opening) / 1e6 / std::max(1, passes);
}

void InboxOpenAndScroll_ours(benchmark::State& state) {
    ui::ImmediateAnimations immediate;
    QTemporaryDir folder;
    auto store = bench::storeAt(folder.filePath("tovrin.sqlite"));
    auto presenter = std::make_shared<ConversationSummaryPresenter>(
        store, nullptr, nullptr, std::make_shared<ConversationSummariesFetcher>(nullptr));
    std::vector<std::shared_ptr<ConversationSummary>> summaries;
    auto records = std::make_shared<NearbyUserManager>(nullptr);
    for (int row = 0; row < Rows; ++row) {
        summaries.push_back(std::make_shared<ConversationSummary>(
            peerAt(row), unreadAt(row), false,
            std::make_shared<TextMessage>(QStringLiteral("m-%1").arg(row), peerAt(row), Member,
                                          previewAt(row), sentAt(row), ChatMessageStatusReceived)));
        records->saveNearbyUser(
            std::make_shared<NearbyUser>(peerAt(row), QStringLiteral("Member %1").arg(row), photoHash(row),
                                         30, std::nullopt, std::nullopt, row % 7 == 0, row % 3 == 0),
            false);
    }
    presenter->updateWithFetchedConversationSummaries(summaries, false);
    bench::drain(store);
    bench::requireRows(folder.filePath("tovrin.sqlite"), "Conversations", Rows);
    // The photos come from the memory cache only: the service is never asked for an address.
    auto media = std::make_shared<MediaService>([] { return nullptr; }, nullptr, UserDefaults::standard(),
                                                Screen::main());
    for (int index = 0; index < Photos; ++index) {
        const QImage photo = bench::drawnPhoto(index);
        media->thumbnailCache()->setObject(photo, photoHash(index), photo.sizeInBytes());
    }
    auto notifications = std::make_shared<NotificationCenter>();
    auto application = std::make_shared<Application>(notifications);
    auto lastSeen = std::make_shared<LastSeenMessageInfoManager>(store);

    std::unique_ptr<ui::Window> window;
    std::shared_ptr<InboxTableViewController> list;
    openAndScroll(
        state,
        [&]() -> QWidget* {
            window = std::make_unique<ui::Window>(nullptr);
            list = std::make_shared<InboxTableViewController>();
            list->setupWithMediaService({
                .mediaService = media,
                .conversationSummaryPresenter = presenter,
                .currentDateProvider = std::make_shared<FixedClock>(),
                .lastSeenMessageInfoManager = lastSeen,
                .nearbyUserManager = records,
                .application = application,
                .notificationCenter = notifications,
            });
            window->setRootViewController(list);
            window->show();
            window->layoutIfNeeded();
            return window.get();
        },
        [&](int offset) {
            list->tableView()->setContentOffset(QPointF(0, offset));
            list->tableView()->layoutIfNeeded();
        });
    state.counters["cells_built"] = list->tableView()->cellsBuilt();
    window.reset();
    list.reset();
    bench::drain(store);
}

// The same rows for Qt's own list: each row's texts, photo and count.
class InboxRows : public QAbstractListModel {
public:
    InboxRows() {
        for (int index = 0; index < Photos; ++index) photos.push_back(bench::drawnPhoto(index));
    }
    int rowCount(const QModelIndex&) const override { return Rows; }
    QVariant data(const QModelIndex& index, int role) const override {
        return role == Qt::DisplayRole ? QVariant(index.row()) : QVariant();
    }
    std::vector<QImage> photos;
};

// Each row's texts are laid out and its photo scaled the first time the row is painted in a pass,
// then only drawn, as our rows are filled once as they come into view.
class InboxRowPainter : public QStyledItemDelegate {
public:
    explicit InboxRowPainter(const InboxRows& rows) : rows_(rows) {}
    void forget() { laidOut_.clear(); }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return QSize(ScreenWidth, int(InboxCell::RowHeight));
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const int row = index.row();
        const LaidOutRow& laidOut = laidOutRow(row);
        const QRect area = option.rect;
        painter->fillRect(area, QColor(29, 30, 31));
        painter->drawImage(QPointF(area.left() + 12, area.top() + 10), laidOut.photo);
        const bool unread = unreadAt(row) > 0;
        painter->setPen(unread ? QColor(240, 241, 242) : QColor(158, 158, 168));
        painter->setFont(name_);
        painter->drawStaticText(QPointF(area.left() + 90, area.top() + 14), laidOut.name);
        painter->setFont(unread ? bold_ : medium_);
        painter->drawStaticText(QPointF(area.left() + 76, area.top() + 38), laidOut.preview);
        painter->setFont(small_);
        painter->setPen(QColor(158, 158, 168));
        painter->drawStaticText(QPointF(area.right() - 12 - laidOut.age.size().width(), area.top() + 14),
                                laidOut.age);
        if (unread) {
            const QRectF badge(area.right() - 32, area.top() + 39, 20, 18);
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(252, 179, 22));
            painter->drawRoundedRect(badge, 9, 9);
            painter->setPen(QColor(28, 31, 31));
            painter->setFont(badge_);
            painter->drawStaticText(
                badge.center() - QPointF(laidOut.count.size().width() / 2, laidOut.count.size().height() / 2),
                laidOut.count);
        }
    }

private:
    struct LaidOutRow {
        QImage photo;
        QStaticText name, preview, age, count;
    };
    const LaidOutRow& laidOutRow(int row) const {
        auto found = laidOut_.find(row);
        if (found != laidOut_.end()) return found->second;
        LaidOutRow laidOut;
        laidOut.photo = rows_.photos[size_t(row % Photos)].scaled(52, 52, Qt::IgnoreAspectRatio,
                                                                  Qt::SmoothTransformation);
        laidOut.name = laidOutText(QStringLiteral("Member %1").arg(row), name_);
        const QFont& preview = unreadAt(row) > 0 ? bold_ : medium_;
        laidOut.preview =
            laidOutText(QFontMetrics(preview).elidedText(previewAt(row), Qt::ElideRight, 240), preview);
        laidOut.age = laidOutText(timeIntervalForEventAsStringSinceDate(sentAt(row), Now), small_);
        laidOut.count = laidOutText(QString::number(unreadAt(row)), badge_);
        return laidOut_.emplace(row, std::move(laidOut)).first->second;
    }
    static QStaticText laidOutText(const QString& text, const QFont& font) {
        QStaticText laidOut(text);
        laidOut.setTextFormat(Qt::PlainText);
        laidOut.prepare(QTransform(), font);
        return laidOut;
    }

    const InboxRows& rows_;
    QFont name_ = tovrinFont(QStringLiteral("DINOT-Bold"), 16);
    QFont medium_ = tovrinFont(QStringLiteral("DINOT-Medium"), 16);
    QFont bold_ = tovrinFont(QStringLiteral("DINOT-Bold"), 16);
    QFont small_ = tovrinFont(QStringLiteral("DINOT"), 12);
    QFont badge_ = tovrinFont(QStringLiteral("DINOT-Bold"), 13);
    mutable std::unordered_map<int, LaidOutRow> laidOut_;
};

void InboxOpenAndScroll_baseline(benchmark::State& state) {
    InboxRows rows;
    InboxRowPainter painter(rows);
    std::unique_ptr<QListView> view;
    openAndScroll(
        state,
        [&]() -> QWidget* {
            painter.forget();
            view = std::make_unique<QListView>();
            view->setUniformItemSizes(true);
            view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
            // Our list draws no scroll bar: the desktop style's bar would be a third of the work. Nor a
            // frame, whose pixel each side would leave the rows less than their width and so bring in
            // the horizontal bar.
            view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            view->setFrameShape(QFrame::NoFrame);
            view->setModel(&rows);
            view->setItemDelegate(&painter);
            view->setFixedSize(ScreenWidth, ScreenHeight);
            view->show();
            return view.get();
        },
        [&](int offset) { view->verticalScrollBar()->setValue(offset); });
    if (view && bench::showsScrollBar(*view)) state.SkipWithError("the bare list shows a scroll bar");
    view.reset();
}

}  // namespace
}  // namespace tovrin

BENCHMARK(tovrin::InboxOpenAndScroll_ours)
    ->Name("InboxOpenAndScroll/ours")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(tovrin::InboxOpenAndScroll_baseline)
    ->Name("InboxOpenAndScroll/baseline")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
