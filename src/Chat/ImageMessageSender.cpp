/*
 * Uploads one chat photo and records the result in the conversation. On success it adds a local
 * ImageMediaHashMessage with a fresh UUID. After kHashMessageDelaySeconds it then uses the
 * deferred executor to call addMessageWithID with the same id and the hash. On failure it adds a
 * FailedToSendImageMessage with failed status that carries the picked image. During the upload the
 * conversation is reached only through a weak pointer.
 */
#include "Chat/ImageMessageSender.h"

#include "Authentication/UserSession.h"
#include "Chat/Conversation.h"
#include "Chat/FailedToSendImageMessage.h"
#include "Chat/ImageMediaHashMessage.h"
#include "Chat/UploadImageService.h"
#include "Helpers/DeferredBlockExecutor.h"
#include "Helpers/DeviceCurrentDateProvider.h"
#include "Helpers/UUIDProvider.h"

namespace tovrin {

namespace {

// The number of seconds between adding the local photo message and adding the hash under its id.
constexpr double kHashMessageDelaySeconds = 5.0;

}  // namespace

ImageMessageSender::ImageMessageSender(std::shared_ptr<UUIDProvider> uuidProvider,
                                       std::shared_ptr<DeviceCurrentDateProvider> currentDateProvider,
                                       std::shared_ptr<UploadImageService> uploadImageService,
                                       std::shared_ptr<DeferredBlockExecutor> deferredBlockExecutor)
    : uuidProvider_(std::move(uuidProvider)),
      currentDateProvider_(std::move(currentDateProvider)),
      uploadImageService_(std::move(uploadImageService)),
      deferredBlockExecutor_(std::move(deferredBlockExecutor)) {}

Promise<std::shared_ptr<ImageMediaHashMessage>> ImageMessageSender::sendImage(
    const QImage& image, const std::shared_ptr<Conversation>& conversation) {
    // The member who picked the photo, even if the session changes during the upload.
    const auto session = UserSession::sharedSession();
    // No session, or a session without a profile id, leaves the sender empty.
    const QString senderProfileID = session ? session->profileID().value_or(QString()) : QString();
    // A weak pointer is used so a long upload doesn't keep the conversation alive; the handlers
    // get the conversation only if it still exists when the upload ends.
    const std::weak_ptr<Conversation> weakConversation = conversation;

    return uploadImageService_->uploadChatImage(image)
        .then(weakConversation,
              [uuidProvider = uuidProvider_, currentDateProvider = currentDateProvider_,
               deferredBlockExecutor = deferredBlockExecutor_,
               senderProfileID](Conversation& conversation, const QString& imageMediaHash) {
                  // A conversation without a target profile gives an empty recipient.
                  auto message = std::make_shared<ImageMediaHashMessage>(
                      uuidProvider->UUIDString(), senderProfileID,
                      conversation.targetProfileID().value_or(QString()), currentDateProvider->currentDate(),
                      ChatMessageStatusSent, imageMediaHash);
                  // The message is added first, so the delayed addMessageWithID finds a message
                  // under this id.
                  conversation.addMessage(message);
                  // Runs whatever became of the chat screen meanwhile.
                  deferredBlockExecutor->executeAfter(
                      kHashMessageDelaySeconds,
                      [conversation = conversation.sharedSelf(), messageID = message->messageID(),
                       imageMediaHash] { conversation->addMessageWithID(messageID, imageMediaHash); });
                  return message;
              })
        .catchError(weakConversation,
                    [uuidProvider = uuidProvider_, currentDateProvider = currentDateProvider_,
                     senderProfileID, image](Conversation& conversation, const Error&) {
                        // image was captured by value, so the failed message carries the photo the
                        // member picked even after the upload failed.
                        conversation.addMessage(std::make_shared<FailedToSendImageMessage>(
                            uuidProvider->UUIDString(), senderProfileID,
                            conversation.targetProfileID().value_or(QString()),
                            currentDateProvider->currentDate(), ChatMessageStatusFailed, image));
                    });
}

}  // namespace tovrin
