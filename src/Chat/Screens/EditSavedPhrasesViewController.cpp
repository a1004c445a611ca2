/*
 * Runs the modal screen for removing saved phrases. It keeps its own copy of the list, shows it in
 * a multi-selection collection view, and is that view's data source and delegate. loadView builds
 * the views and viewDidLoad adds the bar buttons and wires the data source, so the collection view
 * must exist before viewDidLoad runs. Each selection change decides whether Delete is enabled.
 * Delete hands the chosen phrases to the manager, trims the copy, then reports to the delegate;
 * Cancel only reports. Without a delegate the screen dismisses itself in both cases.
 */
#include "Chat/Screens/EditSavedPhrasesViewController.h"

#include <algorithm>

#include "Categories/UI/Color+Tovrin.h"
#include "Chat/SavedPhrasesManager.h"
#include "Chat/Screens/SavedPhraseCell.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/NavigationItem.h"
#include "platform/ui/scrolling/CollectionViewFlowLayout.h"

namespace tovrin {

namespace {

// The gap between phrase rows, tighter than the chat list's spacing.
constexpr double EditPhrasesLineSpacing = 4;

}  // namespace

EditSavedPhrasesViewController::EditSavedPhrasesViewController() = default;

EditSavedPhrasesViewController::~EditSavedPhrasesViewController() {
    // The collection view belongs to the view tree and may outlive this controller. Clearing both
    // roles stops it calling back into a destroyed object; the guarded pointer is null if the view
    // is already gone.
    if (savedPhrasesCollectionView_) {
        savedPhrasesCollectionView_->setDataSource({});
        savedPhrasesCollectionView_->setDelegate({});
    }
}

void EditSavedPhrasesViewController::setSavedPhrases(const QStringList& savedPhrases) {
    backingSavedPhrases_ = savedPhrases;
    // Before loadView runs, only the copy is stored, and the first load reads it.
    if (savedPhrasesCollectionView_) savedPhrasesCollectionView_->reloadData();
}

void EditSavedPhrasesViewController::loadView() {
    auto* root = new ui::View();
    root->setBackgroundColor(tovrinGrayBlack1Color());
    setView(root);
    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->setMinimumLineSpacing(EditPhrasesLineSpacing);
    savedPhrasesCollectionView_ = new ui::CollectionView(layout);
    savedPhrasesCollectionView_->setBackgroundColor(tovrinGrayBlack1Color());
    savedPhrasesCollectionView_->setAccessibilityIdentifier(QStringLiteral("Edit Saved Phrases"));
    savedPhrasesCollectionView_->setAccessibilityLabel(localizedString("Saved phrases"));
    // Every cell this factory builds shows its select button, because here rows are picked for
    // deletion rather than sent.
    savedPhrasesCollectionView_->registerCell(SavedPhraseCell::ReuseIdentifier, [] {
        auto* cell = new SavedPhraseCell();
        cell->setShowsSelectButton(true);
        return cell;
    });
    root->addSubview(savedPhrasesCollectionView_);
}

void EditSavedPhrasesViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    setTitle(localizedString("Edit Phrases"));
    // Buttons hold their closures, so the closures capture a weak handle to avoid a cycle between
    // the controller and its buttons. A tap after the controller is gone does nothing.
    const auto weak = weakSelf<EditSavedPhrasesViewController>();
    // The phone's own Cancel: it leaves the screen unchanged, so Escape leaves as it does.
    cancelButton_ = std::make_shared<ui::BarButtonItem>(ui::BarButtonItem::SystemItem::Cancel, [weak] {
        if (const auto self = weak.lock()) self->cancelButtonTapped();
    });
    cancelButton_->setAccessibilityIdentifier(QStringLiteral("Cancel Edit Saved Phrases"));
    // In the bar's white: grey on the dark bar is how a disabled button looks, as Delete does.
    cancelButton_->setTintColor(Qt::white);
    deleteButton_ = std::make_shared<ui::BarButtonItem>(localizedString("Delete"),
                                                        ui::BarButtonItem::Style::Done, [weak] {
                                                            if (const auto self = weak.lock())
                                                                self->deleteSavedPhrasesButtonTapped();
                                                        });
    deleteButton_->setAccessibilityIdentifier(QStringLiteral("Delete Saved Phrases"));
    deleteButton_->setAccessibilityLabel(localizedString("Delete selected phrases"));
    deleteButton_->setTintColor(tovrinDestructiveActionColor());
    // Nothing is selected when the screen opens, so Delete starts disabled until didSelectItem
    // turns it on.
    deleteButton_->setEnabled(false);
    navigationItem().setLeftBarButtonItem(cancelButton_);
    navigationItem().setRightBarButtonItem(deleteButton_);
    // Data source and delegate are set here, after loadView created the collection view; both are
    // weak handles to this controller.
    savedPhrasesCollectionView_->setAllowsMultipleSelection(true);
    savedPhrasesCollectionView_->setDataSource(weak);
    savedPhrasesCollectionView_->setDelegate(weak);
}

