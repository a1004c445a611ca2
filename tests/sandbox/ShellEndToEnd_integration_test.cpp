/*
 * Drives the application delegate and root container against an in-process sandbox, and also runs
 * the client and sandbox executables as separate processes. ShellEndToEndTest's launch binds the
 * root container as the listener for deprecated-client, banned-user and certificate-mismatch
 * notices, binds recording doubles for outside services, and finishes launching the application.
 * Tests flip switches through the admin interface, such as the client-deprecated flag or a member
 * ban, and check the overlay, alert or banner that follows. ShellCollectorTest points the real
 * event collector at the sandbox's outside URL and reads back the batches it received. The process
 * tests check that a terminated client leaves no child process and no store behind, and that the
 * sandbox program serves a PNG banner.
 */
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <QJsonArray>
#include "API/TovrinAPIRequest.h"
#include "API/TovrinServiceError.h"
#include "AppDelegate.h"
#include "Authentication/Screens/BannedAccountViewController.h"
#include "InjectorKeys.h"
#include "Navigation/RootContainerViewController.h"
#include "Profile/FullProfile.h"
#include "Profile/ProfileService.h"
#include "fixtures/net/FakeReachability.h"
#include "fixtures/outside/RecordingOutsideServices.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Window.h"
#include "sandbox/SandboxTestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin {
namespace {

// The application delegate over the client pointed at an in-process sandbox: the root container
// hears the service as the application's does.
class ShellEndToEndTest : public test::SandboxTest {
protected:
    void launch() override {
        auto& injector = world->injector;
        // The listener bindings come before the delegate is created, so that service errors reach
        // the root container instead of some other listener.
        injector.bindClass<DeprecatedClientListener, RootContainerViewController>();
        injector.bindClass<BannedUserListener, RootContainerViewController>();
        injector.bindClass<CertificateMismatchListener, RootContainerViewController>();
        injector.bindInstance<outside::MarketingAnalytics>(
            std::make_shared<test::RecordingMarketingAnalytics>());
        // A virtual hook, so ShellCollectorTest can replace the collector binding without
        // repeating the rest of launch.
        bindCollector(injector);
        injector.bindInstance<outside::KitLoader>(std::make_shared<test::RecordingKitLoader>());
        injector.bindInstance<NotificationCenter>(world->notificationCenter);
        delegate = AppDelegate::initWithInjector(&injector);
        // The delegate is set before finishLaunching so that it receives the launch callbacks.
        world->application->setDelegate(delegate);
        world->application->finishLaunching();
        // The root is fetched from the same injector after launch, and tests compare it with the
        // window's root view controller.
        root = injector.get<RootContainerViewController>();
    }
    virtual void bindCollector(Injector& injector) {
        injector.bindInstance<outside::EventCollector>(std::make_shared<test::RecordingEventCollector>());
    }
    void TearDown() override {
        // The application is told it will terminate before the base teardown, while the sandbox is
        // still running.
        delegate->applicationWillTerminate();
        test::SandboxTest::TearDown();
    }

    Promise<QJsonValue> favorites() {
        return sendSignedIn(TovrinAPIRequest::GETRequestWithPath("/v3/me/favorites", std::nullopt));
    }

    ui::ImmediateAnimations immediate;
    std::shared_ptr<AppDelegate> delegate;
    std::shared_ptr<RootContainerViewController> root;
};

TEST_F(ShellEndToEndTest, ADeprecatedClientGetsTheBlackScreenAndTheAlertOnItsFirstRequest) {
    ASSERT_EQ(delegate->window()->rootViewController(), root);
    ASSERT_EQ(root->overlayViewController(), nullptr);
    // The switch is turned back off at the end of the test.
    ASSERT_EQ(admin("POST", "/admin/client-deprecated", QJsonObject{{"deprecated", true}}).first, 200);

    EXPECT_EQ(errorCodeOf(send(TovrinAPIRequest::GETRequestWithPath("/v3/managed-fields", std::nullopt))),
              TovrinServiceErrorClientDeprecated);
    // Lets the overlay and alert transitions finish before they are inspected.
    test::drainAnimations();
    ASSERT_NE(root->overlayViewController(), nullptr);
    EXPECT_EQ(root->overlayViewController()->view()->accessibilityIdentifier(), "DeprecatedClientScreen");
    // The alert is presented by the root container, on top of the black overlay.
    const auto alert = std::dynamic_pointer_cast<ui::AlertController>(root->presentedViewController());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "Please Update");
    test::saveScreenshot(delegate->window(), QStringLiteral("sandbox-deprecated-client"));
    ASSERT_EQ(admin("POST", "/admin/client-deprecated", QJsonObject{{"deprecated", false}}).first, 200);
}

