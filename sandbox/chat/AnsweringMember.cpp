/*
 * Runs one member on the chat server over an XMPP stream. start stores the connection settings and
 * a pending resolver, then signs in. The stream's callbacks either fulfil that resolver on
 * authentication or pass the attempt to signInFailed, which drops the stream and retries while the
 * server check holds. Once online, each text, image or map message is marked and handed to the
 * composer after the answer delay, and its answer is sent back. The resolver in starting_ is
 * settled at most once, whichever path ends the start.
 */
#include "sandbox/chat/AnsweringMember.h"

#include <QTimer>

#include "platform/foundation/Date.h"
#include "platform/foundation/UUID.h"
#include "platform/xmpp/XEP-0333/XMPPMessage+ChatMarkers.h"
#include "platform/xmpp/XMPPPresence.h"

namespace tovrin::sandbox {

namespace {

const QString answeringMemberErrorDomain = QStringLiteral("AnsweringMember");
const QStringList answeredTypes = {"text", "image", "map"};
// Milliseconds between a failed sign-in and the next attempt.
constexpr int signInRetryInterval = 500;

}  // namespace

AnsweringMember::AnsweringMember(QString profileID, Composer composer, double answerDelay)
    : profileID_(std::move(profileID)), composer_(std::move(composer)), answerDelay_(answerDelay) {}

AnsweringMember::~AnsweringMember() {
    // Also rejects a start still pending, so its promise does not stay unsettled.
    stop();
}

Promise<void> AnsweringMember::start(const QString& host, const QString& domain, const QString& password,
                                     const QByteArray& certificateAuthority, ServerCheck serving,
                                     quint16 port) {
    host_ = host;
    port_ = port;
    domain_ = domain;
    password_ = password;
    certificateAuthority_ = certificateAuthority;
    serving_ = std::move(serving);
    lastFailure_.clear();
    auto [promise, resolver] = Promise<void>::pending();
    // Kept until the sign-in succeeds or the start fails; every retry checks it to know the start
    // is still wanted.
    starting_ = resolver;
    signIn();
    return promise;
}

void AnsweringMember::signIn() {
    // Each attempt gets a new stream, so callbacks from an earlier one can be told apart by
    // comparing with stream_.
    stream_ = std::make_shared<xmpp::XMPPStream>();
    stream_->addDelegate(weak_from_this(), nullptr);
    stream_->setHostName(host_);
    stream_->setHostPort(port_);
    stream_->setMyJID(xmpp::XMPPJID::jidWithUser(profileID_, domain_, QStringLiteral("sandbox")));
    stream_->setTrustedCertificateAuthorities(certificateAuthority_);
    Error error;
    if (!stream_->connectWithTimeout(30, &error)) signInFailed(error.description());
}

void AnsweringMember::signInFailed(const QString& reason) {
    // After a successful start or a stop there is nothing to retry.
    if (!starting_) return;
    dropStream();
    // A reason repeated on every retry is logged only the first time.
    if (reason != lastFailure_) {
        qWarning().noquote() << "AnsweringMember:" << profileID_
                             << "could not sign in, trying again:" << reason;
        lastFailure_ = reason;
    }
    const std::weak_ptr<AnsweringMember> weakSelf = weak_from_this();
    // The server check decides: while it succeeds, the sign-in is tried again after the interval;
    // once it fails, the start is rejected with both reasons.
    serving_()
        .then([weakSelf] {
            QTimer::singleShot(signInRetryInterval, [weakSelf] {
                const std::shared_ptr<AnsweringMember> self = weakSelf.lock();
                if (self && self->starting_) self->signIn();
            });
        })
        .catchError([weakSelf, reason](const Error& error) {
            if (const std::shared_ptr<AnsweringMember> self = weakSelf.lock())
                self->failStart(reason + "; " + error.description());
        });
}

void AnsweringMember::stop() {
    online_ = false;
    dropStream();
    failStart(QStringLiteral("stopped"));
}

// Its last events are not heard: they belong to an attempt that is over.
void AnsweringMember::dropStream() {
    if (!stream_) return;
    stream_->removeDelegate(this);
    stream_->disconnect();
    stream_.reset();
}

void AnsweringMember::failStart(const QString& reason) {
    if (!starting_) return;
    starting_->reject(
        Error(answeringMemberErrorDomain, 1, {{ErrorDescriptionKey, profileID_ + ": " + reason}}));
    starting_.reset();
}

void AnsweringMember::xmppStreamDidConnect(xmpp::XMPPStream& sender) {
    sender.authenticateWithPassword(password_);
}

// Presence goes out before the start settles, so the member is available when callers continue.
void AnsweringMember::xmppStreamDidAuthenticate(xmpp::XMPPStream& sender) {
    sender.sendElement(xmpp::XMPPPresence());
    online_ = true;
    if (starting_) starting_->fulfill();
    starting_.reset();
}

void AnsweringMember::xmppStreamDidNotAuthenticate(xmpp::XMPPStream& sender, const xmpp::XMLElement& error) {
    // Events from a dropped stream are ignored, since stream_ no longer points at it.
    if (&sender != stream_.get()) return;
    signInFailed(QStringLiteral("sign-in refused"));
    sender.disconnect();
}

void AnsweringMember::xmppStreamDidDisconnect(xmpp::XMPPStream& sender, const std::optional<Error>& error) {
    if (&sender != stream_.get()) return;
    online_ = false;
    // A disconnect without an error is reported as "disconnected" and retried like any other
    // failure.
    signInFailed(error ? error->description() : QStringLiteral("disconnected"));
}

void AnsweringMember::xmppStreamDidReceiveMessage(xmpp::XMPPStream& sender,
                                                  const xmpp::XMPPMessage& message) {
    const std::optional<ChatBody> received = ChatStanzas::readChatBody(message);
    const std::optional<xmpp::XMPPJID> from = message.from();
    // Other kinds, and messages without a readable body or sender, get neither markers nor an
    // answer.
    if (!received || !from || !answeredTypes.contains(received->type)) return;
    mark(from->user(), message.elementID());
    answerLater(from->user(), *received);
}

void AnsweringMember::mark(const QString& senderID, const QString& messageID) {
    // Two bodyless messages go out: one with the received marker and one with the displayed
    // marker, both for the same message id.
    for (const auto addMarker : {&xmpp::addReceivedChatMarkerWithID, &xmpp::addDisplayedChatMarkerWithID}) {
        xmpp::XMPPMessage marker;
        if (const auto to = xmpp::XMPPJID::jidWithUser(senderID, domain_)) marker.setTo(*to);
        addMarker(marker, messageID);
        // As the client does: the archive keeps a bodyless message only when asked to.
        ChatStanzas::addStoreHint(marker);
        if (stream_) stream_->sendElement(marker);
    }
}

void AnsweringMember::answerLater(const QString& senderID, const ChatBody& received) {
    const std::weak_ptr<AnsweringMember> weakSelf = weak_from_this();
    // The delay is given in seconds: 1.5 becomes 1500 milliseconds.
    QTimer::singleShot(static_cast<int>(answerDelay_ * 1000), [weakSelf, senderID, received] {
        const std::shared_ptr<AnsweringMember> self = weakSelf.lock();
        // A member destroyed during the delay does not answer; a composer returning nothing means
        // no answer.
        if (!self || !self->composer_) return;
        if (const std::optional<ChatBody> answer = self->composer_(senderID, received))
            self->send(senderID, *answer);
    });
}

QString AnsweringMember::send(const QString& targetID, const ChatBody& content,
                              const std::optional<QString>& givenID) {
    // A given id lets a message go out again under an id already sent.
    const QString messageID = givenID.value_or(makeUUIDString());
    ChatBody stamped = content;
    // A zero timestamp means now, stamped at sending; any other is kept as given.
    if (stamped.timestamp == 0) stamped.timestamp = qint64(Date::now().millisecondsSince1970());
    if (stream_)
        stream_->sendElement(ChatStanzas::chatMessage(messageID, profileID_, targetID, domain_, stamped));
    return messageID;
}

}  // namespace tovrin::sandbox
