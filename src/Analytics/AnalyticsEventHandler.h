#pragma once

#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>

#include "Analytics/AnalyticsProvider.h"
#include "platform/di/Inject.h"
#include "platform/foundation/NotificationCenter.h"

namespace tovrin {

class AnalyticsContext;
class Application;
class Bundle;
class Injector;
class TovrinEvent;

namespace outside {
class AnalyticsKit;
class EventCollector;
class MarketingAnalytics;
}  // namespace outside

// The event-collection database every event goes to, and the client's write key.
inline const QString kCollectorDatabaseName = QStringLiteral("t3_client_data_test");
inline const QString kCollectorWriteKey = QStringLiteral("8095/c3a7e1f94b0d2c6e8a5f7b3d9e1c4a2f6b8d0e7c");
// The session the collector keeps from launch until the application first goes to the background.
inline const QString kCollectorSessionName = QStringLiteral("app_opened");

// Delivers every posted event to the crash reporter's analytics kit (without the personal keys and
// without nulls), the event collector (one record, nulls kept) and the marketing service (a tagged
// event for a few, an in-app-message trigger for the rest), once its values are known. It is the
// bottom provider of the shared context and answers the member-wide keys. One per process.
class AnalyticsEventHandler : public AnalyticsProvider,
                              public std::enable_shared_from_this<AnalyticsEventHandler> {
public:
    AnalyticsEventHandler(std::shared_ptr<AnalyticsContext> analyticsContext,
                          std::shared_ptr<outside::MarketingAnalytics> marketer,
                          std::shared_ptr<outside::EventCollector> collector,
                          std::shared_ptr<outside::AnalyticsKit> analyticsKit,
                          std::shared_ptr<Application> application, std::shared_ptr<Bundle> bundle);
    ~AnalyticsEventHandler() override;

    using Dependencies = Inject<AnalyticsContext, outside::MarketingAnalytics, outside::EventCollector,
                                outside::AnalyticsKit, Application, Bundle>;

    // The profile service and the user locator are looked up through it when needed.
    void setInjector(Injector* injector) { injector_ = injector; }

    // Initialises the collector and starts its session; only the first call of the process does.
    void setupCollector();

    // 1 from launch until the application first resigns active, 0 while inactive, 2 in the
    // background; "launch_type" is "launch" only for 1.
    unsigned applicationLaunchType() const { return applicationLaunchType_; }
    void setApplicationLaunchType(unsigned type) { applicationLaunchType_ = type; }
    bool applicationLaunchedFromPush() const { return applicationLaunchedFromPush_; }
    void setApplicationLaunchedFromPush(bool fromPush) { applicationLaunchedFromPush_ = fromPush; }

    AnalyticsValue contextObjectForKey(const QString& key, AnalyticsLookup& context) override;
    QString providerName() const override { return QStringLiteral("AnalyticsEventHandler"); }

    // The event table: each event's keys in lookup order.
    const std::map<QString, QStringList>& eventDictionary() const { return eventDictionary_; }
    const QSet<QString>& PIIAttributeSet() const { return PIIAttributeSet_; }
    const QSet<QString>& marketerEventSet() const { return marketerEventSet_; }

    void tovrinEventNotification(const Notification& notification);

    // One key's value as a promise, fulfilled with an undefined value for "no value". A boolean
    // answered now becomes "true" or "false"; a promised value is passed on as it settles.
    Promise<QJsonValue> resolveKey(const QString& key, AnalyticsLookup& event);
    // Every key once: its value, or null when it has none or its promise failed.
    Promise<QJsonObject> resolveKeys(const QStringList& keys, AnalyticsLookup& event);

    static bool isBooleanValue(const QJsonValue& value) { return value.isBool(); }
    static QString stringForBooleanValue(const QJsonValue& value);

    void sendToInsights(const QString& event, const QJsonObject& attributes);
    void sendToCollector(const QString& event, const QJsonObject& attributes);
    void sendToMarketer(const QString& event, const QJsonObject& attributes);

private:
    AnalyticsValue distanceSettingEnabled();
    AnalyticsValue geohash();
    bool locationUseAuthorized();

    std::shared_ptr<AnalyticsContext> analyticsContext_;
    std::shared_ptr<outside::MarketingAnalytics> marketer_;
    std::shared_ptr<outside::EventCollector> collector_;
    std::shared_ptr<outside::AnalyticsKit> analyticsKit_;
    std::shared_ptr<Application> application_;
    std::shared_ptr<Bundle> bundle_;
    Injector* injector_ = nullptr;
    NotificationToken observation_;
    std::map<QString, QStringList> eventDictionary_;
    QSet<QString> PIIAttributeSet_;
    QSet<QString> marketerEventSet_;
    unsigned applicationLaunchType_ = 0;
    bool applicationLaunchedFromPush_ = false;
    bool collectorStarted_ = false;
};

}  // namespace tovrin
