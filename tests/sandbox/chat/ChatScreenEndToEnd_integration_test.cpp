// The chat screen as a member meets it: opened by a double tap on a grid tile, driven through the
// window against the sandbox, its real chat server and members that answer.

#include <gtest/gtest.h>

#include "API/TovrinAPIRequest.h"
#include "Blocked/BlockedUserManager.h"
#include "Cascade/Screens/CascadeDataSource.h"
#include "Chat/ImageMediaHashMessage.h"
#include "Chat/LocationMessage.h"
#include "Chat/Screens/ChatInputBarViewController.h"
#include "Chat/Screens/ChatViewController.h"
#include "Chat/Screens/EditSavedPhrasesViewController.h"
#include "Chat/Screens/MyImagesViewController.h"
#include "Chat/Screens/ReceivedMessageCell.h"
#include "Chat/Screens/SavedPhraseCell.h"
#include "Chat/Screens/SavedPhrasesViewController.h"
#include "Chat/Screens/SendLocationViewController.h"
#include "Chat/Screens/SentMessageCell.h"
#include "Chat/TextMessage.h"
#include "Helpers/DeviceCurrentDateProvider.h"
#include "Helpers/ServerCurrentDateProvider.h"
#include "UserInterface/ToggleButton.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/ImagePickerController.h"
#include "platform/ui/controllers/NavigationItem.h"
#include "platform/ui/input/GestureRecognizer.h"
#include "sandbox/Sandbox.h"
#include "sandbox/WindowSandboxTest.h"
#include "sandbox/service/ServiceContext.h"
#include "sandbox/world/World.h"

namespace tovrin {
namespace {

using test::sandboxPatience;

class ChatScreenEndToEndTest : public test::WindowSandboxTest {
protected:
    // The real server's clock: the messages are sent now, not at the world's standing time.
    void launch() override {
        test::WindowSandboxTest::launch();
        world->injector.get<ServerCurrentDateProvider>()->setCurrentDateProvider(
            std::make_shared<DeviceCurrentDateProvider>());
    }

    // The place in the nearby grid of its first member that `wanted` accepts; -1 when none is.
    int nearbyIndexOf(const std::function<bool(const sandbox::Member&)>& wanted) const {
        const auto& users = nearby->cascadeDataSource()->nearbyUsers();
        for (std::size_t at = 1; at < users.size(); ++at) {
            const sandbox::Member* member = sandbox->context()->world->member(users[at]->profileID());
            if (member && wanted(*member)) return int(at);
        }
        return -1;
    }

    // Double taps the tile of the first member of the nearby grid that `wanted` accepts, and waits
    // for the chat with them, signed in to the chat server.
    void openChatWithMember(const std::function<bool(const sandbox::Member&)>& wanted) {
        const auto& users = nearby->cascadeDataSource()->nearbyUsers();
        const int index = nearbyIndexOf(wanted);
        ASSERT_GE(index, 0);
        ui::CollectionView* grid = nearby->collectionView();
        grid->scrollToItem({0, index}, ui::CollectionView::ScrollPosition::CenteredVertically, false);
        settle();
        test::doubleTap(grid->cellForItemAtIndexPath({0, index}));
        settle();
        chat = std::dynamic_pointer_cast<ChatViewController>(navigation->topViewController());
        ASSERT_TRUE(chat);
        peer = chat->targetUser()->profileID();
        EXPECT_EQ(peer, users[std::size_t(index)]->profileID());
        ASSERT_TRUE(test::runUntil([&] { return center->hasConnectedAndAuthenticatedSuccessfully(); },
                                   sandboxPatience));
        settle();
    }

    QJsonObject adminFor(const QString& path, const QJsonObject& body) {
        const auto [status, answer] = admin("POST", path, body);
        EXPECT_EQ(status, 200) << path.toStdString();
        return answer;
    }

