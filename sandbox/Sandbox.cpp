/*
 * Runs a local copy of the service for the client: seven HTTP hosts (web, media, upload,
 * authentication pages, admin, outside, map) and a chat server, all serving one ServiceContext
 * that holds the seeded world, media store, conversation log, moderator and chat server.
 * Construction only builds the hosts and the context. start() seeds the world, binds the admin
 * host before the chat server is made (its URL receives sent-message reports), binds the other
 * hosts, installs endpoints, then starts the chat server, signs in the answering members and seeds
 * the demo member. Each asynchronous step locks a weak pointer from weak_from_this() and rejects
 * with "The sandbox stopped" once the Sandbox is gone, so the Sandbox must be owned by a
 * shared_ptr. reset() and restartChatServer() rerun parts of the same chain.
 */
#include "sandbox/Sandbox.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QSslKey>

#include "platform/foundation/UUID.h"
#include "sandbox/admin/AdminEndpoints.h"
#include "sandbox/admin/SentMessageReports.h"
#include "sandbox/chat/AnswerComposer.h"
#include "sandbox/chat/AnsweringMember.h"
#include "sandbox/chat/ChatServer.h"
#include "sandbox/chat/ChatStanzas.h"
#include "sandbox/chat/ConversationLog.h"
#include "sandbox/chat/SharedChatServer.h"
#include "sandbox/http/HTTPHost.h"
#include "sandbox/media/MediaStore.h"
#include "sandbox/media/PhotoPainter.h"
#include "sandbox/outside/OutsideHosts.h"
#include "sandbox/service/AccountEndpoints.h"
#include "sandbox/service/AuthenticationWebPages.h"
#include "sandbox/service/ConversationEndpoints.h"
#include "sandbox/service/GridEndpoints.h"
#include "sandbox/service/MediaEndpoints.h"
#include "sandbox/service/Moderator.h"
#include "sandbox/service/NoticeEndpoints.h"
#include "sandbox/service/PhotoEndpoints.h"
#include "sandbox/service/PreferenceEndpoints.h"
#include "sandbox/service/ProfileEndpoints.h"
#include "sandbox/service/ServiceContext.h"
#include "sandbox/service/ServiceError.h"
#include "sandbox/world/World.h"
#include "sandbox/world/WorldSeed.h"

