#pragma once

#include <QAccessible>
#include <QVariant>

class QObject;
class QWidget;

namespace tovrin::ui::accessibility {

// Tell assistive technology that a property of `object` changed. Nothing happens while no
// assistive technology listens, so that widgets under construction build no interfaces.
void announce(QObject* object, QAccessible::Event event);
void announceValue(QObject* object, const QVariant& value);
// The value its interface gives now (a scroll view's position).
void announceCurrentValue(QObject* object);
// A text read as a whole (a wheel's row) replaced by another.
void announceTextReplaced(QObject* object, const QString& before, const QString& after);
void announceStates(QObject* object, const QAccessible::State& changed);

// Qt announces every widget of a subtree shown or hidden, each a message on the desktop's bus:
// hundreds for a screen of tiles. A screen reader hears the subtree's root and reads what it holds
// from there, so only the root's goes on. Put in front of `then` (the platform's bridge when none),
// as the application object's start does.
//
// Shows and hides reach the bus as the turn ends, each object's net of the turn: one shown, hidden
// and shown again within a turn (an alert added, set transparent and faded in) is heard showing
// once, one hidden and shown again (a sheet moved from one layer to another) not at all, and one
// shown and hidden again (a dismissed alert made opaque again as it is taken out) not at all. A
// show is told only of an object that shows then by the tree's rule (`isOnScreen`) and that what
// holds it lists.
void announceSubtreesByTheirRoot(QAccessible::UpdateHandler then = nullptr);
// What a screen reader presents the moment it appears, on that object's own show and never on a
// pane holding it: a view heard as an alert, a dialog, a popup menu or a notification. Its show is
// announced also within its holder's, and as it slides into sight.
bool presentsItsAppearance(const QWidget* widget);

// What the member sees of the view, and of what it holds, may have changed without its being shown
// or hidden (it moved, was `resized`, or faded across alpha 0): weighed again as the turn ends, and
// what came into sight or left it by the tree's rule is told as a show or a hide. What came or went
// with a view holding it, or as a view holding it moved, is that view's to announce, but what
// presents its appearance; what a view resized clips comes and goes by itself.
void weighSightOf(QWidget* view, bool resized = false);
// The keyboard's host moved over `area` (the window's coordinates, where it stood and where it
// stands): what the window's layers beneath it hold there is weighed again as the turn ends.
void weighSightBeneath(QWidget* keyboardHost, const QRect& area);

// The view, reused, now shows something else (a list's cell taken for another item): the object
// assistive technology held is told hidden if it believed it showing, and gone, with what it held,
// so that a reader asking about it later finds it gone rather than another item under its place in
// the list; the new object is told showing as the turn ends if it shows then.
void becomesAnotherObject(QWidget* view);
// The view appears anew as an object of its own (the status banner with another message, or with
// its message again once it left): the object it was goes as above, what it holds stays.
void appearsAsAnotherObject(QWidget* view);
// The view is being destroyed: an object told showing is told hidden first, as a reader must hear
// it go.
void goesAway(QWidget* view);

// While it lives, `view`, shown by itself inside a shown superview, is announced by itself although
// the toolkit marks the superview as showing (`View::setVisible`), unless a view holding it is being
// shown indeed, whose announcement covers it.
class ShownAlone {
public:
    explicit ShownAlone(QWidget* view);
    ~ShownAlone();
    ShownAlone(const ShownAlone&) = delete;
    ShownAlone& operator=(const ShownAlone&) = delete;

private:
    QWidget* previous_;
};

// The states that a change of one flag touches, for announceStates.
QAccessible::State checkedState();
QAccessible::State selectedState();
QAccessible::State busyState();

}  // namespace tovrin::ui::accessibility
