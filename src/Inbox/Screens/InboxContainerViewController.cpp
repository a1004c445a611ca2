#include "Inbox/Screens/InboxContainerViewController.h"

#include "Categories/UI/Color+Tovrin.h"
#include "Inbox/Inbox.h"
#include "Inbox/Screens/InboxTableViewController.h"
#include "platform/ui/views/Window.h"

namespace tovrin {

void InboxContainerViewController::setupWithInbox(
    std::shared_ptr<Inbox> inbox, std::shared_ptr<MediaService> mediaService,
    std::shared_ptr<DeviceCurrentDateProvider> currentDateProvider, std::shared_ptr<Router> router,
    std::shared_ptr<LastSeenMessageInfoManager> lastSeenMessageInfoManager,
    std::shared_ptr<NearbyUserManager> nearbyUserManager,
    std::shared_ptr<StatusMessageQueue> statusMessageQueue, std::shared_ptr<ChatConnector> chatConnector,
    std::shared_ptr<DeferredBlockExecutor> deferredBlockExecutor, std::shared_ptr<Application> application,
    std::shared_ptr<NotificationCenter> notificationCenter) {
    deferredInboxInitialization_ = [=](InboxTableViewController& list) {
        list.setupWithMediaService({
            .mediaService = mediaService,
            .conversationSummaryPresenter = inbox ? inbox->conversationSummaryPresenter() : nullptr,
            .currentDateProvider = currentDateProvider,
            .router = router,
            .lastSeenMessageInfoManager = lastSeenMessageInfoManager,
            .nearbyUserManager = nearbyUserManager,
            .statusMessageQueue = statusMessageQueue,
            .conversationDeleter = inbox,
            .chatConnector = chatConnector,
            .deferredBlockExecutor = deferredBlockExecutor,
            .application = application,
            .notificationCenter = notificationCenter,
        });
    };
}

void InboxContainerViewController::prepareForSegue(const QString& identifier,
                                                   const std::shared_ptr<ui::ViewController>& destination) {
    if (identifier != InboxTableViewControllerSegue || !deferredInboxInitialization_) return;
    if (auto* list = dynamic_cast<InboxTableViewController*>(destination.get()))
        deferredInboxInitialization_(*list);
}

std::shared_ptr<InboxTableViewController> InboxContainerViewController::inboxTableViewController() const {
    for (const auto& child : childViewControllers()) {
        if (auto list = std::dynamic_pointer_cast<InboxTableViewController>(child)) return list;
    }
    return nullptr;
}

// The layout: the list fills the screen, under a band of the list's colour behind the status bar.
void InboxContainerViewController::loadView() {
    auto* root = new ui::View();
    root->setBackgroundColor(tovrinGrayBlack1Color());
    root->setAccessibilityIdentifier(QStringLiteral("InboxContainerView"));
    setView(root);

    const auto list = std::make_shared<InboxTableViewController>();
    prepareForSegue(InboxTableViewControllerSegue, list);
    addChildViewController(list);
    root->addSubview(list->view());
    list->didMoveToParentViewController(this);

    statusBarHelper_ = new ui::View();
    statusBarHelper_->setAccessibilityIdentifier(QStringLiteral("statusBarHelper"));
    statusBarHelper_->setBackgroundColor(tovrinGrayBlack1Color());
    statusBarHelper_->setUserInteractionEnabled(false);
    root->addSubview(statusBarHelper_);
}

void InboxContainerViewController::viewDidLayoutSubviews() {
    const QRectF bounds = view()->bounds();
    if (const auto list = inboxTableViewController()) list->view()->setFrame(bounds);
    statusBarHelper_->setFrame(QRectF(0, 0, bounds.width(), ui::Window::StatusBarHeight));
}

}  // namespace tovrin