namespace tovrin::sandbox {

namespace {

const QString sandboxErrorDomain = QStringLiteral("Sandbox");

// Every rejection in this file except sendCarbon's uses domain "Sandbox", code 1, with the text as
// its description.
Error failure(const QString& description) {
    return Error(sandboxErrorDomain, 1, {{ErrorDescriptionKey, description}});
}

QByteArray readCertificateFile(const QString& name) {
    QFile file(QStringLiteral(TOVRIN_SANDBOX_CERTIFICATE_DIR "/") + name);
    // A missing or unreadable file yields empty bytes rather than an error, and the certificate or
    // key made from them is then null.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The secure hosts' TLS: the certificate for 127.0.0.1 and localhost ("web"), or the one for
// another name ("otherhost").
QSslConfiguration tlsConfiguration(const QString& certificate) {
    // Starting from the default configuration keeps its other settings; only the identity and the
    // peer check change.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(QSslCertificate(readCertificateFile(certificate + ".pem")));
    configuration.setPrivateKey(QSslKey(readCertificateFile(certificate + ".key"), QSsl::Rsa));
    // With VerifyNone the server side asks clients for no certificate.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

// The certificate, its key and the authority are concatenated as one PEM blob, in that order, for
// the chat server.
QByteArray chatCertificateChain() {
    return readCertificateFile("chat.pem") + readCertificateFile("chat.key") +
           readCertificateFile("authority.pem");
}

// The hosts serving pages fall back to this HTML 404; the API hosts fall back to
// errorReply(ServiceError::NotFound).
HTTPReply pageNotFound() {
    return HTTPReply::html("Not found", "<h1>Not found</h1>", 404);
}

}  // namespace

// The hosts are created here but listen only in start().
Sandbox::Sandbox(SandboxOptions options)
    : options_(std::move(options)),
      context_(std::make_shared<ServiceContext>()),
      webHost_(std::make_unique<HTTPHost>("web", errorReply(ServiceError::NotFound))),
      mediaHost_(std::make_unique<HTTPHost>("media", pageNotFound())),
      uploadHost_(std::make_unique<HTTPHost>("upload", errorReply(ServiceError::NotFound))),
      authenticationWebHost_(std::make_unique<HTTPHost>("authenticationWeb", pageNotFound())),
      adminHost_(std::make_unique<HTTPHost>("admin", errorReply(ServiceError::NotFound))),
      outsideHost_(std::make_unique<HTTPHost>("outside", pageNotFound())),
      mapHost_(std::make_unique<HTTPHost>("map", pageNotFound())) {
    // The context holds its own copy of the options, so reset() must update the seed in both
    // copies.
    context_->options = options_;
    context_->world = std::make_shared<World>();
    context_->media = std::make_shared<MediaStore>();
    context_->conversations = std::make_shared<ConversationLog>();
    // The moderator and the composer share the context's world and media through these pointers,
    // so later changes to them must happen in place.
    context_->moderator =
        std::make_shared<Moderator>(context_->world, context_->media, options_.moderationDelay);
    composer_ = std::make_shared<AnswerComposer>(context_->world, context_->media);
}

Sandbox::~Sandbox() {
    stop();
}

QString Sandbox::certificateAuthorityFile() {
    return QStringLiteral(TOVRIN_SANDBOX_CERTIFICATE_DIR "/authority.pem");
}

QByteArray Sandbox::certificateAuthority() {
    return readCertificateFile("authority.pem");
}

bool Sandbox::listen(HTTPHost& host, quint16 port, bool secure) {
    host.setLogging(options_.logRequests);
    // Only the secure hosts get TLS, and they always present the "web" certificate;
    // presentMatchingCertificate() can swap it later.
    return host.listenOn(options_.address, port,
                         secure ? std::optional(tlsConfiguration("web")) : std::nullopt);
}

Promise<void> Sandbox::start() {
    // The world is seeded before any host listens, so the first requests already see members.
    WorldSeed::populate(*context_->world, *context_->media, options_);
    // The admin host binds first, as the own-server branch below builds its report URL from
    // adminURL().
    if (!listen(*adminHost_, options_.adminPort, false))
        return Promise<void>::rejected(
            failure("The admin port is not free: " + QString::number(options_.adminPort)));
    // A shared server is only taken when shareChatServer is set; if take() yields nothing, the
    // sandbox runs its own.
    const std::shared_ptr<SharedChatServer> shared =
        options_.shareChatServer ? SharedChatServer::take(options_.chatDomain, chatCertificateChain())
                                 : nullptr;
    if (shared) {
        // With a shared server the reports go straight to the handler; an own server posts them to
        // the admin host's report path instead.
        context_->chat = std::make_shared<ChatServer>(shared, SentMessageReports::handler(context_));
    } else {
        QUrl reportURL = adminURL();
        reportURL.setPath(SentMessageReports::path);
        context_->chat = std::make_shared<ChatServer>(options_.chatDomain, chatCertificateChain(), reportURL,
                                                      options_.chatAddress);
        context_->chat->server().setLogFile(options_.chatLogFile);
    }
    const std::pair<HTTPHost*, quint16> hosts[] = {
        {webHost_.get(), options_.webPort},
        {mediaHost_.get(), options_.mediaPort},
        {uploadHost_.get(), options_.uploadPort},
        {authenticationWebHost_.get(), options_.authenticationWebPort}};
    // The first busy port rejects start(); hosts already bound stay bound until stop().
    for (const auto& [host, port] : hosts) {
        if (!listen(*host, port, options_.secure))
            return Promise<void>::rejected(
                failure(QStringLiteral("The %1 port is not free: %2").arg(host->name()).arg(port)));
    }
    // The outside and map hosts are always plain HTTP, whatever options_.secure says.
    for (const auto& [host, port] :
         {std::pair{outsideHost_.get(), options_.outsidePort}, std::pair{mapHost_.get(), options_.mapPort}}) {
        if (!listen(*host, port, false))
            return Promise<void>::rejected(
                failure(QStringLiteral("The %1 port is not free: %2").arg(host->name()).arg(port)));
    }
    // The URLs are read only after listening, and before installEndpoints(), so endpoints read
    // them from the context.
    context_->webURL = webHost_->url();
    context_->mediaURL = mediaHost_->url();
    context_->uploadURL = uploadHost_->url();
    context_->authenticationWebURL = authenticationWebHost_->url();
    installEndpoints();
    const std::weak_ptr<Sandbox> weakSelf = weak_from_this();
    // The chain runs chat start, then the answering members, then the demo member; a failure at
    // any step rejects the whole promise.
    return context_->chat->start()
        .then([weakSelf] {
            const std::shared_ptr<Sandbox> self = weakSelf.lock();
            return self ? self->startAnsweringMembers()
                        : Promise<void>::rejected(failure("The sandbox stopped"));
        })
        .then([weakSelf] {
            const std::shared_ptr<Sandbox> self = weakSelf.lock();
            return self ? self->seedDemoMember() : Promise<void>::rejected(failure("The sandbox stopped"));
        });
}

void Sandbox::installEndpoints() {
    // Gate and hold wrap only the web and upload hosts; media, authentication, admin, outside and
    // map requests bypass them.
    const auto gate = [context = context_](const HTTPRequest& request) { return context->gate(request); };
    const auto hold = [context = context_](const HTTPRequest& request,
                                           const std::function<Promise<HTTPReply>()>& handle) {
        return context->hold(request, handle);
    };
    webHost_->setGate(gate);
    webHost_->setHold(hold);
    uploadHost_->setGate(gate);
    uploadHost_->setHold(hold);
    AccountEndpoints::install(*webHost_, context_);
    GridEndpoints::install(*webHost_, context_);
    ProfileEndpoints::install(*webHost_, context_);
    PreferenceEndpoints::install(*webHost_, context_);
    NoticeEndpoints::install(*webHost_, context_);
    ConversationEndpoints::install(*webHost_, context_);
    PhotoEndpoints::install(*uploadHost_, context_);
    MediaEndpoints::install(*mediaHost_, context_->media);
    AuthenticationWebPages::install(*authenticationWebHost_);
    // The admin endpoints get a weak pointer, so the host does not own the Sandbox that owns it.
    AdminEndpoints::install(*adminHost_, weak_from_this(), context_);
    SentMessageReports::install(*adminHost_, context_);
    OutsideHosts::installOutside(*outsideHost_, context_);
    OutsideHosts::installMap(*mapHost_, context_);
}

// One AnsweringMember is made for each member marked isAnswering; each one's chat password is set
// to its xmppToken before it signs in, and the result settles when every member has started.
Promise<void> Sandbox::startAnsweringMembers() {
    std::vector<Promise<void>> started;
    const QString host = chatHost();
    const QString domain = chatDomain();
    const QByteArray authority = certificateAuthority();
    // A busy server ends or refuses sign-ins: the members keep trying while it serves, for as long
    // as its readiness may take.
    const QDeadlineTimer patience(EjabberdServer::readinessPatience);
    const AnsweringMember::ServerCheck serving = [chat = std::weak_ptr<ChatServer>(context_->chat),
                                                  patience] {
        const std::shared_ptr<ChatServer> server = chat.lock();
        if (!server) return Promise<void>::rejected(failure("The sandbox stopped"));
        // readinessPatience is in milliseconds and shown in whole seconds by integer division:
        // 30000 reads "30 s", 1500 reads "1 s".
        if (patience.hasExpired())
            return Promise<void>::rejected(failure(QStringLiteral("The chat server took no sign-in in %1 s")
                                                       .arg(EjabberdServer::readinessPatience / 1000)));
        return server->serving();
    };
    for (const auto& [profileID, member] : context_->world->members()) {
        if (!member.isAnswering) continue;
        auto answering = std::make_shared<AnsweringMember>(
            profileID,
            [composer = composer_, profileID](const QString& senderID, const ChatBody& received) {
                return composer->answer(profileID, senderID, received);
            },
            options_.answerDelay);
        // Each member is kept before its sign-in starts, so stopAnsweringMembers() also stops
        // members still signing in.
        answeringMembers_.push_back(answering);
        const QString token = member.xmppToken;
        // Each member's chain is independent; one member's failure does not hold back the others,
        // only the combined promise.
        started.push_back(context_->chat->setPassword(profileID, token)
                              .then([answering, host, domain, token, authority, serving] {
                                  return answering->start(host, domain, token, authority, serving);
                              }));
    }
    return when(started);
}

void Sandbox::stopAnsweringMembers() {
    // Each member is stopped, then all are dropped, so a later startAnsweringMembers() begins from
    // none.
    for (const auto& answering : answeringMembers_) answering->stop();
    answeringMembers_.clear();
}

void Sandbox::stop() {
    // Members go before the chat server, and the hosts last; with the hosts reset, the URL getters
    // return empty URLs.
    stopAnsweringMembers();
    if (context_->chat) context_->chat->stop();
    webHost_.reset();
    mediaHost_.reset();
    uploadHost_.reset();
    authenticationWebHost_.reset();
    adminHost_.reset();
    outsideHost_.reset();
    mapHost_.reset();
}

// Reseeds without rebinding: the same hosts and chat server stay, the world, media and log are
// emptied, and the chain after the chat restart matches start()'s.
Promise<void> Sandbox::reset(quint64 seed) {
    stopAnsweringMembers();
    options_.seed = seed;
    context_->options.seed = seed;
    *context_->world = World();
    context_->media->clear();
    context_->conversations->clear();
    WorldSeed::populate(*context_->world, *context_->media, options_);
    const std::weak_ptr<Sandbox> weakSelf = weak_from_this();
    return context_->chat->restartEmpty()
        .then([weakSelf] {
            const std::shared_ptr<Sandbox> self = weakSelf.lock();
            return self ? self->startAnsweringMembers()
                        : Promise<void>::rejected(failure("The sandbox stopped"));
        })
        .then([weakSelf] {
            const std::shared_ptr<Sandbox> self = weakSelf.lock();
            return self ? self->seedDemoMember() : Promise<void>::rejected(failure("The sandbox stopped"));
        });
}

// Only a stopped server may be restarted; the demo member is not reseeded here, since the server
// kept its data.
Promise<void> Sandbox::restartChatServer() {
    if (context_->chat->server().isRunning())
        return Promise<void>::rejected(failure("The chat server is running"));
    // Their connections went with the server.
    stopAnsweringMembers();
    const std::weak_ptr<Sandbox> weakSelf = weak_from_this();
    return context_->chat->server().start().then([weakSelf] {
        const std::shared_ptr<Sandbox> self = weakSelf.lock();
        return self ? self->startAnsweringMembers() : Promise<void>::rejected(failure("The sandbox stopped"));
    });
}

Promise<void> Sandbox::sendThroughServer(const QString& senderID, const QString& targetID, ChatBody content,
                                         const QString& messageID) {
    const xmpp::XMPPMessage message =
        ChatStanzas::chatMessage(messageID, senderID, targetID, chatDomain(), content);
    // Sending sets the stanza's "from", which the log reads.
    Promise<void> sent = context_->chat->sendAs(senderID, message);
    // The log is written once the send is issued, not when it completes; the returned promise
    // tracks the send itself.
    context_->conversations->record(message);
    return sent;
}

// One after another, so that the archive's order of arrival is the order of the times. The server
// hands each member's messages on in the order it took them, so once a member's archive holds the
// last one sent to that member, and the last one that member sent (written apart, as the sender's
// copy), it holds them all.
Promise<void> Sandbox::sendInTurn(const QList<OutgoingMessage>& messages) {
    // Each message's send is chained on the previous one, so at most one is in flight.
    Promise<void> sent = Promise<void>::resolved();
    QMap<QString, QString> lastMessageTo;
    QMap<QString, QString> lastMessageFrom;
    const std::weak_ptr<Sandbox> weakSelf = weak_from_this();
    for (const OutgoingMessage& message : messages) {
        const QString& messageID = message.messageID;
        // insert() overwrites, so each map keeps only the last id per member. Example: A→B m1, B→A
        // m2, A→B m3 gives To {B: m3, A: m2} and From {A: m3, B: m2}; four archive waits follow.
        lastMessageTo.insert(message.targetID, messageID);
        lastMessageFrom.insert(message.senderID, messageID);
        sent = sent.then([weakSelf, message, messageID] {
            const std::shared_ptr<Sandbox> self = weakSelf.lock();
            return self ? self->sendThroughServer(message.senderID, message.targetID, message.content,
                                                  messageID)
                        : Promise<void>::rejected(failure("The sandbox stopped"));
        });
    }
    return sent.then([weakSelf, lastMessageTo, lastMessageFrom] {
        const std::shared_ptr<Sandbox> self = weakSelf.lock();
        if (!self) return Promise<void>::rejected(failure("The sandbox stopped"));
        std::vector<Promise<void>> archived;
        for (const QMap<QString, QString>* lasts : {&lastMessageTo, &lastMessageFrom}) {
            for (auto last = lasts->cbegin(); last != lasts->cend(); ++last)
                archived.push_back(self->context_->chat->untilArchived(last.key(), last.value()));
        }
        return when(archived);
    });
}

// Sets each archived message's date to its content timestamp; all requests run at once.
Promise<void> Sandbox::dateArchivedAsWritten(const QList<OutgoingMessage>& messages) {
    std::vector<Promise<void>> dated;
    for (const OutgoingMessage& message : messages)
        dated.push_back(context_->chat->dateArchived(message.messageID, message.content.timestamp));
    return when(dated);
}

// Messages alternate, starting with the member, their timestamps one millisecond apart and ending
// at now. For count 3: the member's at now−2, the peer's at now−1, the member's at now.
QList<Sandbox::OutgoingMessage> Sandbox::history(const QString& memberID, const QString& peerID, int count) {
    const qint64 now = qint64(Date::now().millisecondsSince1970());
    QList<OutgoingMessage> messages;
    for (int index = 0; index < count; ++index) {
        const bool fromMember = index % 2 == 0;
        messages.append(
            {fromMember ? memberID : peerID, fromMember ? peerID : memberID,
             ChatBody{QStringLiteral("text"), QStringLiteral("Message %1 of %2").arg(index + 1).arg(count),
                      now - qint64(count - 1 - index)}});
    }
    return messages;
}

Promise<void> Sandbox::exchangeHistory(const QString& memberID, const QString& peerID, int count) {
    World& world = *context_->world;
    // A member writing to themselves, an unknown member or a negative count is refused before
    // anything is sent.
    if (!world.member(memberID) || !world.member(peerID) || memberID == peerID || count < 0)
        return Promise<void>::rejected(failure("Unknown members"));
    return sendInTurn(history(memberID, peerID, count));
}

Promise<void> Sandbox::startConversations(const QString& memberID, int count) {
    World& world = *context_->world;
    if (!world.member(memberID) || count < 0) return Promise<void>::rejected(failure("Unknown member"));
    // Senders are taken in members() order, skipping the member, anyone already in a conversation
    // with them and anyone blocked either way.
    const QSet<QString> peers = context_->conversations->peersOf(memberID);
    QStringList senders;
    for (const auto& [profileID, member] : world.members()) {
        if (senders.size() == count) break;
        if (profileID == memberID || peers.contains(profileID) || world.isBlockedBetween(memberID, profileID))
            continue;
        senders << profileID;
    }
    // Too few eligible members rejects before anything is sent.
    if (senders.size() < count) return Promise<void>::rejected(failure("Too few members to write"));
    const qint64 now = qint64(Date::now().millisecondsSince1970());
    QList<OutgoingMessage> messages;
    for (int index = 0; index < count; ++index) {
        messages.append(
            {senders[index], memberID,
             ChatBody{QStringLiteral("text"),
                      QStringLiteral("Hi, this is %1.").arg(world.member(senders[index])->displayName),
                      now - qint64(count - 1 - index)}});
    }
    return sendInTurn(messages);
}

Promise<void> Sandbox::seedDemoConversations() {
    // Only the first member with the demo email gets these conversations; with none, nothing
    // happens.
    if (options_.demoConversations <= 0) return Promise<void>::resolved();
    for (const auto& [profileID, member] : context_->world->members()) {
        if (member.email == WorldSeed::demoEmail)
            return startConversations(profileID, options_.demoConversations);
    }
    return Promise<void>::resolved();
}

// The demo member's inbox, then the further conversations asked for, one after the other.
Promise<void> Sandbox::seedDemoMember() {
    const std::weak_ptr<Sandbox> weakSelf = weak_from_this();
    // Wraps a member function as a continuation that runs it only while the Sandbox is alive.
    const auto then = [weakSelf](Promise<void> (Sandbox::*step)()) {
        return [weakSelf, step] {
            const std::shared_ptr<Sandbox> self = weakSelf.lock();
            return self ? ((*self).*step)() : Promise<void>::rejected(failure("The sandbox stopped"));
        };
    };
    return seedDemoInbox()
        .then(then(&Sandbox::seedDemoConversations))
        .then(then(&Sandbox::forgetDemoOfflineMessages));
}

// The demo member's seeded messages reached an earlier device of the member: the chat server keeps
// none of them to deliver at the next sign-in, so the inbox shows them as the service lists them,
// page by page, and they stay unread there.
Promise<void> Sandbox::forgetDemoOfflineMessages() {
    // With nothing seeded for the demo member there are no offline messages to discard.
    if (!options_.demoInbox && options_.demoConversations <= 0) return Promise<void>::resolved();
    for (const auto& [profileID, member] : context_->world->members()) {
        if (member.email == WorldSeed::demoEmail) return context_->chat->discardOfflineMessages(profileID);
    }
    return Promise<void>::resolved();
}

// A long conversation (more than three archive pages of 50, the last message the peer's, unread),
// two unread texts, a photo and a position from three more members; none of them answers chats.
Promise<void> Sandbox::seedDemoInbox() {
    if (!options_.demoInbox) return Promise<void>::resolved();
    QString demoID;
    QStringList peers;
    // The peers are the first four non-answering members in members() order, the demo member
    // excluded.
    for (const auto& [profileID, member] : context_->world->members()) {
        if (member.email == WorldSeed::demoEmail) {
            demoID = profileID;
        } else if (!member.isAnswering && peers.size() < 4) {
            peers << profileID;
        }
    }
    // Without a demo member or four peers, nothing is seeded and the promise still resolves.
    if (demoID.isEmpty() || peers.size() < 4) return Promise<void>::resolved();

    // 160 messages fill more than three pages of 50; index 159 is odd, so the last is the peer's.
    QList<OutgoingMessage> messages = history(demoID, peers[0], 160);
    const qint64 now = qint64(Date::now().millisecondsSince1970());
    // A message the composer cannot build is dropped silently; the age is in milliseconds, so
    // 86400000 is one day, 7200000 two hours, 3600000 one hour and 3590000 ten seconds later.
    const auto add = [&](const QString& senderID, const QString& type, const QString& text, qint64 age) {
        std::optional<ChatBody> content = composer_->compose(senderID, type, text);
        if (!content) return;
        content->timestamp = now - age;
        messages.append({senderID, demoID, *content});
    };
    add(peers[3], QStringLiteral("map"), QString(), 86400000);
    add(peers[2], QStringLiteral("image"), QString(), 7200000);
    add(peers[1], QStringLiteral("text"), QStringLiteral("Are you around this weekend?"), 3600000);
    add(peers[1], QStringLiteral("text"), QStringLiteral("There is a concert by the river."), 3590000);
    const std::weak_ptr<Sandbox> weakSelf = weak_from_this();
    // Once every message is archived, each archive entry is dated by its content timestamp.
    return sendInTurn(messages).then([weakSelf, messages] {
        const std::shared_ptr<Sandbox> self = weakSelf.lock();
        return self ? self->dateArchivedAsWritten(messages)
                    : Promise<void>::rejected(failure("The sandbox stopped"));
    });
}

QUrl Sandbox::webURL() const {
    // Each getter returns an empty URL once stop() has reset its host.
    return webHost_ ? webHost_->url() : QUrl();
}

QUrl Sandbox::mediaURL() const {
    return mediaHost_ ? mediaHost_->url() : QUrl();
}

QUrl Sandbox::uploadURL() const {
    return uploadHost_ ? uploadHost_->url() : QUrl();
}

QUrl Sandbox::authenticationWebURL() const {
    return authenticationWebHost_ ? authenticationWebHost_->url() : QUrl();
}

QUrl Sandbox::adminURL() const {
    return adminHost_ ? adminHost_->url() : QUrl();
}

QUrl Sandbox::outsideURL() const {
    return outsideHost_ ? outsideHost_->url() : QUrl();
}

QUrl Sandbox::mapURL() const {
    return mapHost_ ? mapHost_->url() : QUrl();
}

QString Sandbox::chatHost() const {
    return context_->chat ? context_->chat->host() : QString();
}

QString Sandbox::chatDomain() const {
    return options_.chatDomain;
}

qint64 Sandbox::chatServerProcessID() const {
    // Zero stands for no chat server.
    return context_->chat ? context_->chat->server().processID() : 0;
}

// A few drawn photos for the client's in-window picker: portrait, landscape, tall, one stored on its
// side with an orientation tag that turns it upright, and a nearly blank one that moderation rejects.
bool Sandbox::writePictures(const QString& folder) {
    // If the folder cannot be made, nothing is written.
    if (!QDir().mkpath(folder)) return false;
    const auto write = [&](const QString& name, const QImage& image,
                           QImageIOHandler::Transformations transformation =
                               QImageIOHandler::TransformationNone) {
        QImageWriter writer(QDir(folder).filePath(name), "jpeg");
        writer.setQuality(90);
        writer.setTransformation(transformation);
        return writer.write(image);
    };
    QImage blank(1200, 1200, QImage::Format_RGB32);
    blank.fill(QColor(236, 236, 236));
    // Turned a quarter left on disk; the tag turns it back.
    const QImage sideways = PhotoPainter::portrait(44, {960, 1280}).transformed(QTransform().rotate(-90));
    // The && chain stops at the first failed write, leaving the later files unwritten.
    return write("1 Portrait.jpg", PhotoPainter::portrait(41, {1200, 1600})) &&
           write("2 Landscape.jpg", PhotoPainter::snapshot(42, {1600, 1200})) &&
           write("3 Tall.jpg", PhotoPainter::portrait(43, {600, 1800})) &&
           write("4 Sideways.jpg", sideways, QImageIOHandler::TransformationRotate90) &&
           write("5 Nearly blank.jpg", blank);
}

bool Sandbox::writeClientConfiguration(const QString& path) const {
    // The pictures go in a folder beside the configuration file, which names it with an absolute
    // path.
    const QString pictures = QFileInfo(path).absoluteDir().filePath(QStringLiteral("sandbox-pictures"));
    if (!writePictures(pictures)) return false;
    const QJsonObject configuration{
        {"TovrinPicturesFolder", pictures},
        {"TovrinHostURL", webURL().toString()},
        {"TovrinHelpCenterURL", authenticationWebURL().toString()},
        {"TovrinExtraTrustedCAFile", certificateAuthorityFile()},
        {"RemoteNotificationDeviceToken", remoteNotificationDeviceToken},
        {"TovrinCollectorURL", outsideURL().toString() + "/collect"},
        {"TovrinAdsURL", outsideURL().toString() + "/ads"},
        {"TovrinAppStoreURL", outsideURL().toString() + "/store"},
        {"TovrinMapTileURLTemplate", mapURL().toString() + "/tiles/{z}/{x}/{y}.png"},
        {"TovrinGeocoderURL", mapURL().toString()},
        // The phone stands where the seeded members live.
        {"TovrinFixedLocation", QJsonObject{{"latitude", options_.defaultPosition.latitude},
                                            {"longitude", options_.defaultPosition.longitude}}}};
    QFile file(path);
    // Fails if the file cannot be opened or nothing is written.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(QJsonDocument(configuration).toJson()) > 0;
}

std::optional<QString> Sandbox::sendMessage(const QString& senderID, const QString& targetID,
                                            const QString& type, const QString& text, bool withPosition,
                                            std::optional<qint64> timestamp,
                                            std::optional<QString> messageID) {
    // Only the target is checked here; a sender the composer cannot serve makes compose() fail
    // instead.
    if (!context_->world->member(targetID)) return std::nullopt;
    std::optional<ChatBody> content = composer_->compose(senderID, type, text, withPosition);
    if (!content) return std::nullopt;
    if (timestamp) content->timestamp = *timestamp;
    // An online answering member sends over its own connection; otherwise the server sends on the
    // sender's behalf and the log records it.
    for (const auto& answering : answeringMembers_) {
        if (answering->profileID() == senderID && answering->isOnline())
            return answering->send(targetID, *content, messageID);
    }
    ChatBody stamped = *content;
    // Only this path stamps the current time when none is given; the answering path keeps the
    // composer's timestamp.
    if (!timestamp) stamped.timestamp = qint64(Date::now().millisecondsSince1970());
    const QString id = messageID.value_or(makeUUIDString());
    const xmpp::XMPPMessage message = ChatStanzas::chatMessage(id, senderID, targetID, chatDomain(), stamped);
    // The send's promise is not awaited: the id is returned as soon as the send is issued.
    context_->chat->sendAs(senderID, message);
    context_->conversations->record(message);
    return id;
}

Promise<QString> Sandbox::sendCarbon(const QString& memberID, const QString& targetID, const QString& text,
                                     std::optional<qint64> timestamp, std::optional<QString> messageID) {
    // Unlike failure(), this error carries no description.
    if (!context_->world->member(memberID) || !context_->world->member(targetID))
        return Promise<QString>::rejected(Error(QStringLiteral("Sandbox"), 1));
    const ChatBody content{QStringLiteral("text"), text,
                           timestamp.value_or(qint64(Date::now().millisecondsSince1970()))};
    const QString id = messageID.value_or(makeUUIDString());
    const QString member = context_->chat->addressOf(memberID);
    // The carbon is addressed from and to the member's own address, copying a message sent from
    // another resource, "/elsewhere".
    const xmpp::XMPPMessage carbon =
        ChatStanzas::sentCarbon(ChatStanzas::chatMessage(id, memberID, targetID, chatDomain(), content),
                                member, member + QStringLiteral("/elsewhere"));
    // The promise resolves with the message id once the server takes the stanza.
    return context_->chat->server().sendStanza(member, member, carbon.compactXMLString()).then([id] {
        return id;
    });
}

void Sandbox::presentMatchingCertificate(bool matching) {
    // With matching false the hosts present the "otherhost" certificate, whose name does not match
    // the hosts' addresses.
    const QSslConfiguration configuration = tlsConfiguration(matching ? "web" : "otherhost");
    for (HTTPHost* host :
         {webHost_.get(), mediaHost_.get(), uploadHost_.get(), authenticationWebHost_.get()}) {
        // Hosts that are gone or plain HTTP are skipped.
        if (host && host->isSecure()) host->setTLSConfiguration(configuration);
    }
}

}  // namespace tovrin::sandbox
