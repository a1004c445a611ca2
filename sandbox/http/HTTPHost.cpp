/*
 * Serves HTTP or HTTPS on one or more listeners. Each accepted connection first passes a guard
 * that reads its raw bytes and refuses a body that is too large, or has no usable length, before
 * the Qt HTTP server buffers it. Requests the server parses reach handleRequest. It turns them
 * into HTTPRequest values, parks a responder under a fresh answer ID, and runs the optional hold,
 * then the gate, then the first matching route. When the reply promise settles, respond finds the
 * ID, writes to the connection if it still exists, and drops the responder. A failed handler
 * promise becomes a 500 JSON reply, and an unmatched request gets the host's missing reply.
 */
#include "sandbox/http/HTTPHost.h"

#include <QHttpServerRequest>
#include <QJsonObject>
#include <QPointer>
#include <QSslServer>
#include <QTcpServer>
#include <algorithm>

namespace tovrin::sandbox {

namespace {

// Routes are matched by these upper-case names, and any method not listed here arrives as
// "UNKNOWN".
QByteArray methodName(QHttpServerRequest::Method method) {
    switch (method) {
        case QHttpServerRequest::Method::Get:
            return "GET";
        case QHttpServerRequest::Method::Put:
            return "PUT";
        case QHttpServerRequest::Method::Delete:
            return "DELETE";
        case QHttpServerRequest::Method::Post:
            return "POST";
        case QHttpServerRequest::Method::Head:
            return "HEAD";
        case QHttpServerRequest::Method::Options:
            return "OPTIONS";
        case QHttpServerRequest::Method::Patch:
            return "PATCH";
        default:
            return "UNKNOWN";
    }
}

QStringList segmentsOf(const QString& path) {
    // SkipEmptyParts makes "/a//b/" and "a/b" both give ["a", "b"], so stray slashes never affect
    // matching, and "/" gives an empty list.
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// Watches the bytes of one connection before the HTTP server reads them, so that a body over the
// limit is refused from its headers and never buffered. The server reads everything available
// at each readyRead, and this guard's slot runs first, so each call sees exactly the new bytes.
class BodySizeGuard : public QObject {
public:
    // Parented to the socket, so the guard is destroyed with the connection. It connects to
    // readyRead as the socket is handed out, before the HTTP server does.
    explicit BodySizeGuard(QTcpSocket* socket) : QObject(socket), socket_(socket) {
        connect(socket, &QTcpSocket::readyRead, this, [this] { inspect(); });
    }

private:
    static constexpr qsizetype MaximumHeaderSize = 64 * 1024;

    // Peeks rather than reads, so every byte stays for the HTTP server. The bytes alternate
    // between header and body: while bodyLeft_ counts an announced body, they are stepped over;
    // otherwise they gather in header_ until the blank line. For example, a header with
    // Content-Length 10 followed by 4 body bytes leaves bodyLeft_ at 6, and the next read steps
    // over 6 bytes before a new header begins.
    void inspect() {
        // Once refused, everything that arrives is discarded, so the server never parses more from
        // this connection.
        if (refused_) {
            socket_->skip(socket_->bytesAvailable());
            return;
        }
        QByteArray fresh = socket_->peek(socket_->bytesAvailable());
        qsizetype position = 0;
        while (position < fresh.size()) {
            if (bodyLeft_ > 0) {
                const qint64 taken = std::min<qint64>(bodyLeft_, fresh.size() - position);
                bodyLeft_ -= taken;
                position += taken;
                continue;
            }
            // With no body pending, all the remaining bytes belong to a header, which may span
            // several reads.
            header_ += fresh.mid(position);
            position = fresh.size();
            const qsizetype end = header_.indexOf("\r\n\r\n");
            if (end < 0) {
                // An unterminated header up to 64 KiB waits for more bytes; a longer one is
                // refused.
                if (header_.size() > MaximumHeaderSize) return refuse(431, "Request Header Fields Too Large");
                break;
            }
            // The bytes after the blank line are the body (or the next request). They are copied
            // before header_ is cleared, and then scanned again with the bodyLeft_ that refusalFor
            // sets.
            const QByteArray rest = header_.mid(end + 4);
            const std::optional<int> refusal = refusalFor(header_.left(end));
            if (refusal) return refuse(*refusal, *refusal == 413 ? "Content Too Large" : "Length Required");
            header_.clear();
            fresh = rest;
            position = 0;
        }
    }

    // Sets the body to skip; a status when the request must be refused.
    std::optional<int> refusalFor(const QByteArray& header) {
        // Reset first, so a header without Content-Length announces no body. Each line's trailing
        // '\r' goes with trimmed().
        bodyLeft_ = 0;
        for (const QByteArray& line : header.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon < 0) continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            // A chunked body's size is not known before it is read.
            if (name == "transfer-encoding") return 411;
            if (name != "content-length") continue;
            bool valid = false;
            const qint64 length = value.toLongLong(&valid);
            // A Content-Length that is not a number, or is negative, is treated as missing.
            if (!valid || length < 0) return 411;
            if (length > HTTPHost::MaximumBodySize) return 413;
            // With repeated Content-Length lines, each is checked against the limits and the last
            // one sets the body to skip.
            bodyLeft_ = length;
        }
        return std::nullopt;
    }

    // Drops the unread bytes, so the server's own readyRead slot, which runs after this one, finds
    // nothing. It then writes a bare status with Connection: close and starts the disconnect.
    void refuse(int status, const char* reason) {
        refused_ = true;
        socket_->skip(socket_->bytesAvailable());
        socket_->write(QByteArrayLiteral("HTTP/1.1 ") + QByteArray::number(status) + ' ' + reason +
                       "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket_->disconnectFromHost();
    }

    QTcpSocket* socket_;
    QByteArray header_;
    qint64 bodyLeft_ = 0;
    bool refused_ = false;
};

// A listening socket whose connections get a body size guard before the HTTP server sees them.
template <class Server>
class GuardedServer : public Server {
public:
    using Server::Server;
    // Every socket the HTTP server takes through this method gets a guard first. For a QSslServer
    // the socket is a QSslSocket, so the guard sees decrypted bytes.
    QTcpSocket* nextPendingConnection() override {
        QTcpSocket* socket = Server::nextPendingConnection();
        if (socket) new BodySizeGuard(socket);
        return socket;
    }
};

}  // namespace

HTTPHost::HTTPHost(QString name, HTTPReply missingReply)
    : name_(std::move(name)), missingReply_(std::move(missingReply)) {}

HTTPHost::~HTTPHost() {
    // A responder writes to its connection; both go now, the responders first.
    pendingAnswers_.clear();
}

// The listener is a child of the host. If listen fails, it is deleted and the host's state is left
// as it was. serverPort() records the port actually chosen when 0 was asked for. A later call adds
// another listener, and url() then reflects the latest one.
bool HTTPHost::listenOn(const QHostAddress& address, quint16 port,
                        const std::optional<QSslConfiguration>& tls) {
    QTcpServer* server = nullptr;
    if (tls) {
        auto* secureServer = new GuardedServer<QSslServer>(this);
        secureServer->setSslConfiguration(*tls);
        server = secureServer;
    } else {
        server = new GuardedServer<QTcpServer>(this);
    }
    if (!server->listen(address, port)) {
        delete server;
        return false;
    }
    bind(server);
    secure_ = tls.has_value();
    address_ = address;
    port_ = server->serverPort();
    return true;
}

// Before any successful listenOn, this holds a null address and port 0.
QUrl HTTPHost::url() const {
    QUrl url;
    url.setScheme(secure_ ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(address_.toString());
    url.setPort(port_);
    return url;
}

void HTTPHost::setTLSConfiguration(const QSslConfiguration& configuration) {
    // Only HTTPS listeners take the configuration; plain ones are skipped.
    for (QTcpServer* server : servers()) {
        if (auto* secureServer = qobject_cast<QSslServer*>(server))
            secureServer->setSslConfiguration(configuration);
    }
}

void HTTPHost::route(const QByteArray& method, const QString& pattern, Handler handler) {
    // Wraps a synchronous handler in an already-resolved promise, so all routes share the deferred
    // path.
    routeDeferred(method, pattern, [handler = std::move(handler)](const HTTPRequest& request) {
        return Promise<HTTPReply>::resolved(handler(request));
    });
}

void HTTPHost::routeDeferred(const QByteArray& method, const QString& pattern, DeferredHandler handler) {
    // Routes are tried in registration order, so "/a/{}" registered before "/a/b" also takes
    // "/a/b".
    routes_.push_back({method, segmentsOf(pattern), std::move(handler)});
}

HTTPRequest HTTPHost::makeRequest(const QHttpServerRequest& request) {
    HTTPRequest incoming;
    incoming.method = methodName(request.method());
    incoming.path = request.url().path(QUrl::FullyDecoded);
    // Splitting the encoded path before decoding each segment keeps an encoded slash ("%2F")
    // inside its segment instead of making a new one.
    for (const QString& segment : segmentsOf(request.url().path(QUrl::FullyEncoded)))
        incoming.segments << QUrl::fromPercentEncoding(segment.toUtf8());
    incoming.query = request.query();
    incoming.headers = request.headers();
    incoming.body = request.body();
    return incoming;
}

// A route needs the same method and segment count. Literal segments must be equal, and each "{}"
// captures its segment. The request's arguments are written only when a route matches.
const HTTPHost::Route* HTTPHost::match(HTTPRequest& request) const {
    const QStringList& segments = request.segments;
    for (const Route& route : routes_) {
        if (route.method != request.method || route.segments.size() != segments.size()) continue;
        QStringList arguments;
        bool matches = true;
        for (qsizetype index = 0; index < segments.size() && matches; ++index) {
            if (route.segments[index] == QLatin1String("{}")) {
                arguments << segments[index];
            } else {
                matches = route.segments[index] == segments[index];
            }
        }
        if (matches) {
            request.arguments = arguments;
            return &route;
        }
    }
    return nullptr;
}

Promise<HTTPReply> HTTPHost::answer(HTTPRequest& request) const {
    // A reply from the gate skips routing entirely.
    if (gate_) {
        if (std::optional<HTTPReply> reply = gate_(request)) return Promise<HTTPReply>::resolved(*reply);
    }
    const Route* route = match(request);
    if (route == nullptr) return Promise<HTTPReply>::resolved(missingReply_);
    // A rejected handler promise becomes a 500 JSON reply with code 0 and the error's description.
    return route->handler(request).catchError([](const Error& error) {
        return HTTPReply::json(QJsonObject{{"code", 0}, {"message", error.description()}}, 500);
    });
}

bool HTTPHost::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    HTTPRequest incoming = makeRequest(request);
    const quint64 answerID = nextAnswerID_++;
    // The responder is built now, while the request is alive, and kept under its ID so it outlives
    // this call.
    pendingAnswers_.emplace(
        answerID,
        PendingAnswer{std::make_unique<QHttpServerResponder>(makeResponder(request, socket)), socket});
    QPointer<HTTPHost> self(this);
    // The guarded pointer makes a handle run after the host is destroyed answer 503 instead of
    // touching it.
    const std::function<Promise<HTTPReply>()> handle = [self, incoming]() mutable {
        return self ? self->answer(incoming)
                    : Promise<HTTPReply>::resolved(HTTPReply::json(QJsonObject(), 503));
    };
    (hold_ ? hold_(incoming, handle) : handle()).then([self, answerID, incoming](const HTTPReply& reply) {
        if (self) self->respond(answerID, reply, incoming);
    });
    // Returning true means the server never falls back to missingHandler.
    return true;
}

void HTTPHost::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    // Every request is handled above.
    Q_UNUSED(request);
    Q_UNUSED(socket);
}

void HTTPHost::respond(quint64 answerID, const HTTPReply& reply, const HTTPRequest& request) {
    const auto pending = pendingAnswers_.find(answerID);
    // An ID that is no longer present gets nothing written, for example one cleared by the
    // destructor.
    if (pending == pendingAnswers_.end()) return;
    // A client that closed its connection meanwhile gets nothing.
    if (pending->second.socket) {
        QHttpServerResponder& responder = *pending->second.responder;
        const auto status = static_cast<QHttpServerResponder::StatusCode>(reply.status);
        // Without extra headers, responder.write sends the type and body in one call. With extra
        // headers, each header is written in turn and Content-Length is taken from the body size.
        if (reply.headers.isEmpty()) {
            responder.write(reply.body, {{QByteArrayLiteral("Content-Type"), reply.contentType}}, status);
        } else {
            responder.writeStatusLine(status);
            responder.writeHeader(QByteArrayLiteral("Content-Type"), reply.contentType);
            for (const auto& [name, value] : reply.headers) responder.writeHeader(name, value);
            responder.writeHeader(QByteArrayLiteral("Content-Length"), QByteArray::number(reply.body.size()));
            responder.writeBody(reply.body);
        }
    }
    // Erased even when the socket is gone, which frees the responder.
    pendingAnswers_.erase(pending);
    if (logging_) {
        // For example, "web: GET /search → 200", using the host's name.
        qInfo().noquote() << QStringLiteral("%1: %2 %3 → %4")
                                 .arg(name_, QString::fromLatin1(request.method), request.path)
                                 .arg(reply.status);
    }
}

}  // namespace tovrin::sandbox
