#include <QApplication>
#include <QProcessEnvironment>
#include <QTextStream>
#include <memory>

#include "AppDelegate.h"
#include "AppModule.h"
#include "LaunchConfiguration.h"
#include "platform/di/Injector.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/outside/AdsLibrary.h"
#include "platform/system/Application.h"
#include "platform/ui/webengine/EngineWebView.h"

// The `tovrin` program: the phone client in a phone-sized window.
//   tovrin [--info FILE] [--host URL] [--profile DIR]
int main(int argc, char** argv) {
    // The web engine's process settings must precede the application object.
    tovrin::ui::prepareWebEngineProcess();
    // One step above the ads library's most severe level: it writes nothing.
    tovrin::outside::AdsLibrary::setConsoleLogLevel(70);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovrin"));

    if (const auto error = tovrin::LaunchConfiguration::apply(
            QApplication::arguments(), QProcessEnvironment::systemEnvironment(), *tovrin::Bundle::main(),
            tovrin::FileManager::defaultManager())) {
        QTextStream(stderr)
            << "tovrin: "
            << error->userInfo().value(tovrin::ErrorDescriptionKey, error->description()).toString() << "\n"
            << "usage: tovrin [--info FILE] [--host URL] [--profile DIR]\n";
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
        status = QApplication::exec();
        delegate->applicationWillTerminate();
        application->setDelegate({});
    }
    return status;
}
