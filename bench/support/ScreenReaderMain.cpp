#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/foundation/FileManager.h"

// Benchmarks run as the program runs beside a screen reader: on an X server of their own (Xvfb), with
// the desktop's accessibility bus up and a listener registered for the events a screen reader
// registers for (`screen_reader_listener.py`), so that Qt's bridge sends what it sends to one. The
// process first runs itself again inside a session bus of its own whose one service is the
// accessibility bus, as the journeys' harness starts it.
namespace {

constexpr const char* InsideVariable = "TOVRIN_BENCH_SCREEN_READER_BUS";

const char* const BusConfiguration = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=@FOLDER@</listen>
  <auth>EXTERNAL</auth>
  <servicedir>@FOLDER@/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "screen reader bench: %s\n", what.c_str());
    std::exit(1);
}

// A child process running `arguments`, its standard output on a pipe when `output` is given, its
// chatter on standard error dropped when `quiet`.
pid_t spawn(const std::vector<std::string>& arguments, int* output = nullptr, bool quiet = false) {
    int pipeEnds[2] = {-1, -1};
    if (output && pipe(pipeEnds) != 0) fail("no pipe");
    const pid_t child = fork();
    if (child < 0) fail("no fork");
    if (child == 0) {
        // A bench that stops at once takes its X server and listener with it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (output) {
            dup2(pipeEnds[1], STDOUT_FILENO);
            close(pipeEnds[0]);
            close(pipeEnds[1]);
        }
        if (const int nothing = open("/dev/null", O_WRONLY); quiet && nothing >= 0)
            dup2(nothing, STDERR_FILENO);
        std::vector<char*> argv;
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        std::fprintf(stderr, "screen reader bench: cannot run %s\n", argv[0]);
        _exit(127);
    }
    if (output) {
        close(pipeEnds[1]);
        *output = pipeEnds[0];
    }
    return child;
}

// The first line a child writes, or empty when it ends first.
std::string firstLine(int output) {
    std::string line;
    char character = 0;
    while (read(output, &character, 1) == 1 && character != '\n') line += character;
    return line;
}

void end(pid_t child) {
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
}

// Outside: this program again, inside a session bus of its own.
int runInsideABus(char** argv) {
    char folderName[] = "/tmp/tovrin-bench-bus-XXXXXX";
    if (!mkdtemp(folderName)) fail("no folder for the bus");
    const std::filesystem::path folder(folderName);
    std::filesystem::create_directory(folder / "services");
    std::ofstream(folder / "services" / "org.a11y.Bus.service")
        << "[D-BUS Service]\nName=org.a11y.Bus\nExec=/usr/libexec/at-spi-bus-launcher\n";
    std::string configuration = BusConfiguration;
    for (std::size_t at; (at = configuration.find("@FOLDER@")) != std::string::npos;)
        configuration.replace(at, 8, folder.string());
    std::ofstream(folder / "bus.conf") << configuration;
    setenv(InsideVariable, "1", 1);
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("AT_SPI_BUS_ADDRESS");
    std::vector<std::string> arguments{"dbus-run-session", "--config-file=" + (folder / "bus.conf").string(),
                                       "--", std::filesystem::read_symlink("/proc/self/exe").string()};
    for (char** argument = argv + 1; *argument; ++argument) arguments.emplace_back(*argument);
    // The buses' own chatter is dropped; the benchmarks report on standard output.
    const pid_t session = spawn(arguments, nullptr, true);
    int status = 1;
    waitpid(session, &status, 0);
    // The accessibility bus's launcher may still be removing its own socket as the session ends.
    std::error_code ignored;
    for (int attempt = 0; attempt < 3 && std::filesystem::exists(folder, ignored); ++attempt)
        std::filesystem::remove_all(folder, ignored);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty(InsideVariable)) return runInsideABus(argv);
    int displayOutput = -1;
    const pid_t server = spawn({"Xvfb", "-displayfd", "1", "-screen", "0", "800x1000x24", "-nolisten", "tcp"},
                               &displayOutput, true);
    const std::string display = firstLine(displayOutput);
    if (display.empty()) fail("Xvfb did not start");
    int listenerOutput = -1;
    const pid_t listener = spawn({"/usr/bin/python3", TOVRIN_BENCH_SCREEN_READER_LISTENER}, &listenerOutput);
    if (firstLine(listenerOutput) != "listening") {
        end(server);
        fail("the listener did not register");
    }
    setenv("DISPLAY", (":" + display).c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    unsetenv("WAYLAND_DISPLAY");
    // The bridge on whether or not the desktop's settings ask for it, as the journeys run the program.
    setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
    int status = 0;
    {
        QApplication application(argc, argv);
        QTemporaryDir home;
        tovrin::FileManager::defaultManager().setHomeDirectory(home.path());
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
            status = 1;
        } else {
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
        }
    }
    end(listener);
    end(server);
    return status;
}
