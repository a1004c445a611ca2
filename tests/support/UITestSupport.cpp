/*
 * Drives screens in tests by finding views with a depth-first search, turning view-relative points
 * into window points and sending QTest mouse, key and touch events to the widget under each point.
 * It can also queue raw window-system input, step or finish view animations, and render widgets to
 * images. The one piece of shared state is QTest::lastMouseTimestamp: stampFromClock rewrites it
 * before each press, and dragAtOnce moves it forward. longPress waits on the event loop through
 * runUntil, while the keyboard helpers drain the main queue and animations before reading what
 * they report.
 */
#include "support/UITestSupport.h"

#include <QtGui/qpa/qwindowsysteminterface.h>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointer>
#include <QThread>
#include <QtTest/QTest>

#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/input/LongPressGestureRecognizer.h"
#include "platform/ui/scrolling/ScrollView.h"
#include "platform/ui/views/Window.h"
#include "support/TestSupport.h"

namespace tovrin::test {
namespace {

// Pre-order search: the root is tested before its children, and children in their order.
// Non-widget children are skipped, so a view held by a plain QObject child is never reached. The
// first match wins.
template <class Match>
ui::View* search(const QWidget* root, const Match& match) {
    if (!root) return nullptr;
    if (auto* view = qobject_cast<ui::View*>(const_cast<QWidget*>(root)); view && match(*view)) return view;
    for (QObject* child : root->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget) continue;
        if (ui::View* found = search(widget, match)) return found;
    }
    return nullptr;
}

// The point is in the view's own coordinates and defaults to the centre of its rect, so a 100 by
// 40 view gives (50, 20). It is rounded to whole pixels and mapped into the top-level window.
QPoint windowPoint(ui::View* view, const std::optional<QPointF>& point) {
    const QPointF local = point.value_or(QRectF(view->rect()).center());
    return view->mapTo(view->QWidget::window(), local.toPoint());
}

QWidget* windowOf(ui::View* view) {
    return view->QWidget::window();
}

// QTest delivers a mouse event to the widget it is given, so give it the one under the point, as
// the window system would.
struct Target {
    QWidget* widget;
    QPoint local;
};

// childAt answers the deepest visible child at the point. When there is none, the window itself
// takes the event, and the local point is given in the chosen widget's coordinates.
Target targetAt(QWidget* window, const QPoint& windowPoint) {
    QWidget* widget = window->childAt(windowPoint);
    if (!widget) widget = window;
    return {widget, widget->mapFrom(window, windowPoint)};
}

// QTest stamps each event a millisecond after the one before and half a second more after each
// lift, whatever the clock says: a hand's next press is stamped as the clock goes (never before the
// last lift), so two quick taps are a double tap by their own time stamps too.
void stampFromClock() {
    // Started on the first call and shared by every later call for the life of the process.
    static const QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    // Taking back the double-click interval that QTest added after the last lift stamps the press
    // at the clock's time, but never before that lift. Example: lift at 1000, so QTest holds 1000
    // plus the interval; with the clock at 800 the press gets 1000, and with the clock at 1200 it
    // gets 1200.
    QTest::lastMouseTimestamp =
        int(std::max(qint64(QTest::lastMouseTimestamp - QTest::mouseDoubleClickInterval), clock.elapsed()));
}

}  // namespace

ui::View* findView(const QWidget* root, const QString& identifier) {
    return search(root, [&](const ui::View& view) { return view.accessibilityIdentifier() == identifier; });
}

ui::View* findViewByLabel(const QWidget* root, const QString& label) {
    return search(root, [&](const ui::View& view) { return view.accessibilityLabel() == label; });
}

void tap(ui::View* view, std::optional<QPointF> point) {
    const Target target = targetAt(windowOf(view), windowPoint(view, point));
    // The press may delete the widget (a tap that closes a screen); the QPointer then turns null
    // and the release is skipped.
    QPointer<QWidget> widget = target.widget;
    stampFromClock();
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, target.local);
    if (widget) QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, target.local);
}

void doubleTap(ui::View* view, std::optional<QPointF> point) {
    // Both presses are stamped from the clock, so taps run back to back fall inside the
    // double-click interval.
    tap(view, point);
    tap(view, point);
}

