/*
 * Drives XMPPStream against a ScriptedXMPPServer and checks connecting, STARTTLS, sign-in, stanza
 * delivery, stream errors and closing through the events an XMPPStreamRecorder delegate writes
 * down. SetUp points each fixture's stream at the scripted server and adds the recorder with a
 * null queue, and the tests expect its events on the main thread only. Time-outs and keep-alives
 * come from ManualTimers, so a test fires them by their interval instead of waiting for them. The
 * helpers build on each other: connectSecurely opens and secures the stream, and signIn adds
 * authentication and binding on top. Each step waits for the delegate's event before the server
 * script moves on.
 */
#include "platform/xmpp/XMPPStream.h"

#include <gtest/gtest.h>

#include <QSslConfiguration>
#include <QTimer>
#include <condition_variable>
#include <mutex>

#include "fixtures/xmpp/ScriptedXMPPServer.h"
#include "fixtures/xmpp/XMPPTestDoubles.h"
#include "platform/xmpp/SASL/XMPPSCRAMSHA1Authentication.h"
#include "support/TestSupport.h"

namespace tovrin::xmpp {
namespace {

using test::drainMainQueue;
using test::runUntil;
using test::ScriptedXMPPServer;

// The features that offer only PLAIN. connectSecurely uses them by default, so
// acceptPlainSignInAndBind can answer the sign-in that follows.
const QString plainOnly = ScriptedXMPPServer::mechanismsFeatures({"PLAIN"});

class XMPPStreamTest : public testing::Test {
protected:
    void SetUp() override {
        server.configureClientStream(*stream);
        stream->addDelegate(recorder, nullptr);
    }

    // Connects with no time-out, lets the server run STARTTLS and then offer the given features
    // over the secured stream, and waits for connected. An ASSERT inside this void helper returns
    // only from the helper, so the caller goes on after a failure.
    void connectSecurely(const QString& features = plainOnly) {
        ASSERT_TRUE(stream->connectWithTimeout(XMPPStream::XMPPStreamTimeoutNone));
        ASSERT_TRUE(server.negotiateTLS(features));
        ASSERT_TRUE(recorder->waitFor("connected"));
    }

    // PLAIN sign-in on top of connectSecurely. The server accepts, binds the resource and then
    // offers featuresAfterSignIn, which can be a session the stream still has to start.
    void signIn(const QString& featuresAfterSignIn = {}) {
        connectSecurely();
        ASSERT_TRUE(stream->authenticateWithPassword(QStringLiteral("secret")));
        ASSERT_TRUE(server.acceptPlainSignInAndBind(featuresAfterSignIn));
        ASSERT_TRUE(recorder->waitFor("authenticated"));
    }

