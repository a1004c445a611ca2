#include "Inbox/Screens/InboxTableViewController.h"

#include "API/NearbyUser.h"
#include "Cascade/NearbyUserManager.h"
#include "Categories/Date+RelativeText.h"
#include "Categories/Error+TovrinErrorString.h"
#include "Categories/UI/Color+Tovrin.h"
#include "Chat/ChatConnector.h"
#include "Chat/ChatMessage.h"
#include "Chat/ConversationSummary.h"
#include "Chat/DirectedMessageCategorizer.h"
#include "Chat/LastSeenMessageInfo.h"
#include "Chat/LastSeenMessageInfoManager.h"
#include "Chat/LocationMessage.h"
#include "Chat/TextMessage.h"
#include "Helpers/DeferredBlockExecutor.h"
#include "Helpers/DeviceCurrentDateProvider.h"
#include "Inbox/ConversationDeleter.h"
#include "Inbox/ConversationSummaryPresenter.h"
#include "Inbox/Screens/InboxCell.h"
#include "Media/MediaService.h"
#include "Navigation/Router.h"
#include "StatusMessages/StatusMessage.h"
#include "StatusMessages/StatusMessageQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/system/Application.h"
#include "platform/ui/controls/ActivityIndicatorView.h"

namespace tovrin {

namespace {

// The footer's spinner, centred in a band twice its height across the list.
class LoadingFooterView : public ui::View {
public:
    explicit LoadingFooterView(double width) {
        indicator_ = new ui::ActivityIndicatorView(ui::ActivityIndicatorView::Style::WhiteLarge);
        indicator_->setAccessibilityIdentifier(QStringLiteral("loadingIndicator"));
        indicator_->setAccessibilityLabel(localizedString("Loading"));
        indicator_->startAnimating();
        addSubview(indicator_);
        setBackgroundColor(Qt::transparent);
        setAccessibilityIdentifier(QStringLiteral("InboxLoadingFooter"));
        setFrame(QRectF(0, 0, width, 2 * indicator_->intrinsicContentSize().height()));
    }

protected:
    void layoutSubviews() override {
        const QSizeF size = indicator_->intrinsicContentSize();
        const QPointF centre = bounds().center();
        indicator_->setFrame(QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2,
                                    size.width(), size.height()));
    }

private:
    ui::ActivityIndicatorView* indicator_;
};

void showPeer(InboxCell& cell, const NearbyUser& user, const std::shared_ptr<MediaService>& media) {
    cell.setDisplayName(user.displayName());
    cell.setOnline(user.isOnline());
    cell.setFavorite(user.isFavorite());
    const bool hasPhoto = user.mediaHash() && !user.mediaHash()->isEmpty();
    cell.setThumbnailImagePromise(hasPhoto && media ? media->thumbnailImageForMediaHash(user.mediaHash())
                                                    : Promise<QImage>());
    cell.shouldHideUIElements(false);
}

}  // namespace

InboxTableViewController::~InboxTableViewController() {
    didBecomeActiveObservation_.reset();
    presenceObservation_.reset();
}

void InboxTableViewController::setupWithMediaService(InboxTableViewControllerServices services) {
    mediaService_ = std::move(services.mediaService);
    conversationSummaryPresenter_ = std::move(services.conversationSummaryPresenter);
    currentDateProvider_ = std::move(services.currentDateProvider);
    router_ = std::move(services.router);
    lastSeenMessageInfoManager_ = std::move(services.lastSeenMessageInfoManager);
    nearbyUserManager_ = std::move(services.nearbyUserManager);
    statusMessageQueue_ = std::move(services.statusMessageQueue);
    conversationDeleter_ = std::move(services.conversationDeleter);
    chatConnector_ = std::move(services.chatConnector);
    deferredBlockExecutor_ = std::move(services.deferredBlockExecutor);
    application_ = std::move(services.application);
    notificationCenter_ = std::move(services.notificationCenter);
    if (conversationSummaryPresenter_)
        conversationSummaryPresenter_->setDelegate(weakSelf<ConversationSummaryPresenterDelegate>());
}

// MARK: - Life cycle