TEST_F(ShellEndToEndTest, TheBanSwitchBringsTheBannedScreenWithTheMembersEmail) {
    const test::SignedInMember member = signInAsDemoMember();
    ASSERT_FALSE(member.profileID.isEmpty());
    // Favorites succeed before the ban, which proves the later error comes from the ban alone.
    EXPECT_EQ(errorCodeOf(favorites()), 0);
    ASSERT_EQ(admin("POST", "/admin/members/" + member.profileID + "/ban").first, 200);

    EXPECT_EQ(errorCodeOf(favorites()), TovrinServiceErrorUserBanned);
    test::drainAnimations();
    const auto banned = std::dynamic_pointer_cast<BannedAccountViewController>(root->overlayViewController());
    ASSERT_NE(banned, nullptr);
    EXPECT_EQ(banned->emailLabel()->text(), sandbox::WorldSeed::demoEmail);
    // A banned member is shown no banner ad.
    EXPECT_FALSE(root->allowBannerAd());
    test::saveScreenshot(delegate->window(), QStringLiteral("sandbox-banned-member"));
}

TEST_F(ShellEndToEndTest, TheAdsBannerOfASignedInMemberCarriesTheKeywordsOfTheirProfile) {
    const test::SignedInMember member = signInAsDemoMember();
    ASSERT_FALSE(member.profileID.isEmpty());
    auto banner = ui::sharedWidget(new test::RecordingBannerAdView());
    // The recording banner is bound before the container is constructed, so its view picks the
    // banner up.
    world->injector.bindInstance<ui::BannerAdView>(InjectorKeyAdView, banner);
    // A container whose view loads now, with the member signed in.
    const auto container = world->injector.construct<RootContainerViewController>();
    container->view();
    // Keywords arrive asynchronously, once the container has loaded the member's profile.
    ASSERT_TRUE(test::runUntil([&] { return !banner->keywordText.isEmpty(); }, test::sandboxPatience));

    Promise<std::shared_ptr<FullProfile>> profile =
        world->injector.get<ProfileService>()->fullProfileForID(member.profileID);
    ASSERT_TRUE(test::waitFor(profile, test::sandboxPatience));
    ASSERT_TRUE(profile.isFulfilled());
    // The keywords must equal the builder's output for the profile fetched from the service. The
    // prefix check pins the leading fields' format.
    EXPECT_EQ(banner->keywordText, AdViewStringBuilder().stringForFullProfile(**profile.value()));
    EXPECT_TRUE(banner->keywordText.startsWith("m_gender:m,m_age:")) << banner->keywordText.toStdString();
}

// The container's own collector, configured to the sandbox's.
class ShellCollectorTest : public ShellEndToEndTest {
protected:
    void bindCollector(Injector& injector) override {
        // Instead of binding a collector double, this adds the collector URL to the bundle, so the
        // real collector posts to the sandbox.
        QVariantMap info = injector.get<Bundle>()->infoDictionary();
        info.insert("TovrinCollectorURL", sandbox->outsideURL().toString() + "/collect");
        injector.bindInstance(std::make_shared<Bundle>(info));
    }
    QJsonArray batches() {
        const auto [status, answer] = admin("GET", "/admin/collector/batches");
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that
        // return void.
        EXPECT_EQ(status, 200);
        return answer["batches"].toArray();
    }
};

TEST_F(ShellCollectorTest, LaunchActivationAndBackgroundLeaveOneAppOpenedLaunchBatch) {
    // The window shown at launch may have activated the application already.
    test::drainMainQueueUntilIdle();
    // Active is forced only if launch has not already done it, so exactly one activation comes
    // before the interruption.
    if (world->application->applicationState() != ApplicationState::Active)
        world->application->setApplicationState(ApplicationState::Active);
    // An interruption that never reaches the background opens nothing.
    world->application->setApplicationState(ApplicationState::Inactive);
    world->application->setApplicationState(ApplicationState::Active);
    world->application->setApplicationState(ApplicationState::Background);
    // The batch is sent on entering the background, so the wait lasts until background tasks end
    // and a batch has arrived.
    ASSERT_TRUE(
        test::runUntil([&] { return world->application->backgroundTaskCount() == 0 && !batches().isEmpty(); },
                       test::sandboxPatience));
    const QJsonArray sent = batches();
    ASSERT_EQ(sent.size(), 1);
    QStringList events;
    QStringList sessions;
    // Records of kind "event" contribute their table and launch type. Any other record is treated
    // as a session and contributes its name.
    for (const QJsonValue& record : sent[0]["records"].toArray()) {
        if (record["kind"] == "event") {
            events << record["table"].toString() + " " + record["event"]["launch_type"].toString();
        } else {
            sessions << record["name"].toString();
        }
    }
    // One app_opened of launch type: the Inactive-to-Active round trip added nothing.
    EXPECT_EQ(events, QStringList({"app_opened launch"}));
    EXPECT_EQ(sessions, QStringList({"app_opened"}));
}

