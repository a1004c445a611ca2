#pragma once

#include "platform/ui/scrolling/CollectionViewFlowLayout.h"

namespace tovrin {

// A flow layout whose content is never shorter than a given height, so that a short pane still
// scrolls and bounces over its whole area (the input bar's photo and phrase panes).
class MinimumContentHeightCollectionViewLayout : public ui::CollectionViewFlowLayout {
public:
    float minimumContentHeight() const { return minimumContentHeight_; }
    void setMinimumContentHeight(float height);

    QSizeF collectionViewContentSize() const override;

private:
    float minimumContentHeight_ = 0;
};

}  // namespace tovrin
