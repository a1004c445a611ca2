/*
 * Turns Qt mouse and touch events, caught by one application-wide event filter, into touch
 * sequences. A press or TouchBegin calls begin, which hit-tests the window, gathers the
 * recognizers on the hit view and its superviews, and enters them in the GestureArena. deliver
 * then gives each event to those recognizers first and to the hit view after, unless a recognizer
 * that cancels touches has taken the sequence. Lifts a delaying recognizer may still claim wait in
 * held_ until settle hears that recognizer recognize or fail. The sequence is dropped once no
 * touch is down, after each recognizer's finishSequence.
 */
#include "platform/ui/input/TouchDispatcher.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QTouchEvent>
#include <QWindow>

#include "platform/ui/controls/Control.h"
#include "platform/ui/input/GestureRecognizer.h"
#include "platform/ui/input/InputDeadline.h"
#include "platform/ui/input/TapGestureRecognizer.h"
#include "platform/ui/views/View.h"
#include "platform/ui/views/Window.h"

namespace tovrin::ui {
namespace {

// The mouse's one touch carries this identifier in Sequence::touches, so later mouse events find
// the touch their press began.
constexpr int MouseTouch = -1;

// A double click's second press begins a fresh sequence just as a plain press does.
bool isPress(QEvent::Type type) {
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
}

// Walks from the hit view up its superviews, nearest first. A view with user interaction disabled
// has only its own recognizers skipped, and the walk still goes on to its superviews.
std::vector<std::shared_ptr<GestureRecognizer>> recognizersFor(View* hit) {
    std::vector<std::shared_ptr<GestureRecognizer>> found;
    // A control's own tracking wins over the single taps of the views around it.
    const bool onControl = qobject_cast<Control*>(hit) != nullptr;
    for (View* view = hit; view; view = view->superview()) {
        if (!view->isUserInteractionEnabled()) continue;
        for (const auto& recognizer : view->gestureRecognizers()) {
            if (!recognizer->isEnabled()) continue;
            auto* tap = dynamic_cast<TapGestureRecognizer*>(recognizer.get());
            // Example: for a press on a button inside a cell, all the button's recognizers count,
            // and so does a double-tap on the cell, but the cell's single-tap recognizer is left
            // out.
            if (onControl && view != hit && tap && tap->numberOfTapsRequired() == 1) continue;
            found.push_back(recognizer);
        }
    }
    return found;
}

// The application's one dispatcher; it goes with the application.
QPointer<TouchDispatcher>& installedDispatcher() {
    // QPointer clears itself when the dispatcher is destroyed along with qApp, so later lookups
    // see null.
    static QPointer<TouchDispatcher> dispatcher;
    return dispatcher;
}

}  // namespace

// Only the first call creates the dispatcher, and later calls return at once. Parenting it to qApp
// ties its lifetime to the application. The application-wide filter sees the events of every
// widget and native window.
void TouchDispatcher::install() {
    QPointer<TouchDispatcher>& dispatcher = installedDispatcher();
    if (dispatcher) return;
    dispatcher = new TouchDispatcher();
    dispatcher->setParent(qApp);
    qApp->installEventFilter(dispatcher);
}

// Does nothing before install or once the dispatcher is gone.
void TouchDispatcher::recognizerSettled(GestureRecognizer& recognizer) {
    if (const QPointer<TouchDispatcher>& dispatcher = installedDispatcher()) dispatcher->settle(recognizer);
}

// A recognized gesture took the fingers: their view hears a cancel. Once every recognizer a lift
// waited for has failed, the view hears it.
void TouchDispatcher::settle(GestureRecognizer& recognizer) {
    // Any state other than Failed counts as recognizing here.
    const bool recognized = recognizer.state() != GestureRecognizer::State::Failed;
    std::vector<HeldEnd> settled;
    // Each held lift drops the settling recognizer from its awaited list, along with any
    // recognizer that no longer exists.
    for (auto it = held_.begin(); it != held_.end();) {
        const auto before = it->awaited.size();
        std::erase_if(it->awaited, [&](const std::weak_ptr<GestureRecognizer>& weak) {
            const auto awaited = weak.lock();
            return !awaited || awaited.get() == &recognizer;
        });
        // Only a lift that was waiting on this very recognizer is turned into a cancel by it.
        if (before != it->awaited.size() && recognized && recognizer.cancelsTouchesInView())
            it->cancelled = true;
        // Views are called only after the loop, so their handlers never run while held_ is being
        // iterated and erased.
        if (it->cancelled || it->awaited.empty()) {
            settled.push_back(std::move(*it));
            it = held_.erase(it);
        } else {
            ++it;
        }
    }
    for (HeldEnd& end : settled) {
        // The view may have been destroyed while its lift was held.
        if (!end.view) continue;
        if (!end.cancelled) {
            end.view->touchesEnded(end.touches);
            continue;
        }
        // A cancelled lift reaches the view with every touch marked Cancelled, though the fingers
        // had lifted.
        for (Touch& touch : end.touches) touch.phase = Touch::Phase::Cancelled;
        end.view->touchesCancelled(end.touches);
    }
}

bool TouchDispatcher::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease: {
            // What it forwards itself goes straight on.
            if (forwarding_) return false;
            const InputDeadline::Input input(static_cast<QInputEvent*>(event)->timestamp());
            if (auto* widget = qobject_cast<QWidget*>(watched)) {
                return handleMouse(widget, static_cast<QMouseEvent*>(event));
            }
            // Events on the QWindow itself come before Qt routes them to a widget. Presses are
            // recorded here, and moves or releases that no widget will take are carried on as
            // orphans.
            if (auto* handle = qobject_cast<QWindow*>(watched)) {
                if (isPress(event->type())) notePress(handle, *static_cast<QMouseEvent*>(event));
                return handleOrphanedMouse(static_cast<QMouseEvent*>(event));
            }
            return false;
        }
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
            if (auto* widget = qobject_cast<QWidget*>(watched)) {
                const InputDeadline::Input input(static_cast<QInputEvent*>(event)->timestamp());
                return handleTouch(widget, static_cast<QTouchEvent*>(event));
            }
            return false;
        // Marks the pressed widget hidden, so handleOrphanedMouse takes over its remaining moves
        // and release.
        case QEvent::Hide:
            if (sequence_ && sequence_->pressReceiver == watched) sequence_->pressReceiverHidden = true;
            return false;
        default:
            return false;
    }
}

