#pragma once

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QAccessible>
#include <QMetaEnum>
#include <QRect>
#include <QStringList>
#include <vector>

#include "platform/ui/accessibility/AccessibleView.h"
#include "platform/ui/accessibility/Announcements.h"
#include "platform/ui/controls/Control.h"
#include "platform/ui/scrolling/CollectionViewCell.h"
#include "platform/ui/text/TextField.h"
#include "support/TestSupport.h"

// What assistive technology reads of the toolkit, for tests (link Qt6::GuiPrivate).
namespace tovrin::test {

// Qt reports accessibility changes only while an assistive technology listens; on the desktop the
// bus says so, here the platform is told directly, as Qt's own tests do.
inline bool activateAccessibility() {
    QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
    if (!platform) return false;
    platform->setActive(true);
    return QAccessible::isActive();
}

inline QString roleName(QAccessible::Role role) {
    return QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(role));
}

// The roles of what a person acts on: buttons, fields, switches, cells, tabs, wheels.
inline bool isInteractiveRole(QAccessible::Role role) {
    switch (role) {
        case QAccessible::PushButton:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::PageTab:
        case QAccessible::ListItem:
        case QAccessible::Cell:
        case QAccessible::EditableText:
        case QAccessible::SpinBox:
        case QAccessible::Slider:
        case QAccessible::ComboBox:
        case QAccessible::Link:
        case QAccessible::MenuItem:
        case QAccessible::ButtonMenu:
        case QAccessible::ButtonDropDown:
            return true;
        default:
            return false;
    }
}

// One step of a path in the tree: the role, and the identifier, else the class.
inline QString pathStep(QAccessibleInterface* face) {
    QString step = roleName(face->role());
    if (QObject* object = face->object()) {
        const QString name = object->objectName();
        step += name.isEmpty() ? QLatin1Char('(') + QString::fromLatin1(object->metaObject()->className()) +
                                     QLatin1Char(')')
                               : QLatin1Char('#') + name;
    }
    return step;
}

// Whether the object offers a Press: the bridge offers one on whatever a tap acts on.
inline bool pressable(QAccessibleInterface* face) {
    QAccessibleActionInterface* actions = face->actionInterface();
    return actions && actions->actionNames().contains(QAccessibleActionInterface::pressAction());
}

// What a person could not get from the tree under `face`: every shown, enabled control a person
// acts on without a role (`isControl` says which objects are controls; whatever offers a Press is
// one too) or without a name, and every
// password field whose text could be read. Each line names the control by its path in the tree.
template <class IsControl>
void auditAccessibility(QAccessibleInterface* face, const QString& path, const IsControl& isControl,
                        QStringList& findings) {
    if (!face) return;
    const QAccessible::State state = face->state();
    if (state.invisible) return;
    const QString here = path.isEmpty() ? pathStep(face) : path + QStringLiteral(" > ") + pathStep(face);
    const QAccessible::Role role = face->role();
    if (!state.disabled) {
        if (isInteractiveRole(role) && face->text(QAccessible::Name).trimmed().isEmpty())
            findings << here + QStringLiteral(": no name");
        if (!isInteractiveRole(role) && isControl(face->object()))
            findings << here + QStringLiteral(": a control without a control's role");
        else if (!isInteractiveRole(role) && pressable(face))
            findings << here + QStringLiteral(": pressed by a hand but heard as ") + roleName(role);
    }
    if (state.passwordEdit && (face->textInterface() || !face->text(QAccessible::Value).isEmpty()))
        findings << here + QStringLiteral(": a password whose text can be read");
    for (int index = 0; index < face->childCount(); ++index)
        auditAccessibility(face->child(index), here, isControl, findings);
}

// What a person acts on on a screen: the controls that take touches (a text field's editor speaks
// for it), a cell that selects (unless it only holds the item heard and pressed for it, as a chat
// row holds its bubble), and a view heard as itself with a tap recognizer.
inline bool isScreenControl(QObject* object) {
    if (auto* control = qobject_cast<ui::Control*>(object))
        return !qobject_cast<ui::TextField*>(object) && control->isUserInteractionEnabled();
    if (auto* cell = qobject_cast<ui::CollectionViewCell*>(object))
        return cell->accessibilityRole() != QAccessible::Client;
    auto* view = qobject_cast<ui::View*>(object);
    QAccessibleInterface* face = view ? QAccessible::queryAccessibleInterface(view) : nullptr;
    return face && face->role() != QAccessible::Client && ui::accessibility::tapRecognizer(view);
}

// A show or a hide as assistive technology hears it: which object (its id: another object of the
// same view is another id), and what a screen reader asks of it the moment it comes.
struct HeardShowing {
    bool shown = false;
    QAccessible::Id id = 0;
    QString objectName;
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QRect rect;
};

// While it lives, the shows and hides that reach the bus through the toolkit's announcements (put
// in front of the bridge, as the program's start does) are recorded. They reach it as the turn
// ends: `heard()` lets the turn end first.
class HeardShowings {
public:
    HeardShowings() {
        previous_ = QAccessible::installUpdateHandler(&record);
        ui::accessibility::announceSubtreesByTheirRoot(&record);
        activateAccessibility();
        recorded().clear();
    }
    ~HeardShowings() {
        drainMainQueue();
        ui::accessibility::announceSubtreesByTheirRoot();
        QAccessible::installUpdateHandler(previous_);
        recorded().clear();
    }
    HeardShowings(const HeardShowings&) = delete;
    HeardShowings& operator=(const HeardShowings&) = delete;

    const std::vector<HeardShowing>& heard() {
        drainMainQueue();
        return recorded();
    }
    // Of the objects of that identifier only.
    std::vector<HeardShowing> of(const QString& objectName) {
        std::vector<HeardShowing> found;
        for (const HeardShowing& one : heard())
            if (one.objectName == objectName) found.push_back(one);
        return found;
    }
    void forget() {
        drainMainQueue();
        recorded().clear();
    }

private:
    static std::vector<HeardShowing>& recorded() {
        static std::vector<HeardShowing> heard;
        return heard;
    }
    static void record(QAccessibleEvent* event) {
        const bool shown = event->type() == QAccessible::ObjectShow;
        if (!shown && event->type() != QAccessible::ObjectHide) return;
        QAccessibleInterface* face = event->accessibleInterface();
        if (!face) return;
        recorded().push_back({shown, QAccessible::uniqueId(face),
                              face->object() ? face->object()->objectName() : QString(), face->role(),
                              face->text(QAccessible::Name), face->rect()});
    }

    QAccessible::UpdateHandler previous_ = nullptr;
};

}  // namespace tovrin::test
