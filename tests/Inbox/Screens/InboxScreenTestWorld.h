#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <memory>
#include <optional>

#include "Cascade/NearbyUserManager.h"
#include "Cascade/Screens/GridTestWorld.h"
#include "Categories/Date+Milliseconds.h"
#include "Chat/ChatConnector.h"
#include "Chat/LastSeenMessageInfoManager.h"
#include "Inbox/ConversationSummaryPresenter.h"
#include "Inbox/Inbox.h"
#include "Inbox/InboxTestSupport.h"
#include "Inbox/Screens/InboxCell.h"
#include "Inbox/Screens/InboxContainerViewController.h"
#include "Inbox/Screens/InboxTableViewController.h"
#include "Media/MediaService.h"
#include "Persistence/TemporaryStore.h"
#include "Persistence/TovrinPersistence.h"
#include "platform/system/Application.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/views/Window.h"

namespace tovrin::test {

// What a conversation item of the service says about its peer and its last message.
struct InboxRow {
    QString peer = {};
    double sentSecond = 0;  // on `inboxDate`
    QString type = "text";  // "text", "image", "map", "none" (no last message)
    QString text = "hi";
    bool fromPeer = true;
    int unread = 0;
    bool online = false;
    bool favorite = false;
    QString mediaHash = {};
    std::optional<Coordinate> position = Coordinate{52.5, 13.4};
};

inline QJsonObject inboxItem(const InboxRow& row) {
    QJsonObject profile{
        {"profileId", row.peer}, {"displayName", "Peer " + row.peer}, {"isFavorite", row.favorite}};
    // Seen moments before the device's now, or long before it.
    profile.insert("seen", double(QDateTime::currentMSecsSinceEpoch() - (row.online ? 1000 : 86400000)));
    if (!row.mediaHash.isEmpty()) profile.insert("profileImageMediaHash", row.mediaHash);
    QJsonArray lastMessages;
    if (row.type != "none") {
        QString body = row.text;
        if (row.type == "image") body = R"({"imageHash":"chat-photo"})";
        if (row.type == "map") {
            body = row.position ? QString(R"({"lat":%1,"lon":%2})")
                                      .arg(row.position->latitude)
                                      .arg(row.position->longitude)
                                : QString(R"({"lat":"north"})");
        }
        lastMessages.append(QJsonObject{{"type", row.type},
                                        {"messageId", "m-" + row.peer},
                                        {"sourceProfileId", row.fromPeer ? row.peer : inboxMember},
                                        {"targetProfileId", row.fromPeer ? inboxMember : row.peer},
                                        {"body", body},
                                        {"timestamp", tvr_millisecondsSince1970(inboxDate(row.sentSecond))}});
    }
    return {{"profile", profile}, {"unread", row.unread}, {"lastMessages", lastMessages}};
}

inline ScriptedResponse inboxPage(const std::vector<InboxRow>& rows) {
    QJsonArray items;
    for (const InboxRow& row : rows) items.append(inboxItem(row));
    return conversationsAnswer(items);
}

// Peers "p0"… with one text each, the first the newest.
inline std::vector<InboxRow> numberedRows(int count, int from = 0) {
    std::vector<InboxRow> rows;
    for (int index = from; index < from + count; ++index)
        rows.push_back(InboxRow{.peer = "p" + QString::number(index), .sentSecond = 10000.0 - index});
    return rows;
}

inline ScriptedResponse pngAnswer(const QColor& color) {
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(color);
    return ScriptedResponse::image(image);
}

// The signed-in member "7" of the grid tests (the session's own inbox, store and member records) with
// the inbox list set up as the container does, over the loopback web service, whose bootstrap names
// it as the media host; the device clock is the world's fake one, the badge the world's application.
class InboxScreenTestWorld {
public:
    InboxScreenTestWorld() {
        world().route(
            "GET /v3/bootstrap",
            ScriptedResponse::json(200, world().bootstrapAnswerWithMediaHost(world().server.url())));
        world().route(conversationsRequest, inboxPage({}));
        world().clock->setNow(inboxDate(20000));
    }
    ~InboxScreenTestWorld() {
        grids.window.reset();
        grids.settle();
    }

    SessionTestWorld& world() { return grids.world; }
    std::shared_ptr<Inbox> inbox() const { return grids.session->inbox(); }
    std::shared_ptr<ConversationSummaryPresenter> presenter() const {
        return inbox()->conversationSummaryPresenter();
    }
    std::shared_ptr<TovrinPersistence> store() const { return grids.session->tovrinPersistence(); }

