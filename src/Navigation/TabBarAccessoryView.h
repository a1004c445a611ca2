#pragma once

namespace tovrin {

// A view a tab's screen shows in the main screen's bottom bar, above the tab buttons. Told to go
// back to its resting state when the member taps the tab that is already shown.
class TabBarAccessoryView {
public:
    virtual ~TabBarAccessoryView() = default;
    virtual void resetState() = 0;
};

}  // namespace tovrin
