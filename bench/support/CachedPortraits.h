#pragma once

#include <QUrl>
#include <QVariantMap>
#include <memory>

#include "AppModule.h"
#include "InjectorKeys.h"
#include "Media/MediaService.h"
#include "platform/di/Injector.h"
#include "platform/foundation/Bundle.h"
#include "platform/net/URLCache.h"
#include "platform/net/URLSession.h"
#include "support/DrawnPhoto.h"

namespace tovrin::bench {

// The client's injector as the program makes it, its web service at a closed port, and the first
// `count` portraits of the rendition in the image session's disk cache, as a member's earlier visits
// left them (each a drawn portrait seeded by its index).
template <class HashOf>
void configureWithCachedPortraits(Injector& injector, const QUrl& mediaHost, const QString& rendition,
                                  int count, HashOf hashOf) {
    AppModule().configure(injector);
    QVariantMap info = injector.get<Bundle>()->infoDictionary();
    info.insert(QStringLiteral("TovrinHostURL"), QStringLiteral("http://127.0.0.1:1"));
    injector.bindInstance(std::make_shared<Bundle>(info));
    const auto imageSession = injector.get<net::URLSession>(Key(InjectorKeyImageLoadingURLSession));
    for (int index = 0; index < count; ++index) {
        const QUrl url = MediaService::imageURL(mediaHost, rendition, hashOf(index));
        imageSession->configuration().URLCache->storeCachedResponse(
            {net::HTTPURLResponse(url, 200, {{QStringLiteral("Content-Type"), QStringLiteral("image/jpeg")}}),
             drawnPortraitJPEG(index)},
            net::URLRequest(url));
    }
}

}  // namespace tovrin::bench
