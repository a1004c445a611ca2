#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "Profile/FullProfile.h"
#include "Profile/ProfileUpdate.h"
#include "platform/di/Inject.h"
#include "platform/promise/Promise.h"

namespace tovrin {

class ProfileService;
class SessionGeneration;

// The signed-in member's own profile's writes, one at a time. Each save sends the whole profile, so
// two made at once would each undo the other's change (the settings' distance switch and the
// editor's save): here a write is made only when its turn comes, once every write before it has
// answered, from what those left. A write belongs to the member session that enqueued it: once that
// session ended it sends nothing. One per member; main thread only.
class ProfileUpdateQueue : public std::enable_shared_from_this<ProfileUpdateQueue> {
public:
    // What a write is made from when its turn comes: the own profile as the service holds it (for a
    // write that reads it first) and the last update this member's writes saved.
    struct Turn {
        std::shared_ptr<FullProfile> current;
        std::optional<ProfileUpdate> lastSaved;
    };
    // The update to send, or nothing, which fails the write with 9 (the profile lacks what the
    // write must carry on).
    using Change = std::function<std::optional<ProfileUpdate>(const Turn& turn)>;

    ProfileUpdateQueue(std::shared_ptr<ProfileService> profileService,
                       std::shared_ptr<SessionGeneration> sessionGeneration);

    using Dependencies = Inject<ProfileService, SessionGeneration>;

    // After the writes enqueued before it have answered: fetches the own profile (the one signed in
    // now) when the write reads it, makes the update and saves it. Fulfils with the update saved;
    // fails as the fetch or the save failed, and with 10, sending nothing more, when its turn or its
    // fetch's answer comes after the session that enqueued it ended. A failure does not stop the
    // writes behind it.
    Promise<ProfileUpdate> enqueueProfileChange(Change change, bool readsProfile);

    // The own profile as a whole update: name and age from its member record, the rest from its
    // attributes. Nothing without an age (a save would write 0) or without attributes.
    static std::optional<ProfileUpdate> updateFromFullProfile(const std::shared_ptr<FullProfile>& profile);

    const std::optional<ProfileUpdate>& lastSaved() const { return lastSaved_; }

private:
    struct Write {
        Change change;
        bool readsProfile = false;
        quint64 session = 0;
        QString profileID;
    };
    Promise<ProfileUpdate> send(const Write& write);
    static Promise<ProfileUpdate> endedSessionsWrite();

    std::shared_ptr<ProfileService> profileService_;
    std::shared_ptr<SessionGeneration> sessionGeneration_;
    // Settles once the last write enqueued has answered, whatever its outcome.
    Promise<void> last_;
    std::optional<ProfileUpdate> lastSaved_;
};

}  // namespace tovrin
