/*
 * Scrolls content by moving the view's bounds origin, and every offset change goes through
 * applyOffset. applyOffset updates the indicators, the subclass hook, accessibility, the refresh
 * control and the delegate. A pan drags the offset, rubber-banding past the ends; on release the
 * content stops, decays on, or bounces back. Wheel notches and keys glide the same way, while
 * touchpad deltas move at once. One guard object at a time owns the running offset animation:
 * deleting it cancels that animation, and each completion ends nothing unless it still owns the
 * guard. Pinches and zoom calls resize the delegate's zoom view about an anchor point.
 */
#include "platform/ui/scrolling/ScrollView.h"

#include <QApplication>
#include <QWheelEvent>
#include <cmath>

#include "platform/ui/accessibility/AccessibleView.h"
#include "platform/ui/accessibility/Announcements.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controls/RefreshControl.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/input/PanGestureRecognizer.h"
#include "platform/ui/input/PinchGestureRecognizer.h"
#include "platform/ui/views/Window.h"

namespace tovrin::ui {
namespace {

// Seconds taken by animated offset changes and zooms.
constexpr double AnimatedScrollDuration = 0.3;
// A throw loses this share of its speed every millisecond.
constexpr double DecelerationRate = 0.998;
// Content speed, in points per second, below which a release is no throw.
constexpr double MinimumThrowSpeed = 50;
// Seconds taken to bounce back from past an end or to settle on a page.
constexpr double BounceBackDuration = 0.4;

QWidget* makeIndicator(QWidget* parent) {
    // Indicators let the mouse through and stay out of the accessibility tree; they are hidden
    // until scrolling shows them.
    auto* indicator = new QWidget(parent);
    indicator->setAttribute(Qt::WA_TransparentForMouseEvents);
    indicator->setAttribute(Qt::WA_StyledBackground);
    indicator->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 90); border-radius: 1px;"));
    accessibility::keepOutOfTheTree(indicator);
    indicator->hide();
    return indicator;
}

// Progress 0 gives from and 1 gives to, with linear steps between.
QPointF mix(const QPointF& from, const QPointF& to, double progress) {
    return from + (to - from) * progress;
}

}  // namespace

ScrollView::ScrollView(QWidget* parent) : View(parent) {
    // The callbacks hold a QPointer, so one that fires after the view is gone does nothing.
    QPointer<ScrollView> self(this);
    pan_ = std::make_shared<PanGestureRecognizer>([self](GestureRecognizer&) {
        if (self) self->handlePan();
    });
    // A pan begins only in a direction this view can move.
    pan_->setBeginCondition(
        [self](const QPointF& translation) { return self && self->canScroll(translation); });
    addGestureRecognizer(pan_);
    pinch_ = std::make_shared<PinchGestureRecognizer>([self](GestureRecognizer&) {
        if (self) self->handlePinch();
    });
    addGestureRecognizer(pinch_);

    verticalIndicator_ = makeIndicator(this);
    horizontalIndicator_ = makeIndicator(this);
}

ScrollView::~ScrollView() = default;

QPointF ScrollView::minimumContentOffset() const {
    // The content inset lets the offset go negative: a top inset of 20 allows a vertical offset
    // down to -20.
    return QPointF(-contentInset_.left, -contentInset_.top);
}

QPointF ScrollView::maximumContentOffset() const {
    // Content 1000 high in bounds 600 with a bottom inset of 50 gives a maximum of 450. Content
    // shorter than the view gives the minimum, so the range is 0.
    const QPointF minimum = minimumContentOffset();
    const QSizeF size = bounds().size();
    return QPointF(std::max(minimum.x(), contentSize_.width() + contentInset_.right - size.width()),
                   std::max(minimum.y(), contentSize_.height() + contentInset_.bottom - size.height()));
}

QPointF ScrollView::clamped(const QPointF& offset) const {
    const QPointF minimum = minimumContentOffset();
    const QPointF maximum = maximumContentOffset();
    return QPointF(std::clamp(offset.x(), minimum.x(), maximum.x()),
                   std::clamp(offset.y(), minimum.y(), maximum.y()));
}

