#include "platform/ui/input/InputDeadline.h"

#include "platform/foundation/MainQueue.h"
#include "platform/ui/input/InputOrder.h"

namespace tovrin::ui {
namespace {

// How soon to look again while input waits behind keys the accessibility bridge holds.
constexpr int HeldInputLookMilliseconds = 10;

}  // namespace

InputDeadline::InputDeadline(std::function<void()> expired) : expired_(std::move(expired)) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { due(); });
}

InputDeadline::~InputDeadline() = default;

void InputDeadline::start(int milliseconds) {
    ++*round_;
    active_ = true;
    timer_.start(milliseconds);
}

void InputDeadline::stop() {
    ++*round_;
    active_ = false;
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
        active_ = false;
        ++*round_;
        expired_();
    });
}

}  // namespace tovrin::ui
