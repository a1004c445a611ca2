/*
 * Drives the alert builder for broadcast messages and checks both the alert it builds and what its
 * delegate is told when a button is tapped. The builder is used in the order setMessage, primary
 * action, dismiss action, then build. RecordingOwner implements the delegate and logs each
 * callback as one line, so a single list comparison checks both the calls and their order. The
 * parameterized cases cover each mix of button titles; the tap tests present the alert on a root
 * controller in a shown window, tap a button found by its title, and drain animations and the main
 * queue before reading the log.
 */
#include "BroadcastMessages/Screens/BroadcastMessageAlertControllerBuilder.h"

#include <gtest/gtest.h>

#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/views/Window.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin {
namespace {

// What the owner was told, in order: "event more 42.5", "url …", "next".
class RecordingOwner : public BroadcastMessageAlertControllerBuilderDelegate {
public:
    void emitBroadCastMessageEvent(const BroadcastMessage& message, const QString& actionTaken,
                                   Date presentedAt) override {
        // Logs the ID, the action name and the presentation time in seconds to one decimal, e.g.
        // "event b-1 more 1700000042.5".
        log << QStringLiteral("event %1 %2 %3")
                   .arg(message.messageID().value_or(QString()), actionTaken)
                   .arg(presentedAt.timeIntervalSince1970(), 0, 'f', 1);
    }
    void displayURL(const QUrl& url) override { log << "url " + url.toString(); }
    void presentNextBroadcastMessage() override { log << QStringLiteral("next"); }
    QStringList log;
};

// ID, title, body and expiry are fixed; only the button titles and the link vary between cases.
BroadcastMessage broadcast(std::optional<QString> actionTitle, std::optional<QString> dismissTitle,
                           std::optional<QUrl> url = std::nullopt) {
    return BroadcastMessage(QStringLiteral("b-1"), QStringLiteral("Maintenance"),
                            QStringLiteral("Tonight at ten."), std::move(actionTitle),
                            std::move(dismissTitle), Date(1'800'000'000), std::move(url));
}

// Passed to both actions; the delegate gets it back with each event.
const Date shownAt(1'700'000'042.5);

// setMessage starts a fresh alert, so the actions must be added after it.
std::shared_ptr<ui::AlertController> built(BroadcastMessageAlertControllerBuilder& builder,
                                           const BroadcastMessage& message) {
    builder.setMessage(message);
    builder.addPrimaryActionPresentedAt(shownAt);
    builder.addDismissActionPresentedAt(shownAt);
    return builder.build();
}

struct ButtonsCase {
    const char* name;
    std::optional<QString> actionTitle;
    std::optional<QString> dismissTitle;
    QStringList titles;
};

class BroadcastAlertButtonsTest : public testing::TestWithParam<ButtonsCase> {};

TEST_P(BroadcastAlertButtonsTest, TheLinkComesFirstAndTheDismissButtonAlwaysLast) {
    const ButtonsCase& c = GetParam();
    auto owner = std::make_shared<RecordingOwner>();
    BroadcastMessageAlertControllerBuilder builder(owner);
    const auto alert = built(builder, broadcast(c.actionTitle, c.dismissTitle));
    EXPECT_EQ(alert->preferredStyle(), ui::AlertController::Style::Alert);
    EXPECT_EQ(alert->title(), "Maintenance");
    EXPECT_EQ(alert->message(), "Tonight at ten.");
    QStringList titles;
    for (const auto& action : alert->actions()) titles << action->title();
    EXPECT_EQ(titles, c.titles);
    // The dismiss button is always last with Cancel style; when there are two, the link comes
    // first with Default style.
    EXPECT_EQ(alert->actions().back()->style(), ui::AlertAction::Style::Cancel);
    if (alert->actions().size() == 2) {
        EXPECT_EQ(alert->actions().front()->style(), ui::AlertAction::Style::Default);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Titles, BroadcastAlertButtonsTest,
    testing::Values(ButtonsCase{"NeitherTitle", std::nullopt, std::nullopt, {"OK"}},
                    ButtonsCase{"EmptyTitles", QString(""), QString(""), {"OK"}},
                    ButtonsCase{
                        "LinkAndDefaultDismiss", QString("Read more"), std::nullopt, {"Read more", "OK"}},
                    ButtonsCase{"OwnDismissOnly", std::nullopt, QString("Got it"), {"Got it"}},
                    ButtonsCase{"Both", QString("Read more"), QString("Later"), {"Read more", "Later"}}),
    [](const testing::TestParamInfo<ButtonsCase>& info) { return std::string(info.param.name); });

// Taps through a window, as a member answers the alert.
class BroadcastAlertTapsTest : public testing::Test {
protected:
    // The root controller sits in a shown window so findView can reach the alert's buttons.
    BroadcastAlertTapsTest() {
        window.setRootViewController(root);
        window.show();
    }
    void tapButton(const BroadcastMessage& message, const QString& title) {
        BroadcastMessageAlertControllerBuilder builder(owner);
        root->presentViewController(built(builder, message), false);
        // Animations are drained after presenting and after the tap so the alert is fully shown,
        // then fully gone; the main queue drain runs callbacks queued after the dismissal.
        test::drainAnimations();
        test::tap(test::findView(&window, title));
        test::drainAnimations();
        test::drainMainQueue();
    }

    // Declared first, so it is constructed before the window and controllers.
    ui::ImmediateAnimations immediate;
    ui::Window window;
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    std::shared_ptr<RecordingOwner> owner = std::make_shared<RecordingOwner>();
};

TEST_F(BroadcastAlertTapsTest, EachButtonTellsTheOwnerItsStepsInOrder) {
    const QUrl link("https://example.org/news");
    // %1 is filled with the action name of each case.
    const QString event = QStringLiteral("event b-1 %1 1700000042.5");
    struct Case {
        const char* name;
        BroadcastMessage message;
        QString button;
        QStringList told;
    };
    const std::vector<Case> cases{
        {"dismiss", broadcast(QString("Read more"), std::nullopt, link), "OK", {"next", event.arg("cancel")}},
        {"link",
         broadcast(QString("Read more"), std::nullopt, link),
         "Read more",
         {event.arg("more"), "url https://example.org/news"}},
        {"link without an address",
         broadcast(QString("Read more"), std::nullopt),
         "Read more",
         {event.arg("more")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owner->log.clear();
        tapButton(c.message, c.button);
        EXPECT_EQ(owner->log, c.told);
        // Every tap leaves nothing presented on the root.
        EXPECT_FALSE(root->presentedViewController());
    }
}

// The alert keeps no strong reference to its delegate: once the test lets the owner go, it is
// destroyed, and the tap still dismisses the alert without calling anyone.
TEST_F(BroadcastAlertTapsTest, AnOwnerThatIsGoneIsToldNothing) {
    BroadcastMessageAlertControllerBuilder builder(owner);
    const auto alert =
        built(builder, broadcast(QString("Read more"), std::nullopt, QUrl("https://example.org/")));
    const std::weak_ptr<RecordingOwner> watched = owner;
    owner.reset();
    root->presentViewController(alert, false);
    test::drainAnimations();
    test::tap(test::findView(&window, "Read more"));
    test::drainAnimations();
    test::drainMainQueue();
    EXPECT_TRUE(watched.expired());
    EXPECT_FALSE(root->presentedViewController());
}

TEST(BroadcastAlertBuilderTest, ANewMessageStartsAFreshAlertWithoutButtons) {
    auto owner = std::make_shared<RecordingOwner>();
    BroadcastMessageAlertControllerBuilder builder(owner);
    const auto first = built(builder, broadcast(QString("Read more"), std::nullopt));
    builder.setMessage(broadcast(std::nullopt, std::nullopt));
    EXPECT_NE(builder.build(), first);
    // After a new setMessage the alert has no buttons until actions are added again, while the
    // first alert keeps its two.
    EXPECT_TRUE(builder.build()->actions().empty());
    EXPECT_EQ(first->actions().size(), 2u);
}

}  // namespace
}  // namespace tovrin