bool ScrollView::canScroll(const QPointF& translation) const {
    if (!scrollEnabled_) return false;
    const QPointF range = maximumContentOffset() - minimumContentOffset();
    // The larger component of the movement picks the axis, and a tie counts as vertical.
    // alwaysBounce lets an axis with no range still start a pan.
    if (std::abs(translation.y()) >= std::abs(translation.x())) return range.y() > 0 || alwaysBounceVertical_;
    return range.x() > 0 || alwaysBounceHorizontal_;
}

void ScrollView::setContentOffset(const QPointF& offset, bool animated) {
    // A running glide is finished first, so its end reaches the delegate. Deleting the guard stops
    // any other offset animation.
    if (decelerating_) finishGlide();
    delete animationGuard_;
    animationGuard_ = nullptr;
    if (!animated) {
        applyOffset(offset);
        return;
    }
    // The new guard marks this animation as the current one, and scrollTarget_ is where it heads.
    animationGuard_ = new QObject(this);
    scrollTarget_ = offset;
    const QPointF from = contentOffset();
    QPointer<ScrollView> self(this);
    AnimationOptions options;
    options.duration = AnimatedScrollDuration;
    // Tracked, not compared by address: the next guard often takes the freed one's address, and
    // the ended animation's completion, which comes later, would end the new one.
    const QPointer<QObject> guard = animationGuard_;
    ViewAnimation::run(
        options, animationGuard_,
        [self, from, offset](double progress) {
            if (self) self->applyOffset(mix(from, offset, progress));
        },
        [self, guard](bool finished) {
            // Only the animation that still owns the guard clears it and reports its end; a
            // replaced or cancelled one does nothing.
            if (!self || !guard || self->animationGuard_ != guard) return;
            self->animationGuard_->deleteLater();
            self->animationGuard_ = nullptr;
            if (auto delegate = self->delegate()) delegate->scrollViewDidEndScrollingAnimation(*self);
        });
}

QPointF ScrollView::destinationContentOffset() const {
    // While an animation runs, this is where it is heading; otherwise it is the current offset.
    if (!animationGuard_) return contentOffset();
    return decelerating_ ? glideTarget_ : scrollTarget_;
}

void ScrollView::applyOffset(const QPointF& offset) {
    // An unchanged offset notifies nobody.
    if (offset == contentOffset()) return;
    setBoundsOrigin(offset);
    updateIndicators();
    contentOffsetDidChange();
    accessibility::announceCurrentValue(this);
    if (refreshControl_) refreshControl_->scrollViewDidScroll(*this);
    if (auto delegate = this->delegate()) delegate->scrollViewDidScroll(*this);
}

void ScrollView::setContentSize(const QSizeF& size) {
    if (size == contentSize_) return;
    contentSize_ = size;
    updateIndicators();
}

void ScrollView::setContentInset(const EdgeInsets& insets) {
    if (insets == contentInset_) return;
    contentInset_ = insets;
    setNeedsLayout();
    // An inset that goes (the keyboard's, a wheel's) leaves no room past the content's end: content
    // resting beyond it comes back to the end, as it would from a throw. Beyond the start a refresh
    // control settles its own spinner's room, and a finger or a glide still moving ends where it ends.
    if (dragging_ || decelerating_ || animationGuard_) return;
    // With a maximum of 450, an offset of 500 moves back to 450, while an offset of -60 stays
    // where it is.
    const QPointF offset = contentOffset();
    const QPointF maximum = maximumContentOffset();
    const QPointF inside(std::min(offset.x(), maximum.x()), std::min(offset.y(), maximum.y()));
    if (inside != offset) applyOffset(inside);
}

void ScrollView::setScrollIndicatorInsets(const EdgeInsets& insets) {
    indicatorInsets_ = insets;
    updateIndicators();
}

