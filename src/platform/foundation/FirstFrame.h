#pragma once

#include "platform/foundation/MainQueue.h"

namespace tovrin {

// Work a launch need not do before its window's first frame waits for that frame. Only a program
// that shows a window expects one; otherwise nothing waits.
class FirstFrame {
public:
    // From now on, deferred work waits until `painted()`, or at most a few seconds.
    static void expect();
    // The first frame has been painted: deferred work runs on the main queue, in order.
    static void painted();
    static bool isAwaited();

    // Runs the block at once when no frame is awaited, else on the main queue after the first frame.
    // Main thread only.
    static void performAfter(Block block);
};

}  // namespace tovrin