    // Members are destroyed in reverse order, so the stream goes before the timers it was built
    // from and before the server it talks to.
    ScriptedXMPPServer server;
    test::ManualTimers timers;
    // The stream takes its timers from this ManualTimers, so timers.fire and liveCount reach the
    // timers the stream armed, keyed by their interval.
    std::shared_ptr<XMPPStream> stream = std::make_shared<XMPPStream>(timers.source());
    std::shared_ptr<test::XMPPStreamRecorder> recorder = std::make_shared<test::XMPPStreamRecorder>();
};

// Exactly three events, in this order. onMainThreadOnly is the recorder's record that no event
// came from another thread. The header's to is the domain and its from is the own address.
TEST_F(XMPPStreamTest, OpensTheStreamTakesSTARTTLSAndReportsConnected) {
    connectSecurely();
    EXPECT_TRUE(stream->isConnected());
    EXPECT_TRUE(stream->isSecure());
    EXPECT_TRUE(stream->sendsWithoutDelay());
    EXPECT_FALSE(stream->isAuthenticated());
    EXPECT_EQ(server.clientStreamHeader().attributeStringValueForName("to"), "tovrin.test");
    EXPECT_EQ(server.clientStreamHeader().attributeStringValueForName("from"), "user@tovrin.test");
    EXPECT_EQ(recorder->events, QStringList({"sentCustom", "secured", "connected"}));
    EXPECT_TRUE(recorder->onMainThreadOnly);
}

// Connected means negotiated: an open socket is not enough, and neither is a header the server has
// already read.
TEST_F(XMPPStreamTest, IsNotConnectedWhileNegotiating) {
    ASSERT_TRUE(stream->connectWithTimeout(XMPPStream::XMPPStreamTimeoutNone));
    EXPECT_TRUE(stream->isConnecting());
    EXPECT_FALSE(stream->isConnected());
    ASSERT_TRUE(server.waitForStreamHeader());
    EXPECT_FALSE(stream->isConnected());
}

// The features lack starttls, so the stream ends with XMPPStreamUnsupportedAction, which still
// counts as a TLS failure. Nothing that sign-in would send reaches the server. runUntil keeps the
// main loop turning while the header is awaited.
TEST_F(XMPPStreamTest, RefusesToGoOnWithoutSTARTTLSAndSendsNoCredentials) {
    ASSERT_TRUE(stream->connectWithTimeout(XMPPStream::XMPPStreamTimeoutNone));
    ASSERT_TRUE(runUntil([&] { return server.waitForStreamHeader(); }));
    server.openStream();
    server.inject("<stream:features>" + plainOnly + "</stream:features>");
    ASSERT_TRUE(recorder->waitFor("disconnected"));
    EXPECT_EQ(recorder->count("connected"), 0);
    EXPECT_EQ(recorder->disconnectError->code(), XMPPStreamUnsupportedAction);
    EXPECT_TRUE(isXMPPStreamTLSFailure(recorder->disconnectError));
    // Once the stream is down, a sign-in is refused on the spot.
    EXPECT_FALSE(stream->authenticateWithPassword(QStringLiteral("secret")));
    ASSERT_TRUE(server.waitForDisconnection());
    EXPECT_FALSE(server.receivedText().contains("auth"));
    EXPECT_FALSE(server.receivedText().contains("secret"));
}

// A TLS failure element from the server ends the stream before connected is ever reported.
TEST_F(XMPPStreamTest, EndsTheStreamWhenTheServerRefusesSTARTTLS) {
    ASSERT_TRUE(stream->connectWithTimeout(XMPPStream::XMPPStreamTimeoutNone));
    ASSERT_TRUE(server.waitForStreamHeader());
    server.openStream();
    server.inject("<stream:features><starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'/></stream:features>");
    ASSERT_TRUE(server.expect("<starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>"));
    server.inject("<failure xmlns='urn:ietf:params:xml:ns:xmpp-tls'/></stream:stream>");
    ASSERT_TRUE(recorder->waitFor("disconnected"));
    EXPECT_EQ(recorder->count("connected"), 0);
    EXPECT_TRUE(isXMPPStreamTLSFailure(recorder->disconnectError));
}

// The system's authorities, which a stream trusting its own needs too, take a while to read: the main
// loop goes on turning while they are read, and the encryption starts once they are.
TEST_F(XMPPStreamTest, TheMainLoopTurnsWhileTheSystemsAuthoritiesAreRead) {
    // The ticker counts turns of the main loop. The reader, called while the stream secures
    // itself, waits up to ten seconds for three more turns. For example, if turns is 5 when it
    // starts, it needs to see 8. It can only see them if it does not block the main loop it waits
    // on.
    std::mutex mutex;
    std::condition_variable turned;
    int turns = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const std::lock_guard lock(mutex);
        ++turns;
        turned.notify_all();
    });
    ticker.start(1);
    bool turnedWhileRead = false;
    XMPPStream::setSystemCertificateAuthoritiesReader([&] {
        std::unique_lock lock(mutex);
        const int before = turns;
        turnedWhileRead =
            turned.wait_for(lock, std::chrono::seconds(10), [&] { return turns >= before + 3; });
        return QSslConfiguration::systemCaCertificates();
    });
    connectSecurely();
    // The reader is static, so it is reset here. This line runs even when connectSecurely fails,
    // because the helper's ASSERT returns only from the helper.
    XMPPStream::setSystemCertificateAuthoritiesReader(nullptr);
    EXPECT_TRUE(turnedWhileRead);
    EXPECT_TRUE(stream->isSecure());
}

// With no authority trusted, the server's certificate fails. That shows as XMPPStreamSocketError
// and still counts as a TLS failure.
TEST_F(XMPPStreamTest, EndsTheStreamWhenTheCertificateIsNotTrusted) {
    stream->setTrustedCertificateAuthorities({});
    ASSERT_TRUE(stream->connectWithTimeout(XMPPStream::XMPPStreamTimeoutNone));
    ASSERT_TRUE(server.waitForStreamHeader());
    server.openStream();
    server.inject("<stream:features><starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'/></stream:features>");
    ASSERT_TRUE(server.expect("<starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>"));
    server.proceedWithTLS();
    ASSERT_TRUE(recorder->waitFor("disconnected"));
    EXPECT_EQ(recorder->count("connected"), 0);
    EXPECT_EQ(recorder->disconnectError->code(), XMPPStreamSocketError);
    EXPECT_TRUE(isXMPPStreamTLSFailure(recorder->disconnectError));
}

// A second connect while connecting fails with XMPPStreamInvalidState, written into the optional
// error argument. The same refusal holds once the stream is connected.
TEST_F(XMPPStreamTest, RefusesAConnectWhileConnectingOrConnected) {
    ASSERT_TRUE(stream->connectWithTimeout(XMPPStream::XMPPStreamTimeoutNone));
    Error error;
    EXPECT_FALSE(stream->connectWithTimeout(XMPPStream::XMPPStreamTimeoutNone, &error));
    EXPECT_EQ(error.code(), XMPPStreamInvalidState);
    ASSERT_TRUE(server.negotiateTLS(plainOnly));
    ASSERT_TRUE(recorder->waitFor("connected"));
    EXPECT_FALSE(stream->connectWithTimeout(XMPPStream::XMPPStreamTimeoutNone));
}

