#pragma once

#include <memory>

namespace tovrin {

class Application;
class ChatConnector;
class ConversationDeleter;
class ConversationSummaryPresenter;
class DeferredBlockExecutor;
class DeviceCurrentDateProvider;
class LastSeenMessageInfoManager;
class MediaService;
class NearbyUserManager;
class NotificationCenter;
class Router;
class StatusMessageQueue;

// What the inbox list works with, handed over in one piece by
// `InboxTableViewController::setupWithMediaService`: the Inbox tab's screen makes it from its own
// services and the inbox. A service left out stays empty, as for a bench that only scrolls the list.
struct InboxTableViewControllerServices {
    std::shared_ptr<MediaService> mediaService = nullptr;
    std::shared_ptr<ConversationSummaryPresenter> conversationSummaryPresenter = nullptr;
    std::shared_ptr<DeviceCurrentDateProvider> currentDateProvider = nullptr;
    std::shared_ptr<Router> router = nullptr;
    std::shared_ptr<LastSeenMessageInfoManager> lastSeenMessageInfoManager = nullptr;
    std::shared_ptr<NearbyUserManager> nearbyUserManager = nullptr;
    std::shared_ptr<StatusMessageQueue> statusMessageQueue = nullptr;
    std::shared_ptr<ConversationDeleter> conversationDeleter = nullptr;
    std::shared_ptr<ChatConnector> chatConnector = nullptr;
    std::shared_ptr<DeferredBlockExecutor> deferredBlockExecutor = nullptr;
    std::shared_ptr<Application> application = nullptr;
    std::shared_ptr<NotificationCenter> notificationCenter = nullptr;
};

}  // namespace tovrin
