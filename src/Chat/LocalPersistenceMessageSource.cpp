/*
 * A pipeline stage that asks the store to save each live message or archive page, then passes the
 * same report on unchanged. It also hands hashes of photos the member sent to the image hash
 * manager. Creation attaches the stage and then starts a prune of old messages. Save and prune
 * results are never awaited; a failure is only logged.
 */
#include "Chat/LocalPersistenceMessageSource.h"

#include <QStringList>

#include "Chat/DirectedMessageCategorizer.h"
#include "Chat/ImageMediaHashMessage.h"
#include "Chat/TextMessage.h"
#include "Chat/UserImageHashManager.h"
#include "Helpers/DeviceCurrentDateProvider.h"
#include "Persistence/TovrinPersistence.h"

namespace tovrin {

std::shared_ptr<LocalPersistenceMessageSource> LocalPersistenceMessageSource::create(
    ChatMessageSource& source, std::shared_ptr<DeviceCurrentDateProvider> currentDateProvider,
    std::shared_ptr<TovrinPersistence> persistence,
    std::shared_ptr<UserImageHashManager> userImageHashManager, QString profileID) {
    // The stage is attached before the prune is asked for. The prune's answer is not waited on, so
    // creation returns at once.
    auto stage = attach(source, std::make_shared<LocalPersistenceMessageSource>(
                                    std::move(currentDateProvider), std::move(persistence),
                                    std::move(userImageHashManager), std::move(profileID)));
    stage->pruneOldMessages();
    return stage;
}

LocalPersistenceMessageSource::LocalPersistenceMessageSource(
    std::shared_ptr<DeviceCurrentDateProvider> currentDateProvider,
    std::shared_ptr<TovrinPersistence> persistence,
    std::shared_ptr<UserImageHashManager> userImageHashManager, QString profileID)
    : currentDateProvider_(std::move(currentDateProvider)),
      persistence_(std::move(persistence)),
      userImageHashManager_(std::move(userImageHashManager)),
      profileID_(std::move(profileID)) {}

Date LocalPersistenceMessageSource::pruneCutOffDate(Date now) {
    // A negative day count moves the calendar date back and keeps the local time of day.
    return Date::fromQDateTime(now.toQDateTime().addDays(-RetentionDays));
}

void LocalPersistenceMessageSource::pruneOldMessages() {
    const Date cutOff = pruneCutOffDate(currentDateProvider_->currentDate());
    // A false answer only logs a warning; nothing retries, and the old rows stay until the next
    // creation.
    persistence_->removeDirectedMessagesSentBeforeDate(cutOff).then([](bool removed) {
        if (!removed) qWarning("Old chat messages could not be removed from the store");
    });
}

void LocalPersistenceMessageSource::messageSourceDidReceiveDirectedMessage(
    ChatMessageSource& source, const std::shared_ptr<DirectedMessage>& message) {
    // The write is only asked for here, so the stages after this one see the message whether or
    // not it gets saved.
    saveDirectedMessages({message});
    ChatMessageSourceStage::messageSourceDidReceiveDirectedMessage(source, message);
}

void LocalPersistenceMessageSource::messageSourceDidReceiveArchivedDirectedMessages(
    ChatMessageSource& source, const std::vector<std::shared_ptr<DirectedMessage>>& messages,
    const QString& queryID, bool hasExhaustedHistory, const ArchiveMessageResultIDs& archiveMessageResultIDs,
    quint32 queryFetchingDirection) {
    saveDirectedMessages(messages);
    ChatMessageSourceStage::messageSourceDidReceiveArchivedDirectedMessages(
        source, messages, queryID, hasExhaustedHistory, archiveMessageResultIDs, queryFetchingDirection);
}

namespace {

// The store refuses a whole transaction for one row it cannot hold (a photo without a hash, a text
// message without text): such a message is left out so that the rest of its page is kept.
bool isStorable(const DirectedMessage& message) {
    // The photo check comes first. A photo with an empty hash is refused; a text message whose
    // text is absent is refused; every other kind passes. A page of ten with one hashless photo
    // saves nine.
    if (const auto* photo = dynamic_cast<const ImageMediaHashMessage*>(&message)) {
        return !photo->imageMediaHash().isEmpty();
    }
    if (const auto* text = dynamic_cast<const TextMessage*>(&message)) return text->text().has_value();
    return true;
}

}  // namespace

void LocalPersistenceMessageSource::saveDirectedMessages(
    const std::vector<std::shared_ptr<DirectedMessage>>& messages) {
    std::vector<std::shared_ptr<DirectedMessage>> storable;
    storable.reserve(messages.size());
    for (const auto& message : messages) {
        // Null entries are skipped as well, so a page of only null or unstorable messages asks for
        // no write at all.
        if (message && isStorable(*message)) storable.push_back(message);
    }
    if (!storable.empty()) {
        // The count is copied into the callback because `storable` is gone by the time the answer
        // comes.
        persistence_->saveDirectedMessages(storable).then([count = storable.size()](bool saved) {
            if (!saved) qWarning("%zu chat messages could not be saved in the store", count);
        });
    }

    QStringList ownImageHashes;
    // This loop runs over every message, not only the storable ones. The empty-hash check below
    // keeps hashless photos out.
    for (const auto& message : messages) {
        if (!DirectedMessageCategorizer::isImageHashMessage(message.get())) continue;
        // The cast relies on the categorizer having accepted only image-hash messages. Photos
        // other people sent are skipped by the sender check.
        const auto& photo = static_cast<const ImageMediaHashMessage&>(*message);
        // A photo message without a hash has nothing to add.
        if (photo.senderProfileID() == profileID_ && !photo.imageMediaHash().isEmpty()) {
            ownImageHashes << photo.imageMediaHash();
        }
    }
    // The hash manager may be null; then hashes are gathered and dropped.
    if (!ownImageHashes.isEmpty() && userImageHashManager_)
        userImageHashManager_->addImageHashes(ownImageHashes);
}

}  // namespace tovrin
