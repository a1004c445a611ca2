/*
 * Implements view controllers: a lazily loaded root view, a parent–child tree with strong child
 * pointers and weak parent pointers, and appearance callbacks that move each controller through
 * appearing, appeared, disappearing and disappeared. The same begin and end calls pass down to the
 * children whose views sit inside its own. Modal presentations form a chain: the root-most
 * ancestor, or whatever it already presents, holds the presented controller in presented_, which
 * points back through presenting_ and records in origin_ which controller asked. Presenting and
 * dismissing call beginAppearanceTransition before any animation and endAppearanceTransition in
 * the finishing block, so the two stay paired. Controllers leaving the tree or the chain are kept
 * alive by releaseLater until Qt's deferred deletion runs.
 */
#include "platform/ui/controllers/ViewController.h"

#include <QDebug>

#include "platform/foundation/Error.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/MenuController.h"
#include "platform/ui/controllers/NavigationBar.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/NavigationItem.h"
#include "platform/ui/controllers/ViewControllerTransitioning.h"
#include "platform/ui/scrolling/ScrollView.h"
#include "platform/ui/views/Window.h"

namespace tovrin::ui {
namespace {

// Seconds for the default slide up or down, used when no transitioning delegate supplies an
// animator.
constexpr double PresentationDuration = 0.35;

// Walks a widget subtree depth first and collects the top-most controllers that need appearance
// calls from outside: a child whose parent forwards automatically, or a controller with no parent
// that is not presented. Each branch stops at its first controller, even one not collected,
// because that controller's own appearanceChildren reaches the deeper ones.
void collectControllers(QWidget* widget, std::vector<std::shared_ptr<ViewController>>& found) {
    if (auto* view = qobject_cast<View*>(widget); view && view->viewController()) {
        ViewController* controller = view->viewController();
        auto parent = controller->parentViewController();
        const bool forwarded = parent ? parent->shouldAutomaticallyForwardAppearanceMethods()
                                      : !controller->presentingViewController();
        if (forwarded) found.push_back(controller->shared_from_this());
        return;  // a controller forwards to its own children
    }
    for (QObject* child : widget->children()) {
        if (auto* childWidget = qobject_cast<QWidget*>(child)) collectControllers(childWidget, found);
    }
}

}  // namespace

TransitionContext::TransitionContext(View* containerView, std::shared_ptr<ViewController> from,
                                     std::shared_ptr<ViewController> to, bool animated,
                                     std::function<void(bool)> completion)
    : containerView_(containerView),
      from_(std::move(from)),
      to_(std::move(to)),
      animated_(animated),
      completion_(std::move(completion)) {}

// The controller being moved fills the whole container; with no container the frame is empty.
QRectF TransitionContext::finalFrameForViewController(const ViewController*) const {
    return containerView_ ? containerView_->bounds() : QRectF();
}

// Runs the completion at most once: it is moved out and cleared before being called, so a second
// call, or a call made from inside the completion, does nothing.
void TransitionContext::completeTransition(bool didComplete) {
    if (!completion_) return;
    auto completion = std::move(completion_);
    completion_ = nullptr;
    completion(didComplete);
}

ViewController::ViewController() = default;

// Clears each child's parent link and the view's back pointer before deleting the view, so neither
// is left pointing at this controller while it is destroyed.
ViewController::~ViewController() {
    for (auto& child : children_) child->parent_.reset();
    if (view_) {
        view_->viewController_ = nullptr;
        delete view_.data();
    }
}

// Loads the view on first request: loadView may install one, a plain View is set if it did not,
// and viewDidLoad runs after either. Asking for view() from inside loadView trips the assertion,
// since view_ is still null then and the call would recurse.
View* ViewController::view() {
    if (!view_) {
        TVR_ASSERT(!loadingView_, "A view controller asked for its view while loading it");
        loadingView_ = true;
        loadView();
        loadingView_ = false;
        if (!view_) setView(new View());
        viewDidLoad();
    }
    return view_;
}

void ViewController::loadView() {
    setView(new View());
}

// The controller owns its view: a replaced view loses its back pointer and is deleted, while
// passing the current view changes nothing.
void ViewController::setView(View* view) {
    if (view_ == view) return;
    if (view_) {
        view_->viewController_ = nullptr;
        delete view_.data();
    }
    view_ = view;
    if (view) view->viewController_ = this;
}

void ViewController::setTitle(const QString& title) {
    title_ = title;
    navigationItem().setTitle(title);
}

// Created on first use and seeded with the current title, so a title set earlier carries over.
NavigationItem& ViewController::navigationItem() {
    if (!navigationItem_) {
        navigationItem_ = std::make_unique<NavigationItem>();
        navigationItem_->setTitle(title_);
    }
    return *navigationItem_;
}

// Null and self are ignored. A child held by another parent is detached from it first, and adding
// a child to its current parent again does nothing. Only willMoveToParentViewController is called
// here; didMoveToParentViewController(this) is not.
void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
    if (!child || child.get() == this) return;
    if (auto previous = child->parentViewController(); previous && previous.get() != this) {
        child->detachFromParent();
    }
    if (child->parent_.lock().get() == this) return;
    child->willMoveToParentViewController(this);
    child->parent_ = weak_from_this();
    children_.push_back(child);
}

