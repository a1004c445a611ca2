#pragma once

#include <memory>

#include "platform/ui/controllers/ViewController.h"

namespace tovrin {

class NearbyUser;
class ProfileViewController;

namespace ui {
class GestureRecognizer;
}

// A screen that hosts one member's profile page: the profile pager moves between such screens in
// grid order, asking the grid's data source for the neighbours of the member shown. The screen's
// navigation and parent controllers are those every screen has.
class ProfileViewControllerContainer : public ui::ViewController {
public:
    // A double tap on the page, forwarded by the pager: zooms the photo at the tapped point or back
    // out.
    virtual void handleDoubleTapFrom(ui::GestureRecognizer& recognizer) = 0;

    virtual std::shared_ptr<NearbyUser> nearbyUser() const = 0;
    virtual void setNearbyUser(std::shared_ptr<NearbyUser> nearbyUser) = 0;

    // The hosted page.
    virtual std::shared_ptr<ProfileViewController> profileViewController() const = 0;
};

}  // namespace tovrin
