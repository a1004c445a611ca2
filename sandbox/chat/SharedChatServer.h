#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

#include "platform/promise/Promise.h"
#include "sandbox/http/HTTPHost.h"

namespace tovrin::sandbox {

class EjabberdServer;

// The chat server (ejabberd) a process keeps running for the sandboxes it starts one after another,
// one per domain: starting a server takes seconds, emptying one a fraction of that. Each user finds
// it empty (no accounts, sessions, stored messages, archives or rosters), and the messages members
// send are reported to the user that has it; one that finds it stopped (a test stopped or killed
// it) has it started afresh. It ends with the application.
class SharedChatServer : public std::enable_shared_from_this<SharedChatServer> {
public:
    using Reports = std::function<Promise<HTTPReply>(const HTTPRequest&)>;

    // The process's server for the domain and certificate, made at first use; none while another
    // user has it, or when the domain's server has another certificate.
    static std::shared_ptr<SharedChatServer> take(const QString& domain, const QByteArray& certificateChain);

    ~SharedChatServer();
    SharedChatServer(const SharedChatServer&) = delete;
    SharedChatServer& operator=(const SharedChatServer&) = delete;

    // Settles once the server runs, empty, with the messages members send reported to `reports`.
    Promise<void> prepare(Reports reports);
    // The user is done: until the next one has it emptied, reports are answered at once.
    void release();

    const std::shared_ptr<EjabberdServer>& server() const { return server_; }

private:
    SharedChatServer(const QString& domain, const QByteArray& certificateChain);
    Promise<void> makeReady();
    static void endAll();

    const QByteArray certificateChain_;
    // Where the server reports: it stays put while the users (and their admin ports) change.
    std::unique_ptr<HTTPHost> reportHost_;
    std::shared_ptr<EjabberdServer> server_;
    Reports reports_;
    bool taken_ = false;
    quint64 use_ = 0;
    Promise<void> preparation_ = Promise<void>::resolved();
};

}  // namespace tovrin::sandbox
