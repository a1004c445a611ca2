// Baseline: the client's web requests replayed over a bare QNetworkAccessManager: the round trips alone.
//
// From the sign-in tap to the first frame painted with the nearby grid's first page, through the
// whole client (router, sign-in screen, session, own profile, position, grid) against the sandbox
// program (the tests' world) in a process of its own; beside the same web requests, as the client's
// web session sent them during its run (method, address with its query, header fields and body; the
// session token of the run replaced by the baseline's own), sent one after another over a bare
// QNetworkAccessManager. Wall-clock time, same fixed iterations. The sandbox and its chat server run
// on the processors named by TOVRIN_BENCH_SANDBOX_CPUS (a list as taskset takes it, "4,5" or "4-5"),
// so both sides measure the client, not a service sharing its cores; without it, on the bench's own.
// Beside the time, each side's longest turn of the main loop in it (`turn_` counters,
// support/MainLoopStalls.h), and in the untimed first one of the process (`first_turn_`), which
// pays for what the process does once (the main screen's images, faces and keys made the first time).
// That first sign-in goes as a member meets it: Log In and the location prompt's Allow tapped through
// the window as the window system delivers taps, every animation running, from the tap until the
// grid's first page is painted and the chat connection is up.
// Built a second time as `SignInToFirstGridPageScreenReader` (support/ScreenReaderMain.cpp): on an X
// server beside a screen reader's listener, as the program runs.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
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
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/URLSession.h"
#include "platform/system/SystemLocationManager.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/views/Window.h"
#include "sandbox/world/WorldSeed.h"
#include "support/MainLoopStalls.h"
#include "support/RunUntil.h"
#include "support/SandboxProgram.h"
#include "support/WindowTaps.h"

namespace tovrin {
namespace {

constexpr int iterations = 20;

using bench::runUntil;

// The client's web session, keeping a copy of every request it sends while recording, and the
// session token its sign-in answer carried.
class RecordingURLSession : public net::URLSession {
public:
    using net::URLSession::URLSession;

    Promise<net::DataTaskResponse> dataTaskPromise(const net::URLRequest& request) override {
        if (!recording) return net::URLSession::dataTaskPromise(request);
        requests.push_back(request);
        return net::URLSession::dataTaskPromise(request).then([this](const net::DataTaskResponse& answer) {
            const QJsonObject object = QJsonDocument::fromJson(answer.data).object();
            if (recording && object.contains("sessionId")) token = object.value("sessionId").toString();
            return answer;
        });
    }

    void start() {
        requests.clear();
        token.clear();
        recording = true;
    }

    bool recording = false;
    std::vector<net::URLRequest> requests;
    QString token;
};

// The client's web requests of one sign-in, in order, and the session token they carried.
struct LoggedRun {
    std::vector<net::URLRequest> requests;
    QString token;
};
LoggedRun& loggedRun() {
    static LoggedRun run;
    return run;
}

// The sandbox program with the tests' world at its default position, and the client's container
// pointed at it.
class Rig {
public:
    Rig() : sandbox_({"--test-world"}), webURL_(sandbox_.webURL()) {
        QVariantMap info = sandbox_.clientInfo();
        // Asked at the first sign-in, as a new member is.
        info.remove(SystemLocationManager::AuthorizationInfoKey);
        AppModule().configure(injector);
        injector.bindInstance(std::make_shared<Bundle>(info));
        injector.bindInstance<Keychain>(std::make_shared<test::InMemoryKeychain>());
        webSession =
            std::make_shared<RecordingURLSession>(injector.get<net::URLSession>()->configuration(),
                                                  net::Reachability::reachabilityForInternetConnection());
        injector.bindInstance<net::URLSession>(webSession);
        UserSession::initializeSharedSessionWithInjector(injector, injector.get<NotificationCenter>())
            ->setupSessionResources();

        navigation_ = tvr_accountNavigationController();
        root_ = injector.get<RootContainerViewController>();
        root_->setRootViewController(navigation_);
        window_.resize(375, 667);
        window_.setRootViewController(root_);
        // As the program's: the key window, on which the location prompt shows.
        window_.makeKeyAndVisible();
        router_ = injector.get<Router>();
        router_->setupWithNavigationController(navigation_);
        router_->showInitialScreen();
        settle();
        // Un-timed: the sandbox's first answers (its world, the chat server's first session) and the
        // client's first-use work would otherwise be most of the first measured sign-in. A second
        // one, as the chat server loads the code for a member's new password while a chat session
        // of theirs ends (a quarter of a second, once per chat server).
        firstSignInSeconds = firstSignIn();
        immediate_.emplace();
        webSession->start();
        signInToFirstPage();
        webSession->recording = false;
        loggedRun() = {webSession->requests, webSession->token};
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
    }

