// tovrin-sandbox: a local Tovrin service with a seeded world, for the client and its tests.
#include <sys/socket.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <csignal>

#include "platform/system/SanitizerDefaults.h"
#include "sandbox/Sandbox.h"
#include "sandbox/world/WorldSeed.h"

using tovrin::sandbox::Sandbox;
using tovrin::sandbox::SandboxOptions;
using tovrin::sandbox::WorldSeed;

TOVRIN_ASAN_DEFAULT_OPTIONS(TOVRIN_ASAN_OPTIONS)

namespace {

// A connected socket pair: the signal handler writes to end 1 and the notifier watches end 0. This
// moves the quit out of the handler, where only async-signal-safe calls such as write may run.
int signalPipe[2];

void forwardSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// Ctrl-C and SIGTERM end the event loop, so that the sandbox stops its chat server on the way out.
void quitOnSignals(QCoreApplication& application) {
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe);
    // The notifier is parented to the application. Its activation quits the event loop, so main
    // goes on to stop the sandbox.
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, &QCoreApplication::quit);
    // Zero-initialised, so no flags are set, and the mask is emptied before the handler is
    // installed for both signals.
    struct sigaction action {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

// The info file travels beside the options, so replacing the options for the test world does not
// lose it.
struct CommandLine {
    SandboxOptions options;
    QString infoFile;
};

// QCommandLineParser::process prints and exits on --help or an unknown option, so everything after
// it sees valid option names.
CommandLine parse(const QCoreApplication& application) {
    QCommandLineParser parser;
    parser.setApplicationDescription("A local Tovrin service with a seeded world, on loopback.");
    parser.addHelpOption();
    // Each default is given as a string and converted below, like a value typed on the command
    // line.
    const QCommandLineOption seed("seed", "The world's seed number (1).", "number", "1");
    const QCommandLineOption members("members", "How many members the world has (300).", "count", "300");
    const QCommandLineOption webPort("web-port", "The web host's port (8480).", "port", "8480");
    const QCommandLineOption adminPort("admin-port", "The admin interface's port (8489).", "port", "8489");
    const QCommandLineOption mediaPort("media-port", "The media host's port (8481).", "port", "8481");
    const QCommandLineOption uploadPort("upload-port", "The upload host's port (8482).", "port", "8482");
    const QCommandLineOption authenticationWebPort(
        "authentication-web-port", "The authentication web host's port (8483).", "port", "8483");
    const QCommandLineOption outsidePort("outside-port", "The outside services' port (8484).", "port",
                                         "8484");
    const QCommandLineOption mapPort("map-port", "The map's port (8485).", "port", "8485");
    const QCommandLineOption anyPorts("any-ports",
                                      "Every host on a free port of its own, but for the ports given.");
    const QCommandLineOption chatAddress(
        "chat-address", "The chat server's loopback address (127.0.0.N; a free one).", "address");
    const QCommandLineOption secure("https",
                                    "The web, media, upload and authentication web hosts speak HTTPS.");
    const QCommandLineOption info("info", "Write the client's configuration (for its --info) to this file.",
                                  "file");
    const QCommandLineOption moderation("moderation-delay", "Seconds until an uploaded photo is decided (8).",
                                        "seconds", "8");
    const QCommandLineOption log("log", "Write a line for every request.");
    const QCommandLineOption chatLog("chat-log", "Keep the chat server's own log in this file (appended).",
                                     "file");
    const QCommandLineOption emptyInbox("empty-inbox", "The demo member starts without conversations.");
    const QCommandLineOption demoConversations(
        "demo-conversations", "That many more members each write the demo member one text (0).", "count",
        "0");
    const QCommandLineOption testWorld("test-world",
                                       "The tests' world: 40 members, every host on a free port, immediate "
                                       "answers, no demo conversations or favourites, moderation left to the "
                                       "admin interface (the world options above are ignored).");
    parser.addOptions({seed, members, webPort, adminPort, mediaPort, uploadPort, authenticationWebPort,
                       outsidePort, mapPort, anyPorts, chatAddress, secure, info, moderation, log, chatLog,
                       emptyInbox, demoConversations, testWorld});
    parser.process(application);

    CommandLine commandLine;
    SandboxOptions& options = commandLine.options;
    // A seed that is not a number converts to 0.
    options.seed = parser.value(seed).toULongLong();
    // Keeps at least one member beyond the answering members. If answeringMemberCount were 5,
    // --members 3 would give 6.
    options.memberCount = std::max(1 + options.answeringMemberCount, parser.value(members).toInt());
    // With --any-ports, a port given still holds: a sandbox started again where another stopped keeps
    // the addresses its clients know.
    const auto port = [&](const QCommandLineOption& option) -> quint16 {
        // For example, --any-ports --web-port 9000 puts the web host on 9000 and every other host
        // on 0. Without --any-ports, an unset option yields its default, such as 8480, and a
        // non-numeric port converts to 0.
        return parser.isSet(anyPorts) && !parser.isSet(option) ? 0 : parser.value(option).toUShort();
    };
    options.webPort = port(webPort);
    options.adminPort = port(adminPort);
    options.mediaPort = port(mediaPort);
    options.uploadPort = port(uploadPort);
    options.authenticationWebPort = port(authenticationWebPort);
    options.outsidePort = port(outsidePort);
    options.mapPort = port(mapPort);
    // Empty when not given.
    options.chatAddress = parser.value(chatAddress);
    options.secure = parser.isSet(secure);
    options.moderationDelay = parser.value(moderation).toDouble();
    options.logRequests = parser.isSet(log);
    options.chatLogFile = parser.value(chatLog);
    options.demoInbox = !parser.isSet(emptyInbox);
    // A negative count clamps to 0.
    options.demoConversations = std::max(0, parser.value(demoConversations).toInt());
    if (parser.isSet(testWorld)) {
        // Replaces the whole option set, so seed, member and port options are dropped. Only the
        // HTTPS, log and chat-log choices are applied again.
        options = SandboxOptions::forTests();
        // The program's chat server is its own, and ends with it.
        options.shareChatServer = false;
        options.secure = parser.isSet(secure);
        options.logRequests = parser.isSet(log);
        options.chatLogFile = parser.value(chatLog);
    }
    commandLine.infoFile = parser.value(info);
    return commandLine;
}

// Prints each host's URL from the running sandbox, so free ports chosen at start show their real
// numbers. The chat port is always printed as 5222.
void printReady(const Sandbox& sandbox, const QString& infoFile) {
    QTextStream out(stdout);
    out << "Tovrin sandbox is ready.\n"
        << "  web service         " << sandbox.webURL().toString() << "\n"
        << "  media host          " << sandbox.mediaURL().toString() << "\n"
        << "  upload host         " << sandbox.uploadURL().toString() << "\n"
        << "  authentication web  " << sandbox.authenticationWebURL().toString() << "\n"
        << "  chat server         " << sandbox.chatHost() << ":5222 (domain " << sandbox.chatDomain()
        << ", process " << sandbox.chatServerProcessID() << ")\n"
        << "  admin interface     " << sandbox.adminURL().toString() << "/admin\n"
        << "  collector, ads      " << sandbox.outsideURL().toString() << "\n"
        << "  map tiles, search   " << sandbox.mapURL().toString() << "\n"
        << "  demo member         " << WorldSeed::demoEmail << " / " << WorldSeed::memberPassword << "\n"
        << "  other members       member<profile id>@tovrin.test / " << WorldSeed::memberPassword << "\n";
    if (!infoFile.isEmpty()) out << "  client configuration " << infoFile << " (the client's --info)\n";
    out << "Press Ctrl-C to stop.\n";
    out.flush();
}

}  // namespace

