#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <memory>
#include <optional>
#include <vector>

#include "API/NearbyUser.h"
#include "Authentication/SessionGeneration.h"
#include "Authentication/SessionTestWorld.h"
#include "Authentication/UserSession.h"
#include "Categories/UI/NavigationController+Styles.h"
#include "Chat/ChatCenter.h"
#include "Chat/ChatMessageAcknowledgement.h"
#include "Chat/Conversation.h"
#include "Chat/IdleConversationInbox.h"
#include "Chat/ImageMediaHashMessage.h"
#include "Chat/LocationMessage.h"
#include "Chat/Screens/ChatViewController.h"
#include "Chat/TextMessage.h"
#include "Navigation/RootTabBarViewController.h"
#include "Navigation/Router.h"
#include "Persistence/TovrinPersistence.h"
#include "StatusMessages/StatusMessageQueue.h"
#include "fixtures/navigation/NavigationTestDoubles.h"
#include "fixtures/status/RecordingStatusMessages.h"
#include "platform/foundation/MainQueue.h"
#include "platform/system/AudioServices.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/views/Window.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin::test {

inline const QString ChatMember = QStringLiteral("7");
inline const QString ChatPeer = QStringLiteral("42");

using ChatMessages = std::vector<std::shared_ptr<ChatMessage>>;

