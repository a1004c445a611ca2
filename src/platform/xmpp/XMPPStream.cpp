/*
 * Runs one XMPP client connection on the main thread: a QSslSocket feeds bytes to an XMPPParser,
 * and the parser's callbacks move `state_` from Connecting through Opening, StartTLS,
 * Authenticating and Binding to Connected, then to Closing and Disconnected. At each stage the
 * stream writes a request with `send` and waits for the answer, which `parserDidReadElement`
 * routes by the current state. Delegates hear every event through `notify`, which keeps the stream
 * alive until they have run and lets its last reference go on the main thread. The system's
 * certificate authorities are process-wide state, read once on a worker and kept until `startTLS`
 * needs them. `connectWithTimeout` starts a connection, `authenticateWithPassword` is accepted
 * only once it is Connected, and every failure or timeout during a connection ends in `close`,
 * which resets the per-connection state and drops the socket.
 */
#include "platform/xmpp/XMPPStream.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThreadPool>
#include <QTimer>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/foundation/MainQueue.h"
#include "platform/foundation/UUID.h"
#include "platform/xmpp/SASL/XMPPDigestMD5Authentication.h"
#include "platform/xmpp/SASL/XMPPLegacyAuthentication.h"
#include "platform/xmpp/SASL/XMPPPlainAuthentication.h"
#include "platform/xmpp/SASL/XMPPSCRAMSHA1Authentication.h"
#include "platform/xmpp/XEP-0333/XMPPMessage+ChatMarkers.h"
#include "platform/xmpp/XMPPNamespaces.h"

namespace tovrin::xmpp {

namespace {

// Guards `defaultTrustedCertificateAuthorities`, which is read and written only while this lock is
// held.
std::mutex defaultsMutex;
// PEM copied into each stream when it is constructed; changing it later leaves existing streams
// unchanged.
QByteArray defaultTrustedCertificateAuthorities;

Error streamError(XMPPStreamErrorCode code, const QString& description) {
    return Error(XMPPStreamErrorDomain, code, {{ErrorDescriptionKey, description}});
}

// Like `streamError`, but it also sets the TLS-failure key. It is used when STARTTLS is refused,
// when STARTTLS is required but not offered, and when the handshake fails.
Error tlsFailure(XMPPStreamErrorCode code, const QString& description) {
    return Error(XMPPStreamErrorDomain, code,
                 {{ErrorDescriptionKey, description}, {XMPPStreamTLSFailureKey, true}});
}

// A peer that never lets go gets this long (milliseconds) to take the last bytes.
constexpr int closingGrace = 5000;

// How much the socket takes from the network and decrypts ahead of the stream's reading, each turn of
// the main loop: about a TLS record. Unbounded, it takes whatever the network holds (a page of long
// texts is megabytes) and hands it all over within one turn, which the parser then reads whole; so
// bounded, the rest waits for the following turns, and the window answers between them.
constexpr qint64 readBufferSize = 16 * 1024;

// Deleter for `socket_`. Cutting every signal connection first means the stream's lambdas, which
// capture `this`, never run once the stream has let the socket go.
void dropSocket(QSslSocket* socket) {
    if (socket == nullptr) return;
    QObject::disconnect(socket, nullptr, nullptr, nullptr);
    // Closing writes what is still buffered (the stream's closing tag) before the socket goes.
    socket->disconnectFromHost();
    // Nothing was left to write, so the socket is already closed and can go on the next turn of
    // the event loop.
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        socket->deleteLater();
        return;
    }
    // Until then the application object owns it, so it goes at the latest with the application.
    socket->setParent(QCoreApplication::instance());
    // Whichever comes first (disconnection, an error or the grace timeout) deletes the socket. A
    // second deleteLater on the same object does nothing more.
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QAbstractSocket::errorOccurred, socket, &QObject::deleteLater);
    // A child of the socket, so the timer is destroyed with it.
    auto* grace = new QTimer(socket);
    grace->setSingleShot(true);
    QObject::connect(grace, &QTimer::timeout, socket, [socket] {
        // Aborting discards whatever the peer has not yet taken.
        socket->abort();
        socket->deleteLater();
    });
    grace->start(closingGrace);
}

// A reference for delegates on other queues: the stream, its socket and its timers belong to the
// main thread, so the last reference is always let go there.
std::shared_ptr<XMPPStream> releasedOnMainThread(std::shared_ptr<XMPPStream> stream) {
    // The returned pointer shares no count with `stream`. Its deleter holds the original reference
    // and runs when the last copy of the returned pointer goes away.
    XMPPStream* const pointer = stream.get();
    return std::shared_ptr<XMPPStream>(pointer, [keep = std::move(stream)](XMPPStream*) mutable {
        // Once the application object is gone, so is the main queue: the process is ending.
        if (MainQueue::isMainThread() || QCoreApplication::instance() == nullptr) {
            keep.reset();
        } else {
            // The lambda does nothing; destroying it on the main queue is what drops the last
            // reference there.
            MainQueue::async([last = std::move(keep)] {});
        }
    });
}

// Builds a SASL failure in the same shape a server sends, so `refuseSignIn` can pass local
// refusals and server refusals alike.
XMLElement saslFailure(const QString& condition) {
    XMLElement failure(QStringLiteral("failure"), XMPPSASLNamespace);
    failure.addChild(XMLElement(condition));
    return failure;
}

