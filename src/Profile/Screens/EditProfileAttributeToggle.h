#pragma once

#include <QPointer>

#include "platform/ui/controls/Control.h"
#include "platform/ui/controls/Switch.h"
#include "platform/ui/text/Label.h"

namespace tovrin {

// A form row with the attribute's name and a switch; a tap anywhere on it flips the switch. Every
// change by the member is one value-changed event of the row; setting the state sends none.
class EditProfileAttributeToggle : public ui::Control {
    Q_OBJECT
public:
    explicit EditProfileAttributeToggle(QWidget* parent = nullptr);

    ui::Label* attributeNameLabel() const { return attributeNameLabel_; }
    ui::Switch* attributeSwitch() const { return attributeSwitch_; }

    QString attributeName() const;
    void setAttributeName(const QString& name);
    bool isToggledOn() const;
    void setToggledOn(bool on);
    // Whether the member flipped the switch; setting it from code does not count.
    bool wasChangedByMember() const { return wasChangedByMember_; }

    bool isAccessibilityElement() const override { return true; }
    QString accessibilityLabel() const override { return attributeName(); }
    // "Yes" or "No".
    QString accessibilityValue() const override;
    QAccessible::Role accessibilityRole() const override { return QAccessible::CheckBox; }
    QAccessible::State accessibilityState() const override;
    bool accessibilityActivate() override;

    QSizeF sizeThatFits(const QSizeF& size) const override;

protected:
    void layoutSubviews() override;

private:
    void viewWasTapped();

    QPointer<ui::Label> attributeNameLabel_;
    QPointer<ui::Switch> attributeSwitch_;
    bool wasChangedByMember_ = false;
};

}  // namespace tovrin
