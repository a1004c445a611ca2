/*
 * Keeps the attribute's options in the wheel's single column, behind an opt-out row. Every
 * translation between wheel rows and the selected index therefore shifts by one. The line above
 * shows the chosen value and cannot be edited; a tap on it only reaches the delegate. A turn of
 * the wheel goes through the same setter that code uses, and also marks the change as the
 * member's. Opening and closing toggle the wheel and ask for a new size and layout.
 */
#include "Profile/Screens/ProfileAttributePicker.h"

#include "Profile/Screens/BasicEditProfileAttributeView.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/controls/PickerView.h"
#include "platform/ui/views/LayoutConstraint.h"

namespace tovrin {

ProfileAttributePicker::ProfileAttributePicker(const QString& attributeName,
                                               const QStringList& possibleValues, QWidget* parent)
    : ui::View(parent) {
    attributeView_ = new BasicEditProfileAttributeView();
    attributeView_->setEditingEnabled(false);
    attributeView_->setAttributeName(attributeName);
    attributeView_->addTarget(ui::Control::TouchUpInside, [this](ui::Control&) { attributeViewWasTapped(); });
    // Set before setPossibleValues, which makes this text the wheel's first row.
    optOutValue_ = localizedString("Do Not Show");
    pickerView_ = new ContainedPicker();
    setPossibleValues(possibleValues);
    pickerView_->setAccessibilityLabel(attributeName + QStringLiteral(" - picker"));
    // The aliasing pointer shares the handle's count but points at this row, so the wheel's weak
    // hold expires once the row is destroyed.
    pickerView_->setDelegate(std::shared_ptr<ContainedPickerDelegate>(delegateLifetime_, this));
    addSubview(attributeView_);
    addSubview(pickerView_);
}

ProfileAttributePicker::~ProfileAttributePicker() = default;

QStringList ProfileAttributePicker::possibleValues() const {
    const auto& columns = pickerView_->displayData();
    // No column, or an empty one, gives no options; otherwise the first row, the opt-out, is
    // dropped.
    if (columns.empty() || columns.front().isEmpty()) return {};
    return columns.front().mid(1);
}

void ProfileAttributePicker::setPossibleValues(const QStringList& values) {
    pickerView_->setDisplayData({QStringList{optOutValue_} + values});
}

qint64 ProfileAttributePicker::selectedIndex() const {
    const int row = pickerView_->selectedRow();
    // Row 0 (the opt-out) or a negative row gives NotFound; e.g. row 3 is index 2.
    return row <= 0 ? NotFound : row - 1;
}

void ProfileAttributePicker::setSelectedIndex(qint64 index) {
    const QStringList values = possibleValues();
    // With three options, both 3 and -1 select the opt-out row and clear the shown value.
    if (index < 0 || index >= values.size()) {
        pickerView_->setSelectedRow(0);
        attributeView_->setAttributeValue(QString(""));
        return;
    }
    pickerView_->setSelectedRow(int(index) + 1);
    attributeView_->setAttributeValue(values.at(index));
}

void ProfileAttributePicker::setPossibleValues(const QStringList& values, qint64 selectedIndex) {
    setPossibleValues(values);
    setSelectedIndex(selectedIndex);
}

bool ProfileAttributePicker::isPickerOpen() const {
    return pickerView_->isOpen();
}

void ProfileAttributePicker::openPicker() {
    // Toggles only when closed, so a repeated open does nothing to the wheel; size and layout are
    // refreshed either way.
    if (!isPickerOpen()) pickerView_->toggleVisibility();
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

void ProfileAttributePicker::closePicker() {
    if (isPickerOpen()) pickerView_->toggleVisibility();
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

void ProfileAttributePicker::containedPickerDidSelectRow(ContainedPicker&, int row) {
    // Goes through setSelectedIndex so the line shows the new value, then records that the member
    // made the change.
    setSelectedIndex(row <= 0 ? NotFound : row - 1);
    wasChangedByMember_ = true;
}

void ProfileAttributePicker::attributeViewWasTapped() {
    if (auto delegate = delegate_.lock()) delegate->profileAttributePickerWasTapped(*this);
}

QSizeF ProfileAttributePicker::sizeThatFits(const QSizeF& size) const {
    return QSizeF(size.width(),
                  attributeView_->sizeThatFits(size).height() + pickerView_->heightConstraint()->constant());
}

void ProfileAttributePicker::layoutSubviews() {
    const double width = bounds().width();
    const double lineHeight = attributeView_->sizeThatFits(QSizeF(width, 0)).height();
    attributeView_->setFrame(QRectF(0, 0, width, lineHeight));
    pickerView_->setFrame(QRectF(0, lineHeight, width, pickerView_->heightConstraint()->constant()));
    // When closed the wheel is hidden, though its frame is still placed below the line.
    pickerView_->setHidden(!isPickerOpen());
}

}  // namespace tovrin
