/*
 * Builds a form row with a name label on the left and a switch on the right. A flip of the switch
 * by the member, or a tap anywhere on the row, marks the row as changed by the member and sends
 * one row-level value-changed event. `setToggledOn` updates only the switch and the accessibility
 * value. To a screen reader the row is a checkbox that reads "Yes" or "No", and activating it
 * behaves like a tap.
 */
#include "Profile/Screens/EditProfileAttributeToggle.h"

#include "Categories/UI/Font+Tovrin.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/controls/Switch.h"
#include "platform/ui/text/Label.h"

namespace tovrin {

namespace {

constexpr double LabelToSwitchSpacing = 5;

}  // namespace

EditProfileAttributeToggle::EditProfileAttributeToggle(QWidget* parent) : ui::Control(parent) {
    attributeNameLabel_ = new ui::Label(QStringLiteral("Attribute Name"));
    attributeNameLabel_->setFont(tovrinFont(QStringLiteral("DIN OT"), 16));
    attributeSwitch_ = new ui::Switch();
    attributeSwitch_->setOn(false);
    // The switch's own change is sent on as the row's event, so listeners watch the row and not
    // the switch.
    attributeSwitch_->addTarget(ValueChanged, [this](ui::Control&) {
        wasChangedByMember_ = true;
        sendActionsForControlEvents(ValueChanged);
    });
    addTarget(TouchUpInside, [this](ui::Control&) { viewWasTapped(); });
    addSubview(attributeNameLabel_);
    addSubview(attributeSwitch_);
}

QString EditProfileAttributeToggle::attributeName() const {
    return attributeNameLabel_->text();
}

void EditProfileAttributeToggle::setAttributeName(const QString& name) {
    attributeNameLabel_->setText(name);
    // The accessibility label is read from the name, so changing the name must notify screen
    // readers.
    accessibilityLabelDidChange();
    setNeedsLayout();
}

bool EditProfileAttributeToggle::isToggledOn() const {
    return attributeSwitch_->isOn();
}

void EditProfileAttributeToggle::setToggledOn(bool on) {
    attributeSwitch_->setOn(on, false);
    // The spoken value follows the switch state, so a state set from code is announced as well.
    accessibilityValueDidChange();
}

QString EditProfileAttributeToggle::accessibilityValue() const {
    return isToggledOn() ? localizedString("Yes") : localizedString("No");
}

QAccessible::State EditProfileAttributeToggle::accessibilityState() const {
    QAccessible::State state = ui::Control::accessibilityState();
    state.checkable = true;
    state.checked = isToggledOn();
    return state;
}

bool EditProfileAttributeToggle::accessibilityActivate() {
    viewWasTapped();
    // Activation always succeeds and goes through the same path as a touch.
    return true;
}

void EditProfileAttributeToggle::viewWasTapped() {
    // The new state is applied first, so listeners of the event read the flipped value.
    setToggledOn(!isToggledOn());
    wasChangedByMember_ = true;
    sendActionsForControlEvents(ValueChanged);
}

// As high as the name, or the switch where that is higher, so the switch is never cut.
QSizeF EditProfileAttributeToggle::sizeThatFits(const QSizeF& size) const {
    return QSizeF(size.width(), std::max(attributeNameLabel_->intrinsicContentSize().height(),
                                         attributeSwitch_->intrinsicContentSize().height()));
}

void EditProfileAttributeToggle::layoutSubviews() {
    const QRectF area = bounds();
    const QSizeF switchSize = attributeSwitch_->intrinsicContentSize();
    // The switch sits against the right edge, centred vertically. In a row 320 by 44 with a 51 by
    // 31 switch, the switch lands at x 269, y 6.5.
    attributeSwitch_->setFrame(QRectF(area.width() - switchSize.width(),
                                      (area.height() - switchSize.height()) / 2, switchSize.width(),
                                      switchSize.height()));
    // In that same row, the label is 264 wide (320 − 51 − 5). In a row too narrow for the switch,
    // the label width drops to 0.
    const double labelWidth = std::max(0.0, area.width() - switchSize.width() - LabelToSwitchSpacing);
    attributeNameLabel_->setFrame(QRectF(0, 0, labelWidth, area.height()));
}

}  // namespace tovrin
