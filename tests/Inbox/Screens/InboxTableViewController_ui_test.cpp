/*
 * These tests exercise the inbox list as InboxScreenTestWorld sets it up. Each test builds a
 * world, scripts the service's pages or stores rows, shows the list, waits for the presenter to
 * hold the expected rows, and then checks the table, its cells, the page requests, the footer, the
 * recorded notices or the badge. shownPeers reads the presenter's order and checks that the table
 * agrees. cellNames reads what the visible cells show. appearAgain makes the list disappear and
 * appear again. FirstPaintings watches paint events to record what each cell showed the first time
 * it was painted.
 */
#include "Inbox/Screens/InboxTableViewController.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QScopeGuard>
#include <QSemaphore>
#include <QUrlQuery>

#include "Chat/LastSeenMessageInfo.h"
#include "Inbox/ConversationSummaryPresenter.h"
#include "Inbox/Screens/InboxScreenTestWorld.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/text/IconFont.h"

namespace tovrin {
namespace {

using test::inboxDate;
using test::inboxPage;
using test::InboxRow;
using test::InboxScreenTestWorld;
using test::numberedRows;
using test::ScriptedResponse;

// Returns the peers in the presenter's order. It also checks that the table has one row per
// summary, so a stale table fails the test.
QStringList shownPeers(InboxScreenTestWorld& inbox) {
    QStringList peers;
    const auto rows = inbox.presenter()->conversationSummaries();
    for (qsizetype index = 0; index < rows.count(); ++index) peers << rows.objectAtIndex(index)->profileID();
    EXPECT_EQ(inbox.list->tableView()->numberOfRowsInSection(0), rows.count());
    return peers;
}

// The list's rows once the window has laid them out: their peers, as the cells say.
QStringList cellNames(InboxScreenTestWorld& inbox) {
    QStringList names;
    // Only visible rows are read, so off-screen rows are absent from the result rather than empty.
    for (const ui::IndexPath& path : inbox.list->tableView()->indexPathsForVisibleRows())
        names << inbox.cellAt(path.item)->displayName();
    return names;
}

// Leaves the window and comes back, as a switch of tabs does.
void appearAgain(InboxScreenTestWorld& inbox) {
    // A blank controller replaces the container and the grid world settles. Putting the container
    // back then gives the list a fresh appearance.
    inbox.grids.window->setRootViewController(std::make_shared<ui::ViewController>());
    inbox.grids.settle();
    inbox.grids.window->setRootViewController(inbox.container);
    inbox.settle();
}

TEST(InboxListTest, AFirstAppearanceShowsTheStoredRowsThenTheServicesAndALaterOneLoadsNothing) {
    InboxScreenTestWorld inbox;
    // The store holds s1, sent at 100 with one unread message, and s2, sent at 90.
    inbox.storeConversation("s1", 100, 1);
    inbox.storeConversation("s2", 90);
    // The service's first page is held. It brings the new peer w1 and a newer message for s1.
    // answerPages then follows it with an empty page.
    inbox.answerPages({ScriptedResponse::held(
        inboxPage({InboxRow{.peer = "w1", .sentSecond = 200, .text = "New!", .unread = 1},
                   InboxRow{.peer = "s1", .sentSecond = 110}}))});
    inbox.world().application->setApplicationIconBadgeNumber(4);

    // Showing without waiting, because the held page would never settle. The presenter first gets
    // only the store's two rows.
    inbox.show(false);
    ASSERT_TRUE(test::runUntil([&] { return inbox.presenter()->conversationSummaries().count() == 2; }));
    inbox.grids.settle();
    EXPECT_EQ(shownPeers(inbox), QStringList({"s1", "s2"}));
    // The first appearance resets the app icon badge from 4 to 0.
    EXPECT_EQ(inbox.world().application->applicationIconBadgeNumber(), 0);
    ASSERT_TRUE(test::runUntil([&] { return inbox.pageRequests().size() == 1; }));
    // The service's first page: no bounds.
    EXPECT_FALSE(inbox.pageRequests().front().query.contains("olderThan"));

    inbox.world().server.releaseHeldResponses();
    // Merging gives three rows: w1 is new, s1 is updated and moves below w1, and s2 is kept from
    // the store.
    ASSERT_TRUE(inbox.waitForRows(3));
    // The last row shows: the next page is asked for, comes with nothing and takes its footer away.
    ASSERT_TRUE(test::runUntil([&] { return inbox.pageRequests().size() == 2; }));
    ASSERT_TRUE(test::runUntil([&] { return !inbox.presenter()->canLoadNextPage(); }));
    inbox.settle();
    EXPECT_EQ(shownPeers(inbox), QStringList({"w1", "s1", "s2"}));
    // The service's page brought the records of its peers; the store's other peer has none.
    EXPECT_EQ(cellNames(inbox), QStringList({"Peer w1", "Peer s1", ""}));
    EXPECT_EQ(inbox.list->tableView()->tableFooterView(), nullptr);
    EXPECT_TRUE(inbox.grids.statusMessages->texts.isEmpty());

    // With rows, coming back loads nothing and resets the badge again; so does a return to the
    // foreground.
    inbox.world().application->setApplicationIconBadgeNumber(2);
    appearAgain(inbox);
    // Still the two requests from the first appearance.
    EXPECT_EQ(inbox.pageRequests().size(), 2);
    EXPECT_EQ(inbox.world().application->applicationIconBadgeNumber(), 0);
    inbox.world().application->setApplicationIconBadgeNumber(5);
    inbox.world().application->setApplicationState(ApplicationState::Background);
    inbox.world().application->setApplicationState(ApplicationState::Active);
    inbox.settle();
    EXPECT_EQ(inbox.world().application->applicationIconBadgeNumber(), 0);
    EXPECT_EQ(inbox.pageRequests().size(), 2);
}

TEST(InboxListTest, EachRowShowsItsLastMessageItsAgeItsCountAndItsPeersMarks) {
    // The member's own last messages start with the share icon and a space.
    const QString share = ui::IconFont::stringForIconName("fa-share") + " ";
    // This matches the world's clock, which is set to inboxDate(20000). Each age below is measured
    // from it: 30 seconds gives "Just now!", 12 minutes gives "12m ago", 26 hours gives
    // "Yesterday" and 3 days gives "3d ago".
    constexpr double now = 20000;
    struct Case {
        InboxRow row;
        QString preview;
        QString age;
    };
    const std::vector<Case> cases{
        {{.peer = "text",
          .sentSecond = now - 30,
          .text = "See you at eight by the river, and bring the tickets",
          .unread = 2,
          .online = true,
          .favorite = true,
          .mediaHash = "h-text"},
         "See you at eight by the river, and bring the tickets",
         "Just now!"},
        {{.peer = "own", .sentSecond = now - 12 * 60, .text = "On my way", .fromPeer = false},
         share + "On my way",
         "12m ago"},
        {{.peer = "photo",
          .sentSecond = now - 5 * 3600,
          .type = "image",
          .unread = 1,
          .mediaHash = "h-photo"},
         "Photo",
         "5h ago"},
        {{.peer = "map", .sentSecond = now - 26 * 3600, .type = "map", .fromPeer = false},
         share + "Location",
         "Yesterday"},
        {{.peer = "nowhere", .sentSecond = now - 3 * 86400, .type = "map", .position = std::nullopt},
         "Location unavailable",
         "3d ago"},
        {{.peer = "silent", .sentSecond = now, .type = "none"}, "", ""},
    };
    std::vector<InboxRow> rows;
    for (const Case& c : cases) rows.push_back(c.row);
    InboxScreenTestWorld inbox;
    // Photos are served only for the two rows that carry a media hash, rows 0 and 2.
    inbox.servePhoto("h-text", test::pngAnswer(QColor(200, 120, 60)));
    inbox.servePhoto("h-photo", test::pngAnswer(QColor(60, 140, 200)));
    inbox.answerPages({inboxPage(rows)});
    inbox.show();
    ASSERT_TRUE(inbox.waitForRows(6));
    ASSERT_EQ(shownPeers(inbox), QStringList({"text", "own", "photo", "map", "nowhere", "silent"}));
    // The thumbnails load after the rows, so the test waits until both photo rows report a profile
    // image.
    ASSERT_TRUE(test::runUntil([&] {
        return inbox.cellAt(0)->thumbnailButton()->accessibilityLabel() == "Thumbnail With Profile Image" &&
               inbox.cellAt(2)->thumbnailButton()->accessibilityLabel() == "Thumbnail With Profile Image";
    }));
    inbox.grids.settle();

    for (int index = 0; index < int(cases.size()); ++index) {
        const Case& c = cases[index];
        SCOPED_TRACE(c.row.peer.toStdString());
        InboxCell* cell = inbox.cellAt(index);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->displayName(), "Peer " + c.row.peer);
        EXPECT_EQ(cell->messageLabel()->attributedText().string(), c.preview);
        EXPECT_EQ(cell->lastMessageDate(), c.age);
        EXPECT_EQ(cell->unreadMessageCount(), quint32(c.row.unread));
        EXPECT_EQ(cell->unreadCountBadge()->badgeText(),
                  c.row.unread ? std::optional(QString::number(c.row.unread)) : std::nullopt);
        EXPECT_EQ(cell->isOnline(), c.row.online);
        EXPECT_EQ(cell->isFavorite(), c.row.favorite);
        // Favorites and non-favorites give the favorite mark's constraint different priorities.
        EXPECT_EQ(cell->favoriteToDisplayNameConstraint()->priority(), c.row.favorite ? 999.0f : 997.0f);
        // The last row has no line under it.
        EXPECT_EQ(cell->showsBottomSeparator(), index != int(cases.size()) - 1);
        EXPECT_FALSE(cell->displayNameLabel()->isHidden());
    }
    // The first row's accessibility label and value are joined to check the full spoken text:
    // online, favorite, unread count, age and message.
    EXPECT_EQ(
        inbox.cellAt(0)->accessibilityLabel() + QStringLiteral(": ") + inbox.cellAt(0)->accessibilityValue(),
        "Peer text: User is Online, User is a Favorite. 2 unread messages. Message received "
        "Just now!, Message: See you at eight by the river, and bring the tickets");
    test::saveScreenshot(inbox.grids.window.get(), "inbox-rows");

