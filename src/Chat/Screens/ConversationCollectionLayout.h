#pragma once

#include "platform/ui/scrolling/CollectionViewFlowLayout.h"

namespace tovrin {

// The chat list's layout: one message per row, 8 points apart; a row inserted with animation rises
// into place from half its height below, fading in.
class ConversationCollectionLayout : public ui::CollectionViewFlowLayout {
public:
    static constexpr double LineSpacing = 8;

    ConversationCollectionLayout();

    std::optional<Attributes> initialLayoutAttributesForAppearingItem(
        const ui::IndexPath& indexPath) const override;
};

}  // namespace tovrin
