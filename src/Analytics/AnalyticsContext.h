#pragma once

#include <memory>
#include <vector>

#include "Analytics/AnalyticsProvider.h"

namespace tovrin {

// The process's one stack of analytics providers. The event handler stays at the bottom for the
// whole process; each post pushes the posting screen's chain and its call-site values on top and
// pops them before it returns, so between posts only the handler is there. Main thread only.
class AnalyticsContext : public AnalyticsLookup {
public:
    // The one context: made at the first call, the same object at every later one.
    static std::shared_ptr<AnalyticsContext> create();
    // Null until `create` first ran.
    static std::shared_ptr<AnalyticsContext> sharedAnalyticsContext();

    // The stack holds providers by address: a provider leaves it (pop, or `removeProvider`) before
    // it goes.
    void pushProvider(AnalyticsProvider& provider);
    void popProvider();
    void removeProvider(const AnalyticsProvider& provider);
    // Bottom first.
    std::vector<AnalyticsProvider*> providerStack() const { return providerStackBackingArray_; }

    // The first answer from the top down; a promise is returned as it is.
    AnalyticsValue contextObjectForKey(const QString& key) override;

private:
    AnalyticsContext() = default;

    std::vector<AnalyticsProvider*> providerStackBackingArray_;
};

}  // namespace tovrin
