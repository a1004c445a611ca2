/*
 * Integration tests for sending a photo through ImageMessageSender against a scripted loopback
 * server. They check what the upload returns, the message added to the conversation, and the
 * delayed send of the returned media hash. The fixture binds a throttler, signs in, and moves the
 * server clock ahead. It also hands the sender a manual executor, so each test decides when the
 * deferred block runs. PhotoRecordingInbox captures what reaches the inbox, and send() waits for
 * the promise to settle before returning it.
 */
#include "Chat/ImageMessageSender.h"

#include <gtest/gtest.h>

#include <QImage>

#include "Authentication/SessionTestWorld.h"
#include "Chat/Conversation.h"
#include "Chat/FailedToSendImageMessage.h"
#include "Chat/IdleConversationInbox.h"
#include "Chat/ImageMediaHashMessage.h"
#include "Chat/UploadImageService.h"
#include "Helpers/ServerCurrentDateProvider.h"
#include "Throttling/RandomValueGenerator.h"
#include "Throttling/TovrinWebAPIThrottler.h"
#include "support/ManualDeferredBlockExecutor.h"

namespace tovrin::image_message_sender_test {
namespace {

using test::ScriptedResponse;
using test::SessionTestWorld;

const QString Peer = QStringLiteral("peer");

// A small solid-colour image gives the upload real pixels. A test only needs it to compare equal
// between the failed message and the retry.
QImage photo() {
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(QColor(200, 60, 40));
    return image;
}

// The inbox as the conversation sees it: records the photo messages it is asked to send.
class PhotoRecordingInbox : public test::IdleConversationInbox {
public:
    PhotoRecordingInbox() : IdleConversationInbox(Peer, true) {}
    xmpp::XMPPMessage sendMessageWithID(const QString& messageID, const QString& imageMediaHash,
                                        const std::shared_ptr<Conversation>&) override {
        // The message ID and the hash are kept as one "ID hash" string, so one comparison checks
        // both.
        photosSent.append(messageID + " " + imageMediaHash);
        return {};
    }

    QStringList photosSent;
};

// A signed-in member ("7") uploading to the loopback server; the server clock runs an hour ahead
// of the device clock, so the two cannot be mistaken for each other.
class ImageMessageSenderTest : public testing::Test {
protected:
    ImageMessageSenderTest() {
        // The throttler is bound into the injector before launchSignedIn, so it is already in
        // place when the signed-in world is built.
        world.injector.bindInstance(
            std::make_shared<TovrinWebAPIThrottler>(world.clock, std::make_shared<RandomValueGenerator>()));
        world.launchSignedIn();
        // An offset of 3600 seconds puts the server an hour ahead. A sentDate equal to
        // world.clock's date can then only have come from the device clock.
        world.injector.get<ServerCurrentDateProvider>()->setServerTimeOffset(3600);
        sender = std::make_shared<ImageMessageSender>(std::make_shared<UUIDProvider>(), world.clock,
                                                      world.injector.get<UploadImageService>(), executor);
    }

    Promise<std::shared_ptr<ImageMediaHashMessage>> send(const QImage& image) {
        // waitFor is expected to succeed, but the promise is returned either way. Each test then
        // asserts on whether it was fulfilled or rejected.
        auto sent = sender->sendImage(image, conversation);
        EXPECT_TRUE(test::waitFor(sent));
        return sent;
    }

    SessionTestWorld world;
    // Deferred blocks wait in this executor until runNext is called, and their requested delays
    // can be read. This lets a test check the five-second delay without waiting five seconds.
    std::shared_ptr<test::ManualDeferredBlockExecutor> executor =
        std::make_shared<test::ManualDeferredBlockExecutor>();
    std::shared_ptr<ImageMessageSender> sender;
    std::shared_ptr<PhotoRecordingInbox> inbox = std::make_shared<PhotoRecordingInbox>();
    std::shared_ptr<Conversation> conversation = std::make_shared<Conversation>(inbox, nullptr);
};

TEST_F(ImageMessageSenderTest, ShowsThePhotoAtOnceAndSendsItsHashFiveSecondsLaterUnderTheSameID) {
    // One upload is answered with the hash "h1".
    world.route("POST /v3/me/pics", ScriptedResponse::json(200, R"({"mediaHash":"h1"})"));

    const auto sent = send(photo());

    ASSERT_TRUE(sent.isFulfilled());
    const auto message = *sent.value();
    ASSERT_EQ(conversation->numberOfMessages(), 1u);
    EXPECT_EQ(conversation->messageAtIndex(0), message);
    EXPECT_EQ(message->senderProfileID(), "7");
    EXPECT_EQ(message->targetProfileID(), Peer);
    EXPECT_EQ(message->status(), ChatMessageStatusSent);
    EXPECT_EQ(message->imageMediaHash(), "h1");
    EXPECT_FALSE(message->didReceiveFromXMPP());
    EXPECT_EQ(message->sentDate(), world.clock->currentDate()) << "the device clock, not the server's";
    // At this point the photo is only shown. The hash has not gone to the inbox yet, because that
    // send is deferred.
    EXPECT_TRUE(inbox->photosSent.isEmpty());

    // Exactly one block is queued, and it asks for a delay of 5.0.
    EXPECT_EQ(executor->pendingDelays(), std::vector<double>{5.0});
    // The test drops its own reference before running the block. The inbox still receives the
    // send, which shows the deferred block holds the conversation itself.
    conversation.reset();  // the screen went meanwhile; the block keeps the conversation
    ASSERT_TRUE(executor->runNext());
    EXPECT_EQ(inbox->photosSent, QStringList{message->messageID() + " h1"});
}

TEST_F(ImageMessageSenderTest, AFailedUploadLeavesOneFailedPhotoAndARetryGetsANewID) {
    // The responses are used in order. The first upload fails with HTTP 500 and error code 12, and
    // the retry gets "h2".
    world.route("POST /v3/me/pics",
                std::vector<ScriptedResponse>{SessionTestWorld::errorResponse(500, 12),
                                              ScriptedResponse::json(200, R"({"mediaHash":"h2"})")});
    const QImage image = photo();

    const auto failed = send(image);

    ASSERT_TRUE(failed.isRejected());
    // The rejection carries the code from the error body, not the HTTP status.
    EXPECT_EQ(failed.error()->code(), 12);
    ASSERT_EQ(conversation->numberOfMessages(), 1u);
    const auto failedMessage =
        std::dynamic_pointer_cast<FailedToSendImageMessage>(conversation->messageAtIndex(0));
    ASSERT_TRUE(failedMessage);
    EXPECT_EQ(failedMessage->status(), ChatMessageStatusFailed);
    EXPECT_EQ(failedMessage->image(), image);
    EXPECT_EQ(failedMessage->senderProfileID(), "7");
    EXPECT_EQ(failedMessage->sentDate(), world.clock->currentDate());
    // No deferred block is queued after a failed upload, so no hash send can follow.
    EXPECT_TRUE(executor->isEmpty());

    // The chat screen's retry: the failed message goes, the photo is sent again.
    ASSERT_TRUE(conversation->removeFailedMessage(failedMessage));
    const auto retried = send(failedMessage->image());

    ASSERT_TRUE(retried.isFulfilled());
    // The retry gets a fresh message ID. The count of one means the removed failed message was
    // replaced, not kept alongside the new one.
    EXPECT_NE((*retried.value())->messageID(), failedMessage->messageID());
    EXPECT_EQ(conversation->numberOfMessages(), 1u);
}

}  // namespace
}  // namespace tovrin::image_message_sender_test
