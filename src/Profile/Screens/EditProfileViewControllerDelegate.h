#pragma once

#include <memory>

namespace tovrin {

class EditProfileViewController;
class FullProfile;

class EditProfileViewControllerDelegate {
public:
    virtual ~EditProfileViewControllerDelegate() = default;
    // Once, after a successful save, with the profile as saved.
    virtual void editProfileViewControllerUpdatedFullProfile(
        EditProfileViewController& controller, const std::shared_ptr<FullProfile>& fullProfile) = 0;
};

}  // namespace tovrin
