/*
 * Keeps the process's single stack of analytics providers and answers a key by asking them from
 * the top down, where the first provider with an answer wins. `pushProvider` and `popProvider`
 * work last-in, first-out. `removeProvider` takes a provider out wherever it sits.
 */
#include "Analytics/AnalyticsContext.h"

#include <algorithm>

#include "platform/foundation/Error.h"

namespace tovrin {

namespace {

// A function-local static that lives for the whole process; it starts empty, which is why
// `sharedAnalyticsContext` returns null until `create` has run.
std::shared_ptr<AnalyticsContext>& sharedContext() {
    static std::shared_ptr<AnalyticsContext> context;
    return context;
}

}  // namespace

std::shared_ptr<AnalyticsContext> AnalyticsContext::create() {
    auto& context = sharedContext();
    // The constructor is private, so the object is made here with `new` rather than
    // `std::make_shared`.
    if (!context) context.reset(new AnalyticsContext());
    return context;
}

std::shared_ptr<AnalyticsContext> AnalyticsContext::sharedAnalyticsContext() {
    return sharedContext();
}

void AnalyticsContext::pushProvider(AnalyticsProvider& provider) {
    providerStackBackingArray_.push_back(&provider);
}

void AnalyticsContext::popProvider() {
    TVR_ASSERT(!providerStackBackingArray_.empty(), "a pop matches a push");
    providerStackBackingArray_.pop_back();
}

void AnalyticsContext::removeProvider(const AnalyticsProvider& provider) {
    // Every entry with this address goes, so a provider pushed twice leaves the stack entirely.
    std::erase(providerStackBackingArray_, &provider);
}

AnalyticsValue AnalyticsContext::contextObjectForKey(const QString& key) {
    // A provider may ask the context again while answering, so the stack is walked by index.
    for (auto index = providerStackBackingArray_.size(); index-- > 0;) {
        // A nested lookup may have popped or removed providers, leaving the index past the end;
        // that slot is skipped.
        if (index >= providerStackBackingArray_.size()) continue;
        AnalyticsValue value = providerStackBackingArray_[index]->contextObjectForKey(key, *this);
        if (value.hasValue()) return value;
    }
    return {};
}

AnalyticsValue DictionaryAnalyticsProvider::contextObjectForKey(const QString& key, AnalyticsLookup&) {
    const auto found = dictionary_.constFind(key);
    if (found == dictionary_.constEnd()) return {};
    const QJsonValue value = QJsonValue::fromVariant(*found);
    // An undefined conversion becomes null, so the key still counts as answered and lower
    // providers are not asked.
    if (value.isUndefined()) return AnalyticsValue::null();
    return value;
}

}  // namespace tovrin
