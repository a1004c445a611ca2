#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "platform/di/Inject.h"

namespace tovrin {

class LocalPreferences;

// Decides the pending-moderation overlay on the member's own photo: the photo that was public when
// a new one was sent carries it until the service decides.
class MyProfileImageManager {
public:
    // Stands for "the profile had no photo".
    static inline const QString DefaultValue = QStringLiteral("DEFAULT_VALUE");

    explicit MyProfileImageManager(std::shared_ptr<LocalPreferences> localPreferences);

    using Dependencies = Inject<LocalPreferences>;

    void setImageHashPendingModeration(const std::optional<QString>& imageHash);
    void clearModeratedImageHash();
    // The record as stored ("DEFAULT_VALUE" for a profile without a photo), none when there is none.
    std::optional<QString> pendingModerationRecord() const;
    // Puts a record read with `pendingModerationRecord` back as it was.
    void restorePendingModerationRecord(const std::optional<QString>& record);
    bool shouldShowOverlayForImageHash(const std::optional<QString>& imageHash) const;

    // An upload of a new photo is starting: the photo shown is recorded as pending. Returns the
    // record written, which the upload hands back at its end.
    QString beginUploadPendingModeration(const std::optional<QString>& imageHash);
    // The upload answered. The mark stays while any upload runs or once one succeeded; after the
    // last of them failed, the record they found comes back, unless the record is no longer the
    // one this upload wrote (a notice or a sign-out changed it meanwhile).
    void endUploadPendingModeration(const QString& written, bool succeeded);

    const std::optional<QString>& currentImageHash() const { return currentImageHash_; }
    void setCurrentImageHash(const std::optional<QString>& imageHash) { currentImageHash_ = imageHash; }

private:
    std::optional<QString> currentImageHash_;
    int runningUploads_ = 0;
    std::optional<QString> recordBeforeUploads_;
    bool anUploadSucceeded_ = false;
    std::shared_ptr<LocalPreferences> localPreferences_;
};

}  // namespace tovrin