// The answer keeps the request's id and is addressed back to its sender. A request without a
// sender gets an answer without `to`.
XMPPIQ answerTo(const XMPPIQ& iq, const QString& type, const XMLElement& child) {
    XMPPIQ answer(type, std::nullopt, iq.elementID(), child);
    if (!iq.fromStr().isEmpty()) answer.addAttributeWithName(QStringLiteral("to"), iq.fromStr());
    return answer;
}

// Wraps the condition, e.g. service-unavailable, in an error of type cancel inside an error IQ.
XMPPIQ errorAnswer(const XMPPIQ& iq, const QString& condition) {
    XMLElement error(QStringLiteral("error"));
    error.addAttributeWithName(QStringLiteral("type"), QStringLiteral("cancel"));
    error.addChild(XMLElement(condition, XMPPStanzaErrorsNamespace));
    return answerTo(iq, QStringLiteral("error"), error);
}

// Only a get whose child is a disco#info query counts. A set, or any other namespace, falls
// through to service-unavailable.
bool isDiscoveryInfoQuery(const XMPPIQ& iq) {
    const XMLElement query = iq.childElement();
    return iq.isGetIQ() && query.name() == QLatin1String("query") &&
           query.xmlns() == XMPPDiscoveryInfoNamespace;
}

QStringList offeredMechanisms(const XMLElement& features) {
    QStringList names;
    const XMLElement mechanisms = features.elementForName(QStringLiteral("mechanisms"), XMPPSASLNamespace);
    for (const XMLElement& mechanism : mechanisms.elementsForName(QStringLiteral("mechanism"))) {
        // Trimmed, so whitespace around a name such as PLAIN still matches in
        // `chooseAuthentication`.
        names.append(mechanism.stringValue().trimmed());
    }
    return names;
}

// The system's authorities, read once per process on a worker: parsing every certificate file the
// system has (some hundreds) takes a tenth of a second or more, which the main thread never waits
// for. Main thread only.
struct SystemCertificateAuthorities {
    // Replaced by `setSystemCertificateAuthoritiesReader`; this is the platform's reader by
    // default.
    std::function<QList<QSslCertificate>()> reader = &QSslConfiguration::systemCaCertificates;
    // A reader set anew reads anew; what an earlier one still reads is dropped.
    int generation = 0;
    // True while a read is running, so a second one is not started.
    bool reading = false;
    // Set once a read of the current generation has finished; empty until then and after the
    // reader is replaced.
    std::optional<QList<QSslCertificate>> list;
    // Callbacks queued until `list` arrives; they run in order and the queue is emptied.
    std::vector<std::function<void(const QList<QSslCertificate>&)>> waiting;
    // The list with the last PEM given: parsing the PEM takes a noticeable part of a connection's
    // start, so it is made once for each PEM in a row.
    std::optional<QByteArray> listedPem;
    QList<QSslCertificate> listWithPem;
};

SystemCertificateAuthorities& systemCertificateAuthorities() {
    // A function-local static, made on the first call and used only on the main thread.
    static SystemCertificateAuthorities authorities;
    return authorities;
}

// Only a stream trusting authorities of its own needs the whole list: otherwise the platform looks
// the system's up as a handshake needs them.
void readSystemCertificateAuthoritiesAhead(const QByteArray& extraAuthorities) {
    SystemCertificateAuthorities& authorities = systemCertificateAuthorities();
    // Returns without reading when there is no extra PEM, when a read is already running, or when
    // the list is already held.
    if (extraAuthorities.isEmpty() || authorities.reading || authorities.list) return;
    authorities.reading = true;
    // The reader and the generation are captured by value, so replacing the reader does not change
    // a read already running. `reader()` runs on the pool thread while the main-queue lambda is
    // built.
    QThreadPool::globalInstance()->start([reader = authorities.reader, generation = authorities.generation] {
        MainQueue::async([read = reader(), generation] {
            SystemCertificateAuthorities& authorities = systemCertificateAuthorities();
            // A read started before the reader was replaced is dropped here; the setter has
            // already cleared `reading`.
            if (generation != authorities.generation) return;
            authorities.reading = false;
            authorities.list = read;
            // The queue is swapped out before the callbacks run, so a callback that queues again
            // lands in a fresh vector.
            for (const auto& ready : std::exchange(authorities.waiting, {})) ready(read);
        });
    });
}

// Runs `ready` with the system's authorities: at once when they are read, else once they are.
void whenSystemCertificateAuthoritiesRead(const QByteArray& extraAuthorities,
                                          std::function<void(const QList<QSslCertificate>&)> ready) {
    SystemCertificateAuthorities& authorities = systemCertificateAuthorities();
    if (authorities.list) {
        ready(*authorities.list);
        return;
    }
    // Queued before the read starts. The read's completion is posted to the main queue, so it
    // cannot run before this function returns.
    authorities.waiting.push_back(std::move(ready));
    readSystemCertificateAuthoritiesAhead(extraAuthorities);
}

// The system's and the given authorities (not empty).
QList<QSslCertificate> certificateAuthoritiesWith(const QList<QSslCertificate>& system,
                                                  const QByteArray& pem) {
    SystemCertificateAuthorities& authorities = systemCertificateAuthorities();
    // The cache is keyed on the PEM alone. The same PEM twice in a row parses once, while
    // alternating PEMs A, B, A parse three times. A new reader clears `listedPem`, so the next
    // list is built from the new system list.
    if (authorities.listedPem != pem) {
        authorities.listWithPem = system + QSslCertificate::fromData(pem, QSsl::Pem);
        authorities.listedPem = pem;
    }
    return authorities.listWithPem;
}

}  // namespace

