// Baseline: a bare QListView decoding the same JPEGs at the row's width on Qt's pool: same work, raw Qt.
//
// The chat screen opened on a conversation of 30 photos from the peer, each a JPEG of 2048 pixels a
// side already in the image session's disk cache (as once downloaded), then scrolled from its end
// to its top a step a frame until every row on the way has its photo; each frame in a turn of the
// main loop of its own, the photos decoding off it. Counters: the longest main-loop stall (wall
// clock and the thread's CPU), the stalls over 50 ms, the same from the screen's first frame on
// (`photos_…`: the photos' own part, without building the screen), and the resident memory the
// process gained from before the screen opened until its top was reached (the largest over the
// iterations). Each side first opens its screen once untimed, as a member's program has drawn its
// grid and profiles before any chat opens: the process's first screen (its code paged in, its font
// engines and icons loaded, 45-60 ms of one thread's CPU here) is no chat's opening.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <QAbstractListModel>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QImageWriter>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QThreadPool>

#include "API/AuthenticatedURLService.h"
#include "API/NearbyUser.h"
#include "Chat/Conversation.h"
#include "Chat/CurrentConversationManager.h"
#include "Chat/IdleConversationInbox.h"
#include "Chat/ImageMediaHashMessage.h"
#include "Chat/Screens/ChatMessageCellSizer.h"
#include "Chat/Screens/ChatTitleView.h"
#include "Chat/Screens/ChatViewController.h"
#include "Chat/Screens/MessageCellWithMarkers.h"
#include "Helpers/DeviceCurrentDateProvider.h"
#include "Media/DeferredImageLoader.h"
#include "Media/MediaService.h"
#include "Persistence/TovrinPersistence.h"
#include "UserInterface/Nibs.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/ProcessMemory.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/URLCache.h"
#include "platform/net/URLSession.h"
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

