#pragma once

#include <memory>

namespace tovrin {

class EditProfileViewController;
class FullProfile;

class EditProfileViewControllerDelegate {
public:
    virtual ~EditProfileViewControllerDelegate() = default;
    // Once, after a successful save, with the profile as saved and the editor that sent it, or none
    // once it has gone (the member left it, or retried from the failure's banner after leaving).
    virtual void editProfileViewControllerUpdatedFullProfile(
        EditProfileViewController* controller, const std::shared_ptr<FullProfile>& fullProfile) = 0;
};

}  // namespace tovrin