    // The row's cell, scrolled into sight.
    MessageCellWithMarkers* rowCell(int row) {
        chat->messagesCollectionView()->scrollToItem(
            {0, row}, ui::CollectionView::ScrollPosition::CenteredVertically, false);
        settle();
        return qobject_cast<MessageCellWithMarkers*>(
            chat->messagesCollectionView()->cellForItemAtIndexPath({0, row}));
    }
    int rowOf(const std::function<bool(const ChatMessage&)>& matches) const {
        const auto& messages = chat->conversation()->messages();
        for (std::size_t index = 0; index < messages.size(); ++index)
            if (matches(*messages[index])) return int(index);
        return -1;
    }

    ChatInputBarViewController& inputBar() const { return *chat->chatInputBarViewController(); }
    template <class Pane>
    std::shared_ptr<Pane> openPane(ToggleButton* button) {
        tapControl(button);
        return std::dynamic_pointer_cast<Pane>(inputBar().currentExpandedViewController());
    }
    void tapControl(ui::View* control) {
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(test::runUntil([] { return ui::GestureArena::members().empty(); }));
        test::tap(control);
        ASSERT_TRUE(test::runUntil([] { return ui::GestureArena::members().empty(); }));
        settle();
    }
    // Rows the member sent, and rows of the peer, of a kind.
    template <class Kind>
    int count(bool fromPeer) const {
        int rows = 0;
        for (const auto& message : chat->conversation()->messages())
            rows +=
                dynamic_cast<const Kind*>(message.get()) && (message->senderProfileID() == peer) == fromPeer;
        return rows;
    }
    QJsonObject preferences() {
        return answerOf(sendSignedIn(TovrinAPIRequest::GETRequestWithPath("/v3/me/prefs", std::nullopt)));
    }

    // The screen goes before the client's world: it holds the member's store.
    void TearDown() override {
        chat.reset();
        test::WindowSandboxTest::TearDown();
    }

