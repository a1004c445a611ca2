/*
 * Runs the saved phrases pane. It builds a collection view over a
 * MinimumContentHeightCollectionViewLayout, serves savedPhrases_ as one cell per phrase, and
 * reports a tapped phrase to its delegate. The header's edit tap asks the injector for an edit
 * screen and presents it modally. That screen's cancel callback only dismisses it; its delete
 * callback reloads the list from the manager first. On each layout, the pane sets a minimum
 * content height so the header can always scroll up to its last 6 pt. On a fresh appearance it
 * offsets the content by the header's hidden part.
 */
#include "Chat/Screens/SavedPhrasesViewController.h"

#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/NavigationController+Styles.h"
#include "Chat/SavedPhrasesManager.h"
#include "Chat/Screens/EditSavedPhrasesViewController.h"
#include "Chat/Screens/MinimumContentHeightCollectionViewLayout.h"
#include "Chat/Screens/SavedPhraseCell.h"
#include "Chat/Screens/SavedPhrasesHeaderView.h"
#include "platform/di/Injector.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/controllers/NavigationController.h"

namespace tovrin {

namespace {

// Vertical gap between two phrase bubbles.
constexpr double PhrasesLineSpacing = 4;
// Space left under the last bubble.
constexpr double PhrasesBottomInset = 8;

}  // namespace

SavedPhrasesViewController::SavedPhrasesViewController() = default;

// The collection view is only a QPointer. So if it was created and still exists, it is told to
// drop this controller as data source and delegate before the controller goes.
SavedPhrasesViewController::~SavedPhrasesViewController() {
    if (savedPhrasesCollectionView_) {
        savedPhrasesCollectionView_->setDataSource({});
        savedPhrasesCollectionView_->setDelegate({});
    }
}

// Until this runs, delete refreshes keep the current list, and the edit screen gets a null
// manager.
void SavedPhrasesViewController::setupWithSavedPhrasesManager(
    std::shared_ptr<SavedPhrasesManager> savedPhrasesManager, std::shared_ptr<Router> router) {
    savedPhrasesManager_ = std::move(savedPhrasesManager);
    router_ = std::move(router);
}

void SavedPhrasesViewController::loadView() {
    auto* root = new ui::View();
    root->setBackgroundColor(tovrinGrayBlack1Color());
    setView(root);
    // The layout is kept in a member because viewDidLayoutSubviews resizes its minimum content
    // height on every pass.
    layout_ = std::make_shared<MinimumContentHeightCollectionViewLayout>();
    // Only the height matters here: 44 pt, the header's full height.
    layout_->setHeaderReferenceSize(QSizeF(0, SavedPhrasesHeaderView::Height));
    layout_->setMinimumLineSpacing(PhrasesLineSpacing);
    layout_->setSectionInset(ui::EdgeInsets{0, 0, PhrasesBottomInset, 0});
    savedPhrasesCollectionView_ = new ui::CollectionView(layout_);
    savedPhrasesCollectionView_->setBackgroundColor(tovrinGrayBlack1Color());
    savedPhrasesCollectionView_->setAccessibilityIdentifier(QStringLiteral("Saved Phrases"));
    savedPhrasesCollectionView_->setAccessibilityLabel(localizedString("Saved phrases"));
    // The factories give dequeue a fresh cell or header when none is free for reuse.
    savedPhrasesCollectionView_->registerCell(SavedPhraseCell::ReuseIdentifier,
                                              [] { return new SavedPhraseCell(); });
    savedPhrasesCollectionView_->registerSupplementaryView(ui::CollectionView::ElementKindSectionHeader,
                                                           SavedPhrasesHeaderView::ReuseIdentifier,
                                                           [] { return new SavedPhrasesHeaderView(); });
    // The controller is handed over as a weak reference for both roles.
    savedPhrasesCollectionView_->setDataSource(weakSelf<SavedPhrasesViewController>());
    savedPhrasesCollectionView_->setDelegate(weakSelf<SavedPhrasesViewController>());
    root->addSubview(savedPhrasesCollectionView_);
}

// The list is stored even before the view loads. The first reload then reads it through
// numberOfItemsInSection.
void SavedPhrasesViewController::setSavedPhrases(const QStringList& savedPhrases) {
    savedPhrases_ = savedPhrases;
    if (!savedPhrasesCollectionView_) return;
    savedPhrasesCollectionView_->reloadData();
    // An empty list has no item 0 to scroll to, so the scroll is skipped. Otherwise the first
    // phrase is scrolled to the top with animation.
    if (!savedPhrases_.isEmpty())
        savedPhrasesCollectionView_->scrollToItem(ui::IndexPath{0, 0},
                                                  ui::CollectionView::ScrollPosition::Top, true);
}

void SavedPhrasesViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    // The flag is raised only when the pane is presented or pushed. Coming back into view after
    // the edit modal closes leaves the member's scroll position alone.
    if (isBeingPresented() || isMovingToParentViewController()) adjustContentOffsetInLayout_ = true;
}

