/*
 * Emulates a soft keyboard as one host view inside the window, with the accessory at the top and,
 * below it, either the drawn keys or the responder's input view. The host slides between a frame
 * just below the window's bottom edge and one resting on it. showFor and hide post will and did
 * notifications that carry both frames. A generation counter lets only the latest animation's
 * completion post its did notification or tear the views down. Every move of the host runs
 * hostMoved, which informs the accessibility layer and lays the accessory out again. Interactive
 * dismissal drags the host directly and leaves the decision to hide to the caller.
 */
#include "platform/ui/input/Keyboard.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/accessibility/AccessibleView.h"
#include "platform/ui/accessibility/Announcements.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/input/KeyboardKeys.h"
#include "platform/ui/text/Font.h"

namespace tovrin::ui {
namespace {

// Gives the fallback only when there is no view. A view with a zero-height frame is asked for the
// height that fits its current width, so a freshly made accessory still counts.
double heightOf(const std::shared_ptr<View>& view, double fallback) {
    if (!view) return fallback;
    const double height = view->frame().height();
    return height > 0 ? height : view->sizeThatFits(QSizeF(view->frame().width(), 0)).height();
}

// Takes touches on the keys and on an accessory that takes them. The band of an accessory that takes
// none (one that only follows the keyboard) passes them on, through the touch dispatcher's hit test,
// to the views beneath it.
class KeyboardHost : public View {
public:
    explicit KeyboardHost(QWidget* parent) : View(parent) {}

