/*
 * Fetches the member's moderation notices, letting concurrent callers share one fetch, and routes
 * each notice by type to approval, rejection or censorship handling. Each of these ends in a
 * status message queued under the session stamp taken when the fetch began. Approval and rejection
 * also clear the own photo's moderation mark and may load a thumbnail first. Approval and
 * censorship re-read the member's full profile and post it as an updated nearby user. The profile
 * service and nearby user manager come lazily from the injector, and asynchronous continuations
 * hold the manager weakly.
 */
#include "SystemMessages/SystemMessageManager.h"

#include <QImage>

#include "Authentication/SessionGeneration.h"
#include "Authentication/UserSession.h"
#include "Cascade/NearbyUserManager.h"
#include "Media/MediaService.h"
#include "Media/MyProfileImageManager.h"
#include "Profile/ProfileService.h"
#include "StatusMessages/StatusMessageQueue.h"
#include "SystemMessages/EditProfileScreenOpener.h"
#include "SystemMessages/SystemMessageService.h"
#include "platform/di/Injector.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/NotificationCenter.h"

namespace tovrin {

namespace {

// An empty hash names no photo either.
std::optional<QString> photoHash(const std::optional<QString>& mediaHash) {
    // An absent hash and an empty one both give nullopt, so "" leads to a banner without a
    // thumbnail instead of a lookup.
    if (!mediaHash || mediaHash->isEmpty()) return std::nullopt;
    return mediaHash;
}

QString signedInProfileID() {
    const auto session = UserSession::sharedSession();
    // Without a session, or with one that has no profile id, this yields an empty string;
    // showEditProfile stops on that, while the profile reads below pass it on unchanged.
    return session ? session->profileID().value_or(QString()) : QString();
}

}  // namespace

SystemMessageManager::SystemMessageManager(std::shared_ptr<SystemMessageService> systemMessageService,
                                           std::shared_ptr<StatusMessageQueue> statusMessageQueue,
                                           std::shared_ptr<MediaService> mediaService,
                                           std::shared_ptr<EditProfileScreenOpener> router,
                                           std::shared_ptr<MyProfileImageManager> myProfileImageManager,
                                           std::shared_ptr<SessionGeneration> sessionGeneration)
    : systemMessageService_(std::move(systemMessageService)),
      statusMessageQueue_(std::move(statusMessageQueue)),
      mediaService_(std::move(mediaService)),
      router_(std::move(router)),
      myProfileImageManager_(std::move(myProfileImageManager)),
      sessionGeneration_(std::move(sessionGeneration)) {}

// The promise is dropped in its own continuations, which run after it was recorded, so a fetch that
// the throttler refused at once leaves nothing behind either. Notices answered after their member
// signed out fail with 10, as every answer of an ended session: nothing shows.
Promise<void> SystemMessageManager::retrieveAndDisplaySystemMessages() {
    if (ongoingRetrieveSystemMessagesPromise_) return ongoingRetrieveSystemMessagesPromise_;
    const std::weak_ptr<SystemMessageManager> weak = weak_from_this();
    // The stamp is taken before the request, so every notice of this fetch is queued under the
    // session that asked for it, however late the answer comes.
    const quint64 session = sessionGeneration_->current();
    ongoingRetrieveSystemMessagesPromise_ =
        systemMessageService_->retrieveSystemMessages()
            .then(weak,
                  [session](SystemMessageManager& self, const std::vector<SystemMessage>& messages) {
                      for (const SystemMessage& message : messages)
                          self.displaySystemMessage(message, session);
                      // The slot is reset only after every notice was dispatched, so a call made
                      // from inside a display step still gets this same fetch.
                      self.ongoingRetrieveSystemMessagesPromise_ = {};
                  })
            .catchError(weak, [](SystemMessageManager& self, const Error&) {
                self.ongoingRetrieveSystemMessagesPromise_ = {};
                // A throttling refusal (code 13) ends up here as well, so it also clears the slot
                // and settles normally.
                return Promise<void>::resolved();
            });
    return ongoingRetrieveSystemMessagesPromise_;
}

bool SystemMessageManager::isProfileImageAcceptedSystemMessage(const SystemMessage& message) {
    // Comparing the optional type to a QString is false when the type is absent, so a notice
    // without a type matches none of the types, and any unknown type falls through every branch of
    // displaySystemMessage unhandled.
    return message.type() == ProfileImageAvailable || message.type() == ProfileImageCropped;
}

void SystemMessageManager::displaySystemMessage(const SystemMessage& message, quint64 session) {
    if (isProfileImageAcceptedSystemMessage(message))
        displayApproval(message, session);
    else if (message.type() == ProfileImageRejected)
        displayRejection(message, session);
    else if (message.type() == ProfileDetailsModerated)
        displayCensorship(session);
}

// An approval that names no photo keeps the photo the member has: taking its empty hash would blank
// the own photo everywhere.
void SystemMessageManager::displayApproval(const SystemMessage& message, quint64 session) {
    const std::optional<QString> hash = photoHash(message.mediaHash());
    // The banner is queued before the profile read and does not depend on it; an approval banner
    // never carries an action.
    resolveMediaHash(hash, localizedString("Your profile photo has been approved!"),
                     StatusMessageStyleInformation, {}, session);
    if (hash) myProfileImageManager_->setCurrentImageHash(hash);
    myProfileImageManager_->clearModeratedImageHash();
    // Without an injector or a profile service, the record update is skipped, but the banner and
    // photo state above have already taken effect.
    const auto profileService = injector_ ? injector_->get<ProfileService>() : nullptr;
    if (!profileService) return;
    const std::weak_ptr<SystemMessageManager> weak = weak_from_this();
    profileService->fullProfileForID(signedInProfileID())
        .then(weak,
              [hash](SystemMessageManager& self, const std::shared_ptr<FullProfile>& profile) {
                  const auto user = profile ? profile->nearbyUser() : nullptr;
                  if (!user) return;
                  // The service may still hand out the old photo for a while.
                  const auto shown = hash ? user->copyWithMediaHash(hash) : user;
                  NotificationCenter::defaultCenter()->post(
                      NearbyUserDidUpdateNotification, &self,
                      {{NearbyUserInfoKey, QVariant::fromValue(shown)}});
              })
        .catchError(weak, [session](SystemMessageManager& self, const Error&) {
            // A read that failed because its member signed out says nothing of the next one's photo.
            if (self.sessionGeneration_->isCurrent(session))
                self.myProfileImageManager_->clearModeratedImageHash();
        });
}

void SystemMessageManager::displayRejection(const SystemMessage& message, quint64 session) {
    // The moderation mark is cleared when the notice arrives, and again after the retry action has
    // asked for the edit screen.
    myProfileImageManager_->clearModeratedImageHash();
    const std::weak_ptr<SystemMessageManager> weak = weak_from_this();
    resolveMediaHash(
        photoHash(message.mediaHash()), localizedString("Your profile photo has been rejected"),
        StatusMessageStyleRetry,
        [weak] {
            // The action holds the manager weakly; once the manager is gone, the button only
            // dismisses the banner.
            const auto self = weak.lock();
            if (!self) return;
            self->showEditProfile();
            self->myProfileImageManager_->clearModeratedImageHash();
        },
        session);
}

void SystemMessageManager::displayCensorship(quint64 session) {
    const std::weak_ptr<SystemMessageManager> weak = weak_from_this();
    // A censorship notice has no photo, so its banner goes straight to the queue without a
    // thumbnail lookup, under its own button title instead of the style's word.
    statusMessageQueue_->enqueueStatusMessage(
        StatusMessage(localizedString("Your profile has been censored for containing banned words."),
                      StatusMessageStyleFixProblem,
                      [weak] {
                          if (const auto self = weak.lock()) self->showEditProfile();
                      })
            .withActionTitle(localizedString("Edit your profile")),
        session);
    const auto profileService = injector_ ? injector_->get<ProfileService>() : nullptr;
    if (!profileService) return;
    profileService->fullProfileForID(signedInProfileID())
        .then(weak, [](SystemMessageManager& self, const std::shared_ptr<FullProfile>& profile) {
            if (!profile || !profile->nearbyUser()) return;
            NotificationCenter::defaultCenter()->post(
                NearbyUserDidUpdateNotification, &self,
                {{NearbyUserInfoKey, QVariant::fromValue(profile->nearbyUser())}});
        });
}

void SystemMessageManager::resolveMediaHash(const std::optional<QString>& mediaHash, const QString& message,
                                            qint64 style, StatusMessageActionBlock retryBlock,
                                            quint64 session) {
    // resolveMediaHash is public, so it filters empty hashes itself; here the action is moved into
    // the message because nothing else uses it.
    if (!photoHash(mediaHash)) {
        statusMessageQueue_->enqueueStatusMessage(
            StatusMessage(message, style, QImage(), std::move(retryBlock)), session);
        return;
    }
    // The banner's queue is the process's: the message goes out whatever became of this manager.
    const auto queue = statusMessageQueue_;
    mediaService_->thumbnailImageForMediaHash(mediaHash)
        .then([queue, message, style, retryBlock, session](const QImage& image) {
            queue->enqueueStatusMessage(StatusMessage(message, style, image, retryBlock), session);
        })
        .catchError([queue, message, style, retryBlock, session](const Error&) {
            // A failed thumbnail load still queues the banner, just without an image.
            queue->enqueueStatusMessage(StatusMessage(message, style, QImage(), retryBlock), session);
        });
}

// The member's record as the session's cache has it, at worst one holding only the id.
void SystemMessageManager::showEditProfile() {
    // An absent manager, or an empty profile id because no one is signed in, means the action
    // opens nothing.
    const auto nearbyUserManager = injector_ ? injector_->get<NearbyUserManager>() : nullptr;
    const QString profileID = signedInProfileID();
    if (!nearbyUserManager || profileID.isEmpty()) return;
    nearbyUserManager->retrieveNearbyUserForProfileID(profileID).then(
        weak_from_this(), [](SystemMessageManager& self, const std::shared_ptr<NearbyUser>& user) {
            // With no router, the record is still fetched, but no screen opens.
            if (self.router_) self.router_->showEditProfileScreenForUser(user);
        });
}

}  // namespace tovrin
