/*
 * Reports the flow layout's content size with its height raised to a set minimum, and changing the
 * minimum invalidates the layout.
 */
#include "Chat/Screens/MinimumContentHeightCollectionViewLayout.h"

#include <algorithm>

namespace tovrin {

void MinimumContentHeightCollectionViewLayout::setMinimumContentHeight(float height) {
    // An unchanged value returns early and skips a needless relayout.
    if (height == minimumContentHeight_) return;
    minimumContentHeight_ = height;
    invalidateLayout();
}

QSizeF MinimumContentHeightCollectionViewLayout::collectionViewContentSize() const {
    const QSizeF size = ui::CollectionViewFlowLayout::collectionViewContentSize();
    return QSizeF(size.width(), std::max<double>(size.height(), minimumContentHeight_));
}

}  // namespace tovrin
