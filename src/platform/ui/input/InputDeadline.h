#pragma once

#include <QTimer>
#include <functional>
#include <memory>

namespace tovrin::ui {

// A wait on what the member does next: the second tap of a double tap, the lift that makes a press
// a long one, the lift that stops a held key. A busy main thread reads input late, and the window
// system hands it over after the timers that came due meanwhile: a plain timer would go off first
// and take a quick double tap for two taps, a quick tap for a long press, a tap on delete for a held
// one. This one goes off once its time has passed and the input the window system queued before
// then has been read: input that stops it in time stops it.
class InputDeadline {
public:
    explicit InputDeadline(std::function<void()> expired);
    ~InputDeadline();
    InputDeadline(const InputDeadline&) = delete;
    InputDeadline& operator=(const InputDeadline&) = delete;

    // Starts the wait anew.
    void start(int milliseconds);
    void stop();
    // Started, and neither stopped nor gone off.
    bool isActive() const;

private:
    void due();

    std::function<void()> expired_;
    QTimer timer_;
    // Counts the starts and stops, so a look that a later start or stop overtook does nothing.
    std::shared_ptr<quint64> round_ = std::make_shared<quint64>(0);
    bool active_ = false;
};

}  // namespace tovrin::ui
