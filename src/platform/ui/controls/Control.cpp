/*
 * Implements the base control: targets registered under an event mask, a state bitmask built from
 * the highlighted, enabled and selected flags, and touch tracking that turns touch callbacks into
 * control events. A touch begins tracking and highlights the control. Moves flip inside or outside
 * with a 70-point slop. Ending sends touch-up inside or outside, then the primary action.
 * Subclasses hook in through the tracking methods and stateChanged. An action may destroy the
 * control, so the steps after sending events check a QPointer before touching members.
 */
#include "platform/ui/controls/Control.h"

#include <QEvent>

#include "platform/ui/accessibility/Announcements.h"

namespace tovrin::ui {
namespace {

// A finger may stray this far outside a control and still count as inside.
constexpr double TrackingSlop = 70;

}  // namespace

Control::Control(QWidget* parent) : View(parent) {}

int Control::addTarget(int events, Action action) {
    // Identifiers start at 1 and increase, and the map is keyed by them, so targets fire in the
    // order they were added.
    const int identifier = nextTarget_++;
    targets_.emplace(identifier, Target{events, std::move(action)});
    return identifier;
}

void Control::removeTarget(int identifier) {
    targets_.erase(identifier);
}

void Control::removeTargets(int events) {
    // Removes every target whose mask shares any bit with events, even one that also listens for
    // other events.
    std::erase_if(targets_, [events](const auto& entry) { return (entry.second.events & events) != 0; });
}

bool Control::hasTargets(int events) const {
    return std::any_of(targets_.begin(), targets_.end(),
                       [events](const auto& entry) { return (entry.second.events & events) != 0; });
}

void Control::sendActionsForControlEvents(int events) {
    QPointer<Control> self(this);
    // Iterates a copy so an action may add or remove targets. The QPointer ends the loop if an
    // action destroyed the control.
    const auto targets = targets_;
    for (const auto& [identifier, target] : targets) {
        if (!self) return;
        if ((target.events & events) && target.action) target.action(*this);
    }
}

int Control::state() const {
    int state = Normal;
    if (highlighted_) state |= Highlighted;
    // Disabled comes from the widget's enabled flag, not a stored field, which is why changeEvent
    // reports enabled changes as state changes.
    if (!isEnabled()) state |= Disabled;
    if (selected_) state |= Selected;
    return state;
}

void Control::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    stateChanged();
    // A check box or toggle made of a control is checked while selected.
    QAccessible::State changed = accessibility::selectedState();
    // Checked is announced along with selected only when accessibilityState marks the control
    // checkable, which the base Control does not.
    changed.checked = accessibilityState().checkable;
    accessibility::announceStates(this, changed);
}

void Control::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    stateChanged();
}

void Control::changeEvent(QEvent* event) {
    View::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) stateChanged();
}

bool Control::isInsideWhileTracking(const QPointF& location) const {
    // For a 100×40 control, a touch at x = 160 still counts as inside, and one at x = 171 is
    // outside.
    return bounds().adjusted(-TrackingSlop, -TrackingSlop, TrackingSlop, TrackingSlop).contains(location);
}

QAccessible::State Control::accessibilityState() const {
    QAccessible::State state;
    state.selected = selected_;
    return state;
}

bool Control::accessibilityActivate() {
    // Refused while disabled or while a real touch is being tracked, so the two never interleave.
    if (!isEnabled() || tracking_) return false;
    const QPointF middle = bounds().center();
    QPointer<Control> self(this);
    beginTouch(middle);
    // The touch-down actions may destroy the control; then the ending is skipped, though success
    // is still reported.
    if (self) endTouch(middle, true);
    return true;
}

void Control::touchesBegan(const Touches& touches) {
    if (!isEnabled() || tracking_) return;
    beginTouch(touches.front().locationInView(this));
}

void Control::beginTouch(const QPointF& location) {
    // A subclass that refuses to begin still gets highlighting and TouchDown, but no drag events
    // and no endTracking.
    tracking_ = beginTracking(location);
    touchInside_ = true;
    setHighlighted(true);
    sendActionsForControlEvents(TouchDown);
}

void Control::touchesMoved(const Touches& touches) {
    if (!tracking_) return;
    const QPointF location = touches.front().locationInView(this);
    const bool inside = isInsideWhileTracking(location);
    QPointer<Control> self(this);
    // Enter or exit fires only when the inside state flips, before the drag-inside or drag-outside
    // event that every tracked move sends.
    if (inside != touchInside_) sendActionsForControlEvents(inside ? TouchDragEnter : TouchDragExit);
    if (!self) return;
    touchInside_ = inside;
    setHighlighted(inside);
    sendActionsForControlEvents(inside ? TouchDragInside : TouchDragOutside);
    // A subclass returning false ends tracking, so later moves are ignored until the next touch.
    if (self && !continueTracking(location)) tracking_ = false;
}

void Control::touchesEnded(const Touches& touches) {
    const QPointF location = touches.front().locationInView(this);
    // Runs for untracked touches too; endTouch then skips endTracking but still sends the touch-up
    // events if the control is enabled.
    endTouch(location, isInsideWhileTracking(location));
}

void Control::endTouch(const QPointF& location, bool inside) {
    QPointer<Control> self(this);
    const bool wasTracking = tracking_;
    // Tracking and highlighting are cleared before any callback, so code called from them sees a
    // settled control.
    tracking_ = false;
    setHighlighted(false);
    if (wasTracking) endTracking(location);
    // No touch-up is sent if endTracking destroyed the control or left it disabled.
    if (!self || !isEnabled()) return;
    sendActionsForControlEvents(inside ? TouchUpInside : TouchUpOutside);
    if (self && inside) sendActionsForControlEvents(PrimaryActionTriggered);
}

void Control::touchesCancelled(const Touches&) {
    tracking_ = false;
    setHighlighted(false);
    cancelTracking();
    sendActionsForControlEvents(TouchCancel);
}

}  // namespace tovrin::ui
