/*
 * Converts the bootstrap answer's configuration between JSON and ConfigurationRules: the server
 * time in milliseconds since 1970, the page limit and the advertisement switch. Reading never
 * fails, because missing or ill-typed values become an absent time, 0 pages, or advertisements
 * off. Writing emits null for an absent time and does not write the receive or send times.
 */
#include "Rules/RulesJSONMapper.h"

#include "Categories/Collection+NilTolerance.h"
#include "Categories/Date+Milliseconds.h"

namespace tovrin {

namespace {

quint32 maxCascadePagesFromApp(const QJsonValue& app) {
    const QJsonValue pages = app.toObject().value(QStringLiteral("maxCascadePages"));
    // A non-number reads as 0. NaN and negative values fail the test below and also give 0. A
    // value of 3.7 truncates to 3, and 1e12 caps at the largest quint32.
    const double value = pages.toDouble(0);
    if (!(value > 0)) return 0;
    return value >= double(std::numeric_limits<quint32>::max()) ? std::numeric_limits<quint32>::max()
                                                                : quint32(value);
}

// Only a JSON true switches advertisements on: absent, null or any other type is off.
bool adsEnabledFromApp(const QJsonValue& app) {
    const QJsonValue enabled = app.toObject().value(QStringLiteral("adsEnabled"));
    return enabled.isBool() && enabled.toBool();
}

}  // namespace

std::shared_ptr<ConfigurationRules> RulesJSONMapper::configurationRulesWithJSONDictionary(
    const QJsonObject& dictionary) const {
    std::optional<Date> serverTime;
    const auto time = objectOrNilForKey(dictionary, QStringLiteral("serverTime"));
    // Only a numeric serverTime is used; any other type leaves the time absent.
    if (time && time->isDouble()) serverTime = tvr_dateWithMillisecondsSince1970(time->toDouble());
    const QJsonValue appValue = dictionary.value(QStringLiteral("app"));
    const AppRules app(maxCascadePagesFromApp(appValue), adsEnabledFromApp(appValue));
    return std::make_shared<ConfigurationRules>(serverTime, app);
}

QJsonObject RulesJSONMapper::JSONDictionaryWithConfigurationRules(const ConfigurationRules& rules) const {
    const auto serverTime = rules.serverTime();
    return {
        {QStringLiteral("serverTime"),
         serverTime ? QJsonValue(tvr_millisecondsSince1970(*serverTime)) : QJsonValue()},
        {QStringLiteral("app"),
         QJsonObject{{QStringLiteral("maxCascadePages"), qint64(rules.app().maxCascadePages())},
                     {QStringLiteral("adsEnabled"), rules.app().adsEnabled()}}},
    };
}

}  // namespace tovrin
