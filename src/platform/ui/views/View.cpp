#include "platform/ui/views/View.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>
#include <algorithm>

#include "platform/foundation/FirstFrame.h"
#include "platform/ui/accessibility/AccessibleView.h"
#include "platform/ui/accessibility/Announcements.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/MenuController.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/input/GestureRecognizer.h"
#include "platform/ui/views/LayoutConstraint.h"
#include "platform/ui/views/Window.h"

namespace tovrin::ui {
namespace {

enum AnimatedProperty { FrameProperty, TransformProperty, AlphaProperty };

QRectF interpolate(const QRectF& from, const QRectF& to, double progress) {
    auto mix = [progress](double a, double b) { return a + (b - a) * progress; };
    return QRectF(mix(from.x(), to.x()), mix(from.y(), to.y()), mix(from.width(), to.width()),
                  mix(from.height(), to.height()));
}

bool isInShownWindow(const QWidget* widget) {
    const auto* window = qobject_cast<const Window*>(widget->window());
    return window && window->isVisible();
}

// Moving a subtree into or out of a shown window makes its view controllers appear or disappear.
class AppearanceChange {
public:
    AppearanceChange(QWidget* moved, const QWidget* destination) {
        const bool was = isInShownWindow(moved);
        appearing_ = destination && isInShownWindow(destination);
        if (was == appearing_) return;
        controllers_ = ViewController::automaticallyForwardedControllers(moved);
        for (auto& controller : controllers_) controller->beginAppearanceTransition(appearing_, false);
    }
    ~AppearanceChange() {
        for (auto& controller : controllers_) controller->endAppearanceTransition();
    }

private:
    bool appearing_ = false;
    std::vector<std::shared_ptr<ViewController>> controllers_;
};

}  // namespace

QPointF Touch::locationInView(const View* target) const {
    if (!target) return windowLocation;
    return target->convertPointFrom(windowLocation, nullptr);
}

void Responder::touchesBegan(const Touches& touches) {
    if (auto* next = nextResponder()) next->touchesBegan(touches);
}
void Responder::touchesMoved(const Touches& touches) {
    if (auto* next = nextResponder()) next->touchesMoved(touches);
}
void Responder::touchesEnded(const Touches& touches) {
    if (auto* next = nextResponder()) next->touchesEnded(touches);
}
void Responder::touchesCancelled(const Touches& touches) {
    if (auto* next = nextResponder()) next->touchesCancelled(touches);
}
bool Responder::canPerformAction(const QString& action, const QObject* sender) const {
    const Responder* next = nextResponder();
    return next && next->canPerformAction(action, sender);
}
bool Responder::performMenuAction(const QString& action, QObject* sender) {
    Responder* next = nextResponder();
    return next && next->performMenuAction(action, sender);
}

View* enclosingView(const QWidget* widget) {
    for (auto* current = const_cast<QWidget*>(widget); current; current = current->parentWidget()) {
        if (auto* view = qobject_cast<View*>(current)) return view;
    }
    return nullptr;
}

namespace {
// Views drawn with an alpha of their own below 1; while there are none, nothing is multiplied.
int translucentViews = 0;
}  // namespace

View::View(QWidget* parent) : QWidget(parent) {
    setGeometry(0, 0, 0, 0);
    setFocusPolicy(Qt::NoFocus);
    // Laid out at the first pass of the view it is made in.
    markSuperviewsForLayout();
    // Made inside a shown view, it shows too, as an added subview would.
    if (parent) show();
}

View::~View() {
    accessibility::goesAway(this);
    if (presentedAlpha_ < 1 && !graphicsEffect()) --translucentViews;
    auto* owner = window();
    if (!owner || owner == this) return;
    if (owner->firstResponder() == this) owner->forgetFirstResponder();
    // Qt takes the focus from an editor inside as it deletes it, once this is no longer a view: it
    // goes now, while the window can still look at the control it outlines.
    if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus)) focus->clearFocus();
}

