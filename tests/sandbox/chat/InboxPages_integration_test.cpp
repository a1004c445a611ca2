/*
 * Drives the inbox presenter against the sandbox service to check how conversations page in and
 * what each summary carries. Messages are posted through the admin interface. The test then polls
 * the service's own conversation list until the unread counts settle, and only then builds a
 * presenter from the session's injector and loads pages. A second fixture starts a sandbox with
 * sixty demo conversations to check a fifty-then-ten split, the end of paging, the admin
 * interface's refusals, and a refresh that picks up conversations added afterwards.
 */
#include <QJsonArray>
#include <QSet>
#include <map>

#include "Blocked/BlockedUserManager.h"
#include "Chat/ConversationSummariesManager.h"
#include "Chat/CurrentConversationManager.h"
#include "Inbox/ConversationSummaryPresenter.h"
#include "Persistence/TovrinPersistence.h"
#include "sandbox/SandboxTestSupport.h"

namespace tovrin {
namespace {

using test::SandboxTest;

// The inbox of the signed-in client, paged from the sandbox's conversation list.
class InboxPagesTest : public SandboxTest {
protected:
    // The unread count of the conversation with the peer on the service; -1 while there is none.
    int unreadOnService(const QString& peerID) {
        // Only the first fifty conversations are asked for, so a peer beyond them reads as -1, the
        // same as a peer with no conversation at all.
        const auto answer = answerOf(sendSignedIn(
            TovrinAPIRequest::GETRequestWithPath("/v3/me/conversations", URLQueryItems{{"quantity", "50"}})));
        for (const QJsonValue& item : answer.value("conversations").toArray()) {
            const QJsonObject object = item.toObject();
            // The ID goes through toVariant before toString, so an ID sent as a JSON number is
            // still compared as text.
            if (object.value("profile").toObject().value("profileId").toVariant().toString() == peerID)
                return object.value("unread").toInt();
        }
        return -1;
    }

    // Each call makes a separate presenter over the signed-in session's persistence,
    // current-conversation and blocking managers; the summaries manager is wrapped in a fetcher
    // for the presenter to page through.
    std::shared_ptr<ConversationSummaryPresenter> presenterOfTheSession() {
        auto& injector = world->injector;
        return std::make_shared<ConversationSummaryPresenter>(
            injector.get<TovrinPersistence>(), injector.get<CurrentConversationManager>(),
            injector.get<BlockedUserManager>(),
            std::make_shared<ConversationSummariesFetcher>(injector.get<ConversationSummariesManager>()));
    }

