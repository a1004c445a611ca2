/*
 * Presents sectioned rows by building on the collection view, which supplies cells, reuse,
 * selection and scrolling. The nested Layout stacks every section's header, rows and footer in one
 * column below the table header view, taking heights from the table delegate or the table's
 * defaults, and records where the table footer view goes. The nested Adapter answers the
 * collection view's data source and delegate calls by asking the table's own data source and
 * delegate, and adds separators, header and footer views, and swipe-state cleanup. A second pan
 * recognizer opens one row at a time to show its delete button; the swiped row stays open until a
 * drag, another touch, a delete or scrolling it away closes it.
 */
#include "platform/ui/scrolling/TableView.h"

#include <algorithm>

#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/input/PanGestureRecognizer.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/Label.h"

namespace tovrin::ui {
namespace {

// Supplementary element kinds; the index path's section says which section a header or footer
// belongs to.
const QString HeaderKind = QStringLiteral("TableSectionHeader");
const QString FooterKind = QStringLiteral("TableSectionFooter");
// Reuse identifier that the constructor registers for both kinds, each time building a
// SectionContainerView.
const QString SectionContainer = QStringLiteral("TableSectionContainer");

// Holds a section's header or footer over its whole place; the place is known only once the
// container is laid out, after the content was handed over.
class SectionContainerView : public CollectionReusableView {
public:
    // The caller has already deleted the previous content, so a reused container holds just this
    // view; layout is requested because the content's frame depends on the container's bounds.
    void setContent(View* content, double leftInset) {
        content_ = content;
        leftInset_ = leftInset;
        addSubview(content);
        setNeedsLayout();
    }

protected:
    // Stretches the content over the full height and the width minus the inset; a container
    // narrower than the inset, say 10 wide with inset 15, gives the content zero width instead of
    // a negative one.
    void layoutSubviews() override {
        const QRectF area = bounds();
        if (content_)
            content_->setFrame(
                QRectF(leftInset_, 0, std::max(0.0, area.width() - leftInset_), area.height()));
    }

private:
    // A guarded pointer, so content deleted on reuse reads as null and layoutSubviews leaves it
    // alone.
    QPointer<View> content_;
    double leftInset_ = 0;
};

}  // namespace

// Rows stacked in one column, with the section headers and footers and the table's own header and
// footer views.
class TableView::Layout : public CollectionViewLayout {
public:
    explicit Layout(TableView* table) : table_(table) {}

    // Rebuilds every frame from scratch, top to bottom. With plain style, no delegate height, a
    // header title and two rows of height 44, a section starting at y 0 gets its header at 0–22
    // and rows at 22–66 and 66–110, and with no footer title its footer has zero height at 110.
    void prepareLayout() override {
        sections_.clear();
        auto source = table_->tableDataSource();
        auto delegate = table_->tableDelegate();
        TableView& table = *table_;
        const double width = table.bounds().width();
        // Rows start below the table header view's current height; layoutSubviews pins that view
        // at y 0.
        double y = table.tableHeaderView_ ? table.tableHeaderView_->frame().height() : 0;
        for (int section = 0; section < table.numberOfSections(); ++section) {
            Section placed;
            // A delegate height wins, even zero; without one, a section whose header title is
            // empty gets no header space at all.
            const QString title = source ? source->titleForHeaderInSection(table, section) : QString();
            const double header =
                (delegate ? delegate->heightForHeaderInSection(table, section) : std::nullopt)
                    .value_or(title.isEmpty() ? 0 : table.sectionHeaderHeight_);
            placed.header = QRectF(0, y, width, header);
            y += header;
            for (int row = 0; row < table.numberOfRowsInSection(section); ++row) {
                const double height =
                    (delegate ? delegate->heightForRowAtIndexPath(table, {section, row}) : std::nullopt)
                        .value_or(table.rowHeight_);
                placed.rows.push_back(QRectF(0, y, width, height));
                y += height;
            }
            const QString footerTitle = source ? source->titleForFooterInSection(table, section) : QString();
            const double footer =
                (delegate ? delegate->heightForFooterInSection(table, section) : std::nullopt)
                    .value_or(footerTitle.isEmpty() ? 0 : table.sectionFooterHeight_);
            placed.footer = QRectF(0, y, width, footer);
            y += footer;
            sections_.push_back(std::move(placed));
        }
        // The end of the last section, where the table footer view is placed by layoutSubviews and
        // setTableFooterView.
        footerTop_ = y;
        y += table.tableFooterView_ ? table.tableFooterView_->frame().height() : 0;
        // Width is the table's own bounds width; height is everything stacked, including the table
        // footer view's height.
        contentSize_ = QSizeF(width, y);
    }

