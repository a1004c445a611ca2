#pragma once

#include "Profile/Screens/ReportReasonsTableViewController.h"

namespace tovrin {

// The first step of the report sheet, new for every report. Its rows, by position: "Spam" (sends
// 5 at once), "Offensive content" (the offensive-content step), "Impersonation" (a comment, 10),
// "Solicitation" (sends 5 at once), "Under age" (a comment, 7). A row beyond those would ask for a
// comment with code 0.
class ReportUserTableViewController : public ReportReasonsTableViewController {
public:
    ReportUserTableViewController();

protected:
    void didSelectReasonAtIndex(int row) override;
    bool reasonLeadsToAnotherStep(int row) const override;
};

}  // namespace tovrin
