/*
 * Drives one chat domain, either on its own server or on a shared one it prepares and releases.
 * Account work is chained per profile through lastOperations_, so creations, password changes and
 * removals for one member run one after another and all wait for the start. accounts_ records
 * which accounts this side takes as made. Server calls go through unlessStopped, which rejects
 * once stop ran, and askUntil polls a server command until a condition holds or the patience runs
 * out. forgetAccounts clears the per-member state whenever the server stops or is emptied.
 */
#include "sandbox/chat/ChatServer.h"

#include <QDeadlineTimer>
#include <QTimer>

#include "sandbox/world/World.h"

namespace tovrin::sandbox {

namespace {

// How long the server may take to archive or delete what it took; a machine busy with many servers
// (parallel tests under the sanitizers) is far slower than an idle one.
constexpr int patience = 120000;
// Milliseconds between two asks. With the 120000 ms patience, that allows roughly 1200 asks per
// wait at most.
constexpr int askingInterval = 100;

}  // namespace

ChatServer::ChatServer(const QString& domain, const QByteArray& certificateChain,
                       const QUrl& sentMessageReportURL, const QString& address)
    : server_(std::make_shared<EjabberdServer>(domain, certificateChain, sentMessageReportURL, address)) {}

ChatServer::ChatServer(std::shared_ptr<SharedChatServer> shared, SharedChatServer::Reports sentMessageReports)
    : server_(shared->server()),
      shared_(std::move(shared)),
      sentMessageReports_(std::move(sentMessageReports)) {}

Promise<void> ChatServer::start() {
    stopped_ = false;
    // A shared server is prepared with this side's report handler, and an own one is started.
    // Account operations for a profile with none pending first wait on this promise.
    started_ = shared_ ? shared_->prepare(sentMessageReports_) : server_->start();
    return started_;
}

void ChatServer::stop() {
    // Only the first stop releases or discards the server; the accounts are forgotten on every
    // call.
    if (!stopped_) {
        if (shared_) {
            shared_->release();
        } else {
            server_->discard();
        }
    }
    stopped_ = true;
    forgetAccounts();
}

Promise<void> ChatServer::restartEmpty() {
    // The shared server stays this one's while it is emptied.
    if (shared_) {
        // start prepares the shared server again, which removes its accounts, so only the local
        // record is dropped here.
        forgetAccounts();
    } else {
        stop();
    }
    return start();
}

void ChatServer::forgetAccounts() {
    accounts_.clear();
    lastOperations_.clear();
    accountRequests_.clear();
}

// Rejects with code 1 once stopped, without running the operation; code 1 also means the server
// object itself is gone.
Promise<void> ChatServer::unlessStopped(const std::function<Promise<void>()>& operation) const {
    return stopped_ ? Promise<void>::rejected(Error(QStringLiteral("ChatServer"), 1)) : operation();
}

Promise<void> ChatServer::serving() const {
    return unlessStopped([&] { return server_->serving(); });
}

QString ChatServer::addressOf(const QString& profileID) const {
    return profileID + QLatin1Char('@') + server_->domain();
}

Promise<void> ChatServer::afterPrevious(const QString& profileID,
                                        std::function<Promise<void>(ChatServer&)> operation) {
    // The first waits for the start: the shared server removes every account it had while it is
    // prepared, a new one with them.
    const Promise<void> previous = lastOperations_.value(profileID, started_);
    // Whatever became of the previous operation, this one runs after it, unless the server went.
    const std::weak_ptr<ChatServer> weakSelf = weak_from_this();
    const Promise<void> next =
        previous.catchError([](const Error&) { return Promise<void>::resolved(); })
            .then([weakSelf, operation = std::move(operation)] {
                const std::shared_ptr<ChatServer> self = weakSelf.lock();
                if (!self) return Promise<void>::rejected(Error(QStringLiteral("ChatServer"), 1));
                return self->unlessStopped([&] { return operation(*self); });
            });
    // Stored before it settles, so the next call for this profile chains on it; entries are
    // dropped only by forgetAccounts.
    lastOperations_.insert(profileID, next);
    return next;
}

Promise<void> ChatServer::registerAccount(const QString& profileID, const QString& password) {
    // Marked as made before the server is asked, so calls chained after this one treat it as
    // existing; the catch below undoes that on failure.
    accounts_.insert(profileID);
    const std::weak_ptr<ChatServer> weakSelf = weak_from_this();
    // Creation waits on accountCreationHold_ and fails with it if that promise rejects.
    return accountCreationHold_
        .then([weakSelf, profileID, password] {
            const std::shared_ptr<ChatServer> self = weakSelf.lock();
            if (!self) return Promise<void>::rejected(Error(QStringLiteral("ChatServer"), 1));
            return self->unlessStopped([&] { return self->server_->createAccount(profileID, password); });
        })
        .catchError([weakSelf, profileID](const Error& error) {
            // An account the server did not make is made at the member's next sign-in, not taken
            // for made.
            if (const std::shared_ptr<ChatServer> self = weakSelf.lock()) self->accounts_.remove(profileID);
            return Promise<void>::rejected(error);
        });
}

Promise<void> ChatServer::setPassword(const QString& profileID, const QString& password) {
    return afterPrevious(profileID, [profileID, password](ChatServer& self) {
        // An account not yet made is created with the new password instead of changed.
        if (!self.accounts_.contains(profileID)) return self.registerAccount(profileID, password);
        return self.server_->setPassword(profileID, password);
    });
}

Promise<void> ChatServer::ensureAccount(const QString& profileID) {
    // Counted even when the account already exists.
    ++accountRequests_[profileID];
    return afterPrevious(profileID, [profileID](ChatServer& self) {
        // A made account resolves at once; any other is created with a random token as its
        // password.
        if (self.accounts_.contains(profileID)) return Promise<void>::resolved();
        return self.registerAccount(profileID, World::randomToken());
    });
}

Promise<void> ChatServer::removeAccount(const QString& profileID) {
    return afterPrevious(profileID, [profileID](ChatServer& self) {
        // Forgotten before the server confirms, so a later ensureAccount creates it again even if
        // the removal fails.
        self.accounts_.remove(profileID);
        return self.server_->removeAccount(profileID);
    });
}

Promise<void> ChatServer::closeSessions(const QString& profileID) {
    // Not chained per profile: it runs at once, even while account work for the member is pending.
    return unlessStopped([&] { return server_->kickUser(profileID); });
}

Promise<int> ChatServer::sessionCount(const QString& profileID) {
    // Rejected directly with code 1, as unlessStopped only takes operations giving Promise<void>.
    if (stopped_) return Promise<int>::rejected(Error(QStringLiteral("ChatServer"), 1));
    // A missing resources field reads as 0 sessions.
    return server_->command(QStringLiteral("num_resources"), {{"user", profileID}, {"host", domain()}})
        .then([](const QJsonValue& answer) { return answer.toObject().value("resources").toInt(); });
}

Promise<void> ChatServer::askUntil(std::function<Promise<bool>(ChatServer&)> check,
                                   const QString& description) {
    auto [settled, resolver] = Promise<void>::pending();
    const QDeadlineTimer deadline(patience);
    // The loop reschedules itself, so it lives in a shared_ptr and captures only a weak reference
    // to itself; the finally below holds the strong one until the wait settles.
    const auto ask = std::make_shared<std::function<void()>>();
    *ask = [weakSelf = weak_from_this(), weakAsk = std::weak_ptr<std::function<void()>>(ask),
            check = std::move(check), description, resolver, deadline] {
        const std::shared_ptr<ChatServer> self = weakSelf.lock();
        // A stop during the wait rejects with code 1 at the next ask.
        if (!self || self->stopped_) return resolver.reject(Error(QStringLiteral("ChatServer"), 1));
        // A check that fails ends the wait with its error, without asking again.
        check(*self)
            .then([weakAsk, description, resolver, deadline](bool done) {
                const auto again = weakAsk.lock();
                if (done || !again) return resolver.fulfill();
                // Past the deadline the wait fails with code 2 and the description; the deadline
                // is checked only after an ask answers false.
                if (deadline.hasExpired())
                    return resolver.reject(
                        Error(QStringLiteral("ChatServer"), 2, {{ErrorDescriptionKey, description}}));
                QTimer::singleShot(askingInterval, [again] { (*again)(); });
            })
            .catchError([resolver](const Error& error) { resolver.reject(error); });
    };
    (*ask)();
    return settled.finally([ask] {});
}

Promise<void> ChatServer::untilArchived(const QString& profileID, const QString& messageID) {
    return askUntil(
        [profileID, messageID](ChatServer& self) {
            // True once the archive holds at least one row for that user and message id.
            return self.server_
                ->command(QStringLiteral("archived_rows"), {{"user", profileID}, {"id", messageID}})
                .then([](const QJsonValue& answer) { return answer.toObject().value("rows").toInt() > 0; });
        },
        QStringLiteral("The archive of %1 does not hold the message %2").arg(profileID, messageID));
}

Promise<void> ChatServer::dateArchived(const QString& messageID, qint64 milliseconds) {
    return server_
        ->command(QStringLiteral("date_archived"), {{"id", messageID}, {"microseconds", milliseconds * 1000}})
        .then([messageID](const QJsonValue& answer) {
            // Fails with code 3 when no archived row carries that id.
            if (answer.toObject().value("rows").toInt() > 0) return Promise<void>::resolved();
            return Promise<void>::rejected(Error(
                QStringLiteral("ChatServer"), 3,
                {{ErrorDescriptionKey, QStringLiteral("No archived copy of %1 to date").arg(messageID)}}));
        });
}

// The server deletes what it kept before the current second: it is asked again until the member has
// none left.
Promise<void> ChatServer::discardOfflineMessages(const QString& profileID) {
    return askUntil(
        [profileID](ChatServer& self) {
            const std::weak_ptr<ChatServer> weakSelf = self.weak_from_this();
            // Each ask runs two commands in turn: the deletion, which names no member, and then
            // the offline count for this one.
            return self.server_->command(QStringLiteral("delete_old_messages"), {{"days", 0}})
                .then([weakSelf, profileID](const QJsonValue&) {
                    const std::shared_ptr<ChatServer> self = weakSelf.lock();
                    if (!self) return Promise<QJsonValue>::rejected(Error(QStringLiteral("ChatServer"), 1));
                    return self->server_->command(QStringLiteral("get_offline_count"),
                                                  {{"user", profileID}, {"host", self->domain()}});
                })
                .then([](const QJsonValue& answer) { return answer.toObject().value("value").toInt() == 0; });
        },
        QStringLiteral("The member still has offline messages"));
}

Promise<void> ChatServer::sendAs(const QString& senderID, xmpp::XMPPMessage message) {
    // The sender's address goes into the from attribute.
    message.addAttributeWithName(QStringLiteral("from"), addressOf(senderID));
    const std::optional<xmpp::XMPPJID> recipient = message.to();
    const std::weak_ptr<ChatServer> weakSelf = weak_from_this();
    // The recipient's account step runs first, in that member's per-profile order, and the stanza
    // is sent only once it succeeds.
    return ensureAccount(recipient ? recipient->user() : QString()).then([weakSelf, senderID, message] {
        const std::shared_ptr<ChatServer> self = weakSelf.lock();
        if (!self) return Promise<void>::rejected(Error(QStringLiteral("ChatServer"), 1));
        return self->unlessStopped([&] {
            return self->server_->sendStanza(self->addressOf(senderID), message.toStr(),
                                             message.compactXMLString());
        });
    });
}

}  // namespace tovrin::sandbox
