#pragma once

#include <string>

#include <benchmark/benchmark.h>

namespace tovrin::bench {

// A work's two sides, "<work>/ours" and "<work>/baseline", registered alike: the same fixed
// iterations on the wall clock, as some of the work runs on other threads.
inline bool registerPair(const std::string& work, void (*ours)(benchmark::State&),
                         void (*baseline)(benchmark::State&), int iterations, benchmark::TimeUnit unit) {
    for (const auto& [variant, function] : {std::pair{"ours", ours}, std::pair{"baseline", baseline}}) {
        benchmark::RegisterBenchmark((work + "/" + variant).c_str(), function)
            ->Iterations(iterations)
            ->UseRealTime()
            ->Unit(unit);
    }
    return true;
}

}  // namespace tovrin::bench
