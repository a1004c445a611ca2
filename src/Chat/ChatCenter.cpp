#include "Chat/ChatCenter.h"

#include <QDebug>
#include <algorithm>

#include "API/AuthenticatedURLService.h"
#include "API/TovrinServiceError.h"
#include "Authentication/AuthStorage.h"
#include "Authentication/SessionService.h"
#include "Authentication/UserSession.h"
#include "Blocked/BlockedUserManager.h"
#include "Chat/ArchivableChatMessage.h"
#include "Chat/ChatMarkers.h"
#include "Chat/ChatMessage.h"
#include "Chat/ChatMessageAcknowledgement.h"
#include "Chat/ChatMessageDeletion.h"
#include "Chat/ChatMessageSourceDelegate.h"
#include "Chat/Conversation.h"
#include "Chat/DirectedMessageCategorizer.h"
#include "Chat/ImageMediaHashMessage.h"
#include "Chat/LocationMessage.h"
#include "Chat/TextMessage.h"
#include "Chat/XMPPMessageBuilder.h"
#include "Chat/XMPPMessageInterpreter.h"
#include "Helpers/DeferredBlockExecutor.h"
#include "Helpers/ServerCurrentDateProvider.h"
#include "Helpers/TimerFactory.h"
#include "Helpers/UUIDProvider.h"
#include "Persistence/TovrinPersistence.h"
#include "platform/di/Injector.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/Timer.h"
#include "platform/net/Reachability.h"
#include "platform/system/Application.h"
#include "platform/xmpp/TovrinDeletion/XMPPMessage+TovrinDeletion.h"
#include "platform/xmpp/XEP-0280/XMPPMessage+Carbons.h"
#include "platform/xmpp/XEP-0333/XMPPChatMarkerMessage.h"
#include "platform/xmpp/XEP-0333/XMPPMessage+ChatMarkers.h"
#include "platform/xmpp/XMPPPresence.h"
#include "platform/xmpp/XMPPStream.h"