// With no own address, connect fails with XMPPStreamInvalidProperty before anything is opened.
TEST_F(XMPPStreamTest, RefusesAConnectWithoutAnOwnAddress) {
    stream->setMyJID(std::nullopt);
    Error error;
    EXPECT_FALSE(stream->connectWithTimeout(XMPPStream::XMPPStreamTimeoutNone, &error));
    EXPECT_EQ(error.code(), XMPPStreamInvalidProperty);
}

// Preference order: SCRAM-SHA-1 over DIGEST-MD5 over PLAIN, whatever their place in the offer. An
// unknown mechanism such as X-OAUTH2 is passed over. Each case builds its own stream and recorder
// and disconnects before the next case, so no state carries over.
TEST_F(XMPPStreamTest, TakesTheMostPreferredMechanismOnOffer) {
    struct Case {
        QStringList offered;
        QString chosen;
    };
    const QList<Case> cases = {
        {{"PLAIN", "DIGEST-MD5", "SCRAM-SHA-1"}, "SCRAM-SHA-1"},
        {{"PLAIN", "DIGEST-MD5"}, "DIGEST-MD5"},
        {{"X-OAUTH2", "PLAIN"}, "PLAIN"},
    };
    for (const Case& testCase : cases) {
        // The stream shares the fixture's timers but not its recorder, so the fixture's event list
        // stays untouched.
        auto fresh = std::make_shared<XMPPStream>(timers.source());
        auto events = std::make_shared<test::XMPPStreamRecorder>();
        fresh->setHostName(QStringLiteral("127.0.0.1"));
        fresh->setHostPort(server.port());
        fresh->setMyJID(XMPPJID::jidWithString(QStringLiteral("user@tovrin.test")));
        fresh->setTrustedCertificateAuthorities(test::testCertificateAuthority());
        fresh->addDelegate(events, nullptr);
        ASSERT_TRUE(fresh->connectWithTimeout(XMPPStream::XMPPStreamTimeoutNone));
        ASSERT_TRUE(server.negotiateTLS(ScriptedXMPPServer::mechanismsFeatures(testCase.offered)));
        ASSERT_TRUE(events->waitFor("connected"));
        ASSERT_TRUE(fresh->authenticateWithPassword(QStringLiteral("secret")));
        // The '*' leaves the initial response unchecked and only the mechanism is compared. The
        // streamed text names the case that failed.
        EXPECT_TRUE(server.expect("<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl' mechanism='" +
                                  testCase.chosen + "'>*</auth>"))
            << testCase.chosen.toStdString();
        fresh->disconnect();
        ASSERT_TRUE(server.waitForDisconnection());
    }
}

// With only the legacy iq-auth feature, the stream asks which fields the server wants (get, id
// auth1). It then sends the username, password and resource (set, id auth2), and an empty result
// from the server completes sign-in.
TEST_F(XMPPStreamTest, SignsInWithTheLegacyProtocolWhenNoMechanismIsOffered) {
    connectSecurely("<auth xmlns='http://jabber.org/features/iq-auth'/>");
    ASSERT_TRUE(stream->authenticateWithPassword(QStringLiteral("secret")));
    ASSERT_TRUE(
        server.expect("<iq type='get' id='auth1'><query xmlns='jabber:iq:auth'><username>user</username>"
                      "</query></iq>"));
    server.inject(
        "<iq type='result' id='auth1'><query xmlns='jabber:iq:auth'><username/><password/><resource/>"
        "</query></iq>");
    ASSERT_TRUE(
        server.expect("<iq type='set' id='auth2'><query xmlns='jabber:iq:auth'><username>user</username>"
                      "<password>secret</password><resource>resource</resource></query></iq>"));
    server.inject("<iq type='result' id='auth2'/>");
    ASSERT_TRUE(recorder->waitFor("authenticated"));
    EXPECT_TRUE(stream->isAuthenticated());
}

// An offer with nothing usable makes the call return false at once. It still reports
// notAuthenticated, carrying invalid-mechanism, and the stream stays connected.
TEST_F(XMPPStreamTest, ReportsARefusalWhenNothingUsableIsOffered) {
    connectSecurely(ScriptedXMPPServer::mechanismsFeatures({"X-OAUTH2"}));
    EXPECT_FALSE(stream->authenticateWithPassword(QStringLiteral("secret")));
    ASSERT_TRUE(recorder->waitFor("notAuthenticated"));
    EXPECT_FALSE(recorder->last("notAuthenticated").elementForName("invalid-mechanism").isNull());
    EXPECT_TRUE(stream->isConnected());
}

