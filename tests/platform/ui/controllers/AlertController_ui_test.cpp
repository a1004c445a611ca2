/*
 * Drives AlertController through a real Window whose root screen presents each alert, then checks
 * the result by finding buttons by title, tapping them and reading frames, colours and the
 * accessibility tree. The fixture shows the window with a plain root controller in SetUp, so every
 * test presents on root unless it installs its own screen first. After each present, tap or
 * dismiss, the tests call test::drainAnimations before checking, so the checks see the settled
 * state. The tests cover status bar ownership, handler order, tint, sheet layout, text fields,
 * button arrangement by title width, scrolling of long messages and paging of very long ones.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <functional>

#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/scrolling/ScrollView.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/views/Window.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin::ui {
namespace {

class AlertControllerTest : public testing::Test {
protected:
    ImmediateAnimations immediate;
    Window window{nullptr};
    // Shared so tests can present on it and query what it presents; SetUp installs it as the
    // window's root, and the first test replaces it.
    std::shared_ptr<ViewController> root = std::make_shared<ViewController>();

    void SetUp() override {
        window.setRootViewController(root);
        window.show();
    }
};

// A screen asking for light status bar content, so a test can tell whether a sheet presented over
// it changes the window's style.
class LightScreen : public ViewController {
public:
    StatusBarStyle preferredStatusBarStyle() const override { return StatusBarStyle::LightContent; }
};

TEST_F(AlertControllerTest, ASheetLeavesTheStatusBarToTheScreenItCovers) {
    auto dark = std::make_shared<LightScreen>();
    window.setRootViewController(dark);
    // Empty title and message, and Cancel as the only action, so the sheet holds nothing but that
    // button.
    auto sheet = std::make_shared<AlertController>(QString(), QString(), AlertController::Style::ActionSheet);
    sheet->addAction(std::make_shared<AlertAction>(QStringLiteral("Cancel"), AlertAction::Style::Cancel));
    dark->presentViewController(sheet, true);
    test::drainAnimations();
    ASSERT_EQ(dark->presentedViewController(), sheet);
    // The window still reports the covered screen's LightContent, so presenting the sheet leaves
    // the status bar style to the screen underneath.
    EXPECT_EQ(window.statusBarStyle(), StatusBarStyle::LightContent);
}

TEST_F(AlertControllerTest, AnActionDismissesTheAlertAndThenRunsItsHandler) {
    auto alert = std::make_shared<AlertController>(QStringLiteral("Please Update"), QStringLiteral("Now."),
                                                   AlertController::Style::Alert);
    QStringList ran;
    // Records its own title if it ever runs; the expected list holds no "Later", so tapping Update
    // Now runs only that action's handler.
    alert->addAction(std::make_shared<AlertAction>(QStringLiteral("Later"), AlertAction::Style::Cancel,
                                                   [&](AlertAction& action) { ran << action.title(); }));
    alert->addAction(std::make_shared<AlertAction>(
        QStringLiteral("Update Now"), AlertAction::Style::Default, [&](AlertAction&) {
            ran << QStringLiteral("handler");
            // Notes whether root still presents anything when the handler runs; "gone" in the
            // result shows the handler runs after the dismissal has finished.
            ran << (root->presentedViewController() ? "shown" : "gone");
        }));
    root->presentViewController(alert, true);
    test::drainAnimations();
    EXPECT_EQ(root->presentedViewController(), alert);
    EXPECT_EQ(root->appearance(), ViewController::Appearance::Appeared);  // the screen stays on screen

    // Finds the button by its title among the window's views; the assertion stops the test before
    // a null pointer is tapped.
    auto* button = test::find<Button>(&window, QStringLiteral("Update Now"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->titleLabel()->text(), QStringLiteral("Update Now"));
    test::tap(button);
    test::drainAnimations();
    EXPECT_EQ(ran, (QStringList{QStringLiteral("handler"), QStringLiteral("gone")}));
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(AlertControllerTest, ButtonsTakeTheAlertsTintAndAHandlerMayPresentTheAlertAgain) {
    auto alert =
        std::make_shared<AlertController>(QStringLiteral("Title"), QString(), AlertController::Style::Alert);
    int shown = 0;
    // The handler captures only a weak reference, and presents again only while the alert still
    // exists, so it does not keep the alert alive by itself.
    std::weak_ptr<AlertController> weak = alert;
    alert->addAction(std::make_shared<AlertAction>(QStringLiteral("Again"), AlertAction::Style::Default,
                                                   [&, weak](AlertAction&) {
                                                       if (auto again = weak.lock()) {
                                                           root->presentViewController(again, false);
                                                       }
                                                   }));
    // Tint set on the alert's view before presenting; the button's title colour below must match
    // it exactly.
    alert->view()->setTintColor(QColor::fromRgbF(0, 0.46f, 1));
    root->presentViewController(alert, false, [&] { ++shown; });
    test::drainAnimations();
    auto* button = test::find<Button>(&window, QStringLiteral("Again"));
    EXPECT_EQ(button->titleLabel()->textColor(), QColor::fromRgbF(0, 0.46f, 1));
    test::tap(button);
    test::drainAnimations();
    // The handler presented the same alert again after the tap dismissed it, so root presents it
    // rather than nothing.
    EXPECT_EQ(root->presentedViewController(), alert);
}

TEST_F(AlertControllerTest, AnActionSheetSitsAtTheBottomWithTheCancelActionApart) {
    auto sheet = std::make_shared<AlertController>(QString(), QString(), AlertController::Style::ActionSheet);
    sheet->addAction(
        std::make_shared<AlertAction>(QStringLiteral("Photo Library"), AlertAction::Style::Default));
    sheet->addAction(std::make_shared<AlertAction>(QStringLiteral("Cancel"), AlertAction::Style::Cancel));
    root->presentViewController(sheet, false);
    test::drainAnimations();
    auto* library = test::find<Button>(&window, QStringLiteral("Photo Library"));
    auto* cancel = test::find<Button>(&window, QStringLiteral("Cancel"));
    const double libraryTop = library->convertPoint(QPointF(0, 0), nullptr).y();
    const double cancelTop = cancel->convertPoint(QPointF(0, 0), nullptr).y();
    // Cancel's top lies more than 44 below Photo Library's top, so the cancel button stands apart
    // below the other action.
    EXPECT_GT(cancelTop, libraryTop + 44);
    EXPECT_NEAR(cancelTop + 44, 667 - 8, 1);
    // Both are heard inside the sheet's dialog, the cancel one last.
    QAccessibleInterface* dialog = nullptr;
    // Walks up from the cancel button's accessible parent, stopping at the first ancestor whose
    // role is Dialog or when the parent chain runs out.
    for (QAccessibleInterface* up = QAccessible::queryAccessibleInterface(cancel)->parent(); up && !dialog;
         up = up->parent())
        if (up->role() == QAccessible::Dialog) dialog = up;
    ASSERT_TRUE(dialog) << "the cancel button stands outside the dialog";
    QStringList heard;
    // Held in a std::function so the lambda can call itself through the captured reference; it
    // gathers push button names depth first in child order.
    const std::function<void(QAccessibleInterface*)> collect = [&](QAccessibleInterface* face) {
        if (face->role() == QAccessible::PushButton) heard << face->text(QAccessible::Name);
        for (int index = 0; index < face->childCount(); ++index) collect(face->child(index));
    };
    collect(dialog);
    EXPECT_EQ(heard, (QStringList{"Photo Library", "Cancel"}));
}

TEST_F(AlertControllerTest, AnAlertMayAskForText) {
    auto alert =
        std::make_shared<AlertController>(QStringLiteral("Name"), QString(), AlertController::Style::Alert);
    // The configuration callback receives the new field; the checks below read its placeholder
    // back through textFields().
    alert->addTextField([](TextField& field) { field.setPlaceholder(QStringLiteral("Phrase")); });
    alert->addAction(std::make_shared<AlertAction>(QStringLiteral("OK"), AlertAction::Style::Default));
    root->presentViewController(alert, false);
    test::drainAnimations();
    ASSERT_EQ(alert->textFields().size(), 1u);
    EXPECT_EQ(alert->textFields().front()->placeholder(), QStringLiteral("Phrase"));
}

}  // namespace
}  // namespace tovrin::ui

namespace tovrin::ui {
namespace {

TEST_F(AlertControllerTest, TwoButtonsStandSideBySideOnlyWhileTheirTitlesFitElseTheCancelOneGoesLast) {
    struct Case {
        const char* name;
        const char* cancel;
        const char* other;
        bool sideBySide;
    };
    // "Later" and "Update Now" fit side by side; "Allow While Using App" is long enough that the
    // two buttons stack.
    const Case cases[] = {
        {"short titles", "Later", "Update Now", true},
        {"a long title", "Don't Allow", "Allow While Using App", false},
    };
    for (const Case& testCase : cases) {
        // Labels any failure with the case name, since both cases run in one test.
        SCOPED_TRACE(testCase.name);
        auto alert = std::make_shared<AlertController>(QStringLiteral("Title"), QString(),
                                                       AlertController::Style::Alert);
        alert->addAction(std::make_shared<AlertAction>(testCase.cancel, AlertAction::Style::Cancel));
        alert->addAction(std::make_shared<AlertAction>(testCase.other, AlertAction::Style::Default));
        root->presentViewController(alert, false);
        test::drainAnimations();
        auto* cancel = test::find<Button>(&window, QString::fromUtf8(testCase.cancel));
        auto* other = test::find<Button>(&window, QString::fromUtf8(testCase.other));
        ASSERT_TRUE(cancel && other);
        // A screen reader reads them as they stand: left to right, or top to bottom.
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(cancel)->parent();
        const int cancelIndex = box->indexOfChild(QAccessible::queryAccessibleInterface(cancel));
        const int otherIndex = box->indexOfChild(QAccessible::queryAccessibleInterface(other));
        // Side by side, cancel comes first among the container's children; stacked, it comes after
        // the other button.
        EXPECT_EQ(cancelIndex < otherIndex, testCase.sideBySide);
        if (testCase.sideBySide) {
            EXPECT_EQ(cancel->frame().y(), other->frame().y());
            EXPECT_LT(cancel->frame().x(), other->frame().x());
        } else {
            // Stacked buttons share their left edge, cancel lies below, and both take the same
            // width of more than 200.
            EXPECT_EQ(cancel->frame().x(), other->frame().x());
            EXPECT_GT(cancel->frame().y(), other->frame().y());
            EXPECT_EQ(other->frame().width(), cancel->frame().width());
            EXPECT_GT(other->frame().width(), 200);
        }
        // Dismissed at the end of each case so the next case presents on a root that shows
        // nothing.
        root->dismissViewController(false);
        test::drainAnimations();
    }
}

}  // namespace
}  // namespace tovrin::ui

namespace tovrin::ui {
namespace {

// A message of any length keeps the box on the screen and its buttons in reach: the texts scroll.
TEST_F(AlertControllerTest, ALongMessageScrollsAndTheButtonsStayOnTheScreen) {
    // 47 characters repeated 300 times gives 14,100 characters, far more than fits in the box.
    const QString longMessage =
        QStringLiteral("A notice from the service that goes on and on. ").repeated(300);
    // Both styles must keep their buttons on screen; SCOPED_TRACE names the style in any failure.
    for (const auto style : {AlertController::Style::Alert, AlertController::Style::ActionSheet}) {
        SCOPED_TRACE(style == AlertController::Style::Alert ? "an alert" : "a sheet");
        auto alert = std::make_shared<AlertController>(QStringLiteral("News"), longMessage, style);
        bool chosen = false;
        alert->addAction(
            std::make_shared<AlertAction>(QStringLiteral("Read More"), AlertAction::Style::Default));
        alert->addAction(std::make_shared<AlertAction>(QStringLiteral("Dismiss"), AlertAction::Style::Cancel,
                                                       [&chosen](AlertAction&) { chosen = true; }));
        root->presentViewController(alert, false);
        test::drainAnimations();
        const QRectF screen(QPointF(0, 0), QSizeF(window.size()));
        for (const QString& title : {QStringLiteral("Read More"), QStringLiteral("Dismiss")}) {
            auto* button = test::find<Button>(&window, title);
            ASSERT_TRUE(button);
            // convertRect with nullptr gives the button's bounds in window coordinates, which must
            // lie wholly inside the window's size.
            EXPECT_TRUE(screen.contains(button->convertRect(button->bounds(), nullptr)))
                << title.toStdString();
        }
        auto* texts = test::find<ScrollView>(&window, QStringLiteral("AlertText"));
        ASSERT_TRUE(texts);
        // Content taller than the visible area shows the texts scroll, and a visible height above
        // 100 shows the box has not squeezed them away.
        EXPECT_GT(texts->contentSize().height(), texts->bounds().height());
        EXPECT_GT(texts->bounds().height(), 100);
        test::saveScreenshot(
            &window, style == AlertController::Style::Alert ? "alert-long-message" : "sheet-long-message");
        // Scrolls to the end, at content height minus visible height, before tapping Dismiss,
        // which must still run its handler and remove the alert.
        test::scrollTo(texts, QPointF(0, texts->contentSize().height() - texts->bounds().height()));
        test::tap(test::find<Button>(&window, QStringLiteral("Dismiss")));
        test::drainAnimations();
        EXPECT_TRUE(chosen);
        EXPECT_FALSE(root->presentedViewController());
    }
}

// A message of hundreds of kilobytes from the service lays out a page at a time; Previous and Next
// turn the pages in the box, and every page together is the whole message.
TEST_F(AlertControllerTest, AVeryLongMessageReadsAPageAtATimeInTheBox) {
    QString whole;
    // Appends "word0 " onward, wrapping the number at 977, until the text holds at least 200,000
    // characters.
    for (int word = 0; whole.size() < 200'000; ++word) whole += QStringLiteral("word%1 ").arg(word % 977);
    // Ceiling division by a page of 3,000 characters: a length of 200,004 would give (200,004 +
    // 2,999) / 3,000 = 67 pages.
    const qsizetype pages = (whole.size() + 2999) / 3000;
    auto alert =
        std::make_shared<AlertController>(QStringLiteral("News"), whole, AlertController::Style::Alert);
    alert->addAction(std::make_shared<AlertAction>(QStringLiteral("Dismiss"), AlertAction::Style::Cancel));
    root->presentViewController(alert, false);
    test::drainAnimations();
    auto* texts = test::find<ScrollView>(&window, QStringLiteral("AlertText"));
    ASSERT_TRUE(texts);
    // Picks the direct Label subview of the text area with the longest text, which is the message
    // page rather than the title; returns null if there is no Label.
    const auto messageLabel = [&]() -> Label* {
        Label* longest = nullptr;
        for (View* piece : texts->subviews()) {
            auto* label = qobject_cast<Label*>(piece);
            if (label && (!longest || label->text().size() > longest->text().size())) longest = label;
        }
        return longest;
    };
    auto* previous = test::find<Button>(&window, QStringLiteral("Previous"));
    auto* next = test::find<Button>(&window, QStringLiteral("Next"));
    ASSERT_TRUE(previous && next);
    EXPECT_TRUE(test::findViewByLabel(&window, QStringLiteral("Page 1 of %1").arg(pages)));
    // On the first page there is nothing to go back to.
    EXPECT_FALSE(previous->isEnabled());
    const QRectF screen(QPointF(0, 0), QSizeF(window.size()));
    for (Button* button : {previous, next, test::find<Button>(&window, QStringLiteral("Dismiss"))})
        EXPECT_TRUE(screen.contains(button->convertRect(button->bounds(), nullptr)));
    test::saveScreenshot(&window, "alert-very-long-message");
    QString read = messageLabel()->text();
    // Page one is exactly the first 3,000 characters.
    EXPECT_EQ(read, whole.left(3000));
    // Taps Next pages minus one times and appends each page; the sum equalling whole shows pages
    // neither skip nor repeat text.
    for (qsizetype page = 1; page < pages; ++page) {
        test::tap(next);
        test::drainAnimations();
        read += messageLabel()->text();
    }
    EXPECT_EQ(read, whole);
    EXPECT_FALSE(next->isEnabled());
    test::tap(previous);
    test::drainAnimations();
    // From the last page, Previous shows the page before it, starting at (pages - 2) * 3,000; with
    // 67 pages that is 195,000.
    EXPECT_EQ(messageLabel()->text(), whole.mid((pages - 2) * 3000, 3000));
}

}  // namespace
}  // namespace tovrin::ui