XMPPStream::XMPPStream(XMPPTimerSource timerSource)
    : timerSource_(std::move(timerSource)), socket_(nullptr, dropSocket) {
    std::lock_guard lock(defaultsMutex);
    // Taken under the lock because `setDefaultTrustedCertificateAuthorities` writes the default
    // under the same lock.
    trustedCertificateAuthorities_ = defaultTrustedCertificateAuthorities;
}

// Destroying `socket_` runs `dropSocket`, which cuts the lambdas that capture `this` before the
// stream goes.
XMPPStream::~XMPPStream() = default;

XMPPStream::DiscoveryIdentity XMPPStream::defaultDiscoveryIdentity() {
    return {QStringLiteral("client"), QStringLiteral("phone"), QStringLiteral("Tovrin")};
}

QStringList XMPPStream::defaultDiscoveryFeatures() {
    return {XMPPDiscoveryInfoNamespace, XMPPChatMarkersNamespace};
}

// Affects only streams constructed after this call.
void XMPPStream::setDefaultTrustedCertificateAuthorities(const QByteArray& pem) {
    std::lock_guard lock(defaultsMutex);
    defaultTrustedCertificateAuthorities = pem;
}

// Main thread only, like the state it changes. A null reader restores the platform's reader.
// Bumping the generation makes a read already running be ignored, and clearing `list` and
// `listedPem` makes the next use read and combine anew.
void XMPPStream::setSystemCertificateAuthoritiesReader(std::function<QList<QSslCertificate>()> reader) {
    SystemCertificateAuthorities& authorities = systemCertificateAuthorities();
    authorities.reader = reader ? std::move(reader) : &QSslConfiguration::systemCaCertificates;
    ++authorities.generation;
    authorities.reading = false;
    authorities.list.reset();
    authorities.listedPem.reset();
}

// Takes effect at the next `startTLS`. A non-empty PEM also starts reading the system list now, so
// the handshake waits less later.
void XMPPStream::setTrustedCertificateAuthorities(const QByteArray& pem) {
    trustedCertificateAuthorities_ = pem;
    readSystemCertificateAuthoritiesAhead(pem);
}

void XMPPStream::addDelegate(const std::weak_ptr<XMPPStreamDelegate>& delegate,
                             const std::shared_ptr<DispatchQueue>& queue) {
    multicastDelegate_.addDelegate(delegate, queue);
}

void XMPPStream::removeDelegate(const XMPPStreamDelegate* delegate) {
    multicastDelegate_.removeDelegate(delegate);
}

QString XMPPStream::generateUUID() {
    return makeUUIDString();
}

// Covers only the states before the first features are handled; the connect timer closes the
// stream only in these.
bool XMPPStream::isConnecting() const {
    return state_ == State::Connecting || state_ == State::Opening || state_ == State::StartTLS;
}

void XMPPStream::notify(std::function<void(XMPPStreamDelegate&, XMPPStream&)> call) {
    // The pending call keeps the stream alive until every delegate has had it.
    multicastDelegate_.invoke([self = releasedOnMainThread(shared_from_this()), call = std::move(call)](
                                  XMPPStreamDelegate& delegate) { call(delegate, *self); });
}

bool XMPPStream::connectWithTimeout(double timeout, Error* error) {
    TVR_ASSERT(MainQueue::isMainThread(), "The stream connects on the main thread");
    if (state_ != State::Disconnected) {
        if (error)
            *error = streamError(XMPPStreamInvalidState, QStringLiteral("Already connected or connecting"));
        return false;
    }
    if (!myJID_) {
        if (error) *error = streamError(XMPPStreamInvalidProperty, QStringLiteral("No own address"));
        return false;
    }
    // The per-connection flags are reset before the new socket exists, because its signals rely on
    // them.
    state_ = State::Connecting;
    isSecure_ = false;
    isAuthenticated_ = false;
    hasOpenedStream_ = false;
    features_ = {};
    readSystemCertificateAuthoritiesAhead(trustedCertificateAuthorities_);
    makeSocket();
    // A timeout of zero or less means no timer. The timer captures a weak reference, so a
    // destroyed stream is never called.
    if (timeout > 0) {
        std::weak_ptr<XMPPStream> weak = weak_from_this();
        connectTimer_ = timerSource_(timeout, false, [weak](Timer&) {
            auto self = weak.lock();
            if (self && self->isConnecting())
                self->close(streamError(XMPPStreamTimeout, QStringLiteral("Timed out")));
        });
    }
    socket_->connectToHost(hostName_.isEmpty() ? myJID_->domain() : hostName_, hostPort_);
    return true;
}

void XMPPStream::makeSocket() {
    // Replacing `socket_` passes any earlier socket to `dropSocket`.
    socket_.reset(new QSslSocket());
    QSslSocket* socket = socket_.get();
    // Bounds how much each readyRead can hand to `readSocket`; see `readBufferSize`.
    socket->setReadBufferSize(readBufferSize);
    // The socket goes with the stream, so these connections never outlive it.
    QObject::connect(socket, &QAbstractSocket::connected, socket, [this, socket] {
        // Stanzas are short and often written back to back (an acknowledgement, then a query): held
        // for the server's delayed acknowledgement, each exchange would wait up to 40 ms more.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        openStream();
    });
    QObject::connect(socket, &QIODevice::readyRead, socket, [this] { readSocket(); });
    QObject::connect(socket, &QSslSocket::encrypted, socket, [this] { socketDidEncrypt(); });
    QObject::connect(socket, &QAbstractSocket::errorOccurred, socket, [this] { socketDidFail(); });
    // An error and the disconnection that follows may both arrive; after the first one has closed
    // the stream, the second returns early in `socketDidFail`.
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, [this] { socketDidFail(); });
}