// After bind, myJID carries the resource the server bound.
TEST_F(XMPPStreamTest, SignsInBindsTheResourceAndReportsAuthenticated) {
    signIn();
    EXPECT_TRUE(stream->isAuthenticated());
    EXPECT_TRUE(stream->isConnected());
    EXPECT_EQ(stream->myJID()->full(), "user@tovrin.test/resource");
    EXPECT_EQ(recorder->count("authenticated"), 1);
}

// During sign-in the stream counts as authenticating, not connected, and a second sign-in is
// refused.
TEST_F(XMPPStreamTest, IsNotConnectedWhileSigningInOrBinding) {
    connectSecurely();
    ASSERT_TRUE(stream->authenticateWithPassword(QStringLiteral("secret")));
    EXPECT_FALSE(stream->isConnected());
    EXPECT_TRUE(stream->isAuthenticating());
    EXPECT_FALSE(stream->authenticateWithPassword(QStringLiteral("again")));
}

// A session feature after bind holds back authenticated until the session iq gets its result. The
// count is still zero while the iq is unanswered.
TEST_F(XMPPStreamTest, StartsASessionWhenTheServerStillRequiresOne) {
    connectSecurely();
    ASSERT_TRUE(stream->authenticateWithPassword(QStringLiteral("secret")));
    ASSERT_TRUE(server.acceptPlainSignInAndBind("<session xmlns='urn:ietf:params:xml:ns:xmpp-session'/>"));
    ASSERT_TRUE(
        server.expect("<iq type='set' id='*'><session xmlns='urn:ietf:params:xml:ns:xmpp-session'/></iq>"));
    EXPECT_EQ(recorder->count("authenticated"), 0);
    server.inject("<iq type='result' id='{id}'/>");
    ASSERT_TRUE(recorder->waitFor("authenticated"));
}

// A not-authorized failure keeps the stream connected. A second sign-in then succeeds on the same
// stream without a second connected event.
TEST_F(XMPPStreamTest, ARefusedSignInLeavesTheStreamOpenForASecondTry) {
    connectSecurely();
    ASSERT_TRUE(stream->authenticateWithPassword(QStringLiteral("wrong")));
    ASSERT_TRUE(server.expect(
        "<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl' mechanism='PLAIN'>AHVzZXIAd3Jvbmc=</auth>"));
    server.inject("<failure xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><not-authorized/></failure>");
    ASSERT_TRUE(recorder->waitFor("notAuthenticated"));
    EXPECT_TRUE(stream->isConnected());
    EXPECT_FALSE(stream->isAuthenticated());
    EXPECT_FALSE(recorder->last("notAuthenticated").elementForName("not-authorized").isNull());

    ASSERT_TRUE(stream->authenticateWithPassword(QStringLiteral("secret")));
    ASSERT_TRUE(server.acceptPlainSignInAndBind());
    ASSERT_TRUE(recorder->waitFor("authenticated"));
    EXPECT_EQ(recorder->count("connected"), 1);
}

// SCRAM with a server signature the client rejects. Sign-in fails once and the stream ends with
// XMPPStreamServerNotVerified, so this is more than a refused sign-in.
TEST_F(XMPPStreamTest, FailsAndDisconnectsWhenTheServerSignatureIsWrong) {
    connectSecurely(ScriptedXMPPServer::mechanismsFeatures({"SCRAM-SHA-1"}));
    ASSERT_TRUE(stream->authenticateWithPassword(QStringLiteral("pencil")));
    // The first client message is taken back from base64 so the challenge can be built from its
    // nonce.
    const QByteArray first = QByteArray::fromBase64(server.nextElement().stringValue().toLatin1());
    // The nonce is everything after ",r=". SCRAM requires the server nonce to begin with the
    // client's, so the challenge appends "server" to it.
    const QByteArray clientNonce = first.mid(first.indexOf(",r=") + 3);
    server.inject("<challenge xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>" +
                  QString::fromLatin1(("r=" + clientNonce + "server,s=QSXCR+Q6sek8bf92,i=4096").toBase64()) +
                  "</challenge>");
    ASSERT_TRUE(server.expect("<response xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>*</response>"));
    // The success carries a verifier that does not match the one the client computed.
    server.inject("<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>" +
                  QString::fromLatin1(QByteArray("v=AAAAAAAAAAAAAAAAAAAAAAAAAAA=").toBase64()) +
                  "</success>");
    ASSERT_TRUE(recorder->waitFor("disconnected"));
    EXPECT_EQ(recorder->count("notAuthenticated"), 1);
    EXPECT_EQ(recorder->count("authenticated"), 0);
    EXPECT_EQ(recorder->disconnectError->code(), XMPPStreamServerNotVerified);
}