void queueMouse(ui::View* view, bool down, quint64 timestamp, std::optional<QPointF> point) {
    QWidget* window = windowOf(view);
    const QPointF at = windowPoint(view, point);
    // Asynchronous delivery only queues the event; nothing reaches widgets until readQueuedInput
    // or the event loop reads window-system events. The window needs a native window handle. A
    // press reports the left button held, a lift reports none, and both name the left button as
    // the one that changed.
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        window->windowHandle(), ulong(timestamp), at, window->mapToGlobal(at),
        down ? Qt::LeftButton : Qt::NoButton, Qt::LeftButton,
        down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease);
}

void readQueuedInput() {
    // Delivers everything queued so far at once, on this thread.
    QWindowSystemInterface::flushWindowSystemEvents();
}

// Busy-waits without processing events, so queued input and timers pile up. Example: 100 ms waits
// 100 + 5 + 2 = 107 ms.
void holdMainThreadFor(int milliseconds) {
    // A coarse timer may go off up to a twentieth of its interval late.
    const QDeadlineTimer due(milliseconds + milliseconds / 20 + 2, Qt::PreciseTimer);
    while (!due.hasExpired()) QThread::yieldCurrentThread();
}

bool longPress(ui::View* view, std::optional<QPointF> point) {
    QWidget* window = windowOf(view);
    const QPoint at = windowPoint(view, point);
    std::vector<std::shared_ptr<ui::GestureRecognizer>> presses;
    auto* shown = qobject_cast<ui::Window*>(window);
    // Hit-testing happens only when the window is a ui::Window; otherwise the walk starts at the
    // given view. Either way it climbs the superview chain, collecting every long-press recognizer
    // on the way.
    for (ui::View* hit = shown ? shown->hitTest(QPointF(at)) : view; hit; hit = hit->superview()) {
        for (const auto& recognizer : hit->gestureRecognizers()) {
            if (std::dynamic_pointer_cast<ui::LongPressGestureRecognizer>(recognizer))
                presses.push_back(recognizer);
        }
    }
    const auto began = [&] {
        return std::any_of(presses.begin(), presses.end(), [](const auto& recognizer) {
            return recognizer->state() == ui::GestureRecognizer::State::Began ||
                   recognizer->state() == ui::GestureRecognizer::State::Changed;
        });
    };
    // A recognizer that may not begin there fails once the press has lasted its duration.
    const auto settled = [&] {
        return std::all_of(presses.begin(), presses.end(), [](const auto& recognizer) {
            return recognizer->state() != ui::GestureRecognizer::State::Possible;
        });
    };
    const Target target = targetAt(window, at);
    QPointer<QWidget> widget = target.widget;
    stampFromClock();
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, target.local);
    // With no recognizers it returns false at once without waiting, and a timeout also gives
    // false. began() is asked again because the wait also ends when every recognizer has failed.
    const bool held = !presses.empty() && runUntil([&] { return began() || settled(); }) && began();
    // Restamping before the lift gives the release the real length of the hold.
    stampFromClock();
    if (widget) QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, target.local);
    return held;
}

void drag(ui::View* view, const QPointF& from, const QPointF& to, int steps) {
    dragAlong(view, {from, to}, steps);
}

// One point gives a press and release at the same spot with no moves. Each move waits 16 ms. If
// the widget is deleted midway, the remaining moves and the release are skipped.
void dragAlong(ui::View* view, const std::vector<QPointF>& points, int steps) {
    if (points.empty()) return;
    QWidget* window = windowOf(view);
    const QPoint start = windowPoint(view, points.front());
    // Moves and the release go where the press went, as a mouse grab does.
    const Target target = targetAt(window, start);
    QPointer<QWidget> widget = target.widget;
    stampFromClock();
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, target.local);
    QPoint from = start;
    for (std::size_t leg = 1; leg < points.size(); ++leg) {
        const QPoint to = windowPoint(view, points[leg]);
        for (int step = 1; step <= steps && widget; ++step) {
            // Example: 12 steps from (0, 0) to (120, 0) moves to (10, 0), then (20, 0), and so on
            // up to (120, 0). With steps of 0 the loop never runs, so there is no division by
            // zero.
            const QPointF at = QPointF(from) + (QPointF(to) - QPointF(from)) * (double(step) / steps);
            QTest::mouseMove(widget, widget->mapFrom(window, at.toPoint()), 16);
        }
        from = to;
    }
    if (widget)
        QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, widget->mapFrom(window, from), 16);
}

