#include <gtest/gtest.h>

#include "Helpers/ServerCurrentDateProvider.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "API/NearbyUser.h"
#include "Authentication/SessionService.h"
#include "Authentication/SessionTestWorld.h"
#include "Blocked/BlockedUserManager.h"
#include "Chat/ArchivableChatMessage.h"
#include "Chat/ChatCenter.h"
#include "Chat/ChatConversationDeletionMessage.h"
#include "Chat/ChatMessage.h"
#include "Chat/ChatMessageAcknowledgement.h"
#include "Chat/ChatMessageDeletion.h"
#include "Chat/ChatMessageSourceDelegate.h"
#include "Chat/DirectedMessageDescription.h"
#include "Chat/InboxManagementMessageSource.h"
#include "Chat/InboxManagementMessageSourceDelegate.h"
#include "Chat/Screens/ChatInputBarViewController.h"
#include "Chat/Screens/ChatViewController.h"
#include "Chat/Screens/SentMessageCell.h"
#include "Chat/TextMessage.h"
#include "Inbox/ConversationSummaryPresenter.h"
#include "Inbox/Inbox.h"
#include "Persistence/TovrinPersistence.h"
#include "fixtures/navigation/NavigationTestDoubles.h"
#include "fixtures/net/FakeReachability.h"
#include "fixtures/xmpp/ScriptedXMPPServer.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/system/AudioServices.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/scrolling/CollectionView.h"
#include "platform/ui/views/Window.h"
#include "platform/xmpp/XEP-0313/XMPPMessageArchiveManagement.h"
#include "platform/xmpp/XMPPStream.h"
#include "support/FakeTimerFactory.h"
#include "support/FixedRandomValueGenerator.h"
#include "support/ManualDeferredBlockExecutor.h"
#include "support/TestSupport.h"

namespace tovrin {
namespace {

using test::runUntil;
using test::ScriptedXMPPServer;
using test::SessionTestWorld;

class RecordingConnectorDelegate : public ChatConnectorDelegate {
public:
    void chatConnectorDidConnect(ChatConnector&) override { ++connected; }
    void chatConnectorIsUnavailable(ChatConnector&, const QString& reason) override { unavailable << reason; }
    int connected = 0;
    QStringList unavailable;
};

using test::describeDirectedMessage;

// One archive page as the chat client delivered it.
struct DeliveredPage {
    QStringList messages;
    QString queryID;
    bool hasExhaustedHistory = false;
    std::optional<QString> oldestResultID;
    std::optional<QString> newestResultID;
    quint32 direction = 0;
};

// What the chat client reports, one line each: "message ID status", "ack ID partner recipient
// type", "deletion partner IDS", "conversation-deletion ID partner"; and the archive pages.
class RecordingSourceDelegate : public ChatMessageSourceDelegate {
public:
    void messageSourceDidReceiveDirectedMessage(ChatMessageSource&,
                                                const std::shared_ptr<DirectedMessage>& message) override {
        reports.append(describeDirectedMessage(message));
        received.push_back(message);
    }
    void messageSourceDidReceiveArchivedDirectedMessages(
        ChatMessageSource&, const std::vector<std::shared_ptr<DirectedMessage>>& messages,
        const QString& queryID, bool hasExhaustedHistory, const ArchiveMessageResultIDs& resultIDs,
        quint32 direction) override {
        DeliveredPage page{{},
                           queryID,
                           hasExhaustedHistory,
                           resultIDs.oldestArchiveResultID(),
                           resultIDs.newestArchiveResultID(),
                           direction};
        for (const auto& message : messages) page.messages.append(describeDirectedMessage(message));
        pages.append(page);
        archived.insert(archived.end(), messages.begin(), messages.end());
    }
    void messageSourceDidReceivePersistedChatMessages(ChatMessageSource&,
                                                      const std::vector<std::shared_ptr<ChatMessage>>&,
                                                      const std::shared_ptr<Conversation>&) override {}
    void messageSourceDidFailToRetrieveArchivedMessages(ChatMessageSource&, const QString& queryID) override {
        failedQueries.append(queryID);
    }
    QStringList reports;
    QList<DeliveredPage> pages;
    QStringList failedQueries;
    // The messages themselves, live and archived, in the order reported.
    std::vector<std::shared_ptr<DirectedMessage>> received;
    std::vector<std::shared_ptr<DirectedMessage>> archived;
};

// One archived stanza as the server forwards it for the query.
QString archived(const QString& queryID, const QString& resultID, const QString& stanza) {
    return QStringLiteral(
               "<message to='7@tovrin.test/r'><result xmlns='urn:xmpp:mam:0' queryid='%1' id='%2'>"
               "<forwarded xmlns='urn:xmpp:forward:0'><delay xmlns='urn:xmpp:delay' "
               "stamp='2026-12-11T10:00:00Z'/>%3</forwarded></result></message>")
        .arg(queryID, resultID, stanza);
}

QString endOfPage(const QString& queryID, int count) {
    return QStringLiteral(
               "<message><fin xmlns='urn:xmpp:mam:0' queryid='%1' complete='true'>"
               "<set xmlns='http://jabber.org/protocol/rsm'><count>%2</count></set></fin></message>")
        .arg(queryID)
        .arg(count);
}

// A chat stanza as archived: from a full address, to a bare one, with the client's body.
QString chatStanza(const QString& id, const QString& from, const QString& to, const QString& type = "text") {
    const QString body = QStringLiteral(R"({"messageId":"%1","type":"%2","body":"hi","sourceProfileId":"%3",)"
                                        R"("targetProfileId":"%4","timestamp":1000})")
                             .arg(id, type, from, to);
    return QStringLiteral(
               "<message xmlns='jabber:client' type='chat' id='%1' from='%2@tovrin.test/r' "
               "to='%3@tovrin.test'><body>%4</body></message>")
        .arg(id, from, to, body.toHtmlEscaped());
}

QString markerStanza(const QString& marker, const QString& id, const QString& from, const QString& to) {
    return QStringLiteral(
               "<message xmlns='jabber:client' from='%1@tovrin.test/r' to='%2@tovrin.test'>"
               "<%3 xmlns='urn:xmpp:chat-markers:0' id='%4'/></message>")
        .arg(from, to, marker, id);
}

QString deletionStanza(const QString& from, const QString& partner, const QString& id) {
    return QStringLiteral(
               "<message xmlns='jabber:client' from='%1@tovrin.test/r' to='%1@tovrin.test'>"
               "<delete xmlns='urn:tovrin:delete-marker:0' jid='%2@tovrin.test'><id>%3</id></delete>"
               "</message>")
        .arg(from, partner, id);
}

// How a server fails a connection.
enum class Failure {
    BadSignature,
    StreamError,
    RestrictedXML,
    HugeOfflineStanza,
    NoSTARTTLS,
    RefusedCertificate
};

// The member's own container over the loopback web service, its chat client pointed at a scripted
// chat server; the throttler's timers, the background delays and the random value are the test's.
class ChatCenterTest : public testing::Test {
public:
    ChatCenterTest() {
        world.route("GET /v3/bootstrap", [this](const test::RecordedRequest&) {
            ++bootstrapRequests;
            if (bannedBootstraps) return SessionTestWorld::errorResponse(403, 27);
            if (failingBootstraps > 0) {
                --failingBootstraps;
                return test::ScriptedResponse::json(500, "{}");
            }
            return test::ScriptedResponse::json(200, chatBootstrapAnswer());
        });
        auto stream = std::make_shared<xmpp::XMPPStream>();
        server.configureClientStream(*stream);
        stream->setHostName(QString());
        stream->setMyJID(std::nullopt);
        world.injector.bindInstance<xmpp::XMPPStream>(stream);
        world.injector.bindInstance<xmpp::XMPPMessageArchiveManagement>(archive);
        world.injector.bindInstance(world.notificationCenter);
        world.injector.bindInstance<TimerFactory>(timers);
        world.injector.bindInstance<DeferredBlockExecutor>(deferred);
        world.injector.bindInstance<RandomValueGenerator>(random);
        world.injector.bindFactory<net::Reachability>(
            [this](Injector&, const Arguments&) -> std::shared_ptr<net::Reachability> {
                return world.reachability;
            });
        world.application->setApplicationState(ApplicationState::Active);
        center = world.injector.get<ChatCenter>();
        center->setConnectorDelegate(connectorDelegate);
        center->setMessageSourceDelegate(sourceDelegate);
        observations.push_back(
            world.notificationCenter->addObserver(ChatCenterDidAuthenticateXMPPNotification, nullptr,
                                                  [this](const Notification&) { ++authenticated; }));
        observations.push_back(world.notificationCenter->addObserver(
            XMPPStreamDidDisconnectNotification, nullptr, [this](const Notification&) { ++disconnected; }));
    }

    ~ChatCenterTest() override {
        if (center) center->disconnect();
        world.finish();
    }

    QByteArray chatBootstrapAnswer() const {
        QJsonObject answer = QJsonDocument::fromJson(world.bootstrapAnswer()).object();
        QJsonObject services = answer["services"].toObject();
        services["chat"] = QJsonArray{QJsonObject{{"protocol", "xmpp"},
                                                  {"host", "127.0.0.1"},
                                                  {"port", 5222},
                                                  {"domain", ScriptedXMPPServer::domain}}};
        answer["services"] = services;
        return QJsonDocument(answer).toJson(QJsonDocument::Compact);
    }

    // The next sign-in the client sends on the open stream: its user name and password.
    std::pair<QString, QString> readSignIn() {
        const xmpp::XMLElement auth = server.nextElement();
        EXPECT_EQ(auth.name(), "auth");
        const QList<QByteArray> parts = QByteArray::fromBase64(auth.stringValue().toLatin1()).split('\0');
        if (parts.size() != 3) return {};
        return {QString::fromUtf8(parts[1]), QString::fromUtf8(parts[2])};
    }

    // From a new connection to the client's own sign-in, left unanswered.
    std::pair<QString, QString> connectionUntilSignIn() {
        EXPECT_TRUE(server.negotiateTLS(ScriptedXMPPServer::mechanismsFeatures({"PLAIN"})));
        return readSignIn();
    }

    testing::AssertionResult acceptSignIn() {
        server.inject(QStringLiteral("<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>"));
        server.restartStream();
        if (!server.waitForStreamHeader()) return testing::AssertionFailure() << "no restart after sign-in";
        server.openStream(QStringLiteral("stream-3"));
        server.inject(
            QStringLiteral("<stream:features><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/>"
                           "<sm xmlns='urn:xmpp:sm:3'/></stream:features>"));
        const xmpp::XMLElement bind = server.nextElement();
        if (bind.name() != QLatin1String("iq")) return testing::AssertionFailure() << "no binding";
        server.inject(
            QStringLiteral("<iq type='result' id='{id}'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'>"
                           "<jid>7@tovrin.test/r</jid></bind></iq>"));
        if (auto result = server.expect(QStringLiteral("<presence/>")); !result) return result;
        if (auto result = server.expect(
                QStringLiteral("<iq type='set' id='*'><enable xmlns='urn:xmpp:carbons:2'/></iq>"));
            !result)
            return result;
        if (auto result = server.expect(QStringLiteral("<enable xmlns='urn:xmpp:sm:3'/>")); !result)
            return result;
        server.inject(QStringLiteral("<enabled xmlns='urn:xmpp:sm:3'/>"));
        if (!runUntil([&] { return center->hasConnectedAndAuthenticatedSuccessfully(); }))
            return testing::AssertionFailure() << "the client never counted itself signed in";
        return testing::AssertionSuccess();
    }

    // Plays `scenario` on every connection the client makes over `seconds` of the fake clock, firing
    // the throttler's delayed attempts (or back-off steps) when their time comes, until nothing is
    // pending or the time is over. More than `limit` connections end the play: the caller's counts
    // then show the storm. Each connection's time goes to `connectionTimes`.
    void playEveryConnectionFor(double seconds, const std::function<void()>& scenario, int limit) {
        const auto& throttler = *center->chatConnectionThrottler();
        while (played <= limit) {
            ASSERT_TRUE(runUntil([&] {
                return server.connectionCount() > played ||
                       (throttler.hasPendingAttempt() && !center->isRenewingSessionCredentials());
            })) << "after "
                << played << " connections";
            if (server.connectionCount() > played) {
                ++played;
                connectionTimes.append(elapsed);
                scenario();
                ASSERT_TRUE(waitForTheEndOfConnection(played));
                continue;
            }
            const double delay = throttler.pendingAttemptInterval();
            if (elapsed + delay > seconds) return;
            elapsed += delay;
            world.clock->advance(delay);
            ASSERT_EQ(timers->fireTimersWithInterval(delay), 1);
        }
    }
    int played = 0;
    double elapsed = 0;
    QList<double> connectionTimes;

    // One connection of a server that fails it so.
    void fail(Failure failure) {
        const QString streamError = QStringLiteral(
            "<stream:error><conflict xmlns='urn:ietf:params:xml:ns:xmpp-streams'/></stream:error>");
        switch (failure) {
            case Failure::BadSignature: {
                ASSERT_TRUE(server.negotiateTLS(ScriptedXMPPServer::mechanismsFeatures({"SCRAM-SHA-1"})));
                const QByteArray first =
                    QByteArray::fromBase64(server.nextElement().stringValue().toLatin1());
                const QByteArray clientNonce = first.mid(first.indexOf(",r=") + 3);
                server.inject("<challenge xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>" +
                              QString::fromLatin1(
                                  ("r=" + clientNonce + "server,s=QSXCR+Q6sek8bf92,i=4096").toBase64()) +
                              "</challenge>");
                ASSERT_TRUE(server.expect("<response xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>*</response>"));
                server.inject("<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>" +
                              QString::fromLatin1(QByteArray("v=AAAAAAAAAAAAAAAAAAAAAAAAAAA=").toBase64()) +
                              "</success>");
                break;
            }
            case Failure::StreamError:
                openSecuredStream();
                readSignIn();
                server.inject(streamError);
                break;
            case Failure::RestrictedXML:
                openSecuredStream();
                readSignIn();
                server.inject(QStringLiteral("<!-- a comment -->"));
                break;
            case Failure::HugeOfflineStanza:
                openSecuredStream();
                readSignIn();
                ASSERT_TRUE(acceptSignIn());
                server.inject(
                    QStringLiteral("<message from='8@tovrin.test/phone' to='7@tovrin.test'><body>") +
                    QString(1024 * 1024 + 1, 'a') + QStringLiteral("</body></message>"));
                break;
            case Failure::NoSTARTTLS:
                ASSERT_TRUE(server.waitForStreamHeader());
                server.openStream();
                server.inject("<stream:features>" + ScriptedXMPPServer::mechanismsFeatures({"PLAIN"}) +
                              "</stream:features>");
                break;
            case Failure::RefusedCertificate:
                ASSERT_TRUE(server.waitForStreamHeader());
                server.openStream();
                server.inject(
                    QStringLiteral("<stream:features><starttls "
                                   "xmlns='urn:ietf:params:xml:ns:xmpp-tls'/></stream:features>"));
                ASSERT_TRUE(
                    server.expect(QStringLiteral("<starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>")));
                server.proceedWithTLS();
                break;
        }
    }

    // The `connection`th connection ended, or the client has already made the next one (the server
    // then serves that one).
    bool waitForTheEndOfConnection(int connection) {
        return runUntil([&] { return !server.isClientConnected() || server.connectionCount() > connection; });
    }

