#include <QFileInfo>
#include <QImage>
#include <QJsonArray>

#include "Authentication/AuthStorage.h"
#include "Authentication/SessionService.h"
#include "Blocked/BlockedUserManager.h"
#include "Chat/ChatCenter.h"
#include "Chat/ChatMessage.h"
#include "Chat/Conversation.h"
#include "Chat/ConversationSummary.h"
#include "Chat/ImageMediaHashMessage.h"
#include "Chat/ImageMessageSender.h"
#include "Chat/InboxManagementMessageSource.h"
#include "Chat/TextMessage.h"
#include "Chat/XMPPMessageBuilder.h"
#include "Helpers/DeferredBlockExecutor.h"
#include "Helpers/DeviceCurrentDateProvider.h"
#include "Helpers/ServerCurrentDateProvider.h"
#include "Inbox/ConversationSummaryPresenter.h"
#include "Inbox/Inbox.h"
#include "Persistence/TovrinPersistence.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/URLRequest.h"
#include "platform/system/AudioServices.h"
#include "sandbox/SandboxTestSupport.h"
#include "sandbox/chat/ChatTestSupport.h"
#include "support/ManualDeferredBlockExecutor.h"

namespace tovrin {
namespace {

using test::ChatConnection;
using test::runUntil;
using test::sandboxPatience;

// The system sounds as the member would hear them: "vibrate", "play NAME".
class HeardSounds : public AudioServices {
public:
    SystemSoundID systemSoundIDFromSoundURL(const QUrl& soundURL) override {
        names.push_back(QFileInfo(soundURL.path()).completeBaseName());
        return SystemSoundID(names.size());
    }
    void playSystemSound(SystemSoundID soundID) override { log << "play " + names.at(soundID - 1); }
    void vibrate() override { log << "vibrate"; }
    void disposeSystemSoundID(SystemSoundID) override {}

    QStringList log;
    QStringList names;
};

// The inbox tab's new-message indicator.
class Indicator : public InboxManagementMessageSourceDelegate {
public:
    void inboxManagementMessageSourceDidReceiveNewMessage(InboxManagementMessageSource&) override { ++lit; }
    int lit = 0;
};

// The chat screen of one conversation: how one watched message's row looked after each change
// ("row", "Sent", "Delivered"; repeats left out), and the archive's end.
class WatchingChatScreen : public ConversationDelegate {
public:
    void conversationDidInsertMessagesAtIndices(Conversation& conversation,
                                                const ConversationRowIndices&) override {
        look(conversation);
    }
    void conversationDidRemoveMessagesAtIndices(Conversation& conversation,
                                                const ConversationRowIndices&) override {
        look(conversation);
    }
    void conversationDidUpdateMessagesAtIndices(Conversation& conversation,
                                                const ConversationRowIndices&) override {
        look(conversation);
    }
    void conversationDidInsertArchivedMessagesAtIndices(Conversation& conversation,
                                                        const ConversationRowIndices&) override {
        look(conversation);
    }
    void conversationDidFailToRetrieveOlderMessages(Conversation&) override { ++failures; }
    void conversationHasExhaustedAllMessages(Conversation&) override { exhausted = true; }

    QString watchedID;
    QStringList looks;
    int failures = 0;
    bool exhausted = false;
    // The texts of the rows when rows first showed.
    QStringList firstRows;

private:
    void look(Conversation& conversation) {
        if (firstRows.isEmpty()) {
            for (const auto& message : conversation.messages()) {
                const auto text = std::dynamic_pointer_cast<TextMessage>(message);
                firstRows << (text ? text->text().value_or(QString()) : QString());
            }
        }
        for (const auto& message : conversation.messages()) {
            if (message->messageID() != watchedID) continue;
            const QString state = conversation.isLastDeviceAcknowledgedMessage(*message)   ? "Delivered"
                                  : conversation.isLastServerAcknowledgedMessage(*message) ? "Sent"
                                                                                           : "row";
            if (looks.isEmpty() || looks.last() != state) looks << state;
        }
    }
};

// The chat screen of one conversation: the ids of live rows as they came in.
class ArrivingRows : public WatchingChatScreen {
public:
    void conversationDidInsertMessagesAtIndices(Conversation& conversation,
                                                const ConversationRowIndices& indices) override {
        for (const std::size_t index : indices) {
            if (const auto message = conversation.messageAtIndex(index)) ids << message->messageID();
        }
    }
    QStringList ids;
};

// The signed-in client (member A, the demo member) and a member the sandbox does not run (B) on a
// bare chat connection of its own, who have exchanged a few messages before A's client starts.
class ConversationEndToEndTest : public test::SandboxTest {
protected:
    static constexpr int historyCount = 5;

    void SetUp() override {
        test::SandboxTest::SetUp();
        auto& injector = world->injector;
        injector.bindInstance<AudioServices>(sounds);
        injector.bindInstance<DeferredBlockExecutor>(deferred);
        // The real server's clock: the messages are sent now, not at the world's standing time.
        injector.get<ServerCurrentDateProvider>()->setCurrentDateProvider(
            std::make_shared<DeviceCurrentDateProvider>());
        unvisited = injector.get<NotificationCenter>()->addObserver(
            InboxHasUnvisitedMessageInfosNotification, nullptr,
            [this](const Notification&) { ++unvisitedPosts; });
    }

