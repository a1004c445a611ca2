#pragma once

#include <memory>

namespace tovrin {

namespace ui {
class RefreshControl;
}

class CascadeDataFetcher;
class CascadeFilterManager;
class ExpirationNotifier;
class FilterManager;
class MediaService;
class RemoteNotificationRegistrationReceptionist;
class Router;
class StatusMessageQueue;

// What each member grid works with, made where the grid is bound and handed to its constructor in one
// piece. The refresh control and the expiration notifier are the grid's own, new for each grid.
struct BaseCascadeViewControllerServices {
    std::shared_ptr<CascadeDataFetcher> cascadeDataFetcher = nullptr;
    std::shared_ptr<StatusMessageQueue> statusMessageQueue = nullptr;
    std::shared_ptr<ui::RefreshControl> refreshControl = nullptr;
    std::shared_ptr<MediaService> mediaService = nullptr;
    std::shared_ptr<RemoteNotificationRegistrationReceptionist> notificationReceptionist = nullptr;
    std::shared_ptr<Router> router = nullptr;
    std::shared_ptr<ExpirationNotifier> expirationNotifier = nullptr;
    std::shared_ptr<CascadeFilterManager> cascadeFilterManager = nullptr;
    std::shared_ptr<FilterManager> filterManager = nullptr;
};

}  // namespace tovrin
