/*
 * Starting a kit marks it started and writes one log line. The loader skips null kits and kits
 * already started, so calling it again with the same vector starts nothing twice. The analytics
 * kit logs only the event name.
 */
#include "platform/outside/CrashReporter.h"

#include "platform/outside/AdsLibrary.h"
#include "platform/outside/OutsideLog.h"

namespace tovrin::outside {

void AdsKit::start() {
    started_ = true;
    AdsLibrary::log(AdsLibrary::LogLevelInfo, QStringLiteral("kit started"));
}

void CrashReporterKit::start() {
    started_ = true;
    qCDebug(outsideLog) << "crash reporter: started";
}

void LocalKitLoader::startWithKits(const std::vector<std::shared_ptr<Kit>>& kits) {
    for (const auto& kit : kits) {
        if (kit && !kit->isStarted()) kit->start();
    }
}

// The attributes are ignored; only the name reaches the debug log.
void LocalAnalyticsKit::logCustomEvent(const QString& name, const QJsonObject&) {
    qCDebug(outsideLog) << "crash reporter: event" << name;
}

}  // namespace tovrin::outside
