/*
 * Fetches the signed-in bootstrap answer and turns it into `FullBootstrapInfo`. The host address
 * is read once at construction. A missing host rejects the call before any request is made. The
 * device time is taken before sending and again when the answer arrives. The answer's service
 * lists are mapped to addresses and its "chat" entry to a `ChatServerInfo`, and its configuration
 * object goes to the rules mapper.
 */
#include "API/AuthenticatedBootstrapService.h"

#include <cmath>
#include <limits>

#include "API/AuthenticatedTovrinService.h"
#include "API/BootstrapService.h"
#include "API/ServiceJSONMapper.h"
#include "API/TovrinServiceError.h"
#include "API/URLProvider.h"
#include "Categories/Collection+NilTolerance.h"
#include "Helpers/ServerCurrentDateProvider.h"
#include "Rules/RulesJSONMapper.h"

namespace tovrin {

namespace {

// A missing key or a non-string value gives an empty string.
QString textForKey(const QJsonObject& dictionary, const QString& key) {
    const auto value = objectOrNilForKey(dictionary, key);
    return value && value->isString() ? value->toString() : QString();
}

// Anything that is not a number gives 0: negatives, NaN (which fails `>= 0`) and values above the
// 32-bit maximum. Fractions are floored, so 5222.9 becomes 5222.
quint32 unsignedForKey(const QJsonObject& dictionary, const QString& key) {
    const auto value = objectOrNilForKey(dictionary, key);
    if (!value || !value->isDouble()) return 0;
    const double number = value->toDouble();
    if (!(number >= 0) || number > double(std::numeric_limits<quint32>::max())) return 0;
    return quint32(std::floor(number));
}

}  // namespace

// `tovrinHostURL_` is copied here, so later changes to the provider's host are never seen.
AuthenticatedBootstrapService::AuthenticatedBootstrapService(
    std::shared_ptr<AuthenticatedTovrinService> tovrinService, std::shared_ptr<URLProvider> urlProvider,
    std::shared_ptr<ServiceJSONMapper> serviceJSONMapper, std::shared_ptr<RulesJSONMapper> rulesJSONMapper,
    std::shared_ptr<ServerCurrentDateProvider> serverCurrentDateProvider)
    : tovrinService_(std::move(tovrinService)),
      urlProvider_(std::move(urlProvider)),
      serviceJSONMapper_(std::move(serviceJSONMapper)),
      rulesJSONMapper_(std::move(rulesJSONMapper)),
      serverCurrentDateProvider_(std::move(serverCurrentDateProvider)),
      tovrinHostURL_(urlProvider_->tovrinHostURL()) {}

Promise<FullBootstrapInfo> AuthenticatedBootstrapService::retrieveFullBootstrapInfo() {
    if (!tovrinHostURL_) {
        return Promise<FullBootstrapInfo>::rejected(tovrinServiceError(TovrinServiceErrorGeneric));
    }
    const net::URLRequest request = tovrinService_->GETRequestWithURL(
        BootstrapService::bootstrapURLWithHostURL(*tovrinHostURL_), std::nullopt);
    // Taken before sending, and `receivedAt` is taken inside the continuation, so the two times
    // bracket the round trip.
    const Date sentAt = serverCurrentDateProvider_->deviceDate();
    return tovrinService_->JSONWithURLRequest(request).then(
        [self = shared_from_this(), sentAt](const QJsonValue& answer) {
            return self->fullBootstrapInfoWithJSON(answer, self->serverCurrentDateProvider_->deviceDate(),
                                                   sentAt);
        });
}

FullBootstrapInfo AuthenticatedBootstrapService::fullBootstrapInfoWithJSON(const QJsonValue& answer,
                                                                           std::optional<Date> receivedAt,
                                                                           std::optional<Date> sentAt) const {
    const auto url = [&](const QString& name) {
        return serviceJSONMapper_->URLWithJSONDictionary(BootstrapService::firstServiceEntry(answer, name));
    };
    const ChatServerInfo chat =
        chatServerInfoWithJSONDictionary(BootstrapService::firstServiceEntry(answer, QStringLiteral("chat")));
    // When there is no host, an empty QUrl stands in, for example when `fullBootstrapInfoWithJSON`
    // is called directly.
    TovrinServicesInfo services(tovrinHostURL_.value_or(QUrl()), url(QStringLiteral("media")),
                                url(QStringLiteral("upload")), url(QStringLiteral("web")), chat);
    // A missing or non-object "configuration" reaches the mapper as an empty object.
    const QJsonObject configuration = answer.toObject().value(QStringLiteral("configuration")).toObject();
    const auto rules = rulesJSONMapper_->configurationRulesWithJSONDictionary(configuration);
    // Only the server time and the app settings are taken from the mapped rules. The two times are
    // the ones measured by this call.
    return FullBootstrapInfo(std::move(services),
                             ConfigurationRules(rules->serverTime(), rules->app(), receivedAt, sentAt));
}

// Missing or ill-typed fields give empty strings and port 0.
ChatServerInfo AuthenticatedBootstrapService::chatServerInfoWithJSONDictionary(const QJsonObject& chat) {
    return ChatServerInfo(
        textForKey(chat, QStringLiteral("protocol")), textForKey(chat, QStringLiteral("host")),
        unsignedForKey(chat, QStringLiteral("port")), textForKey(chat, QStringLiteral("domain")));
}

}  // namespace tovrin
