#pragma once

#include <QPointF>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

namespace tovrin::ui {

class View;

// One finger (or the mouse) on the screen. Locations are in window coordinates.
struct Touch {
    enum class Phase { Began, Moved, Ended, Cancelled };

    int identifier = 0;
    Phase phase = Phase::Began;
    QPointF windowLocation;
    QPointF previousWindowLocation;
    // Milliseconds, from the event that moved the touch.
    quint64 timestamp = 0;
    QPointer<View> view;

    QPointF locationInView(const View* view) const;
};

using Touches = std::vector<Touch>;

enum class ReturnKeyType { Default, Go, Next, Done, Send, Search };
enum class KeyboardType { Default, EmailAddress, NumberPad, DecimalPad, PhonePad, URL };

// The chain that events and editing travel along: a view, then its view controller when it is one's
// root view, then its superview, up to the window.
class Responder {
public:
    virtual ~Responder() = default;

    virtual Responder* nextResponder() const = 0;

    virtual void touchesBegan(const Touches& touches);
    virtual void touchesMoved(const Touches& touches);
    virtual void touchesEnded(const Touches& touches);
    virtual void touchesCancelled(const Touches& touches);

    // The contextual menu (`MenuController`) asks its target whether an item's action applies, and
    // sends it the chosen one. By default both go on to the next responder: false at the chain's end.
    virtual bool canPerformAction(const QString& action, const QObject* sender) const;
    // True when a responder carried the action out.
    virtual bool performMenuAction(const QString& action, QObject* sender);

    // The views the keyboard shows for this responder: `inputView` in place of the keys, and
    // `inputAccessoryView` above them. When the first responder has no accessory, the nearest one
    // up the chain is shown. They are shared widget handles (`sharedWidget`): the keyboard holds
    // them while they are on screen.
    virtual std::shared_ptr<View> inputView() const { return nullptr; }
    virtual std::shared_ptr<View> inputAccessoryView() const { return nullptr; }
    // What the drawn keys offer a text input: their layout and the return key's label.
    virtual KeyboardType keyboardType() const { return KeyboardType::Default; }
    virtual ReturnKeyType returnKeyType() const { return ReturnKeyType::Default; }

    // The accessibility escape gesture (the Escape key here), offered along the chain from the
    // focused view until a responder answers true: a view closing what it opened, an alert its
    // cancel action, a navigation its back button.
    virtual bool accessibilityPerformEscape() { return false; }
};

}  // namespace tovrin::ui
