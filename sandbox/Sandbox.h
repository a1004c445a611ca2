#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/UUID.h"
#include "platform/promise/Promise.h"
#include "sandbox/SandboxOptions.h"
#include "sandbox/chat/ChatStanzas.h"

namespace tovrin::sandbox {

class AnswerComposer;
class AnsweringMember;
class HTTPHost;
struct ServiceContext;

// A local Tovrin service with a seeded world, on loopback: the web host (JSON under "/v3/"), the
// media, upload and authentication web hosts, the chat server (ejabberd on its own 127.0.0.N),
// the members the sandbox runs, who answer chats, and an admin interface for tests and demos. Runs
// on the main thread, in its own process (`tovrin-sandbox`) or in a test's.
class Sandbox : public std::enable_shared_from_this<Sandbox> {
public:
    // The device token the client's configuration names, so that push registration runs end to end.
    static inline const QString remoteNotificationDeviceToken =
        QStringLiteral("5a1d0c0ffee0ddba11c0ffee5a1d0c0ffee0ddba11c0ffee5a1d0c0ffee0ddba");

    explicit Sandbox(SandboxOptions options = {});
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    // Seeds the world, listens on every host, starts the chat server and signs in the members the
    // sandbox runs; settles once everything is ready, or fails with the first failure.
    Promise<void> start();
    // Ends the answering members, the chat server and every host: nothing is left running or
    // listening.
    void stop();
    // A new world from the seed, with an empty chat server.
    Promise<void> reset(quint64 seed);
    // The chat server again after it stopped or was killed, with its accounts, archives and stored
    // messages, and the answering members signed in again; fails while it runs.
    Promise<void> restartChatServer();

    QUrl webURL() const;
    QUrl mediaURL() const;
    QUrl uploadURL() const;
    QUrl authenticationWebURL() const;
    QUrl adminURL() const;
    // The collector, ads and store page host, and the map host.
    QUrl outsideURL() const;
    QUrl mapURL() const;
    QString chatHost() const;
    QString chatDomain() const;
    qint64 chatServerProcessID() const;
    const SandboxOptions& options() const { return options_; }
    std::shared_ptr<ServiceContext> context() const { return context_; }

    // The sandbox's certificate authority (PEM), which signs the chat server's and the secure hosts'
    // certificates.
    static QString certificateAuthorityFile();
    static QByteArray certificateAuthority();
    // The client's configuration for this sandbox: the host address ("TovrinHostURL"), the
    // authority to trust ("TovrinExtraTrustedCAFile") and the device token
    // ("RemoteNotificationDeviceToken"), the outside services ("TovrinCollectorURL", "TovrinAdsURL",
    // "TovrinAppStoreURL") and the map ("TovrinMapTileURLTemplate", "TovrinGeocoderURL"), as a JSON
    // object for `--info`.
    // Also the client's pictures folder ("TovrinPicturesFolder"), "sandbox-pictures" beside the file.
    bool writeClientConfiguration(const QString& path) const;
    // Five drawn photos for the client's picker, one of them nearly blank.
    static bool writePictures(const QString& folder);

    // Sends a chat message as the member ("text" with the text, "image" with a drawn photo, "map"
    // with the member's position, or none with `withPosition` off): through the member's own
    // connection when the sandbox runs the member, otherwise through the chat server. Dated
    // `timestamp` (milliseconds since 1970, the sender's clock) when given, else now; under
    // `messageID` when given (a copy under an id sent before), else a new one. The message id;
    // nothing for an unknown member or kind.
    std::optional<QString> sendMessage(const QString& senderID, const QString& targetID, const QString& type,
                                       const QString& text, bool withPosition = true,
                                       std::optional<qint64> timestamp = std::nullopt,
                                       std::optional<QString> messageID = std::nullopt);
    // The chat server hands the member's connected programs the copy of a text the member sent
    // `targetID` from another phone (a "sent" carbon), dated and under an id as for `sendMessage`;
    // the text itself goes to nobody. Settles with the message id once the chat server took the
    // copy, so copies asked for one after another come in that order; fails for an unknown member.
    Promise<QString> sendCarbon(const QString& memberID, const QString& targetID, const QString& text,
                                std::optional<qint64> timestamp = std::nullopt,
                                std::optional<QString> messageID = std::nullopt);
    // The two members exchange `count` text messages, taking turns from `memberID`, a millisecond
    // apart and ending now; settles once both members' archives hold all of them. Fails for an
    // unknown member.
    Promise<void> exchangeHistory(const QString& memberID, const QString& peerID, int count);
    // `count` members who have exchanged nothing with the member yet each send the member one text,
    // a millisecond apart and ending now; settles once the member's archive holds all of them. Fails
    // for an unknown member, or when the world has too few such members.
    Promise<void> startConversations(const QString& memberID, int count);
    // The secure hosts present their own certificate, or one for another name.
    void presentMatchingCertificate(bool matching);

private:
    bool listen(HTTPHost& host, quint16 port, bool secure);
    void installEndpoints();
    Promise<void> startAnsweringMembers();
    Promise<void> seedDemoMember();
    Promise<void> seedDemoInbox();
    Promise<void> seedDemoConversations();
    Promise<void> forgetDemoOfflineMessages();
    struct OutgoingMessage {
        QString senderID;
        QString targetID;
        ChatBody content;
        QString messageID = makeUUIDString();
    };
    // Through the chat server, bypassing the members the sandbox runs, recorded in the log.
    Promise<void> sendThroughServer(const QString& senderID, const QString& targetID, ChatBody content,
                                    const QString& messageID);
    // Sends them one after another; settles once each recipient's archive holds all it was sent.
    Promise<void> sendInTurn(const QList<OutgoingMessage>& messages);
    // The archive holds them as taken at their own times: a history seeded before any member
    // signed in, which the server would have taken when it was written.
    Promise<void> dateArchivedAsWritten(const QList<OutgoingMessage>& messages);
    // `count` texts between the two, taking turns from `memberID`, one millisecond apart, ending now.
    static QList<OutgoingMessage> history(const QString& memberID, const QString& peerID, int count);
    void stopAnsweringMembers();

    SandboxOptions options_;
    std::shared_ptr<ServiceContext> context_;
    std::shared_ptr<AnswerComposer> composer_;
    std::unique_ptr<HTTPHost> webHost_;
    std::unique_ptr<HTTPHost> mediaHost_;
    std::unique_ptr<HTTPHost> uploadHost_;
    std::unique_ptr<HTTPHost> authenticationWebHost_;
    std::unique_ptr<HTTPHost> adminHost_;
    std::unique_ptr<HTTPHost> outsideHost_;
    std::unique_ptr<HTTPHost> mapHost_;
    std::vector<std::shared_ptr<AnsweringMember>> answeringMembers_;
};

}  // namespace tovrin::sandbox