    QSizeF collectionViewContentSize() const override { return contentSize_; }
    double footerTop() const { return footerTop_; }

    // Rows inside a section are contiguous and sorted by top, so a binary search finds the first
    // visible one. With rows 0–44, 44–88 and 88–132 and a rect from 50 to 100, the search stops at
    // the second row (its bottom 88 exceeds 50), the loop takes it and the third (top 88 is below
    // 100), then stops at the end.
    std::vector<Attributes> layoutAttributesForElementsInRect(const QRectF& rect) const override {
        std::vector<Attributes> found;
        for (int section = 0; section < int(sections_.size()); ++section) {
            const Section& placed = sections_[size_t(section)];
            // Zero-height headers and footers are never reported, so no container is asked for
            // them.
            if (placed.header.height() > 0 && placed.header.intersects(rect)) {
                // Headers and footers use row 0 of their section; the kind tells them apart from
                // the cell in that slot.
                found.push_back({{section, 0}, HeaderKind, placed.header});
            }
            auto first = std::lower_bound(placed.rows.begin(), placed.rows.end(), rect.top(),
                                          [](const QRectF& row, double top) { return row.bottom() <= top; });
            for (auto row = first; row != placed.rows.end() && row->top() < rect.bottom(); ++row) {
                found.push_back({{section, int(row - placed.rows.begin())}, QString(), *row});
            }
            if (placed.footer.height() > 0 && placed.footer.intersects(rect)) {
                found.push_back({{section, 0}, FooterKind, placed.footer});
            }
        }
        return found;
    }

    // Paths outside the sections and rows prepared last return nothing, which
    // rectForRowAtIndexPath turns into an empty rect.
    std::optional<Attributes> layoutAttributesForItem(const IndexPath& indexPath) const override {
        if (indexPath.section < 0 || indexPath.section >= int(sections_.size())) return std::nullopt;
        const auto& rows = sections_[size_t(indexPath.section)].rows;
        if (indexPath.row() < 0 || indexPath.row() >= int(rows.size())) return std::nullopt;
        return Attributes{indexPath, QString(), rows[size_t(indexPath.row())]};
    }

private:
    // Frames in content coordinates, as placed by the last prepareLayout.
    struct Section {
        QRectF header;
        std::vector<QRectF> rows;
        QRectF footer;
    };

    // Read for the data source, delegate, default heights and table header and footer views, which
    // a nested class may reach directly.
    TableView* table_;
    std::vector<Section> sections_;
    QSizeF contentSize_;
    double footerTop_ = 0;
};

// Speaks the collection view's protocols on behalf of the table's data source and delegate.
class TableView::Adapter : public CollectionViewDataSource, public CollectionViewDelegate {
public:
    explicit Adapter(TableView* table) : table_(table) {}

