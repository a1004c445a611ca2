#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>

#include "Authentication/Screens/LoginViewController.h"
#include "Cascade/Screens/CascadeDataSource.h"
#include "Cascade/Screens/CascadeViewController.h"
#include "Cascade/Screens/NearbyUserCollectionViewCell.h"
#include "Categories/UI/NavigationController+Styles.h"
#include "Chat/ChatCenter.h"
#include "Navigation/RootContainerViewController.h"
#include "Navigation/RootTabBarViewController.h"
#include "Navigation/Router.h"
#include "fixtures/navigation/NavigationTestDoubles.h"
#include "platform/foundation/Bundle.h"
#include "platform/system/SystemLocationManager.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/views/Window.h"
#include "sandbox/SandboxTestSupport.h"
#include "sandbox/service/ServiceContext.h"
#include "sandbox/world/World.h"
#include "support/UITestSupport.h"

namespace tovrin::test {

// A sandbox in the test's process and the application's window over it, as a member meets it: the
// root container over the account navigation the router drives, the phone at the world's position
// with the permission given; the marketer and the interstitials recorded. Sign-in goes through the
// sign-in screen.
class WindowSandboxTest : public SandboxTest {
protected:
    void launch() override {
        // The phone stands at the world's position, with the permission already given.
        QVariantMap info = world->injector.get<Bundle>()->infoDictionary();
        const Coordinate here = options().defaultPosition;
        info.insert(SystemLocationManager::AuthorizationInfoKey, locationAuthorization);
        info.insert(SystemLocationManager::FixedLocationInfoKey,
                    QVariantMap{{"latitude", here.latitude}, {"longitude", here.longitude}});
        world->injector.bindInstance(std::make_shared<Bundle>(info));
        world->injector.bindInstance(world->notificationCenter);
        // The window's root, the main screen and the status banner are the application's own; the
        // marketer and the interstitials are recorded.
        world->injector.bindInstance<outside::MarketingAnalytics>(doubles.marketer);
        doubles.interstitials.bind(world->injector, InjectorKeyBlockInterstitial);
        world->launch();
        center = world->injector.get<ChatCenter>();
    }
    void TearDown() override {
        nearby.reset();
        if (root) {
            root->dismissViewController(false);
            root->setRootViewController(nullptr);
        }
        root.reset();
        if (navigation) {
            navigation->dismissViewController(false);
            navigation->setViewControllers({}, false);
        }
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (center) center->disconnect();
        center.reset();
        SandboxTest::TearDown();
    }

    void settle() {
        drainMainQueue();
        drainAnimations();
        drainMainQueue();
        if (window) window->layoutIfNeeded();
    }

    // The application's window: the root container over the account navigation, which the router
    // drives. Answers the router.
    std::shared_ptr<Router> showWindow() {
        navigation = tvr_accountNavigationController();
        window = std::make_unique<ui::Window>(world->application, world->notificationCenter);
        window->resize(375, 667);
        root = world->injector.get<RootContainerViewController>();
        root->setRootViewController(navigation);
        window->setRootViewController(root);
        window->show();
        const auto router = world->injector.get<Router>();
        router->setupWithNavigationController(navigation);
        return router;
    }

    // Signs a member in (the demo member unless told) on the sign-in screen the router shows, and
    // waits for the nearby grid's first page.
    void signInThroughTheWindow(const QString& email = sandbox::WorldSeed::demoEmail) {
        showWindow()->showInitialScreen();
        settle();
        signInOnTheSignInScreen(email);
    }

    // A member signs in on the sign-in screen shown, and the nearby grid's first page comes.
    void signInOnTheSignInScreen(const QString& email) {
        auto login = std::dynamic_pointer_cast<LoginViewController>(navigation->topViewController());
        ASSERT_TRUE(login);
        // The offscreen platform leaves no window active once the grid has shown; a person would
        // bring the window to the front to type.
        QApplication::setActiveWindow(window.get());
        tap(login->emailTextField());
        typeText(email);
        tap(login->passwordTextField());
        typeText(sandbox::WorldSeed::memberPassword);
        tap(login->loginButton());
        ASSERT_TRUE(runUntil([&] { return mainScreen() != nullptr; }, sandboxPatience));
        settle();
        nearby = std::dynamic_pointer_cast<CascadeViewController>(mainScreen()->currentViewController());
        ASSERT_TRUE(nearby);
        ASSERT_TRUE(pageArrives(nearby, 1));
    }

    std::shared_ptr<RootTabBarViewController> mainScreen() const {
        return std::dynamic_pointer_cast<RootTabBarViewController>(navigation->topViewController());
    }

    // Until the grid has taken the answer to its fetch number `pages` since the last refresh.
    bool pageArrives(const std::shared_ptr<BaseCascadeViewController>& grid, quint32 pages) {
        const bool arrived =
            runUntil([&] { return grid->currentPageNumber() == pages && !grid->suppressLoadNextPage(); },
                     sandboxPatience);
        settle();
        return arrived;
    }

    // Every photo of the tiles on screen has come.
    bool photosShown() {
        return runUntil(
            [&] {
                for (ui::CollectionViewCell* cell : nearby->collectionView()->visibleCells()) {
                    auto* tile = qobject_cast<NearbyUserCollectionViewCell*>(cell);
                    if (tile && tile->currentMediaHash() && tile->bottomGradientView()->isHidden())
                        return false;
                }
                return true;
            },
            sandboxPatience);
    }

    QStringList nearbyIDs() const {
        QStringList ids;
        for (const auto& user : nearby->cascadeDataSource()->nearbyUsers()) ids << user->profileID();
        return ids;
    }

    void scrollToEnd(const std::shared_ptr<BaseCascadeViewController>& grid) {
        ui::CollectionView* view = grid->collectionView();
        view->layoutIfNeeded();
        const double end = std::max(
            0.0, view->contentSize().height() - view->bounds().height() + view->contentInset().bottom);
        drag(view, QPointF(180, 500), QPointF(180, 100));
        scrollTo(view, QPointF(0, end));
        settle();
    }

    const sandbox::Member& member(const QString& profileID) {
        return *sandbox->context()->world->member(profileID);
    }

    int locationAuthorization = 4;
    ui::ImmediateAnimations immediate;
    RouterTestDoubles doubles;
    std::shared_ptr<RootContainerViewController> root;
    std::shared_ptr<ChatCenter> center;
    std::shared_ptr<ui::NavigationController> navigation;
    std::unique_ptr<ui::Window> window;
    std::shared_ptr<CascadeViewController> nearby;
};

}  // namespace tovrin::test
