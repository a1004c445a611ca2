#include "Authentication/SessionGeneration.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace tovrin {
namespace {

TEST(SessionGeneration, AStampIsCurrentUntilTheNextAdvance) {
    SessionGeneration generation;
    const SessionGeneration::Stamp stamp = generation.current();
    EXPECT_TRUE(generation.isCurrent(stamp));
    generation.advance();
    EXPECT_FALSE(generation.isCurrent(stamp));
    EXPECT_TRUE(generation.isCurrent(generation.current()));
}

// What goes with a session is told at each advance, already under the new stamp, while its
// observation is held.
TEST(SessionGeneration, AnObservationHearsEveryAdvanceUntilItIsDropped) {
    SessionGeneration generation;
    QList<SessionGeneration::Stamp> heard;
    auto observation = generation.observeAdvance([&] { heard << generation.current(); });
    generation.advance();
    generation.advance();
    observation.reset();
    generation.advance();
    EXPECT_EQ(heard, (QList<SessionGeneration::Stamp>{1, 2}));
}

// The work of a named session runs only while that session is the current one.
TEST(SessionGeneration, BoundWorkRunsOnlyInItsSession) {
    auto generation = std::make_shared<SessionGeneration>();
    int runs = 0;
    const auto bound = generation->bind(generation->current(), [&] { ++runs; });
    bound();
    generation->advance();
    bound();
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace tovrin
