// Baseline: the same codes named through a QHash, shown shortened alike in a QLabel: same work, raw Qt.
//
// A member's profile whose "looking for" holds 10,000 codes, against an option list of 10,000
// entries: the codes named through the option lists (`ManagedFieldsManager`), the profile page shown
// with them, laid out and painted, then its sheet scrolled to the end; each step in a turn of the
// main loop of its own. Counters: the longest main-loop stall (wall clock and the thread's CPU) and
// the stalls over 50 ms.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QHash>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <memory>

#include "API/NearbyUser.h"
#include "Helpers/DeviceCurrentDateProvider.h"
#include "Media/MediaService.h"
#include "Profile/ExtendedProfileAttributes.h"
#include "Profile/ManagedFieldsManager.h"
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

// Measures naming 10,000 "looking for" codes on the profile page and then showing, laying out,
// painting and scrolling that page, against a bare Qt scroll area that does the same naming with a
// QHash. Each side does its setup and teardown with timing paused, and hands its four timed steps
// to `bench::runSteps` so each runs in a main-loop turn of its own. The `StallRecorder` is started
// and stopped around those steps in each iteration and reports once after the loop. In both sides
// the naming step fills a local value that the next step consumes, so the steps must keep their
// order.
constexpr int Options = 10000;
constexpr int Codes = 10000;
// Passed to `registerPair` for both sides of the pair, so each side runs this many iterations.
constexpr int Iterations = 3;
constexpr int ScreenWidth = 375;
constexpr int ScreenHeight = 667;

// Codes run from 0 to Options - 1 with the names "Option 0" to "Option 9999", so every code in
// `profileCodes` has a matching entry.
std::vector<ManagedField> optionList() {
    std::vector<ManagedField> options;
    options.reserve(Options);
    for (int code = 0; code < Options; ++code)
        options.emplace_back(code, QStringLiteral("Option %1").arg(code));
    return options;
}

// Every option once, in a shuffled order, as a hostile service might send them.
std::vector<qint32> profileCodes() {
    std::vector<qint32> codes;
    codes.reserve(Codes);
    // 7919 shares no factor with 10,000 (neither 2 nor 5), so index times 7919 modulo 10,000
    // visits every code once, e.g. index 1 gives 7919 and index 2 gives 5838. The largest product,
    // 9999 × 7919 = 79,182,081, still fits in an int.
    for (int index = 0; index < Codes; ++index) codes.push_back(qint32((index * 7919) % Options));
    return codes;
}

// Only the "looking for" list varies. It is moved into the attributes, so the caller's optional is
// left in a moved-from state.
std::shared_ptr<ExtendedProfileAttributes> attributesLookingFor(
    std::optional<std::vector<ManagedField>> lookingFor) {
    return std::make_shared<ExtendedProfileAttributes>(
        QStringLiteral("Sailing on weekends, coffee on weekdays."), true, true, 183.0, 78000.0,
        ManagedField(1, QStringLiteral("Athletic")), ManagedField(2, QStringLiteral("Mixed")),
        ManagedField(3, QStringLiteral("Single")), std::move(lookingFor), std::nullopt, std::nullopt);
}