    // The same container is shot in the narrowest phone's window, and then shown again in the
    // usual one.
    inbox.screenshotAtNarrowestWidth(inbox.container, "inbox-rows-320");
}

TEST(InboxListTest, TheLastRowLoadsTheNextPageUnderAFooterUntilNoPageIsLeft) {
    InboxScreenTestWorld inbox;
    // The first page has twenty rows. The second, p20 to p24, is held so the footer can be seen
    // while it loads. The empty page after it ends paging.
    inbox.answerPages({inboxPage(numberedRows(20)), ScriptedResponse::held(inboxPage(numberedRows(5, 20)))});
    inbox.show();
    ASSERT_TRUE(inbox.waitForRows(20));
    ASSERT_EQ(inbox.pageRequests().size(), 1);
    // There is no footer until a next page has been asked for.
    EXPECT_EQ(inbox.list->tableView()->tableFooterView(), nullptr);

    inbox.scrollToEnd();
    ASSERT_TRUE(test::runUntil([&] { return inbox.pageRequests().size() == 2; }));
    inbox.grids.settle();
    ui::View* footer = inbox.list->tableView()->tableFooterView();
    ASSERT_NE(footer, nullptr);
    auto* spinner = test::find<ui::ActivityIndicatorView>(footer, "loadingIndicator");
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(spinner->isAnimating());
    // The footer is twice the spinner's height.
    EXPECT_EQ(footer->frame().height(), 2 * spinner->intrinsicContentSize().height());
    // The next page carries the edges of what was seen.
    const QUrlQuery second(inbox.pageRequests()[1].query);
    // olderThan is the oldest message shown, p19 at 10000−19. newerThan is the newest, p0 at
    // 10000.
    EXPECT_EQ(second.queryItemValue("olderThan").toDouble(),
              tvr_millisecondsSince1970(inboxDate(10000 - 19)));
    EXPECT_EQ(second.queryItemValue("newerThan").toDouble(), tvr_millisecondsSince1970(inboxDate(10000)));
    // Scrolling again brings the new footer into view for the screenshot.
    inbox.scrollToEnd();
    test::saveScreenshot(inbox.grids.window.get(), "inbox-loading-footer");
    inbox.screenshotAtNarrowestWidth(inbox.container, "inbox-loading-footer-320",
                                     [&] { inbox.scrollToEnd(); });

    inbox.world().server.releaseHeldResponses();
    // 20 + 5 rows.
    ASSERT_TRUE(inbox.waitForRows(25));
    // More may come: the footer stays until a page says nothing is left.
    EXPECT_NE(inbox.list->tableView()->tableFooterView(), nullptr);
    inbox.scrollToEnd();
    // The third request gets the empty page. That turns off canLoadNextPage and removes the
    // footer.
    ASSERT_TRUE(test::runUntil([&] { return inbox.pageRequests().size() == 3; }));
    inbox.settle();
    EXPECT_FALSE(inbox.presenter()->canLoadNextPage());
    EXPECT_EQ(inbox.list->tableView()->tableFooterView(), nullptr);
    // The last row with no page left loads nothing.
    inbox.scrollToEnd();
    inbox.settle();
    EXPECT_EQ(inbox.pageRequests().size(), 3);
    EXPECT_EQ(inbox.list->tableView()->tableFooterView(), nullptr);
    EXPECT_TRUE(inbox.grids.statusMessages->texts.isEmpty());
}

TEST(InboxListTest, APageTheStoreStoodInForOffersToLoadThatPageAgain) {
    struct Case {
        const char* name;
        std::function<void(InboxScreenTestWorld&)> fail;
        QString notice;
    };
    // Each case makes the next page fail in its own way and expects its own retry notice.
    const std::vector<Case> cases{
        {"no connection",
         [](InboxScreenTestWorld& inbox) {
             // The connection is marked as gone, and the request is dropped without an answer.
             inbox.world().reachability->setStatus(net::NetworkStatus::NotReachable);
             inbox.world().route(test::conversationsRequest, ScriptedResponse::drop());
         },
         QStringLiteral("No internet connection — unable to load more messages")},
        {"a server error",
         [](InboxScreenTestWorld& inbox) {
             inbox.world().route(test::conversationsRequest, test::SessionTestWorld::errorResponse(500, 0));
         },
         QStringLiteral("Unable to load more messages")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InboxScreenTestWorld inbox;
        // Twelve rows and then, by answerPages, an empty page. The failure routes below replace
        // both before the next page is asked for.
        inbox.answerPages({inboxPage(numberedRows(12))});
        inbox.show();
        ASSERT_TRUE(inbox.waitForRows(12));
        c.fail(inbox);
        inbox.scrollToEnd();
        ASSERT_TRUE(test::runUntil([&] { return !inbox.grids.statusMessages->texts.isEmpty(); }));
        inbox.settle();
        // Exactly one notice is posted, in the retry style.
        EXPECT_EQ(inbox.grids.statusMessages->texts, QStringList({c.notice}));
        EXPECT_EQ(inbox.grids.statusMessages->styles, std::vector<qint64>({StatusMessageStyleRetry}));
        // The failed load takes the loading footer away.
        EXPECT_EQ(inbox.list->tableView()->tableFooterView(), nullptr);
        // (The network layer may send a request whose connection dropped a second time.)
        const qsizetype asked = inbox.pageRequests().size();
        // At least the first page and the failed next page were asked for.
        ASSERT_GE(asked, 2);
        const QString failedPage = inbox.pageRequests().last().query;
        // The failed request was a next page, bounded by what was already seen.
        EXPECT_TRUE(failedPage.contains("olderThan")) << failedPage.toStdString();

        // The connection is back: the notice's action asks for the same page, which now comes.
        inbox.world().reachability->setStatus(net::NetworkStatus::ReachableViaWiFi);
        // Three new rows, p12 to p14, then an empty page.
        inbox.answerPages({inboxPage(numberedRows(3, 12))});
        // Runs the notice's action as the banner's button would.
        inbox.grids.statusMessages->actions.front()();
        ASSERT_TRUE(inbox.waitForRows(15));
        ASSERT_GT(inbox.pageRequests().size(), asked);
        // The first request after the retry repeats the failed page's query exactly.
        EXPECT_EQ(inbox.pageRequests()[asked].query, failedPage);
        // A successful retry posts no second notice.
        EXPECT_EQ(inbox.grids.statusMessages->texts.size(), 1);
    }
}

// What the rows showed of their peers the first time each was painted, by peer: the name, or
// nothing while the row hid it.
class FirstPaintings : public QObject {
public:
    // Installed on the application, the filter sees paint events of every object, cells and their
    // subviews included.
    FirstPaintings() { QCoreApplication::instance()->installEventFilter(this); }
    ~FirstPaintings() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        // Walking up the parents attributes a paint of a label inside a cell to that cell.
        for (QObject* at = object; at; at = at->parent()) {
            const auto* cell = qobject_cast<InboxCell*>(at);
            if (!cell) continue;
            // Only the first painting for each profile id is kept. Later paints of the same peer,
            // even in a reused cell, change nothing.
            if (!shown.contains(cell->conversationProfileID()))
                shown.insert(cell->conversationProfileID(),
                             cell->displayNameLabel()->isHidden() ? QString() : cell->displayName());
            break;
        }
        // Returning false never swallows the event, so painting goes on as usual.
        return false;
    }
    QHash<QString, QString> shown;
};

// A relaunch without the service: the rows the store kept show their peers, whose records it kept
// too, from their first painting, however busy the store is once it has read the rows.
TEST(InboxListTest, StoredRowsShowTheirPeersFromTheirFirstPainting) {
    InboxScreenTestWorld inbox;
    QHash<QString, QString> names;
    // Peers p1 to p4 are stored with conversations, ordered newest first, and with records named
    // "Stored pN".
    for (int index = 1; index <= 4; ++index) {
        const QString peer = "p" + QString::number(index);
        inbox.storeConversation(peer, 1000 - index);
        inbox.storeRecord(peer, "Stored " + peer);
        names.insert(peer, "Stored " + peer);
    }
    // With no network and dropped requests, the rows and names can only come from the store.
    inbox.world().reachability->setStatus(net::NetworkStatus::NotReachable);
    inbox.world().route(test::conversationsRequest, ScriptedResponse::drop());
    FirstPaintings paintings;

    inbox.show(false);
    // Other work takes the store's queue right after the rows' reading.
    QSemaphore busy;
    // Until the guard releases the semaphore, this job occupies the store's queue, so store work
    // queued behind it does not run while the paintings are awaited.
    const Promise<bool> held = inbox.store()->executeOnSqlQueue<bool>([&busy] {
        busy.acquire();
        return true;
    });
    // The guard releases the job and waits for it at scope end, even when an assertion leaves
    // early. This keeps the store from being torn down with a blocked job.
    const auto release = qScopeGuard([&] {
        busy.release();
        test::waitFor(held);
    });
    ASSERT_TRUE(test::runUntil([&] { return paintings.shown.size() == names.size(); }));
    // Each peer's first painting showed its stored name, never a hidden label or an empty one.
    EXPECT_EQ(paintings.shown, names);
}

TEST(InboxListTest, ARemovedConversationTakesExactlyItsRowAwayWhileOtherChangesReloadTheList) {
    InboxScreenTestWorld inbox;
    inbox.answerPages({inboxPage(numberedRows(5))});
    inbox.show();
    ASSERT_TRUE(inbox.waitForRows(5));
    ui::TableView* table = inbox.list->tableView();
    std::vector<InboxCell*> before;
    // The cells are remembered so the test can check they are reused after the removal.
    for (int row = 0; row < 5; ++row) before.push_back(inbox.cellAt(row));

    {
        // Animations are made real so the deletion runs animated. The block restores immediate
        // mode before leaving.
        ui::ViewAnimation::setImmediate(false);
        inbox.presenter()->removeConversationsWithUser("p2");
        table->layoutIfNeeded();
        // The rows below move up into the place, animated.
        EXPECT_GT(ui::ViewAnimation::runningCount(), 0);
        ui::ViewAnimation::finishAll();
        ui::ViewAnimation::setImmediate(true);
    }
    inbox.grids.settle();
    EXPECT_EQ(shownPeers(inbox), QStringList({"p0", "p1", "p3", "p4"}));
    // The rows that stay keep their cells: nothing was configured again.
    const std::vector<InboxCell*> after{inbox.cellAt(0), inbox.cellAt(1), inbox.cellAt(2), inbox.cellAt(3)};
    // p2's cell is the only one dropped. The others move up with their cells intact.
    EXPECT_EQ(after, std::vector<InboxCell*>({before[0], before[1], before[3], before[4]}));
    EXPECT_EQ(cellNames(inbox), QStringList({"Peer p0", "Peer p1", "Peer p3", "Peer p4"}));

    // A new message: the whole list again, its peer on top.
    inbox.presenter()->didReceiveNewChatMessage(test::receivedText("live", "p4", inboxDate(30000)));
    inbox.settle();
    EXPECT_EQ(shownPeers(inbox), QStringList({"p4", "p0", "p1", "p3"}));
    EXPECT_EQ(inbox.cellAt(0)->displayName(), "Peer p4");
    EXPECT_EQ(inbox.cellAt(0)->unreadMessageCount(), 1u);
}

TEST(InboxListTest, TheLastSeenMarkerFollowsTheNewestRowOnlyWhileTheListShows) {
    InboxScreenTestWorld inbox;
    inbox.answerPages({inboxPage(numberedRows(3))});
    inbox.show();
    ASSERT_TRUE(inbox.waitForRows(3));
    const auto marker = [&] { return test::await(inbox.store()->getLastSeenMessageInfo()); };
    ASSERT_NE(marker(), nullptr);
    // The marker is the newest row's message, p0's "m-p0", sent at 10000.
    EXPECT_EQ(marker()->messageID(), "m-p0");
    EXPECT_EQ(marker()->sentDate(), inboxDate(10000));

    // The member's own message counts too.
    inbox.presenter()->didReceiveNewChatMessage(test::sentText("mine", "p2", inboxDate(10001)));
    inbox.settle();
    EXPECT_EQ(marker()->messageID(), "mine");

    // Replacing the window's root takes the list off screen.
    inbox.grids.window->setRootViewController(std::make_shared<ui::ViewController>());
    inbox.settle();
    EXPECT_FALSE(inbox.list->isVisible());
    inbox.presenter()->didReceiveNewChatMessage(test::receivedText("unseen", "p1", inboxDate(10002)));
    inbox.settle();
    // A newer message at 10002 leaves the marker unchanged while the list is hidden.
    EXPECT_EQ(marker()->messageID(), "mine");
    // It reloads all the same.
    EXPECT_EQ(inbox.list->tableView()->numberOfRowsInSection(0), 3);
}

TEST(InboxListTest, ASwipedRowOffersNothing) {
    InboxScreenTestWorld inbox;
    inbox.answerPages({inboxPage(numberedRows(3))});
    inbox.show();
    ASSERT_TRUE(inbox.waitForRows(3));
    InboxCell* cell = inbox.cellAt(1);
    // A left swipe must open no delete action and keep all three conversations.
    test::swipe(cell, test::Direction::Left);
    inbox.settle();
    EXPECT_FALSE(inbox.list->tableView()->swipedRow().has_value());
    EXPECT_EQ(cell->editingOffset(), 0);
    EXPECT_TRUE(cell->deleteButton()->isHidden());
    EXPECT_EQ(inbox.presenter()->conversationSummaries().count(), 3);
}

TEST(InboxListTest, ATappedRowStaysSelectedUntilTheListAppearsAgain) {
    InboxScreenTestWorld inbox;
    inbox.answerPages({inboxPage(numberedRows(3))});
    inbox.show();
    ASSERT_TRUE(inbox.waitForRows(3));
    test::tap(inbox.cellAt(1));
    inbox.settle();
    // The tapped row's selection is kept after the tap.
    EXPECT_EQ(inbox.list->tableView()->indexPathForSelectedRow(), ui::IndexPath::forRow(1, 0));
    appearAgain(inbox);
    EXPECT_FALSE(inbox.list->tableView()->indexPathForSelectedRow().has_value());
}

// Records and photos come late and in any order while rows are taken over by other conversations:
// a row shows the name and photo of its own peer, or none.
TEST(InboxListTest, ARowNeverShowsAnotherPeersNameOrPhoto) {
    // Forty rows are more than one screen, so scrolling makes cells serve several conversations in
    // turn.
    constexpr int Count = 40;
    InboxScreenTestWorld inbox;
    // Each index gets its own hue, so a wrong photo shows as a wrong colour in the middle pixel.
    const auto colorOf = [](int index) { return QColor::fromHsv((index * 37) % 360, 200, 220); };
    for (int index = 0; index < Count; ++index) {
        const QString peer = "p" + QString::number(index);
        const QString hash = "h" + QString::number(index);
        inbox.storeConversation(peer, 10000 - index);
        // Every other record is at hand in memory and comes at once; the others come from the store.
        if (index % 2 == 0) {
            inbox.world().injector.get<NearbyUserManager>()->saveNearbyUser(
                std::make_shared<NearbyUser>(peer, "Cached " + peer, hash, std::nullopt, std::nullopt,
                                             std::nullopt, false, false),
                false);
        } else {
            inbox.storeRecord(peer, "Stored " + peer, hash);
        }
        // Every photo is held, so none arrives until the test releases them.
        inbox.servePhoto(hash, ScriptedResponse::held(test::pngAnswer(colorOf(index))));
    }
    // The rows are the store's; the service has none.
    inbox.answerPages({});
    test::NarrowestPhone narrow;
    inbox.show(false);
    ASSERT_TRUE(test::runUntil([&] { return inbox.presenter()->conversationSummaries().count() == Count; }));
    // Painting lays the rows out; their records are still on their way.
    test::saveScreenshot(inbox.grids.window.get(), "inbox-rows-before-records-320");

    // Quick flicks down and up, each row taken over by one conversation after another before any
    // record or photo came.
    ui::TableView* table = inbox.list->tableView();
    // Jumping between these offsets without settling reuses each cell for several rows before any
    // record or photo lands.
    for (double offset : {600.0, 1400.0, 2200.0, 900.0, 300.0, 1700.0}) {
        table->setContentOffset(QPointF(0, offset));
        table->layoutIfNeeded();
    }
    // Every record asked for has come: those at hand first, then the store's, in the order asked.
    test::await(inbox.store()->getLastSeenMessageInfo());
    inbox.grids.settle();
    ASSERT_TRUE(test::runUntil([&] {
        for (const ui::IndexPath& path : table->indexPathsForVisibleRows())
            if (inbox.cellAt(path.item)->displayName().isEmpty()) return false;
        return true;
    }));
    test::await(inbox.store()->getLastSeenMessageInfo());
    inbox.grids.settle();

    const auto middleOf = [](const QImage& image) {
        return image.pixel(image.width() / 2, image.height() / 2);
    };
    // Rows whose photo has not come show the placeholder, recognised by its middle pixel.
    const QRgb placeholder = middleOf(ui::Image::named("cascade-placeholder").image());
    const auto check = [&](bool photosIn) {
        const auto summaries = inbox.presenter()->conversationSummaries();
        for (const ui::IndexPath& path : table->indexPathsForVisibleRows()) {
            InboxCell* cell = inbox.cellAt(path.item);
            const QString peer = summaries.objectAtIndex(path.item)->profileID();
            SCOPED_TRACE(peer.toStdString());
            EXPECT_EQ(cell->conversationProfileID(), peer);
            // Names are "Cached pN" or "Stored pN". Ending in the row's own peer is what matters.
            EXPECT_TRUE(cell->displayName().endsWith(" " + peer)) << cell->displayName().toStdString();
            EXPECT_EQ(middleOf(cell->thumbnailButton()->currentImage().image()),
                      photosIn ? colorOf(peer.mid(1).toInt()).rgb() : placeholder);
        }
    };
    check(false);

    // The photos come, the last asked for first; each row shows its own peer's, here and further on.
    for (double offset : {1700.0, 400.0}) {
        table->setContentOffset(QPointF(0, offset));
        inbox.grids.settle();
        const auto allShown = [&] {
            // Each poll releases whatever photos are held by then, including those asked for after
            // the last scroll.
            inbox.world().server.releaseHeldResponses(true);
            for (const ui::IndexPath& path : table->indexPathsForVisibleRows()) {
                if (inbox.cellAt(path.item)->thumbnailButton()->accessibilityLabel() !=
                    "Thumbnail With Profile Image")
                    return false;
            }
            return true;
        };
        ASSERT_TRUE(test::runUntil(allShown));
        inbox.grids.settle();
        check(true);
    }
    test::saveScreenshot(inbox.grids.window.get(), "inbox-rows-taken-over-320");
}

}  // namespace
}  // namespace tovrin
