/*
 * Tunes glibc's allocator through mallopt and malloc_trim; with any other C library, every
 * function here does nothing.
 */
#include "platform/foundation/ProcessMemory.h"

#include <mutex>

#include "platform/foundation/OperationQueue.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tovrin {

void keepLargeBlocksMapped() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, int(LargeBlockBytes));
#endif
}

void shareHeaps() {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, SharedHeaps);
#endif
}

void giveBackFreedMemory() {
#if defined(__GLIBC__)
    static std::once_flag given;
    // The trim runs on a temporary background queue, whose shared pool outlives the queue object.
    std::call_once(given, [] { OperationQueue().addOperation([] { malloc_trim(0); }); });
#endif
}

}  // namespace tovrin