void ScrollView::scrollRectToVisible(const QRectF& rect, bool animated) {
    // Moves the least distance that shows the rect. The top is checked after the bottom, so a rect
    // taller than the view shows its top. For example, with y from 0 to 600 visible, a rect from
    // 550 to 700 moves the offset to 100.
    const QRectF visible = bounds();
    QPointF offset = visible.topLeft();
    if (rect.bottom() > visible.bottom()) offset.ry() += rect.bottom() - visible.bottom();
    if (rect.top() < offset.y()) offset.setY(rect.top());
    if (rect.right() > visible.right()) offset.rx() += rect.right() - visible.right();
    if (rect.left() < offset.x()) offset.setX(rect.left());
    setContentOffset(clamped(offset), animated);
}

void ScrollView::setScrollEnabled(bool enabled) {
    scrollEnabled_ = enabled;
    // The pan recognizer is disabled too, so no drag can start.
    pan_->setEnabled(enabled);
}

void ScrollView::setShowsVerticalScrollIndicator(bool shows) {
    showsVertical_ = shows;
    updateIndicators();
}

void ScrollView::setShowsHorizontalScrollIndicator(bool shows) {
    showsHorizontal_ = shows;
    updateIndicators();
}

RefreshControl* ScrollView::refreshControl() const {
    return refreshControl_;
}

void ScrollView::setRefreshControl(RefreshControl* control) {
    refreshControl_ = control;
    setNeedsLayout();
}

void ScrollView::handlePan() {
    using State = GestureRecognizer::State;
    // The view may be outside any window, in which case the keyboard is left alone.
    Window* owner = window();
    switch (pan_->state()) {
        case State::Began:
            beginDrag();
            // The movement the pan began with, all of it when one event brought a whole drag.
            drag(pan_->translationInView(this));
            // With OnDrag, editing ends as soon as a drag starts.
            if (owner && keyboardDismissMode_ == KeyboardDismissMode::OnDrag) owner->endEditing(true);
            break;
        case State::Changed:
            drag(pan_->translationInView(this));
            if (owner && keyboardDismissMode_ == KeyboardDismissMode::Interactive) {
                // With Interactive, the keyboard follows the finger while the drag goes on.
                owner->keyboard().trackInteractiveDismissal(pan_->locationInView(nullptr));
            }
            break;
        case State::Ended:
        case State::Cancelled:
            drag(pan_->translationInView(this));
            // A cancelled pan ends with zero velocity, so it never throws.
            endDrag(pan_->state() == State::Ended ? pan_->velocityInView(this) : QPointF());
            // The keyboard decides from the vertical release speed whether its interactive
            // dismissal completes, and only then does editing end.
            if (owner && keyboardDismissMode_ == KeyboardDismissMode::Interactive &&
                owner->keyboard().endInteractiveDismissal(pan_->velocityInView(this).y())) {
                owner->endEditing(true);
            }
            break;
        default:
            break;
    }
}

void ScrollView::beginDrag() {
    // Touching stops any animation or glide at once, and its end is not reported to the delegate.
    delete animationGuard_;
    animationGuard_ = nullptr;
    decelerating_ = false;
    tracking_ = true;
    dragging_ = true;
    // Translations are totals since the pan began, so each drag step is measured from here.
    dragStartOffset_ = contentOffset();
    updateIndicators();
    if (auto delegate = this->delegate()) delegate->scrollViewWillBeginDragging(*this);
}

QPointF ScrollView::rubberBanded(const QPointF& offset) const {
    // With bounces off, the offset stops at the ends. Otherwise, with a maximum of 450, asking for
    // 500 gives 475.
    const QPointF inside = clamped(offset);
    if (!bounces_) return inside;
    // Past the ends the content moves half as far as the finger.
    return inside + (offset - inside) * 0.5;
}

void ScrollView::drag(const QPointF& translation) {
    if (!dragging_) return;
    QPointF offset = dragStartOffset_ - translation;
    const QPointF range = maximumContentOffset() - minimumContentOffset();
    // An axis with no range and no forced bounce stays where the drag began.
    if (range.x() <= 0 && !alwaysBounceHorizontal_) offset.setX(dragStartOffset_.x());
    if (range.y() <= 0 && !alwaysBounceVertical_) offset.setY(dragStartOffset_.y());
    applyOffset(rubberBanded(offset));
}

