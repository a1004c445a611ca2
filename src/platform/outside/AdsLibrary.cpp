/*
 * Fetches house ads from the configured host and keeps the ads library's console threshold. load
 * builds the address from the base URL, the endpoint path, the unit and the keywords, and asks the
 * session for it. It maps any transport failure to a network error, decodes the body on
 * decodingQueue_, and rejects as no fill when no picture came out. The threshold is one
 * process-wide atomic, read on every log call.
 */
#include "platform/outside/AdsLibrary.h"

#include <QUrlQuery>
#include <atomic>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/imaging/ImageDecoding.h"
#include "platform/net/Reachability.h"
#include "platform/net/URLSession.h"
#include "platform/outside/OutsideLog.h"

namespace tovrin::outside {

Q_LOGGING_CATEGORY(outsideLog, "tovrin.outside", QtWarningMsg)

namespace {

// Starts at the warning level, so info and debug lines are dropped until it is lowered.
std::atomic<int> adsConsoleLevel{AdsLibrary::LogLevelWarning};

Error adsError(int code) {
    return Error(AdsErrorDomain, code);
}

}  // namespace

void AdsLibrary::setConsoleLogLevel(int level) {
    adsConsoleLevel = level;
}

int AdsLibrary::consoleLogLevel() {
    return adsConsoleLevel;
}

// Levels above fatal are never written, so a threshold of 70 silences everything. With the default
// of 30, level 40 writes and level 20 does not.
bool AdsLibrary::writesAtLevel(int level) {
    return level >= adsConsoleLevel && level <= LogLevelFatal;
}

void AdsLibrary::log(int level, const QString& text) {
    // Lines go out at debug level in a category enabled by default only from warnings up, so the
    // category's debug output must also be turned on.
    if (writesAtLevel(level)) qCDebug(outsideLog).noquote() << "ads:" << text;
}

HouseAdLoader::HouseAdLoader(std::shared_ptr<net::URLSession> session, QUrl adsURL)
    : session_(std::move(session)),
      adsURL_(std::move(adsURL)),
      decodingQueue_(std::make_shared<OperationQueue>()) {}

std::shared_ptr<HouseAdLoader> HouseAdLoader::fromMainBundle() {
    const auto bundle = Bundle::main();
    net::URLSessionConfiguration configuration;
    // Ads get 15 seconds of silence instead of the default 60.
    configuration.timeoutIntervalForRequest = 15;
    configuration.additionalTrustedCAFile =
        bundle->objectForInfoDictionaryKey(QStringLiteral("TovrinExtraTrustedCAFile")).toString();
    auto session = std::make_shared<net::URLSession>(configuration,
                                                     net::Reachability::reachabilityForInternetConnection());
    return std::make_shared<HouseAdLoader>(
        session, QUrl(bundle->objectForInfoDictionaryKey(QStringLiteral("TovrinAdsURL")).toString()));
}

Promise<HouseAd> HouseAdLoader::loadBanner(const QString& adUnitID, const QString& keywords) {
    return load(QStringLiteral("/banner"), adUnitID, keywords);
}

Promise<HouseAd> HouseAdLoader::loadInterstitial(const QString& adUnitID) {
    return load(QStringLiteral("/interstitial"), adUnitID, QString());
}

Promise<HouseAd> HouseAdLoader::load(const QString& path, const QString& adUnitID, const QString& keywords) {
    // An unset or hostless address fails at once, without touching the network.
    if (!adsURL_.isValid() || adsURL_.host().isEmpty()) {
        AdsLibrary::log(AdsLibrary::LogLevelWarning, QStringLiteral("no ads host"));
        return Promise<HouseAd>::rejected(adsError(AdsErrorNoAdsHost));
    }
    QUrl url = adsURL_;
    // Drops one trailing slash of the base path before adding the endpoint: a base of /ads/ with
    // /banner gives /ads/banner, and an empty path gives /banner.
    url.setPath(url.path().chopped(url.path().endsWith('/') ? 1 : 0) + path);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("unit"), QString::fromLatin1(QUrl::toPercentEncoding(adUnitID)));
    // The keywords item is left out when there are none, as for interstitials.
    if (!keywords.isEmpty())
        query.addQueryItem(QStringLiteral("keywords"),
                           QString::fromLatin1(QUrl::toPercentEncoding(keywords)));
    url.setQuery(query);
    return session_->dataTaskPromise(net::URLRequest(url))
        .catchError([](const Error&) -> Promise<net::DataTaskResponse> {
            AdsLibrary::log(AdsLibrary::LogLevelError, QStringLiteral("ads host unreachable"));
            return Promise<net::DataTaskResponse>::rejected(adsError(AdsErrorNetwork));
        })
        .thenOn(decodingQueue_,
                [](const net::DataTaskResponse& answer) {
                    QImage image;
                    // Only a 200 body is decoded; any other status leaves a null image, which the
                    // last step turns into no fill.
                    if (answer.response.statusCode() == 200) image = imaging::imageWithData(answer.data);
                    // Drawn for a 2x screen: the picture's points are half its pixels.
                    if (image.devicePixelRatio() == 1 && image.width() >= 640) image.setDevicePixelRatio(2);
                    const auto click = answer.response.valueForHTTPHeaderField(QStringLiteral("X-Click-URL"));
                    const auto text = answer.response.valueForHTTPHeaderField(QStringLiteral("X-Ad-Text"));
                    // A missing header gives an empty URL or empty text; the text is
                    // percent-decoded as UTF-8 and trimmed.
                    return HouseAd{image, click ? QUrl(*click) : QUrl(),
                                   text ? QUrl::fromPercentEncoding(text->toLatin1()).trimmed() : QString()};
                })
        .then([](const HouseAd& ad) -> Promise<HouseAd> {
            // A host that answered without a readable picture counts as no fill, logged only at
            // info level.
            if (ad.image.isNull()) {
                AdsLibrary::log(AdsLibrary::LogLevelInfo, QStringLiteral("no fill"));
                return Promise<HouseAd>::rejected(adsError(AdsErrorNoFill));
            }
            AdsLibrary::log(AdsLibrary::LogLevelDebug, QStringLiteral("ad received"));
            return Promise<HouseAd>::resolved(ad);
        });
}

}  // namespace tovrin::outside
