/*
 * Drives a long press from raw touches: a press starts the hold deadline, moving more than
 * AllowableMovement before it fires fails the gesture, and lifting ends a press that began or
 * fails one that never did.
 */
#include "platform/ui/input/LongPressGestureRecognizer.h"

#include <QLineF>

namespace tovrin::ui {

void LongPressGestureRecognizer::touchesBegan(const Touches& touches) {
    start_ = touches.front().windowLocation;
    held_.start(int(minimumPressDuration_ * 1000));
}

void LongPressGestureRecognizer::touchesMoved(const Touches& touches) {
    if (state() == State::Possible) {
        if (QLineF(touches.front().windowLocation, start_).length() > AllowableMovement)
            setState(State::Failed);
    } else if (state() == State::Began || state() == State::Changed) {
        setState(State::Changed);
    }
}

void LongPressGestureRecognizer::touchesEnded(const Touches&) {
    held_.stop();
    if (state() == State::Began || state() == State::Changed) {
        setState(State::Ended);
    } else if (state() == State::Possible) {
        setState(State::Failed);
    }
}

// Stopping the deadline keeps a hold left from an earlier sequence from beginning a later one.
void LongPressGestureRecognizer::reset() {
    held_.stop();
}

}  // namespace tovrin::ui