void ScrollView::endDrag(const QPointF& velocity) {
    if (!dragging_) return;
    // The delegate calls below may destroy the view, so self is checked after them.
    QPointer<ScrollView> self(this);
    tracking_ = false;
    dragging_ = false;
    // Content moves against the finger.
    QPointF speed = -velocity;
    // A speed above maximumThrowSpeed_ is scaled down while keeping its direction; a cap of 0 or
    // less means no cap.
    if (const double along = std::hypot(speed.x(), speed.y());
        maximumThrowSpeed_ > 0 && along > maximumThrowSpeed_)
        speed *= maximumThrowSpeed_ / along;
    const QPointF range = maximumContentOffset() - minimumContentOffset();
    // There is no throw along an axis that cannot scroll.
    if (range.x() <= 0) speed.setX(0);
    if (range.y() <= 0) speed.setY(0);
    const bool thrown = std::hypot(speed.x(), speed.y()) > MinimumThrowSpeed;
    // This is the distance per unit of speed for a decay that loses 0.2% each millisecond: 0.998 /
    // 0.002 / 1000 = 0.499. A throw at 1000 points per second therefore travels about 499 points.
    const double travel = DecelerationRate / (1 - DecelerationRate) / 1000.0;
    QPointF target = contentOffset() + (thrown ? speed * travel : QPointF());
    // Paging rounds the drag's starting offset to a page and moves one page from there when the
    // throw is fast or the pull exceeds half a page; otherwise the offset rounds to the nearest
    // page. For example, with pages 400 tall, a start at 800 and a pull of 250, the target is
    // 1200.
    if (pagingEnabled_) {
        const QSizeF page = bounds().size();
        auto snap = [](double start, double value, double size, double direction) {
            if (size <= 0) return value;
            const double current = std::round(start / size);
            const double moved = direction > 0   ? current + 1
                                 : direction < 0 ? current - 1
                                                 : std::round(value / size);
            return moved * size;
        };
        const QPointF start = dragStartOffset_;
        const QPointF pulled = contentOffset() - start;
        auto direction = [](double pull, double throwSpeed, double size) {
            if (std::abs(throwSpeed) > MinimumThrowSpeed) return throwSpeed;
            return std::abs(pull) > size / 2 ? pull : 0.0;
        };
        target = QPointF(snap(start.x(), contentOffset().x(), page.width(),
                              direction(pulled.x(), speed.x(), page.width())),
                         snap(start.y(), contentOffset().y(), page.height(),
                              direction(pulled.y(), speed.y(), page.height())));
    }
    target = clamped(target);
    // The content decelerates whenever the clamped target differs from where it rests now.
    const bool decelerates = target != contentOffset();
    auto delegate = this->delegate();
    const QPointF proposed = target;
    // The delegate may change the target; a changed target is clamped again.
    if (delegate) delegate->scrollViewWillEndDragging(*this, velocity, target);
    if (!self) return;
    if (target != proposed) target = clamped(target);
    if (refreshControl_) refreshControl_->scrollViewDidEndDragging(*this);
    if (delegate) delegate->scrollViewDidEndDragging(*this, decelerates);
    if (!self) return;
    if (!decelerates) {
        updateIndicators();
        return;
    }
    decelerating_ = true;
    if (delegate) delegate->scrollViewWillBeginDecelerating(*this);
    if (!self) return;
    // Released past an end, the content bounces back with ease-out rather than decaying.
    const bool outside = contentOffset() != clamped(contentOffset());
    const double speedAlong = std::hypot(speed.x(), speed.y());
    // A decay lasts until its speed falls to MinimumThrowSpeed. At 2000 points per second this is
    // ln(50 / 2000) / ln(0.998) / 1000 ≈ 1.84 s, kept between 0.2 and 3 s.
    const double duration =
        thrown && !outside && !pagingEnabled_
            ? std::clamp(std::log(MinimumThrowSpeed / speedAlong) / std::log(DecelerationRate) / 1000.0, 0.2,
                         3.0)
            : BounceBackDuration;
    glide(target, duration, thrown && !outside && !pagingEnabled_);
}

