/*
 * Forwards status messages to a weakly held delegate. When a session generation is set, it filters
 * messages by the stamp they come with and binds their actions to that stamp. It also relays each
 * session advance to the delegate as an ended session.
 */
#include "StatusMessages/StatusMessageQueue.h"

#include <QDebug>

namespace tovrin {

StatusMessageQueue::StatusMessageQueue(std::weak_ptr<StatusMessageQueueDelegate> delegate,
                                       std::shared_ptr<SessionGeneration> sessionGeneration)
    : delegate_(std::move(delegate)), sessionGeneration_(std::move(sessionGeneration)) {
    if (!sessionGeneration_) return;
    // The queue lives as long as the process; the observation ends with it.
    sessionEnded_ = sessionGeneration_->observeAdvance([this] {
        // The delegate is locked again at every advance; if it no longer exists, that advance goes
        // unreported.
        if (auto told = delegate_.lock()) told->statusMessageQueueDidEndSession(*this);
    });
}

void StatusMessageQueue::enqueueStatusMessage(const StatusMessage& message,
                                              SessionGeneration::Stamp session) {
    // The delegate is checked first, so without one a message is dropped before its stamp is
    // looked at.
    const auto delegate = delegate_.lock();
    if (!delegate) return;
    if (!sessionGeneration_) {
        delegate->statusMessageQueueDidReceiveStatusMessage(*this, message);
        return;
    }
    if (!sessionGeneration_->isCurrent(session)) {
        qInfo().noquote() << "StatusMessageQueue: a banner of an ended member session is dropped:"
                          << message.message();
        return;
    }
    StatusMessageActionBlock action;
    // Only an action that is present gets bound; an empty one stays empty, so the banner still
    // sees that the message has no action.
    if (message.actionBlock()) action = sessionGeneration_->bind(session, message.actionBlock());
    delegate->statusMessageQueueDidReceiveStatusMessage(*this, message.withActionBlock(std::move(action)));
}

}  // namespace tovrin
