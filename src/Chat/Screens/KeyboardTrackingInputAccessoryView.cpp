#include "Chat/Screens/KeyboardTrackingInputAccessoryView.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/input/Keyboard.h"

namespace tovrin {

KeyboardTrackingInputAccessoryView::KeyboardTrackingInputAccessoryView(
    std::shared_ptr<NotificationCenter> notificationCenter, QWidget* parent)
    : View(parent), notificationCenter_(std::move(notificationCenter)) {}

KeyboardTrackingInputAccessoryView::~KeyboardTrackingInputAccessoryView() {
    removeSuperviewObserver();
}

void KeyboardTrackingInputAccessoryView::willMoveToSuperview(ui::View* newSuperview) {
    removeSuperviewObserver();
    addSuperviewObserver(newSuperview);
}

void KeyboardTrackingInputAccessoryView::addSuperviewObserver(ui::View* superview) {
    if (observedSuperview_ || !superview) return;
    observedSuperview_ = superview;
    observation_ = connect(superview, &ui::View::geometryChanged, this, [this] { superviewDidMove(); });
}

void KeyboardTrackingInputAccessoryView::removeSuperviewObserver() {
    if (!observedSuperview_) return;
    disconnect(observation_);
    observedSuperview_ = nullptr;
    lastFrame_.reset();
}

void KeyboardTrackingInputAccessoryView::superviewDidMove() {
    const ui::View* host = observedSuperview();
    if (!host) return;
    // Where the keyboard stands rather than where its animation shows it: a rise or a fall is one
    // move, which the keyboard's own notice animates; a finger's drag is a move at each step.
    const ui::View* parent = host->superview();
    const QRectF frame = parent ? parent->convertRect(host->frame(), nullptr) : host->frame();
    if (frame == lastFrame_) return;
    lastFrame_ = frame;
    didChangeKeyboardFrame(frame);
}

void KeyboardTrackingInputAccessoryView::didChangeKeyboardFrame(const QRectF& frame) {
    if (notificationCenter_)
        notificationCenter_->post(KeyboardFrameDidChangeNotification, nullptr,
                                  {{ui::Keyboard::FrameEndUserInfoKey, frame}});
}

}  // namespace tovrin
