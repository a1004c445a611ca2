#pragma once

class QObject;
class QAccessibleInterface;
class QString;

namespace tovrin::ui::accessibility {

// Installs the factory that gives the toolkit's views their accessibility interfaces, or puts it
// first again; the application object's start, every window and every text editor's field do.
void installFactory();

// The toolkit's interface for an object, or none for plain Qt objects (Qt's own then serve).
QAccessibleInterface* interfaceFor(const QString& className, QObject* object);

}  // namespace tovrin::ui::accessibility