    void settle() {
        for (int turn = 0; turn < 3; ++turn) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // The sign-in tap on the screen the router shows, until the grid's first page is painted; then
    // the member signs out again, outside the measured time. Seconds, or a negative number on failure.
    double signInToFirstPage(bench::StallRecorder* turns = nullptr) {
        const auto login = filledLogin();
        if (!login) return -1;
        QElapsedTimer elapsed;
        elapsed.start();
        if (turns) turns->start();
        login->didShowIntentToLogin();
        const bool shown = runUntil([&] { return showsFirstPage(); });
        window_.grab();
        const double seconds = elapsed.nsecsElapsed() / 1e9;
        if (turns) turns->stop();
        signOut();
        return shown ? seconds : -1;
    }

    // The process's first sign-in as a member meets it, its turns recorded in `firstTurns`: Log In
    // tapped, then the location prompt's Allow as it shows, until the grid's first page and the chat
    // connection. Seconds, or a negative number on failure.
    double firstSignIn() {
        const auto login = filledLogin();
        if (!login) return -1;
        QElapsedTimer elapsed;
        elapsed.start();
        firstTurns.start();
        bench::tapOn(window_, *login->loginButton());
        const bool asked = runUntil([&] { return allowButton() != nullptr; }, 15000);
        if (asked) bench::tapOn(window_, *allowButton());
        const bool shown = asked && runUntil([&] { return showsFirstPage(); });
        const bool connected = shown && runUntil([&] {
                                   const auto center = injector.get<ChatCenter>();
                                   return center && center->isConnected();
                               });
        bench::runFor(bench::SettleMilliseconds);
        const double seconds = elapsed.nsecsElapsed() / 1e9;
        firstTurns.stop();
        firstSignInFailure = !asked       ? "no location prompt came"
                             : !shown     ? "the grid's first page did not show"
                             : !connected ? "the chat did not connect"
                                          : "";
        signOut();
        return firstSignInFailure.empty() ? seconds : -1;
    }

    std::shared_ptr<LoginViewController> filledLogin() {
        auto login = std::dynamic_pointer_cast<LoginViewController>(navigation_->topViewController());
        if (!login) return nullptr;
        login->emailTextField()->setText(sandbox::WorldSeed::demoEmail);
        login->passwordTextField()->setText(sandbox::WorldSeed::memberPassword);
        return login;
    }

    bool showsFirstPage() const {
        const auto tabs =
            std::dynamic_pointer_cast<RootTabBarViewController>(navigation_->topViewController());
        const auto grid =
            tabs ? std::dynamic_pointer_cast<CascadeViewController>(tabs->currentViewController()) : nullptr;
        return grid && grid->currentPageNumber() == 1 && !grid->suppressLoadNextPage() &&
               grid->cascadeDataSource()->nearbyUsers().size() > 1;
    }

    ui::Button* allowButton() {
        for (ui::Button* button : window_.findChildren<ui::Button*>()) {
            if (button->isVisible() && button->currentTitle() == QLatin1String("Allow While Using App"))
                return button;
        }
        return nullptr;
    }

    void signOut() {
        UserSession::sharedSession()->logout();
        runUntil([&] {
            return std::dynamic_pointer_cast<LoginViewController>(navigation_->topViewController()) !=
                   nullptr;
        });
        settle();
    }

    Injector injector;
    std::shared_ptr<RecordingURLSession> webSession;
    // The untimed first sign-in's, with the work each process does once (plugins opened, caches
    // filled): what a member's first sign-in after a launch takes.
    double firstSignInSeconds = -1;
    std::string firstSignInFailure;
    bench::StallRecorder firstTurns;

private:
    // Ends last: the sandbox stops its chat server on the way out.
    bench::SandboxProgram sandbox_;
    QUrl webURL_;
    // After the first sign-in, which animates as the program does.
    std::optional<ui::ImmediateAnimations> immediate_;
    ui::Window window_;
    std::shared_ptr<ui::NavigationController> navigation_;
    std::shared_ptr<RootContainerViewController> root_;
    std::shared_ptr<Router> router_;

public:
    QUrl webURL() const { return webURL_; }
};

// Each benchmark makes its own and ends it before it returns, while the application object still
// exists (the sandbox must not outlive the run), also when a filter runs one benchmark alone.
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

void SignInToFirstGridPage_ours(benchmark::State& state) {
    Rig& world = rig();
    const RigEnd end;
    if (world.firstSignInSeconds < 0) {
        state.SkipWithError(("the first sign-in failed: " + world.firstSignInFailure).c_str());
        return;
    }
    bench::StallRecorder turns;
    for (auto _ : state) {
        world.webSession->start();
        const double seconds = world.signInToFirstPage(&turns);
        world.webSession->recording = false;
        if (seconds < 0) {
            state.SkipWithError("the grid's first page did not show");
            return;
        }
        state.SetIterationTime(seconds);
        loggedRun() = {world.webSession->requests, world.webSession->token};
    }
    state.counters["first_sign_in_ms"] = world.firstSignInSeconds * 1000;
    turns.report(state, "turn_");
    world.firstTurns.report(state, "first_turn_");
}

// The requests of `run` one after another; seconds.
double replay(Rig& world, QNetworkAccessManager& manager, const LoggedRun& run, benchmark::State& state,
              bench::StallRecorder* turns = nullptr) {
    QElapsedTimer elapsed;
    elapsed.start();
    if (turns) turns->start();
    QString token;
    const auto withToken = [&](QString text) {
        return token.isEmpty() ? text : text.replace(run.token, token);
    };
    for (const net::URLRequest& logged : run.requests) {
        QUrl url(withToken(logged.URL().toString(QUrl::FullyEncoded)));
        url.setHost(world.webURL().host());
        url.setPort(world.webURL().port());
        QNetworkRequest request(url);
        for (const auto& [field, value] : logged.allHTTPHeaderFields())
            request.setRawHeader(field.toUtf8(), withToken(value).toUtf8());
        const QByteArray body =
            logged.HTTPBody() ? withToken(QString::fromUtf8(*logged.HTTPBody())).toUtf8() : QByteArray();
        QNetworkReply* reply = manager.sendCustomRequest(request, logged.HTTPMethod().toLatin1(), body);
        runUntil([&] { return reply->isFinished(); });
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        if (answer.contains("sessionId")) token = answer.value("sessionId").toString();
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= 400)
            state.SkipWithError(qPrintable(
                QStringLiteral("%1 %2 was refused").arg(logged.HTTPMethod(), logged.URL().path())));
        reply->deleteLater();
    }
    if (turns) turns->stop();
    return elapsed.nsecsElapsed() / 1e9;
}

// The same requests one after another, to this benchmark's own sandbox, with the session token each
// sign-in gives in place of the client's.
void SignInToFirstGridPage_baseline(benchmark::State& state) {
    Rig& world = rig();
    const RigEnd end;
    QNetworkAccessManager manager;
    const LoggedRun& run = loggedRun();
    // Un-timed, as the client's warm-up sign-in: the manager's first connection.
    bench::StallRecorder firstTurns;
    if (!run.requests.empty()) replay(world, manager, run, state, &firstTurns);
    firstTurns.report(state, "first_turn_");
    bench::StallRecorder turns;
    for (auto _ : state) {
        if (run.requests.empty() || run.token.isEmpty()) {
            state.SkipWithError("no requests were recorded");
            return;
        }
        state.SetIterationTime(replay(world, manager, run, state, &turns));
    }
    turns.report(state, "turn_");
}

#ifdef TOVRIN_BENCH_SCREEN_READER
constexpr const char* BenchName = "SignInToFirstGridPageScreenReader";
#else
constexpr const char* BenchName = "SignInToFirstGridPage";
#endif

BENCHMARK(SignInToFirstGridPage_ours)
    ->Name(std::string(BenchName) + "/ours")
    ->UseManualTime()
    ->Iterations(iterations)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SignInToFirstGridPage_baseline)
    ->Name(std::string(BenchName) + "/baseline")
    ->UseManualTime()
    ->Iterations(iterations)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tovrin
