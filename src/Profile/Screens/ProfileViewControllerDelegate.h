#pragma once

namespace tovrin {

class ProfileViewController;

// The screen hosting a profile page, which supplies the member's extended attributes.
class ProfileViewControllerDelegate {
public:
    virtual ~ProfileViewControllerDelegate() = default;

    // Told once, when the page's view loads, after the header has been drawn. The delegate hands the
    // attributes back with `setExtendedProfile`, later or never.
    virtual void profileViewControllerWillShowExtendedProfile(ProfileViewController& controller) = 0;
};

}  // namespace tovrin