    // Waits up to the sandbox patience for the promise to settle.
    template <class T>
    static T settledValue(const Promise<T>& promise) {
        EXPECT_TRUE(test::waitFor(promise, test::sandboxPatience));
        EXPECT_TRUE(promise.isFulfilled());
        // On a timeout or a rejection, the expectations above fail and a default-constructed T is
        // returned, so the test goes on reporting instead of dereferencing an empty value.
        return promise.isFulfilled() ? *promise.value() : T{};
    }
};

TEST_F(InboxPagesTest, MessagesBetweenMembersPageIntoTheInboxWithTheirCounters) {
    const test::SignedInMember demo = signInAsDemoMember();
    // Posts one message between two members through the admin interface and returns its ID, so the
    // ID can be matched against the summaries' most recent messages.
    auto send = [&](const QString& from, const QString& to, const QString& type) {
        const auto sent = admin("POST", "/admin/members/" + from + "/messages",
                                QJsonObject{{"to", to}, {"type", type}, {"text", "Hello from " + from}});
        EXPECT_EQ(sent.first, 200);
        return sent.second.value("messageId").toString();
    };
    // The demo member ends with two unread texts from 100003, one unread image from 100015 and its
    // own reply to 100004, which leaves that conversation with nothing unread.
    send("100003", demo.profileID, "text");
    send("100003", demo.profileID, "text");
    const QString photo = send("100015", demo.profileID, "image");
    const QString reply = send(demo.profileID, "100004", "text");
    // The presenter is built only after the service shows these counts, so it cannot read a state
    // from before the last message landed.
    ASSERT_TRUE(test::runUntil(
        [&] {
            return unreadOnService("100003") == 2 && unreadOnService("100015") == 1 &&
                   unreadOnService("100004") == 0;
        },
        test::sandboxPatience));

    const auto presenter = presenterOfTheSession();
    const ConversationSummaryPresenterLoadResponse first = settledValue(presenter->loadNextPage());
    EXPECT_FALSE(first.persistenceFallBackInfo().didFallBackToPersistence());
    // The first page reports more pages even though every conversation fits in it; only the second
    // load below says there are none.
    EXPECT_TRUE(first.hasMorePages());
    const ConversationSummaryWrapperArrayFacade rows = presenter->conversationSummaries();
    // Each member's messages travel on that member's own chat connection, so the order between
    // peers is the service's dates, not the order of sending.
    std::map<QString, std::shared_ptr<ConversationSummary>> byPeer;
    for (qsizetype index = 0; index < rows.count(); ++index) {
        byPeer[rows.objectAtIndex(index)->profileID()] = rows.objectAtIndex(index);
        if (index > 0) {
            // Rows must run newest first; equal dates pass.
            EXPECT_GE(rows.objectAtIndex(index - 1)->mostRecentMessage()->sentDate(),
                      rows.objectAtIndex(index)->mostRecentMessage()->sentDate());
        }
    }
    // Asserted before the lookups below, because operator[] on a missing peer would insert a null
    // pointer that the next lines would dereference.
    ASSERT_TRUE(byPeer.count("100004") && byPeer.count("100015") && byPeer.count("100003"));
    EXPECT_EQ(byPeer["100004"]->mostRecentMessage()->messageID(), reply);
    // The demo member's own reply reads as sent, not received.
    EXPECT_EQ(byPeer["100004"]->mostRecentMessage()->status(), quint32(ChatMessageStatusSent));
    EXPECT_EQ(byPeer["100004"]->unread(), 0u);
    EXPECT_EQ(byPeer["100015"]->mostRecentMessage()->messageID(), photo);
    // The newest unread message from 100015 is an image, so the summary flags an unread photo.
    EXPECT_TRUE(byPeer["100015"]->unreadPhoto());
    EXPECT_EQ(byPeer["100015"]->unread(), 1u);
    EXPECT_EQ(byPeer["100003"]->unread(), 2u);
    EXPECT_FALSE(byPeer["100003"]->unreadPhoto());
    EXPECT_EQ(byPeer["100003"]->mostRecentMessage()->status(), quint32(ChatMessageStatusReceived));

    // Nothing lies beyond the window the first page covered.
    const ConversationSummaryPresenterLoadResponse next = settledValue(presenter->loadNextPage());
    // The empty second page must not change the row count, so nothing is appended twice.
    EXPECT_FALSE(next.hasMorePages());
    EXPECT_EQ(presenter->conversationSummaries().count(), rows.count());
}

// A long demo inbox: sixty more members each wrote the demo member one text at the start.
class LongInboxTest : public InboxPagesTest {
protected:
    // 70 members, 60 of whom have written the demo member, which is more than one page holds.
    sandbox::SandboxOptions options() const override {
        sandbox::SandboxOptions options = sandbox::SandboxOptions::forTests();
        options.memberCount = 70;
        options.demoConversations = 60;
        return options;
    }
};

TEST_F(LongInboxTest, SixtyConversationsPageFiftyThenTenAndTheAdminInterfaceAddsMore) {
    const test::SignedInMember demo = signInAsDemoMember();
    const auto presenter = presenterOfTheSession();
    const ConversationSummaryPresenterLoadResponse first = settledValue(presenter->loadNextPage());
    EXPECT_FALSE(first.persistenceFallBackInfo().didFallBackToPersistence());
    // The first page holds exactly fifty of the sixty conversations.
    ASSERT_EQ(presenter->conversationSummaries().count(), 50);
    EXPECT_TRUE(first.hasMorePages());
    const auto newest = presenter->conversationSummaries().objectAtIndex(0);
    // Each demo conversation is a single text from the peer, so the newest one shows one unread
    // message that was received.
    EXPECT_EQ(newest->unread(), 1u);
    EXPECT_EQ(newest->mostRecentMessage()->status(), quint32(ChatMessageStatusReceived));

    const ConversationSummaryPresenterLoadResponse second = settledValue(presenter->loadNextPage());
    EXPECT_FALSE(second.persistenceFallBackInfo().didFallBackToPersistence());
    // The second page adds the remaining ten: 50 plus 10 makes 60.
    EXPECT_EQ(presenter->conversationSummaries().count(), 60);
    // Sixty distinct peers prove that no conversation came on both pages, and the demo member must
    // not be a peer of its own.
    QSet<QString> peers;
    for (qsizetype index = 0; index < presenter->conversationSummaries().count(); ++index)
        peers.insert(presenter->conversationSummaries().objectAtIndex(index)->profileID());
    EXPECT_EQ(peers.size(), 60);
    EXPECT_FALSE(peers.contains(demo.profileID));
    const ConversationSummaryPresenterLoadResponse third = settledValue(presenter->loadNextPage());
    EXPECT_FALSE(third.hasMorePages());

    // Three more, from members who had not written yet; too many or nobody's are refused.
    EXPECT_EQ(
        admin("POST", "/admin/members/" + demo.profileID + "/conversations", QJsonObject{{"count", 3}}).first,
        200);
    // A count of 500 is refused with 400, and so is the count sent as the string "3" instead of a
    // number.
    EXPECT_EQ(
        admin("POST", "/admin/members/" + demo.profileID + "/conversations", QJsonObject{{"count", 500}})
            .first,
        400);
    EXPECT_EQ(
        admin("POST", "/admin/members/" + demo.profileID + "/conversations", QJsonObject{{"count", "3"}})
            .first,
        400);
    // A member the sandbox does not have gives 404.
    EXPECT_EQ(admin("POST", "/admin/members/999999/conversations", QJsonObject{{"count", 3}}).first, 404);
    // A refresh, rather than another page, brings in the three added conversations: 60 plus 3
    // makes 63.
    const ConversationSummaryPresenterLoadResponse refreshed = settledValue(presenter->refresh());
    EXPECT_FALSE(refreshed.persistenceFallBackInfo().didFallBackToPersistence());
    EXPECT_EQ(presenter->conversationSummaries().count(), 63);
}

}  // namespace
}  // namespace tovrin