// A picture of one colour at the size.
inline QImage imageOfSize(const QSize& size, const QColor& colour = QColor(70, 130, 180)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The chat client as the screen's conversation reaches it through its inbox: pages of stored messages
// read from the member's real store, every send reported back as the chat client reports it (as sent,
// a moment later), deletions reported back, and the rest recorded for the test to answer.
class ScriptedChatInbox : public IdleConversationInbox {
public:
    explicit ScriptedChatInbox(std::shared_ptr<TovrinPersistence> store)
        : IdleConversationInbox(ChatPeer, true), store_(std::move(store)) {}

    bool isConnected() const override { return connected; }

    xmpp::XMPPMessage sendMessageWithText(const QString& text,
                                          const std::shared_ptr<Conversation>& conversation) override {
        const QString id = nextID();
        requests << "text " + text;
        report(conversation,
               std::make_shared<TextMessage>(id, ChatMember, ChatPeer, text, Date::now(), sendStatus));
        return stanza(id);
    }
    xmpp::XMPPMessage sendMessageWithID(const QString& messageID, const QString& imageMediaHash,
                                        const std::shared_ptr<Conversation>& conversation) override {
        requests << "photo " + imageMediaHash;
        report(conversation, std::make_shared<ImageMediaHashMessage>(
                                 messageID, ChatMember, ChatPeer, Date::now(), sendStatus, imageMediaHash));
        return stanza(messageID);
    }
    xmpp::XMPPMessage sendMessageWithLocation(const std::optional<Coordinate>& location,
                                              const std::shared_ptr<Conversation>& conversation) override {
        const QString id = nextID();
        requests << (location
                         ? QStringLiteral("location %1,%2").arg(location->latitude).arg(location->longitude)
                         : QStringLiteral("location none"));
        report(conversation, std::make_shared<LocationMessage>(id, ChatMember, ChatPeer, Date::now(),
                                                               sendStatus, location));
        return stanza(id);
    }
    // The message again under its id, reported as the chat client reports it, dated now.
    xmpp::XMPPMessage sendMessageAgain(const std::shared_ptr<ChatMessage>& message,
                                       const std::shared_ptr<Conversation>& conversation) override {
        const QString& id = message->messageID();
        std::shared_ptr<ChatMessage> again;
        if (const auto* text = dynamic_cast<const TextMessage*>(message.get())) {
            requests << "text " + text->text().value_or(QString()) + " as " + id;
            again = std::make_shared<TextMessage>(id, ChatMember, ChatPeer, text->text(), Date::now(),
                                                  sendStatus);
        } else if (const auto* photo = dynamic_cast<const ImageMediaHashMessage*>(message.get())) {
            requests << "photo " + photo->imageMediaHash() + " as " + id;
            again = std::make_shared<ImageMediaHashMessage>(id, ChatMember, ChatPeer, Date::now(), sendStatus,
                                                            photo->imageMediaHash());
        } else if (const auto* place = dynamic_cast<const LocationMessage*>(message.get())) {
            const auto& location = place->location();
            requests
                << (location
                        ? QStringLiteral("location %1,%2").arg(location->latitude).arg(location->longitude)
                        : QStringLiteral("location none")) +
                       " as " + id;
            again = std::make_shared<LocationMessage>(id, ChatMember, ChatPeer, Date::now(), sendStatus,
                                                      location);
        }
        if (!again) return {};
        report(conversation, std::move(again));
        return stanza(id);
    }
    void deleteMessages(const ChatMessages& messages,
                        const std::shared_ptr<Conversation>& conversation) override {
        QStringList ids;
        for (const auto& message : messages) ids << message->messageID();
        requests << "delete " + ids.join(',');
        MainQueue::async([weak = std::weak_ptr<Conversation>(conversation), ids] {
            if (const auto held = weak.lock()) held->reportMessagesWithIDsAsDeleted(ids);
        });
    }
    void displayMessage(const std::shared_ptr<ChatMessage>& message) override {
        requests << "displayed " + message->messageID();
    }
    // The conversation's next page of the store, at most 50, its rows a moment after the count, as
    // the chat client's chain brings them.
    Promise<quint64> retrievePersistedMessagesForConversation(
        const std::shared_ptr<Conversation>& conversation) override {
        requests << QStringLiteral("stored");
        const std::weak_ptr<Conversation> weak = conversation;
        return conversation->readNextStoredPage(store_, 50)
            .then([weak, delivered = storedPagesDelivered_](const StoredMessagesPage& page) {
                MainQueue::async([weak, messages = page.unheld, delivered] {
                    if (const auto held = weak.lock(); held && !messages.empty())
                        held->addMessages(messages, true);
                    ++*delivered;
                });
                return page.count;
            });
    }
    bool retrieveOlderMessagesForConversation(const std::shared_ptr<Conversation>&,
                                              const std::optional<QString>&) override {
        requests << QStringLiteral("older");
        return true;
    }
    void retrieveNewerMessagesForConversation(const std::shared_ptr<Conversation>&,
                                              const std::optional<QString>&) override {
        requests << QStringLiteral("newer");
    }

    qsizetype count(const QString& request) const { return requests.count(request); }
    // Store pages whose rows have reached the conversation.
    int storedPagesDelivered() const { return *storedPagesDelivered_; }

    bool connected = true;
    // What sends are reported as: 1 makes every send fail.
    quint32 sendStatus = ChatMessageStatusSent;
    QStringList requests;

private:
    QString nextID() { return QStringLiteral("sent-%1").arg(++sent_); }
    static xmpp::XMPPMessage stanza(const QString& id) {
        xmpp::XMPPMessage message;
        message.setElementID(id);
        return message;
    }
    static void report(const std::shared_ptr<Conversation>& conversation,
                       std::shared_ptr<ChatMessage> message) {
        MainQueue::async([weak = std::weak_ptr<Conversation>(conversation), message = std::move(message)] {
            if (const auto held = weak.lock()) held->addMessage(message);
        });
    }

    std::shared_ptr<TovrinPersistence> store_;
    std::shared_ptr<int> storedPagesDelivered_ = std::make_shared<int>(0);
    int sent_ = 0;
};

// Messages of the member ("7") and the peer ("42").
inline std::shared_ptr<ChatMessage> mine(const QString& id, Date sent,
                                         const QString& text = QStringLiteral("Hello"),
                                         quint32 status = ChatMessageStatusSent) {
    return std::make_shared<TextMessage>(id, ChatMember, ChatPeer, text, sent, status, true);
}
inline std::shared_ptr<ChatMessage> theirs(const QString& id, Date sent,
                                           const QString& text = QStringLiteral("Hi there")) {
    return std::make_shared<TextMessage>(id, ChatPeer, ChatMember, text, sent, ChatMessageStatusReceived,
                                         true);
}
inline std::shared_ptr<ImageMediaHashMessage> photo(const QString& id, Date sent, const QString& hash,
                                                    bool received, QSizeF size = QSizeF(1, 1)) {
    auto message = std::make_shared<ImageMediaHashMessage>(
        id, received ? ChatPeer : ChatMember, received ? ChatMember : ChatPeer, sent,
        received ? ChatMessageStatusReceived : ChatMessageStatusSent, hash, true);
    message->setImageSize(size);
    return message;
}
inline std::shared_ptr<ChatMessage> place(const QString& id, Date sent, std::optional<Coordinate> location,
                                          bool received = true) {
    return std::make_shared<LocationMessage>(
        id, received ? ChatPeer : ChatMember, received ? ChatMember : ChatPeer, sent,
        received ? ChatMessageStatusReceived : ChatMessageStatusSent, location, true);
}

// A signed-in member ("7") with the application's container over the loopback web service (media and
// upload hosts included), the chat screen made by it, over a real conversation and the member's
// real store fed by a scripted inbox; the sounds, the banner and its switches and the analytics are
// recorded. The screen stands in an account navigation controller above the main screen.
class ChatScreenTestWorld {
public:
    ChatScreenTestWorld() {
        world.injector.bindInstance(world.notificationCenter);
        doubles.bind(world.injector);
        world.injector.bindInstance<AudioServices>(audio);
        world.injector.bindInstance(statusMessageQueue);
        world.route("GET /v3/bootstrap",
                    ScriptedResponse::json(200, world.bootstrapAnswerWithMediaHost(world.server.url())));
        session = world.launchSignedIn(ChatMember);
        // The session's chat client has no server here: its failing attempts would tell the screen
        // of disconnections the test did not make.
        world.injector.get<ChatCenter>()->disconnect();
        world.settle();
        store = world.injector.get<TovrinPersistence>();
        inbox = std::make_shared<ScriptedChatInbox>(store);
        conversation = std::make_shared<Conversation>(inbox, store);
        router = world.injector.get<Router>();
        router->setupWithNavigationController(navigation);
        window.setRootViewController(navigation);
        window.show();
    }
    ~ChatScreenTestWorld() {
        navigation->dismissViewController(false);
        navigation->setViewControllers({}, false);
        chat.reset();
        window.setRootViewController(nullptr);
        drainMainQueue();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        world.settle();
    }

    std::shared_ptr<NearbyUser> peer(std::optional<double> distance = 1500,
                                     std::optional<QString> mediaHash = std::nullopt,
                                     bool online = true) const {
        return std::make_shared<NearbyUser>(ChatPeer, QStringLiteral("Robin"), mediaHash, 30, std::nullopt,
                                            distance, false, online);
    }

    // Messages written to the member's store, as the chat client keeps them.
    void storeMessages(const ChatMessages& messages) {
        std::vector<std::shared_ptr<DirectedMessage>> directed(messages.begin(), messages.end());
        const auto saved = store->saveDirectedMessages(directed);
        ASSERT_TRUE(waitFor(saved));
    }
    // A photo on the media host under the hash.
    void servePhoto(const QString& hash, const QSize& size, const QColor& colour = QColor(70, 130, 180)) {
        world.route("GET /tovrin/chat/" + hash, ScriptedResponse::image(imageOfSize(size, colour)));
    }

    // The chat screen from the container, set up for the peer and pushed above the main screen, once it
    // has appeared with its first store page.
    std::shared_ptr<ChatViewController> open(std::shared_ptr<NearbyUser> user = nullptr) {
        chat = world.injector.get<ChatViewController>();
        chat->setupWithConversation(conversation, user ? std::move(user) : peer());
        if (navigation->viewControllers().empty()) {
            // The main screen, once the member's ads switch has been applied.
            router->showInitialScreen();
            EXPECT_TRUE(
                runUntil([&] { return doubles.adController->log.contains(QStringLiteral("noAds true")); }));
            settle();
            doubles.adController->log.clear();
        }
        navigation->pushViewController(chat, false);
        EXPECT_TRUE(runUntil([&] { return chat->viewHasAppeared() && inbox->storedPagesDelivered() > 0; }));
        // The page's answer asks the archive, which first reads its markers from the store.
        settle();
        settleStore();
        return chat;
    }

    void settle() {
        drainMainQueue();
        drainAnimations();
        drainMainQueue();
        window.layoutIfNeeded();
    }
    // The store's queue and the main queue, until both are idle.
    void settleStore() {
        EXPECT_TRUE(waitFor(store->executeOnSqlQueue<bool>([] { return true; })));
        settle();
    }

    ui::CollectionView* list() const { return chat->messagesCollectionView(); }
    template <class Cell>
    Cell* cellAt(int row) const {
        return qobject_cast<Cell*>(list()->cellForItemAtIndexPath(ui::IndexPath{0, row}));
    }
    int rows() const { return int(conversation->numberOfMessages()); }

    ui::ImmediateAnimations immediate;
    SessionTestWorld world;
    RouterTestDoubles doubles;
    std::shared_ptr<RecordingAudioServices> audio = std::make_shared<RecordingAudioServices>();
    std::shared_ptr<RecordingStatusMessages> statusMessages = std::make_shared<RecordingStatusMessages>();
    // Session-aware, as the application's.
    std::shared_ptr<StatusMessageQueue> statusMessageQueue =
        std::make_shared<StatusMessageQueue>(statusMessages, world.injector.get<SessionGeneration>());
    std::shared_ptr<UserSession> session;
    std::shared_ptr<TovrinPersistence> store;
    std::shared_ptr<ScriptedChatInbox> inbox;
    std::shared_ptr<Conversation> conversation;
    std::shared_ptr<Router> router;
    std::shared_ptr<ui::NavigationController> navigation = tvr_accountNavigationController();
    ui::Window window{world.application, world.notificationCenter};
    std::shared_ptr<ChatViewController> chat;
};

}  // namespace tovrin::test
