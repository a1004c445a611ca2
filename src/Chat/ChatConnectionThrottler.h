#pragma once

#include <memory>

#include "platform/di/Inject.h"

namespace tovrin {

class ChatConnectionThrottler;
class RandomValueGenerator;
class Timer;
class TimerFactory;

class ChatConnectionThrottlerDelegate {
public:
    virtual ~ChatConnectionThrottlerDelegate() = default;
    virtual void chatConnectionThrottlerDelegateReadyToConnect(ChatConnectionThrottler& throttler) = 0;
};

// Spaces out the chat client's own reconnection attempts: the first three go at once, each later
// one after a random 1 to 10 s, one at a time. A failure that retrying soon will not mend backs off
// instead: the next attempt waits 1 minute, then 2, 4, and 5 at most (`BackOffSteps`). Main thread
// only.
class ChatConnectionThrottler {
public:
    ChatConnectionThrottler(std::shared_ptr<TimerFactory> timerFactory,
                            std::shared_ptr<RandomValueGenerator> randomValueGenerator);
    ~ChatConnectionThrottler();

    using Dependencies = Inject<TimerFactory, RandomValueGenerator>;

    std::shared_ptr<ChatConnectionThrottlerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ChatConnectionThrottlerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    static constexpr double BackOffSteps[] = {60, 120, 240, 300};

    // While a back-off step runs, a request adds nothing: the step releases the next attempt.
    void startThrottler();
    // The next attempt after the back-off step in effect, in place of a shorter one pending; each step
    // taken lengthens the next. Nothing while a step runs.
    void backOff();
    // Only a throttling or backing-off throttler resets: a count of 1 or 2 carries over to the next
    // disconnection.
    void stopThrottler();
    // Back to three immediate attempts and the first back-off step, the pending attempt dropped: after
    // a sign-in that held, a change of network, and when the member goes.
    void resetThrottler();

    unsigned connectionAttempts() const { return connectionAttempts_; }
    bool hasPendingAttempt() const { return chatConnectionTimer_ != nullptr; }
    bool isBackingOff() const { return hasPendingAttempt() && isBackOffPending_; }
    // How long the pending attempt waits in all; 0 without one.
    double pendingAttemptInterval() const;
    // The step the next `backOff` waits.
    double backOffInterval() const { return BackOffSteps[backOffStep_]; }
    // Asked by the delegate while it is told: whether a back-off step ended to release this attempt.
    bool isReleasingBackOffStep() const { return isReleasingBackOffStep_; }

private:
    bool shouldThrottle() const { return connectionAttempts_ >= 3; }
    void start();
    double randomizedThrottleTimeInterval() const;
    void resetTimer();
    void updateThrottlerStatus(Timer& timer);
    void tellDelegate(bool endsBackOffStep = false);

    std::weak_ptr<ChatConnectionThrottlerDelegate> delegate_;
    std::shared_ptr<Timer> chatConnectionTimer_;
    std::shared_ptr<TimerFactory> timerFactory_;
    unsigned connectionAttempts_ = 0;
    std::shared_ptr<RandomValueGenerator> randomValueGenerator_;
    size_t backOffStep_ = 0;
    bool isBackOffPending_ = false;
    bool isReleasingBackOffStep_ = false;
};

}  // namespace tovrin
