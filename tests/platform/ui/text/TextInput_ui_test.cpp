/*
 * Drives text fields, text views and custom responders through taps, typing, key presses,
 * input-method commits and drags in a window with its own NotificationCenter, and checks what they
 * edit and how the keyboard moves. The fixture puts two fields in the window and makes it key and
 * visible. It then records each keyboard will/did show/hide notification with its begin frame, end
 * frame and duration, so the tests read names() and heard to see what the keyboard did. The helper
 * classes stand in for app code: a delegate refusing edits past a length, a field overriding its
 * layout rectangles, a responder taking focus on a tap, an accessory logging where its host
 * stands, and a row sizing a text view to its text. The last test checks TextEdit::between on its
 * own.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTextEdit>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/scrolling/ScrollView.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/text/TextView.h"
#include "platform/ui/views/Window.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin::ui {
namespace {

// Refuses any edit that would make the text longer than the limit.
class LimitedLength : public TextFieldDelegate, public TextViewDelegate {
public:
    // The limit is in UTF-16 units, since check compares it with QString sizes.
    explicit LimitedLength(int limit) : limit_(limit) {}
    bool shouldChangeCharacters(TextField& field, const TextEdit& edit) override {
        return check(field.text(), edit);
    }
    bool shouldChangeText(TextView& view, const TextEdit& edit) override { return check(view.text(), edit); }
    // Every edit asked about, in order, whether allowed or refused; the tests count these and read
    // their ranges.
    std::vector<TextEdit> asked;

private:
    // Logs the edit before deciding. The length after the edit is the current size, minus the
    // replaced length, plus the replacement's size. Example, limit 5 and text abcde: typing f at 5
    // gives 5-0+1=6, refused; backspace gives 5-1+0=4, allowed.
    bool check(const QString& text, const TextEdit& edit) {
        asked.push_back(edit);
        return text.size() - edit.length + edit.replacement.size() <= limit_;
    }
    int limit_;
};

// Moves its text right and, when asked, down; narrows it further while editing; moves the right
// view in from the edge; asks for more height. The hooks a form field overrides.
class ShiftedField : public TextField {
public:
    double down = 0;
    // down starts at 0; a test sets it later and lays the field out again to move the text
    // vertically.
    QRectF textRectForBounds(const QRectF& bounds) const override {
        return TextField::textRectForBounds(bounds).translated(14, down);
    }
    // Built on this class's own textRectForBounds, so the 14-point shift and any down offset carry
    // over, and then 10 more points come off the right edge.
    QRectF editingRectForBounds(const QRectF& bounds) const override {
        return textRectForBounds(bounds).adjusted(0, 0, -10, 0);
    }
    QRectF rightViewRectForBounds(const QRectF& bounds) const override {
        return TextField::rightViewRectForBounds(bounds).translated(-5, 0);
    }
    // Adds 20 to the height only; sizeToFit is then expected to give the plain field's height plus
    // 20.
    QSizeF intrinsicContentSize() const override { return TextField::intrinsicContentSize() + QSizeF(0, 20); }
    // Reads the geometry of the QLineEdit child, the widget layout actually places, so a test sees
    // the rectangle that was applied and not only what the hooks return.
    QRectF editorFrame() const { return QRectF(findChild<QLineEdit*>()->geometry()); }
};

// Takes a tap to become first responder, as a view that brings up only its input views does.
class TappableResponder : public View {
public:
    // These are returned from inputView and inputAccessoryView. Changing them while first
    // responder takes effect only after reloadInputViews.
    std::shared_ptr<View> input;
    std::shared_ptr<View> accessory;
    // When set, the view takes taps even after setUserInteractionEnabled(false), because
    // isUserInteractionEnabled below ignores that flag.
    bool alwaysInteractive = false;
    bool canBecomeFirstResponder() const override { return true; }
    bool isUserInteractionEnabled() const override {
        return alwaysInteractive || View::isUserInteractionEnabled();
    }
    std::shared_ptr<View> inputView() const override { return input; }
    std::shared_ptr<View> inputAccessoryView() const override { return accessory; }
    // Becomes first responder when a touch ends, so one tap is all a test needs to bring up its
    // input views.
    void touchesEnded(const Touches&) override { becomeFirstResponder(); }
};

// Notes, at every layout, where the view holding it stands.
class TrackingAccessory : public View {
public:
    std::vector<double> hostTops;

protected:
    // Logs the superview's top at each layout, or -1 with no superview. Shown, the accessory's
    // superview is the keyboard host view, so these tops follow the keyboard.
    void layoutSubviews() override { hostTops.push_back(superview() ? superview()->frame().top() : -1); }
};

// One keyboard notification: its name and the begin frame, end frame and duration read from its
// user info.
struct Heard {
    QString name;
    QRectF begin;
    QRectF end;
    double duration;
};

class TextInputTest : public testing::Test {
protected:
    ImmediateAnimations immediate;
    std::shared_ptr<NotificationCenter> center = std::make_shared<NotificationCenter>();
    // The window gets the fixture's center, so the observers added in SetUp hear the notifications
    // this window's keyboard sends.
    Window window{nullptr, center};
    TextField* first = new TextField();
    TextField* second = new TextField();
    std::vector<Heard> heard;
    std::vector<NotificationToken> tokens;

    void SetUp() override {
        // Both fields sit well above the keyboard's top at 451 (667 minus 216), so they stay
        // tappable while it is up.
        first->setFrame(QRectF(20, 100, 300, 40));
        second->setFrame(QRectF(20, 160, 300, 40));
        window.addSubview(first);
        window.addSubview(second);
        window.makeKeyAndVisible();
        for (const QString& name : {Keyboard::WillShowNotification, Keyboard::DidShowNotification,
                                    Keyboard::WillHideNotification, Keyboard::DidHideNotification}) {
            // The tokens are kept in the fixture for its whole life along with the observers they
            // stand for.
            tokens.push_back(center->addObserver(name, nullptr, [this](const Notification& notification) {
                heard.push_back(
                    {notification.name,
                     notification.userInfo.value(Keyboard::FrameBeginUserInfoKey).toRectF(),
                     notification.userInfo.value(Keyboard::FrameEndUserInfoKey).toRectF(),
                     notification.userInfo.value(Keyboard::AnimationDurationUserInfoKey).toDouble()});
            }));
        }
    }
    // Names in the order heard, so a test can compare the whole sequence at once.
    QStringList names() const {
        QStringList list;
        for (const auto& each : heard) list << each.name;
        return list;
    }
};

TEST_F(TextInputTest, TakingFocusShowsTheKeyboardWithItsEndFrameAndLeavingHidesIt) {
    test::tap(first);
    test::drainAnimations();
    EXPECT_TRUE(first->isFirstResponder());
    EXPECT_TRUE(first->isEditing());
    ASSERT_EQ(names(), (QStringList{Keyboard::WillShowNotification, Keyboard::DidShowNotification}));
    // Judging by these frames, the window is 375 wide and 667 tall, and the keys are 216 tall.
    // They end at 451 and begin just below the bottom edge.
    EXPECT_EQ(heard[0].end, QRectF(0, 667 - 216, 375, 216));
    EXPECT_EQ(heard[0].begin, QRectF(0, 667, 375, 216));
    EXPECT_DOUBLE_EQ(heard[0].duration, Keyboard::AnimationDuration);
    EXPECT_EQ(window.keyboard().frame(), heard[0].end);

    // Cleared so that the hide sequence is checked alone.
    heard.clear();
    EXPECT_TRUE(test::hideKeyboard(&window));
    EXPECT_FALSE(first->isFirstResponder());
    ASSERT_EQ(names(), (QStringList{Keyboard::WillHideNotification, Keyboard::DidHideNotification}));
    // Hiding ends where showing began, just below the bottom edge.
    EXPECT_EQ(heard[0].end, QRectF(0, 667, 375, 216));
}

// The fields of a form live in a screen's view, below the window's presentation layer.
TEST_F(TextInputTest, TappingAFieldOfTheRootScreenStartsEditingAndReachesFieldsOfAPresentedScreen) {
    auto screen = std::make_shared<ViewController>();
    auto* field = new TextField();
    field->setFrame(QRectF(20, 300, 300, 40));
    screen->view()->addSubview(field);
    window.setRootViewController(screen);
    screen->view()->layoutIfNeeded();
    // A tap only reaches the screen's field once the window is active, so the test waits for that
    // first.
    ASSERT_TRUE(test::runUntil([&] { return window.isActiveWindow(); }));

    test::tap(field);
    EXPECT_TRUE(field->isEditing());
    test::typeText(QStringLiteral("kim"));
    EXPECT_EQ(field->text(), QStringLiteral("kim"));

    auto presented = std::make_shared<ViewController>();
    auto* presentedField = new TextField();
    presentedField->setFrame(QRectF(20, 200, 300, 40));
    presented->view()->addSubview(presentedField);
    // Presented without animation, but drainAnimations still runs before the tap so the presented
    // view is in place.
    screen->presentViewController(presented, false);
    test::drainAnimations();
    test::tap(presentedField);
    EXPECT_TRUE(presentedField->isEditing());

    // After dismissal, taps must reach the root screen's field again.
    presented->dismissViewController(false);
    test::drainAnimations();
    test::tap(field);
    EXPECT_TRUE(field->isEditing());
}

TEST_F(TextInputTest, MovingFromOneFieldToTheNextKeepsTheKeyboardUp) {
    // Cleared after showing, so only notifications from the switch between fields are checked; a
    // switch must send no will-hide.
    ASSERT_TRUE(test::showKeyboard(first));
    heard.clear();
    ASSERT_TRUE(second->becomeFirstResponder());
    test::drainAnimations();
    EXPECT_FALSE(names().contains(Keyboard::WillHideNotification));
    EXPECT_TRUE(window.keyboard().isVisible());
}

TEST_F(TextInputTest, TheAccessoryViewRidesAboveTheKeysAndCountsInTheFrame) {
    auto accessory = sharedWidget(new View());
    accessory->setFrame(QRectF(0, 0, 375, 44));
    first->setInputAccessoryView(accessory);
    ASSERT_TRUE(test::showKeyboard(first));
    // The end frame counts the 44-point accessory: its top is 667-216-44 = 407 and its height is
    // 216+44 = 260.
    EXPECT_EQ(heard.front().end, QRectF(0, 667 - 216 - 44, 375, 260));
    // The accessory lives in the keyboard's host view only while shown; hiding takes it out.
    EXPECT_EQ(accessory->superview(), window.keyboard().hostView());
    test::hideKeyboard(&window);
    EXPECT_EQ(accessory->superview(), nullptr);
}

TEST_F(TextInputTest, TheBandOfAnAccessoryThatTakesNoTouchesLetsTapsThroughToTheScreenBelow) {
    auto* below = new Button();
    // The button spans 411 to 441, inside the accessory's band from 407 to 451 and above the keys.
    below->setFrame(QRectF(20, 667 - 216 - 40, 100, 30));
    window.addSubview(below);
    int taps = 0;
    below->addTarget(Control::TouchUpInside, [&](Control&) { ++taps; });
    auto accessory = sharedWidget(new View());
    accessory->setFrame(QRectF(0, 0, 375, 44));
    first->setInputAccessoryView(accessory);
    // taps is not reset between passes. Interactive, the accessory swallows the tap and the count
    // stays 0; not interactive, the tap falls through and the count becomes 1.
    for (const bool interactive : {true, false}) {
        accessory->setUserInteractionEnabled(interactive);
        ASSERT_TRUE(test::showKeyboard(first));
        ASSERT_TRUE(below->isVisible());
        test::tap(below);
        EXPECT_EQ(taps, interactive ? 0 : 1) << interactive;
        // The keys still take their touches.
        test::tap(test::keyboardKey(&window, "a"));
        EXPECT_TRUE(first->text().endsWith("a")) << interactive;
        test::hideKeyboard(&window);
    }
}

TEST_F(TextInputTest, AnInputViewTakesThePlaceOfTheKeys) {
    auto picker = sharedWidget(new View());
    picker->setFrame(QRectF(0, 0, 375, 180));
    second->setInputView(picker);
    ASSERT_TRUE(test::showKeyboard(second));
    // The 180-point input view replaces the 216-point keys, so the top is 667-180 = 487.
    EXPECT_EQ(heard.front().end, QRectF(0, 667 - 180, 375, 180));
}

TEST_F(TextInputTest, AResponderWithOnlyAnAccessoryShowsItAloneAtTheBottomEdge) {
    auto* holder = new TappableResponder();
    holder->setFrame(QRectF(0, 300, 375, 60));
    holder->accessory = sharedWidget(new View());
    holder->accessory->setFrame(QRectF(0, 0, 375, 50));
    window.addSubview(holder);
    test::tap(holder);
    test::drainAnimations();
    ASSERT_TRUE(holder->isFirstResponder());
    ASSERT_EQ(names(), (QStringList{Keyboard::WillShowNotification, Keyboard::DidShowNotification}));
    // With only an accessory, the keyboard frame is the accessory alone: 50 high, sliding from 667
    // to 617.
    EXPECT_EQ(heard[0].begin, QRectF(0, 667, 375, 50));
    EXPECT_EQ(heard[0].end, QRectF(0, 667 - 50, 375, 50));
    EXPECT_EQ(window.keyboard().frame(), heard[0].end);
    EXPECT_EQ(holder->accessory->superview(), window.keyboard().hostView());
    // Converted to window coordinates, the accessory lands exactly on the announced end frame.
    EXPECT_EQ(holder->accessory->convertRect(holder->accessory->bounds(), nullptr), heard[0].end);

    // A text field brings its keys up below the same kind of accessory.
    heard.clear();
    first->setInputAccessoryView(holder->accessory);
    ASSERT_TRUE(first->becomeFirstResponder());
    test::drainAnimations();
    // The field shows its keys under the shared accessory: 216+50 = 266 high, top 401, with no
    // hide sent in between.
    EXPECT_EQ(window.keyboard().frame(), QRectF(0, 667 - 216 - 50, 375, 266));
    EXPECT_FALSE(names().contains(Keyboard::WillHideNotification));

    heard.clear();
    ASSERT_TRUE(holder->becomeFirstResponder());
    test::drainAnimations();
    // Moving back to the holder shrinks the frame back to the accessory alone.
    EXPECT_EQ(window.keyboard().frame(), QRectF(0, 667 - 50, 375, 50));
    heard.clear();
    EXPECT_TRUE(test::hideKeyboard(&window));
    ASSERT_EQ(names(), (QStringList{Keyboard::WillHideNotification, Keyboard::DidHideNotification}));
    EXPECT_EQ(heard[0].end, QRectF(0, 667, 375, 50));

    // Giving the accessory up while first responder takes it down.
    ASSERT_TRUE(test::showKeyboard(holder));
    heard.clear();
    // With the accessory gone and input views reloaded, the holder stays first responder but has
    // nothing to show, so the keyboard hides with both hide notifications.
    holder->accessory = nullptr;
    holder->reloadInputViews();
    test::drainAnimations();
    EXPECT_TRUE(holder->isFirstResponder());
    EXPECT_FALSE(window.keyboard().isVisible());
    EXPECT_EQ(names(), (QStringList{Keyboard::WillHideNotification, Keyboard::DidHideNotification}));
}

TEST_F(TextInputTest, AViewThatStaysInteractiveIsMadeFirstResponderByATapAndShowsItsInputView) {
    auto* plain = new TappableResponder();
    auto* staying = new TappableResponder();
    for (auto* each : {plain, staying}) {
        each->input = sharedWidget(new View());
        each->input->setFrame(QRectF(0, 0, 375, 180));
        // Both start disabled; only staying overrides isUserInteractionEnabled through
        // alwaysInteractive.
        each->setUserInteractionEnabled(false);
        window.addSubview(each);
    }
    plain->setFrame(QRectF(0, 300, 375, 60));
    staying->setFrame(QRectF(0, 400, 375, 60));
    staying->alwaysInteractive = true;
    EXPECT_TRUE(staying->isUserInteractionEnabled());

    test::tap(plain);
    test::drainAnimations();
    // A disabled view gets no touch, so plain never becomes first responder and no notification is
    // heard.
    EXPECT_FALSE(plain->isFirstResponder());
    EXPECT_TRUE(heard.empty());

    test::tap(staying);
    test::drainAnimations();
    EXPECT_TRUE(staying->isFirstResponder());
    ASSERT_EQ(names(), (QStringList{Keyboard::WillShowNotification, Keyboard::DidShowNotification}));
    EXPECT_EQ(heard[0].end, QRectF(0, 667 - 180, 375, 180));
    EXPECT_EQ(staying->input->superview(), window.keyboard().hostView());
}

TEST_F(TextInputTest, AnAccessoryIsLaidOutAgainAtEveryMoveOfTheKeyboard) {
    auto* list = new ScrollView();
    list->setFrame(QRectF(0, 0, 375, 667));
    list->setContentSize(QSizeF(375, 2000));
    list->setKeyboardDismissMode(ScrollView::KeyboardDismissMode::Interactive);
    window.insertSubviewBelow(list, first);
    auto* tracking = new TrackingAccessory();
    tracking->setFrame(QRectF(0, 0, 375, 44));
    first->setInputAccessoryView(sharedWidget(tracking));
    // 407: where the host view's top stands with keys and the 44-point accessory up.
    const double shownTop = 667 - 216 - 44;
    ASSERT_TRUE(test::showKeyboard(first));
    ASSERT_FALSE(tracking->hostTops.empty());
    EXPECT_DOUBLE_EQ(tracking->hostTops.back(), shownTop);

    // The finger drags the keyboard down part of the way: the accessory hears each step.
    tracking->hostTops.clear();
    // The drag runs from 300 to 660 in 30 steps, into the keys; with the Interactive dismiss mode
    // the keyboard follows the finger down.
    test::drag(list, QPointF(200, 300), QPointF(200, 660), 30);
    test::drainAnimations();
    // Counts layouts with the host strictly between the shown top and the bottom edge, the steps
    // in between; at least 3 are expected.
    const auto between = std::count_if(tracking->hostTops.begin(), tracking->hostTops.end(),
                                       [&](double top) { return top > shownTop && top < 667; });
    EXPECT_GE(between, 3);
    ASSERT_FALSE(tracking->hostTops.empty());
    // The last layout has the host at 667, fully down.
    EXPECT_DOUBLE_EQ(tracking->hostTops.back(), 667);
}

TEST_F(TextInputTest, TheFieldsLayoutPlacesItsTextAndRightViewThroughItsOverridableRectangles) {
    auto* field = new ShiftedField();
    field->setFrame(QRectF(20, 300, 300, 40));
    window.addSubview(field);
    auto clear = sharedWidget(new View());
    clear->setFrame(QRectF(0, 0, 30, 30));
    // With the WhileEditing mode, the right view shows only while the field is editing.
    field->setRightView(clear, TextField::ViewMode::WhileEditing);
    field->layoutIfNeeded();
    // Not editing, the right view is away and the text has the whole width, moved right.
    EXPECT_EQ(field->editorFrame(), QRectF(14, 0, 300, 40));
    EXPECT_EQ(field->textRectForBounds(field->bounds()), QRectF(14, 0, 300, 40));

    test::tap(field);
    test::drainAnimations();
    field->layoutIfNeeded();
    ASSERT_TRUE(field->isEditing());
    // The base rectangle puts the 30-point view at the right edge, x 270 and centred at y 5; the
    // override moves it 5 left, to 265.
    EXPECT_EQ(clear->frame(), QRectF(300 - 30 - 5, 5, 30, 30));
    // Editing, the base text rectangle leaves out the 30-point right view, so it is 270 wide;
    // moved 14 right and cut by 10, it is 260.
    EXPECT_EQ(field->editorFrame(), QRectF(14, 0, 270 - 10, 40));
    test::typeText(QStringLiteral("ab"));
    EXPECT_EQ(field->text(), QStringLiteral("ab"));
    // Changing down alone does not lay the field out again, so setNeedsLayout asks for it.
    field->down = 5;
    field->setNeedsLayout();
    field->layoutIfNeeded();
    EXPECT_EQ(field->editorFrame(), QRectF(14, 5, 260, 40));

    // A plain field's intrinsic height equals its sizeThatFits height. sizeToFit on the shifted
    // field keeps its origin and width and adds the override's 20.
    const double plainHeight = first->sizeThatFits(QSizeF(300, 0)).height();
    EXPECT_DOUBLE_EQ(first->intrinsicContentSize().height(), plainHeight);
    field->sizeToFit();
    EXPECT_EQ(field->frame(), QRectF(20, 300, 300, plainHeight + 20));
}

TEST_F(TextInputTest, DraggingAListDownIntoTheKeyboardTakesItDown) {
    auto* list = new ScrollView();
    list->setFrame(QRectF(0, 0, 375, 667));
    list->setContentSize(QSizeF(375, 2000));
    list->setKeyboardDismissMode(ScrollView::KeyboardDismissMode::Interactive);
    window.insertSubviewBelow(list, first);
    ASSERT_TRUE(test::showKeyboard(first));
    // The finger stops at 420, above the keys' top at 451, so the keyboard stays.
    test::drag(list, QPointF(200, 300), QPointF(200, 420), 10);
    EXPECT_TRUE(first->isFirstResponder());  // the finger stayed above the keys
    // This time the finger goes into the keys, so the keyboard is taken down and the field
    // resigns.
    test::drag(list, QPointF(200, 300), QPointF(200, 660), 30);
    test::drainAnimations();
    EXPECT_FALSE(first->isFirstResponder());
    EXPECT_FALSE(window.keyboard().isVisible());
}

TEST_F(TextInputTest, TheShouldChangeHookRefusesAnEditBeforeItHappens) {
    auto limit = std::make_shared<LimitedLength>(5);
    first->setDelegate(limit);
    int changes = 0;
    first->addTarget(Control::EditingChanged, [&](Control&) { ++changes; });
    ASSERT_TRUE(test::showKeyboard(first));
    // Seven characters are each asked about. The first five fit the limit of 5; f and g are
    // refused. EditingChanged fires only for accepted edits, so the count is 5.
    test::typeText(QStringLiteral("abcdefg"));
    EXPECT_EQ(first->text(), QStringLiteral("abcde"));
    EXPECT_EQ(changes, 5);
    ASSERT_EQ(limit->asked.size(), 7u);
    // asked[5] is the edit for f: an insertion at 5, the end of abcde.
    EXPECT_EQ(limit->asked[5].start, 5);
    EXPECT_EQ(limit->asked[5].replacement, QStringLiteral("f"));
    // Deleting stays allowed, and is asked about with its range.
    test::pressKey(Qt::Key_Backspace);
    EXPECT_EQ(first->text(), QStringLiteral("abcd"));
    EXPECT_EQ(limit->asked.back().start, 4);
    EXPECT_EQ(limit->asked.back().length, 1);
}

TEST_F(TextInputTest, TextSetInCodeIsNotAskedAbout) {
    auto limit = std::make_shared<LimitedLength>(2);
    first->setDelegate(limit);
    // setText bypasses the delegate, even for text far past its limit.
    first->setText(QStringLiteral("longer than two"));
    EXPECT_EQ(first->text(), QStringLiteral("longer than two"));
    EXPECT_TRUE(limit->asked.empty());
}

TEST_F(TextInputTest, ReturnEndsEditingWhenSomeoneListens) {
    bool returned = false;
    first->addTarget(Control::EditingDidEndOnExit, [&](Control&) { returned = true; });
    ASSERT_TRUE(test::showKeyboard(first));
    // With an EditingDidEndOnExit target set, Return fires it and the field resigns first
    // responder.
    test::pressKey(Qt::Key_Return);
    EXPECT_TRUE(returned);
    EXPECT_FALSE(first->isFirstResponder());
}

TEST_F(TextInputTest, ATextViewRefusesEditsThroughItsHookToo) {
    auto* view = new TextView();
    view->setFrame(QRectF(20, 220, 300, 80));
    window.addSubview(view);
    auto limit = std::make_shared<LimitedLength>(3);
    view->setDelegate(limit);
    ASSERT_TRUE(test::showKeyboard(view));
    // Limit 3: a, b and c pass, and d would make 4, so it is refused.
    test::typeText(QStringLiteral("abcd"));
    EXPECT_EQ(view->text(), QStringLiteral("abc"));
    // Typing also gives the view a content height.
    EXPECT_GT(view->contentSize().height(), 0);
}

TEST_F(TextInputTest, AnInputMethodsCommitIsAskedAboutAgainstTheTextBeforeIt) {
    auto* view = new TextView();
    view->setFrame(QRectF(20, 220, 300, 80));
    window.addSubview(view);
    auto limit = std::make_shared<LimitedLength>(4);
    view->setDelegate(limit);
    first->setDelegate(limit);
    // One delegate serves both inputs. Each gets ab typed, then a commit of cd (2-0+2 = 4,
    // allowed), then e (4+1 = 5, refused).
    for (View* input : std::initializer_list<View*>{view, first}) {
        ASSERT_TRUE(test::showKeyboard(input));
        test::typeText(QStringLiteral("ab"));
        for (const QString& committed : {QStringLiteral("cd"), QStringLiteral("e")}) {
            QInputMethodEvent commit;
            commit.setCommitString(committed);
            // Sent to the focused widget, the Qt editor the field or view placed inside itself.
            QApplication::sendEvent(QApplication::focusWidget(), &commit);
        }
        // Reads back the text of whichever input this pass tested.
        const QString text = input == view ? view->text() : first->text();
        EXPECT_EQ(text, QStringLiteral("abcd"));
    }
}

// A row that gives its text view the height the text view asks for, as a form row does.
class GrowingRow : public View {
public:
    // The text view is built with the row as its parent, so it is a subview from the start.
    TextView* text = new TextView(this);
    int layouts = 0;

protected:
    void layoutSubviews() override {
        ++layouts;
        // A scrolling text view reports -1 here, so the height is clamped to 0 rather than set
        // negative.
        text->setFrame(QRectF(0, 0, bounds().width(), std::max(0.0, text->intrinsicContentSize().height())));
    }
};

TEST_F(TextInputTest, ATextViewThatDoesNotScrollAsksForTheHeightOfItsText) {
    auto* row = new GrowingRow();
    row->setFrame(QRectF(20, 220, 300, 200));
    window.addSubview(row);
    // Scrolling, the intrinsic size is (-1, -1): no preference.
    EXPECT_EQ(row->text->intrinsicContentSize(), QSizeF(-1, -1));  // scrolling: no preference
    // With scrolling off the intrinsic height follows the text; layoutIfNeeded runs the row's
    // layoutSubviews to apply it.
    row->text->setScrollEnabled(false);
    row->layoutIfNeeded();
    const double oneLine = row->text->frame().height();
    EXPECT_GT(oneLine, 0);

    ASSERT_TRUE(test::showKeyboard(row->text));
    test::typeText(QStringLiteral("one"));
    test::pressKey(Qt::Key_Return);
    test::typeText(QStringLiteral("two"));
    row->layoutIfNeeded();
    const double twoLines = row->text->frame().height();
    // A second line must grow the frame by well over half a line.
    EXPECT_GT(twoLines, oneLine * 1.5);
    // A commit of an input method is measured too once made.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("\nthree"));
    // The commit goes straight to the QTextEdit child, and the new height must be measured from it
    // as from typing.
    QApplication::sendEvent(row->text->findChild<QTextEdit*>(), &commit);
    row->layoutIfNeeded();
    EXPECT_EQ(row->text->text(), QStringLiteral("one\ntwo\nthree"));
    EXPECT_GT(row->text->frame().height(), twoLines);
    // Text set by code shrinks it back.
    row->text->setText(QStringLiteral("one"));
    row->layoutIfNeeded();
    // Text set in code shrinks the view back to exactly the one-line height.
    EXPECT_EQ(row->text->frame().height(), oneLine);
}

// between finds the shared start and end of two strings and reports the part between them.
// Example: hello to help shares hel, so start 3; the lo after it becomes p, so length 2 with
// replacement p. From empty text, all of abc is inserted at 0.
TEST(TextEdit, TheEditBetweenTwoTextsIsTheChangedMiddle) {
    const struct {
        const char* before;
        const char* after;
        int start, length;
        const char* replacement;
    } cases[] = {
        {"hello", "hello!", 5, 0, "!"},
        {"hello", "hllo", 1, 1, ""},
        {"hello", "help", 3, 2, "p"},
        {"", "abc", 0, 0, "abc"},
    };
    for (const auto& each : cases) {
        const TextEdit edit =
            TextEdit::between(QString::fromUtf8(each.before), QString::fromUtf8(each.after));
        EXPECT_EQ(edit.start, each.start) << each.before << " → " << each.after;
        EXPECT_EQ(edit.length, each.length) << each.before << " → " << each.after;
        EXPECT_EQ(edit.replacement, QString::fromUtf8(each.replacement))
            << each.before << " → " << each.after;
    }
}

}  // namespace
}  // namespace tovrin::ui
