#pragma once

namespace tovrin::ui {
class ViewController;
}

namespace tovrin {

// A screen that decides itself whether the account navigation bar is hidden while it is shown.
class NavigationBarHiddenPreference {
public:
    virtual ~NavigationBarHiddenPreference() = default;
    virtual bool tovrin_prefersNavigationBarHidden() const = 0;
};

// Whether the bar is hidden while the controller is shown: its own answer when it gives one, else
// its first child's, else no.
bool tovrin_prefersNavigationBarHidden(const ui::ViewController& controller);

// Has the navigation controller's delegate apply the preference again now, without animation, for
// the controller's first child (the controller itself without children). Nothing without a
// navigation controller or delegate.
void tovrin_setNeedsNavigationBarAppearanceUpdate(ui::ViewController& controller);

}  // namespace tovrin
