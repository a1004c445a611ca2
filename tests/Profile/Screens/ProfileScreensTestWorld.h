#pragma once

#include <memory>

#include "Authentication/SessionGeneration.h"
#include "Categories/UI/NavigationController+Styles.h"
#include "Navigation/Router.h"
#include "Profile/Screens/ProfilePageTestWorld.h"
#include "StatusMessages/StatusMessageQueue.h"
#include "fixtures/status/RecordingStatusMessages.h"

namespace tovrin::test {

// The profile screens as the application opens them: the member "7" signed in, the router over the
// account navigation controller with the main screen of the tests at the bottom, in a phone-sized
// window; the status banner recorded. Profiles open through the router, as a tile's tap opens them.
class ProfileScreensTestWorld : public ProfilePageTestWorld {
public:
    ProfileScreensTestWorld() {
        queue->setDelegate(messages);
        world.injector.bindInstance(queue);
        router = world.injector.get<Router>();
        navigation = tvr_accountNavigationController();
        router->setupWithNavigationController(navigation);
        window = std::make_unique<ui::Window>(world.application, world.notificationCenter);
        window->resize(375, 667);
        window->setRootViewController(navigation);
        window->show();
        router->showInitialScreen();
        settle();
    }

    std::shared_ptr<RecordingStatusMessages> messages = std::make_shared<RecordingStatusMessages>();
    // Session-aware, as the application's: a banner of a member who signed out shows to nobody.
    std::shared_ptr<StatusMessageQueue> queue =
        std::make_shared<StatusMessageQueue>(messages, world.injector.get<SessionGeneration>());
    std::shared_ptr<Router> router;
};

}  // namespace tovrin::test
