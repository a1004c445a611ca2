#pragma once

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <algorithm>
#include <functional>

namespace tovrin::bench {

// Runs frames from offset 0 to `end` in steps, each iteration the whole length, and reports the
// frames per iteration and the mean and the worst time per frame. Answers the frames run in all.
inline qint64 scrollThrough(benchmark::State& state, int end, int step,
                            const std::function<void(int offset)>& frame) {
    qint64 frames = 0;
    qint64 worst = 0;
    qint64 total = 0;
    for (auto _ : state) {
        for (int offset = 0; offset <= end; offset += step) {
            QElapsedTimer timer;
            timer.start();
            frame(offset);
            const qint64 elapsed = timer.nsecsElapsed();
            worst = std::max(worst, elapsed);
            total += elapsed;
            ++frames;
        }
    }
    state.counters["frames"] = double(frames) / double(state.iterations());
    state.counters["ms_per_frame"] = double(total) / 1e6 / double(std::max<qint64>(1, frames));
    state.counters["worst_ms_per_frame"] = double(worst) / 1e6;
    return frames;
}

}  // namespace tovrin::bench