void View::addSubview(QWidget* view) {
    attach(view, [view] { view->raise(); });
}

void View::insertSubviewBelow(QWidget* view, QWidget* sibling) {
    attach(view, [view, sibling] {
        if (sibling && sibling->parentWidget() == view->parentWidget()) {
            view->stackUnder(sibling);
        } else {
            view->raise();
        }
    });
}

void View::insertSubviewAbove(QWidget* view, QWidget* sibling) {
    attach(view, [view, sibling] {
        view->raise();
        if (!sibling || sibling->parentWidget() != view->parentWidget()) return;
        // Everything that stood above the sibling goes back above the new view.
        const auto siblings = view->parentWidget()->children();
        bool above = false;
        for (QObject* object : siblings) {
            auto* widget = qobject_cast<QWidget*>(object);
            if (!widget || widget == view) continue;
            if (above) widget->raise();
            if (widget == sibling) above = true;
        }
    });
}

void View::attach(QWidget* view, const std::function<void()>& placement) {
    if (!view || view == this) return;
    auto* child = qobject_cast<View*>(view);
    QWidget* container = subviewContainer();
    const bool explicitlyHidden = view->isHidden() && view->testAttribute(Qt::WA_WState_ExplicitShowHide);
    // Only a tint that differs where the view now stands is news to it and to every view inside: a
    // screen moved back under a tab bar of the same tint repaints nothing for it.
    const QColor tintBefore = child ? child->tintColor() : QColor();
    if (child) child->willMoveToSuperview(this);
    {
        AppearanceChange change(view, container);
        if (view->parentWidget() != container) view->setParent(container);
        placement();
        if (!explicitlyHidden) view->show();
        if (child) child->applyGeometry();
    }
    if (child) {
        child->didMoveToSuperview();
        if (child->tintColor() != tintBefore) child->notifyTintChanged();
    }
}

void View::bringSubviewToFront(QWidget* view) {
    if (view && view->parentWidget() == subviewContainer()) view->raise();
}

void View::sendSubviewToBack(QWidget* view) {
    if (view && view->parentWidget() == subviewContainer()) view->lower();
}

void View::removeFromSuperview() {
    if (!parentWidget()) return;
    willMoveToSuperview(nullptr);
    if (auto* owner = window();
        owner && owner->firstResponder() && owner->firstResponder()->isDescendantOf(this)) {
        owner->forgetFirstResponder();
    }
    {
        AppearanceChange change(this, nullptr);
        setParent(nullptr);
    }
    didMoveToSuperview();
}

View* View::superview() const {
    return isWindow() ? nullptr : enclosingView(parentWidget());
}

std::vector<View*> View::subviews() const {
    std::vector<View*> views;
    for (QObject* object : subviewContainer()->children()) {
        if (auto* view = qobject_cast<View*>(object)) views.push_back(view);
    }
    return views;
}

Window* View::window() const {
    return qobject_cast<Window*>(QWidget::window());
}

bool View::isDescendantOf(const QWidget* view) const {
    for (const QWidget* current = this; current; current = current->parentWidget()) {
        if (current == view) return true;
    }
    return false;
}

QRectF View::frame() const {
    return frame_;
}

void View::setFrame(const QRectF& frame) {
    if (frame == frame_ && frame == presentedFrame_) return;
    const QSizeF oldSize = frame_.size();
    frame_ = frame;
    if (ViewAnimation::isCapturing()) {
        const QRectF from = presentedFrame_;
        QPointer<View> self(this);
        ViewAnimation::addTrack(this, FrameProperty, [self, from, frame](double progress) {
            if (self) self->setPresentedFrame(interpolate(from, frame, progress));
        });
    } else {
        ViewAnimation::cancelTrack(this, FrameProperty);
        setPresentedFrame(frame);
    }
    if (oldSize != frame.size()) setNeedsLayout();
}

