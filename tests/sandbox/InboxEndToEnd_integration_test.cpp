// The inbox as a member meets it: signed in on the sign-in screen with messages waiting, the Inbox
// button's badge and sound, the conversation list and its pages, driven through the window against
// the sandbox.

#include <gtest/gtest.h>

#include <cmath>

#include "Helpers/DeviceCurrentDateProvider.h"
#include "Helpers/ServerCurrentDateProvider.h"
#include "Inbox/ConversationSummaryPresenter.h"
#include "Inbox/Inbox.h"
#include "Inbox/Screens/InboxCell.h"
#include "Inbox/Screens/InboxContainerViewController.h"
#include "Inbox/Screens/InboxTableViewController.h"
#include "UserInterface/AdjustableTapTargetButton.h"
#include "platform/system/AudioServices.h"
#include "platform/ui/controls/Button.h"
#include "sandbox/WindowSandboxTest.h"

namespace tovrin {
namespace {

using test::sandboxPatience;

class InboxEndToEndTest : public test::WindowSandboxTest {
protected:
    void launch() override {
        world->injector.bindInstance<AudioServices>(audio);
        WindowSandboxTest::launch();
        // The real server's clock: the messages are sent now, not at the world's standing time.
        world->injector.get<ServerCurrentDateProvider>()->setCurrentDateProvider(
            std::make_shared<DeviceCurrentDateProvider>());
        // The application has one centre, the process's, on which the main screen hears the inbox;
        // here the inbox tells the world's, so its news is passed on.
        unvisited = world->notificationCenter->addObserver(
            InboxHasUnvisitedMessageInfosNotification, nullptr, [this](const Notification& notification) {
                ++unvisitedTold;
                NotificationCenter::defaultCenter()->post(notification);
            });
    }
    void TearDown() override {
        list.reset();
        unvisited.reset();
        WindowSandboxTest::TearDown();
    }

    QString demoID() {
        return admin("GET", "/admin/members?email=" + sandbox::WorldSeed::demoEmail)
            .second.value("profileId")
            .toString();
    }
    // Seeded members the sandbox does not run, so nobody answers.
    QStringList quietMembers(int count) {
        QStringList found;
        for (int id = 100010; id < 100040 && found.size() < count; ++id) {
            const auto [status, state] = admin("GET", "/admin/members/" + QString::number(id));
            if (status == 200 && !state.value("isAnswering").toBool()) found << QString::number(id);
        }
        return found;
    }
    // Dated by the sender's clock, now unless `timestamp` (milliseconds since 1970) says otherwise.
    void send(const QString& from, const QString& to, const QString& text,
              std::optional<qint64> timestamp = std::nullopt) {
        QJsonObject body{{"to", to}, {"type", "text"}, {"text", text}};
        if (timestamp) body.insert("timestamp", *timestamp);
        EXPECT_EQ(admin("POST", "/admin/members/" + from + "/messages", body).first, 200);
    }
    // To a member who is away, once the chat server holds it for them: one after the other, they
    // reach the server in the order sent.
    void sendWhileAway(const QString& from, const QString& to, const QString& text,
                       std::optional<qint64> timestamp = std::nullopt) {
        const int held = std::max(chatServerNumber("get_offline_count", to, "value"), 0);
        send(from, to, text, timestamp);
        EXPECT_TRUE(test::runUntil([&] { return chatServerNumber("get_offline_count", to, "value") > held; },
                                   sandboxPatience));
    }

    // The Inbox tab by its button.
    void openInbox() {
        test::tap(mainScreen()->inboxButton());
        settle();
        const auto container =
            std::dynamic_pointer_cast<InboxContainerViewController>(mainScreen()->currentViewController());
        ASSERT_TRUE(container);
        list = container->inboxTableViewController();
        ASSERT_TRUE(list);
    }
    std::shared_ptr<ConversationSummaryPresenter> presenter() const {
        return world->session()->inbox()->conversationSummaryPresenter();
    }
    QStringList rowPeers() const {
        QStringList peers;
        const auto rows = presenter()->conversationSummaries();
        for (qsizetype index = 0; index < rows.count(); ++index)
            peers << rows.objectAtIndex(index)->profileID();
        return peers;
    }
    InboxCell* cellAt(int row) const {
        return qobject_cast<InboxCell*>(
            list->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0)));
    }
    // The rows on screen show their names and, where their members have one, their photos; no
    // page is on its way.
    bool rowsComplete() const {
        if (list->tableView()->tableFooterView()) return false;
        const auto rows = presenter()->conversationSummaries();
        for (const ui::IndexPath& path : list->tableView()->indexPathsForVisibleRows()) {
            InboxCell* cell = cellAt(path.item);
            const QString peer = rows.objectAtIndex(path.item)->profileID();
            const bool photo = !sandbox->context()->world->member(peer)->mediaHash.isEmpty();
            if (cell->displayName().isEmpty() ||
                (photo && cell->thumbnailButton()->accessibilityLabel() != "Thumbnail With Profile Image"))
                return false;
        }
        return true;
    }
    // Scrolled to the end as a finished scroll leaves it; what the last row starts has started.
    void scrollToEnd() {
        ui::TableView* table = list->tableView();
        table->layoutIfNeeded();
        const double end =
            std::max(-table->contentInset().top,
                     table->contentSize().height() - table->bounds().height() + table->contentInset().bottom);
        test::scrollTo(table, QPointF(0, end));
    }

