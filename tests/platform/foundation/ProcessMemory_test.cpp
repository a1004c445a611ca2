#include "platform/foundation/ProcessMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// GCC names AddressSanitizer with a macro, clang with a feature.
#if defined(__SANITIZE_ADDRESS__)
#define TOVRIN_TEST_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOVRIN_TEST_OWN_ALLOCATOR 1
#endif
#endif

namespace tovrin {
namespace {

// Where a block's address goes, so the compiler cannot leave out its allocation.
void* volatile escapedBlock = nullptr;

void* touchedBlock(std::size_t bytes) {
    void* block = std::malloc(bytes);
    std::memset(block, 1, bytes);
    escapedBlock = block;
    return block;
}

// A photo of a few megabytes freed used to move every later block below its size into the heaps;
// each block at least LargeBlockBytes now comes and goes as a mapping of its own.
TEST(ProcessMemory, LargeBlocksAreMappedAndGivenBackEvenAfterALargerOneWasFreed) {
#if defined(TOVRIN_TEST_OWN_ALLOCATOR) || !defined(__GLIBC__)
    GTEST_SKIP() << "the sanitizers' allocator maps blocks its own way";
#else
    keepLargeBlocksMapped();
    std::free(touchedBlock(16 * 1024 * 1024));

    struct Case {
        std::size_t bytes;
        bool mapped;
    };
    const Case cases[] = {
        {LargeBlockBytes, true},
        {1024 * 1024, true},
        {8 * 1024 * 1024, true},
        {LargeBlockBytes / 4, false},
    };
    for (const Case& c : cases) {
        const struct mallinfo2 before = mallinfo2();
        void* block = touchedBlock(c.bytes);
        const struct mallinfo2 during = mallinfo2();
        EXPECT_EQ(during.hblks - before.hblks, c.mapped ? 1u : 0u) << c.bytes << " bytes";
        std::free(block);
        EXPECT_EQ(mallinfo2().hblkhd, before.hblkhd) << c.bytes << " bytes, freed";
    }
#endif
}

}  // namespace
}  // namespace tovrin
