/*
 * Maps each nib name to the function that builds its views. loadNibNamed builds a nib by name,
 * passes its owner to the builder and returns the views the builder makes. The table is a
 * function-local static, built on the first lookup and shared by every later one.
 */
#include "UserInterface/Nibs.h"

#include "Cascade/Filter/Screens/FilterCell.h"
#include "Cascade/Screens/FavoritesCollectionViewCell.h"
#include "Cascade/Screens/NearbyUserCollectionViewCell.h"
#include "Chat/Screens/ChatTitleView.h"
#include "UserInterface/CheckmarkButton.h"
#include "UserInterface/KeyboardAccessoryView.h"
#include "UserInterface/ModeratedImageView.h"
#include "UserInterface/MultiSelectViewController.h"

#include "platform/foundation/Error.h"

#include <map>

namespace tovrin {

namespace {

// One line per nib; its builder lives with the class that owns the nib.
const std::map<QString, NibBuilder>& nibBuilders() {
    static const std::map<QString, NibBuilder> builders{
        {QStringLiteral("CheckmarkButton"), &checkmarkButtonNib},
        {QStringLiteral("KeyboardAccessoryView"), &KeyboardAccessoryView::nib},
        {QStringLiteral("ModeratedImageViewOverlay"), &ModeratedImageView::overlayNib},
        {QStringLiteral("ModeratedImageViewOverlaySmall"), &ModeratedImageView::smallOverlayNib},
        {QStringLiteral("ItemCell"), &ItemCell::nib},
        {QStringLiteral("FilterCell"), &FilterCell::nib},
        {QStringLiteral("NearbyUserCollectionViewCell"), &NearbyUserCollectionViewCell::nib},
        {QStringLiteral("FavoritesCollectionViewCell"), &FavoritesCollectionViewCell::nib},
        {QStringLiteral("ChatTitleView"), &ChatTitleView::nib},
    };
    return builders;
}

}  // namespace

std::vector<ui::View*> loadNibNamed(const QString& name, QObject* owner) {
    const auto& builders = nibBuilders();
    const auto found = builders.find(name);
    // An unknown name fails the assertion, with the name in its message.
    TVR_ASSERT(found != builders.end(), QStringLiteral("no nib named ") + name);
    // Each builder decides what to do with the owner; ItemCell::nib ignores it and returns a
    // single new cell.
    return found->second(owner);
}

}  // namespace tovrin
