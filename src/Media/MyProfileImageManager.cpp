#include "Media/MyProfileImageManager.h"

#include "Preferences/LocalPreferences.h"

namespace tovrin {

MyProfileImageManager::MyProfileImageManager(std::shared_ptr<LocalPreferences> localPreferences)
    : localPreferences_(std::move(localPreferences)) {}

void MyProfileImageManager::setImageHashPendingModeration(const std::optional<QString>& imageHash) {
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
    return pending && *pending == imageHash.value_or(DefaultValue);
}

QString MyProfileImageManager::beginUploadPendingModeration(const std::optional<QString>& imageHash) {
    if (runningUploads_ == 0) {
        recordBeforeUploads_ = pendingModerationRecord();
        anUploadSucceeded_ = false;
    }
    ++runningUploads_;
    const QString written = imageHash.value_or(DefaultValue);
    localPreferences_->setImageHashPendingModeration(written);
    return written;
}

void MyProfileImageManager::endUploadPendingModeration(const QString& written, bool succeeded) {
    if (runningUploads_ > 0) --runningUploads_;
    anUploadSucceeded_ = anUploadSucceeded_ || succeeded;
    if (runningUploads_ > 0 || anUploadSucceeded_) return;
    if (pendingModerationRecord() == written) restorePendingModerationRecord(recordBeforeUploads_);
}

}  // namespace tovrin