// Before detaching, dismisses any presentation started from this controller or its descendants,
// because those hang off the root of the tree rather than off this controller.
void ViewController::removeFromParentViewController() {
    if (!parent_.lock()) return;
    dismissWhatItShowed();
    detachFromParent();
}

// The strong self reference keeps the controller alive while it is erased from the parent's list,
// which may have held the last other owner; releaseLater then keeps it until the deferred
// deletion.
void ViewController::detachFromParent() {
    auto parent = parent_.lock();
    if (!parent) return;
    auto self = shared_from_this();
    std::erase(parent->children_, self);
    parent_.reset();
    didMoveToParentViewController(nullptr);
    releaseLater(self);
}

// Flags that stay set while a move is under way; each is cleared by the matching
// didMoveToParentViewController call.
void ViewController::willMoveToParentViewController(ViewController* parent) {
    if (parent) {
        movingToParent_ = true;
    } else {
        movingFromParent_ = true;
    }
}

void ViewController::didMoveToParentViewController(ViewController* parent) {
    if (parent) {
        movingToParent_ = false;
    } else {
        movingFromParent_ = false;
    }
}

// Returns the nearest ancestor that is a NavigationController, or null; the controller itself is
// not checked.
std::shared_ptr<NavigationController> ViewController::navigationController() const {
    for (auto parent = parent_.lock(); parent; parent = parent->parent_.lock()) {
        if (auto navigation = std::dynamic_pointer_cast<NavigationController>(parent)) return navigation;
    }
    return nullptr;
}

// Children receiving this controller's appearance calls: none when forwarding is off or the view
// is not loaded, otherwise only loaded children whose views lie under this view, so a child added
// but not yet placed in the view hierarchy is skipped.
std::vector<std::shared_ptr<ViewController>> ViewController::appearanceChildren() const {
    std::vector<std::shared_ptr<ViewController>> forwarded;
    if (!shouldAutomaticallyForwardAppearanceMethods() || !view_) return forwarded;
    for (const auto& child : children_) {
        if (child->isViewLoaded() && child->view_->isDescendantOf(view_)) forwarded.push_back(child);
    }
    return forwarded;
}

// A repeated call in the same direction is ignored, for instance appearing while Appearing or
// Appeared. Appearing forces the view to load, and the animated flag is kept for the matching did
// callback. The self reference keeps the controller alive if a callback removes it from its
// parent.
void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
    auto self = shared_from_this();
    if (appearing) {
        if (appearance_ == Appearance::Appeared || appearance_ == Appearance::Appearing) return;
        view();
        appearanceAnimated_ = animated;
        appearance_ = Appearance::Appearing;
        viewWillAppear(animated);
    } else {
        if (appearance_ == Appearance::Disappeared || appearance_ == Appearance::Disappearing) return;
        appearanceAnimated_ = animated;
        appearance_ = Appearance::Disappearing;
        viewWillDisappear(animated);
    }
    for (auto& child : appearanceChildren()) child->beginAppearanceTransition(appearing, animated);
}

// Completes only a transition in progress; in a settled state neither this controller nor its
// children hear anything.
void ViewController::endAppearanceTransition() {
    auto self = shared_from_this();
    if (appearance_ == Appearance::Appearing) {
        appearance_ = Appearance::Appeared;
        viewDidAppear(appearanceAnimated_);
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Disappeared;
        viewDidDisappear(appearanceAnimated_);
    } else {
        return;
    }
    for (auto& child : appearanceChildren()) child->endAppearanceTransition();
}

