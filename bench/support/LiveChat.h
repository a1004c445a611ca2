#pragma once

#include <QByteArrayList>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

#include "Chat/ChatCenter.h"
#include "Chat/XMPPMessageBuilder.h"
#include "Media/MediaService.h"
#include "platform/di/Injector.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/system/Screen.h"
#include "platform/xmpp/XMPPMessage.h"
#include "platform/xmpp/XMPPStream.h"
#include "support/ArchivePageServer.h"
#include "support/ChatClient.h"
#include "support/RunUntil.h"

// What the benches of live chat traffic share: a chat client signed in to a chat server of the bench's
// own, the stanzas that server routes, an empty archive page and a display asking for frames.
namespace tovrin::bench {

// The chat client as the program makes it, signed in as `member` to a chat server on a thread of its
// own (`ArchivePageServer`), its store at `storePath` in a folder of its own, over media the bench
// draws: its connection is watched while it lives, and it signs out as it goes. `center` is null when
// the sign-in did not come.
class SignedInChatClient {
public:
    SignedInChatClient(const QString& certificates, const QString& member)
        : server(certificates, false), center(signInToChatServer(injector, server, storePath, member)) {
        if (center)
            connection_ =
                watchConnection(center->xmppStream(), QStringLiteral("the chat client's connection"));
    }
    ~SignedInChatClient() {
        connection_.reset();
        if (!center) return;
        center->disconnect();
        runUntil([this] { return center->xmppStream()->isDisconnected(); }, 5000);
    }
    SignedInChatClient(const SignedInChatClient&) = delete;
    SignedInChatClient& operator=(const SignedInChatClient&) = delete;

    QTemporaryDir folder;
    const QString storePath = folder.filePath(QStringLiteral("tovrin.sqlite"));
    const std::shared_ptr<MediaService> media = std::make_shared<MediaService>(
        [] { return nullptr; }, nullptr, UserDefaults::standard(), Screen::main());
    ArchivePageServer server;
    Injector injector;
    const std::shared_ptr<ChatCenter> center;

private:
    std::unique_ptr<ConnectionWatch> connection_;
};

// A text of `from`'s as the chat server routes it to `to`.
inline xmpp::XMPPMessage routedText(const QString& id, const QString& text, const QString& from,
                                    const QString& to, Date sent) {
    const QString domain = QString::fromLatin1(ArchivePageServer::Domain);
    xmpp::XMPPMessage message = XMPPMessageBuilder::xmppMessageWithText(id, text, from, to, domain, sent);
    message.addAttributeWithName(QStringLiteral("from"),
                                 from + QLatin1Char('@') + domain + QStringLiteral("/phone"));
    return message;
}

// The empty archive page an open chat's query gets, round the query's id.
inline const QByteArrayList EmptyArchivePage = {
    "<message><fin xmlns='urn:xmpp:mam:0' complete='true' queryid='",
    "'><set xmlns='http://jabber.org/protocol/rsm'/></fin></message>"};

// Draws a frame every 16 ms while it lives, as the display asks for them.
class Frames {
public:
    explicit Frames(std::function<void()> draw) {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(draw));
        timer_.start(16);
    }

private:
    QTimer timer_;
};

}  // namespace tovrin::bench
