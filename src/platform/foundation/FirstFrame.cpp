#include "platform/foundation/FirstFrame.h"

#include <vector>

#include "platform/foundation/Error.h"

namespace tovrin {

namespace {

// Main thread only.
struct Gate {
    bool awaited = false;
    std::vector<Block> deferred;
};

Gate& gate() {
    static Gate shared;
    return shared;
}

}  // namespace

void FirstFrame::expect() {
    gate().awaited = true;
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
