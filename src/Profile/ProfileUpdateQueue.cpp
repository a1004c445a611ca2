/*
 * Serializes the writes to the signed-in member's own profile so that each one starts only after
 * the one before it has answered. Each enqueued change captures its session generation and profile
 * ID and waits on the `last_` chain. When its turn comes, `send` checks that session, fetches the
 * full profile if asked to, and builds the update from that profile and `lastSaved_`. `lastSaved_`
 * moves only when a save succeeds, so the next write's turn builds on what was really saved.
 * `updateFromFullProfile` turns a fetched profile into a whole update.
 */
#include "Profile/ProfileUpdateQueue.h"

#include <QDebug>

#include "API/TovrinServiceError.h"
#include "Authentication/SessionGeneration.h"
#include "Authentication/UserSession.h"
#include "Profile/ProfileService.h"

namespace tovrin {

ProfileUpdateQueue::ProfileUpdateQueue(std::shared_ptr<ProfileService> profileService,
                                       std::shared_ptr<SessionGeneration> sessionGeneration)
    : profileService_(std::move(profileService)), sessionGeneration_(std::move(sessionGeneration)) {}

// A pending write keeps the queue: its answer must still let the next one go. The write is the
// session's that enqueued it, and of the profile signed in then.
Promise<ProfileUpdate> ProfileUpdateQueue::enqueueProfileChange(Change change, bool readsProfile) {
    auto [written, resolver] = Promise<ProfileUpdate>::pending();
    // The first write has nothing to wait for, so it chains after an already resolved promise.
    const Promise<void> before = last_.isNull() ? Promise<void>::resolved() : last_;
    // This drops the value and turns any rejection into a resolved void. `last_` therefore never
    // rejects, and the write after this one runs whether this one succeeds or fails.
    last_ = written.then([](const ProfileUpdate&) {}).catchError([](const Error&) {
        return Promise<void>::resolved();
    });
    // The session generation and profile ID are captured now rather than at the write's turn. With
    // no session, the profile ID is empty.
    const std::shared_ptr<UserSession> session = UserSession::sharedSession();
    Write write{std::move(change), readsProfile, sessionGeneration_->current(),
                session ? session->profileID().value_or(QString()) : QString()};
    // `shared_from_this` keeps the queue alive until this write's turn, so the queue must be owned
    // by a `shared_ptr`. The caller's promise is resolved with the promise that `send` returns.
    before.then([self = shared_from_this(), write = std::move(write), resolver = resolver] {
        resolver.resolve(self->send(write));
    });
    return written;
}

// Its turn may come, or its read answer, once the member who made it signed out: whoever signed in
// since must not have that member's profile written onto theirs.
Promise<ProfileUpdate> ProfileUpdateQueue::send(const Write& write) {
    // This is checked before the fetch so that an ended session fetches nothing, and checked again
    // after the fetch, because the session can end while the fetch is answering.
    if (!sessionGeneration_->isCurrent(write.session)) return endedSessionsWrite();
    Promise<std::shared_ptr<FullProfile>> current = Promise<std::shared_ptr<FullProfile>>::resolved(nullptr);
    // A write that does not read the profile receives a null `current` in its `Turn`.
    if (write.readsProfile) current = profileService_->fullProfileForID(write.profileID);
    return current.then([self = shared_from_this(),
                         write](const std::shared_ptr<FullProfile>& profile) -> Promise<ProfileUpdate> {
        if (!self->sessionGeneration_->isCurrent(write.session)) return endedSessionsWrite();
        const std::optional<ProfileUpdate> update = write.change(Turn{profile, self->lastSaved_});
        // A change that returns nothing fails this write alone with the data-not-readable error,
        // and nothing is sent.
        if (!update)
            return Promise<ProfileUpdate>::rejected(tovrinServiceError(TovrinServiceErrorDataNotReadable));
        return self->profileService_->updateCurrentProfile(*update).then([self, sent = *update] {
            // Only a fulfilled save moves `lastSaved_`. A failed save leaves the previous value in
            // place for the next turn.
            self->lastSaved_ = sent;
            return sent;
        });
    });
}

Promise<ProfileUpdate> ProfileUpdateQueue::endedSessionsWrite() {
    qInfo().noquote() << "ProfileUpdateQueue: a write of an ended member session is not sent";
    return Promise<ProfileUpdate>::rejected(tovrinServiceError(TovrinServiceErrorSessionRenewalFailed));
}

std::optional<ProfileUpdate> ProfileUpdateQueue::updateFromFullProfile(
    const std::shared_ptr<FullProfile>& profile) {
    const auto user = profile ? profile->nearbyUser() : nullptr;
    const auto attributes = profile ? profile->extendedProfileAttributes() : nullptr;
    // Any of a missing profile, member record, age or attributes gives nothing. Lists that are
    // absent become empty lists, and visibility flags that are absent become false.
    if (!user || !user->age() || !attributes) return std::nullopt;
    return ProfileUpdate(
        user->displayName(), attributes->aboutMe(), *user->age(), attributes->showAge().value_or(false),
        attributes->showDistance().value_or(false), attributes->ethnicity(),
        attributes->lookingFor().value_or(std::vector<ManagedField>{}), attributes->relationshipStatus(),
        attributes->tribes().value_or(std::vector<ManagedField>{}), attributes->bodyType(),
        attributes->heightInCm(), attributes->weightInGrams(),
        attributes->socialNetworks().value_or(std::vector<SocialNetwork>{}));
}

}  // namespace tovrin
