/*
 * Checks, for four bar setups, that a scroll view pushed as a navigation screen gets its top
 * content inset, its top indicator inset and its resting offset from the bars above it. Each
 * InsetCase sets whether the screen adjusts insets automatically, whether the bar is translucent
 * and whether it is hidden, and gives the expected top layout guide length and top inset.
 */
#include <gtest/gtest.h>

#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/NavigationBar.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/scrolling/ScrollView.h"
#include "platform/ui/views/Window.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin::ui {
namespace {

class ScrollingScreen : public ViewController {
protected:
    // The screen's root view is a ScrollView, which the static_cast in the test relies on.
    void loadView() override { setView(new ScrollView()); }
};

struct InsetCase {
    const char* name;
    bool adjusts;
    bool translucent;
    bool barHidden;
    double guide;
    double top;
};

class ScrollViewInsetsTest : public testing::TestWithParam<InsetCase> {
protected:
    ImmediateAnimations immediate;
    Window window{nullptr};
};

TEST_P(ScrollViewInsetsTest, TheTopInsetClearsTheStatusBarAndAShownNavigationBar) {
    const InsetCase& c = GetParam();
    auto screen = std::make_shared<ScrollingScreen>();
    screen->setAutomaticallyAdjustsScrollViewInsets(c.adjusts);
    auto navigation = std::make_shared<NavigationController>(std::make_shared<ViewController>());
    navigation->navigationBar()->setTranslucent(c.translucent);
    navigation->setNavigationBarHidden(c.barHidden, false);
    window.setRootViewController(navigation);
    window.show();
    navigation->pushViewController(screen, true);
    // Animations and queued main-queue work are drained, and then layout runs, so the insets are
    // read only after the push has settled.
    test::drainAnimations();
    test::drainMainQueue();
    window.layoutIfNeeded();
    auto* scroll = static_cast<ScrollView*>(screen->view());
    EXPECT_EQ(screen->topLayoutGuideLength(), c.guide);
    EXPECT_EQ(scroll->contentInset().top, c.top);
    EXPECT_EQ(scroll->scrollIndicatorInsets().top, c.top);
    // A scroll view resting at its top stays there, clear of the bars.
    EXPECT_EQ(scroll->contentOffset().y(), -c.top);
}

// The translucent bar gives 64 for both guide and inset. With the flag off the guide still
// measures 64 but the inset stays 0. An opaque bar gives 0 for both, and a hidden bar leaves 20
// for both. Each case's name becomes its test's suffix.
INSTANTIATE_TEST_SUITE_P(Bars, ScrollViewInsetsTest,
                         testing::Values(InsetCase{"translucentBar", true, true, false, 64, 64},
                                         InsetCase{"flagOff", false, true, false, 64, 0},
                                         InsetCase{"opaqueBar", true, false, false, 0, 0},
                                         InsetCase{"hiddenBar", true, false, true, 20, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovrin::ui
