/*
 * Tests the shared MenuController and the collection view's long-press menu on a window whose root
 * screen holds a MenuTargetView, an editable child and a plain view to tap elsewhere. The items
 * shown are the menu items, in their set order, whose action the target or a view up its chain
 * allows, and a chosen item is performed only after the menu hides and the main queue drains.
 * Because the controller is shared across tests, the fixture destructor hides it and clears its
 * items and target. The last test turns immediate animation off to watch an inserted cell move and
 * fade from its start attributes.
 */
#include "platform/ui/controllers/MenuController.h"

#include <gtest/gtest.h>

#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/scrolling/CollectionView.h"
#include "platform/ui/scrolling/CollectionViewFlowLayout.h"
#include "platform/ui/views/Window.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin::ui {
namespace {

// A view that allows some actions and records what it was sent, as a text field's edit menu would.
class MenuTargetView : public View {
public:
    QStringList allowed;
    QStringList performed;
    // Allows any action in allowed, otherwise gives View's answer.
    bool canPerformAction(const QString& action, const QObject* sender) const override {
        return allowed.contains(action) || View::canPerformAction(action, sender);
    }
    bool performMenuAction(const QString& action, QObject* sender) override {
        // Actions it does not allow pass to View's handling; allowed ones are recorded and
        // reported as handled.
        if (!allowed.contains(action)) return View::performMenuAction(action, sender);
        performed << action;
        return true;
    }
};

QStringList shownMenuTitles() {
    QStringList titles;
    View* callout = MenuController::sharedMenuController().menuView();
    if (!callout) return titles;
    // Treats every subview of the menu view as a Button; returns an empty list when there is no
    // menu view.
    for (View* item : callout->subviews()) titles << static_cast<Button*>(item)->currentTitle();
    return titles;
}

class MenuControllerTest : public testing::Test {
protected:
    MenuControllerTest() {
        menu.setMenuItems({MenuItem("Cut", "cut"), MenuItem("Copy", "copy"), MenuItem("Paste", "paste")});
        holder->setFrame(QRectF(0, 0, 320, 400));
        editable->setFrame(QRectF(20, 200, 200, 40));
        other->setFrame(QRectF(20, 300, 200, 40));
        holder->addSubview(editable);
        holder->addSubview(other);
        // The menu stands over the window's screens, as it does over the application's.
        screen->setView(new View());
        screen->view()->addSubview(holder);
        window.setRootViewController(screen);
        window.show();
    }
    // The menu controller outlives the fixture, so it is hidden and emptied and its target cleared
    // before these views go, and the main queue is drained so nothing queued reaches the next
    // test.
    ~MenuControllerTest() override {
        menu.setMenuVisible(false);
        menu.setMenuItems({});
        menu.setTargetRect(QRectF(), nullptr);
        test::drainMainQueue();
    }

