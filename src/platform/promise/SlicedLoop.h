#pragma once

#include <cstddef>
#include <functional>
#include <limits>

#include "platform/promise/Promise.h"

namespace tovrin {

// How long one slice of a long loop on the main thread runs before the loop lets the main thread's
// other work in (timers, input, painting): well under the 50 ms a member notices.
inline constexpr double SlicedLoopSliceSeconds = 0.02;

// Runs `step(index)` for every index below `count`, in order, on the main thread: as many steps
// as fit in one slice (and at most `maxStepsPerSlice`), then the rest after the main loop has run
// its other work. The first slice runs inside this call. A step that returns false ends the loop
// early. Settles when the loop ends.
Promise<void> forEachInSlices(size_t count, std::function<bool(size_t)> step,
                              size_t maxStepsPerSlice = std::numeric_limits<size_t>::max());

}  // namespace tovrin
