#include "platform/foundation/FirstFrame.h"

#include <QtGlobal>
#include <utility>
#include <vector>

#include "platform/foundation/Error.h"

namespace tovrin {

namespace {

// Main thread only.
struct Gate {
    bool awaited = false;
    quint64 expectation = 0;  // a later expectation is not ended by an earlier one's patience
    std::vector<Block> deferred;
};

Gate& gate() {
    static Gate shared;
    return shared;
}

// A window that is never painted (started minimised, never exposed) must not hold the work forever.
constexpr double FirstFramePatienceSeconds = 2.0;

}  // namespace

void FirstFrame::expect() {
    Gate& state = gate();
    state.awaited = true;
    MainQueue::asyncAfter(FirstFramePatienceSeconds, [expectation = ++state.expectation] {
        if (gate().expectation == expectation) painted();
    });
}

void FirstFrame::painted() {
    Gate& state = gate();
    if (!state.awaited) return;
    state.awaited = false;
    // After the paint under way has ended.
    for (Block& block : std::exchange(state.deferred, {})) MainQueue::async(std::move(block));
}

bool FirstFrame::isAwaited() {
    return gate().awaited;
}

void FirstFrame::performAfter(Block block) {
    TVR_ASSERT(MainQueue::isMainThread(), "Work waits for the first frame on the main thread");
    Gate& state = gate();
    if (!state.awaited) {
        block();
        return;
    }
    state.deferred.push_back(std::move(block));
}

}  // namespace tovrin
