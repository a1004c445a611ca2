/*
 * Keeps a stack of view controllers under a NavigationBar and moves between them by sliding
 * screens sideways. Every push, pop or replacement first completes any running transition, changes
 * stack_ at once, then calls transition, which places the new top screen, begins appearance calls
 * and stores the rest of the work in finishTransition_. That closure runs either at once or when
 * the slide ends, unless a later operation has already run it and bumped transitionGeneration_.
 * ContainerView's layout pass calls layoutNavigation, which places the bar and the top screen
 * against contentFrame.
 */
#include "platform/ui/controllers/NavigationController.h"

#include <algorithm>

#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/NavigationBar.h"
#include "platform/ui/controllers/NavigationItem.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/views/Window.h"

namespace tovrin::ui {
namespace {

bool contains(const NavigationController::Stack& stack, const std::shared_ptr<ViewController>& controller) {
    return std::find(stack.begin(), stack.end(), controller) != stack.end();
}

}  // namespace

// The controller's root view; because its layout pass calls layoutNavigation, the bar and the top
// screen are placed again whenever the container is laid out.
class NavigationController::ContainerView : public View {
public:
    explicit ContainerView(NavigationController* owner) : owner_(owner) {}

    // The bar is stacked over the screens but read before them: it stands at the top.
    QWidgetList accessibilityOrder(QWidgetList shown) const override {
        // removeOne fails when the bar is not among the shown widgets, and then the order is
        // returned unchanged.
        if (QWidget* bar = owner_->bar_; bar && shown.removeOne(bar)) shown.prepend(bar);
        return shown;
    }

protected:
    void layoutSubviews() override { owner_->layoutNavigation(); }

private:
    NavigationController* owner_;
};

NavigationController::NavigationController() = default;

NavigationController::NavigationController(const std::shared_ptr<ViewController>& rootViewController) {
    // A null root leaves the stack empty.
    if (!rootViewController) return;
    // Children need a shared owner; the first push happens once the controller has one.
    stack_.push_back(rootViewController);
}

NavigationController::~NavigationController() {
    // Clears the bar's pointers to the screens' navigation items and drops its back closure, so a
    // bar still alive holds nothing that leads into released screens.
    if (bar_) bar_->setItems(nullptr, nullptr, nullptr);
}

void NavigationController::loadView() {
    auto* container = new ContainerView(this);
    container->setBackgroundColor(Qt::white);
    // The bar is a Qt child of the container; raise keeps it above the screen views added after
    // it.
    bar_ = new NavigationBar(container);
    setView(container);
    // A root given at construction joins as a child now that the controller is shared.
    for (auto& controller : stack_) {
        // Skips controllers already adopted, so only the root given at construction is added here.
        if (!controller->parentViewController()) {
            addChildViewController(controller);
            controller->didMoveToParentViewController(this);
        }
    }
    // Only the top screen's view is placed in the container; a lower screen's view is added back
    // when it returns to the top.
    if (auto top = topViewController()) container->addSubview(top->view());
    bar_->raise();
    updateBar();
}

NavigationBar* NavigationController::navigationBar() {
    // Loads the view if needed, so bar_ exists before it is returned.
    view();
    return bar_;
}

StatusBarStyle NavigationController::preferredStatusBarStyle() const {
    const bool blackBar = bar_ && !barHidden_ && bar_->barStyle() == NavigationBar::BarStyle::Black;
    return blackBar ? StatusBarStyle::LightContent : StatusBarStyle::Default;
}

bool NavigationController::accessibilityPerformEscape() {
    if (barHidden_ || !bar_) return false;
    Button* back = bar_->backButton();
    // isVisibleTo(bar_) asks whether the button shows within the bar; a hidden or disabled back
    // button leaves Escape unhandled and returns false.
    if (!back || !back->isVisibleTo(bar_) || !back->isEnabled()) return false;
    return back->accessibilityActivate();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
    auto top = topViewController();
    while (top && top->presentedViewController()) top = top->presentedViewController();
    return top;
}

bool NavigationController::isShown() const {
    return appearance() == Appearance::Appeared || appearance() == Appearance::Appearing;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::appearanceChildren() const {
    auto top = topViewController();
    // Only the top screen counts for appearance, and only once its view is inside this
    // controller's view.
    if (top && top->isViewLoaded() && viewIfLoaded() && top->viewIfLoaded()->isDescendantOf(viewIfLoaded())) {
        return {top};
    }
    return {};
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& controller,
                                              bool animated) {
    // Null or already-stacked controllers are ignored, so a controller stands in the stack at most
    // once.
    if (!controller || contains(stack_, controller)) return;
    view();
    // Runs the pending finishing step first, so the earlier operation's removals and appearance
    // calls are complete before this one reads the top.
    completeRunningTransition();
    auto from = topViewController();
    // The child is added now; didMoveToParentViewController comes in the finishing step through
    // the added list.
    addChildViewController(controller);
    stack_.push_back(controller);
    transition(from, controller, Direction::Forward, animated, {}, {controller});
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
    // The root is never popped: with one or no screens nothing happens and null is returned.
    if (stack_.size() <= 1) return nullptr;
    view();
    completeRunningTransition();
    auto popped = stack_.back();
    stack_.pop_back();
    // willMove is sent before the slide; removeFromParentViewController follows in the finishing
    // step.
    popped->willMoveToParentViewController(nullptr);
    transition(popped, topViewController(), Direction::Backward, animated, {popped}, {});
    return popped;
}

NavigationController::Stack NavigationController::popToViewController(
    const std::shared_ptr<ViewController>& controller, bool animated) {
    auto found = std::find(stack_.begin(), stack_.end(), controller);
    // Nothing is popped when the controller is not in the stack or is already on top. Example:
    // with [A, B, C], popping to A returns [B, C] and leaves [A].
    if (found == stack_.end() || found + 1 == stack_.end()) return {};
    view();
    completeRunningTransition();
    auto from = topViewController();
    Stack popped(found + 1, stack_.end());
    stack_.erase(found + 1, stack_.end());
    for (auto& each : popped) each->willMoveToParentViewController(nullptr);
    transition(from, controller, Direction::Backward, animated, popped, {});
    return popped;
}

NavigationController::Stack NavigationController::popToRootViewControllerAnimated(bool animated) {
    if (stack_.empty()) return {};
    return popToViewController(stack_.front(), animated);
}

void NavigationController::setViewControllers(const Stack& controllers, bool animated) {
    view();
    completeRunningTransition();
    // Copied because stack_ is replaced below while the diff still needs the old contents.
    const Stack old = stack_;
    Stack removed, added;
    for (auto& controller : old) {
        if (!contains(controllers, controller)) removed.push_back(controller);
    }
    for (auto& controller : controllers) {
        if (!contains(old, controller)) added.push_back(controller);
    }
    for (auto& controller : removed) controller->willMoveToParentViewController(nullptr);
    for (auto& controller : added) addChildViewController(controller);
    stack_ = controllers;
    auto from = old.empty() ? nullptr : old.back();
    auto to = topViewController();
    // Same top means no slide; a new top already in the old stack is a pop. Example: [A, B, C] to
    // [A, B] gives removed {C} and Backward; [A, B] to [A, D] gives removed {B}, added {D} and
    // Forward.
    const Direction direction = from == to          ? Direction::None
                                : contains(old, to) ? Direction::Backward
                                                    : Direction::Forward;
    transition(from, to, direction, animated, removed, added);
}

void NavigationController::transition(const std::shared_ptr<ViewController>& from,
                                      const std::shared_ptr<ViewController>& to, Direction direction,
                                      bool animated, const Stack& removed, const Stack& added) {
    // A shared reference held for this call; the finishing closure keeps only a weak one, so a
    // stored closure never keeps the controller alive.
    auto self = sharedSelf<NavigationController>();
    View* container = view();
    // A screen leaving the stack, whatever took it off, takes its sheets and menu along at once.
    for (auto& controller : removed) controller->dismissWhatItShowed();
    // First, so that a bar the delegate shows or hides for the new screen is in place before the
    // screen's frames are reckoned: it slides in where it will rest. The delegate sees the screen
    // loaded, children and all.
    if (auto delegate = delegate_.lock(); delegate && to) {
        to->view();
        delegate->willShowViewController(*this, *to, animated);
    }
    const QRectF content = contentFrame();
    const bool changes = from != to;
    const bool shown = isShown();
    if (to && changes) {
        View* toView = to->view();
        ViewAnimation::performWithoutAnimation([&] { toView->setFrame(content); });
        // A returning screen goes beneath the leaving one so the leaving screen slides off over
        // it; any other new screen is added on top.
        if (direction == Direction::Backward && from && from->viewIfLoaded() &&
            from->viewIfLoaded()->superview() == container) {
            container->insertSubviewBelow(toView, from->viewIfLoaded());
        } else {
            container->addSubview(toView);
        }
        // Keeps the bar above the screen view just inserted.
        bar_->raise();
        // Insets before the screen shows, so it slides in already clear of the bars.
        to->adjustScrollViewInsetsIfNeeded();
        // A screen coming back was laid out away from the window, where its top layout guide
        // reads 0: it lays out again against the bars it now sits under.
        toView->setNeedsLayout();
    }
    // Appearance calls begin only when the controller is shown and the top really changes; they
    // end in the finishing step.
    if (shown && changes) {
        if (from) from->beginAppearanceTransition(false, animated);
        if (to) to->beginAppearanceTransition(true, animated);
    }
    updateBar();
    std::weak_ptr<NavigationController> weak = self;
    // The finishing step takes the leaving view out and resets it to contentFrame so it is in
    // place if it returns, fits the new top, ends appearance calls, completes child containment
    // and tells the delegate.
    finishTransition_ = [weak, from, to, changes, shown, removed, added, animated] {
        auto self = weak.lock();
        if (!self) return;
        // Frames are set at once even when this runs inside an enclosing animation block.
        ViewAnimation::performWithoutAnimation([&] {
            if (from && changes && from->viewIfLoaded()) {
                from->viewIfLoaded()->removeFromSuperview();
                from->viewIfLoaded()->setFrame(self->contentFrame());
            }
            if (to && to->viewIfLoaded()) to->viewIfLoaded()->setFrame(self->contentFrame());
        });
        if (to) to->adjustScrollViewInsetsIfNeeded();
        if (shown && changes) {
            if (from) from->endAppearanceTransition();
            if (to) to->endAppearanceTransition();
        }
        for (auto& controller : removed) controller->removeFromParentViewController();
        for (auto& controller : added) controller->didMoveToParentViewController(self.get());
        if (changes) self->setNeedsStatusBarAppearanceUpdate();
        if (auto delegate = self->delegate_.lock(); delegate && to) {
            delegate->didShowViewController(*self, *to, animated);
        }
    };
    // The slide's completion runs the finishing step only if no later transition has started,
    // since a later one has already run it through completeRunningTransition.
    const int generation = ++transitionGeneration_;
    // Anything other than a shown, animated slide between two different screens finishes at once.
    if (!(animated && shown && changes && from && to && direction != Direction::None)) {
        completeRunningTransition();
        return;
    }
    const double width = content.width();
    const bool forward = direction == Direction::Forward;
    View* toView = to->viewIfLoaded();
    QPointer<View> fromView = from->viewIfLoaded();
    // The leaving screen slides aside where it stands: stretched to where the coming one rests (the
    // bar going or coming), its content would rise or sink as it goes, and what it showed at its foot
    // would come back into sight on the way out.
    const QRectF leaving = fromView ? fromView->frame() : content;
    // Example with width 320: a push starts the new screen at x 320 and slides it to 0 while the
    // old one moves to about -107; a pop starts the returning screen at about -107 and moves the
    // old one out to 320.
    ViewAnimation::performWithoutAnimation(
        [&] { toView->setFrame(content.translated(forward ? width : -width / 3, 0)); });
    AnimationOptions options;
    options.duration = TransitionDuration;
    // Guarded pointers, so a view deleted mid-slide is skipped.
    QPointer<View> movingIn(toView);
    ViewAnimation::animate(
        options,
        [movingIn, fromView, content, leaving, forward, width] {
            if (movingIn) movingIn->setFrame(content);
            if (fromView) fromView->setFrame(leaving.translated(forward ? -width / 3 : width, 0));
        },
        [weak, generation](bool) {
            auto self = weak.lock();
            if (self && self->transitionGeneration_ == generation) self->completeRunningTransition();
        });
}

void NavigationController::completeRunningTransition() {
    if (!finishTransition_) return;
    // Moved out and cleared before running, so a push or pop made from inside it, for example by
    // the delegate, finds nothing running and does not run it twice.
    auto finish = std::move(finishTransition_);
    finishTransition_ = nullptr;
    finish();
}

void NavigationController::updateBar() {
    if (!bar_) return;
    // The screen below the top supplies the back button; with one screen there is no previous item
    // and so no back button.
    NavigationItem* top = stack_.empty() ? nullptr : &stack_.back()->navigationItem();
    NavigationItem* previous = stack_.size() < 2 ? nullptr : &stack_[stack_.size() - 2]->navigationItem();
    // The back action holds the controller weakly, so the bar never keeps it alive, and pops with
    // animation.
    bar_->setItems(top, previous, [weak = weakSelf<NavigationController>()] {
        if (auto self = weak.lock()) {
            self->popViewControllerAnimated(true);
        }
    });
}

ViewController* NavigationController::childViewControllerForStatusBarStyle() const {
    return barHidden_ ? topViewController().get() : nullptr;
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
    // Setting the state the bar already has does nothing.
    if (hidden == barHidden_) return;
    barHidden_ = hidden;
    // The status bar style reads barHidden_, so it is updated even before the view loads.
    setNeedsStatusBarAppearanceUpdate();
    // Without a view there is nothing to move; layoutNavigation applies the state when the view is
    // laid out.
    if (!isViewLoaded()) return;
    if (animated) {
        // Laying out inside the animation block slides the bar between its resting and offscreen
        // frames.
        ViewAnimation::animate(HideShowBarDuration, [this] { layoutNavigation(); });
    } else {
        layoutNavigation();
    }
}

QRectF NavigationController::contentFrame() const {
    View* container = viewIfLoaded();
    if (!container) return {};
    const QRectF area = container->bounds();
    // A translucent bar lets screens reach under it, so they get the whole area. Example: bounds
    // 320 by 480 with an opaque bar 64 high give (0, 64, 320, 416).
    if (barHidden_ || !bar_ || bar_->isTranslucent()) return area;
    const double top = bar_->frame().height();
    // max keeps the height at zero when the container is shorter than the bar.
    return QRectF(0, top, area.width(), std::max(0.0, area.height() - top));
}

void NavigationController::layoutNavigation() {
    View* container = viewIfLoaded();
    if (!container || !bar_) return;
    // The bar reaches under the status bar only when the container has no window or its top lies
    // within a point of the window's top.
    const bool atTop = !container->window() || container->convertPoint(QPointF(0, 0), nullptr).y() < 1;
    const double inset = atTop ? Window::StatusBarHeight : 0;
    const double height = inset + NavigationBar::Height;
    bar_->setTopInset(inset);
    // A hidden bar is moved above the container by its own height instead of being hidden, so
    // hiding can be animated as a slide; with no inset it rests at y -44.
    bar_->setFrame(QRectF(0, barHidden_ ? -height : 0, container->bounds().width(), height));
    bar_->setHidden(false);
    if (finishTransition_) return;  // the running transition places the screens
    if (auto top = topViewController(); top && top->viewIfLoaded()) {
        // The top screen follows the bar's new height and its scroll insets are adjusted to match.
        top->viewIfLoaded()->setFrame(contentFrame());
        top->adjustScrollViewInsetsIfNeeded();
    }
}

}  // namespace tovrin::ui