    // A new connection up to the secured stream's features, offering PLAIN.
    void openSecuredStream() {
        ASSERT_TRUE(server.negotiateTLS(ScriptedXMPPServer::mechanismsFeatures({"PLAIN"})));
    }

    void refuseSignIn() {
        server.inject(
            QStringLiteral("<failure xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><not-authorized/></failure>"));
    }

    // A member signed in through the session, on the chat server with the session's chat token.
    void signInMember() {
        session = world.launchSignedIn("7", "token-0");
        // The member session's inbox took the chat client's delegate links; the test takes them back.
        center->setConnectorDelegate(connectorDelegate);
        center->setMessageSourceDelegate(sourceDelegate);
        EXPECT_EQ(connectionUntilSignIn(), std::make_pair(QStringLiteral("7"), QStringLiteral("xmpp-0")));
        ASSERT_TRUE(acceptSignIn());
    }

    SessionTestWorld world;
    ScriptedXMPPServer server;
    // The chat client's archive module, for a test to hear the pages it hands over.
    std::shared_ptr<xmpp::XMPPMessageArchiveManagement> archive =
        std::make_shared<xmpp::XMPPMessageArchiveManagement>();
    std::shared_ptr<test::FakeTimerFactory> timers = std::make_shared<test::FakeTimerFactory>();
    std::shared_ptr<test::ManualDeferredBlockExecutor> deferred =
        std::make_shared<test::ManualDeferredBlockExecutor>();
    std::shared_ptr<test::FixedRandomValueGenerator> random =
        std::make_shared<test::FixedRandomValueGenerator>();
    // The next stanza the client sends, past stream management's requests.
    xmpp::XMLElement nextStanza() {
        for (;;) {
            const xmpp::XMLElement element = server.nextElement();
            if (element.isNull() || element.name() != QLatin1String("r")) return element;
        }
    }
    // Asks the chat client for a page and reads the query off the wire: its iq id and query id.
    std::pair<QString, QString> queryArchive(bool older, const std::optional<QString>& resultID = {}) {
        const QString queryID =
            older ? center->retrieveArchivedMessagesExchangedWithProfileIDOlderThanMessageWithResultID(
                        "8", resultID)
                  : center->retrieveArchivedMessagesExchangedWithProfileIDNewerThanMessageWithResultID(
                        "8", resultID);
        const xmpp::XMLElement iq = nextStanza();
        EXPECT_EQ(iq.elementForName("query").attributeStringValueForName("queryid"), queryID);
        return {iq.attributeStringValueForName("id"), queryID};
    }
    bool waitForPages(qsizetype count) {
        return runUntil([&] { return sourceDelegate->pages.size() >= count; });
    }
    bool waitForReports(qsizetype count) {
        return runUntil([&] { return sourceDelegate->reports.size() >= count; });
    }

    std::shared_ptr<RecordingSourceDelegate> sourceDelegate = std::make_shared<RecordingSourceDelegate>();
    std::shared_ptr<RecordingConnectorDelegate> connectorDelegate =
        std::make_shared<RecordingConnectorDelegate>();
    std::shared_ptr<ChatCenter> center;
    std::shared_ptr<UserSession> session;
    std::vector<NotificationToken> observations;
    int bootstrapRequests = 0;
    int failingBootstraps = 0;
    bool bannedBootstraps = false;
    int authenticated = 0;
    int disconnected = 0;
};

// One case of a table: a fresh world and chat server each.
class OneCase : public ChatCenterTest {
public:
    void TestBody() override {}
};

TEST_F(ChatCenterTest, TheMemberSignsInWithTheChatTokenAndTheServerIsLookedUpOncePerProcess) {
    signInMember();
    EXPECT_TRUE(center->isConnected());
    EXPECT_EQ(connectorDelegate->connected, 1);
    EXPECT_EQ(authenticated, 1);
    EXPECT_EQ(center->xmppStream()->hostName(), "127.0.0.1");
    EXPECT_EQ(center->xmppStream()->hostPort(), server.port());
    EXPECT_EQ(center->blockedUserManager(), session->blockedUserManager());
    EXPECT_NE(center->blockedUserManager(), nullptr);

    // Another member after a sign-out: straight to the stream with the domain learnt before.
    session->logout();
    ASSERT_TRUE(server.waitForDisconnection());
    EXPECT_FALSE(center->currentAuthToken());
    EXPECT_FALSE(center->currentUserProfileID());
    EXPECT_EQ(center->blockedUserManager(), nullptr);
    const int lookups = bootstrapRequests;
    center->connectToChatWithProfileID("8", "xmpp-8");
    EXPECT_EQ(connectionUntilSignIn(), std::make_pair(QStringLiteral("8"), QStringLiteral("xmpp-8")));
    EXPECT_EQ(bootstrapRequests, lookups);
    EXPECT_EQ(center->xmppStream()->myJID()->full(), "8@tovrin.test");
}

// Deliveries still queued for the stream's modules may hold the stream past its chat client, at a
// quit even past the application object: the client that goes ends the stream on the spot, so no
// timer of the main thread's is left with it.
TEST_F(ChatCenterTest, AChatClientThatGoesEndsItsStreamAtOnce) {
    signInMember();
    const std::shared_ptr<xmpp::XMPPStream> stream = center->xmppStream();
    // A second client of the same stream, let go here as its owner would be.
    std::shared_ptr<ChatCenter> owner = ChatCenter::create(world.injector);
    ASSERT_EQ(owner->xmppStream(), stream);
    owner.reset();
    EXPECT_TRUE(stream->isDisconnected());
    EXPECT_TRUE(server.waitForDisconnection());
}

TEST_F(ChatCenterTest, ARejectedServerLookupIsRepeatedThroughTheThrottler) {
    failingBootstraps = 1;
    session = world.launchSignedIn("7", "token-0");
    EXPECT_EQ(connectionUntilSignIn(), std::make_pair(QStringLiteral("7"), QStringLiteral("xmpp-0")));
    EXPECT_EQ(center->chatDomain(), ScriptedXMPPServer::domain);
}

TEST(ChatCenter, ARefusedSignInRenewsTheSessionAndTheOutcomeDecidesWhatFollows) {
    struct Case {
        const char* name;
        test::ScriptedResponse renewal;
        // The password of the next sign-in on the same stream; empty: the stream is closed instead.
        QString nextPassword;
        bool banned;
        bool signedOut;
    };
    const Case cases[] = {
        {"renewed", SessionTestWorld::sessionResponse("7", "token-1", "xmpp-1"), "xmpp-1", false, false},
        {"banned", SessionTestWorld::errorResponse(403, 27), {}, true, false},
        {"invalid credentials", SessionTestWorld::errorResponse(401, 4), {}, false, true},
        {"server error", SessionTestWorld::errorResponse(500, 1), "xmpp-0", false, false},
        {"another member's answer",
         SessionTestWorld::sessionResponse("9", "token-1", "xmpp-1"),
         {},
         false,
         true},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        OneCase local;
        OneCase* fixture = &local;
        fixture->world.route("POST /v3/sessions", testCase.renewal);
        fixture->session = fixture->world.launchSignedIn("7", "token-0");
        EXPECT_EQ(fixture->connectionUntilSignIn().second, "xmpp-0");
        fixture->refuseSignIn();
        EXPECT_TRUE(fixture->world.waitForRequests(1));
        if (!testCase.nextPassword.isEmpty()) {
            EXPECT_EQ(fixture->readSignIn().second, testCase.nextPassword);
            EXPECT_EQ(fixture->server.connectionCount(), 1);
            EXPECT_TRUE(fixture->acceptSignIn());
        } else {
            EXPECT_TRUE(fixture->server.waitForDisconnection());
            EXPECT_TRUE(runUntil([&] { return fixture->disconnected > 0; }));
            test::drainMainQueue();
            // Nothing more is attempted.
            EXPECT_FALSE(fixture->center->shouldReconnectAfterDisconnection());
            EXPECT_TRUE(fixture->timers->scheduledTimers().empty());
            EXPECT_EQ(fixture->server.connectionCount(), 1);
        }
        EXPECT_EQ(fixture->center->isUserBannedFromSessionService(), testCase.banned);
        EXPECT_EQ(fixture->world.injector.get<UserDefaults>()
                      ->objectForKey(UserSessionProfileIDUserDefaultsKey)
                      .isValid(),
                  !testCase.signedOut);
    }
}

TEST(ChatCenter, AfterADisconnectAnAttemptWithoutATokenRenewsOnlyWithStoredCredentials) {
    for (const bool credentialsStored : {true, false}) {
        SCOPED_TRACE(credentialsStored);
        OneCase fixture;
        fixture.world.route("POST /v3/sessions", SessionTestWorld::sessionResponse("7", "token-1", "xmpp-1"));
        fixture.signInMember();
        fixture.center->disconnect();
        ASSERT_TRUE(fixture.server.waitForDisconnection());
        if (!credentialsStored) fixture.world.injector.get<AuthStorage>()->removeStoredLoginCredentials();
        fixture.center->reconnect();
        test::drainMainQueue();
        if (credentialsStored) {
            EXPECT_TRUE(fixture.world.waitForRequests(1));
            EXPECT_EQ(fixture.connectionUntilSignIn().second, "xmpp-1");
        } else {
            fixture.world.settleAll();
            EXPECT_TRUE(fixture.world.requestsTo("POST /v3/sessions").isEmpty());
            EXPECT_EQ(fixture.server.connectionCount(), 1);
        }
    }
}

TEST_F(ChatCenterTest, AnAccidentalDisconnectionIsReportedTwiceAndReconnectsBySelf) {
    signInMember();
    server.dropConnection();
    EXPECT_EQ(connectionUntilSignIn().second, "xmpp-0");
    EXPECT_EQ(disconnected, 2);
    EXPECT_FALSE(center->hasConnectedAndAuthenticatedSuccessfully());
    EXPECT_TRUE(acceptSignIn());
    EXPECT_EQ(authenticated, 2);
}

TEST(ChatCenter, TheBackgroundDisconnectsUnlessActiveAgainAndEndsItsTaskOnce) {
    enum class Then { Nothing, RefuseTask, ActiveWithinTwoSeconds, Expire, ExpireAfterTheDelay };
    struct Case {
        const char* name;
        Then then;
        bool staysConnected;
    };
    const Case cases[] = {
        {"stays in the background", Then::Nothing, false},
        {"task refused", Then::RefuseTask, false},
        {"active again within 2 s", Then::ActiveWithinTwoSeconds, true},
        {"task expired first", Then::Expire, false},
        {"task expired after the disconnection", Then::ExpireAfterTheDelay, false},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        OneCase fixture;
        fixture.signInMember();
        auto& application = *fixture.world.application;
        application.setRefusesBackgroundTasks(testCase.then == Then::RefuseTask);
        application.setApplicationState(ApplicationState::Background);
        EXPECT_FALSE(fixture.center->xmppStream()->isDisconnected() && testCase.then != Then::RefuseTask);
        switch (testCase.then) {
            case Then::RefuseTask:
                EXPECT_TRUE(fixture.deferred->isEmpty());
                break;
            case Then::ActiveWithinTwoSeconds:
                application.setApplicationState(ApplicationState::Active);
                break;
            case Then::Expire:
                application.expireBackgroundTasks();
                break;
            default:
                break;
        }
        if (!fixture.deferred->isEmpty()) {
            EXPECT_EQ(fixture.deferred->pendingDelays(), std::vector<double>{2.0});
            fixture.deferred->runNext();
        }
        if (testCase.then == Then::ExpireAfterTheDelay) application.expireBackgroundTasks();
        if (!fixture.deferred->isEmpty()) {
            EXPECT_EQ(fixture.deferred->pendingDelays(), std::vector<double>{1.0});
            EXPECT_EQ(application.backgroundTaskCount(),
                      testCase.then == Then::ExpireAfterTheDelay ? 0u : 1u);
            fixture.deferred->runNext();
        }
        EXPECT_TRUE(fixture.deferred->isEmpty());
        EXPECT_EQ(application.backgroundTaskCount(), 0u);
        if (testCase.staysConnected) {
            EXPECT_TRUE(fixture.server.expectNothing());
            EXPECT_TRUE(fixture.center->hasConnectedAndAuthenticatedSuccessfully());
        } else {
            EXPECT_TRUE(fixture.server.waitForDisconnection());
            EXPECT_TRUE(runUntil([&] { return fixture.disconnected > 0; }));
            // No reconnection from the background; the token stays for the foreground.
            EXPECT_TRUE(fixture.timers->scheduledTimers().empty());
            EXPECT_EQ(fixture.center->currentAuthToken(), "xmpp-0");
            EXPECT_EQ(fixture.server.connectionCount(), 1);
        }
    }
}

TEST_F(ChatCenterTest, TheForegroundConnectsAgainAndClearsTheBan) {
    world.route("POST /v3/sessions", SessionTestWorld::errorResponse(403, 27));
    session = world.launchSignedIn("7", "token-0");
    EXPECT_EQ(connectionUntilSignIn().second, "xmpp-0");
    refuseSignIn();
    ASSERT_TRUE(server.waitForDisconnection());
    ASSERT_TRUE(runUntil([&] { return center->isUserBannedFromSessionService(); }));
    world.reachability->setStatus(net::NetworkStatus::NotReachable);
    world.reachability->setStatus(net::NetworkStatus::ReachableViaWiFi);
    EXPECT_FALSE(server.expectNothing() && server.connectionCount() > 1);

    world.application->setApplicationState(ApplicationState::Background);
    world.application->setApplicationState(ApplicationState::Active);
    EXPECT_FALSE(center->isUserBannedFromSessionService());
    EXPECT_EQ(connectionUntilSignIn().second, "xmpp-0");
}

TEST_F(ChatCenterTest, ALaunchWithAStoredMemberHandsOverTheProfileID) {
    world.remember("ann@example.com", "secret", QStringLiteral("7"));
    session = world.launch();
    EXPECT_EQ(center->currentUserProfileID(), "7");
    EXPECT_FALSE(center->currentAuthToken());
}

// A launch while the service is away: the remembered member's first renewal cannot get through, and
// nothing else would connect the chat. The chat renews by itself on its throttler's schedule (three
// attempts at once, then one every 1 to 10 s) and signs in once the service answers; a network that
// comes back sends the waiting attempt at once.
TEST(ChatCenter, ARememberedMembersChatKeepsTryingAfterALaunchThatCouldNotReachTheService) {
    for (const bool networkComesBack : {false, true}) {
        SCOPED_TRACE(networkComesBack ? "the network comes back" : "the throttler's time comes");
        OneCase fixture;
        auto& world = fixture.world;
        const auto reachability = std::make_shared<test::FakeReachability>(
            net::NetworkStatus::NotReachable, QString(), world.notificationCenter);
        world.injector.bindFactory<net::Reachability>(
            [reachability](Injector&, const Arguments&) -> std::shared_ptr<net::Reachability> {
                return reachability;
            });
        bool serviceAway = true;
        world.route("POST /v3/sessions", [&serviceAway](const test::RecordedRequest&) {
            return serviceAway ? test::ScriptedResponse::drop()
                               : SessionTestWorld::sessionResponse("7", "token-1", "xmpp-1");
        });
        world.remember("ann@example.com", "secret", QStringLiteral("7"));
        fixture.session = world.launch();
        // The launch's first signed-in request renews, and fails.
        const auto launchRenewal = world.injector.get<SessionService>()->renewSessionCredentialsWithEmail(
            QStringLiteral("ann@example.com"), QStringLiteral("secret"));
        ASSERT_TRUE(test::waitFor(launchRenewal));
        ASSERT_TRUE(launchRenewal.isRejected());

        const auto& throttler = *fixture.center->chatConnectionThrottler();
        ASSERT_TRUE(runUntil([&] { return throttler.hasPendingAttempt(); }))
            << world.requestsTo("POST /v3/sessions").size() << " renewals, none waiting";
        EXPECT_GE(world.requestsTo("POST /v3/sessions").size(), 3);
        EXPECT_EQ(fixture.server.connectionCount(), 0);

        serviceAway = false;
        if (networkComesBack) {
            reachability->setStatus(net::NetworkStatus::ReachableViaWiFi);
        } else {
            // The renewal's attempt, then the connection's, each when its time comes.
            const double delay = 1 + 9 * fixture.random->value;
            for (int attempt = 0; attempt < 2; ++attempt) {
                ASSERT_TRUE(runUntil(
                    [&] { return fixture.server.connectionCount() > 0 || throttler.hasPendingAttempt(); }));
                if (fixture.server.connectionCount() > 0) break;
                world.clock->advance(delay);
                ASSERT_EQ(fixture.timers->fireTimersWithInterval(delay), 1);
            }
        }
        EXPECT_EQ(fixture.connectionUntilSignIn(),
                  std::make_pair(QStringLiteral("7"), QStringLiteral("xmpp-1")));
        EXPECT_TRUE(fixture.acceptSignIn());
    }
}

TEST_F(ChatCenterTest, OneServerAcknowledgementSettlesEveryIdItCovers) {
    signInMember();
    QStringList ids;
    for (const QString text : {"one", "two", "three"})
        ids.append(center->sendMessageWithText(text, "8").elementID());
    for (int index = 0; index < 3; ++index) {
        const xmpp::XMLElement stanza = nextStanza();
        EXPECT_EQ(stanza.name(), "message");
        EXPECT_EQ(stanza.attributeStringValueForName("to"), "8@tovrin.test");
        EXPECT_EQ(stanza.attributeStringValueForName("id"), ids[index]);
    }
    ASSERT_TRUE(waitForReports(3));
    server.inject(QStringLiteral("<a xmlns='urn:xmpp:sm:3' h='3'/>"));
    ASSERT_TRUE(waitForReports(6));
    QStringList expected;
    for (const QString& id : ids) expected.append("message " + id + " 0");
    for (const QString& id : ids) expected.append("ack " + id + " 8 8 0");
    EXPECT_EQ(sourceDelegate->reports, expected);
    EXPECT_TRUE(center->unacknowledgedChatMessages().isEmpty());
    EXPECT_FALSE(timers->hasTimerWithInterval(10.0));
}

TEST_F(ChatCenterTest, AWithheldAcknowledgementFailsTheMessageAfterTenSeconds) {
    signInMember();
    const QString id = center->sendMessageWithText("hello", "8").elementID();
    ASSERT_TRUE(waitForReports(1));
    EXPECT_EQ(timers->fireTimersWithInterval(10.0), 1);
    EXPECT_EQ(sourceDelegate->reports, (QStringList{"message " + id + " 0", "message " + id + " 1"}));
    EXPECT_TRUE(center->unacknowledgedChatMessages().isEmpty());
}

TEST_F(ChatCenterTest, APhotoSentAgainUnderAPendingIdReplacesTheEarlierTimer) {
    signInMember();
    center->sendMessageWithImageMediaHash("photo-1", "hash", "8");
    center->sendMessageWithImageMediaHash("photo-1", "hash", "8");
    ASSERT_TRUE(waitForReports(2));
    EXPECT_EQ(timers->fireTimersWithInterval(10.0), 1);
    EXPECT_EQ(sourceDelegate->reports,
              (QStringList{"message photo-1 0", "message photo-1 0", "message photo-1 1"}));
}

TEST_F(ChatCenterTest, ABounceFailsOnlyThePendingStanzaOfItsId) {
    signInMember();
    const QString id = center->sendMessageWithText("hello", "404").elementID();
    ASSERT_TRUE(waitForReports(1));
    for (const QString& bounced : {QStringLiteral("unknown"), id}) {
        server.inject(
            QStringLiteral("<message type='error' id='%1' from='404@tovrin.test' to='7@tovrin.test/r'>"
                           "<body>{}</body><error type='cancel'><service-unavailable "
                           "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></message>")
                .arg(bounced));
    }
    ASSERT_TRUE(waitForReports(2));
    test::drainMainQueue();
    EXPECT_EQ(sourceDelegate->reports, (QStringList{"message " + id + " 0", "message " + id + " 1"}));
    EXPECT_FALSE(timers->hasTimerWithInterval(10.0));
}

TEST_F(ChatCenterTest, ABounceAfterTheServersAcknowledgementStillFailsTheMessageOnce) {
    signInMember();
    const QString id = center->sendMessageWithText("hello", "404").elementID();
    ASSERT_TRUE(waitForReports(1));
    server.inject(QStringLiteral("<a xmlns='urn:xmpp:sm:3' h='1'/>"));
    ASSERT_TRUE(waitForReports(2));
    const QString bounce = QStringLiteral(
                               "<message type='error' id='%1' from='404@tovrin.test' to='7@tovrin.test/r'>"
                               "<body>{}</body><error type='cancel'><service-unavailable "
                               "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></message>")
                               .arg(id);
    server.inject(bounce);
    server.inject(bounce);
    ASSERT_TRUE(waitForReports(3));
    test::drainMainQueue();
    EXPECT_EQ(sourceDelegate->reports,
              (QStringList{"message " + id + " 0", "ack " + id + " 404 404 0", "message " + id + " 1"}));
}

// A server that holds its acknowledgements past the failure interval, or a peer whose received
// marker comes first: the server has the member's message, which is sent, whenever it learns so.
TEST_F(ChatCenterTest, ALateAcknowledgementOrTheRecipientsReceivedMarkerMakesTheMessageSent) {
    signInMember();
    const QString late = center->sendMessageWithText("late", "8").elementID();
    const QString marked = center->sendMessageWithText("marked", "8").elementID();
    const QString markedLate = center->sendMessageWithText("marked late", "8").elementID();
    const QString lost = center->sendMessageWithText("lost", "8").elementID();
    ASSERT_TRUE(waitForReports(4));
    const auto marker = [&](const QString& from, const QString& id) {
        server.inject(QStringLiteral("<message from='%1@tovrin.test/phone' to='7@tovrin.test'>"
                                     "<received xmlns='urn:xmpp:chat-markers:0' id='%2'/></message>")
                          .arg(from, id));
    };
    // The recipient's marker, before the interval: no failure follows. Another member's, or one of
    // the member's own phones', settles nothing.
    marker("8", marked);
    marker("9", lost);
    marker("7", lost);
    ASSERT_TRUE(waitForReports(7));
    EXPECT_EQ(timers->fireTimersWithInterval(10.0), 3);
    ASSERT_TRUE(waitForReports(10));
    sourceDelegate->reports.clear();

    // After it: the late acknowledgement of the first four stanzas, and the recipient's marker.
    server.inject(QStringLiteral("<a xmlns='urn:xmpp:sm:3' h='2'/>"));
    ASSERT_TRUE(waitForReports(2));
    marker("8", markedLate);
    ASSERT_TRUE(waitForReports(4));
    test::drainMainQueue();
    EXPECT_EQ(sourceDelegate->reports,
              (QStringList{"message " + late + " 0", "ack " + late + " 8 8 0", "message " + markedLate + " 0",
                           "ack " + markedLate + " 8 8 1"}));
    // Settled once: the acknowledgement of the rest finds the lost one only.
    sourceDelegate->reports.clear();
    server.inject(QStringLiteral("<a xmlns='urn:xmpp:sm:3' h='4'/>"));
    ASSERT_TRUE(waitForReports(2));
    test::drainMainQueue();
    EXPECT_EQ(sourceDelegate->reports, (QStringList{"message " + lost + " 0", "ack " + lost + " 8 8 0"}));
}

// Try Again: the same id and content, dated now; a stanza that had timed out waits afresh.
TEST_F(ChatCenterTest, AFailedMessageGoesAgainUnderItsIdAndWaitsAfresh) {
    signInMember();
    const QString id = center->sendMessageWithText("again", "8").elementID();
    ASSERT_EQ(nextStanza().attributeStringValueForName("id"), id);
    ASSERT_TRUE(waitForReports(1));
    EXPECT_EQ(timers->fireTimersWithInterval(10.0), 1);
    ASSERT_TRUE(waitForReports(2));
    const auto failed = std::dynamic_pointer_cast<ChatMessage>(sourceDelegate->received.back());
    ASSERT_TRUE(failed);
    ASSERT_EQ(failed->status(), ChatMessageStatusFailed);

    EXPECT_EQ(center->sendMessageAgain(*failed).elementID(), id);
    const xmpp::XMLElement stanza = nextStanza();
    EXPECT_EQ(stanza.attributeStringValueForName("id"), id);
    EXPECT_EQ(stanza.attributeStringValueForName("to"), "8@tovrin.test");
    const QJsonObject body =
        QJsonDocument::fromJson(stanza.elementForName("body").stringValue().toUtf8()).object();
    EXPECT_EQ(body.value("messageId").toString(), id);
    EXPECT_EQ(body.value("body").toString(), "again");
    ASSERT_TRUE(waitForReports(3));
    EXPECT_TRUE(timers->hasTimerWithInterval(10.0));
    // The first stanza's acknowledgement settles the one pending now, once.
    server.inject(QStringLiteral("<a xmlns='urn:xmpp:sm:3' h='1'/>"));
    server.inject(QStringLiteral("<a xmlns='urn:xmpp:sm:3' h='2'/>"));
    ASSERT_TRUE(waitForReports(4));
    test::drainMainQueue();
    EXPECT_EQ(sourceDelegate->reports, (QStringList{"message " + id + " 0", "message " + id + " 1",
                                                    "message " + id + " 0", "ack " + id + " 8 8 0"}));
    EXPECT_FALSE(timers->hasTimerWithInterval(10.0));
}

// The chat screen of the member's conversation with "8", through the window, its rows as the
// session's inbox, stages and store bring them.
class ChatScreenOverTheChatClient {
public:
    ChatScreenOverTheChatClient(SessionTestWorld& world, const std::shared_ptr<UserSession>& session)
        : window_(world.application, world.notificationCenter) {
        conversation = session->inbox()->conversationWithTargetProfileID("8");
        chat = world.injector.get<ChatViewController>();
        chat->setupWithConversation(
            conversation,
            std::make_shared<NearbyUser>("8", "Bob", std::nullopt, 30, std::nullopt, 1500, false, true));
        window_.setRootViewController(navigation_);
        window_.show();
        navigation_->pushViewController(chat, false);
        test::drainMainQueue();
    }
    ~ChatScreenOverTheChatClient() {
        navigation_->setViewControllers({}, false);
        chat.reset();
        window_.setRootViewController(nullptr);
        test::drainMainQueue();
    }