    ImmediateAnimations immediate;
    // A reference to the one shared controller, not a copy.
    MenuController& menu = MenuController::sharedMenuController();
    Window window{nullptr};
    std::shared_ptr<ViewController> screen = std::make_shared<ViewController>();
    MenuTargetView* holder = new MenuTargetView();
    MenuTargetView* editable = new MenuTargetView();
    View* other = new View();
};

TEST_F(MenuControllerTest, ShowsTheItemsItsTargetAllowsAndSendsTheChosenOneOnceHidden) {
    editable->allowed = {"copy"};
    holder->allowed = {"paste"};  // up the target's chain
    menu.setTargetRect(editable->bounds(), editable);
    menu.setMenuVisible(true, true);
    ASSERT_TRUE(menu.isMenuVisible());
    // Cut is left out because neither editable nor holder allows it; Copy comes from editable and
    // Paste from holder, in set order.
    EXPECT_EQ(shownMenuTitles(), (QStringList{"Copy", "Paste"}));
    EXPECT_EQ(menu.visibleActions(), (QStringList{"copy", "paste"}));
    // Above the target, inside the window, named as it reads.
    const QRectF placed = menu.menuView()->frame();
    EXPECT_LE(placed.bottom(), editable->convertRect(editable->bounds(), nullptr).top() + 1e-6);
    EXPECT_GE(placed.left(), 0);
    EXPECT_LE(placed.right(), window.bounds().right());
    auto* paste = test::findViewByLabel(menu.menuView(), "Paste");
    ASSERT_TRUE(paste);
    EXPECT_EQ(paste->accessibilityRole(), QAccessible::Button);
    test::saveScreenshot(&window, "menu-controller");

    test::tap(paste);
    // Hidden at once on the tap, while the action still waits for the main queue.
    EXPECT_FALSE(menu.isMenuVisible());
    EXPECT_TRUE(holder->performed.isEmpty());  // sent once the menu is gone
    test::drainMainQueue();
    // Paste reaches holder, the view that allows it, and not editable.
    EXPECT_EQ(holder->performed, QStringList{"paste"});
    EXPECT_TRUE(editable->performed.isEmpty());
}

TEST_F(MenuControllerTest, ATouchElsewhereHidesItAndATargetThatAllowsNothingShowsNone) {
    editable->allowed = {"cut"};
    menu.setTargetRect(editable->bounds(), editable);
    menu.setMenuVisible(true);
    ASSERT_TRUE(menu.isMenuVisible());
    // Tapping the plain view hides the menu without performing cut.
    test::tap(other);
    test::drainAnimations();
    EXPECT_FALSE(menu.isMenuVisible());
    EXPECT_TRUE(editable->performed.isEmpty());

    editable->allowed.clear();
    menu.setMenuVisible(true);
    // With no action allowed anywhere, asking to show the menu leaves it hidden.
    EXPECT_FALSE(menu.isMenuVisible());
    // Near the top, the menu goes below its target.
    editable->allowed = {"cut"};
    editable->setFrame(QRectF(20, 24, 200, 40));
    menu.setTargetRect(editable->bounds(), editable);
    menu.setMenuVisible(true);
    ASSERT_TRUE(menu.isMenuVisible());
    // With the target spanning 24 to 64, the menu's top is at or below 64.
    EXPECT_GE(menu.menuView()->frame().top(), editable->frame().bottom() - 1e-6);
}

// Numbered items in rows of 300 × 60; the delegate allows "delete" everywhere and "copy" on even
// items, and shows no menu on item 3.
class MenuRowCell : public CollectionViewCell {
public:
    QStringList performed;
    bool performMenuAction(const QString& action, QObject* sender) override {
        // Handles delete itself and records it; other actions go to the base cell.
        if (action != "delete") return CollectionViewCell::performMenuAction(action, sender);
        performed << action;
        return true;
    }
};

class MenuRows : public CollectionViewDataSource, public CollectionViewDelegate {
public:
    // Item count the data source reports; the insertion test changes it before inserting.
    int count = 6;
    QStringList log;
    int numberOfItemsInSection(CollectionView&, int) override { return count; }
    CollectionViewCell* cellForItemAtIndexPath(CollectionView& view, const IndexPath& indexPath) override {
        return view.dequeueReusableCell(QStringLiteral("row"), indexPath);
    }
    std::optional<QSizeF> sizeForItemAtIndexPath(CollectionView&, const IndexPath&) override {
        return QSizeF(300, 60);
    }
    bool shouldShowMenuForItem(CollectionView&, const IndexPath& indexPath) override {
        return indexPath.item != 3;
    }
    bool canPerformAction(CollectionView&, const QString& action, const IndexPath& indexPath,
                          const QObject*) override {
        // Item 2 allows Copy and Delete, item 1 only Delete.
        return action == "delete" || (action == "copy" && indexPath.item % 2 == 0);
    }
    void performAction(CollectionView&, const QString& action, const IndexPath& indexPath,
                       QObject*) override {
        // Logs "action item", e.g. "delete 2", so tests can see what the delegate heard.
        log << QStringLiteral("%1 %2").arg(action).arg(indexPath.item);
    }
    void didSelectItem(CollectionView&, const IndexPath& indexPath) override {
        log << QStringLiteral("select %1").arg(indexPath.item);
    }
};

class CollectionMenuTest : public MenuControllerTest {
protected:
    CollectionMenuTest() {
        // Replaces the base fixture's items, so only Copy and Delete can show.
        menu.setMenuItems({MenuItem("Copy", "copy"), MenuItem("Delete", "delete")});
        list->registerCell(QStringLiteral("row"), [] { return new MenuRowCell(); });
        list->setFrame(QRectF(0, 20, 320, 600));
        screen->view()->addSubview(list);
        list->setDataSource(rows);
        list->setDelegate(rows);
        // Lays out now so cellForItemAtIndexPath finds cells before the first long press.
        list->layoutIfNeeded();
    }
    MenuRowCell* cell(int item) const {
        return static_cast<MenuRowCell*>(list->cellForItemAtIndexPath({0, item}));
    }