void dragAtOnce(ui::View* view, const QPointF& from, const QPointF& to) {
    QWidget* window = windowOf(view);
    const QPoint start = windowPoint(view, from);
    const QPoint end = windowPoint(view, to);
    // Moves and the release go where the press went, as a mouse grab does.
    const Target target = targetAt(window, start);
    QPointer<QWidget> widget = target.widget;
    // Far enough from QTest's last event not to make a double click of it.
    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
    // Sent straight through sendEvent rather than QTest, and every event carries the same stamp,
    // so no speed can be derived between them.
    const auto send = [&](QEvent::Type type, const QPoint& at, Qt::MouseButton button,
                          Qt::MouseButtons buttons) {
        if (!widget) return;
        const QPoint local = widget->mapFrom(window, at);
        QMouseEvent event(type, QPointF(local), QPointF(widget->mapToGlobal(local)), button, buttons,
                          Qt::NoModifier, QPointingDevice::primaryPointingDevice());
        event.setTimestamp(ulong(QTest::lastMouseTimestamp));
        QApplication::sendEvent(widget, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    // A move names no changed button but reports the left button as still held.
    send(QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
    // Moved forward again so that QTest's next press is not taken as a double click of this
    // release.
    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
}

void swipe(ui::View* view, Direction direction) {
    const QRectF area(view->rect());
    const QPointF center = area.center();
    // The swipe covers 40% of the shorter side and is centred on the view. Example: in a 300 by
    // 200 view, reach is 80, and Left drags from (190, 100) to (110, 100) in 6 steps.
    const double reach = std::min(area.width(), area.height()) * 0.4;
    QPointF delta;
    switch (direction) {
        case Direction::Left:
            delta = QPointF(-reach, 0);
            break;
        case Direction::Right:
            delta = QPointF(reach, 0);
            break;
        case Direction::Up:
            delta = QPointF(0, -reach);
            break;
        case Direction::Down:
            delta = QPointF(0, reach);
            break;
    }
    drag(view, center - delta / 2, center + delta / 2, 6);
}

void typeText(const QString& text) {
    // With no focus widget the text is silently dropped.
    QWidget* focus = QApplication::focusWidget();
    if (focus) QTest::keyClicks(focus, text);
}

void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget* focus = QApplication::focusWidget();
    if (focus) QTest::keyClick(focus, key, modifiers);
}

ui::View* keyboardKey(ui::Window* window, const QString& name) {
    const QString identifier = QStringLiteral("Key.") + name;
    // Keys are matched by object name "Key." plus the name, and the first whose own hidden flag is
    // clear is answered.
    for (auto* key : window->keyboard().keys()->findChildren<ui::View*>(identifier)) {
        if (!key->isHidden()) return key;
    }
    return nullptr;
}

bool tapKeys(ui::Window* window, const QString& text) {
    for (const QChar character : text) {
        const QString name =
            character == QLatin1Char(' ') ? QStringLiteral("space") : QString(character.toLower());
        // At most a turn through every page to find the key.
        ui::View* key = keyboardKey(window, name);
        for (int turn = 0; !key && turn < 3; ++turn) {
            // Letters, then numbers, then symbols, then letters again.
            ui::View* more = keyboardKey(window, QStringLiteral("#+="));
            // "#+=" is preferred. When neither "#+=" nor "ABC" is shown, "123" is used; otherwise
            // "ABC". With no switch key at all, typing fails.
            if (!more && !keyboardKey(window, QStringLiteral("ABC")))
                more = keyboardKey(window, QStringLiteral("123"));
            if (!more) more = keyboardKey(window, QStringLiteral("ABC"));
            if (!more) return false;
            tap(more);
            key = keyboardKey(window, name);
        }
        if (!key) return false;
        // Shift is tapped only when the keys are not already shifted, so a shift left on is not
        // undone.
        if (character.isUpper() && !window->keyboard().keys()->isShifted()) {
            tap(keyboardKey(window, QStringLiteral("shift")));
        }
        tap(key);
    }
    return true;
}

std::vector<ui::View*> tabThrough(ui::Window* window, int presses, bool backwards) {
    std::vector<ui::View*> visited;
    for (int press = 0; press < presses; ++press) {
        pressKey(Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        // Draining after each press lets focus changes posted to the main queue land before the
        // focused view is read.
        drainMainQueue();
        visited.push_back(window->keyboardFocusedView());
    }
    return visited;
}

void scrollTo(ui::ScrollView* scrollView, const QPointF& offset) {
    // Laying out at once moves the subviews to the new offset without a turn of the event loop.
    scrollView->setContentOffset(offset);
    scrollView->layoutIfNeeded();
}

bool showKeyboard(ui::View* responder) {
    // A refusal ends it at once, and a responder with no window also gives false.
    if (!responder->becomeFirstResponder()) return false;
    ui::Window* window = responder->window();
    drainAnimations();
    return window && window->keyboard().isVisible();
}

bool hideKeyboard(ui::Window* window) {
    window->endEditing(true);
    // Draining first lets posted hiding work start its animations, so drainAnimations can finish
    // them.
    drainMainQueue();
    drainAnimations();
    return !window->keyboard().isVisible();
}

// The previous immediate mode is saved and turned off so that animations run over time, and
// install makes Qt's animations read this driver's elapsed().
SteppedAnimations::SteppedAnimations() : wasImmediate_(ui::ViewAnimation::isImmediate()) {
    ui::ViewAnimation::setImmediate(false);
    install();
}

SteppedAnimations::~SteppedAnimations() {
    // Remaining animations are finished before the driver is removed, so none is left ticking on
    // it; the saved immediate mode comes back last.
    drainAnimations();
    uninstall();
    ui::ViewAnimation::setImmediate(wasImmediate_);
}

void SteppedAnimations::step(qint64 milliseconds) {
    // advance() makes running animations sample at the new time; draining then runs the work they
    // posted, such as completions.
    now_ += milliseconds;
    advance();
    drainMainQueue();
}

void drainAnimations() {
    // Completions run later and may post further blocks or start new animations.
    for (int round = 0; round < 10; ++round) {
        ui::ViewAnimation::finishAll();
        for (int turn = 0; turn < 3; ++turn) drainMainQueue();
        if (ui::ViewAnimation::runningCount() == 0) return;
    }
}

QString saveScreenshot(QWidget* widget, const QString& name) {
    const QString folder = QStringLiteral(TOVRIN_SCREENSHOT_DIR);
    // mkpath creates any missing parent folders. A failed save is ignored, and the path is
    // answered anyway.
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    widget->grab().save(path);
    return path;
}

QImage painted(QWidget* view, double scale) {
    // Sized in device pixels: a 100 by 50 widget at scale 2 gives 200 by 100, and the pixel ratio
    // of 2 lets painting use widget coordinates. Only DrawChildren is passed, so no window
    // background is drawn over the transparency.
    QImage image((QSizeF(view->size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

void pinch(ui::View* view, const QPointF& center, double fromSpread, double toSpread, int steps) {
    // Qt deletes the device with the application.
    static QPointingDevice* const touchScreen = QTest::createTouchDevice();
    QWidget* window = windowOf(view);
    auto fingers = [&](double spread) {
        const QPointF half(spread / 2, 0);
        return std::pair{windowPoint(view, center - half), windowPoint(view, center + half)};
    };
    auto [first, second] = fingers(fromSpread);
    QTest::touchEvent(window, touchScreen).press(0, first).press(1, second);
    for (int step = 1; step <= steps; ++step) {
        // Example: a spread from 100 to 200 in 4 steps moves the fingers to 125, 150, 175, then
        // 200 apart, level with the centre. Touch ids 0 and 1 stay with the same fingers from
        // press to release.
        std::tie(first, second) = fingers(fromSpread + (toSpread - fromSpread) * step / steps);
        QTest::touchEvent(window, touchScreen).move(0, first).move(1, second);
    }
    QTest::touchEvent(window, touchScreen).release(0, first).release(1, second);
}

}  // namespace tovrin::test
