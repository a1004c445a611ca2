/*
 * Tests gesture recognizers and scroll views on a live window. Each test hangs recognizers or
 * subviews on one shared surface, drives them with synthesized mouse, touch or queued input, and
 * checks the counters or state lists their actions fill. Several tests queue input with their own
 * millisecond time stamps and read it late, or all at once, while holding the main thread. They
 * check that recognizers judge timing by those stamps and not by when the input was read. Tests
 * that must let a timer or animation finish poll with runUntil before checking.
 */
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/input/LongPressGestureRecognizer.h"
#include "platform/ui/input/PanGestureRecognizer.h"
#include "platform/ui/input/PinchGestureRecognizer.h"
#include "platform/ui/input/SwipeGestureRecognizer.h"
#include "platform/ui/input/TapGestureRecognizer.h"
#include "platform/ui/scrolling/ScrollView.h"
#include "platform/ui/views/Window.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin::ui {
namespace {

class GestureTest : public testing::Test {
protected:
    // Declared first, so it is constructed before the window and surface and destroyed after them,
    // covering every step of each test.
    ImmediateAnimations immediate;
    Window window{nullptr};
    // Every test attaches its recognizers and subviews to this one view, placed by SetUp at y 100
    // and sized 375 by 400 points.
    View* surface = new View();

    void SetUp() override {
        surface->setFrame(QRectF(0, 100, 375, 400));
        window.addSubview(surface);
        window.show();
    }

    // A single tap that fires only once a double tap on the same surface has failed.
    void addSingleTapWaitingForADoubleTap(int& singles, int& doubles) {
        auto single = std::make_shared<TapGestureRecognizer>([&singles](GestureRecognizer&) { ++singles; });
        auto twice = std::make_shared<TapGestureRecognizer>([&doubles](GestureRecognizer&) { ++doubles; });
        twice->setNumberOfTapsRequired(2);
        // The single tap may not fire until the double tap has failed, so a lone tap is reported
        // only after the double tap's interval runs out.
        single->requireGestureRecognizerToFail(twice);
        surface->addGestureRecognizer(twice);
        surface->addGestureRecognizer(single);
    }
};

TEST_F(GestureTest, ASingleTapWaitingForADoubleTapFiresOnlyWhenTheDoubleTapFails) {
    int singles = 0;
    int doubles = 0;
    addSingleTapWaitingForADoubleTap(singles, doubles);

    // Both taps go to the double tap, and the waiting single tap is dropped, not reported.
    test::doubleTap(surface);
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(singles, 0);

    test::tap(surface);
    EXPECT_EQ(singles, 0);  // still waiting for a second tap
    // Lets timers run until the double tap gives up, which releases the waiting single tap.
    ASSERT_TRUE(test::runUntil([&] { return singles == 1; }));
    EXPECT_EQ(doubles, 1);
}

// A busy program reads the member's input late, after the waits that came due meanwhile: what the
// member did in time still counts as done in time.
TEST_F(GestureTest, AQuickDoubleTapReadLateByABusyProgramIsADoubleTap) {
    int singles = 0;
    int doubles = 0;
    addSingleTapWaitingForADoubleTap(singles, doubles);

    // Stamps in milliseconds: first tap 1000 to 1040, read at once; the second press comes 80 ms
    // after that lift.
    test::queueMouse(surface, true, 1000);
    test::queueMouse(surface, false, 1040);
    test::readQueuedInput();
    test::queueMouse(surface, true, 1120);
    test::queueMouse(surface, false, 1160);
    // The double tap's deadline falls due while the second tap is still unread; by its stamps the
    // second tap was in time, so it must still count as a double tap.
    test::holdMainThreadFor(int(TapGestureRecognizer::MaximumTapInterval * 1000) + 1);
    ASSERT_TRUE(test::runUntil([&] { return singles + doubles > 0; }));
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(singles, 0);
}

TEST_F(GestureTest, AQuickTapReadLateByABusyProgramIsNoLongPress) {
    int taps = 0;
    int presses = 0;
    auto tap = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++taps; });
    auto press = std::make_shared<LongPressGestureRecognizer>([&](GestureRecognizer&) { ++presses; });
    // With a 200 ms minimum, the main thread is then held 201 ms, so the long-press timer is
    // overdue before the lift stamped 60 ms after the press is read.
    press->setMinimumPressDuration(0.2);
    surface->addGestureRecognizer(press);
    surface->addGestureRecognizer(tap);

    test::queueMouse(surface, true, 1000);
    test::readQueuedInput();
    test::queueMouse(surface, false, 1060);
    test::holdMainThreadFor(200 + 1);
    ASSERT_TRUE(test::runUntil([&] { return taps + presses > 0; }));
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(presses, 0);
}

