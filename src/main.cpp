#include <sys/socket.h>
#include <unistd.h>
#include <QApplication>
#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QSocketNotifier>
#include <QTextStream>
#include <QThreadPool>
#include <csignal>
#include <memory>

#include "AppDelegate.h"
#include "AppModule.h"
#include "LaunchConfiguration.h"
#include "platform/di/Injector.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/FirstFrame.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/ProcessMemory.h"
#include "platform/outside/AdsLibrary.h"
#include "platform/system/Application.h"
#include "platform/system/SanitizerDefaults.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/webengine/EngineWebView.h"

TOVRIN_ASAN_DEFAULT_OPTIONS(TOVRIN_ASAN_OPTIONS)

namespace {

constexpr int ThreadPoolPatienceMilliseconds = 10000;

int signalPipe[2] = {-1, -1};

void forwardSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// SIGINT and SIGTERM close the application as its window's closing does, so the quit runs in order.
void quitOnSignals(QApplication& application) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, &QApplication::quit);
    struct sigaction action {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

// Prints "first frame" once the window has been painted and quits: the start-up measurement. It
// watches every widget: the window itself is not painted where opaque views cover it.
class FirstFrameReporter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !reported_) {
            reported_ = true;
            // After this paint has finished.
            QMetaObject::invokeMethod(
                qApp,
                [] {
                    QTextStream(stdout) << "first frame" << Qt::endl;
                    QApplication::quit();
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool reported_ = false;
};

}  // namespace

// The `tovrin` program: the phone client in a phone-sized window.
//   tovrin [--info FILE] [--host URL] [--profile DIR] [--phone WIDTH] [--quit-after-first-frame]
int main(int argc, char** argv) {
    tovrin::keepLargeBlocksMapped();
    tovrin::shareHeaps();
    // The web engine's process settings must precede the application object.
    tovrin::ui::prepareWebEngineProcess();
    // One step above the ads library's most severe level: it writes nothing.
    tovrin::outside::AdsLibrary::setConsoleLogLevel(70);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovrin"));
    // The launch's web requests start once the first screen is on show: it waits for none of them.
    tovrin::FirstFrame::expect();
    quitOnSignals(app);

    if (const auto error = tovrin::LaunchConfiguration::apply(
            QApplication::arguments(), QProcessEnvironment::systemEnvironment(), *tovrin::Bundle::main(),
            tovrin::FileManager::defaultManager())) {
        QTextStream(stderr)
            << "tovrin: "
            << error->userInfo().value(tovrin::ErrorDescriptionKey, error->description()).toString() << "\n"
            << "usage: tovrin [--info FILE] [--host URL] [--profile DIR] [--phone 320|375|414]\n";
        return 2;
    }

    int status = 0;
    {
        // The container's objects (widgets among them) go before the application object.
        tovrin::Injector injector;
        tovrin::AppModule().configure(injector);
        const std::shared_ptr<tovrin::AppDelegate> delegate =
            tovrin::AppDelegate::initWithInjector(&injector);
        const auto application = tovrin::Application::shared();
        application->setDelegate(delegate);
        application->finishLaunching();
        FirstFrameReporter reporter;
        if (QApplication::arguments().contains(QStringLiteral("--quit-after-first-frame")) &&
            delegate->window())
            app.installEventFilter(&reporter);
        status = QApplication::exec();
        delegate->applicationWillTerminate();
        application->setDelegate({});
    }
    // A photo still being decoded on the background queues' pool posts its result to the main queue,
    // which needs the application object: on a busy machine it can finish after the quit's own
    // bounded wait. Qt's own pool likewise.
    const QDeadlineTimer patience(ThreadPoolPatienceMilliseconds);
    tovrin::OperationQueue::waitForBackgroundWork(int(patience.remainingTime()));
    QThreadPool::globalInstance()->waitForDone(int(patience.remainingTime()));
    return status;
}
