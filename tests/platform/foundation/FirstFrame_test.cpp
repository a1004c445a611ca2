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
    EXPECT_TRUE(test::runUntil([&] { return ran; }, 30000));
    EXPECT_FALSE(FirstFrame::isAwaited());
}

}  // namespace
}  // namespace tovrin