bool XMPPStream::sendsWithoutDelay() const {
    // True only once the socket has connected and the option has been set.
    return socket_ && socket_->socketOption(QAbstractSocket::LowDelayOption).toInt() == 1;
}

// Called on TCP connect, after the TLS handshake, and after a sign-in that needs binding. The
// state moves from Connecting to Opening only the first time; later calls keep StartTLS or
// Binding. Each restart begins a new XML document, so a new parser is made.
void XMPPStream::openStream() {
    state_ = state_ == State::Connecting ? State::Opening : state_;
    parser_ = std::make_unique<XMPPParser>(static_cast<XMPPParser::Delegate&>(*this), maximumStanzaSize_);
    QByteArray header = "<?xml version='1.0'?><stream:stream to='" + myJID_->domain().toUtf8() + "'";
    // Prepared addresses hold no quote, ampersand or angle bracket.
    if (isSecure_) header += " from='" + myJID_->bare().toUtf8() + "'";
    header +=
        " version='1.0' xml:lang='en' xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams'>";
    // Set before writing, so `close` knows a closing tag is due.
    hasOpenedStream_ = true;
    writeData(header);
}

void XMPPStream::readSocket() {
    // A parser event may close the stream and drop the socket; this function is then left at once.
    std::shared_ptr<XMPPStream> self = shared_from_this();
    const MulticastDelegate<XMPPStreamDelegate>::Batch batch(multicastDelegate_);
    // Keeps reading while bytes remain, stopping as soon as a parser event has dropped the socket
    // or the parser, or when `parseData` returns false.
    while (socket_ && parser_ && socket_->bytesAvailable() > 0) {
        const QByteArray data = socket_->readAll();
        if (!parser_->parseData(data)) return;
    }
}

void XMPPStream::socketDidEncrypt() {
    // The state stays StartTLS until the new features arrive; `isSecure_` then keeps
    // `handleFeatures` from asking for STARTTLS again.
    isSecure_ = true;
    notify([](XMPPStreamDelegate& delegate, XMPPStream& stream) { delegate.xmppStreamDidSecure(stream); });
    openStream();
}

void XMPPStream::socketDidFail() {
    // Already closed: a second signal for the same socket is ignored.
    if (state_ == State::Disconnected) return;
    if (state_ == State::Closing) {
        // In Closing the socket's end is the expected end, so no error is reported.
        close(std::nullopt);
        return;
    }
    // Read before `close` drops the socket.
    const QString reason = socket_ ? socket_->errorString() : QString();
    // Between <proceed/> and the encrypted connection: the handshake failed.
    const bool duringHandshake = state_ == State::StartTLS && !isSecure_;
    close(duringHandshake ? tlsFailure(XMPPStreamSocketError, reason)
                          : streamError(XMPPStreamSocketError, reason));
}

void XMPPStream::parserDidReadRoot(const XMLElement& root) {
    // The version must begin with "1.": "1.0" passes, while a missing version or "0.9" fails with
    // unsupported-version.
    if (root.name() != QLatin1String("stream") || root.xmlns() != XMPPStreamNamespace ||
        !root.attributeStringValueForName(QStringLiteral("version")).startsWith(QLatin1String("1."))) {
        failWithStreamError(QStringLiteral("unsupported-version"),
                            streamError(XMPPStreamInvalidXML, QStringLiteral("Not an XMPP 1.0 stream")));
        return;
    }
    // Kept for legacy authentication, which needs the stream id.
    streamID_ = root.attributeStringValueForName(QStringLiteral("id"));
}

void XMPPStream::parserDidReadElement(const XMLElement& element) {
    // Closing, the stream only reads on to the server's end; a stream error just ends it sooner.
    if (state_ == State::Closing && element.xmlns() == XMPPStreamNamespace) {
        if (element.name() == QLatin1String("error")) close(std::nullopt);
        return;
    }
    // Stream-namespace elements other than features and error are ignored.
    if (element.xmlns() == XMPPStreamNamespace) {
        if (element.name() == QLatin1String("features")) {
            handleFeatures(element);
        } else if (element.name() == QLatin1String("error")) {
            notify([element](XMPPStreamDelegate& delegate, XMPPStream& stream) {
                delegate.xmppStreamDidReceiveError(stream, element);
            });
            close(streamError(XMPPStreamReceivedStreamError, element.compactXMLString()));
        }
        return;
    }
    switch (state_) {
        case State::StartTLS:
            handleStartTLSAnswer(element);
            break;
        case State::Authenticating:
            handleAuthAnswer(element);
            break;
        case State::Binding:
            handleBindingAnswer(element);
            break;
        case State::Connected:
            handleStanza(element);
            break;
        case State::Closing:
            if (readsStanzasWhileClosing_) handleStanza(element);
            break;
        // In Opening, or in Disconnected, elements that are not stream features are dropped.
        default:
            break;
    }
}

