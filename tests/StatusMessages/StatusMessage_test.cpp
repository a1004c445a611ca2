/*
 * Checks the rules a StatusMessage keeps between its style and its action block, and how a
 * StatusMessageQueue hands messages to its delegate. A table pairs each style with and without a
 * block and expects either a working message or a process stop with a given text, from both the
 * constructor and validateStatusMessageStyle. Further tests cover the default message, that the
 * text is independent of the caller's string while the image and block are kept, that delivery
 * happens inside enqueueStatusMessage with the queue passed along, and that the queue stops
 * delivering once its delegate is released.
 */
#include "StatusMessages/StatusMessage.h"

#include <gtest/gtest.h>

#include "StatusMessages/StatusMessageQueue.h"

#include <vector>

namespace tovrin {
namespace {

// One row of the table: a readable name used as the test's suffix, the raw style number, whether a
// no-op block is passed, and the expected stop text.
struct ConstructionCase {
    const char* name;
    qint64 style;
    bool withBlock;
    // Empty when the pairing is valid; else the stop message it must give.
    const char* fatalMessage;
};

class StatusMessageConstruction : public testing::TestWithParam<ConstructionCase> {};

TEST_P(StatusMessageConstruction, AcceptsOnlyMatchingStyleAndBlock) {
    const ConstructionCase& c = GetParam();
    StatusMessageActionBlock block = c.withBlock ? StatusMessageActionBlock([] {}) : nullptr;
    // A non-empty expected text means the pairing must stop the process; EXPECT_DEATH matches it
    // as a regular expression against what the dying child writes.
    if (*c.fatalMessage) {
        EXPECT_DEATH(StatusMessage("text", c.style, block), c.fatalMessage);
        // The check on its own must stop with the same text as the constructor.
        EXPECT_DEATH(StatusMessage::validateStatusMessageStyle(c.style, block), c.fatalMessage);
    } else {
        StatusMessage message("text", c.style, block);
        EXPECT_EQ(message.statusMessageStyle(), c.style);
        EXPECT_EQ(bool(message.actionBlock()), c.withBlock);
    }
}

constexpr const char* kRefused = "actionBlock was specified with a style that doesn't support it";
constexpr const char* kRequired = "actionBlock is required";

// By these rows, styles 0 and 3 refuse a block, 1 and 2 require one, and an unlisted value such as
// 7 is treated like the styles that require one.
INSTANTIATE_TEST_SUITE_P(Styles, StatusMessageConstruction,
                         testing::Values(ConstructionCase{"ErrorWithout", 0, false, ""},
                                         ConstructionCase{"ErrorWith", 0, true, kRefused},
                                         ConstructionCase{"RetryWithout", 1, false, kRequired},
                                         ConstructionCase{"RetryWith", 1, true, ""},
                                         ConstructionCase{"FixProblemWithout", 2, false, kRequired},
                                         ConstructionCase{"FixProblemWith", 2, true, ""},
                                         ConstructionCase{"InformationWithout", 3, false, ""},
                                         ConstructionCase{"InformationWith", 3, true, kRefused},
                                         ConstructionCase{"UnknownWithout", 7, false, kRequired},
                                         ConstructionCase{"UnknownWith", 7, true, ""}),
                         [](const testing::TestParamInfo<ConstructionCase>& info) {
                             // The row's name becomes the test's suffix, e.g.
                             // Styles/StatusMessageConstruction.AcceptsOnlyMatchingStyleAndBlock/RetryWith.
                             return std::string(info.param.name);
                         });

TEST(StatusMessageTest, DefaultIsInformationWithNothingElse) {
    StatusMessage message;
    EXPECT_EQ(message.statusMessageStyle(), StatusMessageStyleInformation);
    EXPECT_TRUE(message.message().isNull());
    EXPECT_TRUE(message.image().isNull());
    EXPECT_FALSE(message.actionBlock());
}

TEST(StatusMessageTest, RetryKeepsImageAndBlockAndCopiesText) {
    QString text = "Unable to save";
    QImage image(4, 4, QImage::Format_ARGB32);
    int runs = 0;
    StatusMessage message(text, StatusMessageStyleRetry, image, [&runs] { ++runs; });
    // Changing the caller's string afterwards must not reach the message's text.
    text.append(" later");
    EXPECT_EQ(message.message(), "Unable to save");
    EXPECT_EQ(message.image().size(), QSize(4, 4));
    message.actionBlock()();
    EXPECT_EQ(runs, 1);
}

class RecordingDelegate : public StatusMessageQueueDelegate {
public:
    void statusMessageQueueDidReceiveStatusMessage(StatusMessageQueue& queue,
                                                   const StatusMessage& message) override {
        queues.push_back(&queue);
        texts.push_back(message.message());
    }
    std::vector<StatusMessageQueue*> queues;
    QStringList texts;
};

TEST(StatusMessageQueueTest, DeliversEachMessageBeforeReturning) {
    auto delegate = std::make_shared<RecordingDelegate>();
    StatusMessageQueue queue(delegate);
    queue.enqueueStatusMessage(StatusMessage("first", StatusMessageStyleError), queue.currentSession());
    EXPECT_EQ(delegate->texts, QStringList{"first"});
    queue.enqueueStatusMessage(StatusMessage("second", StatusMessageStyleInformation),
                               queue.currentSession());
    EXPECT_EQ(delegate->texts, (QStringList{"first", "second"}));
    // Each delivery passes the same queue by reference, recorded here as its address.
    EXPECT_EQ(delegate->queues, (std::vector<StatusMessageQueue*>{&queue, &queue}));
}

TEST(StatusMessageQueueTest, DropsMessagesOnceTheDelegateIsGone) {
    // A queue built without a delegate accepts a message with nobody to deliver it to.
    StatusMessageQueue queue;
    queue.enqueueStatusMessage(StatusMessage("no delegate yet", StatusMessageStyleError),
                               queue.currentSession());
    auto delegate = std::make_shared<RecordingDelegate>();
    queue.setDelegate(delegate);
    // Once the last owner lets go, the queue's delegate() reports it expired, so the second
    // message has no receiver.
    delegate.reset();
    queue.enqueueStatusMessage(StatusMessage("after release", StatusMessageStyleError),
                               queue.currentSession());
    EXPECT_TRUE(queue.delegate().expired());
}

}  // namespace
}  // namespace tovrin