    void TearDown() override {
        peer.reset();
        unvisited.reset();
        test::SandboxTest::TearDown();
    }

    // A seeded member nobody answers for and the signed-in member has not made a favourite.
    QString quietPeer() {
        const QJsonArray favorites =
            answerOf(sendSignedIn(TovrinAPIRequest::GETRequestWithPath("/v3/me/favorites", std::nullopt)))
                .value("favorites")
                .toArray();
        for (int id = 100010; id < 100040; ++id) {
            const QString profileID = QString::number(id);
            const auto [status, state] = admin("GET", "/admin/members/" + profileID);
            if (status == 200 && !state.value("isAnswering").toBool() &&
                !favorites.contains(QJsonValue(profileID)) && !favorites.contains(QJsonValue(id)))
                return profileID;
        }
        return {};
    }

    testing::AssertionResult signInPeer() {
        const Promise<SessionInfo> session =
            world->injector.get<SessionService>()->sessionEndpointPromiseForEmail(
                sandbox::WorldSeed::emailForProfileID(peerID), sandbox::WorldSeed::memberPassword);
        if (!test::waitFor(session, sandboxPatience) || !session.isFulfilled())
            return testing::AssertionFailure() << "the peer could not sign in";
        peerSessionToken = session.value()->credentials().sessionToken();
        peer = std::make_unique<ChatConnection>(*sandbox, peerID);
        return peer->signIn(session.value()->credentials().xmppToken());
    }

    // A call of the peer's own, with the peer's session; its status.
    int asPeer(const QByteArray& method, const QString& path) {
        net::URLRequest request(sandbox->webURL().resolved(QUrl(path)));
        request.setHTTPMethod(QString::fromLatin1(method));
        request.setValue("Tovrin3 " + peerSessionToken, "Authorization");
        return raw(request).first;
    }

    // The client's inbox row of the peer, or none.
    std::shared_ptr<ConversationSummary> inboxRowOfPeer() {
        return world->session()->inbox()->conversationSummaryPresenter()->conversationSummaryForProfileID(
            peerID);
    }

    // The signed-in client, its chat connected, and the peer, who wrote it once: the peer's row is in
    // the inbox.
    void startConversationFromThePeer() {
        demo = signInAsDemoMember();
        ASSERT_FALSE(demo.profileID.isEmpty());
        peerID = quietPeer();
        ASSERT_FALSE(peerID.isEmpty());
        ASSERT_TRUE(chatConnected());
        ASSERT_TRUE(signInPeer());
        peer->send(demo.profileID, "text", "Hello there");
        ASSERT_TRUE(runUntil([&] { return inboxRowOfPeer() != nullptr; }, sandboxPatience));
    }

    bool chatConnected() {
        const auto center = world->injector.get<ChatCenter>();
        return runUntil([&] { return center->hasConnectedAndAuthenticatedSuccessfully(); }, sandboxPatience);
    }

    // The demo member's web session renewed, which connects the chat again as a launch does.
    testing::AssertionResult renewedAndChatConnected() {
        if (!test::waitFor(world->injector.get<SessionService>()->renewSessionCredentialsWithEmail(
                               sandbox::WorldSeed::demoEmail, sandbox::WorldSeed::memberPassword),
                           sandboxPatience))
            return testing::AssertionFailure() << "no renewal";
        if (!chatConnected()) return testing::AssertionFailure() << "the chat did not connect";
        return testing::AssertionSuccess();
    }

    // The conversation's message ids, oldest first.
    static QStringList rowIDs(const Conversation& conversation) {
        QStringList ids;
        for (const auto& message : conversation.messages()) ids << message->messageID();
        return ids;
    }

    std::shared_ptr<ChatMessage> row(const Conversation& conversation, const QString& messageID) {
        for (const auto& message : conversation.messages())
            if (message->messageID() == messageID) return message;
        return nullptr;
    }

    // What the member's store holds of the conversation, sorted.
    QStringList storedIDs() {
        const auto stored = world->session()->tovrinPersistence()->getChatMessagesExchangedWithProfileID(
            peerID, Date::now().addingTimeInterval(3600), 100);
        EXPECT_TRUE(test::waitFor(stored, sandboxPatience));
        QStringList ids;
        if (!stored.isFulfilled()) return ids;
        const std::vector<std::shared_ptr<ChatMessage>> messages = *stored.value();
        for (const auto& message : messages) ids << message->messageID();
        ids.sort();
        return ids;
    }

    // The member's stored message of that id, or none.
    std::shared_ptr<ChatMessage> stored(const QString& messageID) {
        const auto stored = world->session()->tovrinPersistence()->getChatMessagesExchangedWithProfileID(
            peerID, Date::now().addingTimeInterval(3600), 100);
        EXPECT_TRUE(test::waitFor(stored, sandboxPatience));
        if (!stored.isFulfilled()) return nullptr;
        const std::vector<std::shared_ptr<ChatMessage>> messages = *stored.value();
        for (const auto& message : messages)
            if (message->messageID() == messageID) return message;
        return nullptr;
    }

