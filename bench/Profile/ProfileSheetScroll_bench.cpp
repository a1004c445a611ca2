// Baseline: a bare QScrollArea of labels over a scaled photo and a dimming widget: same work, raw Qt.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>
#include <QVBoxLayout>
#include <memory>

#include "API/NearbyUser.h"
#include "Helpers/DeviceCurrentDateProvider.h"
#include "Media/MediaService.h"
#include "Profile/ExtendedProfileAttributes.h"
#include "Profile/Screens/ProfileSamples.h"
#include "Profile/Screens/ProfileView.h"
#include "Profile/Screens/ProfileViewController.h"
#include "Units/MetricUnitConverter.h"
#include "platform/di/Injector.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/imaging/ImageBlur.h"
#include "platform/system/Screen.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/scrolling/ScrollView.h"
#include "platform/ui/views/Window.h"
#include "support/FrameTimes.h"

// A member's profile page with its photo, backdrop and every attribute, its sheet dragged up from
// rest through the transition (photo growing and darkening, actions fading) until the compact bar
// has come in, against a bare QScrollArea of labels over a scaled photo label and a dimming widget
// that change the same way. A frame moves the sheet by a step, runs what that posted and paints the
// whole window into an image; both cover the same offsets and draw the photo smoothly scaled.
namespace {

using namespace tovrin;

constexpr int ScreenWidth = 375;
constexpr int ScreenHeight = 667;
constexpr int End = 560;
constexpr int Step = 4;

QImage drawnPortrait() {
    QImage image(1024, 1024, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 1024);
    sky.setColorAt(0, QColor(210, 190, 120));
    sky.setColorAt(1, QColor(120, 40, 110));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor(200, 140, 70));
    painter.drawEllipse(QRectF(330, 260, 360, 400));
    painter.setBrush(QColor(40, 100, 50));
    painter.drawRoundedRect(QRectF(120, 700, 780, 400), 120, 120);
    return image;
}

void ProfileSheetScroll_ours(benchmark::State& state) {
    ui::ImmediateAnimations immediate;
    Injector injector;
    injector.bindFactory<UnitConverter>(
        [](Injector&, const Arguments&) { return std::make_shared<MetricUnitConverter>(); });
    auto media = std::make_shared<MediaService>([] { return nullptr; }, nullptr, UserDefaults::standard(),
                                                Screen::main());
    auto page = std::make_shared<ProfileViewController>(std::make_shared<DeviceCurrentDateProvider>(), media,
                                                        nullptr);
    page->setInjector(&injector);
    page->setNearbyUser(std::make_shared<NearbyUser>(QStringLiteral("1"), QStringLiteral("Alexander"),
                                                     std::nullopt, 29, std::nullopt, 1800.0, false, true));
    page->setExtendedProfile(test::everyExtendedAttribute());
    ui::Window window(nullptr);
    window.resize(ScreenWidth, ScreenHeight);
    window.setRootViewController(page);
    window.show();
    window.layoutIfNeeded();
    QCoreApplication::sendPostedEvents();
    // The photo as it arrives from the media service.
    const QImage photo = drawnPortrait();
    ProfileView* view = page->profileView();
    view->setBackgroundHidden(false);
    view->setProfileImage(ui::Image(photo));
    page->updateProfileImageContentMode();
    const Promise<QImage> backdrop = page->blurredVersionOfImage(photo);
    // Made off the main thread; waited for without turning the event loop, which would expose the
    // window and have each frame painted twice, where the baseline's is painted once.
    while (backdrop.isPending()) QThread::msleep(1);
    if (!backdrop.isFulfilled()) {
        state.SkipWithError("the backdrop was not made");
        return;
    }
    view->setBlurredImage(ui::Image(*backdrop.value()));
    window.layoutIfNeeded();
    ui::ScrollView* sheet = view->scrollView();
    if (sheet->maximumContentOffset().y() < End) {
        state.SkipWithError("the sheet does not reach the end of the run");
        return;
    }
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    bench::scrollThrough(state, End, Step, [&](int offset) {
        sheet->setContentOffset(QPointF(0, offset));
        window.layoutIfNeeded();
        QCoreApplication::sendPostedEvents();
        window.render(&image);
    });
}

