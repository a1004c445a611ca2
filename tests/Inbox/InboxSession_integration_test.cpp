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

}  // namespace
}  // namespace tovrin
