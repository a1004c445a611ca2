/*
 * Checks how the bootstrap service turns a decoded bootstrap answer into the full bootstrap info,
 * with no server involved. The API address comes from the bundle's host URL. The other addresses
 * and the chat server come from the first entry of each list under "services", and the rules come
 * from "configuration". Answers of the wrong shape must come out as empty or absent values rather
 * than as failures.
 */
#include "API/AuthenticatedBootstrapService.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "API/ServiceJSONMapper.h"
#include "API/URLProvider.h"
#include "Helpers/ServerCurrentDateProvider.h"
#include "Rules/RulesJSONMapper.h"
#include "platform/foundation/Bundle.h"

namespace tovrin {
namespace {

// Only the mapping of answers: no request is made.
AuthenticatedBootstrapService mappingService() {
    // apiURL returns this host URL; no answer ever supplies it.
    auto bundle = std::make_shared<Bundle>(QVariantMap{{"TovrinHostURL", "https://api.tovrin.example"}});
    // The first dependency is null, so a test here may call only the mapping, never a request.
    return AuthenticatedBootstrapService(
        nullptr, std::make_shared<URLProvider>(bundle), std::make_shared<ServiceJSONMapper>(),
        std::make_shared<RulesJSONMapper>(),
        std::make_shared<ServerCurrentDateProvider>(std::make_shared<DeviceCurrentDateProvider>()));
}

// Invalid JSON gives a null document, which reads here as an empty object. A top-level array is
// kept as an array, so the mapper meets that shape too.
QJsonValue parseJSON(const char* json) {
    const QJsonDocument document = QJsonDocument::fromJson(json);
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// The second entries of chat and upload are ignored, and so are unknown keys such as "other".
TEST(AuthenticatedBootstrapService, TheFirstEntryOfEachListAndTheRulesMakeTheInfo) {
    const FullBootstrapInfo info = mappingService().fullBootstrapInfoWithJSON(parseJSON(R"({
        "services": {
            "chat": [{"protocol": "xmpp", "host": "chat.example", "domain": "tovrin.example"},
                     {"protocol": "xmpp", "host": "second.example", "port": 1, "domain": "x"}],
            "media": [{"protocol": "https", "host": "media.example", "port": 8443}],
            "upload": [{"protocol": "https", "host": "upload.example", "port": 443}, {"host": "second.example"}],
            "web": [{"protocol": "https", "host": "www.example", "port": 443}],
            "authenticationWeb": [{"protocol": "https", "host": "auth.example", "port": 443}]
        },
        "configuration": {"serverTime": 1700000000500, "app": {"maxCascadePages": 4}},
        "other": true})"));

    const TovrinServicesInfo& services = info.tovrinServicesInfo();
    EXPECT_EQ(services.apiURL(), QUrl("https://api.tovrin.example"));
    // Each address is protocol, host and port, and an explicit port stays written out even when it
    // is the scheme's usual one.
    EXPECT_EQ(services.mediaURL().toString(), "https://media.example:8443");
    EXPECT_EQ(services.uploadURL().toString(), "https://upload.example:443");
    EXPECT_EQ(services.webURL().toString(), "https://www.example:443");
    // Chat comes from the first entry only, so the second entry's port 1 and domain "x" never
    // appear.
    EXPECT_EQ(services.chatServerInfo().host(), "chat.example");
    EXPECT_EQ(services.chatServerInfo().domain(), "tovrin.example");
    EXPECT_EQ(services.chatServerInfo().port(), 0u);  // absent
    // serverTime counts milliseconds: 1700000000500 divided by 1000 gives the date 1700000000.5
    // seconds.
    EXPECT_EQ(info.configurationRules().serverTime(), Date(1700000000.5));
    EXPECT_EQ(info.configurationRules().app().maxCascadePages(), 4u);
}

// The rules keep the device times at which their request went and their answer arrived; the server
// clock measures from them.
TEST(AuthenticatedBootstrapService, TheRulesCarryTheTimesTheirRequestWentAndTheirAnswerArrived) {
    const QJsonValue answer = parseJSON(R"({"configuration": {"serverTime": 1700000000500}})");
    // The first date passed is when the answer arrived and the second is when the request went, so
    // 42 and 40 end up in that order below.
    const ConfigurationRules rules =
        mappingService()
            .fullBootstrapInfoWithJSON(answer, Date(1700000042), Date(1700000040))
            .configurationRules();
    EXPECT_EQ(rules.receivedAt(), Date(1700000042));
    EXPECT_EQ(rules.sentAt(), Date(1700000040));
    // Without the two dates, both times stay absent.
    EXPECT_FALSE(mappingService().fullBootstrapInfoWithJSON(answer).configurationRules().receivedAt());
    EXPECT_FALSE(mappingService().fullBootstrapInfoWithJSON(answer).configurationRules().sentAt());
}

TEST(AuthenticatedBootstrapService, AnswersOfOtherShapesReadAsAbsentValues) {
    // The cases are an empty object, a top-level array, services null with configuration a string,
    // lists of the wrong kind or holding non-objects, and chat fields of the wrong JSON type.
    for (const char* answer : {R"({})", R"([])", R"({"services": null, "configuration": "x"})",
                               R"({"services": {"chat": "x", "media": [null], "upload": {}, "web": [7]}})",
                               R"({"services": {"chat": [{"host": 5, "port": "5222", "domain": null}]}})",
                               R"({"services": {"chat": [{"port": -1}]}})"}) {
        SCOPED_TRACE(answer);
        const FullBootstrapInfo info = mappingService().fullBootstrapInfoWithJSON(parseJSON(answer));
        const TovrinServicesInfo& services = info.tovrinServicesInfo();
        EXPECT_TRUE(services.mediaURL().isEmpty());
        EXPECT_TRUE(services.uploadURL().isEmpty());
        EXPECT_TRUE(services.webURL().isEmpty());
        EXPECT_TRUE(services.chatServerInfo().host().isEmpty());
        EXPECT_TRUE(services.chatServerInfo().domain().isEmpty());
        // A port given as a string or as -1 reads as 0, just like a missing one.
        EXPECT_EQ(services.chatServerInfo().port(), 0u);
        // No case has a usable serverTime, so the rules carry no server time.
        EXPECT_FALSE(info.configurationRules().serverTime().has_value());
    }
}

}  // namespace
}  // namespace tovrin