// Returns an empty target when the window's hit test finds no view. Otherwise it also finds the
// child widget under the point inside the hit view. The point is rounded to whole pixels for
// childAt, and leafLocation comes from that rounded point (12.6 becomes 13).
TouchDispatcher::Target TouchDispatcher::targetAt(Window* window, const QPointF& windowLocation) {
    Target target;
    target.hit = window->hitTest(windowLocation);
    if (!target.hit) return target;
    const QPoint inHit = target.hit->mapFrom(window, windowLocation).toPoint();
    target.leaf = target.hit->childAt(inHit);
    if (target.leaf) target.leafLocation = target.leaf->mapFrom(target.hit.data(), QPointF(inHit));
    return target;
}

// Qt gives a pressed editor the focus before the press itself reaches the editor or this filter,
// and the keyboard that focus brings up may scroll the editor from under the finger at once: what
// was pressed is read here, from the window's own event, before anything moved.
void TouchDispatcher::notePress(QWindow* handle, const QMouseEvent& event) {
    // Cleared first, so a non-left press, or a press outside our windows, leaves no stale target
    // for handleMouse to match.
    press_.reset();
    if (event.button() != Qt::LeftButton) return;
    Window* window = nullptr;
    // A matching top level that is not a Window leaves window null, and nothing is recorded.
    for (QWidget* topLevel : QApplication::topLevelWidgets()) {
        if (topLevel->windowHandle() == handle) window = qobject_cast<Window*>(topLevel);
    }
    if (!window) return;
    const QPointF global = event.globalPosition();
    press_ = Press{window, global, event.timestamp(), targetAt(window, window->mapFromGlobal(global))};
}

