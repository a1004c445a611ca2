/*
 * Integration tests that run an HTTPEventCollector against a loopback HTTP server and then inspect
 * both the posted JSON batch and the collector's pending records. Each test enqueues scripted
 * responses before it uploads. The fixture builds every collector on one shared URLSession with a
 * fake reachability, and configures each with a write key and a default database. upload() spins
 * the event loop until either callback fires and reduces the result to "success" or the error
 * code. The tests cover the batch shape, keeping records after failed uploads, records added while
 * a batch is in flight, trimming to capacity, and refusing to send without a URL or a write key.
 */
#include "platform/outside/EventCollector.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "fixtures/http/LoopbackHTTPServer.h"
#include "fixtures/net/FakeReachability.h"
#include "platform/net/URLSession.h"
#include "support/TestSupport.h"

namespace tovrin::outside {
namespace {

class EventCollectorTest : public testing::Test {
protected:
    // Records every request it receives and answers with the responses enqueued before the upload.
    test::LoopbackHTTPServer server;
    std::shared_ptr<net::URLSession> session = std::make_shared<net::URLSession>(
        net::URLSessionConfiguration{}, std::make_shared<test::FakeReachability>());

    // The capacity is the most records the collector keeps pending, and the oldest ones are
    // dropped first, as the capacity test shows.
    std::shared_ptr<HTTPEventCollector> collector(QUrl url, qsizetype capacity = 100) {
        auto made = std::make_shared<HTTPEventCollector>(session, url, "Desktop", capacity);
        // Skipping this call is what makes an upload fail with EventCollectorErrorNotInitialized,
        // which is why the last test builds one collector directly.
        made->initializeWithWriteKey("8095/key");
        made->setDefaultDatabase("t3_client_data_test");
        return made;
    }
    // "success" or the error code, once the upload settled.
    QString upload(HTTPEventCollector& collector) {
        std::optional<QString> outcome;
        collector.uploadPendingEvents([&] { outcome = "success"; },
                                      [&](const Error& error) { outcome = QString::number(error.code()); });
        // If neither callback runs in time, runUntil fails the test and "none" is returned, so the
        // caller's comparison fails instead of crashing on an empty optional.
        EXPECT_TRUE(test::runUntil([&] { return outcome.has_value(); }));
        return outcome.value_or("none");
    }
    // Needs at least one recorded request, because it parses the body of the most recent one.
    QJsonObject lastBatch() const { return QJsonDocument::fromJson(server.requests().last().body).object(); }
};

TEST_F(EventCollectorTest, OneBatchCarriesTheSessionAndItsEventsAndEmptiesTheQueue) {
    const auto events = collector(server.url("/collect"));
    events->setAppendsUniqueID(true);
    events->setAppendsDeviceModel(true);
    events->startSession("app_opened");
    events->addEvent({{"launch_type", "launch"}, {"profile_id", QJsonValue()}}, "app_opened");
    // Ending the session before the upload is what gives the session record a numeric "end" field.
    events->endSession("app_opened");
    server.enqueue(test::ScriptedResponse::json(200, "{}"));

    EXPECT_EQ(upload(*events), "success");

    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].method, "POST");
    EXPECT_EQ(server.requests()[0].path, "/collect");
    const QJsonObject batch = lastBatch();
    EXPECT_EQ(batch["writeKey"], "8095/key");
    const QJsonArray records = batch["records"].toArray();
    // The session record comes first, ahead of the event that was added after the session started.
    ASSERT_EQ(records.size(), 2);
    const QJsonObject sessionRecord = records[0].toObject();
    EXPECT_EQ(sessionRecord["kind"], "session");
    EXPECT_EQ(sessionRecord["name"], "app_opened");
    EXPECT_TRUE(sessionRecord["end"].isDouble());
    const QJsonObject event = records[1].toObject();
    EXPECT_EQ(event["database"], "t3_client_data_test");
    EXPECT_EQ(event["table"], "app_opened");
    EXPECT_EQ(event["session"], "app_opened");
    // The null "profile_id" survives in the posted event as a JSON null and is not dropped.
    EXPECT_EQ(event["event"].toObject(),
              (QJsonObject{{"launch_type", "launch"}, {"profile_id", QJsonValue()}}));
    // 36 characters is the length of a hyphenated UUID string, and the field is present because
    // setAppendsUniqueID was switched on.
    EXPECT_EQ(event["uniqueId"].toString().size(), 36);
    // Comes from the "Desktop" passed to the constructor, because setAppendsDeviceModel was
    // switched on.
    EXPECT_EQ(event["deviceModel"], "Desktop");
    EXPECT_TRUE(events->pendingRecords().isEmpty());
}

