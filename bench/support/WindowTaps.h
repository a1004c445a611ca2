#pragma once

#include <qpa/qwindowsysteminterface.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <QWindow>

#include "support/RunUntil.h"

namespace tovrin::bench {

// A finger rests this long on a button; the tap's work is left the rest of the settling time.
constexpr int PressMilliseconds = 80;
constexpr int SettleMilliseconds = 320;

// Runs the main loop for that long, deleting what it let go as the program's own loop does.
inline void runFor(int milliseconds) {
    QElapsedTimer elapsed;
    elapsed.start();
    runUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return elapsed.elapsed() >= milliseconds;
    });
}

// A press or release as the window system hands it over: queued for the main loop, which delivers it
// in a turn of its own and paints what it changed in a later one, as with the X server's events.
// (QTest's helpers deliver it at once and then run the loop from inside that turn, painting there.)
inline void sendMouse(QWindow* handle, const QPoint& at, QEvent::Type type) {
    static ulong timestamp = 0;
    timestamp += 100;
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        handle, timestamp, QPointF(at), QPointF(handle->mapToGlobal(at)), held, Qt::LeftButton, type);
}

// A press on the button's centre, as the window system gives it (to the window, which finds the
// widget beneath and remembers it as the one the mouse is over), and its release a moment later.
inline void tapOn(QWidget& window, const QWidget& button) {
    const QPoint centre = button.mapTo(&window, button.rect().center());
    QWindow* handle = window.windowHandle();
    sendMouse(handle, centre, QEvent::MouseButtonPress);
    runFor(PressMilliseconds);
    sendMouse(handle, centre, QEvent::MouseButtonRelease);
    runFor(SettleMilliseconds);
}

}  // namespace tovrin::bench