void View::setCenter(const QPointF& center) {
    QRectF frame = frame_;
    frame.moveCenter(center);
    setFrame(frame);
}

void View::setTransform(const Transform& transform) {
    transform_ = transform;
    if (ViewAnimation::isCapturing()) {
        const Transform from = presentedTransform_;
        QPointer<View> self(this);
        ViewAnimation::addTrack(this, TransformProperty, [self, from, transform](double progress) {
            if (self) self->setPresentedTransform(Transform::interpolate(from, transform, progress));
        });
    } else {
        ViewAnimation::cancelTrack(this, TransformProperty);
        setPresentedTransform(transform);
    }
}

void View::setAccessibilityValue(const QString& value) {
    if (accessibilityValue_ == value && accessibilityValue_.isNull() == value.isNull()) return;
    accessibilityValue_ = value;
    accessibility::announceValue(this, value);
}

void View::accessibilityLabelDidChange() {
    if (!QAccessible::isActive()) return;
    QString label = accessibilityLabel();
    if (label == announcedLabel_) return;
    announcedLabel_ = std::move(label);
    accessibility::announce(this, QAccessible::NameChanged);
    accessibility::announce(accessibilitySpeaker(), QAccessible::NameChanged);
}

void View::accessibilityValueDidChange() {
    if (!QAccessible::isActive()) return;
    QString value = accessibilityValue();
    if (value == announcedValue_) return;
    announcedValue_ = value;
    accessibility::announceValue(this, value);
}

void View::setAlpha(double alpha) {
    alpha = std::clamp(alpha, 0.0, 1.0);
    // A transparent view is as hidden to a screen reader as to the eye.
    const bool shownChanged = (alpha_ <= 0) != (alpha <= 0);
    const bool touchableChanged = (alpha_ < MinimumTouchableAlpha) != (alpha < MinimumTouchableAlpha);
    alpha_ = alpha;
    if (shownChanged) accessibility::weighSightOf(this);
    if (touchableChanged) coveringMayHaveChanged(alpha >= MinimumTouchableAlpha);
    if (ViewAnimation::isCapturing()) {
        const double from = presentedAlpha_;
        QPointer<View> self(this);
        ViewAnimation::addTrack(this, AlphaProperty, [self, from, alpha](double progress) {
            if (self) self->applyAlpha(from + (alpha - from) * progress);
        });
    } else {
        ViewAnimation::cancelTrack(this, AlphaProperty);
        applyAlpha(alpha);
    }
}

// A view and its subviews paint with their alpha as they paint: an opacity effect would draw the
// subtree into a picture at every frame of a fade (a window-sized one for an alert's dimming). Only
// a view holding widgets of Qt's (an editor, a web page), which paint without the view's opacity, is
// drawn through an effect.
void View::applyAlpha(double alpha) {
    if (alpha == presentedAlpha_) return;
    const bool wasTranslucent = presentedAlpha_ < 1;
    presentedAlpha_ = alpha;
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    if (!wasTranslucent && alpha < 1 && holdsWidgetsOfQt()) {
        effect = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(effect);
    }
    if (effect) {
        if (alpha < 1) {
            effect->setOpacity(alpha);
        } else {
            setGraphicsEffect(nullptr);
        }
        return;
    }
    if (wasTranslucent != (alpha < 1)) {
        translucentViews += alpha < 1 ? 1 : -1;
        // Drawn translucent, the subtree's opaque views let what lies beneath show.
        updateOpaqueness();
        for (View* view : findChildren<View*>()) view->updateOpaqueness();
    }
    update();
}

bool View::holdsWidgetsOfQt() const {
    const QList<QWidget*> widgets = findChildren<QWidget*>();
    return std::any_of(widgets.begin(), widgets.end(), [this](QWidget* widget) {
        return qobject_cast<View*>(widget) == nullptr && widget->isVisibleTo(this);
    });
}

