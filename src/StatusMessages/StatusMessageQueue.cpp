#include "StatusMessages/StatusMessageQueue.h"

#include <QDebug>

namespace tovrin {

StatusMessageQueue::StatusMessageQueue(std::weak_ptr<StatusMessageQueueDelegate> delegate,
                                       std::shared_ptr<SessionGeneration> sessionGeneration)
    : delegate_(std::move(delegate)), sessionGeneration_(std::move(sessionGeneration)) {
    if (!sessionGeneration_) return;
    // The queue lives as long as the process; the observation ends with it.
    sessionEnded_ = sessionGeneration_->observeAdvance([this] {
        if (auto told = delegate_.lock()) told->statusMessageQueueDidEndSession(*this);
    });
}

void StatusMessageQueue::enqueueStatusMessage(const StatusMessage& message) {
    const auto delegate = delegate_.lock();
    if (!delegate) return;
    if (!sessionGeneration_) {
        delegate->statusMessageQueueDidReceiveStatusMessage(*this, message);
        return;
    }
    const SessionGeneration::Stamp stamp = message.sessionStamp().value_or(sessionGeneration_->current());
    if (!sessionGeneration_->isCurrent(stamp)) {
        qInfo().noquote() << "StatusMessageQueue: a banner of an ended member session is dropped:"
                          << message.message();
        return;
    }
    StatusMessageActionBlock action;
    if (message.actionBlock()) action = sessionGeneration_->bind(stamp, message.actionBlock());
    delegate->statusMessageQueueDidReceiveStatusMessage(
        *this, message.withActionBlock(std::move(action)).forSession(stamp));
}

}  // namespace tovrin
