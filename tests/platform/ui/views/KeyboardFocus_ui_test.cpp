#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTest>
#include <QTextEdit>
#include <functional>

#include "platform/ui/accessibility/AccessibleView.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/MenuController.h"
#include "platform/ui/controllers/NavigationBar.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/NavigationItem.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DatePicker.h"
#include "platform/ui/controls/Switch.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/input/TapGestureRecognizer.h"
#include "platform/ui/scrolling/TableView.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/text/TextView.h"
#include "platform/ui/views/Window.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin::ui {
namespace {

// A hardware key to whatever has the keyboard's focus (the window itself while nothing has).
void key(Qt::Key pressed, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : QApplication::activeWindow(), pressed, modifiers);
    test::drainAnimations();
}

// A screen that counts the Escapes offered to it, taking them or not.
class Escaping : public ViewController {
public:
    explicit Escaping(bool takes = true) : takes_(takes) {}
    bool accessibilityPerformEscape() override {
        ++escapes;
        return takes_;
    }
    int escapes = 0;

private:
    bool takes_;
};

class KeyboardFocusTest : public testing::Test {
protected:
    ImmediateAnimations immediate;
    Window window{nullptr};
    std::shared_ptr<ViewController> root = std::make_shared<ViewController>();

    void SetUp() override {
        window.setRootViewController(root);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(test::runUntil([&] { return window.isActiveWindow(); }));
    }

    Button* button(const QString& name, const QRectF& frame, View* in = nullptr) {
        auto* made = new Button(Button::Type::System);
        made->setTitle(name);
        made->setAccessibilityIdentifier(name);
        made->setAccessibilityLabel(name);
        made->setFrame(frame);
        (in ? in : root->view())->addSubview(made);
        return made;
    }
    // Where the focus is after each of `presses` Tabs (Shift+Tab when backwards), by identifier.
    QStringList tabs(int presses, bool backwards = false) {
        QStringList visited;
        for (int press = 0; press < presses; ++press) {
            key(Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
            View* focused = window.keyboardFocusedView();
            visited << (focused ? focused->accessibilityIdentifier() : QStringLiteral("none"));
        }
        return visited;
    }
};

TEST_F(KeyboardFocusTest, TabGoesThroughTheShownControlsInReadingOrderRoundTheEnd) {
    // Made out of order; a row's controls of different heights stay one row.
    button(QStringLiteral("Bottom"), QRectF(20, 500, 100, 44));
    button(QStringLiteral("TopRight"), QRectF(250, 30, 100, 30));
    button(QStringLiteral("TopLeft"), QRectF(20, 24, 100, 44));
    auto* field = new TextField();
    field->setAccessibilityIdentifier(QStringLiteral("Field"));
    field->setFrame(QRectF(20, 200, 300, 30));
    root->view()->addSubview(field);
    auto* tappable = new Label(QStringLiteral("Tappable"));
    tappable->setAccessibilityIdentifier(QStringLiteral("Tappable"));
    tappable->setFrame(QRectF(20, 300, 200, 30));
    tappable->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([](GestureRecognizer&) {}));
    root->view()->addSubview(tappable);
    // None of these is reached: hidden, disabled, faded out, not taking touches, nothing to press,
    // inside an element heard as one.
    button(QStringLiteral("Hidden"), QRectF(20, 100, 100, 30))->setHidden(true);
    button(QStringLiteral("Disabled"), QRectF(20, 130, 100, 30))->setEnabled(false);
    button(QStringLiteral("Faded"), QRectF(20, 160, 100, 30))->setAlpha(0);
    button(QStringLiteral("Untouchable"), QRectF(20, 400, 100, 30))->setUserInteractionEnabled(false);
    (new Label(QStringLiteral("Words"), root->view()))->setFrame(QRectF(20, 440, 100, 30));
    auto* element = new View(root->view());
    element->setIsAccessibilityElement(true);
    element->setAccessibilityLabel(QStringLiteral("Element"));
    element->setFrame(QRectF(150, 500, 200, 60));
    button(QStringLiteral("InsideElement"), QRectF(0, 0, 100, 40), element);

    EXPECT_EQ(tabs(6), QStringList({"TopLeft", "TopRight", "Field", "Tappable", "Bottom", "TopLeft"}));
    EXPECT_EQ(tabs(3, true), QStringList({"Bottom", "Tappable", "Field"}));
    // A text input reached by Tab is the first responder, with the keys up.
    EXPECT_EQ(window.firstResponder(), field);
    // A lone field hands Tab on to the other controls, and leaving it lowers the keyboard.
    EXPECT_EQ(tabs(1), QStringList({"Tappable"}));
    EXPECT_EQ(window.firstResponder(), nullptr);
    EXPECT_TRUE(tappable->hasFocus());
}

TEST_F(KeyboardFocusTest, OnlyTheScreenInFrontIsReachedNotTheOneUnderAnAlert) {
    button(QStringLiteral("Beneath"), QRectF(20, 100, 100, 44));
    EXPECT_EQ(tabs(1), QStringList({"Beneath"}));
    auto alert =
        std::make_shared<AlertController>(QStringLiteral("Sure?"), QString(), AlertController::Style::Alert);
    alert->addAction(std::make_shared<AlertAction>(QStringLiteral("Cancel"), AlertAction::Style::Cancel));
    alert->addAction(std::make_shared<AlertAction>(QStringLiteral("OK"), AlertAction::Style::Default));
    root->presentViewController(alert, true);
    test::drainAnimations();
    // The focus does not stay beneath what came.
    EXPECT_EQ(window.keyboardFocusedView(), nullptr);
    EXPECT_EQ(tabs(3), QStringList({"Cancel", "OK", "Cancel"}));
}

