#pragma once

#include <cstdio>
#include <cstdlib>

// A property every input must keep. A broken one names itself and stops the run, so libFuzzer keeps
// the input as a finding.
#define TOVRIN_FUZZ_CHECK(condition)                                                                 \
    do {                                                                                             \
        if (!(condition)) {                                                                          \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
            std::abort();                                                                            \
        }                                                                                            \
    } while (false)
