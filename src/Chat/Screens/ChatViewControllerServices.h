#pragma once

#include <memory>

namespace tovrin {

namespace outside {
class MarketingAnalytics;
}

class AdController;
class BlockedUserManager;
class ChatMessageCellSizer;
class ChatTitleView;
class CurrentConversationManager;
class DeviceCurrentDateProvider;
class ImageMessageSender;
class ImageResizer;
class MediaService;
class NearbyUserManager;
class NotificationCenter;
class PreferencesManager;
class Router;
class SavedPhrasesManager;
class StatusMessageQueue;
class UserImageHashManager;
class UUIDProvider;

// What the chat screen works with, made where the screen is bound and handed over in one piece by
// `ChatViewController::setupWithMediaService`. A service left out stays empty, as for a bench that
// drives only the message list.
struct ChatViewControllerServices {
    std::shared_ptr<MediaService> mediaService = nullptr;
    std::shared_ptr<ImageMessageSender> imageMessageSender = nullptr;
    std::shared_ptr<StatusMessageQueue> statusMessageQueue = nullptr;
    std::shared_ptr<Router> router = nullptr;
    std::shared_ptr<BlockedUserManager> blockedUserManager = nullptr;
    std::shared_ptr<UUIDProvider> uuidProvider = nullptr;
    // Not kept: the screen only becomes its delegate.
    std::shared_ptr<CurrentConversationManager> currentConversationManager = nullptr;
    std::shared_ptr<SavedPhrasesManager> savedPhrasesManager = nullptr;
    std::shared_ptr<UserImageHashManager> userImageHashManager = nullptr;
    std::shared_ptr<AdController> adController = nullptr;
    std::shared_ptr<ImageResizer> imageResizer = nullptr;
    std::shared_ptr<DeviceCurrentDateProvider> currentDateProvider = nullptr;
    std::shared_ptr<outside::MarketingAnalytics> marketer = nullptr;
    std::shared_ptr<PreferencesManager> preferencesManager = nullptr;
    std::shared_ptr<NotificationCenter> notificationCenter = nullptr;
    // The session's records of members: the peer's presence as the inbox and the grid show it.
    std::shared_ptr<NearbyUserManager> nearbyUserManager = nullptr;
    // The screen's own, new for each screen.
    std::shared_ptr<ChatTitleView> chatTitleView = nullptr;
    std::shared_ptr<ChatMessageCellSizer> cellSizer = nullptr;
};

}  // namespace tovrin