TEST_F(KeyboardFocusTest, SpaceAndReturnPressTheFocusedControlAsATapDoes) {
    int taps = 0;
    button(QStringLiteral("Go"), QRectF(20, 100, 100, 44))->addTarget(Control::TouchUpInside, [&](Control&) {
        ++taps;
    });
    auto* toggle = new Switch();
    toggle->setAccessibilityIdentifier(QStringLiteral("Switch"));
    toggle->setAccessibilityLabel(QStringLiteral("Switch"));
    toggle->setFrame(QRectF(20, 200, 51, 31));
    root->view()->addSubview(toggle);
    int flips = 0;
    toggle->addTarget(Control::ValueChanged, [&](Control&) { ++flips; });
    int recognized = 0;
    auto* tappable = new Label(QStringLiteral("Tappable"), root->view());
    tappable->setAccessibilityIdentifier(QStringLiteral("Tappable"));
    tappable->setFrame(QRectF(20, 300, 200, 30));
    tappable->addGestureRecognizer(
        std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++recognized; }));

    struct Case {
        const char* name;
        Qt::Key key;
        int tabsToIt;
        int* presses;
    };
    const Case cases[] = {
        {"Space on a button", Qt::Key_Space, 1, &taps},
        {"Return on a button", Qt::Key_Return, 0, &taps},
        {"Enter on a button", Qt::Key_Enter, 0, &taps},
        {"Space on a switch", Qt::Key_Space, 1, &flips},
        {"Return on a switch", Qt::Key_Return, 0, &flips},
        {"Space on a tappable view", Qt::Key_Space, 1, &recognized},
        {"Return on a tappable view", Qt::Key_Return, 0, &recognized},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tabs(c.tabsToIt);
        const int before = *c.presses;
        key(c.key);
        EXPECT_EQ(*c.presses, before + 1);
    }
    EXPECT_FALSE(toggle->isOn());  // flipped twice
    // Other keys press nothing.
    key(Qt::Key_A);
    EXPECT_EQ(recognized, 2);
    EXPECT_EQ(taps, 3);
}

// A sheet a screen adds over its own view as a child screen, or an overlay it adds there, is modal as
// a presented screen is: the focus or the typing beneath leaves as it comes, no key reaches what it
// covers, and Tab goes round what it holds until it goes.
TEST_F(KeyboardFocusTest, AModalViewAddedOverAScreenKeepsTheKeysFromWhatItCovers) {
    int taps = 0;
    button(QStringLiteral("Beneath"), QRectF(20, 100, 100, 44))
        ->addTarget(Control::TouchUpInside, [&](Control&) { ++taps; });
    auto* field = new TextField();
    field->setAccessibilityIdentifier(QStringLiteral("Field"));
    field->setFrame(QRectF(20, 200, 300, 30));
    root->view()->addSubview(field);

    struct Case {
        const char* name;
        // Where the keys are as the cover comes: Tabs from nothing.
        int tabsBefore;
        bool asChildScreen;
    };
    const Case cases[] = {
        {"a child screen's sheet over the focused button", 1, true},
        {"a child screen's sheet over the field typed in", 2, true},
        {"an overlay over the focused button", 1, false},
        {"an overlay over the field typed in", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.makeFirstResponder(nullptr);
        if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
        tabs(c.tabsBefore);
        ASSERT_TRUE(window.keyboardFocusedView());
        auto sheet = std::make_shared<ViewController>();
        View* cover = c.asChildScreen ? sheet->view() : new View();
        cover->setFrame(root->view()->bounds());
        cover->setBackgroundColor(QColor(0, 0, 0, 100));
        button(QStringLiteral("Row"), QRectF(0, 400, 375, 44), cover);
        button(QStringLiteral("Close"), QRectF(300, 350, 44, 44), cover);
        if (c.asChildScreen) root->addChildViewController(sheet);
        root->view()->addSubview(cover);
        if (c.asChildScreen) sheet->didMoveToParentViewController(root.get());

        EXPECT_EQ(window.keyboardFocusedView(), nullptr);
        EXPECT_EQ(window.firstResponder(), nullptr);
        key(Qt::Key_Space);
        key(Qt::Key_A);
        EXPECT_EQ(taps, 0);
        EXPECT_EQ(field->text(), QString());
        EXPECT_EQ(tabs(3), QStringList({"Close", "Row", "Close"}));

        if (c.asChildScreen) sheet->removeFromParentViewController();
        cover->removeFromSuperview();
        delete cover;
        EXPECT_EQ(tabs(2), QStringList({"Beneath", "Field"}));
    }
}

// Escape under a modal view added over a screen goes no further than the modal view's own screen:
// the screen it covers (one whose Escape goes back) keeps its place.
TEST_F(KeyboardFocusTest, EscapeOverAModalViewNeverReachesTheScreenItCovers) {
    auto covered = std::make_shared<Escaping>();
    window.setRootViewController(covered);
    button(QStringLiteral("Beneath"), QRectF(20, 100, 100, 44), covered->view());

    struct Case {
        const char* name;
        bool asChildScreen;
        bool sheetTakesEscape;
        bool focusInside;
        // A dimming that closes what it dims on a tap closes it on Escape too.
        bool closesOnATap;
    };
    const Case cases[] = {
        {"a child screen's sheet that closes on Escape", true, true, false, false},
        {"a child screen's sheet that ignores Escape, its row focused", true, false, true, false},
        {"a child screen's sheet that ignores Escape, nothing focused", true, false, false, false},
        {"an overlay, its row focused", false, false, true, false},
        {"an overlay, nothing focused", false, false, false, false},
        {"a dimming closing on a tap, its row focused", false, false, true, true},
        {"a dimming closing on a tap, nothing focused", false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
        auto sheet = std::make_shared<Escaping>(c.sheetTakesEscape);
        View* cover = c.asChildScreen ? sheet->view() : new View();
        cover->setFrame(covered->view()->bounds());
        cover->setBackgroundColor(QColor(0, 0, 0, 100));
        int closed = 0;
        if (c.closesOnATap)
            cover->addGestureRecognizer(
                std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++closed; }));
        button(QStringLiteral("Row"), QRectF(0, 400, 375, 44), cover);
        if (c.asChildScreen) covered->addChildViewController(sheet);
        covered->view()->addSubview(cover);
        if (c.asChildScreen) sheet->didMoveToParentViewController(covered.get());
        if (c.focusInside) {
            EXPECT_EQ(tabs(1), QStringList({"Row"}));
        }

        key(Qt::Key_Escape);
        EXPECT_EQ(covered->escapes, 0);
        EXPECT_EQ(sheet->escapes, c.asChildScreen ? 1 : 0);
        EXPECT_EQ(closed, c.closesOnATap ? 1 : 0);

        if (c.asChildScreen) sheet->removeFromParentViewController();
        cover->removeFromSuperview();
        delete cover;
    }
    // Uncovered, the screen takes it again.
    key(Qt::Key_Escape);
    EXPECT_EQ(covered->escapes, 1);
}

