/*
 * Builds the chat list's flow layout: the constructor sets the gap between rows, and a row that
 * appears starts shifted down by half its own height.
 */
#include "Chat/Screens/ConversationCollectionLayout.h"

namespace tovrin {

ConversationCollectionLayout::ConversationCollectionLayout() {
    setMinimumLineSpacing(LineSpacing);
}

std::optional<ConversationCollectionLayout::Attributes>
ConversationCollectionLayout::initialLayoutAttributesForAppearingItem(const ui::IndexPath& indexPath) const {
    auto attributes = ui::CollectionViewFlowLayout::initialLayoutAttributesForAppearingItem(indexPath);
    // For example, a row 60 high starts 30 below its final frame. When the base layout gives no
    // attributes, nothing is moved.
    if (attributes) attributes->frame.translate(0, attributes->frame.height() / 2);
    return attributes;
}

}  // namespace tovrin
