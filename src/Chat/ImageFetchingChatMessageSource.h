#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <memory>
#include <vector>

#include "Chat/ChatMessageSourceStage.h"
#include "platform/promise/Promise.h"

namespace tovrin {

class MediaService;
class OperationQueue;

// The last stage before the inbox: a batch's photos are downloaded (all at once, from a background
// queue of the stage's own) and their pixel sizes set before the batch is handed on whole, in
// order. A failed download leaves the photo at 1 × 1; no message is ever dropped. A batch waits
// for the earlier batches still in flight that share a peer with it, so a photo's late batch can
// never land after a report that follows it (its failure, say); other peers' batches pass by. Each
// peer's batches wait one for another, so a batch need wait only for the latest of each of its peers.
class ImageFetchingChatMessageSource : public ChatMessageSourceStage {
public:
    using Messages = std::vector<std::shared_ptr<DirectedMessage>>;

    // Becomes `source`'s delegate.
    static std::shared_ptr<ImageFetchingChatMessageSource> create(
        ChatMessageSource& source, std::shared_ptr<MediaService> mediaService,
        std::shared_ptr<OperationQueue> mainQueue, std::shared_ptr<OperationQueue> backgroundQueue);

    ImageFetchingChatMessageSource(std::shared_ptr<MediaService> mediaService,
                                   std::shared_ptr<OperationQueue> mainQueue,
                                   std::shared_ptr<OperationQueue> backgroundQueue);

    void messageSourceDidReceiveDirectedMessage(ChatMessageSource& source,
                                                const std::shared_ptr<DirectedMessage>& message) override;
    void messageSourceDidReceiveArchivedDirectedMessages(
        ChatMessageSource& source, const std::vector<std::shared_ptr<DirectedMessage>>& messages,
        const QString& queryID, bool hasExhaustedHistory,
        const ArchiveMessageResultIDs& archiveMessageResultIDs, quint32 queryFetchingDirection) override;
    void messageSourceDidReceivePersistedChatMessages(
        ChatMessageSource& source, const std::vector<std::shared_ptr<ChatMessage>>& messages,
        const std::shared_ptr<Conversation>& conversation) override;

    // The same messages in the same order, photos with their sizes where the download succeeded;
    // never rejects. An empty batch resolves at once.
    Promise<Messages> resolveMessages(const Messages& messages);
    static bool messageHasImageMediaHash(const DirectedMessage& message);

private:
    // A batch on its way to the delegate; `delivered` settles once it was handed on.
    struct Batch {
        explicit Batch(std::pair<Promise<void>, Resolver<void>> pending)
            : delivered(std::move(pending.first)), deliver(std::move(pending.second)) {}
        QSet<QString> peers;
        Promise<void> delivered;
        Resolver<void> deliver;
    };

    // Resolves the batch, waits for the earlier batches of its peers, then runs `handOn` with the
    // resolved messages on the main queue. The pending work holds the stage until it ends.
    void pass(const Messages& messages,
              std::function<void(ImageFetchingChatMessageSource&, const Messages&)> handOn);

    std::shared_ptr<MediaService> mediaService_;
    std::shared_ptr<OperationQueue> mainQueue_;
    std::shared_ptr<OperationQueue> backgroundQueue_;
    // The latest batch in flight of each peer.
    QHash<QString, std::shared_ptr<Batch>> latestBatchOfPeer_;
};

}  // namespace tovrin
