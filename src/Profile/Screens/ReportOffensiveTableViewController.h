#pragma once

#include "Profile/Screens/ReportReasonsTableViewController.h"

namespace tovrin {

// The offensive-content step of the report sheet: "Offensive profile image" (1), "Offensive
// profile text" (2) and "Abusive user" (4), each asking for a comment. Back returns to the first
// step; nothing is drawn under the last row.
class ReportOffensiveTableViewController : public ReportReasonsTableViewController {
public:
    ReportOffensiveTableViewController();

protected:
    void viewDidLoad() override;
    void didSelectReasonAtIndex(int row) override;
};

}  // namespace tovrin
