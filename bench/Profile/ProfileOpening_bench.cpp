// Baseline: bare QLabels and a photo widget, the JPEG read by QImageReader and blurred on Qt's pool.
//
// A member's profile opened from the favourites through the router, as a tap on a tile opens it:
// the profile pager pushed with the member's screen, its 1,024-pixel photo read from the image
// session's disk cache and decoded, shown over its blurred backdrop and painted. Counters: the
// longest main-loop stall (wall clock and the thread's CPU) and the stalls over 50 ms, the same after
// the turn of the push (`photo_…`: the photo's own part, without the screen's build and push). Each
// side first opens a profile once untimed: the process's first screen (its code paged in, its font
// engines and icons loaded) is no profile's opening in a program that has drawn its grid. Beside
// bare Qt: a window of the same labels over a photo widget drawing the photo smoothly filled and a
// backdrop label, the JPEG read with QImageReader and scaled and blurred on Qt's pool.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <memory>
#include <vector>

#include "API/AuthenticatedURLService.h"
#include "API/NearbyUser.h"
#include "AppModule.h"
#include "Cascade/Screens/FavoritesCascadeDataSource.h"
#include "Categories/UI/NavigationController+Styles.h"
#include "InjectorKeys.h"
#include "Media/DeferredImageLoader.h"
#include "Media/MediaService.h"
#include "Navigation/Router.h"
#include "Profile/Screens/ProfilePageViewController.h"
#include "Profile/Screens/ProfileView.h"
#include "Profile/Screens/ProfileViewController.h"
#include "Profile/Screens/ProfileViewControllerContainer.h"
#include "UserInterface/ModeratedImageView.h"
#include "platform/di/Injector.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/imaging/ImageBlur.h"
#include "platform/net/URLCache.h"
#include "platform/net/URLSession.h"
#include "platform/system/Screen.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/views/Window.h"
#include "support/DrawnPhoto.h"
#include "support/MainLoopStalls.h"
#include "support/RegisterPair.h"
#include "support/RunUntil.h"

