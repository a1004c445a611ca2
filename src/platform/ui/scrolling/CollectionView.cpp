/*
 * Shows a data source's sections and items as reusable views placed at the frames a layout object
 * computes. Each layout pass first reloads counts and prepares the layout when they are stale. It
 * then compares the elements the layout reports for the bounds with the views on screen, recycles
 * those no longer wanted into pools keyed by identifier, and asks the data source for the missing
 * ones. Batch updates record inserted, deleted and reloaded items and sections, check them against
 * the data source's new counts, move surviving cells and the selection to their new paths, and
 * relayout, animated when animations are enabled. Recycled views are hidden only at the end of a
 * pass, and views whose rows survive an update are held until the next main-queue turn, so a row
 * keeps its view object. Touches highlight and select items, and a long press opens the menu
 * controller for an item.
 */
#include "platform/ui/scrolling/CollectionView.h"

#include <algorithm>
#include <utility>

#include "platform/foundation/Error.h"
#include "platform/ui/accessibility/Announcements.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/MenuController.h"
#include "platform/ui/input/LongPressGestureRecognizer.h"

namespace tovrin::ui {
namespace {

// Duration handed to ViewAnimation::animate when applyUpdates animates its relayout.
constexpr double UpdateAnimationDuration = 0.3;

// Supplementary pools are keyed by kind and identifier joined with a separator character, so one
// identifier used under two kinds gives two pools; the same key becomes the view's reuse
// identifier, so recycle returns it to the pool take looks in.
QString supplementaryPoolKey(const QString& kind, const QString& identifier) {
    return kind + u'\x1f' + identifier;
}

// Formats an index path as "section.item" for assertion messages, e.g. section 2, item 5 gives
// "2.5".
QString describe(const IndexPath& indexPath) {
    return QStringLiteral("%1.%2").arg(indexPath.section).arg(indexPath.item);
}

}  // namespace

const QString CollectionView::ElementKindSectionHeader = QStringLiteral("CollectionElementKindSectionHeader");
const QString CollectionView::ElementKindSectionFooter = QStringLiteral("CollectionElementKindSectionFooter");

// The back pointer is cleared when the view is destroyed or the layout is replaced, so a layout
// that outlives its view does nothing here.
void CollectionViewLayout::invalidateLayout() {
    if (collectionView_) collectionView_->invalidateLayout();
}

bool CollectionView::Updates::empty() const {
    return insertedItems.empty() && deletedItems.empty() && reloadedItems.empty() &&
           insertedSections.empty() && deletedSections.empty() && reloadedSections.empty();
}

// The long press of the contextual menu begins only on an item whose menu the delegate wants, so
// that collections without menus keep their long touches.
class CollectionView::MenuPress : public GestureRecognizerDelegate {
public:
    // Holds a QPointer, so after the view is destroyed the press never begins.
    explicit MenuPress(CollectionView* view) : view_(view) {}
    bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override {
        return view_ && view_->shouldBeginMenuPress(recognizer.locationInView(view_));
    }

private:
    QPointer<CollectionView> view_;
};

CollectionView::CollectionView(std::shared_ptr<CollectionViewLayout> layout, QWidget* parent)
    : ScrollView(parent) {
    // Asserts on a null layout, so every later use of layout_ can assume one.
    setCollectionViewLayout(std::move(layout));
    setBackgroundColor(Qt::black);
    // Owned by the view through this member, so the menu press delegate lives as long as the view.
    menuPressDelegate_ = std::make_shared<MenuPress>(this);
    // The recognizer dies with the view, so the raw pointer never outlives it.
    menuPress_ = std::make_shared<LongPressGestureRecognizer>([this](GestureRecognizer& recognizer) {
        // Acts only on the Began state, so one press shows the menu once rather than on every
        // change of the gesture.
        if (recognizer.state() == GestureRecognizer::State::Began)
            showMenuForItemAt(recognizer.locationInView(this));
    });
    menuPress_->setDelegate(menuPressDelegate_);
    addGestureRecognizer(menuPress_);
}

CollectionView::~CollectionView() {
    // The layout is shared and may outlive the view; clearing its back pointer stops its
    // invalidateLayout from reaching a destroyed view.
    if (layout_) layout_->collectionView_ = nullptr;
}

void CollectionView::setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout) {
    TVR_ASSERT(layout != nullptr, "A collection view needs a layout");
    // The old layout is detached before the new one is attached, so only the current layout can
    // invalidate this view; the view is then marked invalid so the next pass prepares the new
    // layout.
    if (layout_) layout_->collectionView_ = nullptr;
    layout_ = std::move(layout);
    layout_->collectionView_ = this;
    invalidateLayout();
}

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource) {
    // Held weakly: the view does not own its data source, and once it expires the counts become
    // empty and no views are asked for. The reload itself waits for the next layout pass.
    dataSource_ = std::move(dataSource);
    reloadData();
}

void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> delegate) {
    delegate_ = delegate;
    // The same delegate also serves as the scroll view's delegate, which needs
    // CollectionViewDelegate to convert to ScrollViewDelegate.
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate));
    invalidateLayout();
}

void CollectionView::registerCell(const QString& identifier, std::function<CollectionViewCell*()> builder) {
    // Registering an identifier again replaces its builder; views already pooled under it stay and
    // are still handed out first.
    cellBuilders_[identifier] = std::move(builder);
}

