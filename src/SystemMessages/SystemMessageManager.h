#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "StatusMessages/StatusMessage.h"
#include "SystemMessages/SystemMessage.h"
#include "platform/di/Inject.h"
#include "platform/promise/Promise.h"

namespace tovrin {

class EditProfileScreenOpener;
class Injector;
class MediaService;
class MyProfileImageManager;
class SessionGeneration;
class StatusMessageQueue;
class SystemMessageService;

// Fetches the member's moderation notices and turns each into a status message, the moderated
// photo's thumbnail beside it where there is one; photo and profile notices also update the own
// photo's moderation state and the own record everywhere it shows. The notices are the fetching
// member's: answered after that member signed out, they show nothing and change nothing. One per
// process.
class SystemMessageManager : public std::enable_shared_from_this<SystemMessageManager> {
public:
    static inline const QString ProfileImageAvailable = QStringLiteral("ProfileImageAvailable");
    static inline const QString ProfileImageCropped = QStringLiteral("ProfileImageCropped");
    static inline const QString ProfileImageRejected = QStringLiteral("ProfileImageRejected");
    static inline const QString ProfileDetailsModerated = QStringLiteral("ProfileDetailsModerated");

    SystemMessageManager(std::shared_ptr<SystemMessageService> systemMessageService,
                         std::shared_ptr<StatusMessageQueue> statusMessageQueue,
                         std::shared_ptr<MediaService> mediaService,
                         std::shared_ptr<EditProfileScreenOpener> router,
                         std::shared_ptr<MyProfileImageManager> myProfileImageManager,
                         std::shared_ptr<SessionGeneration> sessionGeneration);

    using Dependencies = Inject<SystemMessageService, StatusMessageQueue, MediaService,
                                EditProfileScreenOpener, MyProfileImageManager, SessionGeneration>;

    // The profile service and the member's user cache come from it at each use.
    void setInjector(Injector* injector) { injector_ = injector; }

    // Settles without a value once the notices were acted on (a message waiting for its thumbnail
    // follows later), and without a rejection when the fetch failed. Callers during a fetch share
    // it: one request, each notice shown once.
    Promise<void> retrieveAndDisplaySystemMessages();
    // The fetch under way; null between fetches.
    const Promise<void>& ongoingRetrieveSystemMessagesPromise() const {
        return ongoingRetrieveSystemMessagesPromise_;
    }

    // `session`: the stamp of the member session whose fetch brought the notice.
    void displaySystemMessage(const SystemMessage& message, quint64 session);
    static bool isProfileImageAcceptedSystemMessage(const SystemMessage& message);
    // Exactly one status message, later: with the photo's thumbnail when it loads.
    void resolveMediaHash(const std::optional<QString>& mediaHash, const QString& message, qint64 style,
                          StatusMessageActionBlock retryBlock, quint64 session);
    void showEditProfile();

private:
    void displayApproval(const SystemMessage& message, quint64 session);
    void displayRejection(const SystemMessage& message, quint64 session);
    void displayCensorship(quint64 session);

    std::shared_ptr<SystemMessageService> systemMessageService_;
    std::shared_ptr<StatusMessageQueue> statusMessageQueue_;
    std::shared_ptr<MediaService> mediaService_;
    std::shared_ptr<EditProfileScreenOpener> router_;
    std::shared_ptr<MyProfileImageManager> myProfileImageManager_;
    std::shared_ptr<SessionGeneration> sessionGeneration_;
    Injector* injector_ = nullptr;
    Promise<void> ongoingRetrieveSystemMessagesPromise_;
};

}  // namespace tovrin
