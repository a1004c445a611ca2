#pragma once

namespace tovrin::ui {

// Keeps the window system's order of the member's input. While an assistive technology listens,
// Qt's accessibility bridge holds each key back until the desktop's registry answers whether a
// screen reader keeps it for itself, and posts it on then; taps, drags and the wheel go on at once.
// On a busy main thread the last keys of a text and the tap on Send after them are read together,
// and the tap reached the window first: Send took the text without its last keys, which went to
// the next message. Input that comes while the bridge holds keys waits, before Qt reads it, until
// the keys ahead of it have been handed on (or kept by the screen reader), and follows right
// behind them; input that comes after it waits behind it.
class InputOrder {
public:
    // Once per application; what the window system delivers goes through it from then on.
    static void install();
    // Whether input the window system delivered has not reached its window yet: keys the bridge
    // holds, or input waiting behind them. A window made anew meanwhile would lose it.
    static bool holdsInput();
    // Whether input (a tap as well as a key) waits behind keys the bridge holds.
    static bool keepsInputWaiting();

private:
    class Keeper;
};

}  // namespace tovrin::ui
