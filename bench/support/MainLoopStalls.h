#pragma once

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "support/FrameTimes.h"

namespace tovrin::bench {

// The longest the main loop went without a turn while it ran: a timer asks for a turn every
// millisecond, and the longest gap between two of its ticks is the longest stall a member would feel.
// The same gap on the thread's CPU tells a stall of ours from a core another process took away.
// The longest turn is told apart too: the thread's own CPU in it, the time it stood ready without a
// core, and the rest, the time it waited on something (another thread's work, the window system),
// with the number of those waits (the loop's own wait for the next tick among them).
class StallRecorder {
public:
    // The thread's time waiting for a core and its waits of its own, as the kernel counts them.
    struct Waits {
        qint64 runnable = 0;
        qint64 blocked = 0;

        static Waits now() {
            Waits waits;
            static const int schedstat = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
            char text[96] = {};
            if (schedstat >= 0 && ::pread(schedstat, text, sizeof text - 1, 0) > 0) {
                char* next = nullptr;
                std::strtoll(text, &next, 10);
                waits.runnable = std::strtoll(next, nullptr, 10);
            }
            rusage usage{};
            if (getrusage(RUSAGE_THREAD, &usage) == 0) waits.blocked = usage.ru_nvcsw;
            return waits;
        }
    };

    StallRecorder() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { tick(); });
    }
    void start() {
        clock_.start();
        last_ = 0;
        lastOnCPU_ = threadCPUNanoseconds();
        lastWaits_ = Waits::now();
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
        longestTurn_.report(state, prefix);
    }

    // The counters of parts recorded apart, as those of the whole: the longest stall of any part, on
    // the wall clock and on the thread's CPU, and all their stalls over 50 ms.
    static void reportTogether(benchmark::State& state, std::initializer_list<const StallRecorder*> parts,
                               const std::string& prefix = {}) {
        qint64 longest = 0;
        qint64 longestOnCPU = 0;
        qint64 over50 = 0;
        Turn longestTurn;
        for (const StallRecorder* part : parts) {
            if (part->longestTurn_.wall > longestTurn.wall) longestTurn = part->longestTurn_;
            longest = std::max(longest, part->longest_);
            longestOnCPU = std::max(longestOnCPU, part->longestOnCPU_);
            over50 += part->over50_;
        }
        state.counters[prefix + "longest_stall_ms"] = double(longest) / 1e6;
        state.counters[prefix + "longest_stall_cpu_ms"] = double(longestOnCPU) / 1e6;
        state.counters[prefix + "stalls_over_50ms"] =
            double(over50) / double(std::max<qint64>(1, state.iterations()));
        longestTurn.report(state, prefix);
    }

private:
    struct Turn {
        qint64 wall = 0;
        qint64 onCPU = 0;
        qint64 runnable = 0;
        qint64 waits = 0;

        void report(benchmark::State& state, const std::string& prefix) const {
            state.counters[prefix + "longest_turn_cpu_ms"] = double(onCPU) / 1e6;
            state.counters[prefix + "longest_turn_runnable_ms"] = double(runnable) / 1e6;
            state.counters[prefix + "longest_turn_blocked_ms"] =
                double(std::max<qint64>(0, wall - onCPU - runnable)) / 1e6;
            state.counters[prefix + "longest_turn_waits"] = double(waits);
        }
    };

    void tick() {
        const qint64 now = clock_.nsecsElapsed();
        const qint64 onCPU = threadCPUNanoseconds();
        const Waits waits = Waits::now();
        // TOVRIN_BENCH_TURNS_OVER_MS=N lists every turn longer than N ms on the standard output, to
        // find the turns a longest one hides.
        static const int listedOver = qEnvironmentVariableIntValue("TOVRIN_BENCH_TURNS_OVER_MS");
        if (listedOver > 0 && now - last_ > qint64(listedOver) * 1'000'000) {
            timespec monotonic{};
            clock_gettime(CLOCK_MONOTONIC, &monotonic);
            std::fprintf(stdout,
                         "turn at %.1f ms (monotonic %.6f s at its end): %.1f ms = CPU %.1f, without a core "
                         "%.1f, %lld waits\n",
                         double(last_) / 1e6, double(monotonic.tv_sec) + monotonic.tv_nsec / 1e9,
                         double(now - last_) / 1e6, double(onCPU - lastOnCPU_) / 1e6,
                         double(waits.runnable - lastWaits_.runnable) / 1e6,
                         static_cast<long long>(waits.blocked - lastWaits_.blocked));
            std::fflush(stdout);
        }
        if (now - last_ > longest_)
            longestTurn_ = {now - last_, onCPU - lastOnCPU_, waits.runnable - lastWaits_.runnable,
                            waits.blocked - lastWaits_.blocked};
        longest_ = std::max(longest_, now - last_);
        longestOnCPU_ = std::max(longestOnCPU_, onCPU - lastOnCPU_);
        if (now - last_ > 50'000'000) ++over50_;
        last_ = now;
        lastOnCPU_ = onCPU;
        lastWaits_ = waits;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 lastOnCPU_ = 0;
    qint64 longest_ = 0;
    qint64 longestOnCPU_ = 0;
    qint64 over50_ = 0;
    Waits lastWaits_;
    Turn longestTurn_;
};

// The process's resident memory, from the kernel's count of its pages.
inline qint64 residentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

}  // namespace tovrin::bench