    // The archive's chat messages of the two, as the peer's connection reads them, oldest first.
    QStringList archivedIDs() {
        QStringList ids;
        for (const xmpp::XMPPMessage& message : peer->archive(demo.profileID))
            if (message.isChatMessage()) ids << message.elementID();
        return ids;
    }

    std::shared_ptr<HeardSounds> sounds = std::make_shared<HeardSounds>();
    std::shared_ptr<test::ManualDeferredBlockExecutor> deferred =
        std::make_shared<test::ManualDeferredBlockExecutor>();
    std::shared_ptr<Indicator> indicator = std::make_shared<Indicator>();
    NotificationToken unvisited;
    int unvisitedPosts = 0;
    test::SignedInMember demo;
    QString peerID;
    QString peerSessionToken;
    std::unique_ptr<ChatConnection> peer;
};

TEST_F(ConversationEndToEndTest, AChatWithAPeerReachesEveryPartAndARelaunchPagesTheStoreThenTheArchive) {
    demo = signInAsDemoMember();
    ASSERT_FALSE(demo.profileID.isEmpty());
    auto session = world->session();
    peerID = quietPeer();
    ASSERT_FALSE(peerID.isEmpty());
    session->inboxManagementMessageSource()->setDelegate(indicator);

    // Messages exchanged while A's client was away; the chat connection of the sign-in is dropped
    // first, so they wait on the server. Dropped once it is up: a sign-in's connection may wait for
    // the grid's first page, and would come in the middle of the exchange.
    ASSERT_TRUE(chatConnected());
    world->injector.get<ChatCenter>()->disconnect();
    ASSERT_TRUE(runUntil([&] { return chatServerNumber("num_resources", demo.profileID, "resources") == 0; },
                         sandboxPatience))
        << "the chat server still holds the member's session";
    ASSERT_EQ(admin("POST", "/admin/members/" + demo.profileID + "/history",
                    QJsonObject{{"with", peerID}, {"count", historyCount}})
                  .first,
              200);
    const QStringList history = [&] {
        EXPECT_TRUE(signInPeer());
        return archivedIDs();
    }();
    ASSERT_EQ(history.size(), historyCount);

    // Connecting catches up: the conversation list, unread, tells the tab bar; the server hands
    // over what the peer sent meanwhile (the second and fourth messages): they light the indicator
    // but are no rows of their own, without the member's messages between them.
    ASSERT_TRUE(renewedAndChatConnected());
    const auto inbox = session->inbox();
    const auto conversation = inbox->conversationWithTargetProfileID(peerID);
    ASSERT_TRUE(runUntil([&] { return unvisitedPosts > 0 && indicator->lit == 2; }, sandboxPatience));
    EXPECT_EQ(rowIDs(*conversation), QStringList());
    const auto summaries = inbox->conversationSummaryPresenter()->conversationSummaries();
    ASSERT_EQ(summaries.count(), 1);
    EXPECT_EQ(summaries.objectAtIndex(0)->profileID(), peerID);
    EXPECT_GT(summaries.objectAtIndex(0)->unread(), 0u);
    sounds->log.clear();
    indicator->lit = 0;

    // B writes: once in the conversation and the store, the indicator lit, a vibration then the tone.
    const QString incoming = peer->send(demo.profileID, "text", "Are you there?");
    ASSERT_TRUE(runUntil([&] { return row(*conversation, incoming) != nullptr; }, sandboxPatience));
    ASSERT_TRUE(runUntil([&] { return storedIDs().contains(incoming); }, sandboxPatience));
    const auto received = std::dynamic_pointer_cast<TextMessage>(row(*conversation, incoming));
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(received->text(), "Are you there?");
    EXPECT_EQ(received->status(), quint32(ChatMessageStatusReceived));
    EXPECT_EQ(indicator->lit, 1);
    EXPECT_EQ(sounds->log, (QStringList{"vibrate", "play NewMsg"}));

    // A answers: a row at once, "Sent" once the server holds it, "Delivered" after B's receipt.
    const auto screen = std::make_shared<WatchingChatScreen>();
    conversation->setDelegate(screen);
    const std::optional<xmpp::XMPPMessage> reply = conversation->addMessageFromCurrentUserWithText("Yes!");
    ASSERT_TRUE(reply);
    screen->watchedID = reply->elementID();
    ASSERT_TRUE(runUntil([&] { return screen->looks.contains("Sent"); }, sandboxPatience));
    ASSERT_FALSE(peer->waitForChatMessage(demo.profileID, "text").isNull());
    peer->markReceived(demo.profileID, reply->elementID());
    ASSERT_TRUE(runUntil([&] { return screen->looks.contains("Delivered"); }, sandboxPatience));
    EXPECT_EQ(screen->looks, (QStringList{"row", "Sent", "Delivered"}));

    // A photo: the local row at once, the hash message under its id once its delay ran.
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const auto sending = world->injector.get<ImageMessageSender>()->sendImage(picture, conversation);
    ASSERT_TRUE(test::waitFor(sending, sandboxPatience));
    ASSERT_TRUE(sending.isFulfilled()) << sending.error()->description().toStdString();
    const auto local = *sending.value();
    EXPECT_EQ(row(*conversation, local->messageID()), local);
    ASSERT_EQ(deferred->pendingDelays(), std::vector<double>{5.0});
    deferred->runNext();
    const xmpp::XMLElement photo = peer->waitForChatMessage(demo.profileID, "image");
    ASSERT_FALSE(photo.isNull());
    EXPECT_EQ(xmpp::XMPPMessage(photo).elementID(), local->messageID());
    EXPECT_EQ(QJsonDocument::fromJson(test::chatBodyOf(photo).value("body").toString().toUtf8())
                  .object()
                  .value("imageHash")
                  .toString(),
              local->imageMediaHash());
    const QStringList live{incoming, reply->elementID(), local->messageID()};
    QStringList stored = live;
    stored.sort();
    ASSERT_TRUE(runUntil([&] { return storedIDs() == stored; }, sandboxPatience));
    EXPECT_EQ(rowIDs(*conversation), live);
    EXPECT_EQ(sounds->log, (QStringList{"vibrate", "play NewMsg"}));

    // A relaunch: a new session over the same home; history pages from the store, then the archive.
    world->injector.get<ChatCenter>()->disconnect();
    UserSession::clearSession();
    session = world->launch();
    ASSERT_TRUE(renewedAndChatConnected());
    const auto relaunched = session->inbox()->conversationWithTargetProfileID(peerID);
    ASSERT_NE(relaunched, conversation);
    const auto pager = std::make_shared<WatchingChatScreen>();
    relaunched->setDelegate(pager);
    const Promise<quint64> fromStore = relaunched->retrievePersistedMessages();
    ASSERT_TRUE(test::waitFor(fromStore, sandboxPatience));
    EXPECT_EQ(*fromStore.value(), 3u);
    // They pass the photo stage, which sizes photos first.
    EXPECT_TRUE(runUntil([&] { return rowIDs(*relaunched) == live; }, sandboxPatience));
    relaunched->retrieveOlderMessages();
    ASSERT_TRUE(runUntil([&] { return pager->exhausted; }, sandboxPatience));
    EXPECT_EQ(rowIDs(*relaunched), history + live);
    EXPECT_EQ(pager->failures, 0);
    // The archive holds B's receipt and both of A's messages.
    EXPECT_TRUE(relaunched->isLastDeviceAcknowledgedMessage(*row(*relaunched, reply->elementID())));
    EXPECT_TRUE(relaunched->isLastServerAcknowledgedMessage(*row(*relaunched, local->messageID())));

    // Signing out drops the chain: the chat client reports to nobody, the old inbox hears nothing.
    const std::weak_ptr<Inbox> signedOutInbox = session->inbox();
    session->logout();
    EXPECT_TRUE(signedOutInbox.expired());
    EXPECT_EQ(world->injector.get<ChatCenter>()->messageSourceDelegate(), nullptr);
    EXPECT_EQ(relaunched->numberOfMessages(), history.size() + live.size());
}

// A relaunch after the program went mid-conversation: what reached it unstored and what the server
// gave to nobody exist only in the archive. The screen's catch-up (the store, the newest page, then
// every newer page from where the store's history ends, here from no position at all) brings each
// message into the conversation and the store once.
TEST_F(ConversationEndToEndTest, ARelaunchWithoutArchivePositionsCatchesUpOnEveryMessageOnlyTheArchiveHolds) {
    constexpr int liveCount = 3;
    constexpr int awayCount = 60;  // more than one page
    demo = signInAsDemoMember();
    ASSERT_FALSE(demo.profileID.isEmpty());
    peerID = quietPeer();
    ASSERT_FALSE(peerID.isEmpty());
    ASSERT_TRUE(chatConnected());
    ASSERT_TRUE(signInPeer());

    // The chat opened on an empty history: no archive position is stored.
    const auto conversation = world->session()->inbox()->conversationWithTargetProfileID(peerID);
    const auto screen = std::make_shared<WatchingChatScreen>();
    conversation->setDelegate(screen);
    conversation->retrieveOlderMessages();
    ASSERT_TRUE(runUntil([&] { return screen->exhausted; }, sandboxPatience));
    QStringList sent;
    for (int number = 1; number <= liveCount; ++number)
        sent << peer->send(demo.profileID, "text", QStringLiteral("Live %1").arg(number));
    ASSERT_TRUE(runUntil([&] { return rowIDs(*conversation) == sent; }, sandboxPatience));
    ASSERT_TRUE(runUntil([&] { return storedIDs().size() == liveCount; }, sandboxPatience));

    // The program goes; what the peer sends meanwhile is held for nobody (as for a stream that
    // died with it unacknowledged): only the archive has it.
    world->injector.get<ChatCenter>()->disconnect();
    ASSERT_TRUE(runUntil([&] { return chatServerNumber("num_resources", demo.profileID, "resources") == 0; },
                         sandboxPatience));
    for (int number = 1; number <= awayCount; ++number)
        sent << peer->send(demo.profileID, "text", QStringLiteral("Away %1").arg(number));
    ASSERT_TRUE(
        runUntil([&] { return chatServerNumber("get_offline_count", demo.profileID, "value") == awayCount; },
                 sandboxPatience));
    ASSERT_TRUE(
        test::waitFor(sandbox->context()->chat->discardOfflineMessages(demo.profileID), sandboxPatience));
    ASSERT_EQ(chatServerNumber("get_offline_count", demo.profileID, "value"), 0);

    UserSession::clearSession();
    const auto session = world->launch();
    ASSERT_TRUE(renewedAndChatConnected());
    const auto relaunched = session->inbox()->conversationWithTargetProfileID(peerID);
    const auto pager = std::make_shared<WatchingChatScreen>();
    relaunched->setDelegate(pager);
    // As the chat screen opens: the store (too few rows: the newest archive page), then newer pages.
    const Promise<quint64> fromStore = relaunched->retrievePersistedMessages();
    ASSERT_TRUE(test::waitFor(fromStore, sandboxPatience));
    EXPECT_EQ(*fromStore.value(), quint64(liveCount));
    relaunched->retrieveOlderMessages();
    relaunched->retrieveNewerMessages();

    QStringList everything = sent;
    everything.sort();
    EXPECT_TRUE(runUntil(
        [&] {
            QStringList rows = rowIDs(*relaunched);
            rows.sort();
            return rows == everything;
        },
        sandboxPatience))
        << rowIDs(*relaunched).size() << " of " << everything.size() << " messages in the conversation";
    EXPECT_TRUE(runUntil([&] { return storedIDs() == everything; }, sandboxPatience))
        << storedIDs().size() << " of " << everything.size() << " messages in the store";
    EXPECT_EQ(pager->failures, 0);
}

// The member on another phone: a text sent there to the peer comes here as the server takes it, in
// the open chat as the member's own, sent, and on the inbox row and in the store, as a text sent here
// would; the peer's row counts nothing more unread.
TEST_F(ConversationEndToEndTest, ATextTheMemberSendsFromAnotherPhoneComesIntoTheOpenChatTheRowAndTheStore) {
    startConversationFromThePeer();
    const auto conversation = world->session()->inbox()->conversationWithTargetProfileID(peerID);
    const auto screen = std::make_shared<WatchingChatScreen>();
    conversation->setDelegate(screen);
    ASSERT_TRUE(runUntil([&] { return conversation->numberOfMessages() == 1; }, sandboxPatience));
    const quint32 unread = inboxRowOfPeer()->unread();

    ChatConnection otherPhone(*sandbox, demo.profileID);
    ASSERT_TRUE(otherPhone.signIn(demo.xmppToken));
    const QString elsewhere = otherPhone.send(peerID, "text", "From my other phone");
    screen->watchedID = elsewhere;
    ASSERT_TRUE(runUntil([&] { return screen->looks.contains("Sent"); }, sandboxPatience))
        << rowIDs(*conversation).join(' ').toStdString();
    const auto shown = std::dynamic_pointer_cast<TextMessage>(row(*conversation, elsewhere));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), "From my other phone");
    EXPECT_EQ(shown->status(), quint32(ChatMessageStatusSent));
    EXPECT_EQ(rowIDs(*conversation).last(), elsewhere);
    ASSERT_TRUE(runUntil([&] { return inboxRowOfPeer()->mostRecentMessage()->messageID() == elsewhere; },
                         sandboxPatience));
    EXPECT_EQ(inboxRowOfPeer()->unread(), unread);
    ASSERT_TRUE(runUntil([&] { return stored(elsewhere) != nullptr; }, sandboxPatience));
    EXPECT_EQ(stored(elsewhere)->status(), quint32(ChatMessageStatusSent));
}