constexpr int Photos = 30;
constexpr int Side = 2048;
constexpr int Step = 60;
constexpr int Iterations = 3;
constexpr int ScreenWidth = 375;
constexpr int ScreenHeight = 667;
const QString Member = QStringLiteral("7");
const QString Peer = QStringLiteral("42");
const QUrl MediaHost(QStringLiteral("http://media.bench.invalid/"));
const Date Start = Date(1'700'000'000);

// Six drawn photos, each a JPEG of 2048 pixels a side; the 30 messages take them in turn.
const std::vector<QByteArray>& encodedPhotos() {
    static const std::vector<QByteArray> photos = [] {
        std::vector<QByteArray> encoded;
        for (int index = 0; index < 6; ++index) {
            QImage image(Side, Side, QImage::Format_RGB32);
            QPainter painter(&image);
            QLinearGradient sky(0, 0, 0, Side);
            sky.setColorAt(0, QColor::fromHsv((index * 53) % 360, 90, 230));
            sky.setColorAt(1, QColor::fromHsv((index * 53 + 90) % 360, 160, 90));
            painter.fillRect(image.rect(), sky);
            painter.setBrush(QColor::fromHsv((index * 53 + 180) % 360, 140, 140));
            painter.drawEllipse(QRectF(-200, 1300, Side + 400, 1200));
            painter.end();
            QByteArray data;
            QBuffer buffer(&data);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter(&buffer, "jpeg").write(image);
            encoded.push_back(data);
        }
        return encoded;
    }();
    return photos;
}

QString hashOf(int index) {
    return QStringLiteral("photo-%1").arg(index);
}

const QByteArray& photoData(int index) {
    return encodedPhotos()[std::size_t(index) % encodedPhotos().size()];
}

// The media host's address, as the bootstrap answer gives it.
class BenchURLService : public AuthenticatedURLService {
public:
    BenchURLService() : AuthenticatedURLService(nullptr) {}
    Promise<QUrl> URLForMedia() override { return Promise<QUrl>::resolved(MediaHost); }
};

// The image session with every photo in its disk cache.
std::shared_ptr<net::URLSession> imageSessionWithPhotos(const QString& folder) {
    net::URLSessionConfiguration configuration;
    configuration.requestCachePolicy = net::URLRequestCachePolicy::ReturnCacheDataElseLoad;
    configuration.URLCache = std::make_shared<net::URLCache>(folder, qint64(512) * 1024 * 1024);
    for (int index = 0; index < Photos; ++index) {
        const net::URLRequest request(
            MediaService::imageURL(MediaHost, QStringLiteral("tovrin/chat"), hashOf(index)));
        configuration.URLCache->storeCachedResponse(
            {net::HTTPURLResponse(request.URL(), 200, {}), photoData(index)}, request);
    }
    return std::make_shared<net::URLSession>(configuration, nullptr);
}

std::vector<std::shared_ptr<ChatMessage>> photoMessages(int iteration) {
    std::vector<std::shared_ptr<ChatMessage>> messages;
    for (int index = 0; index < Photos; ++index) {
        auto message = std::make_shared<ImageMediaHashMessage>(
            QStringLiteral("i%1-p%2").arg(iteration).arg(index), Peer, Member,
            Start.addingTimeInterval(30.0 * index), ChatMessageStatusReceived, hashOf(index), true);
        message->setImageSize(QSizeF(Side, Side));
        messages.push_back(message);
    }
    return messages;
}

// Every photo row on screen shows its photo, not the placeholder.
bool visiblePhotosShown(ui::CollectionView& list) {
    for (const auto& path : list.indexPathsForVisibleItems()) {
        auto* cell = qobject_cast<MessageCellWithMarkers*>(list.cellForItemAtIndexPath(path));
        if (cell && cell->image().isNull()) return false;
    }
    return true;
}

// The chat screen opened over an empty conversation and closed again.
void warmUpChatScreen(const std::shared_ptr<TovrinPersistence>& store,
                      const std::shared_ptr<MediaService>& media) {
    ui::Window window(nullptr);
    window.resize(ScreenWidth, ScreenHeight);
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    auto conversation =
        std::make_shared<Conversation>(std::make_shared<test::IdleConversationInbox>(Peer, true), store);
    auto chat = bench::chatScreen(media, conversation, Peer);
    window.setRootViewController(chat);
    window.show();
    window.layoutIfNeeded();
    window.render(&image);
    window.setRootViewController(nullptr);
    chat.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    bench::waitFor(store->executeOnSqlQueue<bool>([] { return true; }));
}

void ChatPhotos_ours(benchmark::State& state) {
    keepLargeBlocksMapped();
    ui::ImmediateAnimations immediate;
    QTemporaryDir folder;
    const auto store = bench::storeAt(QDir(folder.path()).filePath("tovrin.sqlite"));
    const auto session = imageSessionWithPhotos(QDir(folder.path()).filePath("images"));
    const auto urlService = std::make_shared<BenchURLService>();
    bench::StallRecorder stalls;
    bench::StallRecorder photoStalls;
    qint64 mostAdded = 0;
    int iteration = 0;
    warmUpChatScreen(store, std::make_shared<MediaService>([urlService] { return urlService; }, nullptr,
                                                           UserDefaults::standard(), Screen::main()));
    for (auto _ : state) {
        state.PauseTiming();
        // A media service of the iteration's own: none of its photos decoded yet.
        const auto media = std::make_shared<MediaService>(
            [urlService] { return urlService; },
            std::make_shared<DeferredImageLoader>(session, std::make_shared<NotificationCenter>(),
                                                  OperationQueue::main()),
            UserDefaults::standard(), Screen::main());
        const auto messages = photoMessages(iteration++);
        malloc_trim(0);
        const qint64 before = bench::residentBytes();
        state.ResumeTiming();
        stalls.start();
        ui::Window window(nullptr);
        window.resize(ScreenWidth, ScreenHeight);
        QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
        auto inbox = std::make_shared<test::IdleConversationInbox>(Peer, true);
        auto conversation = std::make_shared<Conversation>(inbox, store);
        auto chat = bench::chatScreen(media, conversation, Peer);
        bench::runInATurn([&] {
            window.setRootViewController(chat);
            window.show();
            window.layoutIfNeeded();
        });
        photoStalls.start();
        bench::runInATurn([&] { conversation->addMessages(messages, true); });
        ui::CollectionView* list = chat->messagesCollectionView();
        while (true) {
            bench::runInATurn([&] {
                window.layoutIfNeeded();
                window.render(&image);
            });
            bench::runUntil([&] { return visiblePhotosShown(*list); });
            if (list->contentOffset().y() <= list->minimumContentOffset().y()) break;
            bench::runInATurn([&] {
                list->setContentOffset(
                    QPointF(0, std::max(list->minimumContentOffset().y(), list->contentOffset().y() - Step)));
            });
        }
        stalls.stop();
        photoStalls.stop();
        state.PauseTiming();
        mostAdded = std::max(mostAdded, bench::residentBytes() - before);
        window.setRootViewController(nullptr);
        chat.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        bench::waitFor(store->executeOnSqlQueue<bool>([] { return true; }));
        state.ResumeTiming();
    }
    stalls.report(state);
    photoStalls.report(state, "photos_");
    state.counters["resident_added_mb"] = double(mostAdded) / (1024.0 * 1024.0);
}

// The photos as a list model: each row's picture once it is decoded.
class PhotoRows : public QAbstractListModel {
public:
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : Photos; }
    QVariant data(const QModelIndex&, int) const override { return {}; }
    const QImage& photo(int row) const { return decoded_[std::size_t(row)]; }
    // Decodes the row's photo at the row's width on the thread pool, once.
    void request(int row) {
        if (requested_[std::size_t(row)]) return;
        requested_[std::size_t(row)] = true;
        const QByteArray data = photoData(row);
        QThreadPool::globalInstance()->start([this, row, data] {
            QBuffer buffer;
            buffer.setData(data);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            reader.setScaledSize(reader.size().scaled(QSize(450, 450), Qt::KeepAspectRatio));
            const QImage image = reader.read();
            QMetaObject::invokeMethod(this, [this, row, image] {
                decoded_[std::size_t(row)] = image;
                const QModelIndex changed = index(row);
                emit dataChanged(changed, changed);
            });
        });
    }
    bool shown(int row) const { return !decoded_[std::size_t(row)].isNull(); }

private:
    std::vector<QImage> decoded_ = std::vector<QImage>(Photos);
    std::vector<bool> requested_ = std::vector<bool>(Photos);
};

