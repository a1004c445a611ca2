#include "platform/ui/input/InputDeadline.h"

#include <algorithm>
#include <vector>

#include "platform/foundation/MainQueue.h"
#include "platform/ui/input/InputOrder.h"

namespace tovrin::ui {
namespace {

// How soon to look again while input waits behind keys the accessibility bridge holds.
constexpr int HeldInputLookMilliseconds = 10;

// Main thread only, as the input is.
std::vector<InputDeadline*>& deadlines() {
    static std::vector<InputDeadline*> made;
    return made;
}

// The time a wait started now runs from: the due time of the wait going off, else the input's.
std::optional<quint64>& goingOffAt() {
    static std::optional<quint64> time;
    return time;
}

std::optional<quint64>& handledInputAt() {
    static std::optional<quint64> time;
    return time;
}

}  // namespace

InputDeadline::InputDeadline(std::function<void()> expired) : expired_(std::move(expired)) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { due(); });
    deadlines().push_back(this);
}

InputDeadline::~InputDeadline() {
    std::erase(deadlines(), this);
}

void InputDeadline::start(int milliseconds) {
    ++*round_;
    active_ = true;
    const std::optional<quint64> from = goingOffAt() ? goingOffAt() : handledInputAt();
    // At least a millisecond on: a wait started again as it goes off is due later each time.
    dueAt_ = from ? std::optional(*from + quint64(std::max(milliseconds, 1))) : std::nullopt;
    timer_.start(milliseconds);
}

void InputDeadline::stop() {
    ++*round_;
    active_ = false;
    dueAt_.reset();
    timer_.stop();
}

bool InputDeadline::isActive() const {
    return active_;
}

void InputDeadline::due() {
    // Input the window system already holds is read in this same turn, after the timers: the look
    // goes to the next turn, behind it. Input held behind the bridge's keys is looked for again.
    if (InputOrder::keepsInputWaiting()) {
        timer_.start(HeldInputLookMilliseconds);
        return;
    }
    MainQueue::async([this, round = std::weak_ptr<quint64>(round_), started = *round_] {
        const auto current = round.lock();
        if (!current || *current != started || !active_) return;
        if (InputOrder::keepsInputWaiting()) {
            timer_.start(HeldInputLookMilliseconds);
            return;
        }
        expire();
    });
}

void InputDeadline::expire() {
    active_ = false;
    ++*round_;
    timer_.stop();
    const std::optional<quint64> outer = goingOffAt();
    goingOffAt() = dueAt_;
    dueAt_.reset();
    expired_();
    goingOffAt() = outer;
}

InputDeadline::Input::Input(quint64 time) : outer_(handledInputAt()) {
    // Input made by the program itself carries no time: nothing can be judged by it.
    if (time == 0) {
        handledInputAt().reset();
        return;
    }
    for (;;) {
        InputDeadline* next = nullptr;
        for (InputDeadline* deadline : deadlines()) {
            if (deadline->active_ && deadline->dueAt_ && *deadline->dueAt_ <= time &&
                (!next || *deadline->dueAt_ < *next->dueAt_))
                next = deadline;
        }
        if (!next) break;
        next->expire();
    }
    handledInputAt() = time;
}

InputDeadline::Input::~Input() {
    handledInputAt() = outer_;
}

}  // namespace tovrin::ui