    std::shared_ptr<MenuRows> rows = std::make_shared<MenuRows>();
    CollectionView* list = new CollectionView(std::make_shared<CollectionViewFlowLayout>());
};

TEST_F(CollectionMenuTest, ALongPressOnAnItemOffersItsAllowedItemsAndTheChoiceGoesToTheCellThenTheDelegate) {
    ASSERT_TRUE(test::longPress(cell(2)));
    ASSERT_TRUE(menu.isMenuVisible());
    EXPECT_EQ(shownMenuTitles(), (QStringList{"Copy", "Delete"}));
    // The list remembers which item the menu belongs to.
    EXPECT_EQ(list->menuIndexPath(), (IndexPath{0, 2}));
    test::tap(test::findViewByLabel(menu.menuView(), "Delete"));
    test::drainMainQueue();
    EXPECT_EQ(cell(2)->performed, QStringList{"delete"});
    // The held touch selected nothing; the delegate heard of the action after the cell.
    EXPECT_EQ(rows->log, QStringList{"delete 2"});

    ASSERT_TRUE(test::longPress(cell(1)));
    // Item 1 is odd, so Copy is not allowed and only Delete shows.
    EXPECT_EQ(shownMenuTitles(), QStringList{"Delete"});
    test::tap(test::findViewByLabel(menu.menuView(), "Delete"));
    test::drainMainQueue();
    EXPECT_EQ(cell(1)->performed, QStringList{"delete"});
}

TEST_F(CollectionMenuTest, AnItemWithoutAMenuKeepsItsLongTouchAsATap) {
    // Item 3 has no menu, so the long press reports no menu and the touch selects the item
    // instead, as the log shows.
    EXPECT_FALSE(test::longPress(cell(3)));
    EXPECT_FALSE(menu.isMenuVisible());
    EXPECT_EQ(rows->log, QStringList{"select 3"});
}

// A layout whose inserted items rise from 40 points below.
class RisingMenuLayout : public CollectionViewFlowLayout {
public:
    std::optional<Attributes> initialLayoutAttributesForAppearingItem(
        const IndexPath& indexPath) const override {
        auto attributes = CollectionViewFlowLayout::initialLayoutAttributesForAppearingItem(indexPath);
        // Moves only a start frame the base layout gives; no attributes stays no attributes.
        if (attributes) attributes->frame.translate(0, 40);
        return attributes;
    }
};

// Reads the alpha the view currently presents, including partway through an animation.
double shownMenuOpacity(const View* view) {
    return view->presentedAlpha();
}

TEST(CollectionViewAppearingItems, AnAnimatedInsertStartsWhereTheLayoutSaysAndFadesInByDefaultInPlace) {
    const bool wasImmediate = ViewAnimation::isImmediate();
    // Animations must really run here so start values can be seen; the prior setting is saved and
    // put back at the end.
    ViewAnimation::setImmediate(false);
    Window window{nullptr};
    auto rows = std::make_shared<MenuRows>();
    rows->count = 2;
    struct Case {
        std::shared_ptr<CollectionViewFlowLayout> layout;
        double startOffset;
    };
    for (const Case& c : {Case{std::make_shared<CollectionViewFlowLayout>(), 0},
                          Case{std::make_shared<RisingMenuLayout>(), 40}}) {
        auto* list = new CollectionView(c.layout);
        list->registerCell(QStringLiteral("row"), [] { return new MenuRowCell(); });
        list->setFrame(QRectF(0, 20, 320, 600));
        window.addSubview(list);
        window.show();
        // Two items at first, then three just before insertItems so the data source agrees with
        // the insert.
        rows->count = 2;
        list->setDataSource(rows);
        list->setDelegate(rows);
        list->layoutIfNeeded();
        rows->count = 3;
        list->insertItems({{0, 2}});
        CollectionViewCell* inserted = list->cellForItemAtIndexPath({0, 2});
        ASSERT_TRUE(inserted);
        const QRectF end = inserted->frame();
        // The third item ends at top 140, two steps of 70 for items 60 high.
        EXPECT_EQ(end.top(), 2 * 70.0);
        // Before draining, the cell shows its start: the end top plus 0 for the default layout or
        // 40 for the rising one, at opacity 0.
        EXPECT_DOUBLE_EQ(inserted->presentationFrame().top(), end.top() + c.startOffset);
        EXPECT_DOUBLE_EQ(shownMenuOpacity(inserted), 0.0);
        test::drainAnimations();
        // After draining it stands at its final frame, fully opaque.
        EXPECT_EQ(inserted->presentationFrame(), end);
        EXPECT_DOUBLE_EQ(shownMenuOpacity(inserted), 1.0);
        // Deleted so the next case's list is alone in the window.
        delete list;
    }
    ViewAnimation::setImmediate(wasImmediate);
}

}  // namespace
}  // namespace tovrin::ui
