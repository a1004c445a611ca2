#pragma once

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <algorithm>
#include <ctime>
#include <functional>
#include <vector>

namespace tovrin::bench {

// The time this thread has run, which a machine busy with other work does not stretch.
inline qint64 threadCPUNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Runs frames from offset 0 to `end` in steps, each iteration the whole length, and reports the
// frames per iteration, the mean, the 99th percentile and the worst time per frame, and the frames
// over 16 ms. The first frame of an iteration builds the screen's tiles and is left out of the
// worst, the percentile and the count of late frames. The worst frame's time on the thread's CPU
// tells a slow frame of ours from one another process took the core away from (a virtual machine
// whose host stalls the core still counts here). Answers the frames run in all.
inline qint64 scrollThrough(benchmark::State& state, int end, int step,
                            const std::function<void(int offset)>& frame) {
    constexpr qint64 frameBudget = 16'000'000;
    qint64 frames = 0;
    qint64 total = 0;
    std::vector<qint64> afterFirst;
    qint64 worstOnCPU = 0;
    for (auto _ : state) {
        for (int offset = 0; offset <= end; offset += step) {
            QElapsedTimer timer;
            const qint64 startOnCPU = threadCPUNanoseconds();
            timer.start();
            frame(offset);
            const qint64 elapsed = timer.nsecsElapsed();
            if (offset > 0) {
                afterFirst.push_back(elapsed);
                worstOnCPU = std::max(worstOnCPU, threadCPUNanoseconds() - startOnCPU);
            }
            total += elapsed;
            ++frames;
        }
    }
    std::sort(afterFirst.begin(), afterFirst.end());
    const auto percentile = [&](double p) {
        if (afterFirst.empty()) return 0.0;
        return double(afterFirst[std::min(afterFirst.size() - 1, size_t(p * double(afterFirst.size())))]) /
               1e6;
    };
    const auto late = std::count_if(afterFirst.begin(), afterFirst.end(),
                                    [](qint64 elapsed) { return elapsed > frameBudget; });
    state.counters["frames"] = double(frames) / double(state.iterations());
    state.counters["ms_per_frame"] = double(total) / 1e6 / double(std::max<qint64>(1, frames));
    state.counters["p99_ms_per_frame"] = percentile(0.99);
    state.counters["worst_ms_per_frame"] = afterFirst.empty() ? 0.0 : double(afterFirst.back()) / 1e6;
    state.counters["frames_over_16ms"] = double(late) / double(state.iterations());
    state.counters["worst_cpu_ms_per_frame"] = double(worstOnCPU) / 1e6;
    return frames;
}

}  // namespace tovrin::bench