void TouchDispatcher::begin(Window* window, QWidget* receiver, const Target& target) {
    // A new first touch ends whatever was left of an earlier sequence.
    if (sequence_) cancelViewTouches();
    sequence_ = std::make_unique<Sequence>();
    sequence_->window = window;
    View* hit = target.hit;
    sequence_->hitView = hit;
    // Plain Qt leaves (text editors) handle their own clicks; views get touches only.
    sequence_->passToWidget = hit && !qobject_cast<View*>(receiver) && enclosingView(receiver) == hit;
    // A view that lets touches through (the keyboard's accessory band) may lie over a text editor,
    // which still takes its own clicks: the caret goes where one lands, as it does uncovered.
    if (hit && qobject_cast<View*>(receiver) && receiver != hit && !hit->isAncestorOf(receiver)) {
        // Example: with a pass-through band over a text field's editor, receiver is the band, hit
        // is the text field and leaf is the editor. The editor then gets the forwarded clicks at
        // the spot the press had when it reached the window.
        QWidget* leaf = target.leaf;
        if (leaf && !qobject_cast<View*>(leaf) && enclosingView(leaf) == hit) {
            sequence_->coveredLeaf = leaf;
            sequence_->coveredLeafPress = target.leafLocation;
            sequence_->passToWidget = true;
        }
    }
    if (hit && window) window->takeKeysForPress(hit);
    sequence_->recognizers = recognizersFor(hit);
    // Recognizers still waiting from a previous sequence (a tap waiting for its second tap) but not
    // on this touch's way fail now.
    for (const auto& member : GestureArena::members()) {
        if (std::find(sequence_->recognizers.begin(), sequence_->recognizers.end(), member) ==
            sequence_->recognizers.end()) {
            member->failFromOutside();
        }
    }
    for (const auto& recognizer : sequence_->recognizers) GestureArena::enter(recognizer);
}

// Returning true consumes the event. A left press begins a sequence. Moves and releases count only
// while that press's mouse touch is down, and moves without the left button held are left to Qt.
bool TouchDispatcher::handleMouse(QWidget* receiver, QMouseEvent* event) {
    auto* window = qobject_cast<Window*>(receiver->window());
    if (!window) return false;
    const QPointF location = window->mapFromGlobal(event->globalPosition());
    Touch touch;
    touch.identifier = MouseTouch;
    touch.windowLocation = location;
    touch.timestamp = event->timestamp();
    std::optional<QPointF> leafPress;
    if (isPress(event->type())) {
        if (event->button() != Qt::LeftButton) return false;
        // Reuses the target notePress recorded when the window's event for this same press (same
        // window, timestamp and global position) came first. Otherwise it hit-tests now, which may
        // find whatever scrolled under the finger since.
        const bool noted = press_ && press_->window == window && press_->timestamp == event->timestamp() &&
                           press_->globalPosition == event->globalPosition();
        const Target target = noted ? press_->target : targetAt(window, location);
        press_.reset();
        begin(window, receiver, target);
        // handleOrphanedMouse uses this to tell whether the pressed widget is still there to
        // receive the moves and release.
        sequence_->pressReceiver = receiver;
        leafPress = sequence_->coveredLeafPress;
        touch.phase = Touch::Phase::Began;
    } else if (!sequence_ || !sequence_->touches.contains(MouseTouch)) {
        return false;
    } else if (event->type() == QEvent::MouseMove) {
        if (!(event->buttons() & Qt::LeftButton)) return false;
        touch.phase = Touch::Phase::Moved;
    } else {
        if (event->button() != Qt::LeftButton) return false;
        touch.phase = Touch::Phase::Ended;
    }
    // Copied before deliver, which may reset sequence_ when the last touch lifts, or clear
    // passToWidget when a recognizer cancels the view's touches.
    const bool passToWidget = sequence_->passToWidget;
    const QPointer<QWidget> coveredLeaf = sequence_->coveredLeaf;
    deliver({touch});
    // With no covered leaf, the event goes on to Qt only when passToWidget is set, so a plain
    // editor handles it itself. With a covered leaf, the event is forwarded to that leaf while
    // passToWidget holds, and is consumed either way.
    if (!coveredLeaf || !passToWidget) return !passToWidget;
    forward(coveredLeaf, *event, leafPress);
    return true;
}

