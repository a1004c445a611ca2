// Baseline: two bare QLabels slid by the same drag, each JPEG decoded and blurred: same work, raw Qt.
//
// Fifty cruise-mode swipes through a grid of members: each a real drag on the window to the next
// member's profile, until that profile's 1,024-pixel photo, read from the image session's disk
// cache and decoded off the main thread, shows over its blurred backdrop and the window has been
// painted. Beside bare Qt: two labels slid by the same drag, the next one's JPEG decoded with
// QImageReader from a file and blurred, then the window painted. Wall-clock time per swipe.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

#include "API/NearbyUser.h"
#include "AppModule.h"
#include "Cascade/Screens/FavoritesCascadeDataSource.h"
#include "InjectorKeys.h"
#include "Media/DeferredImageLoader.h"
#include "Media/MediaService.h"
#include "Profile/Screens/OtherProfileViewController.h"
#include "Profile/Screens/ProfilePageViewController.h"
#include "Profile/Screens/ProfileView.h"
#include "Profile/Screens/ProfileViewController.h"
#include "platform/di/Injector.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/imaging/ImageBlur.h"
#include "platform/net/URLCache.h"
#include "platform/net/URLSession.h"
#include "platform/system/Screen.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/views/Window.h"
#include "support/DrawnPhoto.h"
#include "support/RunUntil.h"

