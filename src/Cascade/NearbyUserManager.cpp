/*
 * Keeps member records in a map by profile id and fills it from three sources in turn: the map,
 * the store when one was given, then the profile service, with an id-only record as the last
 * answer. Fetches under way are kept by id so that concurrent requests share one promise, and each
 * fetch removes its own entry when it settles. Every record that enters the map goes through
 * cache(), which posts the presence change when a held record is replaced by one with another
 * online flag.
 */
#include "Cascade/NearbyUserManager.h"

#include "Authentication/UserSession.h"
#include "Persistence/TovrinPersistence.h"
#include "Profile/ProfileService.h"

namespace tovrin {

NearbyUserManager::NearbyUserManager(std::shared_ptr<TovrinPersistence> tovrinPersistence,
                                     ProfileServiceProvider profileService)
    : tovrinPersistence_(std::move(tovrinPersistence)), profileService_(std::move(profileService)) {
    // Updates from any sender are taken (nullptr sender), and they are cached only, never
    // persisted, through saveNearbyUser(…, false).
    updateObservation_ = NotificationCenter::defaultCenter()->addObserver(
        NearbyUserDidUpdateNotification, nullptr,
        [this](const Notification& notification) { nearbyUserDidUpdate(notification); });
}

NearbyUserManager::~NearbyUserManager() = default;

Promise<std::shared_ptr<NearbyUser>> NearbyUserManager::retrieveNearbyUserForProfileID(
    const QString& profileID) {
    using Result = Promise<std::shared_ptr<NearbyUser>>;
    if (const auto cached = nearbyUsers_.constFind(profileID); cached != nearbyUsers_.constEnd())
        return Result::resolved(*cached);
    if (const auto fetching = fetches_.constFind(profileID); fetching != fetches_.constEnd())
        return *fetching;
    if (!tovrinPersistence_) return fetchNearbyUserForProfileID(profileID);
    // The manager lives for the member's session; a read that ends after it falls back to the id.
    const std::weak_ptr<NearbyUserManager> weak = weak_from_this();
    // A failed store read counts as no stored record. weak_from_this is empty unless the manager
    // is owned by a shared_ptr; in that case, as after the manager is gone, a store miss gives the
    // id-only record instead of a fetch.
    return tovrinPersistence_->getNearbyUserForProfileID(profileID)
        .catchError([](const Error&) { return std::shared_ptr<NearbyUser>(); })
        .then([weak, profileID](const std::shared_ptr<NearbyUser>& stored) {
            // A stored record is returned without entering the map, so each later request reads
            // the store again.
            if (stored) return Result::resolved(stored);
            const auto self = weak.lock();
            return self ? self->fetchNearbyUserForProfileID(profileID)
                        : Result::resolved(defaultNearbyUserForProfileID(profileID));
        });
}

Promise<std::shared_ptr<NearbyUser>> NearbyUserManager::fetchNearbyUserForProfileID(
    const QString& profileID) {
    using Result = Promise<std::shared_ptr<NearbyUser>>;
    if (const auto cached = nearbyUsers_.constFind(profileID); cached != nearbyUsers_.constEnd())
        return Result::resolved(*cached);
    if (const auto fetching = fetches_.constFind(profileID); fetching != fetches_.constEnd())
        return *fetching;
    // The member's own record comes with the sign-in and the grid's own tile, which fetch it anyway.
    const auto session = UserSession::sharedSession();
    // The signed-in member's own id, a missing service provider or an empty id gives the id-only
    // record at once, uncached and with no entry in fetches_.
    const bool own = session && session->profileID() == profileID;
    const auto service = profileService_ && !own ? profileService_() : nullptr;
    if (!service || profileID.isEmpty()) return Result::resolved(defaultNearbyUserForProfileID(profileID));
    const std::weak_ptr<NearbyUserManager> weak = weak_from_this();
    Result fetch = service->fullProfileForID(profileID)
                       .then([weak, profileID](const std::shared_ptr<FullProfile>& profile) {
                           const std::shared_ptr<NearbyUser> user = profile ? profile->nearbyUser() : nullptr;
                           const auto self = weak.lock();
                           // Removed first, on success and failure alike, so a request after a
                           // failed fetch starts a new one.
                           if (self) self->fetches_.remove(profileID);
                           // A profile carrying another member's id is not cached under the
                           // requested key.
                           if (!user || user->profileID() != profileID)
                               return defaultNearbyUserForProfileID(profileID);
                           // Cached and persisted only while the manager lives; the caller gets
                           // the record either way.
                           if (self) self->saveNearbyUser(user, true);
                           return user;
                       })
                       .catchError([weak, profileID](const Error&) {
                           if (const auto self = weak.lock()) self->fetches_.remove(profileID);
                           return defaultNearbyUserForProfileID(profileID);
                       });
    // Requests made before the fetch settles get this same promise from the checks above.
    fetches_.insert(profileID, fetch);
    return fetch;
}

void NearbyUserManager::saveNearbyUser(const std::shared_ptr<NearbyUser>& user, bool persist) {
    if (!user || user->profileID().isEmpty()) return;
    cache(user);
    if (!persist || !tovrinPersistence_) return;
    tovrinPersistence_->saveNearbyUser(storedRow(*user));
}

Promise<bool> NearbyUserManager::saveNearbyUsers(const std::vector<std::shared_ptr<NearbyUser>>& users) {
    std::vector<std::shared_ptr<const NearbyUser>> rows;
    rows.reserve(users.size());
    nearbyUsers_.reserve(nearbyUsers_.size() + qsizetype(users.size()));
    for (const auto& user : users) {
        // Null and id-less records are skipped; the rest are cached one by one and collected as
        // stripped rows for the single write.
        if (!user || user->profileID().isEmpty()) continue;
        cache(user);
        rows.push_back(storedRow(*user));
    }
    if (rows.empty() || !tovrinPersistence_) return Promise<bool>::resolved(true);
    return tovrinPersistence_->saveNearbyUsers(std::move(rows));
}

void NearbyUserManager::cache(const std::shared_ptr<NearbyUser>& user) {
    const std::shared_ptr<NearbyUser> previous = nearbyUsers_.value(user->profileID());
    nearbyUsers_.insert(user->profileID(), user);
    // No notification on a member's first record or when only other fields change; the new record
    // is sent, with this manager as sender.
    if (previous && previous->isOnline() != user->isOnline()) {
        NotificationCenter::defaultCenter()->post(NearbyUserPresenceDidChangeNotification, this,
                                                  {{NearbyUserInfoKey, QVariant::fromValue(user)}});
    }
}

// The distance is only true where it was measured, and the online flag is recomputed on reading.
std::shared_ptr<NearbyUser> NearbyUserManager::storedRow(const NearbyUser& user) {
    // Every other field is copied: a record 1.2 away and online is written with no distance and
    // offline.
    return std::make_shared<NearbyUser>(user.profileID(), user.displayName(), user.mediaHash(), user.age(),
                                        user.lastSeen(), std::nullopt, user.isFavorite(), false);
}

std::shared_ptr<NearbyUser> NearbyUserManager::defaultNearbyUserForProfileID(const QString& profileID) {
    return std::make_shared<NearbyUser>(profileID, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                        std::nullopt, false, false);
}

void NearbyUserManager::nearbyUserDidUpdate(const Notification& notification) {
    // A notification without a record yields a null pointer, which saveNearbyUser ignores.
    saveNearbyUser(notification.userInfo.value(NearbyUserInfoKey).value<std::shared_ptr<NearbyUser>>(),
                   false);
}

}  // namespace tovrin
