#include "Profile/ProfileUpdateQueue.h"

#include "API/TovrinServiceError.h"
#include "Authentication/UserSession.h"
#include "Profile/ProfileService.h"

namespace tovrin {

ProfileUpdateQueue::ProfileUpdateQueue(std::shared_ptr<ProfileService> profileService)
    : profileService_(std::move(profileService)) {}

// A pending write keeps the queue: its answer must still let the next one go.
Promise<ProfileUpdate> ProfileUpdateQueue::enqueueProfileChange(Change change, bool readsProfile) {
    auto [written, resolver] = Promise<ProfileUpdate>::pending();
    const Promise<void> before = last_.isNull() ? Promise<void>::resolved() : last_;
    last_ = written.then([](const ProfileUpdate&) {}).catchError([](const Error&) {
        return Promise<void>::resolved();
    });
    before.then([self = shared_from_this(), change = std::move(change), readsProfile, resolver = resolver] {
        resolver.resolve(self->write(change, readsProfile));
    });
    return written;
}

Promise<ProfileUpdate> ProfileUpdateQueue::write(const Change& change, bool readsProfile) {
    Promise<std::shared_ptr<FullProfile>> current = Promise<std::shared_ptr<FullProfile>>::resolved(nullptr);
    if (readsProfile) {
        const std::shared_ptr<UserSession> session = UserSession::sharedSession();
        current =
            profileService_->fullProfileForID(session ? session->profileID().value_or(QString()) : QString());
    }
    return current.then([self = shared_from_this(),
                         change](const std::shared_ptr<FullProfile>& profile) -> Promise<ProfileUpdate> {
        const std::optional<ProfileUpdate> update = change(Turn{profile, self->lastSaved_});
        if (!update)
            return Promise<ProfileUpdate>::rejected(tovrinServiceError(TovrinServiceErrorDataNotReadable));
        return self->profileService_->updateCurrentProfile(*update).then([self, sent = *update] {
            self->lastSaved_ = sent;
            return sent;
        });
    });
}

std::optional<ProfileUpdate> ProfileUpdateQueue::updateFromFullProfile(
    const std::shared_ptr<FullProfile>& profile) {
    const auto user = profile ? profile->nearbyUser() : nullptr;
    const auto attributes = profile ? profile->extendedProfileAttributes() : nullptr;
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