// sendElement reports nothing synchronously. sentMessage comes later on the main queue, once the
// element is written. A message and a presence read together arrive as two events, in order.
TEST_F(XMPPStreamTest, ReportsStanzasReceivedAndSentLaterOnTheMainQueue) {
    signIn();
    recorder->clear();
    XMPPMessage message = XMPPMessage::messageWithType("chat", XMPPJID::jidWithString("peer@tovrin.test"));
    message.setElementID("m1");
    message.addBody("hello");
    stream->sendElement(message);
    EXPECT_TRUE(recorder->events.isEmpty());
    ASSERT_TRUE(
        server.expect("<message type='chat' to='peer@tovrin.test' id='m1'><body>hello</body></message>"));
    ASSERT_TRUE(recorder->waitFor("sentMessage"));
    EXPECT_TRUE(recorder->last("sentMessage").isSameElement(message));

    server.inject(
        "<message from='peer@tovrin.test/x' type='chat' id='m2'><body>hi &amp; bye</body></message>"
        "<presence from='peer@tovrin.test/x'/>");
    ASSERT_TRUE(recorder->waitFor("receivedPresence"));
    // The &amp; in the injected body comes back unescaped from body().
    EXPECT_EQ(XMPPMessage(recorder->last("receivedMessage")).body(), "hi & bye");
    EXPECT_EQ(recorder->events, QStringList({"sentMessage", "receivedMessage", "receivedPresence"}));
    EXPECT_TRUE(recorder->onMainThreadOnly);
}

// A burst read at once reaches each delegate's queue in one hand-off, not one a stanza, every
// delegate hearing the stanzas in the order they came, the IQ asked in its place.
TEST_F(XMPPStreamTest, StanzasReadAtOnceReachEachQueueTogetherInTheirOrder) {
    signIn();
    // A second delegate on a queue of its own, to check that it gets the same events in the same
    // order.
    const auto queue = std::make_shared<DispatchQueue>(QStringLiteral("elsewhere"));
    const auto elsewhere = std::make_shared<test::XMPPStreamRecorder>();
    stream->addDelegate(elsewhere, queue);
    recorder->clear();
    // Answered here, so no error answer is sent back to be heard as well.
    recorder->handlesIQs = true;
    QString xml;
    QStringList expected;
    // Forty messages, with the IQ after the twentieth (index 19), then one presence: 42 stanzas in
    // all. The expected list is built in the same order.
    for (int index = 0; index < 40; ++index) {
        xml += QStringLiteral(
                   "<message from='peer@tovrin.test/x' type='chat' id='m%1'><body>%1</body></message>")
                   .arg(index);
        expected.append(QStringLiteral("receivedMessage"));
        if (index == 19) {
            xml +=
                QStringLiteral("<iq type='get' id='q1' from='tovrin.test'><query xmlns='urn:example'/></iq>");
            expected.append(QStringLiteral("receivedIQ"));
        }
    }
    xml += QStringLiteral("<presence from='peer@tovrin.test/x'/>");
    expected.append(QStringLiteral("receivedPresence"));

    // Counts QEvent::MetaCall events posted to the application object, which is where the main
    // queue's hand-offs show up. Returning false lets each event go on.
    struct HandOffs : QObject {
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (watched == QCoreApplication::instance() && event->type() == QEvent::MetaCall) ++count;
            return false;
        }
        int count = 0;
    } handOffs;
    QCoreApplication::instance()->installEventFilter(&handOffs);
    // injectAtOnce writes the whole burst in one go, so the stream reads it together.
    ASSERT_TRUE(server.injectAtOnce(xml));
    ASSERT_TRUE(recorder->waitFor("receivedPresence"));
    QCoreApplication::instance()->removeEventFilter(&handOffs);
    EXPECT_EQ(recorder->events, expected);
    // The main queue's hand-offs of the read, and the IQ's answer, a few: not one for each of 42.
    EXPECT_LT(handOffs.count, 10);
    QStringList ids;
    // The message ids must come back as m0 to m39, in the order they were sent.
    for (const xmpp::XMLElement& message : recorder->all("receivedMessage"))
        ids.append(XMPPMessage(message).elementID());
    QStringList sent;
    for (int index = 0; index < 40; ++index) sent.append(QStringLiteral("m%1").arg(index));
    EXPECT_EQ(ids, sent);

    // The queue's recorder is read once the queue has run what it was handed.
    queue->sync([] {});
    EXPECT_EQ(elsewhere->events, expected);
}

// The stream was never connected, so both stanzas fail. Failures, too, are reported later on the
// main queue, in the order of sending.
TEST_F(XMPPStreamTest, ReportsAStanzaItCannotSendAsFailed) {
    XMPPMessage message = XMPPMessage::messageWithType("chat", XMPPJID::jidWithString("peer@tovrin.test"));
    stream->sendElement(message);
    stream->sendElement(XMPPPresence());
    EXPECT_TRUE(recorder->events.isEmpty());
    ASSERT_TRUE(recorder->waitFor("failedPresence"));
    EXPECT_EQ(recorder->events, QStringList({"failedMessage", "failedPresence"}));
    EXPECT_TRUE(recorder->last("failedMessage").isSameElement(message));
}