// Sends the leaf a copy that uses the stored press position when given, or else the global
// position mapped into the leaf. forwarding_ stays set during the send so the filter lets the copy
// through instead of making another touch of it. The rollback restores the earlier value, even
// across nested sends.
void TouchDispatcher::forward(QWidget* leaf, const QMouseEvent& event, std::optional<QPointF> local) {
    const QPointF global = event.globalPosition();
    QMouseEvent copy(event.type(), local.value_or(leaf->mapFromGlobal(global)),
                     leaf->window()->mapFromGlobal(global), global, event.button(), event.buttons(),
                     event.modifiers(), event.pointingDevice());
    copy.setTimestamp(event.timestamp());
    const QScopedValueRollback forwarding(forwarding_, true);
    QCoreApplication::sendEvent(leaf, &copy);
}

// Handles moves and releases given to the QWindow itself, but only while a mouse sequence is live
// and its press receiver is gone or hidden; otherwise it returns false and leaves the event to Qt.
// Presses are never treated as orphans.
bool TouchDispatcher::handleOrphanedMouse(QMouseEvent* event) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        return false;
    if (!sequence_ || !sequence_->touches.contains(MouseTouch) || !sequence_->window) return false;
    if (sequence_->pressReceiver && !sequence_->pressReceiverHidden) return false;
    Touch touch;
    touch.identifier = MouseTouch;
    touch.windowLocation = sequence_->window->mapFromGlobal(event->globalPosition());
    touch.timestamp = event->timestamp();
    if (event->type() == QEvent::MouseMove) {
        if (!(event->buttons() & Qt::LeftButton)) return false;
        touch.phase = Touch::Phase::Moved;
    } else {
        if (event->button() != Qt::LeftButton) return false;
        touch.phase = Touch::Phase::Ended;
    }
    deliver({touch});
    return true;
}

// Returns false for a TouchBegin on a plain leaf, so Qt makes mouse events of it, and handleMouse
// then takes those.
bool TouchDispatcher::handleTouch(QWidget* receiver, QTouchEvent* event) {
    auto* window = qobject_cast<Window*>(receiver->window());
    if (!window) return false;
    // Leaves get the mouse events Qt makes of unhandled touches.
    if (event->type() == QEvent::TouchBegin && !qobject_cast<View*>(receiver)) return false;
    Touches touches;
    for (const auto& point : event->points()) {
        Touch touch;
        touch.identifier = point.id();
        touch.windowLocation = window->mapFromGlobal(point.globalPosition());
        touch.timestamp = event->timestamp();
        switch (point.state()) {
            case QEventPoint::Pressed:
                touch.phase = Touch::Phase::Began;
                break;
            case QEventPoint::Released:
                touch.phase = Touch::Phase::Ended;
                break;
            // Stationary points are left out, so recognizers and the view hear only fingers that
            // changed.
            case QEventPoint::Stationary:
                continue;
            default:
                touch.phase = Touch::Phase::Moved;
        }
        // A TouchCancel overrides each point's own state.
        if (event->type() == QEvent::TouchCancel) touch.phase = Touch::Phase::Cancelled;
        touches.push_back(touch);
    }
    if (event->type() == QEvent::TouchBegin) {
        // The first point's location picks the target for the whole sequence.
        begin(window, receiver, targetAt(window, touches.front().windowLocation));
    }
    // Updates with no live sequence go on to Qt untouched.
    if (!sequence_) return false;
    deliver(touches);
    event->accept();
    return true;
}