int main(int argc, char* argv[]) {
    // The house advertisements and map tiles draw text, which needs the GUI application; no window
    // is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QCoreApplication::setApplicationName("tovrin-sandbox");
    // Parsing happens before the signal handlers are installed, so --help exits without them.
    const CommandLine commandLine = parse(application);
    quitOnSignals(application);

    const auto sandbox = std::make_shared<Sandbox>(commandLine.options);
    int status = 0;
    // On success, the client configuration is written and the banner printed. On failure, the
    // error is reported, status becomes 1 and the event loop is asked to end.
    sandbox->start()
        .then([&] {
            // A failed configuration write is reported but leaves the sandbox running.
            if (!commandLine.infoFile.isEmpty() && !sandbox->writeClientConfiguration(commandLine.infoFile)) {
                qCritical().noquote() << "tovrin-sandbox: cannot write" << commandLine.infoFile;
            }
            printReady(*sandbox, commandLine.infoFile);
        })
        .catchError([&](const tovrin::Error& error) {
            qCritical().noquote() << "tovrin-sandbox: the sandbox did not start:" << error.description();
            status = 1;
            QCoreApplication::exit(status);
        });
    const int exitStatus = application.exec();
    // Runs however the loop ended, whether by signal or by exit.
    sandbox->stop();
    // A failed start's status takes precedence over the loop's.
    return status != 0 ? status : exitStatus;
}