// Sends from another thread's queue. The lambda captures the shared_ptr by value, which keeps the
// stream alive until the block has run.
TEST_F(XMPPStreamTest, SendsFromAnyThread) {
    signIn();
    DispatchQueue queue(QStringLiteral("sender"));
    queue.async([stream = stream] { stream->sendElement(XMPPPresence()); });
    EXPECT_TRUE(server.expect("<presence/>"));
}

// An unhandled get is answered with service-unavailable, addressed to its sender. Result and error
// IQs are never answered.
TEST_F(XMPPStreamTest, AnswersIQsNobodyHandlesWithServiceUnavailable) {
    signIn();
    server.inject("<iq type='get' id='q1' from='tovrin.test'><query xmlns='jabber:iq:version'/></iq>");
    ASSERT_TRUE(
        server.expect("<iq type='error' id='q1' to='tovrin.test'><error type='cancel'>"
                      "<service-unavailable xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>"));
    server.inject("<iq type='result' id='q2'/><iq type='error' id='q3'/>");
    EXPECT_TRUE(server.expectNothing());
}

// The stream answers an unhandled disco#info get itself, with its identity and its two features.
TEST_F(XMPPStreamTest, TellsAPeerThatAsksWhoItIsAndWhatItSupports) {
    signIn();
    server.inject(
        "<iq type='get' id='d1' from='peer@tovrin.test/x'>"
        "<query xmlns='http://jabber.org/protocol/disco#info'/></iq>");
    ASSERT_TRUE(
        server.expect("<iq type='result' id='d1' to='peer@tovrin.test/x'>"
                      "<query xmlns='http://jabber.org/protocol/disco#info'>"
                      "<identity category='client' type='phone' name='Tovrin'/>"
                      "<feature var='http://jabber.org/protocol/disco#info'/>"
                      "<feature var='urn:xmpp:chat-markers:0'/></query></iq>"));
    // The client has no nodes; a set is no question.
    server.inject(
        "<iq type='get' id='d2' from='peer@tovrin.test/x'>"
        "<query xmlns='http://jabber.org/protocol/disco#info' node='urn:example#caps'/></iq>"
        "<iq type='set' id='d3' from='peer@tovrin.test/x'>"
        "<query xmlns='http://jabber.org/protocol/disco#info'/></iq>");
    ASSERT_TRUE(
        server.expect("<iq type='error' id='d2' to='peer@tovrin.test/x'><error type='cancel'>"
                      "<item-not-found xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>"));
    ASSERT_TRUE(
        server.expect("<iq type='error' id='d3' to='peer@tovrin.test/x'><error type='cancel'>"
                      "<service-unavailable xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>"));
}

// handlesIQs makes the recorder claim the IQ, so the stream sends no error answer.
TEST_F(XMPPStreamTest, LeavesAHandledIQToItsDelegate) {
    signIn();
    recorder->handlesIQs = true;
    server.inject("<iq type='set' id='q1'><query xmlns='urn:example'/></iq>");
    ASSERT_TRUE(recorder->waitFor("receivedIQ"));
    EXPECT_TRUE(server.expectNothing());
}

// Comments and entity references are restricted-xml, and mismatched tags are not-well-formed. A
// 2000-character body against a limit of 1000 is a policy-violation. Each case ends with a stream
// error and then the closing tag, and the message is never delivered. The limit is set again
// before each signIn on the reused stream.
TEST_F(XMPPStreamTest, ClosesTheStreamWithAStreamErrorOnForbiddenXML) {
    struct Case {
        QString xml;
        QString condition;
    };
    const QList<Case> cases = {
        {"<!-- comment -->", "restricted-xml"},
        {"<message><body>&custom;</body></message>", "restricted-xml"},
        {"<message></iq>", "not-well-formed"},
        {"<message><body>" + QString(2000, 'a') + "</body></message>", "policy-violation"},
    };
    for (const Case& testCase : cases) {
        recorder->clear();
        stream->setMaximumStanzaSize(1000);
        signIn();
        server.inject(testCase.xml);
        ASSERT_TRUE(recorder->waitFor("disconnected"));
        EXPECT_EQ(recorder->count("receivedMessage"), 0);
        ASSERT_TRUE(server.waitForDisconnection());
        EXPECT_TRUE(server.receivedText().contains("<stream:error><" + testCase.condition))
            << testCase.condition.toStdString();
        EXPECT_TRUE(server.receivedText().endsWith("</stream:stream>"));
    }
}