double View::paintedOpacity() const {
    if (translucentViews == 0) return 1;
    double opacity = 1;
    for (const QWidget* widget = this; widget; widget = widget->parentWidget()) {
        const auto* view = qobject_cast<const View*>(widget);
        if (view && !view->graphicsEffect()) opacity *= view->presentedAlpha_;
    }
    return opacity;
}

void View::setPresentedFrame(const QRectF& frame) {
    presentedFrame_ = frame;
    applyGeometry();
}

void View::setPresentedTransform(const Transform& transform) {
    presentedTransform_ = transform;
    applyGeometry();
}

QRect View::shownGeometry() const {
    const auto* parent = qobject_cast<const View*>(parentWidget());
    const QPointF shift = parent ? parent->boundsOrigin_ : QPointF();
    return pixelAligned(presentedTransform_.apply(presentedFrame_).translated(-shift));
}

void View::applyGeometry() {
    // A view without a superview keeps its geometry too, so that adding it later places it.
    if (qobject_cast<Window*>(this)) return;
    applyingGeometry_ = true;
    setGeometry(shownGeometry());
    applyingGeometry_ = false;
}

void View::setBoundsOrigin(const QPointF& origin) {
    if (origin == boundsOrigin_) return;
    boundsOrigin_ = origin;
    for (QObject* object : children()) {
        if (auto* child = qobject_cast<View*>(object)) child->applyGeometry();
    }
}

bool View::isShowingModelGeometry() const {
    // A transformed view is only ever placed by the toolkit.
    return !presentedTransform_.isIdentity() || geometry() == shownGeometry();
}

// A value set again unchanged paints nothing: a view re-set at every frame (the focus ring, a cell
// configured again) would otherwise repaint itself and whatever lies under it each time.
void View::setBackgroundColor(const QColor& color) {
    if (color == backgroundColor_) return;
    backgroundColor_ = color;
    updateOpaqueness();
    update();
}

void View::updateOpaqueness() {
    // A view that fills its whole rectangle says so: Qt then paints nothing that lies wholly under
    // it, and repaints none of its superviews for its own changes. A faded one, or one in a faded
    // superview, does not.
    const bool opaque = fillsBounds() && paintedOpacity() >= 1;
    if (testAttribute(Qt::WA_OpaquePaintEvent) != opaque) setAttribute(Qt::WA_OpaquePaintEvent, opaque);
}

bool View::fillsBounds() const {
    return backgroundColor_.isValid() && backgroundColor_.alpha() == 255 && cornerRadius_ <= 0;
}

QColor View::tintColor() const {
    for (const View* view = this; view; view = view->superview()) {
        if (view->tintColor_.isValid()) return view->tintColor_;
    }
    return QColor::fromRgbF(0, 0.478f, 1);
}

void View::setTintColor(const QColor& color) {
    if (color == tintColor_) return;
    tintColor_ = color;
    notifyTintChanged();
}

void View::notifyTintChanged() {
    tintColorDidChange();
    for (View* child : subviews()) {
        if (!child->tintColor_.isValid()) child->notifyTintChanged();
    }
}

void View::setCornerRadius(double radius) {
    if (radius == cornerRadius_) return;
    cornerRadius_ = radius;
    updateOpaqueness();
    update();
}

void View::setBorder(double width, const QColor& color) {
    if (width == borderWidth_ && color == borderColor_) return;
    borderWidth_ = width;
    borderColor_ = color;
    update();
}

void View::setNeedsLayout() {
    needsLayout_ = true;
    markSuperviewsForLayout();
    if (layoutPosted_) return;
    layoutPosted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            layoutPosted_ = false;
            // Lay out from the topmost view that waits, so that superviews place subviews first.
            View* top = this;
            for (View* view = superview(); view && view->needsLayout_; view = view->superview()) top = view;
            top->layoutIfNeeded();
        },
        Qt::QueuedConnection);
}

