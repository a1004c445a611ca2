#pragma once

#include <QMetaType>
#include <QString>
#include <QVariantMap>
#include <memory>

#include "Analytics/AnalyticsEvents.h"
#include "Analytics/AnalyticsProvider.h"

namespace tovrin {

class AnalyticsContext;
struct Notification;

// One usage event while it is delivered: its name, and the provider stack its values come from.
// It travels in a "TovrinEventNotification" on the default notification centre.
class TovrinEvent : public AnalyticsLookup {
public:
    TovrinEvent(QString type, std::shared_ptr<AnalyticsContext> context);

    const QString& type() const { return type_; }
    const std::shared_ptr<AnalyticsContext>& context() const { return context_; }

    // Forwards to the context; nothing without one.
    AnalyticsValue contextObjectForKey(const QString& key) override;

    // The event inside a notification of its own, and back; null for any other notification.
    static Notification notification(const std::shared_ptr<TovrinEvent>& event);
    static std::shared_ptr<TovrinEvent> fromNotification(const Notification& notification);

private:
    QString type_;
    std::shared_ptr<AnalyticsContext> context_;
};

// Posts an event with no screen: only the call-site values, when given, are pushed on the stack
// for the post. Values are looked up before the post returns; an event posted before the shared
// context exists reaches no one.
void TOVRIN_EVENT(const QString& name);
void TOVRIN_EVENT(const QString& name, const QVariantMap& userInfo);
void tvr_sendTovrinEvent(const QString& name);
void tvr_sendTovrinEvent(const QString& name, const QVariantMap& userInfo);

// The post itself: pushes `screenProvider` (when given), then the user info (when given), posts,
// and pops what it pushed. The screen side (Screens/ViewController+TovrinEvent.h) passes its chain.
void postTovrinEvent(const QString& name, AnalyticsProvider* screenProvider, const QVariantMap* userInfo);

}  // namespace tovrin

Q_DECLARE_METATYPE(std::shared_ptr<tovrin::TovrinEvent>)