    // With no data source, or one that is gone, the table shows no sections.
    int numberOfSections(CollectionView&) override {
        auto source = table_->tableDataSource();
        return source ? source->numberOfSections(*table_) : 0;
    }
    int numberOfItemsInSection(CollectionView&, int section) override {
        auto source = table_->tableDataSource();
        return source ? source->numberOfRowsInSection(*table_, section) : 0;
    }
    // Separator settings are applied only here, each time a cell is handed out, which is why the
    // separator setters reload the data.
    CollectionViewCell* cellForItemAtIndexPath(CollectionView&, const IndexPath& indexPath) override {
        auto source = table_->tableDataSource();
        TableViewCell* cell = source ? source->cellForRowAtIndexPath(*table_, indexPath) : nullptr;
        if (cell) {
            cell->setSeparator(table_->separatorStyle_ == SeparatorStyle::SingleLine, table_->separatorColor_,
                               table_->separatorInset_);
        }
        return cell;
    }
    CollectionReusableView* viewForSupplementaryElement(CollectionView&, const QString& kind,
                                                        const IndexPath& indexPath) override {
        // The cast holds because both kinds are registered under SectionContainer with a
        // SectionContainerView builder in the constructor.
        auto* container = static_cast<SectionContainerView*>(
            table_->dequeueReusableSupplementaryView(kind, SectionContainer, indexPath));
        for (View* old : container->subviews()) delete old;
        const bool header = kind == HeaderKind;
        auto delegate = table_->tableDelegate();
        auto source = table_->tableDataSource();
        // A delegate's own view takes precedence; otherwise a label with the section's title is
        // built, empty when there is no data source.
        View* content = delegate ? (header ? delegate->viewForHeaderInSection(*table_, indexPath.section)
                                           : delegate->viewForFooterInSection(*table_, indexPath.section))
                                 : nullptr;
        if (!content) {
            auto* label = new Label();
            label->setText(source ? (header ? source->titleForHeaderInSection(*table_, indexPath.section)
                                            : source->titleForFooterInSection(*table_, indexPath.section))
                                  : QString());
            label->setFont(Font::systemFont(header ? 14 : 12));
            label->setTextColor(QColor(109, 109, 114));
            label->setBackgroundColor(table_->style_ == Style::Plain ? QColor(247, 247, 247)
                                                                     : QColor(Qt::transparent));
            content = label;
        }
        // A header whose content is a Label, built here or returned by the delegate, is inset 15
        // points from the left; any other content fills the full width.
        container->setContent(content, header && qobject_cast<Label*>(content) ? 15 : 0);
        return container;
    }

    // While a row is swiped open no row highlights, so the next touch only closes that row.
    bool shouldHighlightItem(CollectionView&, const IndexPath& indexPath) override {
        if (table_->swipedRow_) return false;
        auto delegate = table_->tableDelegate();
        return !delegate || delegate->shouldHighlightRow(*table_, indexPath);
    }
    // willSelectRow may redirect the selection: for another path, that row is selected and
    // reported here and the touched row is refused; for nullopt, nothing is selected; for the same
    // path, the collection view goes on to select it.
    bool shouldSelectItem(CollectionView&, const IndexPath& indexPath) override {
        auto delegate = table_->tableDelegate();
        if (!delegate) return true;
        const auto chosen = delegate->willSelectRow(*table_, indexPath);
        if (chosen && *chosen != indexPath) {
            table_->selectItem(*chosen, false);
            delegate->didSelectRow(*table_, *chosen);
            return false;
        }
        return chosen.has_value();
    }
    void didSelectItem(CollectionView&, const IndexPath& indexPath) override {
        if (auto delegate = table_->tableDelegate()) delegate->didSelectRow(*table_, indexPath);
    }
    // Deselection goes ahead unless the delegate's willDeselectRow returns nullopt.
    bool shouldDeselectItem(CollectionView&, const IndexPath& indexPath) override {
        auto delegate = table_->tableDelegate();
        return !delegate || delegate->willDeselectRow(*table_, indexPath).has_value();
    }
    void didDeselectItem(CollectionView&, const IndexPath& indexPath) override {
        if (auto delegate = table_->tableDelegate()) delegate->didDeselectRow(*table_, indexPath);
    }
    void willDisplayCell(CollectionView&, CollectionViewCell& cell, const IndexPath& indexPath) override {
        auto* row = qobject_cast<TableViewCell*>(&cell);
        if (auto delegate = table_->tableDelegate(); delegate && row)
            delegate->willDisplayCell(*table_, *row, indexPath);
    }
    // A cell leaving the screen while swiped open is closed and the open state is dropped, so a
    // reused cell never shows up swiped and swipedRow_ never names a row without a cell.
    void didEndDisplayingCell(CollectionView&, CollectionViewCell& cell,
                              const IndexPath& indexPath) override {
        auto* row = qobject_cast<TableViewCell*>(&cell);
        if (row && table_->swipedRow_ == indexPath) {
            row->setEditingOffset(0);
            table_->swipedRow_.reset();
        }
        if (auto delegate = table_->tableDelegate(); delegate && row) {
            delegate->didEndDisplayingCell(*table_, *row, indexPath);
        }
    }