void View::layoutIfNeeded() {
    if (needsLayout_) runLayout();
    // Only the branches that lead to a view waiting for its layout are walked: a pass over a shown
    // screen (each view of a subtree coming into a window lays out what it holds) costs what waits,
    // not the whole tree at every level.
    if (!subviewNeedsLayout_) return;
    subviewNeedsLayout_ = false;
    for (View* child : subviews()) {
        if (child->needsLayout_ || child->subviewNeedsLayout_) child->layoutIfNeeded();
    }
}

// Every view up to the window learns that something below waits for a layout, so that a pass from
// any of them reaches it. A view already told has told those above it.
void View::markSuperviewsForLayout() {
    for (View* view = superview(); view && !view->subviewNeedsLayout_; view = view->superview())
        view->subviewNeedsLayout_ = true;
}

void View::runLayout() {
    needsLayout_ = false;
    if (viewController_) viewController_->viewWillLayoutSubviews();
    layoutSubviews();
    if (viewController_) viewController_->viewDidLayoutSubviews();
}

QSizeF View::sizeThatFits(const QSizeF& size) const {
    const QSizeF intrinsic = intrinsicContentSize();
    return QSizeF(intrinsic.width() >= 0 ? intrinsic.width() : frame_.width(),
                  intrinsic.height() >= 0 ? intrinsic.height() : frame_.height());
}

void View::sizeToFit() {
    setFrame(QRectF(frame_.topLeft(), sizeThatFits(frame_.size())));
}

void View::invalidateIntrinsicContentSize() {
    if (auto* parent = superview()) parent->setNeedsLayout();
}

void View::addConstraint(std::shared_ptr<LayoutConstraint> constraint) {
    constraint->setOwner(this);
    constraints_.push_back(std::move(constraint));
    setNeedsLayout();
}

void View::removeConstraint(const std::shared_ptr<LayoutConstraint>& constraint) {
    const auto found = std::find(constraints_.begin(), constraints_.end(), constraint);
    if (found == constraints_.end()) return;
    constraint->setOwner(nullptr);
    constraints_.erase(found);
    setNeedsLayout();
}

QRectF View::externalFrame() const {
    const auto* parent = qobject_cast<const View*>(parentWidget());
    return QRectF(geometry()).translated(parent ? parent->boundsOrigin_ : QPointF());
}

namespace {

QPointF originOf(const QWidget* widget) {
    const auto* view = qobject_cast<const View*>(widget);
    return view ? view->bounds().topLeft() : QPointF();
}

}  // namespace

QPointF View::convertPoint(const QPointF& point, const QWidget* toView) const {
    const QPointF global = mapToGlobal(point - boundsOrigin_);
    const QWidget* target = toView ? toView : QWidget::window();
    return target->mapFromGlobal(global) + originOf(target);
}

QRectF View::convertRect(const QRectF& rect, const QWidget* toView) const {
    return QRectF(convertPoint(rect.topLeft(), toView), rect.size());
}

QPointF View::convertPointFrom(const QPointF& point, const QWidget* fromView) const {
    const QWidget* source = fromView ? fromView : QWidget::window();
    return mapFromGlobal(source->mapToGlobal(point - originOf(source))) + boundsOrigin_;
}

QRectF View::convertRectFrom(const QRectF& rect, const QWidget* fromView) const {
    return QRectF(convertPointFrom(rect.topLeft(), fromView), rect.size());
}

View* View::hitTest(const QPointF& point) {
    if (isHidden() || !isUserInteractionEnabled() || alpha_ < MinimumTouchableAlpha || !isEnabled())
        return nullptr;
    if (!pointInside(point)) return nullptr;
    const auto children = subviewContainer()->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* widget = qobject_cast<QWidget*>(*it);
        if (!widget || widget->isHidden()) continue;
        const QPointF local = widget->mapFrom(this, point);
        if (auto* view = qobject_cast<View*>(widget)) {
            if (View* hit = view->hitTest(local)) return hit;
        } else if (QRectF(widget->rect()).contains(local) &&
                   !widget->testAttribute(Qt::WA_TransparentForMouseEvents)) {
            return this;
        }
    }
    return this;
}

