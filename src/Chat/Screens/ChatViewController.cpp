#include "Chat/Screens/ChatViewController.h"

#include <QDebug>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "API/NearbyUser.h"
#include "Analytics/AnalyticsEvents.h"
#include "Analytics/Screens/ViewController+TovrinEvent.h"
#include "Authentication/UserSession.h"
#include "Blocked/BlockedUserManager.h"
#include "Cascade/NearbyUserManager.h"
#include "Categories/Date+RelativeText.h"
#include "Categories/Error+TovrinErrorString.h"
#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/NavigationController+Unwind.h"
#include "Categories/UI/ViewController+ModalActivityView.h"
#include "Chat/ChatCenter.h"
#include "Chat/CurrentConversationManager.h"
#include "Chat/FailedToSendImageMessage.h"
#include "Chat/ImageMediaHashMessage.h"
#include "Chat/ImageMessageSender.h"
#include "Chat/LocationMessage.h"
#include "Chat/SavedPhrasesManager.h"
#include "Chat/Screens/ChatInputBarViewController.h"
#include "Chat/Screens/ChatMessageCellSizer.h"
#include "Chat/Screens/ChatTitleView.h"
#include "Chat/Screens/ConversationCollectionLayout.h"
#include "Chat/Screens/LoadingMessagesCell.h"
#include "Chat/Screens/ReceivedMessageCell.h"
#include "Chat/Screens/SentMessageCell.h"
#include "Chat/SoundManager.h"
#include "Chat/TextMessage.h"
#include "Chat/UserImageHashManager.h"
#include "Helpers/DeviceCurrentDateProvider.h"
#include "Helpers/UUIDProvider.h"
#include "Media/ImageResizer.h"
#include "Media/MediaService.h"
#include "Navigation/AdController.h"
#include "Navigation/Router.h"
#include "Preferences/PreferencesManager.h"
#include "StatusMessages/StatusMessage.h"
#include "StatusMessages/StatusMessageQueue.h"
#include "Units/UnitConverter.h"
#include "UserInterface/WholeTextViewController.h"
#include "platform/di/Injector.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/UUID.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/MenuController.h"
#include "platform/ui/controllers/NavigationBar.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/NavigationItem.h"

namespace tovrin {
namespace {

const QString ChatUnwindAction = QStringLiteral("chatUnwind");
const QString ProfileUnwindAction = QStringLiteral("profileUnwind");
const QString BlockUserUnwindAction = QStringLiteral("blockUserUnwind");

// Indices from the conversation come in the order of their messages and may repeat.
ConversationRowIndices sortedUnique(ConversationRowIndices indices) {
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    return indices;
}

// The rows held before an insertion that show what it changes, at their places before it: the one
// above each run of new rows (its time, by the minute rule) and the one below it (its day label).
std::vector<ui::IndexPath> rowsBesideInsertedRuns(const ConversationRowIndices& inserted, std::size_t count) {
    std::vector<ui::IndexPath> paths;
    const auto add = [&](std::size_t row) {
        if (std::binary_search(inserted.begin(), inserted.end(), row)) return;
        // Its place before the insertion: the new rows above it did not stand there.
        const auto above = std::lower_bound(inserted.begin(), inserted.end(), row) - inserted.begin();
        const ui::IndexPath path{0, int(row) - int(above)};
        if (paths.empty() || paths.back() != path) paths.push_back(path);
    };
    for (std::size_t index = 0; index < inserted.size(); ++index) {
        const std::size_t row = inserted[index];
        if (row > 0 && (index == 0 || inserted[index - 1] != row - 1)) add(row - 1);
        if (row + 1 < count && (index + 1 == inserted.size() || inserted[index + 1] != row + 1)) add(row + 1);
    }
    return paths;
}

// The local time in the locale's short style, without seconds (a few locales' short style has them).
QString localTimeText(Date date) {
    const QDateTime local = date.toQDateTime();
    if (!local.isValid()) return QString();
    static const QString format =
        QLocale().timeFormat(QLocale::ShortFormat).remove(QRegularExpression(QStringLiteral("[:.]s+")));
    return QLocale().toString(local.time(), format);
}

}  // namespace

ChatViewController::ChatViewController()
    : inputBarHeightConstraint_(std::make_shared<ui::LayoutConstraint>(0)) {
    // A screen above this one (the peer's profile) pops back to it with this name.
    registerAction(ChatUnwindAction, [] {});
    setAutomaticallyAdjustsScrollViewInsets(false);
}

ChatViewController::~ChatViewController() {
    authenticateObservation_.reset();
    disconnectObservation_.reset();
    presenceObservation_.reset();
    if (messagesCollectionView_) {
        messagesCollectionView_->setDelegate({});
        messagesCollectionView_->setDataSource({});
    }
}

void ChatViewController::setupWithMediaService(ChatViewControllerServices services) {
    mediaService_ = std::move(services.mediaService);
    imageMessageSender_ = std::move(services.imageMessageSender);
    statusMessageQueue_ = std::move(services.statusMessageQueue);
    router_ = std::move(services.router);
    blockedUserManager_ = std::move(services.blockedUserManager);
    uuidProvider_ = std::move(services.uuidProvider);
    savedPhrasesManager_ = std::move(services.savedPhrasesManager);
    userImageHashManager_ = std::move(services.userImageHashManager);
    adController_ = std::move(services.adController);
    imageResizer_ = std::move(services.imageResizer);
    currentDateProvider_ = std::move(services.currentDateProvider);
    marketer_ = std::move(services.marketer);
    preferencesManager_ = std::move(services.preferencesManager);
    notificationCenter_ = std::move(services.notificationCenter);
    nearbyUserManager_ = std::move(services.nearbyUserManager);
    chatTitleView_ = std::move(services.chatTitleView);
    cellSizer_ = std::move(services.cellSizer);
    if (chatTitleView_) chatTitleView_->setDelegate(weakSelf<ChatViewController>());
    if (const auto& currentConversationManager = services.currentConversationManager)
        currentConversationManager->setDelegate(weakSelf<ChatViewController>());
    if (!notificationCenter_) return;
    // The tokens end the observations with the screen, so `this` is alive when they run.
    authenticateObservation_ =
        notificationCenter_->addObserver(ChatCenterDidAuthenticateXMPPNotification, nullptr,
                                         [this](const Notification&) { chatCenterDidAuthenticateXMPP(); });
    disconnectObservation_ =
        notificationCenter_->addObserver(XMPPStreamDidDisconnectNotification, nullptr,
                                         [this](const Notification&) { chatCenterDidDisconnectFromXMPP(); });
    presenceObservation_ = NotificationCenter::defaultCenter()->addObserver(
        NearbyUserPresenceDidChangeNotification, nullptr, [this](const Notification& notification) {
            const auto user =
                notification.userInfo.value(NearbyUserInfoKey).value<std::shared_ptr<NearbyUser>>();
            if (user && targetUser_ && user->profileID() == targetUser_->profileID())
                showPeerOnline(user->isOnline());
        });
}

void ChatViewController::setupWithConversation(std::shared_ptr<Conversation> conversation,
                                               std::shared_ptr<NearbyUser> targetUser) {
    session_ = statusMessageQueue_ ? statusMessageQueue_->currentSession() : 0;
    conversation_ = std::move(conversation);
    targetUser_ = std::move(targetUser);
    if (conversation_) conversation_->setDelegate(weakSelf<ChatViewController>());
    updateGroupedDateLabels();
}

// ----- View

void ChatViewController::loadView() {
    auto* root = new ui::View();
    root->setBackgroundColor(tovrinGrayBlack1Color());
    auto* list = new ui::CollectionView(std::make_shared<ConversationCollectionLayout>());
    list->setAccessibilityIdentifier(QStringLiteral("ChatMessages"));
    list->setAccessibilityLabel(localizedString("Messages"));
    list->setAlwaysBounceVertical(true);
    list->registerCell(SentMessageCell::ReuseIdentifier, [] { return new SentMessageCell(); });
    list->registerCell(ReceivedMessageCell::ReuseIdentifier, [] { return new ReceivedMessageCell(); });
    root->addSubview(list);
    messagesCollectionView_ = list;
    root->addConstraint(inputBarHeightConstraint_);
    setView(root);

    auto bar = std::make_shared<ChatInputBarViewController>();
    bar->setDelegate(weakSelf<ChatViewController>());
    bar->setInjector(injector_);
    chatInputBarViewController_ = bar;
    addChildViewController(bar);
    root->addSubview(bar->view());
    bar->didMoveToParentViewController(this);
}

void ChatViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    chatInputBarViewController_->setDataSource(weakSelf<ChatViewController>());
    chatInputBarViewController_->setScrollViewForInteractiveDismissal(messagesCollectionView_);
    messagesCollectionView_->setKeyboardDismissMode(ui::ScrollView::KeyboardDismissMode::Interactive);
    messagesCollectionView_->setBackgroundColor(tovrinGrayBlack1Color());
    messagesCollectionView_->registerSupplementaryView(ui::CollectionView::ElementKindSectionHeader,
                                                       LoadingMessagesCell::cellIdentifier(),
                                                       [] { return new LoadingMessagesCell(); });
    configureNavigationBar();
    configureTitleView();
    configureContextualMenu();
    if (injector_) soundManager_ = injector_->get<SoundManager>();
    if (const auto navigation = navigationController()) {
        ui::NavigationBar* bar = navigation->navigationBar();
        bar->setBarTintColor(tovrinGrayBlack1Color());
        bar->setTintColor(Qt::white);
        bar->setTranslucent(false);
        bar->setBarStyle(ui::NavigationBar::BarStyle::Black);
    }
    messagesCollectionView_->setDataSource(weakSelf<ChatViewController>());
    messagesCollectionView_->setDelegate(weakSelf<ChatViewController>());
    loadMessagesFromPersistenceOrArchiveWithThreshold(PersistedMessagesThreshold);
}

