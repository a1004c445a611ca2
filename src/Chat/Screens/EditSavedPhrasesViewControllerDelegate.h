#pragma once

namespace tovrin {

class EditSavedPhrasesViewController;

// The phrases pane, which presented the edit screen and dismisses it.
class EditSavedPhrasesViewControllerDelegate {
public:
    virtual ~EditSavedPhrasesViewControllerDelegate() = default;
    virtual void editSavedPhrasesViewControllerDidTapCancel(
        EditSavedPhrasesViewController& editViewController) = 0;
    // After the selected phrases were deleted through the manager.
    virtual void editSavedPhrasesViewControllerDidTapDelete(
        EditSavedPhrasesViewController& editViewController) = 0;
};

}  // namespace tovrin
