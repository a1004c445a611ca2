#pragma once

namespace tovrin {

class SavedPhrasesHeaderView;

// The phrases pane: the member tapped the header's edit button.
class SavedPhrasesHeaderViewDelegate {
public:
    virtual ~SavedPhrasesHeaderViewDelegate() = default;
    virtual void savedPhrasesHeaderViewDidTapEdit(SavedPhrasesHeaderView& headerView) = 0;
};

}  // namespace tovrin