void ChatViewController::configureNavigationBar() {
    const std::weak_ptr<ChatViewController> weak = weakSelf<ChatViewController>();
    optionsButton_ = std::make_shared<ui::BarButtonItem>(ui::Image::named(QStringLiteral("chat-overflow")),
                                                         ui::BarButtonItem::Style::Plain, [weak] {
                                                             if (const auto self = weak.lock())
                                                                 self->showNavBarActionSheet();
                                                         });
    optionsButton_->setAccessibilityLabel(localizedString("Options"));
    optionsButton_->setAccessibilityIdentifier(QStringLiteral("ChatOptionsButton"));
    navigationItem().setRightBarButtonItem(optionsButton_);
    auto back = std::make_shared<ui::BarButtonItem>(ui::Image::named(QStringLiteral("back")),
                                                    ui::BarButtonItem::Style::Plain, [weak] {
                                                        if (const auto self = weak.lock())
                                                            self->didTapBackButton();
                                                    });
    back->setAccessibilityLabel(localizedString("Back"));
    back->setAccessibilityIdentifier(QStringLiteral("ChatBackButton"));
    back->setBackItem(true);
    navigationItem().setLeftBarButtonItem(back);
    navigationItem().setHidesBackButton(true);
}

void ChatViewController::configureTitleView() {
    if (!chatTitleView_ || !targetUser_) return;
    // The session's record, which the inbox row and the grid show, rather than the one the chat was
    // opened with: that may be older.
    const auto record = nearbyUserManager_
                            ? nearbyUserManager_->cachedNearbyUserForProfileID(targetUser_->profileID())
                            : nullptr;
    chatTitleView_->setOnline((record ? record : targetUser_)->isOnline());
    const auto converter = injector_ ? injector_->get<UnitConverter>() : nullptr;
    chatTitleView_->setDistance(
        converter ? converter->distanceStringFromMeters(targetUser_->distance().value_or(0)) : QString());
    chatTitleView_->setDisplayName(targetUser_->displayName());
    const QString hash = targetUser_->mediaHash().value_or(QString());
    if (!hash.isEmpty() && mediaService_) {
        QPointer<ChatTitleView> title = chatTitleView_.get();
        thumbnailRequest_ = mediaService_->thumbnailImageForMediaHash(hash);
        // A failure leaves the title without a photo.
        thumbnailRequest_.then([title](const QImage& image) {
            if (title) title->setProfileThumbnail(ui::Image(image));
        });
    }
    chatTitleView_->sizeToFit();
    navigationItem().setTitleView(chatTitleView_);
}

// The name is heard with the presence it was set with: it is set again.
void ChatViewController::showPeerOnline(bool online) {
    if (!chatTitleView_ || !targetUser_) return;
    chatTitleView_->setOnline(online);
    chatTitleView_->setDisplayName(targetUser_->displayName());
}

void ChatViewController::configureContextualMenu() {
    ui::MenuController::sharedMenuController().setMenuItems(
        {ui::MenuItem(localizedString("Delete"), MessageCellWithMarkers::DeleteMessageCellAction),
         ui::MenuItem(localizedString("Add to saved phrases"),
                      MessageCellWithMarkers::SaveSavedPhraseAction)});
}

void ChatViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    if (!viewHasAppeared_) updateInputBarHeightConstraint();
    if (preferencesManager_) preferencesManager_->retrievePreferences();
    if (!conversation_) return;
    conversation_->displayMostRecentNotDisplayedIncomingMessage();
    if (conversation_->isConnected()) {
        if (chatTitleView_) chatTitleView_->successfullyConnected();
        loadNewMessagesIfNeeded();
    } else {
        if (chatTitleView_) chatTitleView_->disconnected();
        attemptToHideLoadingCell();
    }
}

void ChatViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    isCurrentlyVisible_ = true;
    viewHasAppeared_ = true;
    ui::CollectionView* list = messagesCollectionView_;
    const bool atEnd = list->contentOffset().y() + list->bounds().height() >= list->contentSize().height();
    if (adController_) adController_->setAllowBannerAd(!chatInputBarViewController_->isRaised());
    if (atEnd) scrollToLatestMessageAnimated(true);
}

void ChatViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    isCurrentlyVisible_ = false;
    // Leaving for good gives the banner back; another screen covering this one keeps it away.
    if (adController_)
        adController_->setAllowBannerAd(isMovingFromParentViewController() || isBeingDismissed());
}

// Popped or taken off the stack with others: a block or photo answer may keep the screen a while,
// but the peer's next message is no longer read here, and counts unread.
void ChatViewController::willMoveToParentViewController(ui::ViewController* parent) {
    ui::ViewController::willMoveToParentViewController(parent);
    if (parent) return;
    hasLeft_ = true;
    if (conversation_ && conversation_->delegate().get() == static_cast<ConversationDelegate*>(this))
        conversation_->setDelegate({});
}

void ChatViewController::viewWillLayoutSubviews() {
    const QRectF area = view()->bounds();
    const double top = topLayoutGuideLength();
    keepingNewestMessageInView([&] {
        messagesCollectionView_->setFrame(
            QRectF(area.left(), area.top() + top, area.width(), std::max(0.0, area.height() - top)));
    });
    const double barHeight = inputBarHeightConstraint_->constant();
    chatInputBarViewController_->view()->setFrame(
        QRectF(area.left(), area.bottom() - barHeight, area.width(), barHeight));
}

// Until it has appeared, every layout keeps the list at its end: the screen opens on the newest rows.
void ChatViewController::viewDidLayoutSubviews() {
    if (!viewHasAppeared_) scrollToLatestMessageAnimated(false);
}

// The bar rises and falls with the keyboard, and a drag of it moves the bar a step at a time; the
// list's end follows the bar.
void ChatViewController::updateInputBarHeightConstraint() {
    const double height = chatInputBarViewController_->fittingHeight();
    inputBarHeightConstraint_->setConstant(height);
    const ui::EdgeInsets insets{ListContentInset, 0, height + ListContentInset, 0};
    keepingNewestMessageInView([&] { messagesCollectionView_->setContentInset(insets); });
    messagesCollectionView_->setScrollIndicatorInsets(insets);
}

// Measured before the change against the list as it was, and towards where an animated scroll is
// going: a scroll to the newest row that is under way counts as there. A finger on the list decides.
void ChatViewController::keepingNewestMessageInView(const std::function<void()>& change) {
    const bool headedForNewest = isHeadedForNewestMessage();
    change();
    if (headedForNewest) scrollToLatestMessageAnimated(false);
}

bool ChatViewController::isHeadedForNewestMessage() const {
    const ui::CollectionView* list = messagesCollectionView_;
    if (!list || list->isDragging() || !conversation_ || conversation_->numberOfMessages() == 0) return false;
    return list->destinationContentOffset().y() >= list->maximumContentOffset().y() - 1;
}

// ----- Rows

int ChatViewController::numberOfItemsInSection(ui::CollectionView&, int) {
    return conversation_ ? int(conversation_->numberOfMessages()) : 0;
}

bool ChatViewController::isMessageReceivedFromUserBeingChattedWith(const ChatMessage& message) const {
    return targetUser_ && message.senderProfileID() == targetUser_->profileID();
}

bool ChatViewController::isCurrentMessageWithinAMinuteOf(const ChatMessage& message,
                                                         const ChatMessage& nextMessage) {
    if (message.status() != nextMessage.status()) return false;
    return nextMessage.sentDate().timeIntervalSinceDate(message.sentDate()) < SentDateGroupingInterval;
}

bool ChatViewController::shouldShowSentDate(std::size_t index) const {
    if (index + 1 >= conversation_->numberOfMessages()) return true;
    return !isCurrentMessageWithinAMinuteOf(*conversation_->messageAtIndex(index),
                                            *conversation_->messageAtIndex(index + 1));
}

bool ChatViewController::showsGroupedDayDisplayForMessage(const ChatMessage& message) const {
    return markedMessagesForGroupedDateLabels_.contains(&message);
}

ui::CollectionViewCell* ChatViewController::cellForItemAtIndexPath(ui::CollectionView& collectionView,
                                                                   const ui::IndexPath& indexPath) {
    const auto message = conversation_->messageAtIndex(std::size_t(indexPath.item));
    const bool received = isMessageReceivedFromUserBeingChattedWith(*message);
    auto* cell =
        received
            ? static_cast<MessageCellWithMarkers*>(collectionView.dequeueReusableCell<ReceivedMessageCell>(
                  ReceivedMessageCell::ReuseIdentifier, indexPath))
            : collectionView.dequeueReusableCell<SentMessageCell>(SentMessageCell::ReuseIdentifier,
                                                                  indexPath);
    configureCell(*cell, message, shouldShowSentDate(std::size_t(indexPath.item)));
    return cell;
}

void ChatViewController::configureCell(MessageCellWithMarkers& cell,
                                       const std::shared_ptr<ChatMessage>& message, bool showSentDate) {
    setUpCellWithMediaFromMessage(cell, message, showSentDate);
    cell.setMessageCellDelegate(weakSelf<ChatViewController>());
    auto* sent = qobject_cast<SentMessageCell*>(&cell);
    if (!sent) return;
    sent->showWithStatus(message->status());
    if (message->status() != ChatMessageStatusFailed) {
        if (conversation_->isLastServerAcknowledgedMessage(*message)) {
            sent->showAsLastServerAcknowledgedMessage();
        } else if (conversation_->isLastDeviceAcknowledgedMessage(*message)) {
            sent->showAsLastDeviceAcknowledgedMessage();
        }
    }
    sent->setDelegate(weakSelf<ChatViewController>());
}

