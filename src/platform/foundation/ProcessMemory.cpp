#include "platform/foundation/ProcessMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tovrin {

void keepLargeBlocksMapped() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, int(LargeBlockBytes));
#endif
}

}  // namespace tovrin
