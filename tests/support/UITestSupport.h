#pragma once

#include <QAnimationDriver>
#include <QImage>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <optional>
#include <ostream>
#include <vector>

#include "platform/system/Screen.h"
#include "platform/ui/views/View.h"

namespace tovrin::ui {
class ScrollView;
class Window;
}  // namespace tovrin::ui

// Driving screens in tests: finding controls, touching and typing through real Qt events, and
// letting animations finish. Points are relative to the view's top-left corner as it shows on
// screen (for a scroll view: to its visible area, whatever the content offset).
namespace tovrin::test {

// The first view under the root (the root included) with that accessibility identifier.
ui::View* findView(const QWidget* root, const QString& identifier);
template <class T>
T* find(const QWidget* root, const QString& identifier) {
    return qobject_cast<T*>(findView(root, identifier));
}
// The first view whose accessibility label is the text.
ui::View* findViewByLabel(const QWidget* root, const QString& label);

// A mouse press and release at the point (the view's centre by default), through the window.
void tap(ui::View* view, std::optional<QPointF> point = std::nullopt);
void doubleTap(ui::View* view, std::optional<QPointF> point = std::nullopt);
// Presses at the point and holds it still until a long-press recognizer of the view under it (or of
// one of that view's superviews) has begun, or all of them have failed, then lifts; false when none
// began.
bool longPress(ui::View* view, std::optional<QPointF> point = std::nullopt);
// A press (`down`) or lift at the point, stamped `timestamp` (milliseconds), that the window system
// queues for the main thread to read when it next turns to input, as it does a member's.
void queueMouse(ui::View* view, bool down, quint64 timestamp, std::optional<QPointF> point = std::nullopt);
// Reads the input queued so far, now.
void readQueuedInput();
// Keeps the main thread from the event loop until a timer of that length started now has come due:
// a program busy while the member goes on.
void holdMainThreadFor(int milliseconds);
// Presses at `from`, moves in steps to `to`, releases.
void drag(ui::View* view, const QPointF& from, const QPointF& to, int steps = 12);
// Presses at the first point, moves through the others in `steps` steps each, releases at the last.
void dragAlong(ui::View* view, const std::vector<QPointF>& points, int steps = 12);
// A quick drag as a busy program gets it: the press, one move to `to` (the moves between, queued
// while the main thread was busy, merged as the window system merges them) and the release, all
// stamped with one time, so nothing in them tells a speed.
void dragAtOnce(ui::View* view, const QPointF& from, const QPointF& to);
enum class Direction { Left, Right, Up, Down };
void swipe(ui::View* view, Direction direction);

// Real key events to the widget with the keyboard focus.
void typeText(const QString& text);
void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// The on-screen keyboard's key with that name ("a", "@", "shift", "delete", "space", "return",
// "123", "ABC", "#+="), on the page shown; null when the page has none.
ui::View* keyboardKey(ui::Window* window, const QString& name);
// Clicks the on-screen keyboard's keys with the mouse to type the text, turning pages and pressing
// shift as a person would; false when a character is on no page.
bool tapKeys(ui::Window* window, const QString& text);
// Presses Tab (Shift+Tab when backwards) on what has the keys `presses` times and answers the
// control the keyboard's focus rests on after each press.
std::vector<ui::View*> tabThrough(ui::Window* window, int presses, bool backwards = false);
// Sets the offset and lets the views follow, as a finished scroll would.
void scrollTo(ui::ScrollView* scrollView, const QPointF& offset);

// Makes the responder first responder and waits until the keyboard has come up; false when it did not.
bool showKeyboard(ui::View* responder);
// Ends editing in the window and waits until the keyboard has gone.
bool hideKeyboard(ui::Window* window);

// Completes every running view animation and runs the completions.
void drainAnimations();

// Renders the widget into "<build folder>/screenshots/NAME.png" and answers the path.
QString saveScreenshot(QWidget* widget, const QString& name);
// The widget and its children painted over transparency into an image at the scale.
QImage painted(QWidget* view, double scale);

// Two fingers on a touch screen, either side of `center` on a level, moving from `fromSpread` to
// `toSpread` apart in steps (real touch events through the window).
void pinch(ui::View* view, const QPointF& center, double fromSpread, double toSpread, int steps = 6);

// While it lives, view animations run (also under the immediate mode) on a clock of the test's: each
// `step` moves it a frame and shows every running animation there, as a busy machine's late frames
// would too.
class SteppedAnimations : public QAnimationDriver {
public:
    SteppedAnimations();
    ~SteppedAnimations() override;
    SteppedAnimations(const SteppedAnimations&) = delete;
    SteppedAnimations& operator=(const SteppedAnimations&) = delete;

    qint64 elapsed() const override { return now_; }
    void step(qint64 milliseconds = 16);

private:
    qint64 now_ = 0;
    bool wasImmediate_;
};

// The narrowest phone (320 by 568 points) for the windows made while it lives.
class NarrowestPhone {
public:
    NarrowestPhone() : previous_(Screen::main()->bounds()) {
        Screen::main()->setBounds(QRectF(0, 0, 320, 568));
    }
    ~NarrowestPhone() { Screen::main()->setBounds(previous_); }
    NarrowestPhone(const NarrowestPhone&) = delete;
    NarrowestPhone& operator=(const NarrowestPhone&) = delete;

private:
    QRectF previous_;
};

// A phone of that size (points) for the windows made while it lives.
class PhoneOfSize {
public:
    explicit PhoneOfSize(QSizeF size) : previous_(Screen::main()->bounds()) {
        Screen::main()->setBounds(QRectF(QPointF(0, 0), size));
    }
    ~PhoneOfSize() { Screen::main()->setBounds(previous_); }
    PhoneOfSize(const PhoneOfSize&) = delete;
    PhoneOfSize& operator=(const PhoneOfSize&) = delete;

private:
    QRectF previous_;
};

}  // namespace tovrin::test
