/*
 * Counts taps toward the required number. Each press and each lift restarts the MaximumTapInterval
 * deadline, and its expiry fails the gesture from outside. A second finger, a touch that moves too
 * far, or a later tap far from the previous one also fails it.
 */
#include "platform/ui/input/TapGestureRecognizer.h"

#include <QLineF>

namespace tovrin::ui {

void TapGestureRecognizer::touchesBegan(const Touches& touches) {
    deadline_.stop();
    if (numberOfTouches() > 1) {
        setState(State::Failed);
        return;
    }
    const QPointF location = touches.front().windowLocation;
    // A later tap may land up to four times AllowableMovement (40 points) from where the previous
    // tap began.
    if (taps_ > 0 && QLineF(location, start_).length() > AllowableMovement * 4) {
        setState(State::Failed);
        return;
    }
    start_ = location;
    startTimer();
}

void TapGestureRecognizer::touchesMoved(const Touches& touches) {
    if (QLineF(touches.front().windowLocation, start_).length() > AllowableMovement) setState(State::Failed);
}

void TapGestureRecognizer::touchesEnded(const Touches&) {
    deadline_.stop();
    if (++taps_ >= tapsRequired_) {
        setState(State::Ended);
    } else {
        startTimer();
    }
}

void TapGestureRecognizer::reset() {
    deadline_.stop();
    taps_ = 0;
}

void TapGestureRecognizer::startTimer() {
    deadline_.start(int(MaximumTapInterval * 1000));
}

}  // namespace tovrin::ui