// A received stream error is reported first, then the disconnection, with
// XMPPStreamReceivedStreamError as its reason.
TEST_F(XMPPStreamTest, ReportsAStreamErrorThenTheDisconnection) {
    signIn();
    server.inject(
        "<stream:error><conflict "
        "xmlns='urn:ietf:params:xml:ns:xmpp-streams'/></stream:error></stream:stream>");
    ASSERT_TRUE(recorder->waitFor("disconnected"));
    EXPECT_EQ(recorder->events.mid(recorder->events.size() - 2),
              QStringList({"receivedError", "disconnected"}));
    EXPECT_EQ(recorder->disconnectError->code(), XMPPStreamReceivedStreamError);
}

// A dropped connection gives exactly one disconnected event, still one after the main queue is
// drained. It carries an error, and the stream is no longer authenticated.
TEST_F(XMPPStreamTest, ReportsADisconnectionOnceWhenTheServerGoes) {
    signIn();
    server.dropConnection();
    ASSERT_TRUE(recorder->waitFor("disconnected"));
    drainMainQueue();
    EXPECT_EQ(recorder->count("disconnected"), 1);
    EXPECT_TRUE(recorder->disconnectError.has_value());
    // A secured stream that broke is no failure of TLS.
    EXPECT_FALSE(isXMPPStreamTLSFailure(recorder->disconnectError));
    EXPECT_TRUE(stream->isDisconnected());
    EXPECT_FALSE(stream->isAuthenticated());
}

// disconnect closes the stream and waits: it is disconnecting at first and disconnected after.
// There is no error, and a second disconnect adds no event.
TEST_F(XMPPStreamTest, DisconnectsWhenToldClosingTheStream) {
    signIn();
    stream->disconnect();
    EXPECT_TRUE(stream->isDisconnecting());
    EXPECT_FALSE(stream->isConnected());
    ASSERT_TRUE(recorder->waitFor("disconnected"));
    EXPECT_TRUE(stream->isDisconnected());
    ASSERT_TRUE(server.waitForDisconnection());
    EXPECT_TRUE(server.receivedText().endsWith("</stream:stream>"));
    EXPECT_EQ(recorder->events.mid(recorder->events.size() - 2),
              QStringList({"toldToDisconnect", "disconnected"}));
    EXPECT_FALSE(recorder->disconnectError.has_value());
    stream->disconnect();
    drainMainQueue();
    EXPECT_EQ(recorder->count("disconnected"), 1);
}

// While it waits for the server's closing tag, the stream still reads. The stream-management ack
// goes to receivedCustom and the late message is delivered. A message sent after the tag fails,
// and connect is refused until the stream is disconnected.
TEST_F(XMPPStreamTest, ReadsWhatTheServerStillSendsUntilItsClosingTagBeforeLettingGo) {
    signIn();
    server.setAnswersClosingTag(false);
    recorder->clear();
    stream->disconnect();
    ASSERT_TRUE(server.waitForClosingTag());
    // Nothing more goes out once the closing tag has.
    stream->sendElement(XMPPMessage::messageWithType("chat", XMPPJID::jidWithString("peer@tovrin.test")));
    Error refused;
    EXPECT_FALSE(stream->connectWithTimeout(XMPPStream::XMPPStreamTimeoutNone, &refused));
    EXPECT_EQ(refused.code(), XMPPStreamInvalidState);
    EXPECT_TRUE(server.isClientConnected());
    server.inject(
        "<a xmlns='urn:xmpp:sm:3' h='2'/><message from='peer@tovrin.test/x' type='chat' id='late'>"
        "<body>late</body></message></stream:stream>");
    ASSERT_TRUE(recorder->waitFor("disconnected"));
    // The failure of the message sent after the closing tag comes before anything read afterwards.
    EXPECT_EQ(recorder->events, QStringList({"toldToDisconnect", "failedMessage", "receivedCustom",
                                             "receivedMessage", "disconnected"}));
    EXPECT_FALSE(recorder->disconnectError.has_value());
    EXPECT_EQ(recorder->last("receivedCustom").attributeStringValueForName("h"), "2");
    ASSERT_TRUE(server.waitForDisconnection());
    EXPECT_TRUE(server.receivedText().endsWith("</stream:stream>"));
    EXPECT_TRUE(stream->connectWithTimeout(XMPPStream::XMPPStreamTimeoutNone));
}

