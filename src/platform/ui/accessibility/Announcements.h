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
void announceSubtreesByTheirRoot(QAccessible::UpdateHandler then = nullptr);
// What a screen reader presents the moment it appears, on that object's own show and never on a
// pane holding it: a view heard as an alert, a dialog, a popup menu or a notification. Its show is
// announced also within its holder's, and as it slides into sight.
bool presentsItsAppearance(const QWidget* widget);

// The view, reused, now shows something else (a list's cell taken for another item): what assistive
// technology holds of it and of what it holds is dropped, so that a reader asking about it later
// finds it gone rather than another item under its place in the list; new objects are made for
// them when next asked.
void becomesAnotherObject(QWidget* view);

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
QAccessible::State invisibleState();
QAccessible::State busyState();

}  // namespace tovrin::ui::accessibility