    // How the newest row looks: "failed" (with Try Again), "Sent", "Delivered" or "" (no mark).
    QString newestRow() const {
        const int rows = int(conversation->numberOfMessages());
        ui::CollectionView* list = chat->messagesCollectionView();
        if (rows == 0 || !list) return "none";
        list->layoutIfNeeded();
        list->scrollToItem({0, rows - 1}, ui::CollectionView::ScrollPosition::Bottom, false);
        auto* cell = qobject_cast<SentMessageCell*>(list->cellForItemAtIndexPath({0, rows - 1}));
        if (!cell) return "no cell";
        if (!cell->failureButton()->isHidden()) return "failed";
        return cell->deliveredLabel()->isHidden() ? QString() : cell->deliveredLabel()->text();
    }

    std::shared_ptr<Conversation> conversation;
    std::shared_ptr<ChatViewController> chat;

private:
    ui::ImmediateAnimations immediate_;
    std::shared_ptr<ui::NavigationController> navigation_ = std::make_shared<ui::NavigationController>();
    ui::Window window_;
};

// A server that holds its acknowledgements 16 s: the member's text shows failed at 10 s, and sent once
// the acknowledgement comes, on the chat screen as in the store; one the peer marks received at 1 s
// never fails.
TEST_F(ChatCenterTest, ATextTheServerAcknowledgesAfterTheFailureIntervalIsSentOnScreenAndInTheStore) {
    test::RouterTestDoubles doubles;
    doubles.bind(world.injector);
    session = world.launchSignedIn("7", "token-0");
    EXPECT_EQ(connectionUntilSignIn(), std::make_pair(QStringLiteral("7"), QStringLiteral("xmpp-0")));
    ASSERT_TRUE(acceptSignIn());
    ChatScreenOverTheChatClient screen(world, session);
    // The newest stored message's state.
    const auto stored = [&]() -> QString {
        const auto read = session->tovrinPersistence()->getChatMessagesExchangedWithProfileID(
            "8", Date::distantFuture(), 10);
        if (!test::waitFor(read) || !read.isFulfilled() || read.value()->empty()) return "none";
        return read.value()->front()->status() == ChatMessageStatusSent ? "sent" : "failed";
    };
    // The stanzas the client sent since it enabled stream management (the screen's archive queries
    // too), as the server counts them for its acknowledgements.
    int handled = 0;
    const auto send = [&](const QString& text) {
        screen.chat->chatInputBarViewControllerDidTapSendWithText(*screen.chat->chatInputBarViewController(),
                                                                  text);
        for (;;) {
            const xmpp::XMLElement element = nextStanza();
            if (element.isNull()) return QString();
            if (QStringList{"message", "iq", "presence"}.contains(element.name())) ++handled;
            if (element.name() == QLatin1String("message") && !element.elementForName("body").isNull())
                return element.attributeStringValueForName("id");
        }
    };
    const auto acknowledgeAll = [&] {
        server.inject(QStringLiteral("<a xmlns='urn:xmpp:sm:3' h='%1'/>").arg(handled));
    };

    const QString id = send("Are you there?");
    ASSERT_TRUE(runUntil([&] { return screen.conversation->numberOfMessages() == 1; }));
    EXPECT_EQ(screen.newestRow(), "");
    EXPECT_EQ(stored(), "sent");

    ASSERT_EQ(timers->fireTimersWithInterval(10.0), 1);
    ASSERT_TRUE(runUntil([&] { return screen.newestRow() == "failed"; }));
    EXPECT_EQ(stored(), "failed");

    acknowledgeAll();
    EXPECT_TRUE(runUntil([&] { return screen.newestRow() == "Sent"; })) << screen.newestRow().toStdString();
    EXPECT_EQ(stored(), "sent");
    ASSERT_EQ(screen.conversation->numberOfMessages(), 1u);
    EXPECT_EQ(screen.conversation->messageAtIndex(0)->messageID(), id);

    const QString marked = send("Still there?");
    ASSERT_TRUE(runUntil([&] { return screen.conversation->numberOfMessages() == 2; }));
    server.inject(QStringLiteral("<message from='8@tovrin.test/phone' to='7@tovrin.test'>"
                                 "<received xmlns='urn:xmpp:chat-markers:0' id='%1'/></message>")
                      .arg(marked));
    ASSERT_TRUE(runUntil([&] { return screen.newestRow() == "Delivered"; }))
        << screen.newestRow().toStdString();
    EXPECT_EQ(timers->fireTimersWithInterval(10.0), 0);
    acknowledgeAll();
    test::drainMainQueue();
    EXPECT_EQ(screen.newestRow(), "Delivered");
    EXPECT_EQ(stored(), "sent");
}

// The inbox tab's new-message indicator: how often it was lit.
class NewMessageIndicator : public InboxManagementMessageSourceDelegate {
public:
    void inboxManagementMessageSourceDidReceiveNewMessage(InboxManagementMessageSource&) override { ++lit; }
    int lit = 0;
};

// A text under `id` from `sender` (a profile id and its phone) to `recipient`, dated `sentAt` by the
// sender's program.
QString textStanza(const QString& id, const QString& text, Date sentAt, const QString& sender,
                   const QString& phone, const QString& recipient) {
    const QJsonObject body{{"messageId", id},
                           {"type", "text"},
                           {"body", text},
                           {"sourceProfileId", sender},
                           {"targetProfileId", recipient},
                           {"timestamp", qRound64(sentAt.millisecondsSince1970())}};
    return QStringLiteral(
               "<message xmlns='jabber:client' type='chat' id='%1' from='%3@tovrin.test/%4' "
               "to='%5@tovrin.test'><body>%2</body><markable xmlns='urn:xmpp:chat-markers:0'/></message>")
        .arg(id, QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)).toHtmlEscaped(),
             sender, phone, recipient);
}