// However the server lets go, a closing stream ends in one disconnected event with no error and no
// receivedError, and the closing time-out armed by disconnect is disarmed. A stream error or
// unreadable XML during closing counts as letting go.
TEST_F(XMPPStreamTest, EndsAClosingStreamHoweverTheServerLetsGo) {
    struct Case {
        const char* how;
        std::function<void(ScriptedXMPPServer&, test::ManualTimers&)> letGo;
    };
    const QList<Case> cases = {
        {"its closing tag", [](auto& server, auto&) { server.inject("</stream:stream>"); }},
        {"silence until the time-out",
         [](auto&, auto& timers) { EXPECT_EQ(timers.fire(XMPPStream::closingTimeout), 1); }},
        {"a dropped connection", [](auto& server, auto&) { server.dropConnection(); }},
        {"a stream error",
         [](auto& server, auto&) {
             server.inject(
                 "<stream:error><conflict xmlns='urn:ietf:params:xml:ns:xmpp-streams'/>"
                 "</stream:error>");
         }},
        {"XML it cannot read", [](auto& server, auto&) { server.inject("<message></iq>"); }},
    };
    for (const Case& testCase : cases) {
        recorder->clear();
        signIn();
        server.setAnswersClosingTag(false);
        stream->disconnect();
        ASSERT_TRUE(server.waitForClosingTag());
        EXPECT_EQ(timers.liveCount(XMPPStream::closingTimeout), 1);
        testCase.letGo(server, timers);
        ASSERT_TRUE(recorder->waitFor("disconnected")) << testCase.how;
        drainMainQueue();
        EXPECT_EQ(recorder->count("disconnected"), 1) << testCase.how;
        EXPECT_FALSE(recorder->disconnectError.has_value()) << testCase.how;
        EXPECT_EQ(recorder->count("receivedError"), 0) << testCase.how;
        EXPECT_EQ(timers.liveCount(XMPPStream::closingTimeout), 0) << testCase.how;
        EXPECT_TRUE(stream->isDisconnected()) << testCase.how;
        ASSERT_TRUE(server.waitForDisconnection()) << testCase.how;
        EXPECT_TRUE(server.receivedText().endsWith("</stream:stream>")) << testCase.how;
    }
}

// A disconnect before the server has answered ends the stream synchronously. The event still comes
// later, without an error.
TEST_F(XMPPStreamTest, DisconnectsAtOnceBeforeTheServerCouldAnswer) {
    ASSERT_TRUE(stream->connectWithTimeout(XMPPStream::XMPPStreamTimeoutNone));
    stream->disconnect();
    EXPECT_TRUE(stream->isDisconnected());
    ASSERT_TRUE(recorder->waitFor("disconnected"));
    EXPECT_FALSE(recorder->disconnectError.has_value());
}

// What an owner that goes does: nothing of the main thread's (timers, socket) stays with the stream.
TEST_F(XMPPStreamTest, AnAbortClosesAtOnceAndLeavesNoTimerArmed) {
    signIn();
    ASSERT_EQ(timers.liveCount(XMPPStream::defaultKeepAliveInterval), 1);
    stream->abort();
    EXPECT_TRUE(stream->isDisconnected());
    EXPECT_EQ(timers.liveCount(XMPPStream::defaultKeepAliveInterval), 0);
    EXPECT_EQ(timers.liveCount(XMPPStream::closingTimeout), 0);
    EXPECT_TRUE(server.waitForDisconnection());
    ASSERT_TRUE(recorder->waitFor("disconnected"));
    EXPECT_FALSE(recorder->disconnectError.has_value());
}

// The count of 2 waits for a second connected event, since the first one came during signIn.
TEST_F(XMPPStreamTest, ConnectsAgainAfterADisconnection) {
    signIn();
    stream->disconnect();
    ASSERT_TRUE(recorder->waitFor("disconnected"));
    ASSERT_TRUE(stream->connectWithTimeout(XMPPStream::XMPPStreamTimeoutNone));
    ASSERT_TRUE(server.negotiateTLS(plainOnly));
    EXPECT_TRUE(recorder->waitFor("connected", 2));
}

// The first firing after sign-in sends nothing. The second, after an interval with no traffic,
// sends a single space. Disconnecting disarms the keep-alive timer.
TEST_F(XMPPStreamTest, SendsAWhitespaceKeepAliveOnlyAfterASilentInterval) {
    signIn();
    ASSERT_EQ(timers.liveCount(XMPPStream::defaultKeepAliveInterval), 1);
    timers.fire(XMPPStream::defaultKeepAliveInterval);
    EXPECT_TRUE(server.expectNothing(100));
    EXPECT_FALSE(server.receivedText().endsWith(" "));
    timers.fire(XMPPStream::defaultKeepAliveInterval);
    ASSERT_TRUE(runUntil([&] { return server.receivedText().endsWith(" "); }));
    stream->disconnect();
    EXPECT_EQ(timers.liveCount(XMPPStream::defaultKeepAliveInterval), 0);
}

// The 30 passed to connectWithTimeout arms a timer of that interval. Firing it before negotiation
// finishes ends the stream with XMPPStreamTimeout.
TEST_F(XMPPStreamTest, GivesUpAConnectionThatTakesTooLong) {
    ASSERT_TRUE(stream->connectWithTimeout(30));
    ASSERT_TRUE(server.waitForStreamHeader());
    timers.fire(30);
    ASSERT_TRUE(recorder->waitFor("disconnected"));
    EXPECT_EQ(recorder->disconnectError->code(), XMPPStreamTimeout);
}

}  // namespace
}  // namespace tovrin::xmpp