bool View::pointInside(const QPointF& point) const {
    // The far edges belong to the neighbour: a pixel row just below a view is not inside it.
    return point.x() >= 0 && point.y() >= 0 && point.x() < width() && point.y() < height();
}

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer) {
    if (auto* previous = recognizer->view(); previous && previous != this) {
        previous->removeGestureRecognizer(recognizer);
    }
    recognizer->setView(this);
    gestureRecognizers_.push_back(std::move(recognizer));
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    if (std::erase(gestureRecognizers_, recognizer) > 0) recognizer->setView(nullptr);
}

Responder* View::nextResponder() const {
    if (viewController_) return viewController_;
    return superview();
}

bool View::becomeFirstResponder() {
    Window* owner = window();
    if (!owner || !canBecomeFirstResponder()) return false;
    return owner->makeFirstResponder(this);
}

bool View::resignFirstResponder() {
    Window* owner = window();
    if (!owner || owner->firstResponder() != this) return true;
    return owner->makeFirstResponder(nullptr);
}

bool View::isFirstResponder() const {
    Window* owner = window();
    return owner && owner->firstResponder() == this;
}

void View::caretDidMove() {
    if (Window* owner = window(); owner && owner->firstResponder() == this) owner->setNeedsCaretInSight();
}

bool View::endEditing(bool force) {
    Window* owner = window();
    View* responder = owner ? owner->firstResponder() : nullptr;
    if (!responder || !responder->isDescendantOf(this)) return true;
    if (force) {
        owner->forceResignFirstResponder();
        return true;
    }
    return responder->resignFirstResponder();
}

void View::reloadInputViews() {
    if (isFirstResponder()) window()->reloadKeyboard();
}

void View::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double opacity = paintedOpacity();
    if (opacity <= 0) return;
    painter.setOpacity(opacity);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    if (cornerRadius_ > 0) {
        QPainterPath path;
        path.addRoundedRect(area, cornerRadius_, cornerRadius_);
        painter.setClipPath(path);
    }
    if (backgroundColor_.isValid() && backgroundColor_.alpha() > 0)
        fillInBands(painter, area, backgroundColor_);
    drawRect(painter, area);
    if (borderWidth_ > 0) {
        painter.setClipping(false);
        QPen pen(borderColor_, borderWidth_);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const double half = borderWidth_ / 2;
        painter.drawRoundedRect(area.adjusted(half, half, -half, -half), cornerRadius_, cornerRadius_);
    }
    // The window itself goes unpainted where opaque views cover it.
    FirstFrame::painted();
}

qreal wholePixelsPerPoint(const QPainter& painter) {
    const QTransform transform = painter.deviceTransform();
    const qreal scale = transform.m22();
    const bool whole = transform.type() <= QTransform::TxScale && qFuzzyCompare(transform.m11(), scale) &&
                       scale >= 1 && qFuzzyCompare(scale, std::round(scale));
    return whole ? scale : 0;
}

void fillInBands(QPainter& painter, const QRectF& area, const QColor& color) {
    // Scaled by a fraction (a backdrop's grab), the drawing is small and bands would meet between
    // pixels.
    const qreal pixels = wholePixelsPerPoint(painter);
    if (pixels <= 0) {
        painter.fillRect(area, color);
        return;
    }
    const qreal band = PaintBandRows / pixels;
    for (qreal top = area.top(); top < area.bottom(); top += band)
        painter.fillRect(QRectF(area.left(), top, area.width(), std::min(band, area.bottom() - top)), color);
}

