#pragma once

#include <QHash>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "Chat/ChatConnectionThrottler.h"
#include "Chat/ChatConnector.h"
#include "Chat/ChatMessagePlace.h"
#include "Chat/ChatMessageRetriever.h"
#include "Chat/ChatMessageSender.h"
#include "Chat/ChatMessageSource.h"
#include "Chat/XMPPMessageInterpreter.h"
#include "platform/di/Inject.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/SharedSelf.h"
#include "platform/promise/Promise.h"
#include "platform/xmpp/Reconnect/XMPPReconnect.h"
#include "platform/xmpp/XEP-0198/XMPPStreamManagement.h"
#include "platform/xmpp/XEP-0313/XMPPMessageArchiveManagement.h"
#include "platform/xmpp/XMPPStreamDelegate.h"

namespace tovrin {

namespace net {
class Reachability;
}
namespace xmpp {
class XMPPStream;
}

class Application;
class AuthStorage;
class BlockedUserManager;
class ChatMessage;
class ChatMessageAcknowledgement;
class DirectedMessage;
class DeferredBlockExecutor;
class Error;
class Injector;
class ServerCurrentDateProvider;
class Timer;
class TimerFactory;
class UUIDProvider;

inline const QString ChatCenterDidAuthenticateXMPPNotification =
    QStringLiteral("ChatCenterDidAuthenticateXMPPNotification");

// The application's one chat client: a single connection to the chat server for the signed-in
// member, signed in with the profile id and the chat token, kept up across network changes, the
// background and refused sign-ins. Made once by the container (`create`); main thread only.
class ChatCenter : public ChatConnector,
                   public ChatMessageSender,
                   public ChatMessageRetriever,
                   public ChatMessageSource,
                   public ChatConnectionThrottlerDelegate,
                   public xmpp::XMPPStreamDelegate,
                   public xmpp::XMPPStreamManagementDelegate,
                   public xmpp::XMPPReconnectDelegate,
                   public xmpp::XMPPMessageArchiveManagementDelegate,
                   public EnableSharedSelf<ChatCenter> {
public:
    ChatCenter(std::shared_ptr<xmpp::XMPPStream> xmppStream,
               std::shared_ptr<xmpp::XMPPMessageArchiveManagement> messageArchiveManagement,
               std::shared_ptr<xmpp::XMPPStreamManagement> streamManagement,
               std::shared_ptr<xmpp::XMPPReconnect> xmppReconnector,
               std::shared_ptr<ServerCurrentDateProvider> currentDateProvider,
               std::shared_ptr<UUIDProvider> uuidProvider, std::shared_ptr<TimerFactory> timerFactory,
               std::shared_ptr<AuthStorage> authStorage,
               std::shared_ptr<DeferredBlockExecutor> deferredBlockExecutor,
               std::shared_ptr<ChatConnectionThrottler> chatConnectionThrottler,
               std::shared_ptr<NotificationCenter> notificationCenter,
               std::shared_ptr<Application> application);
    ~ChatCenter() override;

    using Dependencies =
        Inject<xmpp::XMPPStream, xmpp::XMPPMessageArchiveManagement, xmpp::XMPPStreamManagement,
               xmpp::XMPPReconnect, ServerCurrentDateProvider, UUIDProvider, TimerFactory, AuthStorage,
               DeferredBlockExecutor, ChatConnectionThrottler, NotificationCenter, Application>;

    // Built from the container's keys, with the stream set up and the notifications observed.
    static std::shared_ptr<ChatCenter> create(Injector& injector);

    // The session services are taken from the container at the moment of use.
    void setInjector(Injector* injector) { injector_ = injector; }

    void connectToChatWithProfileID(const QString& profileID, const QString& xmppToken) override;
    void reconnect() override;
    void disconnect() override;
    std::shared_ptr<ChatConnectorDelegate> connectorDelegate() const override {
        return connectorDelegate_.lock();
    }
    void setConnectorDelegate(std::weak_ptr<ChatConnectorDelegate> delegate) override {
        connectorDelegate_ = std::move(delegate);
    }
    bool isConnected() const override;

    xmpp::XMPPMessage sendMessageWithText(const QString& text, const QString& profileID) override;
    xmpp::XMPPMessage sendMessageWithImageMediaHash(const QString& messageID, const QString& imageMediaHash,
                                                    const QString& profileID) override;
    xmpp::XMPPMessage sendMessageWithLocation(const std::optional<Coordinate>& location,
                                              const QString& profileID) override;
    void deleteMessages(const std::vector<std::shared_ptr<ChatMessage>>& messages,
                        const QString& profileID) override;
    void acknowledgeMessageWithID(const QString& messageID, const QString& profileID) override;
    void markMessageAsDisplayedWithID(const QString& messageID, const QString& profileID) override;
    xmpp::XMPPMessage sendMessageAgain(const ChatMessage& message) override;

    QString retrieveArchivedMessagesExchangedWithProfileIDOlderThanMessageWithResultID(
        const QString& profileID, const std::optional<QString>& resultID) override;
    QString retrieveArchivedMessagesExchangedWithProfileIDNewerThanMessageWithResultID(
        const QString& profileID, const std::optional<QString>& resultID) override;
    Promise<quint64> retrievePersistedMessagesForConversation(
        const std::shared_ptr<Conversation>& conversation) override;
    Promise<std::optional<Date>> retrieveArchivedPlaceOfMessageWithID(const QString& profileID,
                                                                      const QString& messageID) override;
    // An older page that came back short has reached the start of the conversation.
    static bool hasExhaustedHistoryForQuery(const xmpp::XMPPResultSet& query, quint32 returnedMessagesCount);

    std::shared_ptr<ChatMessageSourceDelegate> messageSourceDelegate() const override {
        return messageSourceDelegate_.lock();
    }
    void setMessageSourceDelegate(std::weak_ptr<ChatMessageSourceDelegate> delegate) override {
        messageSourceDelegate_ = std::move(delegate);
    }

    const std::optional<QString>& currentUserProfileID() const { return currentUserProfileID_; }
    void setCurrentUserProfileID(const std::optional<QString>& profileID) {
        currentUserProfileID_ = profileID;
    }

    // Read by tests and by the stanza traffic.
    bool hasConnectedAndAuthenticatedSuccessfully() const {
        return hasConnectedAndAuthenticatedSuccessfully_;
    }
    bool isUserBannedFromSessionService() const { return isUserBannedFromSessionService_; }
    bool isRenewingSessionCredentials() const { return isRenewingSessionCredentials_; }
    const std::optional<QString>& chatDomain() const { return chatDomain_; }
    const std::optional<QString>& currentAuthToken() const { return currentAuthToken_; }
    const std::shared_ptr<BlockedUserManager>& blockedUserManager() const { return blockedUserManager_; }
    const std::shared_ptr<xmpp::XMPPStream>& xmppStream() const { return xmppStream_; }
    const std::shared_ptr<ChatConnectionThrottler>& chatConnectionThrottler() const {
        return chatConnectionThrottler_;
    }
    // Set after the third stream in a row that could not be secured, while the client backs off;
    // cleared once a stream is secured, or when the member goes.
    bool isChatUnavailable() const { return isChatUnavailable_; }
    bool shouldReconnectAfterDisconnection() const;
    // "profileID@chatDomain", without a resource; nothing while the domain is unknown.
    std::optional<xmpp::XMPPJID> jidForProfileID(const QString& profileID) const;

    void chatConnectionThrottlerDelegateReadyToConnect(ChatConnectionThrottler& throttler) override;

    void xmppStreamDidConnect(xmpp::XMPPStream& sender) override;
    void xmppStreamDidAuthenticate(xmpp::XMPPStream& sender) override;
    void xmppStreamDidNotAuthenticate(xmpp::XMPPStream& sender, const xmpp::XMLElement& error) override;
    void xmppStreamDidDisconnect(xmpp::XMPPStream& sender, const std::optional<Error>& error) override;
    void xmppStreamDidSendMessage(xmpp::XMPPStream& sender, const xmpp::XMPPMessage& message) override;
    void xmppStreamDidFailToSendMessage(xmpp::XMPPStream& sender, const xmpp::XMPPMessage& message,
                                        const Error& error) override;
    void xmppStreamDidReceiveMessage(xmpp::XMPPStream& sender, const xmpp::XMPPMessage& message) override;
    void xmppStreamManagementDidReceiveAckForStanzaIds(xmpp::XMPPStreamManagement& sender,
                                                       const QStringList& stanzaIds) override;
    void xmppReconnectDidDetectAccidentalDisconnection(xmpp::XMPPReconnect& sender) override;
    void messageArchiveManagementDidReceiveMessages(xmpp::XMPPMessageArchiveManagement& sender,
                                                    const QList<xmpp::XMPPMessage>& messages,
                                                    const xmpp::XMPPResultSet& query, const QString& queryID,
                                                    const xmpp::XMPPResultSet& finResultSet,
                                                    const std::optional<QString>& oldestResultID,
                                                    const std::optional<QString>& newestResultID,
                                                    quint32 queryFetchingDirection) override;
    void messageArchiveManagementDidFailQuery(xmpp::XMPPMessageArchiveManagement& sender,
                                              const QString& queryID, const Error& error) override;

    // The sent chat stanzas the server has not acknowledged yet, by id.
    const QHash<QString, xmpp::XMPPMessage>& unacknowledgedChatMessages() const {
        return unacknowledgedChatMessageIDToMessage_;
    }

private:
    void setupXMPPStream();
    void observeNotifications();
    void lookUpChatServerInfo();
    void connectStream();
    void connectToXMPP();
    void disconnectFromXMPP();
    void renewSessionCredentials();
    void stopAttempts();
    // Every attempt the client makes fails at most once.
    void beginAttempt();
    // The attempt under way failed: the next goes through the throttler.
    void retryThroughThrottler();
    // The attempt under way failed in a way retrying soon will not mend: the next waits the
    // throttler's back-off step.
    void backOff();
    // A member to connect, in front, not banned; whatever failed before.
    bool mayReconnect() const;
    void startSignInHeldTimer();
    void stopSignInHeldTimer();
    void becomeUnavailable(const Error& error);
    void reachabilityHasChanged(const Notification& notification);
    void watchReachability();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationDidBecomeActive();

    xmpp::XMPPMessage sendChatMessage(xmpp::XMPPMessage message);
    void sendMarker(const xmpp::XMPPMessage& message);
    // In its turn among what the client heard (`deliverInOrder`).
    void informDelegate(const std::shared_ptr<DirectedMessage>& message);
    void tellDelegate(const std::shared_ptr<DirectedMessage>& message);
    // At once, unless a report heard earlier is still being read.
    void deliverInOrder(std::function<void(ChatCenter&)> deliver);
    // `read`'s value goes to `deliver` in its turn, once the reading has ended.
    template <class T>
    void deliverInOrderOnceRead(const Promise<T>& read, std::function<void(ChatCenter&, const T&)> deliver);
    void deliverWhatIsReady();
    void informDelegateOfChatMarker(const xmpp::XMPPMessage& message);
    bool isChatServiceAddress(const xmpp::XMPPJID& jid) const;
    // Only the recipient of the member's stanza, or the chat service, may bounce it.
    bool isBounceOfPendingMessage(const xmpp::XMPPMessage& bounce, const xmpp::XMPPMessage& pending) const;
    // An acknowledged marker deletes the conversation it names: the sender's, or, from the member's
    // side, the recipient's.
    bool mayDeleteConversation(const xmpp::XMPPMessage& message) const;
    void informDelegateOfDeletionMessage(const xmpp::XMPPMessage& message);
    // One of the member's addresses: the member's bare address, or one of the member's connections.
    bool isMembersOwnAddress(const std::optional<xmpp::XMPPJID>& address) const;
    // The member's chat message from another connection, as the server copies it to this one.
    void informDelegateOfMessageSentElsewhere(const xmpp::XMPPMessage& carbon);
    // A received stanza comes with `arrivedAt`, the latest the server's clock could read as it
    // came off the stream; the member's own stanza keeps the date this program wrote in its body.
    // `sentElsewhere`: the member's message from another connection, as the server's copy: held by
    // the server, and so acknowledged.
    void informDelegateOfMessageWithBody(xmpp::XMPPMessage message, quint32 status,
                                         std::optional<Date> arrivedAt = std::nullopt,
                                         bool sentElsewhere = false);
    // A chat or error stanza with a body as the client heard it, for reading on any thread.
    struct HeardChatStanza {
        XMPPMessageInterpreter::Stanza stanza;
        // The server's stamp of it (the archive's, or that of a message held while the member was away).
        std::optional<Date> stamped;
        // Without a stamp, the latest the server's clock could read as the client heard it.
        Date arrivedAt;
        quint32 status;
        bool heldWhileAway;
        bool sentElsewhere;
        // The member's own, to a member blocked either way: it stays failed.
        bool toBlockedMember;
    };
    // Any thread: the stanza's message, dated as its body says; null for one no conversation reads.
    static std::shared_ptr<ChatMessage> readHeardChatStanza(const HeardChatStanza& heard);
    // The message at its place in the server's order, given in the order the client heard it.
    std::shared_ptr<ChatMessage> placeHeardMessage(const std::shared_ptr<ChatMessage>& message,
                                                   const std::optional<Date>& stamped, Date arrivedAt,
                                                   quint32 status);
    static bool wasHeldWhileAway(const xmpp::XMPPMessage& message, quint32 status);
    // Where a message is placed: at the server's time of it, whatever the sender's clock wrote in
    // the body (`placeInServerOrder`): by the server's stamp when the stanza carries one (the
    // archive's, or that of a message held while the member was away); a live one after what came
    // before it in this chat session (the session's start, the messages received and the member's
    // own sent), no later than the latest the server's clock could read as it arrived.
    static std::optional<Date> serverDateOfStamp(const std::optional<QString>& serverStamp);
    // The latest the server's clock can read now.
    Date latestServerDate() const;
    bool shouldInformDelegateOfChatMessage(const std::shared_ptr<ChatMessage>& message) const;
    // Whether the message is exchanged with someone other than `member`.
    static bool hasPeer(const ChatMessage& message, const std::optional<QString>& member);
    bool isMembersOwn(const ChatMessage& message) const;
    bool isToBlockedMember(const QString& senderProfileID, const QString& targetProfileID) const;
    QString queryArchive(const QString& profileID, bool fetchingOlder,
                         const std::optional<QString>& resultID);
    void informDelegateOfFailedQuery(const QString& queryID);
    using DirectedMessages = std::vector<std::shared_ptr<DirectedMessage>>;
    // An archived stanza read on the main thread, or a chat stanza's parts for the pool to read.
    struct ArchivedStanza {
        std::shared_ptr<DirectedMessage> read;
        std::optional<XMPPMessageInterpreter::Stanza> chat;
        // The server's stamp of a chat stanza; without one, the latest it may be placed.
        std::optional<Date> stamped;
        Date latest;
    };
    // Any thread: the page's messages in order, chat stanzas read as the member's own or received.
    static DirectedMessages readArchivedStanzas(const std::vector<ArchivedStanza>& stanzas,
                                                const std::optional<QString>& member);
    // An archived stanza as a directed message; null for what no conversation reads.
    std::shared_ptr<DirectedMessage> directedMessageFromArchivedXMPPMessage(
        const xmpp::XMPPMessage& message) const;
    std::shared_ptr<ChatMessage> chatMessageFromXMPPMessage(const xmpp::XMPPMessage& message) const;
    void failedMessageTimerFired(Timer& timer);
    // Stops tracking the id; the stanza that was pending under it, if any.
    std::optional<xmpp::XMPPMessage> settlePendingMessage(const QString& messageID);
    // The server or the recipient has the member's stanza of that id: it is sent. One still pending
    // can no longer time out; one that timed out is reported sent again. The stanza, if any.
    std::optional<xmpp::XMPPMessage> settleSentMessage(const QString& messageID);
    // The recipient's received marker settles the member's stanza it names.
    void settleMessageMarkedReceived(const ChatMessageAcknowledgement& marker);
    // The member's stanza of that id, pending or timed out.
    std::optional<xmpp::XMPPMessage> unsettledMessage(const QString& messageID) const;
    std::optional<xmpp::XMPPMessage> takeTimedOutMessage(const QString& messageID);
    std::optional<xmpp::XMPPMessage> takeRecentlyAcknowledgedMessage(const xmpp::XMPPMessage& bounce);
    void failBouncedMessage(const xmpp::XMPPMessage& bounce);
    QString domainForStanzas() const;

    bool hasConnectedAndAuthenticatedSuccessfully_ = false;
    bool isUserBannedFromSessionService_ = false;
    std::weak_ptr<ChatMessageSourceDelegate> messageSourceDelegate_;
    std::weak_ptr<ChatConnectorDelegate> connectorDelegate_;
    std::optional<QString> currentUserProfileID_;
    std::shared_ptr<xmpp::XMPPStream> xmppStream_;
    std::shared_ptr<xmpp::XMPPMessageArchiveManagement> messageArchiveManagement_;
    std::shared_ptr<xmpp::XMPPStreamManagement> streamManagement_;
    std::shared_ptr<xmpp::XMPPReconnect> xmppReconnector_;
    std::shared_ptr<ServerCurrentDateProvider> currentDateProvider_;
    std::shared_ptr<UUIDProvider> uuidProvider_;
    std::optional<QString> currentAuthToken_;
    std::shared_ptr<TimerFactory> timerFactory_;
    QHash<QString, xmpp::XMPPMessage> unacknowledgedChatMessageIDToMessage_;
    QHash<QString, std::shared_ptr<Timer>> unacknowledgedChatMessageIDToAcknowledgementTimer_;
    // The server acknowledges a stanza on receipt and may bounce it after routing: the latest
    // acknowledged chat stanzas, oldest first, so that a late bounce still fails its message.
    QList<xmpp::XMPPMessage> recentlyAcknowledgedChatMessages_;
    // Chat stanzas failed for want of an answer within 10 s, oldest first: the server's late
    // acknowledgement or the recipient's received marker still makes them sent.
    QList<xmpp::XMPPMessage> timedOutChatMessages_;
    std::optional<QString> chatDomain_;
    std::shared_ptr<AuthStorage> authStorage_;
    std::shared_ptr<DeferredBlockExecutor> deferredBlockExecutor_;
    std::shared_ptr<Application> application_;
    std::shared_ptr<BlockedUserManager> blockedUserManager_;
    Injector* injector_ = nullptr;
    std::shared_ptr<net::Reachability> reachability_;
    std::shared_ptr<NotificationCenter> notificationCenter_;
    std::shared_ptr<ChatConnectionThrottler> chatConnectionThrottler_;

    // The latest place of what the chat session brought or sent live: the next live message goes after it.
    std::optional<MessagePlace> lastLivePlace_;
    // The archive queries that look for a message's place, by query id: their pages go to no one else.
    struct PlaceLookup {
        QString messageID;
        Resolver<std::optional<Date>> resolver;
        std::shared_ptr<Timer> timer;
    };
    QHash<QString, std::shared_ptr<PlaceLookup>> placeLookups_;
    void settlePlaceLookup(const QString& queryID, std::optional<Date> place);

    // Archived pages and long bodies are read here, off the main thread.
    std::shared_ptr<OperationQueue> readingQueue_ = std::make_shared<OperationQueue>();
    // What the client reports reaches the delegate in the order the client heard it: a report whose
    // reading is under way holds back those heard after it. Empty, a report goes at once.
    struct Delivery {
        std::function<void(ChatCenter&)> deliver;
        bool ready = false;
    };
    std::deque<std::shared_ptr<Delivery>> deliveries_;
    bool isNextDeliveryPosted_ = false;

    // One lookup of the chat server at a time.
    bool isLookingUpChatServerInfo_ = false;
    // Moves at every `disconnect`: what was under way for the member who left ends there.
    quint64 memberGeneration_ = 0;
    bool isRenewingSessionCredentials_ = false;
    // One renewal of the web session per back-off step: a chat server that refuses the token the
    // service has just renewed is not mended by renewing at every attempt.
    bool hasRenewedSinceSignIn_ = false;
    bool hasAttemptFailed_ = false;
    int consecutiveTLSFailures_ = 0;
    bool isChatUnavailable_ = false;
    // Only a sign-in that held resets the throttler, never a stream merely opening.
    std::shared_ptr<Timer> signInHeldTimer_;
    NotificationToken reachabilityObservation_;
    NotificationToken backgroundObservation_;
    NotificationToken foregroundObservation_;
    NotificationToken activeObservation_;
};

}  // namespace tovrin
