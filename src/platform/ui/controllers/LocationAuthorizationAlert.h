#pragma once

#include <functional>
#include <memory>

#include "platform/system/LocationManager.h"

namespace tovrin::ui {

class ViewController;

// Asks for the location permission in the window, as the phone's system alert does: on a later turn
// than the question, as the system puts its alert up on its own time.
class LocationAuthorizationAlert : public LocationAuthorizationPrompter {
public:
    using PresenterSource = std::function<std::shared_ptr<ViewController>()>;
    // By default the alert goes over the top screen of the key window.
    explicit LocationAuthorizationAlert(PresenterSource presenter = {});

    void askForWhenInUseAuthorization(Answer answer) override;

private:
    PresenterSource presenter_;
};

}  // namespace tovrin::ui
