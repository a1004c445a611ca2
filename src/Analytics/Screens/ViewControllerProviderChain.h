#pragma once

#include "Analytics/AnalyticsProvider.h"

namespace tovrin {

namespace ui {
class ViewController;
}

// Adopted by the main tab screen. It is no provider itself: the walk from a screen pushed above it
// moves on to its current tab (its first child), and the walk from a tab moves on past it to its
// own parent or presenter.
class AnalyticsTabContainer {
public:
    virtual ~AnalyticsTabContainer() = default;
};

// The posting screen and the screens it was reached from, as one provider: the screen, its
// containers, then the screen below it in its navigation stack (through the main tab screen to the
// current tab), or its presenter. Lives for one post, so it holds the screen by address.
class ViewControllerProviderChain : public AnalyticsProvider {
public:
    explicit ViewControllerProviderChain(ui::ViewController& viewController)
        : viewController_(&viewController) {}

    ui::ViewController& viewController() const { return *viewController_; }

    AnalyticsValue contextObjectForKey(const QString& key, AnalyticsLookup& context) override;
    // The walk from `viewController`.
    static AnalyticsValue contextObjectForKey(const QString& key, AnalyticsLookup& context,
                                              ui::ViewController* viewController);
    // Its parent, or, without one, the screen that presented it.
    static ui::ViewController* parentOrPresentingViewController(ui::ViewController& viewController);

    QString providerName() const override { return QStringLiteral("screens"); }

private:
    ui::ViewController* viewController_;
};

}  // namespace tovrin