void ChatViewController::setUpCellWithMediaFromMessage(MessageCellWithMarkers& cell,
                                                       const std::shared_ptr<ChatMessage>& message,
                                                       bool showSentDate) {
    if (const auto* text = dynamic_cast<const TextMessage*>(message.get())) {
        cell.setText(MessageMediaContainerView::shownText(text->text().value_or(QString())));
    } else if (const auto photo = std::dynamic_pointer_cast<ImageMediaHashMessage>(message)) {
        setUpCellWithPhoto(cell, photo);
    } else if (const auto* location = dynamic_cast<const LocationMessage*>(message.get())) {
        cell.setLocation(location->location());
    } else if (const auto* failed = dynamic_cast<const FailedToSendImageMessage*>(message.get())) {
        // The photo that could not go, small, in a bubble of the default height.
        cell.setImage(ui::Image(failed->image()));
        cell.setPictureSize(ChatMessageCellSizer::defaultHeightPictureSize(QSizeF(failed->image().size())));
    }
    const bool showsDay = showsGroupedDayDisplayForMessage(*message);
    cell.setGroupedDateString(
        showsDay ? std::optional(timeIntervalForDayEventAsStringSinceDate(
                       message->sentDate(),
                       currentDateProvider_ ? currentDateProvider_->currentDate() : Date::now()))
                 : std::nullopt);
    cell.setSentDateString(showSentDate ? std::optional(localTimeText(message->sentDate())) : std::nullopt);
}

// A row holds its photo decoded at the bubble's width, never the whole photo: the placeholder at the
// size the row was measured with until it comes, unless the cell is reused first (a request given up
// still finishes into the media service's cache).
void ChatViewController::setUpCellWithPhoto(MessageCellWithMarkers& cell,
                                            const std::shared_ptr<ImageMediaHashMessage>& photo) {
    if (!mediaService_) {
        cell.setImage(ui::Image());
        return;
    }
    const int width = int(std::ceil(MessageMediaContainerView::MaximumPhotoWidth * cell.devicePixelRatioF()));
    const auto request = mediaService_->chatRowImageForMediaHash(photo->imageMediaHash(), width);
    // A photo of a known size shows at the size its row was measured with.
    const QSizeF known = photo->imageSize();
    const bool sized = known.width() > 1 && known.height() > 1;
    if (request.isFulfilled()) {
        cell.setImage(ui::Image(*request.value()));
        if (sized) cell.setPictureSize(MessageMediaContainerView::pictureBubbleSize(known));
        return;
    }
    cell.setImage(ui::Image());
    cell.setPictureSize(MessageMediaContainerView::pictureBubbleSize(known));
    request.then(weakSelf<ChatViewController>(), [photo](ChatViewController& self, const QImage& image) {
        self.photoDidArrive(*photo, image);
    });
    cell.showImageWhenLoaded(request.then([](const QImage& image) { return image; }), sized);
}

// A photo whose size was not known (the member's own, before its hash message) takes its row's
// height now.
void ChatViewController::photoDidArrive(ImageMediaHashMessage& message, const QImage& image) {
    const QSizeF known = message.imageSize();
    if (known.width() > 1 && known.height() > 1) return;
    message.setImageSize(QSizeF(image.size()));
    if (messagesCollectionView_)
        keepingNewestMessageInView([this] { messagesCollectionView_->invalidateLayout(); });
}

ui::CollectionReusableView* ChatViewController::viewForSupplementaryElement(
    ui::CollectionView& collectionView, const QString& kind, const ui::IndexPath& indexPath) {
    auto* header = collectionView.dequeueReusableSupplementaryView(
        kind, LoadingMessagesCell::cellIdentifier(), indexPath);
    const bool connected = conversation_ && conversation_->isConnected();
    header->setHidden(!conversation_ || conversation_->hasLoadedAllMessages() || !connected);
    if (!connected) {
        // Not while the list lays itself out.
        MainQueue::async([weak = weakSelf<ChatViewController>()] {
            if (const auto self = weak.lock()) self->attemptToHideLoadingCell();
        });
    }
    return header;
}

std::optional<QSizeF> ChatViewController::sizeForItemAtIndexPath(ui::CollectionView& collectionView,
                                                                 const ui::IndexPath& indexPath) {
    const std::size_t index = std::size_t(indexPath.item);
    const auto message = conversation_->messageAtIndex(index);
    const float height = cellSizer_
                             ? cellSizer_->heightForMessage(
                                   *message, conversation_->isLastServerAcknowledgedMessage(*message),
                                   conversation_->isLastDeviceAcknowledgedMessage(*message),
                                   shouldShowSentDate(index), showsGroupedDayDisplayForMessage(*message))
                             : ChatMessageCellSizer::DefaultHeight;
    return QSizeF(collectionView.frame().width(), height);
}

std::optional<QSizeF> ChatViewController::referenceSizeForHeaderInSection(ui::CollectionView&, int) {
    const QSizeF natural = LoadingMessagesCell::naturalSize();
    if (conversation_ && conversation_->hasLoadedAllMessages()) return QSizeF(natural.width(), 1.0);
    return natural;
}

void ChatViewController::attemptToHideLoadingCell() {
    if (!messagesCollectionView_) return;
    const double height = LoadingMessagesCell::naturalSize().height();
    if (messagesCollectionView_->contentOffset().y() < height)
        messagesCollectionView_->setContentOffset(QPointF(0, height), true);
}

void ChatViewController::scrollToLatestMessageAnimated(bool animated) {
    if (!conversation_ || conversation_->numberOfMessages() == 0 || !messagesCollectionView_) return;
    const int count = messagesCollectionView_->numberOfItemsInSection(0);
    messagesCollectionView_->scrollToItem(ui::IndexPath{0, std::max(count - 1, 0)},
                                          ui::CollectionView::ScrollPosition::Bottom, animated);
}

void ChatViewController::reloadVisibleSections() {
    if (!messagesCollectionView_) return;
    const auto visible = messagesCollectionView_->indexPathsForVisibleItems();
    if (visible.empty()) return;
    ui::ViewAnimation::performWithoutAnimation([&] { messagesCollectionView_->reloadItems(visible); });
}

std::vector<ui::IndexPath> ChatViewController::indexPathsForIndices(
    const ConversationRowIndices& indices) const {
    std::vector<ui::IndexPath> paths;
    paths.reserve(indices.size());
    for (const std::size_t index : indices) paths.push_back(ui::IndexPath{0, int(index)});
    return paths;
}

