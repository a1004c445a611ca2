/*
 * Shows a single-section table of texts in which any number of rows can be ticked, and reports
 * each change to a weakly held delegate. ItemCell draws a row with its own hairline and a
 * checkmark that follows the cell's selected state. The private Rows object is the table's data
 * source and delegate: it reads items_ and forwards each selection and deselection to rowSelected
 * and rowDeselected, which keep selected_ and ask the delegate. A selection set before the view
 * loads is kept in selected_ and applied to the table in viewWillAppear.
 */
#include "UserInterface/MultiSelectViewController.h"

#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "UserInterface/IconLabel.h"
#include "UserInterface/Nibs.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/accessibility/Announcements.h"
#include "platform/ui/controllers/NavigationItem.h"
#include "platform/ui/scrolling/TableView.h"
#include "platform/ui/text/Label.h"

namespace tovrin {

namespace {

// Left inset of the title and the separator, and also the gap kept on each side of the checkmark
// column.
constexpr double itemMargin = 15;
constexpr double checkmarkWidth = 24;

}  // namespace

ItemCell::ItemCell(QWidget* parent)
    : TableViewCell(Style::Default, parent),
      titleLabel_(new ui::Label()),
      checkmarkLabel_(new IconLabel()),
      separatorView_(new HairlineView()) {
    // Set before the selected background is made, because that view copies this colour through
    // backgroundColor().
    setBackgroundColor(tovrinGrayBlack1Color());
    // A selected row is not tinted: the checkmark marks it.
    auto* selectedBackground = new ui::View();
    selectedBackground->setBackgroundColor(backgroundColor());
    setSelectedBackgroundView(selectedBackground);
    // The table draws no separators (see loadView), so each cell shows its own hairline instead.
    setSeparator(false, QColor(), 0);

    titleLabel_->setFont(tovrinFont(QStringLiteral("DIN OT"), 16));
    titleLabel_->setTextColor(tovrinOffWhiteColor());
    checkmarkLabel_->setFont(tovrinFont(QStringLiteral("DIN OT"), 16));
    checkmarkLabel_->setIcon(QStringLiteral("fa-check"));
    checkmarkLabel_->setTextColor(tovrinGoldenRodColor());
    checkmarkLabel_->setTextAlignment(Qt::AlignCenter);
    checkmarkLabel_->setHidden(true);
    separatorView_->setTintColor(tovrinGrayBlack3Color());
    for (ui::View* view : std::initializer_list<ui::View*>{titleLabel_, checkmarkLabel_, separatorView_})
        contentView()->addSubview(view);
    setShowsBottomSeparator(true);
}

std::vector<ui::View*> ItemCell::nib(QObject*) {
    return {new ItemCell()};
}

bool ItemCell::showsBottomSeparator() const {
    return !separatorView_->isHidden();
}

void ItemCell::setShowsBottomSeparator(bool shows) {
    separatorView_->setHidden(!shows);
}

QString ItemCell::accessibilityLabel() const {
    return titleLabel_->text();
}

QString ItemCell::accessibilityValue() const {
    return isSelected() ? localizedString("Selected") : QString();
}

// Every row of the list may be ticked; its tick is the checked state.
QAccessible::State ItemCell::accessibilityState() const {
    QAccessible::State state = TableViewCell::accessibilityState();
    state.checkable = true;
    state.checked = isSelected();
    return state;
}

void ItemCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const QRectF area = contentView()->bounds();
    // For a 375-wide content view the checkmark starts at 375 - 15 - 24 = 336, and the title runs
    // from 15 with width 336 - 30 = 306, ending 15 short of the checkmark. A very narrow cell
    // clamps the title width to 0.
    const double checkmarkLeft = area.width() - itemMargin - checkmarkWidth;
    titleLabel_->setFrame(
        QRectF(itemMargin, 0, std::max(0.0, checkmarkLeft - 2 * itemMargin), area.height()));
    checkmarkLabel_->setFrame(QRectF(checkmarkLeft, 0, checkmarkWidth, area.height()));
    // The hairline keeps its own height and sits on the bottom edge, from the left inset to the
    // right edge.
    const double hairline = separatorView_->intrinsicContentSize().height();
    separatorView_->setFrame(
        QRectF(itemMargin, area.height() - hairline, area.width() - itemMargin, hairline));
}

void ItemCell::setSelected(bool selected) {
    // Read before the base call, which changes what isSelected() returns, so the checked state is
    // announced only on a real change.
    const bool changed = selected != isSelected();
    TableViewCell::setSelected(selected);
    checkmarkLabel_->setHidden(!selected);
    if (changed) ui::accessibility::announceStates(this, ui::accessibility::checkedState());
}

