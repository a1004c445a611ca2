// The chat screen over a real conversation and the member's real store, fed by a scripted inbox, with
// the application's container for everything else (the loopback web service behind it).

#include "Chat/Screens/ChatViewController.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <cmath>

#include "Analytics/AnalyticsEvents.h"
#include "Cascade/NearbyUserManager.h"
#include "Chat/ChatMessageSourceDelegate.h"
#include "Chat/CurrentConversationManager.h"
#include "Chat/FailedToSendImageMessage.h"
#include "Chat/SavedPhrasesManager.h"
#include "Chat/Screens/ChatInputBarViewController.h"
#include "Chat/Screens/ChatScreenTestWorld.h"
#include "Chat/Screens/ChatTitleView.h"
#include "Chat/Screens/FixedLocationViewController.h"
#include "Chat/Screens/LoadingMessagesCell.h"
#include "Chat/Screens/MessageCellWithMarkers.h"
#include "Chat/Screens/MyImagesViewController.h"
#include "Chat/Screens/ReceivedMessageCell.h"
#include "Chat/Screens/SendLocationViewController.h"
#include "Chat/Screens/SentMessageCell.h"
#include "Chat/TextMessage.h"
#include "Chat/UserImageHashManager.h"
#include "Helpers/DeferredBlockExecutor.h"
#include "Helpers/DeviceCurrentDateProvider.h"
#include "Media/MediaService.h"
#include "Profile/Screens/OtherProfileViewController.h"
#include "Profile/Screens/ProfilePageViewController.h"
#include "Profile/Screens/ProfileView.h"
#include "UserInterface/ImageViewController.h"
#include "UserInterface/SwipeableImageViewController.h"
#include "UserInterface/WholeTextViewController.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/MenuController.h"
#include "platform/ui/controllers/NavigationBar.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/input/GestureRecognizer.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/text/TextView.h"
#include "support/AccessibilityTestSupport.h"
#include "support/FakeClock.h"
#include "support/ManualDeferredBlockExecutor.h"

namespace tovrin {
namespace {

using test::ChatMember;
using test::ChatMessages;
using test::ChatPeer;
using test::mine;
using test::photo;
using test::place;
using test::theirs;

// Local noon of a day, so that no run crosses midnight whatever the zone.
Date localDate(int day, int hour, int minute = 0, int second = 0) {
    // The QDateTime is built in local time. So localDate(13, 9) and localDate(14, 8) fall on
    // consecutive local days. Whether a row reads "Yesterday" or "Today" then depends only on the
    // fake clock, which the fixture sets to localDate(14, 12).
    return Date::fromQDateTime(QDateTime(QDate(2023, 11, day), QTime(hour, minute, second)));
}

// Builds count messages, oldest first, the last one sent at newest and each one spacing seconds
// after the one before. Example: count 3 with the default 120 gives newest-240 s, newest-120 s and
// newest, with ids old-0 to old-2. Two minutes apart, no row falls within a minute of the next, so
// every row keeps its time.
ChatMessages history(int count, Date newest, double spacing = 120) {
    ChatMessages messages;
    for (int index = 0; index < count; ++index) {
        // Index count-1 gets an offset of zero, so the last message is exactly newest; index 0 is
        // the oldest.
        const Date sent = newest.addingTimeInterval(-spacing * (count - 1 - index));
        const QString id = QStringLiteral("old-%1").arg(index);
        // Indices 0, 3, 6 and so on come from the peer and the rest are the member's. A page
        // therefore mixes received and sent cells.
        messages.push_back(index % 3 == 0 ? theirs(id, sent, QStringLiteral("Message %1").arg(index))
                                          : mine(id, sent, QStringLiteral("Message %1").arg(index)));
    }
    // An empty container for a count of zero, which the paging case with nothing stored relies on.
    return messages;
}

// Each test gets a fresh scripted world and window. The constructor binds the manual deferred
// executor and the fake clock into the world's injector before any test calls open, so the screen
// resolves these two rather than real ones. Members are built in declaration order, and the
// destructor body runs before any of them is destroyed.
class ChatScreenTest : public testing::Test {
protected:
    ChatScreenTest() {
        // Bound before open, so the hash messages a photo send schedules wait in the manual
        // executor until a test runs them.
        w.world.injector.bindInstance<DeferredBlockExecutor>(deferred);
        w.world.injector.bindInstance<DeviceCurrentDateProvider>(clock);
    }
    // A photo's hash message waits here; it must not keep the conversation past the world.
    ~ChatScreenTest() override {
        // runNext reports whether it ran a block, so the loop stops only once nothing is left.
        // Blocks queued by blocks run here are run as well. This happens while w, declared before
        // deferred, is still alive.
        while (deferred->runNext()) {
        }
    }