// The peer's text under `id` as the chat server hands it on, dated `sentAt` by the peer's program: a
// Try Again sends the same id again, dated when it goes.
QString peersText(const QString& id, const QString& text, Date sentAt) {
    return textStanza(id, text, sentAt, "8", "phone", "7");
}

// A member talking with "8" (a peer whose Try Again resends under the same id, or who sends another
// text under an id already shown), heard, lit and counted as the member's session does.
class KnownMessageTest : public ChatCenterTest {
public:
    KnownMessageTest() {
        // Sent now: the store keeps a year of messages by the device's own clock.
        world.clock->setNow(Date::fromQDateTime(QDateTime::currentDateTimeUtc()));
        doubles.bind(world.injector);
        world.injector.bindInstance<AudioServices>(sounds);
        world.route("POST /v3/sessions", SessionTestWorld::sessionResponse("7", "token-1", "xmpp-1"));
    }

    void launchSignedIn() {
        session = world.launchSignedIn("7", "token-0");
        ASSERT_EQ(connectionUntilSignIn(), std::make_pair(QStringLiteral("7"), QStringLiteral("xmpp-0")));
        ASSERT_TRUE(acceptSignIn());
        session->inboxManagementMessageSource()->setDelegate(indicator);
    }

    // The program quits and starts again for the remembered member: a new session over the same store
    // file, its chat signed in again. Nothing of the last run is left in memory.
    void relaunch() {
        center->disconnect();
        ASSERT_TRUE(server.waitForDisconnection());
        UserSession::clearSession();
        session = world.launch();
        ASSERT_TRUE(test::waitFor(world.injector.get<SessionService>()->renewSessionCredentialsWithEmail(
            QStringLiteral("ann@example.com"), QStringLiteral("secret"))));
        ASSERT_EQ(connectionUntilSignIn(), std::make_pair(QStringLiteral("7"), QStringLiteral("xmpp-1")));
        ASSERT_TRUE(acceptSignIn());
        indicator = std::make_shared<NewMessageIndicator>();
        session->inboxManagementMessageSource()->setDelegate(indicator);
    }

    Date now() { return world.injector.get<ServerCurrentDateProvider>()->currentServerDate(); }

    // The conversation's rows as "ID text", oldest first.
    static QStringList rows(const Conversation& conversation) {
        QStringList rows;
        for (std::size_t index = 0; index < conversation.numberOfMessages(); ++index) {
            const auto text = std::dynamic_pointer_cast<TextMessage>(conversation.messageAtIndex(index));
            rows << conversation.messageAtIndex(index)->messageID() + " " +
                        (text ? text->text().value_or("-") : QStringLiteral("?"));
        }
        return rows;
    }
    // The store's messages with "8", oldest first, as "ID text".
    QStringList stored() const {
        const auto read = session->tovrinPersistence()->getChatMessagesExchangedWithProfileID(
            "8", Date::distantFuture(), 50);
        if (!test::waitFor(read) || !read.isFulfilled()) return {"unreadable"};
        QStringList messages;
        const auto newestFirst = read.value();
        for (const auto& message : *newestFirst) {
            const auto text = std::dynamic_pointer_cast<TextMessage>(message);
            messages.prepend(message->messageID() + " " +
                             (text ? text->text().value_or("-") : QStringLiteral("?")));
        }
        return messages;
    }
    std::optional<Date> storedPlace(const QString& messageID) const {
        const auto read = session->tovrinPersistence()->getPlacesOfChatMessagesWithIDs({messageID});
        if (!test::waitFor(read) || !read.isFulfilled() || !read.value()->contains(messageID))
            return std::nullopt;
        return read.value()->value(messageID).place;
    }
    // The inbox row of "8": its unread count and the message it shows.
    std::pair<quint32, QString> inboxRow() const {
        const auto summaries = session->inbox()->conversationSummaryPresenter()->conversationSummaries();
        for (qsizetype index = 0; index < summaries.count(); ++index) {
            const auto& summary = summaries.objectAtIndex(index);
            if (summary->profileID() != QLatin1String("8")) continue;
            const auto text = std::dynamic_pointer_cast<TextMessage>(summary->mostRecentMessage());
            return {summary->unread(), text ? text->text().value_or("-") : QStringLiteral("?")};
        }
        return {0, "none"};
    }
    // The id of the next archive query of that kind ("before": an older page, "after": a newer one)
    // the client sends, past markers, other queries and the like.
    QString nextQuery(const QString& kind) {
        for (;;) {
            const xmpp::XMLElement element = nextStanza();
            if (element.isNull()) return QString();
            const xmpp::XMLElement query = element.elementForName("query");
            if (element.name() != QLatin1String("iq") || query.isNull()) continue;
            const bool older = !query.elementForName("set").elementForName("before").isNull();
            if (older == (kind == QLatin1String("before")))
                return query.attributeStringValueForName("queryid");
        }
    }
    // Ten minutes on, the peer's texts `again` under m-1, then "Bye" (m-3): the conversation once "Bye"
    // is in it.
    std::shared_ptr<Conversation> againThenBye(const QStringList& again) {
        world.clock->advance(600);
        for (const QString& text : again) server.inject(peersText("m-1", text, now()));
        world.clock->advance(5);
        server.inject(peersText("m-3", "Bye", now()));
        const auto conversation = session->inbox()->conversationWithTargetProfileID("8");
        EXPECT_TRUE(runUntil([&] { return rows(*conversation).contains("m-3 Bye"); }))
            << rows(*conversation).join(", ").toStdString();
        return conversation;
    }
    // The archive's copy of the peer's text under `id` with `text`, as the one stanza of a page.
    void answerWithArchivedText(const QString& queryID, const QString& id, const QString& text) {
        server.inject(archived(queryID, "r-" + id, peersText(id, text, Date(1000))) + endOfPage(queryID, 1));
    }

    test::RouterTestDoubles doubles;
    std::shared_ptr<test::RecordingAudioServices> sounds = std::make_shared<test::RecordingAudioServices>();
    std::shared_ptr<NewMessageIndicator> indicator = std::make_shared<NewMessageIndicator>();
};

// One id is one arrival: the peer's Try Again of a text the member holds, and another text under its
// id, are heard, lit and counted no more, and change neither the text the member read nor its place,
// in the inbox, on the chat screen and in the store; nor does the archive's copy under that id.
TEST_F(KnownMessageTest, AKnownIdComingAgainIsNoNewArrivalAndChangesNothingTheMemberRead) {
    launchSignedIn();
    server.inject(peersText("m-1", "Hello", now()));
    ASSERT_TRUE(runUntil([&] { return inboxRow().second == "Hello"; }));
    world.clock->advance(5);
    server.inject(peersText("m-2", "Are you there?", now()));
    ASSERT_TRUE(runUntil([&] { return inboxRow().second == "Are you there?"; }));
    const auto firstPlace = storedPlace("m-1");
    ASSERT_TRUE(firstPlace);

    world.clock->advance(60);
    server.inject(peersText("m-1", "Hello", now()));
    server.inject(peersText("m-1", "I never said hello", now()));
    world.clock->advance(5);
    server.inject(peersText("m-3", "Bye", now()));
    ASSERT_TRUE(runUntil([&] { return inboxRow().second == "Bye"; })) << inboxRow().second.toStdString();
    const QStringList threeArrivals{"vibrate",     "play NewMsg", "vibrate",
                                    "play NewMsg", "vibrate",     "play NewMsg"};
    EXPECT_EQ(sounds->log, threeArrivals);
    EXPECT_EQ(indicator->lit, 3);
    EXPECT_EQ(inboxRow().first, 3u);
    const QStringList read{"m-1 Hello", "m-2 Are you there?", "m-3 Bye"};
    EXPECT_EQ(stored(), read);
    EXPECT_EQ(storedPlace("m-1"), firstPlace);

    // The chat opens: the store's page, then the archive's older page, which holds m-1 rewritten.
    ChatScreenOverTheChatClient screen(world, session);
    const QString olderPage = nextQuery("before");
    ASSERT_FALSE(olderPage.isEmpty());
    ASSERT_TRUE(runUntil([&] { return screen.conversation->numberOfMessages() == 3; }));
    EXPECT_EQ(rows(*screen.conversation), read);
    EXPECT_EQ(screen.conversation->messageAtIndex(0)->sentDate(), *firstPlace);
    answerWithArchivedText(olderPage, "m-1", "Rewritten in the archive");
    ASSERT_TRUE(runUntil([&] { return screen.conversation->hasLoadedAllMessages(); }));
    EXPECT_EQ(rows(*screen.conversation), read);
    EXPECT_EQ(stored(), read);
    EXPECT_EQ(storedPlace("m-1"), firstPlace);
    EXPECT_EQ(sounds->log, threeArrivals);
}

// After a relaunch the store alone knows the member's messages. A stored text that comes again live
// before the chat has read its store (the peer's Try Again, or another text under its id), and one
// the archive brings rewritten, show where and as the member read them, and are heard no more.
TEST_F(KnownMessageTest, AfterARelaunchAStoredMessageComingAgainKeepsItsPlaceAndText) {
    launchSignedIn();
    server.inject(peersText("m-1", "Hello", now()));
    world.clock->advance(5);
    server.inject(peersText("m-2", "Are you there?", now()));
    ASSERT_TRUE(runUntil([&] { return inboxRow().second == "Are you there?"; }));
    ASSERT_TRUE(runUntil([&] { return stored().size() == 2; }));
    const auto firstPlace = storedPlace("m-1");
    ASSERT_TRUE(firstPlace);
    sounds->log.clear();

    relaunch();
    ASSERT_EQ(stored(), (QStringList{"m-1 Hello", "m-2 Are you there?"}));
    const auto conversation = againThenBye({"Hello", "I never said hello"});
    ASSERT_TRUE(rows(*conversation).contains("m-3 Bye"));
    EXPECT_EQ(sounds->log, (QStringList{"vibrate", "play NewMsg"}));
    EXPECT_EQ(indicator->lit, 1);

    // The catch-up with the archive, before the chat opens, brings m-2 rewritten.
    conversation->retrieveNewerMessages();
    const QString catchUp = nextQuery("after");
    ASSERT_FALSE(catchUp.isEmpty());
    answerWithArchivedText(catchUp, "m-2", "Rewritten in the archive");
    ASSERT_TRUE(runUntil([&] { return conversation->numberOfMessages() == 3; }));

    ChatScreenOverTheChatClient screen(world, session);
    ASSERT_FALSE(nextQuery("before").isEmpty());  // asked once the store's page is in
    const QStringList read{"m-1 Hello", "m-2 Are you there?", "m-3 Bye"};
    EXPECT_EQ(rows(*screen.conversation), read);
    EXPECT_EQ(screen.conversation->messageAtIndex(0)->sentDate(), *firstPlace);
    EXPECT_EQ(stored(), read);
    EXPECT_EQ(storedPlace("m-1"), firstPlace);
    EXPECT_EQ(sounds->log, (QStringList{"vibrate", "play NewMsg"}));
}

// The member's own text under `id`, sent from another phone, as the archive holds it.
QString membersText(const QString& id, const QString& text, Date sentAt) {
    return textStanza(id, text, sentAt, "7", "tablet", "8");
}

// A busy server takes an exchange late: each text 15 s after the one before, though their senders
// wrote them a millisecond apart, after a greeting it took at once or from the exchange's first text.
// The peer's texts come live, the member's own (from another phone) only from the archive, stamped
// when the server took them. Each shows once, in the order the server took them, on the chat screen,
// in the store and after a relaunch.
class LateExchangeTest : public KnownMessageTest, public testing::WithParamInterface<bool> {};

TEST_P(LateExchangeTest, KeepsTheServersOrderLiveFromTheArchiveAndStored) {
    const bool greeted = GetParam();
    launchSignedIn();
    const Date written = now();
    QStringList history;
    // The archived stanzas of the exchange, each with the server's time of it.
    QList<std::pair<QString, Date>> archive;
    const auto take = [&](const QString& id, const QString& text, Date sentAt, bool fromPeer) {
        history << id + " " + text;
        const QString stanza = fromPeer ? peersText(id, text, sentAt) : membersText(id, text, sentAt);
        archive.append({stanza, now()});
        if (!fromPeer) return;
        server.inject(stanza);
        ASSERT_TRUE(runUntil([&] { return inboxRow().second == text; }));
    };
    if (greeted) take("h-0", "Hello", written, true);
    for (int k = 1; k <= 8; ++k) {
        world.clock->advance(15);
        take(QStringLiteral("h-%1").arg(k), QStringLiteral("Message %1").arg(k),
             written.addingTimeInterval(0.001 * k), k % 2 == 0);
    }
    const qsizetype peers = greeted ? 5 : 4;
    ASSERT_TRUE(runUntil([&] { return stored().size() == peers; })) << stored().join(", ").toStdString();

    {
        ChatScreenOverTheChatClient screen(world, session);
        const QString olderPage = nextQuery("before");
        ASSERT_FALSE(olderPage.isEmpty());
        QString page;
        for (qsizetype index = 0; index < archive.size(); ++index) {
            page += QStringLiteral(
                        "<message to='7@tovrin.test/r'><result xmlns='urn:xmpp:mam:0' queryid='%1' id='r-%2'>"
                        "<forwarded xmlns='urn:xmpp:forward:0'><delay xmlns='urn:xmpp:delay' stamp='%3'/>%4"
                        "</forwarded></result></message>")
                        .arg(olderPage)
                        .arg(index)
                        .arg(archive[index].second.toQDateTime().toString(Qt::ISODateWithMs),
                             archive[index].first);
        }
        server.inject(page + endOfPage(olderPage, int(archive.size())));
        ASSERT_TRUE(runUntil([&] { return screen.conversation->hasLoadedAllMessages(); }));
        EXPECT_EQ(rows(*screen.conversation), history);
        ASSERT_TRUE(runUntil([&] { return stored().size() == history.size(); }));
        EXPECT_EQ(stored(), history);
    }

    relaunch();
    ChatScreenOverTheChatClient screen(world, session);
    ASSERT_TRUE(
        runUntil([&] { return screen.conversation->numberOfMessages() == std::size_t(history.size()); }));
    EXPECT_EQ(rows(*screen.conversation), history);
}