// The table's data source and delegate.
class MultiSelectViewController::Rows : public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    explicit Rows(MultiSelectViewController* list) : list_(list) {}

    // The section is ignored: the table has one section, with one row per item.
    int numberOfRowsInSection(ui::TableView&, int) override { return int(list_->items_.size()); }
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) override {
        auto* cell = table.dequeueReusableCell<ItemCell>(QString::fromLatin1(CellIdentifier), indexPath);
        // QStringList::value yields an empty string for a row outside the list.
        cell->titleLabel()->setText(list_->items_.value(indexPath.row()));
        return cell;
    }
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {
        // The same fixed height that loadView gives the table as its row height.
        return ItemCell::Height;
    }
    void didSelectRow(ui::TableView&, const ui::IndexPath& indexPath) override {
        list_->rowSelected(indexPath.row());
    }
    void didDeselectRow(ui::TableView&, const ui::IndexPath& indexPath) override {
        list_->rowDeselected(indexPath.row());
    }

private:
    // The list owns the table and this object; neither outlives it.
    MultiSelectViewController* list_;
};

// The table holds rows_ through shared ownership (see loadView), so rows_ is made once here and
// lives as long as this controller.
MultiSelectViewController::MultiSelectViewController() : rows_(std::make_shared<Rows>(this)) {}

MultiSelectViewController::~MultiSelectViewController() = default;

void MultiSelectViewController::setItems(QStringList items) {
    items_ = std::move(items);
    // Without a table yet, the items are only stored; Rows reads items_ whenever the table asks
    // for them.
    if (tableView_) tableView_->reloadData();
}

void MultiSelectViewController::setIndexesForSelectedRows(std::optional<std::set<int>> indexes) {
    // An empty optional clears the selection.
    selected_ = indexes.value_or(std::set<int>{});
    updateSelectedRows();
}

void MultiSelectViewController::setTitle(const QString& title) {
    ViewController::setTitle(title);
    navigationItem().setAccessibilityLabel(title);
    // The localized pattern's %@ is replaced by the title, so with an English pattern the title
    // "Languages" gives "Languages page".
    const QString page = localizedString("%@ page").replace(QStringLiteral("%@"), title);
    view()->setAccessibilityIdentifier(page);
    view()->setAccessibilityLabel(page);
}

void MultiSelectViewController::loadView() {
    auto* table = new ui::TableView();
    table->setAllowsMultipleSelection(true);
    table->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    table->setRowHeight(ItemCell::Height);
    // Each reusable ItemCell comes from the nib builder registered under the same identifier.
    // qobject_cast yields null if that builder's first view is not an ItemCell.
    table->registerCell(QString::fromLatin1(CellIdentifier), [] {
        return qobject_cast<ItemCell*>(loadNibNamed(QString::fromLatin1(CellIdentifier)).front());
    });
    table->setDataSource(rows_);
    table->setDelegate(rows_);
    tableView_ = table;
    setView(table);
}

void MultiSelectViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    view()->setBackgroundColor(tovrinGrayBlack1Color());
    updateSelectedRows();
}

void MultiSelectViewController::updateSelectedRows() {
    // Before the view exists the set is only kept, and viewWillAppear applies it later.
    if (!isViewLoaded() || !tableView_) return;
    // Each stored index is selected in section 0.
    for (int row : selected_) tableView_->selectRow(ui::IndexPath::forRow(row, 0), false);
}

void MultiSelectViewController::rowSelected(int row) {
    selected_.insert(row);
    auto delegate = delegate_.lock();
    if (!delegate) return;
    auto promise = delegate->multiSelectViewControllerIndexesForSelectedRowsDidChange(*this);
    // A null promise brings no answer, so the selection stands.
    if (promise.isNull()) return;
    // The undo keeps the list alive until the delegate answers, even after it left the screen.
    const ui::IndexPath indexPath = ui::IndexPath::forRow(row, 0);
    promise.then([self = sharedSelf<MultiSelectViewController>(), indexPath](bool undo) {
        if (!undo) return;
        // On undo the row leaves both the set and the table. The bounds check skips the reload
        // when the items were shortened before the answer came.
        self->selected_.erase(indexPath.row());
        ui::TableView* table = self->tableView_;
        if (!table) return;
        table->deselectRow(indexPath, false);
        if (indexPath.row() < table->numberOfRowsInSection(0)) table->reloadRows({indexPath});
    });
}

void MultiSelectViewController::rowDeselected(int row) {
    // Erasing an index that is not in the set changes nothing, but the delegate is still told.
    selected_.erase(row);
    if (auto delegate = delegate_.lock())
        delegate->multiSelectViewControllerIndexesForSelectedRowsDidChange(*this);
}

}  // namespace tovrin