void ScrollView::glide(const QPointF& target, double duration, bool decay) {
    // glideTarget_ lets wheel notches and keys add to where the glide is going.
    glideTarget_ = target;
    animationGuard_ = new QObject(this);
    const QPointer<QObject> guard = animationGuard_;
    const QPointF from = contentOffset();
    QPointer<ScrollView> self(this);
    AnimationOptions options;
    options.duration = duration;
    // A decay runs on a linear clock and applies its own easing below, while a bounce eases out.
    options.curve = decay ? AnimationCurve::Linear : AnimationCurve::EaseOut;
    const double milliseconds = duration * 1000;
    ViewAnimation::run(
        options, animationGuard_,
        [self, from, target, decay, milliseconds](double progress) {
            if (!self) return;
            // Exponential decay, scaled so that it reaches the target at the end.
            const double eased = decay ? (1 - std::pow(DecelerationRate, progress * milliseconds)) /
                                             (1 - std::pow(DecelerationRate, milliseconds))
                                       : progress;
            self->applyOffset(mix(from, target, eased));
        },
        [self, guard](bool) {
            // Only the glide that still owns the guard finishes; one that was replaced ends
            // without a report.
            if (self && guard && self->animationGuard_ == guard) self->finishGlide();
        });
}

void ScrollView::finishGlide() {
    // Nothing happens when no glide runs, so callers may call this freely.
    if (!decelerating_) return;
    decelerating_ = false;
    if (animationGuard_) animationGuard_->deleteLater();
    animationGuard_ = nullptr;
    updateIndicators();
    if (auto delegate = this->delegate()) delegate->scrollViewDidEndDecelerating(*this);
}

// A notch moves the desktop's lines per notch, gliding there as a throw would; notches that come
// while it glides add to where it is going. Pixel deltas (touchpads) follow the fingers exactly.
void ScrollView::wheelEvent(QWheelEvent* event) {
    // Unused events are ignored so that Qt passes them on to the parent.
    if (!scrollEnabled_ || dragging_) {
        event->ignore();
        return;
    }
    if (!event->pixelDelta().isNull()) {
        // Touchpad deltas move the offset at once, without animation.
        const QPointF target = clamped(contentOffset() - QPointF(event->pixelDelta()));
        if (target == contentOffset()) return event->ignore();
        setContentOffset(target);
        return event->accept();
    }
    // angleDelta comes in eighths of a degree, 120 per notch, so one notch moves the system's
    // lines per notch times LineStep.
    QPointF delta = QPointF(event->angleDelta()) / 120.0 * QApplication::wheelScrollLines() * LineStep;
    // A wheel over content that only moves sideways moves it sideways.
    const QPointF range = maximumContentOffset() - minimumContentOffset();
    if (range.y() <= 0 && delta.x() == 0) delta = QPointF(delta.y(), 0);
    // Notches during a glide count from its target, so three quick notches travel three notches'
    // distance.
    const QPointF from = decelerating_ ? glideTarget_ : contentOffset();
    const QPointF target = clamped(from - delta);
    if (target == from) return event->ignore();
    glideAsThrown(target);
    event->accept();
}

void ScrollView::glideAsThrown(const QPointF& target) {
    QPointer<ScrollView> self(this);
    // The running animation is replaced without finishing the glide, so a series of notches
    // reports the start of deceleration once.
    delete animationGuard_;
    animationGuard_ = nullptr;
    if (!decelerating_) {
        decelerating_ = true;
        if (auto delegate = this->delegate()) delegate->scrollViewWillBeginDecelerating(*this);
        if (!self) return;
    }
    // The speed a throw needs to travel this far, and the time its decay takes to end.
    const QPointF distance = target - contentOffset();
    const double travelPerSpeed = DecelerationRate / (1 - DecelerationRate) / 1000.0;
    // This inverts the throw travel: 300 points away needs about 601 points per second, which
    // decays in about 1.24 s.
    const double speed = std::hypot(distance.x(), distance.y()) / travelPerSpeed;
    const double duration =
        speed > MinimumThrowSpeed
            ? std::clamp(std::log(MinimumThrowSpeed / speed) / std::log(DecelerationRate) / 1000.0, 0.2, 3.0)
            : 0.2;
    glide(target, duration, true);
}