INSTANTIATE_TEST_SUITE_P(AfterAGreetingOrFromItsFirstText, LateExchangeTest, testing::Bool());

// A message the member deleted stays deleted after a relaunch: its id coming again live (the peer's
// Try Again) or from the archive shows nothing, is heard and counted no more, and the store keeps it
// deleted.
TEST_F(KnownMessageTest, ADeletedMessageComingAgainAfterARelaunchStaysDeleted) {
    launchSignedIn();
    server.inject(peersText("m-1", "Hello", now()));
    world.clock->advance(5);
    server.inject(peersText("m-2", "Are you there?", now()));
    ASSERT_TRUE(runUntil([&] { return stored().size() == 2; }));
    {
        ChatScreenOverTheChatClient screen(world, session);
        ASSERT_TRUE(runUntil([&] { return screen.conversation->numberOfMessages() == 2; }));
        screen.conversation->deleteMessageAtIndex(0);
        ASSERT_TRUE(runUntil([&] { return screen.conversation->numberOfMessages() == 1; }));
    }
    ASSERT_TRUE(runUntil([&] { return stored() == QStringList{"m-2 Are you there?"}; }));
    sounds->log.clear();

    relaunch();
    const auto conversation = againThenBye({"Hello"});
    EXPECT_EQ(rows(*conversation), QStringList{"m-3 Bye"});
    EXPECT_EQ(sounds->log, (QStringList{"vibrate", "play NewMsg"}));
    EXPECT_EQ(indicator->lit, 1);

    // The chat reads its store, then the archive's older page, which holds the deleted one.
    ChatScreenOverTheChatClient screen(world, session);
    const QString olderPage = nextQuery("before");
    ASSERT_FALSE(olderPage.isEmpty());
    answerWithArchivedText(olderPage, "m-1", "Hello");
    ASSERT_TRUE(runUntil([&] { return screen.conversation->hasLoadedAllMessages(); }));
    const QStringList shown{"m-2 Are you there?", "m-3 Bye"};
    EXPECT_EQ(rows(*screen.conversation), shown);
    EXPECT_EQ(stored(), shown);
    EXPECT_EQ(sounds->log, (QStringList{"vibrate", "play NewMsg"}));
}

TEST_F(ChatCenterTest, AChatStanzaHandedOverWhileDisconnectedFailsAtOnce) {
    signInMember();
    world.application->setRefusesBackgroundTasks(true);
    world.application->setApplicationState(ApplicationState::Background);
    ASSERT_TRUE(server.waitForDisconnection());
    ASSERT_TRUE(runUntil([&] { return center->xmppStream()->isDisconnected(); }));
    const QString id = center->sendMessageWithText("late", "8").elementID();
    center->acknowledgeMessageWithID("m", "8");
    ASSERT_TRUE(waitForReports(1));
    test::drainMainQueue();
    EXPECT_EQ(sourceDelegate->reports, QStringList{"message " + id + " 1"});
    EXPECT_FALSE(timers->hasTimerWithInterval(10.0));
}

TEST_F(ChatCenterTest, ReceivedStanzasBecomeMessagesMarkersAndOnlyTheMembersOwnDeletions) {
    signInMember();
    const QString body = QStringLiteral(
        R"({"messageId":"in-1","type":"text","body":"hi","sourceProfileId":"8","targetProfileId":"7","timestamp":1000})");
    server.inject(
        QStringLiteral("<message type='chat' id='in-1' from='8@tovrin.test/phone' to='7@tovrin.test'>"
                       "<body>%1</body><markable xmlns='urn:xmpp:chat-markers:0'/></message>")
            .arg(body.toHtmlEscaped()));
    server.inject(
        QStringLiteral("<message from='8@tovrin.test/phone' to='7@tovrin.test'>"
                       "<received xmlns='urn:xmpp:chat-markers:0' id='out-1'/></message>"));
    // A peer's conversation deletion (an acknowledged marker) clears its own conversation; its
    // deletion marker, and one without "jid", count for nothing.
    server.inject(
        QStringLiteral("<message from='8@tovrin.test/phone' to='7@tovrin.test'>"
                       "<acknowledged xmlns='urn:xmpp:chat-markers:0' id='out-2'/></message>"));
    server.inject(
        QStringLiteral("<message from='8@tovrin.test/phone' to='7@tovrin.test'>"
                       "<delete xmlns='urn:tovrin:delete-marker:0' jid='7@tovrin.test'><id>x</id></delete>"
                       "</message>"));
    server.inject(
        QStringLiteral("<message from='7@tovrin.test/tablet' to='7@tovrin.test'>"
                       "<delete xmlns='urn:tovrin:delete-marker:0'><id>y</id></delete></message>"));
    server.inject(
        QStringLiteral("<message from='7@tovrin.test/tablet' to='7@tovrin.test'>"
                       "<delete xmlns='urn:tovrin:delete-marker:0' jid='8@tovrin.test'><id>a</id><id>b</id>"
                       "</delete></message>"));
    ASSERT_TRUE(waitForReports(4));
    test::drainMainQueue();
    EXPECT_EQ(sourceDelegate->reports, (QStringList{"message in-1 2", "ack out-1 8 8 1",
                                                    "conversation-deletion out-2 8", "deletion 8 a,b"}));
}

// What the member sends from another phone comes as the server's copy, from the member's bare
// address: the member's message, sent, which the server holds. A copy anyone else wraps, from one
// of the member's connections, or of what another member sent, is nothing; so is the copy of a block
// the service sent for the member, which tells only the one blocked.
TEST_F(ChatCenterTest, TheServersCopyOfATextTheMemberSentElsewhereIsTheMembersSentText) {
    signInMember();
    const auto carbon = [](const QString& from, const QString& sender, const QString& id,
                           const QString& type = QStringLiteral("text"),
                           const QString& to = QStringLiteral("8@tovrin.test")) {
        const QString body =
            QStringLiteral(R"({"messageId":"%1","type":"%2","body":"hi",)"
                           R"("sourceProfileId":"7","targetProfileId":"8","timestamp":1000})")
                .arg(id, type);
        return QStringLiteral(
                   "<message type='chat' from='%1' to='7@tovrin.test/r'>"
                   "<sent xmlns='urn:xmpp:carbons:2'><forwarded xmlns='urn:xmpp:forward:0'>"
                   "<message xmlns='jabber:client' type='chat' id='%3' from='%2' to='%5'>"
                   "<body>%4</body></message></forwarded></sent></message>")
            .arg(from, sender, id, body.toHtmlEscaped(), to);
    };
    server.inject(carbon("8@tovrin.test/phone", "7@tovrin.test/tablet", "wrapped-by-the-peer"));
    server.inject(carbon("7@tovrin.test/tablet", "7@tovrin.test/tablet", "from-a-connection"));
    server.inject(carbon("7@tovrin.test", "8@tovrin.test/phone", "the-peers"));
    server.inject(carbon("7@tovrin.test", "7@tovrin.test", "the-members-block", "block"));
    server.inject(carbon("7@tovrin.test", "7@tovrin.test/tablet", "to-the-member", "text", "7@tovrin.test"));
    server.inject(carbon("7@tovrin.test", "7@tovrin.test/tablet", "elsewhere"));
    ASSERT_TRUE(waitForReports(2));
    test::drainMainQueue();
    EXPECT_EQ(sourceDelegate->reports, (QStringList{"message elsewhere 0", "ack elsewhere 8 8 0"}));
    // Written elsewhere: a copy the first stage checks against the ids the member holds, as it
    // checks a received message; the member's text as this program sends it is none.
    const auto copy = std::dynamic_pointer_cast<ArchivableChatMessage>(sourceDelegate->received.front());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->wasSentElsewhere());
    const QString sentHere = center->sendMessageWithText("from here", "8").elementID();
    ASSERT_TRUE(waitForReports(3));
    const auto own = std::dynamic_pointer_cast<ArchivableChatMessage>(sourceDelegate->received.back());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->messageID(), sentHere);
    EXPECT_FALSE(own->wasSentElsewhere());
}

// What another of the member's connections writes to the member's own address, live or as the
// server's copy, is a conversation with nobody: it makes none.
TEST_F(ChatCenterTest, AMessageToTheMembersOwnAddressIsNoConversation) {
    signInMember();
    const QString body = QStringLiteral(
        R"({"messageId":"to-the-member","type":"text","body":"hi","sourceProfileId":"7","targetProfileId":"7",)"
        R"("timestamp":1000})");
    server.inject(QStringLiteral("<message type='chat' id='to-the-member' from='7@tovrin.test/tablet' "
                                 "to='7@tovrin.test'><body>%1</body></message>")
                      .arg(body.toHtmlEscaped()));
    server.inject(
        QStringLiteral(
            "<message type='chat' from='7@tovrin.test' to='7@tovrin.test/r'>"
            "<sent xmlns='urn:xmpp:carbons:2'><forwarded xmlns='urn:xmpp:forward:0'>"
            "<message xmlns='jabber:client' type='chat' id='to-the-member' from='7@tovrin.test/tablet' "
            "to='7@tovrin.test'><body>%1</body></message></forwarded></sent></message>")
            .arg(body.toHtmlEscaped()));
    // A peer's text after them: everything before it was heard.
    server.inject(
        QStringLiteral("<message type='chat' id='in-1' from='8@tovrin.test/phone' to='7@tovrin.test'>"
                       "<body>%1</body></message>")
            .arg(QStringLiteral(R"({"messageId":"in-1","type":"text","body":"hi","sourceProfileId":"8",)"
                                R"("targetProfileId":"7","timestamp":1000})")
                     .toHtmlEscaped()));
    ASSERT_TRUE(waitForReports(1));
    test::drainMainQueue();
    EXPECT_EQ(sourceDelegate->reports, QStringList{"message in-1 2"});
}

TEST_F(ChatCenterTest, AChatStanzaOfABlockedPeerIsDroppedButItsBlockIsDelivered) {
    signInMember();
    const Promise<void> blocked = session->blockedUserManager()->blockUserWithProfileID("9");
    ASSERT_TRUE(test::waitFor(blocked));
    ASSERT_TRUE(blocked.isFulfilled());
    for (const char* type : {"text", "block"}) {
        const QString body =
            QStringLiteral(R"({"messageId":"%1","type":"%1","body":"hi","sourceProfileId":"9",)"
                           R"("targetProfileId":"7","timestamp":1000})")
                .arg(QLatin1String(type));
        server.inject(
            QStringLiteral("<message type='chat' id='%1' from='9@tovrin.test/phone' to='7@tovrin.test'>"
                           "<body>%2</body></message>")
                .arg(QLatin1String(type), body.toHtmlEscaped()));
    }
    ASSERT_TRUE(waitForReports(1));
    test::drainMainQueue();
    EXPECT_EQ(sourceDelegate->reports, QStringList{"message block 2"});
}

// A peer who blocked the member never gets the member's messages: they stay, as not delivered,
// while the member's messages to anyone else go on as sent.
TEST_F(ChatCenterTest, TheMembersOwnMessagesToAPeerWhoBlockedItStayAsNotDelivered) {
    signInMember();
    session->blockedUserManager()->blockedByUserWithProfileID("9");
    const QString toBlocker = center->sendMessageWithText("Still there?", "9").elementID();
    const QString toOther = center->sendMessageWithText("Hello", "8").elementID();
    ASSERT_TRUE(waitForReports(2));
    test::drainMainQueue();
    EXPECT_EQ(sourceDelegate->reports,
              (QStringList{"message " + toBlocker + " 1", "message " + toOther + " 0"}));
}

TEST_F(ChatCenterTest, MarkersAndDeletionsTheMemberSendsAreReportedAsSent) {
    signInMember();
    center->acknowledgeMessageWithID("in-1", "8");
    center->markMessageAsDisplayedWithID("in-1", "8");
    const auto sent = std::make_shared<TextMessage>("out-1", "7", "8", QStringLiteral("hello"), Date(1), 0);
    center->deleteMessages({sent}, "8");
    EXPECT_TRUE(
        server.expect(QStringLiteral("<message to='8@tovrin.test'><received xmlns='urn:xmpp:chat-markers:0' "
                                     "id='in-1'/><store xmlns='urn:xmpp:hints'/></message>")));
    ASSERT_TRUE(waitForReports(3));
    test::drainMainQueue();
    EXPECT_EQ(sourceDelegate->reports, (QStringList{"ack in-1 8 7 1", "ack in-1 8 7 2", "deletion 8 out-1"}));
    EXPECT_FALSE(timers->hasTimerWithInterval(10.0));
}

TEST_F(ChatCenterTest, APageQueryAsksForFiftyExchangedWithThePartnerBeforeOrAfterTheId) {
    struct Case {
        bool older;
        std::optional<QString> resultID;
        const char* boundary;  // none: the oldest page, from no position
        const char* text;
    };
    const Case cases[] = {
        {true, std::nullopt, "before", ""},
        {false, std::nullopt, nullptr, ""},
        {false, QString(), nullptr, ""},
        {true, QStringLiteral("r7"), "before", "r7"},
        {false, QStringLiteral("r7"), "after", "r7"},
    };
    signInMember();
    // Conversations page through the container's one chat client.
    EXPECT_EQ(world.injector.get<ChatMessageRetriever>(),
              std::static_pointer_cast<ChatMessageRetriever>(center));
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.boundary ? testCase.boundary : "no boundary");
        const QString queryID =
            testCase.older
                ? center->retrieveArchivedMessagesExchangedWithProfileIDOlderThanMessageWithResultID(
                      "8", testCase.resultID)
                : center->retrieveArchivedMessagesExchangedWithProfileIDNewerThanMessageWithResultID(
                      "8", testCase.resultID);
        const xmpp::XMLElement iq = nextStanza();
        EXPECT_EQ(iq.attributeStringValueForName("type"), "set");
        const xmpp::XMLElement query = iq.elementForName("query");
        EXPECT_EQ(query.attributeStringValueForName("queryid"), queryID);
        const xmpp::XMLElement form = query.elementForName("x");
        EXPECT_EQ(form.attributeStringValueForName("type"), "submit");
        QStringList fields;
        for (const xmpp::XMLElement& field : form.elementsForName("field"))
            fields << field.attributeStringValueForName("var") + "=" +
                          field.elementForName("value").stringValue();
        EXPECT_EQ(fields, (QStringList{"FORM_TYPE=urn:xmpp:mam:0", "with=8@tovrin.test"}));
        const xmpp::XMLElement set = query.elementForName("set");
        EXPECT_EQ(set.elementForName("max").stringValue(), "50");
        if (!testCase.boundary) {
            EXPECT_EQ(set.children().size(), 1);
            continue;
        }
        ASSERT_FALSE(set.elementForName(testCase.boundary).isNull());
        EXPECT_EQ(set.elementForName(testCase.boundary).stringValue(), testCase.text);
        EXPECT_EQ(set.children().size(), 2);
    }
}

