/*
 * First step of the report sheet: five reasons, each mapped to an immediate report, a further list
 * or a comment step. Rows that send at once show no chevron.
 */
#include "Profile/Screens/ReportUserTableViewController.h"

#include "Profile/Screens/ReportOffensiveTableViewController.h"
#include "Profile/Screens/UserReporting.h"
#include "platform/di/Injector.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/controllers/NavigationController.h"

namespace tovrin {

namespace {

// The enum order must match the reason strings passed to the base constructor, since rows are
// matched by index.
enum Row { Spam, OffensiveContent, Impersonation, Solicitation, UnderAge };

constexpr quint64 SpamOrSolicitationCode = 5;
constexpr quint64 ImpersonationCode = 10;
constexpr quint64 UnderAgeCode = 7;

}  // namespace

ReportUserTableViewController::ReportUserTableViewController()
    : ReportReasonsTableViewController(
          localizedString("Report"),
          {localizedString("Spam"), localizedString("Offensive content"), localizedString("Impersonation"),
           localizedString("Solicitation"), localizedString("Under age")},
          false) {}

bool ReportUserTableViewController::reasonLeadsToAnotherStep(int row) const {
    return row != Spam && row != Solicitation;
}

void ReportUserTableViewController::didSelectReasonAtIndex(int row) {
    switch (row) {
        case Spam:
        case Solicitation:
            // Spam and solicitation share code 5 and send at once, with no comment.
            if (auto reporter = userReporter())
                reporter->reportManagedFieldID(SpamOrSolicitationCode, std::nullopt);
            return;
        case OffensiveContent: {
            auto navigation = navigationController();
            // The offensive step comes from the injector, so with no injector set the row does
            // nothing.
            if (!navigation || !injector()) return;
            auto step = injector()->get<ReportOffensiveTableViewController>();
            step->setUserReporter(weakUserReporter());
            navigation->pushViewController(step, true);
            return;
        }
        case Impersonation:
            pushCommentStepWithManagedFieldID(ImpersonationCode);
            return;
        case UnderAge:
            pushCommentStepWithManagedFieldID(UnderAgeCode);
            return;
        default:
            // An index outside the enum pushes a comment step with code 0.
            pushCommentStepWithManagedFieldID(0);
            return;
    }
}

}  // namespace tovrin
