#include <gtest/gtest.h>

#include "Authentication/SessionTestWorld.h"
#include "Chat/ChatCenter.h"
#include "Chat/ChatMessageSourceDelegate.h"
#include "Chat/Conversation.h"
#include "Chat/IdleConversationInbox.h"
#include "Chat/KnownMessageSource.h"
#include "Chat/TextMessage.h"
#include "Helpers/DeferredBlockExecutor.h"
#include "Helpers/TimerFactory.h"
#include "Inbox/Inbox.h"
#include "Persistence/TemporaryStore.h"
#include "Persistence/TovrinPersistence.h"
#include "support/FakeTimerFactory.h"
#include "support/ManualDeferredBlockExecutor.h"

namespace tovrin::chat_center_stored_messages_test {
namespace {

using test::SessionTestWorld;

const QString Member = QStringLiteral("7");
const QString Peer = QStringLiteral("8");

std::shared_ptr<ChatMessage> chatMessage(const QString& id, double second, bool throughChat = true) {
    return std::make_shared<TextMessage>(id, Peer, Member, QStringLiteral("hi"), Date(1'600'000'000 + second),
                                         ChatMessageStatusReceived, throughChat);
}

class PeerInbox : public test::IdleConversationInbox {
public:
    PeerInbox() : IdleConversationInbox(Peer, false) {}
};

// Hands stored messages to their conversation, as the inbox does.
class StoredMessagesDelegate : public ChatMessageSourceDelegate {
public:
    void messageSourceDidReceiveDirectedMessage(ChatMessageSource&,
                                                const std::shared_ptr<DirectedMessage>&) override {}
    void messageSourceDidReceiveArchivedDirectedMessages(ChatMessageSource&,
                                                         const std::vector<std::shared_ptr<DirectedMessage>>&,
                                                         const QString&, bool, const ArchiveMessageResultIDs&,
                                                         quint32) override {}
    void messageSourceDidReceivePersistedChatMessages(
        ChatMessageSource&, const std::vector<std::shared_ptr<ChatMessage>>& messages,
        const std::shared_ptr<Conversation>& conversation) override {
        ++deliveries;
        conversation->addMessages(messages, true);
    }
    int deliveries = 0;
};

// The chat client of a signed-in member's container; it never reaches a chat server here.
class ChatCenterStoredMessagesTest : public testing::Test {
protected:
    ChatCenterStoredMessagesTest() {
        world.injector.bindInstance<TimerFactory>(std::make_shared<test::FakeTimerFactory>());
        world.injector.bindInstance<DeferredBlockExecutor>(
            std::make_shared<test::ManualDeferredBlockExecutor>());
        world.launchSignedIn(Member);
        center = world.injector.get<ChatCenter>();
        center->setMessageSourceDelegate(delegate);
        store = world.injector.get<TovrinPersistence>();
    }
    ~ChatCenterStoredMessagesTest() override {
        store.reset();  // the world checks that the member's store went
        center->disconnect();
        world.finish();
    }

    QStringList rowIDs() const {
        QStringList ids;
        for (const auto& message : conversation->messages()) ids.append(message->messageID());
        return ids;
    }

    SessionTestWorld world;
    std::shared_ptr<ChatCenter> center;
    std::shared_ptr<TovrinPersistence> store;
    std::shared_ptr<StoredMessagesDelegate> delegate = std::make_shared<StoredMessagesDelegate>();
    std::shared_ptr<PeerInbox> inbox = std::make_shared<PeerInbox>();
    std::shared_ptr<Conversation> conversation = std::make_shared<Conversation>(inbox, nullptr);
};

TEST_F(ChatCenterStoredMessagesTest, PagesFiftyStoredChatMessagesOlderThanTheOldestRow) {
    std::vector<std::shared_ptr<DirectedMessage>> stored;
    for (int second = 1; second <= 60; ++second)
        stored.push_back(chatMessage(QString("s%1").arg(second), second));
    stored.push_back(chatMessage("not-through-chat", 0.5, false));
    ASSERT_TRUE(test::await(store->saveDirectedMessages(stored)));

    EXPECT_EQ(test::await(center->retrievePersistedMessagesForConversation(conversation)), 50u);
    EXPECT_EQ(conversation->numberOfMessages(), 50u);
    EXPECT_EQ(conversation->oldestMessage()->messageID(), "s11");

    EXPECT_EQ(test::await(center->retrievePersistedMessagesForConversation(conversation)), 10u);
    EXPECT_EQ(rowIDs().first(), "s1");
    EXPECT_EQ(test::await(center->retrievePersistedMessagesForConversation(conversation)), 0u);
    EXPECT_EQ(delegate->deliveries, 3);
}

// A burst can send several messages within one millisecond: read back, they keep the order they
// were saved in, which is the order they arrived in.
TEST_F(ChatCenterStoredMessagesTest, MessagesOfTheSameMillisecondComeBackInTheOrderTheyWereSaved) {
    for (const QString& id : {"b1", "b2", "b3", "b4"})
        ASSERT_TRUE(test::await(store->saveDirectedMessages({chatMessage(id, 7)})));
    ASSERT_TRUE(
        test::await(store->saveDirectedMessages({chatMessage("later", 8), chatMessage("earlier", 6)})));

    EXPECT_EQ(test::await(center->retrievePersistedMessagesForConversation(conversation)), 6u);
    EXPECT_EQ(rowIDs(), (QStringList{"earlier", "b1", "b2", "b3", "b4", "later"}));
}

// Opened with no row, the chat reads the newest stored messages however late they are dated: a peer's
// clock may run ahead of the member's, and the member's measure of the server's time trails by the
// delay of the answer it came in. Either hid the message the inbox lists for the conversation.
TEST_F(ChatCenterStoredMessagesTest, TheFirstPageHoldsTheNewestStoredMessagesHoweverLateTheyAreDated) {
    const double now = Date::now().timeIntervalSince1970() - 1'600'000'000;
    ASSERT_TRUE(test::await(
        store->saveDirectedMessages({chatMessage("earlier", now - 60), chatMessage("ahead", now + 3600)})));

    EXPECT_EQ(test::await(center->retrievePersistedMessagesForConversation(conversation)), 2u);
    EXPECT_EQ(rowIDs(), (QStringList{"earlier", "ahead"}));
}

// Rows the conversation holds from elsewhere before the chat reads its store: a copy under a stored
// id (a peer's retry, a server delivering an old message again), which the member's stages hand on as
// first stored, at its old place among the stored rows; and more than a page of live messages, all
// stored too. Paged back, the chat reads the store on from where its reading stands, each read bringing
// rows the conversation did not hold: every stored message, in order, once.
TEST_F(ChatCenterStoredMessagesTest, RowsHeldFromElsewhereLeaveNoStoredMessageUnread) {
    struct Case {
        const char* name;
        int live;
        std::optional<int> copyOf;
    };
    for (const Case& c :
         {Case{"a copy of the 30th of 60 stored", 0, 30}, Case{"70 live after 60 stored", 70, std::nullopt},
          Case{"70 live, then a copy of the 30th", 70, 30}}) {
        SCOPED_TRACE(c.name);
        const QString peer = QString("p-%1").arg(c.live + c.copyOf.value_or(0));
        const auto message = [&peer](int second, const QString& text = QStringLiteral("hi")) {
            return std::make_shared<TextMessage>(QString("%1-%2").arg(peer).arg(second), peer, Member, text,
                                                 Date(1'600'000'000 + second), ChatMessageStatusReceived,
                                                 true);
        };
        QStringList ids;
        std::vector<std::shared_ptr<DirectedMessage>> stored;
        for (int second = 1; second <= 60; ++second) {
            stored.push_back(message(second));
            ids << message(second)->messageID();
        }
        ASSERT_TRUE(test::await(store->saveDirectedMessages(stored)));

        // The session's own chain, from its first stage to the inbox's conversation.
        center->setMessageSourceDelegate(world.injector.get<KnownMessageSource>());
        const auto held = world.injector.get<Inbox>()->conversationWithTargetProfileID(peer);
        const auto report = [&](const std::shared_ptr<ChatMessage>& arriving) {
            center->messageSourceDelegate()->messageSourceDidReceiveDirectedMessage(*center, arriving);
        };
        for (int second = 61; second <= 60 + c.live; ++second) {
            report(message(second));
            ids << message(second)->messageID();
        }
        if (c.copyOf) report(message(*c.copyOf, QStringLiteral("again")));
        const std::size_t heldBefore = std::size_t(c.live + (c.copyOf ? 1 : 0));
        ASSERT_TRUE(test::runUntil([&] { return held->numberOfMessages() == heldBefore; }));

        const auto rows = [&] {
            QStringList shown;
            for (const auto& row : held->messages()) shown << row->messageID();
            return shown;
        };
        for (std::size_t before = heldBefore;;) {
            if (test::await(center->retrievePersistedMessagesForConversation(held)) == 0) break;
            EXPECT_TRUE(test::runUntil([&] { return held->numberOfMessages() > before; }))
                << "a read brought nothing new after " << before << " rows";
            before = held->numberOfMessages();
        }
        EXPECT_TRUE(test::runUntil([&] { return rows() == ids; })) << rows().join(' ').toStdString();
    }
}

// A message is its id, whichever way a copy of it comes: a peer's text again, the member's text as
// another phone sent it ("sent" under the member's id, or under the peer's), an archive page's copy.
// With another text, dated elsewhere, before the chat read its store (a relaunch) or after: the
// conversation and the store keep each message's first text, sender and place.
TEST_F(ChatCenterStoredMessagesTest,
       ACopyUnderAStoredIDKeepsTheFirstTextSenderAndPlaceOnScreenAndInTheStore) {
    enum class Way { Live, Archived };
    struct Case {
        const char* name;
        Way way;
        bool members;        // the copy is the member's own
        const char* copied;  // the stored id it comes under
    };
    const Case cases[] = {
        {"the peer's text again", Way::Live, false, "peers"},
        {"the member's, from another phone, under its own id", Way::Live, true, "own"},
        {"the member's, from another phone, under the peer's id", Way::Live, true, "peers"},
        {"an archive page's copy of the member's under its own id", Way::Archived, true, "own"},
        {"an archive page's copy of the member's under the peer's id", Way::Archived, true, "peers"},
    };
    center->setMessageSourceDelegate(world.injector.get<KnownMessageSource>());
    const auto inbox = world.injector.get<Inbox>();
    int made = 0;
    for (const Case& c : cases) {
        for (const bool storeReadFirst : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (storeReadFirst ? ", the store read first" : ""));
            const QString peer = QString("p%1").arg(++made);
            const QString stored = QString("%1-%2").arg(peer, QLatin1String(c.copied));
            const auto text = [&](const QString& id, bool members, const QString& words, double second,
                                  quint32 status) {
                return std::make_shared<TextMessage>(id, members ? Member : peer, members ? peer : Member,
                                                     words, Date(1'600'000'000 + second), status, true);
            };
            ASSERT_TRUE(test::await(store->saveDirectedMessages(
                {text(peer + "-peers", false, "the peer's first", 10, ChatMessageStatusReceived),
                 text(peer + "-own", true, "the member's first", 20, ChatMessageStatusSent)})));
            const auto held = inbox->conversationWithTargetProfileID(peer);
            const auto readStore = [&] {
                while (test::await(center->retrievePersistedMessagesForConversation(held)) > 0) {
                }
            };
            if (storeReadFirst) readStore();

            const auto copy = text(stored, c.members, "another text", 1000,
                                   c.members ? ChatMessageStatusSent : ChatMessageStatusReceived);
            copy->setSentElsewhere(c.members && c.way == Way::Live);
            if (c.way == Way::Live) {
                center->messageSourceDelegate()->messageSourceDidReceiveDirectedMessage(*center, copy);
            } else {
                center->messageSourceDelegate()->messageSourceDidReceiveArchivedDirectedMessages(
                    *center, {copy}, "query", false, ArchiveMessageResultIDs(),
                    ArchiveQueryFetchingDirectionNewer);
            }
            // A new text after it: once it shows, the copy went through before it.
            center->messageSourceDelegate()->messageSourceDidReceiveDirectedMessage(
                *center, text(peer + "-after", false, "after", 2000, ChatMessageStatusReceived));
            ASSERT_TRUE(test::runUntil([&] {
                return !held->messages().empty() && held->messages().back()->messageID() == peer + "-after";
            }));
            readStore();
            const auto describe = [](const std::vector<std::shared_ptr<ChatMessage>>& messages) {
                QStringList shown;
                for (const auto& message : messages) {
                    shown << QString("%1 %2 %3 %4")
                                 .arg(message->messageID(), message->senderProfileID(),
                                      *static_cast<const TextMessage&>(*message).text())
                                 .arg(message->sentDate().timeIntervalSince1970() - 1'600'000'000);
                }
                return shown;
            };
            const QStringList first{QString("%1-peers %1 the peer's first 10").arg(peer),
                                    QString("%1-own 7 the member's first 20").arg(peer),
                                    QString("%1-after %1 after 2000").arg(peer)};
            EXPECT_TRUE(test::runUntil([&] { return describe(held->messages()) == first; }))
                << describe(held->messages()).join(" | ").toStdString();
            auto inStore =
                test::await(store->getChatMessagesExchangedWithProfileID(peer, Date::distantFuture(), 10));
            std::reverse(inStore.begin(), inStore.end());
            EXPECT_EQ(describe(inStore), first);
        }
    }
}

TEST_F(ChatCenterStoredMessagesTest, AConversationWhoseInboxIsGoneReadsNothing) {
    inbox.reset();
    EXPECT_EQ(test::await(center->retrievePersistedMessagesForConversation(conversation)), 0u);
    EXPECT_EQ(delegate->deliveries, 0);
}

}  // namespace
}  // namespace tovrin::chat_center_stored_messages_test