TEST_F(ChatCenterTest, AnOlderPageShorterThanFiftyArchivedStanzasExhaustsTheHistory) {
    struct Case {
        const char* name;
        bool older;
        int readable;
        int unreadable;
        bool exhausted;
    };
    const Case cases[] = {
        {"49 older", true, 49, 0, true},
        {"50 older", true, 50, 0, false},
        {"49 older, some reading as nothing", true, 40, 9, true},
        {"50 older, some reading as nothing", true, 41, 9, false},
        {"none older", true, 0, 0, true},
        {"49 newer", false, 49, 0, false},
        {"none newer", false, 0, 0, false},
    };
    signInMember();
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto [iqID, queryID] = queryArchive(testCase.older);
        QString page;
        int resultID = 0;
        for (int index = 0; index < testCase.unreadable; ++index) {
            page += archived(queryID, QString::number(++resultID),
                             QStringLiteral("<message xmlns='jabber:client' type='chat' id='u%1' "
                                            "from='8@tovrin.test/r' to='7@tovrin.test'><body>not json</body>"
                                            "</message>")
                                 .arg(index));
        }
        for (int index = 0; index < testCase.readable; ++index)
            page += archived(queryID, QString::number(++resultID),
                             chatStanza(QStringLiteral("m%1").arg(index), "8", "7"));
        server.inject(page + endOfPage(queryID, resultID));
        ASSERT_TRUE(runUntil([&] {
            return !sourceDelegate->pages.isEmpty() && sourceDelegate->pages.last().queryID == queryID;
        }));
        const DeliveredPage& delivered = sourceDelegate->pages.last();
        EXPECT_EQ(delivered.hasExhaustedHistory, testCase.exhausted);
        EXPECT_EQ(delivered.messages.size(), testCase.readable);
        EXPECT_EQ(delivered.direction, testCase.older ? 0u : 1u);
    }
}

TEST_F(ChatCenterTest, ArchivedStanzasBecomeDirectedMessagesInArrivalOrderWithTheFirstAndLastIds) {
    signInMember();
    // Archived messages are history: a peer blocked since still shows.
    const Promise<void> blocked = session->blockedUserManager()->blockUserWithProfileID("9");
    ASSERT_TRUE(test::waitFor(blocked));
    const auto [iqID, queryID] = queryArchive(false, QStringLiteral("r0"));
    const QList<std::pair<QString, QString>> stanzas = {
        {"30", chatStanza("own-1", "7", "8")},
        {"10", chatStanza("in-1", "8", "7")},
        {"20",
         "<message xmlns='jabber:client' type='chat' id='bad' from='8@tovrin.test/r' "
         "to='7@tovrin.test'><body>[1]</body></message>"},
        {"05", markerStanza("received", "out-1", "8", "7")},
        {"07", markerStanza("displayed", "in-1", "7", "8")},
        // A conversation deletion names the peer who sent it, or the member's recipient.
        {"08", markerStanza("acknowledged", "out-2", "8", "7")},
        {"06", markerStanza("acknowledged", "out-3", "7", "8")},
        {"09", deletionStanza("7", "8", "a")},
        // A peer's deletion marker speaks for nobody.
        {"11", deletionStanza("8", "7", "b")},
        {"12",
         "<message xmlns='jabber:client' from='8@tovrin.test/r' to='7@tovrin.test'><body>plain</body>"
         "</message>"},
        // The member's own address is nobody to exchange messages with.
        {"13", chatStanza("to-the-member", "7", "7")},
        {"40", chatStanza("blocked-1", "9", "7", "block")},
        {"02", chatStanza("blocked-2", "9", "7")},
    };
    QString page;
    for (const auto& [resultID, stanza] : stanzas) page += archived(queryID, resultID, stanza);
    server.inject(page + endOfPage(queryID, int(stanzas.size())));
    ASSERT_TRUE(waitForPages(1));
    const DeliveredPage& delivered = sourceDelegate->pages[0];
    EXPECT_EQ(delivered.queryID, queryID);
    EXPECT_EQ(delivered.messages,
              (QStringList{"message own-1 0", "message in-1 2", "ack out-1 8 8 1", "ack in-1 8 7 2",
                           "conversation-deletion out-2 8", "conversation-deletion out-3 8", "deletion 8 a",
                           "message blocked-1 2", "message blocked-2 2"}));
    EXPECT_EQ(delivered.oldestResultID, "30");
    EXPECT_EQ(delivered.newestResultID, "02");
    EXPECT_EQ(delivered.direction, 1u);
    EXPECT_FALSE(delivered.hasExhaustedHistory);
    // Nothing of the page reaches the live path.
    EXPECT_TRUE(sourceDelegate->reports.isEmpty());
}

// A text whose body's date the sender's clock set in the year 2100, or any time, as a stanza; with
// `delayStamp` it carries the server's delay stamp of a message held while the member was away.
QString datedStanza(const QString& id, qint64 milliseconds, const QString& delayStamp = {}) {
    const QString body =
        QStringLiteral(R"({"messageId":"%1","type":"text","body":"hi","sourceProfileId":"8",)"
                       R"("targetProfileId":"7","timestamp":%2})")
            .arg(id)
            .arg(milliseconds);
    const QString delay = delayStamp.isEmpty()
                              ? QString()
                              : QStringLiteral("<delay xmlns='urn:xmpp:delay' stamp='%1'/>").arg(delayStamp);
    return QStringLiteral(
               "<message xmlns='jabber:client' type='chat' id='%1' from='8@tovrin.test/r' "
               "to='7@tovrin.test'><body>%2</body>%3</message>")
        .arg(id, body.toHtmlEscaped(), delay);
}

// A message is placed in the order the server took the messages, whatever its sender's clock wrote in
// the body. A date that fits that order stands, give or take 10 s for an honest clock, the message's
// way to the server and a burst handed on out of step: a stamped message (archived, held) dated at
// most that before its stamp, a live one dated at most that before the one before it and no later than
// the latest the server's clock can read as it arrives. Any other goes to its stamp, or to that
// latest (one ahead, in 2100), or right after the one before it (one an hour behind, in 1970), and
// the next goes after it. The member's own, too.
TEST_F(ChatCenterTest, AMessageIsPlacedInTheServersOrderWhateverItsSendersClockSays) {
    constexpr qint64 year2100 = 4102444800000;
    constexpr double step = 0.0001;
    const Date archivedAt = Date::fromQDateTime(QDateTime::fromString("2026-12-11T10:00:00Z", Qt::ISODate));
    const Date heldAt =
        Date::fromQDateTime(QDateTime::fromString("2026-12-11T09:30:00.250Z", Qt::ISODateWithMs));
    signInMember();
    // The server's clock read 98 s ahead of the device's in an answer that came 2 s after its
    // request: it reads between 98 and 100 s ahead now.
    const auto serverClock = world.injector.get<ServerCurrentDateProvider>();
    const Date measured = serverClock->deviceDate();
    serverClock->setServerTime(measured.addingTimeInterval(98), measured, measured.addingTimeInterval(-2));
    const auto at = [&](double seconds) {
        return qint64(measured.addingTimeInterval(seconds).millisecondsSince1970());
    };
    const Date latestBefore = serverClock->latestServerDate();
    server.inject(datedStanza("live-within", at(99)));
    server.inject(datedStanza("live-a-moment-before", at(98.5)));
    server.inject(datedStanza("held-ahead", year2100, "2026-12-11T09:30:00.250Z"));
    server.inject(datedStanza("live-ahead", year2100));
    server.inject(datedStanza("live-behind", at(98 - 3600)));
    server.inject(datedStanza("live-past", 1000));
    ASSERT_TRUE(waitForReports(6));
    const Date latestAfter = serverClock->latestServerDate();
    const auto [iqID, queryID] = queryArchive(true);
    // Sent 2 s before the server took it: an honest date, kept.
    const qint64 honest = qint64(archivedAt.addingTimeInterval(-2).millisecondsSince1970());
    server.inject(archived(queryID, "r1", datedStanza("archived-honest", honest)) +
                  archived(queryID, "r2", datedStanza("archived-ahead", year2100)) +
                  archived(queryID, "r3", datedStanza("archived-past", 1000)) + endOfPage(queryID, 3));
    ASSERT_TRUE(waitForPages(1));
    center->sendMessageWithText("mine", "8");
    ASSERT_TRUE(waitForReports(7));

    const auto sentDate = [](const std::shared_ptr<DirectedMessage>& message) {
        const auto chat = std::dynamic_pointer_cast<ChatMessage>(message);
        return chat ? chat->sentDate() : Date(-1);
    };
    const auto& live = sourceDelegate->received;
    ASSERT_EQ(live.size(), 7u);
    EXPECT_EQ(sentDate(live[0]), Date::fromMillisecondsSince1970(at(99)));
    EXPECT_EQ(sentDate(live[1]), Date::fromMillisecondsSince1970(at(98.5)));
    EXPECT_EQ(sentDate(live[2]), heldAt);
    const Date ahead = sentDate(live[3]);
    EXPECT_LE(latestBefore, ahead);
    EXPECT_LE(ahead, latestAfter);
    EXPECT_EQ(sentDate(live[4]), ahead.addingTimeInterval(step));
    EXPECT_EQ(sentDate(live[5]), ahead.addingTimeInterval(step).addingTimeInterval(step));
    // Sent within the round trip of the clock's reading, the member's own text still goes after them.
    EXPECT_EQ(sentDate(live[6]),
              ahead.addingTimeInterval(step).addingTimeInterval(step).addingTimeInterval(step));
    ASSERT_EQ(sourceDelegate->archived.size(), 3u);
    EXPECT_EQ(sentDate(sourceDelegate->archived[0]), Date::fromMillisecondsSince1970(honest));
    EXPECT_EQ(sentDate(sourceDelegate->archived[1]), archivedAt);
    EXPECT_EQ(sentDate(sourceDelegate->archived[2]), archivedAt.addingTimeInterval(step));
}

// The place of a message the client never placed (the inbox lists it dated after its answer) is its
// archive stamp, looked for among the conversation's newest archived stanzas; the page goes to no
// conversation. Not among them, or a refused query: nothing.
TEST_F(ChatCenterTest, AMessagesArchivedPlaceIsItsStampAmongTheNewestArchivedStanzas) {
    constexpr qint64 year2100 = 4102444800000;
    signInMember();
    std::vector<std::optional<Date>> places(3, Date(-1));
    // The query's iq id and query id.
    const auto lookUp = [&](const QString& messageID, std::size_t index) {
        center->retrieveArchivedPlaceOfMessageWithID("8", messageID)
            .then([&places, index](std::optional<Date> place) { places[index] = place; });
        const xmpp::XMLElement iq = nextStanza();
        const xmpp::XMLElement query = iq.elementForName("query");
        EXPECT_EQ(query.elementForName("set").elementForName("before").stringValue(), "");
        return std::pair(iq.attributeStringValueForName("id"), query.attributeStringValueForName("queryid"));
    };
    const QString found = lookUp("listed", 0).second;
    server.inject(archived(found, "r1", datedStanza("listed", year2100)) +
                  archived(found, "r2", datedStanza("later", 1000)) + endOfPage(found, 2));
    const QString missing = lookUp("older", 1).second;
    server.inject(archived(missing, "r2", datedStanza("later", 1000)) + endOfPage(missing, 1));
    const QString refused = lookUp("refused", 2).first;
    server.inject(QStringLiteral("<iq type='error' id='%1'><error type='cancel'><feature-not-implemented "
                                 "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>")
                      .arg(refused));
    ASSERT_TRUE(
        runUntil([&] { return places[0] != Date(-1) && places[1] != Date(-1) && places[2] != Date(-1); }));

    EXPECT_EQ(places[0], Date::fromQDateTime(QDateTime::fromString("2026-12-11T10:00:00Z", Qt::ISODate)));
    EXPECT_EQ(places[1], std::nullopt);
    EXPECT_EQ(places[2], std::nullopt);
    EXPECT_TRUE(sourceDelegate->pages.isEmpty());
    EXPECT_TRUE(sourceDelegate->archived.empty());
}

// A text of `length` characters from the peer, as archived.
QString longTextStanza(const QString& id, int length) {
    const QString body =
        QStringLiteral(R"({"messageId":"%1","type":"text","body":"%2","sourceProfileId":"8",)"
                       R"("targetProfileId":"7","timestamp":1000})")
            .arg(id, QString(length, QLatin1Char('x')));
    return QStringLiteral(
               "<message xmlns='jabber:client' type='chat' id='%1' from='8@tovrin.test/r' "
               "to='7@tovrin.test'><body>%2</body></message>")
        .arg(id, body.toHtmlEscaped());
}

// Hears each page the archive module hands to the chat client, after the chat client (it was added
// later), and plays what the window does at that moment: a tap posted to the main loop.
class PageArrivals : public xmpp::XMPPMessageArchiveManagementDelegate {
public:
    void messageArchiveManagementDidReceiveMessages(xmpp::XMPPMessageArchiveManagement&,
                                                    const QList<xmpp::XMPPMessage>&,
                                                    const xmpp::XMPPResultSet&, const QString& queryID,
                                                    const xmpp::XMPPResultSet&, const std::optional<QString>&,
                                                    const std::optional<QString>&, quint32) override {
        MainQueue::async([this, queryID] { onTap(queryID); });
    }
    std::function<void(const QString& queryID)> onTap;
};

// A page of long texts is read off the main loop: a tap made as the page reaches the chat client is
// served before the page's messages are, so the window keeps answering while such a chat opens. The
// pages still reach the inbox in the order they came, a page of long texts first.
TEST_F(ChatCenterTest, APageOfLongTextsLetsTheWindowAnswerFirstAndPagesKeepTheirOrder) {
    signInMember();
    const auto arrivals = std::make_shared<PageArrivals>();
    archive->addDelegate(arrivals, nullptr);
    QMap<QString, qsizetype> pagesDeliveredAtTap;
    arrivals->onTap = [&](const QString& queryID) {
        pagesDeliveredAtTap[queryID] = sourceDelegate->pages.size();
    };

    const auto [longIQ, longQuery] = queryArchive(true);
    const auto [shortIQ, shortQuery] = queryArchive(true);
    QString longPage;
    for (int index = 0; index < 5; ++index) {
        const QString id = QStringLiteral("long-%1").arg(index);
        longPage += archived(longQuery, QStringLiteral("l%1").arg(index), longTextStanza(id, 200 * 1024));
    }
    server.inject(longPage + endOfPage(longQuery, 5) +
                  archived(shortQuery, "s0", chatStanza("short-0", "8", "7")) + endOfPage(shortQuery, 1));
    ASSERT_TRUE(waitForPages(2));
    ASSERT_TRUE(runUntil([&] { return pagesDeliveredAtTap.size() == 2; }));

    EXPECT_EQ(pagesDeliveredAtTap.value(longQuery), 0);
    EXPECT_LE(pagesDeliveredAtTap.value(shortQuery), 1);
    EXPECT_EQ(sourceDelegate->pages[0].queryID, longQuery);
    EXPECT_EQ(sourceDelegate->pages[0].messages,
              (QStringList{"message long-0 2", "message long-1 2", "message long-2 2", "message long-3 2",
                           "message long-4 2"}));
    EXPECT_EQ(sourceDelegate->pages[1].queryID, shortQuery);
    EXPECT_EQ(sourceDelegate->pages[1].messages, QStringList{"message short-0 2"});
    const auto text = std::dynamic_pointer_cast<TextMessage>(sourceDelegate->archived[0]);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text().value_or(QString()).size(), 200 * 1024);
}

// Hears every message the stream hands on, after the chat client (it was added later).
class StreamArrivals : public xmpp::XMPPStreamDelegate {
public:
    void xmppStreamDidReceiveMessage(xmpp::XMPPStream&, const xmpp::XMPPMessage& message) override {
        onMessage(message);
    }
    std::function<void(const xmpp::XMPPMessage&)> onMessage;
};

