/*
 * Runs view animations. `animate` runs a block while a `Group` sits on the capture stack;
 * `addTrack` records one stepper per target and property into the innermost group. `start` then
 * drives every track from one `QVariantAnimation` whose value runs from 0 to delay plus duration
 * in seconds, and turns that value into eased progress. A group stays in `running()` until `end`,
 * which deletes the driver and posts the completion to the main queue. A null entry on the capture
 * stack switches animation off. `cancelTrack` takes a target and property away from groups still
 * being built and from running ones. Immediate mode, quitting and a zero total all finish a group
 * at once.
 */
#include "platform/ui/animation/ViewAnimation.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QVariantAnimation>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/ui/accessibility/AccessibleView.h"
#include "platform/ui/views/View.h"

namespace tovrin::ui {
namespace {

struct Track {
    // Held weakly: tracks whose object is destroyed are skipped. `run` uses -1 as the property for
    // its guard's track.
    QPointer<QObject> target;
    int property;
    std::function<void(double)> step;
};

struct Group {
    AnimationOptions options;
    std::vector<Track> tracks;
    ViewAnimation::Completion completion;
    QPointer<QVariantAnimation> driver;
    bool hasGuard = false;
    QPointer<QObject> guard;
    // Cleared once a track is cancelled, so the completion then reports false. `ended` makes `end`
    // run at most once.
    bool finished = true;
    bool ended = false;
};

std::vector<std::shared_ptr<Group>>& running() {
    // This list owns running groups. The driver's handlers hold them only weakly.
    static std::vector<std::shared_ptr<Group>> groups;
    return groups;
}

// The blocks being captured; null entries switch capturing off (performWithoutAnimation).
std::vector<std::shared_ptr<Group>>& capturing() {
    static std::vector<std::shared_ptr<Group>> stack;
    return stack;
}

bool immediateMode = false;

void step(Group& group, double progress) {
    // A group whose guard is destroyed moves nothing at all.
    if (group.hasGuard && !group.guard) return;
    for (auto& track : group.tracks) {
        if (track.target) track.step(progress);
    }
}

void end(const std::shared_ptr<Group>& group, bool finished) {
    if (group->ended) return;
    group->ended = true;
    // Disconnecting first keeps any later signal of the driver from reaching this group.
    // `deleteLater` is used because `end` may run inside the driver's own handler.
    if (group->driver) {
        group->driver->disconnect();
        group->driver->stop();
        group->driver->deleteLater();
    }
    auto& groups = running();
    std::erase(groups, group);
    if (group->completion) {
        // The completion is moved out so it runs once, and it is posted so it never runs inside
        // the caller. A group with a cancelled track reports false even when its driver reached
        // the end.
        auto completion = std::move(group->completion);
        const bool result = finished && group->finished;
        MainQueue::async([completion, result] { completion(result); });
    }
}

void complete(const std::shared_ptr<Group>& group) {
    // Progress is set to exactly 1 rather than eased. A spring only comes within 0.1% at t = 1, so
    // this snaps it to its end.
    step(*group, 1);
    end(group, true);
}

bool quitting = false;

// An animation still running when the application quits would stay with Qt's animation timer, which
// outlives everything: each goes with the application, its completion unrun, and one asked for
// while it winds down (a timer's last firing) takes effect at once.
void stopRunningAtQuit() {
    static QPointer<QCoreApplication> watched;
    QCoreApplication* application = QCoreApplication::instance();
    // Connects once per application instance; a new instance resets `quitting`.
    if (!application || watched == application) return;
    watched = application;
    quitting = false;
    QObject::connect(application, &QCoreApplication::aboutToQuit, application, [] {
        quitting = true;
        const std::vector<std::shared_ptr<Group>> groups = std::exchange(running(), {});
        for (const auto& group : groups) {
            group->ended = true;
            group->completion = nullptr;
            if (group->driver) {
                group->driver->disconnect();
                group->driver->stop();
                // Deleted right away rather than later, since the application is going.
                delete group->driver.data();
            }
        }
    });
}

void start(const std::shared_ptr<Group>& group) {
    const double total = group->options.delay + group->options.duration;
    stopRunningAtQuit();
    if (immediateMode || quitting || QCoreApplication::closingDown() || total <= 0 ||
        (group->tracks.empty() && !group->hasGuard)) {
        complete(group);
        return;
    }
    running().push_back(group);
    auto* driver = new QVariantAnimation();
    group->driver = driver;
    driver->setStartValue(0.0);
    driver->setEndValue(total);
    // Example: delay 0.2 and duration 0.3 give a 500 ms driver. A value of 0.35 gives t = (0.35 −
    // 0.2) / 0.3 = 0.5.
    driver->setDuration(int(std::lround(total * 1000)));
    std::weak_ptr<Group> weak = group;
    QObject::connect(driver, &QVariantAnimation::valueChanged, driver, [weak](const QVariant& value) {
        auto group = weak.lock();
        if (!group) return;
        if (group->hasGuard && !group->guard) {
            end(group, false);
            return;
        }
        const double t = (value.toDouble() - group->options.delay) / group->options.duration;
        // During the delay t is negative and nothing moves. With zero duration and a delay, t
        // becomes infinite past the delay and is clamped to 1.
        if (t >= 0) step(*group, ViewAnimation::ease(group->options, std::min(t, 1.0)));
    });
    QObject::connect(driver, &QVariantAnimation::finished, driver, [weak] {
        if (auto group = weak.lock()) complete(group);
    });
    driver->start();
}

// At t = 0 the value is 0 and its slope equals `velocity`. `omega` is chosen so the envelope is
// 1/1000 at t = 1: for damping 0.5, omega = ln 1000 / 0.5 ≈ 13.8, so e^(−0.5 · 13.8) ≈ 0.001.
double spring(double damping, double velocity, double t) {
    // A unit step response settling (to 0.1%) at t = 1.
    const double zeta = std::max(0.05, damping);
    const double omega = std::log(1000.0) / std::min(zeta, 1.0);
    if (zeta < 1) {
        const double omegaD = omega * std::sqrt(1 - zeta * zeta);
        const double a = (zeta * omega - velocity) / omegaD;
        return 1 - std::exp(-zeta * omega * t) * (std::cos(omegaD * t) + a * std::sin(omegaD * t));
    }
    return 1 - std::exp(-omega * t) * (1 + (omega - velocity) * t);
}

}  // namespace

void ViewAnimation::animate(double duration, const Block& animations, Completion completion) {
    AnimationOptions options;
    options.duration = duration;
    animate(options, animations, std::move(completion));
}

void ViewAnimation::animate(const AnimationOptions& options, const Block& animations, Completion completion) {
    // The completion is still posted, with true, as for a finished animation.
    if (!areAnimationsEnabled()) {
        // Inside performWithoutAnimation an animation block takes effect at once.
        if (animations) animations();
        if (completion) MainQueue::async([completion] { completion(true); });
        return;
    }
    auto group = std::make_shared<Group>();
    group->options = options;
    group->completion = std::move(completion);
    // A nested `animate` pushes its own group, so its tracks go to it and it starts before the
    // outer group.
    capturing().push_back(group);
    if (animations) animations();
    capturing().pop_back();
    start(group);
}

void ViewAnimation::performWithoutAnimation(const Block& block) {
    capturing().push_back(nullptr);
    if (block) block();
    capturing().pop_back();
}

void ViewAnimation::transition(View* view, double duration, const Block& animations, Completion completion) {
    QWidget* parent = view ? view->parentWidget() : nullptr;
    // With no parent, in immediate mode or when hidden, the changes apply at once. `animate(0)`
    // then posts the completion with true.
    if (!parent || immediateMode || !view->isVisible()) {
        performWithoutAnimation(animations);
        animate(0, {}, std::move(completion));
        return;
    }
    // The old look fades out over the new one.
    auto* snapshot = new QLabel(parent);
    // The view is grabbed before the changes apply, so the snapshot shows the old look.
    snapshot->setPixmap(view->grab());
    snapshot->setGeometry(view->geometry());
    snapshot->setAttribute(Qt::WA_TransparentForMouseEvents);
    accessibility::keepOutOfTheTree(snapshot);
    auto* effect = new QGraphicsOpacityEffect(snapshot);
    snapshot->setGraphicsEffect(effect);
    showInSuperview(snapshot, [snapshot] { snapshot->show(); });
    performWithoutAnimation(animations);
    AnimationOptions options;
    options.duration = duration;
    QPointer<QLabel> guard(snapshot);
    // The snapshot is the guard: if it is destroyed early, the group ends unfinished. The
    // completion deletes the snapshot.
    run(
        options, snapshot, [effect](double progress) { effect->setOpacity(1 - progress); },
        [guard, completion = std::move(completion)](bool finished) {
            if (guard) guard->deleteLater();
            if (completion) completion(finished);
        });
}

void ViewAnimation::run(const AnimationOptions& options, QObject* guard, std::function<void(double)> stepper,
                        Completion completion) {
    auto group = std::make_shared<Group>();
    group->options = options;
    group->completion = std::move(completion);
    group->hasGuard = true;
    group->guard = guard;
    // The guard's track uses property -1, so `cancelTrack` reaches it only when asked for -1.
    group->tracks.push_back({guard, -1, std::move(stepper)});
    start(group);
}

void ViewAnimation::setImmediate(bool immediate) {
    immediateMode = immediate;
    // Turning immediate mode on completes everything already running.
    if (immediate) finishAll();
}

bool ViewAnimation::isImmediate() {
    return immediateMode;
}

void ViewAnimation::finishAll() {
    // Completing one may start others (from completions run later, never here); take a copy.
    const auto groups = running();
    for (const auto& group : groups) complete(group);
}

int ViewAnimation::runningCount() {
    return int(running().size());
}

std::vector<AnimationOptions> ViewAnimation::runningOptions() {
    std::vector<AnimationOptions> options;
    for (const auto& group : running()) options.push_back(group->options);
    return options;
}

bool ViewAnimation::isCapturing() {
    // True only when the innermost entry is a real group, which `addTrack` requires.
    return !capturing().empty() && capturing().back();
}

bool ViewAnimation::areAnimationsEnabled() {
    return capturing().empty() || capturing().back();
}

void ViewAnimation::addTrack(QObject* target, int property, std::function<void(double)> stepper) {
    // The newest track for a target and property replaces any earlier one, whether being captured
    // or running.
    cancelTrack(target, property);
    capturing().back()->tracks.push_back({target, property, std::move(stepper)});
}

// A block still being made gives the property up too: a change made at once from inside it (a
// layout that another's change of state runs without animation) is where the view rests, not where
// the block meant it to go before.
void ViewAnimation::cancelTrack(QObject* target, int property) {
    const auto sameTrack = [&](const Track& track) {
        return track.target == target && track.property == property;
    };
    for (const auto& group : capturing()) {
        if (group) std::erase_if(group->tracks, sameTrack);
    }
    // Iterates a copy, since `end` erases from `running()`.
    const auto groups = running();
    for (const auto& group : groups) {
        if (std::erase_if(group->tracks, sameTrack) == 0) continue;
        // Only running groups are marked unfinished. A running group left with no tracks ends with
        // false.
        group->finished = false;
        if (group->tracks.empty()) end(group, false);
    }
}

double ViewAnimation::ease(const AnimationOptions& options, double t) {
    // A spring damping overrides the curve.
    if (options.springDamping) return spring(*options.springDamping, options.initialSpringVelocity, t);
    switch (options.curve) {
        case AnimationCurve::Linear:
            return t;
        case AnimationCurve::EaseIn:
            return t * t;
        case AnimationCurve::EaseOut:
            return 1 - (1 - t) * (1 - t);
        case AnimationCurve::EaseInOut:
            break;
    }
    // Ease in and out: t = 0.25 gives 0.125, and t = 0.75 gives 1 − 2 · 0.0625 = 0.875.
    return t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
}

}  // namespace tovrin::ui