namespace tovrin {

namespace {

constexpr quint32 AckRequestStanzaCount = 1;
constexpr double AckRequestTimeout = 5.0;
// One connection per attempt the client starts: the throttler paces the attempts, not the facility.
constexpr double ReconnectTimerInterval = 0;
constexpr double SignInHeldInterval = 60.0;
constexpr int TLSFailuresBeforeBackingOff = 3;
constexpr double BackgroundDisconnectionDelay = 2.0;
constexpr double BackgroundTaskEndDelay = 1.0;
constexpr double FailedSendInterval = 10.0;
// Bounces come within moments of the acknowledgement; a few dozen stanzas cover them.
constexpr qsizetype RecentlyAcknowledgedLimit = 64;
// A late answer for an older failed message is not waited for: the archive still settles it.
constexpr qsizetype TimedOutLimit = 64;
const QString MessageIDUserInfoKey = QStringLiteral("messageID");

constexpr quint32 StatusSent = 0;
constexpr quint32 StatusFailed = 1;
constexpr quint32 StatusReceived = 2;
constexpr quint32 AcknowledgedByServer = 0;
constexpr qint64 ArchivePageSize = 50;
// A body longer than a TLS record's worth is read on the pool: its reading (a megabyte text takes
// milliseconds) would hold the window longer than the stream's reading of the record did.
constexpr qsizetype LongestBodyReadOnMainThread = 16 * 1024;
constexpr quint64 PersistedMessagesPageSize = 50;
constexpr qint64 PlaceLookupPageSize = 10;
// As long as the inbox waits for an archive page.
constexpr double PlaceLookupTimeout = 30.0;

}  // namespace

ChatCenter::ChatCenter(std::shared_ptr<xmpp::XMPPStream> xmppStream,
                       std::shared_ptr<xmpp::XMPPMessageArchiveManagement> messageArchiveManagement,
                       std::shared_ptr<xmpp::XMPPStreamManagement> streamManagement,
                       std::shared_ptr<xmpp::XMPPReconnect> xmppReconnector,
                       std::shared_ptr<ServerCurrentDateProvider> currentDateProvider,
                       std::shared_ptr<UUIDProvider> uuidProvider, std::shared_ptr<TimerFactory> timerFactory,
                       std::shared_ptr<AuthStorage> authStorage,
                       std::shared_ptr<DeferredBlockExecutor> deferredBlockExecutor,
                       std::shared_ptr<ChatConnectionThrottler> chatConnectionThrottler,
                       std::shared_ptr<NotificationCenter> notificationCenter,
                       std::shared_ptr<Application> application)
    : xmppStream_(std::move(xmppStream)),
      messageArchiveManagement_(std::move(messageArchiveManagement)),
      streamManagement_(std::move(streamManagement)),
      xmppReconnector_(std::move(xmppReconnector)),
      currentDateProvider_(std::move(currentDateProvider)),
      uuidProvider_(std::move(uuidProvider)),
      timerFactory_(std::move(timerFactory)),
      authStorage_(std::move(authStorage)),
      deferredBlockExecutor_(std::move(deferredBlockExecutor)),
      application_(std::move(application)),
      notificationCenter_(std::move(notificationCenter)),
      chatConnectionThrottler_(std::move(chatConnectionThrottler)) {}

ChatCenter::~ChatCenter() {
    xmppStream_->removeDelegate(static_cast<xmpp::XMPPStreamDelegate*>(this));
    xmppReconnector_->removeDelegate(this);
    xmppReconnector_->deactivate();
    messageArchiveManagement_->removeDelegate(this);
    messageArchiveManagement_->deactivate();
    streamManagement_->removeDelegate(this);
    streamManagement_->deactivate();
    // A delivery still queued for a module may hold the stream past this owner, even past the
    // application object at a quit: nothing of the main thread's is left with it.
    xmppStream_->abort();
}

std::shared_ptr<ChatCenter> ChatCenter::create(Injector& injector) {
    auto center = injector.construct<ChatCenter>();
    center->chatConnectionThrottler_->setDelegate(center->weakSelf<ChatConnectionThrottlerDelegate>());
    center->setupXMPPStream();
    center->observeNotifications();
    return center;
}

void ChatCenter::setupXMPPStream() {
    xmppStream_->addDelegate(weakSelf<xmpp::XMPPStreamDelegate>(), nullptr);
    xmppStream_->setStartTLSPolicy(xmpp::XMPPStream::StartTLSPolicy::Required);

    messageArchiveManagement_->addDelegate(weakSelf<xmpp::XMPPMessageArchiveManagementDelegate>(), nullptr);
    messageArchiveManagement_->activate(xmppStream_);

    streamManagement_->automaticallyRequestAcksAfterStanzaCount(AckRequestStanzaCount, AckRequestTimeout);
    streamManagement_->addDelegate(weakSelf<xmpp::XMPPStreamManagementDelegate>(), nullptr);
    streamManagement_->activate(xmppStream_);

    xmppReconnector_->setAutoReconnect(false);
    xmppReconnector_->setReconnectTimerInterval(ReconnectTimerInterval);
    xmppReconnector_->setReconnectDelay(0);
    xmppReconnector_->setReportsOnly(true);
    xmppReconnector_->activate(xmppStream_);
    xmppReconnector_->addDelegate(weakSelf<xmpp::XMPPReconnectDelegate>(), nullptr);
}

void ChatCenter::observeNotifications() {
    const std::weak_ptr<ChatCenter> weak = weakSelf();
    // Any sender: the monitor is made only at the first connection.
    reachabilityObservation_ = notificationCenter_->addObserver(net::ReachabilityChangedNotification, nullptr,
                                                                [weak](const Notification& n) {
                                                                    if (auto self = weak.lock())
                                                                        self->reachabilityHasChanged(n);
                                                                });
    backgroundObservation_ = notificationCenter_->addObserver(Application::DidEnterBackgroundNotification,
                                                              nullptr, [weak](const Notification&) {
                                                                  if (auto self = weak.lock())
                                                                      self->applicationDidEnterBackground();
                                                              });
    foregroundObservation_ = notificationCenter_->addObserver(Application::WillEnterForegroundNotification,
                                                              nullptr, [weak](const Notification&) {
                                                                  if (auto self = weak.lock())
                                                                      self->applicationWillEnterForeground();
                                                              });
    activeObservation_ = notificationCenter_->addObserver(Application::DidBecomeActiveNotification, nullptr,
                                                          [weak](const Notification&) {
                                                              if (auto self = weak.lock())
                                                                  self->applicationDidBecomeActive();
                                                          });
}

// MARK: - Connecting

void ChatCenter::connectToChatWithProfileID(const QString& profileID, const QString& xmppToken) {
    // Stored first, so that an attempt released after a failed lookup can repeat it.
    currentAuthToken_ = xmppToken;
    currentUserProfileID_ = profileID;
    // The client's own renewal hands its token over here; the renewal's outcome starts the attempt.
    if (isRenewingSessionCredentials_) return;
    if (!chatDomain_) {
        lookUpChatServerInfo();
        return;
    }
    connectStream();
}

void ChatCenter::lookUpChatServerInfo() {
    if (isLookingUpChatServerInfo_ || !injector_) return;
    const auto urlService = injector_->get<AuthenticatedURLService>();
    if (!urlService) return;
    isLookingUpChatServerInfo_ = true;
    const std::weak_ptr<ChatCenter> weak = weakSelf();
    const quint64 generation = memberGeneration_;
    urlService->chatServerInfo()
        .then(weak,
              [generation](ChatCenter& self, const ChatServerInfo& info) {
                  // A sign-out meanwhile leaves nobody to connect.
                  if (self.memberGeneration_ != generation) return;
                  self.isLookingUpChatServerInfo_ = false;
                  self.xmppStream_->setHostName(info.host());
                  self.chatDomain_ = info.domain();
                  if (self.currentAuthToken_ && self.currentUserProfileID_) self.connectStream();
              })
        .catchError(weak, [generation](ChatCenter& self, const Error& error) {
            if (self.memberGeneration_ != generation) return;
            self.isLookingUpChatServerInfo_ = false;
            // A banned member or a deprecated client gets the same answer every time.
            if (isTovrinServiceError(error, TovrinServiceErrorUserBanned)) {
                self.isUserBannedFromSessionService_ = true;
                return;
            }
            if (isTovrinServiceError(error, TovrinServiceErrorClientDeprecated)) return;
            // Chat must not stay dead until the next renewal of the session.
            if (self.currentAuthToken_ && self.currentUserProfileID_)
                self.chatConnectionThrottler_->startThrottler();
        });
}

void ChatCenter::connectStream() {
    watchReachability();
    xmppStream_->setMyJID(jidForProfileID(*currentUserProfileID_));
    // A stream already connected or connecting refuses; the stored token serves its next sign-in.
    if (xmppStream_->connectWithTimeout(xmpp::XMPPStream::XMPPStreamTimeoutNone)) beginAttempt();
}

void ChatCenter::reconnect() {
    watchReachability();
    chatConnectionThrottler_->startThrottler();
}

// Of the chat host once it is known, else of the network at large.
void ChatCenter::watchReachability() {
    if (reachability_ || !injector_) return;
    reachability_ = injector_->get<net::Reachability>(Arguments{xmppStream_->hostName()});
    if (reachability_) reachability_->startNotifier();
}

void ChatCenter::chatConnectionThrottlerDelegateReadyToConnect(ChatConnectionThrottler& throttler) {
    // A renewal under way starts the next attempt itself once it has an answer.
    if (isRenewingSessionCredentials_) return;
    const bool endsBackOffStep = throttler.isReleasingBackOffStep();
    if (endsBackOffStep) hasRenewedSinceSignIn_ = false;
    // Signed in meanwhile (an attempt of the foreground's), or behind, where the foreground tries.
    if (hasConnectedAndAuthenticatedSuccessfully_) return;
    if (endsBackOffStep && application_->applicationState() == ApplicationState::Background) return;
    beginAttempt();
    connectToXMPP();
}

void ChatCenter::beginAttempt() {
    hasAttemptFailed_ = false;
}

void ChatCenter::retryThroughThrottler() {
    if (hasAttemptFailed_) return;
    hasAttemptFailed_ = true;
    chatConnectionThrottler_->startThrottler();
}

void ChatCenter::backOff() {
    hasAttemptFailed_ = true;
    chatConnectionThrottler_->backOff();
}

void ChatCenter::connectToXMPP() {
    if (!currentAuthToken_) {
        // Never a sign-in without a password: a renewal brings a token, if anything can.
        if (authStorage_->loginCredentials()) renewSessionCredentials();
        return;
    }
    if (!chatDomain_) {
        if (currentUserProfileID_) lookUpChatServerInfo();
        return;
    }
    if (xmppStream_->isConnected()) {
        xmppStream_->authenticateWithPassword(*currentAuthToken_);
    } else {
        xmppReconnector_->manualStart();
    }
}

void ChatCenter::disconnect() {
    // A lookup, renewal or throttled attempt still under way belongs to a member who left, and so
    // do the reports still waiting for their turn.
    ++memberGeneration_;
    deliveries_.clear();
    isLookingUpChatServerInfo_ = false;
    isRenewingSessionCredentials_ = false;
    hasRenewedSinceSignIn_ = false;
    chatConnectionThrottler_->resetThrottler();
    isChatUnavailable_ = false;
    consecutiveTLSFailures_ = 0;
    disconnectFromXMPP();
    currentAuthToken_.reset();
    currentUserProfileID_.reset();
    blockedUserManager_.reset();
}

void ChatCenter::disconnectFromXMPP() {
    hasConnectedAndAuthenticatedSuccessfully_ = false;
    stopSignInHeldTimer();
    xmppReconnector_->setAutoReconnect(false);
    // A manual start under way would otherwise connect the stream again.
    xmppReconnector_->stop();
    xmppStream_->disconnect();
}

bool ChatCenter::isConnected() const {
    return xmppStream_->isConnected();
}

std::optional<xmpp::XMPPJID> ChatCenter::jidForProfileID(const QString& profileID) const {
    if (!chatDomain_) return std::nullopt;
    return xmpp::XMPPJID::jidWithString(QStringLiteral("%1@%2").arg(profileID, *chatDomain_));
}

bool ChatCenter::shouldReconnectAfterDisconnection() const {
    // A server that could not be secured is tried again by the back-off alone.
    return mayReconnect() && !isChatUnavailable_;
}

bool ChatCenter::mayReconnect() const {
    return !hasConnectedAndAuthenticatedSuccessfully_ && currentAuthToken_ && currentUserProfileID_ &&
           !isUserBannedFromSessionService_ &&
           application_->applicationState() != ApplicationState::Background;
}

// MARK: - Stream events

void ChatCenter::xmppStreamDidConnect(xmpp::XMPPStream& sender) {
    consecutiveTLSFailures_ = 0;
    isChatUnavailable_ = false;
    if (currentAuthToken_) {
        sender.authenticateWithPassword(*currentAuthToken_);
    } else if (authStorage_->loginCredentials()) {
        renewSessionCredentials();
    } else {
        // Nobody to sign in as (a sign-out meanwhile): the open stream serves no one.
        disconnectFromXMPP();
        return;
    }
    // The throttler is not reset here: a stream that opens and then fails is a failed attempt.
    xmppReconnector_->setAutoReconnect(true);
}

void ChatCenter::xmppStreamDidAuthenticate(xmpp::XMPPStream& sender) {
    isUserBannedFromSessionService_ = false;
    hasRenewedSinceSignIn_ = false;
    hasConnectedAndAuthenticatedSuccessfully_ = true;
    // What the server delivers live from now on, it took after this: what it took before comes held.
    if (currentDateProvider_ &&
        (!lastLivePlace_ || lastLivePlace_->place < currentDateProvider_->currentServerDate()))
        lastLivePlace_ = MessagePlace{currentDateProvider_->currentServerDate()};
    sender.sendElement(xmpp::XMPPPresence());
    // What the member sends from another phone is copied here, so it shows here as it goes.
    sender.sendElement(xmpp::enableMessageCarbonsIQ(xmpp::XMPPStream::generateUUID()));
    streamManagement_->enableStreamManagementWithResumption(false, 0);
    if (auto delegate = connectorDelegate_.lock()) delegate->chatConnectorDidConnect(*this);
    if (injector_) blockedUserManager_ = injector_->get<BlockedUserManager>();
    startSignInHeldTimer();
    notificationCenter_->post(ChatCenterDidAuthenticateXMPPNotification);
}

void ChatCenter::startSignInHeldTimer() {
    stopSignInHeldTimer();
    const std::weak_ptr<ChatCenter> weak = weakSelf();
    signInHeldTimer_ = timerFactory_->timerOnMainRunLoopWithInterval(
        SignInHeldInterval,
        [weak](Timer&) {
            auto self = weak.lock();
            if (self && self->hasConnectedAndAuthenticatedSuccessfully_)
                self->chatConnectionThrottler_->resetThrottler();
        },
        {}, false);
}

void ChatCenter::stopSignInHeldTimer() {
    if (signInHeldTimer_) signInHeldTimer_->invalidate();
    signInHeldTimer_.reset();
}

void ChatCenter::xmppStreamDidNotAuthenticate(xmpp::XMPPStream&, const xmpp::XMLElement&) {
    if (isRenewingSessionCredentials_) return;
    if (hasRenewedSinceSignIn_) {
        backOff();
        return;
    }
    renewSessionCredentials();
}

void ChatCenter::renewSessionCredentials() {
    const auto sessionService = injector_ ? injector_->get<SessionService>() : nullptr;
    if (!sessionService) return;
    const std::optional<LoginCredentials> credentials = authStorage_->loginCredentials();
    const std::weak_ptr<ChatCenter> weak = weakSelf();
    const quint64 generation = memberGeneration_;
    hasRenewedSinceSignIn_ = true;
    isRenewingSessionCredentials_ = true;
    sessionService
        ->renewSessionCredentialsWithEmail(credentials ? credentials->email() : std::nullopt,
                                           credentials ? credentials->password() : std::nullopt)
        .then(weak,
              [generation](ChatCenter& self, const SessionInfo&) {
                  // The answer of a member who left starts nothing.
                  if (self.memberGeneration_ != generation) return;
                  self.isRenewingSessionCredentials_ = false;
                  // The member session has already handed over the new token.
                  self.retryThroughThrottler();
                  self.isUserBannedFromSessionService_ = false;
              })
        .catchError(weak, [generation](ChatCenter& self, const Error& error) {
            if (self.memberGeneration_ != generation) return;
            self.isRenewingSessionCredentials_ = false;
            self.isUserBannedFromSessionService_ = false;
            if (isTovrinServiceError(error, TovrinServiceErrorUserBanned)) {
                self.isUserBannedFromSessionService_ = true;
                self.stopAttempts();
            } else if (isTovrinServiceError(error, TovrinServiceErrorInvalidCredentials)) {
                self.stopAttempts();
            } else {
                self.retryThroughThrottler();
            }
        });
}

void ChatCenter::stopAttempts() {
    xmppStream_->disconnect();
    chatConnectionThrottler_->stopThrottler();
}

void ChatCenter::xmppStreamDidDisconnect(xmpp::XMPPStream&, const std::optional<Error>& error) {
    hasConnectedAndAuthenticatedSuccessfully_ = false;
    stopSignInHeldTimer();
    // Only a stream that could not be secured is counted: another server, or one that is not yet
    // configured, is not mended within seconds, but it may be within minutes. Never without TLS.
    if (xmpp::isXMPPStreamTLSFailure(error) && ++consecutiveTLSFailures_ >= TLSFailuresBeforeBackingOff) {
        becomeUnavailable(*error);
        if (!isRenewingSessionCredentials_ && mayReconnect()) backOff();
    } else if (!isRenewingSessionCredentials_ && shouldReconnectAfterDisconnection()) {
        // A renewal under way decides what follows.
        retryThroughThrottler();
    }
    notificationCenter_->post(XMPPStreamDidDisconnectNotification);
}

// Told once for a run of failures.
void ChatCenter::becomeUnavailable(const Error& error) {
    if (isChatUnavailable_) return;
    isChatUnavailable_ = true;
    const QString reason = error.userInfo().value(ErrorDescriptionKey).toString();
    if (auto delegate = connectorDelegate_.lock()) delegate->chatConnectorIsUnavailable(*this, reason);
}

void ChatCenter::xmppReconnectDidDetectAccidentalDisconnection(xmpp::XMPPReconnect&) {
    notificationCenter_->post(XMPPStreamDidDisconnectNotification);
}

// MARK: - Network and application state

void ChatCenter::reachabilityHasChanged(const Notification&) {
    if (!reachability_ || !reachability_->isReachable()) return;
    // An attempt waiting for its turn (or its back-off step) goes now, with or without a token.
    if (chatConnectionThrottler_->hasPendingAttempt()) {
        chatConnectionThrottler_->resetThrottler();
        reconnect();
        return;
    }
    if (!mayReconnect()) return;
    beginAttempt();
    xmppReconnector_->manualStart();
}

void ChatCenter::applicationDidEnterBackground() {
    // Whichever of the expiry handler and the delayed block comes first ends the task.
    struct Task {
        Application::BackgroundTaskIdentifier identifier = Application::InvalidBackgroundTask;
        bool ended = false;
    };
    const auto task = std::make_shared<Task>();
    const std::weak_ptr<ChatCenter> weak = weakSelf();
    const std::weak_ptr<Application> weakApplication = application_;
    const auto endTask = [task, weakApplication] {
        if (task->ended) return;
        task->ended = true;
        if (auto application = weakApplication.lock()) application->endBackgroundTask(task->identifier);
    };
    task->identifier = application_->beginBackgroundTask([weak, endTask] {
        if (auto self = weak.lock()) self->disconnectFromXMPP();
        endTask();
    });
    if (task->identifier == Application::InvalidBackgroundTask) {
        disconnectFromXMPP();
    } else {
        deferredBlockExecutor_->executeAfter(BackgroundDisconnectionDelay, [weak, task, endTask] {
            auto self = weak.lock();
            if (!self || task->ended) return;
            if (self->application_->applicationState() != ApplicationState::Active)
                self->disconnectFromXMPP();
            self->deferredBlockExecutor_->executeAfter(BackgroundTaskEndDelay, endTask);
        });
    }
    xmppReconnector_->setAutoReconnect(false);
}

void ChatCenter::applicationWillEnterForeground() {
    isUserBannedFromSessionService_ = false;
    xmppReconnector_->setAutoReconnect(true);
    // Without a member the stream would open with nobody to sign in as.
    if (!currentAuthToken_ || !currentUserProfileID_ || !chatDomain_) return;
    beginAttempt();
    xmppReconnector_->manualStart();
}

// A window brought back to the front does not wait out a back-off step; the step stays, for an
// attempt that fails again.
void ChatCenter::applicationDidBecomeActive() {
    if (!chatConnectionThrottler_->isBackingOff() || isRenewingSessionCredentials_) return;
    if (!xmppStream_->isConnected() && !xmppStream_->isDisconnected()) return;
    if (!currentAuthToken_ || !currentUserProfileID_ || !chatDomain_) return;
    beginAttempt();
    connectToXMPP();
}

// MARK: - Stanza traffic

QString ChatCenter::domainForStanzas() const {
    const auto& own = xmppStream_->myJID();
    return own ? own->domain() : chatDomain_.value_or(QString());
}

xmpp::XMPPMessage ChatCenter::sendMessageWithText(const QString& text, const QString& profileID) {
    return sendChatMessage(XMPPMessageBuilder::xmppMessageWithText(
        uuidProvider_->UUIDString(), text, currentUserProfileID_.value_or(QString()), profileID,
        domainForStanzas(), currentDateProvider_->currentServerDate()));
}

xmpp::XMPPMessage ChatCenter::sendMessageWithImageMediaHash(const QString& messageID,
                                                            const QString& imageMediaHash,
                                                            const QString& profileID) {
    return sendChatMessage(XMPPMessageBuilder::xmppMessageWithImageMediaHash(
        messageID, imageMediaHash, currentUserProfileID_.value_or(QString()), profileID, domainForStanzas(),
        currentDateProvider_->currentServerDate()));
}

xmpp::XMPPMessage ChatCenter::sendMessageWithLocation(const std::optional<Coordinate>& location,
                                                      const QString& profileID) {
    const Coordinate coordinate = location.value_or(Coordinate{});
    return sendChatMessage(XMPPMessageBuilder::xmppMessageWithLocation(
        uuidProvider_->UUIDString(), coordinate.latitude, coordinate.longitude,
        currentUserProfileID_.value_or(QString()), profileID, domainForStanzas(),
        currentDateProvider_->currentServerDate()));
}

xmpp::XMPPMessage ChatCenter::sendChatMessage(xmpp::XMPPMessage message) {
    xmpp::addMarkableChatMarker(message);
    xmppStream_->sendElement(message);
    return message;
}

void ChatCenter::deleteMessages(const std::vector<std::shared_ptr<ChatMessage>>& messages,
                                const QString& profileID) {
    const auto own = currentUserProfileID_ ? jidForProfileID(*currentUserProfileID_) : std::nullopt;
    const auto peer = jidForProfileID(profileID);
    if (!own || !peer) return;
    QStringList messageIDs;
    for (const auto& message : messages) {
        if (message) messageIDs.append(message->messageID());
    }
    xmppStream_->sendElement(xmpp::messageWithDeletionMarkersForMessageIDs(messageIDs, *own, *peer));
}

void ChatCenter::acknowledgeMessageWithID(const QString& messageID, const QString& profileID) {
    if (const auto peer = jidForProfileID(profileID))
        sendMarker(xmpp::receivedChatMarkerMessage(*peer, messageID));
}

void ChatCenter::markMessageAsDisplayedWithID(const QString& messageID, const QString& profileID) {
    if (const auto peer = jidForProfileID(profileID))
        sendMarker(xmpp::displayedChatMarkerMessage(*peer, messageID));
}

// A message sent again keeps its id: a server that had it after all, the peer and the archive then
// hold one message, not two. It goes dated now, as a new message would.
xmpp::XMPPMessage ChatCenter::sendMessageAgain(const ChatMessage& message) {
    const QString& messageID = message.messageID();
    const QString member = currentUserProfileID_.value_or(QString());
    const QString& peer = message.targetProfileID();
    const Date now = currentDateProvider_->currentServerDate();
    if (const auto* text = dynamic_cast<const TextMessage*>(&message)) {
        return sendChatMessage(XMPPMessageBuilder::xmppMessageWithText(
            messageID, text->text().value_or(QString()), member, peer, domainForStanzas(), now));
    }
    if (const auto* photo = dynamic_cast<const ImageMediaHashMessage*>(&message)) {
        return sendChatMessage(XMPPMessageBuilder::xmppMessageWithImageMediaHash(
            messageID, photo->imageMediaHash(), member, peer, domainForStanzas(), now));
    }
    if (const auto* location = dynamic_cast<const LocationMessage*>(&message)) {
        const Coordinate coordinate = location->location().value_or(Coordinate{});
        return sendChatMessage(XMPPMessageBuilder::xmppMessageWithLocation(
            messageID, coordinate.latitude, coordinate.longitude, member, peer, domainForStanzas(), now));
    }
    return {};
}

void ChatCenter::sendMarker(const xmpp::XMPPMessage& message) {
    xmppStream_->sendElement(message);
}

void ChatCenter::xmppStreamDidSendMessage(xmpp::XMPPStream&, const xmpp::XMPPMessage& message) {
    if (xmpp::isDeletionMessage(message)) informDelegateOfDeletionMessage(message);
    if (ChatMarkers::carriesChatMarker(message)) informDelegateOfChatMarker(message);
    if (!message.isChatMessage()) return;
    informDelegateOfMessageWithBody(message, StatusSent);
    const QString messageID = message.elementID();
    // A stanza sent again under a pending id takes the place of the first, timer and all; one sent
    // again after it timed out waits afresh.
    if (const auto earlier = unacknowledgedChatMessageIDToAcknowledgementTimer_.value(messageID))
        earlier->invalidate();
    takeTimedOutMessage(messageID);
    unacknowledgedChatMessageIDToMessage_.insert(messageID, message);
    const std::weak_ptr<ChatCenter> weak = weakSelf();
    unacknowledgedChatMessageIDToAcknowledgementTimer_.insert(
        messageID, timerFactory_->timerOnMainRunLoopWithInterval(
                       FailedSendInterval,
                       [weak](Timer& timer) {
                           if (auto self = weak.lock()) self->failedMessageTimerFired(timer);
                       },
                       QVariantMap{{MessageIDUserInfoKey, messageID}}, false));
}

void ChatCenter::xmppStreamDidFailToSendMessage(xmpp::XMPPStream&, const xmpp::XMPPMessage& message,
                                                const Error&) {
    if (message.isChatMessage()) informDelegateOfMessageWithBody(message, StatusFailed);
}

void ChatCenter::xmppStreamDidReceiveMessage(xmpp::XMPPStream&, const xmpp::XMPPMessage& message) {
    if (message.isErrorMessage()) {
        // The echo itself is no marker, deletion or message of the peer's.
        failBouncedMessage(message);
        return;
    }
    if (ChatMarkers::carriesChatMarker(message) && mayDeleteConversation(message))
        informDelegateOfChatMarker(message);
    // Only the member's own addresses speak for the member.
    if (xmpp::isDeletionMessage(message) && isMembersOwnAddress(message.from()))
        informDelegateOfDeletionMessage(message);
    // The latest a live message may be placed, read as it comes off the stream.
    if (message.isChatMessage()) informDelegateOfMessageWithBody(message, StatusReceived, latestServerDate());
    informDelegateOfMessageSentElsewhere(message);
}

bool ChatCenter::isMembersOwnAddress(const std::optional<xmpp::XMPPJID>& address) const {
    const auto own = currentUserProfileID_ ? jidForProfileID(*currentUserProfileID_) : std::nullopt;
    return address && own && address->bare() == own->bare();
}

// Only the server copies, from the member's bare address, and only what the member sent. It goes on
// as a message this program sent would: placed as it comes, and held by the server.
void ChatCenter::informDelegateOfMessageSentElsewhere(const xmpp::XMPPMessage& carbon) {
    const auto sent = xmpp::sentCarbonForwardedMessage(carbon);
    const auto from = carbon.from();
    if (!sent || !sent->isChatMessage() || !from || !from->isBare() || !isMembersOwnAddress(from) ||
        !isMembersOwnAddress(sent->from()))
        return;
    informDelegateOfMessageWithBody(*sent, StatusSent, latestServerDate(), true);
}

void ChatCenter::xmppStreamManagementDidReceiveAckForStanzaIds(xmpp::XMPPStreamManagement&,
                                                               const QStringList& stanzaIds) {
    // Every id one acknowledgement covers was delivered, also one that came after the time-out.
    for (const QString& stanzaID : stanzaIds) {
        const auto pending = settleSentMessage(stanzaID);
        if (!pending) continue;
        const auto to = pending->to();
        if (!to || to->user().isEmpty()) continue;
        informDelegate(std::make_shared<ChatMessageAcknowledgement>(stanzaID, to->user(), to->user(),
                                                                    AcknowledgedByServer));
    }
}

std::optional<xmpp::XMPPMessage> ChatCenter::settlePendingMessage(const QString& messageID) {
    if (messageID.isEmpty()) return std::nullopt;
    if (const auto timer = unacknowledgedChatMessageIDToAcknowledgementTimer_.take(messageID))
        timer->invalidate();
    const auto found = unacknowledgedChatMessageIDToMessage_.constFind(messageID);
    if (found == unacknowledgedChatMessageIDToMessage_.constEnd()) return std::nullopt;
    xmpp::XMPPMessage message = *found;
    unacknowledgedChatMessageIDToMessage_.erase(found);
    return message;
}

std::optional<xmpp::XMPPMessage> ChatCenter::settleSentMessage(const QString& messageID) {
    std::optional<xmpp::XMPPMessage> settled = settlePendingMessage(messageID);
    if (!settled) {
        settled = takeTimedOutMessage(messageID);
        if (!settled) return std::nullopt;
        settled->setType(QStringLiteral("chat"));
        informDelegateOfMessageWithBody(*settled, StatusSent);
    }
    recentlyAcknowledgedChatMessages_.append(*settled);
    if (recentlyAcknowledgedChatMessages_.size() > RecentlyAcknowledgedLimit)
        recentlyAcknowledgedChatMessages_.removeFirst();
    return settled;
}

// The peer's received marker means the server had the member's message, however late its own
// acknowledgement: a marker of the member's (of another of its phones) settles nothing.
void ChatCenter::settleMessageMarkedReceived(const ChatMessageAcknowledgement& marker) {
    if (marker.type() != ChatMessageAcknowledgementTypeReceived || !currentUserProfileID_) return;
    const QString& recipient = marker.originalMessageRecipientProfileID();
    if (recipient == *currentUserProfileID_) return;
    const QString& messageID = marker.acknowledgedMessageID();
    const auto sent = unsettledMessage(messageID);
    const auto to = sent ? sent->to() : std::nullopt;
    if (to && to->user() == recipient) settleSentMessage(messageID);
}

std::optional<xmpp::XMPPMessage> ChatCenter::unsettledMessage(const QString& messageID) const {
    const auto pending = unacknowledgedChatMessageIDToMessage_.constFind(messageID);
    if (pending != unacknowledgedChatMessageIDToMessage_.constEnd()) return *pending;
    for (const xmpp::XMPPMessage& message : timedOutChatMessages_) {
        if (message.elementID() == messageID) return message;
    }
    return std::nullopt;
}

std::optional<xmpp::XMPPMessage> ChatCenter::takeTimedOutMessage(const QString& messageID) {
    for (qsizetype index = 0; index < timedOutChatMessages_.size(); ++index) {
        if (timedOutChatMessages_[index].elementID() == messageID) return timedOutChatMessages_.takeAt(index);
    }
    return std::nullopt;
}

std::optional<xmpp::XMPPMessage> ChatCenter::takeRecentlyAcknowledgedMessage(
    const xmpp::XMPPMessage& bounce) {
    const QString messageID = bounce.elementID();
    if (messageID.isEmpty()) return std::nullopt;
    for (qsizetype index = 0; index < recentlyAcknowledgedChatMessages_.size(); ++index) {
        const xmpp::XMPPMessage& acknowledged = recentlyAcknowledgedChatMessages_[index];
        if (acknowledged.elementID() == messageID && isBounceOfPendingMessage(bounce, acknowledged))
            return recentlyAcknowledgedChatMessages_.takeAt(index);
    }
    return std::nullopt;
}

// A bounce fails the member's own stanza of that id, pending or lately acknowledged.
void ChatCenter::failBouncedMessage(const xmpp::XMPPMessage& bounce) {
    std::optional<xmpp::XMPPMessage> failed;
    const auto pending = unacknowledgedChatMessageIDToMessage_.constFind(bounce.elementID());
    if (pending != unacknowledgedChatMessageIDToMessage_.constEnd() &&
        isBounceOfPendingMessage(bounce, *pending)) {
        failed = settlePendingMessage(bounce.elementID());
    } else {
        failed = takeRecentlyAcknowledgedMessage(bounce);
    }
    if (!failed) {
        qDebug() << "ChatCenter: a bounce from" << bounce.fromStr() << "fails no message of the member's";
        return;
    }
    failed->setType(QStringLiteral("error"));
    informDelegateOfMessageWithBody(*failed, StatusFailed);
}

bool ChatCenter::isChatServiceAddress(const xmpp::XMPPJID& jid) const {
    return chatDomain_ && jid.user().isEmpty() && jid.domain() == *chatDomain_;
}

bool ChatCenter::isBounceOfPendingMessage(const xmpp::XMPPMessage& bounce,
                                          const xmpp::XMPPMessage& pending) const {
    const auto from = bounce.from();
    if (!from) return false;
    if (isChatServiceAddress(*from)) return true;
    const auto recipient = pending.to();
    return recipient && from->bare() == recipient->bare();
}

// The service clears a conversation with a marker from the peer, so a peer can clear only its own
// conversation with the member; one from the member's own addresses or the service names it by its
// recipient. A marker that names no other member clears nothing.
bool ChatCenter::mayDeleteConversation(const xmpp::XMPPMessage& message) const {
    if (!ChatMarkers::isAcknowledgedMarker(message) || !currentUserProfileID_) return true;
    const QString partner =
        ChatMarkers::exchangedInConversationWithProfileID(message, *currentUserProfileID_);
    if (!partner.isEmpty() && partner != *currentUserProfileID_) return true;
    qDebug() << "ChatCenter: an acknowledged marker from" << message.fromStr() << "names no conversation";
    return false;
}

void ChatCenter::failedMessageTimerFired(Timer& timer) {
    const QString messageID = timer.userInfo().toMap().value(MessageIDUserInfoKey).toString();
    auto pending = settlePendingMessage(messageID);
    if (!pending) return;
    timedOutChatMessages_.append(*pending);
    if (timedOutChatMessages_.size() > TimedOutLimit) timedOutChatMessages_.removeFirst();
    pending->setType(QStringLiteral("error"));
    informDelegateOfMessageWithBody(*pending, StatusFailed);
}

void ChatCenter::informDelegate(const std::shared_ptr<DirectedMessage>& message) {
    if (!message) return;
    deliverInOrder([message](ChatCenter& self) { self.tellDelegate(message); });
}

void ChatCenter::tellDelegate(const std::shared_ptr<DirectedMessage>& message) {
    if (auto delegate = messageSourceDelegate_.lock())
        delegate->messageSourceDidReceiveDirectedMessage(*this, message);
}

void ChatCenter::deliverInOrder(std::function<void(ChatCenter&)> deliver) {
    if (deliveries_.empty()) {
        deliver(*this);
        return;
    }
    deliveries_.push_back(std::make_shared<Delivery>(Delivery{std::move(deliver), true}));
}

template <class T>
void ChatCenter::deliverInOrderOnceRead(const Promise<T>& read,
                                        std::function<void(ChatCenter&, const T&)> deliver) {
    const auto delivery = std::make_shared<Delivery>();
    deliveries_.push_back(delivery);
    read.then(weakSelf(), [delivery, deliver = std::move(deliver)](ChatCenter& self, const T& value) {
        delivery->deliver = [deliver, value](ChatCenter& center) { deliver(center, value); };
        delivery->ready = true;
        self.deliverWhatIsReady();
    });
}

// One a turn of the main loop: what waited behind a long reading (the short texts after a megabyte
// one) is spread over turns, as the stream's reading is, rather than laid out all in one.
void ChatCenter::deliverWhatIsReady() {
    if (deliveries_.empty() || !deliveries_.front()->ready) return;
    const std::shared_ptr<Delivery> next = std::move(deliveries_.front());
    deliveries_.pop_front();
    next->deliver(*this);
    if (deliveries_.empty() || !deliveries_.front()->ready || isNextDeliveryPosted_) return;
    isNextDeliveryPosted_ = true;
    MainQueue::async([weak = weakSelf()] {
        const auto self = weak.lock();
        if (!self) return;
        self->isNextDeliveryPosted_ = false;
        self->deliverWhatIsReady();
    });
}

void ChatCenter::informDelegateOfChatMarker(const xmpp::XMPPMessage& message) {
    if (!currentUserProfileID_) return;
    const auto marker = ChatMarkers::directedMessageFromMarkableXMPPMessage(message, *currentUserProfileID_);
    if (const auto* acknowledgement = dynamic_cast<const ChatMessageAcknowledgement*>(marker.get()))
        settleMessageMarkedReceived(*acknowledgement);
    informDelegate(marker);
}

void ChatCenter::informDelegateOfDeletionMessage(const xmpp::XMPPMessage& message) {
    informDelegate(ChatMarkers::deletionFromXMPPMessage(message));
}

// A long body is read on the pool; the addresses, the server's time of the stanza and whether the
// member may reach its recipient are taken as the client hears it, and its place is given as it
// reaches the delegate, in the order the client heard it.
void ChatCenter::informDelegateOfMessageWithBody(xmpp::XMPPMessage message, quint32 status,
                                                 std::optional<Date> arrivedAt, bool sentElsewhere) {
    if (!message.isMessageWithBody()) return;
    if (message.fromStr().isEmpty() && currentUserProfileID_) {
        if (const auto own = jidForProfileID(*currentUserProfileID_))
            message.addAttributeWithName(QStringLiteral("from"), own->full());
    }
    const xmpp::XMLElement delay = message.elementForName(QStringLiteral("delay"), xmpp::XMPPDelayNamespace);
    HeardChatStanza heard{
        XMPPMessageInterpreter::stanzaOfXMPPMessage(message),
        serverDateOfStamp(delay.isNull()
                              ? std::nullopt
                              : std::optional(delay.attributeStringValueForName(QStringLiteral("stamp")))),
        arrivedAt.value_or(Date::distantFuture()),
        status,
        wasHeldWhileAway(message, status),
        sentElsewhere,
        false};
    heard.toBlockedMember =
        status == StatusSent && isToBlockedMember(heard.stanza.senderProfileID, heard.stanza.targetProfileID);
    const bool acknowledged = sentElsewhere && !heard.toBlockedMember;
    const auto deliver = [stamped = heard.stamped, arrivedAt = heard.arrivedAt, status, acknowledged](
                             ChatCenter& self, const std::shared_ptr<ChatMessage>& chatMessage) {
        const auto placed = self.placeHeardMessage(chatMessage, stamped, arrivedAt, status);
        if (!self.shouldInformDelegateOfChatMessage(placed)) return;
        self.tellDelegate(placed);
        if (acknowledged) {
            const QString& peer = placed->targetProfileID();
            self.tellDelegate(std::make_shared<ChatMessageAcknowledgement>(placed->messageID(), peer, peer,
                                                                           AcknowledgedByServer));
        }
    };
    if (heard.stanza.body.utf8().size() <= LongestBodyReadOnMainThread) {
        deliverInOrder([deliver, chatMessage = readHeardChatStanza(heard)](ChatCenter& self) {
            deliver(self, chatMessage);
        });
        return;
    }
    deliverInOrderOnceRead<std::shared_ptr<ChatMessage>>(
        Promise<void>::resolved().thenOn(readingQueue_,
                                         [heard = std::move(heard)] { return readHeardChatStanza(heard); }),
        deliver);
}

// As it reaches the delegate, so in the order heard: stanzas come in the order the server took them,
// and the member's own go out in the order sent, so a live one goes after what came before it in
// the session.
std::shared_ptr<ChatMessage> ChatCenter::placeHeardMessage(const std::shared_ptr<ChatMessage>& message,
                                                           const std::optional<Date>& stamped, Date arrivedAt,
                                                           quint32 status) {
    if (!message) return nullptr;
    if (stamped)
        return chatMessagePlacedAt(message, placeInServerOrder(message->sentDate(), *stamped, stamped).place);
    const MessagePlace placed =
        placeInServerOrder(message->sentDate(), arrivedAt, std::nullopt, lastLivePlace_);
    // A failure reports a message already placed.
    if (status != StatusFailed && (!lastLivePlace_ || lastLivePlace_->place <= placed.place))
        lastLivePlace_ = placed;
    return chatMessagePlacedAt(message, placed.place);
}

// Dated as its body says: its place is given in the order heard.
std::shared_ptr<ChatMessage> ChatCenter::readHeardChatStanza(const HeardChatStanza& heard) {
    auto interpreter = XMPPMessageInterpreter::interpreterWithStanza(heard.stanza);
    if (!interpreter) return nullptr;
    std::shared_ptr<ChatMessage> chatMessage =
        interpreter->chatMessageWithStatus(heard.status, !heard.heldWhileAway);
    if (heard.toBlockedMember && chatMessage &&
        !DirectedMessageCategorizer::isBlockMessage(chatMessage.get()))
        chatMessage = interpreter->chatMessageWithStatus(StatusFailed, !heard.heldWhileAway);
    if (const auto archivable = std::dynamic_pointer_cast<ArchivableChatMessage>(chatMessage)) {
        archivable->setWasHeldWhileAway(heard.heldWhileAway);
        archivable->setSentElsewhere(heard.sentElsewhere);
    }
    return chatMessage;
}

// The server keeps what came while the member was away and hands it over at the next sign-in,
// stamped with the time it arrived. The member's own messages of that time are not among them: the
// archive, not the stanza, places such a message in its conversation.
bool ChatCenter::wasHeldWhileAway(const xmpp::XMPPMessage& message, quint32 status) {
    return status == StatusReceived &&
           !message.elementForName(QStringLiteral("delay"), QStringLiteral("urn:xmpp:delay")).isNull();
}

std::optional<Date> ChatCenter::serverDateOfStamp(const std::optional<QString>& serverStamp) {
    if (!serverStamp) return std::nullopt;
    const QDateTime stamped = QDateTime::fromString(*serverStamp, Qt::ISODateWithMs);
    return stamped.isValid() ? std::optional(Date::fromQDateTime(stamped)) : std::nullopt;
}

Date ChatCenter::latestServerDate() const {
    return currentDateProvider_ ? currentDateProvider_->latestServerDate() : Date::distantFuture();
}

// The member's own messages always show; what is blocked is the other side's. A message to the
// member's own address is a conversation with nobody.
bool ChatCenter::shouldInformDelegateOfChatMessage(const std::shared_ptr<ChatMessage>& message) const {
    if (!message || !hasPeer(*message, currentUserProfileID_)) return false;
    // A block tells the one blocked; the service sends it for the blocker, whose other phones hear
    // nothing of it.
    if (DirectedMessageCategorizer::isBlockMessage(message.get())) return !isMembersOwn(*message);
    if (isMembersOwn(*message)) return true;
    return !blockedUserManager_ ||
           !blockedUserManager_->isProfileIDBlocked(message->exchangedInConversationWithProfileID());
}

bool ChatCenter::hasPeer(const ChatMessage& message, const std::optional<QString>& member) {
    const QString peer = message.exchangedInConversationWithProfileID();
    return !peer.isEmpty() && peer != member;
}

bool ChatCenter::isMembersOwn(const ChatMessage& message) const {
    return currentUserProfileID_ && message.senderProfileID() == *currentUserProfileID_;
}

// A member who blocked the member (or whom the member blocked) never gets the member's messages: they
// stay in the chat as not delivered. Blocks themselves always go.
bool ChatCenter::isToBlockedMember(const QString& senderProfileID, const QString& targetProfileID) const {
    return currentUserProfileID_ && senderProfileID == *currentUserProfileID_ && blockedUserManager_ &&
           blockedUserManager_->isProfileIDBlocked(targetProfileID);
}

// MARK: - Archive paging

QString ChatCenter::retrieveArchivedMessagesExchangedWithProfileIDOlderThanMessageWithResultID(
    const QString& profileID, const std::optional<QString>& resultID) {
    return queryArchive(profileID, true, resultID);
}

QString ChatCenter::retrieveArchivedMessagesExchangedWithProfileIDNewerThanMessageWithResultID(
    const QString& profileID, const std::optional<QString>& resultID) {
    return queryArchive(profileID, false, resultID);
}

QString ChatCenter::queryArchive(const QString& profileID, bool fetchingOlder,
                                 const std::optional<QString>& resultID) {
    const auto partner = jidForProfileID(profileID);
    if (!partner) {
        // Never connected: no address to ask about. The caller hears so once it holds the id.
        const QString queryID = xmpp::XMPPStream::generateUUID();
        MainQueue::async([weak = weakSelf(), queryID] {
            if (const auto self = weak.lock()) self->informDelegateOfFailedQuery(queryID);
        });
        return queryID;
    }
    // An empty id asks for the newest page (older) or the oldest (newer). The server gives no page
    // for an empty "after": the oldest page is asked for with no position, or a conversation that
    // never had a page (and so a relaunch's catch-up) would never get past it.
    const QString id = resultID.value_or(QString());
    const xmpp::XMPPResultSet resultSet =
        fetchingOlder  ? xmpp::XMPPResultSet::resultSetWithMaxBefore(ArchivePageSize, id)
        : id.isEmpty() ? xmpp::XMPPResultSet(ArchivePageSize, std::nullopt, std::nullopt)
                       : xmpp::XMPPResultSet::resultSetWithMaxAfter(ArchivePageSize, id);
    return messageArchiveManagement_->queryMessagesForJID(*partner, fetchingOlder, resultSet);
}

// The newest few stanzas: a message the inbox lists is its conversation's last, or nearly, and the
// markers that followed it are archived too.
Promise<std::optional<Date>> ChatCenter::retrieveArchivedPlaceOfMessageWithID(const QString& profileID,
                                                                              const QString& messageID) {
    const auto partner = jidForProfileID(profileID);
    if (!partner || messageID.isEmpty()) return Promise<std::optional<Date>>::resolved(std::nullopt);
    auto [place, resolver] = Promise<std::optional<Date>>::pending();
    const QString queryID = messageArchiveManagement_->queryMessagesForJID(
        *partner, true, xmpp::XMPPResultSet::resultSetWithMaxBefore(PlaceLookupPageSize, QString()));
    const std::weak_ptr<ChatCenter> weak = weakSelf();
    auto timer = timerFactory_->timerOnMainRunLoopWithInterval(
        PlaceLookupTimeout,
        [weak, queryID](Timer&) {
            if (const auto self = weak.lock()) self->settlePlaceLookup(queryID, std::nullopt);
        },
        QVariant(), false);
    placeLookups_.insert(queryID, std::make_shared<PlaceLookup>(PlaceLookup{messageID, resolver, timer}));
    return place;
}

void ChatCenter::settlePlaceLookup(const QString& queryID, std::optional<Date> place) {
    const auto lookup = placeLookups_.take(queryID);
    if (!lookup) return;
    if (lookup->timer) lookup->timer->invalidate();
    lookup->resolver.fulfill(place);
}

Promise<quint64> ChatCenter::retrievePersistedMessagesForConversation(
    const std::shared_ptr<Conversation>& conversation) {
    const auto tovrinPersistence = injector_ ? injector_->get<TovrinPersistence>() : nullptr;
    // Signed out: no store and no peer to read for.
    if (!tovrinPersistence || !conversation || !conversation->targetProfileID())
        return Promise<quint64>::resolved(0);
    std::weak_ptr<Conversation> weakConversation = conversation;
    return conversation->readNextStoredPage(tovrinPersistence, PersistedMessagesPageSize)
        .then([weakSelf = weakSelf(), weakConversation](StoredMessagesPage page) {
            const auto self = weakSelf.lock();
            const auto conversation = weakConversation.lock();
            const auto delegate = self ? self->messageSourceDelegate_.lock() : nullptr;
            if (delegate && conversation) {
                // Oldest first, as live messages and archive pages come: messages of the same
                // millisecond keep the order they arrived in.
                std::reverse(page.unheld.begin(), page.unheld.end());
                delegate->messageSourceDidReceivePersistedChatMessages(*self, page.unheld, conversation);
            }
            return page.count;
        });
}

bool ChatCenter::hasExhaustedHistoryForQuery(const xmpp::XMPPResultSet& query,
                                             quint32 returnedMessagesCount) {
    if (!query.hasBefore() || returnedMessagesCount >= ArchivePageSize) return false;
    if (!query.hasCount()) return true;
    const std::optional<qint64> count = query.count();
    return count && returnedMessagesCount < *count;
}

void ChatCenter::messageArchiveManagementDidReceiveMessages(
    xmpp::XMPPMessageArchiveManagement&, const QList<xmpp::XMPPMessage>& messages,
    const xmpp::XMPPResultSet& query, const QString& queryID, const xmpp::XMPPResultSet&,
    const std::optional<QString>& oldestResultID, const std::optional<QString>& newestResultID,
    quint32 queryFetchingDirection) {
    if (const auto lookup = placeLookups_.value(queryID)) {
        std::optional<Date> place;
        // As the conversation's page will place it: each after the one before.
        std::optional<MessagePlace> previous;
        for (const xmpp::XMPPMessage& message : messages) {
            if (!message.isChatMessage()) continue;
            const auto stamped =
                serverDateOfStamp(xmpp::XMPPMessageArchiveManagement::archivedStamp(message));
            const auto interpreter = XMPPMessageInterpreter::interpreterWithXMPPMessage(message);
            if (!interpreter) continue;
            previous = placeInServerOrder(interpreter->sentDate(), stamped.value_or(latestServerDate()),
                                          stamped, previous);
            if (stamped && message.elementID() == lookup->messageID) place = previous->place;
        }
        settlePlaceLookup(queryID, place);
        return;
    }
    const ArchiveMessageResultIDs resultIDs(oldestResultID, newestResultID);
    std::vector<ArchivedStanza> stanzas;
    stanzas.reserve(messages.size());
    for (const xmpp::XMPPMessage& message : messages) {
        if (message.isChatMessage()) {
            stanzas.push_back({nullptr, XMPPMessageInterpreter::stanzaOfXMPPMessage(message),
                               serverDateOfStamp(xmpp::XMPPMessageArchiveManagement::archivedStamp(message)),
                               latestServerDate()});
        } else if (auto directedMessage = directedMessageFromArchivedXMPPMessage(message)) {
            stanzas.push_back({std::move(directedMessage), std::nullopt, std::nullopt, {}});
        }
    }
    // Counted before conversion: a short page ends the history even when some of it reads as nothing.
    const bool hasExhaustedHistory =
        hasExhaustedHistoryForQuery(query, static_cast<quint32>(messages.size()));
    // A page of a few texts of megabytes each would hold the window while read: it is read on the
    // pool, and reaches the delegate in its turn among what the client heard, whichever was read first.
    const Promise<DirectedMessages> read = Promise<void>::resolved().thenOn(
        readingQueue_, [stanzas = std::move(stanzas), member = currentUserProfileID_] {
            return readArchivedStanzas(stanzas, member);
        });
    const quint64 generation = memberGeneration_;
    deliverInOrderOnceRead<DirectedMessages>(
        read, [generation, resultIDs, queryID, hasExhaustedHistory, queryFetchingDirection](
                  ChatCenter& self, const DirectedMessages& directedMessages) {
            // Read for a member who has left since.
            if (self.memberGeneration_ != generation) return;
            if (auto delegate = self.messageSourceDelegate_.lock()) {
                delegate->messageSourceDidReceiveArchivedDirectedMessages(
                    self, directedMessages, queryID, hasExhaustedHistory, resultIDs, queryFetchingDirection);
            }
        });
}

ChatCenter::DirectedMessages ChatCenter::readArchivedStanzas(const std::vector<ArchivedStanza>& stanzas,
                                                             const std::optional<QString>& member) {
    DirectedMessages directedMessages;
    directedMessages.reserve(stanzas.size());
    std::optional<MessagePlace> previous;
    for (const ArchivedStanza& stanza : stanzas) {
        if (stanza.read) {
            directedMessages.push_back(stanza.read);
            continue;
        }
        auto interpreter = XMPPMessageInterpreter::interpreterWithStanza(*stanza.chat);
        if (!interpreter) continue;
        // The page is in the order the server took its stanzas.
        previous = placeInServerOrder(interpreter->sentDate(), stanza.stamped.value_or(stanza.latest),
                                      stanza.stamped, previous);
        interpreter->placeAt(previous->place);
        const bool isMembers = member && interpreter->senderProfileID() == *member;
        auto message = interpreter->chatMessageWithStatus(isMembers ? StatusSent : StatusReceived);
        if (message && hasPeer(*message, member)) directedMessages.push_back(std::move(message));
    }
    return directedMessages;
}

// A refused query (an error answer), one that could not be sent or one a disconnection cut short
// brings no page: the caller goes on at once instead of waiting for its time-out.
void ChatCenter::messageArchiveManagementDidFailQuery(xmpp::XMPPMessageArchiveManagement&,
                                                      const QString& queryID, const Error& error) {
    qDebug() << "ChatCenter: archive query" << queryID << "failed:" << error.code();
    if (placeLookups_.contains(queryID)) {
        settlePlaceLookup(queryID, std::nullopt);
        return;
    }
    informDelegateOfFailedQuery(queryID);
}

void ChatCenter::informDelegateOfFailedQuery(const QString& queryID) {
    if (auto delegate = messageSourceDelegate_.lock())
        delegate->messageSourceDidFailToRetrieveArchivedMessages(*this, queryID);
}

std::shared_ptr<DirectedMessage> ChatCenter::directedMessageFromArchivedXMPPMessage(
    const xmpp::XMPPMessage& message) const {
    if (message.isChatMessage()) return chatMessageFromXMPPMessage(message);
    const QString currentUserProfileID = currentUserProfileID_.value_or(QString());
    if (ChatMarkers::carriesChatMarker(message)) {
        if (!mayDeleteConversation(message)) return nullptr;
        return ChatMarkers::directedMessageFromMarkableXMPPMessage(message, currentUserProfileID);
    }
    if (!xmpp::isDeletionMessage(message)) return nullptr;
    // A deletion speaks for the member only in the member's own stanza.
    const auto from = message.from();
    const auto own = currentUserProfileID_ ? jidForProfileID(*currentUserProfileID_) : std::nullopt;
    if (!from || !own || from->bare() != own->bare()) return nullptr;
    return ChatMarkers::deletionFromXMPPMessage(message);
}

std::shared_ptr<ChatMessage> ChatCenter::chatMessageFromXMPPMessage(const xmpp::XMPPMessage& message) const {
    auto interpreter = XMPPMessageInterpreter::interpreterWithXMPPMessage(message);
    if (!interpreter) return nullptr;
    const auto stamped = serverDateOfStamp(xmpp::XMPPMessageArchiveManagement::archivedStamp(message));
    interpreter->placeAt(
        placeInServerOrder(interpreter->sentDate(), stamped.value_or(latestServerDate()), stamped).place);
    const bool isMembers = currentUserProfileID_ && interpreter->senderProfileID() == *currentUserProfileID_;
    return interpreter->chatMessageWithStatus(isMembers ? StatusSent : StatusReceived);
}

}  // namespace tovrin