// The server's closing tag is expected only in Closing; at any other time it ends the stream with
// an error.
void XMPPStream::parserDidEnd() {
    if (state_ == State::Closing) {
        close(std::nullopt);
        return;
    }
    close(streamError(XMPPStreamClosedByServer, QStringLiteral("The server closed the stream")));
}

void XMPPStream::parserDidFail(XMPPParser::Failure failure, const QString& reason) {
    if (state_ == State::Closing) {
        close(std::nullopt);
        return;
    }
    // Sends the server the parser's condition before closing with the local error.
    failWithStreamError(XMPPParser::conditionForFailure(failure), streamError(XMPPStreamInvalidXML, reason));
}

void XMPPStream::handleFeatures(const XMLElement& features) {
    // Kept for `chooseAuthentication`, `startBinding` and `startSession`, which read the most
    // recent features.
    features_ = features;
    if (!isSecure_) {
        // An offer of STARTTLS is always taken when unencrypted, whatever the policy. Without an
        // offer, only the Required policy refuses to go on in plain text.
        if (!features.elementForName(QStringLiteral("starttls"), XMPPTLSNamespace).isNull()) {
            state_ = State::StartTLS;
            send(XMLElement(QStringLiteral("starttls"), XMPPTLSNamespace));
            return;
        }
        if (startTLSPolicy_ == StartTLSPolicy::Required) {
            close(tlsFailure(XMPPStreamUnsupportedAction,
                             QStringLiteral("The server does not offer STARTTLS")));
            return;
        }
    }
    // Features after the post-sign-in restart lead to binding instead of a second Connected.
    if (state_ == State::Binding) {
        startBinding();
        return;
    }
    state_ = State::Connected;
    connectTimer_.reset();
    startKeepAlive();
    // Connected here means ready to sign in; `isAuthenticated_` is still false.
    notify([](XMPPStreamDelegate& delegate, XMPPStream& stream) { delegate.xmppStreamDidConnect(stream); });
}

void XMPPStream::handleStartTLSAnswer(const XMLElement& element) {
    if (element.name() == QLatin1String("proceed") && element.xmlns() == XMPPTLSNamespace) {
        startTLS();
    } else {
        // Any answer other than proceed, e.g. a failure, ends the connection.
        close(tlsFailure(XMPPStreamSocketError, QStringLiteral("The server refused STARTTLS")));
    }
}

void XMPPStream::startTLS() {
    // The certificate must name the service's domain, whatever host serves it.
    socket_->setPeerVerifyName(myJID_->domain());
    // Data after <proceed/> belongs to TLS; the old parser reads nothing more.
    parser_.reset();
    // With no extra PEM, the platform's own authorities verify the server and the handshake starts
    // at once.
    if (trustedCertificateAuthorities_.isEmpty()) {
        socket_->startClientEncryption();
        return;
    }
    // The handshake begins once the system's authorities are read; the server waits for it meanwhile.
    QPointer<QSslSocket> socket(socket_.get());
    whenSystemCertificateAuthoritiesRead(
        trustedCertificateAuthorities_,
        [weak = weak_from_this(), socket](const QList<QSslCertificate>& systemAuthorities) {
            auto self = weak.lock();
            // Closed, or connecting anew, meanwhile.
            if (!self || !socket || socket != self->socket_.get() || self->state_ != State::StartTLS) return;
            QSslConfiguration configuration = socket->sslConfiguration();
            configuration.setCaCertificates(
                certificateAuthoritiesWith(systemAuthorities, self->trustedCertificateAuthorities_));
            socket->setSslConfiguration(configuration);
            socket->startClientEncryption();
        });
}

// Needs the main thread, the Connected state and no earlier sign-in. Refusals are reported to
// delegates as well as returned, and the state stays Connected, so another attempt is allowed.
bool XMPPStream::authenticateWithPassword(const QString& password, Error* error) {
    TVR_ASSERT(MainQueue::isMainThread(), "The stream signs in on the main thread");
    if (state_ != State::Connected || isAuthenticated_) {
        if (error)
            *error =
                streamError(XMPPStreamInvalidState, QStringLiteral("Not connected, or signed in already"));
        return false;
    }
    authentication_ = chooseAuthentication(password);
    if (!authentication_) {
        refuseSignIn(saslFailure(QStringLiteral("invalid-mechanism")));
        if (error)
            *error = streamError(XMPPStreamUnsupportedAction, QStringLiteral("No usable sign-in mechanism"));
        return false;
    }
    const XMLElement first = authentication_->start();
    // A null first element means the mechanism could not build its opening message from these
    // credentials.
    if (!first) {
        authentication_.reset();
        refuseSignIn(saslFailure(QStringLiteral("malformed-request")));
        if (error)
            *error =
                streamError(XMPPStreamUnsupportedAction, QStringLiteral("Unusable user name or password"));
        return false;
    }
    state_ = State::Authenticating;
    send(first);
    return true;
}