namespace tovrin {
namespace {

constexpr int Iterations = 8;
constexpr int Width = 375;
constexpr int Height = 667;
constexpr int BlurRadius = 30;
const QUrl MediaHost(QStringLiteral("http://media.bench.invalid/"));
const QString ProfileRendition = QStringLiteral("images/profile/1024x1024");

QString hashOf(int index) {
    return QStringLiteral("portrait-%1").arg(index);
}

// The media host's address, as the bootstrap answer gives it.
class BenchURLService : public AuthenticatedURLService {
public:
    BenchURLService() : AuthenticatedURLService(nullptr) {}
    Promise<QUrl> URLForMedia() override { return Promise<QUrl>::resolved(MediaHost); }
};

// One step in a turn of the main loop of its own.
void frame(const std::function<void()>& work) {
    bool done = false;
    MainQueue::async([&] {
        work();
        done = true;
    });
    bench::runUntil([&] { return done; });
}

void ProfileOpening_ours(benchmark::State& state) {
    ui::ImmediateAnimations immediate;
    QTemporaryDir home;
    const QString previousHome = FileManager::defaultManager().homeDirectory();
    FileManager::defaultManager().setHomeDirectory(home.path());
    {
        Injector injector;
        AppModule().configure(injector);
        QVariantMap info = injector.get<Bundle>()->infoDictionary();
        info.insert(QStringLiteral("TovrinHostURL"), QStringLiteral("http://127.0.0.1:1"));
        injector.bindInstance(std::make_shared<Bundle>(info));
        // Every photo in the image session's disk cache, as a member's earlier visits left them.
        const auto imageSession = injector.get<net::URLSession>(Key(InjectorKeyImageLoadingURLSession));
        for (int index = 0; index <= Iterations; ++index) {
            const QUrl url = MediaService::imageURL(MediaHost, ProfileRendition, hashOf(index));
            imageSession->configuration().URLCache->storeCachedResponse(
                {net::HTTPURLResponse(url, 200,
                                      {{QStringLiteral("Content-Type"), QStringLiteral("image/jpeg")}}),
                 bench::drawnPortraitJPEG(index)},
                net::URLRequest(url));
        }
        const auto urlService = std::make_shared<BenchURLService>();
        injector.bindInstance<MediaService>(std::make_shared<MediaService>(
            [urlService] { return urlService; }, injector.get<DeferredImageLoader>(),
            injector.get<UserDefaults>(), injector.get<Screen>(Key(InjectorKeyMainScreen))));

        auto favourites = std::make_shared<FavoritesCascadeDataSource>(injector.get<NotificationCenter>());
        favourites->setInjector(&injector);
        BaseCascadeDataSource::NearbyUsers members;
        for (int index = 0; index <= Iterations; ++index)
            members.push_back(std::make_shared<NearbyUser>(
                QString::number(1000 + index), QStringLiteral("Member %1").arg(index), hashOf(index), 30,
                std::nullopt, 1200.0, false, true));
        favourites->setNearbyUsers(members);

        ui::Window window(nullptr);
        window.resize(Width, Height);
        auto navigation = tvr_accountNavigationController();
        const auto under = std::make_shared<ui::ViewController>();
        navigation->setViewControllers({under}, false);
        const auto router = injector.get<Router>();
        router->setupWithNavigationController(navigation);
        window.setRootViewController(navigation);
        window.show();
        window.layoutIfNeeded();
        QImage painted(window.size(), QImage::Format_ARGB32_Premultiplied);
        const auto page = [&]() -> ProfileViewController* {
            auto pager =
                std::dynamic_pointer_cast<ProfilePageViewController>(navigation->topViewController());
            if (!pager || !pager->currentProfileViewControllerContainer()) return nullptr;
            return pager->currentProfileViewControllerContainer()->profileViewController().get();
        };
        const auto photoShown = [&] {
            ProfileViewController* shown = page();
            if (!shown || !shown->isViewLoaded()) return false;
            ProfileView* view = shown->profileView();
            return !view->isBackgroundHidden() && !view->profileImageView()->image().isNull() &&
                   !view->blurredImageView()->image().isNull();
        };
        const auto open = [&](int index) {
            frame([&] {
                router->showProfileScreenForOtherUser(members[std::size_t(index)], favourites,
                                                      QStringLiteral("favorites"));
                window.layoutIfNeeded();
            });
        };
        const auto close = [&] {
            navigation->setViewControllers({under}, false);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        };
        bench::StallRecorder stalls;
        bench::StallRecorder photoStalls;
        open(Iterations);
        if (!bench::runUntil(photoShown)) state.SkipWithError("the first profile did not show its photo");
        close();
        int index = 0;
        for (auto _ : state) {
            stalls.start();
            open(index++);
            photoStalls.start();
            if (!bench::runUntil(photoShown)) {
                state.SkipWithError("the profile did not show its photo over its backdrop");
                break;
            }
            frame([&] { window.render(&painted); });
            stalls.stop();
            photoStalls.stop();
            state.PauseTiming();
            close();
            state.ResumeTiming();
        }
        stalls.report(state);
        photoStalls.report(state, "photo_");
        window.setRootViewController(nullptr);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    FileManager::defaultManager().setHomeDirectory(previousHome);
}

// The photo drawn smoothly to fill its widget at each paint, as a photo view does.
class PhotoWidget : public QWidget {
public:
    using QWidget::QWidget;
    void setPhoto(QImage photo) {
        photo_ = std::move(photo);
        update();
    }
    bool hasPhoto() const { return !photo_.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override {
        if (photo_.isNull()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSizeF filled = QSizeF(photo_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(
            QRectF(QPointF((width() - filled.width()) / 2, (height() - filled.height()) / 2), filled),
            photo_);
    }

private:
    QImage photo_;
};

// The profile page in bare widgets: the backdrop, the photo over it, the header's labels and the
// details bar, its photo and backdrop made on Qt's pool.
class BarePage : public QWidget {
public:
    BarePage(QWidget* parent, const QString& name) : QWidget(parent) {
        setGeometry(0, 0, Width, Height);
        setAutoFillBackground(true);
        QPalette black = palette();
        black.setColor(QPalette::Window, Qt::black);
        setPalette(black);
        backdrop_ = new QLabel(this);
        backdrop_->setGeometry(rect());
        backdrop_->setScaledContents(true);
        photo_ = new PhotoWidget(this);
        photo_->setGeometry(rect());
        int top = Height - 150;
        for (const QString& text : {name, QStringLiteral("1.2 km away"), QStringLiteral("Online now"),
                                    QStringLiteral("Profile details")}) {
            auto* label = new QLabel(text, this);
            label->setStyleSheet(QStringLiteral("color: white;"));
            label->setGeometry(20, top, Width - 40, 28);
            top += 30;
        }
        show();
        raise();
    }
    // Reads the photo on the pool, then makes its backdrop there too.
    void load(const QString& path) {
        const QPointer<BarePage> self(this);
        QThreadPool::globalInstance()->start([self, path] {
            QImageReader reader(path);
            const QImage photo = reader.read();
            QMetaObject::invokeMethod(qApp, [self, photo] {
                if (self) self->showPhoto(photo);
            });
        });
    }
    bool shown() const { return photo_->hasPhoto() && backdropShown_; }

private:
    void showPhoto(const QImage& photo) {
        photo_->setPhoto(photo);
        const QPointer<BarePage> self(this);
        QThreadPool::globalInstance()->start([self, photo] {
            const QImage covering =
                photo.scaled(Width, Height, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            const QImage blurred = imaging::blurredImage(covering, BlurRadius);
            QMetaObject::invokeMethod(qApp, [self, blurred] {
                if (!self) return;
                self->backdrop_->setPixmap(QPixmap::fromImage(blurred));
                self->backdropShown_ = true;
            });
        });
    }

    QLabel* backdrop_ = nullptr;
    PhotoWidget* photo_ = nullptr;
    bool backdropShown_ = false;
};

void ProfileOpening_baseline(benchmark::State& state) {
    QTemporaryDir folder;
    for (int index = 0; index <= Iterations; ++index) {
        QFile file(folder.filePath(hashOf(index) + ".jpg"));
        file.open(QIODevice::WriteOnly);
        file.write(bench::drawnPortraitJPEG(index));
    }
    QWidget window;
    window.resize(Width, Height);
    window.show();
    QImage painted(window.size(), QImage::Format_ARGB32_Premultiplied);
    std::unique_ptr<BarePage> page;
    const auto open = [&](int index) {
        frame([&] {
            page = std::make_unique<BarePage>(&window, QStringLiteral("Member %1").arg(index));
            page->load(folder.filePath(hashOf(index) + ".jpg"));
        });
    };
    const auto close = [&] {
        page.reset();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    };
    bench::StallRecorder stalls;
    bench::StallRecorder photoStalls;
    open(Iterations);
    if (!bench::runUntil([&] { return page->shown(); }))
        state.SkipWithError("the first page did not show its photo");
    close();
    int index = 0;
    for (auto _ : state) {
        stalls.start();
        open(index++);
        photoStalls.start();
        if (!bench::runUntil([&] { return page->shown(); })) {
            state.SkipWithError("the page did not show its photo over its backdrop");
            break;
        }
        frame([&] { window.render(&painted); });
        stalls.stop();
        photoStalls.stop();
        state.PauseTiming();
        close();
        state.ResumeTiming();
    }
    stalls.report(state);
    photoStalls.report(state, "photo_");
}

const bool registered = bench::registerPair("ProfileOpening", ProfileOpening_ours, ProfileOpening_baseline,
                                            Iterations, benchmark::kMillisecond);

}  // namespace
}  // namespace tovrin