namespace {

// The local calendar day of the last message walked, with the span of milliseconds it covers: the
// rows after it on that day are placed by two comparisons, not a conversion to local time each.
class LocalDayWalk {
public:
    // Whether the date falls on the day of the date walked before it (never for a date that has no
    // local day).
    bool isOnPreviousDay(const Date& date) {
        const double milliseconds = std::floor(date.millisecondsSince1970());
        if (day_.isValid() && milliseconds >= start_ && milliseconds < end_) return true;
        const QDate previous = day_;
        const QDateTime local = date.toQDateTime();
        day_ = local.isValid() ? local.date() : QDate();
        const QDateTime start = day_.startOfDay();
        const QDateTime end = day_.addDays(1).startOfDay();
        // Without both bounds no later date takes the shortcut.
        start_ = start.isValid() ? double(start.toMSecsSinceEpoch()) : qInf();
        end_ = end.isValid() ? double(end.toMSecsSinceEpoch()) : -qInf();
        return day_.isValid() && previous.isValid() && previous == day_;
    }

private:
    QDate day_;
    double start_ = 0;
    double end_ = 0;
};

}  // namespace

// Day labels: the oldest message of every run of rows that fall on one calendar day. Walked at each
// page taken, so a row costs little unless it starts a day.
void ChatViewController::updateGroupedDateLabels() {
    markedMessagesForGroupedDateLabels_.clear();
    if (!conversation_) return;
    LocalDayWalk walk;
    for (const auto& message : conversation_->messages()) {
        if (!walk.isOnPreviousDay(message->sentDate()))
            markedMessagesForGroupedDateLabels_.emplace(message.get(), message);
    }
}

bool ChatViewController::areMessagesWithinADay(const ChatMessage& message,
                                               const ChatMessage& anotherMessage) {
    const QDateTime first = message.sentDate().toQDateTime();
    const QDateTime second = anotherMessage.sentDate().toQDateTime();
    return first.isValid() && second.isValid() && first.date() == second.date();
}

// ----- Conversation changes

void ChatViewController::conversationDidInsertMessagesAtIndices(Conversation&,
                                                                const ConversationRowIndices& indices) {
    updateGroupedDateLabels();
    constructReceivedImagesIfNeeded();
    if (messagesCollectionView_) {
        const ConversationRowIndices unique = sortedUnique(indices);
        const auto paths = indexPathsForIndices(unique);
        // Reloaded with the insertion, not after it: a row laid out at the height of what it shows
        // now still showed what it showed before.
        const auto beside = rowsBesideInsertedRuns(unique, conversation_->numberOfMessages());
        const std::weak_ptr<ChatViewController> weak = weakSelf<ChatViewController>();
        ++insertionsSettling_;
        ui::ViewAnimation::performWithoutAnimation([&] {
            messagesCollectionView_->performBatchUpdates(
                [&] {
                    messagesCollectionView_->insertItems(paths);
                    messagesCollectionView_->reloadItems(beside);
                },
                [weak](bool) {
                    const auto self = weak.lock();
                    if (!self || --self->insertionsSettling_ > 0) return;
                    self->reloadVisibleSections();
                    self->scrollToLatestMessageAnimated(true);
                });
        });
    }
    conversation_->displayMostRecentNotDisplayedIncomingMessage();
}

void ChatViewController::conversationDidInsertArchivedMessagesAtIndices(
    Conversation&, const ConversationRowIndices& indices) {
    updateGroupedDateLabels();
    constructReceivedImagesIfNeeded();
    // A page is not the end of a run: the conversation may ask on, and says when it stops.
    const ConversationRowIndices unique = sortedUnique(indices);
    if (messagesCollectionView_) {
        insertArchivedRowsKeepingRowsOnScreen(unique);
        reloadVisibleSections();
    }
    conversation_->displayMostRecentNotDisplayedIncomingMessage();
}

// A page may land above the rows on screen (history), among them or below them (a catch-up): the
// first row on screen stays where it is. Rows that end the list below those on screen show, as live
// ones do, and a list at its end stays there (the store's page among rows held from elsewhere).
void ChatViewController::insertArchivedRowsKeepingRowsOnScreen(const ConversationRowIndices& unique) {
    ui::CollectionView* list = messagesCollectionView_;
    const bool wasAtEnd =
        list->contentOffset().y() + list->bounds().height() >= list->contentSize().height() - 1;
    const std::vector<ui::IndexPath> visible = list->indexPathsForVisibleItems();
    std::optional<ui::IndexPath> anchor;
    std::optional<ui::IndexPath> last;
    if (!visible.empty()) {
        anchor = *std::min_element(visible.begin(), visible.end());
        last = *std::max_element(visible.begin(), visible.end());
    }
    const auto frameOf = [list](const ui::IndexPath& path) {
        const auto attributes = list->collectionViewLayout().layoutAttributesForItem(path);
        return attributes ? std::optional<double>(attributes->frame.top()) : std::nullopt;
    };
    const std::optional<double> anchorTop = anchor ? frameOf(*anchor) : std::nullopt;
    ui::ViewAnimation::performWithoutAnimation([&] {
        list->insertItems(indexPathsForIndices(unique));
        const bool insertedBelowAll = last && !unique.empty() && int(unique.front()) > last->item;
        const bool endsTheList = !unique.empty() && unique.back() + 1 == conversation_->numberOfMessages();
        if (conversation_->numberOfMessages() == unique.size() || wasAtEnd ||
            (endsTheList && insertedBelowAll)) {
            scrollToLatestMessageAnimated(false);
            return;
        }
        if (!anchor || !anchorTop) return;
        // Where the first row on screen went: every inserted row at or before its new place moved it.
        int moved = anchor->item;
        for (const std::size_t index : unique) {
            if (int(index) <= moved) ++moved;
        }
        if (const auto top = frameOf(ui::IndexPath{anchor->section, moved}))
            list->setContentOffset(QPointF(0, list->contentOffset().y() + *top - *anchorTop));
    });
}

void ChatViewController::conversationDidRemoveMessagesAtIndices(Conversation&,
                                                                const ConversationRowIndices&) {
    updateGroupedDateLabels();
    constructReceivedImagesIfNeeded();
    if (messagesCollectionView_) messagesCollectionView_->reloadSections({0});
}

// A replacement may carry another sent date and so move rows (a photo's hash message after its local
// one): the rows on screen are reloaded with the ones reported.
void ChatViewController::conversationDidUpdateMessagesAtIndices(Conversation&,
                                                                const ConversationRowIndices& indices) {
    updateGroupedDateLabels();
    constructReceivedImagesIfNeeded();
    if (!messagesCollectionView_) return;
    std::vector<ui::IndexPath> paths = indexPathsForIndices(sortedUnique(indices));
    for (const auto& visible : messagesCollectionView_->indexPathsForVisibleItems()) {
        if (std::find(paths.begin(), paths.end(), visible) == paths.end()) paths.push_back(visible);
    }
    const std::weak_ptr<ChatViewController> weak = weakSelf<ChatViewController>();
    ui::ViewAnimation::performWithoutAnimation([&] {
        messagesCollectionView_->performBatchUpdates([&] { messagesCollectionView_->reloadItems(paths); },
                                                     [weak](bool) {
                                                         if (const auto self = weak.lock())
                                                             self->scrollToLatestMessageAnimated(false);
                                                     });
    });
}