// A screen sliding in over the one it leaves lies over it, as a cover does, but it is its
// navigation's to go back from: Escape on it goes back.
TEST_F(KeyboardFocusTest, EscapeOnAScreenSlidingInOverTheOneItLeavesGoesBack) {
    auto first = std::make_shared<ViewController>();
    first->view()->setBackgroundColor(Qt::white);
    auto navigation = std::make_shared<NavigationController>(first);
    window.setRootViewController(navigation);
    auto second = std::make_shared<ViewController>();
    second->view()->setBackgroundColor(Qt::white);
    ViewAnimation::setImmediate(false);
    navigation->pushViewController(second, true);
    ASSERT_TRUE(first->view()->isVisibleTo(&window));
    ASSERT_TRUE(accessibility::isCoveredByModalView(first->view()));
    QTest::keyClick(&window, Qt::Key_Escape);
    ViewAnimation::setImmediate(true);
    test::drainAnimations();
    test::drainMainQueue();
    EXPECT_EQ(navigation->viewControllers(), NavigationController::Stack{first});
}

// A screen that hides the navigation bar and goes back by its own way (a profile's own Back).
class OwnWayBackScreen : public ViewController {
public:
    void viewWillAppear(bool animated) override {
        ViewController::viewWillAppear(animated);
        navigationController()->setNavigationBarHidden(true, animated);
    }
    bool accessibilityPerformEscape() override {
        navigationController()->popViewControllerAnimated(true);
        return true;
    }
};

// Keys are the screen coming in from the moment it starts to come, on a pop too: a second Escape
// while the first one's screen slides away goes back from the screen it uncovers, whether the
// leaving screen's field still had the focus or nothing had, also where the uncovered screen hides
// the bar and goes back its own way (a chat popped back to a profile).
TEST_F(KeyboardFocusTest, ASecondEscapeDuringAPopGoesBackFromTheScreenComingBack) {
    for (const bool typing : {true, false}) {
        SCOPED_TRACE(typing ? "typing in the leaving screen's field" : "nothing focused");
        auto navigation = std::make_shared<NavigationController>(std::make_shared<ViewController>());
        window.setRootViewController(navigation);
        navigation->pushViewController(std::make_shared<OwnWayBackScreen>(), false);
        auto top = std::make_shared<ViewController>();
        top->view()->setBackgroundColor(Qt::white);
        navigation->pushViewController(top, false);
        navigation->setNavigationBarHidden(false, false);
        test::drainAnimations();
        if (typing) {
            auto* field = new TextField();
            field->setFrame(QRectF(20, 200, 200, 40));
            top->view()->addSubview(field);
            ASSERT_TRUE(field->becomeFirstResponder());
            ASSERT_TRUE(test::runUntil([&] { return field->isFirstResponder(); }));
        }
        // As the window system hands them on, the animations left running.
        const auto escape = [] {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : QApplication::activeWindow(), Qt::Key_Escape);
        };
        ViewAnimation::setImmediate(false);
        escape();
        ASSERT_EQ(navigation->viewControllers().size(), 2u);
        ASSERT_EQ(navigation->viewControllers().back()->appearance(), ViewController::Appearance::Appearing);
        escape();
        ViewAnimation::setImmediate(true);
        test::drainAnimations();
        test::drainMainQueue();
        EXPECT_EQ(navigation->viewControllers().size(), 1u);
    }
}

