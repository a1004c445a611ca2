#pragma once

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "Analytics/AnalyticsProvider.h"
#include "Chat/Conversation.h"
#include "Chat/CurrentConversationManagerDelegate.h"
#include "Chat/Screens/ChatInputBarViewControllerDataSource.h"
#include "Chat/Screens/ChatInputBarViewControllerDelegate.h"
#include "Chat/Screens/ChatTitleViewDelegate.h"
#include "Chat/Screens/ChatViewControllerServices.h"
#include "Chat/Screens/MessageCellDelegate.h"
#include "Chat/Screens/SentMessageCellDelegate.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/promise/Promise.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/scrolling/CollectionView.h"
#include "platform/ui/views/Image.h"
#include "platform/ui/views/LayoutConstraint.h"

namespace tovrin {

namespace outside {
class MarketingAnalytics;
}
namespace ui {
class BarButtonItem;
}

class AdController;
class BlockedUserManager;
class ChatMessage;
class ChatInputBarViewController;
class ChatMessageCellSizer;
class ChatTitleView;
class CurrentConversationManager;
class DeviceCurrentDateProvider;
class ImageMediaHashMessage;
class ImageMessageSender;
class ImageResizer;
class Injector;
class MediaService;
class MessageCellWithMarkers;
class NearbyUser;
class PreferencesManager;
class Router;
class SavedPhrasesManager;
class SoundManager;
class StatusMessageQueue;
class UserImageHashManager;
class UUIDProvider;

// Where the member chats with one other member, the peer: the conversation's rows as a list of
// message cells under a loading header, kept in step with every change the conversation reports,
// older history paged in from the store and then the chat server's archive as the member scrolls
// to the top, and the member's actions (sending, resending, deleting, saving a phrase, blocking, the
// peer's profile, a photo or a place). The input bar docked at the bottom talks to it through
// `ChatInputBarViewControllerDataSource` and `ChatInputBarViewControllerDelegate`.
//
// A new screen comes from the container at each request, set up with its collaborators, then by
// the router with its conversation. It is the conversation's delegate and, until it leaves the
// navigation stack, what the current-conversation manager asks: once it left, also while an answer
// still keeps it, the member no longer counts as chatting with the peer. Main thread only.
class ChatViewController : public ui::ViewController,
                           public ConversationDelegate,
                           public CurrentConversationManagerDelegate,
                           public ui::CollectionViewDataSource,
                           public ui::CollectionViewDelegate,
                           public ChatInputBarViewControllerDataSource,
                           public ChatInputBarViewControllerDelegate,
                           public MessageCellDelegate,
                           public SentMessageCellDelegate,
                           public ChatTitleViewDelegate,
                           public AnalyticsProvider {
public:
    // Paging: an archive page is asked for when fewer stored messages than this came.
    static constexpr quint64 PersistedMessagesThreshold = 20;
    static constexpr double SentDateGroupingInterval = 60.0;
    static constexpr double ListContentInset = 10;
    static constexpr double MaximumPhotoUploadSide = 2048;
    static inline const QString ReferringScreen = QStringLiteral("Chat");

    ChatViewController();
    ~ChatViewController() override;

    // The container outlives the screen.
    void setInjector(Injector* injector) { injector_ = injector; }
    Injector* injector() const { return injector_; }

    // By the container, before the view loads: keeps the collaborators, becomes the title view's
    // delegate and the current-conversation manager's, and observes the chat client's sign-in and
    // disconnection on the centre.
    void setupWithMediaService(ChatViewControllerServices services);
    // By the router: the conversation, whose delegate the screen becomes, and the peer.
    void setupWithConversation(std::shared_ptr<Conversation> conversation,
                               std::shared_ptr<NearbyUser> targetUser);

    const std::shared_ptr<Conversation>& conversation() const { return conversation_; }
    const std::shared_ptr<NearbyUser>& targetUser() const { return targetUser_; }
    const std::shared_ptr<ChatTitleView>& chatTitleView() const { return chatTitleView_; }
    ui::CollectionView* messagesCollectionView() const { return messagesCollectionView_; }
    ui::LayoutConstraint& inputBarHeightConstraint() const { return *inputBarHeightConstraint_; }
    // Embedded when the view loads; its delegate is the screen and its container the screen's.
    const std::shared_ptr<ChatInputBarViewController>& chatInputBarViewController() const {
        return chatInputBarViewController_;
    }
    const std::shared_ptr<ui::BarButtonItem>& optionsButton() const { return optionsButton_; }
    bool isCurrentlyLoadingPreviousMessages() const { return isCurrentlyLoadingPreviousMessages_; }
    bool isCurrentlyVisible() const { return isCurrentlyVisible_; }
    bool viewHasAppeared() const { return viewHasAppeared_; }
    // The rows that carry a day label.
    bool showsGroupedDayDisplayForMessage(const ChatMessage& message) const;
    // The peer's photo messages in row order, for the photo viewer.
    const QStringList& receivedImageMessageIDs() const { return receivedImageMessageIDs_; }

    // Both sent on one calendar day.
    static bool areMessagesWithinADay(const ChatMessage& message, const ChatMessage& anotherMessage);
    // A row hides its time when the next one has its status and came less than a minute later.
    static bool isCurrentMessageWithinAMinuteOf(const ChatMessage& message, const ChatMessage& nextMessage);

    // Sending, as the input bar's operations and the resend do.
    void sendTextMessage(const QString& text);
    void sendImages(const std::vector<QImage>& images);
    void sendImageHashes(const QStringList& imageHashes);
    void sendLocation(const std::optional<Coordinate>& location);
    // A new message with the failed one's content, with its own id, sound and event.
    void resendFailedMessage(const std::shared_ptr<ChatMessage>& message);

    // The options button's sheet: "View Profile", "Block", "Cancel".
    void showNavBarActionSheet();
    void viewProfileAlertAction();
    // Blocks the peer at once; the answer keeps the screen until it has run.
    void blockAlertAction();
    void didTapBackButton();

    // ConversationDelegate
    void conversationDidInsertMessagesAtIndices(Conversation& conversation,
                                                const ConversationRowIndices& indices) override;
    void conversationDidRemoveMessagesAtIndices(Conversation& conversation,
                                                const ConversationRowIndices& indices) override;
    void conversationDidUpdateMessagesAtIndices(Conversation& conversation,
                                                const ConversationRowIndices& indices) override;
    void conversationDidInsertArchivedMessagesAtIndices(Conversation& conversation,
                                                        const ConversationRowIndices& indices) override;
    void conversationDidFailToRetrieveOlderMessages(Conversation& conversation) override;
    void conversationHasExhaustedAllMessages(Conversation& conversation) override;
    void conversationDidStopLoadingMessages(Conversation& conversation) override;

    // CurrentConversationManagerDelegate: whether the peer is the one given, shown or not.
    bool currentConversationManager(const CurrentConversationManager& manager,
                                    const QString& profileID) override;

    // The list.
    int numberOfItemsInSection(ui::CollectionView& collectionView, int section) override;
    ui::CollectionViewCell* cellForItemAtIndexPath(ui::CollectionView& collectionView,
                                                   const ui::IndexPath& indexPath) override;
    ui::CollectionReusableView* viewForSupplementaryElement(ui::CollectionView& collectionView,
                                                            const QString& kind,
                                                            const ui::IndexPath& indexPath) override;
    std::optional<QSizeF> sizeForItemAtIndexPath(ui::CollectionView& collectionView,
                                                 const ui::IndexPath& indexPath) override;
    std::optional<QSizeF> referenceSizeForHeaderInSection(ui::CollectionView& collectionView,
                                                          int section) override;
    bool shouldShowMenuForItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    bool canPerformAction(ui::CollectionView& collectionView, const QString& action,
                          const ui::IndexPath& indexPath, const QObject* sender) override;
    void performAction(ui::CollectionView& collectionView, const QString& action,
                       const ui::IndexPath& indexPath, QObject* sender) override;
    void didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

    // The input bar.
    QStringList imageHashesForChatInputBarViewController(
        ui::ViewController& chatInputBarViewController) override;
    QStringList savedPhrasesForChatInputBarViewController(
        ui::ViewController& chatInputBarViewController) override;
    void chatInputBarViewControllerDidChangeHeight(ui::ViewController& chatInputBarViewController) override;
    void chatInputBarViewControllerDidChangeText(ui::ViewController& chatInputBarViewController) override;
    void chatInputBarViewControllerDidRaise(ui::ViewController& chatInputBarViewController) override;
    double verticalDeltaForRaisedChatInputBarViewController(
        ui::ViewController& chatInputBarViewController) override;
    void chatInputBarViewControllerDidFall(ui::ViewController& chatInputBarViewController) override;
    void chatInputBarViewControllerDidTapSendWithText(ui::ViewController& chatInputBarViewController,
                                                      const QString& text) override;
    void chatInputBarViewControllerDidTapSendWithImageHashes(ui::ViewController& chatInputBarViewController,
                                                             const QStringList& imageHashes) override;
    void chatInputBarViewControllerDidTapSendWithLocation(ui::ViewController& chatInputBarViewController,
                                                          const std::optional<Coordinate>& location) override;

    // The cells and the title.
    void messageCellDidTapDelete(MessageCell& cell) override;
    void messageCellDidTapSavePhrase(MessageCell& cell) override;
    void sentMessageCellDidTapFailureButton(SentMessageCell& cell,
                                            MessageMediaContainerView& messageView) override;
    void chatTitleViewDidTapThumbnailButton(ChatTitleView& titleView) override;

    // Analytics: the peer for "target_profile_id", "Chat" for "referring_screen".
    AnalyticsValue contextObjectForKey(const QString& key, AnalyticsLookup& context) override;

    // The chat client's notifications.
    void chatCenterDidAuthenticateXMPP();
    void chatCenterDidDisconnectFromXMPP();

    // Paging (see the class comment).
    void loadMessagesFromPersistenceOrArchiveWithThreshold(quint64 threshold);
    void loadPreviousMessagesIfNeeded();
    void loadNewMessagesIfNeeded();
    void attemptToHideLoadingCell();
    void scrollToLatestMessageAnimated(bool animated);

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void willMoveToParentViewController(ui::ViewController* parent) override;

public:
    void viewWillLayoutSubviews() override;
    void viewDidLayoutSubviews() override;

private:
    void configureNavigationBar();
    void configureTitleView();
    void configureContextualMenu();
    void showPeerOnline(bool online);
    void updateGroupedDateLabels();
    bool shouldShowSentDate(std::size_t index) const;
    bool isMessageReceivedFromUserBeingChattedWith(const ChatMessage& message) const;
    void configureCell(MessageCellWithMarkers& cell, const std::shared_ptr<ChatMessage>& message,
                       bool showSentDate);
    void setUpCellWithMediaFromMessage(MessageCellWithMarkers& cell,
                                       const std::shared_ptr<ChatMessage>& message, bool showSentDate);
    void setUpCellWithPhoto(MessageCellWithMarkers& cell,
                            const std::shared_ptr<ImageMediaHashMessage>& photo);
    void photoDidArrive(ImageMediaHashMessage& message, const QImage& image);
    // Loads the peer's photo of a viewer's page, whole; nothing for the page shown first.
    std::function<Promise<QImage>(std::size_t)> receivedImageLoader(std::size_t shown) const;
    void constructReceivedImagesIfNeeded();
    void openPhoto(const std::shared_ptr<ImageMediaHashMessage>& message);
    void openWholeText(const QString& text);
    void updateInputBarHeightConstraint();
    // The one rule that keeps the newest row in view: while the list shows it, or is on its way to
    // it, a change of the list's visible height or of its rows' heights leaves it showing it.
    void keepingNewestMessageInView(const std::function<void()>& change);
    bool isHeadedForNewestMessage() const;
    void reloadVisibleSections();
    std::vector<ui::IndexPath> indexPathsForIndices(const ConversationRowIndices& indices) const;
    void insertArchivedRowsKeepingRowsOnScreen(const ConversationRowIndices& unique);
    std::optional<std::size_t> rowOfCell(MessageCell& cell) const;
    void postEventWithMessageID(const QString& event, const QString& messageID);
    void playSound(const QString& name);
    void openPeerProfile();

    Injector* injector_ = nullptr;
    std::shared_ptr<Conversation> conversation_;
    // The member session the conversation is of: what the conversation reports later is its.
    quint64 session_ = 0;
    std::shared_ptr<NearbyUser> targetUser_;
    std::shared_ptr<MediaService> mediaService_;
    std::shared_ptr<ImageMessageSender> imageMessageSender_;
    std::shared_ptr<StatusMessageQueue> statusMessageQueue_;
    std::shared_ptr<Router> router_;
    std::shared_ptr<BlockedUserManager> blockedUserManager_;
    std::shared_ptr<UUIDProvider> uuidProvider_;
    std::shared_ptr<SavedPhrasesManager> savedPhrasesManager_;
    std::shared_ptr<UserImageHashManager> userImageHashManager_;
    std::shared_ptr<AdController> adController_;
    std::shared_ptr<ImageResizer> imageResizer_;
    std::shared_ptr<DeviceCurrentDateProvider> currentDateProvider_;
    std::shared_ptr<outside::MarketingAnalytics> marketer_;
    std::shared_ptr<PreferencesManager> preferencesManager_;
    std::shared_ptr<NotificationCenter> notificationCenter_;
    std::shared_ptr<ChatTitleView> chatTitleView_;
    std::shared_ptr<ChatMessageCellSizer> cellSizer_;
    std::shared_ptr<SoundManager> soundManager_;
    std::shared_ptr<ui::BarButtonItem> optionsButton_;
    QPointer<ui::CollectionView> messagesCollectionView_;
    std::shared_ptr<ui::LayoutConstraint> inputBarHeightConstraint_;
    std::shared_ptr<ChatInputBarViewController> chatInputBarViewController_;
    NotificationToken authenticateObservation_;
    NotificationToken disconnectObservation_;
    NotificationToken presenceObservation_;
    std::shared_ptr<NearbyUserManager> nearbyUserManager_;
    Promise<QImage> thumbnailRequest_;
    bool isCurrentlyLoadingPreviousMessages_ = false;
    bool isCurrentlyVisible_ = false;
    bool viewHasAppeared_ = false;
    // Taken off the stack: an answer may still keep the screen, but the chat is closed.
    bool hasLeft_ = false;
    // Insertions whose rows are not yet laid out and shown: only the last reloads the rows on screen and
    // scrolls, once for a burst.
    int insertionsSettling_ = 0;
    // The opening's read of the store has answered (and asked the archive when it was short).
    bool hasLoadedFirstPage_ = false;
    // By identity; the values keep the messages alive while they are keys.
    std::unordered_map<const ChatMessage*, std::shared_ptr<ChatMessage>> markedMessagesForGroupedDateLabels_;
    // The peer's photo messages in row order, their fetched photos and those being fetched, by id.
    QStringList receivedImageMessageIDs_;
    QStringList receivedImageHashes_;
};

}  // namespace tovrin