// The photo drawn smoothly to its widget's size at each paint, as a photo view does.
class PhotoWidget : public QWidget {
public:
    PhotoWidget(QImage photo, QWidget* parent) : QWidget(parent), photo_(std::move(photo)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(rect()), photo_);
    }

private:
    QImage photo_;
};

void ProfileSheetScroll_baseline(benchmark::State& state) {
    QWidget window;
    window.resize(ScreenWidth, ScreenHeight);
    const QImage photo = drawnPortrait();
    auto* backdrop = new QLabel(&window);
    backdrop->setGeometry(0, 0, ScreenWidth, ScreenHeight);
    backdrop->setScaledContents(true);
    backdrop->setPixmap(QPixmap::fromImage(tovrin::imaging::blurredImage(
        photo.scaled(ScreenHeight, ScreenHeight, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation),
        30)));
    auto* picture = new PhotoWidget(photo, &window);
    auto* dimming = new QWidget(&window);
    dimming->setGeometry(0, 0, ScreenWidth, ScreenHeight);
    dimming->setAutoFillBackground(true);
    QPalette black = dimming->palette();
    black.setColor(QPalette::Window, QColor(0, 0, 0, 166));
    dimming->setPalette(black);
    auto* dimmed = new QGraphicsOpacityEffect(dimming);
    dimming->setGraphicsEffect(dimmed);

    auto* area = new QScrollArea(&window);
    area->setGeometry(0, 0, ScreenWidth, ScreenHeight);
    area->setFrameShape(QFrame::NoFrame);
    area->setStyleSheet(QStringLiteral("background: transparent; color: white;"));
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget();
    auto* rows = new QVBoxLayout(content);
    rows->addSpacing(ScreenHeight - 110);
    const QStringList texts{
        "Alexander 29",
        "2 km away",
        "Online now",
        "Sailing on weekends, coffee on weekdays. Looking for someone to share long walks "
        "along the harbour and the odd concert.",
        "Height 183 cm",
        "Weight 78 kg",
        "Ethnicity Mixed",
        "Body Type Athletic",
        "Tribes Geek, Outdoors",
        "Relationship Status Single",
        "Looking for Friends, Dates",
        "Instagram Facebook Twitter"};
    for (const QString& text : texts) {
        auto* label = new QLabel(text);
        label->setWordWrap(true);
        label->setMinimumHeight(48);
        rows->addWidget(label);
    }
    rows->addSpacing(ScreenHeight);
    area->setWidget(content);
    area->setWidgetResizable(true);
    auto* bar = new QLabel(QStringLiteral("Alexander"), &window);
    bar->setGeometry(0, 0, ScreenWidth, 64);
    bar->setAlignment(Qt::AlignCenter);
    bar->setAutoFillBackground(true);
    window.show();
    QCoreApplication::sendPostedEvents();
    if (area->verticalScrollBar()->maximum() < End) {
        state.SkipWithError("the scroll area does not reach the end of the run");
        return;
    }
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    bench::scrollThrough(state, End, Step, [&](int offset) {
        area->verticalScrollBar()->setValue(offset);
        const double progress = std::clamp(offset / (ScreenHeight / 3.0), 0.0, 1.0);
        const double scale = 1 + 0.035 * progress;
        const QSizeF size(ScreenHeight * photo.width() / double(photo.height()) * scale,
                          ScreenHeight * scale);
        picture->setGeometry(
            QRectF(QPointF((ScreenWidth - size.width()) / 2, (ScreenHeight - size.height()) / 2), size)
                .toRect());
        dimmed->setOpacity(progress);
        bar->setVisible(offset > 460);
        QCoreApplication::sendPostedEvents();
        window.render(&image);
    });
}

}  // namespace

BENCHMARK(ProfileSheetScroll_ours)
    ->Name("ProfileSheetScroll/ours")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(ProfileSheetScroll_baseline)
    ->Name("ProfileSheetScroll/baseline")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
