#include "platform/ui/accessibility/Announcements.h"

#include <QtGui/private/qaccessiblecache_p.h>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QCoreApplication>
#include <QDBusVirtualObject>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <optional>
#include <utility>
#include <vector>

#include "platform/foundation/MainQueue.h"
#include "platform/ui/accessibility/AccessibleView.h"
#include "platform/ui/views/View.h"

namespace tovrin::ui::accessibility {

// What the bridge last weighed of the member's sight of a view, kept in the view: whatever covers it,
// since a cover coming or going is heard by its own appearance, and what it covers is weighed again
// only as it moves.
struct Sight {
    static bool& of(View& view) { return view.inSight_; }
};

namespace {

QAccessible::UpdateHandler next = nullptr;
QWidget* shownAlone = nullptr;

// The objects the bus was told are showing and not told since that they went: the id of the object
// told, and the connection that forgets it when the widget is destroyed.
struct Told {
    QAccessible::Id id = 0;
    QMetaObject::Connection gone;
};
QHash<const QObject*, Told> toldShowing;

// A show or a hide the bus may hear as the turn ends: whether the bus believed the object showing
// as the turn began. The bus hears the object's net change.
struct Change {
    QPointer<QWidget> widget;
    bool before = false;
};
std::vector<Change> changes;
QHash<const QObject*, std::size_t> changeIndex;
// Shown by Qt in this turn: whether what came into sight with them is heard is their shows' to say.
QSet<const QObject*> shownThisTurn;
// Views whose sight is weighed as the turn ends, and where the keyboard moved over the layers
// beneath it.
std::vector<std::pair<QPointer<View>, bool>> toWeigh;
std::vector<std::pair<QPointer<QWidget>, QRect>> keyboardMoves;
bool turnsEndPosted = false;

void endTurn();

void atTheTurnsEnd() {
    if (turnsEndPosted) return;
    turnsEndPosted = true;
    MainQueue::async(&endTurn);
}

void deliver(QAccessibleEvent* event) {
    if (next) {
        next(event);
    } else if (QPlatformIntegration* platform = QGuiApplicationPrivate::platformIntegration()) {
        if (QPlatformAccessibility* bridge = platform->accessibility())
            bridge->notifyAccessibilityUpdate(event);
    }
}

// Tells the bus of the object `id` names (the widget's present object when 0).
void tell(QWidget* widget, bool shown, QAccessible::Id id) {
    QAccessibleInterface* face =
        id ? QAccessible::accessibleInterface(id) : QAccessible::queryAccessibleInterface(widget);
    if (!face) return;
    QAccessibleEvent event(face, shown ? QAccessible::ObjectShow : QAccessible::ObjectHide);
    deliver(&event);
}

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

// An element is read as one, and a part kept out of the tree is not read: what they hold is no
// object of the tree.
bool keepsWhatItHoldsOut(const View* view) {
    return view->accessibilityElementsHidden() || view->isAccessibilityElement();
}

// A view inside an accessibility element, or in a part kept out of the tree, is no object of the
// tree: its showing or hiding tells a screen reader nothing.
bool hasAPlaceInTheTree(const QWidget* widget) {
    for (const QWidget* part = widget; part; part = part->isWindow() ? nullptr : part->parentWidget()) {
        if (isKeptOutOfTheTree(part)) return false;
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

// A pane with nothing to say and nothing in it (a shade, a backdrop, the focus ring): its showing
// tells a screen reader nothing.
bool saysNothing(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face && face->role() == QAccessible::Client && face->childCount() == 0 &&
           face->text(QAccessible::Name).isEmpty();
}

// What the bus is to believe of the widget as the turn ends.
bool showsNow(QWidget* widget) {
    return widget->isVisible() && hasAPlaceInTheTree(widget) && isOnScreen(widget) && !saysNothing(widget) &&
           isListed(widget);
}

bool inSight(const QWidget* widget) {
    if (auto* view = qobject_cast<View*>(const_cast<QWidget*>(widget))) return Sight::of(*view);
    return isInSightWhateverCoversIt(widget);
}

bool cameThisTurn(const QWidget* widget) {
    for (const QWidget* part = widget; part; part = part->isWindow() ? nullptr : part->parentWidget())
        if (shownThisTurn.contains(part)) return true;
    return false;
}

void forget(const QObject* object) {
    const auto told = toldShowing.constFind(object);
    if (told == toldShowing.constEnd()) return;
    QObject::disconnect(told->gone);
    toldShowing.erase(told);
}

void remember(QWidget* widget) {
    forget(widget);
    const QAccessible::Id id = QAccessible::uniqueId(QAccessible::queryAccessibleInterface(widget));
    toldShowing.insert(widget,
                       {id, QObject::connect(widget, &QObject::destroyed, [widget] { forget(widget); })});
}

const Change* changeOf(const QObject* object) {
    const auto found = changeIndex.constFind(object);
    if (found == changeIndex.constEnd() || changes[*found].widget.data() != object) return nullptr;
    return &changes[*found];
}

void dropChange(const QObject* object) {
    const auto found = changeIndex.constFind(object);
    if (found == changeIndex.constEnd()) return;
    changes[*found].widget = nullptr;
    changeIndex.erase(found);
}

// A show or a hide the bus may hear as the turn ends. The first of the turn says what the bus
// believed as the turn began.
void note(QWidget* widget, bool shown) {
    if (!changeOf(widget)) {
        changeIndex.insert(widget, changes.size());
        changes.push_back({widget, !shown});
    }
    atTheTurnsEnd();
}

// Qt showed or hid the widget.
void shownOrHidden(QWidget* widget, bool shown) {
    const bool told = toldShowing.contains(widget);
    if (shown) {
        shownThisTurn.insert(widget);
        if (!hasAPlaceInTheTree(widget)) return;
        if (auto* view = qobject_cast<View*>(widget)) Sight::of(*view) = isInSightWhateverCoversIt(view);
        if (!told && !goesWithWhatHoldsIt(widget, true)) note(widget, true);
        return;
    }
    // Heard going if it was heard showing: by itself, or seen with what held it and hidden alone.
    const bool seen = inSight(widget);
    if (auto* view = qobject_cast<View*>(widget)) Sight::of(*view) = false;
    if (told || (seen && !goesWithWhatHoldsIt(widget, false) && hasAPlaceInTheTree(widget)))
        note(widget, false);
}

// The view came into the member's sight or left it; `withHolder` when a view holding it did too.
void sightChanged(View* view, bool seen, bool withHolder) {
    const bool told = toldShowing.contains(view);
    if (seen) {
        if (!told && (!withHolder || presentsItsAppearance(view))) note(view, true);
    } else if (told || !withHolder) {
        note(view, false);
    }
}

// Views weighed as the turn ends, each with whether it was resized or only moved.
struct Weighing {
    QHash<const QObject*, bool> reshaped;
    const QRect* area = nullptr;
};

// Weighs the view and what it holds (within the weighing's area, the window's coordinates, when it
// has one): whether each came into sight or left it since last weighed. `carried` is how the nearest
// view above it that changed in this weighing changed; `holderMoved` whether a view above it moved
// (or faded) this turn, taking it along: what came into sight or left it so goes with that view,
// whatever it holds (the keys as the keyboard slides up, a screen's rows as it slides in). What a
// view resized clips (a list's rows) comes and goes by itself.
void weigh(View* view, std::optional<bool> carried, bool holderMoved, const Weighing& weighing) {
    if (!view->isVisible() || view->isWindow()) return;
    if (weighing.area && !shownRect(view).intersects(*weighing.area)) return;
    const auto own = weighing.reshaped.constFind(view);
    const bool weighedItself = own != weighing.reshaped.constEnd();
    const bool seen = isInSightWhateverCoversIt(view);
    bool& wasSeen = Sight::of(*view);
    if (seen != wasSeen) {
        wasSeen = seen;
        sightChanged(view, seen, carried == seen || (holderMoved && !weighedItself) || cameThisTurn(view));
        carried = seen;
    }
    if (keepsWhatItHoldsOut(view)) return;
    const bool takesAlong = weighedItself ? !*own : holderMoved;
    for (QObject* child : view->children())
        if (auto* held = qobject_cast<View*>(child)) weigh(held, carried, takesAlong, weighing);
}

bool isWeighedWithAHolder(const View* view, const QHash<const QObject*, bool>& weighed) {
    for (const QWidget* holder = view->parentWidget(); holder;
         holder = holder->isWindow() ? nullptr : holder->parentWidget())
        if (weighed.contains(holder)) return true;
    return false;
}

void endTurn() {
    if (!turnsEndPosted) return;  // told already, before a question
    turnsEndPosted = false;
    const auto views = std::exchange(toWeigh, {});
    const auto moves = std::exchange(keyboardMoves, {});
    Weighing weighing;
    for (const auto& [view, reshaped] : views)
        if (view) weighing.reshaped[view.data()] |= reshaped;
    QSet<const QObject*> done;
    for (const auto& [view, reshaped] : views) {
        if (!view || done.contains(view) || isWeighedWithAHolder(view, weighing.reshaped) ||
            !hasAPlaceInTheTree(view))
            continue;
        done.insert(view);
        weigh(view, std::nullopt, false, weighing);
    }
    for (const auto& [host, area] : moves) {
        QWidget* window = host ? host->parentWidget() : nullptr;
        if (!window) continue;
        const Weighing beneath{{}, &area};
        for (QObject* layer : window->children()) {
            if (layer == host) break;
            auto* view = qobject_cast<View*>(layer);
            if (view && hasAPlaceInTheTree(view)) weigh(view, std::nullopt, false, beneath);
        }
    }
    shownThisTurn.clear();
    // What the weighing found is told now.
    turnsEndPosted = false;
    const auto told = std::exchange(changes, {});
    changeIndex.clear();
    for (const Change& change : told) {
        QWidget* widget = change.widget;
        if (!widget) continue;
        // Weighed from here on from where it stands now, as it is told.
        if (auto* view = qobject_cast<View*>(widget))
            Sight::of(*view) = view->isVisible() && isInSightWhateverCoversIt(view);
        const bool now = showsNow(widget);
        if (now == change.before) {
            if (!now) forget(widget);
            continue;
        }
        if (now) {
            tell(widget, true, 0);
            remember(widget);
        } else {
            const auto was = toldShowing.constFind(widget);
            if (was != toldShowing.constEnd() || !saysNothing(widget))
                tell(widget, false, was != toldShowing.constEnd() ? was->id : 0);
            forget(widget);
        }
    }
}

void passOn(QAccessibleEvent* event) {
    const bool shown = event->type() == QAccessible::ObjectShow;
    if (shown || event->type() == QAccessible::ObjectHide) {
        auto* widget = qobject_cast<QWidget*>(event->object());
        if (widget && !widget->isWindow() && widget->parentWidget()) {
            shownOrHidden(widget, shown);
            return;
        }
    }
    deliver(event);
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

namespace {

// A question from the bus is answered after what changed before it is told: the bus hands each to
// the object answering it as an event of its own, which may come before the turn's end that the
// change posted (a screen reader asking where a bar's button stands as the bar slides away would
// find it gone from sight before hearing it go). The platform's bridge answers the bus through a
// virtual object of Qt's D-Bus module. Every queued call comes here, the web engine's too, whose
// objects carry no type information: the object is only ever handed to Qt's compiled code.
class TellsBeforeAnswering : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MetaCall && turnsEndPosted &&
            QDBusVirtualObject::staticMetaObject.cast(watched))
            endTurn();
        return false;
    }
};

}  // namespace

void announceSubtreesByTheirRoot(QAccessible::UpdateHandler then) {
    next = then == &passOn ? nullptr : then;
    QAccessible::installUpdateHandler(&passOn);
    static auto* tellsBeforeAnswering = [] {
        auto* filter = new TellsBeforeAnswering();
        if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(filter);
        return filter;
    }();
    Q_UNUSED(tellsBeforeAnswering);
}

ShownAlone::ShownAlone(QWidget* view) : previous_(shownAlone) {
    shownAlone = holderIsShowing(view) ? nullptr : view;
}

ShownAlone::~ShownAlone() {
    shownAlone = previous_;
}

void weighSightOf(QWidget* view, bool resized) {
    auto* weighed = qobject_cast<View*>(view);
    // A window is in sight as long as it shows: what it holds is weighed when it moves.
    if (!weighed || weighed->isWindow() || !QAccessible::isActive()) return;
    toWeigh.emplace_back(weighed, resized);
    atTheTurnsEnd();
}

void weighSightBeneath(QWidget* keyboardHost, const QRect& area) {
    if (!keyboardHost || !QAccessible::isActive()) return;
    keyboardMoves.emplace_back(keyboardHost, area);
    atTheTurnsEnd();
}

namespace {

// The old object of the view goes: heard going if the bus believed it showing, told so or seen with
// what held it, then dropped, so that a reader asking about it finds it gone.
void leaves(QWidget* widget, bool believed) {
    const QAccessible::Id id = QAccessibleCache::instance()->idForObject(widget);
    const auto told = toldShowing.constFind(widget);
    if (told != toldShowing.constEnd()) {
        tell(widget, false, told->id);
    } else if (id && believed) {
        tell(widget, false, id);
    }
    forget(widget);
    dropChange(widget);
    if (id) QAccessible::deleteAccessibleInterface(id);
}

void replaceObject(QWidget* view, bool withWhatItHolds) {
    if (!view || !QAccessible::isActive()) return;
    const Change* change = changeOf(view);
    leaves(view, change ? change->before : view->isVisible() && inSight(view) && hasAPlaceInTheTree(view));
    // What it held goes with it, but for what was told showing by itself.
    if (withWhatItHolds)
        for (QWidget* inside : view->findChildren<QWidget*>()) leaves(inside, false);
    note(view, true);
}

}  // namespace

void becomesAnotherObject(QWidget* view) {
    replaceObject(view, true);
}

void appearsAsAnotherObject(QWidget* view) {
    replaceObject(view, false);
}

void goesAway(QWidget* view) {
    const Change* change = changeOf(view);
    const auto told = toldShowing.constFind(view);
    if (told != toldShowing.constEnd()) {
        tell(view, false, told->id);
    } else if (change && change->before) {
        if (const QAccessible::Id id = QAccessibleCache::instance()->idForObject(view)) tell(view, false, id);
    }
    forget(view);
    dropChange(view);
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

QAccessible::State busyState() {
    QAccessible::State state;
    state.busy = true;
    return state;
}

}  // namespace tovrin::ui::accessibility