void CollectionView::registerSupplementaryView(const QString& kind, const QString& identifier,
                                               std::function<CollectionReusableView*()> builder) {
    supplementaryBuilders_[supplementaryPoolKey(kind, identifier)] = std::move(builder);
}

// The view that showed this place last comes first: after a reload every row on screen keeps its
// view, so what a screen reader (or a tap on the way) holds still stands where it stood.
CollectionReusableView* CollectionView::take(const QString& poolKey, const IndexPath& indexPath) {
    // Indexing creates an empty pool for a key not seen yet, so a first dequeue falls through to
    // the builder.
    auto& pool = pools_[poolKey];
    // Views destroyed while pooled leave null QPointers; they are dropped before any search.
    std::erase_if(pool, [](const QPointer<CollectionReusableView>& view) { return !view; });
    if (pool.empty()) return nullptr;
    // Searches from the back, so the most recently recycled view wins; first a view that last
    // showed this exact index path.
    auto chosen = std::find_if(pool.rbegin(), pool.rend(),
                               [&indexPath](const auto& view) { return view->lastIndexPath_ == indexPath; });
    if (chosen == pool.rend())
        chosen = std::find_if(pool.rbegin(), pool.rend(),
                              [this](const auto& view) { return !isHeldForItsRow(view); });
    // All remaining views are held: the caller builds a new view instead.
    if (chosen == pool.rend()) return nullptr;
    CollectionReusableView* view = *chosen;
    // std::next(chosen).base() turns the reverse iterator into a forward one to the same element.
    pool.erase(std::next(chosen).base());
    // Claimed again, it leaves the list hideUnclaimed would hide at the end of the pass.
    std::erase(unclaimed_, view);
    // Taken for another item, it is another row: a reader holding it must not hear that item where
    // it listed this one.
    if (view->lastIndexPath_ != indexPath) accessibility::becomesAnotherObject(view);
    // Shown again before the data source configures it: a view it hides stays hidden.
    view->show();
    // Called after show, so prepareForReuse sees the view visible.
    view->prepareForReuse();
    return view;
}

CollectionViewCell* CollectionView::dequeueReusableCell(const QString& identifier,
                                                        const IndexPath& indexPath) {
    // A view from the pool that is not a cell gives null here, and a new cell is built.
    if (auto* reused = qobject_cast<CollectionViewCell*>(take(identifier, indexPath))) return reused;
    auto builder = cellBuilders_.find(identifier);
    TVR_ASSERT(builder != cellBuilders_.end(), "No cell is registered for the identifier " + identifier);
    CollectionViewCell* cell = builder->second();
    TVR_ASSERT(cell != nullptr, "The cell builder for " + identifier + " made no cell");
    // The plain identifier is the cell's pool key, so recycle puts it back into the pool take
    // searches here.
    cell->reuseIdentifier_ = identifier;
    // Counts only cells built, not cells reused.
    ++cellsBuilt_;
    // A builder may hand over a view it kept hidden until placed; like a reused one, it is shown
    // before the data source configures it. It stands where the layout puts it first, so that it is
    // configured, laid out and drawn at the size it keeps, not at the size it was made at.
    const auto place = layout_->layoutAttributesForItem(indexPath);
    // Without animation, so inside an animated update a fresh cell appears at its place instead of
    // moving there from its built frame.
    ViewAnimation::performWithoutAnimation([&] {
        if (place) cell->setFrame(place->frame);
        addSubview(cell);
        cell->show();
    });
    return cell;
}

CollectionReusableView* CollectionView::dequeueReusableSupplementaryView(const QString& kind,
                                                                         const QString& identifier,
                                                                         const IndexPath& indexPath) {
    const QString key = supplementaryPoolKey(kind, identifier);
    // The supplementary path follows the cell path, but with the combined kind-and-identifier key
    // for pool, builder and reuse identifier.
    if (auto* reused = take(key, indexPath)) return reused;
    auto builder = supplementaryBuilders_.find(key);
    TVR_ASSERT(builder != supplementaryBuilders_.end(),
               "No supplementary view is registered for " + kind + " " + identifier);
    CollectionReusableView* view = builder->second();
    TVR_ASSERT(view != nullptr, "The builder for " + identifier + " made no view");
    view->reuseIdentifier_ = key;
    const auto place = layout_->layoutAttributesForSupplementaryView(kind, indexPath);
    ViewAnimation::performWithoutAnimation([&] {
        if (place) view->setFrame(place->frame);
        addSubview(view);
        view->show();
    });
    return view;
}

// Hidden only at the end of the layout pass, if nothing took it again: a view that gets its place back
// never leaves the screen, nor the accessibility tree.
void CollectionView::recycle(CollectionReusableView* view, const QString& poolKey) {
    // A null view is ignored.
    if (!view) return;
    // Only pooled and listed as unclaimed here; hideUnclaimed at the end of updateVisibleViews
    // hides it if no take claimed it in between.
    pools_[poolKey].push_back(view);
    unclaimed_.push_back(view);
}

bool CollectionView::isHeldForItsRow(const CollectionReusableView* view) const {
    // Linear search; the held list only fills during applyUpdates and is cleared on the next
    // main-queue turn.
    return std::find(heldForTheirRows_.begin(), heldForTheirRows_.end(), view) != heldForTheirRows_.end();
}

