/*
 * Builds a one-line form row from a name label and a non-pasteable text field. Tapping the row
 * focuses the field only while editing is on, and every field edit refreshes the row's
 * accessibility value. The row is the field's delegate, so `shouldChangeCharacters` enforces
 * `maximumInputLength_` and records whether the member typed. First-responder calls go through to
 * the field. Layout gives the label its natural width and the field whatever width remains.
 */
#include "Profile/Screens/BasicEditProfileAttributeView.h"

#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "Profile/Screens/NonPasteableTextField.h"
#include "platform/ui/text/Label.h"

namespace tovrin {

namespace {

constexpr double NameToFieldSpacing = 10;

}  // namespace

BasicEditProfileAttributeView::BasicEditProfileAttributeView(QWidget* parent) : ui::Control(parent) {
    // The label and the field share one font, so the name and the value line up in size.
    const QFont font = tovrinFont(QStringLiteral("DIN OT"), 16);
    // This text shows until `setAttributeName` replaces it.
    attributeNameLabel_ = new ui::Label(QStringLiteral("Attribute Name"));
    attributeNameLabel_->setFont(font);
    attributeTextField_ = new NonPasteableTextField(font);
    attributeTextField_->setTextColor(tovrinFormValueTextColor());
    attributeTextField_->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The aliasing constructor points at this row but shares ownership only of
    // `delegateLifetime_`. The field's weak reference expires with the row, and releasing it never
    // deletes the row.
    attributeTextField_->setDelegate(std::shared_ptr<ui::TextFieldDelegate>(delegateLifetime_, this));
    attributeTextField_->setAccessibilityLabel(attributeNameLabel_->text());

    // A tap on the row outside the field also reaches `wasTapped`.
    addTarget(TouchUpInside, [this](ui::Control&) { wasTapped(); });
    // Each edit in the field refreshes the row's accessibility value.
    attributeTextField_->addTarget(EditingChanged, [this](ui::Control&) { textFieldUpdated(); });

    addSubview(attributeNameLabel_);
    addSubview(attributeTextField_);
    setAccessibilityLabel(attributeNameLabel_->text());
}

BasicEditProfileAttributeView::~BasicEditProfileAttributeView() = default;

QString BasicEditProfileAttributeView::attributeName() const {
    return attributeNameLabel_->text();
}

void BasicEditProfileAttributeView::setAttributeName(const QString& name) {
    attributeNameLabel_->setText(name);
    // The row and its field both take the new name, so whichever of them a screen reader lands on
    // announces it.
    setAccessibilityLabel(name);
    attributeTextField_->setAccessibilityLabel(name);
    setNeedsLayout();
}

QString BasicEditProfileAttributeView::attributeValue() const {
    return attributeTextField_->text();
}

void BasicEditProfileAttributeView::setAttributeValue(const QString& value) {
    attributeTextField_->setText(value);
    // `textFieldUpdated` is called directly so the accessibility value follows a value set from
    // code. `wasEditedByMember_` stays as it was.
    textFieldUpdated();
}

QString BasicEditProfileAttributeView::placeholder() const {
    return attributeTextField_->placeholder();
}

void BasicEditProfileAttributeView::setPlaceholder(const QString& placeholder) {
    attributeTextField_->setPlaceholder(placeholder);
}

ui::KeyboardType BasicEditProfileAttributeView::keyboardType() const {
    return attributeTextField_->keyboardType();
}

void BasicEditProfileAttributeView::setKeyboardType(ui::KeyboardType type) {
    attributeTextField_->setKeyboardType(type);
}

bool BasicEditProfileAttributeView::isEditingEnabled() const {
    return attributeTextField_->isUserInteractionEnabled();
}

// The field's editor would otherwise take a click's focus, and with it the keyboard.
void BasicEditProfileAttributeView::setEditingEnabled(bool enabled) {
    attributeTextField_->setUserInteractionEnabled(enabled);
    attributeTextField_->setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
}

void BasicEditProfileAttributeView::setInputAccessoryView(std::shared_ptr<ui::View> view) {
    // The view is kept here as well, so `inputAccessoryView()` can return it.
    inputAccessoryView_ = view;
    attributeTextField_->setInputAccessoryView(std::move(view));
}

bool BasicEditProfileAttributeView::canBecomeFirstResponder() const {
    return attributeTextField_->canBecomeFirstResponder();
}

bool BasicEditProfileAttributeView::canResignFirstResponder() const {
    return attributeTextField_->canResignFirstResponder();
}

bool BasicEditProfileAttributeView::becomeFirstResponder() {
    return attributeTextField_->becomeFirstResponder();
}

bool BasicEditProfileAttributeView::resignFirstResponder() {
    // The row gives up first responder itself, then has the field do the same. The field's answer
    // is the result.
    ui::Control::resignFirstResponder();
    return attributeTextField_->resignFirstResponder();
}

bool BasicEditProfileAttributeView::isFirstResponder() const {
    return attributeTextField_->isFirstResponder();
}

// An editable row lets its field speak, named after the row, so a screen reader types into it.
bool BasicEditProfileAttributeView::isAccessibilityElement() const {
    return !isEditingEnabled();
}

// A row that does not edit (a picker's line) brings no keyboard up only to have it taken down.
void BasicEditProfileAttributeView::wasTapped() {
    if (isEditingEnabled()) attributeTextField_->becomeFirstResponder();
}

void BasicEditProfileAttributeView::textFieldUpdated() {
    setAccessibilityValue(attributeTextField_->text());
}

bool BasicEditProfileAttributeView::shouldChangeCharacters(ui::TextField& textField,
                                                           const ui::TextEdit& edit) {
    // The edit is applied to a copy to measure it. With a limit of 15, inserting 13 characters
    // into "abc" gives 16 characters, so the edit is refused and the text is unchanged.
    QString after = textField.text();
    after.replace(edit.start, edit.length, edit.replacement);
    // The default limit is the largest `quint32`, so a row with no limit set accepts any length.
    if (quint64(after.size()) > maximumInputLength_) return false;
    // This is set only for an edit that is accepted.
    wasEditedByMember_ = true;
    return true;
}

QSizeF BasicEditProfileAttributeView::sizeThatFits(const QSizeF& size) const {
    // The row is as high as the taller of the name and the field's height less 12. The width is
    // whatever the caller offers.
    const double height = std::max(attributeNameLabel_->intrinsicContentSize().height(),
                                   attributeTextField_->intrinsicContentSize().height() - 12);
    return QSizeF(size.width(), height);
}

QSizeF BasicEditProfileAttributeView::intrinsicContentSize() const {
    return QSizeF(-1, sizeThatFits(QSizeF()).height());
}

// The name keeps its natural width; the field takes the rest, as high as the name.
void BasicEditProfileAttributeView::layoutSubviews() {
    const QRectF area = bounds();
    // The name is never wider than the row.
    const double nameWidth = std::min(area.width(), attributeNameLabel_->intrinsicContentSize().width());
    attributeNameLabel_->setFrame(QRectF(0, 0, nameWidth, area.height()));
    const double fieldX = nameWidth + NameToFieldSpacing;
    // For a row 300 wide and a name 80 wide, the field starts at 90 and is 210 wide. A field that
    // is pushed out of the row gets width 0, never a negative width.
    attributeTextField_->setFrame(QRectF(fieldX, 0, std::max(0.0, area.width() - fieldX), area.height()));
}

}  // namespace tovrin
