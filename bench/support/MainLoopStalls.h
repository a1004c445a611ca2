#pragma once

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <initializer_list>
#include <string>

#include "support/FrameTimes.h"

namespace tovrin::bench {

// The longest the main loop went without a turn while it ran: a timer asks for a turn every
// millisecond, and the longest gap between two of its ticks is the longest stall a member would feel.
// The same gap on the thread's CPU tells a stall of ours from a core another process took away.
class StallRecorder {
public:
    StallRecorder() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { tick(); });
    }
    void start() {
        clock_.start();
        last_ = 0;
        lastOnCPU_ = threadCPUNanoseconds();
        timer_.start();
    }
    void stop() {
        tick();
        timer_.stop();
    }
    // The counters, their names after the prefix.
    void report(benchmark::State& state, const std::string& prefix = {}) const {
        state.counters[prefix + "longest_stall_ms"] = double(longest_) / 1e6;
        state.counters[prefix + "longest_stall_cpu_ms"] = double(longestOnCPU_) / 1e6;
        state.counters[prefix + "stalls_over_50ms"] =
            double(over50_) / double(std::max<qint64>(1, state.iterations()));
    }

    // The counters of parts recorded apart, as those of the whole: the longest stall of any part, on
    // the wall clock and on the thread's CPU, and all their stalls over 50 ms.
    static void reportTogether(benchmark::State& state, std::initializer_list<const StallRecorder*> parts,
                               const std::string& prefix = {}) {
        qint64 longest = 0;
        qint64 longestOnCPU = 0;
        qint64 over50 = 0;
        for (const StallRecorder* part : parts) {
            longest = std::max(longest, part->longest_);
            longestOnCPU = std::max(longestOnCPU, part->longestOnCPU_);
            over50 += part->over50_;
        }
        state.counters[prefix + "longest_stall_ms"] = double(longest) / 1e6;
        state.counters[prefix + "longest_stall_cpu_ms"] = double(longestOnCPU) / 1e6;
        state.counters[prefix + "stalls_over_50ms"] =
            double(over50) / double(std::max<qint64>(1, state.iterations()));
    }

private:
    void tick() {
        const qint64 now = clock_.nsecsElapsed();
        const qint64 onCPU = threadCPUNanoseconds();
        longest_ = std::max(longest_, now - last_);
        longestOnCPU_ = std::max(longestOnCPU_, onCPU - lastOnCPU_);
        if (now - last_ > 50'000'000) ++over50_;
        last_ = now;
        lastOnCPU_ = onCPU;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 lastOnCPU_ = 0;
    qint64 longest_ = 0;
    qint64 longestOnCPU_ = 0;
    qint64 over50_ = 0;
};

// The process's resident memory, from the kernel's count of its pages.
inline qint64 residentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

}  // namespace tovrin::bench