// The other way round: what the member did too late counts as too late, read however soon. A
// busy program reads a press and its lift together, before any timer: the hand held it past the
// long-press time, or came back for a second tap after the double tap's time, by the input's own
// time stamps.
TEST_F(GestureTest, APressHeldPastItsTimeAndReadAtOnceByABusyProgramIsALongPress) {
    int taps = 0;
    std::vector<GestureRecognizer::State> presses;
    auto tap = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++taps; });
    auto press = std::make_shared<LongPressGestureRecognizer>(
        [&](GestureRecognizer& recognizer) { presses.push_back(recognizer.state()); });
    press->setMinimumPressDuration(0.2);
    surface->addGestureRecognizer(press);
    surface->addGestureRecognizer(tap);

    test::queueMouse(surface, true, 1000);
    // The lift is stamped 300 ms after the press, past the 200 ms minimum, though both are read
    // together before any timer fires.
    test::queueMouse(surface, false, 1300);
    test::readQueuedInput();
    // Also waits for GestureArena::members() to be empty, so every recognizer has finished before
    // the states and taps are compared.
    ASSERT_TRUE(test::runUntil([&] { return taps + presses.size() > 0 && GestureArena::members().empty(); }));
    EXPECT_EQ(presses, (std::vector{GestureRecognizer::State::Began, GestureRecognizer::State::Ended}));
    EXPECT_EQ(taps, 0);
}

TEST_F(GestureTest, ASecondTapTooLateAndReadAtOnceByABusyProgramIsTwoSingleTaps) {
    int singles = 0;
    int doubles = 0;
    addSingleTapWaitingForADoubleTap(singles, doubles);

    test::queueMouse(surface, true, 1000);
    test::queueMouse(surface, false, 1040);
    // Puts the second press 100 ms past the double tap's limit, counted from the first lift,
    // though all four events are read in one go.
    const quint64 late = 1040 + quint64(TapGestureRecognizer::MaximumTapInterval * 1000) + 100;
    test::queueMouse(surface, true, late);
    test::queueMouse(surface, false, late + 40);
    test::readQueuedInput();
    ASSERT_TRUE(test::runUntil([&] { return singles == 2; }));
    EXPECT_EQ(doubles, 0);
}

// A view that tells what its touches did, as "ended" or "cancelled".
class TouchJournalView : public View {
public:
    // Records in order how each touch sequence reached the view: lifted normally or cancelled.
    QStringList journal;
    void touchesEnded(const Touches&) override { journal << QStringLiteral("ended"); }
    void touchesCancelled(const Touches&) override { journal << QStringLiteral("cancelled"); }
};

TEST_F(GestureTest, ADoubleTapThatDelaysLiftsLetsTheViewHearATapOnlyOnceItFailed) {
    auto* view = new TouchJournalView();
    view->setFrame(QRectF(0, 0, 200, 200));
    surface->addSubview(view);
    int doubles = 0;
    auto twice = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++doubles; });
    twice->setNumberOfTapsRequired(2);
    // Holds back the view's touchesEnded while a second tap could still make a double tap.
    twice->setDelaysTouchesEnded(true);
    surface->addGestureRecognizer(twice);

    // A double tap: the view never hears a lift, each tap is cancelled.
    test::doubleTap(view);
    EXPECT_EQ(doubles, 1);
    // Both taps' touches are cancelled once the double tap is recognized, so the view never hears
    // a lift.
    EXPECT_EQ(view->journal, (QStringList{"cancelled", "cancelled"}));

    // A single tap: the lift comes once the double tap has given up.
    view->journal.clear();
    test::tap(view);
    EXPECT_TRUE(view->journal.isEmpty());
    ASSERT_TRUE(test::runUntil([&] { return !view->journal.isEmpty(); }));
    EXPECT_EQ(view->journal, QStringList{"ended"});
    EXPECT_EQ(doubles, 1);

    // Without the delay the lift comes at once, and the second tap's is cancelled.
    twice->setDelaysTouchesEnded(false);
    // Waits until the single tap's recognizer has left the arena, so it cannot carry into the next
    // double tap.
    ASSERT_TRUE(test::runUntil([] { return GestureArena::members().empty(); }));
    view->journal.clear();
    test::doubleTap(view);
    // The first lift reaches the view at once; the second tap's touch is cancelled when the double
    // tap succeeds.
    EXPECT_EQ(view->journal, (QStringList{"ended", "cancelled"}));
}

