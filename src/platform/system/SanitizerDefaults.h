#pragma once

// What every program of ours tells AddressSanitizer before the environment's options, which add to
// these. Clang 16's runtime records each thread's dynamic TLS blocks by a guess made for glibc
// before 2.25: a block whose address ends in 0x010 has the allocator's own header before it taken
// for the block's bounds, and the leak check at exit crashes reading them. Glibc's blocks are heap
// blocks the leak check reaches through the thread's TLS anyway, so the record is left off.
#define TOVRIN_ASAN_OPTIONS "intercept_tls_get_addr=0"

// Defines the hook through which an executable gives AddressSanitizer its options; once per
// executable, beside its main.
#define TOVRIN_ASAN_DEFAULT_OPTIONS(options)          \
    extern "C" const char* __asan_default_options() { \
        return options;                               \
    }
