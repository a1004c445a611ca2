#pragma once

#include <QPointer>
#include <QString>
#include <memory>

#include "Inbox/ConversationSummaryPresenterDelegate.h"
#include "Inbox/Screens/InboxCellDelegate.h"
#include "Inbox/Screens/InboxTableViewControllerServices.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/scrolling/TableView.h"

namespace tovrin {

class Application;
class ChatConnector;
class ChatMessage;
class ConversationDeleter;
class ConversationSummaryPresenter;
class DeferredBlockExecutor;
class DeviceCurrentDateProvider;
class InboxCell;
class LastSeenMessageInfoManager;
class MediaService;
class NearbyUserManager;
class Router;
class StatusMessageQueue;

// The inbox list: one row per conversation from the summary presenter, newest first, further pages
// as the member reaches the last row, a retry notice for a page the store had to stand in for. It
// resets the application's badge whenever it comes on screen or the application becomes active, and
// saves the inbox's last-seen marker while it is on screen. A row's photo opens the peer's profile.
// Rows offer no deletion.
class InboxTableViewController : public ui::ViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate,
                                 public ConversationSummaryPresenterDelegate,
                                 public InboxCellDelegate {
public:
    // The action named in the retry notice; the service's wording is kept as it is.
    static inline const QString LoadMoreMessagesAction = QStringLiteral("load more messages");
    // The screen the profiles opened from the list are reported as opened from.
    static inline const QString ReferringScreen = QStringLiteral("Inbox");

    InboxTableViewController() = default;
    ~InboxTableViewController() override;

    // Keeps the twelve and becomes the presenter's delegate. The deleter, the chat connector and the
    // deferred-block executor are kept for the rows' actions, which offer nothing yet that needs them.
    void setupWithMediaService(InboxTableViewControllerServices services);

    const std::shared_ptr<MediaService>& mediaService() const { return mediaService_; }
    const std::shared_ptr<ConversationSummaryPresenter>& conversationSummaryPresenter() const {
        return conversationSummaryPresenter_;
    }
    const std::shared_ptr<DeviceCurrentDateProvider>& currentDateProvider() const {
        return currentDateProvider_;
    }
    const std::shared_ptr<Router>& router() const { return router_; }
    const std::shared_ptr<LastSeenMessageInfoManager>& lastSeenMessageInfoManager() const {
        return lastSeenMessageInfoManager_;
    }
    const std::shared_ptr<NearbyUserManager>& nearbyUserManager() const { return nearbyUserManager_; }
    const std::shared_ptr<StatusMessageQueue>& statusMessageQueue() const { return statusMessageQueue_; }
    const std::shared_ptr<ConversationDeleter>& conversationDeleter() const { return conversationDeleter_; }
    const std::shared_ptr<ChatConnector>& chatConnector() const { return chatConnector_; }
    const std::shared_ptr<DeferredBlockExecutor>& deferredBlockExecutor() const {
        return deferredBlockExecutor_;
    }
    const std::shared_ptr<Application>& application() const { return application_; }
    const std::shared_ptr<NotificationCenter>& notificationCenter() const { return notificationCenter_; }

    ui::TableView* tableView() const { return tableView_; }
    bool isVisible() const { return isVisible_; }

    // Table
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& tableView,
                                             const ui::IndexPath& indexPath) override;
    void willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell,
                         const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView,
                                                  const ui::IndexPath& indexPath) override;
    // The chat with the row's peer, once the peer's record is at hand; the row stays selected until
    // the list appears again.
    void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    // The peer's profile, once the peer's record is at hand, with the referring screen "Inbox".
    void inboxCellDidTapThumbnail(InboxCell& cell) override;

    // Presenter
    void conversationSummaryPresenterDidChange(ConversationSummaryPresenter& presenter) override;
    void conversationSummaryPresenterDidChange(ConversationSummaryPresenter& presenter,
                                               quint32 dueToDeletionOfConversationAtIndex) override;

    void applicationDidBecomeActive(const Notification& notification);
    void peerPresenceDidChange(const Notification& notification);

    void retrieveFirstPageOfConversationsFromPersistence();
    void updateWithChangesFromConversationSummaryPresenter(ConversationSummaryPresenter& presenter);
    void updateLastSeenMessageInfoForConversationSummaryPresenter(ConversationSummaryPresenter& presenter);
    void loadNextPage();
    void loadPageIsFirst(bool isFirstPage);
    void loadPageDidFailWithIsFirstPage(bool isFirstPage, bool notConnectedToInternet, quint64 session);
    void presentStatusMessageErrorWithMessage(const QString& message, bool isFirstPage, quint64 session);
    void showLoadingFooterView();
    void hideLoadingFooterView();
    // "Photo", "Location" or the text; the words are the service's and stay unlocalised. A location
    // without a position says so.
    static QString previewForChatMessage(const ChatMessage& message);

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;

private:
    void configureCell(InboxCell& cell, const ui::IndexPath& indexPath);

    std::shared_ptr<MediaService> mediaService_;
    std::shared_ptr<ConversationSummaryPresenter> conversationSummaryPresenter_;
    std::shared_ptr<DeviceCurrentDateProvider> currentDateProvider_;
    std::shared_ptr<Router> router_;
    std::shared_ptr<LastSeenMessageInfoManager> lastSeenMessageInfoManager_;
    std::shared_ptr<NearbyUserManager> nearbyUserManager_;
    std::shared_ptr<StatusMessageQueue> statusMessageQueue_;
    std::shared_ptr<ConversationDeleter> conversationDeleter_;
    std::shared_ptr<ChatConnector> chatConnector_;
    std::shared_ptr<DeferredBlockExecutor> deferredBlockExecutor_;
    std::shared_ptr<Application> application_;
    std::shared_ptr<NotificationCenter> notificationCenter_;

    QPointer<ui::TableView> tableView_;
    bool isVisible_ = false;
    NotificationToken didBecomeActiveObservation_;
    NotificationToken presenceObservation_;
};

}  // namespace tovrin