void ChatViewController::conversationHasExhaustedAllMessages(Conversation&) {
    isCurrentlyLoadingPreviousMessages_ = false;
    if (messagesCollectionView_) messagesCollectionView_->reloadData();
}

void ChatViewController::conversationDidFailToRetrieveOlderMessages(Conversation&) {
    isCurrentlyLoadingPreviousMessages_ = false;
    if (statusMessageQueue_) {
        statusMessageQueue_->enqueueStatusMessage(
            StatusMessage(localizedString("There was a problem loading older messages. Try again."),
                          StatusMessageStyleError),
            session_);
    }
    attemptToHideLoadingCell();
}

// A run of archive pages ended without exhausting the history: the next scroll to the top asks again.
void ChatViewController::conversationDidStopLoadingMessages(Conversation&) {
    isCurrentlyLoadingPreviousMessages_ = false;
    attemptToHideLoadingCell();
}

bool ChatViewController::currentConversationManager(const CurrentConversationManager&,
                                                    const QString& profileID) {
    return !hasLeft_ && conversation_ && conversation_->targetProfileID() == profileID;
}

// ----- Received photos

// One slot per photo message of the peer, in row order, for the photo viewer.
void ChatViewController::constructReceivedImagesIfNeeded() {
    receivedImageMessageIDs_.clear();
    receivedImageHashes_.clear();
    if (!conversation_) return;
    for (const auto& message : conversation_->messages()) {
        if (message->status() != ChatMessageStatusReceived) continue;
        const auto* photo = dynamic_cast<const ImageMediaHashMessage*>(message.get());
        if (!photo) continue;
        receivedImageMessageIDs_ << photo->messageID();
        receivedImageHashes_ << photo->imageMediaHash();
    }
}

// The viewer opens on the peer's photos at the tapped one's slot, or on the member's own photo alone.
// Only the tapped photo comes decoded whole; every other one is decoded when its page shows, and the
// media service's cache bounds what stays decoded. The download keeps the screen until it has run.
void ChatViewController::openPhoto(const std::shared_ptr<ImageMediaHashMessage>& message) {
    if (!mediaService_) return;
    mediaService_->chatImageForMediaHash(message->imageMediaHash())
        .then([self = sharedSelf<ChatViewController>(), message](const QImage& image) {
            if (!self->router_) return;
            if (message->status() == ChatMessageStatusReceived) {
                self->constructReceivedImagesIfNeeded();
                const qsizetype slot = self->receivedImageMessageIDs_.indexOf(message->messageID());
                if (slot >= 0) {
                    std::vector<ui::Image> images(std::size_t(self->receivedImageHashes_.size()),
                                                  MessageMediaContainerView::placeholderImage());
                    images[std::size_t(slot)] = ui::Image(image);
                    self->router_->showImageScreenWithImages(std::move(images), std::size_t(slot),
                                                             self->receivedImageLoader(std::size_t(slot)));
                    return;
                }
            }
            self->router_->showImageScreenWithImages({ui::Image(image)}, 0);
        });
}

// The loader holds the media service and the hashes, not the screen, which the viewer may outlive.
std::function<Promise<QImage>(std::size_t)> ChatViewController::receivedImageLoader(std::size_t shown) const {
    return [media = mediaService_, hashes = receivedImageHashes_, shown](std::size_t index) {
        if (index == shown || index >= std::size_t(hashes.size())) return Promise<QImage>();
        return media->chatImageForMediaHash(hashes[qsizetype(index)]);
    };
}

// ----- The member's actions

void ChatViewController::postEventWithMessageID(const QString& event, const QString& messageID) {
    TOVRIN_EVENT(*this, event, QVariantMap{{ATTRIBUTE_message_id, messageID}});
}

void ChatViewController::playSound(const QString& name) {
    if (soundManager_) soundManager_->playSound(name);
}

void ChatViewController::sendTextMessage(const QString& text) {
    if (!conversation_) return;
    const auto stanza = conversation_->addMessageFromCurrentUserWithText(text);
    if (!stanza) return;
    playSound(QStringLiteral("SendChat"));
    postEventWithMessageID(EVENT_chat_sent, stanza->elementID());
}

// Each photo at most 2048 points on a side; its event once the photo sender has it in the
// conversation, which keeps the screen until then. One sound for the lot.
void ChatViewController::sendImages(const std::vector<QImage>& images) {
    if (!conversation_ || !imageMessageSender_) return;
    for (const QImage& image : images) {
        const QImage scaled =
            imageResizer_
                ? imageResizer_->resizeImage(image, QSizeF(MaximumPhotoUploadSide, MaximumPhotoUploadSide))
                : image;
        imageMessageSender_->sendImage(scaled, conversation_)
            .then([self = sharedSelf<ChatViewController>()](
                      const std::shared_ptr<ImageMediaHashMessage>& message) {
                if (message) self->postEventWithMessageID(EVENT_photo_sent, message->messageID());
            });
    }
    playSound(QStringLiteral("SendPhoto"));
}

void ChatViewController::sendImageHashes(const QStringList& imageHashes) {
    if (!conversation_) return;
    for (const QString& hash : imageHashes) {
        const QString messageID = uuidProvider_ ? uuidProvider_->UUIDString() : makeUUIDString();
        if (const auto stanza = conversation_->addMessageWithID(messageID, hash))
            postEventWithMessageID(EVENT_photo_sent, stanza->elementID());
    }
    playSound(QStringLiteral("SendPhoto"));
}

void ChatViewController::sendLocation(const std::optional<Coordinate>& location) {
    if (!conversation_) return;
    const auto stanza = conversation_->addMessageWithLocation(location);
    if (!stanza) return;
    playSound(QStringLiteral("SendLocation"));
    postEventWithMessageID(EVENT_location_sent, stanza->elementID());
}