void EditSavedPhrasesViewController::viewWillLayoutSubviews() {
    const QRectF area = view()->bounds();
    const double top = topLayoutGuideLength();
    // The list starts under the top bars and fills the rest. The height is clamped at zero, so
    // bounds 40 high under a 64-point guide give a 0-high list, not a negative one.
    savedPhrasesCollectionView_->setFrame(
        QRectF(area.left(), area.top() + top, area.width(), std::max(0.0, area.height() - top)));
}

void EditSavedPhrasesViewController::updateUIBasedOnSelectedCellCount() {
    if (!deleteButton_ || !savedPhrasesCollectionView_) return;
    deleteButton_->setEnabled(!savedPhrasesCollectionView_->indexPathsForSelectedItems().empty());
}

// The delegate dismisses the screen; without one it goes by itself, so it never stays stuck.
void EditSavedPhrasesViewController::cancelButtonTapped() {
    if (const auto told = delegate())
        told->editSavedPhrasesViewControllerDidTapCancel(*this);
    else
        dismissViewController(true);
}

// The selected phrases in list order, deleted at once; no question asked.
void EditSavedPhrasesViewController::deleteSavedPhrasesButtonTapped() {
    if (!savedPhrasesCollectionView_) return;
    std::vector<int> indexes;
    // Indexes outside the copy are dropped, so a stale selection cannot read past the end.
    for (const auto& indexPath : savedPhrasesCollectionView_->indexPathsForSelectedItems())
        if (indexPath.item >= 0 && indexPath.item < backingSavedPhrases_.size())
            indexes.push_back(indexPath.item);
    // Sorting then removing duplicates gives ascending unique indexes, so the phrases go to the
    // manager in list order. For example, a selection of 3, 1, 3 becomes 1, 3.
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    QStringList deleted;
    for (const int index : indexes) deleted << backingSavedPhrases_.at(index);
    // With nothing selected the manager gets an empty list; without a manager only the local copy
    // changes.
    if (savedPhrasesManager_) savedPhrasesManager_->deleteSavedPhrases(deleted);
    // Removing from the highest index down keeps the lower indexes valid. With 1 and 3, removing 1
    // first would shift the phrase at 3 down to 2, and index 3 would then remove the wrong phrase.
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) backingSavedPhrases_.removeAt(*it);
    if (const auto told = delegate())
        told->editSavedPhrasesViewControllerDidTapDelete(*this);
    else
        dismissViewController(true);
}

int EditSavedPhrasesViewController::numberOfItemsInSection(ui::CollectionView&, int) {
    // One section only; the section argument is ignored.
    return int(backingSavedPhrases_.size());
}

ui::CollectionViewCell* EditSavedPhrasesViewController::cellForItemAtIndexPath(
    ui::CollectionView& collectionView, const ui::IndexPath& indexPath) {
    auto* cell =
        collectionView.dequeueReusableCell<SavedPhraseCell>(SavedPhraseCell::ReuseIdentifier, indexPath);
    cell->setText(backingSavedPhrases_.at(indexPath.item));
    return cell;
}

void EditSavedPhrasesViewController::didSelectItem(ui::CollectionView&, const ui::IndexPath&) {
    updateUIBasedOnSelectedCellCount();
}

void EditSavedPhrasesViewController::didDeselectItem(ui::CollectionView&, const ui::IndexPath&) {
    updateUIBasedOnSelectedCellCount();
}

std::optional<QSizeF> EditSavedPhrasesViewController::sizeForItemAtIndexPath(
    ui::CollectionView& collectionView, const ui::IndexPath& indexPath) {
    // Each row is as wide as the list. Its height comes from the phrase, and value() yields an
    // empty string for an index out of range instead of failing.
    return QSizeF(collectionView.frame().width(),
                  SavedPhraseCell::heightForPhrase(backingSavedPhrases_.value(indexPath.item)));
}

std::optional<ui::EdgeInsets> EditSavedPhrasesViewController::insetForSection(ui::CollectionView&, int) {
    // The same inset, SectionInset, goes on two edges and zero on the other two, for every
    // section.
    return ui::EdgeInsets{SectionInset, 0, SectionInset, 0};
}

}  // namespace tovrin
