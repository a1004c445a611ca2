/*
 * Turns the accessory into a golden-rod chevron drawn from the icon font at the accessory's own
 * point size, and makes the text area neither touchable nor editable, so taps land on the row. The
 * accessibility label is the title alone, even if another name was set on the row.
 */
#include "Profile/Screens/LabelledTextViewWithDisclosure.h"

#include "Categories/UI/Color+Tovrin.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/IconFont.h"
#include "platform/ui/text/Label.h"

namespace tovrin {

LabelledTextViewWithDisclosure::LabelledTextViewWithDisclosure(QWidget* parent) : LabelledTextView(parent) {
    accessoryLabel()->setFont(ui::IconFont::fontOfSize(ui::Font::pointSize(accessoryLabel()->font())));
    accessoryLabel()->setText(ui::IconFont::stringForIconName(QStringLiteral("fa-chevron-right")));
    accessoryLabel()->setTextColor(tovrinGoldenRodColor());
    textView()->setUserInteractionEnabled(false);
    textView()->setEditable(false);
}

QString LabelledTextViewWithDisclosure::accessibilityLabel() const {
    return label();
}

}  // namespace tovrin
