/*
 * Each marketing call writes one debug line to the outside log and otherwise does nothing. Keys,
 * launch options, customer ids, e-mails, attribute values and attribute objects are ignored. Only
 * profile attribute names and event names appear in the output.
 */
#include "platform/outside/MarketingAnalytics.h"

#include "platform/outside/OutsideLog.h"

namespace tovrin::outside {

void LocalMarketingAnalytics::startWithApplicationKey(const QString&, const QVariantMap&) {
    qCDebug(outsideLog) << "marketing: started";
}

// A missing id and a present one log the same line; the same holds for the e-mail.
void LocalMarketingAnalytics::setCustomerID(const std::optional<QString>&) {
    qCDebug(outsideLog) << "marketing: customer id set";
}

void LocalMarketingAnalytics::setCustomerEmail(const std::optional<QString>&) {
    qCDebug(outsideLog) << "marketing: customer e-mail set";
}

void LocalMarketingAnalytics::setProfileAttribute(const QString& name, const QJsonValue&) {
    qCDebug(outsideLog) << "marketing: profile attribute" << name;
}

void LocalMarketingAnalytics::tagEvent(const QString& name, const QJsonObject&) {
    qCDebug(outsideLog) << "marketing: tagged" << name;
}

void LocalMarketingAnalytics::triggerInAppMessage(const QString& eventName, const QJsonObject&) {
    qCDebug(outsideLog) << "marketing: in-app trigger" << eventName;
}

}  // namespace tovrin::outside