// A failed message goes again under its own id: the server may have had it after all, and the peer
// must not get it twice. A photo whose upload failed never reached anyone: it is uploaded anew.
void ChatViewController::resendFailedMessage(const std::shared_ptr<ChatMessage>& message) {
    if (const auto* failed = dynamic_cast<const FailedToSendImageMessage*>(message.get())) {
        if (!failed->image().isNull()) sendImages({failed->image()});
        return;
    }
    QString sound;
    QString event;
    if (dynamic_cast<const TextMessage*>(message.get())) {
        sound = QStringLiteral("SendChat");
        event = EVENT_chat_sent;
    } else if (dynamic_cast<const LocationMessage*>(message.get())) {
        sound = QStringLiteral("SendLocation");
        event = EVENT_location_sent;
    } else if (dynamic_cast<const ImageMediaHashMessage*>(message.get())) {
        sound = QStringLiteral("SendPhoto");
        event = EVENT_photo_sent;
    } else {
        return;
    }
    const auto stanza = conversation_ ? conversation_->addMessageAgain(message) : std::nullopt;
    if (!stanza) return;
    playSound(sound);
    postEventWithMessageID(event, stanza->elementID());
}

std::optional<std::size_t> ChatViewController::rowOfCell(MessageCell& cell) const {
    auto* listCell = dynamic_cast<ui::CollectionViewCell*>(&cell);
    if (!listCell || !messagesCollectionView_ || !conversation_) return std::nullopt;
    const auto indexPath = messagesCollectionView_->indexPathForCell(listCell);
    if (!indexPath || std::size_t(indexPath->item) >= conversation_->numberOfMessages()) return std::nullopt;
    return std::size_t(indexPath->item);
}

void ChatViewController::messageCellDidTapDelete(MessageCell& cell) {
    if (const auto row = rowOfCell(cell)) conversation_->deleteMessageAtIndex(*row);
}

void ChatViewController::messageCellDidTapSavePhrase(MessageCell& cell) {
    // The input bar refreshes its phrase pane when one is open.
    if (savedPhrasesManager_ && savedPhrasesManager_->addSavedPhrase(cell.text()))
        chatInputBarViewController_->savedPhraseAdded();
}

void ChatViewController::sentMessageCellDidTapFailureButton(SentMessageCell& cell,
                                                            MessageMediaContainerView&) {
    const auto row = rowOfCell(cell);
    if (!row) return;
    const auto message = conversation_->messageAtIndex(*row);
    auto sheet = std::make_shared<ui::AlertController>(
        localizedString("This chat failed to send due to a bad connection"), QString(),
        ui::AlertController::Style::ActionSheet);
    const std::weak_ptr<ChatViewController> weak = weakSelf<ChatViewController>();
    sheet->addAction(std::make_shared<ui::AlertAction>(
        localizedString("Try Again"), ui::AlertAction::Style::Default, [weak, message](ui::AlertAction&) {
            const auto self = weak.lock();
            // The server may have turned out to have it while the sheet was up: then it is sent.
            if (!self || !self->conversation_ || !self->conversation_->isFailedMessage(*message)) return;
            self->conversation_->removeFailedMessage(message);
            self->resendFailedMessage(message);
        }));
    sheet->addAction(
        std::make_shared<ui::AlertAction>(localizedString("Cancel"), ui::AlertAction::Style::Cancel));
    presentViewController(sheet, true);
    sheet->view()->setTintColor(defaultBlueColor());
}

void ChatViewController::showNavBarActionSheet() {
    auto sheet =
        std::make_shared<ui::AlertController>(QString(), QString(), ui::AlertController::Style::ActionSheet);
    sheet->setAccessibilityLabel(localizedString("Options"));
    const std::weak_ptr<ChatViewController> weak = weakSelf<ChatViewController>();
    sheet->addAction(std::make_shared<ui::AlertAction>(
        localizedString("View Profile"), ui::AlertAction::Style::Default, [weak](ui::AlertAction&) {
            if (const auto self = weak.lock()) self->viewProfileAlertAction();
        }));
    sheet->addAction(std::make_shared<ui::AlertAction>(
        localizedString("Block"), ui::AlertAction::Style::Default, [weak](ui::AlertAction&) {
            if (const auto self = weak.lock()) self->blockAlertAction();
        }));
    sheet->addAction(
        std::make_shared<ui::AlertAction>(localizedString("Cancel"), ui::AlertAction::Style::Cancel));
    presentViewController(sheet, true);
    sheet->view()->setTintColor(defaultBlueColor());
}

void ChatViewController::viewProfileAlertAction() {
    openPeerProfile();
}

void ChatViewController::chatTitleViewDidTapThumbnailButton(ChatTitleView&) {
    openPeerProfile();
}

// Back to the peer's profile when the chat was opened from it, else a new one.
void ChatViewController::openPeerProfile() {
    const auto navigation = navigationController();
    if (navigation && tvr_unwindToSelector(*navigation, ProfileUnwindAction)) return;
    if (router_ && targetUser_)
        router_->showProfileScreenForUser(targetUser_, nullptr, QStringLiteral("Chat"));
}

void ChatViewController::blockAlertAction() {
    if (!blockedUserManager_ || !targetUser_) return;
    tvr_presentModalActivityView(*this);
    if (optionsButton_) optionsButton_->setEnabled(false);
    const auto done = [](ChatViewController& self) {
        if (self.optionsButton_) self.optionsButton_->setEnabled(true);
        tvr_dismissModalActivityView(self);
    };
    const quint64 session = statusMessageQueue_ ? statusMessageQueue_->currentSession() : 0;
    const auto request = blockedUserManager_->blockUserWithProfileID(targetUser_->profileID());
    request.then([self = sharedSelf<ChatViewController>(), done] {
        TOVRIN_EVENT(*self, EVENT_profile_blocked);
        done(*self);
        if (const auto navigation = self->navigationController())
            tvr_unwindToSelector(*navigation, BlockUserUnwindAction);
        if (self->router_) self->router_->showBlockInterstitial();
    });
    // The failure is the session's that asked: answered after a sign-out, nobody sees it.
    request.catchError([self = sharedSelf<ChatViewController>(), done, session](const Error& error) {
        done(*self);
        if (self->statusMessageQueue_) {
            self->statusMessageQueue_->enqueueStatusMessage(
                StatusMessage(tvr_errorStringForActionString(error, localizedString("block")),
                              StatusMessageStyleError),
                session);
        }
    });
}

