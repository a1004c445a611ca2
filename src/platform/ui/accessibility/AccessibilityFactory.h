#pragma once

class QObject;
class QAccessibleInterface;
class QString;

namespace tovrin::ui::accessibility {

// Installs, once per process, the factory that gives the toolkit's views their accessibility
// interfaces; a window installs it when made.
void installFactory();

// The toolkit's interface for an object, or none for plain Qt objects (Qt's own then serve).
QAccessibleInterface* interfaceFor(const QString& className, QObject* object);

}  // namespace tovrin::ui::accessibility