std::vector<std::shared_ptr<ViewController>> ViewController::automaticallyForwardedControllers(
    QWidget* subtree) {
    std::vector<std::shared_ptr<ViewController>> found;
    if (subtree) collectControllers(subtree, found);
    return found;
}

// Climbs to the root-most ancestor, then follows presented_ to the end of the chain, so a new
// presentation stacks on the last one. Example: root R presents A and A presents B; a child of R
// that presents gets B as its host.
std::shared_ptr<ViewController> ViewController::presentationHost() {
    auto host = shared_from_this();
    while (auto parent = host->parentViewController()) host = parent;
    while (host->presented_) host = host->presented_;
    return host;
}

// Refuses controllers already presented or already someone's child, and hosts that are not in a
// window. The host is the top of the chain while origin_ records this controller. A full-screen
// presentation also makes the host disappear. The view is added to the window's presentation
// container before any animation, and every path ends in finishPresentation.
void ViewController::presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                                           Block completion) {
    if (!controller || controller->presentingViewController() || controller->parentViewController()) {
        qWarning() << "A view controller that is already shown cannot be presented";
        return;
    }
    auto host = presentationHost();
    Window* window = host->isViewLoaded() ? host->view_->window() : nullptr;
    if (!window) {
        qWarning() << "A view controller whose view is not in a window cannot present";
        return;
    }
    window->lowerKeyboardForPresentation();
    host->presented_ = controller;
    controller->presenting_ = host;
    controller->origin_ = weak_from_this();
    controller->beingPresented_ = true;
    const bool fullScreen = controller->presentationStyle_ == ModalPresentationStyle::FullScreen;
    View* container = window->presentationContainer();
    View* presentedView = controller->view();
    presentedView->setFrame(container->bounds());
    if (fullScreen) host->beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);
    container->addSubview(presentedView);
    presentedView->layoutIfNeeded();
    window->setNeedsLayout();

    auto finish = [controller, host, fullScreen, completion = std::move(completion)](bool) mutable {
        controller->finishPresentation(host, fullScreen, std::move(completion));
    };
    auto delegate = controller->transitioningDelegate();
    auto animator = delegate ? delegate->animationControllerForPresented(controller, host) : nullptr;
    if (animator) {
        auto context = std::make_shared<TransitionContext>(container, host, controller, animated, finish);
        animator->animateTransition(context);
    } else if (animated) {
        // Starts one container height below its final frame and slides up: with a container 600
        // high, the view starts at y 600 and eases to 0.
        const QRectF final = container->bounds();
        presentedView->setFrame(final.translated(0, final.height()));
        AnimationOptions options;
        options.duration = PresentationDuration;
        options.curve = AnimationCurve::EaseOut;
        // If the view is deleted before the animation block runs, the guarded pointer is null and
        // no frame is set.
        QPointer<View> moving(presentedView);
        ViewAnimation::animate(
            options,
            [moving, final] {
                if (moving) moving->setFrame(final);
            },
            finish);
    } else {
        finish(true);
    }
}

// True when ancestor is this controller or any parent above it; presentation links are not
// followed.
bool ViewController::isWithin(const ViewController& ancestor) const {
    for (auto controller = shared_from_this(); controller; controller = controller->parentViewController()) {
        if (controller.get() == &ancestor) return true;
    }
    return false;
}

// Hides the shared menu when it targets this view or a view inside it.
void ViewController::dismissWhatItShowed() {
    MenuController& menu = MenuController::sharedMenuController();
    if (menu.isMenuVisible() && view_ && menu.targetView() &&
        (menu.targetView() == view_ || view_->isAncestorOf(menu.targetView())))
        menu.setMenuVisible(false);
    // Presentations hang off the root-most ancestor, or off what it presents.
    auto root = shared_from_this();
    while (auto parent = root->parentViewController()) root = parent;
    // Only the first presentation in the chain whose origin is this controller or one of its
    // descendants is dismissed, without animation; what it presented goes along with it.
    for (auto shown = root->presented_; shown; shown = shown->presented_) {
        const auto origin = shown->origin_.lock();
        if (!origin || !origin->isWithin(*this)) continue;
        // Whatever that presentation presented in turn goes with it.
        if (auto presenter = shown->presenting_.lock()) presenter->dismissPresented(false, {});
        return;
    }
}