// Preference order: SCRAM-SHA-1, then DIGEST-MD5, then PLAIN, then legacy auth, the last two only
// when encrypted. A server offering PLAIN and SCRAM-SHA-1 gets SCRAM-SHA-1. An unencrypted server
// offering only PLAIN gets nullptr and thus invalid-mechanism.
std::unique_ptr<XMPPSASLAuthentication> XMPPStream::chooseAuthentication(const QString& password) const {
    const QStringList offered = offeredMechanisms(features_);
    const QString user = myJID_->user();
    if (offered.contains(QLatin1String("SCRAM-SHA-1"))) {
        return std::make_unique<XMPPSCRAMSHA1Authentication>(user, password);
    }
    if (offered.contains(QLatin1String("DIGEST-MD5"))) {
        return std::make_unique<XMPPDigestMD5Authentication>(user, password, myJID_->domain());
    }
    // The password itself never crosses an unencrypted connection.
    if (offered.contains(QLatin1String("PLAIN")) && isSecure_) {
        return std::make_unique<XMPPPlainAuthentication>(user, password);
    }
    const bool offersLegacy =
        !features_.elementForName(QStringLiteral("auth"), XMPPLegacyAuthFeatureNamespace).isNull();
    if (offersLegacy && isSecure_) {
        // Legacy auth needs a resource; without one in the JID, a fresh UUID serves.
        const QString resource = myJID_->resource().isEmpty() ? generateUUID() : myJID_->resource();
        return std::make_unique<XMPPLegacyAuthentication>(user, password, resource, streamID_);
    }
    return nullptr;
}

void XMPPStream::handleAuthAnswer(const XMLElement& element) {
    // Any response is sent before the outcome is looked at, so a final message still goes out when
    // the step also ends the exchange.
    const XMPPSASLAuthentication::Step step = authentication_->handleAuth(element);
    if (step.response) send(step.response);
    switch (step.outcome) {
        case XMPPSASLAuthentication::Outcome::Continue:
            return;
        case XMPPSASLAuthentication::Outcome::Failed: {
            // The server reported success, but the mechanism rejected it.
            const bool serverSaidSuccess = element.name() == QLatin1String("success");
            state_ = State::Connected;
            authentication_.reset();
            refuseSignIn(serverSaidSuccess ? saslFailure(QStringLiteral("not-authorized")) : element);
            // The server believes we are signed in, but it never proved it knows the password.
            if (serverSaidSuccess) {
                close(
                    streamError(XMPPStreamServerNotVerified, QStringLiteral("The server was not verified")));
            }
            return;
        }
        case XMPPSASLAuthentication::Outcome::Succeeded:
            // Mechanisms that bind a resource restart the stream and wait for new features; the
            // rest finish at once.
            if (authentication_->needsResourceBinding()) {
                state_ = State::Binding;
                openStream();
            } else {
                finishSignIn();
            }
            // Reset after the state change, since `openStream` and `finishSignIn` do not use it.
            authentication_.reset();
            return;
    }
}

void XMPPStream::refuseSignIn(const XMLElement& failure) {
    notify([failure](XMPPStreamDelegate& delegate, XMPPStream& stream) {
        delegate.xmppStreamDidNotAuthenticate(stream, failure);
    });
}

void XMPPStream::startBinding() {
    // Reads the features of the restarted stream, which `handleFeatures` stored just before
    // calling here.
    const XMLElement bindFeature = features_.elementForName(QStringLiteral("bind"), XMPPBindNamespace);
    if (bindFeature.isNull()) {
        close(streamError(XMPPStreamBindFailed, QStringLiteral("The server offers no resource binding")));
        return;
    }
    XMLElement bind(QStringLiteral("bind"), XMPPBindNamespace);
    // Without a resource in the JID, the request is empty and the server assigns one.
    if (!myJID_->resource().isEmpty()) {
        bind.addChild(XMLElement::elementWithName(QStringLiteral("resource"), myJID_->resource()));
    }
    // Kept so that `handleBindingAnswer` matches only the answer to this request.
    bindID_ = generateUUID();
    send(XMPPIQ::iqWithType(QStringLiteral("set"), bindID_, bind));
}

void XMPPStream::handleBindingAnswer(const XMLElement& element) {
    const XMPPIQ iq(element);
    const bool isBindAnswer = iq.isIQ() && !bindID_.isEmpty() && iq.elementID() == bindID_;
    const bool isSessionAnswer = iq.isIQ() && !sessionID_.isEmpty() && iq.elementID() == sessionID_;
    // Elements that answer neither pending request are ignored while binding.
    if (!isBindAnswer && !isSessionAnswer) return;
    if (!iq.isResultIQ()) {
        // Any non-result answer, e.g. an error IQ, fails with that IQ's XML as the description.
        close(streamError(XMPPStreamBindFailed, iq.compactXMLString()));
        return;
    }
    if (isSessionAnswer) {
        finishSignIn();
        return;
    }
    bindID_.clear();
    const QString bound = iq.childElement().elementForName(QStringLiteral("jid")).stringValue().trimmed();
    // The server's address replaces the own JID only when it parses; otherwise the old one stays.
    if (auto jid = XMPPJID::jidWithString(bound)) myJID_ = jid;
    startSession();
}

// The session is only needed where a server still asks for it (RFC 3921).
void XMPPStream::startSession() {
    const XMLElement session = features_.elementForName(QStringLiteral("session"), XMPPSessionNamespace);
    // Sign-in finishes at once when no session is offered, or when the offer carries `optional`.
    if (session.isNull() || !session.elementForName(QStringLiteral("optional")).isNull()) {
        finishSignIn();
        return;
    }
    sessionID_ = generateUUID();
    send(XMPPIQ::iqWithType(QStringLiteral("set"), sessionID_,
                            XMLElement(QStringLiteral("session"), XMPPSessionNamespace)));
}

