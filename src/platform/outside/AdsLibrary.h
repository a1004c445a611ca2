#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <memory>

#include "platform/foundation/Error.h"
#include "platform/promise/Promise.h"

namespace tovrin::net {
class URLSession;
}

namespace tovrin::outside {

// The ads library's console: levels from 0 (verbose) to 60 (fatal); a line is written when its
// level reaches the threshold, so 70 silences the library.
class AdsLibrary {
public:
    static constexpr int LogLevelVerbose = 0;
    static constexpr int LogLevelDebug = 10;
    static constexpr int LogLevelInfo = 20;
    static constexpr int LogLevelWarning = 30;
    static constexpr int LogLevelError = 40;
    static constexpr int LogLevelFatal = 60;

    static void setConsoleLogLevel(int level);
    static int consoleLogLevel();
    static bool writesAtLevel(int level);
    // Writes one line when the level reaches the threshold; the text names events only.
    static void log(int level, const QString& text);

    // The standard banner, in points.
    static QSizeF standardBannerSize() { return {320, 50}; }
};

inline const QString AdsErrorDomain = QStringLiteral("TovrinAdsErrorDomain");
enum AdsErrorCode {
    AdsErrorNoAdsHost = 1,  // no "TovrinAdsURL" is configured
    AdsErrorNetwork = 2,    // the ads host did not answer
    AdsErrorNoFill = 3,     // it answered without an advertisement
};

// A house advertisement: a picture (at its scale), where a tap leads (may be empty) and its words,
// for who cannot see the picture (may be empty).
struct HouseAd {
    QImage image;
    QUrl clickURL;
    QString text;
};

// Fetches house advertisements from the ads host ("TovrinAdsURL"): GET "/banner" with the ad unit
// and the keywords, GET "/interstitial" with the ad unit; the answer is a PNG or JPEG picture, the
// "X-Click-URL" header its target, the "X-Ad-Text" header (UTF-8, percent-encoded) what it says. Main thread.
class HouseAdLoader {
public:
    HouseAdLoader(std::shared_ptr<net::URLSession> session, QUrl adsURL);
    // The ads host of the main bundle's "TovrinAdsURL" over a session of its own.
    static std::shared_ptr<HouseAdLoader> fromMainBundle();

    const QUrl& adsURL() const { return adsURL_; }
    Promise<HouseAd> loadBanner(const QString& adUnitID, const QString& keywords);
    Promise<HouseAd> loadInterstitial(const QString& adUnitID);

private:
    Promise<HouseAd> load(const QString& path, const QString& adUnitID, const QString& keywords);

    std::shared_ptr<net::URLSession> session_;
    QUrl adsURL_;
    // The picture is decoded here, not on the main thread, which draws the screens meanwhile.
    std::shared_ptr<OperationQueue> decodingQueue_;
};

}  // namespace tovrin::outside