    // The scroll callbacks pass the table itself to the table delegate as the scroll view.
    void scrollViewDidScroll(ScrollView&) override {
        if (auto delegate = table_->tableDelegate()) delegate->scrollViewDidScroll(*table_);
    }
    // Any drag of the table closes an open row before the delegate hears of it.
    void scrollViewWillBeginDragging(ScrollView&) override {
        table_->closeSwipedRow();
        if (auto delegate = table_->tableDelegate()) delegate->scrollViewWillBeginDragging(*table_);
    }
    void scrollViewWillEndDragging(ScrollView&, const QPointF& velocity, QPointF& target) override {
        if (auto delegate = table_->tableDelegate())
            delegate->scrollViewWillEndDragging(*table_, velocity, target);
    }
    void scrollViewDidEndDragging(ScrollView&, bool willDecelerate) override {
        if (auto delegate = table_->tableDelegate())
            delegate->scrollViewDidEndDragging(*table_, willDecelerate);
    }
    void scrollViewWillBeginDecelerating(ScrollView&) override {
        if (auto delegate = table_->tableDelegate()) delegate->scrollViewWillBeginDecelerating(*table_);
    }
    void scrollViewDidEndDecelerating(ScrollView&) override {
        if (auto delegate = table_->tableDelegate()) delegate->scrollViewDidEndDecelerating(*table_);
    }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override {
        if (auto delegate = table_->tableDelegate()) delegate->scrollViewDidEndScrollingAnimation(*table_);
    }

private:
    TableView* table_;
};

// Layout and Adapter both point back at this table. Default section header and footer heights are
// 22 in plain style and 28 otherwise. The swipe recognizer's callbacks hold a guarded pointer so
// they do nothing once the table is gone, and its begin condition lets it start only when canSwipe
// agrees.
TableView::TableView(Style style, QWidget* parent)
    : CollectionView(std::make_shared<Layout>(this), parent),
      style_(style),
      adapter_(std::make_shared<Adapter>(this)),
      sectionHeaderHeight_(style == Style::Plain ? 22 : 28),
      sectionFooterHeight_(style == Style::Plain ? 22 : 28) {
    setBackgroundColor(style == Style::Plain ? QColor(Qt::white) : QColor(239, 239, 244));
    setAlwaysBounceVertical(true);
    CollectionView::setDataSource(adapter_);
    CollectionView::setDelegate(adapter_);
    for (const QString& kind : {HeaderKind, FooterKind}) {
        registerSupplementaryView(kind, SectionContainer, [] { return new SectionContainerView(); });
    }
    QPointer<TableView> self(this);
    swipe_ = std::make_shared<PanGestureRecognizer>([self](GestureRecognizer&) {
        if (self) self->handleSwipe();
    });
    swipe_->setBeginCondition(
        [self](const QPointF& translation) { return self && self->canSwipe(translation); });
    addGestureRecognizer(swipe_);
}

// Detaches the adapter from the collection base before the table's members are torn down.
TableView::~TableView() {
    CollectionView::setDataSource({});
    CollectionView::setDelegate({});
}

// A new data source can change everything, so all data is reloaded; a new delegate only re-lays
// out, since it supplies heights and header and footer views.
void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
    tableDataSource_ = std::move(dataSource);
    reloadData();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate) {
    tableDelegate_ = std::move(delegate);
    invalidateLayout();
}

void TableView::setRowHeight(double height) {
    rowHeight_ = height;
    invalidateLayout();
}