TEST_F(GestureTest, ALongPressBeginsAfterItsDurationAndEndsWhenLifted) {
    std::vector<GestureRecognizer::State> states;
    auto press = std::make_shared<LongPressGestureRecognizer>(
        [&](GestureRecognizer& recognizer) { states.push_back(recognizer.state()); });
    press->setMinimumPressDuration(0.05);
    surface->addGestureRecognizer(press);
    const QPoint at = surface->mapTo(&window, QPoint(50, 50));
    QWidget* target = window.childAt(at);
    // The press goes straight to the widget under the point, mapped into that widget's
    // coordinates.
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(&window, at));
    // Nothing is reported at the press itself; Began needs the 50 ms duration to pass.
    EXPECT_TRUE(states.empty());
    ASSERT_TRUE(test::runUntil([&] { return !states.empty(); }));
    EXPECT_EQ(states.front(), GestureRecognizer::State::Began);
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(&window, at));
    EXPECT_EQ(states.back(), GestureRecognizer::State::Ended);
}

TEST_F(GestureTest, TwoTouchesMovingApartPinch) {
    double scale = 0;
    auto pinch = std::make_shared<PinchGestureRecognizer>([&](GestureRecognizer& recognizer) {
        scale = static_cast<PinchGestureRecognizer&>(recognizer).scale();
    });
    surface->addGestureRecognizer(pinch);
    std::unique_ptr<QPointingDevice> touchScreen(QTest::createTouchDevice());
    QPointingDevice* device = touchScreen.get();
    const QPoint a = surface->mapTo(&window, QPoint(150, 200));
    const QPoint b = surface->mapTo(&window, QPoint(200, 200));
    // The touches start 50 points apart; each moves 25 outward, ending 100 apart, so scale is 100
    // / 50 = 2.0.
    QTest::touchEvent(&window, device).press(0, a).press(1, b);
    QTest::touchEvent(&window, device).move(0, a - QPoint(25, 0)).move(1, b + QPoint(25, 0));
    QTest::touchEvent(&window, device).release(0, a - QPoint(25, 0)).release(1, b + QPoint(25, 0));
    EXPECT_DOUBLE_EQ(scale, 2.0);
}

TEST_F(GestureTest, APanReportsItsTranslationAndEnds) {
    std::vector<GestureRecognizer::State> states;
    QPointF translation;
    auto pan = std::make_shared<PanGestureRecognizer>();
    // Attached through addTarget rather than the constructor, so this path is exercised too.
    pan->addTarget([&](GestureRecognizer& recognizer) {
        states.push_back(recognizer.state());
        translation = static_cast<PanGestureRecognizer&>(recognizer).translationInView(surface);
    });
    surface->addGestureRecognizer(pan);
    // A 120-point downward drag.
    test::drag(surface, QPointF(100, 100), QPointF(100, 220));
    ASSERT_GE(states.size(), 3u);
    EXPECT_EQ(states.front(), GestureRecognizer::State::Began);
    EXPECT_EQ(states.back(), GestureRecognizer::State::Ended);
    // Counted from where the gesture began, past the starting threshold.
    EXPECT_GT(translation.y(), 100);
    EXPECT_LE(translation.y(), 120);
    // After Ended the recognizer is back in Possible, ready for the next gesture.
    EXPECT_EQ(pan->state(), GestureRecognizer::State::Possible);
}

TEST_F(GestureTest, ASwipeRecognizesOnlyItsDirection) {
    int lefts = 0;
    auto swipe = std::make_shared<SwipeGestureRecognizer>([&](GestureRecognizer&) { ++lefts; });
    swipe->setDirection(SwipeGestureRecognizer::Left);
    surface->addGestureRecognizer(swipe);
    test::swipe(surface, test::Direction::Right);
    EXPECT_EQ(lefts, 0);
    test::swipe(surface, test::Direction::Left);
    EXPECT_EQ(lefts, 1);
}

TEST_F(GestureTest, AButtonTakesItsTapBeforeASingleTapAroundIt) {
    int taps = 0;
    int presses = 0;
    surface->addGestureRecognizer(
        std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++taps; }));
    auto* button = new Button();
    button->setFrame(QRectF(10, 10, 100, 44));
    surface->addSubview(button);
    button->addTarget(Control::TouchUpInside, [&](Control&) { ++presses; });
    // The button's frame covers x 10 to 110 and y 10 to 54, so this tap lands on it and the
    // surface's tap must not fire.
    test::tap(button);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(taps, 0);
    // The point (200, 200) lies outside the button, so only the surface's tap recognizer gets it.
    test::tap(surface, QPointF(200, 200));
    EXPECT_EQ(taps, 1);
}

