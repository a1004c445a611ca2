#include <gtest/gtest.h>

#include "Authentication/AuthStorage.h"
#include "Authentication/SessionTestWorld.h"
#include "Authentication/UserSession.h"
#include "Chat/ChatCenter.h"
#include "Chat/ChatMessageSourceDelegate.h"
#include "Chat/InboxManagementMessageSource.h"
#include "Chat/KnownMessageSource.h"
#include "Inbox/ConversationSummaryPresenter.h"
#include "Inbox/Inbox.h"
#include "Inbox/InboxTestSupport.h"
#include "Persistence/TemporaryStore.h"
#include "Persistence/TovrinPersistence.h"
#include "support/TestSupport.h"

namespace tovrin {
namespace {

using test::inboxDate;
using test::receivedText;
using test::SessionTestWorld;

TEST(InboxSessionTest, TheMemberSessionChainsItsStagesAndInboxToTheChatClientAndSignOutDropsThem) {
    SessionTestWorld world;
    auto session = world.launchSignedIn(test::inboxMember, "token-0");
    const auto chatCenter = world.injector.get<ChatCenter>();
    std::weak_ptr<Inbox> first = session->inbox();
    ASSERT_FALSE(first.expired());
    EXPECT_EQ(world.injector.get<Inbox>(), first.lock());
    std::weak_ptr<KnownMessageSource> firstStage = world.injector.get<KnownMessageSource>();
    ASSERT_FALSE(firstStage.expired());
    EXPECT_EQ(chatCenter->messageSourceDelegate(), firstStage.lock());
    EXPECT_EQ(firstStage.lock()->messageSourceDelegate(), session->inboxManagementMessageSource());
    EXPECT_EQ(chatCenter->connectorDelegate(), first.lock());
    const auto presenter = first.lock()->conversationSummaryPresenter();
    EXPECT_EQ(presenter->messageAcknowledgementHandler(), first.lock());
    // What the chat client reports passes the stages and reaches the inbox's conversations.
    chatCenter->messageSourceDelegate()->messageSourceDidReceiveDirectedMessage(
        *chatCenter, receivedText("a", "41", inboxDate(1)));
    const auto conversation = first.lock()->conversationWithTargetProfileID("41");
    EXPECT_TRUE(test::runUntil([&] { return conversation->numberOfMessages() == 1; }));
    const auto stored = test::await(session->tovrinPersistence()->getMostRecentChatMessage());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->messageID(), "a");

    session->logout();
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(firstStage.expired());
    EXPECT_EQ(session->inbox(), nullptr);
    EXPECT_EQ(chatCenter->messageSourceDelegate(), nullptr);
    EXPECT_EQ(chatCenter->connectorDelegate(), nullptr);
    EXPECT_EQ(presenter->messageAcknowledgementHandler(), nullptr);

    // The next member gets an inbox of their own.
    world.injector.get<AuthStorage>()->storeLoginCredentials(LoginCredentials("b@example.com", "pw"));
    session->startSessionWithProfileID("8", SessionCredentials("token-1", "xmpp-token-1"));
    const auto second = session->inbox();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(chatCenter->messageSourceDelegate(), world.injector.get<KnownMessageSource>());
    EXPECT_EQ(chatCenter->connectorDelegate(), second);
    EXPECT_EQ(second->conversationWithTargetProfileID("41")->numberOfMessages(), 0u);
}

// A's conversation list, asked for as A's chat connected, answered only once B signed in, "client
// deprecated": it is A's, settled as of an ended session, and sets nothing off, whether B's chat
// connects before it or after it. The list that goes out under B's session is B's own: the chat
// client tells B's inbox alone that it connected, which asks for it (however close to A's answer that
// is) with B's token, and its "deprecated" is told once.
TEST(InboxSessionTest, AListAnsweredAfterItsMemberLeftSetsNothingOffAndTheNextMembersListIsItsOwn) {
    for (const bool answerFirst : {true, false}) {
        SCOPED_TRACE(answerFirst ? "A's answer, then B's chat" : "B's chat, then A's answer");
        SessionTestWorld world;
        const QString list = QStringLiteral("GET /v3/me/conversations");
        const ScriptedResponse deprecated = SessionTestWorld::errorResponse(400, 8);
        world.route(list, std::vector<ScriptedResponse>{ScriptedResponse::held(deprecated), deprecated});
        world.launchSignedIn(test::inboxMember, "token-a");
        const auto chatCenter = world.injector.get<ChatCenter>();
        chatCenter->connectorDelegate()->chatConnectorDidConnect(*chatCenter);
        ASSERT_TRUE(test::runUntil([&] { return world.server.heldResponseCount() == 1; }));

        world.signInAnotherMember("8", LoginCredentials("bob@example.com", "pw"),
                                  SessionCredentials("token-b", "x"));
        // B's start has nothing left on its way (its favourites wait for its bootstrap); A's list
        // alone waits.
        ASSERT_TRUE(test::runUntil([&] {
            return world.requestsTo("GET /v3/me/favorites").size() == 2 &&
                   world.urlSession->tasksInFlight() == 1;
        }));
        const auto bsChatConnects = [&] {
            chatCenter->connectorDelegate()->chatConnectorDidConnect(*chatCenter);
            return test::runUntil([&] { return world.listeners->calls.size() == 1; });
        };
        if (!answerFirst) ASSERT_TRUE(bsChatConnects());
        test::drainMainQueue();
        const qsizetype before = world.server.requests().size();
        world.server.releaseHeldResponses();
        world.settleAll();
        QStringList afterTheAnswer;
        for (qsizetype index = before; index < world.server.requests().size(); ++index)
            afterTheAnswer << SessionTestWorld::nameOf(world.server.requests()[index]);
        EXPECT_EQ(afterTheAnswer, QStringList());
        EXPECT_EQ(world.listeners->calls.size(), answerFirst ? 0u : 1u);

        if (answerFirst) {
            ASSERT_TRUE(bsChatConnects());
        }
        test::drainMainQueue();
        ASSERT_EQ(world.listeners->calls.size(), 1u);
        EXPECT_EQ(world.listeners->calls.front().name, "clientIsDeprecated");
        const QList<RecordedRequest> lists = world.requestsTo(list);
        ASSERT_EQ(lists.size(), 2);
        EXPECT_EQ(lists.front().header("Authorization"), "Tovrin3 token-a");
        EXPECT_EQ(lists.back().header("Authorization"), "Tovrin3 token-b");
    }
}

}  // namespace
}  // namespace tovrin