// The contextual menu over a screen holds the keys as it holds a screen reader: the typing beneath
// it keeps its place with the keyboard up, Tab goes round the menu's items alone, no key reaches what
// it covers, and Escape closes the menu alone; the typing has its keys again, and the next Escape
// goes back.
TEST_F(KeyboardFocusTest, TheContextualMenuHoldsTheKeysAndEscapeClosesItAlone) {
    class Row : public View {
    public:
        bool canPerformAction(const QString& action, const QObject* sender) const override {
            return action == QStringLiteral("copy") || action == QStringLiteral("delete") ||
                   View::canPerformAction(action, sender);
        }
    };
    auto chat = std::make_shared<Escaping>();
    window.setRootViewController(chat);
    int backs = 0;
    button(QStringLiteral("Back"), QRectF(0, 20, 60, 44), chat->view())
        ->addTarget(Control::TouchUpInside, [&](Control&) { ++backs; });
    auto* row = new Row();
    row->setFrame(QRectF(0, 300, 375, 60));
    chat->view()->addSubview(row);
    auto* field = new TextField();
    field->setAccessibilityIdentifier(QStringLiteral("Message"));
    field->setFrame(QRectF(10, 420, 300, 30));
    chat->view()->addSubview(field);
    EXPECT_EQ(tabs(2), QStringList({"Back", "Message"}));
    key(Qt::Key_A);
    ASSERT_EQ(field->text(), "a");

    MenuController& menu = MenuController::sharedMenuController();
    menu.setMenuItems({MenuItem(QStringLiteral("Copy"), QStringLiteral("copy")),
                       MenuItem(QStringLiteral("Delete"), QStringLiteral("delete"))});
    menu.setTargetRect(row->bounds(), row);
    menu.setMenuVisible(true, true);
    test::drainAnimations();
    ASSERT_TRUE(menu.isMenuVisible());
    EXPECT_EQ(window.firstResponder(), field);
    EXPECT_TRUE(window.keyboard().isVisible());
    key(Qt::Key_B);
    EXPECT_EQ(field->text(), "a");
    EXPECT_EQ(tabs(3), QStringList({"copy", "delete", "copy"}));
    EXPECT_EQ(tabs(1, true), QStringList({"delete"}));

    key(Qt::Key_Escape);
    test::drainMainQueue();
    EXPECT_FALSE(menu.isMenuVisible());
    EXPECT_EQ(chat->escapes, 0);
    EXPECT_EQ(backs, 0);
    EXPECT_EQ(window.firstResponder(), field);
    key(Qt::Key_C);
    EXPECT_EQ(field->text(), "ac");

    key(Qt::Key_Escape);
    EXPECT_EQ(chat->escapes, 1);
    menu.setMenuItems({});
    menu.setTargetRect(QRectF(), nullptr);
}

TEST_F(KeyboardFocusTest, ATableCellIsReachedAndItsReturnSelectsIt) {
    class Rows : public TableViewDataSource, public TableViewDelegate {
    public:
        std::vector<int> selected;
        int numberOfRowsInSection(TableView&, int) override { return 40; }
        TableViewCell* cellForRowAtIndexPath(TableView& view, const IndexPath& indexPath) override {
            TableViewCell* cell = view.dequeueReusableCell(QStringLiteral("row"), indexPath);
            cell->textLabel()->setText(QStringLiteral("Row %1").arg(indexPath.row()));
            cell->setAccessibilityIdentifier(QStringLiteral("Row %1").arg(indexPath.row()));
            return cell;
        }
        void didSelectRow(TableView&, const IndexPath& indexPath) override {
            selected.push_back(indexPath.row());
        }
    };
    auto rows = std::make_shared<Rows>();
    auto* table = new TableView();
    table->setFrame(QRectF(0, 20, 375, 647));
    table->registerCell(QStringLiteral("row"), [] { return new TableViewCell(); });
    root->view()->addSubview(table);
    table->setDataSource(rows);
    table->setDelegate(rows);
    table->layoutIfNeeded();
    EXPECT_EQ(tabs(2), QStringList({"Row 0", "Row 1"}));
    key(Qt::Key_Return);
    EXPECT_EQ(rows->selected, std::vector<int>{1});
    // Back round the end: the last row shown, scrolled wholly into sight.
    tabs(2, true);
    View* last = window.keyboardFocusedView();
    ASSERT_NE(last, nullptr);
    const QRectF shown = last->convertRect(last->bounds(), table);
    EXPECT_GE(shown.top(), table->bounds().top());
    EXPECT_LE(shown.bottom(), table->bounds().bottom() + 0.5);
}

TEST_F(KeyboardFocusTest, AListIsReadWholeWhereItsFirstRowStandsAndKeepsTheFocusAcrossAReload) {
    class Rows : public TableViewDataSource {
    public:
        int numberOfRowsInSection(TableView&, int) override { return 12; }
        TableViewCell* cellForRowAtIndexPath(TableView& view, const IndexPath& indexPath) override {
            TableViewCell* cell = view.dequeueReusableCell(QStringLiteral("row"), indexPath);
            cell->textLabel()->setText(QStringLiteral("Row %1").arg(indexPath.row()));
            cell->setAccessibilityIdentifier(QStringLiteral("Row %1").arg(indexPath.row()));
            return cell;
        }
    };
    auto rows = std::make_shared<Rows>();
    // A list under a bar at the top, with a tab bar over its lower rows.
    auto* table = new TableView();
    table->setFrame(QRectF(0, 0, 375, 667));
    table->setContentInset(EdgeInsets{64, 0, 0, 0});
    table->registerCell(QStringLiteral("row"), [] { return new TableViewCell(); });
    root->view()->addSubview(table);
    table->setDataSource(rows);
    table->setContentOffset(QPointF(0, -64));
    table->layoutIfNeeded();
    button(QStringLiteral("Top"), QRectF(10, 20, 60, 44));
    button(QStringLiteral("TabLeft"), QRectF(0, 618, 187, 49));
    button(QStringLiteral("TabRight"), QRectF(188, 618, 187, 49));
    const QStringList order = tabs(15);
    EXPECT_EQ(order.first(), "Top");
    EXPECT_EQ(order.at(1), "Row 0");
    EXPECT_EQ(order.mid(order.indexOf("TabLeft"), 2), QStringList({"TabLeft", "TabRight"}));
    EXPECT_EQ(order.filter(QStringLiteral("Row")).size(), order.indexOf("TabLeft") - 1);
    // A reload takes the cells back: the row shown in the focused one's place takes the focus.
    tabs(3);
    View* focused = window.keyboardFocusedView();
    ASSERT_NE(focused, nullptr);
    const QString name = focused->accessibilityIdentifier();
    table->reloadData();
    table->layoutIfNeeded();
    ASSERT_TRUE(test::runUntil([&] { return window.keyboardFocusedView() != nullptr; }));
    EXPECT_EQ(window.keyboardFocusedView()->accessibilityIdentifier(), name);
    EXPECT_TRUE(window.keyboardFocusedView()->hasFocus());
}