// A 503 and a 400 both map to the same EventCollectorErrorUpload code, and neither removes
// anything from the queue. The third upload therefore carries the old record and the new one in
// the order they were added. A 204 with an empty body counts as success.
TEST_F(EventCollectorTest, AFailedBatchKeepsItsRecordsForTheNextUpload) {
    const auto events = collector(server.url("/collect"));
    events->addEvent({{"n", 1}}, "first");
    server.enqueue(test::ScriptedResponse::json(503, "{}"));
    EXPECT_EQ(upload(*events), QString::number(EventCollectorErrorUpload));
    server.enqueue(test::ScriptedResponse::json(400, "{}"));
    EXPECT_EQ(upload(*events), QString::number(EventCollectorErrorUpload));
    events->addEvent({{"n", 2}}, "second");
    server.enqueue(test::ScriptedResponse::json(204, ""));
    EXPECT_EQ(upload(*events), "success");
    const QJsonArray records = lastBatch()["records"].toArray();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0]["table"], "first");
    EXPECT_EQ(records[1]["table"], "second");
}

TEST_F(EventCollectorTest, RecordsAddedWhileABatchTravelsWaitForTheNextAndAnOpenSessionStays) {
    const auto events = collector(server.url("/collect"));
    events->startSession("app_opened");
    events->addEvent({}, "sent");
    // The held response keeps the request in flight until releaseHeldResponses is called.
    server.enqueue(test::ScriptedResponse::held(test::ScriptedResponse::json(200, "{}")));
    std::optional<bool> done;
    events->uploadPendingEvents([&] { done = true; }, [&](const Error&) { done = false; });
    // Waiting until the server holds the request guarantees that "later" is added after the batch
    // was taken.
    ASSERT_TRUE(test::runUntil([&] { return server.heldResponseCount() == 1; }));
    events->addEvent({}, "later");
    server.releaseHeldResponses();
    ASSERT_TRUE(test::runUntil([&] { return done.has_value(); }));
    EXPECT_TRUE(*done);
    const QJsonArray pending = events->pendingRecords();
    // "sent" is gone. The session, which is still open, and "later" stay pending, with the session
    // record in front.
    ASSERT_EQ(pending.size(), 2);
    EXPECT_EQ(pending[0]["kind"], "session");
    EXPECT_EQ(pending[1]["table"], "later");
}

TEST_F(EventCollectorTest, TheOldestRecordsGoBeyondTheCapacity) {
    const auto events = collector(server.url("/collect"), 3);
    // With a capacity of 3 and five events added, events 1 and 2 are dropped and events 3 to 5
    // remain.
    for (int n = 1; n <= 5; ++n) events->addEvent({{"n", n}}, "event");
    const QJsonArray pending = events->pendingRecords();
    ASSERT_EQ(pending.size(), 3);
    EXPECT_EQ(pending[0]["event"]["n"], 3);
    EXPECT_EQ(pending[2]["event"]["n"], 5);
}

TEST_F(EventCollectorTest, WithoutACollectorOrAWriteKeyNothingIsSent) {
    // An empty URL fails with EventCollectorErrorNoCollector. A missing write key fails with
    // EventCollectorErrorNotInitialized. In both cases nothing is sent and the record stays
    // queued.
    const auto unconfigured = collector(QUrl());
    unconfigured->addEvent({}, "event");
    EXPECT_EQ(upload(*unconfigured), QString::number(EventCollectorErrorNoCollector));
    HTTPEventCollector uninitialized(session, server.url("/collect"), "Desktop");
    uninitialized.addEvent({}, "event");
    EXPECT_EQ(upload(uninitialized), QString::number(EventCollectorErrorNotInitialized));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(unconfigured->pendingRecords().size(), 1);
}

}  // namespace
}  // namespace tovrin::outside
