/*
 * Draws a hairline in the editor's spacer colour that is exactly one device pixel high. The screen
 * it measures against is injected, and the default constructor uses the main screen.
 */
#include "Profile/Screens/EditProfileSpacerView.h"

#include "Categories/UI/Color+Tovrin.h"
#include "platform/system/Screen.h"

namespace tovrin {

EditProfileSpacerView::EditProfileSpacerView(QWidget* parent)
    : EditProfileSpacerView(Screen::main(), parent) {}

EditProfileSpacerView::EditProfileSpacerView(std::shared_ptr<Screen> screen, QWidget* parent)
    : View(parent), screen_(std::move(screen)) {
    setBackgroundColor(tovrinEditProfileSpacerColor());
}

double EditProfileSpacerView::lineHeight() const {
    // On a screen with scale 2 the line is 0.5 points high. On a screen with scale 3 it is about
    // 0.33 points.
    return 1.0 / screen_->scale();
}

}  // namespace tovrin
