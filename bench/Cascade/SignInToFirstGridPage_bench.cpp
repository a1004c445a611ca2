// From the sign-in tap to the first frame painted with the nearby grid's first page, through the
// whole client (router, sign-in screen, session, own profile, position, grid) against a sandbox in
// this process; beside the same HTTP requests, as the sandbox logged them during the client's run
// (method and path: the log has no query), sent one after another over a bare
// QNetworkAccessManager. Wall-clock time, same fixed iterations.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "AppModule.h"
#include "Authentication/Screens/LoginViewController.h"
#include "Authentication/UserSession.h"
#include "Cascade/Screens/CascadeDataSource.h"
#include "Cascade/Screens/CascadeViewController.h"
#include "Categories/UI/NavigationController+Styles.h"
#include "Chat/ChatCenter.h"
#include "Navigation/RootContainerViewController.h"
#include "Navigation/RootTabBarViewController.h"
#include "Navigation/Router.h"
#include "UserInterface/TextFieldWithError.h"
#include "fixtures/keychain/InMemoryKeychain.h"
#include "platform/di/Injector.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/system/SystemLocationManager.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/views/Window.h"
#include "sandbox/Sandbox.h"
#include "sandbox/SandboxOptions.h"
#include "sandbox/world/WorldSeed.h"
#include "support/RunUntil.h"

namespace tovrin {
namespace {

constexpr int iterations = 5;

using bench::runUntil;

// The sandbox's log of the web host's answered requests ("web: GET /v3/… → 200"), kept while on.
struct RequestLog {
    static RequestLog& shared() {
        static RequestLog log;
        return log;
    }
    void start() {
        std::lock_guard lock(mutex);
        lines.clear();
        recording = true;
    }
    QStringList stop() {
        std::lock_guard lock(mutex);
        recording = false;
        return lines;
    }
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        RequestLog& log = shared();
        {
            std::lock_guard lock(log.mutex);
            if (log.recording && message.startsWith(QStringLiteral("web: "))) {
                log.lines << message;
                return;
            }
        }
        if (log.previous) log.previous(type, context, message);
    }
    std::mutex mutex;
    bool recording = false;
    QStringList lines;
    QtMessageHandler previous = nullptr;
};

// A sandbox with its world at the default position, and the client's container pointed at it.
class Rig {
public:
    Rig() : sandbox_(options()) {
        RequestLog::shared().previous = qInstallMessageHandler(&RequestLog::handler);
        const auto started = sandbox_.start();
        runUntil([&] { return !started.isPending(); }, 180000);
        const QString path = folder_.filePath("client.json");
        sandbox_.writeClientConfiguration(path);
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        QVariantMap info = Bundle::main()->infoDictionary();
        const QVariantMap client = JSON::parse(file.readAll())->toObject().toVariantMap();
        for (auto it = client.begin(); it != client.end(); ++it) info.insert(it.key(), it.value());
        const Coordinate here = sandbox_.options().defaultPosition;
        info.insert(SystemLocationManager::AuthorizationInfoKey, 4);
        info.insert(SystemLocationManager::FixedLocationInfoKey,
                    QVariantMap{{"latitude", here.latitude}, {"longitude", here.longitude}});

        AppModule().configure(injector);
        injector.bindInstance(std::make_shared<Bundle>(info));
        injector.bindInstance<Keychain>(std::make_shared<test::InMemoryKeychain>());
        UserSession::initializeSharedSessionWithInjector(injector, injector.get<NotificationCenter>())
            ->setupSessionResources();

        navigation_ = tvr_accountNavigationController();
        root_ = injector.get<RootContainerViewController>();
        root_->setRootViewController(navigation_);
        window_.resize(375, 667);
        window_.setRootViewController(root_);
        window_.show();
        router_ = injector.get<Router>();
        router_->setupWithNavigationController(navigation_);
        router_->showInitialScreen();
        settle();
    }

    ~Rig() {
        if (const auto session = UserSession::sharedSession(); session && session->isSessionActive())
            session->logout();
        settle();
        if (const auto center = injector.get<ChatCenter>()) center->disconnect();
        root_->setRootViewController(nullptr);
        navigation_->setViewControllers({}, false);
        settle();
        UserSession::clearSession();
        settle();
        sandbox_.stop();
        qInstallMessageHandler(RequestLog::shared().previous);
    }

    static sandbox::SandboxOptions options() {
        sandbox::SandboxOptions options = sandbox::SandboxOptions::forTests();
        options.logRequests = true;
        return options;
    }

