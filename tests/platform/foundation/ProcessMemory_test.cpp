#include "platform/foundation/ProcessMemory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// GCC names AddressSanitizer with a macro, clang with a feature.
#if defined(__SANITIZE_ADDRESS__)
#define TOVRIN_TEST_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOVRIN_TEST_OWN_ALLOCATOR 1
#endif
#endif

#if defined(__GLIBC__) && !defined(TOVRIN_TEST_OWN_ALLOCATOR)
#define TOVRIN_TEST_GLIBC_ALLOCATOR 1
#include <malloc.h>
#endif

namespace tovrin {
namespace {

#if defined(TOVRIN_TEST_GLIBC_ALLOCATOR)
// Where a block's address goes, so the compiler cannot leave out its allocation.
void* volatile escapedBlock = nullptr;

void* touchedBlock(std::size_t bytes) {
    void* block = std::malloc(bytes);
    std::memset(block, 1, bytes);
    escapedBlock = block;
    return block;
}

// A photo of a few megabytes freed used to move every later block below its size into the heaps;
// each block at least LargeBlockBytes now comes and goes as a mapping of its own. Heaps with room
// to spare would serve it without a mapping, so the count is taken where only the start has used
// them and no other thread allocates: a process of its own. Answers the cases that went otherwise.
int casesNotMapped() {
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
    int failed = 0;
    for (const Case& c : cases) {
        const struct mallinfo2 before = mallinfo2();
        void* block = touchedBlock(c.bytes);
        const bool mapped = mallinfo2().hblks == before.hblks + 1;
        std::free(block);
        const bool givenBack = mallinfo2().hblkhd == before.hblkhd;
        if (mapped != c.mapped || !givenBack) {
            std::fprintf(stderr, "%zu bytes: mapped %d, given back %d\n", c.bytes, mapped, givenBack);
            ++failed;
        }
    }
    return failed;
}
#endif

TEST(ProcessMemory, LargeBlocksAreMappedAndGivenBackEvenAfterALargerOneWasFreed) {
#if !defined(TOVRIN_TEST_GLIBC_ALLOCATOR)
    GTEST_SKIP() << "the sanitizers' allocator maps blocks its own way";
#else
    EXPECT_EXIT(std::exit(casesNotMapped()), testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
}  // namespace tovrin
