#pragma once

#include <QPointer>
#include <limits>
#include <memory>

#include "Profile/Screens/NonPasteableTextField.h"
#include "platform/ui/controls/Control.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/text/TextField.h"

namespace tovrin {

// A one-line form row: the attribute's name on the left and a right-aligned value field that
// takes the rest of the width and offers no paste. The row limits the length of what the member
// types, forwards the first-responder calls to its field, and is heard as its name with the text as
// value. With editing off (the picker rows) it is a button that shows its value.
class BasicEditProfileAttributeView : public ui::Control, protected ui::TextFieldDelegate {
    Q_OBJECT
public:
    explicit BasicEditProfileAttributeView(QWidget* parent = nullptr);
    ~BasicEditProfileAttributeView() override;

    ui::Label* attributeNameLabel() const { return attributeNameLabel_; }
    NonPasteableTextField* attributeTextField() const { return attributeTextField_; }

    quint32 maximumInputLength() const { return maximumInputLength_; }
    // Text already there is left as it is, even when longer.
    void setMaximumInputLength(quint32 length) { maximumInputLength_ = length; }
    QString attributeName() const;
    // Also the row's accessibility label.
    void setAttributeName(const QString& name);
    QString attributeValue() const;
    // Never measured against the limit.
    void setAttributeValue(const QString& value);
    // Whether the member typed in the field; setting the value from code does not count.
    bool wasEditedByMember() const { return wasEditedByMember_; }
    QString placeholder() const;
    void setPlaceholder(const QString& placeholder);
    ui::KeyboardType keyboardType() const override;
    void setKeyboardType(ui::KeyboardType type);
    bool isEditingEnabled() const;
    void setEditingEnabled(bool enabled);
    std::shared_ptr<ui::View> inputAccessoryView() const override { return inputAccessoryView_; }
    void setInputAccessoryView(std::shared_ptr<ui::View> view);

    bool canBecomeFirstResponder() const override;
    bool canResignFirstResponder() const override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isFirstResponder() const;

    // The text of the last change, by the member or `setAttributeValue`; unset before the first.
    QString accessibilityValue() const override { return ui::Control::accessibilityValue(); }
    bool isAccessibilityElement() const override;
    QAccessible::Role accessibilityRole() const override { return QAccessible::Button; }

    QSizeF sizeThatFits(const QSizeF& size) const override;
    QSizeF intrinsicContentSize() const override;

    // Whether an edit leaves the text within the limit; a longer text set from outside accepts only
    // edits that bring it within.
    bool shouldChangeCharacters(ui::TextField& textField, const ui::TextEdit& edit) override;

protected:
    void layoutSubviews() override;

private:
    void wasTapped();
    void textFieldUpdated();

    QPointer<ui::Label> attributeNameLabel_;
    QPointer<NonPasteableTextField> attributeTextField_;
    std::shared_ptr<ui::View> inputAccessoryView_;
    quint32 maximumInputLength_ = std::numeric_limits<quint32>::max();
    bool wasEditedByMember_ = false;
    // The field holds its delegate weakly: this handle lives as long as the row.
    std::shared_ptr<char> delegateLifetime_ = std::make_shared<char>();
};

}  // namespace tovrin
