#pragma once

#include "Authentication/SessionGeneration.h"
#include "StatusMessages/StatusMessage.h"

#include <memory>

namespace tovrin {

class StatusMessageQueue;

// The status banner's owner: it shows each message it receives at once.
class StatusMessageQueueDelegate {
public:
    virtual ~StatusMessageQueueDelegate() = default;
    virtual void statusMessageQueueDidReceiveStatusMessage(StatusMessageQueue& queue,
                                                           const StatusMessage& message) = 0;
    // The member session of the messages shown so far ended: whatever of them still shows goes.
    virtual void statusMessageQueueDidEndSession(StatusMessageQueue&) {}
};

// The process's one channel to the status banner. It keeps nothing: each message goes to the
// delegate at once, and without a delegate it is dropped. Main thread only.
//
// With the session generation, every message belongs to the member session whose stamp it is sent
// with: a message of a session already over is dropped, its action does nothing once the session is
// over, and at each sign-out or sign-in the delegate hears that the session of what it shows ended.
class StatusMessageQueue {
public:
    StatusMessageQueue() = default;
    explicit StatusMessageQueue(std::weak_ptr<StatusMessageQueueDelegate> delegate,
                                std::shared_ptr<SessionGeneration> sessionGeneration = nullptr);
    // Its session observation holds it by address.
    StatusMessageQueue(const StatusMessageQueue&) = delete;
    StatusMessageQueue& operator=(const StatusMessageQueue&) = delete;

    // The message of the work that `session` names: the stamp `currentSession()` gave that work
    // when it began (the tap, the request, the screen's set-up for what its delegates report).
    // There is no default: a late answer cannot forget whose it is.
    void enqueueStatusMessage(const StatusMessage& message, SessionGeneration::Stamp session);
    // The stamp of work beginning now; 0 without a session generation, where stamps are not read.
    SessionGeneration::Stamp currentSession() const {
        return sessionGeneration_ ? sessionGeneration_->current() : 0;
    }

    std::weak_ptr<StatusMessageQueueDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<StatusMessageQueueDelegate> delegate) { delegate_ = std::move(delegate); }

private:
    std::weak_ptr<StatusMessageQueueDelegate> delegate_;
    std::shared_ptr<SessionGeneration> sessionGeneration_;
    SessionGeneration::Observation sessionEnded_;
};

}  // namespace tovrin