class PhotoDelegate : public QStyledItemDelegate {
public:
    explicit PhotoDelegate(PhotoRows& rows) : rows_(rows) {}
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return QSize(ScreenWidth, 225 + 19 + 8);
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        rows_.request(index.row());
        const QRectF picture(option.rect.left() + 10, option.rect.top(), 225, 225);
        if (rows_.shown(index.row())) {
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->drawImage(picture, rows_.photo(index.row()));
        } else {
            painter->fillRect(picture, QColor(200, 200, 204));
        }
    }

private:
    PhotoRows& rows_;
};

void ChatPhotos_baseline(benchmark::State& state) {
    keepLargeBlocksMapped();
    encodedPhotos();
    {
        PhotoRows rows;
        PhotoDelegate delegate(rows);
        QListView view;
        view.setItemDelegate(&delegate);
        view.resize(ScreenWidth, ScreenHeight);
        view.show();
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        view.render(&image);
    }
    bench::StallRecorder stalls;
    bench::StallRecorder photoStalls;
    qint64 mostAdded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0);
        const qint64 before = bench::residentBytes();
        state.ResumeTiming();
        stalls.start();
        PhotoRows rows;
        PhotoDelegate delegate(rows);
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
        QScrollBar* bar = view.verticalScrollBar();
        photoStalls.start();
        bench::runInATurn([&] { view.scrollToBottom(); });
        const auto visibleShown = [&] {
            for (int row = 0; row < Photos; ++row) {
                if (view.visualRect(rows.index(row)).intersects(view.viewport()->rect()) && !rows.shown(row))
                    return false;
            }
            return true;
        };
        while (true) {
            bench::runInATurn([&] {
                QCoreApplication::sendPostedEvents();
                view.render(&image);
            });
            bench::runUntil([&] {
                view.render(&image);
                return visibleShown();
            });
            if (bar->value() <= bar->minimum()) break;
            bench::runInATurn([&] { bar->setValue(std::max(bar->minimum(), bar->value() - Step)); });
        }
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        stalls.stop();
        photoStalls.stop();
        if (bench::showsScrollBar(view)) {
            state.SkipWithError("the bare list shows a scroll bar");
            break;
        }
        state.PauseTiming();
        mostAdded = std::max(mostAdded, bench::residentBytes() - before);
        state.ResumeTiming();
    }
    stalls.report(state);
    photoStalls.report(state, "photos_");
    state.counters["resident_added_mb"] = double(mostAdded) / (1024.0 * 1024.0);
}

const bool registered = bench::registerPair("ChatPhotos", ChatPhotos_ours, ChatPhotos_baseline, Iterations,
                                            benchmark::kMillisecond);

}  // namespace
}  // namespace tovrin
