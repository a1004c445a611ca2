#pragma once

#include "Profile/Screens/LabelledTextView.h"

namespace tovrin {

// A read-only labelled row with a golden-rod chevron: it never becomes first responder; its owner
// adds a touch-up-inside target that opens a selection screen and shows the choice with `setText`.
// Heard as a button named after its title.
class LabelledTextViewWithDisclosure : public LabelledTextView {
    Q_OBJECT
public:
    explicit LabelledTextViewWithDisclosure(QWidget* parent = nullptr);

    bool canBecomeFirstResponder() const override { return false; }
    QString accessibilityLabel() const override;
    QAccessible::Role accessibilityRole() const override { return QAccessible::Button; }
    bool isAccessibilityElement() const override { return true; }
};

}  // namespace tovrin
