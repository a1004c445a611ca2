#pragma once

#include <memory>

namespace tovrin {

class NearbyUser;

// A screen that hosts one member's profile page: the profile pager moves between such screens in
// grid order, asking the grid's data source for the neighbours of the member shown.
class ProfileViewControllerContainer {
public:
    virtual ~ProfileViewControllerContainer() = default;

    virtual std::shared_ptr<NearbyUser> nearbyUser() const = 0;
    virtual void setNearbyUser(std::shared_ptr<NearbyUser> nearbyUser) = 0;
};

}  // namespace tovrin
