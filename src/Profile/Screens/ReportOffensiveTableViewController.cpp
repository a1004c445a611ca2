/*
 * Second list step of the report sheet, reached from the first step's offensive-content row. It
 * shows three reasons and turns the chosen row into a managed field ID, which a pushed comment
 * step then sends.
 */
#include "Profile/Screens/ReportOffensiveTableViewController.h"

#include "platform/foundation/Localization.h"

namespace tovrin {

namespace {

constexpr quint64 OffensiveImageCode = 1;
constexpr quint64 OffensiveTextCode = 2;
constexpr quint64 AbusiveUserCode = 4;

}  // namespace

ReportOffensiveTableViewController::ReportOffensiveTableViewController()
    : ReportReasonsTableViewController(
          localizedString("Offensive content"),
          {localizedString("Offensive profile image"), localizedString("Offensive profile text"),
           localizedString("Abusive user")},
          true) {}

void ReportOffensiveTableViewController::viewDidLoad() {
    ReportReasonsTableViewController::viewDidLoad();
    tableView()->setTableFooterView(new ui::View());
}

void ReportOffensiveTableViewController::didSelectReasonAtIndex(int row) {
    switch (row) {
        case 0:
            pushCommentStepWithManagedFieldID(OffensiveImageCode);
            return;
        case 1:
            pushCommentStepWithManagedFieldID(OffensiveTextCode);
            return;
        // Any row past the second, an out-of-range index included, reports code 4.
        default:
            pushCommentStepWithManagedFieldID(AbusiveUserCode);
            return;
    }
}

}  // namespace tovrin
