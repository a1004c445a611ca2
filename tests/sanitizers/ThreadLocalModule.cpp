// A library loaded at run time: its thread-local storage lives in blocks the dynamic linker
// allocates on the heap for each thread, and what it keeps there is referenced from nowhere else.

#include <cstdlib>

namespace {
// 48 bytes, as many of the thread-local blocks of the libraries Qt loads.
thread_local void* block[6];
}  // namespace

extern "C" __attribute__((visibility("default"))) void* tovrin_thread_local_block() {
    return block;
}

extern "C" __attribute__((visibility("default"))) void tovrin_thread_local_keep() {
    block[1] = std::malloc(64);
}

extern "C" __attribute__((visibility("default"))) void tovrin_thread_local_release() {
    std::free(block[1]);
    block[1] = nullptr;
}