void InboxTableViewController::loadView() {
    tableView_ = new ui::TableView(ui::TableView::Style::Plain);
    tableView_->setAccessibilityIdentifier(QStringLiteral("Inbox List"));
    tableView_->setAccessibilityLabel(localizedString("Inbox"));
    tableView_->setBackgroundColor(tovrinGrayBlack1Color());
    tableView_->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    tableView_->setRowHeight(InboxCell::RowHeight);
    tableView_->setAlwaysBounceVertical(true);
    tableView_->registerCell(InboxCell::ReuseIdentifier, [] { return InboxCell::fromNib(); });
    setView(tableView_);
}

void InboxTableViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    setAutomaticallyAdjustsScrollViewInsets(true);
    tableView_->setDataSource(weakSelf<ui::TableViewDataSource>());
    tableView_->setDelegate(weakSelf<ui::TableViewDelegate>());
    if (notificationCenter_) {
        // The token ends the observation with the screen.
        didBecomeActiveObservation_ = notificationCenter_->addObserver(
            Application::DidBecomeActiveNotification, nullptr,
            [this](const Notification& notification) { applicationDidBecomeActive(notification); });
        presenceObservation_ = NotificationCenter::defaultCenter()->addObserver(
            NearbyUserPresenceDidChangeNotification, nullptr,
            [this](const Notification& notification) { peerPresenceDidChange(notification); });
    }
}

// The rows showing the member take the presence the session now holds; the others read it when
// they are next shown.
void InboxTableViewController::peerPresenceDidChange(const Notification& notification) {
    const auto user = notification.userInfo.value(NearbyUserInfoKey).value<std::shared_ptr<NearbyUser>>();
    if (!user || !tableView_) return;
    for (const ui::IndexPath& indexPath : tableView_->indexPathsForVisibleRows()) {
        auto* cell = dynamic_cast<InboxCell*>(tableView_->cellForRowAtIndexPath(indexPath));
        if (cell && cell->conversationProfileID() == user->profileID()) cell->setOnline(user->isOnline());
    }
}

void InboxTableViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    isVisible_ = true;
    // As a table screen does on the phone: the row tapped before leaving is no longer selected.
    for (const ui::IndexPath& selected : tableView_->indexPathsForSelectedRows())
        tableView_->deselectRow(selected, animated);
    if (conversationSummaryPresenter_)
        updateWithChangesFromConversationSummaryPresenter(*conversationSummaryPresenter_);
    if (application_) application_->setApplicationIconBadgeNumber(0);
    if (conversationSummaryPresenter_ &&
        conversationSummaryPresenter_->conversationSummaries().count() == 0) {
        retrieveFirstPageOfConversationsFromPersistence();
        // Its rows come through the presenter's delegate; a failure is not reported.
        conversationSummaryPresenter_->loadNextPage();
    }
}

void InboxTableViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    adjustScrollViewInsetsIfNeeded();
}

void InboxTableViewController::viewDidDisappear(bool animated) {
    ui::ViewController::viewDidDisappear(animated);
    isVisible_ = false;
}

void InboxTableViewController::viewWillLayoutSubviews() {
    adjustScrollViewInsetsIfNeeded();
}

void InboxTableViewController::applicationDidBecomeActive(const Notification&) {
    if (application_) application_->setApplicationIconBadgeNumber(0);
    if (conversationSummaryPresenter_)
        updateWithChangesFromConversationSummaryPresenter(*conversationSummaryPresenter_);
}

// MARK: - Presenter

void InboxTableViewController::retrieveFirstPageOfConversationsFromPersistence() {
    conversationSummaryPresenter_->loadFirstPageFromPersistence().then(
        weakSelf<InboxTableViewController>(),
        [](InboxTableViewController& self, const ConversationSummaryPresenterLoadResponse&) {
            self.updateWithChangesFromConversationSummaryPresenter(*self.conversationSummaryPresenter_);
        });
}

void InboxTableViewController::conversationSummaryPresenterDidChange(
    ConversationSummaryPresenter& presenter) {
    updateWithChangesFromConversationSummaryPresenter(presenter);
}

void InboxTableViewController::conversationSummaryPresenterDidChange(
    ConversationSummaryPresenter&, quint32 dueToDeletionOfConversationAtIndex) {
    if (!tableView_) return;
    tableView_->deleteRows({ui::IndexPath::forRow(int(dueToDeletionOfConversationAtIndex), 0)});
}

void InboxTableViewController::updateWithChangesFromConversationSummaryPresenter(
    ConversationSummaryPresenter& presenter) {
    updateLastSeenMessageInfoForConversationSummaryPresenter(presenter);
    if (tableView_) tableView_->reloadData();
}

