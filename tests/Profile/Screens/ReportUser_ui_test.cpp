/*
 * Drives the report-user sheet end to end in a window. ProfileHost lays a
 * ReportUserContainerViewController over itself and acts as its delegate, and the fixture pushes
 * that host on a navigation controller in a 375 by 667 window. Behind it is a signed-in
 * SessionTestWorld whose flag endpoint answers 200 with an empty object. Tests tap reason rows by
 * their text and type comments on the keyboard, then read the scripted server's requests, the
 * recorded status messages and analytics, the sheet's height, the keyboard and the status bar. The
 * step helpers all read the fixture's container, so open() must come before any of them.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "API/NearbyUser.h"
#include "Analytics/AnalyticsEvents.h"
#include "Authentication/AuthStorage.h"
#include "Authentication/SessionGeneration.h"
#include "Authentication/SessionTestWorld.h"
#include "Authentication/UserSession.h"
#include "Categories/UI/Color+Tovrin.h"
#include "Profile/Screens/LabelledTextViewWithCharacterLimit.h"
#include "Profile/Screens/ReportOffensiveTableViewController.h"
#include "Profile/Screens/ReportReasonsTableViewController.h"
#include "Profile/Screens/ReportUserContainerViewController.h"
#include "Profile/Screens/ReportUserTableViewController.h"
#include "Profile/Screens/ReportUserTextInputView.h"
#include "Profile/Screens/ReportUserTextInputViewController.h"
#include "StatusMessages/StatusMessageQueue.h"
#include "UserInterface/AdjustableHeightNavigationController.h"
#include "fixtures/navigation/NavigationTestDoubles.h"
#include "fixtures/status/RecordingStatusMessages.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Window.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin {
namespace {

using test::ScriptedResponse;
using test::SessionTestWorld;

// Used both to script the answer and to find the sent requests, so both name the same method and
// path; with the ID above it reads POST /v3/flags/42.
const QString ReportedID = QStringLiteral("42");
const QString ReportRequest = "POST /v3/flags/" + ReportedID;

// The profile screen's part: it lays a new report container over itself and takes it away again
// when told, counting how often it is told.
class ProfileHost : public ui::ViewController, public ReportUserContainerViewControllerDelegate {
public:
    // The injector is held by reference and belongs to the fixture's world, which must outlive the
    // host.
    explicit ProfileHost(Injector& injector) : injector_(injector) {}

    // Each call takes a new container from the injector and gives it the reported member 42, named
    // Ben. The child is added with the containment calls in order, add and then didMove, before
    // its view is sized to the host's bounds and inserted. The status bar is then asked to update
    // so the style override below takes effect, and the container is returned for the tests to
    // keep.
    std::shared_ptr<ReportUserContainerViewController> openReport() {
        auto container = injector_.get<ReportUserContainerViewController>();
        container->setDelegate(weakSelf<ProfileHost>());
        container->setNearbyUser(std::make_shared<NearbyUser>(ReportedID, "Ben", std::nullopt, std::nullopt,
                                                              std::nullopt, std::nullopt, false, true));
        addChildViewController(container);
        container->didMoveToParentViewController(this);
        container->view()->setFrame(view()->bounds());
        view()->addSubview(container->view());
        setNeedsStatusBarAppearanceUpdate();
        return container;
    }

    // Counts the call, then undoes openReport in reverse order: willMove with no parent comes
    // before the removal. The view is removed only if it was ever loaded, so closing never forces
    // a load. The last status bar update lets the style fall back to the host once no report child
    // is left, which the status bar test checks.
    void reportUserContainerViewControllerDidFinish(ReportUserContainerViewController& container) override {
        ++finished;
        container.willMoveToParentViewController(nullptr);
        container.removeFromParentViewController();
        if (container.viewIfLoaded()) container.viewIfLoaded()->removeFromSuperview();
        setNeedsStatusBarAppearanceUpdate();
    }

    // As over a profile, the sheet chooses the status bar while it shows.
    ui::ViewController* childViewControllerForStatusBarStyle() const override {
        // The first child that is a report container decides the style; with none, nullptr leaves
        // the choice to the host.
        for (const auto& child : childViewControllers())
            if (auto report = std::dynamic_pointer_cast<ReportUserContainerViewController>(child))
                return report.get();
        return nullptr;
    }

    // Tests note it before an action and expect exactly one more after it, which shows the
    // delegate heard once even when the dim was tapped twice.
    int finished = 0;

protected:
    // A plain opaque root whose bounds openReport gives to the container's view.
    void loadView() override {
        auto* root = new ui::View();
        root->setBackgroundColor(QColor(60, 60, 70));
        setView(root);
    }

private:
    Injector& injector_;
};

class ReportUserTest : public testing::Test {
protected:
    // The notification center and the status queue are bound into the injector before
    // launchSignedIn, so objects made from it during and after launch get these instances. Every
    // test starts with the flag request answered 200 with an empty object, and tests that need
    // another answer route it again. The bar is hidden and the host pushed without animation, and
    // settle lets the push finish before any test opens the sheet.
    ReportUserTest() {
        world.injector.bindInstance(world.notificationCenter);
        world.injector.bindInstance(queue);
        world.launchSignedIn("7");
        world.route(ReportRequest, ScriptedResponse::json(200, "{}"));
        host = std::make_shared<ProfileHost>(world.injector);
        navigation = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
        navigation->setNavigationBarHidden(true, false);
        window.resize(375, 667);
        window.setRootViewController(navigation);
        window.show();
        navigation->pushViewController(host, false);
        settle();
    }
    // Tests switch the global animation mode themselves; it is set back to non-immediate before
    // the world settles its remaining work.
    ~ReportUserTest() override {
        ui::ViewAnimation::setImmediate(false);
        world.settle();
    }

    // Work on the main queue may start animations and finished animations may queue more work,
    // hence the second drain. Layout runs last, so frames read after settle are current.
    void settle() {
        test::drainMainQueue();
        test::drainAnimations();
        test::drainMainQueue();
        window.layoutIfNeeded();
    }
    // Keeps the container in the fixture, since topStep, commentStep and sheetHeight read it from
    // there.
    std::shared_ptr<ReportUserContainerViewController> open() {
        container = host->openReport();
        settle();
        return container;
    }
    // The current step is the top of the container's own navigation stack, not of the fixture's
    // navigation controller.
    std::shared_ptr<ui::ViewController> topStep() const {
        return container->reportUserNavigationController()->topViewController();
    }
    // Null while the top step is a list, which tests use to assert that a row led on to the
    // comment step.
    std::shared_ptr<ReportUserTextInputViewController> commentStep() const {
        return std::dynamic_pointer_cast<ReportUserTextInputViewController>(topStep());
    }
    // The sheet is the inner navigation controller's view; its frame height is what tests compare
    // with ListSheetHeight or with the comment step's fitted size.
    double sheetHeight() const {
        return container->reportUserNavigationController()->view()->frame().height();
    }
    // Rows are found by their text in the current step only. A failed ASSERT in this void helper
    // returns from the helper alone, so the calling test goes on with its next line.
    void tapRow(const QString& reason) {
        ui::View* row = test::findView(topStep()->view(), reason);
        ASSERT_NE(row, nullptr) << reason.toStdString();
        test::tap(row);
        settle();
    }
    void tapIn(ui::Button* button) {
        ASSERT_NE(button, nullptr);
        test::tap(button);
        settle();
    }
    // Typed on the keyboard, Return for each line break.
    void type(const QString& text) {
        // A text of two lines types the first, presses Return and types the second; a trailing
        // line break ends with a Return followed by an empty line.
        const QStringList lines = text.split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) test::pressKey(Qt::Key_Return);
            test::typeText(lines[i]);
        }
    }
    // Only the last request to the flag path counts, so earlier cases in the same test don't
    // matter. With none sent an empty object is returned and the comparison fails.
    QJsonObject sentReport() const {
        const auto sent = world.requestsTo(ReportRequest);
        return sent.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(sent.last().body).object();
    }

    // Declared first, before the window and controllers are made, so their setup runs in immediate
    // animation mode.
    ui::ImmediateAnimations immediate;
    SessionTestWorld world;
    // Declared before queue, which is built from it and from the world's SessionGeneration, since
    // members are built in declaration order.
    std::shared_ptr<test::RecordingStatusMessages> messages =
        std::make_shared<test::RecordingStatusMessages>();
    // Session-aware, as the application's.
    std::shared_ptr<StatusMessageQueue> queue =
        std::make_shared<StatusMessageQueue>(messages, world.injector.get<SessionGeneration>());
    // Given the two attribute keys the tests read back from each recorded event.
    test::RecordingAnalytics analytics{{ATTRIBUTE_target_profile_id, ATTRIBUTE_report_reason}};
    // Made after world, whose application and notification center it takes.
    ui::Window window{world.application, world.notificationCenter};
    std::shared_ptr<ui::NavigationController> navigation;
    std::shared_ptr<ProfileHost> host;
    std::shared_ptr<ReportUserContainerViewController> container;
};

TEST_F(ReportUserTest, EachReasonSendsItsCodeWithItsCommentAndThanksOnceTheServiceConfirms) {
    // Rows are tapped in order, code is the reason number expected in the body and in analytics,
    // and comment is what gets typed.
    struct Case {
        QStringList rows;
        qint64 code;
        QString comment;  // empty: sent at once, without a comment step
    };
    // The offensive reasons pass through a second list: for example Offensive content, then
    // Abusive user, must send reason 4 with its comment.
    const Case cases[] = {
        {{"Spam"}, 5, ""},
        {{"Solicitation"}, 5, ""},
        {{"Impersonation"}, 10, "Uses my photos."},
        {{"Under age"}, 7, "Says he is sixteen."},
        {{"Offensive content", "Offensive profile image"}, 1, "Nudity in the photo."},
        {{"Offensive content", "Offensive profile text"}, 2, "Insults in the text."},
        {{"Offensive content", "Abusive user"}, 4, "Threatened me in a chat."},
    };
    // All cases share one fixture. The request count and the host's finished count are taken
    // before each case and the message and analytics records are cleared, so each case checks only
    // its own report. Each successful report closes the sheet, so open() starts a fresh one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows.join(" > ").toStdString());
        const qsizetype before = world.requestsTo(ReportRequest).size();
        messages->texts.clear();
        messages->styles.clear();
        analytics.names.clear();
        analytics.attributes.clear();
        const int finished = host->finished;
        open();
        // Every case opens at the list height, including after an earlier case closed the sheet
        // from the comment step.
        EXPECT_DOUBLE_EQ(sheetHeight(), ReportUserContainerViewController::ListSheetHeight);
        for (const QString& row : c.rows) tapRow(row);
        if (!c.comment.isEmpty()) {
            // The field must already have focus when the step appears; the comment is typed
            // without tapping it first.
            ASSERT_TRUE(commentStep());
            EXPECT_TRUE(commentStep()->inputTextView()->isFirstResponder());
            type(c.comment);
            tapIn(commentStep()->submitButton());
        }
        // First the request must arrive, then the thanks, which the test's name requires to come
        // only once the service has answered. Waiting on both before settle keeps the checks below
        // from running ahead of the answer.
        ASSERT_TRUE(test::runUntil([&] { return world.requestsTo(ReportRequest).size() == before + 1; }));
        ASSERT_TRUE(test::runUntil([&] { return !messages->texts.isEmpty(); }));
        settle();
        // The comment key is sent for reasons without a comment step too, holding an empty string.
        EXPECT_EQ(sentReport(), (QJsonObject{{"reason", c.code}, {"comment", c.comment}}));
        EXPECT_EQ(host->finished, finished + 1);
        // Success closes the sheet by itself: the delegate was called once and the container is no
        // longer the host's child.
        EXPECT_TRUE(host->childViewControllers().empty());
        EXPECT_EQ(messages->texts, QStringList{"Thank you for your report."});
        EXPECT_EQ(messages->styles, std::vector<qint64>{StatusMessageStyleInformation});
        ASSERT_EQ(analytics.names, QStringList{EVENT_profile_reported});
        EXPECT_EQ(analytics.attributes[0].value(ATTRIBUTE_target_profile_id), ReportedID);
        // The reason attribute carries the same numeric code as the request body.
        EXPECT_EQ(analytics.attributes[0].value(ATTRIBUTE_report_reason).toLongLong(), c.code);
    }
}

// Tab moves the keys on from the comment, so tabs come in only pasted, as spaces.
TEST_F(ReportUserTest, SubmitNeedsTenCharactersBetweenSpacesAndTabsAndSendsTheCommentAsTyped) {
    // When pasted is set, it goes through the clipboard and Ctrl+V, and comment is then the text
    // expected in the field rather than the text typed.
    struct Case {
        const char* name;
        QString comment;
        bool enabled;
        QString pasted;
    };
    // Ten characters are counted between leading and trailing spaces, so the nine-digit cases stay
    // disabled however many spaces surround them. Pasted tabs arrive as single spaces: two spaces,
    // nine digits, two tabs and a space show as two spaces, the digits and three spaces. A line
    // break counts: 12345, the break and 6789 make ten, enough to enable Submit.
    const Case cases[] = {
        {"nine characters", "123456789", false, {}},
        {"ten characters", "1234567890", true, {}},
        {"nine between spaces and pasted tabs", "  123456789   ", false, "  123456789\t\t "},
        {"ten between spaces and pasted tabs", "  1234567890  ", true, " \t1234567890  "},
        {"only spaces", "              ", false, {}},
        {"line breaks count", "12345\n6789", true, {}},
    };
    open();
    tapRow("Impersonation");
    auto step = commentStep();
    ASSERT_TRUE(step);
    // The limit is 250, and the count starts at zero on an empty field.
    EXPECT_EQ(step->characterLimitLabel()->text(), "0/250");
    // Named by its figures, as the editor's counters are, and described by what it counts.
    const auto heard = [&](QAccessible::Text part) {
        return QAccessible::queryAccessibleInterface(step->characterLimitLabel())->text(part);
    };
    EXPECT_EQ(heard(QAccessible::Name), "0/250");
    EXPECT_EQ(heard(QAccessible::Description), "Character Limit");
    EXPECT_FALSE(step->submitButton()->isEnabled());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same step is reused for every case, so the field is emptied first, and Submit must
        // follow the text in both directions.
        step->inputTextView()->setText(QString());
        if (c.pasted.isEmpty()) {
            type(c.comment);
        } else {
            QApplication::clipboard()->setText(c.pasted);
            test::pressKey(Qt::Key_V, Qt::ControlModifier);
        }
        EXPECT_EQ(step->inputTextView()->text(), c.comment);
        EXPECT_EQ(step->submitButton()->isEnabled(), c.enabled);
        EXPECT_EQ(step->submitButton()->titleColorForState(ui::Control::Normal),
                  c.enabled ? tovrinGoldenRodColor() : tovrinGray1Color());
        // The expected figure comes from countedLength itself, so this checks that the label uses
        // that count, not the count of each case.
        EXPECT_EQ(step->characterLimitLabel()->text(),
                  QStringLiteral("%1/250").arg(LabelledTextViewWithCharacterLimit::countedLength(c.comment)));
        // The accessible name follows the label after every change, not only when the step first
        // shows.
        EXPECT_EQ(heard(QAccessible::Name), step->characterLimitLabel()->text());
    }
    // The last one, with its surrounding spaces, goes as typed.
    step->inputTextView()->setText(QString());
    type(QStringLiteral("  Uses my photos  "));
    tapIn(step->submitButton());
    ASSERT_TRUE(test::runUntil([&] { return !world.requestsTo(ReportRequest).isEmpty(); }));
    EXPECT_EQ(sentReport(), (QJsonObject{{"reason", 10}, {"comment", "  Uses my photos  "}}));
}

TEST_F(ReportUserTest, TheCommentStepFollowsTheKeyboardAndBackReturnsTheListHeight) {
    open();
    tapRow("Offensive content");
    // The second list keeps the first list's height; only the comment step is sized to its
    // content.
    EXPECT_DOUBLE_EQ(sheetHeight(), ReportUserContainerViewController::ListSheetHeight);
    tapRow("Offensive profile text");
    auto step = commentStep();
    ASSERT_TRUE(step);
    const QRectF keyboard = window.keyboard().frame();
    ASSERT_TRUE(window.keyboard().isVisible());
    // Exactly the step's content and the part of it the keyboard covers.
    const double covered = step->bottomPaddingHeightConstraint()->constant();
    EXPECT_DOUBLE_EQ(covered, keyboard.height());
    EXPECT_DOUBLE_EQ(sheetHeight(), step->contentView()->sizeThatFits(QSizeF(375, 0)).height());
    // A null view converts to window coordinates, the same space as the keyboard's frame, so the
    // field and Submit can be compared with the keyboard's top.
    const QRectF field = step->inputTextView()->convertRect(step->inputTextView()->bounds(), nullptr);
    EXPECT_LE(field.bottom(), keyboard.top());
    const QRectF submit = step->submitButton()->convertRect(step->submitButton()->bounds(), nullptr);
    EXPECT_LE(submit.bottom(), keyboard.top());

    // A longer comment grows the field, and the sheet with it.
    const double before = sheetHeight();
    type(QStringLiteral("one\ntwo\nthree\nfour\nfive"));
    EXPECT_GT(step->contentView()->sizeThatFits(QSizeF(375, 0)).height(), before);
    // With the keyboard gone the padding drops to zero and the sheet fits the taller content
    // alone. Focus is then given back, so Back must also dismiss the keyboard.
    step->inputTextView()->resignFirstResponder();
    settle();
    EXPECT_DOUBLE_EQ(step->bottomPaddingHeightConstraint()->constant(), 0);
    EXPECT_DOUBLE_EQ(sheetHeight(), step->contentView()->sizeThatFits(QSizeF(375, 0)).height());
    step->inputTextView()->becomeFirstResponder();
    settle();

    // Back from the comment step hides the keyboard and restores the list height. A second Back on
    // the offensive list reaches the first list, still at that height, and nothing was sent.
    tapIn(step->backButton());
    EXPECT_FALSE(window.keyboard().isVisible());
    EXPECT_DOUBLE_EQ(sheetHeight(), ReportUserContainerViewController::ListSheetHeight);
    EXPECT_TRUE(std::dynamic_pointer_cast<ReportOffensiveTableViewController>(topStep()));
    tapIn(std::static_pointer_cast<ReportOffensiveTableViewController>(topStep())->backButton());
    EXPECT_TRUE(std::dynamic_pointer_cast<ReportUserTableViewController>(topStep()));
    EXPECT_DOUBLE_EQ(sheetHeight(), ReportUserContainerViewController::ListSheetHeight);
    EXPECT_TRUE(world.requestsTo(ReportRequest).isEmpty());
}

TEST_F(ReportUserTest, TheSheetMovesByTheBarsDurationAndTheKeyboardResizeEasesInAndOut) {
    // Real animations here, so the options of running animations can be read before they finish.
    ui::ViewAnimation::setImmediate(false);
    container = host->openReport();
    window.layoutIfNeeded();
    // The dim fades in as the bar would slide.
    auto running = ui::ViewAnimation::runningOptions();
    ASSERT_FALSE(running.empty());
    EXPECT_DOUBLE_EQ(running.front().duration, ui::NavigationController::HideShowBarDuration);
    EXPECT_EQ(running.front().curve, ui::AnimationCurve::EaseOut);
    // The sheet's height is animated too. Waiting until it is above zero and then draining leaves
    // the first list laid out to tap.
    ASSERT_TRUE(
        test::runUntil([&] { return container->reportUserNavigationController()->tvr_height() > 0; }));
    test::drainAnimations();
    // Tapped without settle, so the keyboard's animation is still running when the loop below
    // looks for it.
    test::tap(test::findView(topStep()->view(), "Under age"));
    ASSERT_TRUE(test::runUntil([&] { return commentStep() && window.keyboard().isVisible(); }));
    // Any running animation may match; one of them must use the keyboard's duration with
    // ease-in-out, whatever else runs alongside.
    ASSERT_TRUE(test::runUntil([&] {
        for (const auto& options : ui::ViewAnimation::runningOptions()) {
            if (options.duration == ui::Keyboard::AnimationDuration &&
                options.curve == ui::AnimationCurve::EaseInOut)
                return true;
        }
        return false;
    }));
    // Finished here so nothing is left running when the fixture tears down.
    test::drainAnimations();
}

TEST_F(ReportUserTest, ATapOnTheDimCancelsFromAnyStepAndTheProfileHearsOnceAfterTheSlide) {
    // Each path ends on a different step: the first list, the offensive list, the comment step
    // with the keyboard up, and the comment step reached through the second list.
    const QStringList paths[] = {
        {}, {"Offensive content"}, {"Impersonation"}, {"Offensive content", "Abusive user"}};
    for (const QStringList& path : paths) {
        SCOPED_TRACE(path.join(" > ").toStdString());
        const int finished = host->finished;
        open();
        for (const QString& row : path) tapRow(row);
        // Switched to real animations only after the path is walked, so the dismissal can be
        // caught while it is still running.
        ui::ViewAnimation::setImmediate(false);
        // Above the sheet, twice.
        test::tap(container->dimmingView(), QPointF(100, 40));
        test::tap(container->dimmingView(), QPointF(100, 40));
        EXPECT_EQ(host->finished, finished);  // still sliding down
        // After the slide the host must have heard exactly once, despite the two taps.
        test::drainAnimations();
        // Back to immediate mode for settle and for the next path's open.
        ui::ViewAnimation::setImmediate(true);
        settle();
        EXPECT_EQ(host->finished, finished + 1);
        EXPECT_TRUE(host->childViewControllers().empty());
        // The keyboard shown on the comment steps goes away with the sheet.
        EXPECT_FALSE(window.keyboard().isVisible());
    }
    // The close button cancels too.
    open();
    // The close button sits on the first list; cancelling this way sends, shows and records
    // nothing.
    tapIn(std::static_pointer_cast<ReportUserTableViewController>(topStep())->closeButton());
    EXPECT_TRUE(host->childViewControllers().empty());
    EXPECT_TRUE(world.requestsTo(ReportRequest).isEmpty());
    EXPECT_TRUE(messages->texts.isEmpty());
    EXPECT_TRUE(analytics.names.isEmpty());
}

// Escape goes back one step where the step has its own Back (typing in the comment too), the row
// chosen there no longer highlighted, and from the first step closes the sheet; the profile beneath
// never hears it.
TEST_F(ReportUserTest, EscapeGoesBackOneStepWhereTheStepHasABackAndClosesTheSheetFromTheFirst) {
    // Escape goes to the focused widget, or to the window when nothing has focus, as on the first
    // list.
    const auto escape = [&] {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : static_cast<QWidget*>(&window), Qt::Key_Escape);
        settle();
    };
    const QStringList paths[] = {
        {}, {"Offensive content"}, {"Impersonation"}, {"Offensive content", "Abusive user"}};
    for (const QStringList& path : paths) {
        SCOPED_TRACE(path.join(" > ").toStdString());
        const int finished = host->finished;
        open();
        for (const QString& row : path) tapRow(row);
        // One Escape for each step beyond the first. For Offensive content then Abusive user the
        // stack goes from three to two, then to one, and after each Escape the list on top has no
        // selected row.
        for (qsizetype back = path.size(); back > 0; --back) {
            escape();
            // ASSERT ends the test if any Escape short of the first list closed the sheet.
            ASSERT_EQ(host->finished, finished);
            EXPECT_EQ(container->reportUserNavigationController()->viewControllers().size(), size_t(back));
            // Back on a list, the row that led on is no longer chosen.
            const auto list = std::dynamic_pointer_cast<ReportReasonsTableViewController>(topStep());
            ASSERT_TRUE(list);
            EXPECT_TRUE(list->tableView()->indexPathsForSelectedRows().empty());
        }
        EXPECT_TRUE(std::dynamic_pointer_cast<ReportUserTableViewController>(topStep()));
        // From the first list Escape closes the sheet, and the outer navigation controller keeps
        // the host on top, so the profile was not popped.
        escape();
        EXPECT_EQ(host->finished, finished + 1);
        EXPECT_TRUE(host->childViewControllers().empty());
        EXPECT_EQ(navigation->topViewController(), host);
    }
    EXPECT_TRUE(world.requestsTo(ReportRequest).isEmpty());
}

TEST_F(ReportUserTest, AFailureSaysSoAndTheThanksComeAlsoAfterTheProfileWasPopped) {
    struct Case {
        const char* name;
        ScriptedResponse response;
        bool offline;
        QString message;
    };
    // An error answer shows Unable to report, and a dropped connection while reachability says not
    // reachable shows the no-connection message. Both use the error style and record no analytics.
    const Case cases[] = {
        {"server error", SessionTestWorld::errorResponse(500, 0), false, "Unable to report"},
        {"no connection", ScriptedResponse::drop(), true, "No internet connection — unable to report"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages->texts.clear();
        messages->styles.clear();
        // Each case replaces the flag route. The offline case marks the network unreachable, and
        // it is set back to WiFi at the end of the case so the next one starts online.
        world.route(ReportRequest, c.response);
        if (c.offline) world.reachability->setStatus(net::NetworkStatus::NotReachable);
        open();
        // Spam sends straight from the row tap, with no comment step.
        tapRow("Spam");
        ASSERT_TRUE(test::runUntil([&] { return !messages->texts.isEmpty(); }));
        EXPECT_EQ(messages->texts, QStringList{c.message});
        EXPECT_EQ(messages->styles, std::vector<qint64>{StatusMessageStyleError});
        EXPECT_TRUE(analytics.names.isEmpty());
        world.reachability->setStatus(net::NetworkStatus::ReachableViaWiFi);
    }

    // Held until the profile has gone from the stack: the container lives on for the answer.
    messages->texts.clear();
    // The scripted server holds the answer until released, so the profile can be taken away while
    // the request is pending.
    world.route(ReportRequest, ScriptedResponse::held(ScriptedResponse::json(200, "{}")));
    open();
    tapRow("Impersonation");
    type(QStringLiteral("Uses my photos."));
    tapIn(commentStep()->submitButton());
    ASSERT_TRUE(test::runUntil([&] { return world.server.heldResponseCount() == 1; }));
    // Only a weak reference is kept. The fixture's strong one is dropped and the host popped and
    // released, so nothing the test holds keeps the container alive.
    std::weak_ptr<ReportUserContainerViewController> weakContainer = container;
    container.reset();
    navigation->popViewControllerAnimated(false);
    host.reset();
    settle();
    // Still alive while the request is pending, and freed once the answer has been handled and
    // settled.
    EXPECT_FALSE(weakContainer.expired());
    world.server.releaseHeldResponses();
    // The thanks and the analytics still come with the host gone.
    ASSERT_TRUE(test::runUntil([&] { return !messages->texts.isEmpty(); }));
    EXPECT_EQ(messages->texts, QStringList{"Thank you for your report."});
    ASSERT_EQ(analytics.names, QStringList{EVENT_profile_reported});
    EXPECT_EQ(analytics.attributes[0].value(ATTRIBUTE_target_profile_id), ReportedID);
    settle();
    EXPECT_TRUE(weakContainer.expired());
}

// The answer is the reporting member's: come after that member signed out and another signed in, it
// neither thanks nor fails to the other, and the report is not counted as theirs.
TEST_F(ReportUserTest, AnAnswerAfterTheReporterSignedOutShowsAndCountsNothing) {
    // A success and a failure are each held, then released only after another member signed in;
    // neither may show a message or record an event.
    for (const auto& [name, answer] : {std::pair{"thanks", ScriptedResponse::json(200, "{}")},
                                       std::pair{"failure", SessionTestWorld::errorResponse(500, 0)}}) {
        SCOPED_TRACE(name);
        world.route(ReportRequest, ScriptedResponse::held(answer));
        open();
        tapRow("Spam");
        ASSERT_TRUE(test::runUntil([&] { return world.server.heldResponseCount() == 1; }));
        // The switch happens while the response is held, so the answer arrives under the new
        // member's session.
        world.signInAnotherMember();
        world.server.releaseHeldResponses();
        // Both the world's pending work and the window's are run before checking, so a late
        // message would already have been recorded.
        world.settleAll();
        settle();
        EXPECT_TRUE(messages->texts.isEmpty()) << messages->texts.join(", ").toStdString();
        EXPECT_TRUE(analytics.names.isEmpty()) << analytics.names.join(", ").toStdString();
    }
}

// The dim darkens the status bar too: the clock is drawn light over it, and once the sheet has
// gone the profile below chooses again.
TEST_F(ReportUserTest, TheClockIsDrawnLightOverTheDimUntilTheSheetHasGone) {
    // Returns the brightest gray level, from 0 to 255, among the pixels of the status bar strip at
    // the window's top. Above 200 means something light is drawn there over the dim.
    const auto brightestOfTheStatusBar = [&] {
        const QImage bar =
            window.grab(QRect(0, 0, window.width(), int(ui::Window::StatusBarHeight))).toImage();
        int brightest = 0;
        for (int y = 0; y < bar.height(); ++y)
            for (int x = 0; x < bar.width(); ++x) brightest = std::max(brightest, qGray(bar.pixel(x, y)));
        return brightest;
    };
    // Before the sheet the host has no report child, so the style is the default.
    EXPECT_EQ(window.statusBarStyle(), ui::StatusBarStyle::Default);
    open();
    EXPECT_EQ(window.statusBarStyle(), ui::StatusBarStyle::LightContent);
    EXPECT_GT(brightestOfTheStatusBar(), 200);
    test::saveScreenshot(&window, "report-status-bar-over-dim");
    // Tapping the dim closes the sheet. With the report child gone, the host's override returns
    // nullptr and the default style comes back.
    test::tap(container->dimmingView(), QPointF(100, 60));
    settle();
    EXPECT_EQ(host->finished, 1);
    EXPECT_EQ(window.statusBarStyle(), ui::StatusBarStyle::Default);
}

TEST_F(ReportUserTest, EachStepLooksRightAtTheNarrowestWidth) {
    test::NarrowestPhone narrowest;
    ui::Window narrow{world.application, world.notificationCenter};
    // A second host in its own window, set as root without a navigation controller. Its container
    // goes into the fixture's container field so tapRow and commentStep work on it.
    auto phoneHost = std::make_shared<ProfileHost>(world.injector);
    narrow.setRootViewController(phoneHost);
    narrow.show();
    settle();
    container = phoneHost->openReport();
    settle();
    test::saveScreenshot(&narrow, "report-1-reasons-320");
    tapRow("Offensive content");
    test::saveScreenshot(&narrow, "report-2-offensive-320");
    tapRow("Offensive profile image");
    type(QStringLiteral("Shows a stranger's photo\nand asks for money."));
    settle();
    test::saveScreenshot(&narrow, "report-3-comment-keyboard-320");
    // The typed comment is well over ten counted characters, so Submit is enabled.
    EXPECT_TRUE(commentStep()->submitButton()->isEnabled());
}

}  // namespace
}  // namespace tovrin
