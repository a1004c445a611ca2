#include "platform/foundation/FirstFrame.h"

#include <QtGlobal>
#include <utility>
#include <vector>

#include "platform/foundation/Error.h"

namespace tovrin {

namespace {

// A window that is never painted (started minimised, never exposed), or a page that never comes,
// must not hold the work forever.
constexpr double PatienceSeconds = 2.0;

// Work held until a frame showing something has been painted. Main thread only.
class FrameGate {
public:
    // `shown` says whether what the frame shows is there already.
    void expect(bool shown) {
        awaited_ = true;
        shown_ = shown;
        MainQueue::asyncAfter(PatienceSeconds, [this, expectation = ++expectation_] {
            if (expectation_ == expectation) open();
        });
    }
    void shown() { shown_ = true; }
    void painted() {
        if (shown_) open();
    }
    bool isAwaited() const { return awaited_; }
    void performAfter(Block block) {
        TVR_ASSERT(MainQueue::isMainThread(), "Work waits for a frame on the main thread");
        if (!awaited_) {
            block();
            return;
        }
        deferred_.push_back(std::move(block));
    }

private:
    void open() {
        if (!awaited_) return;
        awaited_ = false;
        shown_ = false;
        // After the paint under way has ended.
        for (Block& block : std::exchange(deferred_, {})) MainQueue::async(std::move(block));
    }

    bool awaited_ = false;
    bool shown_ = false;
    quint64 expectation_ = 0;  // a later expectation is not ended by an earlier one's patience
    std::vector<Block> deferred_;
};

// Never destroyed: the patience's timers may outlive the statics' teardown.
FrameGate& firstFrame() {
    static auto* gate = new FrameGate;
    return *gate;
}

FrameGate& firstPage() {
    static auto* gate = new FrameGate;
    return *gate;
}

}  // namespace

void FirstFrame::expect() {
    firstFrame().expect(true);
}

void FirstFrame::painted() {
    firstFrame().painted();
}

bool FirstFrame::isAwaited() {
    return firstFrame().isAwaited();
}

void FirstFrame::performAfter(Block block) {
    firstFrame().performAfter(std::move(block));
}

void FirstPageFrame::expect() {
    firstPage().expect(false);
}

void FirstPageFrame::shown() {
    firstPage().shown();
}

void FirstPageFrame::painted() {
    firstPage().painted();
}

bool FirstPageFrame::isAwaited() {
    return firstPage().isAwaited();
}

void FirstPageFrame::performAfter(Block block) {
    firstPage().performAfter(std::move(block));
}

}  // namespace tovrin
