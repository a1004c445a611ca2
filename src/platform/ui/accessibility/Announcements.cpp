#include "platform/ui/accessibility/Announcements.h"

#include <QtGui/private/qaccessiblecache_p.h>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QHash>
#include <QWidget>

#include "platform/ui/accessibility/AccessibleView.h"
#include "platform/ui/views/View.h"

namespace tovrin::ui::accessibility {
namespace {

QAccessible::UpdateHandler next = nullptr;
QWidget* shownAlone = nullptr;
// The objects the bus was told are showing and not told since that they went, each with the
// connection that forgets it when it is destroyed.
QHash<const QObject*, QMetaObject::Connection> toldShowing;

bool holderIsShowing(const QWidget* widget) {
    for (QWidget* holder = widget->parentWidget(); holder;
         holder = holder->isWindow() ? nullptr : holder->parentWidget())
        if (qt_qwidget_data(holder)->in_show) return true;
    return false;
}

// Whether a widget is shown or hidden with a view holding it, whose own announcement covers it. Qt
// shows the children within the parent's show and announces the parent last, and what a view makes
// as it shows (a grid's first tiles) is shown within its show too; it hides the children once the
// parent is marked hidden. What presents its own appearance is announced all the same.
bool goesWithWhatHoldsIt(const QWidget* widget, bool shown) {
    if (!shown) return !widget->parentWidget()->isVisible();
    if (presentsItsAppearance(widget)) return false;
    return widget != shownAlone && holderIsShowing(widget);
}

// A view inside an accessibility element, or in a part kept out of the tree, is no object of the
// tree: its showing or hiding tells a screen reader nothing.
bool hasAPlaceInTheTree(const QWidget* widget) {
    for (const QWidget* part = widget; part; part = part->isWindow() ? nullptr : part->parentWidget()) {
        const auto* view = qobject_cast<const View*>(part);
        if (view &&
            (view->accessibilityElementsHidden() || (part != widget && view->isAccessibilityElement())))
            return false;
    }
    return true;
}

// Whether each object holding the shown widget lists the one it holds, up to the window: what no
// object lists (a widget the web engine's view keeps for itself) is out of a screen reader's reach.
bool isListed(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    while (face && face->object() != widget->window()) {
        QAccessibleInterface* holder = face->parent();
        if (!holder || holder->indexOfChild(face) < 0) return false;
        face = holder;
    }
    return face != nullptr;
}

// Whether the object was told showing; it is not any more.
bool forget(const QObject* object) {
    const auto told = toldShowing.constFind(object);
    if (told == toldShowing.constEnd()) return false;
    QObject::disconnect(*told);
    toldShowing.erase(told);
    return true;
}

// Whether the bus hears a show or a hide. A show is heard once, as the object comes to show by the
// tree's rule (`isOnScreen`), never again before it went; its hide is heard, also within its
// holder's, as is the hide of an object seen showing by what held it.
bool isHeard(QWidget* widget, bool shown) {
    if (!shown && forget(widget)) return true;
    if (goesWithWhatHoldsIt(widget, shown) || !hasAPlaceInTheTree(widget) || !isOnScreen(widget))
        return false;
    if (!shown) return true;
    if (toldShowing.contains(widget) || !isListed(widget)) return false;
    toldShowing.insert(widget, QObject::connect(widget, &QObject::destroyed, [widget] { forget(widget); }));
    return true;
}

void passOn(QAccessibleEvent* event) {
    const bool shown = event->type() == QAccessible::ObjectShow;
    if (shown || event->type() == QAccessible::ObjectHide) {
        auto* widget = qobject_cast<QWidget*>(event->object());
        if (widget && !widget->isWindow() && widget->parentWidget() && !isHeard(widget, shown)) return;
    }
    if (next) {
        next(event);
    } else if (QPlatformIntegration* platform = QGuiApplicationPrivate::platformIntegration()) {
        if (QPlatformAccessibility* bridge = platform->accessibility())
            bridge->notifyAccessibilityUpdate(event);
    }
}

}  // namespace

bool presentsItsAppearance(const QWidget* widget) {
    const auto* view = qobject_cast<const View*>(widget);
    if (!view) return false;
    switch (view->accessibilityRole()) {
        case QAccessible::AlertMessage:
        case QAccessible::Dialog:
        case QAccessible::PopupMenu:
        case QAccessible::Notification:
            return true;
        default:
            return false;
    }
}

void announceSubtreesByTheirRoot(QAccessible::UpdateHandler then) {
    next = then == &passOn ? nullptr : then;
    QAccessible::installUpdateHandler(&passOn);
}

ShownAlone::ShownAlone(QWidget* view) : previous_(shownAlone) {
    shownAlone = holderIsShowing(view) ? nullptr : view;
}

ShownAlone::~ShownAlone() {
    shownAlone = previous_;
}

void becomesAnotherObject(QWidget* view) {
    if (!view || !QAccessible::isActive()) return;
    QAccessibleCache* cache = QAccessibleCache::instance();
    const auto drop = [cache](QWidget* widget) {
        if (const QAccessible::Id id = cache->idForObject(widget)) QAccessible::deleteAccessibleInterface(id);
    };
    drop(view);
    for (QWidget* inside : view->findChildren<QWidget*>()) drop(inside);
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
