#pragma once

#include <QAccessible>
#include <QVariant>

class QObject;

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

// The states that a change of one flag touches, for announceStates.
QAccessible::State checkedState();
QAccessible::State selectedState();
QAccessible::State invisibleState();
QAccessible::State busyState();

}  // namespace tovrin::ui::accessibility
