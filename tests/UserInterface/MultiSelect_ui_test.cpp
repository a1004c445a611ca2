/*
 * Drives the multi-select list screen inside a navigation controller and a shown window, tapping
 * its rows and comparing the controller's selection with what the table view shows. Each change of
 * selection is put to a delegate whose promise decides the outcome. A true answer undoes that one
 * selection, while false, a rejected promise, no delegate or any deselection leave it standing.
 * The scripted delegate hands out queued promises, some held pending, so the tests can settle them
 * after later taps or after the screen has been popped. Every tap drains the main queue so that
 * promise continuations run before the checks.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <deque>

#include "Categories/UI/Color+Tovrin.h"
#include "UserInterface/IconLabel.h"
#include "UserInterface/MultiSelectViewController.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/NavigationBar.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/NavigationItem.h"
#include "platform/ui/scrolling/TableView.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Window.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin {
namespace {

// Answers each change with the next scripted promise (no, when none is left) and records the
// selection it was shown.
class ScriptedDelegate : public MultiSelectViewControllerDelegate {
public:
    // Served front first; once the queue is empty, each call is answered false.
    std::deque<Promise<bool>> answers;
    // Holds the selection as the controller had it when it asked, already including the tapped
    // row: tapping row 2 with {0} selected records {0, 2}.
    std::vector<std::set<int>> seen;

    Promise<bool> multiSelectViewControllerIndexesForSelectedRowsDidChange(
        MultiSelectViewController& list) override {
        seen.push_back(list.indexesForSelectedRows());
        if (answers.empty()) return Promise<bool>::resolved(false);
        Promise<bool> answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// Five rows, numbered 0 to 4, shared by every test.
const QStringList colours{QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue"),
                          QStringLiteral("Black"), QStringLiteral("White")};

class MultiSelectTest : public testing::Test {
protected:
    ui::ImmediateAnimations immediate;
    ui::Window window{nullptr};
    std::shared_ptr<ui::NavigationController> navigation =
        std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    std::shared_ptr<MultiSelectViewController> list = std::make_shared<MultiSelectViewController>();
    std::shared_ptr<ScriptedDelegate> delegate = std::make_shared<ScriptedDelegate>();

    void SetUp() override {
        // Opaque, as the app's navigation styles make it: the list starts below the bar.
        navigation->navigationBar()->setTranslucent(false);
        window.setRootViewController(navigation);
        window.show();
    }
    // As the filter editor does.
    void show(std::optional<std::set<int>> selected, bool withDelegate = true) {
        if (withDelegate) list->setDelegate(delegate);
        list->setTitle(QStringLiteral("Colours"));
        list->setItems(colours);
        // A nullopt selection means nothing is selected; the first test checks that it reads back
        // as an empty set.
        list->setIndexesForSelectedRows(selected);
        navigation->pushViewController(list, true);
        // drainAnimations finishes the push and layoutIfNeeded creates the visible cells, so
        // cell() can find rows right afterwards.
        test::drainAnimations();
        list->view()->layoutIfNeeded();
    }
    ItemCell* cell(int row) {
        // Null for a row whose cell is not currently created.
        return qobject_cast<ItemCell*>(
            list->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0)));
    }
    void tapRow(int row) {
        // An ASSERT inside a helper only returns from the helper; the failure is still recorded
        // for the test.
        ASSERT_NE(cell(row), nullptr) << row;
        test::tap(cell(row));
        // Runs queued continuations, including an already answered delegate promise, before the
        // test looks.
        test::drainMainQueue();
    }
    std::set<int> shownSelected() {
        std::set<int> rows;
        // Read separately from the controller's set, so each test can check that the two agree.
        for (const auto& indexPath : list->tableView()->indexPathsForSelectedRows())
            rows.insert(indexPath.row());
        return rows;
    }
};

TEST_F(MultiSelectTest, WithoutADelegateEverySelectionStandsAndAnEmptyStartTakesTaps) {
    show(std::nullopt, false);
    EXPECT_TRUE(list->indexesForSelectedRows().empty());
    tapRow(1);
    tapRow(3);
    EXPECT_EQ(list->indexesForSelectedRows(), (std::set<int>{1, 3}));
    EXPECT_EQ(shownSelected(), (std::set<int>{1, 3}));
    // The checkmark label shows only on selected rows.
    EXPECT_FALSE(cell(1)->checkmarkLabel()->isHidden());
    EXPECT_TRUE(cell(0)->checkmarkLabel()->isHidden());
    test::saveScreenshot(navigation->view(), QStringLiteral("MultiSelectViewController"));
}

TEST_F(MultiSelectTest, RowsSetBeforeTheViewLoadedAreSelectedWhenTheScreenAppears) {
    // The selection and the items are given while the view is not yet loaded; the table picks them
    // up when the push loads it.
    list->setIndexesForSelectedRows(std::set<int>{0, 4});
    EXPECT_FALSE(list->isViewLoaded());
    list->setItems(colours);
    navigation->pushViewController(list, true);
    test::drainAnimations();
    list->view()->layoutIfNeeded();
    EXPECT_EQ(shownSelected(), (std::set<int>{0, 4}));
    EXPECT_EQ(list->view()->backgroundColor(), tovrinGrayBlack1Color());
}

TEST_F(MultiSelectTest, AYesUndoesTheSelectionWithoutTellingTheDelegateAgain) {
    show(std::set<int>{0});
    // Queued before the tap, so the tap's delegate call takes this answer.
    delegate->answers.push_back(Promise<bool>::resolved(true));
    tapRow(2);
    ASSERT_EQ(delegate->seen.size(), 1u);
    EXPECT_EQ(delegate->seen[0], (std::set<int>{0, 2}));
    // The true answer removed row 2 again, and the undo did not count as a new change, since seen
    // holds only the first call.
    EXPECT_EQ(list->indexesForSelectedRows(), (std::set<int>{0}));
    EXPECT_EQ(shownSelected(), (std::set<int>{0}));
    EXPECT_FALSE(cell(2)->isSelected());
    EXPECT_TRUE(cell(2)->checkmarkLabel()->isHidden());
}

TEST_F(MultiSelectTest, NoAndAFailingPromiseLeaveTheSelectionStanding) {
    show(std::nullopt);
    delegate->answers.push_back(Promise<bool>::resolved(false));
    // The second tap gets a rejected promise, and the failure is treated like a no.
    delegate->answers.push_back(Promise<bool>::rejected(Error(QStringLiteral("Test"), 1)));
    tapRow(1);
    tapRow(4);
    EXPECT_EQ(delegate->seen.size(), 2u);
    EXPECT_EQ(list->indexesForSelectedRows(), (std::set<int>{1, 4}));
    EXPECT_EQ(shownSelected(), (std::set<int>{1, 4}));
}

TEST_F(MultiSelectTest, ADeselectionTellsTheDelegateAndIsNeverUndone) {
    show(std::set<int>{1, 3});
    delegate->answers.push_back(Promise<bool>::resolved(true));
    tapRow(3);
    ASSERT_EQ(delegate->seen.size(), 1u);
    // The delegate sees the set with row 3 already gone, and its true answer is ignored for a
    // deselection.
    EXPECT_EQ(delegate->seen[0], (std::set<int>{1}));
    EXPECT_EQ(list->indexesForSelectedRows(), (std::set<int>{1}));
    EXPECT_EQ(shownSelected(), (std::set<int>{1}));
}

TEST_F(MultiSelectTest, AHeldYesSettlingAfterOtherTapsUndoesExactlyItsRow) {
    show(std::nullopt);
    // Row 2's answer stays pending while rows 4 and 0 are tapped; those two calls find the queue
    // empty and get false.
    auto [held, resolver] = Promise<bool>::pending();
    delegate->answers.push_back(held);
    tapRow(2);
    tapRow(4);
    tapRow(0);
    EXPECT_EQ(list->indexesForSelectedRows(), (std::set<int>{0, 2, 4}));
    resolver.fulfill(true);
    test::drainMainQueue();
    // The late answer removes only row 2, the row it was asked about, not the last-tapped row 0.
    EXPECT_EQ(list->indexesForSelectedRows(), (std::set<int>{0, 4}));
    EXPECT_EQ(shownSelected(), (std::set<int>{0, 4}));
    EXPECT_EQ(delegate->seen.size(), 3u);
}

TEST_F(MultiSelectTest, AnUndoKeepsTheListAliveAfterItLeftItsNavigationStack) {
    show(std::nullopt);
    auto [held, resolver] = Promise<bool>::pending();
    delegate->answers.push_back(held);
    tapRow(1);
    navigation->popViewControllerAnimated(false);
    test::drainAnimations();
    std::weak_ptr<MultiSelectViewController> gone = list;
    // With the screen popped and the test's own reference dropped, only the pending undo is left
    // to keep the list alive.
    list.reset();
    test::drainMainQueue();
    EXPECT_FALSE(gone.expired());
    resolver.fulfill(true);
    test::drainMainQueue();
    // Once the answer is handled the last reference goes; runUntil allows the release to happen on
    // a later turn of the loop.
    EXPECT_TRUE(test::runUntil([&] { return gone.expired(); }));
}

TEST_F(MultiSelectTest, NamesThePageAndSpeaksTheSelectedState) {
    show(std::set<int>{1});
    EXPECT_EQ(list->title(), QStringLiteral("Colours"));
    // The title also names the navigation item for accessibility, and the view gets the title plus
    // " page" as both its identifier and its label.
    EXPECT_EQ(list->navigationItem().accessibilityLabel(), QStringLiteral("Colours"));
    EXPECT_EQ(list->view()->accessibilityIdentifier(), QStringLiteral("Colours page"));
    EXPECT_EQ(list->view()->accessibilityLabel(), QStringLiteral("Colours page"));
    EXPECT_EQ(cell(1)->accessibilityLabel(), QStringLiteral("Green"));
    EXPECT_EQ(cell(1)->accessibilityValue(), QStringLiteral("Selected"));
    // An unticked row reports no selected value.
    EXPECT_EQ(cell(0)->accessibilityValue(), QString());
    // The tick is heard as a screen reader's checked state, and every row as one that can be ticked.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(cell(1))->state().checked);
    QAccessibleInterface* unticked = QAccessible::queryAccessibleInterface(cell(0));
    EXPECT_TRUE(unticked->state().checkable);
    EXPECT_FALSE(unticked->state().checked);
    EXPECT_DOUBLE_EQ(cell(0)->frame().height(), ItemCell::Height);
    EXPECT_TRUE(cell(0)->showsBottomSeparator());
    // Turning the bottom separator off hides the separator view.
    cell(0)->setShowsBottomSeparator(false);
    EXPECT_TRUE(cell(0)->separatorView()->isHidden());
}

// A title set through the plain screen class (as a navigation helper would) names the page too.
TEST_F(MultiSelectTest, ATitleSetThroughThePlainScreenClassNamesThePage) {
    // An empty but present selection.
    show(std::set<int>{});
    ui::ViewController& plain = *list;
    // The call goes through the base class reference, and the page naming still follows it.
    plain.setTitle(QStringLiteral("Shapes"));
    EXPECT_EQ(list->title(), QStringLiteral("Shapes"));
    EXPECT_EQ(list->navigationItem().accessibilityLabel(), QStringLiteral("Shapes"));
    EXPECT_EQ(list->view()->accessibilityIdentifier(), QStringLiteral("Shapes page"));
    EXPECT_EQ(list->view()->accessibilityLabel(), QStringLiteral("Shapes page"));
}

}  // namespace
}  // namespace tovrin
