// Baseline: a bare QScrollArea showing the same about-me shortened alike in a QLabel: same work, raw Qt.
//
// A member's profile whose about-me is 200 KB of words (another client saved it; the service keeps
// any length): the profile page shown with it, laid out and painted, then its sheet scrolled to the
// end 40 points a frame; each step in a turn of the main loop of its own. Counters: the longest
// main-loop stall (wall clock and the thread's CPU) and the stalls over 50 ms.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <memory>

#include "API/NearbyUser.h"
#include "Helpers/DeviceCurrentDateProvider.h"
#include "Media/MediaService.h"
#include "Profile/ExtendedProfileAttributes.h"
#include "Profile/Screens/ProfileView.h"
#include "Profile/Screens/ProfileViewController.h"
#include "Units/MetricUnitConverter.h"
#include "platform/di/Injector.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/system/Screen.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/scrolling/ScrollView.h"
#include "platform/ui/views/Window.h"
#include "support/BareList.h"
#include "support/MainLoopStalls.h"
#include "support/RegisterPair.h"
#include "support/RunUntil.h"

namespace tovrin {
namespace {

// Measures showing a 200 KB about-me on the profile page, laying it out and painting it, and then
// scrolling the sheet to its end 40 points per frame, against a bare QScrollArea holding the first
// 1,000 characters in a QLabel. Setup and teardown run with timing paused. The show and paint
// steps go through `bench::runSteps`, and then one `runSteps` call per scroll frame repeats until
// the offset reaches the maximum. The stall recorder spans the show and the whole scroll, and it
// reports once after all iterations.
constexpr int Iterations = 3;
constexpr int ScreenWidth = 375;
constexpr int ScreenHeight = 667;
// The distance of one scroll frame. The baseline converts it to an int for the scroll bar's value.
constexpr double Step = 40;

const QString& longAboutMe() {
    // Built once, on the first call, and shared by every iteration and by both sides, so only the
    // first caller pays for it.
    static const QString text = [] {
        QString words;
        // Appends "wordN " with N cycling through 0 to 976 until the text reaches 200,000 UTF-16
        // units. `trimmed` then drops the final space.
        for (int word = 0; words.size() < 200'000; ++word) words += QStringLiteral("word%1 ").arg(word % 977);
        return words.trimmed();
    }();
    return text;
}

void ProfileLongAboutMe_ours(benchmark::State& state) {
    ui::ImmediateAnimations immediate;
    Injector injector;
    injector.bindFactory<UnitConverter>(
        [](Injector&, const Arguments&) { return std::make_shared<MetricUnitConverter>(); });
    const auto media = std::make_shared<MediaService>([] { return nullptr; }, nullptr,
                                                      UserDefaults::standard(), Screen::main());
    bench::StallRecorder stalls;
    for (auto _ : state) {
        state.PauseTiming();
        auto page = std::make_shared<ProfileViewController>(std::make_shared<DeviceCurrentDateProvider>(),
                                                            media, nullptr);
        page->setInjector(&injector);
        page->setNearbyUser(std::make_shared<NearbyUser>(QStringLiteral("1"), QStringLiteral("Alexander"),
                                                         std::nullopt, 29, std::nullopt, 1800.0, false,
                                                         true));
        ui::Window window(nullptr);
        window.resize(ScreenWidth, ScreenHeight);
        window.setRootViewController(page);
        window.show();
        window.layoutIfNeeded();
        QCoreApplication::sendPostedEvents();
        QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
        // Built while timing is paused, so the timed first step only hands the ready attributes to
        // the page.
        const auto attributes = std::make_shared<ExtendedProfileAttributes>(
            longAboutMe(), true, true, 183.0, 78000.0, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
            std::nullopt, std::nullopt);
        state.ResumeTiming();
        stalls.start();
        bench::runSteps({
            [&] { page->setExtendedProfile(attributes); },
            [&] {
                window.layoutIfNeeded();
                window.render(&image);
            },
        });
        ui::ScrollView* sheet = page->profileView()->scrollView();
        // The maximum is read again each frame because layout can change it. If the content fits
        // the sheet, the maximum is never above the offset, and no frame is run.
        while (sheet->contentOffset().y() < sheet->maximumContentOffset().y()) {
            bench::runSteps({[&] {
                sheet->setContentOffset(QPointF(
                    0, std::min(sheet->maximumContentOffset().y(), sheet->contentOffset().y() + Step)));
                window.layoutIfNeeded();
                window.render(&image);
            }});
        }
        stalls.stop();
        state.PauseTiming();
        window.setRootViewController(nullptr);
        page.reset();
        // Delivering the deferred deletions while timing is paused keeps the page's teardown out
        // of the next iteration's timing.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    stalls.report(state);
}

void ProfileLongAboutMe_baseline(benchmark::State& state) {
    bench::StallRecorder stalls;
    for (auto _ : state) {
        state.PauseTiming();
        QWidget window;
        window.resize(ScreenWidth, ScreenHeight);
        auto* area = new QScrollArea(&window);
        area->setGeometry(0, 0, ScreenWidth, ScreenHeight);
        // The content widget follows the area's width, so the word-wrapped label wraps at the
        // screen width.
        area->setWidgetResizable(true);
        // Our sheet draws no scroll bar, nor a frame that would leave the text less than its width.
        area->setFrameShape(QFrame::NoFrame);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* content = new QWidget();
        auto* layout = new QVBoxLayout(content);
        auto* aboutMe = new QLabel();
        aboutMe->setWordWrap(true);
        layout->addWidget(aboutMe);
        area->setWidget(content);
        window.show();
        QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
        state.ResumeTiming();
        stalls.start();
        bench::runSteps({
            [&] {
                // Only the first 1,000 characters are set, followed by an ellipsis and a prompt on
                // its own paragraph.
                aboutMe->setText(longAboutMe().left(1000) +
                                 QStringLiteral("…\n\nTap to read the whole text"));
            },
            [&] {
                QCoreApplication::sendPostedEvents();
                window.render(&image);
            },
        });
        QScrollBar* bar = area->verticalScrollBar();
        // The scroll bar keeps tracking its range even though it is never drawn. Each frame
        // advances by 40 and clamps to the maximum, so the loop ends exactly at the end.
        while (bar->value() < bar->maximum()) {
            bench::runSteps({[&] {
                bar->setValue(std::min(bar->maximum(), bar->value() + int(Step)));
                QCoreApplication::sendPostedEvents();
                window.render(&image);
            }});
        }
        stalls.stop();
        // The run is marked as an error and the loop stops if the bare area shows a scroll bar,
        // since that would break the like-for-like comparison.
        if (bench::showsScrollBar(*area)) {
            state.SkipWithError("the bare scroll area shows a scroll bar");
            break;
        }
    }
    stalls.report(state);
}

const bool registered = bench::registerPair("ProfileLongAboutMe", ProfileLongAboutMe_ours,
                                            ProfileLongAboutMe_baseline, Iterations, benchmark::kMillisecond);

}  // namespace
}  // namespace tovrin