// Sent from another phone while this one was off the chat, and the conversation list not to be had:
// the chat's catch-up brings the text from the archive, and the row names it as it would a live one.
TEST_F(ConversationEndToEndTest, ATextTheArchiveBringsIsTheInboxRowsLastMessageAsALiveOneWouldBe) {
    startConversationFromThePeer();
    const auto center = world->injector.get<ChatCenter>();
    const auto conversation = world->session()->inbox()->conversationWithTargetProfileID(peerID);
    conversation->retrieveNewerMessages();
    ASSERT_TRUE(runUntil([&] { return conversation->numberOfMessages() == 1; }, sandboxPatience));
    center->disconnect();
    ASSERT_TRUE(runUntil([&] { return chatServerNumber("num_resources", demo.profileID, "resources") == 0; },
                         sandboxPatience));

    ChatConnection otherPhone(*sandbox, demo.profileID);
    ASSERT_TRUE(otherPhone.signIn(demo.xmppToken));
    const QString elsewhere = otherPhone.send(peerID, "text", "While you were away");
    ASSERT_FALSE(peer->waitForChatMessage(demo.profileID, "text").isNull());
    ASSERT_EQ(admin("POST", "/admin/server-errors",
                    QJsonObject{
                        {"method", "GET"}, {"path", "/v3/me/conversations"}, {"status", 503}, {"count", 100}})
                  .first,
              200);
    ASSERT_TRUE(renewedAndChatConnected());
    conversation->retrieveNewerMessages();
    ASSERT_TRUE(runUntil([&] { return row(*conversation, elsewhere) != nullptr; }, sandboxPatience));
    EXPECT_TRUE(runUntil([&] { return inboxRowOfPeer()->mostRecentMessage()->messageID() == elsewhere; },
                         sandboxPatience))
        << "the row names " << inboxRowOfPeer()->mostRecentMessage()->messageID().toStdString();
}

