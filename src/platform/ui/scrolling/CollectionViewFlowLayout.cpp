/*
 * Lays out items in horizontal rows, section after section from top to bottom. prepareLayout
 * computes each section's header, rows, item frames and footer and caches them, and the query
 * methods only read that cache. Each per-section value is asked of the delegate first and falls
 * back to the layout's own property. Every setter invalidates the layout so that the next pass
 * computes it again. Rows that wrap are spread to the full available width, while the last row of
 * a section keeps the plain interitem spacing.
 */
#include "platform/ui/scrolling/CollectionViewFlowLayout.h"

#include <algorithm>

#include "platform/ui/scrolling/CollectionView.h"

namespace tovrin::ui {

// Setters only mark the layout stale; nothing is computed until the next pass calls prepareLayout.
void CollectionViewFlowLayout::setItemSize(const QSizeF& size) {
    itemSize_ = size;
    invalidateLayout();
}

void CollectionViewFlowLayout::setMinimumLineSpacing(double spacing) {
    minimumLineSpacing_ = spacing;
    invalidateLayout();
}

void CollectionViewFlowLayout::setMinimumInteritemSpacing(double spacing) {
    minimumInteritemSpacing_ = spacing;
    invalidateLayout();
}

void CollectionViewFlowLayout::setSectionInset(const EdgeInsets& insets) {
    sectionInset_ = insets;
    invalidateLayout();
}

void CollectionViewFlowLayout::setHeaderReferenceSize(const QSizeF& size) {
    headerReferenceSize_ = size;
    invalidateLayout();
}

void CollectionViewFlowLayout::setFooterReferenceSize(const QSizeF& size) {
    footerReferenceSize_ = size;
    invalidateLayout();
}

void CollectionViewFlowLayout::prepareLayout() {
    sections_.clear();
    CollectionView* view = collectionView();
    // Without a collection view the section cache stays empty, so item and supplementary queries
    // return nothing.
    if (!view) return;
    // As on the phone, the rows fill what the side content insets leave of the width.
    const double width =
        std::max(0.0, view->bounds().width() - view->contentInset().left - view->contentInset().right);
    // Sections stack with no gap, each starting at the previous one's bottom. With bounds 400 wide
    // and side content insets of 16 each, the rows fill a width of 368.
    double top = 0;
    const int count = view->numberOfSections();
    for (int section = 0; section < count; ++section) {
        sections_.push_back(layoutSection(section, top, width));
        top = sections_.back().bottom;
    }
    // The content is as wide as the row area and as tall as the last section's bottom, or 0 tall
    // with no sections.
    contentSize_ = QSizeF(width, top);
}

CollectionViewFlowLayout::Section CollectionViewFlowLayout::layoutSection(int section, double top,
                                                                          double width) const {
    CollectionView& view = *collectionView();
    auto delegate = view.collectionDelegate();
    // A delegate's answer overrides the layout's property for this section only; having no
    // delegate, or getting nullopt, keeps the property.
    const EdgeInsets inset =
        (delegate ? delegate->insetForSection(view, section) : std::nullopt).value_or(sectionInset_);
    const double lineSpacing =
        (delegate ? delegate->minimumLineSpacingForSection(view, section) : std::nullopt)
            .value_or(minimumLineSpacing_);
    const double itemSpacing =
        (delegate ? delegate->minimumInteritemSpacingForSection(view, section) : std::nullopt)
            .value_or(minimumInteritemSpacing_);
    const QSizeF header = (delegate ? delegate->referenceSizeForHeaderInSection(view, section) : std::nullopt)
                              .value_or(headerReferenceSize_);
    const QSizeF footer = (delegate ? delegate->referenceSizeForFooterInSection(view, section) : std::nullopt)
                              .value_or(footerReferenceSize_);

    Section result;
    result.top = top;
    double y = top;
    // A header whose height is not positive is left out and takes no room. Its asked width is
    // ignored, and the header spans the full width.
    if (header.height() > 0) {
        result.header = Attributes{
            {section, 0}, CollectionView::ElementKindSectionHeader, QRectF(0, y, width, header.height())};
        y += header.height();
    }
    y += inset.top;
    // Items sit inside the section insets. Insets wider than the row area leave 0, so each item
    // then gets a row of its own.
    const double available = std::max(0.0, width - inset.left - inset.right);
    const int count = view.numberOfItemsInSection(section);
    // Frames are indexed by item so that layoutAttributesForItem can read them directly.
    result.itemFrames.resize(size_t(count));

    std::vector<std::pair<int, QSizeF>> row;
    double rowWidth = 0;
    // Places the pending row: its height is that of its tallest item, and each item is centered
    // vertically within it. A full row of several items spreads the leftover width evenly, so the
    // last item ends at the right inset. For example, available 300 with three items 80 wide gives
    // (300 - 240) / 2 = 30 between them. The last row keeps itemSpacing and stays left-aligned.
    auto finishRow = [&](bool full) {
        if (row.empty()) return;
        double height = 0;
        double widths = 0;
        for (const auto& [item, size] : row) {
            height = std::max(height, size.height());
            widths += size.width();
        }
        const double spacing =
            full && row.size() > 1 ? (available - widths) / double(row.size() - 1) : itemSpacing;
        Row placed{y, y + height, {}};
        double x = inset.left;
        for (const auto& [item, size] : row) {
            const QRectF frame(x, y + (height - size.height()) / 2, size.width(), size.height());
            result.itemFrames[size_t(item)] = frame;
            placed.items.push_back(Attributes{{section, item}, QString(), frame});
            x += size.width() + spacing;
        }
        result.rows.push_back(std::move(placed));
        // Each row adds line spacing below it; the section removes the spacing after the last row.
        y += height + lineSpacing;
        row.clear();
        rowWidth = 0;
    };
    for (int item = 0; item < count; ++item) {
        const QSizeF size =
            (delegate ? delegate->sizeForItemAtIndexPath(view, {section, item}) : std::nullopt)
                .value_or(itemSize_);
        // An item joins the row if it fits together with the spacing before it, and 1e-6 absorbs
        // rounding in the sums. An item wider than the row still starts a row alone.
        const double needed = row.empty() ? size.width() : rowWidth + itemSpacing + size.width();
        if (!row.empty() && needed > available + 1e-6) finishRow(true);
        rowWidth = row.empty() ? size.width() : rowWidth + itemSpacing + size.width();
        row.emplace_back(item, size);
    }
    finishRow(false);
    // Takes back the spacing added after the last row; with no items, none was added.
    if (!result.rows.empty()) y -= lineSpacing;
    y += inset.bottom;
    if (footer.height() > 0) {
        result.footer = Attributes{
            {section, 0}, CollectionView::ElementKindSectionFooter, QRectF(0, y, width, footer.height())};
        y += footer.height();
    }
    result.bottom = y;
    return result;
}

std::vector<CollectionViewLayout::Attributes> CollectionViewFlowLayout::layoutAttributesForElementsInRect(
    const QRectF& rect) const {
    std::vector<Attributes> found;
    for (const auto& section : sections_) {
        if (section.bottom < rect.top() || section.top > rect.bottom()) continue;
        if (section.header && section.header->frame.intersects(rect)) found.push_back(*section.header);
        // Rows are sorted by position, so a binary search finds the first row reaching the rect's
        // top. Rows are then read until one starts at or below the rect's bottom.
        auto row = std::lower_bound(section.rows.begin(), section.rows.end(), rect.top(),
                                    [](const Row& candidate, double top) { return candidate.bottom < top; });
        for (; row != section.rows.end() && row->top < rect.bottom(); ++row) {
            for (const auto& item : row->items) {
                if (item.frame.intersects(rect)) found.push_back(item);
            }
        }
        if (section.footer && section.footer->frame.intersects(rect)) found.push_back(*section.footer);
    }
    return found;
}

std::optional<CollectionViewLayout::Attributes> CollectionViewFlowLayout::layoutAttributesForItem(
    const IndexPath& indexPath) const {
    if (indexPath.section < 0 || indexPath.section >= int(sections_.size())) return std::nullopt;
    const auto& frames = sections_[size_t(indexPath.section)].itemFrames;
    // A path that is out of range, such as one the data source no longer counts, yields nothing.
    if (indexPath.item < 0 || indexPath.item >= int(frames.size())) return std::nullopt;
    return Attributes{indexPath, QString(), frames[size_t(indexPath.item)]};
}

std::optional<CollectionViewLayout::Attributes>
CollectionViewFlowLayout::layoutAttributesForSupplementaryView(const QString& kind,
                                                               const IndexPath& indexPath) const {
    if (indexPath.section < 0 || indexPath.section >= int(sections_.size())) return std::nullopt;
    const auto& section = sections_[size_t(indexPath.section)];
    // The cached header or footer is returned, which is empty when its height was not positive.
    // Both use item 0 of their section, and any other kind yields nothing.
    if (kind == CollectionView::ElementKindSectionHeader) return section.header;
    if (kind == CollectionView::ElementKindSectionFooter) return section.footer;
    return std::nullopt;
}

}  // namespace tovrin::ui
