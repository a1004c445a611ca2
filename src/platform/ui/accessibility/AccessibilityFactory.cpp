#include "platform/ui/accessibility/AccessibilityFactory.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTextEdit>
#include <QWindow>

#include "platform/ui/accessibility/AccessibleTextEditor.h"
#include "platform/ui/accessibility/AccessibleView.h"
#include "platform/ui/accessibility/Announcements.h"
#include "platform/ui/scrolling/ScrollView.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/text/TextView.h"

namespace tovrin::ui::accessibility {
namespace {

// The application as the desktop's bus lists it: the windows a person can go to. Qt's lists every
// top-level window, among them one never shown (the offscreen window through which Qt Quick draws
// the web engine's view, named "Offscreen") and one taking neither input nor focus (the picture
// over the window while the web engine starts): a screen reader would offer each as a window.
class AccessibleApplication : public QAccessibleApplication {
public:
    int childCount() const override { return int(windows().size()); }
    QAccessibleInterface* child(int index) const override {
        const QObjectList shown = windows();
        return index >= 0 && index < shown.size() ? QAccessible::queryAccessibleInterface(shown.at(index))
                                                  : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child ? int(windows().indexOf(child->object())) : -1;
    }

private:
    static QObjectList windows() {
        QObjectList shown;
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->type() == Qt::Popup || window->type() == Qt::Desktop || !window->isVisible() ||
                window->flags().testFlag(Qt::WindowDoesNotAcceptFocus))
                continue;
            if (QAccessibleInterface* root = window->accessibleRoot(); root && root->object())
                shown.append(root->object());
        }
        return shown;
    }
};

}  // namespace

void installFactory() {
    // The factory installed last is asked first: ahead of the widgets' own, which the application
    // object installs after its start and which would answer for the editors of text fields.
    QAccessible::removeFactory(&interfaceFor);
    QAccessible::installFactory(&interfaceFor);
}

// Qt asks about every object, among them the web engine's own, whose type information its library
// keeps hidden: the sanitizer's dynamic-type check cannot follow them and would report a fault that
// is not there. Clang checks inside QObject's inline members too, so a foreign object meets only
// calls made here and Qt's compiled meta-object code.
__attribute__((no_sanitize("vptr"))) QAccessibleInterface* interfaceFor(const QString&, QObject* object) {
    if (object && object == QCoreApplication::instance()) return new AccessibleApplication();
    if (!object || !object->metaObject()->inherits(&QWidget::staticMetaObject)) return nullptr;
    if (auto* field = qobject_cast<TextField*>(object)) return new AccessibleTextContainer(field);
    if (auto* textView = qobject_cast<TextView*>(object)) return new AccessibleTextContainer(textView);
    // A scroll view with a role of its own (a picker's wheel) says its own value, not its position.
    if (auto* scrollView = qobject_cast<ScrollView*>(object);
        scrollView && (scrollView->accessibilityRole() == QAccessible::NoRole ||
                       scrollView->accessibilityRole() == QAccessible::List))
        return new AccessibleScrollView(scrollView);
    if (auto* view = qobject_cast<View*>(object))
        return view->accessibilityRole() == QAccessible::SpinBox ? new AccessibleSpinView(view)
                                                                 : new AccessibleView(view);
    auto* widget = static_cast<QWidget*>(object);
    QObject* owner = widget->parent();
    const bool fieldEditor = qobject_cast<QLineEdit*>(object) && qobject_cast<TextField*>(owner);
    const bool viewEditor = qobject_cast<QTextEdit*>(object) && qobject_cast<TextView*>(owner);
    if (fieldEditor || viewEditor) return new AccessibleTextEditor(widget);
    return nullptr;
}

}  // namespace tovrin::ui::accessibility

// Screens may be built, and their widgets announced, before the first window; an interface Qt made
// without the factory would stay cached for the widget's life, so the factory comes with the
// application object.
static void installToolkitAccessibilityFactory() {
    tovrin::ui::accessibility::installFactory();
    tovrin::ui::accessibility::announceSubtreesByTheirRoot();
}
Q_COREAPP_STARTUP_FUNCTION(installToolkitAccessibilityFactory)
