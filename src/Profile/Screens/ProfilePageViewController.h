#pragma once

#include <memory>

#include "platform/ui/controllers/PageViewController.h"

namespace tovrin {

class BaseCascadeDataSource;
class ProfileViewControllerContainer;

namespace ui {
class GestureRecognizer;
}

// The screen a profile opens in: one hosting screen at a time, and cruise mode. A single tap on a
// profile hides its chrome (the photo alone) and lets the member swipe up and down to the grid's
// next and previous members; another single tap brings the chrome back and stops the swiping. A
// double tap enters cruise mode when needed and zooms the photo. Each completed swipe reports
// "profile_viewed" from the profile it reached.
class ProfilePageViewController : public ui::PageViewController,
                                  public ui::PageViewControllerDelegate,
                                  public ui::PageViewControllerDataSource {
public:
    // The grid's data source is held weakly (it belongs to the grid); none for the own profile.
    ProfilePageViewController(std::shared_ptr<ProfileViewControllerContainer> profileViewControllerContainer,
                              std::weak_ptr<BaseCascadeDataSource> cascadeDataSource);
    ~ProfilePageViewController() override;

    // Once made: the pager is its own delegate, and the first screen is configured and shown.
    static std::shared_ptr<ProfilePageViewController> create(
        std::shared_ptr<ProfileViewControllerContainer> profileViewControllerContainer,
        std::weak_ptr<BaseCascadeDataSource> cascadeDataSource);

    // The profile shown chooses.
    ui::ViewController* childViewControllerForStatusBarStyle() const override;

    bool isInCruiseMode() const { return inCruiseMode_; }
    const std::shared_ptr<ProfileViewControllerContainer>& currentProfileViewControllerContainer() const {
        return currentProfileViewControllerContainer_;
    }
    std::shared_ptr<BaseCascadeDataSource> cascadeDataSource() const { return cascadeDataSource_.lock(); }

    // The single tap; the sender is not looked at.
    void toggleCruiseMode();
    // The double tap.
    void zoom(ui::GestureRecognizer& recognizer);

    // PageViewControllerDataSource: asked only in cruise mode.
    std::shared_ptr<ui::ViewController> viewControllerBefore(ui::PageViewController& pageViewController,
                                                             ui::ViewController& controller) override;
    std::shared_ptr<ui::ViewController> viewControllerAfter(ui::PageViewController& pageViewController,
                                                            ui::ViewController& controller) override;
    // PageViewControllerDelegate
    void willTransitionTo(
        ui::PageViewController& pageViewController,
        const std::vector<std::shared_ptr<ui::ViewController>>& pendingViewControllers) override;
    void didFinishAnimating(ui::PageViewController& pageViewController, bool finished,
                            const std::vector<std::shared_ptr<ui::ViewController>>& previousViewControllers,
                            bool transitionCompleted) override;

private:
    // Done once for every hosting screen the pager takes in.
    void configureNewContainerViewController(ProfileViewControllerContainer& container);
    // Its chrome to the pager's mode, without animation.
    static void updateNewContainerViewController(ProfileViewControllerContainer& container,
                                                 bool inCruiseMode);
    void installTapGestureRecognizersInContainerViewController(ProfileViewControllerContainer& container);
    std::shared_ptr<ui::ViewController> configured(std::shared_ptr<ProfileViewControllerContainer> container);

    bool inCruiseMode_ = false;
    std::shared_ptr<ProfileViewControllerContainer> currentProfileViewControllerContainer_;
    std::weak_ptr<ProfileViewControllerContainer> transitioningProfileViewControllerContainer_;
    std::weak_ptr<BaseCascadeDataSource> cascadeDataSource_;
};

}  // namespace tovrin