void View::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ParentChange) return;
    // Moved under another view, whatever it waits for is laid out by the new superviews' passes.
    if (needsLayout_ || subviewNeedsLayout_) markSuperviewsForLayout();
    if (translucentViews > 0) {
        updateOpaqueness();
        for (View* view : findChildren<View*>()) view->updateOpaqueness();
    }
}

void View::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (qobject_cast<Window*>(this)) {
        frame_ = presentedFrame_ = QRectF(QPointF(0, 0), QSizeF(size()));
        setNeedsLayout();
    } else if (!applyingGeometry_ && !isShowingModelGeometry()) {
        // Someone outside the toolkit resized the widget: the model follows.
        frame_ = presentedFrame_ = externalFrame();
        setNeedsLayout();
    }
    accessibility::weighSightOf(this, true);
    emit geometryChanged();
}

void View::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (!qobject_cast<Window*>(this) && !applyingGeometry_ && !isShowingModelGeometry()) {
        frame_ = presentedFrame_ = externalFrame();
    }
    accessibility::weighSightOf(this);
    emit geometryChanged();
}

void View::setVisible(bool visible) {
    if (visible && !parentWidget() && !qobject_cast<Window*>(this)) {
        // Outside any window a view is drawn nowhere, and never a window of its own: it only stops
        // being hidden, and shows once a view holds it.
        setAttribute(Qt::WA_WState_ExplicitShowHide, false);
        return;
    }
    if (visible) {
        showInSuperview(this, [this] { QWidget::setVisible(true); });
    } else {
        QWidget::setVisible(false);
    }
}

void showInSuperview(QWidget* widget, const std::function<void()>& show) {
    QWidget* superview = widget->parentWidget();
    // A superview with a layout of Qt's has it laid out for a view shown by itself; one showing
    // indeed asks nothing already.
    if (widget->isWindow() || !superview || !superview->isVisible() || superview->layout() ||
        qt_qwidget_data(superview)->in_show) {
        show();
        return;
    }
    const QPointer<QWidget> marked(superview);
    const accessibility::ShownAlone alone(widget);
    qt_qwidget_data(superview)->in_show = 1;
    show();
    if (marked) qt_qwidget_data(marked)->in_show = 0;
}

void View::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    layoutIfNeeded();
    coveringMayHaveChanged(true);
}

void View::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    coveringMayHaveChanged(false);
}

namespace {

// Whether a shown widget is stacked beneath the view in its superview, for it to cover.
bool liesOverSomething(const View& view, const QWidget& superview) {
    const QObjectList& siblings = superview.children();
    for (const QObject* sibling : siblings) {
        if (sibling == &view) return false;
        const auto* widget = qobject_cast<const QWidget*>(sibling);
        if (widget && !widget->isHidden() && !widget->isWindow()) return true;
    }
    return false;
}

// Half a point of rounding either way still lies over the whole.
bool liesOverTheWhole(const QRectF& frame, const QRectF& area) {
    constexpr double slack = 0.5;
    return frame.adjusted(-slack, -slack, slack, slack).contains(area);
}

// Whether the view shows something over the whole of its bounds: its own background, or that of a
// view it holds over the whole of them (the Report sheet's clear root, its dim). A clear layer of a
// screen's own controls (laid over a photo) shows nothing there.
bool drawsOverTheWhole(const View& view) {
    if (view.backgroundColor().isValid() && view.backgroundColor().alpha() > 0) return true;
    for (const View* held : view.subviews())
        if (!held->isHidden() && !view.bounds().isEmpty() && liesOverTheWhole(held->frame(), view.bounds()) &&
            drawsOverTheWhole(*held))
            return true;
    return false;
}

}  // namespace

