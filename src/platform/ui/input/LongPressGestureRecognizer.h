#pragma once

#include <QPointF>

#include "platform/ui/input/GestureRecognizer.h"
#include "platform/ui/input/InputDeadline.h"

namespace tovrin::ui {

// Begins when a touch stays down, nearly still, for the minimum duration; changes as it moves and
// ends when it lifts.
class LongPressGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;

    double minimumPressDuration() const { return minimumPressDuration_; }
    void setMinimumPressDuration(double seconds) { minimumPressDuration_ = seconds; }
    static constexpr double AllowableMovement = 10;

protected:
    void touchesBegan(const Touches& touches) override;
    void touchesMoved(const Touches& touches) override;
    void touchesEnded(const Touches& touches) override;
    void reset() override;

private:
    double minimumPressDuration_ = 0.5;
    QPointF start_;
    InputDeadline held_{[this] {
        auto self = weak_from_this().lock();
        if (self && state() == State::Possible) setState(State::Began);
    }};
};

}  // namespace tovrin::ui
