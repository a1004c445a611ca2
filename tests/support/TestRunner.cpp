#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QThreadPool>
#include <chrono>
#include <thread>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "support/TestRunner.h"
#include "support/TestSupport.h"

namespace {

// Qt's pool threads are detached: once Qt has stopped waiting for one, its system thread still
// takes a moment to vanish, and the sanitizers' leak check at exit crashes when a thread vanishes
// while it stops them all. Made before Qt's own statics, this is destroyed after them (their
// pools end their threads then) and before the leak check, and waits until no thread is ending:
// the process is down to its main thread, or its thread count holds still for a while.
struct ThreadSettler {
    ~ThreadSettler() {
        using namespace std::chrono_literals;
        const auto deadline = std::chrono::steady_clock::now() + 3s;
        qsizetype count = threadCount();
        int stillFor = 0;
        while (count > 1 && stillFor < 20 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
            const qsizetype now = threadCount();
            stillFor = now == count ? stillFor + 1 : 0;
            count = now;
        }
    }
    static qsizetype threadCount() {
        return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    }
} threadSettler;

// Where the tests' homes go: a file system in memory when the machine has a roomy one, since a disk
// busy with other work (a parallel build's links) can hold a single file sync for seconds.
QString temporaryFolder() {
    const QString memory = QStringLiteral("/dev/shm");
    const QStorageInfo storage(memory);
    const bool roomy = storage.isValid() && storage.isReady() && !storage.isReadOnly() &&
                       storage.fileSystemType() == "tmpfs" && storage.bytesAvailable() >= (qint64(1) << 30);
    return roomy && QFileInfo(memory).isWritable() ? memory : QDir::tempPath();
}

}  // namespace

int tovrin::test::runTests(int argc, char** argv, const std::function<void()>& beforeApplication) {
    // Test discovery runs the binaries outside the test environment, so default the platform here.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (beforeApplication) beforeApplication();
    testing::InitGoogleMock(&argc, argv);
    // Qt starts threads of its own; forking a threaded process is not safe for death tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");

    int result = 0;
    {
        // Nothing a test writes reaches the developer's own files. A death test's child dies before
        // it could remove a folder of its own, so it makes its home inside its parent's.
        static const char parentHomeVariable[] = "TOVRIN_TEST_PARENT_HOME";
        const QString parentHome = qEnvironmentVariable(parentHomeVariable);
        // It outlives the application: what the tests keep for the whole process (a shared chat
        // server) ends with the application, and its files with it, before the folder goes.
        QTemporaryDir home(parentHome.isEmpty() ? temporaryFolder() + QStringLiteral("/TovrinTests-XXXXXX")
                                                : parentHome + QStringLiteral("/child-XXXXXX"));
        if (parentHome.isEmpty()) qputenv(parentHomeVariable, home.path().toLocal8Bit());
        // Every temporary file and folder of the tests, and of the servers they start, goes inside.
        qputenv("TMPDIR", home.path().toLocal8Bit());
        QApplication application(argc, argv);
        QApplication::setApplicationName(QStringLiteral("TovrinTests"));
        tovrin::FileManager::defaultManager().setHomeDirectory(home.path());
        result = RUN_ALL_TESTS();
        // An animation a test left running ends now, so its driver and completion go with the rest.
        tovrin::ui::ViewAnimation::finishAll();
        // The pools' threads (the background queues', Qt's for image scaling) end here, and what
        // they and the tests left for the main queue runs while the application object exists:
        // blocks dropped with it would let their captures go where there is no main queue any more.
        for (int round = 0; round < 100; ++round) {
            tovrin::OperationQueue::waitForBackgroundWork();
            QThreadPool::globalInstance()->waitForDone();
            tovrin::test::drainMainQueueUntilIdle();
            if (tovrin::OperationQueue::waitForBackgroundWork(0) &&
                QThreadPool::globalInstance()->activeThreadCount() == 0)
                break;
        }
        tovrin::UserDefaults::resetStandard();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The threads of queues a test ended from inside a block of their own are still finishing.
    tovrin::DispatchQueue::joinEndedQueues();
    return result;
}
