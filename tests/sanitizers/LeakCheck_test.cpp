#include <gtest/gtest.h>

#include <dlfcn.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOVRIN_TEST_LEAK_CHECK 1
#include <sanitizer/lsan_interface.h>
#endif
#endif

namespace {

#if defined(TOVRIN_TEST_LEAK_CHECK)
// Clang 16's runtime, when it records threads' dynamic TLS blocks, takes the 16 bytes before a
// block whose address ends in 0x010 for a header glibc wrote before 2.25; they are the allocator's
// own chunk header, and the leak check crashed scanning the range they gave ("Tracer caught signal
// 11"): programs failed at random as they quit, every test passed. A thread that holds such a block
// while the leak check runs shows it at once.
TEST(LeakCheck, ScansEveryThreadWhateverAddressItsDynamicThreadLocalBlockHas) {
    void* module = dlopen(TOVRIN_THREAD_LOCAL_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto block = reinterpret_cast<void* (*)()>(dlsym(module, "tovrin_thread_local_block"));
    auto keep = reinterpret_cast<void (*)()>(dlsym(module, "tovrin_thread_local_keep"));
    auto release = reinterpret_cast<void (*)()>(dlsym(module, "tovrin_thread_local_release"));
    ASSERT_TRUE(block && keep && release) << dlerror();

    std::mutex mutex;
    std::condition_variable changed;
    bool answered = false;
    bool found = false;
    bool done = false;
    std::thread holder;
    // Each new thread's block comes from the heap, at an address of the allocator's choosing: try
    // threads until one gets an address ending in 0x010, and keep that one.
    for (int attempt = 0; attempt < 20000 && !found; ++attempt) {
        std::thread thread([&] {
            const bool suspect = (reinterpret_cast<std::uintptr_t>(block()) & 0xfff) == 0x10;
            if (suspect) keep();
            std::unique_lock lock(mutex);
            answered = true;
            found = suspect;
            changed.notify_all();
            changed.wait(lock, [&] { return done || !suspect; });
            if (suspect) release();
        });
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return answered; });
            answered = false;
        }
        if (found) {
            holder = std::move(thread);
        } else {
            thread.join();
        }
    }
    ASSERT_TRUE(found) << "no thread's block had such an address";

    // What the thread keeps only there is no leak.
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);

    {
        std::lock_guard lock(mutex);
        done = true;
    }
    changed.notify_all();
    holder.join();
}
#else
TEST(LeakCheck, ScansEveryThreadWhateverAddressItsDynamicThreadLocalBlockHas) {
    GTEST_SKIP() << "only built with AddressSanitizer";
}
#endif

}  // namespace
