#include "platform/foundation/FirstFrame.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "support/TestSupport.h"

namespace tovrin {
namespace {

// Leaves no frame awaited for the next test of the process.
struct FirstFrameTest : testing::Test {
    ~FirstFrameTest() override {
        FirstFrame::painted();
        test::drainMainQueue();
    }
};

TEST_F(FirstFrameTest, WithoutAnAwaitedFrameWorkRunsAtOnce) {
    bool ran = false;
    FirstFrame::performAfter([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST_F(FirstFrameTest, AwaitedWorkRunsInOrderOnTheMainQueueAfterThePaint) {
    QStringList journal;
    FirstFrame::expect();
    EXPECT_TRUE(FirstFrame::isAwaited());
    FirstFrame::performAfter([&] { journal << "first"; });
    FirstFrame::performAfter([&] { journal << "second"; });
    test::drainMainQueue();
    EXPECT_TRUE(journal.isEmpty());

    FirstFrame::painted();
    journal << "painted";
    EXPECT_FALSE(FirstFrame::isAwaited());
    test::drainMainQueue();
    EXPECT_EQ(journal, QStringList({"painted", "first", "second"}));

    // Later frames defer nothing.
    FirstFrame::performAfter([&] { journal << "later"; });
    EXPECT_EQ(journal.back(), "later");
}

TEST_F(FirstFrameTest, WorkDoesNotWaitForeverForAFrameThatNeverComes) {
    FirstFrame::expect();
    bool ran = false;
    FirstFrame::performAfter([&] { ran = true; });
    EXPECT_TRUE(test::runUntil([&] { return ran; }));
    EXPECT_FALSE(FirstFrame::isAwaited());
}

// Leaves no page awaited for the next test of the process.
struct FirstPageFrameTest : testing::Test {
    ~FirstPageFrameTest() override {
        FirstPageFrame::shown();
        FirstPageFrame::painted();
        test::drainMainQueue();
    }
};

TEST_F(FirstPageFrameTest, WithoutAnAwaitedPageWorkRunsAtOnce) {
    bool ran = false;
    FirstPageFrame::performAfter([&] { ran = true; });
    EXPECT_TRUE(ran);
}

// Frames painted before the page is in the window (the sign-in screen's, a spinner's) hold the work;
// the first one after it lets it run, in order, on the main queue.
TEST_F(FirstPageFrameTest, AwaitedWorkRunsAfterTheFirstFramePaintedWithThePage) {
    struct Step {
        const char* name;
        void (*act)();
        bool runsAfter;
    };
    const Step steps[] = {
        {"a frame before the page", [] { FirstPageFrame::painted(); }, false},
        {"the page in the window", [] { FirstPageFrame::shown(); }, false},
        {"the frame that shows it", [] { FirstPageFrame::painted(); }, true},
    };
    QStringList journal;
    FirstPageFrame::expect();
    FirstPageFrame::performAfter([&] { journal << "first"; });
    FirstPageFrame::performAfter([&] { journal << "second"; });
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(FirstPageFrame::isAwaited(), !step.runsAfter);
        test::drainMainQueue();
        EXPECT_EQ(journal, step.runsAfter ? QStringList({"first", "second"}) : QStringList());
    }

    FirstPageFrame::performAfter([&] { journal << "later"; });
    EXPECT_EQ(journal.back(), "later");
}

// A sign-in that fails, or a grid that never shows, holds the work a few seconds at most.
TEST_F(FirstPageFrameTest, WorkDoesNotWaitForeverForAPageThatNeverComes) {
    FirstPageFrame::expect();
    bool ran = false;
    FirstPageFrame::performAfter([&] { ran = true; });
    FirstPageFrame::painted();
    EXPECT_TRUE(test::runUntil([&] { return ran; }));
    EXPECT_FALSE(FirstPageFrame::isAwaited());
}

// The launch's frame and a sign-in's page are awaited apart: one painted frame ends only its own wait.
TEST_F(FirstPageFrameTest, TheFirstFrameAndThePageAreAwaitedApart) {
    FirstFrame::expect();
    FirstPageFrame::expect();
    FirstFrame::painted();
    EXPECT_FALSE(FirstFrame::isAwaited());
    EXPECT_TRUE(FirstPageFrame::isAwaited());
}

}  // namespace
}  // namespace tovrin
