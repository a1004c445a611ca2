#include "platform/foundation/ProcessMemory.h"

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
    OperationQueue().addOperation([] { malloc_trim(0); });
#endif
}

}  // namespace tovrin
