#pragma once

#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace tovrin::ui {

// A wait on what the member does next: the second tap of a double tap, the lift that makes a press
// a long one, the lift that stops a held key. A busy main thread reads input late, and the window
// system hands it over after the timers that came due meanwhile: a plain timer would go off first
// and take a quick double tap for two taps, a quick tap for a long press, a tap on delete for a held
// one. This one goes off once its time has passed and the input the window system queued before
// then has been read: input that stops it in time stops it. The other way round, input read before
// the timer but done after the wait was due (a press held past the long-press time, a second tap too
// late, both read at once by a busy program) finds the wait gone off first: the waits are judged by
// the input's own time stamps, from the input that started them.
class InputDeadline {
public:
    explicit InputDeadline(std::function<void()> expired);
    ~InputDeadline();
    InputDeadline(const InputDeadline&) = delete;
    InputDeadline& operator=(const InputDeadline&) = delete;

    // Starts the wait anew: by the input's time, from the input being handled (`Input`), or, started
    // again as it goes off (a held key's next repeat), from when it was due.
    void start(int milliseconds);
    void stop();
    // Started, and neither stopped nor gone off.
    bool isActive() const;

    // The member's input stamped `time` (the window system's milliseconds) is handled within the
    // scope: the waits due by then go off first, in the order they were due, and a wait started
    // within runs from that time.
    class Input {
    public:
        explicit Input(quint64 time);
        ~Input();
        Input(const Input&) = delete;
        Input& operator=(const Input&) = delete;

    private:
        std::optional<quint64> outer_;
    };

private:
    void due();
    void expire();

    std::function<void()> expired_;
    QTimer timer_;
    // Counts the starts and stops, so a look that a later start or stop overtook does nothing.
    std::shared_ptr<quint64> round_ = std::make_shared<quint64>(0);
    bool active_ = false;
    // When the wait is due by the input's time stamps; none when it started from no input.
    std::optional<quint64> dueAt_;
};

}  // namespace tovrin::ui