// Ends the appearance transitions begun in presentViewController and queues the completion on the
// main queue, so it runs after this call has returned.
void ViewController::finishPresentation(const std::shared_ptr<ViewController>& presenter, bool fullScreen,
                                        Block completion) {
    auto self = shared_from_this();
    beingPresented_ = false;
    endAppearanceTransition();
    if (fullScreen) presenter->endAppearanceTransition();
    setNeedsStatusBarAppearanceUpdate();
    if (completion) MainQueue::async(std::move(completion));
}

// Dismisses what this controller presents; failing that, this controller from its presenter;
// failing that, asks the parent, so a child inside a presented controller dismisses that
// presentation.
void ViewController::dismissViewController(bool animated, Block completion) {
    if (presented_) {
        dismissPresented(animated, std::move(completion));
    } else if (auto presenter = presentingViewController()) {
        presenter->dismissPresented(animated, std::move(completion));
    } else if (auto parent = parentViewController()) {
        parent->dismissViewController(animated, std::move(completion));
    }
}

// Controllers presented above the dismissed one are torn down at once. If the dismissed controller
// is already being dismissed, the call stops after that teardown.
void ViewController::dismissPresented(bool animated, Block completion) {
    auto self = shared_from_this();
    auto dismissed = presented_;
    // Everything presented above the dismissed controller goes at once, without animation.
    std::vector<std::shared_ptr<ViewController>> above;
    for (auto controller = dismissed->presented_; controller; controller = controller->presented_) {
        above.push_back(controller);
    }
    // Walks from the top of the chain down, so each controller goes before the one that presented
    // it.
    for (auto it = above.rbegin(); it != above.rend(); ++it) {
        auto& controller = *it;
        controller->beginAppearanceTransition(false, false);
        if (controller->view_) controller->view_->removeFromSuperview();
        controller->endAppearanceTransition();
        if (auto presenter = controller->presenting_.lock()) presenter->presented_.reset();
        controller->presenting_.reset();
        releaseLater(controller);
    }
    if (dismissed->beingDismissed_) return;
    dismissed->beingDismissed_ = true;
    const bool fullScreen = dismissed->presentationStyle_ == ModalPresentationStyle::FullScreen;
    dismissed->beginAppearanceTransition(false, animated);
    if (fullScreen) beginAppearanceTransition(true, animated);

    // The presenter presents nothing any more when it hears that it appeared, so it may present again.
    auto finish = [self, dismissed, fullScreen, completion = std::move(completion)](bool) {
        if (dismissed->view_) dismissed->view_->removeFromSuperview();
        dismissed->beingDismissed_ = false;
        // Cleared only if it still holds the dismissed controller, so a presentation made
        // meanwhile is kept.
        if (self->presented_ == dismissed) self->presented_.reset();
        dismissed->presenting_.reset();
        dismissed->endAppearanceTransition();
        if (fullScreen) self->endAppearanceTransition();
        releaseLater(dismissed);
        self->setNeedsStatusBarAppearanceUpdate();
        if (completion) MainQueue::async(completion);
    };
    Window* window = view_ ? view_->window() : nullptr;
    auto delegate = dismissed->transitioningDelegate();
    auto animator = delegate ? delegate->animationControllerForDismissed(dismissed) : nullptr;
    // A custom animator needs the window's presentation container; without a window the default
    // slide is used instead.
    if (animator && window) {
        auto context = std::make_shared<TransitionContext>(window->presentationContainer(), dismissed, self,
                                                           animated, finish);
        animator->animateTransition(context);
    } else if (animated && dismissed->view_) {
        QPointer<View> moving(dismissed->view_);
        // Slides down by its own height: a frame at y 0 with height 600 ends at y 600.
        const QRectF gone = moving->frame().translated(0, moving->frame().height());
        AnimationOptions options;
        options.duration = PresentationDuration;
        options.curve = AnimationCurve::EaseIn;
        ViewAnimation::animate(
            options,
            [moving, gone] {
                if (moving) moving->setFrame(gone);
            },
            finish);
    } else {
        finish(true);
    }
}

void ViewController::setNeedsStatusBarAppearanceUpdate() {
    // Nothing happens when the view is not loaded or not in a window.
    if (auto* window = view_ ? view_->window() : nullptr) window->updateStatusBar();
}

