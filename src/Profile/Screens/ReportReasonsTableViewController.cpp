/*
 * Shared base for the report sheet's list steps. It builds a bar over a table of reason strings,
 * acts as that table's data source and delegate, and leaves the meaning of a row to the subclass
 * through didSelectReasonAtIndex and reasonLeadsToAnotherStep. Views are built in loadView, wired
 * in viewDidLoad and laid out under the fixed-height bar. The weak user reporter is handed on to
 * each comment step that gets pushed.
 */
#include "Profile/Screens/ReportReasonsTableViewController.h"

#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "Profile/Screens/ReportSheetBar.h"
#include "Profile/Screens/ReportUserContainerViewController.h"
#include "Profile/Screens/ReportUserTextInputViewController.h"
#include "Profile/Screens/UserReporting.h"
#include "platform/di/Injector.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/scrolling/TableViewCell.h"
#include "platform/ui/text/Label.h"

namespace tovrin {

namespace {

const QString ReasonCellIdentifier = QStringLiteral("ReasonCell");

}  // namespace

ReportReasonsTableViewController::ReportReasonsTableViewController(QString title, QStringList reasons,
                                                                   bool hasBackButton)
    : title_(std::move(title)), reasons_(std::move(reasons)), hasBackButton_(hasBackButton) {}

ReportReasonsTableViewController::~ReportReasonsTableViewController() = default;

// Both button accessors return null until loadView has created the bar, and again once the
// QPointer sees the bar deleted.
ui::Button* ReportReasonsTableViewController::closeButton() const {
    return bar_ ? bar_->closeButton() : nullptr;
}

ui::Button* ReportReasonsTableViewController::backButton() const {
    return bar_ ? bar_->backButton() : nullptr;
}

void ReportReasonsTableViewController::loadView() {
    auto* root = new ui::View();
    root->setBackgroundColor(tovrinGrayBlack1Color());
    // The bar and the table are parented to root, so root owns them; the QPointer fields turn null
    // if root deletes them.
    bar_ = new ReportSheetBar(title_, hasBackButton_, root);
    tableView_ = new ui::TableView(ui::TableView::Style::Plain, root);
    tableView_->setBackgroundColor(Qt::transparent);
    tableView_->setRowHeight(RowHeight);
    QColor separator = tovrinGray3Color();
    separator.setAlphaF(0.4f);
    tableView_->setSeparatorColor(separator);
    // Every reason row dequeues under this single identifier, and cellForRowAtIndexPath restyles
    // each cell on reuse.
    tableView_->registerCell(ReasonCellIdentifier, [] { return new ui::TableViewCell(); });
    setView(root);
}

void ReportReasonsTableViewController::viewDidLoad() {
    closeButton()->setAccessibilityLabel(localizedString("Close"));
    closeButton()->setAccessibilityIdentifier(QStringLiteral("CloseButton"));
    // The closures capture a weak reference, so a button that outlives the controller does nothing
    // when tapped.
    const auto weak = weakSelf<ReportReasonsTableViewController>();
    closeButton()->addTarget(ui::Control::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->closeButtonTapped();
    });
    if (ui::Button* back = backButton()) {
        back->setAccessibilityLabel(localizedString("Back"));
        back->setAccessibilityIdentifier(QStringLiteral("BackButton"));
        back->addTarget(ui::Control::TouchUpInside, [weak](ui::Control&) {
            if (auto self = weak.lock()) self->backButtonTapped();
        });
    }
    tableView_->setDataSource(weakSelf<ReportReasonsTableViewController>());
    tableView_->setDelegate(weakSelf<ReportReasonsTableViewController>());
}

// Back from the step a row led to, that row is no longer the choice.
void ReportReasonsTableViewController::viewWillAppear(bool animated) {
    for (const ui::IndexPath& selected : tableView_->indexPathsForSelectedRows())
        tableView_->deselectRow(selected, animated);
}

void ReportReasonsTableViewController::viewDidAppear(bool) {
    // Runs on every appearance, a pop back from a comment step included, so the sheet returns to
    // the list height whatever height it had.
    ReportUserContainerViewController::setSheetHeight(*this,
                                                      ReportUserContainerViewController::ListSheetHeight,
                                                      ui::NavigationController::HideShowBarDuration);
}

void ReportReasonsTableViewController::viewDidLayoutSubviews() {
    const QRectF area = view()->bounds();
    // The bar takes the top 50 points and the table fills the rest; the max with zero keeps a
    // short view from giving the table a negative height, e.g. a view 30 tall gives the table 0.
    bar_->setFrame(QRectF(0, 0, area.width(), ReportSheetBar::Height));
    tableView_->setFrame(QRectF(0, ReportSheetBar::Height, area.width(),
                                std::max(0.0, area.height() - ReportSheetBar::Height)));
}

void ReportReasonsTableViewController::closeButtonTapped() {
    // Closing goes through the reporter, which owns the sheet; with the reporter gone, the tap
    // does nothing.
    if (auto reporter = userReporter()) reporter->cancelUserReporting();
}

bool ReportReasonsTableViewController::accessibilityPerformEscape() {
    return bar_ && bar_->pressBack();
}

void ReportReasonsTableViewController::backButtonTapped() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

int ReportReasonsTableViewController::numberOfRowsInSection(ui::TableView&, int) {
    return int(reasons_.size());
}

ui::TableViewCell* ReportReasonsTableViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                           const ui::IndexPath& indexPath) {
    auto* cell = tableView.dequeueReusableCell<ui::TableViewCell>(ReasonCellIdentifier, indexPath);
    cell->setBackgroundColor(Qt::transparent);
    cell->textLabel()->setFont(tovrinFont(QStringLiteral("DINOT"), 17));
    cell->textLabel()->setTextColor(Qt::white);
    // QStringList::value yields an empty string for an out-of-range item instead of asserting; the
    // same text doubles as the cell's accessibility identifier.
    cell->textLabel()->setText(reasons_.value(indexPath.item));
    cell->setAccessibilityIdentifier(reasons_.value(indexPath.item));
    cell->setAccessoryType(reasonLeadsToAnotherStep(indexPath.item)
                               ? ui::TableViewCell::AccessoryType::DisclosureIndicator
                               : ui::TableViewCell::AccessoryType::None);
    return cell;
}

void ReportReasonsTableViewController::didSelectRow(ui::TableView&, const ui::IndexPath& indexPath) {
    didSelectReasonAtIndex(indexPath.item);
}

void ReportReasonsTableViewController::pushCommentStepWithManagedFieldID(quint64 managedFieldID) {
    auto navigation = navigationController();
    if (!navigation) return;
    auto step = std::make_shared<ReportUserTextInputViewController>(
        injector_ ? injector_->get<NotificationCenter>() : NotificationCenter::defaultCenter());
    // Hands on the weak reporter, so the comment step reports to the same container as this list.
    step->setUserReporter(userReporter_);
    step->setManagedFieldID(managedFieldID);
    navigation->pushViewController(step, true);
}

}  // namespace tovrin