    std::shared_ptr<ChatViewController> chat;
    QString peer;
};

// One sandbox for the journey: a long history paged back, then a chat with a member who answers,
// through the input bar and its panes.
TEST_F(ChatScreenEndToEndTest, AHistoryPagesBackThenTheBarsTextPhotoPositionAndPhraseGoAndBlockingGoesBack) {
    // The signed-in bootstrap's answer, which tells the server's time, is two seconds on its way:
    // the client's reading of the server's clock trails it by as much. (The signed-out one, which
    // the sign-in asks for first, has come already.)
    answerOf(send(TovrinAPIRequest::GETRequestWithPath("/v3/managed-fields", std::nullopt)));
    adminFor("/admin/held-answers", QJsonObject{{"method", "GET"}, {"path", "/v3/bootstrap"}, {"late", 2}});
    signInThroughTheWindow();
    const QString member = world->session()->profileID().value_or(QString());

    // The history is exchanged with a member who does not answer while the member's chat is
    // connected: the peer's texts come live, and the member's own as the server's copies of what
    // another phone sent; the chat then pages back to the archive's start.
    const auto quiet = [](const sandbox::Member& candidate) { return !candidate.isAnswering; };
    const int quietIndex = nearbyIndexOf(quiet);
    ASSERT_GE(quietIndex, 0);
    const QString quietID = nearby->cascadeDataSource()->nearbyUsers()[std::size_t(quietIndex)]->profileID();
    ASSERT_TRUE(
        test::runUntil([&] { return center->hasConnectedAndAuthenticatedSuccessfully(); }, sandboxPatience));
    const auto exchanged = admin("POST", "/admin/members/" + member + "/history",
                                 QJsonObject{{"with", quietID}, {"count", 120}});
    ASSERT_EQ(exchanged.first, 200);
    openChatWithMember(quiet);
    ASSERT_EQ(peer, quietID);
    ASSERT_TRUE(
        test::runUntil([&] { return chat->conversation()->numberOfMessages() > 0; }, sandboxPatience));
    settle();

    // Each pull past the top asks for the next older page once the last one is in.
    ui::CollectionView* list = chat->messagesCollectionView();
    std::size_t shown = 0;
    for (int pull = 0; pull < 30 && !(chat->conversation()->hasLoadedAllMessages() && shown == 120); ++pull) {
        test::scrollTo(list, list->minimumContentOffset());
        test::drag(list, QPointF(180, 150), QPointF(180, 400));
        settle();
        ASSERT_TRUE(
            test::runUntil([&] { return !chat->isCurrentlyLoadingPreviousMessages(); }, sandboxPatience));
        settle();
        EXPECT_GE(chat->conversation()->numberOfMessages(), shown);
        shown = chat->conversation()->numberOfMessages();
    }
    EXPECT_EQ(shown, 120u);
    EXPECT_TRUE(chat->conversation()->hasLoadedAllMessages());
    // Every one of the history, once, in the order the server took them, a millisecond apart.
    QStringList texts;
    for (const auto& message : chat->conversation()->messages()) {
        const auto* text = dynamic_cast<const TextMessage*>(message.get());
        texts << (text ? text->text().value_or(QString()) : QString());
    }
    QStringList history;
    for (int index = 1; index <= 120; ++index) history << QStringLiteral("Message %1 of 120").arg(index);
    EXPECT_EQ(texts, history);
    auto* header = list->supplementaryView(ui::CollectionView::ElementKindSectionHeader, {0, 0});
    if (header) {
        EXPECT_TRUE(header->isHidden());
    }

    // Back to the grid, for the member who answers.
    chat->didTapBackButton();
    ASSERT_TRUE(test::runUntil([&] { return mainScreen() != nullptr; }, sandboxPatience));
    settle();
    chat.reset();

    openChatWithMember([](const sandbox::Member& candidate) { return candidate.isAnswering; });

    // Typed and sent through the bar.
    window->activateWindow();
    ASSERT_TRUE(test::runUntil([&] { return window->isActiveWindow(); }));
    ASSERT_TRUE(test::showKeyboard(inputBar().textView()));
    test::typeText(QStringLiteral("Hello from the chat screen"));
    tapControl(inputBar().sendButton());
    EXPECT_EQ(inputBar().text(), "");
    const auto mineShown = [&] {
        return rowOf([](const ChatMessage& message) { return message.status() == ChatMessageStatusSent; });
    };
    ASSERT_TRUE(test::runUntil([&] { return mineShown() >= 0; }, sandboxPatience)) << [&] {
        QStringList rows;
        for (const auto& message : chat->conversation()->messages())
            rows << message->messageID() + " " + QString::number(message->status()) + " " +
                        message->senderProfileID();
        return rows.join("; ").toStdString() + " connected " +
               std::to_string(chat->conversation()->isConnected());
    }();
    // "Sent" once the server has it, "Delivered" once the peer's phone has.
    ASSERT_TRUE(test::runUntil(
        [&] {
            auto* cell = qobject_cast<SentMessageCell*>(rowCell(mineShown()));
            return cell && !cell->deliveredLabel()->isHidden() &&
                   cell->deliveredLabel()->text() == "Delivered";
        },
        sandboxPatience));
    const auto mine = chat->conversation()->messageAtIndex(std::size_t(mineShown()));
    EXPECT_TRUE(chat->conversation()->isServerAcknowledged(*mine));
    const auto answered = [&] {
        return rowOf([&](const ChatMessage& message) {
            return message.senderProfileID() == peer && dynamic_cast<const TextMessage*>(&message);
        });
    };
    ASSERT_TRUE(test::runUntil([&] { return answered() > mineShown(); }, sandboxPatience));

    // A photo and a place without a position, sent as the peer from the admin interface.
    adminFor("/admin/members/" + peer + "/messages", QJsonObject{{"to", member}, {"type", "image"}});
    adminFor("/admin/members/" + peer + "/messages",
             QJsonObject{{"to", member}, {"type", "map"}, {"position", false}});
    ASSERT_TRUE(test::runUntil(
        [&] {
            return rowOf([](const ChatMessage& message) {
                       return dynamic_cast<const ImageMediaHashMessage*>(&message);
                   }) >= 0 &&
                   rowOf([](const ChatMessage& message) {
                       return dynamic_cast<const LocationMessage*>(&message);
                   }) >= 0;
        },
        sandboxPatience));
    const int photoRow = rowOf(
        [](const ChatMessage& message) { return dynamic_cast<const ImageMediaHashMessage*>(&message); });
    ASSERT_TRUE(test::runUntil(
        [&] {
            auto* cell = rowCell(photoRow);
            return cell && !cell->image().isNull();
        },
        sandboxPatience));
    const int placeRow =
        rowOf([](const ChatMessage& message) { return dynamic_cast<const LocationMessage*>(&message); });
    auto* place = rowCell(placeRow);
    ASSERT_TRUE(qobject_cast<ReceivedMessageCell*>(place));
    EXPECT_EQ(place->text(), "Location unavailable");
    chat->scrollToLatestMessageAnimated(false);
    settle();
    test::saveScreenshot(window.get(), "chat-sandbox");

    // A picture from the pictures folder: uploaded and listed among the chat photos, selected, sent;
    // the member answers with a photo.
    QTemporaryDir pictures;
    ASSERT_TRUE(sandbox::Sandbox::writePictures(pictures.path()));
    Bundle::main()->mergeInfoDictionary({{"TovrinPicturesFolder", pictures.path()}});
    const auto photos = openPane<MyImagesViewController>(inputBar().imageButton());
    ASSERT_TRUE(photos);
    const QStringList listed = photos->imageHashes();
    EXPECT_FALSE(listed.isEmpty());  // the member's seeded chat photos
    tapControl(test::findView(photos->view(), QStringLiteral("Add Image Cell")));
    const auto sheet = std::dynamic_pointer_cast<ui::AlertController>(window->topViewController());
    ASSERT_TRUE(sheet);
    tapControl(test::findView(sheet->view(), QStringLiteral("Photo Library")));
    const auto picker = std::dynamic_pointer_cast<ui::ImagePickerController>(window->topViewController());
    ASSERT_TRUE(picker);
    tapControl(test::findViewByLabel(picker->view(), QStringLiteral("1 Portrait")));
    ASSERT_TRUE(
        test::runUntil([&] { return photos->imageHashes().size() == listed.size() + 1; }, sandboxPatience));
    settle();
    const QString uploaded = photos->imageHashes().first();
    EXPECT_FALSE(listed.contains(uploaded));
    // The photo is listed at the upload's answer; its registration among the chat photos follows.
    EXPECT_TRUE(test::runUntil([&] { return preferences().value("chatPix").toObject().contains(uploaded); },
                               sandboxPatience));
    ASSERT_FALSE(photos->sendImagesButton()->isHidden());
    const int peerPhotos = count<ImageMediaHashMessage>(true);
    tapControl(photos->sendImagesButton());
    Bundle::main()->mergeInfoDictionary({{"TovrinPicturesFolder", QString()}});
    ASSERT_TRUE(test::runUntil(
        [&] {
            return rowOf([&](const ChatMessage& message) {
                       const auto* sent = dynamic_cast<const ImageMediaHashMessage*>(&message);
                       return sent && sent->senderProfileID() != peer && sent->imageMediaHash() == uploaded;
                   }) >= 0;
        },
        sandboxPatience));
    EXPECT_TRUE(inputBar().textView()->isFirstResponder());
    ASSERT_TRUE(
        test::runUntil([&] { return count<ImageMediaHashMessage>(true) > peerPhotos; }, sandboxPatience));

    // The own position; the member answers with theirs.
    const int peerPlaces = count<LocationMessage>(true);
    const auto location = openPane<SendLocationViewController>(inputBar().locationButton());
    ASSERT_TRUE(location);
    ASSERT_TRUE(test::runUntil([&] { return location->sendLocationButton()->isEnabled(); }, sandboxPatience));
    test::saveScreenshot(window.get(), "chat-sandbox-location-pane");
    tapControl(location->sendLocationButton());
    ASSERT_TRUE(test::runUntil([&] { return count<LocationMessage>(false) == 1; }, sandboxPatience));
    ASSERT_TRUE(test::runUntil([&] { return count<LocationMessage>(true) > peerPlaces; }, sandboxPatience));

    // Their place opens its map over the raised bar, and Back comes back to the chat.
    const int theirPlace = rowOf([&](const ChatMessage& message) {
        const auto* place = dynamic_cast<const LocationMessage*>(&message);
        return place && place->senderProfileID() == peer && place->location();
    });
    ASSERT_GE(theirPlace, 0);
    tapControl(rowCell(theirPlace)->messageMediaContainer());
    ASSERT_TRUE(test::runUntil([&] { return navigation->topViewController() != chat; }, sandboxPatience));
    settle();
    ui::View* back = nullptr;
    for (ui::View* view : window->findChildren<ui::View*>())
        if (view->isVisible() && view->accessibilityLabel() == "Back") back = view;
    tapControl(back);
    ASSERT_TRUE(test::runUntil([&] { return navigation->topViewController() == chat; }, sandboxPatience));

    // A seeded phrase goes into the text and is sent as typed.
    const auto phrases = openPane<SavedPhrasesViewController>(inputBar().savedPhrasesButton());
    ASSERT_TRUE(phrases);
    const QStringList seeded = phrases->savedPhrases();
    ASSERT_GE(seeded.size(), 2);
    auto* firstPhrase = qobject_cast<SavedPhraseCell*>(
        phrases->savedPhrasesCollectionView()->cellForItemAtIndexPath(ui::IndexPath{0, 0}));
    ASSERT_TRUE(firstPhrase);
    test::saveScreenshot(window.get(), "chat-sandbox-phrases-pane");
    tapControl(firstPhrase);
    EXPECT_EQ(inputBar().text(), seeded.first());
    tapControl(inputBar().sendButton());
    ASSERT_TRUE(test::runUntil(
        [&] {
            return rowOf([&](const ChatMessage& message) {
                       const auto* text = dynamic_cast<const TextMessage*>(&message);
                       return text && text->senderProfileID() != peer && text->text() == seeded.first();
                   }) >= 0;
        },
        sandboxPatience));

    // One deleted in the edit screen is gone from the service's preferences.
    const auto again = openPane<SavedPhrasesViewController>(inputBar().savedPhrasesButton());
    ASSERT_TRUE(again);
    ui::View* edit = test::findView(again->view(), QStringLiteral("Edit Saved Phrases Button"));
    again->savedPhrasesCollectionView()->setContentOffset(QPointF());
    settle();
    tapControl(edit);
    const auto editing = std::dynamic_pointer_cast<ui::NavigationController>(window->topViewController());
    ASSERT_TRUE(editing);
    const auto editor =
        std::dynamic_pointer_cast<EditSavedPhrasesViewController>(editing->topViewController());
    ASSERT_TRUE(editor);
    const QString deleted = seeded.at(1);
    tapControl(test::findViewByLabel(editor->view(), deleted));
    test::saveScreenshot(window.get(), "chat-sandbox-edit-phrases");
    tapControl(test::findView(editing->view(), QStringLiteral("Delete Saved Phrases")));
    ASSERT_TRUE(test::runUntil(
        [&] {
            for (const auto& each : preferences().value("phrases").toObject())
                if (each.toObject().value("phraseText").toString() == deleted) return false;
            return true;
        },
        sandboxPatience));
    EXPECT_FALSE(again->savedPhrases().contains(deleted));

    // Blocking goes back to the grid.
    test::tap(test::findViewByLabel(window.get(), "Options"));
    settle();
    ui::View* block = test::findViewByLabel(window.get(), "Block");
    ASSERT_TRUE(block);
    test::tap(block);
    ASSERT_TRUE(test::runUntil([&] { return mainScreen() != nullptr; }, sandboxPatience));
    settle();
    EXPECT_TRUE(world->injector.get<BlockedUserManager>()->isProfileIDBlocked(peer));
    EXPECT_EQ(mainScreen()->currentViewController(), nearby);
}

}  // namespace
}  // namespace tovrin
