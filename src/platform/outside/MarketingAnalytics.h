#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace tovrin::outside {

// The marketing analytics service, as the application calls it. Attribute values travel as JSON
// values; a null value is passed on as null, an undefined one is "nothing".
class MarketingAnalytics {
public:
    virtual ~MarketingAnalytics() = default;

    // The process-wide start in automatic-integration mode.
    virtual void startWithApplicationKey(const QString& applicationKey, const QVariantMap& launchOptions) = 0;
    virtual void setCustomerID(const std::optional<QString>& customerID) = 0;
    virtual void setCustomerEmail(const std::optional<QString>& email) = 0;
    virtual void setProfileAttribute(const QString& name, const QJsonValue& value) = 0;
    virtual void tagEvent(const QString& name, const QJsonObject& attributes) = 0;
    virtual void triggerInAppMessage(const QString& eventName, const QJsonObject& attributes) = 0;
};

// Keeps nothing and sends nothing: a debug line per call, naming the call and the event only.
class LocalMarketingAnalytics : public MarketingAnalytics {
public:
    void startWithApplicationKey(const QString& applicationKey, const QVariantMap& launchOptions) override;
    void setCustomerID(const std::optional<QString>& customerID) override;
    void setCustomerEmail(const std::optional<QString>& email) override;
    void setProfileAttribute(const QString& name, const QJsonValue& value) override;
    void tagEvent(const QString& name, const QJsonObject& attributes) override;
    void triggerInAppMessage(const QString& eventName, const QJsonObject& attributes) override;
};

}  // namespace tovrin::outside