    void setPassThroughHeight(double height) { passThroughHeight_ = height; }
    // The accessory (the Done bar) stands above the keys: read first.
    QWidgetList accessibilityOrder(QWidgetList shown) const override {
        return accessibility::inReadingOrder(std::move(shown));
    }
    // Points in the top passThroughHeight_ band fall outside, so the hit test goes on to the views
    // beneath. With a 44-point accessory that takes no touches, a touch at y 30 misses the host
    // and one at y 50 reaches the keys.
    bool pointInside(const QPointF& point) const override {
        return point.y() >= passThroughHeight_ && View::pointInside(point);
    }

private:
    double passThroughHeight_ = 0;
};

}  // namespace

const QString Keyboard::WillShowNotification = QStringLiteral("KeyboardWillShowNotification");
const QString Keyboard::DidShowNotification = QStringLiteral("KeyboardDidShowNotification");
const QString Keyboard::WillHideNotification = QStringLiteral("KeyboardWillHideNotification");
const QString Keyboard::DidHideNotification = QStringLiteral("KeyboardDidHideNotification");
const QString Keyboard::FrameBeginUserInfoKey = QStringLiteral("KeyboardFrameBeginUserInfoKey");
const QString Keyboard::FrameEndUserInfoKey = QStringLiteral("KeyboardFrameEndUserInfoKey");
const QString Keyboard::AnimationDurationUserInfoKey = QStringLiteral("KeyboardAnimationDurationUserInfoKey");

Keyboard::Keyboard(View* window, std::shared_ptr<NotificationCenter> notificationCenter)
    : window_(window), notificationCenter_(std::move(notificationCenter)) {
    // The host is a child of the window and starts hidden. Every change of its geometry, animated
    // or not, runs hostMoved.
    host_ = new KeyboardHost(window);
    host_->setAccessibilityIdentifier(QStringLiteral("Keyboard"));
    // Heard as what it is, so that what lies beneath it can be told from outside.
    host_->setAccessibilityLabel(QStringLiteral("Keyboard"));
    host_->hide();
    connect(host_, &View::geometryChanged, this, [this] { hostMoved(); });
}

Keyboard::~Keyboard() {
    // Input views are their responders'; give them back before the host goes.
    if (inputView_) inputView_->removeFromSuperview();
    if (accessoryView_) accessoryView_->removeFromSuperview();
}

KeyboardKeys* Keyboard::keys() const {
    // Made when first asked for: most launches show no keyboard before their first frame.
    if (!keys_ && host_) {
        // Lowered so that the accessory and any input view added later stay above the keys. It is
        // placed under the accessory at the panel height.
        keys_ = new KeyboardKeys(host_);
        keys_->lower();
        keys_->setFrame(QRectF(0, heightOf(accessoryView_, 0), window_->bounds().width(), panelHeight()));
    }
    return keys_;
}

QRectF Keyboard::frame() const {
    return host_ ? host_->frame() : QRectF();
}

QRectF Keyboard::opaqueFrame() const {
    const QRectF whole = frame();
    const bool passesThrough = accessoryView_ && !accessoryView_->isUserInteractionEnabled();
    return passesThrough ? whole.adjusted(0, heightOf(accessoryView_, 0), 0, 0) : whole;
}

// Rests on the bottom edge. In an 800-point-tall window with the 216-point keys and a 44-point
// accessory, the frame starts at y 540 and is 260 tall.
QRectF Keyboard::shownFrame() const {
    const QRectF area = window_->bounds();
    const double height = panelHeight() + heightOf(accessoryView_, 0);
    return QRectF(0, area.height() - height, area.width(), height);
}

QRectF Keyboard::hiddenFrame() const {
    // The shown frame moved down by its own height, so its top lies on the window's bottom edge (y
    // 800 in that example) and none of it shows.
    const QRectF shown = shownFrame();
    return shown.translated(0, shown.height());
}

double Keyboard::panelHeight() const {
    // Uses the input view's own height when there is one, otherwise 216 with keys and 0 for an
    // accessory alone.
    return heightOf(inputView_, showsKeys_ ? KeysHeight : 0);
}

void Keyboard::install(const std::shared_ptr<View>& input, const std::shared_ptr<View>& accessory,
                       bool withKeys) {
    // An old view leaves the host only if it plays neither role now. A view that stays, or that
    // moves from input to accessory, is not taken out and added again.
    if (inputView_ && inputView_ != input && inputView_ != accessory) inputView_->removeFromSuperview();
    if (accessoryView_ && accessoryView_ != accessory && accessoryView_ != input) {
        accessoryView_->removeFromSuperview();
    }
    inputView_ = input;
    accessoryView_ = accessory;
    showsKeys_ = withKeys;
    if (inputView_) host_->addSubview(inputView_.get());
    if (accessoryView_) host_->addSubview(accessoryView_.get());
    // keys() makes the keys on first use. They stay hidden while an input view takes their place
    // or while no keys are wanted.
    keys()->setHidden(inputView_ != nullptr || !showsKeys_);
    layoutHost();
}

void Keyboard::layoutHost() {
    const double width = window_->bounds().width();
    const double accessoryHeight = heightOf(accessoryView_, 0);
    const double inputHeight = panelHeight();
    if (accessoryView_) accessoryView_->setFrame(QRectF(0, 0, width, accessoryHeight));
    // The pass-through band covers the accessory only when the accessory takes no touches; an
    // interactive accessory leaves the whole host hit-testable.
    static_cast<KeyboardHost*>(host_.data())
        ->setPassThroughHeight(accessoryView_ && !accessoryView_->isUserInteractionEnabled() ? accessoryHeight
                                                                                             : 0);
    const QRectF below(0, accessoryHeight, width, inputHeight);
    if (inputView_) inputView_->setFrame(below);
    if (keys_) keys_->setFrame(below);
}

void Keyboard::showFor(View* responder) {
    std::shared_ptr<View> accessory;
    // The accessory is the first one found while walking from the responder up its chain of next
    // responders.
    for (const Responder* current = responder; current && !accessory; current = current->nextResponder()) {
        accessory = current->inputAccessoryView();
    }
    // Captured before install changes the views, so a keyboard that is already up animates from
    // where it stands rather than from below the window.
    const QRectF begin = visible_ ? host_->frame() : QRectF();
    // Keys are wanted for a text input or for a responder with an input view, and an input view
    // then hides them anyway. A responder with neither gets the accessory alone.
    install(responder->inputView(), accessory, responder->isTextInput() || responder->inputView());
    keys()->serve(responder);
    const QRectF end = shownFrame();
    const QRectF from = visible_ ? begin : hiddenFrame();
    visible_ = true;
    // Each show or hide bumps the generation. A completion with a stale generation belongs to an
    // animation that a later showFor or hide overtook, and it does nothing.
    const int generation = ++generation_;
    host_->show();
    host_->raise();
    // Placed at the start frame without animation so that the slide begins there.
    ViewAnimation::performWithoutAnimation([this, from] { host_->setFrame(from); });
    post(WillShowNotification, from, end);
    QPointer<Keyboard> self(this);
    ViewAnimation::animate(
        AnimationDuration, [this, end] { host_->setFrame(end); },
        [self, generation, from, end](bool) {
            if (self && self->generation_ == generation) self->post(DidShowNotification, from, end);
        });
}

void Keyboard::hide() {
    if (!visible_) return;
    visible_ = false;
    const int generation = ++generation_;
    const QRectF from = host_->frame();
    const QRectF end = hiddenFrame();
    post(WillHideNotification, from, end);
    QPointer<Keyboard> self(this);
    ViewAnimation::animate(
        AnimationDuration, [this, end] { host_->setFrame(end); },
        [self, generation, from, end](bool) {
            // Tear-down waits for the slide to end. It is skipped when a newer showFor began in
            // the meantime, which would otherwise lose its freshly installed views.
            if (!self || self->generation_ != generation) return;
            // Empties the host: it removes the input and accessory views, goes back to keys, and
            // detaches the keys from any responder.
            self->install(nullptr, nullptr, true);
            self->keys()->serve(nullptr);
            self->host_->hide();
            self->post(DidHideNotification, from, end);
        });
}

void Keyboard::hostMoved() {
    // What lies beneath where it stood and where it stands may have come into sight or left it.
    const QRect now = host_->isVisible() ? host_->geometry() : QRect();
    accessibility::weighSightBeneath(host_, now.united(coveredArea_));
    coveredArea_ = now;
    if (!accessoryView_) return;
    accessoryView_->setNeedsLayout();
    accessoryView_->layoutIfNeeded();
}

void Keyboard::windowDidResize() {
    if (!host_) return;
    layoutHost();
    // Snaps to the frame for the new size without animation, keeping whichever of shown or hidden
    // applies.
    ViewAnimation::performWithoutAnimation(
        [this] { host_->setFrame(visible_ ? shownFrame() : hiddenFrame()); });
}

void Keyboard::trackInteractiveDismissal(const QPointF& windowLocation) {
    if (!visible_) return;
    const QRectF shown = shownFrame();
    // Takes the finger's offset below the shown top, clamped to the panel's height. With the top
    // at 540 and a height of 260, a finger at y 600 moves the host down 60, a finger at 900 moves
    // it fully out (260), and a finger above 540 leaves it in place.
    const double offset = std::clamp(windowLocation.y() - shown.top(), 0.0, shown.height());
    ViewAnimation::performWithoutAnimation(
        [this, shown, offset] { host_->setFrame(shown.translated(0, offset)); });
}

bool Keyboard::endInteractiveDismissal(double velocityY) {
    if (!visible_) return false;
    const QRectF shown = shownFrame();
    const double offset = host_->frame().top() - shown.top();
    // Not dragged down at all, so there is nothing to decide and nothing to animate.
    if (offset <= 0) return false;
    // Goes on a downward fling or once past half its height, since 140 of 260 exceeds 130. It does
    // not hide itself; the caller calls hide, which slides on from where the host stands.
    if (velocityY > 0 || offset > shown.height() / 2) return true;
    // Otherwise the host springs back to the shown frame.
    ViewAnimation::animate(AnimationDuration, [this, shown] { host_->setFrame(shown); });
    return false;
}

void Keyboard::post(const QString& name, const QRectF& begin, const QRectF& end) {
    // Posted with no sender. The user info carries both frames as QRectF and the duration in
    // seconds.
    notificationCenter_->post(name, nullptr,
                              {{FrameBeginUserInfoKey, begin},
                               {FrameEndUserInfoKey, end},
                               {AnimationDurationUserInfoKey, AnimationDuration}});
}

}  // namespace tovrin::ui
