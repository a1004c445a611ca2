#pragma once

#include <memory>

namespace tovrin {

class Application;
class ChatConnector;
class DeferredBlockExecutor;
class DeviceCurrentDateProvider;
class Inbox;
class LastSeenMessageInfoManager;
class MediaService;
class NearbyUserManager;
class NotificationCenter;
class Router;
class StatusMessageQueue;

// What the Inbox tab's screen is made with where it is bound, handed over in one piece by
// `InboxContainerViewController::setupWithInbox` and passed on to the list it embeds: the member's
// inbox, whose summary presenter the list shows and which deletes conversations, and the rest.
struct InboxContainerViewControllerServices {
    std::shared_ptr<Inbox> inbox = nullptr;
    std::shared_ptr<MediaService> mediaService = nullptr;
    std::shared_ptr<DeviceCurrentDateProvider> currentDateProvider = nullptr;
    std::shared_ptr<Router> router = nullptr;
    std::shared_ptr<LastSeenMessageInfoManager> lastSeenMessageInfoManager = nullptr;
    std::shared_ptr<NearbyUserManager> nearbyUserManager = nullptr;
    std::shared_ptr<StatusMessageQueue> statusMessageQueue = nullptr;
    std::shared_ptr<ChatConnector> chatConnector = nullptr;
    std::shared_ptr<DeferredBlockExecutor> deferredBlockExecutor = nullptr;
    std::shared_ptr<Application> application = nullptr;
    std::shared_ptr<NotificationCenter> notificationCenter = nullptr;
};

}  // namespace tovrin
