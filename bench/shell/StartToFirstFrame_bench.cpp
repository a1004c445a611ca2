// Baseline: a bare Qt Widgets window of the same size, with a label and a line edit or without.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

// From starting a program to its window's first painted frame, offscreen: the `tovrin` program,
// signed out with a fresh profile, against a bare Qt Widgets window of the same size, and against
// the same window with a label and a line edit, which pays for the fonts as the sign-in screen does.
namespace {

void timeToFirstFrame(benchmark::State& state, const QString& program, const QStringList& arguments) {
    for (auto _ : state) {
        QTemporaryDir profile;
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        QStringList all = arguments;
        all << QStringLiteral("--profile") << profile.path();
        QElapsedTimer clock;
        clock.start();
        process.start(program, all);
        QByteArray output;
        while (!output.contains("first frame") && process.waitForReadyRead(30000))
            output += process.readAllStandardOutput();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (!output.contains("first frame")) {
            state.SkipWithError("the program painted no frame");
            process.kill();
        }
        process.waitForFinished(30000);
    }
}

void StartToFirstFrame_ours(benchmark::State& state) {
    // No host answers here: what a launch does before its first request is answered.
    timeToFirstFrame(state, QStringLiteral(TOVRIN_CLIENT_EXECUTABLE),
                     {QStringLiteral("--host"), QStringLiteral("http://127.0.0.1:9"),
                      QStringLiteral("--quit-after-first-frame")});
}

void StartToFirstFrame_baseline(benchmark::State& state) {
    timeToFirstFrame(state, QStringLiteral(TOVRIN_BARE_WINDOW_EXECUTABLE), {});
}

void StartToFirstFrame_baseline_text(benchmark::State& state) {
    timeToFirstFrame(state, QStringLiteral(TOVRIN_BARE_WINDOW_EXECUTABLE), {QStringLiteral("--text")});
}

}  // namespace

BENCHMARK(StartToFirstFrame_ours)
    ->Name("StartToFirstFrame/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);
BENCHMARK(StartToFirstFrame_baseline)
    ->Name("StartToFirstFrame/baseline")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);
BENCHMARK(StartToFirstFrame_baseline_text)
    ->Name("StartToFirstFrame/baseline_text")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);
