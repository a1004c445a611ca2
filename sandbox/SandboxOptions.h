#pragma once

#include <QHostAddress>
#include <QString>

#include "platform/foundation/Coordinate.h"

namespace tovrin::sandbox {

// How a sandbox runs: its world, its addresses and the rules of its service. The defaults are the
// ones `./dev sandbox` uses; `forTests()` is a small world on free ports with immediate answers and
// moderation left to the admin interface.
struct SandboxOptions {
    // The world.
    quint64 seed = 1;
    int memberCount = 300;
    int answeringMemberCount = 3;
    Coordinate defaultPosition{52.5200, 13.4050};

    // Addresses: every host on `address`; port 0 takes a free one. The client's default web host
    // is http://127.0.0.1:8480.
    QHostAddress address = QHostAddress::LocalHost;
    quint16 webPort = 8480;
    quint16 mediaPort = 8481;
    quint16 uploadPort = 8482;
    quint16 authenticationWebPort = 8483;
    quint16 adminPort = 8489;
    // The outside services (collector, ads, store page) and the map (tiles, search); plain HTTP.
    quint16 outsidePort = 8484;
    quint16 mapPort = 8485;
    // The web, media, upload and authentication web hosts speak HTTPS with the sandbox's
    // certificate (for 127.0.0.1 and localhost), which the admin interface can switch.
    bool secure = false;
    QString chatDomain = QStringLiteral("tovrin.test");
    // The chat server's own loopback address (127.0.0.N); empty takes a free one. A sandbox started
    // again where another stopped gives its clients the same addresses.
    QString chatAddress;
    // The chat server is the process's shared one (`SharedChatServer`), emptied for this sandbox,
    // unless another sandbox uses it; otherwise one of its own, which ends with the sandbox.
    bool shareChatServer = false;
    // Where a chat server of its own writes its log (a journey keeps it beside the sandbox's); in
    // the server's folder, which goes with it, when empty.
    QString chatLogFile;

    // The service's rules.
    int pageSize = 30;
    int maxCascadePages = 10;
    qint64 gridTTL = 120000;  // milliseconds
    int favoritesLimit = 100;
    int blocksLimit = 100;
    int dailyProfilePhotoLimit = 10;
    // Seconds until an uploaded profile photo is decided; negative: only the admin interface decides.
    double moderationDelay = 8;
    // Seconds an answering member takes to answer.
    double answerDelay = 1.5;

    bool logRequests = false;
    // The demo member starts with conversations (one longer than three archive pages, unread
    // messages, a photo, a position), sent through the chat server at start and after a reset.
    bool demoInbox = true;
    // That many more members each write the demo member one text at the start, so its inbox pages.
    int demoConversations = 0;
    // The demo member starts with a few favourites: the nearest and the farthest members online and
    // offline, so the favourites grid has content before anyone is favourited.
    bool demoFavorites = true;

    static SandboxOptions forTests() {
        SandboxOptions options;
        options.memberCount = 40;
        options.answeringMemberCount = 2;
        options.webPort = options.mediaPort = options.uploadPort = options.authenticationWebPort = 0;
        options.adminPort = 0;
        options.outsidePort = options.mapPort = 0;
        options.moderationDelay = -1;
        options.answerDelay = 0;
        options.demoInbox = false;
        options.demoFavorites = false;
        options.shareChatServer = true;
        return options;
    }
};

}  // namespace tovrin::sandbox
