/*
 * Checks InboxManagementMessageSource, the stage that decides whether an incoming message lights
 * the new-message indicator for member "7" while every report still passes on to the inbox. Only a
 * chat message from another member outside the open chat with "33" fires the delegate call. Pages
 * and stored messages pass on with all their arguments and never light it. A newer chain registers
 * itself with the chat client in place of an older one, and the client holds it weakly.
 */
#include <gtest/gtest.h>

#include "Chat/BlockMessage.h"
#include "Chat/ChatMessageAcknowledgement.h"
#include "Chat/ChatMessageDeletion.h"
#include "Chat/InboxManagementMessageSource.h"
#include "Chat/LocationMessage.h"
#include "Chat/MessageSourceTestSupport.h"

namespace tovrin {
namespace {

using test::OpenChat;
using test::RecordingMessageSourceDelegate;
using test::TestMessageSource;

class IndicatorRecorder : public InboxManagementMessageSourceDelegate {
public:
    // Counts the calls and remembers which stage made the last one.
    void inboxManagementMessageSourceDidReceiveNewMessage(InboxManagementMessageSource& source) override {
        ++calls;
        lastSource = &source;
    }
    int calls = 0;
    const InboxManagementMessageSource* lastSource = nullptr;
};

TEST(InboxManagementMessageSourceTest, OnlyAnotherMembersChatMessageOutsideTheOpenChatLightsTheIndicator) {
    struct Case {
        const char* name;
        std::shared_ptr<DirectedMessage> message;
        int calls;
    };
    const std::vector<Case> cases{
        {"text from someone else", test::text("m1", "21", "7"), 1},
        {"photo from someone else", test::photo("m2", "21", "7", "h"), 1},
        {"location from someone else",
         std::make_shared<LocationMessage>("m3", "21", "7", Date(1.7e9), 2, Coordinate{52.5, 13.4}, true), 1},
        {"text from the open chat's peer", test::text("m4", "33", "7"), 0},
        {"own text from another device", test::text("m5", "7", "21", ChatMessageStatusSent), 0},
        {"block", std::make_shared<BlockMessage>("m6", "21", "7", Date(1.7e9), 2), 0},
        {"acknowledgement", std::make_shared<ChatMessageAcknowledgement>("m1", "21", "21", 1), 0},
        {"deletion", std::make_shared<ChatMessageDeletion>(QStringList{"m1"}, "21"), 0},
    };
    // Each case builds a fresh client and chain, so no state from an earlier case leaks into its
    // count.
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TestMessageSource client;
        auto openChat = std::make_shared<OpenChat>("33");
        auto conversations = std::make_shared<CurrentConversationManager>();
        conversations->setDelegate(openChat);
        // The stage needs the member's id "7" to recognise the member's own messages, and the
        // current conversation to recognise the open chat's peer.
        auto stage = InboxManagementMessageSource::create(client, conversations, "7");
        auto indicator = std::make_shared<IndicatorRecorder>();
        stage->setDelegate(indicator);
        auto inbox = std::make_shared<RecordingMessageSourceDelegate>();
        stage->setMessageSourceDelegate(inbox);

        client.report(testCase.message);

        EXPECT_EQ(indicator->calls, testCase.calls);
        if (testCase.calls) {
            EXPECT_EQ(indicator->lastSource, stage.get());
        }
        ASSERT_EQ(inbox->reports.size(), 1u);
        EXPECT_EQ(inbox->reports[0].source, stage.get());
        EXPECT_EQ(inbox->reports[0].messages.front(), testCase.message);
    }
}

TEST(InboxManagementMessageSourceTest,
     PagesAndStoredMessagesPassWithoutTheIndicatorAndTheNewestChainTakesOver) {
    TestMessageSource client;
    auto conversations = std::make_shared<CurrentConversationManager>();
    auto first = InboxManagementMessageSource::create(client, conversations, "7");
    auto stage = InboxManagementMessageSource::create(client, conversations, "7");
    // Creating a second chain on the same client replaces the first as the client's delegate.
    EXPECT_EQ(client.messageSourceDelegate().get(), stage.get());
    auto indicator = std::make_shared<IndicatorRecorder>();
    stage->setDelegate(indicator);
    // The old chain gets the recorder too, so any report still reaching it would show up in the
    // count.
    first->setDelegate(indicator);
    auto inbox = std::make_shared<RecordingMessageSourceDelegate>();
    stage->setMessageSourceDelegate(inbox);

    client.reportPage({test::text("a1", "21", "7")}, "query-9", false, ArchiveQueryFetchingDirectionOlder);
    client.reportStored({test::text("s1", "21", "7")});

    EXPECT_EQ(indicator->calls, 0);
    EXPECT_EQ(inbox->lines(), QStringList({"page:a1", "stored:s1"}));
    const auto& page = inbox->reports[0];
    EXPECT_EQ(page.queryID, "query-9");
    EXPECT_FALSE(page.exhausted);
    EXPECT_EQ(page.direction, quint32(ArchiveQueryFetchingDirectionOlder));
    // The page's result ids reach the inbox unchanged.
    EXPECT_EQ(page.resultIDs.newestArchiveResultID(), QString("r-new"));

    // The client holds its stage weakly: once the session drops the chain it reports to nobody.
    stage.reset();
    // Dropping the last strong reference empties the client's delegate.
    EXPECT_EQ(client.messageSourceDelegate(), nullptr);
}

}  // namespace
}  // namespace tovrin