// The service clears a deleted member's conversations with a marker from that member: the row
// leaves the inbox as soon as it arrives.
TEST_F(ConversationEndToEndTest, APeerWhoDeletesTheirProfileLeavesTheInbox) {
    startConversationFromThePeer();
    ASSERT_EQ(asPeer("DELETE", "/v3/me/profile"), 200);
    EXPECT_TRUE(runUntil([&] { return inboxRowOfPeer() == nullptr; }, sandboxPatience));
}

// A text of a megabyte from the peer (the chat server passes on what no client may send it) comes into
// the open conversation before the short one the peer wrote after it, whole, and the store keeps it
// whole.
TEST_F(ConversationEndToEndTest, AMegabyteTextComesIntoTheConversationAndTheStoreWholeAndBeforeWhatFollowed) {
    startConversationFromThePeer();
    const auto conversation = world->session()->inbox()->conversationWithTargetProfileID(peerID);
    const auto rows = std::make_shared<ArrivingRows>();
    conversation->setDelegate(rows);
    QString text;
    for (int word = 0; text.size() < 1'000'000; ++word) text += QStringLiteral("word%1 ").arg(word % 977);
    const Promise<void> sent = sandbox->context()->chat->sendAs(
        peerID, XMPPMessageBuilder::xmppMessageWithText("megabyte", text, peerID, demo.profileID,
                                                        sandbox->chatDomain(), Date::now()));
    ASSERT_TRUE(test::waitFor(sent, sandboxPatience));
    ASSERT_TRUE(sent.isFulfilled());
    const QString after = peer->send(demo.profileID, "text", "And another thing");
    ASSERT_TRUE(runUntil([&] { return rows->ids.contains(after); }, sandboxPatience));

    EXPECT_EQ(rows->ids, (QStringList{"megabyte", after}));
    const auto shown = std::dynamic_pointer_cast<TextMessage>(row(*conversation, "megabyte"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), text);
    ASSERT_TRUE(runUntil([&] { return storedIDs().contains("megabyte"); }, sandboxPatience));
    const auto kept = std::dynamic_pointer_cast<TextMessage>(stored("megabyte"));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->text(), text);
}

