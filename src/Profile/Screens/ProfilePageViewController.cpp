/*
 * Shows one profile hosting screen at a time in a vertical pager, with taps switching cruise mode
 * on and off. create makes the pager its own delegate and installs the first screen; every screen
 * the pager takes in, first or swiped to, goes through configured, which sets its chrome to the
 * current mode and puts a single and a double tap recognizer on its profile view. The pager acts
 * as its own data source only while in cruise mode, asking the grid's data source for the
 * neighbouring screens. willTransitionTo records the screen being swiped to, and
 * didFinishAnimating makes it current and logs the profile view event only once the swipe
 * completes.
 */
#include "Profile/Screens/ProfilePageViewController.h"

#include "Analytics/AnalyticsEvents.h"
#include "Analytics/Screens/ViewController+TovrinEvent.h"
#include "Cascade/Screens/BaseCascadeDataSource.h"
#include "Profile/Screens/ProfileView.h"
#include "Profile/Screens/ProfileViewController.h"
#include "Profile/Screens/ProfileViewControllerContainer.h"
#include "platform/ui/input/TapGestureRecognizer.h"

namespace tovrin {

namespace {

// Gap between pages, passed to the pager along with the vertical orientation.
constexpr double InterPageSpacing = 1.0;
// Value of the referring-screen attribute sent with each profile view event.
const QString ReferringScreenProfile = QStringLiteral("Profile");

}  // namespace

ProfilePageViewController::ProfilePageViewController(
    std::shared_ptr<ProfileViewControllerContainer> profileViewControllerContainer,
    std::weak_ptr<BaseCascadeDataSource> cascadeDataSource)
    : ui::PageViewController(NavigationOrientation::Vertical, InterPageSpacing),
      currentProfileViewControllerContainer_(std::move(profileViewControllerContainer)),
      cascadeDataSource_(std::move(cascadeDataSource)) {
    // The chat screen returns to the profile it was opened from.
    registerAction(QStringLiteral("profileUnwind"), [] {});
}

ProfilePageViewController::~ProfilePageViewController() = default;

std::shared_ptr<ProfilePageViewController> ProfilePageViewController::create(
    std::shared_ptr<ProfileViewControllerContainer> profileViewControllerContainer,
    std::weak_ptr<BaseCascadeDataSource> cascadeDataSource) {
    auto pager = std::make_shared<ProfilePageViewController>(std::move(profileViewControllerContainer),
                                                             std::move(cascadeDataSource));
    // Not its own data source: outside cruise mode no swipe changes the profile.
    pager->setDelegate(pager);
    // The first screen also goes through configured, so it gets its chrome set and its tap
    // recognizers like any swiped-to screen.
    pager->setViewControllers({pager->configured(pager->currentProfileViewControllerContainer_)},
                              NavigationDirection::Forward, false);
    return pager;
}

std::shared_ptr<ui::ViewController> ProfilePageViewController::configured(
    std::shared_ptr<ProfileViewControllerContainer> container) {
    // A null container comes back unchanged, which the pager takes as no neighbour.
    if (container) configureNewContainerViewController(*container);
    return container;
}

void ProfilePageViewController::configureNewContainerViewController(
    ProfileViewControllerContainer& container) {
    // At create time the mode is off, so the first screen shows its chrome.
    updateNewContainerViewController(container, inCruiseMode_);
    installTapGestureRecognizersInContainerViewController(container);
}

void ProfilePageViewController::updateNewContainerViewController(ProfileViewControllerContainer& container,
                                                                 bool inCruiseMode) {
    const auto page = container.profileViewController();
    if (!page) return;
    if (inCruiseMode) {
        page->hideChromeAnimated(false);
    } else {
        page->showChromeAnimated(false);
    }
}

// Each hosting screen carries its own pair on its profile view; a single tap waits until it is
// clear that no second tap follows.
void ProfilePageViewController::installTapGestureRecognizersInContainerViewController(
    ProfileViewControllerContainer& container) {
    const auto page = container.profileViewController();
    if (!page) return;
    // Captured weakly: the recognizers sit on the page's view, which the pager holds through its
    // container, so a strong capture would keep the pager alive through itself.
    const auto weak = weakSelf<ProfilePageViewController>();
    auto singleTap = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto self = weak.lock()) self->toggleCruiseMode();
    });
    auto doubleTap = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& recognizer) {
        if (auto self = weak.lock()) self->zoom(recognizer);
    });
    doubleTap->setNumberOfTapsRequired(2);
    // The single tap fires only once the double tap has failed, which delays each single tap until
    // a second tap can no longer come.
    singleTap->requireGestureRecognizerToFail(doubleTap);
    page->profileView()->addGestureRecognizer(doubleTap);
    page->profileView()->addGestureRecognizer(singleTap);
}