void XMPPStream::finishSignIn() {
    // Cleared so that a late answer cannot match the session id again.
    sessionID_.clear();
    isAuthenticated_ = true;
    state_ = State::Connected;
    notify(
        [](XMPPStreamDelegate& delegate, XMPPStream& stream) { delegate.xmppStreamDidAuthenticate(stream); });
}

// Each received stanza reaches delegates through exactly one callback: message, presence, IQ or
// custom element.
void XMPPStream::handleStanza(const XMLElement& element) {
    const XMPPElement stanza(element);
    if (stanza.isMessage()) {
        notify([message = XMPPMessage(element)](XMPPStreamDelegate& delegate, XMPPStream& stream) {
            delegate.xmppStreamDidReceiveMessage(stream, message);
        });
    } else if (stanza.isPresence()) {
        notify([presence = XMPPPresence(element)](XMPPStreamDelegate& delegate, XMPPStream& stream) {
            delegate.xmppStreamDidReceivePresence(stream, presence);
        });
    } else if (stanza.isIQ()) {
        handleIQ(XMPPIQ(element));
    } else {
        notify([element](XMPPStreamDelegate& delegate, XMPPStream& stream) {
            delegate.xmppStreamDidReceiveCustomElement(stream, element);
        });
    }
}

// The first lambda asks each delegate and holds the stream strongly while asking. The second gets
// whether any delegate handled the IQ, and holds the stream only weakly, so a stream gone by then
// sends nothing.
void XMPPStream::handleIQ(const XMPPIQ& iq) {
    std::shared_ptr<XMPPStream> self = releasedOnMainThread(shared_from_this());
    multicastDelegate_.invokeAsking(
        [self, iq](XMPPStreamDelegate& delegate) { return delegate.xmppStreamDidReceiveIQ(*self, iq); },
        [weak = weak_from_this(), iq](bool handled) {
            auto stream = weak.lock();
            // Only unhandled IQs that need an answer get one from the stream; results and errors
            // are never answered.
            if (!stream || handled || !iq.requiresResponse()) return;
            // Peers ask what the client supports before they send it chat markers.
            stream->sendElement(isDiscoveryInfoQuery(iq)
                                    ? stream->discoveryInfoAnswer(iq)
                                    : errorAnswer(iq, QStringLiteral("service-unavailable")));
        });
}

XMPPIQ XMPPStream::discoveryInfoAnswer(const XMPPIQ& iq) const {
    // The client has no nodes of its own.
    const std::optional<QString> node = iq.childElement().attribute(QStringLiteral("node"));
    // An empty node attribute counts as no node.
    if (node && !node->isEmpty()) return errorAnswer(iq, QStringLiteral("item-not-found"));
    XMLElement query(QStringLiteral("query"), XMPPDiscoveryInfoNamespace);
    XMLElement identity(QStringLiteral("identity"));
    identity.addAttributeWithName(QStringLiteral("category"), discoveryIdentity_.category);
    identity.addAttributeWithName(QStringLiteral("type"), discoveryIdentity_.type);
    // An empty name is left out, not sent as an empty attribute.
    if (!discoveryIdentity_.name.isEmpty())
        identity.addAttributeWithName(QStringLiteral("name"), discoveryIdentity_.name);
    query.addChild(identity);
    for (const QString& var : discoveryFeatures_) {
        XMLElement feature(QStringLiteral("feature"));
        feature.addAttributeWithName(QStringLiteral("var"), var);
        query.addChild(feature);
    }
    return answerTo(iq, QStringLiteral("result"), query);
}

// Callable from any thread: the element is posted to the main queue with a strong reference to the
// stream.
void XMPPStream::sendElement(const XMLElement& element) {
    if (!MainQueue::isMainThread()) {
        MainQueue::async([self = shared_from_this(), element] { self->sendElement(element); });
        return;
    }
    // Closing, signing in and binding all count as not connected. A message, presence or IQ is
    // then reported as failed, and any other element is dropped with no delegate call.
    if (state_ != State::Connected) {
        reportSendFailure(element,
                          streamError(XMPPStreamInvalidState, QStringLiteral("The stream is not connected")));
        return;
    }
    send(element);
}

// No state check, because negotiation sends through here. Delegates are told once the bytes are
// handed to the socket.
void XMPPStream::send(const XMLElement& element) {
    writeData(element.compactXMLData());
    const XMPPElement stanza(element);
    if (stanza.isMessage()) {
        notify([message = XMPPMessage(element)](XMPPStreamDelegate& delegate, XMPPStream& stream) {
            delegate.xmppStreamDidSendMessage(stream, message);
        });
    } else if (stanza.isPresence()) {
        notify([presence = XMPPPresence(element)](XMPPStreamDelegate& delegate, XMPPStream& stream) {
            delegate.xmppStreamDidSendPresence(stream, presence);
        });
    } else if (stanza.isIQ()) {
        notify([iq = XMPPIQ(element)](XMPPStreamDelegate& delegate, XMPPStream& stream) {
            delegate.xmppStreamDidSendIQ(stream, iq);
        });
    } else {
        notify([element](XMPPStreamDelegate& delegate, XMPPStream& stream) {
            delegate.xmppStreamDidSendCustomElement(stream, element);
        });
    }
}