namespace tovrin {
namespace {

constexpr int Swipes = 50;
constexpr int Width = 375;
constexpr int Height = 667;
// Number of mouse moves in each drag; the baseline also slides its labels in this many steps, so
// both do the same count of intermediate frames.
constexpr int DragSteps = 12;
// The reserved .invalid name never resolves, so a photo under this host can only come from the
// disk-cache entries seeded below.
const QUrl MediaHost(QStringLiteral("http://media.invalid/"));
const QString ProfileRendition = QStringLiteral("images/profile/1024x1024");

// Each photo's key comes from here: the seeded cache URLs, each member's media hash and the
// baseline's file names. Index k therefore names the same picture in all three places.
QString hashOf(int index) {
    return QStringLiteral("photo%1").arg(index);
}

// The media service with its host known, so that every photo comes straight from the image session
// (its disk cache) through the loader, as a signed-in member's would.
class KnownHostMediaService : public MediaService {
public:
    // Holds its own copy of the loader because the override below needs it.
    KnownHostMediaService(std::shared_ptr<DeferredImageLoader> loader, std::shared_ptr<UserDefaults> defaults,
                          std::shared_ptr<Screen> screen)
        : MediaService([] { return nullptr; }, loader, std::move(defaults), std::move(screen)),
          loader_(std::move(loader)) {}
    // Builds the URL with the same imageURL call and host the seeding loop used, so every request
    // lands on a seeded cache entry.
    Promise<QImage> profileImageForMediaHash(const std::optional<QString>& mediaHash) override {
        return loader_->imageAtURL(imageURL(MediaHost, ProfileRendition, mediaHash.value_or(QString())));
    }

private:
    std::shared_ptr<DeferredImageLoader> loader_;
};

// Presses near the bottom centre, moves straight up in equal steps and releases 120 px from the
// top. With steps = 12, step 4 is at y = 567 + (−447·4)/12 = 567 − 149 = 418.
void drag(QWidget* window, int steps) {
    const QPoint from(Width / 2, Height - 100);
    const QPoint to(Width / 2, 120);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
    // Each move and the release wait 8 ms, so the drag also spends that time in the timed region.
    for (int step = 1; step <= steps; ++step) QTest::mouseMove(window, from + (to - from) * step / steps, 8);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to, 8);
}

// The home directory is pointed at a temporary folder for the run and put back at the end, so the
// files the app writes stay out of the real home.
void ProfilePagerSwipe_ours(benchmark::State& state) {
    ui::ImmediateAnimations immediate;
    QTemporaryDir home;
    const QString previousHome = FileManager::defaultManager().homeDirectory();
    FileManager::defaultManager().setHomeDirectory(home.path());
    {
        // The scope ends before deferred deletes are flushed and the home is restored, so the
        // injector and window are gone by then.
        Injector injector;
        AppModule().configure(injector);
        QVariantMap info = injector.get<Bundle>()->infoDictionary();
        // Only the app's own host is sent to a local loopback port; photos use MediaHost and never
        // go there.
        info.insert(QStringLiteral("TovrinHostURL"), QStringLiteral("http://127.0.0.1:1"));
        injector.bindInstance(std::make_shared<Bundle>(info));
        // Every photo in the image session's disk cache, as a member's earlier visits left them.
        const auto imageSession = injector.get<net::URLSession>(Key(InjectorKeyImageLoadingURLSession));
        // Seeds indices 0 to Swipes inclusive, 51 entries: member 0 shown first, plus one for each
        // swipe.
        for (int index = 0; index <= Swipes; ++index) {
            const QUrl url = MediaService::imageURL(MediaHost, ProfileRendition, hashOf(index));
            imageSession->configuration().URLCache->storeCachedResponse(
                {net::HTTPURLResponse(url, 200,
                                      {{QStringLiteral("Content-Type"), QStringLiteral("image/jpeg")}}),
                 bench::drawnPortraitJPEG(index)},
                net::URLRequest(url));
        }
        // Rebound only after seeding, so controllers fetched later get this service.
        injector.bindInstance<MediaService>(std::make_shared<KnownHostMediaService>(
            injector.get<DeferredImageLoader>(), injector.get<UserDefaults>(),
            injector.get<Screen>(Key(InjectorKeyMainScreen))));

        auto grid = std::make_shared<FavoritesCascadeDataSource>(injector.get<NotificationCenter>());
        grid->setInjector(&injector);
        BaseCascadeDataSource::NearbyUsers members;
        // Member ids run from 1000 up, so index 7 becomes "1007"; each member's hash matches a
        // seeded photo.
        for (int index = 0; index <= Swipes; ++index)
            members.push_back(std::make_shared<NearbyUser>(QString::number(1000 + index), "Member",
                                                           hashOf(index), 30, std::nullopt, 1200.0, false,
                                                           true));
        grid->setNearbyUsers(members);

        ui::Window window(nullptr);
        window.resize(Width, Height);
        window.show();
        // Reused by every render, so no allocation happens inside the timed loop.
        QImage painted(window.size(), QImage::Format_ARGB32_Premultiplied);
        const auto shown = [](const ProfilePageViewController& pager) {
            return pager.currentProfileViewControllerContainer()->profileViewController()->profileView();
        };
        // This is the "photo shown" condition: the backdrop is visible and the blurred image view
        // holds an image.
        const auto photoShown = [&](const ProfilePageViewController& pager) {
            ProfileView* view = shown(pager);
            return !view->isBackgroundHidden() && !view->blurredImageView()->image().isNull();
        };
        QElapsedTimer swiping;
        qint64 swipingMilliseconds = 0;
        // Each iteration builds a fresh pager outside the timing, so earlier swipes leave no
        // loaded pages behind.
        for (auto _ : state) {
            state.PauseTiming();
            auto first = injector.get<OtherProfileViewController>();
            first->setNearbyUser(members.front());
            auto pager = ProfilePageViewController::create(first, grid);
            window.setRootViewController(pager);
            window.layoutIfNeeded();
            // Waits for member 0's photo first, so the first timed swipe does not also pay for the
            // starting page.
            bench::runUntil([&] { return photoShown(*pager); });
            pager->toggleCruiseMode();
            QCoreApplication::processEvents();
            state.ResumeTiming();
            // Wall time is kept separately from the library's clock and feeds the per-swipe
            // counter.
            swiping.start();
            for (int swipe = 1; swipe <= Swipes; ++swipe) {
                drag(&window, DragSteps);
                // The target is the container holding members[swipe] itself (pointer equality)
                // with its photo shown. Seeing the page alone is not enough; the photo must be
                // there too.
                const bool reached = bench::runUntil([&] {
                    return pager->currentProfileViewControllerContainer()->nearbyUser() == members[swipe] &&
                           photoShown(*pager);
                });
                if (!reached) {
                    // The loop ends early after the error, but the elapsed time so far is still
                    // added below.
                    state.SkipWithError("a swipe did not reach the next member's photo");
                    break;
                }
                // Rendering the whole window into an image makes each swipe pay for one full
                // paint.
                window.render(&painted);
            }
            swipingMilliseconds += swiping.elapsed();
            state.PauseTiming();
            // Detaching the pager releases it outside the timing before the next iteration builds
            // another.
            window.setRootViewController(nullptr);
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
        // The average over every swipe of every iteration. With 2 iterations and 3000 ms in total,
        // 3000 / (50·2) = 30 ms.
        state.counters["ms_per_swipe"] = double(swipingMilliseconds) / (double(Swipes) * state.iterations());
    }
    // Flushes objects queued with deleteLater while the temporary home still applies.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    FileManager::defaultManager().setHomeDirectory(previousHome);
}

// Writes the same 51 JPEGs to files, so the baseline decodes from disk instead of through a cache.
void ProfilePagerSwipe_baseline(benchmark::State& state) {
    QTemporaryDir folder;
    for (int index = 0; index <= Swipes; ++index) {
        QFile file(folder.filePath(hashOf(index) + ".jpg"));
        file.open(QIODevice::WriteOnly);
        file.write(bench::drawnPortraitJPEG(index));
    }
    QWidget window;
    window.resize(Width, Height);
    // Two full-window labels take turns: one shows the current member while the other receives the
    // next one.
    auto* current = new QLabel(&window);
    auto* next = new QLabel(&window);
    for (QLabel* label : {current, next}) {
        label->setScaledContents(true);
        label->setGeometry(0, 0, Width, Height);
    }
    window.show();
    QImage painted(window.size(), QImage::Format_ARGB32_Premultiplied);
    // Decodes the file, scales it to a 667 × 667 cover and blurs it, then crops it to the window.
    // The photo is drawn on top as a 375-wide square at y = (667 − 375)/2 = 146.
    const auto load = [&](QLabel* label, int index) {
        QImageReader reader(folder.filePath(hashOf(index) + ".jpg"));
        const QImage photo = reader.read();
        const QImage backdrop =
            photo.scaled(Height, Height, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        QImage composed = tovrin::imaging::blurredImage(backdrop, 30).copy(0, 0, Width, Height);
        QPainter painter(&composed);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, (Height - Width) / 2.0, Width, Width), photo);
        painter.end();
        label->setPixmap(QPixmap::fromImage(composed));
    };
    QElapsedTimer swiping;
    qint64 swipingMilliseconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        load(current, 0);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        swiping.start();
        for (int swipe = 1; swipe <= Swipes; ++swipe) {
            // Decoding and blurring happen inside the timed swipe, as in the other benchmark,
            // where the next photo's load is part of the wait.
            load(next, swipe);
            for (int step = 1; step <= DragSteps; ++step) {
                // At step 6, offset = 667·6/12 = 333, so the current label moves to y = −333 and
                // the next one to y = 335.
                const int offset = Height * step / DragSteps;
                current->move(0, -offset);
                next->move(0, Height + 1 - offset);
                QCoreApplication::processEvents();
            }
            // Swapping makes the label that slid in the current one; the other is refilled on the
            // next swipe.
            std::swap(current, next);
            window.render(&painted);
        }
        swipingMilliseconds += swiping.elapsed();
    }
    state.counters["ms_per_swipe"] = double(swipingMilliseconds) / (double(Swipes) * state.iterations());
}

}  // namespace
}  // namespace tovrin

// A fixed two iterations, reported in wall-clock time because most of the work runs off the main
// thread and in event waits.
BENCHMARK(tovrin::ProfilePagerSwipe_ours)
    ->Name("ProfilePagerSwipe/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
BENCHMARK(tovrin::ProfilePagerSwipe_baseline)
    ->Name("ProfilePagerSwipe/baseline")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
