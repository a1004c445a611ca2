#include <gtest/gtest.h>

#include "Authentication/AuthStorage.h"
#include "Authentication/SessionTestWorld.h"
#include "Authentication/UserSession.h"
#include "Chat/ChatCenter.h"
#include "Chat/ChatMessageSourceDelegate.h"
#include "Inbox/ConversationSummaryPresenter.h"
#include "Inbox/Inbox.h"
#include "Inbox/InboxTestSupport.h"

namespace tovrin {
namespace {

using test::inboxDate;
using test::receivedText;
using test::SessionTestWorld;

TEST(InboxSessionTest, TheMemberSessionLinksItsInboxToTheChatClientAndSignOutDropsIt) {
    SessionTestWorld world;
    auto session = world.launchSignedIn(test::inboxMember, "token-0");
    const auto chatCenter = world.injector.get<ChatCenter>();
    std::weak_ptr<Inbox> first = session->inbox();
    ASSERT_FALSE(first.expired());
    EXPECT_EQ(world.injector.get<Inbox>(), first.lock());
    EXPECT_EQ(chatCenter->messageSourceDelegate(), first.lock());
    EXPECT_EQ(chatCenter->connectorDelegate(), first.lock());
    const auto presenter = first.lock()->conversationSummaryPresenter();
    EXPECT_EQ(presenter->messageAcknowledgementHandler(), first.lock());
    // What the chat client reports reaches the inbox's conversations.
    chatCenter->messageSourceDelegate()->messageSourceDidReceiveDirectedMessage(
        *chatCenter, receivedText("a", "41", inboxDate(1)));
    EXPECT_EQ(first.lock()->conversationWithTargetProfileID("41")->numberOfMessages(), 1u);

    session->logout();
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(session->inbox(), nullptr);
    EXPECT_EQ(chatCenter->messageSourceDelegate(), nullptr);
    EXPECT_EQ(chatCenter->connectorDelegate(), nullptr);
    EXPECT_EQ(presenter->messageAcknowledgementHandler(), nullptr);

    // The next member gets an inbox of their own.
    world.injector.get<AuthStorage>()->storeLoginCredentials(LoginCredentials("b@example.com", "pw"));
    session->startSessionWithProfileID("8", SessionCredentials("token-1", "xmpp-token-1"));
    const auto second = session->inbox();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(chatCenter->messageSourceDelegate(), second);
    EXPECT_EQ(second->conversationWithTargetProfileID("41")->numberOfMessages(), 0u);
}

}  // namespace
}  // namespace tovrin
