/*
 * Keeps the member's pending-moderation record in local preferences and counts the photo uploads
 * running in one member session, so that failed uploads can undo the mark they set. The first
 * upload of a session saves the record it found. Each upload writes its own hash at its start and
 * gets back an Upload token. The token must be passed to endUploadPendingModeration when the
 * upload answers. When the last upload of the session ends and none has succeeded, the saved
 * record is put back, but only if the record still holds what that upload wrote.
 */
#include "Media/MyProfileImageManager.h"

#include "Authentication/SessionGeneration.h"
#include "Preferences/LocalPreferences.h"

namespace tovrin {

MyProfileImageManager::MyProfileImageManager(std::shared_ptr<LocalPreferences> localPreferences,
                                             std::shared_ptr<SessionGeneration> sessionGeneration)
    : localPreferences_(std::move(localPreferences)), sessionGeneration_(std::move(sessionGeneration)) {}

void MyProfileImageManager::setImageHashPendingModeration(const std::optional<QString>& imageHash) {
    // An absent hash is stored as DefaultValue, so a profile without a photo still leaves a
    // record; only clearModeratedImageHash stores none.
    localPreferences_->setImageHashPendingModeration(imageHash.value_or(DefaultValue));
}

void MyProfileImageManager::clearModeratedImageHash() {
    localPreferences_->setImageHashPendingModeration(std::nullopt);
}

std::optional<QString> MyProfileImageManager::pendingModerationRecord() const {
    return localPreferences_->imageHashPendingModeration();
}

void MyProfileImageManager::restorePendingModerationRecord(const std::optional<QString>& record) {
    localPreferences_->setImageHashPendingModeration(record);
}

bool MyProfileImageManager::shouldShowOverlayForImageHash(const std::optional<QString>& imageHash) const {
    const std::optional<QString> pending = localPreferences_->imageHashPendingModeration();
    // With no stored record this is always false; an absent hash matches a stored DefaultValue.
    return pending && *pending == imageHash.value_or(DefaultValue);
}

MyProfileImageManager::Upload MyProfileImageManager::beginUploadPendingModeration(
    const std::optional<QString>& imageHash) {
    // Without a session generation every upload runs in session 0.
    const quint64 session = sessionGeneration_ ? sessionGeneration_->current() : 0;
    // Uploads of a member who signed out meanwhile are no longer counted.
    if (runningUploads_ == 0 || !countsSession(session)) {
        // A new count starts here, and the record found now is the one a later failure restores.
        runningUploads_ = 0;
        recordBeforeUploads_ = pendingModerationRecord();
        anUploadSucceeded_ = false;
        countedSession_ = session;
    }
    ++runningUploads_;
    const QString written = imageHash.value_or(DefaultValue);
    localPreferences_->setImageHashPendingModeration(written);
    return Upload{written, session};
}

void MyProfileImageManager::endUploadPendingModeration(const Upload& upload, bool succeeded) {
    if (!countsSession(upload.session)) return;
    if (runningUploads_ > 0) --runningUploads_;
    anUploadSucceeded_ = anUploadSucceeded_ || succeeded;
    if (runningUploads_ > 0 || anUploadSucceeded_) return;
    // For example, if A is saved, B is written, and a notice then stores C, C stays.
    if (pendingModerationRecord() == upload.written) restorePendingModerationRecord(recordBeforeUploads_);
}

// The counts are of the running member session's uploads.
bool MyProfileImageManager::countsSession(quint64 session) const {
    return session == countedSession_ && (!sessionGeneration_ || sessionGeneration_->isCurrent(session));
}

}  // namespace tovrin