    // The alert or sheet the screen presents, once it shows.
    std::shared_ptr<ui::AlertController> presented() {
        // Returns null whenever the top controller is not an alert, so ASSERT_TRUE(presented())
        // also checks that a sheet is up.
        return std::dynamic_pointer_cast<ui::AlertController>(w.window.topViewController());
    }
    // A fatal assertion here leaves only this helper, not the calling test. Callers that go on
    // after choose rely on the expectations that follow it.
    void choose(const QString& title) {
        const auto sheet = presented();
        ASSERT_TRUE(sheet);
        ui::View* button = test::findViewByLabel(sheet->view(), title);
        ASSERT_TRUE(button) << title.toStdString();
        test::tap(button);
        w.settle();
    }
    // The labels come in the callout's subview order. The result is an empty list when the shared
    // menu has no view.
    QStringList menuTitles() const {
        QStringList titles;
        // The menu is the platform's shared singleton, so what it shows can outlive one cell's
        // long press.
        if (ui::View* callout = ui::MenuController::sharedMenuController().menuView()) {
            for (ui::View* item : callout->subviews()) titles << item->accessibilityLabel();
        }
        return titles;
    }
    // The bottom of what a row's cell shows, in the cell.
    static double contentBottom(ui::CollectionViewCell* cell) {
        double bottom = 0;
        for (ui::View* view : cell->contentView()->subviews()) {
            if (!view->isHidden() && view->frame().height() > 0)
                bottom = std::max(bottom, view->frame().bottom());
        }
        return bottom;
    }
    bool scrolledToEnd() const {
        ui::CollectionView* list = w.list();
        // A one-point tolerance absorbs fractional offsets from cell sizing.
        return std::abs(list->contentOffset().y() - list->maximumContentOffset().y()) < 1;
    }
    // A plain controller passed as the bar argument when a test calls the screen's input-bar
    // delegate methods directly instead of going through the real bar.
    ui::ViewController bar;
    test::ChatScreenTestWorld w;
    std::shared_ptr<test::ManualDeferredBlockExecutor> deferred =
        std::make_shared<test::ManualDeferredBlockExecutor>();
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>(localDate(14, 12));
    // Records every analytics event posted while the fixture lives. The two keys are the
    // attributes the sending tests read back, and the text test compares its attribute map whole
    // against exactly those two.
    test::RecordingAnalytics analytics{{ATTRIBUTE_message_id, ATTRIBUTE_target_profile_id}};
};

// ----- Rows

TEST(ChatSentTimeRule, ARowHidesItsTimeOnlyForANextRowOfItsStatusLessThanAMinuteLater) {
    // A case gives the gap in seconds from the current row to the next, the next row's status, and
    // whether the current row counts as within a minute, which hides its time.
    struct Case {
        const char* name;
        double gap;
        quint32 nextStatus;
        bool within;
    };
    const Date first = localDate(14, 10);
    // The first two cases pin the boundary: 59 s is within and 60 s is not, so the rule is
    // strictly under a minute. A next row of a different status is never within, even 5 s later. A
    // next row dated 30 s earlier still counts as within.
    for (const Case& c :
         {Case{"59 s", 59, ChatMessageStatusSent, true}, Case{"60 s", 60, ChatMessageStatusSent, false},
          Case{"sent then failed", 5, ChatMessageStatusFailed, false},
          Case{"negative gap", -30, ChatMessageStatusSent, true}}) {
        const auto next = mine("b", first.addingTimeInterval(c.gap), "b", c.nextStatus);
        // A static method, so the rule is checked with no screen or conversation at all.
        EXPECT_EQ(ChatViewController::isCurrentMessageWithinAMinuteOf(*mine("a", first), *next), c.within)
            << c.name;
    }
}

TEST_F(ChatScreenTest, RowsShowTheirTimesByTheMinuteRuleAndDayLabelsOnTheOldestRowOfEachDay) {
    // Opened with nothing stored, so the six rows below are the only ones.
    w.open();
    // Day 12 has a at 10:00:00, b 59 s later and c 60 s after b. Day 13 has d and a failed e 10 s
    // after it. f is on day 14, the clock's day.
    w.conversation->addMessages({theirs("a", localDate(12, 10, 0, 0)), theirs("b", localDate(12, 10, 0, 59)),
                                 theirs("c", localDate(12, 10, 1, 59)), mine("d", localDate(13, 9)),
                                 mine("e", localDate(13, 9, 0, 10), "Not gone", ChatMessageStatusFailed),
                                 mine("f", localDate(14, 8))},
                                true);
    w.settle();
    ASSERT_EQ(w.rows(), 6);
    // Uses the default QLocale, so the expected weekday follows the machine's locale as the cells
    // do, not a fixed language.
    const QString weekday = QLocale().dayName(QDate(2023, 11, 12).dayOfWeek());
    struct Row {
        std::optional<QString> day;
        bool time;
    };
    // Worked through the minute rule: a is within a minute of b, so it hides its time and carries
    // the day's weekday. b is 60 s from c, so it shows its time. c is its day's last row. d shows
    // "Yesterday" and its time because e differs in status. e is failed, so its time is hidden. f
    // shows "Today".
    const Row expected[] = {{weekday, false},    {std::nullopt, true},  {std::nullopt, true},
                            {"Yesterday", true}, {std::nullopt, false}, {"Today", true}};
    for (int row = 0; row < 6; ++row) {
        // Each row is scrolled to the middle first, because cellForItemAtIndexPath returns null
        // for rows off screen.
        w.list()->scrollToItem({0, row}, ui::CollectionView::ScrollPosition::CenteredVertically, false);
        w.settle();
        // static_cast assumes every row's cell, sent or received, is a MessageCellWithMarkers. A
        // later null check catches a missing cell but not a wrong type.
        auto* cell = static_cast<MessageCellWithMarkers*>(w.list()->cellForItemAtIndexPath({0, row}));
        ASSERT_TRUE(cell) << row;
        EXPECT_EQ(cell->groupedDateString(), expected[row].day) << row;
        // The failed row shows its failure in the time's place.
        const bool timeShown = cell->sentDateString().has_value() && !cell->sentDateLabel()->isHidden();
        EXPECT_EQ(timeShown, expected[row].time) << row;
        // Every row's cell fills the height the sizer gave it.
        EXPECT_DOUBLE_EQ(contentBottom(cell), cell->frame().height()) << row;
    }
    // Row 4 is e, the member's failed message, so its cell is a sent cell with the failure button
    // visible.
    EXPECT_FALSE(w.cellAt<SentMessageCell>(4)->failureButton()->isHidden());
    EXPECT_TRUE(w.cellAt<ReceivedMessageCell>(2) != nullptr);
}

// A message that fails at the end of a long conversation grows by its "Failed to send" line, which
// shows above the input bar, as a new row would.
TEST_F(ChatScreenTest, AFailedMessagesLineShowsAboveTheInputBar) {
    // Twenty stored rows make the store page full, so open asks the archive for nothing older. The
    // list is also long enough to scroll.
    w.storeMessages(history(20, localDate(14, 11)));
    w.open();
    const Date now = Date::now();
    // The same id is added twice, first sent and then failed. The second updates the existing row
    // rather than adding a new one, and that row grows by its failure line.
    w.conversation->addMessage(mine("going", now, "Going out", ChatMessageStatusSent));
    w.settle();
    w.conversation->addMessage(mine("going", now, "Going out", ChatMessageStatusFailed));
    w.settle();
    auto* cell = w.cellAt<SentMessageCell>(w.rows() - 1);
    ASSERT_TRUE(cell);
    ASSERT_FALSE(cell->failureTextLabel()->isHidden());
    ui::View* bar = w.chat->chatInputBarViewController()->view();
    // Measures the label's bottom edge in window coordinates, so it can be compared with the bar's
    // top in the same space.
    const auto bottomOfTheLine = [&] {
        ui::Label* line = cell->failureTextLabel();
        return line->mapTo(&w.window, QPoint(0, line->height())).y();
    };
    // Polled with runUntil because the list may reach its new end over several turns. The failure
    // message prints both positions.
    EXPECT_TRUE(test::runUntil([&] { return bottomOfTheLine() <= bar->mapTo(&w.window, QPoint(0, 0)).y(); }))
        << bottomOfTheLine() << " " << bar->mapTo(&w.window, QPoint(0, 0)).y();
    test::saveScreenshot(&w.window, "chat-failed-line-above-the-bar");
}

// ----- Paging

struct StorePageCase {
    const char* name;
    int stored;
    bool connected;
    bool archiveAsked;
};

// Each parameter case builds its own fixture, so the store, the inbox and its request log start
// empty every time.
class ChatStorePageTest : public ChatScreenTest, public testing::WithParamInterface<StorePageCase> {};

// From the cases below: only a page of under twenty, read while connected, asks the archive for
// older messages. Twenty, or no connection, asks nothing.
TEST_P(ChatStorePageTest, AStorePageUnderTwentyAsksTheArchiveOnlyWhileConnected) {
    const StorePageCase& c = GetParam();
    w.storeMessages(history(c.stored, localDate(14, 11)));
    // Set before open, because the screen reads the inbox's connection state while it loads its
    // first page.
    w.inbox->connected = c.connected;
    w.open();
    w.settle();
    EXPECT_EQ(w.rows(), c.stored);
    // Each open reads the store exactly once, whatever it finds there.
    EXPECT_EQ(w.inbox->count("stored"), 1);
    EXPECT_EQ(w.inbox->count("older"), c.archiveAsked ? 1 : 0);
    EXPECT_EQ(w.chat->isCurrentlyLoadingPreviousMessages(), c.archiveAsked);
    // Catching up with newer messages goes with the connection, after the store's page and the
    // archive's newest page were asked for: the newest rows come first.
    EXPECT_EQ(w.inbox->count("newer"), c.connected ? 1 : 0);
    // Keeps only the paging requests. Others, such as marking messages displayed, are left out of
    // the order check.
    QStringList paging;
    for (const QString& request : w.inbox->requests) {
        if (request == "stored" || request == "older" || request == "newer") paging << request;
    }
    QStringList expected{"stored"};
    if (c.archiveAsked) expected << "older";
    if (c.connected) expected << "newer";
    EXPECT_EQ(paging, expected);
    // The header may not exist, for example with no rows, so its visibility is checked only when
    // the list made one. It is hidden exactly when disconnected.
    auto* header = w.list()->supplementaryView(ui::CollectionView::ElementKindSectionHeader, {0, 0});
    if (header) {
        EXPECT_EQ(header->isHidden(), !c.connected);
    }
    // The title's loading overlay is the reverse of the connection: it shows while disconnected.
    EXPECT_EQ(w.chat->chatTitleView()->loadingOverlay()->isHidden(), c.connected);
    // An empty list has no end to be at, so the scroll check is skipped for the case with nothing
    // stored.
    if (c.stored > 0) {
        EXPECT_TRUE(scrolledToEnd());
    }
}

// The name lambda turns each case's name into the test's suffix, so failures read as, for example,
// Pages/ChatStorePageTest.NineteenConnected.
INSTANTIATE_TEST_SUITE_P(Pages, ChatStorePageTest,
                         testing::Values(StorePageCase{"NineteenConnected", 19, true, true},
                                         StorePageCase{"TwentyConnected", 20, true, false},
                                         StorePageCase{"NineteenDisconnected", 19, false, false},
                                         StorePageCase{"NothingDisconnected", 0, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovrin

namespace tovrin {
namespace {

// Copies the shared pointers into the element type the archive calls take; the messages themselves
// are shared, not copied.
std::vector<std::shared_ptr<DirectedMessage>> directed(const ChatMessages& messages) {
    return {messages.begin(), messages.end()};
}

// Nothing is stored, so the page is under twenty and the connected inbox is asked once for older
// messages. That request is what the archived page below answers.
TEST_F(ChatScreenTest, ArchivedRowsEndAnEmptyListAtItsBottomAndOlderOnesKeepTheRowsOnScreenStill) {
    w.open();
    ASSERT_EQ(w.inbox->count("older"), 1);
    ASSERT_TRUE(w.chat->isCurrentlyLoadingPreviousMessages());
    // The false marks the history as going on. Later tests end it with true and an empty page.
    w.conversation->addArchivedMessages(directed(history(30, localDate(14, 11))), false,
                                        ArchiveQueryFetchingDirectionOlder);
    w.settle();
    EXPECT_EQ(w.rows(), 30);
    EXPECT_FALSE(w.chat->isCurrentlyLoadingPreviousMessages());
    EXPECT_TRUE(scrolledToEnd());

    // Scrolls away from the end, so the rows on screen are somewhere in the middle of the thirty.
    test::scrollTo(w.list(), QPointF(0, 300));
    w.settle();
    const auto visible = w.list()->indexPathsForVisibleItems();
    ASSERT_FALSE(visible.empty());
    // The middle of the visible rows is sure to be on screen wholly, which makes its position a
    // reliable reference.
    const int row = visible[visible.size() / 2].item;
    const QString id = w.conversation->messageAtIndex(std::size_t(row))->messageID();
    ui::CollectionViewCell* before = w.list()->cellForItemAtIndexPath({0, row});
    // The row's position on screen before the older page lands.
    const double top = before->convertRect(before->bounds(), nullptr).top();

    ChatMessages older;
    for (int index = 0; index < 30; ++index)
        older.push_back(theirs(QStringLiteral("older-%1").arg(index), localDate(13, 8, index)));
    w.conversation->addArchivedMessages(directed(older), false, ArchiveQueryFetchingDirectionOlder);
    w.settle();
    ASSERT_EQ(w.rows(), 60);
    EXPECT_EQ(w.conversation->messageAtIndex(std::size_t(row + 30))->messageID(), id);
    ui::CollectionViewCell* after = w.list()->cellForItemAtIndexPath({0, row + 30});
    ASSERT_TRUE(after);
    // Within half a point: the list moved its offset by the inserted height, so the row the member
    // was reading stays still.
    EXPECT_NEAR(after->convertRect(after->bounds(), nullptr).top(), top, 0.5);
}

// A page lands below the rows on screen, short of the list's end: they stay where they are, as they
// do for a page above them; rows that end the list show, as live ones do.
TEST_F(ChatScreenTest, ACatchUpPageBelowTheRowsOnScreenLeavesThemStillAndAListAtItsEndFollows) {
    // Thirty archived rows, the newest at 11:00 and the one before it at 10:58, two minutes apart.
    w.open();
    w.conversation->addArchivedMessages(directed(history(30, localDate(14, 11))), false,
                                        ArchiveQueryFetchingDirectionOlder);
    w.settle();
    test::scrollTo(w.list(), QPointF(0, 300));
    w.settle();
    const auto visible = w.list()->indexPathsForVisibleItems();
    ASSERT_FALSE(visible.empty());
    // One below the topmost visible row, which may be clipped at the list's top. The row chosen is
    // wholly on screen and lies above where the page will land.
    const int row = std::min_element(visible.begin(), visible.end())->item + 1;
    const QString id = w.conversation->messageAtIndex(std::size_t(row))->messageID();
    ui::CollectionViewCell* before = w.list()->cellForItemAtIndexPath({0, row});
    ASSERT_TRUE(before);
    const double top = before->convertRect(before->bounds(), nullptr).top();

    // Twenty peer rows at hour:minute, one second apart from second 1 to second 20. With 10 and 58
    // they fall between 10:58:00 and 11:00, the newest row but one and the newest.
    const auto newerPage = [](const QString& prefix, int hour, int minute) {
        ChatMessages newer;
        for (int index = 0; index < 20; ++index)
            newer.push_back(theirs(QStringLiteral("%1-%2").arg(prefix).arg(index),
                                   localDate(14, hour, minute, index + 1)));
        return directed(newer);
    };
    // Between the newest row but one and the newest.
    w.conversation->addArchivedMessages(newerPage("newer", 10, 58), false,
                                        ArchiveQueryFetchingDirectionNewer);
    w.settle();
    ASSERT_EQ(w.rows(), 50);
    // The page went in below the reference row, so its index and its position are both unchanged.
    EXPECT_EQ(w.conversation->messageAtIndex(std::size_t(row))->messageID(), id);
    ui::CollectionViewCell* after = w.list()->cellForItemAtIndexPath({0, row});
    ASSERT_TRUE(after);
    EXPECT_NEAR(after->convertRect(after->bounds(), nullptr).top(), top, 0.5);

    // After the newest, with the rows on screen where they were.
    w.conversation->addArchivedMessages(newerPage("newest", 13, 0), false,
                                        ArchiveQueryFetchingDirectionNewer);
    w.settle();
    ASSERT_EQ(w.rows(), 70);
    EXPECT_TRUE(scrolledToEnd());
}

// Opened on rows held from elsewhere, a copy of the thirtieth of sixty stored messages at its place
// and a newer message, the chat reads the store from its newest: the page lands among the rows on
// screen, every stored message of it once and in order, and the list stays at its end.
TEST_F(ChatScreenTest, AStorePageAmongRowsHeldFromElsewhereShowsEachStoredRowAndLeavesTheListAtItsEnd) {
    // The expected rows are stored indices 10 to 59 followed by the newer row. That is fifty
    // stored messages ending at the newest, and the held copy of index 29 appears among them once.
    const ChatMessages stored = history(60, localDate(14, 11));
    w.storeMessages(stored);
    const auto after = theirs("after", localDate(14, 11, 30), QStringLiteral("After the copy"));
    // The copy and the newer message are in the conversation before the screen opens, so the
    // store's page must merge with them rather than append.
    w.conversation->addMessages({stored[29], after}, false);
    w.open();
    QStringList expected;
    for (std::size_t index = 10; index < stored.size(); ++index) expected << stored[index]->messageID();
    expected << after->messageID();
    QStringList shown;
    for (const auto& message : w.conversation->messages()) shown << message->messageID();
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(scrolledToEnd());
    ASSERT_TRUE(w.cellAt<ReceivedMessageCell>(w.rows() - 1));
    EXPECT_EQ(w.cellAt<ReceivedMessageCell>(w.rows() - 1)->text(), "After the copy");
}

TEST_F(ChatScreenTest, ALiveMessageIsInsertedScrolledToAndMarkedDisplayed) {
    w.storeMessages(history(30, localDate(14, 11)));
    w.open();
    // Scrolled to the top first, so that ending up at the end below can only come from the live
    // message.
    test::scrollTo(w.list(), w.list()->minimumContentOffset());
    w.settle();
    // Half an hour after the newest stored row, so the message takes the last place.
    w.conversation->addMessage(theirs("live", localDate(14, 11, 30), QStringLiteral("Are you there?")));
    w.settle();
    ASSERT_EQ(w.rows(), 31);
    EXPECT_TRUE(scrolledToEnd());
    ASSERT_TRUE(w.cellAt<ReceivedMessageCell>(30));
    EXPECT_EQ(w.cellAt<ReceivedMessageCell>(30)->text(), "Are you there?");
    // The inbox records that the message was marked displayed because the screen showed it.
    EXPECT_TRUE(w.inbox->requests.contains("displayed live"));
}

// A burst of live messages, each handed over before the list caught up with the one before: every
// row the list shows, and every message cell a screen reader can reach, reads as the conversation's
// message of that row, once each and in order.
TEST_F(ChatScreenTest, ABurstOfLiveMessagesShowsEachRowOnceAndInOrderAtEveryStep) {
    w.storeMessages(history(3, localDate(14, 11)));
    w.open();
    // Runs after every message, as it is during the burst and again after settling.
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const ui::IndexPath& path : w.list()->indexPathsForVisibleItems()) {
            const auto* cell = qobject_cast<MessageCellWithMarkers*>(w.list()->cellForItemAtIndexPath(path));
            ASSERT_TRUE(cell) << path.item;
            // Every message in this test is a text. A null cast would mean the row and the
            // conversation no longer line up.
            const auto* message = dynamic_cast<const TextMessage*>(
                w.conversation->messageAtIndex(std::size_t(path.item)).get());
            ASSERT_TRUE(message);
            EXPECT_EQ(cell->text(), message->text().value_or(QString()));
        }
        // Keyed by each cell's vertical position, so the map's values come out top to bottom. A
        // spoken label seen twice fails before it is inserted.
        QMap<double, QString> reachable;
        for (auto* cell : w.list()->findChildren<MessageCellWithMarkers*>()) {
            // Cells kept for reuse but hidden from the list are not reachable by a screen reader
            // and are skipped.
            if (!cell->isVisibleTo(w.list())) continue;
            EXPECT_FALSE(reachable.values().contains(cell->spokenMessage()))
                << cell->spokenMessage().toStdString();
            reachable.insert(cell->mapTo(w.list(), QPoint(0, 0)).y(), cell->spokenMessage());
        }
        QList<int> burst;
        for (const QString& label : reachable) {
            // Takes the last comma-separated part of the spoken label as the text. "Burst N"
            // becomes N after its six-character prefix.
            const QString text = label.section(", ", -1);
            if (text.startsWith("Burst ")) burst << text.mid(6).toInt();
        }
        // The burst numbers, read top to bottom, must rise, so no reused cell shows an older
        // message below a newer one.
        EXPECT_TRUE(std::is_sorted(burst.begin(), burst.end()))
            << reachable.values().join(" | ").toStdString();
    };
    // Fourteen messages, each one second after the last, starting at 12:00:01.
    for (int index = 1; index <= 14; ++index) {
        w.conversation->addMessage(theirs(QStringLiteral("burst-%1").arg(index), localDate(14, 12, 0, index),
                                          QStringLiteral("Burst %1").arg(index)));
        // The main queue is drained only after odd messages. Each even message is therefore handed
        // over before the list caught up with the one before it.
        if (index % 2) test::drainMainQueue();
        check("during the burst");
    }
    w.settle();
    check("after the burst");
    EXPECT_TRUE(w.cellAt<ReceivedMessageCell>(w.rows() - 1));
}

// A message that lands next to rows on screen changes what they show: the row before it may lose its
// time (the minute rule), the row after it its day label. They show it in the turn the message lands,
// in the height the list gives them, as the objects a screen reader holds: left as they were until
// a later turn, a row stood in a frame sized for what it no longer showed, its bubble clipped away,
// heard hidden and shown again.
struct LandingCase {
    const char* name;
    Date sent;
    // Each row's text, whether it shows a day label and whether it shows its time, once it landed.
    std::vector<std::tuple<QString, bool, bool>> rows;
};

class ChatLandingMessageTest : public ChatScreenTest, public testing::WithParamInterface<LandingCase> {};

TEST_P(ChatLandingMessageTest, RowsNextToALandingMessageShowWhatItChangesInTheTurnItLands) {
    const LandingCase& c = GetParam();
    // The two rows are five minutes apart, so each one shows its time and only First shows the day
    // label.
    w.storeMessages(
        {theirs("first", localDate(14, 11), "First"), theirs("second", localDate(14, 11, 5), "Second")});
    // Created before open, so it can hear every accessibility show and hide. What open caused is
    // forgotten below.
    test::HeardShowings heard;
    w.open();
    ASSERT_EQ(w.rows(), 2);
    // The accessibility object's unique id. If it stays the same, a screen reader keeps the object
    // it holds.
    const auto objectOf = [](ui::View* cell) {
        return QAccessible::uniqueId(QAccessible::queryAccessibleInterface(cell));
    };
    // What a screen reader holds for each row on screen: its cell's object.
    std::map<QString, std::pair<ui::View*, QAccessible::Id>> held;
    for (int row = 0; row < 2; ++row) {
        auto* cell = w.cellAt<ReceivedMessageCell>(row);
        ASSERT_TRUE(cell);
        held[cell->text()] = {cell, objectOf(cell)};
    }
    // Clears what the screen announced while opening, so that only the landing is judged.
    heard.forget();

    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(w.rows(), int(c.rows.size()));
        for (int row = 0; row < w.rows(); ++row) {
            const auto& [text, day, time] = c.rows[std::size_t(row)];
            auto* cell = w.cellAt<ReceivedMessageCell>(row);
            ASSERT_TRUE(cell) << row;
            EXPECT_EQ(cell->text(), text) << row;
            EXPECT_EQ(cell->groupedDateString().has_value(), day) << text.toStdString();
            EXPECT_EQ(cell->sentDateString().has_value(), time) << text.toStdString();
            EXPECT_DOUBLE_EQ(contentBottom(cell), cell->frame().height()) << text.toStdString();
            // A row that was there is the object it was.
            if (const auto was = held.find(text); was != held.end()) {
                EXPECT_EQ(cell, was->second.first) << text.toStdString();
                EXPECT_EQ(objectOf(cell), was->second.second) << text.toStdString();
            }
        }
    };
    // Checked once before any settle, so whatever the landing changes in its neighbours must
    // already show in the same turn.
    w.conversation->addMessage(theirs("landing", c.sent, "Landing"));
    check("as it lands");
    w.settle();
    check("settled");
    // Only the new row is heard coming, and no row going.
    ui::View* landing = nullptr;
    for (int row = 0; row < w.rows(); ++row)
        if (w.cellAt<ReceivedMessageCell>(row)->text() == "Landing")
            landing = w.cellAt<ReceivedMessageCell>(row);
    ASSERT_TRUE(landing);
    // For both the message cells and their media containers, every announcement heard must be the
    // landing cell being shown. Any hide, or any show of another row, fails.
    for (const QString& rows :
         {QStringLiteral("ReceivedMessageCell"), QStringLiteral("MessageMediaContainer")})
        for (const test::HeardShowing& one : heard.of(rows))
            EXPECT_TRUE(one.shown && one.id == objectOf(landing))
                << "told " << (one.shown ? "showing" : "hidden") << ": " << rows.toStdString() << " "
                << one.name.toStdString();
}

// Worked cases against 11:00 and 11:05. At 10:59:50 the new row becomes the day's first: it takes
// the day label and hides its time, being 10 s before First. At 11:00:30, First hides its time. At
// 11:05:20, Second hides its time.
INSTANTIATE_TEST_SUITE_P(
    Rows, ChatLandingMessageTest,
    testing::Values(LandingCase{"BeforeTheDaysFirstRow",
                                localDate(14, 10, 59, 50),
                                {{"Landing", true, false}, {"First", false, true}, {"Second", false, true}}},
                    LandingCase{"WithinAMinuteAfterTheFirstRow",
                                localDate(14, 11, 0, 30),
                                {{"First", true, false}, {"Landing", false, true}, {"Second", false, true}}},
                    LandingCase{"WithinAMinuteAfterTheLastRow",
                                localDate(14, 11, 5, 20),
                                {{"First", true, true}, {"Second", false, false}, {"Landing", false, true}}}),
    [](const testing::TestParamInfo<LandingCase>& info) { return std::string(info.param.name); });

// Each condition except the first breaks exactly one of the requirements for asking: being at the
// top, being idle, history left, or being visible.
enum class OlderCondition { AtTopIdleVisible, NotAtTop, LoadingAlready, Exhausted, Covered };

struct OlderCase {
    const char* name;
    OlderCondition condition;
    bool asks;
};

class ChatOlderPagesTest : public ChatScreenTest, public testing::WithParamInterface<OlderCase> {};

TEST_P(ChatOlderPagesTest, OlderPagesAreAskedOnlyWhenVisibleAtTheTopIdleAndNotExhausted) {
    const OlderCase& c = GetParam();
    // For LoadingAlready, nineteen stored rows make open itself ask the archive, so a run of older
    // pages is already under way. The other conditions store twenty-five, which asks nothing at
    // open.
    w.storeMessages(history(c.condition == OlderCondition::LoadingAlready ? 19 : 25, localDate(14, 11)));
    w.open();
    if (c.condition == OlderCondition::Exhausted) {
        // An empty page marked as the end exhausts the history. The header then collapses to a
        // height of 1.
        w.conversation->addArchivedMessages({}, true, ArchiveQueryFetchingDirectionOlder);
        w.settle();
        EXPECT_EQ(w.chat->referenceSizeForHeaderInSection(*w.list(), 0)->height(), 1.0);
    }
    if (c.condition == OlderCondition::Covered) {
        // Pushes a plain controller over the chat, so the chat is no longer the screen on top.
        w.navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
        w.settle();
    }
    // NotAtTop leaves the list at its end, where open put it.
    if (c.condition != OlderCondition::NotAtTop) test::scrollTo(w.list(), w.list()->minimumContentOffset());
    const qsizetype stored = w.inbox->count("stored");
    // A sign-in of the chat client pages older messages in when the conditions hold.
    w.world.notificationCenter->post(ChatCenterDidAuthenticateXMPPNotification);
    w.settleStore();
    // Asking for older pages starts with one more store read, and no read at all when the
    // conditions fail.
    EXPECT_EQ(w.inbox->count("stored"), stored + (c.asks ? 1 : 0));
    if (c.asks) {
        // The store had nothing older; its answer comes back through its queue.
        EXPECT_TRUE(test::runUntil([&] { return w.inbox->count("older") == 1; }));
    }
}

INSTANTIATE_TEST_SUITE_P(Conditions, ChatOlderPagesTest,
                         testing::Values(OlderCase{"AtTopIdleVisible", OlderCondition::AtTopIdleVisible,
                                                   true},
                                         OlderCase{"NotAtTop", OlderCondition::NotAtTop, false},
                                         OlderCase{"LoadingAlready", OlderCondition::LoadingAlready, false},
                                         OlderCase{"Exhausted", OlderCondition::Exhausted, false},
                                         OlderCase{"Covered", OlderCondition::Covered, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The conversation is the member's who opened it: its failure told after that member signed out
// shows to nobody.
TEST_F(ChatScreenTest, AFailedArchivePageOfAMemberWhoSignedOutShowsNoBanner) {
    w.storeMessages(history(25, localDate(14, 11)));
    w.open();
    // Advancing the session generation makes the failure below belong to a session that has ended.
    w.world.injector.get<SessionGeneration>()->advance();
    w.conversation->didFailToAddArchivedMessages();
    w.settle();
    EXPECT_TRUE(w.statusMessages->texts.isEmpty()) << w.statusMessages->texts.join(", ").toStdString();
}

TEST_F(ChatScreenTest, AFailedArchivePageShowsTheBannerAndAnExhaustedHistoryCollapsesTheHeader) {
    w.storeMessages(history(25, localDate(14, 11)));
    w.open();
    // Scrolled to the top so that the loading header is on screen and laid out.
    test::scrollTo(w.list(), w.list()->minimumContentOffset());
    w.settle();
    auto* header = w.list()->supplementaryView(ui::CollectionView::ElementKindSectionHeader, {0, 0});
    ASSERT_TRUE(header);
    EXPECT_FALSE(header->isHidden());
    EXPECT_EQ(header->frame().height(), LoadingMessagesCell::naturalSize().height());

    w.conversation->didFailToAddArchivedMessages();
    w.settle();
    EXPECT_EQ(w.statusMessages->texts, QStringList{"There was a problem loading older messages. Try again."});
    EXPECT_EQ(w.statusMessages->styles, std::vector<qint64>{StatusMessageStyleError});
    // After the failure the offset is at least the header's height, so the loading header is
    // scrolled out of sight.
    EXPECT_GE(w.list()->contentOffset().y(), LoadingMessagesCell::naturalSize().height());

    // The end of the history hides the header and collapses it to one point, even when scrolled
    // back to the top.
    w.conversation->addArchivedMessages({}, true, ArchiveQueryFetchingDirectionOlder);
    w.settle();
    test::scrollTo(w.list(), w.list()->minimumContentOffset());
    w.settle();
    header = w.list()->supplementaryView(ui::CollectionView::ElementKindSectionHeader, {0, 0});
    ASSERT_TRUE(header);
    EXPECT_TRUE(header->isHidden());
    EXPECT_EQ(header->frame().height(), 1.0);
}

// A run of older pages is under way from the store's read until the conversation ends it: a page on
// the way is not its end, and another scroll to the top meanwhile asks nothing again. Otherwise it
// reads the store once more and has its archive request dropped while the run's page is still coming.
TEST_F(ChatScreenTest, ARunOfOlderPagesIsUnderWayFromTheStoresReadUntilTheConversationEndsIt) {
    w.storeMessages(history(25, localDate(14, 11)));
    w.open();
    // Twenty-five stored rows, so open starts no run of older pages.
    ASSERT_FALSE(w.chat->isCurrentlyLoadingPreviousMessages());
    test::scrollTo(w.list(), w.list()->minimumContentOffset());
    w.settle();
    const qsizetype stored = w.inbox->count("stored");
    w.world.notificationCenter->post(ChatCenterDidAuthenticateXMPPNotification);
    // Loading is set as the store read starts, before it answers. The second sign-in below
    // therefore finds a run under way.
    EXPECT_TRUE(w.chat->isCurrentlyLoadingPreviousMessages()) << "while the store reads";
    w.world.notificationCenter->post(ChatCenterDidAuthenticateXMPPNotification);
    w.settleStore();
    // Two sign-ins gave one store read.
    EXPECT_EQ(w.inbox->count("stored"), stored + 1);
    ASSERT_TRUE(test::runUntil([&] { return w.inbox->count("older") == 1; }));
    EXPECT_TRUE(w.chat->isCurrentlyLoadingPreviousMessages());

    // A page whose oldest position moved: the conversation asks on, and the run goes on with it.
    w.conversation->setArchiveMessageResultIDs(ArchiveMessageResultIDs("r1", "r9"));
    w.conversation->addArchivedMessages(directed({theirs("page-1", localDate(14, 9), "Earlier")}), false,
                                        ArchiveQueryFetchingDirectionOlder);
    w.settle();
    // The one-message page lands above the twenty-five rows.
    EXPECT_EQ(w.rows(), 26);
    // The conversation went on to ask the archive for the next page, and the screen stays loading
    // meanwhile.
    EXPECT_EQ(w.inbox->count("older"), 2);
    EXPECT_TRUE(w.chat->isCurrentlyLoadingPreviousMessages());
    test::scrollTo(w.list(), w.list()->minimumContentOffset());
    w.world.notificationCenter->post(ChatCenterDidAuthenticateXMPPNotification);
    w.settleStore();
    // A scroll to the top and a sign-in during the run read nothing more from the store.
    EXPECT_EQ(w.inbox->count("stored"), stored + 1);

    // The history's start ends it.
    w.conversation->addArchivedMessages({}, true, ArchiveQueryFetchingDirectionOlder);
    w.settle();
    EXPECT_FALSE(w.chat->isCurrentlyLoadingPreviousMessages());
}

TEST_F(ChatScreenTest, TheChatClientsSignInAndDisconnectionReachTheTitleAndThePaging) {
    w.storeMessages(history(25, localDate(14, 11)));
    w.open();
    ChatTitleView* title = w.chat->chatTitleView().get();
    EXPECT_TRUE(title->loadingOverlay()->isHidden());
    // A disconnect from the chat client shows the title's loading overlay.
    w.world.notificationCenter->post(XMPPStreamDidDisconnectNotification);
    w.settle();
    EXPECT_FALSE(title->loadingOverlay()->isHidden());
    test::saveScreenshot(&w.window, "chat-disconnected");
    // Back at the top, so the sign-in below also pages older messages in.
    test::scrollTo(w.list(), w.list()->minimumContentOffset());
    w.world.notificationCenter->post(ChatCenterDidAuthenticateXMPPNotification);
    w.settle();
    EXPECT_TRUE(title->loadingOverlay()->isHidden());
    // Counting those made at open, the sign-in adds one newer request and one store read, as the
    // list sits at the top.
    EXPECT_EQ(w.inbox->count("newer"), 2);
    EXPECT_EQ(w.inbox->count("stored"), 2);
}

// The peer's presence is the session's: the record the chat was opened with gives way to the one the
// session holds, where the inbox row and the grid read it, and the title follows it as it changes
// (a grid page, the conversation list, the peer's profile fetched).
TEST_F(ChatScreenTest, TheTitleShowsThePresenceTheSessionHoldsForThePeerAsItChanges) {
    const auto users = w.world.injector.get<NearbyUserManager>();
    // The session's record marks the peer online, while the chat is opened below with a record
    // marking them offline. The title follows the session's.
    users->saveNearbyUser(w.peer(1500, std::nullopt, true), false);
    w.storeMessages(history(3, localDate(14, 11)));
    w.open(w.peer(1500, std::nullopt, false));
    ui::Label* name = w.chat->chatTitleView()->displayNameLabel();
    EXPECT_EQ(name->accessibilityLabel(), "Online - Robin");

    // saveNearbyUsers returns something to wait on. Once it is done, the session's record, and
    // with it the title, reads offline.
    ASSERT_TRUE(test::waitFor(users->saveNearbyUsers({w.peer(1500, std::nullopt, false)})));
    EXPECT_EQ(name->accessibilityLabel(), "Offline - Robin");
    // A single save changes the title at once, with no settle in between.
    users->saveNearbyUser(w.peer(std::nullopt, std::nullopt, true), true);
    EXPECT_EQ(name->accessibilityLabel(), "Online - Robin");
    EXPECT_TRUE(w.chat->chatTitleView()->isOnline());
}

// ----- Sending

TEST_F(ChatScreenTest, ATextGoesThroughTheBarWithItsSoundAndEventThenShowsSentAndDelivered) {
    // A second recorder for the referring screen, alive for this test only.
    test::RecordingAnalytics referring{{ATTRIBUTE_referring_screen}};
    w.open();
    w.chat->chatInputBarViewControllerDidTapSendWithText(bar, "Hello there ");
    EXPECT_EQ(w.inbox->requests.filter("text"), QStringList{"text Hello there "});
    // The audio double logs each sound played: one per text sent.
    EXPECT_EQ(w.audio->log, QStringList{"play SendChat"});
    ASSERT_EQ(analytics.names, QStringList{EVENT_chat_sent});
    EXPECT_EQ(analytics.attributes[0],
              (QVariantMap{{"message_id", "sent-1"}, {"target_profile_id", ChatPeer}}));
    EXPECT_EQ(referring.attributes[0].value("referring_screen"), "Chat");
    w.settle();
    ASSERT_EQ(w.rows(), 1);
    auto* cell = w.cellAt<SentMessageCell>(0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->text(), "Hello there ");
    // Until the server acknowledges the message, the delivered label stays hidden.
    EXPECT_TRUE(cell->deliveredLabel()->isHidden());

    // An acknowledgement whose last argument is 0 turns the label to "Sent", and 1 turns it to
    // "Delivered" further down.
    w.conversation->addAcknowledgement(ChatMessageAcknowledgement("sent-1", ChatPeer, ChatPeer, 0));
    w.settle();
    EXPECT_EQ(w.cellAt<SentMessageCell>(0)->deliveredLabel()->text(), "Sent");
    w.conversation->addAcknowledgement(ChatMessageAcknowledgement("sent-1", ChatPeer, ChatPeer, 1));
    w.settle();
    EXPECT_EQ(w.cellAt<SentMessageCell>(0)->deliveredLabel()->text(), "Delivered");
    EXPECT_FALSE(w.cellAt<SentMessageCell>(0)->deliveredLabel()->isHidden());
}

// QImageReader::size reads the dimensions from the image's header, so the uploaded body's size is
// known without decoding it.
QSize jpegSize(const QByteArray& body) {
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).size();
}

TEST_F(ChatScreenTest, PhotosGoScaledToFitTwoThousandPointsEachWithItsEventAndOneSound) {
    // The two upload responses are served in order, one per photo, each with its own media hash.
    w.world.route("POST /v3/me/pics", std::vector<test::ScriptedResponse>{
                                          test::ScriptedResponse::json(200, R"({"mediaHash":"up-1"})"),
                                          test::ScriptedResponse::json(200, R"({"mediaHash":"up-2"})")});
    w.open();
    // Scaled to 2048 on its longer side, 3000 by 2000 becomes 2048 by 2000×2048/3000 = 1365.33.
    // The check accepts either rounding.
    QImage big(3000, 2000, QImage::Format_RGB32);
    big.fill(Qt::darkYellow);
    QImage small(100, 100, QImage::Format_RGB32);
    small.fill(Qt::darkBlue);
    w.chat->sendImages({big, small});
    // Two photos sent at once play a single sound.
    EXPECT_EQ(w.audio->log, QStringList{"play SendPhoto"});
    // The uploads are asynchronous, so the wait lasts until both photo events are in.
    ASSERT_TRUE(test::runUntil([&] { return analytics.names.count(EVENT_photo_sent) == 2; }));
    const auto uploads = w.world.requestsTo("POST /v3/me/pics");
    ASSERT_EQ(uploads.size(), 2);
    // A set, because the order in which the two uploads reached the server is not fixed.
    QSet<QSize> sizes{jpegSize(uploads[0].body), jpegSize(uploads[1].body)};
    EXPECT_TRUE(sizes.contains(QSize(2048, 1365)) || sizes.contains(QSize(2048, 1366))) << sizes.size();
    // A photo already within bounds goes at its own size.
    EXPECT_TRUE(sizes.contains(QSize(100, 100)));
    w.settle();
    ASSERT_EQ(w.rows(), 2);
    QStringList shown;
    for (const auto& message : w.conversation->messages()) shown << message->messageID();
    QStringList posted;
    // Each photo event carries the id of the row it made. Both lists are sorted so that only their
    // contents are compared.
    for (const auto& values : analytics.attributes) posted << values.value("message_id").toString();
    std::sort(shown.begin(), shown.end());
    std::sort(posted.begin(), posted.end());
    EXPECT_EQ(posted, shown);
    // Their hash messages follow 5 s later, under the same ids: the rows stay two.
    EXPECT_EQ(deferred->pendingDelays(), (std::vector<double>{5, 5}));
    // Running the deferred blocks sends the two hash messages. They reuse the rows' ids, so the
    // row count stays at two.
    while (deferred->runNext()) {
    }
    w.settle();
    EXPECT_EQ(w.inbox->requests.filter("photo").size(), 2);
    EXPECT_EQ(w.rows(), 2);
}

TEST_F(ChatScreenTest, PhotoHashesEachGoUnderANewIdWithOneSoundAndALocationWithItsOwn) {
    w.open();
    w.chat->chatInputBarViewControllerDidTapSendWithImageHashes(bar, {"h1", "h2", "h3"});
    // Each hash goes in its own request, in the order given, with its own new id, as the three
    // distinct ids below show.
    EXPECT_EQ(w.inbox->requests.filter("photo"), (QStringList{"photo h1", "photo h2", "photo h3"}));
    EXPECT_EQ(w.audio->log, QStringList{"play SendPhoto"});
    ASSERT_EQ(analytics.names, (QStringList{EVENT_photo_sent, EVENT_photo_sent, EVENT_photo_sent}));
    QSet<QString> ids;
    for (const auto& values : analytics.attributes) ids.insert(values.value("message_id").toString());
    EXPECT_EQ(ids.size(), 3);
    w.chat->sendImageHashes({});
    EXPECT_EQ(w.inbox->requests.filter("photo").size(), 3);
    EXPECT_EQ(w.audio->log, (QStringList{"play SendPhoto", "play SendPhoto"}));

    w.chat->chatInputBarViewControllerDidTapSendWithLocation(bar, Coordinate{59.91, 10.75});
    // A location is sent as latitude, comma, longitude.
    EXPECT_EQ(w.inbox->requests.filter("location"), QStringList{"location 59.91,10.75"});
    EXPECT_EQ(w.audio->log.last(), "play SendLocation");
    EXPECT_EQ(analytics.names.last(), EVENT_location_sent);
    EXPECT_EQ(analytics.attributes.back().value("message_id"), "sent-1");
    w.settle();
    // Three photo rows and one location row. The empty hash list added none.
    EXPECT_EQ(w.rows(), 4);
}

// One resend scenario: a factory for the failed message, the request expected to go out again, the
// sound, and the analytics event. An empty string means none of that kind.
struct ResendCase {
    const char* name;
    std::shared_ptr<ChatMessage> (*failed)();
    // A request ending in " as failed" marks a resend under the row's own id "failed".
    QString request;  // what goes out again; empty: nothing
    QString sound;
    QString event;
};

// Every factory uses the id "failed" and the status failed, so the rows differ only in what they
// carry.
std::shared_ptr<ChatMessage> failedText() {
    return mine("failed", Date::now(), "Try me", ChatMessageStatusFailed);
}
std::shared_ptr<ChatMessage> failedLocation() {
    return std::make_shared<LocationMessage>("failed", ChatMember, ChatPeer, Date::now(),
                                             ChatMessageStatusFailed, Coordinate{59.91, 10.75});
}
std::shared_ptr<ChatMessage> failedUnknownLocation() {
    return std::make_shared<LocationMessage>("failed", ChatMember, ChatPeer, Date::now(),
                                             ChatMessageStatusFailed, std::nullopt);
}
std::shared_ptr<ChatMessage> failedHash() {
    return std::make_shared<ImageMediaHashMessage>("failed", ChatMember, ChatPeer, Date::now(),
                                                   ChatMessageStatusFailed, "hash-9");
}
std::shared_ptr<ChatMessage> failedUpload() {
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    return std::make_shared<FailedToSendImageMessage>("failed", ChatMember, ChatPeer, Date::now(),
                                                      ChatMessageStatusFailed, image);
}
// An upload with a null image, which the Try Again expectations below treat as having nothing to
// send.
std::shared_ptr<ChatMessage> failedUploadWithoutImage() {
    return std::make_shared<FailedToSendImageMessage>("failed", ChatMember, ChatPeer, Date::now(),
                                                      ChatMessageStatusFailed, QImage());
}

class ChatResendTest : public ChatScreenTest, public testing::WithParamInterface<ResendCase> {};

TEST_P(ChatResendTest, TryAgainSendsTheFailedRowsContentAgainUnderItsIdOrUploadsAFailedPhotoAnew) {
    const ResendCase& c = GetParam();
    // Only the Upload case posts a photo. The route gives it a hash to come back with.
    w.world.route("POST /v3/me/pics", test::ScriptedResponse::json(200, R"({"mediaHash":"again"})"));
    w.open();
    w.conversation->addMessage(c.failed());
    w.settle();
    ASSERT_EQ(w.rows(), 1);
    auto* cell = w.cellAt<SentMessageCell>(0);
    ASSERT_TRUE(cell);
    // A failed row shows its failure button. Tapping it raises the sheet checked below.
    ASSERT_FALSE(cell->failureButton()->isHidden());
    test::tap(cell->failureButton());
    w.settle();
    ASSERT_TRUE(presented());
    EXPECT_EQ(presented()->title(), "This chat failed to send due to a bad connection");
    EXPECT_EQ(presented()->preferredStyle(), ui::AlertController::Style::ActionSheet);
    choose("Try Again");
    // Uploads answer asynchronously, so the test waits for the event before counting requests.
    // Cases with no event skip the wait.
    if (!c.event.isEmpty()) {
        EXPECT_TRUE(test::runUntil([&] { return analytics.names.contains(c.event); }));
    }
    w.settle();
    QStringList sent = w.inbox->requests.filter(QRegularExpression("^(text|photo|location)"));
    // For an upload, the inbox requests are replaced by whether any photo was posted, since the
    // upload goes over the web service rather than the inbox.
    if (QString(c.name) == QLatin1String("Upload"))
        sent = {w.world.requestsTo("POST /v3/me/pics").isEmpty() ? "" : "upload"};
    EXPECT_EQ(sent, c.request.isEmpty() ? QStringList{} : QStringList{c.request});
    EXPECT_EQ(w.audio->log, c.sound.isEmpty() ? QStringList{} : QStringList{"play " + c.sound});
    EXPECT_EQ(analytics.names, c.event.isEmpty() ? QStringList{} : QStringList{c.event});
    // Sent again, it is the one row of its id, sent; an upload is a new message; nothing else stays.
    QStringList rows;
    for (const auto& message : w.conversation->messages())
        rows << message->messageID() + (message->status() == ChatMessageStatusSent ? " sent" : " failed");
    // A resend under the same id leaves exactly one row, "failed", now sent. The analytics event
    // carries that same id.
    if (c.request.endsWith(" as failed")) {
        EXPECT_EQ(rows, QStringList{"failed sent"});
        EXPECT_EQ(analytics.attributes[0].value("message_id"), "failed");
    } else if (!c.request.isEmpty()) {
        ASSERT_EQ(rows.size(), 1);
        EXPECT_NE(rows[0], "failed sent");
    } else {
        EXPECT_TRUE(rows.isEmpty()) << rows.join(", ").toStdString();
    }
}

// Only UploadWithoutImage expects no request, no sound and no event.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ChatResendTest,
    testing::Values(ResendCase{"Text", &failedText, "text Try me as failed", "SendChat", EVENT_chat_sent},
                    ResendCase{"Location", &failedLocation, "location 59.91,10.75 as failed", "SendLocation",
                               EVENT_location_sent},
                    ResendCase{"UnknownLocation", &failedUnknownLocation, "location none as failed",
                               "SendLocation", EVENT_location_sent},
                    ResendCase{"PhotoHash", &failedHash, "photo hash-9 as failed", "SendPhoto",
                               EVENT_photo_sent},
                    ResendCase{"Upload", &failedUpload, "upload", "SendPhoto", EVENT_photo_sent},
                    ResendCase{"UploadWithoutImage", &failedUploadWithoutImage, "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The failed-send sheet was up when the chat client learnt the server had the text after all (its
// late acknowledgement, the peer's received marker, the archive): the row is sent, Try Again sends
// nothing.
TEST_F(ChatScreenTest, TryAgainOnATextTheServerTurnedOutToHaveSendsNothing) {
    w.open();
    const Date sent = Date::now();
    w.conversation->addMessage(mine("late", sent, "Try me", ChatMessageStatusFailed));
    w.settle();
    test::tap(w.cellAt<SentMessageCell>(0)->failureButton());
    w.settle();
    ASSERT_TRUE(presented());
    // With the sheet still up, the same id arrives as sent and is then acknowledged. Try Again
    // must find it sent and send nothing.
    w.conversation->addMessage(mine("late", sent, "Try me", ChatMessageStatusSent));
    w.conversation->addAcknowledgement(ChatMessageAcknowledgement("late", ChatPeer, ChatPeer, 0));
    choose("Try Again");
    EXPECT_TRUE(w.inbox->requests.filter(QRegularExpression("^(text|photo|location)")).isEmpty());
    EXPECT_TRUE(w.audio->log.isEmpty());
    EXPECT_TRUE(analytics.names.isEmpty());
    ASSERT_EQ(w.rows(), 1);
    auto* cell = w.cellAt<SentMessageCell>(0);
    ASSERT_TRUE(cell);
    // The row now shows as sent, with no failure button.
    EXPECT_TRUE(cell->failureButton()->isHidden());
    EXPECT_EQ(cell->deliveredLabel()->text(), "Sent");
}

// ----- The menu

TEST_F(ChatScreenTest, ALongPressOffersDeleteAndSavingATextOnlyDeleteOtherwiseAndAScrollHidesIt) {
    // Served at 300 by 200, so the photo row has an image to show.
    w.servePhoto("p", QSize(300, 200));
    w.open();
    // The member's text, the peer's photo (the true marks it as received, so row 1 is a received
    // cell) and the peer's location without a position.
    w.conversation->addMessages({mine("text", localDate(14, 10), "Save me"),
                                 photo("photo", localDate(14, 10, 5), "p", true, QSizeF(300, 200)),
                                 place("nowhere", localDate(14, 10, 10), std::nullopt)},
                                true);
    w.settle();
    ASSERT_EQ(w.rows(), 3);
    ui::MenuController& menu = ui::MenuController::sharedMenuController();

    // The menu stands just above the bubble held and leans to its side of the row.
    ui::View* mine = w.cellAt<SentMessageCell>(0)->messageMediaContainer();
    ASSERT_TRUE(test::longPress(mine));
    EXPECT_EQ(menuTitles(), (QStringList{"Delete", "Add to saved phrases"}));
    const QRect bubble(mine->mapTo(&w.window, QPoint(0, 0)), mine->size());
    const QRect callout(menu.menuView()->mapTo(&w.window, QPoint(0, 0)), menu.menuView()->size());
    // A sent bubble sits on the right, so the callout's centre lies more than 20 points right of
    // the window's middle.
    EXPECT_GT(callout.center().x(), w.window.width() / 2 + 20) << callout.center().x();
    // QRect::bottom is one pixel above the rectangle's lower edge. Adding one gives the edge
    // itself, which must sit within two points of the bubble's top.
    EXPECT_NEAR(callout.bottom() + 1, bubble.top(), 2);
    test::saveScreenshot(&w.window, "chat-menu");
    test::tap(test::findViewByLabel(menu.menuView(), "Add to saved phrases"));
    w.settle();
    EXPECT_TRUE(w.world.injector.get<SavedPhrasesManager>()->savedPhrases().contains("Save me"));

    ASSERT_TRUE(test::longPress(w.cellAt<ReceivedMessageCell>(1)->messageMediaContainer()));
    // Only text offers saving as a phrase. Photos and locations offer Delete alone.
    EXPECT_EQ(menuTitles(), QStringList{"Delete"});
    // Scrolling by 20 points hides the shared menu.
    test::scrollTo(w.list(), QPointF(0, w.list()->contentOffset().y() - 20));
    EXPECT_FALSE(menu.isMenuVisible());

    ASSERT_TRUE(test::longPress(w.cellAt<ReceivedMessageCell>(2)->messageMediaContainer()));
    EXPECT_EQ(menuTitles(), QStringList{"Delete"});
    test::tap(test::findViewByLabel(menu.menuView(), "Delete"));
    w.settle();
    // Deleting sends a delete request with the message's id and removes the row.
    EXPECT_TRUE(w.inbox->requests.contains("delete nowhere"));
    EXPECT_EQ(w.rows(), 2);
}

// While the member types, a sheet shows over everything: the keyboard goes down first, as on a
// phone. A message's menu shows over the keyboard, also where a tall message puts it at the bottom.
TEST_F(ChatScreenTest, WhileTypingASheetLowersTheKeyboardAndAMessagesMenuShowsOverIt) {
    w.open();
    // A failed row, so its failure button can open the second sheet.
    w.conversation->addMessage(failedText());
    w.settle();
    ui::TextView* text = w.chat->chatInputBarViewController()->textView();
    // Shown on top: a click at its middle reaches it.
    const auto onTop = [&](ui::View* view) {
        QWidget* reached = w.window.childAt(view->mapTo(&w.window, view->rect().center()));
        return reached == view || view->isAncestorOf(reached);
    };
    // The assertions inside leave only the lambda when they fail. The expectations after the calls
    // still catch a keyboard that never showed.
    const auto type = [&] {
        ASSERT_TRUE(test::showKeyboard(text));
        w.settle();
        ASSERT_TRUE(w.window.keyboard().isVisible());
    };
    struct Case {
        const char* name;
        std::function<void()> open;
    };
    // Both sheets the screen can show: the options sheet from the navigation bar and the
    // failed-send sheet from a row.
    const std::vector<Case> cases = {
        {"options", [&] { test::tap(test::findViewByLabel(&w.window, "Options")); }},
        {"failed", [&] { test::tap(w.cellAt<SentMessageCell>(0)->failureButton()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        type();
        c.open();
        w.settle();
        ASSERT_TRUE(presented());
        // Presenting the sheet lowered the keyboard and took focus from the text view.
        EXPECT_FALSE(w.window.keyboard().isVisible());
        EXPECT_FALSE(text->isFirstResponder());
        ui::View* cancel = test::findViewByLabel(presented()->view(), "Cancel");
        ASSERT_TRUE(cancel);
        EXPECT_TRUE(onTop(cancel));
        test::saveScreenshot(&w.window, QStringLiteral("chat-sheet-while-typing-%1").arg(c.name));
        choose("Cancel");
        // Cancel dismisses the sheet, and the next case starts by typing again.
        EXPECT_FALSE(presented());
    }

    // A tall message's top is out of sight: its menu goes below it, at the window's bottom.
    QStringList lines;
    for (int line = 1; line <= 30; ++line) lines << QStringLiteral("Line %1").arg(line);
    // Thirty lines make the bubble taller than the room above the keyboard.
    w.conversation->addMessage(theirs("tall", Date::now(), lines.join('\n')));
    w.settle();
    type();
    // Scrolls the tall row to the bottom, so its top is out of sight.
    w.list()->scrollToItem(ui::IndexPath{0, 1}, ui::CollectionView::ScrollPosition::Bottom, false);
    w.settle();
    ui::View* tall = w.cellAt<ReceivedMessageCell>(1)->messageMediaContainer();
    // Presses at window height 200, inside the visible part of the bubble, converted into the
    // bubble's own coordinates.
    const QPoint inWindow(tall->mapTo(&w.window, tall->rect().center()).x(), 200);
    ASSERT_TRUE(test::longPress(tall, QPointF(tall->mapFrom(&w.window, inWindow))));
    ui::MenuController& menu = ui::MenuController::sharedMenuController();
    ASSERT_TRUE(menu.isMenuVisible());
    EXPECT_TRUE(w.window.keyboard().isVisible());
    // The menu overlaps the keyboard's frame and still receives a click at its centre, so it shows
    // above the keyboard.
    EXPECT_TRUE(menu.menuView()->frame().intersects(w.window.keyboard().frame()));
    EXPECT_TRUE(onTop(menu.menuView()));
    test::saveScreenshot(&w.window, "chat-menu-while-typing");
    test::tap(test::findViewByLabel(menu.menuView(), "Delete"));
    w.settle();
    EXPECT_TRUE(w.inbox->requests.contains("delete tall"));
}

// ----- Blocking

TEST_F(ChatScreenTest,
       BlockingAsksNothingCoversTheScreenAndOnSuccessGoesBackToTheMainScreenWithTheInterstitial) {
    test::RecordingAnalytics blocked{{ATTRIBUTE_target_profile_id}};
    // Held, so the test can look at the screen while the block is on its way, then release the
    // answer.
    w.world.route("POST /v3/me/blocks/" + ChatPeer,
                  test::ScriptedResponse::held(test::ScriptedResponse::json(200, "{}")));
    w.open();
    // Ads are allowed, so the interstitial checked at the end can show.
    w.doubles.adController->setNoAds(false);
    test::tap(test::findViewByLabel(&w.window, "Options"));
    w.settle();
    ASSERT_TRUE(presented());
    QStringList titles;
    for (const auto& action : presented()->actions()) titles << action->title();
    EXPECT_EQ(titles, (QStringList{"View Profile", "Block", "Cancel"}));
    test::saveScreenshot(&w.window, "chat-options-sheet");
    choose("Block");
    EXPECT_FALSE(presented());
    // While blocking, the options button is disabled and a "Loading" view covers the screen.
    EXPECT_FALSE(w.chat->optionsButton()->isEnabled());
    EXPECT_TRUE(test::findViewByLabel(&w.window, "Loading"));
    ASSERT_TRUE(
        test::runUntil([&] { return !w.world.requestsTo("POST /v3/me/blocks/" + ChatPeer).isEmpty(); }));
    w.world.server.releaseHeldResponses();
    // On success the stack goes back to its root alone.
    ASSERT_TRUE(test::runUntil([&] { return w.navigation->viewControllers().size() == 1; }));
    w.settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<RootTabBarViewController>(w.navigation->topViewController()));
    EXPECT_EQ(blocked.names, QStringList{EVENT_profile_blocked});
    EXPECT_EQ(blocked.attributes[0].value("target_profile_id"), ChatPeer);
    ASSERT_TRUE(w.router->interstitial());
    EXPECT_TRUE(w.doubles.interstitials.last()->calls.contains("present"));
    // The options button is enabled again once the block is done.
    EXPECT_TRUE(w.chat->optionsButton()->isEnabled());
    EXPECT_FALSE(test::findViewByLabel(&w.window, "Loading"));
}

struct BlockFailureCase {
    const char* name;
    bool offline;
    QString text;
};

class ChatBlockFailureTest : public ChatScreenTest, public testing::WithParamInterface<BlockFailureCase> {};

TEST_P(ChatBlockFailureTest, AFailedBlockSaysWhyAndLeavesTheScreenUsable) {
    const BlockFailureCase& c = GetParam();
    // Offline drops the request. The other case answers with a server error.
    w.world.route("POST /v3/me/blocks/" + ChatPeer,
                  c.offline ? test::ScriptedResponse::drop() : test::SessionTestWorld::errorResponse(500, 1));
    w.open();
    // Set after open, so the failure text depends on reachability at the time of the block.
    if (c.offline) w.world.reachability->setStatus(net::NetworkStatus::NotReachable);
    // Calls the sheet's Block action directly, without opening the sheet.
    w.chat->blockAlertAction();
    // Polled until the banner appears, since the request fails asynchronously.
    ASSERT_TRUE(test::runUntil([&] { return !w.statusMessages->texts.isEmpty(); }));
    w.settle();
    EXPECT_EQ(w.statusMessages->texts, QStringList{c.text});
    EXPECT_EQ(w.statusMessages->styles, std::vector<qint64>{StatusMessageStyleError});
    EXPECT_TRUE(w.chat->optionsButton()->isEnabled());
    EXPECT_FALSE(test::findViewByLabel(&w.window, "Loading"));
    // The screen stays on top and usable, with its button enabled and no cover left.
    EXPECT_EQ(w.navigation->topViewController(), w.chat);
}

INSTANTIATE_TEST_SUITE_P(Failures, ChatBlockFailureTest,
                         testing::Values(BlockFailureCase{"ServerError", false, "Unable to block"},
                                         BlockFailureCase{"Offline", true,
                                                          "No internet connection — unable to block"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChatScreenTest, ScreenPoppedBeforeAHeldBlockAnswerGoesOnceItRanAndTheMemberStopsChatting) {
    w.world.route("POST /v3/me/blocks/" + ChatPeer,
                  test::ScriptedResponse::held(test::ScriptedResponse::json(200, "{}")));
    w.open();
    const auto current = w.world.injector.get<CurrentConversationManager>();
    EXPECT_TRUE(current->isChattingWith(ChatPeer));
    w.chat->blockAlertAction();
    w.settle();
    // The member leaves the chat while the block's request is held.
    w.chat->didTapBackButton();
    w.settle();
    const std::weak_ptr<ChatViewController> weak = w.chat;
    // Drops the test's own reference, so only the pending block can keep the screen alive.
    w.chat.reset();
    test::drainMainQueue();
    // The block's answer keeps it, but the chat is closed: the member no longer chats with the peer,
    // whose next message is not read there.
    ASSERT_FALSE(weak.expired());
    EXPECT_FALSE(current->isChattingWith(ChatPeer));
    // A message arriving now is not marked displayed, since the chat is closed.
    w.conversation->addMessage(theirs("late", Date::now(), QStringLiteral("Still there?")));
    test::drainMainQueue();
    EXPECT_FALSE(w.inbox->requests.contains("displayed late"));
    ASSERT_TRUE(
        test::runUntil([&] { return !w.world.requestsTo("POST /v3/me/blocks/" + ChatPeer).isEmpty(); }));
    w.world.server.releaseHeldResponses();
    // Once the answer has run, the screen is released and the stack is back at its root.
    ASSERT_TRUE(test::runUntil([&] { return weak.expired(); }));
    EXPECT_FALSE(current->isChattingWith(ChatPeer));
    EXPECT_TRUE(std::dynamic_pointer_cast<RootTabBarViewController>(w.navigation->topViewController()));
}

// The block is its member's: answered after that member signed out and another signed in, it counts
// nothing, shows no advertisement, leaves the screens where they are and tells nobody it failed.
TEST_F(ChatScreenTest, ABlockAnsweredAfterItsMemberSignedOutActsForNobody) {
    test::RecordingAnalytics events;
    w.world.route("POST /v3/me/blocks/" + ChatPeer,
                  test::ScriptedResponse::held(test::ScriptedResponse::json(200, "{}")));
    w.open();
    w.chat->blockAlertAction();
    // Waits until the block is held at the server, so the sign-in below happens while it is on its
    // way.
    ASSERT_TRUE(test::runUntil([&] { return w.world.server.heldResponseCount() == 1; }));
    w.world.signInAnotherMember();
    w.settle();
    w.doubles.adController->setNoAds(false);
    // The stack as it stands under the new member, for comparison once the old block answers.
    const auto screens = w.navigation->viewControllers();
    // Counts present calls over every interstitial made. This local lambda hides the fixture's
    // presented method.
    const auto presented = [&] {
        qsizetype presents = 0;
        for (const auto& made : *w.doubles.interstitials.made) presents += made->calls.count("present");
        return presents;
    };
    const qsizetype presentedBefore = presented();
    // Clears whatever the sign-in posted, so that only the block's answer is judged.
    events.names.clear();

    w.world.server.releaseHeldResponses();
    // The options button comes back once the answer has run. That marks the block as done.
    ASSERT_TRUE(test::runUntil([&] { return w.chat->optionsButton()->isEnabled(); }));
    w.world.settle();
    w.settle();

    EXPECT_FALSE(events.names.contains(EVENT_profile_blocked)) << events.names.join(", ").toStdString();
    EXPECT_EQ(presented(), presentedBefore);
    EXPECT_EQ(w.navigation->viewControllers(), screens);
    EXPECT_TRUE(w.statusMessages->texts.isEmpty()) << w.statusMessages->texts.join(", ").toStdString();
}

// The photo's upload keeps the popped screen until it answers; meanwhile the chat is closed, and the
// answer still puts the photo into the conversation.
TEST_F(ChatScreenTest, ScreenPoppedBeforeAHeldPhotoUploadIsNoLongerTheOpenChatAndTheUploadStillLands) {
    w.world.route("POST /v3/me/pics", test::ScriptedResponse::held(test::ScriptedResponse::json(
                                          200, R"({"mediaHash":"late-photo"})")));
    w.open();
    const auto current = w.world.injector.get<CurrentConversationManager>();
    // The image goes up as an upload whose answer is held.
    w.chat->sendImages({test::imageOfSize(QSize(40, 30))});
    ASSERT_TRUE(test::runUntil([&] { return w.world.server.heldResponseCount() == 1; }));
    w.chat->didTapBackButton();
    w.settle();
    const std::weak_ptr<ChatViewController> weak = w.chat;
    w.chat.reset();
    test::drainMainQueue();
    ASSERT_FALSE(weak.expired());
    EXPECT_FALSE(current->isChattingWith(ChatPeer));
    // Closing the chat also clears the conversation's delegate, so no screen reads its messages.
    EXPECT_FALSE(w.conversation->delegate());
    w.conversation->addMessage(theirs("late", Date::now(), QStringLiteral("Still there?")));
    test::drainMainQueue();
    EXPECT_FALSE(w.inbox->requests.contains("displayed late"));

    w.world.server.releaseHeldResponses();
    // The upload's answer releases the screen.
    ASSERT_TRUE(test::runUntil([&] { return weak.expired(); }));
    // The photo still went into the conversation under the hash the server returned.
    const auto photos = w.conversation->messages();
    EXPECT_TRUE(std::any_of(photos.begin(), photos.end(), [](const auto& message) {
        const auto* photo = dynamic_cast<const ImageMediaHashMessage*>(message.get());
        return photo && photo->imageMediaHash() == "late-photo";
    }));
}

// ----- Rows tapped, the peer's profile, the banner

// The peer's profile the pager on top shows, if that is what shows.
std::shared_ptr<OtherProfileViewController> profileOnTop(const test::ChatScreenTestWorld& w) {
    const auto pager =
        std::dynamic_pointer_cast<ProfilePageViewController>(w.navigation->topViewController());
    return pager ? std::dynamic_pointer_cast<OtherProfileViewController>(
                       pager->currentProfileViewControllerContainer())
                 : nullptr;
}

TEST_F(ChatScreenTest, ViewProfileAndTheTitlesPhotoOpenThePeersProfileWhoseChatButtonComesBack) {
    test::RecordingAnalytics viewed{{ATTRIBUTE_referring_screen}};
    w.open();
    // Two ways to reach the profile: the options sheet's View Profile, and the title's photo.
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"View Profile",
         [&] {
             test::tap(test::findViewByLabel(&w.window, "Options"));
             w.settle();
             choose("View Profile");
         }},
        {"the title's photo", [&] { test::tap(w.chat->chatTitleView()->profileThumbnailButton()); }}};
    for (const auto& [way, open] : ways) {
        SCOPED_TRACE(way);
        open();
        w.settle();
        const auto profile = profileOnTop(w);
        ASSERT_TRUE(profile);
        EXPECT_EQ(profile->nearbyUser()->profileID(), ChatPeer);
        // The root, the chat and the profile pager.
        EXPECT_EQ(w.navigation->viewControllers().size(), 3u);
        // Its chat button pops back to this chat rather than opening a second one.
        test::tap(profile->profileView()->chatButton());
        w.settle();
        EXPECT_EQ(w.navigation->topViewController(), w.chat);
        EXPECT_EQ(w.navigation->viewControllers().size(), 2u);
    }
    // Each way posts one profile event, with the chat as the referring screen.
    EXPECT_EQ(viewed.names, (QStringList{EVENT_profile_viewed, EVENT_profile_viewed}));
    for (const QVariantMap& attributes : viewed.attributes)
        EXPECT_EQ(attributes.value(ATTRIBUTE_referring_screen), "Chat");
}

TEST_F(ChatScreenTest, AProfileOpenedFromTheGridOpensANewChatWhoseViewProfilePopsBackToIt) {
    w.open();
    // Only the root is left. The profile is opened next as the grid would open it.
    w.navigation->popToRootViewControllerAnimated(false);
    w.settle();
    w.router->showProfileScreenForUser(w.peer(), nullptr, QStringLiteral("Cascade"));
    w.settle();
    // The pager the grid opened. View Profile must come back to it.
    const auto pager = w.navigation->topViewController();
    test::RecordingAnalytics viewed;
    const std::vector<std::pair<const char*, std::function<void(ChatViewController&)>>> ways = {
        {"View Profile", [](ChatViewController& chat) { chat.viewProfileAlertAction(); }},
        // The title's photo, once connected: until then the overlay covers it.
        {"the title's photo", [this](ChatViewController& chat) {
             w.world.notificationCenter->post(ChatCenterDidAuthenticateXMPPNotification);
             w.settle();
             // Waits until no gesture is still being recognised, so this tap is not merged with
             // the one before.
             ASSERT_TRUE(test::runUntil([] { return ui::GestureArena::members().empty(); }));
             test::tap(chat.chatTitleView()->profileThumbnailButton());
         }}};
    for (const auto& [way, viewProfile] : ways) {
        SCOPED_TRACE(way);
        const auto profile = profileOnTop(w);
        ASSERT_TRUE(profile);
        // A tap apart from the one before, as a person's are.
        ASSERT_TRUE(test::runUntil([] { return ui::GestureArena::members().empty(); }));
        test::tap(profile->profileView()->chatButton());
        w.settle();
        const auto chat = std::dynamic_pointer_cast<ChatViewController>(w.navigation->topViewController());
        ASSERT_TRUE(chat);
        // The chat button opens a new chat screen, not the fixture's.
        EXPECT_NE(chat, w.chat);
        EXPECT_EQ(chat->targetUser()->profileID(), ChatPeer);
        // The root, the pager and the new chat.
        EXPECT_EQ(w.navigation->viewControllers().size(), 3u);

        // From a chat opened on a profile, View Profile pops back to that profile rather than
        // pushing another.
        viewProfile(*chat);
        w.settle();
        EXPECT_EQ(w.navigation->topViewController(), pager);
        EXPECT_EQ(w.navigation->viewControllers().size(), 2u);
    }
    // This recorder keeps every event, and each new chat posted one screen-viewed event.
    EXPECT_EQ(viewed.names, (QStringList{EVENT_chat_screen_viewed, EVENT_chat_screen_viewed}));
}

TEST_F(ChatScreenTest, ATappedLocationOpensItsMapAndALocationWithoutPositionNothing) {
    w.open();
    w.conversation->addMessages({place("here", localDate(14, 10), Coordinate{59.91, 10.75}),
                                 place("nowhere", localDate(14, 10, 10), std::nullopt)},
                                true);
    w.settle();
    // The location without a position is row 1. Tapping it leaves the chat on top.
    test::tap(w.cellAt<ReceivedMessageCell>(1));
    w.settle();
    EXPECT_EQ(w.navigation->topViewController(), w.chat);
    test::tap(w.cellAt<ReceivedMessageCell>(0));
    w.settle();
    // The location with a position opens a map, pinned and centred on it.
    const auto map =
        std::dynamic_pointer_cast<FixedLocationViewController>(w.navigation->topViewController());
    ASSERT_TRUE(map);
    EXPECT_EQ(map->location().latitude, 59.91);
    ASSERT_EQ(map->mapView()->annotations().size(), 1u);
    EXPECT_EQ(map->mapView()->annotations()[0]->coordinate().longitude, 10.75);
    EXPECT_NEAR(map->mapView()->centerCoordinate().latitude, 59.91, 1e-6);
    test::saveScreenshot(&w.window, "chat-fixed-location");
}

TEST_F(ChatScreenTest, ATappedPhotoOpensThePeersPhotosAtItsPlaceOrTheMembersOwnAlone) {
    // Each photo gets its own colour, so the viewer's pixels show which photo it opened on.
    w.servePhoto("r1", QSize(200, 100), Qt::red);
    w.servePhoto("r2", QSize(200, 100), Qt::green);
    w.servePhoto("r3", QSize(200, 100), Qt::blue);
    w.servePhoto("own", QSize(120, 120), Qt::yellow);
    w.open();
    w.conversation->addMessages({photo("m1", localDate(14, 9), "r1", true, QSizeF(200, 100)),
                                 photo("m2", localDate(14, 9, 5), "r2", true, QSizeF(200, 100)),
                                 photo("m3", localDate(14, 9, 10), "r3", true, QSizeF(200, 100)),
                                 photo("mine", localDate(14, 9, 15), "own", false)},
                                true);
    w.settle();
    // Only the peer's photos go into the viewer's list; the member's own is left out.
    EXPECT_EQ(w.chat->receivedImageMessageIDs(), (QStringList{"m1", "m2", "m3"}));
    w.list()->scrollToItem({0, 1}, ui::CollectionView::ScrollPosition::CenteredVertically, false);
    w.settle();
    test::tap(w.cellAt<ReceivedMessageCell>(1));
    ASSERT_TRUE(test::runUntil([&] {
        return std::dynamic_pointer_cast<SwipeableImageViewController>(w.navigation->topViewController()) !=
               nullptr;
    }));
    auto viewer = std::dynamic_pointer_cast<SwipeableImageViewController>(w.navigation->topViewController());
    ASSERT_EQ(viewer->images().size(), 3u);
    // Opened at the tapped photo's place among the three, with its colour at that index.
    EXPECT_EQ(viewer->startingIndex(), 1u);
    EXPECT_EQ(QColor(viewer->images()[1].image().pixel(5, 5)), QColor(Qt::green));
    w.navigation->popViewControllerAnimated(false);
    w.settle();

    w.list()->scrollToItem({0, 3}, ui::CollectionView::ScrollPosition::CenteredVertically, false);
    w.settle();
    // The member's own photo, not known in size until it came, takes its row's height.
    EXPECT_TRUE(test::runUntil([&] {
        return std::dynamic_pointer_cast<ImageMediaHashMessage>(w.conversation->messageAtIndex(3))
                   ->imageSize() == QSizeF(120, 120);
    }));
    w.settle();
    test::tap(w.cellAt<SentMessageCell>(3));
    ASSERT_TRUE(test::runUntil([&] {
        viewer = std::dynamic_pointer_cast<SwipeableImageViewController>(w.navigation->topViewController());
        return viewer != nullptr;
    }));
    // The member's own photo opens alone.
    ASSERT_EQ(viewer->images().size(), 1u);
    EXPECT_EQ(viewer->startingIndex(), 0u);
    EXPECT_EQ(QColor(viewer->images()[0].image().pixel(5, 5)), QColor(Qt::yellow));
}

// Photos of 2048 pixels a side: a row holds its photo decoded at the bubble's width, never whole, and
// the viewer decodes a photo whole only when its page is made.
TEST_F(ChatScreenTest, RowsHoldPhotosAtTheirWidthAndTheViewerDecodesEachWholeWhenItsPageShows) {
    // Every photo is 2048 by 1536, larger than any bubble.
    for (const char* hash : {"r1", "r2", "r3"}) w.servePhoto(hash, QSize(2048, 1536), Qt::red);
    w.open();
    w.conversation->addMessages({photo("m1", localDate(14, 9), "r1", true, QSizeF(2048, 1536)),
                                 photo("m2", localDate(14, 9, 5), "r2", true, QSizeF(2048, 1536)),
                                 photo("m3", localDate(14, 9, 10), "r3", true, QSizeF(2048, 1536))},
                                true);
    w.settle();
    // The bubble's widest photo in device pixels, rounded up. A row decodes its photo at this
    // width, not whole.
    const int rowWidth =
        int(std::ceil(MessageMediaContainerView::MaximumPhotoWidth * w.list()->devicePixelRatioF()));
    ReceivedMessageCell* row = nullptr;
    ASSERT_TRUE(test::runUntil([&] {
        row = w.cellAt<ReceivedMessageCell>(2);
        return row && !row->image().isNull();
    }));
    EXPECT_EQ(row->image().image().width(), rowWidth);
    // 225 by 168.75 keeps the photo's ratio: 225 × 1536 / 2048 = 168.75.
    EXPECT_EQ(row->messageMediaContainer()->pictureSize(), QSizeF(225, 168.75));

    test::tap(row);
    std::shared_ptr<SwipeableImageViewController> viewer;
    ASSERT_TRUE(test::runUntil([&] {
        viewer = std::dynamic_pointer_cast<SwipeableImageViewController>(w.navigation->topViewController());
        return viewer != nullptr;
    }));
    ASSERT_EQ(viewer->images().size(), 3u);
    // The viewer decodes the page it opens on whole.
    EXPECT_EQ(viewer->images()[2].image().size(), QSize(2048, 1536));
    // The first photo's page has not been made yet, so it still holds the shared placeholder,
    // identical by cache key.
    EXPECT_EQ(viewer->images()[0].image().cacheKey(),
              MessageMediaContainerView::placeholderImage().image().cacheKey());
    // The page before is made as the viewer would make it for a swipe: its photo comes whole then.
    auto shown = std::dynamic_pointer_cast<ImageViewController>(
        viewer->pageViewController()->viewControllers().front());
    ASSERT_TRUE(shown);
    // Asks for the page before the one shown, as a swipe would. Only then is that photo decoded
    // whole.
    auto before = std::dynamic_pointer_cast<ImageViewController>(
        viewer->viewControllerBefore(*viewer->pageViewController(), *shown));
    ASSERT_TRUE(before);
    EXPECT_TRUE(test::runUntil([&] { return before->image().size() == QSize(2048, 1536); }));
    // The chat image cache stays within its cost limit, even with whole photos decoded.
    EXPECT_LE(w.world.injector.get<MediaService>()->chatImageCache()->totalCost(),
              MediaService::ChatImageCacheTotalCostLimit);
}

// A text of a megabyte from the peer: its bubble shows the beginning with a note, no longer than a
// sane text, and a tap reads the whole of it a page at a time. It is no phrase to keep.
TEST_F(ChatScreenTest, AMegabyteTextShowsItsBeginningAndATapReadsItWholeAPageAtATime) {
    QString whole;
    // Appends numbered words until the text reaches a mebibyte of characters, so no two stretches
    // of it are alike.
    for (int word = 0; whole.size() < 1024 * 1024; ++word) whole += QStringLiteral("word%1 ").arg(word);
    w.open();
    w.conversation->addMessage(theirs("long", localDate(14, 11), whole));
    w.conversation->addMessage(theirs("short", localDate(14, 11, 1), QStringLiteral("Still there?")));
    w.settle();
    w.list()->scrollToItem({0, 0}, ui::CollectionView::ScrollPosition::Top, false);
    w.settle();
    auto* row = w.cellAt<ReceivedMessageCell>(0);
    ASSERT_TRUE(row);
    // The row shows the text's first MaximumShownTextLength characters, followed by a note. The
    // whole stays under that length plus 100.
    EXPECT_TRUE(row->text().startsWith(whole.left(MessageMediaContainerView::MaximumShownTextLength)));
    EXPECT_TRUE(row->text().endsWith(QStringLiteral("Tap to read the whole message")));
    EXPECT_LT(row->text().size(), MessageMediaContainerView::MaximumShownTextLength + 100);
    EXPECT_LT(row->spokenMessage().size(), MessageMediaContainerView::MaximumShownTextLength + 200);
    EXPECT_LT(row->frame().height(), 2000);
    test::saveScreenshot(&w.window, "chat-long-message");
    // The long text is not offered as a saved phrase, while the short row below it is.
    EXPECT_FALSE(
        w.chat->canPerformAction(*w.list(), MessageCellWithMarkers::SaveSavedPhraseAction, {0, 0}, nullptr));
    EXPECT_TRUE(
        w.chat->canPerformAction(*w.list(), MessageCellWithMarkers::SaveSavedPhraseAction, {0, 1}, nullptr));

    // Near its top: the row is taller than what the list shows of it.
    test::tap(row, QPointF(row->bounds().width() / 2, 120));
    std::shared_ptr<WholeTextViewController> reader;
    ASSERT_TRUE(test::runUntil([&] {
        reader = std::dynamic_pointer_cast<WholeTextViewController>(w.navigation->topViewController());
        return reader && reader->isViewLoaded();
    }));
    w.settle();
    const qsizetype pages = reader->numberOfPages();
    // The number of pages rounds up. For example, a text two and a half pages long gives three
    // pages, the last one partial.
    EXPECT_EQ(pages,
              (whole.size() + WholeTextViewController::PageLength - 1) / WholeTextViewController::PageLength);
    EXPECT_EQ(reader->textLabel()->text(), whole.left(WholeTextViewController::PageLength));
    EXPECT_EQ(reader->pageLabel()->text(), QStringLiteral("Page 1 of %1").arg(pages));
    // There is no page before the first, so its Previous button is disabled.
    EXPECT_FALSE(reader->previousButton()->isEnabled());
    test::saveScreenshot(&w.window, "chat-whole-message");
    test::tap(reader->nextButton());
    w.settle();
    EXPECT_EQ(reader->textLabel()->text(),
              whole.mid(WholeTextViewController::PageLength, WholeTextViewController::PageLength));
    EXPECT_EQ(reader->pageLabel()->text(), QStringLiteral("Page 2 of %1").arg(pages));
    QString read;
    // The pages joined in order give back the whole text, with nothing lost or repeated at their
    // edges.
    for (qsizetype page = 0; page < pages; ++page) read += reader->textOfPage(page);
    EXPECT_EQ(read, whole);
}

TEST_F(ChatScreenTest, ViewProfileAndTheTitlesPhotoPopBackToTheProfileTheChatWasOpenedFrom) {
    w.open();
    // A plain controller standing for a profile screen. Registering profileUnwind makes it the one
    // the chat pops back to.
    auto profile = std::make_shared<ui::ViewController>();
    profile->registerAction("profileUnwind", [] {});
    for (const bool fromTitle : {false, true}) {
        w.navigation->setViewControllers({w.navigation->viewControllers().front(), profile}, false);
        w.settle();
        if (fromTitle) {
            // For the title's photo, a fresh chat is made and set up on the same conversation and
            // peer.
            w.chat = w.world.injector.get<ChatViewController>();
            w.chat->setupWithConversation(w.conversation, w.peer());
        }
        w.navigation->pushViewController(w.chat, false);
        w.settle();
        if (fromTitle) {
            test::tap(w.chat->chatTitleView()->profileThumbnailButton());
        } else {
            w.chat->showNavBarActionSheet();
            w.settle();
            choose("View Profile");
        }
        w.settle();
        EXPECT_EQ(w.navigation->topViewController(), profile) << fromTitle;
    }
}

TEST_F(ChatScreenTest, TheBannerIsAllowedWhileTheBarIsLoweredAndTheScreenShowsOrLeavesForGood) {
    w.open();
    auto& log = w.doubles.adController->log;
    // The screen appearing allows the banner while the bar is lowered.
    EXPECT_TRUE(log.contains("allowBannerAd true"));
    EXPECT_FALSE(log.contains("allowBannerAd false"));
    log.clear();
    w.chat->chatInputBarViewControllerDidRaise(bar);
    EXPECT_EQ(log, QStringList{"allowBannerAd false"});
    // With the bar raised, the screen moves it up by 50 points.
    EXPECT_EQ(w.chat->verticalDeltaForRaisedChatInputBarViewController(bar), 50);
    w.chat->chatInputBarViewControllerDidFall(bar);
    EXPECT_EQ(log.last(), "allowBannerAd true");
    log.clear();
    w.navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
    w.settle();
    EXPECT_EQ(log, QStringList{"allowBannerAd false"});
    // While the chat is covered, the bar falling does not allow the banner.
    w.chat->chatInputBarViewControllerDidFall(bar);
    EXPECT_EQ(log, QStringList{"allowBannerAd false"});
    w.navigation->popViewControllerAnimated(false);
    w.settle();
    EXPECT_EQ(log.last(), "allowBannerAd true");
    log.clear();
    w.chat->didTapBackButton();
    w.settle();
    // Going back for good allows the banner once.
    EXPECT_EQ(log, QStringList{"allowBannerAd true"});
}

TEST_F(ChatScreenTest, EveryAppearanceAsksForTheServerSidePreferences) {
    // The preferences fetch fails with a server error each time it is made.
    w.world.route("GET /v3/me/prefs", test::SessionTestWorld::errorResponse(500, 12));
    w.open();
    ASSERT_TRUE(test::runUntil([&] { return w.world.requestsTo("GET /v3/me/prefs").size() == 1; }));
    // Until its failure is in.
    w.world.settle();
    w.settle();
    w.navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
    w.settle();
    // Popping back makes the chat appear again, and that appearance fetches once more.
    w.navigation->popViewControllerAnimated(false);
    // A failed fetch is tried again at the next appearance.
    EXPECT_TRUE(test::runUntil([&] { return w.world.requestsTo("GET /v3/me/prefs").size() == 2; }));
}

}  // namespace
}  // namespace tovrin

namespace tovrin {
namespace {

// ----- The newest in view

// View animations running in time, as in the window, for a scope: the keyboard rises a frame at a
// time, and the bar follows it frame by frame.
class AnimationsInTime {
public:
    // Saves whether animations were immediate and turns that off, so the keyboard and the bar move
    // frame by frame inside the scope.
    AnimationsInTime() : previous_(ui::ViewAnimation::isImmediate()) {
        ui::ViewAnimation::setImmediate(false);
    }
    ~AnimationsInTime() {
        // Finishes every animation before restoring the previous setting, so none runs on outside
        // the scope.
        ui::ViewAnimation::finishAll();
        ui::ViewAnimation::setImmediate(previous_);
    }
    // Not copyable, so the setting is restored exactly once.
    AnimationsInTime(const AnimationsInTime&) = delete;
    AnimationsInTime& operator=(const AnimationsInTime&) = delete;

private:
    bool previous_;
};

QSizeF phoneOfWidth(int width) {
    // Widths 320 and 414 get their own heights. Any other width gets 375 by 667.
    return width == 320 ? QSizeF(320, 568) : width == 414 ? QSizeF(414, 736) : QSizeF(375, 667);
}

enum class Sent { Photo, Place, Text };

struct NewestCase {
    Sent sent;
    const char* what;
};

// What the member sends, at each phone width, with the keyboard up or down before.
class ChatNewestInViewTest : public testing::TestWithParam<std::tuple<NewestCase, int, bool>> {
protected:
    // Binds only the deferred executor. The messages here are dated from Date::now, not from a
    // fake clock.
    ChatNewestInViewTest() { w->world.injector.bindInstance<DeferredBlockExecutor>(deferred); }
    // Runs the pending hash messages while the world still exists, like the chat fixture does.
    ~ChatNewestInViewTest() override {
        while (deferred->runNext()) {
        }
    }

    const NewestCase& sent() const { return std::get<0>(GetParam()); }
    int width() const { return std::get<1>(GetParam()); }
    bool keyboardUp() const { return std::get<2>(GetParam()); }
    ChatInputBarViewController& bar() const { return *w->chat->chatInputBarViewController(); }

    // The row's cell shows between the list's top and the bar down to its end (its time and mark):
    // whole, or, taller than the room, with the list at its end.
    testing::AssertionResult rowShowsAboveTheBar(int row) const {
        // Fails when the row has no cell or the cell is hidden. It also fails when the row's top
        // is above the list while the list is not at its end, when its bottom is below the bar's
        // top, or when it lies wholly above the list. All checks allow half a point.
        ui::CollectionView* list = w->list();
        ui::CollectionViewCell* cell = list->cellForItemAtIndexPath({0, row});
        if (!cell || cell->isHidden()) return testing::AssertionFailure() << "row " << row << " has no cell";
        const QRectF rowFrame = cell->convertRect(cell->bounds(), nullptr);
        const QRectF listFrame = list->convertRect(list->bounds(), nullptr);
        const double barTop = bar().view()->convertRect(bar().view()->bounds(), nullptr).top();
        const bool atEnd = std::abs(list->contentOffset().y() - list->maximumContentOffset().y()) < 1;
        // A row taller than the room may start above the list, but only when the list is at its
        // end, so its bottom is in view.
        if ((rowFrame.top() < listFrame.top() - 0.5 && !atEnd) || rowFrame.bottom() > barTop + 0.5 ||
            rowFrame.bottom() <= listFrame.top())
            return testing::AssertionFailure()
                   << "row " << row << " spans " << rowFrame.top() << " to " << rowFrame.bottom()
                   << ", the list shows " << listFrame.top() << " to " << barTop;
        return testing::AssertionSuccess();
    }

    // Everything the send started has come to rest: the row is in, the keyboard up, no animation runs.
    bool atRest(int rows) const {
        // The wait also requires the keyboard to be up. Every send in this test therefore ends
        // with the keyboard raised.
        return w->rows() == rows && w->window.keyboard().isVisible() &&
               ui::ViewAnimation::runningCount() == 0;
    }

    void shoot(const QString& state) {
        test::saveScreenshot(&w->window, QStringLiteral("chat-newest-%1-%2-%3-%4")
                                             .arg(sent().what, keyboardUp() ? "keyboard" : "lowered", state)
                                             .arg(width()));
    }

    // Declared before the world, so the phone size is in place when the world is built, and it is
    // destroyed after the world.
    std::unique_ptr<test::PhoneOfSize> phone = std::make_unique<test::PhoneOfSize>(phoneOfWidth(width()));
    std::unique_ptr<test::ChatScreenTestWorld> w = std::make_unique<test::ChatScreenTestWorld>();
    std::shared_ptr<test::ManualDeferredBlockExecutor> deferred =
        std::make_shared<test::ManualDeferredBlockExecutor>();
};

TEST_P(ChatNewestInViewTest, WhatTheMemberSendsShowsWithItsStateAboveTheBarAsTheKeyboardRises) {
    const Date now = Date::now();
    // Thirty rows ending a minute before now, so the row sent below is the newest.
    w->storeMessages(history(30, now.addingTimeInterval(-60)));
    w->servePhoto("mine", QSize(300, 400));
    // Adds the photo to the member's own images, so the photo pane lists it.
    w->world.injector.get<UserImageHashManager>()->addImageHash("mine");
    w->open();
    // The keyboard shows only for an active window.
    w->window.activateWindow();
    ASSERT_TRUE(test::runUntil([&] { return w->window.isActiveWindow(); }));
    // Before anything is sent, the newest stored row shows above the bar.
    ASSERT_TRUE(rowShowsAboveTheBar(29));
    if (keyboardUp()) {
        ASSERT_TRUE(test::showKeyboard(bar().textView()));
    }
    w->settle();

    {
        AnimationsInTime inTime;
        switch (sent().sent) {
            case Sent::Photo: {
                // Opens the member's photos in the bar, then waits for the pane's animation to
                // end.
                test::tap(bar().imageButton());
                ASSERT_TRUE(test::runUntil([&] { return ui::ViewAnimation::runningCount() == 0; }));
                const auto photos =
                    std::dynamic_pointer_cast<MyImagesViewController>(bar().currentExpandedViewController());
                ASSERT_TRUE(photos);
                test::tap(photos->imagesCollectionView()->cellForItemAtIndexPath({0, 1}));
                // Waits until the send button shows and reads "Send single photo", so exactly one
                // photo is selected.
                ASSERT_TRUE(test::runUntil([&] {
                    return ui::ViewAnimation::runningCount() == 0 && photos->sendImagesButton() &&
                           !photos->sendImagesButton()->isHidden() &&
                           photos->sendImagesButton()->accessibilityLabel() == "Send single photo";
                }));
                test::tap(photos->sendImagesButton());
                break;
            }
            case Sent::Place: {
                test::tap(bar().locationButton());
                ASSERT_TRUE(test::runUntil([&] { return ui::ViewAnimation::runningCount() == 0; }));
                const auto pane = std::dynamic_pointer_cast<SendLocationViewController>(
                    bar().currentExpandedViewController());
                ASSERT_TRUE(pane);
                // Calls the pane's delegate method directly, as if a place had been chosen on its
                // map.
                bar().sendLocationViewControllerDidSelectLocation(*pane, Coordinate{59.91, 10.75});
                break;
            }
            case Sent::Text:
                // With the keyboard down, tapping the text view raises it. The newest stored row
                // must stay above the bar while it rises.
                if (!keyboardUp()) {
                    // The keyboard rising alone keeps the newest row above the bar.
                    test::tap(bar().textView());
                    ASSERT_TRUE(test::runUntil([&] { return atRest(30); }));
                    EXPECT_TRUE(rowShowsAboveTheBar(29));
                }
                test::typeText("On my way");
                ASSERT_TRUE(test::runUntil([&] { return !bar().sendButton()->isHidden(); }));
                test::tap(bar().sendButton());
                break;
        }
        // Thirty-one rows, the keyboard up and no animation running.
        ASSERT_TRUE(test::runUntil([&] { return atRest(31); }));
        // Settles before the scope ends, because ending it finishes any remaining animations at
        // once.
        w->settle();
    }
    shoot("sent");
    EXPECT_TRUE(rowShowsAboveTheBar(30));
    // A photo takes its height once it came, and the server's acknowledgement adds "Sent" below it.
    if (sent().sent == Sent::Photo) {
        // The photo row changes height when its image arrives. The row must still show above the
        // bar afterwards.
        ASSERT_TRUE(test::runUntil([&] {
            auto* cell = w->cellAt<SentMessageCell>(30);
            return cell && !cell->image().isNull();
        }));
        w->settle();
        EXPECT_TRUE(rowShowsAboveTheBar(30));
    }
    const QString id = w->conversation->messageAtIndex(30)->messageID();
    // An acknowledgement with 0 adds "Sent" below the row, which must still fit above the bar.
    w->conversation->addAcknowledgement(ChatMessageAcknowledgement(id, ChatPeer, ChatPeer, 0));
    w->settle();
    ASSERT_TRUE(w->cellAt<SentMessageCell>(30));
    EXPECT_EQ(w->cellAt<SentMessageCell>(30)->deliveredLabel()->text(), "Sent");
    EXPECT_TRUE(rowShowsAboveTheBar(30));
    shoot("acknowledged");
}

// Three sends, three widths and the keyboard up or down make eighteen cases, named for example
// photo_320_KeyboardUp.
INSTANTIATE_TEST_SUITE_P(Sends, ChatNewestInViewTest,
                         testing::Combine(testing::Values(NewestCase{Sent::Photo, "photo"},
                                                          NewestCase{Sent::Place, "place"},
                                                          NewestCase{Sent::Text, "text"}),
                                          testing::Values(320, 375, 414), testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).what) + "_" +
                                    std::to_string(std::get<1>(info.param)) +
                                    (std::get<2>(info.param) ? "_KeyboardUp" : "_KeyboardDown");
                         });

}  // namespace
}  // namespace tovrin

namespace tovrin {
namespace {

// The main states of the screen, at the usual width and at the narrowest phone's, to look at.
class ChatScreenshotsTest : public testing::TestWithParam<int> {
protected:
    // Only the 320 case narrows the window. It is declared before the world, so the world is built
    // at that width.
    std::unique_ptr<test::NarrowestPhone> narrow =
        GetParam() == 320 ? std::make_unique<test::NarrowestPhone>() : nullptr;
    std::unique_ptr<test::ChatScreenTestWorld> w = std::make_unique<test::ChatScreenTestWorld>();
    // The fixed "now" that the day labels in the screenshots read.
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>(localDate(14, 12));

    void shoot(const QString& state) {
        // Settles before every shot, so each picture shows a laid-out screen.
        w->settle();
        test::saveScreenshot(&w->window, QStringLiteral("chat-%1-%2").arg(state).arg(GetParam()));
    }
};

TEST_P(ChatScreenshotsTest, TheMainStates) {
    // Bound after the world is built but before open, which is when the chat resolves its date
    // provider.
    w->world.injector.bindInstance<DeviceCurrentDateProvider>(clock);
    w->servePhoto("landscape", QSize(450, 300), QColor(90, 140, 200));
    w->servePhoto("portrait", QSize(100, 300), QColor(200, 120, 80));
    w->servePhoto("peer", QSize(160, 160), QColor(120, 180, 120));
    // Serves the peer's thumbnail at both sizes the title and the profile can ask for.
    for (const QString& size : {QStringLiteral("320x320"), QStringLiteral("187x187")}) {
        w->world.route("GET /images/thumb/" + size + "/peer", test::ScriptedResponse::image(test::imageOfSize(
                                                                  QSize(320, 320), QColor(120, 180, 120))));
    }
    w->open(w->peer(1500, QStringLiteral("peer")));
    // The thumbnail button takes its identifier once its image is in. The shot is taken only after
    // that.
    ASSERT_TRUE(test::runUntil([&] {
        return w->chat->chatTitleView()->profileThumbnailButton()->accessibilityIdentifier() ==
               "ProfileThumbnailButton";
    }));
    w->conversation->addMessages(
        {theirs("a", localDate(13, 9), "Morning! Are we still on for the walk by the river later today?"),
         mine("b", localDate(13, 9, 2), "Yes, of course. Around four?"),
         theirs("c", localDate(13, 9, 2, 30), "Perfect"),
         mine("d", localDate(14, 10),
              "I am at the bridge now, where are you? The long way round took me a while."),
         mine("e", localDate(14, 10, 0, 20), "Hello?"),
         mine("f", localDate(14, 10, 5), "This one did not go through", ChatMessageStatusFailed)},
        true);
    // d is acknowledged as delivered (1) and e as sent (0). f stays failed.
    w->conversation->addAcknowledgement(ChatMessageAcknowledgement("d", ChatPeer, ChatPeer, 1));
    w->conversation->addAcknowledgement(ChatMessageAcknowledgement("e", ChatPeer, ChatPeer, 0));
    w->settle();
    w->chat->scrollToLatestMessageAnimated(false);
    shoot("rows");

    // Rows 6 to 9: the peer's landscape photo, the member's portrait photo, the peer's place with
    // a position, and the member's place without one.
    w->conversation->addMessages({photo("p1", localDate(14, 11), "landscape", true, QSizeF(450, 300)),
                                  photo("p2", localDate(14, 11, 1), "portrait", false, QSizeF(100, 300)),
                                  place("l1", localDate(14, 11, 3), Coordinate{59.91, 10.75}),
                                  place("l2", localDate(14, 11, 4), std::nullopt, false)},
                                 true);
    w->settle();
    // Every photo row shows its photo.
    ASSERT_TRUE(test::runUntil([&] {
        // Scrolls inside the poll, so both photo rows stay on screen while their images arrive.
        w->list()->scrollToItem({0, 7}, ui::CollectionView::ScrollPosition::CenteredVertically, false);
        auto* received = w->cellAt<ReceivedMessageCell>(6);
        auto* own = w->cellAt<SentMessageCell>(7);
        return received && own && !received->image().isNull() && !own->image().isNull();
    }));
    shoot("media");
    // A photo whose size nobody knows, and whose download fails: a square placeholder.
    w->conversation->addMessages({photo("p3", localDate(14, 11, 5), "unknown", true)}, true);
    w->settle();
    w->chat->scrollToLatestMessageAnimated(false);
    shoot("unknown-photo");

    // At the top the loading header shows, since the history is not exhausted.
    test::scrollTo(w->list(), w->list()->minimumContentOffset());
    shoot("loading-header");

    w->world.notificationCenter->post(XMPPStreamDidDisconnectNotification);
    shoot("disconnected");
    w->world.notificationCenter->post(ChatCenterDidAuthenticateXMPPNotification);
    w->chat->scrollToLatestMessageAnimated(false);

    w->chat->showNavBarActionSheet();
    shoot("options-sheet");
    w->navigation->dismissViewController(false);
    w->settle();
    w->chat->scrollToLatestMessageAnimated(false);
    w->settle();
    // The failed row is the sixth.
    w->list()->scrollToItem({0, 5}, ui::CollectionView::ScrollPosition::CenteredVertically, false);
    w->settle();
    ASSERT_TRUE(w->cellAt<SentMessageCell>(5));
    test::tap(w->cellAt<SentMessageCell>(5)->failureButton());
    shoot("failed-sheet");
    w->navigation->dismissViewController(false);
    w->settle();
    w->list()->scrollToItem({0, 8}, ui::CollectionView::ScrollPosition::CenteredVertically, false);
    w->settle();
    ASSERT_TRUE(w->cellAt<ReceivedMessageCell>(8));
    // Row 8 is the peer's place with a position. Long-pressing it shows the shared menu.
    ASSERT_TRUE(test::longPress(w->cellAt<ReceivedMessageCell>(8)->messageMediaContainer()));
    shoot("menu");
    // The shared menu is hidden before the next screen, so it does not show over the map.
    ui::MenuController::sharedMenuController().setMenuVisible(false);

    w->router->showFixedLocationScreenWithLocation(Coordinate{59.91, 10.75});
    shoot("fixed-location");
}

// No name function is given, so the cases are named by index: 0 for 375 and 1 for 320.
INSTANTIATE_TEST_SUITE_P(Widths, ChatScreenshotsTest, testing::Values(375, 320));

}  // namespace
}  // namespace tovrin