    std::shared_ptr<test::RecordingAudioServices> audio = std::make_shared<test::RecordingAudioServices>();
    NotificationToken unvisited;
    int unvisitedTold = 0;
    std::shared_ptr<InboxTableViewController> list;
};

// Newest first by the server's time: a text whose sender's clock is set in the year 2100 goes where
// the server took it, also when only the list tells of it (its archive's stamp).
TEST_F(InboxEndToEndTest, WaitingMessagesLightTheInboxButtonAndTheListShowsThemNewestFirst) {
    constexpr qint64 year2100 = 4102444800000;
    const QString demo = demoID();
    const QStringList peers = quietMembers(4);
    ASSERT_EQ(peers.size(), 4);
    sendWhileAway(peers[2], demo, "Greetings from the future", year2100);
    sendWhileAway(peers[0], demo, "Are you around this weekend?");
    sendWhileAway(peers[1], demo, "Hi!");
    sendWhileAway(peers[1], demo, "There is a concert by the river.");
    // From the member's other phone, its clock as far ahead: the server holds nothing of it for
    // this one, so only the list tells of it.
    sendWhileAway(demo, peers[3], "Sent from my other phone", year2100);

    signInThroughTheWindow();
    // The chat's catch-up finds messages newer than the member ever saw: the badge, the sound.
    ASSERT_TRUE(test::runUntil(
        [&] { return unvisitedTold > 0 && mainScreen()->isInboxMessageIndicatorShown(); }, sandboxPatience));
    settle();
    const qsizetype played = audio->log.indexOf("play NewMsg");
    ASSERT_GE(played, 0) << audio->log.join(", ").toStdString();
    EXPECT_TRUE(audio->log.mid(played).contains("vibrate"));
    EXPECT_EQ(mainScreen()->inboxButton()->accessibilityLabel(), "Inbox, New Messages");
    test::saveScreenshot(window.get(), "inbox-sandbox-badge");

    openInbox();
    EXPECT_FALSE(mainScreen()->isInboxMessageIndicatorShown());
    EXPECT_EQ(mainScreen()->inboxButton()->accessibilityLabel(), "Inbox");
    ASSERT_TRUE(test::runUntil(
        [&] {
            return rowPeers() == QStringList({peers[3], peers[1], peers[0], peers[2]});
        },
        sandboxPatience))
        << rowPeers().join(", ").toStdString();
    settle();
    ASSERT_TRUE(test::runUntil([&] { return !cellAt(3)->displayName().isEmpty(); }, sandboxPatience));
    EXPECT_EQ(cellAt(0)->messagePreview(), "Sent from my other phone");
    EXPECT_EQ(cellAt(1)->displayName(), member(peers[1]).displayName);
    EXPECT_EQ(cellAt(1)->unreadMessageCount(), 2u);
    EXPECT_EQ(cellAt(1)->messagePreview(), "There is a concert by the river.");
    EXPECT_EQ(cellAt(2)->displayName(), member(peers[0]).displayName);
    EXPECT_EQ(cellAt(2)->unreadMessageCount(), 1u);
    EXPECT_EQ(cellAt(3)->messagePreview(), "Greetings from the future");
    ASSERT_TRUE(test::runUntil([&] { return rowsComplete(); }, sandboxPatience));
    settle();
    test::saveScreenshot(window.get(), "inbox-sandbox-rows");

    // A member writes while the favourites show: the badge again, and that row on top, over the
    // one the list placed, once the server's clock has passed that (the client knows the server's
    // time to within the round trip that told it; the sandbox dates in whole milliseconds).
    test::tap(mainScreen()->favoritesButton());
    settle();
    const Date listed =
        presenter()->conversationSummaries().objectAtIndex(0)->mostRecentMessage()->sentDate();
    ASSERT_TRUE(test::runUntil(
        [&] { return std::floor(Date::now().millisecondsSince1970()) > listed.millisecondsSince1970(); },
        sandboxPatience));
    send(peers[0], demo, "Still there?");
    ASSERT_TRUE(
        test::runUntil([&] { return mainScreen()->isInboxMessageIndicatorShown(); }, sandboxPatience));
    ASSERT_TRUE(test::runUntil([&] { return rowPeers().value(0) == peers[0]; }, sandboxPatience));
    EXPECT_EQ(rowPeers(), QStringList({peers[0], peers[3], peers[1], peers[2]}));
    openInbox();
    EXPECT_FALSE(mainScreen()->isInboxMessageIndicatorShown());
    settle();
    EXPECT_EQ(cellAt(0)->displayName(), member(peers[0]).displayName);
    EXPECT_EQ(cellAt(0)->unreadMessageCount(), 2u);
    EXPECT_EQ(cellAt(0)->messagePreview(), "Still there?");
    ASSERT_TRUE(test::runUntil([&] { return rowsComplete(); }, sandboxPatience));
    settle();
    test::saveScreenshot(window.get(), "inbox-sandbox-new-message");
}