    void settle() {
        for (int turn = 0; turn < 3; ++turn) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // The sign-in tap on the screen the router shows, until the grid's first page is painted; then
    // the member signs out again, outside the measured time. Seconds, or a negative number on failure.
    double signInToFirstPage() {
        auto login = std::dynamic_pointer_cast<LoginViewController>(navigation_->topViewController());
        if (!login) return -1;
        login->emailTextField()->setText(sandbox::WorldSeed::demoEmail);
        login->passwordTextField()->setText(sandbox::WorldSeed::memberPassword);
        QElapsedTimer elapsed;
        elapsed.start();
        login->didShowIntentToLogin();
        std::shared_ptr<CascadeViewController> grid;
        const bool shown = runUntil([&] {
            const auto tabs =
                std::dynamic_pointer_cast<RootTabBarViewController>(navigation_->topViewController());
            grid = tabs ? std::dynamic_pointer_cast<CascadeViewController>(tabs->currentViewController())
                        : nullptr;
            return grid && grid->currentPageNumber() == 1 && !grid->suppressLoadNextPage() &&
                   grid->cascadeDataSource()->nearbyUsers().size() > 1;
        });
        window_.grab();
        const double seconds = elapsed.nsecsElapsed() / 1e9;
        grid.reset();
        UserSession::sharedSession()->logout();
        runUntil([&] {
            return std::dynamic_pointer_cast<LoginViewController>(navigation_->topViewController()) !=
                   nullptr;
        });
        settle();
        return shown ? seconds : -1;
    }

    Injector injector;

private:
    sandbox::Sandbox sandbox_;
    QTemporaryDir folder_;
    ui::ImmediateAnimations immediate_;
    ui::Window window_;
    std::shared_ptr<ui::NavigationController> navigation_;
    std::shared_ptr<RootContainerViewController> root_;
    std::shared_ptr<Router> router_;

public:
    QUrl webURL() const { return sandbox_.webURL(); }
};

// Each benchmark makes its own and ends it before it returns, while the application object still
// exists (the sandbox's chat server is a process of its own and must not outlive the run), also
// when a filter runs one benchmark alone.
std::unique_ptr<Rig>& sharedRig() {
    static std::unique_ptr<Rig> shared;
    return shared;
}
Rig& rig() {
    if (!sharedRig()) sharedRig() = std::make_unique<Rig>();
    return *sharedRig();
}
struct RigEnd {
    ~RigEnd() { sharedRig().reset(); }
};

// The client's requests of one sign-in, as the sandbox logged them: method and path, in order.
struct LoggedRequest {
    QByteArray method;
    QString path;
};
std::vector<LoggedRequest>& loggedRequests() {
    static std::vector<LoggedRequest> requests;
    return requests;
}

void SignInToFirstGridPage_ours(benchmark::State& state) {
    const RigEnd end;
    Rig& world = rig();
    for (auto _ : state) {
        RequestLog::shared().start();
        const double seconds = world.signInToFirstPage();
        const QStringList lines = RequestLog::shared().stop();
        if (seconds < 0) {
            state.SkipWithError("the grid's first page did not show");
            return;
        }
        state.SetIterationTime(seconds);
        loggedRequests().clear();
        static const QRegularExpression line(QStringLiteral("^web: (\\S+) (\\S+) "));
        for (const QString& entry : lines) {
            const auto match = line.match(entry);
            if (match.hasMatch())
                loggedRequests().push_back({match.captured(1).toLatin1(), match.captured(2)});
        }
    }
}

// The same requests one after another: the sign-in's body, then every signed-in one with the
// session it gave.
void SignInToFirstGridPage_baseline(benchmark::State& state) {
    const RigEnd end;
    Rig& world = rig();
    QNetworkAccessManager manager;
    for (auto _ : state) {
        if (loggedRequests().empty()) {
            state.SkipWithError("no requests were logged");
            return;
        }
        QElapsedTimer elapsed;
        elapsed.start();
        QByteArray token;
        for (const LoggedRequest& logged : loggedRequests()) {
            QUrl url = world.webURL();
            url.setPath(logged.path);
            QNetworkRequest request(url);
            QByteArray body;
            if (logged.method == "POST" && logged.path.endsWith("/sessions")) {
                request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
                body = QJsonDocument(QJsonObject{{"email", sandbox::WorldSeed::demoEmail},
                                                 {"password", sandbox::WorldSeed::memberPassword}})
                           .toJson(QJsonDocument::Compact);
            } else if (!token.isEmpty()) {
                request.setRawHeader("Authorization", "Tovrin3 " + token);
            }
            QNetworkReply* reply = manager.sendCustomRequest(request, logged.method, body);
            runUntil([&] { return reply->isFinished(); });
            const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
            if (answer.contains("sessionId")) token = answer.value("sessionId").toString().toUtf8();
            reply->deleteLater();
        }
        state.SetIterationTime(elapsed.nsecsElapsed() / 1e9);
    }
}

BENCHMARK(SignInToFirstGridPage_ours)
    ->Name("SignInToFirstGridPage/ours")
    ->UseManualTime()
    ->Iterations(iterations)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SignInToFirstGridPage_baseline)
    ->Name("SignInToFirstGridPage/baseline")
    ->UseManualTime()
    ->Iterations(iterations)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tovrin