TEST_F(GestureTest, DraggingAScrollViewTellsTheDelegateAndScrollsByTheDrag) {
    struct Journal : ScrollViewDelegate {
        QStringList events;
        void scrollViewWillBeginDragging(ScrollView&) override {
            events << QStringLiteral("willBeginDragging");
        }
        void scrollViewDidEndDragging(ScrollView&, bool) override {
            events << QStringLiteral("didEndDragging");
        }
        void scrollViewDidEndDecelerating(ScrollView&) override {
            events << QStringLiteral("didEndDecelerating");
        }
    };
    auto journal = std::make_shared<Journal>();
    auto* scroll = new ScrollView();
    scroll->setFrame(surface->bounds());
    scroll->setContentSize(QSizeF(375, 2000));
    scroll->setDelegate(journal);
    surface->addSubview(scroll);
    // Dragging up 200 points moves the content down, so the offset grows.
    test::drag(scroll, QPointF(100, 300), QPointF(100, 100));
    ASSERT_TRUE(test::runUntil([&] { return !scroll->isDragging() && !scroll->isDecelerating(); }));
    ASSERT_GE(journal->events.size(), 2);
    EXPECT_EQ(journal->events.front(), QStringLiteral("willBeginDragging"));
    EXPECT_TRUE(journal->events.contains(QStringLiteral("didEndDragging")));
    EXPECT_GT(scroll->contentOffset().y(), 100);
}

// A screen keeping a place in view while the content moves asks where it is going.
TEST_F(GestureTest, AScrollViewTellsWhereItsAnimatedScrollIsGoingUntilItEndsOrIsReplaced) {
    // Turns off immediate animations so an animated offset change runs over time and can be caught
    // midway.
    ViewAnimation::setImmediate(false);
    auto* scroll = new ScrollView();
    scroll->setFrame(surface->bounds());
    scroll->setContentSize(QSizeF(375, 2000));
    surface->addSubview(scroll);
    EXPECT_EQ(scroll->destinationContentOffset(), QPointF(0, 0));
    scroll->setContentOffset(QPointF(0, 800), true);
    // The destination is known at once while the content is still on its way.
    EXPECT_EQ(scroll->destinationContentOffset(), QPointF(0, 800));
    EXPECT_LT(scroll->contentOffset().y(), 800);
    // An unanimated set replaces the pending animation's destination.
    scroll->setContentOffset(QPointF(0, 300));
    EXPECT_EQ(scroll->destinationContentOffset(), QPointF(0, 300));
    scroll->setContentOffset(QPointF(0, 600), true);
    ASSERT_TRUE(test::runUntil([&] { return ViewAnimation::runningCount() == 0; }));
    // Runs whatever was queued when the animation ended before the offsets are compared.
    test::drainMainQueue();
    EXPECT_EQ(scroll->contentOffset(), QPointF(0, 600));
    EXPECT_EQ(scroll->destinationContentOffset(), QPointF(0, 600));
}

// On a busy main thread a quick drag's moves arrive together and are merged: the content still
// moves with the finger, by all but the threshold the pan waits for, and, with no speed to tell,
// rests there.
TEST_F(GestureTest, ADragWhoseMovesCameAsOneStillScrollsByIt) {
    std::vector<double> translations;
    auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& recognizer) {
        translations.push_back(static_cast<PanGestureRecognizer&>(recognizer).translationInView(surface).y());
    });
    surface->addGestureRecognizer(pan);
    // All moves arrive merged: 250 points up from y 300 to y 50.
    test::dragAtOnce(surface, QPointF(100, 300), QPointF(100, 50));
    // Began, then ended, each with the whole movement.
    const double moved = -250 + PanGestureRecognizer::MinimumDistance;
    EXPECT_EQ(translations, (std::vector<double>{moved, moved}));
    surface->removeGestureRecognizer(pan);

    auto* scroll = new ScrollView();
    scroll->setFrame(surface->bounds());
    scroll->setContentSize(QSizeF(375, 2000));
    surface->addSubview(scroll);
    test::dragAtOnce(scroll, QPointF(100, 350), QPointF(100, 0));
    ASSERT_TRUE(test::runUntil([&] { return !scroll->isDragging() && !scroll->isDecelerating(); }));
    // No speed can be read from one merged move, so the content stops where the drag left it,
    // without decelerating.
    EXPECT_EQ(scroll->contentOffset().y(), 350 - PanGestureRecognizer::MinimumDistance);
}

TEST_F(GestureTest, AVerticalScrollViewLeavesHorizontalDragsToOthers) {
    int swipes = 0;
    auto swipe = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& recognizer) {
        if (recognizer.state() == GestureRecognizer::State::Ended) ++swipes;
    });
    surface->addGestureRecognizer(swipe);
    auto* scroll = new ScrollView();
    scroll->setFrame(surface->bounds());
    scroll->setContentSize(QSizeF(375, 2000));
    surface->addSubview(scroll);
    // A mostly horizontal drag: 200 points left and 5 down.
    test::drag(scroll, QPointF(300, 200), QPointF(100, 205));
    // The surface's pan, not the vertical scroll view, gets it, and ends once.
    EXPECT_EQ(swipes, 1);
    EXPECT_EQ(scroll->contentOffset(), QPointF(0, 0));
}

}  // namespace
}  // namespace tovrin::ui
