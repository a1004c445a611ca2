#pragma once

#include <QAccessibleWidget>

namespace tovrin::ui {

class View;

// What assistive technology reads of a toolkit view: the role, label, hint, value and states the
// view and the screens set on it, and "Press" (or a step up and down) through the view's own tap
// path. An accessibility element is read as one, without its subviews.
class AccessibleView : public QAccessibleWidget {
public:
    explicit AccessibleView(View* view);

    View* view() const;

    QAccessible::Role role() const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

protected:
    // The subviews a person hears: none for an element, else the widgets not hidden.
    virtual QWidgetList accessibleChildren() const;

private:
    bool hasAccessibleChildren() const;
    bool isAdjustable() const;
    bool isPressable() const;
};

}  // namespace tovrin::ui