// A peer who blocked the member never gets the member's texts: they stay in the chat, as not
// delivered, and in the store.
TEST_F(ConversationEndToEndTest, TextsToAPeerWhoBlockedTheMemberStayAsNotDelivered) {
    startConversationFromThePeer();
    ASSERT_EQ(asPeer("POST", "/v3/me/blocks/" + demo.profileID), 200);
    ASSERT_TRUE(runUntil([&] { return inboxRowOfPeer() == nullptr; }, sandboxPatience));
    const auto conversation = world->session()->inbox()->conversationWithTargetProfileID(peerID);
    const std::optional<xmpp::XMPPMessage> text =
        conversation->addMessageFromCurrentUserWithText("Still there?");
    ASSERT_TRUE(text);
    ASSERT_TRUE(runUntil([&] { return row(*conversation, text->elementID()) != nullptr; }, sandboxPatience));
    EXPECT_EQ(row(*conversation, text->elementID())->status(), quint32(ChatMessageStatusFailed));
    EXPECT_TRUE(runUntil([&] { return storedIDs().contains(text->elementID()); }, sandboxPatience));
}

// Two texts the server took while the member's program saw their sends fail (no answer within the
// interval): the archive's catch-up tells the conversation and the store that it has the one, whose
// Try Again then sends nothing; the other, still failed, goes again under its own id. The peer gets
// each text under one id, so its program shows each once.
TEST_F(ConversationEndToEndTest, TryAgainNeverGivesThePeerOneTextTwice) {
    startConversationFromThePeer();
    const auto store = world->session()->tovrinPersistence();
    const auto conversation = world->session()->inbox()->conversationWithTargetProfileID(peerID);
    // Each reaches the server, and the peer, from the member's side; its failed copy is older than the
    // rows shown, so that the store's next page brings it.
    const auto oldest = conversation->oldestMessage();
    const Date before = (oldest ? oldest->sentDate() : Date::now()).addingTimeInterval(-60);
    const auto sentByTheMember = [&](const QString& text, double second) {
        const auto [status, answer] = admin("POST", "/admin/members/" + demo.profileID + "/messages",
                                            QJsonObject{{"to", peerID}, {"type", "text"}, {"text", text}});
        EXPECT_EQ(status, 200);
        const QString id = answer.value("messageId").toString();
        EXPECT_FALSE(peer->waitForMessage([&](const xmpp::XMPPMessage& message) {
                             return message.isChatMessage() && message.elementID() == id;
                         })
                         .isNull());
        return std::make_shared<TextMessage>(id, demo.profileID, peerID, text,
                                             before.addingTimeInterval(second), ChatMessageStatusFailed,
                                             true);
    };
    // The server sends them for the member here, which copies them to the member's connections: the
    // program's own is down meanwhile, as no copy comes to the connection that sent a text.
    world->injector.get<ChatCenter>()->disconnect();
    ASSERT_TRUE(runUntil([&] { return chatServerNumber("num_resources", demo.profileID, "resources") == 0; },
                         sandboxPatience));
    const auto known = sentByTheMember("Known to the server", 0);
    const auto unknown = sentByTheMember("Sent again", 1);
    ASSERT_TRUE(renewedAndChatConnected());
    ASSERT_TRUE(test::waitFor(store->saveDirectedMessages({known, unknown}), sandboxPatience));
    ASSERT_TRUE(test::waitFor(conversation->retrievePersistedMessages(), sandboxPatience));
    ASSERT_TRUE(
        runUntil([&] { return row(*conversation, unknown->messageID()) != nullptr; }, sandboxPatience));
    ASSERT_TRUE(conversation->isFailedMessage(*known));
    ASSERT_TRUE(conversation->isFailedMessage(*unknown));

    // Try Again, as the chat screen's sheet does it, while nothing says the server has it.
    const auto tryAgain = [&](const std::shared_ptr<ChatMessage>& message) {
        if (!conversation->isFailedMessage(*message)) return;
        conversation->removeFailedMessage(message);
        conversation->addMessageAgain(message);
    };
    // What the peer got, or what the archive holds, of the member's: the ids of each text.
    const auto idsByText = [&](const QList<xmpp::XMPPMessage>& messages) {
        QMap<QString, QSet<QString>> ids;
        for (const xmpp::XMPPMessage& message : messages) {
            if (message.isChatMessage() && message.from() && message.from()->user() == demo.profileID)
                ids[test::chatBodyOf(message).value("body").toString()].insert(message.elementID());
        }
        return ids;
    };
    const auto received = [&] {
        QList<xmpp::XMPPMessage> messages;
        for (const xmpp::XMLElement& message : peer->events->all("receivedMessage"))
            messages << xmpp::XMPPMessage(message);
        return messages;
    };
    const auto receivedTimes = [&](const QString& text) {
        int times = 0;
        for (const xmpp::XMPPMessage& message : received())
            times += message.isChatMessage() && test::chatBodyOf(message).value("body") == text;
        return times;
    };
    tryAgain(unknown);
    ASSERT_TRUE(runUntil([&] { return receivedTimes("Sent again") == 2; }, sandboxPatience));
    EXPECT_EQ(idsByText(received()).value("Sent again"), QSet<QString>{unknown->messageID()});
    ASSERT_TRUE(
        runUntil([&] { return row(*conversation, unknown->messageID()) != nullptr; }, sandboxPatience));
    EXPECT_FALSE(conversation->isFailedMessage(*unknown));

    // The catch-up finds the other in the archive: sent, in the conversation and the store.
    conversation->retrieveNewerMessages();
    ASSERT_TRUE(runUntil([&] { return !conversation->isFailedMessage(*known); }, sandboxPatience));
    EXPECT_EQ(row(*conversation, known->messageID())->status(), quint32(ChatMessageStatusSent));
    const auto stored = store->getChatMessagesExchangedWithProfileID(peerID, Date::distantFuture(), 10);
    ASSERT_TRUE(test::waitFor(stored, sandboxPatience));
    const std::vector<std::shared_ptr<ChatMessage>> storedMessages = *stored.value();
    for (const auto& message : storedMessages) {
        if (message->senderProfileID() == demo.profileID) {
            EXPECT_EQ(message->status(), quint32(ChatMessageStatusSent))
                << message->messageID().toStdString();
        }
    }
    tryAgain(known);

    // Under one id a text.
    const QMap<QString, QSet<QString>> once{{"Known to the server", {known->messageID()}},
                                            {"Sent again", {unknown->messageID()}}};
    EXPECT_EQ(idsByText(received()), once);
    EXPECT_EQ(idsByText(peer->wholeArchive(demo.profileID)), once);
    QStringList rows;
    for (const auto& message : conversation->messages())
        if (message->senderProfileID() == demo.profileID) rows << message->messageID();
    rows.sort();
    QStringList expected{known->messageID(), unknown->messageID()};
    expected.sort();
    EXPECT_EQ(rows, expected);
}

