/*
 * Resolves whether a screen wants the navigation bar hidden and asks the navigation delegate to
 * apply that again.
 */
#include "Categories/UI/ViewController+NavigationBarHidden.h"

#include "platform/ui/controllers/NavigationController.h"

namespace tovrin {

bool tovrin_prefersNavigationBarHidden(const ui::ViewController& controller) {
    // An explicit answer wins; otherwise the first child is asked, recursing through nested
    // containers until one answers or one has no children.
    if (const auto* preference = dynamic_cast<const NavigationBarHiddenPreference*>(&controller))
        return preference->tovrin_prefersNavigationBarHidden();
    const auto& children = controller.childViewControllers();
    if (children.empty()) return false;
    return tovrin_prefersNavigationBarHidden(*children.front());
}

void tovrin_setNeedsNavigationBarAppearanceUpdate(ui::ViewController& controller) {
    const auto navigationController = controller.navigationController();
    if (!navigationController) return;
    const auto delegate = navigationController->delegate();
    if (!delegate) return;
    const auto& children = controller.childViewControllers();
    ui::ViewController& shown = children.empty() ? controller : *children.front();
    // The delegate is called as if the shown controller were about to appear, without animation,
    // so it applies the bar preference again.
    delegate->willShowViewController(*navigationController, shown, false);
}

}  // namespace tovrin