void TableView::setSectionHeaderHeight(double height) {
    sectionHeaderHeight_ = height;
    invalidateLayout();
}

void TableView::setSectionFooterHeight(double height) {
    sectionFooterHeight_ = height;
    invalidateLayout();
}

// Cells already shown get the new separator only through reloading, since separators are set in
// cellForItemAtIndexPath.
void TableView::setSeparatorStyle(SeparatorStyle style) {
    separatorStyle_ = style;
    reloadData();
}

void TableView::setSeparatorColor(const QColor& color) {
    separatorColor_ = color;
    reloadData();
}

void TableView::setSeparatorInset(double leftInset) {
    separatorInset_ = leftInset;
    reloadData();
}

// Deletes the previous header view and adds the new one as a subview; the rows move, because they
// start below the header's height.
void TableView::setTableHeaderView(View* view) {
    delete tableHeaderView_.data();
    tableHeaderView_ = view;
    if (view) addSubview(view);
    invalidateLayout();
}

// Deletes the previous footer view; the new one takes the table's width and keeps its own height.
void TableView::setTableFooterView(View* view) {
    delete tableFooterView_.data();
    tableFooterView_ = view;
    if (view) {
        // It shows where it stands, after the rows: placed by the next layout only, it stood at the
        // table's top until then, and was heard there, then hidden as it went to its place.
        view->setFrame(QRectF(0, static_cast<const Layout&>(collectionViewLayout()).footerTop(),
                              bounds().width(), view->frame().height()));
        addSubview(view);
    }
    invalidateLayout();
}

// Wraps the typed builder so the collection view stores one that returns its base cell type.
void TableView::registerCell(const QString& identifier, std::function<TableViewCell*()> builder) {
    CollectionView::registerCell(
        identifier, [builder = std::move(builder)]() -> CollectionViewCell* { return builder(); });
}

TableViewCell* TableView::dequeueReusableCell(const QString& identifier, const IndexPath& indexPath) {
    return CollectionView::dequeueReusableCell<TableViewCell>(identifier, indexPath);
}

void TableView::beginUpdates() {
    beginBatchUpdates();
}

void TableView::endUpdates() {
    // Ends the batch with no completion handler.
    endBatchUpdates({});
}

// Null when no cell is shown for that row or the cell is not a TableViewCell.
TableViewCell* TableView::cellForRowAtIndexPath(const IndexPath& indexPath) const {
    return qobject_cast<TableViewCell*>(cellForItemAtIndexPath(indexPath));
}

QRectF TableView::rectForRowAtIndexPath(const IndexPath& indexPath) const {
    auto attributes = collectionViewLayout().layoutAttributesForItem(indexPath);
    return attributes ? attributes->frame : QRectF();
}

// Returns the first of the selected items, or nothing when none is selected.
std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
    const auto selected = indexPathsForSelectedItems();
    if (selected.empty()) return std::nullopt;
    return selected.front();
}

// After the base lays out, the header view is pinned at the content's top and the footer view at
// footerTop from the last prepared layout, both at the table's width with their own heights.
void TableView::layoutSubviews() {
    CollectionView::layoutSubviews();
    const double width = bounds().width();
    if (tableHeaderView_) tableHeaderView_->setFrame(QRectF(0, 0, width, tableHeaderView_->frame().height()));
    if (tableFooterView_) {
        const double top = static_cast<const Layout&>(collectionViewLayout()).footerTop();
        tableFooterView_->setFrame(QRectF(0, top, width, tableFooterView_->frame().height()));
    }
}

// Only mostly horizontal movement counts: a translation of (-12, 5) may start a swipe, while (5,
// 5) or (3, -12) may not.
bool TableView::canSwipe(const QPointF& translation) const {
    if (std::abs(translation.x()) <= std::abs(translation.y())) return false;
    // Subtracting the translation gives the point where the gesture started, so the row is the one
    // first touched, not the one under the finger now.
    const auto row = indexPathForItemAtPoint(swipe_->locationInView(this) - translation);
    auto source = tableDataSource();
    if (!row || !source || !source->canEditRowAtIndexPath(const_cast<TableView&>(*this), *row)) return false;
    // A closed row opens to the left; an open one may close to the right.
    return translation.x() < 0 || swipedRow_ == row;
}

