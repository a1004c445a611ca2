/*
 * Checks RulesJSONMapper in both directions. Reading server JSON, absent or mistyped values fall
 * back to no server time, zero pages and ads off. Writing rules back always produces serverTime,
 * app.maxCascadePages and app.adsEnabled and drops keys the mapper does not know.
 */
#include "Rules/RulesJSONMapper.h"

#include <gtest/gtest.h>

#include "platform/foundation/JSON.h"

namespace tovrin {
namespace {

// Turns a literal JSON object text into a QJsonObject for the mapper.
QJsonObject object(const char* json) {
    return JSON::parse(json)->toObject();
}

TEST(RulesJSONMapper, ReadsTheServerTimeAndThePageLimitAndWritesThemBack) {
    const RulesJSONMapper mapper;
    const QJsonObject json = object(R"({"serverTime": 1500.25, "app": {"maxCascadePages": 5}, "other": 1})");
    const auto rules = mapper.configurationRulesWithJSONDictionary(json);
    // 1500.25 reads as Date(1.50025), the value divided by 1000, and is written back as 1500.25.
    // The unknown other key is dropped and adsEnabled is written as false.
    EXPECT_EQ(rules->serverTime(), Date(1.50025));
    EXPECT_EQ(rules->app().maxCascadePages(), 5u);
    EXPECT_EQ(mapper.JSONDictionaryWithConfigurationRules(*rules),
              object(R"({"serverTime": 1500.25, "app": {"maxCascadePages": 5, "adsEnabled": false}})"));
}

TEST(RulesJSONMapper, AnAbsentServerTimeStaysAbsentBothWays) {
    const RulesJSONMapper mapper;
    // Missing, null and string times all read as absent and are written back as an explicit null,
    // with pages written as 0.
    for (const char* json : {"{}", R"({"serverTime": null})", R"({"serverTime": "soon"})"}) {
        const auto rules = mapper.configurationRulesWithJSONDictionary(object(json));
        EXPECT_FALSE(rules->serverTime()) << json;
        EXPECT_EQ(rules->app().maxCascadePages(), 0u) << json;
        EXPECT_EQ(mapper.JSONDictionaryWithConfigurationRules(*rules),
                  object(R"({"serverTime": null, "app": {"maxCascadePages": 0, "adsEnabled": false}})"));
    }
}

TEST(RulesJSONMapper, AMistypedAppReadsAsNoPages) {
    const RulesJSONMapper mapper;
    // A non-object app, a string count and a negative count all give zero pages.
    for (const char* json : {R"({"app": null})", R"({"app": 3})", R"({"app": {"maxCascadePages": "5"}})",
                             R"({"app": {"maxCascadePages": -2}})"}) {
        EXPECT_EQ(mapper.configurationRulesWithJSONDictionary(object(json))->app().maxCascadePages(), 0u)
            << json;
    }
}

// Only JSON true enables ads; 1 and the string true do not. Each value is written and read again
// to show the flag survives the round trip.
TEST(RulesJSONMapper, OnlyATrueAdsFlagSwitchesAdvertisementsOnAndItIsWrittenBack) {
    const RulesJSONMapper mapper;
    const struct {
        const char* json;
        bool enabled;
    } cases[] = {
        {R"({"app": {"adsEnabled": true}})", true},
        {R"({"app": {"adsEnabled": false}})", false},
        {R"({"app": {}})", false},
        {R"({"app": {"adsEnabled": null}})", false},
        {R"({"app": {"adsEnabled": 1}})", false},
        {R"({"app": {"adsEnabled": "true"}})", false},
    };
    for (const auto& row : cases) {
        const auto rules = mapper.configurationRulesWithJSONDictionary(object(row.json));
        EXPECT_EQ(rules->app().adsEnabled(), row.enabled) << row.json;
        const auto again =
            mapper.configurationRulesWithJSONDictionary(mapper.JSONDictionaryWithConfigurationRules(*rules));
        EXPECT_EQ(again->app().adsEnabled(), row.enabled) << row.json;
    }
}

}  // namespace
}  // namespace tovrin