// Read from the model (frame and alpha answer their new values inside an animation): a cover
// covers as it comes, and stops as it starts to go.
bool View::coversWhatLiesBeneath() const {
    const QWidget* superview = parentWidget();
    if (!superview || isWindow() || isHidden() || alpha_ < MinimumTouchableAlpha) return false;
    // The contextual menu lets a touch beside it through, but a screen reader and the keys stay with
    // it while it shows over the window's screens.
    if (this == MenuController::sharedMenuController().menuView())
        return liesOverSomething(*this, *superview);
    if (!isUserInteractionEnabled() || !isEnabled() || testAttribute(Qt::WA_TransparentForMouseEvents))
        return false;
    const auto* holder = qobject_cast<const View*>(superview);
    const QRectF area = holder ? holder->bounds() : QRectF(superview->rect());
    // A superview of no size shows nothing to cover (a sheet slid down to nothing).
    if (area.isEmpty() || !liesOverTheWhole(frame_, area)) return false;
    // The window's layer of presented screens covers whatever a presented screen draws, as a phone's
    // presentation does.
    const auto* window = qobject_cast<const Window*>(superview);
    const bool presentations = window && window->presentationContainer() == this;
    return (presentations || drawsOverTheWhole(*this)) && liesOverSomething(*this, *superview);
}

void View::coveringMayHaveChanged(bool came) {
    Window* owner = window();
    if (!owner || owner == this) return;
    if (came && coversWhatLiesBeneath()) owner->takeKeysFromCovered();
    if (!came) owner->giveKeysBackLater();
}

namespace {

// Whether Escape going on from the cover could take back the screen it covers: a sheet or an
// overlay a screen adds over its own view. A screen sliding in over the one it leaves is its
// navigation's to go back from.
bool coversItsOwnScreen(const View& cover) {
    ViewController* screen = cover.viewController();
    if (!screen) return true;
    const auto navigation = std::dynamic_pointer_cast<NavigationController>(screen->parentViewController());
    return !navigation || navigation->topViewController().get() != screen;
}

// A navigation's screen, which slides over another of its screens as it comes or goes.
bool isNavigationScreen(const View& view) {
    const ViewController* screen = view.viewController();
    return screen && std::dynamic_pointer_cast<NavigationController>(screen->parentViewController());
}

}  // namespace

bool View::isModalCover() const {
    return coversWhatLiesBeneath() && !isNavigationScreen(*this);
}

bool View::offerEscape(Responder* start) {
    for (Responder* responder = start; responder; responder = responder->nextResponder()) {
        if (responder->accessibilityPerformEscape()) return true;
        // What a cover covers takes no key: the offer ends with the covering view and its screen,
        // wherever the view stands (a sheet added over its parent screen would else let Escape take
        // that screen back from under it). A cover taking no escape of its own takes it as a tap on
        // it: a dimming closes what it dims.
        auto* view = dynamic_cast<View*>(responder);
        if (view && view->coversWhatLiesBeneath() && coversItsOwnScreen(*view)) {
            if (Responder* screen = view->viewController(); screen && screen->accessibilityPerformEscape())
                return true;
            return accessibility::tapRecognizer(view) && accessibility::press(view);
        }
    }
    return false;
}

void View::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // The control the keyboard's focus rests on is pressed as a tap would.
    if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && hasFocus() &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (!event->isAutoRepeat() && accessibility::press(this)) {
            event->accept();
            return;
        }
    }
    // The arrows step the focused slider or wheel: Up and Right increase it.
    const bool up = key == Qt::Key_Up || key == Qt::Key_Right;
    if ((up || key == Qt::Key_Down || key == Qt::Key_Left) && hasFocus() &&
        event->modifiers() == Qt::NoModifier && accessibility::offersSteps(this) &&
        !accessibility::isCoveredByModalView(this)) {
        if (up) {
            accessibilityIncrement();
        } else {
            accessibilityDecrement();
        }
        event->accept();
        return;
    }
    if (key != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The whole chain has had its offer: the views above do not offer it again.
    offerEscape(this);
    event->accept();
}

}  // namespace tovrin::ui
