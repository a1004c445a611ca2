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

// Threads share this many heaps of the C library's. Left to itself, the library gives each thread
// that allocates a heap of its own (up to eight per processor), each holding pages its thread once
// used: the pools', the network's, the sound's and the store's threads held about 0.7 MB that way.
inline constexpr int SharedHeaps = 2;

// Fixes the number of heaps at SharedHeaps. Called first in main, before any thread starts; nothing
// where another allocator (the sanitizers') runs.
void shareHeaps();

// Gives the system back the pages the heaps hold free (the process's first sign-in frees megabytes
// of parsing and layout on its way to its first page), on a background queue, once per process: a
// later sign-in would only fault the same pages in again, and the trim holds each heap's lock.
void giveBackFreedMemory();

}  // namespace tovrin