// A view hidden here may still get its place back in this turn (an update laid out before the offset
// that keeps its rows on screen): nothing changed for a screen reader. Still hidden once the turn
// is over, it has left the screen and holds no place: what the list shows there when it comes back
// may be another item (the data changed meanwhile), so it comes back as another object.
void CollectionView::hideUnclaimed() {
    // Views held for their rows are neither hidden nor forgotten: they stay unclaimed for the call
    // that follows clearing the held list.
    std::vector<QPointer<CollectionReusableView>> hidden;
    std::vector<QPointer<CollectionReusableView>> held;
    for (const auto& view : std::exchange(unclaimed_, {})) {
        if (!view) continue;
        // Out of sight already: hidden once the turn is over, if its row did not come back.
        if (isHeldForItsRow(view)) {
            held.push_back(view);
            continue;
        }
        view->hide();
        hidden.push_back(view);
    }
    unclaimed_ = std::move(held);
    if (hidden.empty()) return;
    // On the next turn, a view still hidden loses its last index path, so take no longer prefers
    // it for that place and reports it as another object when it is handed out.
    MainQueue::async([hidden = std::move(hidden)] {
        for (const auto& view : hidden)
            if (view && view->isHidden()) view->lastIndexPath_.reset();
    });
}

void CollectionView::recycleAll() {
    auto delegate = delegate_.lock();
    // The maps are moved out and cleared before any delegate call, so a callback that reaches
    // visibleCells_ sees an empty map rather than the one being iterated.
    auto cells = std::move(visibleCells_);
    visibleCells_.clear();
    for (auto& [indexPath, cell] : cells) {
        if (!cell) continue;
        if (delegate) delegate->didEndDisplayingCell(*this, *cell, indexPath);
        recycle(cell, cell->reuseIdentifier());
    }
    auto views = std::move(visibleSupplementary_);
    visibleSupplementary_.clear();
    for (auto& [key, view] : views) {
        if (!view) continue;
        if (delegate) delegate->didEndDisplayingSupplementaryView(*this, *view, key.first, key.second);
        recycle(view, view->reuseIdentifier());
    }
}

void CollectionView::reloadData() {
    // Lazy: the visible views are recycled in the next prepareLayoutIfNeeded, and the counts are
    // asked for again on next use.
    reloadPending_ = true;
    countsValid_ = false;
    invalidateLayout();
}

void CollectionView::invalidateLayout() {
    layoutValid_ = false;
    setNeedsLayout();
}

// Caches one item count per section; the count members are changed from const methods.
void CollectionView::ensureCounts() const {
    if (countsValid_) return;
    // Set before asking the source: with an expired source the counts stay empty and valid, so the
    // view reports zero sections until counts are invalidated again.
    countsValid_ = true;
    counts_.clear();
    auto source = dataSource_.lock();
    if (!source) return;
    // The data source methods take a non-const view, hence the cast.
    auto& self = const_cast<CollectionView&>(*this);
    // Negative counts from the source are clamped to zero.
    const int sections = std::max(0, source->numberOfSections(self));
    for (int section = 0; section < sections; ++section) {
        counts_.push_back(std::max(0, source->numberOfItemsInSection(self, section)));
    }
}

int CollectionView::numberOfSections() const {
    ensureCounts();
    return int(counts_.size());
}

int CollectionView::numberOfItemsInSection(int section) const {
    ensureCounts();
    // A section out of range, negative included, counts zero items.
    return section >= 0 && section < int(counts_.size()) ? counts_[size_t(section)] : 0;
}

void CollectionView::prepareLayoutIfNeeded() {
    if (reloadPending_) {
        reloadPending_ = false;
        // A reload recycles every visible view; the data source is then asked for each one again
        // in updateVisibleViews.
        recycleAll();
        // Drops selected paths the new counts no longer hold: with section 1 selected at item 4, a
        // reload leaving section 1 three items removes that selection.
        std::erase_if(selected_, [this](const IndexPath& path) {
            return path.item >= numberOfItemsInSection(path.section);
        });
    }
    // Only a size change can invalidate here, and only when the layout agrees; a move of the
    // bounds origin alone keeps the layout.
    if (bounds().size() != lastBounds_.size() &&
        layout_->shouldInvalidateLayoutForBoundsChange(lastBounds_, bounds())) {
        layoutValid_ = false;
    }
    lastBounds_ = bounds();
    // Side insets are cached on their own: a left or right inset change invalidates, a top or
    // bottom one does not.
    if (contentInset().left != lastSideInsets_[0] || contentInset().right != lastSideInsets_[1]) {
        lastSideInsets_[0] = contentInset().left;
        lastSideInsets_[1] = contentInset().right;
        layoutValid_ = false;
    }
    if (layoutValid_) return;
    layoutValid_ = true;
    // Counts are refreshed before prepareLayout, so the layout reads current numbers through
    // numberOfItemsInSection.
    ensureCounts();
    layout_->prepareLayout();
    // The content size is taken right after prepareLayout, from the layout just computed.
    setContentSize(layout_->collectionViewContentSize());
}

void CollectionView::layoutSubviews() {
    // The layout is prepared before views are placed, so visible views get attributes for current
    // data and bounds.
    prepareLayoutIfNeeded();
    updateVisibleViews();
    ScrollView::layoutSubviews();
}

