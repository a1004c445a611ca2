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

// Work a sign-in need not do before the nearby grid's first page is on screen (the chat connection)
// waits for the frame that shows it, so that it does not compete with that page for the cores.
class FirstPageFrame {
public:
    // A sign-in has begun: from now on, deferred work waits for the first frame painted after
    // `shown()`, or at most a few seconds (a sign-in that fails, a grid that never shows).
    static void expect();
    // The first page is in the window; the next painted frame shows it.
    static void shown();
    // The window painted a frame: after `shown()`, deferred work runs on the main queue, in order.
    static void painted();
    static bool isAwaited();

    // Runs the block at once when no page is awaited, else on the main queue once it is painted.
    // Main thread only.
    static void performAfter(Block block);
};

}  // namespace tovrin
