#pragma once

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

#include "platform/promise/Promise.h"
#include "platform/xmpp/XMPPMessage.h"
#include "sandbox/chat/SharedChatServer.h"
#include "sandbox/ejabberd/EjabberdServer.h"

namespace tovrin::sandbox {

// The sandbox's chat server: ejabberd with the members' accounts, whose passwords are the chat
// tokens the web service issues, and the messages the service itself sends. Operations on one
// account run one after another, in the order asked. The server is its own, or the process's
// shared one (`SharedChatServer`), which it has to itself between `start` and `stop`; operations
// asked before the start settles wait for it.
class ChatServer : public std::enable_shared_from_this<ChatServer> {
public:
    // A server of its own, which posts the messages members send to `sentMessageReportURL`.
    ChatServer(const QString& domain, const QByteArray& certificateChain, const QUrl& sentMessageReportURL,
               const QString& address = {});
    // The shared server, which hands the messages members send to `sentMessageReports`.
    ChatServer(std::shared_ptr<SharedChatServer> shared, SharedChatServer::Reports sentMessageReports);

    // Settles once the server runs, without accounts, archives or stored messages.
    Promise<void> start();
    // Ends the server with its accounts, archives and stored messages, or leaves the shared one to
    // the next user. Nothing more is asked of the server afterwards.
    void stop();
    // Starts again without accounts, archives or stored messages.
    Promise<void> restartEmpty();

    // Settles once the server takes a connection; fails saying why it cannot (it ended, or stopped
    // listening while it runs, with the end of its log), or once stopped.
    Promise<void> serving() const;

    // The address clients connect to and the domain of the members' addresses.
    const QString& host() const { return server_->address(); }
    const QString& domain() const { return server_->domain(); }
    QString addressOf(const QString& profileID) const;

    // The member's chat password becomes `password`; the first time, the account is made.
    Promise<void> setPassword(const QString& profileID, const QString& password);
    // Makes an account (with an unguessable password) for a member who has none, so that the
    // server keeps the messages sent to the member.
    Promise<void> ensureAccount(const QString& profileID);
    Promise<void> removeAccount(const QString& profileID);
    // How often a member's account was asked for with `ensureAccount`.
    int accountRequests(const QString& profileID) const { return accountRequests_.value(profileID); }
    // New accounts wait until `release` is fulfilled, as they would behind a slow admin step.
    void holdAccountCreation(Promise<void> release) { accountCreationHold_ = std::move(release); }
    Promise<void> closeSessions(const QString& profileID);
    // How many chat sessions of the member's the server holds now (its connected clients).
    Promise<int> sessionCount(const QString& profileID);
    // Delivers the message as if the member `senderID` had sent it (its "from" is set to that
    // member's address), once the recipient has an account.
    Promise<void> sendAs(const QString& senderID, xmpp::XMPPMessage message);

    // Settles once the member's archive holds the message: the server took it and handed it to the
    // member, or kept it for the member's return. A message to a member who is away is kept before
    // the server answers the sending; one to a member who is present is archived as the member's
    // session takes it, later.
    Promise<void> untilArchived(const QString& profileID, const QString& messageID);
    // Dates the archived copies of a message at `milliseconds` since 1970, as if the server had
    // taken it then; for a history written before anyone could have fetched it.
    Promise<void> dateArchived(const QString& messageID, qint64 milliseconds);
    // Forgets the messages kept for members while they were away, as if each member's earlier
    // device had taken them, until `profileID` has none left. What a present member's device took
    // was never kept.
    Promise<void> discardOfflineMessages(const QString& profileID);
    EjabberdServer& server() { return *server_; }

private:
    Promise<void> afterPrevious(const QString& profileID,
                                std::function<Promise<void>(ChatServer&)> operation);
    Promise<void> registerAccount(const QString& profileID, const QString& password);

    // Asks `check` again until it answers yes (settles), or fails with `description` after the
    // patience a busy machine needs.
    Promise<void> askUntil(std::function<Promise<bool>(ChatServer&)> check, const QString& description);
    void forgetAccounts();
    // Once stopped, whatever was asked before fails rather than reaching the next user's server.
    Promise<void> unlessStopped(const std::function<Promise<void>()>& operation) const;

    const std::shared_ptr<EjabberdServer> server_;
    const std::shared_ptr<SharedChatServer> shared_;
    const SharedChatServer::Reports sentMessageReports_;
    bool stopped_ = false;
    QSet<QString> accounts_;
    Promise<void> started_ = Promise<void>::resolved();
    QMap<QString, Promise<void>> lastOperations_;
    QMap<QString, int> accountRequests_;
    Promise<void> accountCreationHold_ = Promise<void>::resolved();
};

}  // namespace tovrin::sandbox