void XMPPStream::reportSendFailure(const XMLElement& element, const Error& error) {
    const XMPPElement stanza(element);
    if (stanza.isMessage()) {
        notify([message = XMPPMessage(element), error](XMPPStreamDelegate& delegate, XMPPStream& stream) {
            delegate.xmppStreamDidFailToSendMessage(stream, message, error);
        });
    } else if (stanza.isPresence()) {
        notify([presence = XMPPPresence(element), error](XMPPStreamDelegate& delegate, XMPPStream& stream) {
            delegate.xmppStreamDidFailToSendPresence(stream, presence, error);
        });
    } else if (stanza.isIQ()) {
        notify([iq = XMPPIQ(element), error](XMPPStreamDelegate& delegate, XMPPStream& stream) {
            delegate.xmppStreamDidFailToSendIQ(stream, iq, error);
        });
    }
}

void XMPPStream::writeData(const QByteArray& data) {
    // Writes nothing once the socket is gone, e.g. after `close`.
    if (!socket_) return;
    socket_->write(data);
    // Any write counts as activity, so the next keepalive tick sends no space.
    hasWrittenSinceKeepAlive_ = true;
}

void XMPPStream::failWithStreamError(const QString& condition, const Error& error) {
    if (state_ == State::Closing) {
        close(std::nullopt);
        return;
    }
    // With condition unsupported-version this writes `<stream:error><unsupported-version
    // xmlns='…'/></stream:error>`. `close` then adds the closing tag.
    writeData("<stream:error><" + condition.toUtf8() + " xmlns='" + XMPPStreamErrorsNamespace.toUtf8() +
              "'/></stream:error>");
    close(error);
}

// Delegates are told first. When the server can still answer, the stream waits for its closing
// tag; otherwise it closes at once.
void XMPPStream::disconnect() {
    TVR_ASSERT(MainQueue::isMainThread(), "The stream disconnects on the main thread");
    // Already closing or closed: a second call has no effect.
    if (state_ == State::Disconnected || state_ == State::Closing) return;
    notify([](XMPPStreamDelegate& delegate, XMPPStream& stream) {
        delegate.xmppStreamWasToldToDisconnect(stream);
    });
    const bool serverCanAnswer =
        hasOpenedStream_ && parser_ && socket_ && socket_->state() == QAbstractSocket::ConnectedState;
    if (serverCanAnswer) {
        startClosing();
    } else {
        close(std::nullopt);
    }
}

void XMPPStream::abort() {
    TVR_ASSERT(MainQueue::isMainThread(), "The stream closes on the main thread");
    // Ends at once and reports no error; `close` still writes the closing tag if the socket is
    // connected.
    close(std::nullopt);
}

// The server answers our closing tag with what it still had to say and its own closing tag; a
// server that stays silent is left after `closingTimeout`.
void XMPPStream::startClosing() {
    // Computed before the state changes: only a stream that was fully Connected goes on passing
    // stanzas while it closes.
    readsStanzasWhileClosing_ = state_ == State::Connected;
    writeData("</stream:stream>");
    state_ = State::Closing;
    // Cleared so that the final `close` does not write a second closing tag.
    hasOpenedStream_ = false;
    isAuthenticated_ = false;
    authentication_.reset();
    connectTimer_.reset();
    keepAliveTimer_.reset();
    std::weak_ptr<XMPPStream> weak = weak_from_this();
    closingTimer_ = timerSource_(closingTimeout, false, [weak](Timer&) {
        auto self = weak.lock();
        if (self && self->state_ == State::Closing) self->close(std::nullopt);
    });
}

// Closing twice has no effect. The closing tag is written before the socket is reset, because
// `dropSocket` flushes buffered data while disconnecting. Delegates hear last, with the error or
// with nothing for an ordinary end.
void XMPPStream::close(const std::optional<Error>& error) {
    if (state_ == State::Disconnected) return;
    if (hasOpenedStream_ && socket_ && socket_->state() == QAbstractSocket::ConnectedState) {
        writeData("</stream:stream>");
    }
    state_ = State::Disconnected;
    isAuthenticated_ = false;
    isSecure_ = false;
    hasOpenedStream_ = false;
    authentication_.reset();
    connectTimer_.reset();
    keepAliveTimer_.reset();
    closingTimer_.reset();
    readsStanzasWhileClosing_ = false;
    bindID_.clear();
    sessionID_.clear();
    // Parsing may be under way further up the stack; the parser copes with going away.
    parser_.reset();
    socket_.reset();
    notify([error](XMPPStreamDelegate& delegate, XMPPStream& stream) {
        delegate.xmppStreamDidDisconnect(stream, error);
    });
}

void XMPPStream::startKeepAlive() {
    keepAliveTimer_.reset();
    // An interval of zero or less disables keepalive; the repeating timer has already been dropped
    // above.
    if (keepAliveInterval_ <= 0) return;
    hasWrittenSinceKeepAlive_ = false;
    std::weak_ptr<XMPPStream> weak = weak_from_this();
    keepAliveTimer_ = timerSource_(keepAliveInterval_, true, [weak](Timer&) {
        if (auto self = weak.lock()) self->keepAliveTimerFired();
    });
}

void XMPPStream::keepAliveTimerFired() {
    if (state_ == State::Disconnected) return;
    // A single space is valid between stanzas. It is written only when nothing else went out
    // during the last interval: with a 60 s interval and a message sent 10 s in, that tick writes
    // nothing.
    if (!hasWrittenSinceKeepAlive_) writeData(" ");
    hasWrittenSinceKeepAlive_ = false;
}

}  // namespace tovrin::xmpp
