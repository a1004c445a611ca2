/*
 * Shows one page controller at a time and turns to neighbouring pages supplied by a data source,
 * by dragging, keys, the wheel or setViewControllers. A turn runs in two steps: beginSwipeTo
 * installs the neighbour one extent beside the current page as pending_ and begins appearance
 * calls, then finishSwipe animates both pages and afterwards keeps one as current_ and removes the
 * other as a child. animating_ and pending_ refuse a second turn while one runs and keep layout
 * from moving the pages. PageContainerView, the controller's view, turns keys and wheel notches
 * into turnPage and turnToEnd calls.
 */
#include "platform/ui/controllers/PageViewController.h"

#include <QWheelEvent>

#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/input/PanGestureRecognizer.h"
#include "platform/ui/scrolling/ScrollView.h"

namespace tovrin::ui {

// The view holds its controller weakly; each handler does nothing once the controller is gone.
PageContainerView::PageContainerView(std::weak_ptr<PageViewController> controller)
    : controller_(std::move(controller)) {}

// Returns whether a page turned, so an unused key can be handled elsewhere: left, up and page up
// go back, their opposites forward, Home and End to the first or last page.
bool PageContainerView::turnPageForKey(int key) {
    auto controller = controller_.lock();
    if (!controller) return false;
    switch (key) {
        case Qt::Key_Left:
        case Qt::Key_Up:
        case Qt::Key_PageUp:
            return controller->turnPage(false);
        case Qt::Key_Right:
        case Qt::Key_Down:
        case Qt::Key_PageDown:
            return controller->turnPage(true);
        case Qt::Key_Home:
            return controller->turnToEnd(false);
        case Qt::Key_End:
            return controller->turnToEnd(true);
        default:
            return false;
    }
}

// A page's content that scrolls keeps the wheel (a profile's details at their end do not turn to
// the next profile); over one that does not, a notch turns a page.
void PageContainerView::wheelEvent(QWheelEvent* event) {
    auto controller = controller_.lock();
    const QPoint delta = event->angleDelta();
    // The larger axis of the wheel delta decides the direction; across means horizontal.
    const bool across = std::abs(delta.x()) > std::abs(delta.y());
    if (!controller || delta.isNull() || scrollsWhereTurned(event->position(), across)) {
        // An ignored event passes on to the parent widgets, so a scrollable area under the pointer
        // keeps the wheel.
        event->ignore();
        return;
    }
    // Deltas add up to a full notch of 120, as Qt reports per standard notch: two events of -60
    // make -120 and turn forward once.
    wheelTurn_ += across ? delta.x() : delta.y();
    event->accept();
    if (std::abs(wheelTurn_) < 120) return;
    // A negative sum turns forward and a positive one back; the sum restarts after each turn.
    const bool forward = wheelTurn_ < 0;
    wheelTurn_ = 0;
    controller->turnPage(forward);
}

bool PageContainerView::scrollsWhereTurned(const QPointF& position, bool across) const {
    // Walks from the deepest widget under the point up to this view, so any enclosing scroll view
    // that can move along the wheel's axis claims the event.
    for (QWidget* part = childAt(position.toPoint()); part && part != this; part = part->parentWidget()) {
        const auto* scrollView = qobject_cast<ScrollView*>(part);
        if (!scrollView || !scrollView->isScrollEnabled()) continue;
        const QPointF range = scrollView->maximumContentOffset() - scrollView->minimumContentOffset();
        // A positive range means content to scroll on that axis; a scroll view that fits its
        // content does not stop a turn.
        if ((across ? range.x() : range.y()) > 0) return true;
    }
    return false;
}

PageViewController::PageViewController(NavigationOrientation orientation, double interPageSpacing)
    : orientation_(orientation), spacing_(interPageSpacing) {}

void PageViewController::loadView() {
    auto* container = new PageContainerView(weakSelf<PageViewController>());
    setView(container);
    // Both gesture callbacks reach the controller weakly, so the recognizer kept on its view does
    // not keep it alive.
    auto owner = [weak = weakSelf<PageViewController>()] { return weak.lock(); };
    pan_ = std::make_shared<PanGestureRecognizer>([owner](GestureRecognizer&) {
        if (auto self = owner()) self->handlePan();
    });
    // The pan begins only when it is mostly along the paging axis and a neighbour exists: dragging
    // left or up asks for the next page, and beginSwipe returns false at either end so the gesture
    // does not start.
    pan_->setBeginCondition([owner](const QPointF& translation) {
        auto self = owner();
        if (!self || self->animating_ || !self->current_ || !self->dataSource()) return false;
        const bool horizontal = self->orientation_ == NavigationOrientation::Horizontal;
        const double along = horizontal ? translation.x() : translation.y();
        const double across = horizontal ? translation.y() : translation.x();
        if (std::abs(along) <= std::abs(across)) return false;
        return self->beginSwipe(along < 0);
    });
    container->addGestureRecognizer(pan_);
    // A page set before the view loaded is placed now.
    if (current_) install(current_, 0);
}

std::vector<std::shared_ptr<ViewController>> PageViewController::viewControllers() const {
    // At most one page is shown, so the list has zero or one entry.
    if (!current_) return {};
    return {current_};
}

std::vector<std::shared_ptr<ViewController>> PageViewController::appearanceChildren() const {
    return viewControllers();
}

bool PageViewController::isShown() const {
    return appearance() == Appearance::Appeared || appearance() == Appearance::Appearing;
}

double PageViewController::extent() const {
    const QSizeF size = viewIfLoaded() ? viewIfLoaded()->bounds().size() : QSizeF();
    // Example: width 320 and spacing 10 give 330, so neighbouring pages stand the spacing apart.
    return (orientation_ == NavigationOrientation::Horizontal ? size.width() : size.height()) + spacing_;
}

QRectF PageViewController::pageFrame(double offset) const {
    // Requires a loaded view: the view's bounds give the size of every page.
    const QRectF area(QPointF(0, 0), viewIfLoaded()->bounds().size());
    return orientation_ == NavigationOrientation::Horizontal ? area.translated(offset, 0)
                                                             : area.translated(0, offset);
}

// Adds the child and its view only when missing, so installing a page again only moves it;
// didMoveToParentViewController is left to the caller.
void PageViewController::install(const std::shared_ptr<ViewController>& controller, double offset) {
    if (controller->parentViewController().get() != this) addChildViewController(controller);
    View* page = controller->view();
    ViewAnimation::performWithoutAnimation([&] { page->setFrame(pageFrame(offset)); });
    if (page->superview() != viewIfLoaded()) viewIfLoaded()->addSubview(page);
}

void PageViewController::setViewControllers(const std::vector<std::shared_ptr<ViewController>>& controllers,
                                            NavigationDirection direction, bool animated,
                                            std::function<void(bool)> completion) {
    // Only the first controller is used; an empty list clears the page.
    auto next = controllers.empty() ? nullptr : controllers.front();
    auto previous = current_;
    if (next == previous) {
        // Setting the page already shown only reports success, queued on the main queue as in the
        // other early return.
        if (completion) MainQueue::async([completion] { completion(true); });
        return;
    }
    current_ = next;
    // Without a view the change just takes effect; loadView installs the new page.
    if (!isViewLoaded()) {
        releaseLater(previous);
        if (completion) MainQueue::async([completion] { completion(true); });
        return;
    }
    const bool shown = isShown();
    const double sign = direction == NavigationDirection::Forward ? 1 : -1;
    // When animated with a page to replace, the new one starts one extent away on the side it
    // comes from; otherwise it goes straight into place.
    if (next) install(next, animated && previous ? sign * extent() : 0);
    if (shown) {
        if (previous) previous->beginAppearanceTransition(false, animated);
        if (next) next->beginAppearanceTransition(true, animated);
    }
    if (next) next->didMoveToParentViewController(this);
    auto self = sharedSelf<PageViewController>();
    auto finish = [self, previous, next, shown, completion](bool finished) {
        // The previous page leaves only if a later call has not made it current again; then
        // appearance calls end and the completion gets the animation's finished flag.
        if (previous && previous != self->current_) {
            previous->willMoveToParentViewController(nullptr);
            if (previous->viewIfLoaded()) previous->viewIfLoaded()->removeFromSuperview();
            previous->removeFromParentViewController();
        }
        if (shown) {
            if (previous) previous->endAppearanceTransition();
            if (next) next->endAppearanceTransition();
        }
        self->animating_ = false;
        if (completion) completion(finished);
    };
    if (!animated || !previous || !next) {
        finish(true);
        return;
    }
    animating_ = true;
    QPointer<View> incoming = next->view();
    QPointer<View> outgoing = previous->viewIfLoaded();
    const QRectF settled = pageFrame(0);
    // Example going forward with extent 330: the new page slides from x 330 to 0 while the old one
    // moves from 0 to -330.
    const QRectF gone = pageFrame(-sign * extent());
    ViewAnimation::animate(
        TransitionDuration,
        [incoming, outgoing, settled, gone] {
            if (incoming) incoming->setFrame(settled);
            if (outgoing) outgoing->setFrame(gone);
        },
        finish);
}

bool PageViewController::canTurn() const {
    // A turn is refused without a view, page or data source, and while an animation or a swipe is
    // running.
    return isViewLoaded() && !animating_ && !pending_ && current_ && dataSource();
}

bool PageViewController::turnPage(bool forward) {
    // Keys and wheel take the same two steps as a drag, going straight to a completed finish.
    if (!canTurn() || !beginSwipe(forward)) return false;
    finishSwipe(true);
    return true;
}

bool PageViewController::turnToEnd(bool forward) {
    if (!canTurn()) return false;
    auto source = dataSource();
    std::shared_ptr<ViewController> end;
    // Asks the data source page after page until it returns null; end is the last page found and
    // stays null when the current page is already at that end, so nothing turns.
    for (auto page = current_; page;) {
        page =
            forward ? source->viewControllerAfter(*this, *page) : source->viewControllerBefore(*this, *page);
        if (page) end = page;
    }
    if (!end) return false;
    // The end page is installed directly beside the current one; the pages between are never
    // loaded.
    beginSwipeTo(end, forward);
    finishSwipe(true);
    return true;
}

bool PageViewController::beginSwipe(bool forward) {
    auto source = dataSource();
    auto neighbour = forward ? source->viewControllerAfter(*this, *current_)
                             : source->viewControllerBefore(*this, *current_);
    // With no neighbour nothing is installed and false tells the caller, so a drag does not begin.
    if (!neighbour) return false;
    beginSwipeTo(neighbour, forward);
    return true;
}

void PageViewController::beginSwipeTo(const std::shared_ptr<ViewController>& page, bool forward) {
    pending_ = page;
    pendingForward_ = forward;
    install(pending_, forward ? extent() : -extent());
    if (auto delegate = this->delegate()) delegate->willTransitionTo(*this, {pending_});
    // The current page begins to disappear and the neighbour to appear as soon as the swipe
    // begins; finishSwipe reverses this when the swipe is abandoned.
    if (isShown()) {
        current_->beginAppearanceTransition(false, true);
        pending_->beginAppearanceTransition(true, true);
    }
}

void PageViewController::handlePan() {
    if (!pending_ || !current_) return;
    const QPointF translation = pan_->translationInView(viewIfLoaded());
    const double along =
        orientation_ == NavigationOrientation::Horizontal ? translation.x() : translation.y();
    const double sign = pendingForward_ ? 1 : -1;
    // The pages follow the finger, never past the page being swiped to.
    const double offset =
        pendingForward_ ? std::clamp(along, -extent(), 0.0) : std::clamp(along, 0.0, extent());
    // Example going forward with extent 330: a drag of -100 puts the current page at -100 and the
    // next at 230; a drag of +50 clamps to 0 and both stay at rest.
    switch (pan_->state()) {
        case GestureRecognizer::State::Changed:
        case GestureRecognizer::State::Began:
            ViewAnimation::performWithoutAnimation([&] {
                current_->view()->setFrame(pageFrame(offset));
                pending_->view()->setFrame(pageFrame(offset + sign * extent()));
            });
            break;
        case GestureRecognizer::State::Ended:
        case GestureRecognizer::State::Cancelled: {
            const QPointF velocity = pan_->velocityInView(viewIfLoaded());
            const double speed =
                orientation_ == NavigationOrientation::Horizontal ? velocity.x() : velocity.y();
            // An ended pan completes past half an extent or when flung toward the new page faster
            // than 300; a cancelled pan always springs back. Example forward with extent 330: an
            // offset of -170 or a speed of -400 completes.
            const bool completes = pan_->state() == GestureRecognizer::State::Ended &&
                                   (std::abs(offset) > extent() / 2 || -sign * speed > 300);
            finishSwipe(completes);
            break;
        }
        default:
            break;
    }
}

void PageViewController::finishSwipe(bool completed) {
    // Set before the animation so no other turn or layout pass moves the pages until its
    // completion clears it.
    animating_ = true;
    const double sign = pendingForward_ ? 1 : -1;
    QPointer<View> currentView = current_->view();
    QPointer<View> pendingView = pending_->view();
    const QRectF currentTarget = pageFrame(completed ? -sign * extent() : 0);
    const QRectF pendingTarget = pageFrame(completed ? 0 : sign * extent());
    auto self = sharedSelf<PageViewController>();
    auto previous = current_;
    auto pending = pending_;
    const bool shown = isShown();
    // An abandoned swipe reverses the appearance calls begun in beginSwipeTo, so the page that
    // stays ends appearing and the pending one disappearing.
    if (shown && !completed) {
        pending->beginAppearanceTransition(false, true);
        previous->beginAppearanceTransition(true, true);
    }
    ViewAnimation::animate(
        TransitionDuration,
        [currentView, pendingView, currentTarget, pendingTarget] {
            if (currentView) currentView->setFrame(currentTarget);
            if (pendingView) pendingView->setFrame(pendingTarget);
        },
        [self, previous, pending, completed, shown](bool finished) {
            // gone is whichever page ends off screen; it leaves as a child, and a kept pending
            // page is only now told it moved in.
            auto gone = completed ? previous : pending;
            if (completed) self->current_ = pending;
            self->pending_.reset();
            self->animating_ = false;
            gone->willMoveToParentViewController(nullptr);
            if (gone->viewIfLoaded()) gone->viewIfLoaded()->removeFromSuperview();
            gone->removeFromParentViewController();
            if (completed) pending->didMoveToParentViewController(self.get());
            if (shown) {
                previous->endAppearanceTransition();
                pending->endAppearanceTransition();
            }
            // The delegate gets the page that was current before the swipe, and whether the turn
            // completed.
            if (auto delegate = self->delegate())
                delegate->didFinishAnimating(*self, finished, {previous}, completed);
        });
}

void PageViewController::viewDidLayoutSubviews() {
    // Skipped during any animation or swipe so a resize does not snap moving pages; otherwise the
    // current page fills the view.
    if (animating_ || pending_ || !current_ || !current_->viewIfLoaded()) return;
    current_->viewIfLoaded()->setFrame(pageFrame(0));
}

}  // namespace tovrin::ui