void ProfileHugeOptions_ours(benchmark::State& state) {
    ui::ImmediateAnimations immediate;
    Injector injector;
    injector.bindFactory<UnitConverter>(
        [](Injector&, const Arguments&) { return std::make_shared<MetricUnitConverter>(); });
    const auto media = std::make_shared<MediaService>([] { return nullptr; }, nullptr,
                                                      UserDefaults::standard(), Screen::main());
    // Shared by all iterations, so each iteration installs its own dictionary before the timed
    // lookup.
    const auto manager = std::make_shared<ManagedFieldsManager>(nullptr);
    const std::vector<qint32> codes = profileCodes();
    bench::StallRecorder stalls;
    for (auto _ : state) {
        state.PauseTiming();
        // Reinstalled while timing is paused, so building the 10,000-entry list is never counted
        // and no iteration works from the previous one's dictionary.
        manager->setManagedFieldsDictionary(
            ManagedFieldsDictionary{{kManagedFieldsLookingForKey, optionList()}});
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
        // Delivers the events posted by showing and laying out the window before timing resumes,
        // so none of them land in the first timed step.
        QCoreApplication::sendPostedEvents();
        // Allocated untimed so that the render steps measure painting only, not the buffer's
        // allocation.
        QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
        state.ResumeTiming();
        stalls.start();
        // Filled by the first step and moved out by the second, which is why the naming step must
        // come first.
        std::optional<std::vector<ManagedField>> lookingFor;
        bench::runSteps({
            [&] { lookingFor = manager->lookingForNamesForCodes(codes); },
            [&] { page->setExtendedProfile(attributesLookingFor(std::move(lookingFor))); },
            [&] {
                window.layoutIfNeeded();
                window.render(&image);
            },
            [&] {
                ui::ScrollView* sheet = page->profileView()->scrollView();
                // Jumps straight to the largest offset in one frame instead of scrolling
                // gradually.
                sheet->setContentOffset(sheet->maximumContentOffset());
                window.layoutIfNeeded();
                window.render(&image);
            },
        });
        stalls.stop();
        state.PauseTiming();
        // Detaching the page, dropping it and then delivering the deferred deletions while timing
        // is paused keeps the teardown out of the next iteration's timing and stalls.
        window.setRootViewController(nullptr);
        page.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    stalls.report(state);
}

void ProfileHugeOptions_baseline(benchmark::State& state) {
    const std::vector<qint32> codes = profileCodes();
    bench::StallRecorder stalls;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<ManagedField> options = optionList();
        QWidget window;
        window.resize(ScreenWidth, ScreenHeight);
        auto* area = new QScrollArea(&window);
        area->setGeometry(0, 0, ScreenWidth, ScreenHeight);
        area->setWidgetResizable(true);
        // Our sheet draws no scroll bar, nor a frame that would leave the text less than its width.
        area->setFrameShape(QFrame::NoFrame);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* content = new QWidget();
        auto* layout = new QVBoxLayout(content);
        auto* lookingFor = new QLabel();
        lookingFor->setWordWrap(true);
        layout->addWidget(lookingFor);
        area->setWidget(content);
        window.show();
        QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
        state.ResumeTiming();
        stalls.start();
        QStringList names;
        bench::runSteps({
            [&] {
                QHash<qint32, qsizetype> index;
                // Walks positions from last to first so that, when a code repeats, the later
                // insert overwrites the earlier one and the first position in the list wins.
                for (qsizetype position = qsizetype(options.size()); position-- > 0;)
                    index.insert(options[std::size_t(position)].code(), position);
                for (const qint32 code : codes) {
                    const auto found = index.constFind(code);
                    // A code with no option becomes "Other", and an option without a localized
                    // name becomes an empty string.
                    names << (found != index.constEnd()
                                  ? options[std::size_t(*found)].localizedStringRepresentation().value_or(
                                        QString())
                                  : QStringLiteral("Other"));
                }
            },
            [&] { lookingFor->setText(names.join(QStringLiteral(", ")).left(1000) + QStringLiteral("…")); },
            [&] {
                // Delivers the layout requests posted by `setText` so that the render paints the
                // laid-out label.
                QCoreApplication::sendPostedEvents();
                window.render(&image);
            },
            [&] {
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
                QCoreApplication::sendPostedEvents();
                window.render(&image);
            },
        });
        stalls.stop();
        // The comparison assumes a sheet without scroll bars. If the bare area shows one anyway,
        // the run is marked as an error and the loop ends.
        if (bench::showsScrollBar(*area)) {
            state.SkipWithError("the bare scroll area shows a scroll bar");
            break;
        }
    }
    stalls.report(state);
}

const bool registered = bench::registerPair("ProfileHugeOptions", ProfileHugeOptions_ours,
                                            ProfileHugeOptions_baseline, Iterations, benchmark::kMillisecond);

}  // namespace
}  // namespace tovrin