void ScrollView::scrollToTop() {
    setContentOffset(QPointF(contentOffset().x(), minimumContentOffset().y()), true);
}

bool ScrollView::scrollForKey(int key) {
    if (!scrollEnabled_ || dragging_) return false;
    const QPointF from = decelerating_ ? glideTarget_ : contentOffset();
    // A page is the view's height minus two lines of overlap, and never less than one line.
    const double page = std::max(LineStep, bounds().height() - 2 * LineStep);
    QPointF target = from;
    switch (key) {
        case Qt::Key_Up:
            target.ry() -= LineStep * 2;
            break;
        case Qt::Key_Down:
            target.ry() += LineStep * 2;
            break;
        case Qt::Key_Left:
            target.rx() -= LineStep * 2;
            break;
        case Qt::Key_Right:
            target.rx() += LineStep * 2;
            break;
        case Qt::Key_PageUp:
            target.ry() -= page;
            break;
        case Qt::Key_PageDown:
            target.ry() += page;
            break;
        case Qt::Key_Home:
            target.setY(minimumContentOffset().y());
            break;
        case Qt::Key_End:
            target.setY(maximumContentOffset().y());
            break;
        default:
            return false;
    }
    target = clamped(target);
    // Returns false when the content is already at that end, leaving the key to others.
    if (target == from) return false;
    glideAsThrown(target);
    return true;
}

void ScrollView::layoutSubviews() {
    if (refreshControl_) {
        // The refresh control sits just above the content's top, in the room a negative offset
        // opens.
        refreshControl_->setFrame(
            QRectF(0, -RefreshControl::Height, bounds().width(), RefreshControl::Height));
    }
    updateIndicators();
}

void ScrollView::updateIndicators() {
    // An indicator shows only while the content moves and only along an axis whose content is
    // longer than the view.
    const bool moving = dragging_ || decelerating_ || tracking_;
    const QRectF area = QRectF(rect());
    const QSizeF size = area.size();
    if (showsVertical_ && moving && contentSize_.height() > size.height() && size.height() > 0) {
        const double visible = size.height() - indicatorInsets_.top - indicatorInsets_.bottom;
        // The length is the visible share of the track, at least 36: a view 600 high over content
        // 1200 high, with no insets, gives 300, moving along the other 300.
        const double length = std::max(36.0, visible * size.height() / contentSize_.height());
        const double travel = visible - length;
        const double range = std::max(1.0, contentSize_.height() - size.height());
        const double progress = std::clamp(contentOffset().y() / range, 0.0, 1.0);
        verticalIndicator_->setGeometry(
            pixelAligned(QRectF(size.width() - 5, indicatorInsets_.top + travel * progress, 2.5, length)));
        verticalIndicator_->show();
        verticalIndicator_->raise();
    } else {
        verticalIndicator_->hide();
    }
    if (showsHorizontal_ && moving && contentSize_.width() > size.width() && size.width() > 0) {
        const double visible = size.width() - indicatorInsets_.left - indicatorInsets_.right;
        const double length = std::max(36.0, visible * size.width() / contentSize_.width());
        const double range = std::max(1.0, contentSize_.width() - size.width());
        const double progress = std::clamp(contentOffset().x() / range, 0.0, 1.0);
        horizontalIndicator_->setGeometry(pixelAligned(
            QRectF(indicatorInsets_.left + (visible - length) * progress, size.height() - 5, length, 2.5)));
        horizontalIndicator_->show();
        horizontalIndicator_->raise();
    } else {
        horizontalIndicator_->hide();
    }
}

