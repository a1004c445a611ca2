/*
 * Drives the unsecure-connection screen against a loopback HTTPS server whose certificate either
 * names another host or names localhost, and checks what its try-again button leads to. SetUp
 * points the app's host URL and its extra trusted CA file at that server, then builds the screen
 * through the app's injector and shows it in a window. One recording object answers for the
 * deprecated-client, banned-user and certificate-mismatch listeners, so every check is a count of
 * its calls by name. The expected counts travel in each ProbeCase, and the replaced-screen suite
 * reuses the same fixture.
 */
#include "Authentication/Screens/UnsecureConnectionViewController.h"

#include <gtest/gtest.h>

#include "API/WebClientTestSupport.h"
#include "AppModule.h"
#include "fixtures/http/LoopbackHTTPServer.h"
#include "platform/di/Injector.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/views/Window.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin {
namespace {

using test::LoopbackHTTPServer;

// One parameter row: name labels the instance and its screenshot, certificate chooses what the
// server presents, and certificateIsValidCalls is the expected count (0 or 1), from which the
// expected mismatch count is derived as 1 minus it.
struct ProbeCase {
    const char* name;
    LoopbackHTTPServer::Certificate certificate;
    int certificateIsValidCalls;
};

class UnsecureConnectionTest : public testing::TestWithParam<ProbeCase> {
protected:
    void SetUp() override {
        // Merging this back only overwrites the keys it holds, so TearDown blanks the CA file key
        // on its own.
        original = Bundle::main()->infoDictionary();
        // Must come before the injector is configured and the screen is built, so the web client
        // is made with the loopback server's URL and CA.
        Bundle::main()->mergeInfoDictionary(
            {{"TovrinHostURL", server.url().toString()},
             {"TovrinExtraTrustedCAFile", LoopbackHTTPServer::certificateAuthorityFile()}});
        AppModule().configure(injector);
        // The same RecordingListeners instance is bound for all three interfaces, so calls()
        // counts across them in one list.
        injector.bindInstance<DeprecatedClientListener>(listeners);
        injector.bindInstance<BannedUserListener>(listeners);
        injector.bindInstance<CertificateMismatchListener>(listeners);
        screen = injector.get<UnsecureConnectionViewController>();
        window.setRootViewController(screen);
        window.show();
        // Lets the presentation finish before the test looks up any view.
        test::drainAnimations();
    }
    void TearDown() override {
        Bundle::main()->mergeInfoDictionary(original);
        Bundle::main()->mergeInfoDictionary({{"TovrinExtraTrustedCAFile", QString()}});
    }
    // Counts recorded calls with this exact name, so a name never called gives 0.
    int calls(const QString& name) const {
        return int(std::count_if(listeners->calls.begin(), listeners->calls.end(),
                                 [&](const auto& call) { return call.name == name; }));
    }

    test::NarrowestPhone narrowest;
    ui::ImmediateAnimations immediate;
    // Built from GetParam() as a member and declared before SetUp runs, so server.url() is ready
    // when the info dictionary is merged.
    LoopbackHTTPServer server{GetParam().certificate};
    QVariantMap original;
    Injector injector;
    std::shared_ptr<test::RecordingListeners> listeners = std::make_shared<test::RecordingListeners>();
    ui::Window window;
    std::shared_ptr<UnsecureConnectionViewController> screen;
};

TEST_P(UnsecureConnectionTest, TryAgainProbesTheHostOnceAndLiftsTheWarningOnlyWhenTheCertificateHolds) {
    auto* tryAgain = test::find<ui::Button>(&window, "UnsecureConnectionTryAgainButton");
    ASSERT_NE(tryAgain, nullptr);
    EXPECT_NE(test::findView(&window, "UnsecureConnectionHeaderLabel"), nullptr);
    EXPECT_NE(test::findView(&window, "UnsecureConnectionDetailLabel"), nullptr);
    // The second tap comes while the first probe runs; for Localhost, the single recorded request
    // shows it started no second probe.
    test::tap(tryAgain);
    ASSERT_TRUE(screen->isProbing());
    test::tap(tryAgain);
    ASSERT_TRUE(test::runUntil([&] { return !screen->isProbing(); }));
    test::drainMainQueue();
    // OtherHost expects 0 valid calls and 1 mismatch; Localhost expects 1 valid call and 0
    // mismatches.
    EXPECT_EQ(calls("certificateIsValid"), GetParam().certificateIsValidCalls);
    // The warning stays only because the web client reported the mismatch again.
    EXPECT_EQ(calls("certificateMismatched"), 1 - GetParam().certificateIsValidCalls);
    if (GetParam().certificate == LoopbackHTTPServer::Certificate::Localhost) {
        ASSERT_EQ(server.requests().size(), 1);
        EXPECT_EQ(server.requests().first().path, "/v3/bootstrap");
    }
    // For example, this saves "unsecure-connection-OtherHost".
    test::saveScreenshot(&window, QStringLiteral("unsecure-connection-") + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Certificates, UnsecureConnectionTest,
    testing::Values(ProbeCase{"OtherHost", LoopbackHTTPServer::Certificate::OtherHost, 0},
                    ProbeCase{"Localhost", LoopbackHTTPServer::Certificate::Localhost, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The root container raises a fresh screen when the web client reports again; the probe of the
// screen it replaced neither keeps that screen nor speaks for it.
class ReplacedUnsecureConnectionTest : public UnsecureConnectionTest {};

TEST_P(ReplacedUnsecureConnectionTest, TheAnswerOfAReplacedScreensProbeDoesNothing) {
    // Holding the answer keeps the first screen's probe pending until that screen has been
    // replaced.
    server.enqueue(test::ScriptedResponse::held(test::ScriptedResponse::json(200, "{}")));
    test::tap(test::find<ui::Button>(&window, "UnsecureConnectionTryAgainButton"));
    // Waits until the server actually holds the request, so the probe is in flight before the
    // swap.
    ASSERT_TRUE(test::runUntil([&] { return server.heldResponseCount() == 1; }));

    // A weak_ptr, so the test itself does not keep the old screen alive and expired() can show it
    // was released mid-probe.
    const std::weak_ptr<UnsecureConnectionViewController> replaced = screen;
    screen = injector.get<UnsecureConnectionViewController>();
    window.setRootViewController(screen);
    test::drainAnimations();
    EXPECT_TRUE(replaced.expired());

    // The replaced screen's answer goes out first, then an answer is queued for the new screen's
    // probe.
    server.releaseHeldResponses();
    server.enqueue(test::ScriptedResponse::json(200, "{}"));
    test::tap(test::find<ui::Button>(&window, "UnsecureConnectionTryAgainButton"));
    ASSERT_TRUE(test::runUntil([&] { return !screen->isProbing(); }));
    test::drainMainQueue();
    // Both requests reached the server, yet only one certificateIsValid call was made, which is
    // the new screen's.
    EXPECT_EQ(server.requests().size(), 2);
    EXPECT_EQ(calls("certificateIsValid"), 1);
}

// Only the Localhost row is used, since the test needs its request held and answered by the
// server.
INSTANTIATE_TEST_SUITE_P(Trusted, ReplacedUnsecureConnectionTest,
                         testing::Values(ProbeCase{"Localhost", LoopbackHTTPServer::Certificate::Localhost,
                                                   1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovrin
