// libFuzzer target for the service's announcements: each entry of "broadcastMessages" read by its
// mapper. A link is only ever a web address with a host, the expiration date a whole millisecond
// within the 64-bit range, and the texts are as sent or absent.
#include <cmath>
#include <cstdint>

#include "BroadcastMessages/BroadcastMessageJSONMapper.h"
#include "FuzzCheck.h"
#include "HostileJSON.h"

namespace {

using namespace tovrin;

const fuzz::JSONVocabulary vocabulary{{"broadcastMessages", "messageId", "title", "body", "actionTitle",
                                       "dismissTitle", "expirationDate", "url"},
                                      {"http://example.com/news", "https://tovrin.test/a?b=c#d", "OK"}};

void checkText(const std::optional<QString>& read, const QJsonValue& sent) {
    TOVRIN_FUZZ_CHECK(read.has_value() == sent.isString());
    if (read) TOVRIN_FUZZ_CHECK(*read == sent.toString());
}

void checkBroadcast(const BroadcastMessage& broadcast, const QJsonObject& entry) {
    checkText(broadcast.messageID(), entry.value(QStringLiteral("messageId")));
    checkText(broadcast.title(), entry.value(QStringLiteral("title")));
    checkText(broadcast.body(), entry.value(QStringLiteral("body")));
    checkText(broadcast.actionTitle(), entry.value(QStringLiteral("actionTitle")));
    checkText(broadcast.dismissTitle(), entry.value(QStringLiteral("dismissTitle")));
    TOVRIN_FUZZ_CHECK(broadcast.expirationDate().has_value() ==
                      entry.value(QStringLiteral("expirationDate")).isDouble());
    if (const auto date = broadcast.expirationDate()) {
        // The 64-bit range, and the rounding of its way through seconds.
        const double milliseconds = date->millisecondsSince1970();
        TOVRIN_FUZZ_CHECK(std::isfinite(milliseconds) && std::abs(milliseconds) <= 9.3e18);
    }
    if (const auto& url = broadcast.URL()) {
        const QString scheme = url->scheme().toLower();
        TOVRIN_FUZZ_CHECK(url->isValid() && !url->host().isEmpty() &&
                          (scheme == QLatin1String("http") || scheme == QLatin1String("https")));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto answer = fuzz::HostileJSON::valueFromInput(data, size, vocabulary);
    if (!answer) return 0;
    const BroadcastMessageJSONMapper mapper;
    for (const QJsonObject& entry :
         fuzz::HostileJSON::objectsOf(*answer, QStringLiteral("broadcastMessages")))
        checkBroadcast(mapper.broadcastMessageWithJSONDictionary(entry), entry);
    return 0;
}
