#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <memory>

#include "API/NearbyUser.h"
#include "platform/di/Inject.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/promise/Promise.h"

namespace tovrin {

class ProfileService;
class TovrinPersistence;

// Posted by the manager on the process's default centre, where it hears of updates, when a record it
// takes (a grid page, the conversation list, a fetched profile, "NearbyUserDidUpdateNotification")
// tells another presence than the one it held for the member, with that record under
// "NearbyUserInfoKey": the screens showing the member's presence (the grid's tile, the inbox row, the
// chat's title) take it from here, so all show the same.
inline const QString NearbyUserPresenceDidChangeNotification =
    QStringLiteral("NearbyUserPresenceDidChangeNotification");

// The signed-in member's cache of other members' records by profile id: memory first, then the
// store, then (for another member) the web service, else a record holding only the id. One per
// session; main thread only.
class NearbyUserManager : public std::enable_shared_from_this<NearbyUserManager> {
public:
    using ProfileServiceProvider = std::function<std::shared_ptr<ProfileService>()>;

    explicit NearbyUserManager(std::shared_ptr<TovrinPersistence> tovrinPersistence,
                               ProfileServiceProvider profileService = {});
    ~NearbyUserManager();
    NearbyUserManager(const NearbyUserManager&) = delete;
    NearbyUserManager& operator=(const NearbyUserManager&) = delete;

    using Dependencies = Inject<TovrinPersistence, Provider<ProfileService>>;

    // Never rejects. A cached record comes back already resolved; a stored one is read afresh each
    // time (its online flag recomputed) and not cached. A member known to neither is fetched once,
    // whoever asks meanwhile, and cached and stored like a grid's record; a failed fetch gives the
    // record holding only the id, and the next request fetches again.
    Promise<std::shared_ptr<NearbyUser>> retrieveNearbyUserForProfileID(const QString& profileID);
    // The member's record in memory, if any: nothing is read or fetched.
    std::shared_ptr<NearbyUser> cachedNearbyUserForProfileID(const QString& profileID) const {
        return nearbyUsers_.value(profileID);
    }
    // Caches the very record; persisting stores it without distance and offline. A record without
    // a profile id changes nothing.
    void saveNearbyUser(const std::shared_ptr<NearbyUser>& user, bool persist);
    // A fetched page: every record cached, and all persisted as above in one write, which the
    // promise settles with (true when nothing was to be written).
    Promise<bool> saveNearbyUsers(const std::vector<std::shared_ptr<NearbyUser>>& users);
    static std::shared_ptr<NearbyUser> defaultNearbyUserForProfileID(const QString& profileID);

    const std::shared_ptr<TovrinPersistence>& tovrinPersistence() const { return tovrinPersistence_; }

private:
    static std::shared_ptr<NearbyUser> storedRow(const NearbyUser& user);
    void cache(const std::shared_ptr<NearbyUser>& user);
    Promise<std::shared_ptr<NearbyUser>> fetchNearbyUserForProfileID(const QString& profileID);
    void nearbyUserDidUpdate(const Notification& notification);

    std::shared_ptr<TovrinPersistence> tovrinPersistence_;
    ProfileServiceProvider profileService_;
    // The fetches under way, so that the rows and screens asking together send one request.
    QHash<QString, Promise<std::shared_ptr<NearbyUser>>> fetches_;
    QHash<QString, std::shared_ptr<NearbyUser>> nearbyUsers_;
    NotificationToken updateObservation_;
};

}  // namespace tovrin
