#pragma once

#include <QFile>
#include <QString>
#include <memory>

#include "API/AuthenticatedURLService.h"
#include "API/BannedUserListener.h"
#include "API/CertificateMismatchListener.h"
#include "API/ChatServerInfo.h"
#include "API/DeprecatedClientListener.h"
#include "AppModule.h"
#include "Blocked/BlockedUserManager.h"
#include "Chat/ChatCenter.h"
#include "Chat/ImageFetchingChatMessageSource.h"
#include "Chat/InboxManagementMessageSource.h"
#include "Chat/KnownMessageSource.h"
#include "Chat/LocalPersistenceMessageSource.h"
#include "Chat/SoundPlayingMessageSource.h"
#include "Chat/UserImageHashManager.h"
#include "Inbox/Inbox.h"
#include "InjectorKeys.h"
#include "Persistence/TovrinPersistence.h"
#include "Persistence/databasewrapper/Database.h"
#include "platform/di/Injector.h"
#include "platform/xmpp/XMPPStream.h"
#include "support/ArchivePageServer.h"
#include "support/Checks.h"
#include "support/RunUntil.h"

// What a bench of the chat client sets up as the program does: the chat server's address as the
// bootstrap gives it, the web client's listeners, and a member session's chain of message stages.
namespace tovrin::bench {

// The chat server's address as the bootstrap would give it.
class FixedChatServer : public AuthenticatedURLService {
public:
    FixedChatServer(QString host, QString domain)
        : AuthenticatedURLService(nullptr), host_(std::move(host)), domain_(std::move(domain)) {}
    Promise<ChatServerInfo> chatServerInfo() override {
        return Promise<ChatServerInfo>::resolved(ChatServerInfo("xmpp", host_, 5222, domain_));
    }

private:
    QString host_;
    QString domain_;
};

// The web client's listeners: the web service is never asked here.
class IgnoredListeners : public DeprecatedClientListener,
                         public BannedUserListener,
                         public CertificateMismatchListener {
public:
    void clientIsDeprecated() override {}
    void userIsBanned() override {}
    void certificateMismatched() override {}
    void certificateIsValid() override {}
};

inline void bindIgnoredListeners(Injector& injector) {
    const auto listeners = std::make_shared<IgnoredListeners>();
    injector.bindInstance<DeprecatedClientListener>(listeners);
    injector.bindInstance<BannedUserListener>(listeners);
    injector.bindInstance<CertificateMismatchListener>(listeners);
}

// A store's file and its siblings, gone before the next iteration.
inline void removeStore(const QString& path) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) QFile::remove(path + QLatin1String(suffix));
}

struct MemberSession {
    std::shared_ptr<TovrinPersistence> store;
    std::shared_ptr<Inbox> inbox;
};

// The member session's objects of chat, made in its order: the store, the message stages, the inbox.
inline MemberSession makeMemberSession(Injector& injector) {
    const auto store = injector.make<TovrinPersistence>();
    injector.make<UserImageHashManager>();
    injector.make<KnownMessageSource>();
    injector.make<InboxManagementMessageSource>();
    injector.make<SoundPlayingMessageSource>();
    injector.make<LocalPersistenceMessageSource>();
    injector.make<ImageFetchingChatMessageSource>();
    injector.make<BlockedUserManager>();
    return {store, injector.make<Inbox>()};
}

// What a stream's end said.
class DisconnectListener : public xmpp::XMPPStreamDelegate {
public:
    void xmppStreamDidDisconnect(xmpp::XMPPStream&, const std::optional<Error>& error) override {
        heard = true;
        reason = error ? error->description() : QStringLiteral("closed without an error");
    }
    bool heard = false;
    QString reason;
};

// A connection the bench rests on: while it lives, the bench stops at once when the connection
// drops, naming `what` and why (`Watch`).
class ConnectionWatch {
public:
    ConnectionWatch(std::shared_ptr<xmpp::XMPPStream> stream, QString what)
        : stream_(std::move(stream)), what_(std::move(what)) {
        stream_->addDelegate(listener_, nullptr);
    }
    ~ConnectionWatch() { stream_->removeDelegate(listener_.get()); }

private:
    std::optional<QString> whyGone() {
        // The stream tells its delegates on a later turn; a second look without word is an end too.
        if (!listener_->heard && !(stream_->isDisconnected() && seenDisconnected_++ > 0)) return std::nullopt;
        return what_ + QStringLiteral(" dropped: ") +
               (listener_->heard ? listener_->reason : QStringLiteral("no word of why"));
    }

    std::shared_ptr<xmpp::XMPPStream> stream_;
    QString what_;
    std::shared_ptr<DisconnectListener> listener_ = std::make_shared<DisconnectListener>();
    int seenDisconnected_ = 0;
    Watch watch_{[this] { return whyGone(); }};
};

inline std::unique_ptr<ConnectionWatch> watchConnection(const std::shared_ptr<xmpp::XMPPStream>& stream,
                                                        const QString& what) {
    return std::make_unique<ConnectionWatch>(stream, what);
}

// The client as the program makes it, its store at `storePath`, its chat client signed in to the
// bench's chat server as `member`; null when the sign-in did not come.
inline std::shared_ptr<ChatCenter> signInToChatServer(Injector& injector, const ArchivePageServer& server,
                                                      const QString& storePath, const QString& member) {
    AppModule().configure(injector);
    bindIgnoredListeners(injector);
    injector.bindInstance<AuthenticatedURLService>(std::make_shared<FixedChatServer>(
        QStringLiteral("127.0.0.1"), QString::fromLatin1(ArchivePageServer::Domain)));
    injector.bindFactory<Database>(InjectorKeyTovrinDatabase, [storePath](Injector&, const Arguments&) {
        return std::make_shared<Database>(storePath);
    });
    const auto stream = std::make_shared<xmpp::XMPPStream>();
    stream->setHostPort(server.port());
    stream->setTrustedCertificateAuthorities(server.authority());
    injector.bindInstance<xmpp::XMPPStream>(stream);
    const auto center = injector.get<ChatCenter>();
    center->connectToChatWithProfileID(member, QStringLiteral("secret"));
    if (!runUntil([&] { return center->hasConnectedAndAuthenticatedSuccessfully(); })) return nullptr;
    return center;
}

}  // namespace tovrin::bench