// The action is copied and self is held before calling it, so the action may change actions_ or
// drop the controller's last other owner without the call running on freed state.
bool ViewController::performAction(const QString& name) {
    auto found = actions_.find(name);
    if (found == actions_.end()) return false;
    auto self = shared_from_this();
    Block action = found->second;
    action();
    return true;
}

// Storing an empty value removes the key.
void ViewController::setAssociatedObject(const QString& key, std::any value) {
    if (value.has_value()) {
        associatedObjects_[key] = std::move(value);
    } else {
        associatedObjects_.erase(key);
    }
}

const std::any* ViewController::associatedObject(const QString& key) const {
    auto found = associatedObjects_.find(key);
    return found == associatedObjects_.end() ? nullptr : &found->second;
}

// How far the status bar and, when shown, the navigation bar reach down over the view's top edge,
// in window coordinates. Example: bars reaching y 64 and the view's top at 0 give 64; a view
// starting at y 100 gives 0 after clamping.
double ViewController::topLayoutGuideLength() const {
    View* root = viewIfLoaded();
    if (!root || !root->window()) return 0;
    // From the frame, not the bounds: a scroll view's bounds move with its content.
    const View* superview = root->superview();
    const double top =
        superview ? superview->convertPoint(root->frame().topLeft(), nullptr).y() : root->frame().top();
    double covered = Window::StatusBarHeight;
    if (auto navigation = navigationController(); navigation && !navigation->isNavigationBarHidden()) {
        NavigationBar* bar = navigation->navigationBar();
        if (bar && bar->window())
            covered = std::max(covered, bar->convertPoint(QPointF(0, bar->frame().height()), nullptr).y());
    }
    return std::max(0.0, covered - top);
}

// Only the root view or its first subview is considered. appliedTopInset_ tracks the share of
// inset added here and restarts at zero when the scroll view changes. Example: own inset 10,
// applied 0, guide 64 gives a change of 64 and an inset of 74; an offset resting at -10 moves to
// -74.
void ViewController::adjustScrollViewInsetsIfNeeded() {
    if (!adjustsScrollViewInsets_) return;
    View* root = viewIfLoaded();
    if (!root) return;
    auto* scrollView = dynamic_cast<ScrollView*>(root);
    if (!scrollView) {
        const std::vector<View*> subviews = root->subviews();
        if (!subviews.empty()) scrollView = dynamic_cast<ScrollView*>(subviews.front());
    }
    if (!scrollView) return;
    if (insetScrollView_ != scrollView) {
        insetScrollView_ = scrollView;
        appliedTopInset_ = 0;
    }
    // Only the share given here changes: a refresh control's room for its spinner, added while it
    // turns and taken away when it stops, stays what it is meanwhile.
    const double top = topLayoutGuideLength();
    const double change = top - appliedTopInset_;
    if (change == 0) return;
    appliedTopInset_ = top;
    EdgeInsets insets = scrollView->contentInset();
    // Measured before the inset changes, so content resting at the top stays at the new top
    // instead of sliding under the bars.
    const bool resting = scrollView->contentOffset().y() == -insets.top;
    insets.top += change;
    scrollView->setContentInset(insets);
    EdgeInsets indicators = scrollView->scrollIndicatorInsets();
    indicators.top += change;
    scrollView->setScrollIndicatorInsets(indicators);
    if (resting) scrollView->setContentOffset(QPointF(scrollView->contentOffset().x(), -insets.top));
}

// Order of the responder chain: superview, then parent controller, then presenter; null when none
// exists.
Responder* ViewController::nextResponder() const {
    if (view_ && view_->superview()) return view_->superview();
    if (auto parent = parent_.lock()) return parent.get();
    return presenting_.lock().get();
}

// Null is ignored. The holder keeps a strong reference until Qt deletes it, and the controller is
// freed then only if nothing else owns it.
void releaseLater(std::shared_ptr<ViewController> controller) {
    if (!controller) return;
    // Qt's deferred deletion rather than a queued block: it waits for the event loop that was
    // running (never inside a loop nested in the action) and is flushed when the application's
    // loop ends, so no controller is left to be freed while the application object goes.
    struct Holder : QObject {
        explicit Holder(std::shared_ptr<ViewController> held) : held_(std::move(held)) {}
        std::shared_ptr<ViewController> held_;
    };
    (new Holder(std::move(controller)))->deleteLater();
}

}  // namespace tovrin::ui
