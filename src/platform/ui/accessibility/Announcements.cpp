#include "platform/ui/accessibility/Announcements.h"

namespace tovrin::ui::accessibility {

void announce(QObject* object, QAccessible::Event event) {
    if (!object || !QAccessible::isActive()) return;
    QAccessibleEvent announcement(object, event);
    QAccessible::updateAccessibility(&announcement);
}

void announceValue(QObject* object, const QVariant& value) {
    if (!object || !QAccessible::isActive()) return;
    QAccessibleValueChangeEvent announcement(object, value);
    QAccessible::updateAccessibility(&announcement);
}

void announceCurrentValue(QObject* object) {
    if (!object || !QAccessible::isActive()) return;
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
    if (face && face->valueInterface()) announceValue(object, face->valueInterface()->currentValue());
}

void announceTextReplaced(QObject* object, const QString& before, const QString& after) {
    if (!object || !QAccessible::isActive()) return;
    QAccessibleTextUpdateEvent announcement(object, 0, before, after);
    QAccessible::updateAccessibility(&announcement);
}

void announceStates(QObject* object, const QAccessible::State& changed) {
    if (!object || !QAccessible::isActive()) return;
    QAccessibleStateChangeEvent announcement(object, changed);
    QAccessible::updateAccessibility(&announcement);
}

QAccessible::State checkedState() {
    QAccessible::State state;
    state.checked = true;
    return state;
}

QAccessible::State selectedState() {
    QAccessible::State state;
    state.selected = true;
    return state;
}

QAccessible::State invisibleState() {
    QAccessible::State state;
    state.invisible = true;
    return state;
}

QAccessible::State busyState() {
    QAccessible::State state;
    state.busy = true;
    return state;
}

}  // namespace tovrin::ui::accessibility
