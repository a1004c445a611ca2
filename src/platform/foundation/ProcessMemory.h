#pragma once

#include <cstddef>

namespace tovrin {

// Blocks at least this large get a mapping of their own, which freeing gives back to the system.
inline constexpr std::size_t LargeBlockBytes = 256 * 1024;

// Fixes the C library's threshold for blocks of their own at LargeBlockBytes. Left to itself, the
// threshold rises to the size of each large block freed (up to 32 MiB), and from then on decoded
// photos and other big buffers come from the heaps, whose freed pages stay resident. Called first
// in main, before any thread starts; nothing where another allocator (the sanitizers') runs.
void keepLargeBlocksMapped();

}  // namespace tovrin