void InboxTableViewController::updateLastSeenMessageInfoForConversationSummaryPresenter(
    ConversationSummaryPresenter& presenter) {
    if (!isVisible_ || !lastSeenMessageInfoManager_) return;
    const ConversationSummaryWrapperArrayFacade summaries = presenter.conversationSummaries();
    if (summaries.count() == 0) return;
    const std::shared_ptr<ChatMessage>& newest = summaries.objectAtIndex(0)->mostRecentMessage();
    if (!newest) return;
    lastSeenMessageInfoManager_->saveLastSeenMessageInfo(
        LastSeenMessageInfo(newest->sentDate(), newest->messageID()));
}

// MARK: - Pages

void InboxTableViewController::loadNextPage() {
    loadPageIsFirst(false);
}

void InboxTableViewController::loadPageIsFirst(bool isFirstPage) {
    if (!conversationSummaryPresenter_) return;
    const auto weak = weakSelf<InboxTableViewController>();
    const quint64 session = statusMessageQueue_ ? statusMessageQueue_->currentSession() : 0;
    conversationSummaryPresenter_->loadNextPage()
        .then(weak,
              [isFirstPage, session](InboxTableViewController& self,
                                     const ConversationSummaryPresenterLoadResponse& page) {
                  if (!page.hasMorePages()) self.hideLoadingFooterView();
                  self.updateWithChangesFromConversationSummaryPresenter(*self.conversationSummaryPresenter_);
                  const PersistenceFallBackInfo& fallBack = page.persistenceFallBackInfo();
                  if (fallBack.didFallBackToPersistence())
                      self.loadPageDidFailWithIsFirstPage(isFirstPage, fallBack.reason() == 1, session);
              })
        .catchError(weak, [isFirstPage, session](InboxTableViewController& self, const Error&) {
            self.loadPageDidFailWithIsFirstPage(isFirstPage, false, session);
        });
}

void InboxTableViewController::loadPageDidFailWithIsFirstPage(bool isFirstPage, bool notConnectedToInternet,
                                                              quint64 session) {
    hideLoadingFooterView();
    presentStatusMessageErrorWithMessage(
        tvr_errorStringForActionString(LoadMoreMessagesAction, notConnectedToInternet), isFirstPage, session);
}

void InboxTableViewController::presentStatusMessageErrorWithMessage(const QString& message, bool isFirstPage,
                                                                    quint64 session) {
    if (!statusMessageQueue_) return;
    const auto weak = weakSelf<InboxTableViewController>();
    statusMessageQueue_->enqueueStatusMessage(StatusMessage(message, StatusMessageStyleRetry,
                                                            [weak, isFirstPage] {
                                                                if (const auto self = weak.lock())
                                                                    self->loadPageIsFirst(isFirstPage);
                                                            }),
                                              session);
}

void InboxTableViewController::showLoadingFooterView() {
    if (!tableView_ || tableView_->tableFooterView()) return;
    tableView_->setTableFooterView(new LoadingFooterView(view()->bounds().width()));
}

void InboxTableViewController::hideLoadingFooterView() {
    if (tableView_) tableView_->setTableFooterView(nullptr);
}

// MARK: - Table

int InboxTableViewController::numberOfRowsInSection(ui::TableView&, int) {
    return conversationSummaryPresenter_ ? int(conversationSummaryPresenter_->conversationSummaries().count())
                                         : 0;
}

std::optional<double> InboxTableViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                        const ui::IndexPath&) {
    return InboxCell::RowHeight;
}

ui::TableViewCell* InboxTableViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                   const ui::IndexPath& indexPath) {
    auto* cell = tableView.dequeueReusableCell<InboxCell>(InboxCell::ReuseIdentifier, indexPath);
    cell->setDelegate(weakSelf<InboxCellDelegate>());
    configureCell(*cell, indexPath);
    return cell;
}

