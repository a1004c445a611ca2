#pragma once

#include <memory>

namespace tovrin {

class NearbyUser;

// What the notices need of the router, which the core cannot name: the edit-profile screen opened
// on the member's own record. The router implements it.
class EditProfileScreenOpener {
public:
    virtual ~EditProfileScreenOpener() = default;
    // Nothing when that screen is already the visible one.
    virtual void showEditProfileScreenForUser(const std::shared_ptr<NearbyUser>& user) = 0;
};

}  // namespace tovrin