// The connection hands over a page of long texts a little at a time, each in a turn of the main loop
// of its own, rather than the whole page in one: a tap made as the page's first text is heard is
// served before the page's end marker is read, so the window answers while such a page comes in. The
// page still arrives whole, in order.
TEST_F(ChatCenterTest, APageOfLongTextsIsReadOverTurnsOfTheMainLoopTheWindowAnsweringBetween) {
    signInMember();
    const auto arrivals = std::make_shared<StreamArrivals>();
    world.injector.get<xmpp::XMPPStream>()->addDelegate(arrivals, nullptr);
    bool endRead = false;
    bool tapMade = false;
    std::optional<bool> endReadAtTap;
    arrivals->onMessage = [&](const xmpp::XMPPMessage& message) {
        if (!message.elementForName(QStringLiteral("fin")).isNull()) {
            endRead = true;
        } else if (!tapMade) {
            tapMade = true;
            MainQueue::async([&] { endReadAtTap = endRead; });
        }
    };

    const auto [iqID, queryID] = queryArchive(true);
    QString page;
    QStringList expected;
    for (int index = 0; index < 4; ++index) {
        const QString id = QStringLiteral("long-%1").arg(index);
        page += archived(queryID, QStringLiteral("l%1").arg(index), longTextStanza(id, 16 * 1024));
        expected << QStringLiteral("message %1 2").arg(id);
    }
    ASSERT_TRUE(server.injectAtOnce(page + endOfPage(queryID, 4)));
    ASSERT_TRUE(waitForPages(1));

    ASSERT_TRUE(endReadAtTap.has_value());
    EXPECT_FALSE(*endReadAtTap);
    EXPECT_EQ(sourceDelegate->pages[0].messages, expected);
}

// A page still being read when the member signs out belongs to the member who left: it never reaches
// the inbox, which may by then list another member's conversations.
TEST_F(ChatCenterTest, APageReadForAMemberWhoHasLeftIsDropped) {
    signInMember();
    const auto arrivals = std::make_shared<PageArrivals>();
    archive->addDelegate(arrivals, nullptr);
    bool signedOut = false;
    arrivals->onTap = [&](const QString&) {
        center->disconnect();
        signedOut = true;
    };
    const auto [iqID, queryID] = queryArchive(true);
    server.inject(archived(queryID, "l0", longTextStanza("long-0", 200 * 1024)) +
                  archived(queryID, "s0", chatStanza("short-0", "8", "7")) + endOfPage(queryID, 2));
    ASSERT_TRUE(runUntil([&] { return signedOut; }));
    // The page's reading on the pool has ended, and whatever it posted has run.
    OperationQueue::waitForBackgroundWork();
    test::drainMainQueueUntilIdle();
    EXPECT_TRUE(sourceDelegate->pages.isEmpty());
    EXPECT_TRUE(sourceDelegate->archived.empty());
}

// A text of a megabyte is read off the main thread, as an archive page is: when the stream hands it
// on, the chat client has not reported it yet. Nothing heard after it overtakes it: a short text, the
// peer's markers for the member's message and the member's deletion on another phone follow it in the
// order they came, and the server's request for a count of handled stanzas is answered with all of
// them.
TEST_F(ChatCenterTest, AMegabyteTextIsReadOffTheMainThreadAndWhatCameAfterItKeepsItsPlace) {
    signInMember();
    const QString own = center->sendMessageWithText("Are you there?", "8").elementID();
    EXPECT_EQ(nextStanza().attributeStringValueForName("id"), own);
    ASSERT_TRUE(waitForReports(1));
    const auto arrivals = std::make_shared<StreamArrivals>();
    world.injector.get<xmpp::XMPPStream>()->addDelegate(arrivals, nullptr);
    std::optional<qsizetype> reportsWhenHeard;
    arrivals->onMessage = [&](const xmpp::XMPPMessage& message) {
        if (message.elementID() == "long") reportsWhenHeard = sourceDelegate->reports.size();
    };

    constexpr int megabyte = 1'000'000;
    server.inject(longTextStanza("long", megabyte) + chatStanza("short", "8", "7") +
                  markerStanza("received", own, "8", "7") + markerStanza("displayed", own, "8", "7") +
                  deletionStanza("7", "8", "a") + QStringLiteral("<r xmlns='urn:xmpp:sm:3'/>"));
    const xmpp::XMLElement answer = nextStanza();
    EXPECT_EQ(answer.name(), "a");
    EXPECT_EQ(answer.attributeStringValueForName("h"), "5");
    ASSERT_TRUE(waitForReports(6));
    test::drainMainQueue();

    EXPECT_EQ(reportsWhenHeard, 1);
    EXPECT_EQ(sourceDelegate->reports,
              (QStringList{"message " + own + " 0", "message long 2", "message short 2",
                           "ack " + own + " 8 8 1", "ack " + own + " 8 8 2", "deletion 8 a"}));
    const auto text = std::dynamic_pointer_cast<TextMessage>(sourceDelegate->received[1]);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text().value_or(QString()), QString(megabyte, QLatin1Char('x')));
}

// A long text still being read when the member signs out belongs to the member who left: it never
// reaches the inbox, which may by then list another member's conversations.
TEST_F(ChatCenterTest, ALongTextReadForAMemberWhoHasLeftIsDropped) {
    signInMember();
    const auto arrivals = std::make_shared<StreamArrivals>();
    world.injector.get<xmpp::XMPPStream>()->addDelegate(arrivals, nullptr);
    bool signedOut = false;
    arrivals->onMessage = [&](const xmpp::XMPPMessage&) {
        center->disconnect();
        signedOut = true;
    };
    server.inject(longTextStanza("long", 200 * 1024));
    ASSERT_TRUE(runUntil([&] { return signedOut; }));
    // The text's reading on the pool has ended, and whatever it posted has run.
    QThreadPool::globalInstance()->waitForDone();
    test::drainMainQueueUntilIdle();
    EXPECT_TRUE(sourceDelegate->reports.isEmpty());
}

TEST_F(ChatCenterTest, ARefusedQueryGivesNoPageAndAnEndMarkerOfAnUnknownQueryAnEmptyOne) {
    signInMember();
    const auto [iqID, queryID] = queryArchive(true);
    server.inject(QStringLiteral("<iq type='error' id='%1'><error type='modify'>"
                                 "<bad-request xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>")
                      .arg(iqID));
    server.inject(archived("unknown", "u1", chatStanza("stray", "8", "7")) + endOfPage("unknown", 1));
    ASSERT_TRUE(waitForPages(1));
    test::drainMainQueue();
    ASSERT_EQ(sourceDelegate->pages.size(), 1);
    const DeliveredPage& delivered = sourceDelegate->pages[0];
    EXPECT_EQ(delivered.queryID, "unknown");
    EXPECT_TRUE(delivered.messages.isEmpty());
    EXPECT_FALSE(delivered.hasExhaustedHistory);
    EXPECT_EQ(delivered.direction, 0u);
    EXPECT_EQ(delivered.oldestResultID, std::nullopt);
    EXPECT_EQ(delivered.newestResultID, std::nullopt);
    EXPECT_EQ(sourceDelegate->failedQueries, QStringList{queryID});
}

