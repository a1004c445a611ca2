/*
 * Checks the full-screen overlay transitions and the animation delegate against a shown window. An
 * overlay presented with the custom style and the fixture's transitioning delegate slides up from
 * below the screen and back down. The tests compare the model values, which jump to their end at
 * once, with the presentation values, which move until the animations are drained. Local flags
 * track the completion handlers to show that presenting and dismissing finish even when a slide is
 * cut short.
 */
#include <gtest/gtest.h>

#include "UserInterface/AnimationDelegateImpl.h"
#include "UserInterface/FullOverlayDismissAnimationController.h"
#include "UserInterface/FullOverlayPresentAnimationController.h"
#include "fixtures/ui/FullOverlayTransitions.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/views/Window.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin {
namespace {

using Overlays = test::FullOverlayTransitions;

class TransitionsTest : public testing::Test {
protected:
    ui::Window window{nullptr};
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    std::shared_ptr<Overlays> overlays = std::make_shared<Overlays>();
    void SetUp() override {
        window.setRootViewController(root);
        window.show();
    }
};

TEST_F(TransitionsTest, TheOverlaySlidesUpFromBelowAndBackDownIn05Seconds) {
    // Both controllers report half a second for any context they are given, here none.
    EXPECT_DOUBLE_EQ(FullOverlayPresentAnimationController().transitionDuration(nullptr), 0.5);
    EXPECT_DOUBLE_EQ(FullOverlayDismissAnimationController().transitionDuration(nullptr), 0.5);
    auto overlay = std::make_shared<ui::ViewController>();
    overlay->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
    overlay->setTransitioningDelegate(overlays);
    bool presented = false;
    root->presentViewController(overlay, true, [&] { presented = true; });
    ui::View* view = overlay->view();
    // Right after presenting, the model frame is already the final full-screen one, while the
    // presentation frame starts a whole screen height (667) lower.
    EXPECT_EQ(view->frame(), QRectF(0, 0, 375, 667));
    EXPECT_EQ(view->presentationFrame(), QRectF(0, 667, 375, 667));
    EXPECT_EQ(view->transform(), ui::Transform::identity());
    test::drainAnimations();
    EXPECT_TRUE(presented);
    EXPECT_EQ(view->presentationFrame(), QRectF(0, 0, 375, 667));

    bool dismissed = false;
    overlay->dismissViewController(true, [&] { dismissed = true; });
    // Dismissing moves the model transform straight to its end, one screen height down.
    EXPECT_EQ(view->transform(), ui::Transform::translation(0, 667));
    test::drainAnimations();
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(TransitionsTest, AnInterruptedSlideStillCompletesTheTransition) {
    auto overlay = std::make_shared<ui::ViewController>();
    overlay->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
    overlay->setTransitioningDelegate(overlays);
    bool presented = false;
    root->presentViewController(overlay, true, [&] { presented = true; });
    overlay->view()->setTransform(ui::Transform::identity());  // a newer change cuts the slide short
    // The completion still runs, and the overlay ends in the appeared state.
    ASSERT_TRUE(test::runUntil([&] { return presented; }));
    EXPECT_EQ(overlay->appearance(), ui::ViewController::Appearance::Appeared);
}

TEST_F(TransitionsTest, TheAnimationDelegateRunsViewAnimationsAndCanSkipThem) {
    AnimationDelegateImpl animations;
    auto* view = new ui::View();
    window.addSubview(view);
    std::optional<bool> finished;
    animations.animateWithDuration(
        0.3, [&] { view->setAlpha(0); }, [&](bool done) { finished = done; });
    // The delegate hands the change to a real view animation, which stays running until drained.
    EXPECT_EQ(ui::ViewAnimation::runningCount(), 1);
    test::drainAnimations();
    EXPECT_EQ(finished, std::optional<bool>(true));
    // Inside performWithoutAnimation the same call starts nothing and applies the alpha at once;
    // an empty completion is accepted.
    animations.performWithoutAnimation(
        [&] { animations.animateWithDuration(0.3, [&] { view->setAlpha(1); }, {}); });
    EXPECT_EQ(ui::ViewAnimation::runningCount(), 0);
    EXPECT_EQ(view->presentationFrame(), QRectF());
    EXPECT_DOUBLE_EQ(view->alpha(), 1);
}

}  // namespace
}  // namespace tovrin