void CollectionView::contentOffsetDidChange() {
    // With a stale layout or a pending reload, the views wait for the layout pass instead of
    // reading outdated attributes.
    if (!layoutValid_ || reloadPending_) {
        setNeedsLayout();
        return;
    }
    updateVisibleViews();
}

void CollectionView::updateVisibleViews() {
    // Reentrancy guard: a data source or delegate callback that triggers another update during
    // this pass returns here.
    if (updatingViews_) return;
    updatingViews_ = true;
    auto source = dataSource_.lock();
    auto delegate = delegate_.lock();
    // Callbacks may destroy this view; self is checked before each element and before finishing.
    QPointer<CollectionView> self(this);
    const auto attributes = layout_->layoutAttributesForElementsInRect(bounds());
    std::set<IndexPath> wantedCells;
    std::set<SupplementaryKey> wantedViews;
    for (const auto& attribute : attributes) {
        if (attribute.isCell()) {
            wantedCells.insert(attribute.indexPath);
        } else {
            wantedViews.insert({attribute.representedElementKind, attribute.indexPath});
        }
    }
    // Views that left the visible area go back to their pools first, so the new ones reuse them.
    for (auto it = visibleCells_.begin(); it != visibleCells_.end();) {
        // A view is kept only if its element is still wanted and the view still exists; a
        // destroyed one is erased without a callback.
        if (wantedCells.contains(it->first) && it->second) {
            ++it;
            continue;
        }
        if (it->second) {
            if (delegate) delegate->didEndDisplayingCell(*this, *it->second, it->first);
            // Recycled before any new view is asked for, so the data source's dequeues in the loop
            // below can reuse it.
            recycle(it->second, it->second->reuseIdentifier());
        }
        it = visibleCells_.erase(it);
    }
    for (auto it = visibleSupplementary_.begin(); it != visibleSupplementary_.end();) {
        if (wantedViews.contains(it->first) && it->second) {
            ++it;
            continue;
        }
        if (it->second) {
            if (delegate)
                delegate->didEndDisplayingSupplementaryView(*this, *it->second, it->first.first,
                                                            it->first.second);
            recycle(it->second, it->second->reuseIdentifier());
        }
        it = visibleSupplementary_.erase(it);
    }
    for (const auto& attribute : attributes) {
        if (!self) return;
        CollectionReusableView* view = nullptr;
        bool added = false;
        if (attribute.isCell()) {
            auto found = visibleCells_.find(attribute.indexPath);
            if (found != visibleCells_.end()) {
                view = found->second;
            } else if (source) {
                // The data source must have dequeued the cell from this view, which makes it a
                // subview; a null cell or one from elsewhere fails the assertion.
                CollectionViewCell* cell = source->cellForItemAtIndexPath(*this, attribute.indexPath);
                TVR_ASSERT(
                    cell && cell->parentWidget() == this,
                    "The data source must return a dequeued cell for " + describe(attribute.indexPath));
                // Selection and highlight come from the view's own state, not from the cell's
                // previous use.
                cell->setSelected(selected_.contains(attribute.indexPath));
                cell->setHighlighted(highlighted_ == attribute.indexPath);
                visibleCells_[attribute.indexPath] = cell;
                view = cell;
                added = true;
            }
        } else {
            const SupplementaryKey key{attribute.representedElementKind, attribute.indexPath};
            auto found = visibleSupplementary_.find(key);
            if (found != visibleSupplementary_.end()) {
                view = found->second;
            } else if (source) {
                view = source->viewForSupplementaryElement(*this, key.first, key.second);
                // A supplementary view may be null: that element is then skipped, unlike a cell.
                if (view) {
                    visibleSupplementary_[key] = view;
                    added = true;
                }
            }
        }
        if (!view) continue;
        if (added) {
            // A newly shown view starts where the layout says (an item) or in place, and moves and
            // fades in when the change is animated.
            std::optional<CollectionViewLayoutAttributes> initial;
            // Only inside an animation block: cells may start from the layout's appearing
            // attributes; others start at their final frame with alpha 0 and fade in.
            if (ViewAnimation::isCapturing()) {
                initial = attribute.isCell()
                              ? layout_->initialLayoutAttributesForAppearingItem(attribute.indexPath)
                              : std::nullopt;
                if (!initial)
                    initial = CollectionViewLayoutAttributes{
                        attribute.indexPath, attribute.representedElementKind, attribute.frame, 0};
            }
            // The start state is set without animation; the setFrame and setAlpha that follow are
            // the targets animated towards. Outside an animation block the frame is set twice to
            // the same value.
            ViewAnimation::performWithoutAnimation([&] {
                view->setFrame(initial ? initial->frame : attribute.frame);
                if (initial) view->setAlpha(initial->alpha);
            });
            view->setFrame(attribute.frame);
            view->setAlpha(1);
            // Laid out at its final size before willDisplay reaches the delegate.
            view->layoutIfNeeded();
            if (delegate && attribute.isCell()) {
                // The cast cannot fail here: an element reported as a cell was stored in
                // visibleCells_ as a cell.
                delegate->willDisplayCell(*this, *qobject_cast<CollectionViewCell*>(view),
                                          attribute.indexPath);
            } else if (delegate) {
                delegate->willDisplaySupplementaryView(*this, *view, attribute.representedElementKind,
                                                       attribute.indexPath);
            }
        } else {
            view->setFrame(attribute.frame);
        }
        // Recorded for every placed view, so after a reload take can give each place the view that
        // showed it.
        view->lastIndexPath_ = attribute.indexPath;
    }
    if (!self) return;
    // Views recycled in this pass and not retaken by the data source are hidden now.
    hideUnclaimed();
    updatingViews_ = false;
}

