/*
 * Refuses only the paste action and leaves every other action to the base text field.
 */
#include "Profile/Screens/NonPasteableTextField.h"

namespace tovrin {

bool NonPasteableTextField::canPerformAction(const QString& action, const QObject* sender) const {
    if (action == ui::EditAction::Paste) return false;
    return ui::TextField::canPerformAction(action, sender);
}

}  // namespace tovrin
