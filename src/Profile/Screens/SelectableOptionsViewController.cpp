/*
 * Shows the selection model's options as rows of one grouped table and toggles them in place. The
 * controller is its own data source and delegate. The row count and each row's text come from the
 * model's allOptions at the row's index, and a checkmark mirrors isOptionSelected. A tap toggles
 * the model first and then flips only the visible cell's checkmark, without reloading the table.
 * The back bar item pops the controller from its navigation stack.
 */
#include "Profile/Screens/SelectableOptionsViewController.h"

#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "Profile/SelectableOptions.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/NavigationItem.h"
#include "platform/ui/scrolling/TableViewCell.h"
#include "platform/ui/text/Label.h"

namespace tovrin {

SelectableOptionsViewController::SelectableOptionsViewController(
    std::shared_ptr<SelectableOptions> selectableOptions)
    : selectableOptions_(std::move(selectableOptions)) {}

SelectableOptionsViewController::~SelectableOptionsViewController() = default;

void SelectableOptionsViewController::loadView() {
    auto* root = new ui::View();
    // The table is a child of a plain root view and is sized to that view's bounds on each layout
    // pass.
    tableView_ = new ui::TableView(ui::TableView::Style::Grouped, root);
    tableView_->setAccessibilityIdentifier(QStringLiteral("SelectableOptionsTable"));
    setView(root);
}

void SelectableOptionsViewController::viewDidLoad() {
    // The factory makes default-style cells for the identifier that cellForRowAtIndexPath dequeues
    // with.
    tableView_->registerCell(SelectableOptionsViewControllerCellIdentifier,
                             [] { return new ui::TableViewCell(ui::TableViewCell::Style::Default); });
    // The data source and delegate are set before the reload at the end of this method, so the
    // first load reads from the model.
    tableView_->setDataSource(sharedSelf<SelectableOptionsViewController>());
    tableView_->setDelegate(sharedSelf<SelectableOptionsViewController>());
    auto back = std::make_shared<ui::BarButtonItem>(ui::Image::named(QStringLiteral("back")),
                                                    ui::BarButtonItem::Style::Plain,
                                                    [weak = weakSelf<SelectableOptionsViewController>()] {
                                                        if (auto self = weak.lock()) self->popSelf();
                                                    });
    back->setAccessibilityLabel(localizedString("Back"));
    back->setBackItem(true);
    back->setAccessibilityIdentifier(QStringLiteral("BackButton"));
    navigationItem().setLeftBarButtonItem(back);
    tableView_->reloadData();
}

void SelectableOptionsViewController::viewDidLayoutSubviews() {
    tableView_->setFrame(view()->bounds());
}

void SelectableOptionsViewController::popSelf() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

int SelectableOptionsViewController::numberOfRowsInSection(ui::TableView&, int) {
    // Without a model the table has no rows, so the row methods below are not asked for any.
    return selectableOptions_ ? int(selectableOptions_->allOptions().size()) : 0;
}

ui::TableViewCell* SelectableOptionsViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                          const ui::IndexPath& indexPath) {
    auto* cell = tableView.dequeueReusableCell(SelectableOptionsViewControllerCellIdentifier, indexPath);
    // The tint color sets the checkmark's color.
    cell->setTintColor(tovrinGoldenRodColor());
    const QString option = selectableOptions_->allOptions().value(indexPath.item);
    cell->textLabel()->setFont(tovrinFont(QStringLiteral("DIN OT"), 16));
    cell->textLabel()->setText(option);
    // The checkmark is set on every dequeue, not only when selected, so a reused cell never keeps
    // a stale mark.
    cell->setAccessoryType(selectableOptions_->isOptionSelected(option)
                               ? ui::TableViewCell::AccessoryType::Checkmark
                               : ui::TableViewCell::AccessoryType::None);
    return cell;
}

void SelectableOptionsViewController::didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    const QString option = selectableOptions_->allOptions().value(indexPath.item);
    // The old state is read before the toggle, so the checkmark flips from it: a selected option
    // loses its mark, and an unselected one gains it.
    const bool wasSelected = selectableOptions_->isOptionSelected(option);
    selectableOptions_->toggleOption(option);
    // A row scrolled off screen has no cell. It gets its mark from the model when
    // cellForRowAtIndexPath builds it again.
    if (auto* cell = tableView.cellForRowAtIndexPath(indexPath))
        cell->setAccessoryType(wasSelected ? ui::TableViewCell::AccessoryType::None
                                           : ui::TableViewCell::AccessoryType::Checkmark);
    // The row is deselected with animation so the tap highlight fades, leaving only the checkmark
    // as state.
    tableView.deselectRow(indexPath, true);
}

}  // namespace tovrin