    std::shared_ptr<InboxContainerViewController> makeContainer() {
        Injector& injector = world().injector;
        auto container = std::make_shared<InboxContainerViewController>();
        container->setupWithInbox({
            .inbox = inbox(),
            .mediaService = injector.get<MediaService>(),
            .currentDateProvider = world().clock,
            .router = nullptr,
            .lastSeenMessageInfoManager = injector.get<LastSeenMessageInfoManager>(),
            .nearbyUserManager = injector.get<NearbyUserManager>(),
            .statusMessageQueue = grids.statusMessageQueue,
            .chatConnector = injector.get<ChatConnector>(),
            .deferredBlockExecutor = grids.deferred,
            .application = world().application,
            .notificationCenter = world().notificationCenter,
        });
        return container;
    }

    // The inbox alone in a phone-sized window; its first appearance's answers are in unless some
    // are held.
    std::shared_ptr<InboxTableViewController> show(bool waitForAnswers = true) {
        container = makeContainer();
        grids.show(container);
        list = container->inboxTableViewController();
        if (waitForAnswers) settle();
        return list;
    }

    // A screenshot of the controller in a window of the narrowest phone, then back in the usual one.
    void screenshotAtNarrowestWidth(const std::shared_ptr<ui::ViewController>& controller,
                                    const QString& name, const std::function<void()>& before = {}) {
        {
            NarrowestPhone narrow;
            grids.show(controller);
            if (before) before();
            saveScreenshot(grids.window.get(), name);
        }
        grids.show(controller);
    }

    // A conversation the member's store kept from an earlier session: the peer's text and its counter.
    void storeConversation(const QString& peer, double sentSecond, quint32 unread = 0) {
        EXPECT_TRUE(
            await(store()->saveDirectedMessages({receivedText("s-" + peer, peer, inboxDate(sentSecond))})));
        EXPECT_TRUE(await(store()->updateConversationForProfileID(peer, unread, false)));
    }
    // A member record the store kept; the session's records in memory do not have it.
    void storeRecord(const QString& peer, const QString& name, const QString& mediaHash = QString()) {
        EXPECT_TRUE(await(store()->saveNearbyUser(std::make_shared<NearbyUser>(
            peer, name, mediaHash.isEmpty() ? std::nullopt : std::optional(mediaHash), std::nullopt,
            std::nullopt, std::nullopt, false, false))));
    }
    // The photo the media host serves for the hash, at either thumbnail size.
    void servePhoto(const QString& mediaHash, const ScriptedResponse& answer) {
        for (const char* size : {"187x187", "320x320"})
            world().route(QStringLiteral("GET /images/thumb/%1/%2").arg(size, mediaHash), answer);
    }

    void settle() {
        world().settle();
        grids.settle();
    }
    // Until the presenter holds that many rows (a page is merged in parts, the main loop running
    // between them), then settled.
    bool waitForRows(qsizetype count) {
        const bool merged = runUntil([&] { return presenter()->conversationSummaries().count() == count; });
        settle();
        return merged;
    }

    // The cell showing the row, laid out; null when it is not on screen.
    InboxCell* cellAt(int row) const {
        return qobject_cast<InboxCell*>(
            list->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0)));
    }

    QList<RecordedRequest> pageRequests() { return world().requestsTo(conversationsRequest); }
    // The service's answers to the inbox's pages, in turn, then pages without conversations.
    void answerPages(std::vector<ScriptedResponse> pages) {
        pages.push_back(inboxPage({}));
        world().route(conversationsRequest, std::move(pages));
    }

    // Scrolls the list to its end, as a finished scroll leaves it, and runs what that starts on
    // the main queue (answers it asks for may still be on their way).
    void scrollToEnd() {
        ui::TableView* table = list->tableView();
        table->layoutIfNeeded();
        const double end =
            std::max(-table->contentInset().top,
                     table->contentSize().height() - table->bounds().height() + table->contentInset().bottom);
        scrollTo(table, QPointF(0, end));
        grids.settle();
    }

    GridTestWorld grids;
    std::shared_ptr<InboxContainerViewController> container;
    std::shared_ptr<InboxTableViewController> list;
};

}  // namespace tovrin::test