// Block, then Unblock All, and nothing else: nobody wrote meanwhile, and the conversation comes back
// into the inbox as it was, also after a relaunch.
TEST_F(ConversationEndToEndTest, UnblockingEveryoneBringsTheConversationBack) {
    startConversationFromThePeer();
    const QString last = inboxRowOfPeer()->mostRecentMessage()->messageID();
    const auto blocked = world->session()->blockedUserManager();
    const Promise<void> blocking = blocked->blockUserWithProfileID(peerID);
    ASSERT_TRUE(test::waitFor(blocking, sandboxPatience));
    ASSERT_TRUE(blocking.isFulfilled());
    ASSERT_EQ(inboxRowOfPeer(), nullptr);
    const Promise<void> unblocking = blocked->unblockAllUsers();
    ASSERT_TRUE(test::waitFor(unblocking, sandboxPatience));
    ASSERT_TRUE(unblocking.isFulfilled());
    ASSERT_TRUE(runUntil([&] { return inboxRowOfPeer() != nullptr; }, sandboxPatience));
    EXPECT_EQ(inboxRowOfPeer()->mostRecentMessage()->messageID(), last);

    UserSession::clearSession();
    world->launch();
    ASSERT_TRUE(test::waitFor(world->injector.get<SessionService>()->renewSessionCredentialsWithEmail(
                                  sandbox::WorldSeed::demoEmail, sandbox::WorldSeed::memberPassword),
                              sandboxPatience));
    world->session()->inbox()->conversationSummaryPresenter()->refresh();
    ASSERT_TRUE(runUntil([&] { return inboxRowOfPeer() != nullptr; }, sandboxPatience));
    EXPECT_EQ(inboxRowOfPeer()->mostRecentMessage()->messageID(), last);
}

