#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "platform/di/Inject.h"

namespace tovrin {

class LocalPreferences;
class SessionGeneration;

// Decides the pending-moderation overlay on the member's own photo: the photo that was public when
// a new one was sent carries it until the service decides.
class MyProfileImageManager {
public:
    // Stands for "the profile had no photo".
    static inline const QString DefaultValue = QStringLiteral("DEFAULT_VALUE");

    // An upload's hand-over between its start and its end: the record it wrote, and the member
    // session it ran in.
    struct Upload {
        QString written;
        quint64 session = 0;
    };

    // Without a session generation, every upload counts as the same member's.
    explicit MyProfileImageManager(std::shared_ptr<LocalPreferences> localPreferences,
                                   std::shared_ptr<SessionGeneration> sessionGeneration = nullptr);

    using Dependencies = Inject<LocalPreferences, SessionGeneration>;

    void setImageHashPendingModeration(const std::optional<QString>& imageHash);
    void clearModeratedImageHash();
    // The record as stored ("DEFAULT_VALUE" for a profile without a photo), none when there is none.
    std::optional<QString> pendingModerationRecord() const;
    // Puts a record read with `pendingModerationRecord` back as it was.
    void restorePendingModerationRecord(const std::optional<QString>& record);
    bool shouldShowOverlayForImageHash(const std::optional<QString>& imageHash) const;

    // An upload of a new photo is starting: the photo shown is recorded as pending. Returns what
    // the upload hands back at its end.
    Upload beginUploadPendingModeration(const std::optional<QString>& imageHash);
    // The upload answered. The mark stays while any upload of the member's session runs or once one
    // succeeded; after the last of them failed, the record they found comes back, unless the record
    // is no longer the one this upload wrote (a notice changed it meanwhile). Uploads are counted per
    // member session: one that ends after its member signed out changes nothing.
    void endUploadPendingModeration(const Upload& upload, bool succeeded);

    const std::optional<QString>& currentImageHash() const { return currentImageHash_; }
    void setCurrentImageHash(const std::optional<QString>& imageHash) { currentImageHash_ = imageHash; }

private:
    std::optional<QString> currentImageHash_;
    bool countsSession(quint64 session) const;

    int runningUploads_ = 0;
    std::optional<QString> recordBeforeUploads_;
    bool anUploadSucceeded_ = false;
    quint64 countedSession_ = 0;
    std::shared_ptr<LocalPreferences> localPreferences_;
    std::shared_ptr<SessionGeneration> sessionGeneration_;
};

}  // namespace tovrin
