#include "StatusMessages/StatusMessageQueue.h"

#include <gtest/gtest.h>

#include "fixtures/status/RecordingStatusMessages.h"

namespace tovrin {
namespace {

// The banner, and whether it heard that the session of what it shows ended.
class SessionBanner : public test::RecordingStatusMessages {
public:
    void statusMessageQueueDidEndSession(StatusMessageQueue&) override { ++sessionsEnded; }
    int sessionsEnded = 0;
};

class StatusMessagesOfASession : public testing::Test {
protected:
    std::shared_ptr<SessionBanner> banner = std::make_shared<SessionBanner>();
    std::shared_ptr<SessionGeneration> generation = std::make_shared<SessionGeneration>();
    StatusMessageQueue queue{banner, generation};
};

// Work begun for one member may answer after the sign-out: its message shows only in the session
// that began it, whose stamp it is sent with.
TEST_F(StatusMessagesOfASession, AMessageShowsOnlyInTheSessionItsStampNames) {
    const quint64 first = queue.currentSession();
    queue.enqueueStatusMessage(StatusMessage("first's", StatusMessageStyleError), first);
    generation->advance();
    queue.enqueueStatusMessage(StatusMessage("first's, late", StatusMessageStyleError), first);
    queue.enqueueStatusMessage(StatusMessage("second's", StatusMessageStyleError), queue.currentSession());

    EXPECT_EQ(banner->texts, (QStringList{"first's", "second's"}));
}

// A Retry kept by a banner holds the first member's photo: tapped after another member signed in,
// it must not act for that member.
TEST_F(StatusMessagesOfASession, ABannersActionDoesNothingOnceItsSessionEnded) {
    int retries = 0;
    queue.enqueueStatusMessage(
        StatusMessage("Unable to upload image", StatusMessageStyleRetry, [&] { ++retries; }),
        queue.currentSession());
    ASSERT_EQ(banner->actions.size(), 1u);
    const StatusMessageActionBlock retry = banner->actions[0];
    retry();
    EXPECT_EQ(retries, 1);

    generation->advance();
    retry();
    generation->advance();
    retry();
    EXPECT_EQ(retries, 1);
}

TEST_F(StatusMessagesOfASession, EverySessionsEndIsToldSoItsBannerGoes) {
    generation->advance();
    EXPECT_EQ(banner->sessionsEnded, 1);
    generation->advance();
    EXPECT_EQ(banner->sessionsEnded, 2);
}

// Without the session generation (tests of a screen alone), stamps are not read.
TEST(StatusMessageQueue, WithoutASessionGenerationEveryMessageShowsAndActs) {
    auto banner = std::make_shared<test::RecordingStatusMessages>();
    StatusMessageQueue queue(banner);
    int runs = 0;
    queue.enqueueStatusMessage(StatusMessage("old", StatusMessageStyleRetry, [&] { ++runs; }), 41);
    ASSERT_EQ(banner->actions.size(), 1u);
    banner->actions[0]();
    EXPECT_EQ(banner->texts, QStringList{"old"});
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace tovrin