void InboxTableViewController::configureCell(InboxCell& cell, const ui::IndexPath& indexPath) {
    const ConversationSummaryWrapperArrayFacade summaries =
        conversationSummaryPresenter_->conversationSummaries();
    const std::shared_ptr<ConversationSummary>& summary = summaries.objectAtIndex(indexPath.item);
    const QString profileID = summary->profileID();
    const bool takenOver = cell.conversationProfileID() != profileID;
    cell.setConversationProfileID(profileID);
    const auto record = nearbyUserManager_ ? nearbyUserManager_->retrieveNearbyUserForProfileID(profileID)
                                           : Promise<std::shared_ptr<NearbyUser>>::resolved(nullptr);
    // A record at hand (the session's, else the one the row was read with) shows at once: the row is
    // never painted hiding what it has. A row taken over from another conversation shows nothing of
    // that one while its peer's record is on its way.
    std::shared_ptr<const NearbyUser> atHand = record.isFulfilled() ? *record.value() : nullptr;
    if (!atHand) atHand = summary->peer();
    if (atHand) {
        showPeer(cell, *atHand, mediaService_);
    } else if (takenOver) {
        cell.setDisplayName(QString());
        cell.setOnline(false);
        cell.setFavorite(false);
        cell.setThumbnailImagePromise({});
        cell.shouldHideUIElements(true);
    }
    if (record.isPending()) {
        const QPointer<InboxCell> guard(&cell);
        const std::shared_ptr<MediaService> media = mediaService_;
        record.then([guard, profileID, media](const std::shared_ptr<NearbyUser>& user) {
            // Records come late and in any order: only the row still showing this peer takes it.
            if (guard && user && guard->conversationProfileID() == profileID) showPeer(*guard, *user, media);
        });
    }

    const std::shared_ptr<ChatMessage>& message = summary->mostRecentMessage();
    cell.setMessagePreview(message ? previewForChatMessage(*message) : QString(),
                           message && message->status() == ChatMessageStatusReceived);
    const Date now = currentDateProvider_ ? currentDateProvider_->currentDate() : Date::now();
    cell.setLastMessageDate(message ? timeIntervalForEventAsStringSinceDate(message->sentDate(), now)
                                    : QString());
    cell.setUnreadMessageCount(summary->unread());
    cell.setShowsBottomSeparator(indexPath.item != summaries.count() - 1);
}

void InboxTableViewController::willDisplayCell(ui::TableView&, ui::TableViewCell&,
                                               const ui::IndexPath& indexPath) {
    if (!conversationSummaryPresenter_) return;
    const qsizetype count = conversationSummaryPresenter_->conversationSummaries().count();
    if (indexPath.item == count - 1 && conversationSummaryPresenter_->canLoadNextPage()) {
        showLoadingFooterView();
        loadNextPage();
    }
}

void InboxTableViewController::didSelectRow(ui::TableView&, const ui::IndexPath& indexPath) {
    if (!conversationSummaryPresenter_ || !nearbyUserManager_) return;
    const ConversationSummaryWrapperArrayFacade summaries =
        conversationSummaryPresenter_->conversationSummaries();
    if (indexPath.item >= summaries.count()) return;
    nearbyUserManager_->retrieveNearbyUserForProfileID(summaries.objectAtIndex(indexPath.item)->profileID())
        .then(weakSelf<InboxTableViewController>(),
              [](InboxTableViewController& self, const std::shared_ptr<NearbyUser>& user) {
                  if (user && self.router_) self.router_->showChatScreenForUser(user);
              });
}

void InboxTableViewController::inboxCellDidTapThumbnail(InboxCell& cell) {
    if (!tableView_ || !conversationSummaryPresenter_ || !nearbyUserManager_) return;
    const std::optional<ui::IndexPath> indexPath = tableView_->indexPathForCell(&cell);
    const ConversationSummaryWrapperArrayFacade summaries =
        conversationSummaryPresenter_->conversationSummaries();
    if (!indexPath || indexPath->item >= summaries.count()) return;
    nearbyUserManager_->retrieveNearbyUserForProfileID(summaries.objectAtIndex(indexPath->item)->profileID())
        .then(weakSelf<InboxTableViewController>(),
              [](InboxTableViewController& self, const std::shared_ptr<NearbyUser>& user) {
                  if (user && self.router_)
                      self.router_->showProfileScreenForUser(user, nullptr, ReferringScreen);
              });
}

QString InboxTableViewController::previewForChatMessage(const ChatMessage& message) {
    if (DirectedMessageCategorizer::isTextMessage(&message))
        return static_cast<const TextMessage&>(message).text().value_or(QString());
    if (DirectedMessageCategorizer::isLocationMessage(&message)) {
        if (!static_cast<const LocationMessage&>(message).location())
            return localizedString("Location unavailable");
        return QStringLiteral("Location");
    }
    return QStringLiteral("Photo");
}

}  // namespace tovrin
