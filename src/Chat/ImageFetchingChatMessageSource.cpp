/*
 * Sits between a chat message source and its next delegate, and turns each of the three kinds of
 * report into a batch that goes through pass. pass queues the batch behind the latest in-flight
 * batch of every peer it touches, using latestBatchOfPeer_ and each Batch's delivered promise.
 * Meanwhile resolveMessages starts the photo downloads at once on the background queue and gathers
 * the results back on the main queue. A hand-on closure then calls the next delegate with the
 * resolved batch. The batch leaves the map only if no later batch has replaced it.
 */
#include "Chat/ImageFetchingChatMessageSource.h"

#include <QImage>
#include <algorithm>

#include "Chat/ChatMessage.h"
#include "Chat/DirectedMessageCategorizer.h"
#include "Chat/ImageMediaHashMessage.h"
#include "Media/MediaService.h"
#include "platform/foundation/OperationQueue.h"

namespace tovrin {

std::shared_ptr<ImageFetchingChatMessageSource> ImageFetchingChatMessageSource::create(
    ChatMessageSource& source, std::shared_ptr<MediaService> mediaService,
    std::shared_ptr<OperationQueue> mainQueue, std::shared_ptr<OperationQueue> backgroundQueue) {
    return attach(source, std::make_shared<ImageFetchingChatMessageSource>(
                              std::move(mediaService), std::move(mainQueue), std::move(backgroundQueue)));
}

ImageFetchingChatMessageSource::ImageFetchingChatMessageSource(
    std::shared_ptr<MediaService> mediaService, std::shared_ptr<OperationQueue> mainQueue,
    std::shared_ptr<OperationQueue> backgroundQueue)
    : mediaService_(std::move(mediaService)),
      mainQueue_(std::move(mainQueue)),
      backgroundQueue_(std::move(backgroundQueue)) {}

void ImageFetchingChatMessageSource::messageSourceDidReceiveDirectedMessage(
    ChatMessageSource&, const std::shared_ptr<DirectedMessage>& message) {
    // One message becomes a one-element batch. The resolved batch keeps the same count and order,
    // so front() is that same message.
    pass({message}, [](ImageFetchingChatMessageSource& stage, const Messages& resolved) {
        if (const auto next = stage.messageSourceDelegate()) {
            next->messageSourceDidReceiveDirectedMessage(stage, resolved.front());
        }
    });
}

void ImageFetchingChatMessageSource::messageSourceDidReceiveArchivedDirectedMessages(
    ChatMessageSource&, const std::vector<std::shared_ptr<DirectedMessage>>& messages, const QString& queryID,
    bool hasExhaustedHistory, const ArchiveMessageResultIDs& archiveMessageResultIDs,
    quint32 queryFetchingDirection) {
    // The query's details are captured by value, so they outlive this call until the deferred
    // hand-on.
    pass(messages, [=](ImageFetchingChatMessageSource& stage, const Messages& resolved) {
        if (const auto next = stage.messageSourceDelegate()) {
            next->messageSourceDidReceiveArchivedDirectedMessages(
                stage, resolved, queryID, hasExhaustedHistory, archiveMessageResultIDs,
                queryFetchingDirection);
        }
    });
}

void ImageFetchingChatMessageSource::messageSourceDidReceivePersistedChatMessages(
    ChatMessageSource&, const std::vector<std::shared_ptr<ChatMessage>>& messages,
    const std::shared_ptr<Conversation>& conversation) {
    // The messages are widened to DirectedMessage pointers so they can take the same path as the
    // other reports.
    const Messages directed(messages.begin(), messages.end());
    pass(directed, [conversation](ImageFetchingChatMessageSource& stage, const Messages& resolved) {
        if (const auto next = stage.messageSourceDelegate()) {
            std::vector<std::shared_ptr<ChatMessage>> chatMessages;
            chatMessages.reserve(resolved.size());
            for (const auto& message : resolved) {
                // The static cast holds because resolveMessages returns the very objects it was
                // given, in order, and all of them came in as chat messages.
                chatMessages.push_back(std::static_pointer_cast<ChatMessage>(message));
            }
            next->messageSourceDidReceivePersistedChatMessages(stage, chatMessages, conversation);
        }
    });
}

void ImageFetchingChatMessageSource::pass(
    const Messages& messages, std::function<void(ImageFetchingChatMessageSource&, const Messages&)> handOn) {
    // self holds the stage until the hand-on has run.
    auto self = std::static_pointer_cast<ImageFetchingChatMessageSource>(shared_from_this());
    if (messages.empty()) {
        // An empty batch touches no peer and joins no chain, but it still goes on through the
        // promise.
        resolveMessages(messages).then([self, handOn](const Messages& resolved) { handOn(*self, resolved); });
        return;
    }

    auto batch = std::make_shared<Batch>(Promise<void>::pending());
    // A batch that names one peer twice lists that peer once.
    for (const auto& message : messages) batch->peers.insert(message->exchangedInConversationWithProfileID());
    std::vector<Promise<void>> earlier;
    QSet<const Batch*> waitedFor;
    for (const QString& peer : std::as_const(batch->peers)) {
        const auto latest = latestBatchOfPeer_.value(peer);
        // waitedFor keeps one wait per earlier batch. For example, a new batch for peers x and y,
        // whose latest batch is the same one, waits on that batch once.
        if (latest && !waitedFor.contains(latest.get())) {
            waitedFor.insert(latest.get());
            earlier.push_back(latest->delivered);
        }
    }
    // Nothing to fetch and nothing to wait for: a burst of texts goes on as it came, not a message a
    // trip through the queues, which would scatter it over as many turns.
    if (earlier.empty() && std::none_of(messages.begin(), messages.end(), [](const auto& message) {
            return messageHasImageMediaHash(*message);
        })) {
        handOn(*self, messages);
        return;
    }
    // The batch is registered before its hand-on, so a batch that arrives meanwhile for any of
    // these peers waits for this one.
    for (const QString& peer : std::as_const(batch->peers)) latestBatchOfPeer_.insert(peer, batch);

    // The downloads start now; only the hand-on waits for the earlier batches.
    const Promise<Messages> resolving = resolveMessages(messages);
    // The chain first waits for the earlier batches of the peers and then for this batch's
    // downloads.
    when(earlier)
        .then([resolving] { return resolving; })
        .then([self, batch, handOn](const Messages& resolved) {
            handOn(*self, resolved);
            for (const QString& peer : std::as_const(batch->peers)) {
                // The entry is removed only if it is still this batch. A later batch that took the
                // entry keeps it, since others may still have to wait for that batch.
                if (self->latestBatchOfPeer_.value(peer) == batch) self->latestBatchOfPeer_.remove(peer);
            }
            // This is fulfilled after the hand-on, so a batch waiting on this one hands on
            // strictly after it.
            batch->deliver.fulfill();
        });
}

Promise<ImageFetchingChatMessageSource::Messages> ImageFetchingChatMessageSource::resolveMessages(
    const Messages& messages) {
    // With no messages there is nothing to download and no queue trip.
    if (messages.empty()) return Promise<Messages>::resolved(Messages{});

    auto [promise, resolver] = Promise<Messages>::pending();
    // The closure captures copies of the service and main queue pointers, not the stage.
    backgroundQueue_->addOperation([messages, resolver, mediaService = mediaService_,
                                    mainQueue = mainQueue_] {
        std::vector<Promise<std::shared_ptr<DirectedMessage>>> results;
        results.reserve(messages.size());
        for (const auto& message : messages) {
            if (!messageHasImageMediaHash(*message)) {
                // A non-photo goes in as an already resolved promise, so results keeps one entry
                // per message, in the batch's order.
                results.push_back(Promise<std::shared_ptr<DirectedMessage>>::resolved(message));
                continue;
            }
            auto photo = std::static_pointer_cast<ImageMediaHashMessage>(message);
            results.push_back(
                mediaService->chatImageForMediaHash(photo->imageMediaHash())
                    .then([photo](const QImage& image) -> std::shared_ptr<DirectedMessage> {
                        // The size is set on the message object itself, and the hand-on then
                        // passes that same object.
                        photo->setImageSize(QSizeF(image.width(), image.height()));
                        return photo;
                    })
                    .catchError([photo](const Error&) -> std::shared_ptr<DirectedMessage> { return photo; }));
        }
        // The results are gathered and the promise is fulfilled on the main queue.
        mainQueue->addOperation([results = std::move(results), resolver] {
            when(results)
                .then([resolver](const Messages& resolved) { resolver.fulfill(resolved); })
                .catchError([resolver](const Error& error) { resolver.reject(error); });
        });
    });
    return promise;
}

bool ImageFetchingChatMessageSource::messageHasImageMediaHash(const DirectedMessage& message) {
    // This defers to the categorizer, so a photo is any message whose type is or derives from
    // ImageMediaHashMessage.
    return DirectedMessageCategorizer::isImageHashMessage(&message);
}

}  // namespace tovrin
