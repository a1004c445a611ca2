#include "Inbox/Screens/InboxContainerViewController.h"

#include "Categories/UI/Color+Tovrin.h"
#include "Inbox/Inbox.h"
#include "Inbox/Screens/InboxTableViewController.h"
#include "platform/ui/views/Window.h"

namespace tovrin {

void InboxContainerViewController::setupWithInbox(InboxContainerViewControllerServices services) {
    deferredInboxInitialization_ = [services = std::move(services)](InboxTableViewController& list) {
        const auto& inbox = services.inbox;
        list.setupWithMediaService({
            .mediaService = services.mediaService,
            .conversationSummaryPresenter = inbox ? inbox->conversationSummaryPresenter() : nullptr,
            .currentDateProvider = services.currentDateProvider,
            .router = services.router,
            .lastSeenMessageInfoManager = services.lastSeenMessageInfoManager,
            .nearbyUserManager = services.nearbyUserManager,
            .statusMessageQueue = services.statusMessageQueue,
            .conversationDeleter = inbox,
            .chatConnector = services.chatConnector,
            .deferredBlockExecutor = services.deferredBlockExecutor,
            .application = services.application,
            .notificationCenter = services.notificationCenter,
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