TEST_F(KeyboardFocusTest, TheFocusedControlIsOutlinedByARingThatGoesWithTheFocus) {
    Button* go = button(QStringLiteral("Go"), QRectF(120, 300, 135, 44));
    go->setBackgroundColor(QColor(0, 122, 255));
    go->setTitleColor(Qt::white);
    go->setCornerRadius(6);
    auto* field = new TextField();
    root->view()->addSubview(field);
    field->setFrame(QRectF(20, 100, 335, 30));
    root->view()->setBackgroundColor(Qt::white);
    tabs(2);
    ASSERT_EQ(window.keyboardFocusedView(), go);
    View* ring = window.focusRing();
    ASSERT_NE(ring, nullptr);
    ASSERT_TRUE(ring->isVisible());
    // Around the button, a little outside it, drawn over the screen in the tint.
    const QRect around = QRect(go->mapTo(&window, QPoint(0, 0)), go->size());
    EXPECT_TRUE(ring->geometry().contains(around));
    EXPECT_FALSE(around.contains(ring->geometry()));
    test::saveScreenshot(&window, QStringLiteral("keyboard-focus-ring"));
    const QImage shot = window.grab().toImage();
    const QColor onTheRing = shot.pixelColor(
        QPoint(ring->geometry().center().x(), ring->geometry().top() + 2) * shot.devicePixelRatio());
    EXPECT_LT(onTheRing.red(), 60) << onTheRing.name().toStdString();
    EXPECT_GT(onTheRing.blue(), 200) << onTheRing.name().toStdString();
    // The ring follows its control.
    go->setFrame(QRectF(120, 400, 135, 44));
    EXPECT_TRUE(test::runUntil(
        [&] { return ring->geometry().contains(QRect(go->mapTo(&window, QPoint(0, 0)), go->size())); }));
    // A tap in a field moves the focus by other means: no ring.
    test::tap(field);
    test::drainAnimations();
    EXPECT_EQ(window.keyboardFocusedView(), nullptr);
    EXPECT_FALSE(ring->isVisible());
}

// The views painted, by identifier (else class), while `change` is made and the window draws what
// it asked for.
QStringList paintedAfter(const std::function<void()>& change) {
    struct Recorder : QObject {
        bool eventFilter(QObject* object, QEvent* event) override {
            if (event->type() == QEvent::Paint) {
                const QString name = object->objectName();
                painted << (name.isEmpty() ? QString::fromLatin1(object->metaObject()->className()) : name);
            }
            return false;
        }
        QStringList painted;
    } recorder;
    QCoreApplication::instance()->installEventFilter(&recorder);
    change();
    for (int turn = 0; turn < 5; ++turn) {
        QCoreApplication::processEvents();
        test::drainMainQueue();
    }
    QCoreApplication::instance()->removeEventFilter(&recorder);
    recorder.painted.removeDuplicates();
    return recorder.painted;
}

// The ring is placed again before every frame: a frame asked for by any change elsewhere (a
// caret's blink, a new message) must not repaint the ring and all it covers, and values set again
// unchanged, as a cell or the status bar is refreshed, paint nothing at all.
TEST_F(KeyboardFocusTest, AnUpdateRepaintsOnlyWhatChangedAndNothingChangedPaintsNothing) {
    root->view()->setBackgroundColor(Qt::white);
    Button* go = button(QStringLiteral("Go"), QRectF(120, 300, 135, 44));
    go->setBackgroundColor(QColor(0, 122, 255));
    go->setCornerRadius(6);
    go->setTintColor(Qt::white);
    auto* status = new Label(QStringLiteral("Online"));
    status->setAccessibilityIdentifier(QStringLiteral("Status"));
    status->setFrame(QRectF(20, 100, 200, 30));
    status->setShadow(TextShadow{QPointF(1, 1), 2, Qt::gray});
    root->view()->addSubview(status);
    tabs(1);
    ASSERT_EQ(window.keyboardFocusedView(), go);
    ASSERT_TRUE(window.focusRing() && window.focusRing()->isVisible());
    paintedAfter([] {});

    const QStringList changed = paintedAfter([&] { status->setText(QStringLiteral("Away")); });
    EXPECT_TRUE(changed.contains(QStringLiteral("Status"))) << changed.join(", ").toStdString();
    EXPECT_FALSE(changed.contains(QStringLiteral("FocusRing"))) << changed.join(", ").toStdString();
    EXPECT_FALSE(changed.contains(QStringLiteral("Go"))) << changed.join(", ").toStdString();

    const QStringList unchanged = paintedAfter([&] {
        status->setText(QStringLiteral("Away"));
        status->setTextColor(status->textColor());
        status->setFont(status->font());
        status->setTextAlignment(status->textAlignment());
        status->setNumberOfLines(status->numberOfLines());
        status->setShadow(status->shadow());
        go->setTintColor(Qt::white);
        go->setBackgroundColor(QColor(0, 122, 255));
        go->setCornerRadius(6);
        root->view()->setBackgroundColor(Qt::white);
        window.updateStatusBar();
    });
    EXPECT_TRUE(unchanged.isEmpty()) << unchanged.join(", ").toStdString();
}

