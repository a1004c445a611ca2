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

// Frame times as a screen runs them: the mean, the 99th percentile and the worst time per frame,
// and the frames over 16 ms. A frame counted as a first one (one that builds the screen's views) is
// left out of the worst, the percentile and the count of late frames. The worst frame's time on the
// thread's CPU tells a slow frame of ours from one another process took the core away from (a
// virtual machine whose host stalls the core still counts here).
class FrameRecorder {
public:
    void frame(const std::function<void()>& work, bool first = false) {
        QElapsedTimer timer;
        const qint64 startOnCPU = threadCPUNanoseconds();
        timer.start();
        work();
        const qint64 elapsed = timer.nsecsElapsed();
        if (!first) {
            afterFirst_.push_back(elapsed);
            worstOnCPU_ = std::max(worstOnCPU_, threadCPUNanoseconds() - startOnCPU);
        }
        total_ += elapsed;
        ++frames_;
    }
    qint64 frames() const { return frames_; }

    void report(benchmark::State& state) {
        constexpr qint64 frameBudget = 16'000'000;
        std::sort(afterFirst_.begin(), afterFirst_.end());
        const auto percentile = [&](double p) {
            if (afterFirst_.empty()) return 0.0;
            return double(afterFirst_[std::min(afterFirst_.size() - 1,
                                               size_t(p * double(afterFirst_.size())))]) /
                   1e6;
        };
        const auto late = std::count_if(afterFirst_.begin(), afterFirst_.end(),
                                        [](qint64 elapsed) { return elapsed > frameBudget; });
        const double iterations = double(std::max<qint64>(1, state.iterations()));
        state.counters["frames"] = double(frames_) / iterations;
        state.counters["ms_per_frame"] = double(total_) / 1e6 / double(std::max<qint64>(1, frames_));
        state.counters["p99_ms_per_frame"] = percentile(0.99);
        state.counters["worst_ms_per_frame"] = afterFirst_.empty() ? 0.0 : double(afterFirst_.back()) / 1e6;
        state.counters["frames_over_16ms"] = double(late) / iterations;
        state.counters["worst_cpu_ms_per_frame"] = double(worstOnCPU_) / 1e6;
    }

private:
    qint64 frames_ = 0;
    qint64 total_ = 0;
    std::vector<qint64> afterFirst_;
    qint64 worstOnCPU_ = 0;
};

// Runs frames from offset 0 to `end` in steps, each iteration the whole length, and reports them
// (`FrameRecorder`); the first frame of an iteration builds the screen's tiles. Answers the frames
// run in all.
inline qint64 scrollThrough(benchmark::State& state, int end, int step,
                            const std::function<void(int offset)>& frame) {
    FrameRecorder recorder;
    for (auto _ : state) {
        for (int offset = 0; offset <= end; offset += step)
            recorder.frame([&] { frame(offset); }, offset == 0);
    }
    recorder.report(state);
    return recorder.frames();
}

}  // namespace tovrin::bench
