/*
 * Decides what the accessibility tree shows of the toolkit's views and how a screen reader acts on
 * them. Free helpers in accessibility tell whether a widget can be seen: clipped by its ancestors,
 * fully transparent, under the on-screen keyboard, or behind a view that covers what lies beneath.
 * Other helpers find the tap recognizer a Press fires. AccessibleView builds a View's role, texts,
 * state, children and actions from the view's accessibility properties and these helpers.
 * AccessibleScrollView adds a value interface and AccessibleSpinView a text interface. The
 * stacking checks rely on Qt keeping siblings in paint order, later ones drawn over earlier ones.
 */
#include "platform/ui/accessibility/AccessibleView.h"

#include <QRegion>
#include <algorithm>

#include "platform/ui/input/Keyboard.h"
#include "platform/ui/input/TapGestureRecognizer.h"
#include "platform/ui/scrolling/ScrollView.h"
#include "platform/ui/text/IsolatedText.h"
#include "platform/ui/views/View.h"
#include "platform/ui/views/Window.h"

namespace tovrin::ui {
namespace {

// Only turns flags on: the view can add states, but it never clears one that Qt already set.
void addStates(QAccessible::State& state, const QAccessible::State& more) {
    state.checkable |= more.checkable;
    state.checked |= more.checked;
    state.checkStateMixed |= more.checkStateMixed;
    state.selectable |= more.selectable;
    state.selected |= more.selected;
    state.busy |= more.busy;
    state.pressed |= more.pressed;
    state.expandable |= more.expandable;
    state.expanded |= more.expanded;
    state.collapsed |= more.collapsed;
    state.editable |= more.editable;
    state.readOnly |= more.readOnly;
    state.multiLine |= more.multiLine;
    state.passwordEdit |= more.passwordEdit;
    state.invalid |= more.invalid;
    state.modal |= more.modal;
    state.active |= more.active;
}

// Roles that a screen reader expects to activate; a view with another role gets Press only through
// a tap recognizer.
bool isPressRole(QAccessible::Role role) {
    switch (role) {
        case QAccessible::PushButton:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::PageTab:
        case QAccessible::ListItem:
        case QAccessible::Cell:
        case QAccessible::Link:
        case QAccessible::MenuItem:
        case QAccessible::ButtonMenu:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Moves the rectangle into each parent's coordinates and intersects it with the parent's, up to
// the window. A 100-wide widget at x 280 in a 300-wide parent keeps 20 columns. The result is
// empty as soon as any ancestor cuts the widget off entirely.
QRect accessibility::shownRect(const QWidget* widget) {
    QRect shown = widget->rect();
    for (const QWidget* part = widget; !part->isWindow() && part->parentWidget();
         part = part->parentWidget()) {
        shown = shown.translated(part->pos()) & part->parentWidget()->rect();
        if (shown.isEmpty()) return {};
    }
    return shown;
}

bool accessibility::isClippedAway(const QWidget* widget) {
    return shownRect(widget).isEmpty();
}

namespace {

// What opaque views (a bar's background, `View::fillsBounds`) paint over the widget within the area,
// in the window's coordinates: Qt paints a view over its earlier siblings and all they hold.
QRegion paintedOver(const QWidget* widget, const QRect& area) {
    // At each level it takes the siblings after the current part and keeps only shown Views that
    // are fully opaque and paint their whole rectangle. Their window rectangles, clipped to the
    // area, are united.
    QRegion over;
    const QWidget* window = widget->window();
    for (const QWidget* part = widget; !part->isWindow() && part->parentWidget();
         part = part->parentWidget()) {
        const QObjectList& siblings = part->parentWidget()->children();
        for (qsizetype index = siblings.indexOf(part) + 1; index < siblings.size(); ++index) {
            const auto* view = qobject_cast<const View*>(siblings.at(index));
            if (!view || view->isHidden() || view->isWindow() || view->alpha() < 1 ||
                !view->testAttribute(Qt::WA_OpaquePaintEvent))
                continue;
            over += QRect(view->mapTo(window, QPoint(0, 0)), view->size()) & area;
        }
    }
    return over;
}

// An alpha of 0 or less on the widget or any ancestor up to its window hides it; a partial alpha
// does not.
bool isTransparent(const QWidget* widget) {
    for (const QWidget* part = widget; part; part = part->isWindow() ? nullptr : part->parentWidget())
        if (const auto* view = qobject_cast<const View*>(part); view && view->alpha() <= 0) return true;
    return false;
}

}  // namespace

bool accessibility::isUnderTheKeyboard(const QWidget* widget) {
    auto* window = qobject_cast<Window*>(widget->window());
    if (!window || !window->hasKeyboard()) return false;
    const View* keyboard = window->keyboard().hostView();
    // The keyboard's host, and anything inside it, is never under the keyboard.
    if (!keyboard || !keyboard->isVisible() || keyboard == widget || keyboard->isAncestorOf(widget))
        return false;
    // Only what the window's layers hold beneath the keyboard's: the contextual menu stands over it.
    const QWidget* layer = widget;
    while (layer->parentWidget() && layer->parentWidget() != window) layer = layer->parentWidget();
    const QObjectList& layers = window->children();
    // The layer is the window's child that holds the widget. A layer after the keyboard's host in
    // the window's children is stacked above it, so the keyboard cannot hide it.
    if (layers.indexOf(const_cast<QWidget*>(layer)) > layers.indexOf(const_cast<View*>(keyboard)))
        return false;
    const QRect shown = shownRect(widget);
    if (shown.isEmpty()) return false;
    // Where the keyboard stands now, also while it slides (its frame is already where it goes).
    const QRect host = keyboard->geometry();
    // The band is the strip from the frame's top to the opaque part, and the keys are the host
    // without it. A 300-tall host whose opaque frame starts 44 lower has a 44-tall band and 256 of
    // keys.
    const int bandHeight = qRound(window->keyboard().opaqueFrame().top() - window->keyboard().frame().top());
    const QRect keys = host.adjusted(0, bandHeight, 0, 0);
    const QRegion seen = QRegion(shown).subtracted(keys);
    // A widget wholly within the keys is hidden.
    if (seen.isEmpty()) return true;
    // The band of an accessory that lets touches through shows the screen's own bar: what that bar
    // lies over is out of sight, the bar itself and what it holds are not.
    const QRect band = host.adjusted(0, 0, 0, bandHeight - host.height());
    // The band is the host's top bandHeight rows; if what remains seen misses it, the widget
    // counts as visible.
    if (band.isEmpty() || !seen.intersects(band)) return false;
    // paintedOver is clipped to the band, so any seen part outside the band keeps the widget
    // visible; only a remainder wholly painted over counts as hidden.
    return seen.subtracted(paintedOver(widget, band)).isEmpty();
}

bool accessibility::isOnScreen(const QWidget* widget) {
    // Visible means in sight and not beneath any cover.
    return isInSightWhateverCoversIt(widget) && !isCoveredByModalView(widget);
}

bool accessibility::isInSightWhateverCoversIt(const QWidget* widget) {
    // Differs from isOnScreen only in ignoring covers.
    return !isTransparent(widget) && !isClippedAway(widget) && !isUnderTheKeyboard(widget);
}

// front is overwritten by each later find, so the frontmost cover at the highest level that has
// one wins. The result is null when nothing covers the widget.
View* accessibility::coverOver(const QWidget* widget) {
    View* front = nullptr;
    for (const QWidget* part = widget; part && !part->isWindow(); part = part->parentWidget()) {
        const QWidget* parent = part->parentWidget();
        if (!parent) break;
        // Qt keeps siblings in their stacking order: those after the part are painted over it, and
        // a cover higher up is painted over one lower down.
        const QObjectList& siblings = parent->children();
        for (qsizetype index = siblings.indexOf(part) + 1; index < siblings.size(); ++index) {
            auto* view = qobject_cast<View*>(siblings.at(index));
            if (view && view->coversWhatLiesBeneath()) front = view;
        }
    }
    return front;
}

// The same walk as coverOver, but it returns at the first cover found, since only whether one
// exists matters.
bool accessibility::isCoveredByModalView(const QWidget* widget) {
    for (const QWidget* part = widget; part && !part->isWindow(); part = part->parentWidget()) {
        const QWidget* parent = part->parentWidget();
        if (!parent) break;
        const QObjectList& siblings = parent->children();
        for (qsizetype index = siblings.indexOf(part) + 1; index < siblings.size(); ++index) {
            const auto* view = qobject_cast<const View*>(siblings.at(index));
            if (view && view->coversWhatLiesBeneath()) return true;
        }
    }
    return false;
}

// Searches children from the last painted backwards and descends before checking the child itself.
// A cover nested in a front child therefore beats that child and every sibling behind it. Hidden
// widgets and separate windows are skipped.
View* accessibility::frontmostCoverWithin(const QWidget* widget) {
    const QObjectList& children = widget->children();
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
        auto* shown = qobject_cast<QWidget*>(*child);
        if (!shown || shown->isHidden() || shown->isWindow()) continue;
        if (View* inner = frontmostCoverWithin(shown)) return inner;
        auto* view = qobject_cast<View*>(shown);
        if (view && view->coversWhatLiesBeneath()) return view;
    }
    return nullptr;
}

namespace {
// A dynamic property, so any widget, not only a View, can be marked; accessibleChildren skips
// marked widgets.
constexpr const char* KeptOutOfTheTree = "tovrinKeptOutOfTheTree";
}  // namespace

void accessibility::keepOutOfTheTree(QWidget* widget) {
    widget->setProperty(KeptOutOfTheTree, true);
}

bool accessibility::isKeptOutOfTheTree(const QWidget* widget) {
    return widget->property(KeptOutOfTheTree).toBool();
}

// A name without line breaks is returned untouched. Otherwise each run of breaks, with the blanks
// around it, becomes one space: "Due\n  Friday " gives "Due Friday", and "\nHi" gives "Hi".
QString accessibility::oneLine(const QString& name) {
    const auto isBreak = [](QChar c) {
        return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    };
    if (std::none_of(name.begin(), name.end(), isBreak)) return name;
    QString line;
    line.reserve(name.size());
    bool broken = false;
    for (const QChar c : name) {
        if (isBreak(c)) {
            broken = true;
            continue;
        }
        // A run of breaks, and the blanks around it, is one space; none at either end.
        if (broken && c.isSpace()) continue;
        if (broken) {
            while (line.endsWith(u' ') || line.endsWith(u'\t')) line.chop(1);
            if (!line.isEmpty()) line += u' ';
            broken = false;
        }
        line += c;
    }
    while (line.endsWith(u' ') || line.endsWith(u'\t')) line.chop(1);
    return line;
}

// Sorts top to bottom by position in the parent, then left to right. Only the top-left corner
// counts, so a tall widget at y 10 comes before a short one at y 12 beside it. The sort is stable,
// so widgets at the same point keep their order.
QWidgetList accessibility::inReadingOrder(QWidgetList widgets) {
    std::stable_sort(widgets.begin(), widgets.end(), [](const QWidget* a, const QWidget* b) {
        const QPoint p = a->pos();
        const QPoint q = b->pos();
        return p.y() != q.y() ? p.y() < q.y() : p.x() < q.x();
    });
    return widgets;
}

QWidgetList accessibility::leftToRight(QWidgetList widgets) {
    std::stable_sort(widgets.begin(), widgets.end(),
                     [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
    return widgets;
}

// The view's own enabled single-tap recognizer comes first. An accessibility element, read as one,
// also lends the first such recognizer among its descendants visible to it, in findChildren's
// order. A view with user interaction off contributes none.
std::shared_ptr<TapGestureRecognizer> accessibility::tapRecognizer(const View* view) {
    const auto own = [](const View* part) -> std::shared_ptr<TapGestureRecognizer> {
        if (!part->isUserInteractionEnabled()) return nullptr;
        for (const auto& recognizer : part->gestureRecognizers()) {
            auto tap = std::dynamic_pointer_cast<TapGestureRecognizer>(recognizer);
            if (tap && tap->isEnabled() && tap->numberOfTapsRequired() == 1) return tap;
        }
        return nullptr;
    };
    if (auto tap = own(view)) return tap;
    if (!view->isAccessibilityElement()) return nullptr;
    for (const View* part : view->findChildren<View*>())
        if (part->isVisibleTo(view))
            if (auto tap = own(part)) return tap;
    return nullptr;
}

bool accessibility::offersPress(View* view) {
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(view);
    QAccessibleActionInterface* actions = interface ? interface->actionInterface() : nullptr;
    // Asks whatever interface Qt gives the view, so the answer follows the action list that
    // interface reports.
    return actions && actions->actionNames().contains(QAccessibleActionInterface::pressAction());
}

bool accessibility::offersSteps(View* view) {
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(view);
    QAccessibleActionInterface* actions = interface ? interface->actionInterface() : nullptr;
    return actions && actions->actionNames().contains(QAccessibleActionInterface::increaseAction());
}

// The view's own activation is tried first; if it declines, the tap recognizer fires without
// touches. Returns false when the view is covered or nothing responds.
bool accessibility::press(View* view) {
    if (isCoveredByModalView(view)) return false;
    if (view->accessibilityActivate()) return true;
    auto tap = tapRecognizer(view);
    if (!tap) return false;
    tap->recognizeWithoutTouches();
    return true;
}

AccessibleView::AccessibleView(View* view) : QAccessibleWidget(view) {}

View* AccessibleView::view() const {
    return static_cast<View*>(widget());
}

// An explicit role wins, and a window is a Window. For a plain AccessibleView an element has no
// accessible children, so it is StaticText; Grouping needs a labelled non-element container with
// children, or an override of accessibleChildren.
QAccessible::Role AccessibleView::role() const {
    const QAccessible::Role own = view()->accessibilityRole();
    if (own != QAccessible::NoRole) return own;
    if (view()->isWindow()) return QAccessible::Window;
    if (view()->isAccessibilityElement() || !view()->accessibilityLabel().isEmpty())
        return hasAccessibleChildren() ? QAccessible::Grouping : QAccessible::StaticText;
    // A container with nothing to say stays out of the way of what it holds (Client is what the
    // desktop bus calls filler).
    return QAccessible::Client;
}

// Whatever a member wrote reaches the screen reader as the window shows it: isolated and cleaned.
QString AccessibleView::text(QAccessible::Text t) const {
    // The name is also flattened to one line, because names are read as a single phrase.
    const QString said = isolatedText(ownText(t));
    return t == QAccessible::Name ? accessibility::oneLine(said) : said;
}

QString AccessibleView::ownText(QAccessible::Text t) const {
    switch (t) {
        case QAccessible::Name: {
            const QString label = view()->accessibilityLabel();
            // Without a label only a window falls back to its title; other views stay unnamed.
            return label.isEmpty() && view()->isWindow() ? view()->windowTitle() : label;
        }
        case QAccessible::Description: {
            // A screen reader reads an element's value after its name, then its hint, but the
            // desktop bus carries a value only as a number: an element is described by its value (a
            // list item by its summary, a profile's "Display Name" by the name, a form row by its
            // choice, the filter bar by whether filters are on), then its hint.
            const QString hint = view()->accessibilityHint();
            const QString value = view()->accessibilityValue();
            // Either part alone, or "value, hint": a value "3 selected" and a hint "Opens the
            // list" give "3 selected, Opens the list".
            if (hint.isEmpty() || value.isEmpty()) return hint.isEmpty() ? value : hint;
            return value + QStringLiteral(", ") + hint;
        }
        case QAccessible::Value:
            return view()->accessibilityValue();
        default:
            return QAccessibleWidget::text(t);
    }
}

QAccessible::State AccessibleView::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    // invisible follows the same helpers that decide whether a view's actions are offered.
    if (!accessibility::isOnScreen(view())) state.invisible = true;
    // What covers the views beneath it and keeps a reader within it says so, for a check from outside.
    if (view()->isModalCover()) state.modal = true;
    // The hardware keyboard's focus rests on views whatever their focus policy.
    if (view()->hasFocus()) state.focused = true;
    // Added last, so the view's own states can only add to Qt's.
    addStates(state, view()->accessibilityState());
    return state;
}

QWidgetList AccessibleView::accessibleChildren() const {
    QWidgetList children;
    // An element is read as one and so exposes no children. Otherwise shown child widgets in the
    // same window are kept, except those marked kept out and Views hiding their elements. The
    // view's accessibilityOrder then gives the final list.
    if (view()->isAccessibilityElement()) return children;
    for (QObject* object : view()->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isWindow() || child->isHidden() || accessibility::isKeptOutOfTheTree(child))
            continue;
        if (auto* childView = qobject_cast<View*>(child);
            childView && childView->accessibilityElementsHidden())
            continue;
        children.append(child);
    }
    return view()->accessibilityOrder(children);
}

bool AccessibleView::hasAccessibleChildren() const {
    return !accessibleChildren().isEmpty();
}

int AccessibleView::childCount() const {
    return int(accessibleChildren().size());
}

QAccessibleInterface* AccessibleView::child(int index) const {
    const QWidgetList children = accessibleChildren();
    if (index < 0 || index >= children.size()) return nullptr;
    // Every call rebuilds the list, so an index holds only while the children and their visibility
    // stay the same.
    return QAccessible::queryAccessibleInterface(children.at(index));
}

int AccessibleView::indexOfChild(const QAccessibleInterface* child) const {
    if (!child || !child->object()) return -1;
    // A child that is not in the list, or not a widget, gives -1.
    return int(accessibleChildren().indexOf(qobject_cast<QWidget*>(child->object())));
}

bool AccessibleView::isAdjustable() const {
    const QAccessible::Role role = this->role();
    // Only spin boxes and sliders get increase and decrease, which call the view's
    // accessibilityIncrement and accessibilityDecrement.
    return role == QAccessible::SpinBox || role == QAccessible::Slider;
}

// A view heard as something else that a tap acts on is pressable too, so a Press reaches it and
// an audit can tell that its role says less than a hand finds.
bool AccessibleView::isPressable() const {
    const QAccessible::Role role = this->role();
    // Client is excluded, so a filler container with a tap recognizer does not offer Press.
    return isPressRole(role) || (role != QAccessible::Client && accessibility::tapRecognizer(view()));
}

QStringList AccessibleView::actionNames() const {
    // A covered view lists no actions, and doAction refuses them too, so nothing behind a cover
    // can be acted on.
    if (accessibility::isCoveredByModalView(view())) return {};
    QStringList names;
    if (isPressable()) names << pressAction();
    if (isAdjustable()) names << increaseAction() << decreaseAction();
    // The toolkit's actions come before Qt's own.
    return names + QAccessibleWidget::actionNames();
}

void AccessibleView::doAction(const QString& actionName) {
    if (accessibility::isCoveredByModalView(view())) return;
    if (actionName == pressAction() && isPressable()) {
        accessibility::press(view());
    } else if (actionName == increaseAction() && isAdjustable()) {
        view()->accessibilityIncrement();
    } else if (actionName == decreaseAction() && isAdjustable()) {
        view()->accessibilityDecrement();
    } else {
        // Other names, or a Press on a view that is not pressable, go to QAccessibleWidget.
        QAccessibleWidget::doAction(actionName);
    }
}

AccessibleScrollView::AccessibleScrollView(ScrollView* view) : AccessibleView(view) {}

ScrollView* AccessibleScrollView::scrollView() const {
    return static_cast<ScrollView*>(widget());
}

QAccessible::Role AccessibleScrollView::role() const {
    const QAccessible::Role role = AccessibleView::role();
    // A scroll view without a role of its own is a Pane rather than filler.
    return role == QAccessible::Client ? QAccessible::Pane : role;
}

void* AccessibleScrollView::interface_cast(QAccessible::InterfaceType type) {
    // The value is the content offset along the axis that scrolls.
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return AccessibleView::interface_cast(type);
}

bool AccessibleScrollView::scrollsHorizontally() const {
    const QPointF range = scrollView()->maximumContentOffset() - scrollView()->minimumContentOffset();
    // Horizontal only when there is no vertical range but some horizontal range. A view that
    // scrolls both ways, or neither, reports its vertical offset. With 0..0 vertically and 0..400
    // horizontally, the value is the x offset, from 0 to 400.
    return range.y() <= 0 && range.x() > 0;
}

QVariant AccessibleScrollView::currentValue() const {
    const QPointF offset = scrollView()->contentOffset();
    return scrollsHorizontally() ? offset.x() : offset.y();
}

void AccessibleScrollView::setCurrentValue(const QVariant& value) {
    QPointF offset = scrollView()->contentOffset();
    (scrollsHorizontally() ? offset.rx() : offset.ry()) = value.toDouble();
    // Only the axis in use changes, and the offset passes through the scroll view's clamped before
    // it is set.
    scrollView()->setContentOffset(scrollView()->clamped(offset));
}

QVariant AccessibleScrollView::maximumValue() const {
    const QPointF end = scrollView()->maximumContentOffset();
    return scrollsHorizontally() ? end.x() : end.y();
}

QVariant AccessibleScrollView::minimumValue() const {
    const QPointF start = scrollView()->minimumContentOffset();
    return scrollsHorizontally() ? start.x() : start.y();
}

QVariant AccessibleScrollView::minimumStepSize() const {
    // One offset unit per step.
    return 1.0;
}

QWidgetList AccessibleScrollView::accessibleChildren() const {
    QWidgetList children = AccessibleView::accessibleChildren();
    // Sorted by position as inReadingOrder does, so accessibilityOrder decides only ties at the
    // same point.
    std::stable_sort(children.begin(), children.end(), [](const QWidget* a, const QWidget* b) {
        const QPoint p = a->pos();
        const QPoint q = b->pos();
        return p.y() != q.y() ? p.y() < q.y() : p.x() < q.x();
    });
    return children;
}

AccessibleSpinView::AccessibleSpinView(View* view) : AccessibleView(view) {}

void* AccessibleSpinView::interface_cast(QAccessible::InterfaceType type) {
    // Only the read-only text interface is given, over accessibilityValue, so a reader can spell
    // the value.
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return AccessibleView::interface_cast(type);
}

QString AccessibleSpinView::text(QAccessible::Text t) const {
    // With a hint, the description is just the hint, since the value is readable as text. Without
    // one it falls back to AccessibleView's, which is then the value.
    if (t == QAccessible::Description && !view()->accessibilityHint().isEmpty())
        return isolatedText(view()->accessibilityHint());
    return AccessibleView::text(t);
}

QString AccessibleSpinView::shown() const {
    return view()->accessibilityValue();
}

// There is never a selection.
void AccessibleSpinView::selection(int, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = 0;
}

// An end below 0 or past the value means the rest of it, and the start is pulled into 0..end. For
// "42 km", text(3, -1) gives "km".
QString AccessibleSpinView::text(int startOffset, int endOffset) const {
    const QString value = shown();
    if (endOffset < 0 || endOffset > value.size()) endOffset = int(value.size());
    startOffset = std::clamp(startOffset, 0, endOffset);
    return value.mid(startOffset, endOffset - startOffset);
}

int AccessibleSpinView::characterCount() const {
    return int(shown().size());
}

QRect AccessibleSpinView::characterRect(int) const {
    // Every character is placed at the whole view's rectangle.
    return rect();
}

int AccessibleSpinView::offsetAtPoint(const QPoint&) const {
    return -1;
}

QString AccessibleSpinView::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = offset;
    *endOffset = offset;
    return {};
}

}  // namespace tovrin::ui