void SavedPhrasesViewController::viewWillLayoutSubviews() {
    // The collection view always fills the root view.
    savedPhrasesCollectionView_->setFrame(view()->bounds());
}

// The list can always scroll the header away but for its bottom 6 pt, where it opens.
void SavedPhrasesViewController::viewDidLayoutSubviews() {
    // hidden = 44 − 6 = 38 pt. With a 300 pt tall view the minimum content height becomes 338, so
    // even a single short phrase can scroll 38 pt and tuck the header away.
    const double hidden = layout_->headerReferenceSize().height() - VisibleHeaderHeight;
    const double height = view()->bounds().height();
    layout_->setMinimumContentHeight(float(height + hidden));
    // While the view still has no height, the offset waits for a later pass. Clearing the flag
    // afterwards keeps later layouts from undoing the member's scrolling.
    if (adjustContentOffsetInLayout_ && height > 0) {
        savedPhrasesCollectionView_->setContentOffset(QPointF(0, hidden), false);
        adjustContentOffsetInLayout_ = false;
    }
}

int SavedPhrasesViewController::numberOfItemsInSection(ui::CollectionView&, int) {
    // The section index is ignored. Every section reports the full phrase count.
    return int(savedPhrases_.size());
}

ui::CollectionViewCell* SavedPhrasesViewController::cellForItemAtIndexPath(ui::CollectionView& collectionView,
                                                                           const ui::IndexPath& indexPath) {
    auto* cell =
        collectionView.dequeueReusableCell<SavedPhraseCell>(SavedPhraseCell::ReuseIdentifier, indexPath);
    // at() needs an index below the count, which numberOfItemsInSection sets.
    cell->setText(savedPhrases_.at(indexPath.item));
    return cell;
}

ui::CollectionReusableView* SavedPhrasesViewController::viewForSupplementaryElement(
    ui::CollectionView& collectionView, const QString& kind, const ui::IndexPath& indexPath) {
    // Any kind other than the section header, such as a footer, gets no view.
    if (kind != ui::CollectionView::ElementKindSectionHeader) return nullptr;
    auto* header = static_cast<SavedPhrasesHeaderView*>(collectionView.dequeueReusableSupplementaryView(
        kind, SavedPhrasesHeaderView::ReuseIdentifier, indexPath));
    // The delegate is set on every dequeue because a reused header may come from any earlier use.
    header->setDelegate(weakSelf<SavedPhrasesViewController>());
    return header;
}

void SavedPhrasesViewController::didSelectItem(ui::CollectionView& collectionView,
                                               const ui::IndexPath& indexPath) {
    // A tap hands the phrase over; nothing stays selected.
    collectionView.deselectItem(indexPath, false);
    // A selection index outside the current list is ignored. This can happen with a stale index
    // after setSavedPhrases replaced the list.
    if (indexPath.item < 0 || indexPath.item >= savedPhrases_.size()) return;
    if (const auto told = delegate())
        told->savedPhrasesViewControllerDidSelectPhrase(*this, savedPhrases_.at(indexPath.item));
}

std::optional<QSizeF> SavedPhrasesViewController::sizeForItemAtIndexPath(ui::CollectionView& collectionView,
                                                                         const ui::IndexPath& indexPath) {
    // The cell spans the collection view's width. value() gives an empty string past the end, so
    // an out-of-range index is measured as an empty phrase.
    return QSizeF(collectionView.frame().width(),
                  SavedPhraseCell::heightForPhrase(savedPhrases_.value(indexPath.item)));
}

// A new edit screen over the pane's list, in the dark modal navigation controller.
void SavedPhrasesViewController::savedPhrasesHeaderViewDidTapEdit(SavedPhrasesHeaderView&) {
    // Without an injector the edit tap does nothing.
    if (!injector_) return;
    auto edit = injector_->get<EditSavedPhrasesViewController>();
    edit->setDelegate(weakSelf<SavedPhrasesViewController>());
    edit->setSavedPhrasesManager(savedPhrasesManager_);
    // The edit screen starts from this pane's list as it is now.
    edit->setSavedPhrases(savedPhrases_);
    // The edit screen is presented inside the dark modal navigation controller.
    presentViewController(tvr_darkModalNavigationControllerWithRootViewController(edit), true);
}

void SavedPhrasesViewController::editSavedPhrasesViewControllerDidTapCancel(EditSavedPhrasesViewController&) {
    // Cancel leaves the list untouched.
    dismissViewController(true);
}

// The list as the manager holds it after the deletion.
void SavedPhrasesViewController::editSavedPhrasesViewControllerDidTapDelete(EditSavedPhrasesViewController&) {
    // With no manager, the list stays as it was, but the edit screen is still dismissed.
    if (savedPhrasesManager_) setSavedPhrases(savedPhrasesManager_->savedPhrases());
    dismissViewController(true);
}

}  // namespace tovrin
