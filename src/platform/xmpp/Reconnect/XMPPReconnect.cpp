/*
 * Connects the stream again by timers. A disconnection counts as accidental only if the stream had
 * connected and was not told to disconnect; it is then reported to the delegates and, unless
 * `reportsOnly_` is set, starts the attempts, as `manualStart` does. `startAttempts` makes a
 * one-shot delay timer and, for a positive interval, a repeating retry timer; both call `attempt`.
 * A connect, or being told to disconnect, ends both timers through `stop`.
 */
#include "platform/xmpp/Reconnect/XMPPReconnect.h"

#include "platform/foundation/MainQueue.h"
#include "platform/xmpp/XMPPStream.h"

namespace tovrin::xmpp {

XMPPReconnect::XMPPReconnect(XMPPTimerSource timerSource)
    : XMPPDelegatingModule(DispatchQueue::main()), timerSource_(std::move(timerSource)) {}

void XMPPReconnect::setAutoReconnect(bool autoReconnect) {
    autoReconnect_ = autoReconnect;
    // A manual start keeps going after automatic reconnection is turned off, since `shouldGoOn`
    // still sees `isManuallyStarted_`.
    if (!shouldGoOn()) stop();
}

void XMPPReconnect::manualStart() {
    TVR_ASSERT(MainQueue::isMainThread(), "The reconnect facility runs on the main queue");
    std::shared_ptr<XMPPStream> stream = xmppStream();
    if (!stream || !stream->isDisconnected()) return;
    isManuallyStarted_ = true;
    startAttempts();
}

void XMPPReconnect::stop() {
    isManuallyStarted_ = false;
    delayTimer_.reset();
    retryTimer_.reset();
}

void XMPPReconnect::startAttempts() {
    auto fire = [weak = weakSelf<XMPPReconnect>()](Timer&) {
        if (auto self = weak.lock()) self->attempt();
    };
    // Both timers start together, and both call `attempt`; a negative delay is clamped to 0.
    delayTimer_ = timerSource_(std::max(0.0, reconnectDelay_), false, fire);
    retryTimer_.reset();
    if (reconnectTimerInterval_ > 0) retryTimer_ = timerSource_(reconnectTimerInterval_, true, fire);
}

void XMPPReconnect::attempt() {
    std::shared_ptr<XMPPStream> stream = xmppStream();
    if (!stream || !shouldGoOn()) {
        stop();
        return;
    }
    // A refused connect (still connecting from the last attempt) just waits for the next one.
    if (stream->isDisconnected()) stream->connectWithTimeout(XMPPStream::XMPPStreamTimeoutNone);
    // With no retry interval the one attempt ends a manual start, so `shouldGoOn` falls back to
    // `autoReconnect_` alone.
    if (reconnectTimerInterval_ <= 0) isManuallyStarted_ = false;
}

void XMPPReconnect::xmppStreamDidConnect(XMPPStream&) {
    shouldReconnect_ = true;
    stop();
}

void XMPPReconnect::xmppStreamWasToldToDisconnect(XMPPStream&) {
    shouldReconnect_ = false;
    stop();
}

void XMPPReconnect::xmppStreamDidDisconnect(XMPPStream&, const std::optional<Error>&) {
    // Read and clear, so one disconnection is handled once; one after a requested disconnect, or
    // before any connect, finds it false and does nothing.
    const bool accidental = shouldReconnect_;
    shouldReconnect_ = false;
    if (!accidental || !autoReconnect_) return;
    auto self = sharedSelf<XMPPReconnect>();
    multicastDelegate_.invoke([self](XMPPReconnectDelegate& delegate) {
        delegate.xmppReconnectDidDetectAccidentalDisconnection(*self);
    });
    if (!reportsOnly_) startAttempts();
}

void XMPPReconnect::willDeactivate() {
    stop();
}

}  // namespace tovrin::xmpp
