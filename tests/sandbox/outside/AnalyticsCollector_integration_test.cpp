/*
 * Checks what the analytics collector uploads to the sandbox's outside host across a launch, an
 * activation and two trips to the background. The fixture points the collector URL in the bundle
 * at the sandbox before taking the handler and collector from the container. enterBackground ends
 * the collector session and waits for the upload's callbacks, and batches reads back everything
 * the sandbox received, so each check sees the batches accumulated so far.
 */
#include <QJsonArray>

#include "Analytics/AnalyticsEventHandler.h"
#include "Analytics/TovrinEvent.h"
#include "platform/foundation/Bundle.h"
#include "platform/outside/EventCollector.h"
#include "sandbox/SandboxTestSupport.h"

namespace tovrin {
namespace {

using test::SandboxTest;

// The handler and collector the container makes, the collector configured to the sandbox's.
class AnalyticsCollectorTest : public SandboxTest {
protected:
    // The bundle is rebound before the handler and collector are taken from the injector, so both
    // are made with the sandbox's collector URL.
    void SetUp() override {
        SandboxTest::SetUp();
        // A failed base setup may leave no world to configure.
        if (HasFatalFailure()) return;
        QVariantMap info = world->injector.get<Bundle>()->infoDictionary();
        info.insert("TovrinCollectorURL", sandbox->outsideURL().toString() + "/collect");
        world->injector.bindInstance(std::make_shared<Bundle>(info));
        handler = world->injector.get<AnalyticsEventHandler>();
        collector = world->injector.get<outside::EventCollector>();
    }

    // What the application delegate does on entering the background.
    bool enterBackground() {
        handler->setApplicationLaunchType(2);
        collector->endSession(kCollectorSessionName);
        // Stays empty until one of the callbacks runs: true on success, false on an error.
        // value_or(false) counts a timeout as a failed upload.
        std::optional<bool> uploaded;
        collector->uploadPendingEvents([&] { uploaded = true; }, [&](const Error&) { uploaded = false; });
        EXPECT_TRUE(test::runUntil([&] { return uploaded.has_value(); }, test::sandboxPatience));
        return uploaded.value_or(false);
    }

    QJsonArray batches() {
        // Every batch the sandbox's collector has received so far, in the order it arrived.
        const auto [status, answer] = admin("GET", "/admin/collector/batches");
        EXPECT_EQ(status, 200);
        return answer["batches"].toArray();
    }

    std::shared_ptr<AnalyticsEventHandler> handler;
    std::shared_ptr<outside::EventCollector> collector;
};

// Launch, activation and background, in the order the application delegate drives them.
TEST_F(AnalyticsCollectorTest, LaunchActivationAndBackgroundLeaveOneAppOpenedBatch) {
    handler->setupCollector();
    handler->setApplicationLaunchType(1);
    // The event is sent only for a nonzero launch type, the same check the delegate makes.
    if (handler->applicationLaunchType() != 0) TOVRIN_EVENT(EVENT_app_opened);
    // Lets the queued event be recorded before enterBackground ends the session.
    test::drainMainQueueUntilIdle();
    ASSERT_TRUE(enterBackground());

    const QJsonArray sent = batches();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0]["writeKey"], kCollectorWriteKey);
    const QJsonArray records = sent[0]["records"].toArray();
    // One event record and one session record.
    ASSERT_EQ(records.size(), 2);
    QJsonObject event, session;
    for (const QJsonValue& record : records)
        (record["kind"] == "event" ? event : session) = record.toObject();
    EXPECT_EQ(session["kind"], "session");
    EXPECT_EQ(session["name"], "app_opened");
    EXPECT_TRUE(session.contains("end"));
    EXPECT_EQ(event["database"], "t3_client_data_test");
    EXPECT_EQ(event["table"], "app_opened");
    EXPECT_EQ(event["session"], "app_opened");
    EXPECT_FALSE(event["uniqueId"].toString().isEmpty());
    EXPECT_TRUE(event.contains("deviceModel"));
    const QJsonObject attributes = event["event"].toObject();
    EXPECT_EQ(attributes["launch_type"], "launch");
    EXPECT_EQ(attributes["launch_from_push"], "false");
    // This test signs no member in, so the profile and advertising IDs go up as null.
    EXPECT_EQ(attributes["profile_id"], QJsonValue::Null);
    EXPECT_EQ(attributes["advertising_id"], QJsonValue::Null);

    // Back in the foreground the session is not started again: the next event is a "resume" and
    // belongs to no session.
    handler->setupCollector();
    // Launch type 0 makes the same app_opened event a resume.
    handler->setApplicationLaunchType(0);
    TOVRIN_EVENT(EVENT_app_opened);
    test::drainMainQueueUntilIdle();
    ASSERT_TRUE(enterBackground());
    const QJsonArray both = batches();
    // The first batch is still listed, so the new upload is the one at index 1.
    ASSERT_EQ(both.size(), 2);
    const QJsonArray second = both[1]["records"].toArray();
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(second[0]["event"]["launch_type"], "resume");
    EXPECT_EQ(second[0]["session"], QJsonValue::Null);
}

}  // namespace
}  // namespace tovrin