// A query that brings no page is reported at once, before any time-out of its caller could run (the
// test's timers never fire), and once.
TEST(ChatCenter, AQueryRefusedCutShortOrWithoutAServerIsReportedAsFailedAtOnce) {
    struct Case {
        const char* name;
        std::function<void(ChatCenterTest&, const QString& iqID)> end;
    };
    const Case cases[] = {
        {"an error answer",
         [](ChatCenterTest& t, const QString& iqID) {
             t.server.inject(QStringLiteral("<iq type='error' id='%1'><error type='cancel'><item-not-found "
                                            "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>")
                                 .arg(iqID));
         }},
        {"the connection dropped", [](ChatCenterTest& t, const QString&) { t.server.dropConnection(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OneCase t;
        t.signInMember();
        const auto [iqID, queryID] = t.queryArchive(true, QStringLiteral("r7"));
        c.end(t, iqID);
        ASSERT_TRUE(runUntil([&] { return !t.sourceDelegate->failedQueries.isEmpty(); }));
        test::drainMainQueue();
        EXPECT_EQ(t.sourceDelegate->failedQueries, QStringList{queryID});
        EXPECT_TRUE(t.sourceDelegate->pages.isEmpty());
    }

    // Never connected, there is no address to ask about: the id is answered later, never inside the call.
    OneCase t;
    const QString queryID =
        t.center->retrieveArchivedMessagesExchangedWithProfileIDNewerThanMessageWithResultID("8",
                                                                                             std::nullopt);
    EXPECT_TRUE(t.sourceDelegate->failedQueries.isEmpty());
    ASSERT_TRUE(runUntil([&] { return !t.sourceDelegate->failedQueries.isEmpty(); }));
    EXPECT_EQ(t.sourceDelegate->failedQueries, QStringList{queryID});
}

TEST(ChatCenter, ReconnectsAfterADisconnectionOnlyForAKnownMemberNotBannedAndNotInTheBackground) {
    struct Case {
        const char* name;
        bool signedIn;
        bool forgetProfileID;
        ApplicationState state;
        bool reconnects;
    };
    const Case cases[] = {
        {"active", false, false, ApplicationState::Active, true},
        {"inactive", false, false, ApplicationState::Inactive, true},
        {"background", false, false, ApplicationState::Background, false},
        {"signed in", true, false, ApplicationState::Active, false},
        {"no profile id", false, true, ApplicationState::Active, false},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        OneCase fixture;
        fixture.session = fixture.world.launchSignedIn("7", "token-0");
        EXPECT_EQ(fixture.connectionUntilSignIn().second, "xmpp-0");
        if (testCase.signedIn) {
            ASSERT_TRUE(fixture.acceptSignIn());
        }
        if (testCase.forgetProfileID) fixture.center->setCurrentUserProfileID(std::nullopt);
        fixture.world.application->setRefusesBackgroundTasks(true);
        fixture.world.application->setApplicationState(testCase.state);
        EXPECT_EQ(fixture.center->shouldReconnectAfterDisconnection(), testCase.reconnects);
    }
    // Without a token: after the member was forgotten.
    OneCase fixture;
    fixture.signInMember();
    fixture.center->disconnect();
    EXPECT_FALSE(fixture.center->shouldReconnectAfterDisconnection());
}

// A server that fails every connection the same way, for 30 s of the test's clock: the client
// attempts only on the throttler's schedule (the session's connection, three at once, then one per
// delay). A failure retrying soon will not mend backs off for a minute: the third stream in a row
// that could not be secured (the inbox told once), or a sign-in refused again after the web session
// was renewed for it.
TEST(ChatCenter, AFailingServerIsRetriedOnlyOnTheThrottlersScheduleForThirtySeconds) {
    struct Case {
        const char* name;
        Failure failure;
        int connections;
        int renewals;
        bool signsInEachAttempt;
        bool failsOnTLS;
        bool backsOff;
    };
    // The session's connection, three at once, then one at 10, 20 and 30 s; or, backing off, none
    // after the failure that decides it.
    const Case cases[] = {
        {"bad SCRAM signature", Failure::BadSignature, 2, 1, false, false, true},
        {"stream error after open", Failure::StreamError, 7, 0, false, false, false},
        {"restricted XML", Failure::RestrictedXML, 7, 0, false, false, false},
        {"offline stanza over 1 MiB", Failure::HugeOfflineStanza, 7, 0, true, false, false},
        {"no STARTTLS", Failure::NoSTARTTLS, 3, 0, false, true, true},
        {"refused certificate", Failure::RefusedCertificate, 3, 0, false, true, true},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        OneCase fixture;
        fixture.random->value = 1;  // 10 s between delayed attempts
        fixture.world.route("POST /v3/sessions", SessionTestWorld::sessionResponse("7", "token-1", "xmpp-1"));
        if (testCase.failure == Failure::RefusedCertificate)
            fixture.center->xmppStream()->setTrustedCertificateAuthorities({});
        const auto scenario = [&] { fixture.fail(testCase.failure); };
        fixture.session = fixture.world.launchSignedIn("7", "token-0");
        fixture.center->setConnectorDelegate(fixture.connectorDelegate);
        fixture.center->setMessageSourceDelegate(fixture.sourceDelegate);
        fixture.playEveryConnectionFor(30, scenario, testCase.connections + 3);
        fixture.world.settleAll();
        EXPECT_EQ(fixture.server.connectionCount(), testCase.connections);
        EXPECT_EQ(fixture.world.requestsTo("POST /v3/sessions").size(), testCase.renewals);
        EXPECT_EQ(fixture.connectorDelegate->connected,
                  testCase.signsInEachAttempt ? testCase.connections : 0);
        EXPECT_EQ(fixture.connectorDelegate->unavailable.size(), testCase.failsOnTLS ? 1 : 0);
        EXPECT_EQ(fixture.center->isChatUnavailable(), testCase.failsOnTLS);
        const auto& throttler = *fixture.center->chatConnectionThrottler();
        EXPECT_EQ(throttler.isBackingOff(), testCase.backsOff);
        if (testCase.backsOff) EXPECT_EQ(throttler.pendingAttemptInterval(), 60);
    }
}

// A chat server that refuses for twenty minutes and is then mended: the client keeps trying at each
// back-off step (1, 2, 4, then 5 minutes at most), never signs in over a stream it could not
// secure, renews the web session at most once per step, and signs in at the first step after the
// server was mended, without a relaunch.
TEST(ChatCenter, ARefusingServerIsTriedAtEachBackOffStepAndSignedInOnceMended) {
    struct Case {
        const char* name;
        Failure failure;
        QList<double> connectionTimes;
        int renewals;
    };
    const Case cases[] = {
        {"no STARTTLS", Failure::NoSTARTTLS, {0, 0, 0, 60, 180, 420, 720, 1020}, 0},
        {"refused certificate", Failure::RefusedCertificate, {0, 0, 0, 60, 180, 420, 720, 1020}, 0},
        // A renewal and a sign-in with its new token per step (from the third, after the
        // throttler's short delay, 5.5 s here).
        {"bad SCRAM signature",
         Failure::BadSignature,
         {0, 0, 60, 60, 180, 180, 420, 425.5, 725.5, 731, 1031, 1036.5},
         6},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        OneCase fixture;
        fixture.world.route("POST /v3/sessions", SessionTestWorld::sessionResponse("7", "token-1", "xmpp-1"));
        const auto stream = fixture.center->xmppStream();
        if (testCase.failure == Failure::RefusedCertificate) stream->setTrustedCertificateAuthorities({});
        fixture.session = fixture.world.launchSignedIn("7", "token-0");
        fixture.center->setConnectorDelegate(fixture.connectorDelegate);
        fixture.playEveryConnectionFor(
            20 * 60, [&] { fixture.fail(testCase.failure); }, int(testCase.connectionTimes.size()) + 3);
        EXPECT_EQ(fixture.connectionTimes, testCase.connectionTimes);
        EXPECT_EQ(fixture.world.requestsTo("POST /v3/sessions").size(), testCase.renewals);
        EXPECT_EQ(fixture.connectorDelegate->unavailable.size(),
                  testCase.failure == Failure::BadSignature ? 0 : 1);
        if (testCase.failure == Failure::NoSTARTTLS)
            EXPECT_FALSE(fixture.server.receivedText().contains("<auth")) << "a sign-in without TLS";
        const auto& throttler = *fixture.center->chatConnectionThrottler();
        ASSERT_TRUE(throttler.isBackingOff());
        ASSERT_EQ(throttler.pendingAttemptInterval(), 300);

        // Mended: the next step signs in.
        if (testCase.failure == Failure::RefusedCertificate)
            stream->setTrustedCertificateAuthorities(test::testCertificateAuthority());
        const int connections = fixture.server.connectionCount();
        fixture.world.clock->advance(300);
        ASSERT_EQ(fixture.timers->fireTimersWithInterval(300), 1);
        ASSERT_TRUE(runUntil([&] { return fixture.server.connectionCount() > connections; }));
        fixture.connectionUntilSignIn();
        EXPECT_TRUE(fixture.acceptSignIn());
        EXPECT_FALSE(fixture.center->isChatUnavailable());
        EXPECT_FALSE(throttler.hasPendingAttempt());
        EXPECT_EQ(fixture.connectorDelegate->connected, 1);
    }
}

// While the client backs off, a change of network, the window brought back to the front and the
// application coming out of the background each try at once, one connection, without waiting out
// the step; a server still refusing leaves the client backing off.
TEST(ChatCenter, WhileBackingOffANetworkChangeOrTheWindowInFrontTriesAtOnce) {
    enum class Trigger { NetworkChange, WindowInFront, Foreground };
    const std::pair<const char*, Trigger> cases[] = {
        {"network change", Trigger::NetworkChange},
        {"window in front", Trigger::WindowInFront},
        {"out of the background", Trigger::Foreground},
    };
    for (const auto& [name, trigger] : cases) {
        SCOPED_TRACE(name);
        OneCase fixture;
        auto& world = fixture.world;
        const auto reachability = std::make_shared<test::FakeReachability>(
            net::NetworkStatus::ReachableViaWiFi, QString(), world.notificationCenter);
        world.injector.bindFactory<net::Reachability>(
            [reachability](Injector&, const Arguments&) -> std::shared_ptr<net::Reachability> {
                return reachability;
            });
        fixture.session = world.launchSignedIn("7", "token-0");
        fixture.playEveryConnectionFor(
            0, [&] { fixture.fail(Failure::NoSTARTTLS); }, 6);
        ASSERT_EQ(fixture.server.connectionCount(), 3);
        const auto& throttler = *fixture.center->chatConnectionThrottler();
        const auto& stream = *fixture.center->xmppStream();
        ASSERT_TRUE(throttler.isBackingOff());
        switch (trigger) {
            case Trigger::NetworkChange:
                reachability->setStatus(net::NetworkStatus::NotReachable);
                reachability->setStatus(net::NetworkStatus::ReachableViaWWAN);
                break;
            case Trigger::WindowInFront:
                world.application->setApplicationState(ApplicationState::Inactive);
                world.application->setApplicationState(ApplicationState::Active);
                break;
            case Trigger::Foreground:
                world.application->setRefusesBackgroundTasks(true);
                world.application->setApplicationState(ApplicationState::Background);
                world.application->setApplicationState(ApplicationState::Active);
                break;
        }
        ASSERT_TRUE(runUntil([&] { return fixture.server.connectionCount() == 4; }));
        fixture.fail(Failure::NoSTARTTLS);
        ASSERT_TRUE(fixture.waitForTheEndOfConnection(4));
        EXPECT_TRUE(runUntil([&] { return throttler.isBackingOff() && stream.isDisconnected(); }));
        test::drainMainQueueUntilIdle();
        EXPECT_EQ(fixture.server.connectionCount(), 4);
        EXPECT_FALSE(fixture.server.receivedText().contains("<auth")) << "a sign-in without TLS";
    }
}

TEST_F(ChatCenterTest, OnlyASignInThatHeldForAMinuteResetsTheThrottler) {
    session = world.launchSignedIn("7", "token-0");
    center->setConnectorDelegate(connectorDelegate);
    // Two streams that opened and failed: two attempts counted, none forgotten for the opening.
    for (int failure = 0; failure < 2; ++failure) {
        openSecuredStream();
        readSignIn();
        server.inject(QStringLiteral(
            "<stream:error><conflict xmlns='urn:ietf:params:xml:ns:xmpp-streams'/></stream:error>"));
        ASSERT_TRUE(waitForTheEndOfConnection(failure + 1));
    }
    EXPECT_EQ(connectionUntilSignIn().second, "xmpp-0");
    ASSERT_TRUE(acceptSignIn());
    EXPECT_EQ(connectorDelegate->connected, 1);
    EXPECT_EQ(server.connectionCount(), 3);
    EXPECT_EQ(center->chatConnectionThrottler()->connectionAttempts(), 2u);
    world.clock->advance(60);
    EXPECT_EQ(timers->fireTimersWithInterval(60.0), 1);
    EXPECT_EQ(center->chatConnectionThrottler()->connectionAttempts(), 0u);
    EXPECT_TRUE(center->hasConnectedAndAuthenticatedSuccessfully());
    EXPECT_EQ(authenticated, 1);
}

TEST(ChatCenter, ASignOutEndsTheRenewalAndTheThrottledAttemptUnderWay) {
    for (const bool renewalHeld : {true, false}) {
        SCOPED_TRACE(renewalHeld ? "a renewal held" : "a throttled attempt pending");
        OneCase fixture;
        auto& server = fixture.server;
        fixture.world.route(
            "POST /v3/sessions",
            test::ScriptedResponse::held(SessionTestWorld::sessionResponse("7", "token-1", "xmpp-1")));
        fixture.session = fixture.world.launchSignedIn("7", "token-0");
        if (renewalHeld) {
            EXPECT_EQ(fixture.connectionUntilSignIn().second, "xmpp-0");
            fixture.refuseSignIn();
            ASSERT_TRUE(runUntil([&] { return fixture.world.server.heldResponseCount() == 1; }));
        } else {
            // The session's connection and three at once fail: the next attempt waits.
            for (int failure = 0; failure < 4; ++failure) {
                fixture.openSecuredStream();
                fixture.readSignIn();
                server.inject(QStringLiteral(
                    "<stream:error><conflict xmlns='urn:ietf:params:xml:ns:xmpp-streams'/></stream:error>"));
                ASSERT_TRUE(fixture.waitForTheEndOfConnection(failure + 1));
            }
            ASSERT_TRUE(
                runUntil([&] { return fixture.center->chatConnectionThrottler()->hasPendingAttempt(); }));
        }
        const int connections = server.connectionCount();
        fixture.session->logout();
        fixture.world.server.releaseHeldResponses();
        fixture.world.settleAll();
        test::drainMainQueueUntilIdle();
        EXPECT_FALSE(fixture.center->chatConnectionThrottler()->hasPendingAttempt());
        EXPECT_EQ(fixture.timers->fireTimersWithInterval(1 + 9 * fixture.random->value), 0);
        EXPECT_EQ(fixture.center->chatConnectionThrottler()->connectionAttempts(), 0u);
        test::drainMainQueueUntilIdle();
        EXPECT_EQ(server.connectionCount(), connections);
        EXPECT_TRUE(fixture.center->xmppStream()->isDisconnected());
        // The late answer belonged to the member who left.
        EXPECT_FALSE(fixture.center->currentAuthToken());
        EXPECT_FALSE(fixture.world.injector.get<UserDefaults>()
                         ->objectForKey(UserSessionProfileIDUserDefaultsKey)
                         .isValid());
    }
}

// Which conversation an acknowledged marker deletes: the sender's, so a member can clear only its own
// conversation with the member, or, from the member's own addresses and the chat service, the
// recipient's. Who may fail a message of the member's (a bounce): the chat service or the message's
// recipient.
TEST_F(ChatCenterTest, MarkersAndBouncesCountOnlyFromThoseWhoMaySendThem) {
    struct Case {
        const char* name;
        QString from;                     // empty: no "from"
        const char* deletedConversation;  // none: no deletion
        bool failsMessage;
    };
    const Case cases[] = {
        {"own address", "7@tovrin.test/r", "8", false},
        {"own address, another resource", "7@tovrin.test/tablet", "8", false},
        {"peer", "8@tovrin.test/phone", "8", true},
        {"third member", "9@tovrin.test/phone", "9", false},
        {"chat domain", "tovrin.test", "8", true},
        {"no from", "", "8", false},
    };
    signInMember();
    const auto fromAttribute = [](const QString& from) {
        return from.isEmpty() ? QString() : QStringLiteral(" from='%1'").arg(from);
    };
    QStringList expected;
    QList<QString> sent;
    for (const Case& testCase : cases) {
        const QString id = center->sendMessageWithText(testCase.name, "8").elementID();
        sent.append(id);
        expected << "message " + id + " 0";
    }
    ASSERT_TRUE(waitForReports(std::size(cases)));
    for (qsizetype index = 0; index < qsizetype(std::size(cases)); ++index) {
        const Case& testCase = cases[index];
        const QString marker = QStringLiteral("deleted-%1").arg(index);
        server.inject(QStringLiteral("<message%1 to='8@tovrin.test'>"
                                     "<acknowledged xmlns='urn:xmpp:chat-markers:0' id='%2'/></message>")
                          .arg(fromAttribute(testCase.from), marker));
        server.inject(QStringLiteral("<message type='error' id='%1'%2 to='7@tovrin.test/r'><body>{}</body>"
                                     "<error type='cancel'><service-unavailable "
                                     "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></message>")
                          .arg(sent[index], fromAttribute(testCase.from)));
        if (testCase.deletedConversation)
            expected << "conversation-deletion " + marker + " " + testCase.deletedConversation;
        if (testCase.failsMessage) expected << "message " + sent[index] + " 1";
    }
    // One that names the member alone clears nothing.
    server.inject(
        QStringLiteral("<message from='tovrin.test' to='7@tovrin.test'>"
                       "<acknowledged xmlns='urn:xmpp:chat-markers:0' id='self'/></message>"));
    // The last word, to know every stanza above was read.
    server.inject(
        QStringLiteral("<message from='8@tovrin.test/phone' to='7@tovrin.test'>"
                       "<received xmlns='urn:xmpp:chat-markers:0' id='end'/></message>"));
    expected << "ack end 8 8 1";
    ASSERT_TRUE(waitForReports(expected.size()));
    test::drainMainQueue();
    EXPECT_EQ(sourceDelegate->reports, expected);
}

TEST_F(ChatCenterTest, ABannedMemberIsToldOnceAndTheChatServerIsNotLookedUpAgain) {
    bannedBootstraps = true;
    session = world.launchSignedIn("7", "token-0");
    ASSERT_TRUE(runUntil([&] { return center->isUserBannedFromSessionService(); }));
    world.settleAll();
    test::drainMainQueueUntilIdle();
    const int lookups = bootstrapRequests;
    EXPECT_FALSE(center->chatConnectionThrottler()->hasPendingAttempt());
    EXPECT_EQ(center->chatConnectionThrottler()->connectionAttempts(), 0u);
    QStringList told;
    for (const auto& call : world.listeners->calls) told << call.name;
    EXPECT_EQ(told, QStringList{"userIsBanned"});
    EXPECT_EQ(bootstrapRequests, lookups);
    EXPECT_EQ(server.connectionCount(), 0);
}

// What a conversation tells its screen, one word each.
class RecordingConversationDelegate : public ConversationDelegate {
public:
    void conversationDidInsertMessagesAtIndices(Conversation&, const ConversationRowIndices&) override {
        events << "inserted";
    }
    void conversationDidRemoveMessagesAtIndices(Conversation&, const ConversationRowIndices&) override {
        events << "removed";
    }
    void conversationDidUpdateMessagesAtIndices(Conversation&, const ConversationRowIndices&) override {
        events << "updated";
    }
    void conversationDidInsertArchivedMessagesAtIndices(Conversation&,
                                                        const ConversationRowIndices&) override {
        events << "archived";
    }
    void conversationDidFailToRetrieveOlderMessages(Conversation&) override { events << "failed"; }
    void conversationHasExhaustedAllMessages(Conversation&) override { events << "exhausted"; }
    void conversationDidStopLoadingMessages(Conversation&) override { events << "stopped"; }
    QStringList events;
};

// A page of stanzas that all read as no message still moves the conversation's query on; a page
// that does not move it ends the run, and the screen is told.
TEST(ChatCenter, HistoryPagingGoesPastUnreadablePagesAndEndsOnAPageThatMovesNothing) {
    for (const bool serverMovesOn : {true, false}) {
        SCOPED_TRACE(serverMovesOn ? "an unreadable page, then a readable one" : "a page that moves nothing");
        OneCase fixture;
        auto& server = fixture.server;
        fixture.session = fixture.world.launchSignedIn("7", "token-0");
        const auto inbox = fixture.world.injector.get<Inbox>();
        ASSERT_TRUE(inbox);
        EXPECT_EQ(fixture.connectionUntilSignIn().second, "xmpp-0");
        ASSERT_TRUE(fixture.acceptSignIn());
        const auto conversation = inbox->conversationWithTargetProfileID("8");
        const auto delegate = std::make_shared<RecordingConversationDelegate>();
        conversation->setDelegate(delegate);
        conversation->setArchiveMessageResultIDs(ArchiveMessageResultIDs("r100", "r200"));

        // The next older query on the wire: its query id and where it starts.
        const auto nextQuery = [&]() -> std::pair<QString, QString> {
            const xmpp::XMLElement iq = fixture.nextStanza();
            const xmpp::XMLElement query = iq.elementForName("query");
            return {query.attributeStringValueForName("queryid"),
                    query.elementForName("set").elementForName("before").stringValue()};
        };
        conversation->retrieveOlderMessages();
        const auto [firstQuery, firstStart] = nextQuery();
        EXPECT_EQ(firstStart, "r100");
        for (int index = 1; index <= 50; ++index) {
            // A server that ignores the start sends the page that ends at it again.
            const QString resultID =
                !serverMovesOn && index == 1 ? QStringLiteral("r100") : QStringLiteral("u%1").arg(index);
            server.inject(archived(firstQuery, resultID,
                                   QStringLiteral("<message xmlns='jabber:client' type='chat' id='bad-%1' "
                                                  "from='8@tovrin.test/r' to='7@tovrin.test'>"
                                                  "<body>not a chat body</body></message>")
                                       .arg(index)));
        }
        server.inject(endOfPage(firstQuery, 50));
        if (!serverMovesOn) {
            ASSERT_TRUE(runUntil([&] { return delegate->events.contains("stopped"); }));
            EXPECT_EQ(delegate->events, QStringList{"stopped"});
            EXPECT_FALSE(inbox->isRetrievingOlderMessages());
            EXPECT_EQ(conversation->archiveMessageResultIDs()->oldestArchiveResultID(), "r100");
            continue;
        }
        const auto [secondQuery, secondStart] = nextQuery();
        EXPECT_EQ(secondStart, "u1");
        for (int index = 1; index <= 3; ++index) {
            server.inject(archived(secondQuery, QStringLiteral("v%1").arg(index),
                                   chatStanza(QStringLiteral("old-%1").arg(index), "8", "7")));
        }
        server.inject(endOfPage(secondQuery, 3));
        ASSERT_TRUE(runUntil([&] { return delegate->events.contains("exhausted"); }));
        EXPECT_EQ(delegate->events, (QStringList{"archived", "exhausted"}));
        EXPECT_EQ(conversation->messages().size(), 3u);
        EXPECT_EQ(conversation->archiveMessageResultIDs()->oldestArchiveResultID(), "v1");
    }
}

}  // namespace
}  // namespace tovrin