// Sixty more members wrote the demo member before it signed in.
class LongInboxEndToEndTest : public InboxEndToEndTest {
protected:
    sandbox::SandboxOptions options() const override {
        sandbox::SandboxOptions options = sandbox::SandboxOptions::forTests();
        options.memberCount = 70;
        options.demoConversations = 60;
        return options;
    }
};

TEST_F(LongInboxEndToEndTest, SixtyConversationsPageAndAFailedPageComesWithARetry) {
    signInThroughTheWindow();
    // The chat's catch-up brings the first page.
    ASSERT_TRUE(
        test::runUntil([&] { return presenter()->conversationSummaries().count() == 50; }, sandboxPatience))
        << presenter()->conversationSummaries().count() << " offline "
        << chatServerNumber("get_offline_count", world->session()->profileID().value_or(""), "value");
    openInbox();
    settle();
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 50);
    EXPECT_TRUE(presenter()->canLoadNextPage());

    // The service fails the next page: the footer while it loads, then the retry notice.
    ASSERT_EQ(admin("POST", "/admin/server-errors",
                    QJsonObject{{"method", "GET"}, {"path", "/v3/me/conversations"}, {"status", 500}})
                  .first,
              200);
    scrollToEnd();
    EXPECT_NE(list->tableView()->tableFooterView(), nullptr);
    const QString notice = QStringLiteral("Unable to load more messages");
    ASSERT_TRUE(
        test::runUntil([&] { return root->statusMessageLabel()->text() == notice; }, sandboxPatience));
    settle();
    EXPECT_EQ(list->tableView()->tableFooterView(), nullptr);
    EXPECT_EQ(presenter()->conversationSummaries().count(), 50);
    test::saveScreenshot(window.get(), "inbox-sandbox-retry-banner");

    // Once the service answers again, the notice's button brings the page.
    ASSERT_EQ(admin("DELETE", "/admin/server-errors").first, 200);
    test::tap(root->actionStatusMessageButton());
    ASSERT_TRUE(
        test::runUntil([&] { return presenter()->conversationSummaries().count() == 60; }, sandboxPatience));
    settle();
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 60);
    const QStringList peers = rowPeers();
    EXPECT_EQ(QSet<QString>(peers.begin(), peers.end()).size(), 60);

    // The end of the list: one more page, empty, and the footer goes.
    scrollToEnd();
    EXPECT_NE(list->tableView()->tableFooterView(), nullptr);
    ASSERT_TRUE(test::runUntil(
        [&] { return !presenter()->canLoadNextPage() && !list->tableView()->tableFooterView(); },
        sandboxPatience));
    settle();
    EXPECT_EQ(presenter()->conversationSummaries().count(), 60);
    ASSERT_TRUE(test::runUntil([&] { return rowsComplete(); }, sandboxPatience));
    settle();
    test::saveScreenshot(window.get(), "inbox-sandbox-end");
}

}  // namespace
}  // namespace tovrin
