#include "platform/ui/accessibility/Announcements.h"

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QWidget>

namespace tovrin::ui::accessibility {
namespace {

QAccessible::UpdateHandler next = nullptr;

// Whether a widget is shown or hidden with its parent, whose own announcement covers it: Qt shows
// the children within the parent's show, and hides them once the parent is marked hidden.
bool goesWithItsParent(const QAccessibleEvent& event) {
    if (event.type() != QAccessible::ObjectShow && event.type() != QAccessible::ObjectHide) return false;
    auto* widget = qobject_cast<QWidget*>(event.object());
    QWidget* parent = widget && !widget->isWindow() ? widget->parentWidget() : nullptr;
    if (!parent) return false;
    return event.type() == QAccessible::ObjectShow ? bool(qt_qwidget_data(parent)->in_show) : !parent->isVisible();
}

void passOn(QAccessibleEvent* event) {
    if (goesWithItsParent(*event)) return;
    if (next) {
        next(event);
    } else if (QPlatformIntegration* platform = QGuiApplicationPrivate::platformIntegration()) {
        if (QPlatformAccessibility* bridge = platform->accessibility()) bridge->notifyAccessibilityUpdate(event);
    }
}

}  // namespace

void announceSubtreesByTheirRoot(QAccessible::UpdateHandler then) {
    next = then == &passOn ? nullptr : then;
    QAccessible::installUpdateHandler(&passOn);
}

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