void ScrollView::applyZoom(double scale, const QPointF& anchor) {
    auto delegate = this->delegate();
    View* zoomed = delegate ? delegate->viewForZooming(*this) : nullptr;
    if (!zoomed) return;
    // The unscaled size is taken once, from the zoom view's frame at the first zoom.
    if (zoomBaseSize_.isEmpty()) zoomBaseSize_ = zoomed->frame().size() / zoomScale_;
    // The anchor keeps its place in the view: its content point is scaled, and the offset is set
    // so that it stays under the same view point.
    const QPointF inView = anchor - contentOffset();
    const QPointF inContent = anchor / zoomScale_;
    zoomScale_ = scale;
    const QSizeF size = zoomBaseSize_ * scale;
    zoomed->setFrame(QRectF(QPointF(0, 0), size));
    // Content size and offset are set directly, not through their setters, and the delegate hears
    // both of zoom and of scroll.
    contentSize_ = size;
    setBoundsOrigin(clamped(inContent * scale - inView));
    updateIndicators();
    contentOffsetDidChange();
    if (delegate) {
        delegate->scrollViewDidZoom(*this);
        delegate->scrollViewDidScroll(*this);
    }
}

void ScrollView::setZoomScale(double scale, bool animated) {
    // A maximum below the minimum is raised to it.
    scale = std::clamp(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
    const QPointF anchor = bounds().center();
    if (!animated) {
        applyZoom(scale, anchor);
        return;
    }
    const double from = zoomScale_;
    QPointer<ScrollView> self(this);
    AnimationOptions options;
    options.duration = AnimatedScrollDuration;
    // Each step zooms about the bounds center of that moment.
    ViewAnimation::run(options, this, [self, from, scale](double progress) {
        if (self) self->applyZoom(from + (scale - from) * progress, self->bounds().center());
    });
}

void ScrollView::zoomToRect(const QRectF& rect, bool animated) {
    if (rect.isEmpty()) return;
    const QSizeF size = bounds().size();
    // The scale fits the whole rect, so a 200×100 rect in a 400×400 view gives 2, then clamped to
    // the zoom limits.
    const double scale = std::clamp(std::min(size.width() / rect.width(), size.height() / rect.height()),
                                    minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
    const double from = zoomScale_;
    const QPointF fromOffset = contentOffset();
    QPointer<ScrollView> self(this);
    auto apply = [self, from, scale, fromOffset, rect, size](double progress) {
        if (!self) return;
        const double current = from + (scale - from) * progress;
        self->applyZoom(current, self->contentOffset());
        // The target centers the rect as scaled by the final scale.
        const QPointF target = rect.center() * scale - QPointF(size.width() / 2, size.height() / 2);
        self->applyOffset(self->clamped(mix(fromOffset, target, progress)));
    };
    if (!animated) {
        apply(1);
        return;
    }
    AnimationOptions options;
    options.duration = AnimatedScrollDuration;
    ViewAnimation::run(options, this, apply);
}

void ScrollView::handlePinch() {
    using State = GestureRecognizer::State;
    auto delegate = this->delegate();
    View* zoomed = delegate ? delegate->viewForZooming(*this) : nullptr;
    // Pinching needs a zoom view and a real range of scales.
    if (!zoomed || maximumZoomScale_ <= minimumZoomScale_) return;
    switch (pinch_->state()) {
        case State::Began:
            zooming_ = true;
            pinchStartScale_ = zoomScale_;
            delegate->scrollViewWillBeginZooming(*this, zoomed);
            break;
        case State::Changed:
            // The pinch multiplies the scale it began with and zooms about the fingers' location.
            applyZoom(std::clamp(pinchStartScale_ * pinch_->scale(), minimumZoomScale_, maximumZoomScale_),
                      pinch_->locationInView(this));
            break;
        case State::Ended:
        case State::Cancelled:
            zooming_ = false;
            if (auto current = this->delegate()) current->scrollViewDidEndZooming(*this, zoomed, zoomScale_);
            break;
        default:
            break;
    }
}

}  // namespace tovrin::ui