void ChatViewController::didTapBackButton() {
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// ----- The list's delegate

bool ChatViewController::shouldShowMenuForItem(ui::CollectionView&, const ui::IndexPath&) {
    // Other screens share the menu: the items are set again before each showing.
    configureContextualMenu();
    return true;
}

bool ChatViewController::canPerformAction(ui::CollectionView&, const QString& action,
                                          const ui::IndexPath& indexPath, const QObject*) {
    if (!conversation_ || std::size_t(indexPath.item) >= conversation_->numberOfMessages()) return false;
    if (action == MessageCellWithMarkers::DeleteMessageCellAction) return true;
    if (action != MessageCellWithMarkers::SaveSavedPhraseAction) return false;
    const auto* text =
        dynamic_cast<const TextMessage*>(conversation_->messageAtIndex(std::size_t(indexPath.item)).get());
    // A text too long for its bubble is no phrase to keep.
    const QString whole = text ? text->text().value_or(QString()) : QString();
    return !whole.isEmpty() && !MessageMediaContainerView::isShortened(whole);
}

// The cells carry the actions out.
void ChatViewController::performAction(ui::CollectionView&, const QString&, const ui::IndexPath&, QObject*) {}

void ChatViewController::didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) {
    collectionView.deselectItem(indexPath, false);
    if (!conversation_ || std::size_t(indexPath.item) >= conversation_->numberOfMessages()) return;
    const auto message = conversation_->messageAtIndex(std::size_t(indexPath.item));
    if (const auto* location = dynamic_cast<const LocationMessage*>(message.get())) {
        // A location without a position has no place to show.
        if (location->location() && router_)
            router_->showFixedLocationScreenWithLocation(*location->location());
    } else if (const auto photo = std::dynamic_pointer_cast<ImageMediaHashMessage>(message)) {
        openPhoto(photo);
    } else if (const auto* text = dynamic_cast<const TextMessage*>(message.get())) {
        openWholeText(text->text().value_or(QString()));
    }
}

// A text its bubble shows only the beginning of reads whole in a screen of its own.
void ChatViewController::openWholeText(const QString& text) {
    const auto navigation = navigationController();
    if (!navigation || !MessageMediaContainerView::isShortened(text)) return;
    navigation->pushViewController(
        std::make_shared<WholeTextViewController>(localizedString("Message"), text), true);
}

void ChatViewController::scrollViewDidScroll(ui::ScrollView&) {
    ui::MenuController& menu = ui::MenuController::sharedMenuController();
    if (menu.isMenuVisible() && menu.targetView() == messagesCollectionView_.data())
        menu.setMenuVisible(false);
}

void ChatViewController::scrollViewDidEndDecelerating(ui::ScrollView&) {
    if (conversation_ && conversation_->isConnected()) loadPreviousMessagesIfNeeded();
}

// ----- Paging

// A run is under way from the store's read until the archive's run ends, so that another scroll to
// the top meanwhile neither reads the store again nor has its archive request dropped as a stop.
void ChatViewController::loadMessagesFromPersistenceOrArchiveWithThreshold(quint64 threshold) {
    if (!conversation_) return;
    isCurrentlyLoadingPreviousMessages_ = true;
    const auto weak = weakSelf<ChatViewController>();
    conversation_->retrievePersistedMessages()
        .then(weak,
              [threshold](ChatViewController& self, quint64 count) {
                  const bool asksArchive = count < threshold && self.conversation_->isConnected();
                  self.isCurrentlyLoadingPreviousMessages_ = asksArchive;
                  if (asksArchive) self.conversation_->retrieveOlderMessages();
                  if (self.hasLoadedFirstPage_) return;
                  self.hasLoadedFirstPage_ = true;
                  if (self.conversation_->isConnected()) self.loadNewMessagesIfNeeded();
              })
        .catchError(weak, [](ChatViewController& self, const Error&) {
            self.isCurrentlyLoadingPreviousMessages_ = false;
        });
}

void ChatViewController::loadPreviousMessagesIfNeeded() {
    if (!conversation_ || !messagesCollectionView_) return;
    if (isCurrentlyVisible_ && !isCurrentlyLoadingPreviousMessages_ &&
        !conversation_->hasLoadedAllMessages() && messagesCollectionView_->contentOffset().y() <= 0) {
        loadMessagesFromPersistenceOrArchiveWithThreshold(PersistedMessagesThreshold);
    }
}

// The catch-up waits for the opening's first page, so that its newest rows (asked for first) come
// before whatever older rows the catch-up brings.
void ChatViewController::loadNewMessagesIfNeeded() {
    if (conversation_ && hasLoadedFirstPage_) conversation_->retrieveNewerMessages();
}

void ChatViewController::chatCenterDidAuthenticateXMPP() {
    loadNewMessagesIfNeeded();
    if (chatTitleView_) chatTitleView_->successfullyConnected();
    loadPreviousMessagesIfNeeded();
}

void ChatViewController::chatCenterDidDisconnectFromXMPP() {
    if (chatTitleView_) chatTitleView_->disconnected();
}

// ----- The input bar

QStringList ChatViewController::imageHashesForChatInputBarViewController(ui::ViewController&) {
    return userImageHashManager_ ? userImageHashManager_->imageHashes() : QStringList();
}

QStringList ChatViewController::savedPhrasesForChatInputBarViewController(ui::ViewController&) {
    return savedPhrasesManager_ ? savedPhrasesManager_->savedPhrases() : QStringList();
}

void ChatViewController::chatInputBarViewControllerDidChangeHeight(ui::ViewController&) {
    updateInputBarHeightConstraint();
    if (viewHasAppeared_) view()->layoutIfNeeded();
}

void ChatViewController::chatInputBarViewControllerDidChangeText(ui::ViewController&) {
    scrollToLatestMessageAnimated(true);
}

void ChatViewController::chatInputBarViewControllerDidRaise(ui::ViewController&) {
    if (adController_) adController_->setAllowBannerAd(false);
    scrollToLatestMessageAnimated(true);
}

double ChatViewController::verticalDeltaForRaisedChatInputBarViewController(ui::ViewController&) {
    return adController_ ? adController_->verticalDeltaWhenBannerAdHides() : 0;
}

void ChatViewController::chatInputBarViewControllerDidFall(ui::ViewController&) {
    if (adController_ && isCurrentlyVisible_) adController_->setAllowBannerAd(true);
}

void ChatViewController::chatInputBarViewControllerDidTapSendWithText(ui::ViewController&,
                                                                      const QString& text) {
    sendTextMessage(text);
}

void ChatViewController::chatInputBarViewControllerDidTapSendWithImageHashes(ui::ViewController&,
                                                                             const QStringList& imageHashes) {
    sendImageHashes(imageHashes);
}

void ChatViewController::chatInputBarViewControllerDidTapSendWithLocation(
    ui::ViewController&, const std::optional<Coordinate>& location) {
    sendLocation(location);
}

// ----- Analytics

AnalyticsValue ChatViewController::contextObjectForKey(const QString& key, AnalyticsLookup&) {
    if (key == ATTRIBUTE_target_profile_id && targetUser_) return AnalyticsValue(targetUser_->profileID());
    if (key == ATTRIBUTE_referring_screen) return AnalyticsValue(ReferringScreen);
    return AnalyticsValue();
}

}  // namespace tovrin