// The children of a process, from /proc.
QList<qint64> childrenOf(qint64 pid) {
    // Each thread's children file under /proc lists the ids of its direct children, separated by
    // spaces. All threads' lists are merged, and unreadable files are skipped.
    QList<qint64> children;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks.filePath(task + "/children"));
        if (!file.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& child : file.readAll().split(' '))
            if (!child.trimmed().isEmpty()) children << child.trimmed().toLongLong();
    }
    return children;
}

TEST_F(ShellEndToEndTest, TheProgramRunsAgainstTheSandboxAndQuitsLeavingNoProcess) {
    QTemporaryDir folder;
    const QString infoFile = folder.filePath("info.json");
    ASSERT_TRUE(sandbox->writeClientConfiguration(infoFile));
    const QString profile = folder.filePath("profile");
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the client run without a display.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TOVRIN_CLIENT_EXECUTABLE), {"--info", infoFile, "--profile", profile});
    ASSERT_TRUE(program.waitForStarted());
    // Launched: its folders are made under the profile folder (signed out, it keeps no store).
    const QString folders = profile + "/Library/Application Support/Tovrin";
    // The wait also ends if the client exits, and the state check that follows then reports its
    // standard error.
    ASSERT_TRUE(
        test::runUntil([&] { return QFileInfo(folders).isDir() || program.state() == QProcess::NotRunning; },
                       test::sandboxPatience));
    ASSERT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().toStdString();
    // Children are captured while the client is still running, because once it exits they would be
    // reparented and no longer listed under it.
    const QList<qint64> children = childrenOf(program.processId());

    program.terminate();
    ASSERT_TRUE(program.waitForFinished(test::sandboxPatience));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_FALSE(QFile::exists(folders + "/tovrin.sqlite")) << "a signed-out run left a store";
    // kill with signal 0 returns nonzero for each child that no longer exists.
    for (qint64 child : children) EXPECT_NE(::kill(pid_t(child), 0), 0) << "process " << child << " is left";
}

// The client's first banner request, to the sandbox program: its pictures are drawn there.
TEST(SandboxProgramForTheClientTest, ServesTheHouseBannerTheClientAsksForAtLaunch) {
    QTemporaryDir folder;
    const QString infoFile = folder.filePath("info.json");
    QProcess program;
    program.start(QStringLiteral(TOVRIN_SANDBOX_EXECUTABLE),
                  {"--any-ports", "--members", "20", "--info", infoFile});
    ASSERT_TRUE(
        test::runUntil([&] { return QFile::exists(infoFile) || program.state() == QProcess::NotRunning; },
                       test::sandboxPatience));
    // The file may exist before its contents are written, so the test also waits for a nonzero
    // size before parsing it.
    ASSERT_TRUE(test::runUntil([&] { return QFileInfo(infoFile).size() > 0; }, test::sandboxPatience));
    QFile file(infoFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QUrl ads(QJsonDocument::fromJson(file.readAll()).object().value("TovrinAdsURL").toString());
    ASSERT_TRUE(ads.isValid());

    net::URLSession session(test::patientSessionConfiguration(), std::make_shared<test::FakeReachability>());
    QUrl banner = ads;
    // The banner path is appended to the ads URL's own path instead of replacing it.
    banner.setPath(ads.path() + "/banner");
    banner.setQuery("unit=QzWxVnRtPeLkJhGf2Ms8Nq4Tc6Bd0YuHpR");
    Promise<net::DataTaskResponse> answer = session.dataTaskPromise(net::URLRequest(banner));
    ASSERT_TRUE(test::waitFor(answer, test::sandboxPatience));
    ASSERT_TRUE(answer.isFulfilled());
    EXPECT_EQ(answer.value()->response.statusCode(), 200);
    // A PNG file begins with the bytes 0x89 followed by "PNG".
    EXPECT_TRUE(answer.value()->data.startsWith("\x89PNG"));
    // The program must still be running after serving the banner.
    EXPECT_EQ(program.state(), QProcess::Running);

    program.terminate();
    ASSERT_TRUE(program.waitForFinished(test::sandboxPatience));
    EXPECT_EQ(program.exitCode(), 0);
}

}  // namespace
}  // namespace tovrin
