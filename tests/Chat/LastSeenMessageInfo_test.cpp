/*
 * Tests for the last-seen message marker. They cover how the JSON mapper converts units and copes
 * with absent or mistyped members, and how the manager stores the marker and batches its writes in
 * a temporary store. They also check that CurrentConversationManager asks its delegate only while
 * that delegate is alive.
 */
#include <gtest/gtest.h>

#include "Chat/CurrentConversationManager.h"
#include "Chat/LastSeenMessageInfoJSONMapper.h"
#include "Chat/LastSeenMessageInfoManager.h"
#include "Persistence/TemporaryStore.h"
#include "platform/foundation/JSON.h"

namespace tovrin {
namespace {

using test::await;

TEST(LastSeenMessageInfoJSONMapper, WritesMillisecondsWithTheirFractionAndReadsWholeOnes) {
    const LastSeenMessageInfoJSONMapper mapper;
    // The Date is in seconds and the JSON in milliseconds. Date(1.5002505) is written as
    // 1500.2505, keeping the fraction. Reading that JSON back gives Date(1.5): only the whole 1500
    // milliseconds survive.
    const QJsonObject json =
        mapper.JSONDictionaryWithLastSeenMessageInfo(LastSeenMessageInfo(Date(1.5002505), "m"));
    EXPECT_DOUBLE_EQ(json["sentDate"].toDouble(), 1500.2505);
    EXPECT_EQ(json["messageID"], "m");
    const auto info = mapper.lastSeenMessageInfoWithJSONDictionary(json);
    EXPECT_EQ(info->sentDate(), Date(1.5));
    EXPECT_EQ(info->messageID(), "m");
}

TEST(LastSeenMessageInfoJSONMapper, NullOrMissingMembersReadAsAbsent) {
    const LastSeenMessageInfoJSONMapper mapper;
    struct Case {
        const char* json;
        std::optional<Date> sentDate;
        std::optional<QString> messageID;
    };
    // A missing member and a null one both read as absent. A messageID that is a number (7) also
    // reads as absent, and is not turned into the string "7".
    const Case cases[] = {
        {R"({"messageID": "m"})", std::nullopt, "m"},
        {R"({"sentDate": null, "messageID": "m"})", std::nullopt, "m"},
        {R"({"sentDate": 1500, "messageID": null})", Date(1.5), std::nullopt},
        {R"({"sentDate": 1500, "messageID": 7})", Date(1.5), std::nullopt},
    };
    for (const Case& testCase : cases) {
        const auto info =
            mapper.lastSeenMessageInfoWithJSONDictionary(JSON::parse(testCase.json)->toObject());
        EXPECT_EQ(info->sentDate(), testCase.sentDate) << testCase.json;
        EXPECT_EQ(info->messageID(), testCase.messageID) << testCase.json;
    }
}

TEST(LastSeenMessageInfoManager, KeepsTheMarkerInTheMembersStore) {
    test::TemporaryStore files;
    LastSeenMessageInfoManager manager(files.make());
    // A fresh store gives a null marker before anything is saved.
    EXPECT_EQ(await(manager.retrieveLastSeenMessageInfo()), nullptr);
    manager.saveLastSeenMessageInfo(LastSeenMessageInfo(Date(2), "m2"));
    const auto info = await(manager.retrieveLastSeenMessageInfo());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->messageID(), "m2");
    EXPECT_EQ(info->sentDate(), Date(2));
}

// A burst moves the marker once a message: the markers of a turn are one write, of the latest, which
// a read asked in the same turn finds.
TEST(LastSeenMessageInfoManager, TheMarkersOfATurnAreOneWriteOfTheLatest) {
    test::TemporaryStore files;
    const auto store = files.make();
    LastSeenMessageInfoManager manager(store);
    // The commit counter is read on the store's SQL queue, so the count is taken in order with any
    // writes already queued there.
    const auto commits = [&] {
        return await(store->executeOnSqlQueue<quint64>([&] { return store->database()->commitCount(); }));
    };
    const quint64 before = commits();
    for (int index = 1; index <= 50; ++index)
        manager.saveLastSeenMessageInfo(LastSeenMessageInfo(Date(index), QStringLiteral("m%1").arg(index)));
    const auto info = await(manager.retrieveLastSeenMessageInfo());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->messageID(), "m50");
    // Fifty saves in one turn led to a single commit. The read in the same turn already saw the
    // latest marker, "m50".
    EXPECT_EQ(commits() - before, quint64(1));
    // Unread, the latest is written as the turn ends.
    manager.saveLastSeenMessageInfo(LastSeenMessageInfo(Date(51), "m51"));
    // Waiting for the queued work lets the end-of-turn write of "m51" land before the store is
    // read directly, without going through the manager.
    EXPECT_TRUE(await(store->waitForQueuedWork()));
    EXPECT_EQ(await(store->getLastSeenMessageInfo())->messageID(), "m51");
}

class ChatScreen : public CurrentConversationManagerDelegate {
public:
    bool currentConversationManager(const CurrentConversationManager&, const QString& profileID) override {
        // This screen claims to be chatting with "peer" and with no one else.
        return profileID == "peer";
    }
};

TEST(CurrentConversationManager, AsksTheLatestChatScreenWhileItLives) {
    CurrentConversationManager manager;
    EXPECT_FALSE(manager.isChattingWith("peer"));
    auto screen = std::make_shared<ChatScreen>();
    manager.setDelegate(screen);
    EXPECT_TRUE(manager.isChattingWith("peer"));
    EXPECT_FALSE(manager.isChattingWith("other"));
    // Dropping the test's only reference to the screen makes the manager answer false again. The
    // manager does not keep its delegate alive.
    screen.reset();
    EXPECT_FALSE(manager.isChattingWith("peer"));
}

}  // namespace
}  // namespace tovrin
