#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/views/Responder.h"

class QMouseEvent;
class QTouchEvent;
class QWindow;

namespace tovrin::ui {

class GestureRecognizer;
class View;
class Window;

// Turns mouse and touch events inside our windows into touches: the hit view (by the toolkit's own
// hit test) and the gesture recognizers on it and its superviews receive them. Events over a plain
// Qt leaf widget (the editor inside a text field) also go on to that widget, also where a view that
// lets touches through lies over it.
class TouchDispatcher : public QObject {
    Q_OBJECT
public:
    static void install();
    // A recognizer failed or recognized: the lifted fingers it held back go on to their view, as
    // ended or cancelled.
    static void recognizerSettled(GestureRecognizer& recognizer);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Sequence {
        QPointer<Window> window;
        QPointer<View> hitView;
        bool passToWidget = false;
        bool deliverToView = true;
        // The hit view's leaf under a view that let the touch through: the mouse events go on to it.
        QPointer<QWidget> coveredLeaf;
        // Where the press lay in that leaf, as it was when the press reached the window.
        std::optional<QPointF> coveredLeafPress;
        // The widget the mouse was pressed on. Once it has been hidden (a row scrolled out of sight
        // and recycled), Qt gives the moves and the release to no widget: the window's own events
        // carry them on.
        QPointer<QWidget> pressReceiver;
        bool pressReceiverHidden = false;
        std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
        std::map<int, Touch> touches;
    };

    // What lies under a point of a window: the hit view, and the plain Qt leaf of it there.
    struct Target {
        QPointer<View> hit;
        QPointer<QWidget> leaf;
        QPointF leafLocation;
    };
    // The target of a press as it reached its window, before Qt delivered it to a widget.
    struct Press {
        QPointer<Window> window;
        QPointF globalPosition;
        quint64 timestamp = 0;
        Target target;
    };

    static Target targetAt(Window* window, const QPointF& windowLocation);
    void notePress(QWindow* handle, const QMouseEvent& event);
    bool handleMouse(QWidget* receiver, QMouseEvent* event);
    bool handleOrphanedMouse(QMouseEvent* event);
    void forward(QWidget* leaf, const QMouseEvent& event, std::optional<QPointF> local = std::nullopt);
    bool handleTouch(QWidget* receiver, QTouchEvent* event);
    void begin(Window* window, QWidget* receiver, const Target& target);
    // Lifted fingers a recognizer that delays them holds back from their view until it settles.
    struct HeldEnd {
        QPointer<View> view;
        Touches touches;
        std::vector<std::weak_ptr<GestureRecognizer>> awaited;
        bool cancelled = false;
    };

    void deliver(const Touches& touches);
    void deliverEnded(View* hit, const Touches& finished);
    void cancelViewTouches(const Touches& current = {});
    void settle(GestureRecognizer& recognizer);

    std::unique_ptr<Sequence> sequence_;
    std::optional<Press> press_;
    std::vector<HeldEnd> held_;
    bool forwarding_ = false;
};

}  // namespace tovrin::ui
