#include "sandbox/chat/SharedChatServer.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QMap>

#include "sandbox/admin/SentMessageReports.h"
#include "sandbox/ejabberd/EjabberdServer.h"

namespace tovrin::sandbox {

namespace {

QMap<QString, std::shared_ptr<SharedChatServer>>& sharedServers() {
    static QMap<QString, std::shared_ptr<SharedChatServer>> servers;
    return servers;
}

}  // namespace

std::shared_ptr<SharedChatServer> SharedChatServer::take(const QString& domain,
                                                         const QByteArray& certificateChain) {
    auto& servers = sharedServers();
    if (servers.isEmpty()) {
        // The servers, their folders and report hosts go while the application still exists, before
        // the process's temporary folders do.
        qAddPostRoutine(&SharedChatServer::endAll);
    }
    std::shared_ptr<SharedChatServer> shared = servers.value(domain);
    if (!shared) {
        shared.reset(new SharedChatServer(domain, certificateChain));
        if (!shared->reportHost_) return nullptr;
        servers.insert(domain, shared);
    }
    if (shared->taken_ || shared->certificateChain_ != certificateChain) return nullptr;
    shared->taken_ = true;
    return shared;
}

void SharedChatServer::endAll() {
    sharedServers().clear();
}

SharedChatServer::SharedChatServer(const QString& domain, const QByteArray& certificateChain)
    : certificateChain_(certificateChain) {
    auto host =
        std::make_unique<HTTPHost>(QStringLiteral("chatReports"), HTTPReply::json(QJsonObject(), 404));
    if (!host->listenOn(QHostAddress::LocalHost, 0)) return;
    // A report from an earlier user's member (its stream was still ending) is answered at once: the
    // message goes with the accounts when the server is emptied.
    host->routeDeferred("POST", SentMessageReports::path, [this](const HTTPRequest& request) {
        return reports_ ? reports_(request) : Promise<HTTPReply>::resolved(HTTPReply::json(QJsonObject()));
    });
    QUrl reportURL = host->url();
    reportURL.setPath(SentMessageReports::path);
    reportHost_ = std::move(host);
    server_ = std::make_shared<EjabberdServer>(domain, certificateChain, reportURL);
}

SharedChatServer::~SharedChatServer() {
    // The server goes first: it no longer reports to a host that is gone.
    server_.reset();
    reportHost_.reset();
}

Promise<void> SharedChatServer::prepare(Reports reports) {
    reports_ = nullptr;
    const quint64 use = ++use_;
    const std::weak_ptr<SharedChatServer> weakSelf = weak_from_this();
    // One preparation after the other, whatever became of the one before.
    preparation_ = preparation_.catchError([](const Error&) { return Promise<void>::resolved(); })
                       .then(weakSelf, [](SharedChatServer& self) { return self.makeReady(); })
                       .then(weakSelf, [use, reports = std::move(reports)](SharedChatServer& self) {
                           if (self.use_ == use) self.reports_ = reports;
                       });
    return preparation_;
}

void SharedChatServer::release() {
    reports_ = nullptr;
    ++use_;
    taken_ = false;
}

Promise<void> SharedChatServer::makeReady() {
    if (!server_->isRunning()) {
        server_->discard();
        return server_->start();
    }
    // Nothing the earlier user asked for is still on its way when the stores are looked at.
    const std::weak_ptr<SharedChatServer> weakSelf = weak_from_this();
    return server_->commandsAnswered()
        .then(weakSelf, [](SharedChatServer& self) { return self.server_->empty(); })
        .catchError(weakSelf, [](SharedChatServer& self, const Error&) {
            // A server that stays filled is started afresh.
            self.server_->discard();
            return self.server_->start();
        });
}

}  // namespace tovrin::sandbox