// The screen opening a long conversation right after a sign-in: what the peer wrote while the
// member was away came from the server by itself, the member's own messages of that time are only
// in the archive. No row shows one side alone: the rows come with the archive's pages, the newest
// first, and end as the whole conversation, each message once and in order.
TEST_F(ConversationEndToEndTest, ALongConversationHeldWhileAwayOpensWithBothSidesAndEndsWholeAndInOrder) {
    constexpr int count = 120;  // more than two pages
    demo = signInAsDemoMember();
    ASSERT_FALSE(demo.profileID.isEmpty());
    auto session = world->session();
    peerID = quietPeer();
    ASSERT_FALSE(peerID.isEmpty());
    session->inboxManagementMessageSource()->setDelegate(indicator);
    // Dropped once it is up, as above: else it comes while the history is written.
    ASSERT_TRUE(chatConnected());
    world->injector.get<ChatCenter>()->disconnect();
    ASSERT_TRUE(runUntil([&] { return chatServerNumber("num_resources", demo.profileID, "resources") == 0; },
                         sandboxPatience));
    ASSERT_EQ(admin("POST", "/admin/members/" + demo.profileID + "/history",
                    QJsonObject{{"with", peerID}, {"count", count}})
                  .first,
              200);

    ASSERT_TRUE(renewedAndChatConnected());
    ASSERT_TRUE(runUntil([&] { return indicator->lit == count / 2; }, sandboxPatience))
        << indicator->lit << " of the peer's " << count / 2 << " messages came";
    const auto conversation = session->inbox()->conversationWithTargetProfileID(peerID);
    EXPECT_EQ(conversation->numberOfMessages(), 0u) << "the peer's messages show without the member's";

    // As the chat screen opens: the store, the archive's newest page, then the catch-up.
    const auto screen = std::make_shared<WatchingChatScreen>();
    conversation->setDelegate(screen);
    const Promise<quint64> fromStore = conversation->retrievePersistedMessages();
    ASSERT_TRUE(test::waitFor(fromStore, sandboxPatience));
    EXPECT_EQ(*fromStore.value(), 0u) << "the store reads the held messages as a history of their own";
    conversation->retrieveOlderMessages();
    conversation->retrieveNewerMessages();

    QStringList everything;
    for (int number = 1; number <= count; ++number)
        everything << QStringLiteral("Message %1 of %2").arg(number).arg(count);
    const auto texts = [&] {
        QStringList shown;
        for (const auto& message : conversation->messages()) {
            const auto text = std::dynamic_pointer_cast<TextMessage>(message);
            shown << (text ? text->text().value_or(QString()) : QString());
        }
        return shown;
    };
    EXPECT_TRUE(runUntil([&] { return texts() == everything; }, sandboxPatience))
        << texts().size() << " of " << count
        << " messages, in this order: " << texts().join(", ").toStdString();
    ASSERT_FALSE(screen->firstRows.isEmpty());
    EXPECT_EQ(screen->firstRows.last(), everything.last()) << "the first rows were not the newest";
    EXPECT_TRUE(screen->firstRows.contains(everything[count - 2]) &&
                screen->firstRows.contains(everything.last()))
        << "the first rows showed one side: " << screen->firstRows.join(", ").toStdString();
    EXPECT_EQ(screen->failures, 0);
}

}  // namespace
}  // namespace tovrin