// A screen that goes away takes the ring with it, however it goes: replaced on its navigation
// stack (a sign-in's form), replaced as the window's root, or its field deleted while focused.
TEST_F(KeyboardFocusTest, TheRingGoesWithTheScreenThatHeldTheFocus) {
    enum class Leaving { StackReplaced, RootReplaced, FieldDeleted };
    for (const Leaving leaving : {Leaving::StackReplaced, Leaving::RootReplaced, Leaving::FieldDeleted}) {
        SCOPED_TRACE(int(leaving));
        auto form = std::make_shared<ViewController>();
        auto navigation = std::make_shared<NavigationController>(form);
        navigation->setNavigationBarHidden(true, false);
        window.setRootViewController(navigation);
        auto* field = new TextField();
        field->setAccessibilityIdentifier(QStringLiteral("Password"));
        field->setFrame(QRectF(20, 230, 335, 40));
        form->view()->addSubview(field);
        auto* button = new Button(Button::Type::System);
        button->setTitle(QStringLiteral("Sign In"));
        button->setFrame(QRectF(20, 300, 335, 44));
        form->view()->addSubview(button);
        test::drainAnimations();
        tabs(1);
        ASSERT_EQ(window.keyboardFocusedView(), field);
        View* ring = window.focusRing();
        ASSERT_TRUE(ring && ring->isVisible());

        auto next = std::make_shared<ViewController>();
        next->view()->setBackgroundColor(Qt::white);
        switch (leaving) {
            case Leaving::StackReplaced:
                navigation->setViewControllers({next}, false);
                break;
            case Leaving::RootReplaced:
                window.setRootViewController(next);
                break;
            case Leaving::FieldDeleted:
                delete field;
                break;
        }
        form.reset();
        test::drainMainQueue();
        test::drainAnimations();
        EXPECT_TRUE(test::runUntil([&] { return !ring->isVisible(); }));
        EXPECT_EQ(window.keyboardFocusedView(), nullptr);
    }
    window.setRootViewController(root);
}