std::vector<CollectionViewCell*> CollectionView::visibleCells() const {
    std::vector<CollectionViewCell*> cells;
    for (const auto& [indexPath, cell] : visibleCells_) {
        if (cell) cells.push_back(cell);
    }
    return cells;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() const {
    std::vector<IndexPath> paths;
    for (const auto& [indexPath, cell] : visibleCells_) {
        if (cell) paths.push_back(indexPath);
    }
    return paths;
}

// Only cells on screen are found; an item scrolled out gives null.
CollectionViewCell* CollectionView::cellForItemAtIndexPath(const IndexPath& indexPath) const {
    auto found = visibleCells_.find(indexPath);
    return found == visibleCells_.end() ? nullptr : found->second.data();
}

// Linear search over the visible cells; a cell not on screen gives none.
std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell* cell) const {
    for (const auto& [indexPath, visible] : visibleCells_) {
        if (visible == cell) return indexPath;
    }
    return std::nullopt;
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(const QPointF& point) const {
    // Queries a 1×1 rect, then keeps only a cell whose frame contains the point; the first such
    // cell in the layout's order wins.
    for (const auto& attribute : layout_->layoutAttributesForElementsInRect(QRectF(point, QSizeF(1, 1)))) {
        if (attribute.isCell() && attribute.frame.contains(point)) return attribute.indexPath;
    }
    return std::nullopt;
}

CollectionReusableView* CollectionView::supplementaryView(const QString& kind,
                                                          const IndexPath& indexPath) const {
    auto found = visibleSupplementary_.find({kind, indexPath});
    return found == visibleSupplementary_.end() ? nullptr : found->second.data();
}

void CollectionView::scrollToItem(const IndexPath& indexPath, ScrollPosition position, bool animated) {
    // Lays out first, so the attributes reflect pending data and bounds changes.
    layoutIfNeeded();
    auto attributes = layout_->layoutAttributesForItem(indexPath);
    // An index path the layout does not place leaves the offset unchanged.
    if (!attributes) return;
    const QRectF frame = attributes->frame;
    const double height = bounds().height();
    QPointF offset = contentOffset();
    // Only the vertical offset changes. Top: a frame at y 500 with top inset 20 gives 480;
    // Centered: centre 500, height 800, insets 20 top and 60 bottom gives 500 − 380 = 120; Bottom:
    // frame bottom 900 gives 900 − 800 + 60 = 160.
    switch (position) {
        case ScrollPosition::Top:
            offset.setY(frame.top() - contentInset().top);
            break;
        case ScrollPosition::CenteredVertically:
            offset.setY(frame.center().y() - (height - contentInset().bottom + contentInset().top) / 2);
            break;
        case ScrollPosition::Bottom:
            offset.setY(frame.bottom() - height + contentInset().bottom);
            break;
    }
    // Clamped to the scrollable range, so items near either end scroll only as far as the content
    // allows.
    offset.setY(std::clamp(offset.y(), minimumContentOffset().y(), maximumContentOffset().y()));
    setContentOffset(offset, animated);
}

void CollectionView::performBatchUpdates(const std::function<void()>& updates,
                                         std::function<void(bool)> completion) {
    beginBatchUpdates();
    if (updates) updates();
    endBatchUpdates(std::move(completion));
}

void CollectionView::beginBatchUpdates() {
    // Pending changes are reset only at the outermost begin, so nested batches add to one record.
    if (batchDepth_ == 0) pending_ = Updates();
    ++batchDepth_;
}

void CollectionView::endBatchUpdates(std::function<void(bool)> completion) {
    // An end without a begin is ignored; inner ends only decrement, and only the outermost one
    // applies the record.
    if (batchDepth_ == 0 || --batchDepth_ > 0) return;
    Updates recorded = std::move(pending_);
    pending_ = Updates();
    applyUpdates(std::move(recorded), std::move(completion));
}

void CollectionView::record(const std::function<void(Updates&)>& change) {
    // Inside a batch the change joins the pending record; outside, it becomes a batch of its own
    // and is applied at once.
    if (batchDepth_ > 0) {
        change(pending_);
        return;
    }
    performBatchUpdates([&] { change(pending_); });
}

void CollectionView::insertItems(const std::vector<IndexPath>& indexPaths) {
    // The updates are sets, so duplicate index paths count once.
    record([&](Updates& updates) { updates.insertedItems.insert(indexPaths.begin(), indexPaths.end()); });
}

void CollectionView::deleteItems(const std::vector<IndexPath>& indexPaths) {
    record([&](Updates& updates) { updates.deletedItems.insert(indexPaths.begin(), indexPaths.end()); });
}

void CollectionView::reloadItems(const std::vector<IndexPath>& indexPaths) {
    record([&](Updates& updates) { updates.reloadedItems.insert(indexPaths.begin(), indexPaths.end()); });
}

void CollectionView::insertSections(const std::set<int>& sections) {
    record([&](Updates& updates) { updates.insertedSections.insert(sections.begin(), sections.end()); });
}

void CollectionView::deleteSections(const std::set<int>& sections) {
    record([&](Updates& updates) { updates.deletedSections.insert(sections.begin(), sections.end()); });
}

void CollectionView::reloadSections(const std::set<int>& sections) {
    record([&](Updates& updates) { updates.reloadedSections.insert(sections.begin(), sections.end()); });
}

namespace {

// Where an old section lands after deletions and insertions; none when it was deleted.
std::optional<int> mapSection(int section, const std::set<int>& deleted, const std::set<int>& inserted) {
    // Deleted indices are old section numbers; inserted ones are new section numbers.
    if (deleted.contains(section)) return std::nullopt;
    // E.g. deleted {1}, inserted {0}: old section 3 becomes 3 − 1 = 2, then insertion 0 ≤ 2 shifts
    // it to 3.
    int mapped = section -
                 int(std::count_if(deleted.begin(), deleted.end(), [section](int d) { return d < section; }));
    for (int insertedSection : inserted) {
        // Insertions are visited in ascending order, so each shift can carry the section past the
        // next one: inserted {2, 3} moves 2 to 3, then to 4.
        if (insertedSection <= mapped) ++mapped;
    }
    return mapped;
}

}  // namespace

std::optional<IndexPath> CollectionView::mapIndexPath(const IndexPath& old, const Updates& updates) const {
    // A reloaded item keeps no mapped path; selections on it are dropped.
    if (updates.reloadedItems.contains(old)) return std::nullopt;
    return placeAfter(old, updates);
}

std::optional<IndexPath> CollectionView::placeAfter(const IndexPath& old, const Updates& updates) const {
    // A reloaded section or a deleted item gives no place.
    if (updates.reloadedSections.contains(old.section) || updates.deletedItems.contains(old))
        return std::nullopt;
    const auto section = mapSection(old.section, updates.deletedSections, updates.insertedSections);
    if (!section) return std::nullopt;
    int item = old.item;
    // Deleted items count in the old section, inserted ones in the new: old item 5 with items 1
    // and 3 deleted and item 0 inserted becomes 5 − 2 = 3, then 4.
    for (const auto& deleted : updates.deletedItems) {
        if (deleted.section == old.section && deleted.item < old.item) --item;
    }
    for (const auto& inserted : updates.insertedItems) {
        if (inserted.section == *section && inserted.item <= item) ++item;
    }
    return IndexPath{*section, item};
}

void CollectionView::applyUpdates(Updates updates, std::function<void(bool)> completion) {
    // Before the view has taken its data, an update is part of that first load: the data source
    // already counts what it says.
    if (reloadPending_) {
        // Counts are asked for again, and the completion still runs asynchronously with true.
        countsValid_ = false;
        invalidateLayout();
        if (completion) MainQueue::async([completion] { completion(true); });
        return;
    }
    ensureCounts();
    // The cached counts are the old ones; invalidating and asking again gives the data source's
    // new counts to check against.
    const std::vector<int> oldCounts = counts_;
    countsValid_ = false;
    ensureCounts();
    // Every surviving old section must count what the update says.
    for (int section = 0; section < int(oldCounts.size()); ++section) {
        // Reloaded and deleted sections are not checked; inserted sections are not checked either,
        // since only old sections are iterated.
        if (updates.reloadedSections.contains(section)) continue;
        const auto mapped = mapSection(section, updates.deletedSections, updates.insertedSections);
        if (!mapped) continue;
        const int deleted =
            int(std::count_if(updates.deletedItems.begin(), updates.deletedItems.end(),
                              [section](const IndexPath& path) { return path.section == section; }));
        const int inserted =
            int(std::count_if(updates.insertedItems.begin(), updates.insertedItems.end(),
                              [&](const IndexPath& path) { return path.section == *mapped; }));
        // E.g. 10 items, 2 deleted and 1 inserted: the data source must now count 9.
        const int expected = oldCounts[size_t(section)] - deleted + inserted;
        // A section mapped past the new section count reads −1, so the assertion fails and reports
        // it.
        const int actual = *mapped < int(counts_.size()) ? counts_[size_t(*mapped)] : -1;
        TVR_ASSERT(actual == expected,
                   QStringLiteral("Invalid update of section %1: it held %2 items, %3 were deleted "
                                  "and %4 inserted, but the data source now counts %5")
                       .arg(section)
                       .arg(oldCounts[size_t(section)])
                       .arg(deleted)
                       .arg(inserted)
                       .arg(actual));
    }
    const int expectedSections =
        int(oldCounts.size()) - int(updates.deletedSections.size()) + int(updates.insertedSections.size());
    TVR_ASSERT(expectedSections == int(counts_.size()),
               QStringLiteral("Invalid update: %1 sections expected, the data source counts %2")
                   .arg(expectedSections)
                   .arg(counts_.size()));

    auto delegate = delegate_.lock();
    std::map<IndexPath, QPointer<CollectionViewCell>> kept;
    for (auto& [indexPath, cell] : visibleCells_) {
        if (!cell) continue;
        // Its row moved with the update: the place it shows is the row's new one.
        const auto place = placeAfter(indexPath, updates);
        // Surviving, unreloaded cells stay on screen under their new path and are held, so take
        // will not hand them out until the held list is cleared on the next turn.
        if (place && !updates.reloadedItems.contains(indexPath)) {
            cell->lastIndexPath_ = *place;
            kept[*place] = cell;
            heldForTheirRows_.push_back(cell.data());
            continue;
        }
        if (delegate) delegate->didEndDisplayingCell(*this, *cell, indexPath);
        // A reloaded row is shown again by the view it had, the object a screen reader holds for it,
        // wherever the update moved it; a deleted row's view holds no place, and whatever takes it
        // is another item. A reloaded section's rows keep their places, as after a reload.
        if (!updates.reloadedSections.contains(indexPath.section)) cell->lastIndexPath_ = place;
        // A reloaded row's cell is pooled but held, so the next pass gives that row its own view
        // back.
        if (place) heldForTheirRows_.push_back(cell.data());
        recycle(cell, cell->reuseIdentifier());
    }
    // The visible map now holds only surviving cells under their new paths; reloaded and deleted
    // rows are filled in by updateVisibleViews.
    visibleCells_ = std::move(kept);
    if (!heldForTheirRows_.empty()) {
        // On the next turn the held list is cleared and views still unclaimed are hidden; the
        // QPointer skips this if the view is gone.
        MainQueue::async([self = QPointer<CollectionView>(this)] {
            if (!self) return;
            self->heldForTheirRows_.clear();
            self->hideUnclaimed();
        });
    }
    std::set<IndexPath> selected;
    // The selection follows its rows; deleted and reloaded items, and items in deleted or reloaded
    // sections, lose it.
    for (const auto& indexPath : selected_) {
        if (auto mapped = mapIndexPath(indexPath, updates)) selected.insert(*mapped);
    }
    selected_ = std::move(selected);
    // A highlight does not survive an update.
    highlighted_.reset();
    // Supplementary views are asked for again.
    for (auto& [key, view] : visibleSupplementary_) {
        if (!view) continue;
        if (delegate) delegate->didEndDisplayingSupplementaryView(*this, *view, key.first, key.second);
        recycle(view, view->reuseIdentifier());
    }
    visibleSupplementary_.clear();

    // The layout is recomputed even when the bounds did not change.
    layoutValid_ = false;
    QPointer<CollectionView> self(this);
    auto relayout = [self] {
        if (!self) return;
        self->prepareLayoutIfNeeded();
        // The content may have shrunk, so the offset is clamped before views are placed.
        self->setContentOffset(self->clamped(self->contentOffset()));
        self->updateVisibleViews();
    };
    if (ViewAnimation::areAnimationsEnabled()) {
        // The relayout runs inside the animation, so frame changes of kept views animate and new
        // views start from their appearing attributes; the completion goes to the animation.
        ViewAnimation::animate(UpdateAnimationDuration, relayout, std::move(completion));
    } else {
        relayout();
        // Without animations the completion still runs asynchronously, never before this call
        // returns.
        if (completion) MainQueue::async([completion] { completion(true); });
    }
}

std::vector<IndexPath> CollectionView::indexPathsForSelectedItems() const {
    return {selected_.begin(), selected_.end()};
}

void CollectionView::select(const IndexPath& indexPath, bool notify) {
    // With single selection every other selected path is deselected first, with the same notify
    // flag.
    if (!allowsMultipleSelection_) {
        const auto others = selected_;
        for (const auto& other : others) {
            if (other != indexPath) deselect(other, notify);
        }
    }
    selected_.insert(indexPath);
    if (auto* cell = cellForItemAtIndexPath(indexPath)) cell->setSelected(true);
    // Selecting an already selected path notifies the delegate again when notify is set.
    if (auto delegate = delegate_.lock(); notify && delegate) delegate->didSelectItem(*this, indexPath);
}

void CollectionView::deselect(const IndexPath& indexPath, bool notify) {
    // Deselecting a path not selected does nothing and calls no delegate.
    if (!selected_.erase(indexPath)) return;
    if (auto* cell = cellForItemAtIndexPath(indexPath)) cell->setSelected(false);
    if (auto delegate = delegate_.lock(); notify && delegate) delegate->didDeselectItem(*this, indexPath);
}

void CollectionView::selectItem(const IndexPath& indexPath, bool animated,
                                std::optional<ScrollPosition> position) {
    // Programmatic selection: ignored when selection is off, and never notifies the delegate.
    if (!allowsSelection_) return;
    select(indexPath, false);
    if (position) scrollToItem(indexPath, *position, animated);
}

// The animated flag is ignored, and no delegate is notified.
void CollectionView::deselectItem(const IndexPath& indexPath, bool) {
    deselect(indexPath, false);
}

void CollectionView::setHighlightedItem(std::optional<IndexPath> indexPath) {
    if (highlighted_ == indexPath) return;
    auto delegate = delegate_.lock();
    // highlighted_ is cleared before the delegate hears of it, so the callback sees no item
    // highlighted.
    if (highlighted_) {
        const IndexPath previous = *highlighted_;
        highlighted_.reset();
        if (auto* cell = cellForItemAtIndexPath(previous)) cell->setHighlighted(false);
        if (delegate) delegate->didUnhighlightItem(*this, previous);
    }
    if (indexPath) {
        highlighted_ = indexPath;
        if (auto* cell = cellForItemAtIndexPath(*indexPath)) cell->setHighlighted(true);
        if (delegate) delegate->didHighlightItem(*this, *indexPath);
    }
}

void CollectionView::touchesBegan(const Touches& touches) {
    // Only the first touch counts; with selection off nothing is tracked.
    touchedItem_ =
        allowsSelection_ ? indexPathForItemAtPoint(touches.front().locationInView(this)) : std::nullopt;
    if (!touchedItem_) return;
    auto delegate = delegate_.lock();
    // Without a delegate every item highlights.
    if (!delegate || delegate->shouldHighlightItem(*this, *touchedItem_)) setHighlightedItem(touchedItem_);
}

void CollectionView::touchesEnded(const Touches& touches) {
    const auto touched = touchedItem_;
    touchedItem_.reset();
    setHighlightedItem(std::nullopt);
    // A tap counts only when the touch lifts over the same item it began on.
    if (!touched || indexPathForItemAtPoint(touches.front().locationInView(this)) != touched) return;
    tapItem(*touched);
}

// Works only for a visible cell; the item is highlighted, unhighlighted and tapped as a touch
// would.
bool CollectionView::activateCell(const CollectionViewCell* cell) {
    const auto indexPath = indexPathForCell(cell);
    if (!indexPath || !allowsSelection_) return false;
    auto delegate = delegate_.lock();
    QPointer<CollectionView> self(this);
    if (!delegate || delegate->shouldHighlightItem(*this, *indexPath)) setHighlightedItem(indexPath);
    // True even if the view was destroyed by a highlight callback: the cell was found and
    // activated.
    if (!self) return true;
    setHighlightedItem(std::nullopt);
    if (self) tapItem(*indexPath);
    return true;
}

QAccessible::Role CollectionView::accessibilityRole() const {
    const QAccessible::Role own = View::accessibilityRole();
    // A role set on the view itself wins; otherwise the view reports itself as a list.
    return own == QAccessible::NoRole ? QAccessible::List : own;
}

void CollectionView::tapItem(const IndexPath& indexPath) {
    const std::optional<IndexPath> touched = indexPath;
    auto delegate = delegate_.lock();
    QPointer<CollectionView> self(this);
    // With multiple selection, tapping a selected item toggles it off when the delegate allows.
    if (allowsMultipleSelection_ && selected_.contains(*touched)) {
        if (!delegate || delegate->shouldDeselectItem(*this, *touched)) deselect(*touched, true);
        return;
    }
    // With single selection a tap on the selected item selects it again, which notifies the
    // delegate again.
    if (delegate && !delegate->shouldSelectItem(*this, *touched)) return;
    if (self) select(*touched, true);
}

bool CollectionView::shouldBeginMenuPress(const QPointF& location) const {
    const auto indexPath = indexPathForItemAtPoint(location);
    const auto delegate = delegate_.lock();
    // Needs both an item under the point and a delegate that wants its menu.
    return indexPath && delegate &&
           delegate->shouldShowMenuForItem(const_cast<CollectionView&>(*this), *indexPath);
}

void CollectionView::showMenuForItemAt(const QPointF& location) {
    const auto indexPath = indexPathForItemAtPoint(location);
    // Only a visible cell can show a menu; a point between items or off screen does nothing.
    const CollectionViewCell* cell = indexPath ? cellForItemAtIndexPath(*indexPath) : nullptr;
    if (!cell) return;
    // Remembered for the canPerformAction and performMenuAction calls the menu makes afterwards.
    menuIndexPath_ = indexPath;
    MenuController& menu = MenuController::sharedMenuController();
    // The cell's menu target rect is converted into this view's coordinates.
    menu.setTargetRect(cell->convertRect(cell->menuTargetRect(), this), this);
    menu.setMenuVisible(true, true);
}

bool CollectionView::canPerformAction(const QString& action, const QObject* sender) const {
    const auto delegate = delegate_.lock();
    // Without a menu item or a delegate, the ordinary responder answer applies.
    if (!menuIndexPath_ || !delegate) return ScrollView::canPerformAction(action, sender);
    return delegate->canPerformAction(const_cast<CollectionView&>(*this), action, *menuIndexPath_, sender);
}

bool CollectionView::performMenuAction(const QString& action, QObject* sender) {
    // The cell's own chain leads back here: it ends at the cell.
    if (sendingMenuActionToCell_ || !menuIndexPath_) return false;
    const IndexPath indexPath = *menuIndexPath_;
    QPointer<CollectionView> self(this);
    bool performed = false;
    if (CollectionViewCell* cell = cellForItemAtIndexPath(indexPath)) {
        sendingMenuActionToCell_ = true;
        // The cell goes first; the delegate is called whatever the cell returned, and the cell's
        // result is returned.
        performed = cell->performMenuAction(action, sender);
        // If the view was destroyed during the cell's call, the flag goes with it.
        if (self) sendingMenuActionToCell_ = false;
    }
    if (!self) return performed;
    if (const auto delegate = delegate_.lock()) delegate->performAction(*this, action, indexPath, sender);
    return performed;
}

void CollectionView::touchesCancelled(const Touches&) {
    // A cancelled touch clears highlight and tracking, and never taps.
    touchedItem_.reset();
    setHighlightedItem(std::nullopt);
}

}  // namespace tovrin::ui
