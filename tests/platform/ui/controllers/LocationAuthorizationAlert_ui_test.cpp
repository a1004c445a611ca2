/*
 * Checks the location permission question that SystemLocationManager asks through
 * LocationAuthorizationAlert. The fixture shows a window with a plain root screen and builds
 * managers over one UserDefaults file in a temporary home, all reporting to one
 * RecordingLocationDelegate. A request puts an AlertController on the root screen only once
 * animations are drained; tapping a button reports the matching status to the delegate, removes
 * the alert, and stores the status where a new manager reads it back. With no screen to show it
 * on, the alert answers at once with no answer.
 */
#include "platform/ui/controllers/LocationAuthorizationAlert.h"

#include <gtest/gtest.h>

#include "fixtures/location/LocationTestDoubles.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/system/SystemLocationManager.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/views/Window.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin::ui {
namespace {

class LocationAuthorizationAlertTest : public testing::Test {
protected:
    ImmediateAnimations immediate;
    test::TemporaryHome home;
    Window window{nullptr};
    std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
    // One defaults file for every manager in a test, so a second manager sees what the first
    // stored.
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(home.path() + "/defaults.ini");
    std::shared_ptr<test::RecordingLocationDelegate> delegate =
        std::make_shared<test::RecordingLocationDelegate>();

    void SetUp() override {
        window.setRootViewController(root);
        window.makeKeyAndVisible();
    }
    // The alert finds the key window's top screen by itself, as in the application.
    std::shared_ptr<SystemLocationManager> makeManager() {
        auto manager = std::make_shared<SystemLocationManager>(
            defaults, std::make_shared<Bundle>(QVariantMap()), std::make_shared<LocationAuthorizationAlert>(),
            [](QObject*) { return nullptr; });
        manager->setDelegate(delegate);
        return manager;
    }
};

TEST_F(LocationAuthorizationAlertTest, ATapOnTheAlertAnswersAndTheAnswerIsKept) {
    struct Case {
        const char* button;
        LocationAuthorizationStatus status;
    };
    const Case cases[] = {
        {"Allow While Using App", LocationAuthorizationStatus::AuthorizedWhenInUse},
        {"Don't Allow", LocationAuthorizationStatus::Denied},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.button);
        // Clearing the stored status and the recorded statuses makes each case start unanswered.
        defaults->removeObjectForKey(SystemLocationManager::AuthorizationStatusDefaultsKey);
        *delegate = test::RecordingLocationDelegate();
        auto manager = makeManager();
        manager->requestWhenInUseAuthorization();
        // Put up on a turn of its own, as the system's, not within the asking screen's showing.
        EXPECT_EQ(root->presentedViewController(), nullptr);
        test::drainAnimations();
        auto alert = std::dynamic_pointer_cast<AlertController>(root->presentedViewController());
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(),
                  QStringLiteral("Allow “Tovrin” to access your location while you are using the app?"));
        if (testCase.status == LocationAuthorizationStatus::AuthorizedWhenInUse)
            test::saveScreenshot(&window, QStringLiteral("LocationAuthorizationAlert"));

        View* button = test::findView(&window, QString::fromUtf8(testCase.button));
        ASSERT_NE(button, nullptr);
        test::tap(button);
        test::drainAnimations();
        // The delegate may hear the answer on a later turn, so the test waits for it before
        // comparing.
        ASSERT_TRUE(test::runUntil([&] { return !delegate->statuses.empty(); }));
        EXPECT_EQ(delegate->statuses, std::vector<LocationAuthorizationStatus>{testCase.status});
        EXPECT_EQ(root->presentedViewController(), nullptr);
        // A fresh manager reads the status from the same defaults, showing the answer was kept.
        EXPECT_EQ(makeManager()->authorizationStatus(), testCase.status);
    }
}

TEST(LocationAuthorizationAlert, WithNoScreenToShowItOnTheQuestionIsNotPut) {
    LocationAuthorizationAlert alert([] { return std::shared_ptr<ViewController>(); });
    // The outer optional records whether the callback ran at all and the inner one what it
    // answered, so a null answer is told apart from true or false.
    std::optional<std::optional<bool>> answered;
    alert.askForWhenInUseAuthorization([&](std::optional<bool> answer) { answered = answer; });
    // The callback has already run by the time askForWhenInUseAuthorization returns.
    ASSERT_TRUE(answered.has_value());
    EXPECT_EQ(*answered, std::nullopt);
}

}  // namespace
}  // namespace tovrin::ui
