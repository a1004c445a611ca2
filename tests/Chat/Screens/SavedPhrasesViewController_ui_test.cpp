/*
 * UI tests for the saved-phrases pane and its edit screen, run in a chat-pane test world with a
 * loopback service. The fixture seeds the saved-phrases manager, and open() builds and shows a
 * fresh pane. openEditor() reaches the editor the way a member does: it pulls the list down, taps
 * the header's edit button, and takes the editor from the navigation controller that is presented.
 * The tests cover where the pane first scrolls to, tapping a phrase, row heights for long text,
 * enabling Delete, leaving by Cancel or Escape, and the DELETE requests a deletion sends. The
 * screenshot test at the end builds its pane and editor directly, with no fixture.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <cmath>

#include "Categories/UI/Color+Tovrin.h"
#include "Chat/SavedPhrase.h"
#include "Chat/SavedPhrasesManager.h"
#include "Chat/Screens/ChatPaneTestWorld.h"
#include "Chat/Screens/EditSavedPhrasesViewController.h"
#include "Chat/Screens/MessageMediaContainerView.h"
#include "Chat/Screens/SavedPhraseCell.h"
#include "Chat/Screens/SavedPhrasesHeaderView.h"
#include "Chat/Screens/SavedPhrasesViewController.h"
#include "UserInterface/ToggleButton.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/TextBlock.h"

namespace tovrin {
namespace {

// Keeps every phrase the pane reports, in the order it reports them, so a test can check that one
// tap gives exactly one report.
class RecordingSavedPhrasesDelegate : public SavedPhrasesViewControllerDelegate {
public:
    void savedPhrasesViewControllerDidSelectPhrase(SavedPhrasesViewController&,
                                                   const QString& phrase) override {
        selected << phrase;
    }
    QStringList selected;
};

// Long enough to wrap at the 201 pt measuring width, so its row must be taller than a one-line
// row.
const QString LongPhrase = QStringLiteral(
    "I am on my way, the traffic is heavy on the bridge so give me another twenty minutes or so, sorry!");

// The phrases pane from the container over the member's manager, which knows the service's record
// of each of five phrases, newest first.
class SavedPhrasesTest : public testing::Test {
protected:
    // The records get ids from their place in phrases, so "See you soon" is id2 and "Call me" is
    // id4. The deletion test depends on these ids. After seeding, the manager is expected to list
    // them in the order of phrases, which reverses the record order.
    SavedPhrasesTest() {
        manager = w.world.injector.get<SavedPhrasesManager>();
        QList<SavedPhrase> records;
        // The service lists them oldest first.
        for (int index = int(phrases.size()) - 1; index >= 0; --index)
            records << SavedPhrase(QStringLiteral("id%1").arg(index + 1), phrases[index], std::nullopt);
        manager->initialServerRetrieval(records);
    }

    // Each call replaces pane, so list() and cell() always refer to the latest pane. The delegate
    // and the phrases are set before the pane is shown.
    std::shared_ptr<SavedPhrasesViewController> open(const QStringList& shown) {
        pane = w.pane<SavedPhrasesViewController>();
        pane->setDelegate(delegate);
        pane->setSavedPhrases(shown);
        w.show(pane);
        return pane;
    }
    ui::CollectionView* list() const { return pane->savedPhrasesCollectionView(); }
    // Gives null when the item has no laid-out cell or the cell is not a SavedPhraseCell. Callers
    // assert on the result or use it right away.
    SavedPhraseCell* cell(ui::CollectionView* collection, int item) const {
        return qobject_cast<SavedPhraseCell*>(collection->cellForItemAtIndexPath(ui::IndexPath{0, item}));
    }
    // The pane opens with most of its header scrolled out of sight, so it scrolls to the top first
    // to bring the edit button into reach. Gives null if there is no header, nothing is presented,
    // or the presented controller is not a navigation controller holding an editor.
    std::shared_ptr<EditSavedPhrasesViewController> openEditor() {
        test::scrollTo(list(), QPointF(0, 0));
        w.settle();
        auto* header = qobject_cast<SavedPhrasesHeaderView*>(
            list()->supplementaryView(ui::CollectionView::ElementKindSectionHeader, ui::IndexPath{0, 0}));
        if (!header) return nullptr;
        test::tap(header->editSavedPhrasesButton());
        w.settle();
        const auto navigation =
            std::dynamic_pointer_cast<ui::NavigationController>(w.navigation->presentedViewController());
        if (!navigation) return nullptr;
        return std::dynamic_pointer_cast<EditSavedPhrasesViewController>(navigation->topViewController());
    }

    // Item indices in the tests index this list: item 1 is "See you soon", item 2 is "Running
    // late" and item 3 is "Call me".
    const QStringList phrases{"On my way", "See you soon", "Running late", "Call me", "Good night"};
    test::ChatPaneTestWorld w;
    std::shared_ptr<SavedPhrasesManager> manager;
    // Held by the fixture for the whole test, so the recorded selections can be read after the
    // pane is gone.
    std::shared_ptr<RecordingSavedPhrasesDelegate> delegate =
        std::make_shared<RecordingSavedPhrasesDelegate>();
    std::shared_ptr<SavedPhrasesViewController> pane;
};

// Only the bottom 6 pt of the header show at opening, also with no phrases.
TEST_F(SavedPhrasesTest, ThePaneOpensWithOnlyTheHeadersBottomInSight) {
    // Each pass opens a new pane: once with five phrases and once with none.
    for (const QStringList& shown : {phrases, QStringList()}) {
        SCOPED_TRACE(shown.size());
        open(shown);
        // The part of the header kept out of sight. The list must start scrolled down by exactly
        // this much.
        const double hidden =
            SavedPhrasesHeaderView::Height - SavedPhrasesViewController::VisibleHeaderHeight;
        EXPECT_DOUBLE_EQ(list()->contentOffset().y(), hidden);
        auto* header =
            list()->supplementaryView(ui::CollectionView::ElementKindSectionHeader, ui::IndexPath{0, 0});
        ASSERT_TRUE(header);
        // The header's bottom edge in visible coordinates. It should sit exactly
        // VisibleHeaderHeight below the top of the list.
        EXPECT_DOUBLE_EQ(header->frame().bottom() - list()->contentOffset().y(),
                         SavedPhrasesViewController::VisibleHeaderHeight);
        EXPECT_EQ(list()->numberOfItemsInSection(0), shown.size());
    }
    // Pulled down, the edit button shows.
    open(phrases);
    // Scrolling to the top shows the whole header, edit button included. The screenshot name
    // carries the window width.
    test::scrollTo(list(), QPointF(0, 0));
    w.settle();
    EXPECT_DOUBLE_EQ(list()->contentOffset().y(), 0);
    test::saveScreenshot(&w.window, QStringLiteral("SavedPhrases-header-%1").arg(int(w.window.width())));
}

TEST_F(SavedPhrasesTest, ATappedPhraseGoesToTheDelegateAndCellsAreNamedByTheirPhrase) {
    // Opened with the manager's own list, so pane and manager start out the same.
    open(manager->savedPhrases());
    EXPECT_EQ(pane->savedPhrases(), phrases);
    SavedPhraseCell* second = cell(list(), 1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->accessibilityIdentifier(), "Saved Phrase Cell");
    EXPECT_EQ(second->accessibilityLabel(), "See you soon");
    EXPECT_EQ(second->messageMediaContainer()->accessibilityValue(), "See you soon");
    test::tap(second);
    w.settle();
    EXPECT_EQ(delegate->selected, (QStringList{"See you soon"}));
    // After forwarding the tap, the pane must also clear the selection, so no item stays
    // highlighted.
    EXPECT_TRUE(list()->indexPathsForSelectedItems().empty());
}

// The row measures the phrase in the application's font at 17 pt within 201 pt, plus 16; the bubble
// lays the text out at least that wide, so no line is cut off.
TEST_F(SavedPhrasesTest, APhraseOfSeveralLinesGetsARowAsHighAsItsText) {
    open({LongPhrase, "Hi"});
    // Measures the phrase as the row does: 17 pt system font, 201 pt wide. Rounding up and adding
    // 16 gives the row height the cell must have.
    const ui::TextBlock measured(ui::AttributedString(LongPhrase), ui::Font::systemFont(17), Qt::black,
                                 Qt::AlignLeft, 0, 201);
    const double expected = std::ceil(measured.size().height()) + 16;
    SavedPhraseCell* longCell = cell(list(), 0);
    SavedPhraseCell* shortCell = cell(list(), 1);
    ASSERT_TRUE(longCell && shortCell);
    EXPECT_DOUBLE_EQ(longCell->frame().height(), expected);
    // Checks that the long row grew well past one line. For a 40 pt short row, the long row must
    // be taller than 56 pt.
    EXPECT_GT(longCell->frame().height(), 1.8 * shortCell->frame().height() - 16);
    EXPECT_DOUBLE_EQ(longCell->frame().width(), list()->frame().width());
    ui::Label* text = longCell->messageMediaContainer()->textLabel();
    ASSERT_TRUE(text);
    EXPECT_GE(text->frame().width(), 201);
    // A height of 1e6 leaves the label's text unbounded. Its frame must be at least as tall as the
    // text it needs at its own width, so no line is cut off.
    EXPECT_GE(text->frame().height(), text->sizeThatFits(QSizeF(text->frame().width(), 1e6)).height());
    test::saveScreenshot(&w.window, QStringLiteral("SavedPhrases-pane-%1").arg(int(w.window.width())));
}

TEST_F(SavedPhrasesTest, DeleteIsEnabledOnlyWhileAPhraseIsSelectedAndCancelChangesNothing) {
    open(manager->savedPhrases());
    const auto edit = openEditor();
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->savedPhrases(), phrases);
    // The editor must work on the same manager instance the fixture seeded, not on a copy.
    EXPECT_EQ(edit->savedPhrasesManager(), manager);
    ASSERT_TRUE(edit->deleteButton() && edit->cancelButton());
    // With nothing selected, Delete starts out disabled, though it is already tinted in the
    // destructive color.
    EXPECT_FALSE(edit->deleteButton()->isEnabled());
    EXPECT_EQ(edit->deleteButton()->tintColor(), tovrinDestructiveActionColor());
    // Cancel looks as enabled as it is: the bar's white, not the grey of a disabled button.
    const auto cancel = [&] { return test::find<ui::Button>(&w.window, "Cancel Edit Saved Phrases"); };
    ASSERT_TRUE(cancel());
    EXPECT_TRUE(cancel()->isEnabled());
    EXPECT_EQ(cancel()->tintColor(), QColor(Qt::white));
    EXPECT_EQ(cancel()->accessibilityLabel(), "Cancel");
    ui::CollectionView* editList = edit->savedPhrasesCollectionView();
    // Each tap toggles the item. The first tap selects item 2 and enables Delete; the second tap
    // clears it and disables Delete again.
    test::tap(cell(editList, 2));
    w.settle();
    EXPECT_TRUE(edit->deleteButton()->isEnabled());
    EXPECT_TRUE(cell(editList, 2)->selectButton()->isSelected());
    // A selected item's button is golden-rod; an unselected one is gray4.
    EXPECT_EQ(cell(editList, 2)->selectButton()->imageColor(), tovrinGoldenRodColor());
    EXPECT_EQ(cell(editList, 1)->selectButton()->imageColor(), tovrinGray4Color());
    test::tap(cell(editList, 2));
    w.settle();
    EXPECT_FALSE(edit->deleteButton()->isEnabled());

    // Cancel, and Escape as the phone's Cancel, leave with a phrase selected and change nothing.
    for (const bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape ? "Escape" : "Cancel");
        // The Cancel pass uses the editor that is already open. Cancel dismisses it, so the Escape
        // pass must open a new one.
        const auto shown = byEscape ? openEditor() : edit;
        ASSERT_TRUE(shown);
        // Item 0 is selected first, to show that leaving with a selection still deletes nothing.
        test::tap(cell(shown->savedPhrasesCollectionView(), 0));
        w.settle();
        if (byEscape)
            QTest::keyClick(&w.window, Qt::Key_Escape);
        else
            test::tap(cancel());
        // Waits until nothing is presented any more, then checks that both manager and pane still
        // hold all five phrases.
        ASSERT_TRUE(test::runUntil([&] { return !w.navigation->presentedViewController(); }));
        EXPECT_EQ(manager->savedPhrases(), phrases);
        EXPECT_EQ(pane->savedPhrases(), phrases);
    }

    // An editor whose pane has gone closes by itself.
    const auto orphan = openEditor();
    ASSERT_TRUE(orphan);
    // An empty delegate stands for the pane having gone. Cancel is invoked directly, and the
    // editor must still dismiss itself.
    orphan->setDelegate({});
    orphan->cancelButtonTapped();
    ASSERT_TRUE(test::runUntil([&] { return !w.navigation->presentedViewController(); }));
}

// The second and fourth of five go, in list order, at once; the pane shows the other three.
TEST_F(SavedPhrasesTest, DeletingTheSecondAndFourthLeavesTheOtherThreeInOrder) {
    open(manager->savedPhrases());
    const auto edit = openEditor();
    ASSERT_TRUE(edit);
    ui::CollectionView* editList = edit->savedPhrasesCollectionView();
    // Items are tapped in reverse order, 3 then 1, yet the requests below must go out in list
    // order, id2 before id4.
    for (int item : {3, 1}) {
        test::tap(cell(editList, item));
        w.settle();
    }
    test::saveScreenshot(&w.window, QStringLiteral("SavedPhrases-edit-%1").arg(int(w.window.width())));
    // Invoked directly instead of tapping Delete. The editor must still dismiss itself and update
    // manager, pane and its own list.
    edit->deleteSavedPhrasesButtonTapped();
    ASSERT_TRUE(test::runUntil([&] { return !w.navigation->presentedViewController(); }));
    const QStringList remaining{"On my way", "Running late", "Good night"};
    EXPECT_EQ(manager->savedPhrases(), remaining);
    EXPECT_EQ(pane->savedPhrases(), remaining);
    EXPECT_EQ(edit->savedPhrases(), remaining);
    // Waits for the deletions to reach the server: exactly one DELETE for each id.
    ASSERT_TRUE(test::runUntil([&] {
        return w.world.requestsTo("DELETE /v3/me/prefs/phrases/id2").size() == 1 &&
               w.world.requestsTo("DELETE /v3/me/prefs/phrases/id4").size() == 1;
    }));
    // Collects every DELETE in the order the server received it, so any extra or reordered request
    // fails the test.
    QStringList deleted;
    for (const auto& request : w.world.server.requests())
        if (request.method == "DELETE") deleted << request.path;
    EXPECT_EQ(deleted, (QStringList{"/v3/me/prefs/phrases/id2", "/v3/me/prefs/phrases/id4"}));
}

// The phrases pane and the edit screen with a selection, at the narrowest phone's width.
TEST(SavedPhrasesScreenshotTest, AtTheNarrowestWidth) {
    // Created first, so it is in place before the world and its window are built.
    test::NarrowestPhone narrow;
    test::ChatPaneTestWorld w;
    // No fixture and no manager seeding: the phrases go straight onto the pane, and no delegate is
    // set.
    auto pane = w.pane<SavedPhrasesViewController>();
    const QStringList phrases{"On my way", LongPhrase, "Running late", "Call me", "Good night"};
    pane->setSavedPhrases(phrases);
    w.show(pane);
    test::saveScreenshot(&w.window, QStringLiteral("SavedPhrases-pane-320"));
    auto edit = w.pane<EditSavedPhrasesViewController>();
    edit->setSavedPhrases(phrases);
    // The editor is presented by hand instead of through the header, wrapped in the dark modal
    // navigation controller.
    pane->presentViewController(tvr_darkModalNavigationControllerWithRootViewController(edit), false);
    w.settle();
    // Item 1 is the long phrase, so the screenshot shows a selected row of several lines.
    for (int item : {1, 3}) {
        test::tap(edit->savedPhrasesCollectionView()->cellForItemAtIndexPath(ui::IndexPath{0, item}));
        w.settle();
    }
    EXPECT_TRUE(edit->deleteButton()->isEnabled());
    test::saveScreenshot(&w.window, QStringLiteral("SavedPhrases-edit-320"));
}

}  // namespace
}  // namespace tovrin
