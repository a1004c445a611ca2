/*
 * Implements a cell with a content view that fills it and optional background and
 * selected-background views kept below that content. The selected background shows while the cell
 * is selected or highlighted. Accessibility activation hands the tap to the nearest enclosing
 * CollectionView, and a change of selection is announced.
 */
#include "platform/ui/scrolling/CollectionViewCell.h"

#include "platform/ui/accessibility/Announcements.h"
#include "platform/ui/scrolling/CollectionView.h"

namespace tovrin::ui {

CollectionViewCell::CollectionViewCell(QWidget* parent)
    : CollectionReusableView(parent), contentView_(new View(this)) {}

void CollectionViewCell::setBackgroundView(View* view) {
    // The previous view is destroyed; the cell keeps only the one it is given.
    delete backgroundView_.data();
    backgroundView_ = view;
    if (view) insertSubviewBelow(view, contentView_);
    updateBackgrounds();
    setNeedsLayout();
}

void CollectionViewCell::setSelectedBackgroundView(View* view) {
    delete selectedBackgroundView_.data();
    selectedBackgroundView_ = view;
    if (view) insertSubviewBelow(view, contentView_);
    updateBackgrounds();
    setNeedsLayout();
}

QAccessible::Role CollectionViewCell::accessibilityRole() const {
    const QAccessible::Role own = View::accessibilityRole();
    // A role set on the view itself wins; a list item is reported only when none is set.
    return own == QAccessible::NoRole ? QAccessible::ListItem : own;
}

QAccessible::State CollectionViewCell::accessibilityState() const {
    QAccessible::State state;
    state.selectable = true;
    state.selected = selected_;
    return state;
}

bool CollectionViewCell::accessibilityActivate() {
    // Every ancestor is checked, since the cell need not be the collection view's direct child;
    // with none found, activation fails.
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto* collection = qobject_cast<CollectionView*>(ancestor)) return collection->activateCell(this);
    }
    return false;
}

void CollectionViewCell::setSelected(bool selected) {
    // The announcement is made only on a real change, so setting the same state again stays
    // silent.
    const bool changed = selected_ != selected;
    selected_ = selected;
    if (changed) accessibility::announceStates(this, accessibility::selectedState());
    updateBackgrounds();
}

void CollectionViewCell::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    updateBackgrounds();
}

void CollectionViewCell::updateBackgrounds() {
    // Only the selected background changes; the plain background always stays as it is.
    if (selectedBackgroundView_) selectedBackgroundView_->setHidden(!(selected_ || highlighted_));
}

void CollectionViewCell::layoutSubviews() {
    const QRectF area = bounds();
    contentView_->setFrame(area);
    if (backgroundView_) backgroundView_->setFrame(area);
    if (selectedBackgroundView_) selectedBackgroundView_->setFrame(area);
}

}  // namespace tovrin::ui
