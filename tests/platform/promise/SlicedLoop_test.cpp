#include "platform/promise/SlicedLoop.h"

#include <gtest/gtest.h>

#include "platform/foundation/MainQueue.h"
#include "support/TestSupport.h"

namespace tovrin {
namespace {

struct SliceCase {
    const char* name;
    size_t count;
    size_t stopAfter;  // the step that returns false, or count
    size_t maxStepsPerSlice;
    QStringList expected;  // the steps, and "other" where the main queue's other work ran between them
};

void PrintTo(const SliceCase& c, std::ostream* os) {
    *os << c.name;
}

class SlicedLoopTest : public testing::TestWithParam<SliceCase> {};

// Other work posted while the loop runs gets its turn between slices, never inside one.
TEST_P(SlicedLoopTest, RunsEveryStepInOrderAndLetsOtherWorkInBetweenSlices) {
    QStringList journal;
    const SliceCase& c = GetParam();
    const auto done = forEachInSlices(
        c.count,
        [&](size_t index) {
            journal << QString::number(index);
            MainQueue::async([&journal] {
                if (journal.isEmpty() || journal.last() != "other") journal << "other";
            });
            return index + 1 < c.stopAfter;
        },
        c.maxStepsPerSlice);
    ASSERT_TRUE(test::waitFor(done));
    EXPECT_TRUE(done.isFulfilled());
    test::drainMainQueue();
    EXPECT_EQ(journal, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SlicedLoopTest,
    testing::Values(SliceCase{"Nothing", 0, 0, 1, {}},
                    SliceCase{"OneStepASlice", 3, 3, 1, {"0", "other", "1", "other", "2", "other"}},
                    SliceCase{"StopsEarly", 5, 2, 1, {"0", "other", "1", "other"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovrin
