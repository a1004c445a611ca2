/*
 * Carries one usage event as a notification on the default centre. The event holds its name and
 * the shared analytics context, and its lookups forward to that context. Before posting,
 * postTovrinEvent pushes the screen provider and then the call-site values onto the context. It
 * pops them again once the post returns, so the extra providers exist only while the notification
 * is delivered.
 */
#include "Analytics/TovrinEvent.h"

#include <optional>

#include "Analytics/AnalyticsContext.h"
#include "platform/foundation/NotificationCenter.h"

namespace tovrin {

namespace {

const QString EventUserInfoKey = QStringLiteral("TovrinEvent");

}  // namespace

TovrinEvent::TovrinEvent(QString type, std::shared_ptr<AnalyticsContext> context)
    : type_(std::move(type)), context_(std::move(context)) {}

AnalyticsValue TovrinEvent::contextObjectForKey(const QString& key) {
    if (!context_) return {};
    return context_->contextObjectForKey(key);
}

Notification TovrinEvent::notification(const std::shared_ptr<TovrinEvent>& event) {
    return Notification{TovrinEventNotification, nullptr, {{EventUserInfoKey, QVariant::fromValue(event)}}};
}

std::shared_ptr<TovrinEvent> TovrinEvent::fromNotification(const Notification& notification) {
    // Returns null when the name differs or when the payload does not convert to an event pointer.
    if (notification.name != TovrinEventNotification) return nullptr;
    const QVariant carried = notification.userInfo.value(EventUserInfoKey);
    if (!carried.canConvert<std::shared_ptr<TovrinEvent>>()) return nullptr;
    return carried.value<std::shared_ptr<TovrinEvent>>();
}

void postTovrinEvent(const QString& name, AnalyticsProvider* screenProvider, const QVariantMap* userInfo) {
    const auto context = AnalyticsContext::sharedAnalyticsContext();
    // With no shared context, nothing is pushed or posted.
    if (!context) return;
    // The dictionary provider is kept here so the reference pushed on the context stays valid
    // until it is popped after the post.
    std::optional<DictionaryAnalyticsProvider> callSite;
    if (screenProvider) context->pushProvider(*screenProvider);
    if (userInfo) {
        callSite.emplace(*userInfo);
        context->pushProvider(*callSite);
    }
    NotificationCenter::defaultCenter()->post(
        TovrinEvent::notification(std::make_shared<TovrinEvent>(name, context)));
    // The pops run in reverse order of the pushes, so the context is back to its earlier stack.
    if (callSite) context->popProvider();
    if (screenProvider) context->popProvider();
}

void TOVRIN_EVENT(const QString& name) {
    postTovrinEvent(name, nullptr, nullptr);
}

void TOVRIN_EVENT(const QString& name, const QVariantMap& userInfo) {
    postTovrinEvent(name, nullptr, &userInfo);
}

void tvr_sendTovrinEvent(const QString& name) {
    TOVRIN_EVENT(name);
}

void tvr_sendTovrinEvent(const QString& name, const QVariantMap& userInfo) {
    TOVRIN_EVENT(name, userInfo);
}

}  // namespace tovrin
