#pragma once

#include <memory>

namespace tovrin::ui {
class View;
}

namespace tovrin {

// A view a tab's screen shows in the main screen's bottom bar, above the tab buttons. Told to go
// back to its resting state when the member taps the tab that is already shown.
class TabBarAccessoryView {
public:
    virtual ~TabBarAccessoryView() = default;
    virtual void resetState() = 0;
};

// A tab's screen that offers a view for the bottom bar; the view also conforms to
// `TabBarAccessoryView`. The screen keeps it; the bottom bar holds it while the tab is shown.
class TabBarAccessoryViewProvider {
public:
    virtual ~TabBarAccessoryViewProvider() = default;
    virtual std::shared_ptr<ui::View> tovrinTabBarAccessoryView() = 0;
};

}  // namespace tovrin
