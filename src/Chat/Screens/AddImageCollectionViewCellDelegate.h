#pragma once

namespace tovrin {

class AddImageCollectionViewCell;

// The photos pane: the member tapped the add-photo cell.
class AddImageCollectionViewCellDelegate {
public:
    virtual ~AddImageCollectionViewCellDelegate() = default;
    virtual void addImageCollectionViewCellDidTap(AddImageCollectionViewCell& cell) = 0;
};

}  // namespace tovrin