// Stamps each touch with its previous location, then gives the touches to each recognizer in turn.
// Next it gives them to the hit view, split by phase, unless a recognizer cancelled the view's
// touches. It drops the sequence when no touch remains down.
void TouchDispatcher::deliver(const Touches& incoming) {
    Touches touches = incoming;
    for (auto& touch : touches) {
        auto known = sequence_->touches.find(touch.identifier);
        // A touch seen for the first time has its previous location equal to its current one.
        touch.previousWindowLocation =
            known != sequence_->touches.end() ? known->second.windowLocation : touch.windowLocation;
        // Every touch goes to the view hit when the sequence began, wherever it has moved since.
        touch.view = sequence_->hitView;
        if (touch.phase == Touch::Phase::Ended || touch.phase == Touch::Phase::Cancelled) {
            // Lifted touches leave the map, and an empty map is what ends the sequence below.
            sequence_->touches.erase(touch.identifier);
        } else {
            sequence_->touches[touch.identifier] = touch;
        }
    }
    // The loop walks a copy, since a recognizer's handling may reset sequence_ and free its
    // vector. The shared pointers also keep each recognizer alive for the loop.
    const auto recognizers = sequence_->recognizers;
    for (const auto& recognizer : recognizers) {
        if (recognizer->view()) recognizer->handleTouches(touches);
        // If a recognizer's handling ended the sequence, nothing more is delivered.
        if (!sequence_) return;
        using State = GestureRecognizer::State;
        const State state = recognizer->state();
        // An Ended recognizer counts only while isInvolved holds for it.
        const bool recognized = state == State::Began || state == State::Changed ||
                                (state == State::Ended && recognizer->isInvolved());
        // cancelViewTouches clears deliverToView, so later recognizers in this loop cannot cancel
        // the view a second time.
        if (recognized && recognizer->cancelsTouchesInView() && sequence_->deliverToView)
            cancelViewTouches(touches);
    }
    if (sequence_->deliverToView && sequence_->hitView) {
        Touches forView;
        Touches ended;
        // Began touches go out first. The rest are split below into moved, lifted and cancelled,
        // in that order.
        for (const auto& touch : touches)
            (touch.phase == Touch::Phase::Began ? forView : ended).push_back(touch);
        QPointer<View> hit = sequence_->hitView;
        // A view's own handler may destroy it, so the QPointer is checked before each later call.
        if (!forView.empty()) hit->touchesBegan(forView);
        Touches moved, finished, cancelled;
        for (const auto& touch : ended) {
            if (touch.phase == Touch::Phase::Moved) moved.push_back(touch);
            if (touch.phase == Touch::Phase::Ended) finished.push_back(touch);
            if (touch.phase == Touch::Phase::Cancelled) cancelled.push_back(touch);
        }
        if (hit && !moved.empty()) hit->touchesMoved(moved);
        if (hit && !finished.empty()) deliverEnded(hit, finished);
        if (hit && !cancelled.empty()) hit->touchesCancelled(cancelled);
    }
    if (sequence_ && sequence_->touches.empty()) {
        // finishSequence comes after the view has heard the last lift.
        for (const auto& recognizer : sequence_->recognizers) recognizer->finishSequence();
        sequence_.reset();
    }
}

// Held back while a recognizer that delays them may still recognize.
void TouchDispatcher::deliverEnded(View* hit, const Touches& finished) {
    // Example: with two recognizers that delay ends and are still Possible, the lift waits in
    // held_ until both have failed, or until either one recognizes with cancelsTouchesInView,
    // which turns the lift into a cancel.
    HeldEnd held{hit, finished, {}, false};
    for (const auto& recognizer : sequence_->recognizers) {
        if (recognizer->delaysTouchesEnded() && recognizer->isInvolved() &&
            recognizer->state() == GestureRecognizer::State::Possible)
            held.awaited.push_back(recognizer);
    }
    if (held.awaited.empty()) {
        hit->touchesEnded(finished);
        return;
    }
    held_.push_back(std::move(held));
}

// The view hears a cancel for every finger it heard go down, those lifted in this very event too
// (a tap recognized as the finger lifts).
void TouchDispatcher::cancelViewTouches(const Touches& current) {
    // Once deliverToView is cleared, the view hears no more cancels for this sequence.
    if (!sequence_ || !sequence_->deliverToView) return;
    sequence_->deliverToView = false;
    // The leaf also stops getting the mouse events from here on.
    sequence_->passToWidget = false;
    if (!sequence_->hitView) return;
    Touches cancelled;
    // Fingers still down come from the map. Those lifted in the current event were already erased
    // by deliver, so they are added from current below.
    for (auto [identifier, touch] : sequence_->touches) {
        touch.phase = Touch::Phase::Cancelled;
        cancelled.push_back(touch);
    }
    for (Touch touch : current) {
        if (touch.phase != Touch::Phase::Ended) continue;
        touch.phase = Touch::Phase::Cancelled;
        cancelled.push_back(touch);
    }
    if (!cancelled.empty()) sequence_->hitView->touchesCancelled(cancelled);
}

}  // namespace tovrin::ui