// Began records the row and its current offset; Changed moves the cell with the finger; Ended and
// Cancelled settle it open or closed.
void TableView::handleSwipe() {
    using State = GestureRecognizer::State;
    switch (swipe_->state()) {
        case State::Began: {
            const auto row =
                indexPathForItemAtPoint(swipe_->locationInView(this) - swipe_->translationInView(this));
            // Only one row stays open: starting on another row closes the current one.
            if (swipedRow_ && swipedRow_ != row) closeSwipedRow();
            swipingRow_ = row;
            auto* cell = row ? cellForRowAtIndexPath(*row) : nullptr;
            // An open row starts from its open offset, so a rightward drag closes it from where it
            // stands.
            swipeStart_ = cell ? cell->editingOffset() : 0;
            if (cell) {
                auto delegate = tableDelegate();
                cell->deleteButton()->setTitle(delegate
                                                   ? delegate->titleForDeleteConfirmationButton(*this, *row)
                                                   : QStringLiteral("Delete"));
                // Earlier targets are removed first, so a reused cell's button never deletes twice
                // or deletes a stale row.
                cell->deleteButton()->removeTargets(Control::TouchUpInside);
                QPointer<TableView> self(this);
                QPointer<TableViewCell> guarded(cell);
                cell->deleteButton()->addTarget(Control::TouchUpInside, [self, guarded](Control&) {
                    if (!self || !guarded) return;
                    // The path is looked up when the button is tapped, because rows may have moved
                    // since the swipe began.
                    if (auto path = self->indexPathForCell(guarded)) self->commitDelete(*path);
                });
            }
            break;
        }
        case State::Changed:
            if (auto* cell = swipingRow_ ? cellForRowAtIndexPath(*swipingRow_) : nullptr) {
                // The offset stays between closed (0) and one and a half action widths to the
                // left; if the width were 80, a start of 0 and a translation of -200 would stop at
                // -120.
                cell->setEditingOffset(std::clamp(swipeStart_ + swipe_->translationInView(this).x(),
                                                  -SwipeActionWidth * 1.5, 0.0));
            }
            break;
        case State::Ended:
        case State::Cancelled:
            if (auto* cell = swipingRow_ ? cellForRowAtIndexPath(*swipingRow_) : nullptr) {
                // Past half the action width the row opens fully, else it closes; with a width of
                // 80, an offset of -50 opens and -30 closes. swipedRow_ changes at once, before
                // the animation ends.
                const bool open = cell->editingOffset() < -SwipeActionWidth / 2;
                QPointer<TableViewCell> guarded(cell);
                ViewAnimation::animate(0.2, [guarded, open] {
                    if (guarded) guarded->setEditingOffset(open ? -SwipeActionWidth : 0);
                });
                swipedRow_ = open ? swipingRow_ : std::nullopt;
            }
            // Cleared in every ending, even when the row's cell is no longer shown.
            swipingRow_.reset();
            break;
        default:
            break;
    }
}

// Snaps the row shut without animation; when its cell is off screen, only the state is cleared.
void TableView::closeSwipedRow() {
    if (!swipedRow_) return;
    if (auto* cell = cellForRowAtIndexPath(*swipedRow_)) cell->setEditingOffset(0);
    swipedRow_.reset();
}

// Deleting is left to the data source; the table itself removes no row here.
void TableView::commitDelete(const IndexPath& indexPath) {
    closeSwipedRow();
    if (auto source = tableDataSource()) {
        source->commitEditingStyle(*this, TableViewDataSource::EditingStyle::Delete, indexPath);
    }
}

void TableView::touchesBegan(const Touches& touches) {
    // A touch elsewhere while a delete button shows only closes it.
    if (swipedRow_) {
        closeSwipedRow();
        return;
    }
    CollectionView::touchesBegan(touches);
}

}  // namespace tovrin::ui