TEST_F(KeyboardFocusTest, EscapeCancelsAnAlertOrSheetByItsCancelAction) {
    struct Case {
        const char* name;
        AlertController::Style style;
        bool withCancel;
        bool focused;
    };
    const Case cases[] = {
        {"alert, nothing focused", AlertController::Style::Alert, true, false},
        {"alert, its button focused", AlertController::Style::Alert, true, true},
        {"sheet", AlertController::Style::ActionSheet, true, false},
        {"alert without a cancel action", AlertController::Style::Alert, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto alert = std::make_shared<AlertController>(QStringLiteral("Sure?"), QString(), c.style);
        QStringList ran;
        if (c.withCancel)
            alert->addAction(
                std::make_shared<AlertAction>(QStringLiteral("Cancel"), AlertAction::Style::Cancel,
                                              [&](AlertAction& action) { ran << action.title(); }));
        alert->addAction(std::make_shared<AlertAction>(QStringLiteral("Delete"),
                                                       AlertAction::Style::Destructive,
                                                       [&](AlertAction& action) { ran << action.title(); }));
        root->presentViewController(alert, true);
        test::drainAnimations();
        if (c.focused) tabs(2);
        key(Qt::Key_Escape);
        if (c.withCancel) {
            EXPECT_EQ(root->presentedViewController(), nullptr);
            EXPECT_EQ(ran, QStringList({"Cancel"}));
        } else {
            EXPECT_EQ(root->presentedViewController(), alert);
            EXPECT_TRUE(ran.isEmpty());
            root->dismissViewController(false);
            test::drainAnimations();
        }
    }
}

TEST_F(KeyboardFocusTest, EscapeGoesBackWhereTheNavigationShowsABackButton) {
    auto navigation = std::make_shared<NavigationController>(std::make_shared<ViewController>());
    window.setRootViewController(navigation);
    const auto push = [&] {
        auto screen = std::make_shared<ViewController>();
        button(QStringLiteral("Inside"), QRectF(20, 200, 100, 44), screen->view());
        navigation->pushViewController(screen, false);
        test::drainAnimations();
    };
    // From a focused control of the pushed screen, and with nothing focused.
    push();
    EXPECT_EQ(tabs(2), QStringList({"Back", "Inside"}));
    key(Qt::Key_Escape);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    push();
    key(Qt::Key_Escape);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    // At the root nothing is left to go back to.
    key(Qt::Key_Escape);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    // A screen's own back item in the bar's place is pressed as the bar's would be.
    auto own = std::make_shared<ViewController>();
    int pressed = 0;
    auto item = std::make_shared<BarButtonItem>(QStringLiteral("Close"), BarButtonItem::Style::Plain, [&] {
        ++pressed;
        navigation->popViewControllerAnimated(false);
    });
    item->setBackItem(true);
    own->navigationItem().setLeftBarButtonItem(item);
    navigation->pushViewController(own, false);
    test::drainAnimations();
    key(Qt::Key_Escape);
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    // A hidden bar shows no back button to go by.
    push();
    navigation->setNavigationBarHidden(true, false);
    test::drainAnimations();
    key(Qt::Key_Escape);
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
}

// A screen whose bar shows no back button (a picker shown on its own, a step that put the system
// Cancel in the back button's place) leaves by Escape as a hand would: by its marked back item, else
// its system Cancel, else its system Done; where a back button shows, Escape goes back, never by
// Done. A title alone says nothing: an item merely titled "Cancel" is not pressed.
TEST_F(KeyboardFocusTest, EscapeLeavesAScreenWithoutABackButtonByItsSystemCancelElseItsSystemDone) {
    // Items by what they are: "system Cancel", "system Done", "marked NAME" (a back item), else a title.
    struct Case {
        const char* name;
        QStringList left, right;
        bool pushed;
        QString pressed;
    };
    const Case cases[] = {
        {"Cancel on the left, Done on the right", {"system Cancel"}, {"system Done"}, false, "Cancel"},
        {"Cancel alone on the right", {}, {"system Cancel"}, false, "Cancel"},
        {"Done alone", {}, {"system Done"}, false, "Done"},
        {"a marked back item on the right before Done", {}, {"marked Close", "system Done"}, false, "Close"},
        {"pushed: the bar's Back, not Done", {}, {"system Done"}, true, ""},
        {"items merely titled Cancel and Done", {"Cancel"}, {"Done"}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto first = std::make_shared<ViewController>();
        auto navigation = std::make_shared<NavigationController>(first);
        window.setRootViewController(navigation);
        auto screen = c.pushed ? std::make_shared<ViewController>() : first;
        QString pressed;
        const auto items = [&](const QStringList& kinds) {
            NavigationItem::Items made;
            for (const QString& kind : kinds) {
                std::shared_ptr<BarButtonItem> item;
                if (kind.startsWith("system ")) {
                    item = std::make_shared<BarButtonItem>(kind == "system Cancel"
                                                               ? BarButtonItem::SystemItem::Cancel
                                                               : BarButtonItem::SystemItem::Done);
                } else {
                    item = std::make_shared<BarButtonItem>(kind.section(QLatin1Char(' '), -1),
                                                           BarButtonItem::Style::Plain, nullptr);
                    item->setBackItem(kind.startsWith("marked "));
                }
                item->setAction([&pressed, title = item->title()] { pressed = title; });
                made.push_back(item);
            }
            return made;
        };
        screen->navigationItem().setLeftBarButtonItems(items(c.left));
        screen->navigationItem().setRightBarButtonItems(items(c.right));
        if (c.pushed) navigation->pushViewController(screen, false);
        test::drainAnimations();
        key(Qt::Key_Escape);
        EXPECT_EQ(pressed, c.pressed);
        EXPECT_EQ(navigation->viewControllers().size(), 1u);
    }
}

// Tab and Shift+Tab leave a field and a text view for the next control, as on any desktop form:
// a member is never held in a field by a key that types an invisible tab. Ctrl+Tab still moves.
TEST_F(KeyboardFocusTest, TabLeavesFieldsAndTextViewsAndTypesNoTab) {
    auto* first = new TextField();
    root->view()->addSubview(first);
    first->setAccessibilityIdentifier(QStringLiteral("First"));
    first->setFrame(QRectF(20, 100, 335, 30));
    auto* second = new TextField();
    root->view()->addSubview(second);
    second->setAccessibilityIdentifier(QStringLiteral("Second"));
    second->setFrame(QRectF(20, 150, 335, 30));
    int taps = 0;
    button(QStringLiteral("Submit"), QRectF(20, 200, 335, 44))
        ->addTarget(Control::TouchUpInside, [&](Control&) { ++taps; });
    auto* notes = new TextView();
    root->view()->addSubview(notes);
    notes->setAccessibilityIdentifier(QStringLiteral("Notes"));
    notes->setFrame(QRectF(20, 300, 335, 100));
    button(QStringLiteral("Send"), QRectF(20, 420, 335, 44));

    EXPECT_EQ(tabs(6), QStringList({"First", "Second", "Submit", "Notes", "Send", "First"}));
    EXPECT_EQ(tabs(5, true), QStringList({"Send", "Notes", "Submit", "Second", "First"}));
    test::typeText(QStringLiteral("a"));
    EXPECT_EQ(tabs(2), QStringList({"Second", "Submit"}));
    EXPECT_EQ(window.firstResponder(), nullptr);
    key(Qt::Key_Space);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(tabs(1), QStringList({"Notes"}));
    test::typeText(QStringLiteral("b"));
    key(Qt::Key_Return);
    test::typeText(QStringLiteral("c"));
    EXPECT_EQ(tabs(1), QStringList({"Send"}));
    EXPECT_EQ(tabs(1, true), QStringList({"Notes"}));
    key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(window.keyboardFocusedView()->accessibilityIdentifier(), "Send");
    // Return types the text view's line break; nothing typed a tab.
    EXPECT_EQ(first->text(), QStringLiteral("a"));
    EXPECT_EQ(notes->text(), QStringLiteral("b\nc"));
}

// A field whose input view stands in the keys' place (a date's wheels): Tab goes from the field onto
// each wheel and on, the field editing all along; the arrows, Page Up and Down, Home and End turn
// the wheel the keys are on, also a wheel pressed, and Escape there is the field's; the field takes no
// text but what the wheels give.
TEST_F(KeyboardFocusTest, AnInputViewsWheelsFollowItsFieldAndTurnByTheKeys) {
    auto screen = std::make_shared<Escaping>();
    window.setRootViewController(screen);
    root = screen;
    auto* field = new TextField();
    field->setAccessibilityIdentifier(QStringLiteral("Date"));
    field->setFrame(QRectF(20, 100, 335, 30));
    root->view()->addSubview(field);
    auto picker = sharedWidget(new DatePicker());
    picker->setMode(DatePicker::Mode::Date);
    picker->setDate(tovrin::Date::fromQDateTime(QDateTime(QDate(2000, 6, 15), QTime(12, 0))));
    field->setInputView(picker);
    const auto shown = [&] { return picker->date().toQDateTime().date().toString(Qt::ISODate); };
    picker->addTarget(Control::ValueChanged, [&](Control&) { field->setText(shown()); });
    button(QStringLiteral("After"), QRectF(20, 200, 335, 44));
    const QString month = QStringLiteral("PickerComponent0"), day = QStringLiteral("PickerComponent1"),
                  year = QStringLiteral("PickerComponent2");

    EXPECT_EQ(tabs(6), QStringList({"Date", month, day, year, "After", "Date"}));
    EXPECT_EQ(tabs(1), QStringList({month}));
    EXPECT_EQ(window.firstResponder(), field);
    EXPECT_TRUE(window.keyboard().isVisible());
    struct Case {
        const char* name;
        int tabs;
        Qt::Key key;
        QString date;
    };
    const Case cases[] = {
        {"Up on the month", 0, Qt::Key_Up, "2000-07-15"},
        {"Down on the month", 0, Qt::Key_Down, "2000-06-15"},
        {"End on the year", 2, Qt::Key_End, "2100-06-15"},
        {"Page Down on the year: the rows in sight but one", 0, Qt::Key_PageDown, "2095-06-15"},
        {"Page Up on the year", 0, Qt::Key_PageUp, "2100-06-15"},
        {"Home on the year", 0, Qt::Key_Home, "1900-06-15"},
        {"a letter on the year", 0, Qt::Key_A, "1900-06-15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tabs(c.tabs);
        key(c.key);
        EXPECT_EQ(shown(), c.date);
        EXPECT_EQ(window.firstResponder(), field);
    }
    EXPECT_EQ(field->text(), "1900-06-15");
    key(Qt::Key_Escape);
    EXPECT_EQ(screen->escapes, 1);

    // Back in the field, nothing typed, deleted or pasted changes what the wheels gave.
    EXPECT_EQ(tabs(3, true), QStringList({day, month, "Date"}));
    test::typeText(QStringLiteral("01/15/1990"));
    key(Qt::Key_Backspace);
    QApplication::clipboard()->setText(QStringLiteral("1/15/1990"));
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "1900-06-15");

    // A wheel pressed takes the keys; the field still edits.
    View* dayWheel = test::find<View>(picker.get(), day);
    ASSERT_NE(dayWheel, nullptr);
    test::tap(dayWheel);
    EXPECT_EQ(window.keyboardFocusedView(), dayWheel);
    EXPECT_EQ(window.firstResponder(), field);
    key(Qt::Key_Up);
    EXPECT_EQ(shown(), "1900-06-16");
    EXPECT_EQ(tabs(2), QStringList({year, "After"}));
    EXPECT_EQ(window.firstResponder(), nullptr);
}

// However text comes in (the paste key, the edit menu, the tree's editable text), no control
// character comes with it: a field takes one line, a text view its line breaks alone.
TEST_F(KeyboardFocusTest, NoControlCharacterComesInWithPastedOrInsertedText) {
    auto* field = new TextField();
    root->view()->addSubview(field);
    field->setFrame(QRectF(20, 100, 335, 30));
    auto* notes = new TextView();
    root->view()->addSubview(notes);
    notes->setFrame(QRectF(20, 200, 335, 100));
    const QString given = QStringLiteral("a\tb\r\nc") + QChar(0x1b) + QStringLiteral("d\x7f");
    struct Case {
        const char* name;
        std::function<void(View*)> bringIn;
    };
    const Case cases[] = {
        {"the paste key",
         [&](View*) {
             QApplication::clipboard()->setText(given);
             test::pressKey(Qt::Key_V, Qt::ControlModifier);
         }},
        {"the edit menu",
         [&](View* input) {
             QApplication::clipboard()->setText(given);
             if (auto* onField = qobject_cast<TextField*>(input)) {
                 std::unique_ptr<QMenu> menu(onField->createEditMenu());
                 menu->findChild<QAction*>(EditAction::Paste)->trigger();
             } else {
                 qobject_cast<QTextEdit*>(QApplication::focusWidget())->paste();
             }
         }},
        {"the tree's editable text",
         [&](View*) {
             QAccessibleInterface* editor =
                 QAccessible::queryAccessibleInterface(QApplication::focusWidget());
             editor->editableTextInterface()->insertText(0, given);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (View* input : std::initializer_list<View*>{field, notes}) {
            ASSERT_TRUE(input->becomeFirstResponder());
            c.bringIn(input);
        }
        EXPECT_EQ(field->text(), QStringLiteral("a b cd"));
        EXPECT_EQ(notes->text(), QStringLiteral("a b\ncd"));
        field->setText(QString());
        notes->setText(QString());
    }
}

}  // namespace
}  // namespace tovrin::ui
