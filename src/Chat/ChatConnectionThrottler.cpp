/*
 * Paces reconnection requests: the first three reach the delegate at once, and later ones wait on
 * a single one-shot main-run-loop timer of 1 to 10 s. backOff swaps any pending timer for one from
 * BackOffSteps. Each firing clears the timer and tells the delegate, flagging whether a back-off
 * step ended.
 */
#include "Chat/ChatConnectionThrottler.h"

#include <algorithm>
#include <iterator>

#include "Helpers/TimerFactory.h"
#include "Throttling/RandomValueGenerator.h"
#include "platform/foundation/Timer.h"

namespace tovrin {

ChatConnectionThrottler::ChatConnectionThrottler(std::shared_ptr<TimerFactory> timerFactory,
                                                 std::shared_ptr<RandomValueGenerator> randomValueGenerator)
    : timerFactory_(std::move(timerFactory)), randomValueGenerator_(std::move(randomValueGenerator)) {}

ChatConnectionThrottler::~ChatConnectionThrottler() {
    // The timer's callback captures this, so it is stopped before the throttler goes.
    resetTimer();
}

void ChatConnectionThrottler::startThrottler() {
    if (isBackingOff()) return;
    if (shouldThrottle()) {
        start();
        return;
    }
    ++connectionAttempts_;
    tellDelegate();
}

void ChatConnectionThrottler::backOff() {
    if (isBackingOff()) return;
    resetTimer();
    isBackOffPending_ = true;
    chatConnectionTimer_ = timerFactory_->timerOnMainRunLoopWithInterval(
        backOffInterval(), [this](Timer& timer) { updateThrottlerStatus(timer); }, {}, false);
    // The step climbs and then holds at the last index, 3, so the fourth back-off and any after it
    // wait 300 s.
    backOffStep_ = std::min(backOffStep_ + 1, std::size(BackOffSteps) - 1);
}

double ChatConnectionThrottler::pendingAttemptInterval() const {
    return chatConnectionTimer_ ? chatConnectionTimer_->timeInterval() : 0;
}

void ChatConnectionThrottler::stopThrottler() {
    if (shouldThrottle() || isBackingOff()) resetThrottler();
}

void ChatConnectionThrottler::start() {
    if (chatConnectionTimer_) return;
    chatConnectionTimer_ = timerFactory_->timerOnMainRunLoopWithInterval(
        randomizedThrottleTimeInterval(), [this](Timer& timer) { updateThrottlerStatus(timer); }, {}, false);
}

double ChatConnectionThrottler::randomizedThrottleTimeInterval() const {
    // A random value of 0.5, for example, gives 5.5 s.
    return 1.0 + 9.0 * randomValueGenerator_->randomValue();
}

void ChatConnectionThrottler::resetThrottler() {
    connectionAttempts_ = 0;
    backOffStep_ = 0;
    resetTimer();
}

void ChatConnectionThrottler::resetTimer() {
    if (chatConnectionTimer_) chatConnectionTimer_->invalidate();
    chatConnectionTimer_.reset();
    isBackOffPending_ = false;
}

void ChatConnectionThrottler::updateThrottlerStatus(Timer&) {
    // Read before resetTimer clears the flag.
    const bool endsBackOffStep = isBackOffPending_;
    resetTimer();
    tellDelegate(endsBackOffStep);
}

void ChatConnectionThrottler::tellDelegate(bool endsBackOffStep) {
    // Set only for the length of the delegate call, so isReleasingBackOffStep is true only inside
    // it.
    isReleasingBackOffStep_ = endsBackOffStep;
    if (auto delegate = delegate_.lock()) delegate->chatConnectionThrottlerDelegateReadyToConnect(*this);
    isReleasingBackOffStep_ = false;
}

}  // namespace tovrin
