#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <memory>
#include <optional>

#include "platform/ui/views/View.h"

namespace tovrin {

class NotificationCenter;

// Posted at every move of the keyboard while a tracking accessory rides on it, with the frame the
// keyboard moves to (accessory band included, window coordinates) under
// `ui::Keyboard::FrameEndUserInfoKey`: an animated move once, as it starts.
inline const QString KeyboardFrameDidChangeNotification =
    QStringLiteral("KeyboardFrameDidChangeNotification");

// An empty accessory that reports every move of the keyboard's host view it is put in, also while a
// finger drags the keyboard down over a list. It observes at most one host at a time: the one it
// last moved into.
class KeyboardTrackingInputAccessoryView : public ui::View {
    Q_OBJECT
public:
    // The notification goes to the centre given (the process's default one in the app).
    explicit KeyboardTrackingInputAccessoryView(std::shared_ptr<NotificationCenter> notificationCenter,
                                                QWidget* parent = nullptr);
    ~KeyboardTrackingInputAccessoryView() override;

    ui::View* observedSuperview() const { return qobject_cast<ui::View*>(observedSuperview_.data()); }
    void didChangeKeyboardFrame(const QRectF& frame);

protected:
    void willMoveToSuperview(ui::View* newSuperview) override;

private:
    void addSuperviewObserver(ui::View* superview);
    void removeSuperviewObserver();
    void superviewDidMove();

    std::shared_ptr<NotificationCenter> notificationCenter_;
    // A widget pointer: the host may be on its way out (a superview deleting its children).
    QPointer<QWidget> observedSuperview_;
    QMetaObject::Connection observation_;
    // A move and a resize of one change come as two signals; the frame goes out once.
    std::optional<QRectF> lastFrame_;
};

}  // namespace tovrin
