/*
 * Tests XMPPReconnect against a scripted server, with timers that fire only when a test asks. Each
 * test activates the module on a stream with a reconnect delay of 0 and a retry interval of 1.0,
 * which makes the first attempt a timer of 0 and each retry a timer of 1.0. A test breaks or ends
 * the connection, or calls manualStart or stop, and then checks three things. It checks how many
 * accidents the delegate reported, which timers are still armed at each of the two intervals, and
 * whether firing them makes the stream connect again.
 */
#include "platform/xmpp/Reconnect/XMPPReconnect.h"

#include <gtest/gtest.h>

#include "fixtures/xmpp/ScriptedXMPPServer.h"
#include "fixtures/xmpp/XMPPTestDoubles.h"
#include "platform/xmpp/XMPPStream.h"
#include "support/TestSupport.h"

namespace tovrin::xmpp {
namespace {

using test::ScriptedXMPPServer;

// Counts the reports so that a test can check that one disconnection gives one report, not one per
// attempt.
class Reports : public XMPPReconnectDelegate {
public:
    void xmppReconnectDidDetectAccidentalDisconnection(XMPPReconnect&) override { ++accidents; }
    int accidents = 0;
};

class XMPPReconnectTest : public testing::Test {
protected:
    // The delegates are added before activate so that the module and the recorder see the stream's
    // first events.
    void SetUp() override {
        server.configureClientStream(*stream);
        stream->addDelegate(recorder, nullptr);
        reconnect->addDelegate(reports, nullptr);
        reconnect->setReconnectDelay(0);
        reconnect->setReconnectTimerInterval(1.0);
        ASSERT_TRUE(reconnect->activate(stream));
    }

    // The wanted count is one above the connections seen so far, so the wait needs a new
    // connection and not an old one. The stream is only told to connect while it is disconnected:
    // after a reconnect timer fires, the stream is already connecting, and only the server's TLS
    // part is left to play.
    void connect() {
        const int connections = recorder->count("connected") + 1;
        if (stream->isDisconnected()) {
            ASSERT_TRUE(stream->connectWithTimeout(XMPPStream::XMPPStreamTimeoutNone));
        }
        ASSERT_TRUE(server.negotiateTLS(ScriptedXMPPServer::mechanismsFeatures({"PLAIN"})));
        ASSERT_TRUE(recorder->waitFor("connected", connections));
    }

    ScriptedXMPPServer server;
    test::ManualTimers timers;
    std::shared_ptr<XMPPStream> stream = std::make_shared<XMPPStream>(timers.source());
    std::shared_ptr<test::XMPPStreamRecorder> recorder = std::make_shared<test::XMPPStreamRecorder>();
    std::shared_ptr<XMPPReconnect> reconnect = std::make_shared<XMPPReconnect>(timers.source());
    std::shared_ptr<Reports> reports = std::make_shared<Reports>();
};

TEST_F(XMPPReconnectTest, ReportsAnAccidentalDisconnectionOnceAndConnectsAgain) {
    connect();
    server.dropConnection();
    ASSERT_TRUE(recorder->waitFor("disconnected"));
    ASSERT_TRUE(test::runUntil([&] { return reports->accidents == 1; }));
    // The reconnect delay of 0 arms a single timer at that interval, and firing it starts the
    // attempt.
    EXPECT_EQ(timers.fire(0), 1);
    connect();
    EXPECT_EQ(reports->accidents, 1);
    EXPECT_EQ(recorder->count("disconnected"), 1);
    // Once connected again, no retry timer at the 1.0 interval is left armed.
    EXPECT_EQ(timers.liveCount(1.0), 0);
}

TEST_F(XMPPReconnectTest, KeepsTryingEveryIntervalUntilTheStreamConnects) {
    connect();
    server.dropConnection();
    ASSERT_TRUE(test::runUntil([&] { return reports->accidents == 1; }));
    const quint16 port = server.port();
    stream->setHostPort(1);  // nothing listens there: the attempt fails
    timers.fire(0);
    // Two disconnections: the dropped connection and the failed attempt to port 1.
    ASSERT_TRUE(recorder->waitFor("disconnected", 2));
    stream->setHostPort(port);
    // The failed attempt left a retry armed at the 1.0 interval, and firing it tries the port that
    // works again.
    EXPECT_EQ(timers.fire(1.0), 1);
    connect();
    // Failed retries do not count as new accidents.
    EXPECT_EQ(reports->accidents, 1);
}

TEST_F(XMPPReconnectTest, LeavesAStreamThatWasToldToDisconnect) {
    connect();
    stream->disconnect();
    ASSERT_TRUE(recorder->waitFor("disconnected"));
    test::drainMainQueue();
    EXPECT_EQ(reports->accidents, 0);
    // A disconnection the stream was told to make arms no attempt at all.
    EXPECT_EQ(timers.liveCount(0), 0);
}

TEST_F(XMPPReconnectTest, NeitherReportsNorReconnectsWhenAutomaticReconnectionIsOff) {
    reconnect->setAutoReconnect(false);
    connect();
    server.dropConnection();
    ASSERT_TRUE(recorder->waitFor("disconnected"));
    test::drainMainQueue();
    EXPECT_EQ(reports->accidents, 0);
    EXPECT_EQ(timers.liveCount(0), 0);
}

// With automatic reconnection off, manualStart still arms the delay timer. When the stream is
// already connected, a second manualStart arms nothing.
TEST_F(XMPPReconnectTest, AManualStartConnectsWithTheHostAndAddressTheStreamHas) {
    reconnect->setAutoReconnect(false);
    reconnect->manualStart();
    EXPECT_EQ(timers.fire(0), 1);
    connect();
    EXPECT_EQ(timers.liveCount(1.0), 0);
    reconnect->manualStart();
    EXPECT_EQ(timers.liveCount(0), 0);
}

TEST_F(XMPPReconnectTest, ReportingOnlyLeavesTheAttemptsToTheOwner) {
    reconnect->setReportsOnly(true);
    connect();
    server.dropConnection();
    ASSERT_TRUE(test::runUntil([&] { return reports->accidents == 1; }));
    test::drainMainQueue();
    // In report-only mode the accident is reported, but no timer is armed at either interval and
    // the stream stays disconnected.
    EXPECT_EQ(timers.liveCount(0) + timers.liveCount(1.0), 0);
    EXPECT_TRUE(stream->isDisconnected());
    // The owner's manual start still reconnects.
    reconnect->manualStart();
    EXPECT_EQ(timers.fire(0), 1);
    connect();
}

TEST_F(XMPPReconnectTest, WithoutARetryIntervalAManualStartMakesOneAttempt) {
    // With an interval of 0, the failed attempt arms no retry.
    reconnect->setReconnectTimerInterval(0);
    stream->setHostPort(1);  // nothing listens there: the attempt fails
    reconnect->manualStart();
    EXPECT_EQ(timers.fire(0), 1);
    ASSERT_TRUE(recorder->waitFor("disconnected"));
    test::drainMainQueue();
    EXPECT_EQ(timers.liveCount(0) + timers.liveCount(1.0), 0);
    EXPECT_TRUE(stream->isDisconnected());
}

TEST_F(XMPPReconnectTest, StopEndsTheAttempts) {
    reconnect->manualStart();
    reconnect->stop();
    // stop cancels the timer armed by manualStart before it fires, so neither interval fires
    // anything.
    EXPECT_EQ(timers.fire(0) + timers.fire(1.0), 0);
    EXPECT_TRUE(stream->isDisconnected());
}

}  // namespace
}  // namespace tovrin::xmpp
