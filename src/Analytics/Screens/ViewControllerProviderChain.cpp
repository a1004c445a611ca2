/*
 * Walks from a screen through the screens it was reached from and returns the first value that any
 * screen which is an AnalyticsProvider gives for the key. The instance method starts at the held
 * screen. The static walk can start at any screen. At each step the walk moves to the parent, or
 * to the presenter when there is no parent. A navigation stack is stepped down one screen at a
 * time, and a tab container is entered at its first child or passed over.
 */
#include "Analytics/Screens/ViewControllerProviderChain.h"

#include <algorithm>

#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/ViewController.h"

namespace tovrin {

AnalyticsValue ViewControllerProviderChain::contextObjectForKey(const QString& key,
                                                                AnalyticsLookup& context) {
    return contextObjectForKey(key, context, viewController_);
}

ui::ViewController* ViewControllerProviderChain::parentOrPresentingViewController(
    ui::ViewController& viewController) {
    if (const auto parent = viewController.parentViewController()) return parent.get();
    // A parent wins over a presenter, so a pushed or embedded screen never reaches its presenter
    // directly.
    return viewController.presentingViewController().get();
}

AnalyticsValue ViewControllerProviderChain::contextObjectForKey(const QString& key, AnalyticsLookup& context,
                                                                ui::ViewController* viewController) {
    // Each step moves to a container or to a screen below in a stack; the bound only guards against
    // a cycle a broken hierarchy could make.
    for (int steps = 0; viewController && steps < 1000; ++steps) {
        if (auto* provider = dynamic_cast<AnalyticsProvider*>(viewController)) {
            AnalyticsValue value = provider->contextObjectForKey(key, context);
            if (value.hasValue()) return value;
        }
        ui::ViewController* next = parentOrPresentingViewController(*viewController);
        if (auto* navigation = dynamic_cast<ui::NavigationController*>(next)) {
            const auto& stack = navigation->viewControllers();
            const auto found = std::find_if(stack.begin(), stack.end(), [&](const auto& screen) {
                return screen.get() == viewController;
            });
            // Example: with the stack [A, B, C], a walk from C moves to B. A walk from A, or from
            // a screen not in the stack, keeps the navigation controller itself as the next step.
            if (found != stack.end() && found != stack.begin()) next = std::prev(found)->get();
            if (dynamic_cast<AnalyticsTabContainer*>(next)) {
                const auto& children = next->childViewControllers();
                // A tab container with no children ends the walk.
                next = children.empty() ? nullptr : children.front().get();
            }
        } else if (next && dynamic_cast<AnalyticsTabContainer*>(next)) {
            // Reached from inside a tab, the container is skipped and the walk goes on to its
            // parent or presenter.
            next = parentOrPresentingViewController(*next);
        }
        viewController = next;
    }
    // The walk got an empty value because it ran off the top or hit the step bound.
    return {};
}

}  // namespace tovrin