ui::ViewController* ProfilePageViewController::childViewControllerForStatusBarStyle() const {
    return currentProfileViewControllerContainer_.get();
}

void ProfilePageViewController::toggleCruiseMode() {
    // Only the current screen is animated; a screen swiped to later gets the mode in
    // willTransitionTo.
    inCruiseMode_ = !inCruiseMode_;
    const auto page = currentProfileViewControllerContainer_
                          ? currentProfileViewControllerContainer_->profileViewController()
                          : nullptr;
    if (inCruiseMode_) {
        if (page) page->hideChromeAnimated(true);
        // Becoming the data source is what enables swiping; clearing it below stops it.
        setDataSource(weakSelf<ProfilePageViewController>());
    } else {
        if (page) page->showChromeAnimated(true);
        setDataSource({});
    }
}

void ProfilePageViewController::zoom(ui::GestureRecognizer& recognizer) {
    // A double tap never leaves cruise mode, it only enters it, so the chrome is hidden before the
    // photo zooms.
    if (!inCruiseMode_) toggleCruiseMode();
    if (currentProfileViewControllerContainer_)
        currentProfileViewControllerContainer_->handleDoubleTapFrom(recognizer);
}

std::shared_ptr<ui::ViewController> ProfilePageViewController::viewControllerBefore(
    ui::PageViewController&, ui::ViewController& controller) {
    const auto source = cascadeDataSource();
    auto* container = dynamic_cast<ProfileViewControllerContainer*>(&controller);
    // With the grid's source gone, none at all, or a page that is not a hosting screen, there is
    // no neighbour and the swipe stops at the edge.
    if (!source || !container) return nullptr;
    return configured(source->profileContainerViewControllerBeforeViewController(*container));
}

std::shared_ptr<ui::ViewController> ProfilePageViewController::viewControllerAfter(
    ui::PageViewController&, ui::ViewController& controller) {
    const auto source = cascadeDataSource();
    auto* container = dynamic_cast<ProfileViewControllerContainer*>(&controller);
    if (!source || !container) return nullptr;
    return configured(source->profileContainerViewControllerAfterViewController(*container));
}

void ProfilePageViewController::willTransitionTo(
    ui::PageViewController&, const std::vector<std::shared_ptr<ui::ViewController>>& pendingViewControllers) {
    // An empty list leaves the previously recorded screen as it was.
    if (pendingViewControllers.empty()) return;
    const auto pending =
        std::dynamic_pointer_cast<ProfileViewControllerContainer>(pendingViewControllers.front());
    // Held weakly, so a screen from an abandoned swipe is not kept alive here.
    transitioningProfileViewControllerContainer_ = pending;
    // The mode may have changed since the screen was configured, so its chrome is set again before
    // it comes into view.
    if (pending) updateNewContainerViewController(*pending, inCruiseMode_);
}

// The finished flag is not looked at: only whether the swipe reached the next profile.
void ProfilePageViewController::didFinishAnimating(ui::PageViewController&, bool,
                                                   const std::vector<std::shared_ptr<ui::ViewController>>&,
                                                   bool transitionCompleted) {
    if (!transitionCompleted) return;
    const auto reached = transitioningProfileViewControllerContainer_.lock();
    // The reached screen may already be released; then the current screen stays as it was.
    if (!reached) return;
    currentProfileViewControllerContainer_ = reached;
    // The event is raised on the screen reached, not on the pager.
    TOVRIN_EVENT(*reached, EVENT_profile_viewed, {{ATTRIBUTE_referring_screen, ReferringScreenProfile}});
}

}  // namespace tovrin
