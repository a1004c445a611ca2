#pragma once

#include <QImage>
#include <memory>

#include "Helpers/DeferredBlockExecutor.h"
#include "Helpers/UUIDProvider.h"
#include "platform/di/Inject.h"
#include "platform/promise/Promise.h"

namespace tovrin {

class Conversation;
class DeviceCurrentDateProvider;
class ImageMediaHashMessage;
class UploadImageService;

// Sends one chat photo: the upload, then a local photo message in the conversation at once and the
// hash message under the same id 5 s later; a failed upload leaves a failed-photo message with the
// photo instead. Both local messages take the device clock. Keeps nothing between photos. Main
// thread.
class ImageMessageSender {
public:
    ImageMessageSender(std::shared_ptr<UUIDProvider> uuidProvider,
                       std::shared_ptr<DeviceCurrentDateProvider> currentDateProvider,
                       std::shared_ptr<UploadImageService> uploadImageService,
                       std::shared_ptr<DeferredBlockExecutor> deferredBlockExecutor);

    using Dependencies =
        Inject<UUIDProvider, DeviceCurrentDateProvider, UploadImageService, DeferredBlockExecutor>;

    // The local photo message once it is in the conversation; rejected with the upload's error once
    // the failed-photo message is. Cancelled when the conversation went meanwhile (sign-out).
    Promise<std::shared_ptr<ImageMediaHashMessage>> sendImage(
        const QImage& image, const std::shared_ptr<Conversation>& conversation);

private:
    std::shared_ptr<UUIDProvider> uuidProvider_;
    std::shared_ptr<DeviceCurrentDateProvider> currentDateProvider_;
    std::shared_ptr<UploadImageService> uploadImageService_;
    std::shared_ptr<DeferredBlockExecutor> deferredBlockExecutor_;
};

}  // namespace tovrin
