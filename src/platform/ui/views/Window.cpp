#include "platform/ui/views/Window.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "platform/foundation/FirstFrame.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Timer.h"
#include "platform/system/Screen.h"
#include "platform/ui/accessibility/AccessibilityFactory.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/input/TouchDispatcher.h"
#include "platform/ui/scrolling/ScrollView.h"
#include "platform/ui/text/Font.h"

namespace tovrin::ui {
namespace {

QPointer<Window>& keyWindowPointer() {
    static QPointer<Window> window;
    return window;
}

// A full-window layer that only takes touches on its subviews.
class PassThroughView : public View {
public:
    explicit PassThroughView(QWidget* parent) : View(parent) { updateMouseTransparency(); }
    View* hitTest(const QPointF& point) override {
        View* hit = View::hitTest(point);
        return hit == this ? nullptr : hit;
    }

protected:
    void childEvent(QChildEvent* event) override {
        View::childEvent(event);
        if (event->added() || event->removed()) updateMouseTransparency();
    }

private:
    // Qt gives a click to the topmost widget under it, so an empty layer would keep it from the
    // text editors of the screens below.
    void updateMouseTransparency() {
        setAttribute(Qt::WA_TransparentForMouseEvents,
                     findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty());
    }
};

// The clock, and the spinning-wheel mark at the leading end while the application's
// network-activity indicator is on. The clock repaints at every change of minute, by one timer
// set each time for the next one. A tap asks the window to scroll its frontmost screen to the top.
class StatusBarView : public View {
public:
    StatusBarView(Window* window, std::weak_ptr<Application> application)
        : View(window), window_(window), application_(std::move(application)) {}

    void setClock(std::function<Date()> now) {
        now_ = std::move(now);
        update();
        scheduleTick();
    }
    void setClockFont(const QFont& font) {
        font_ = font;
        update();
    }
    QString clockText() const { return now_().toQDateTime().toLocalTime().toString(QStringLiteral("HH:mm")); }
    const QString& paintedClockText() const { return painted_; }
    double secondsToNextMinute() const {
        const double seconds = now_().timeIntervalSince1970();
        const double remaining = 60 - std::fmod(seconds, 60.0);
        return remaining > 0 ? remaining : 60;
    }
    // A local time zone moves the minute by whole minutes, so the minute changes together everywhere.
    void scheduleTick() {
        tick_ = std::make_shared<Timer>(secondsToNextMinute(), false, QVariant(), [this](Timer&) {
            update();
            scheduleTick();
        });
        tick_->schedule();
    }
    void touchesEnded(const Touches&) override {
        if (window_) window_->scrollFrontmostToTop();
    }

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override {
        if (!window_) return;
        const bool light = window_->statusBarStyle() == StatusBarStyle::LightContent;
        const QColor ink = light ? Qt::white : Qt::black;
        painter.setPen(ink);
        painter.setFont(font_);
        painted_ = clockText();
        painter.drawText(rect, Qt::AlignCenter, painted_);
        const auto application = application_.lock();
        if (application && application->isNetworkActivityIndicatorVisible()) drawActivityMark(painter, ink);
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        if (window_) window_->showContextMenu(event->globalPos());
    }

private:
    // Eight spokes fading round the wheel, 12 points across, centred in the bar's height.
    void drawActivityMark(QPainter& painter, QColor ink) const {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(14, height() / 2.0);
        for (int spoke = 0; spoke < 8; ++spoke) {
            ink.setAlphaF(0.25 + 0.75 * spoke / 7.0);
            painter.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(0, -3), QPointF(0, -6));
            painter.rotate(45);
        }
        painter.restore();
    }

    QPointer<Window> window_;
    std::weak_ptr<Application> application_;
    std::function<Date()> now_ = [] { return Date::now(); };
    std::shared_ptr<Timer> tick_;
    QString painted_;
    QFont font_ = Font::boldSystemFont(12);
};

// A responder with only an input accessory brings that up alone.
bool wantsKeyboard(View* responder) {
    return responder &&
           (responder->isTextInput() || responder->inputView() || responder->inputAccessoryView());
}

}  // namespace

Window::Window(std::shared_ptr<Application> application,
               std::shared_ptr<NotificationCenter> notificationCenter)
    : View(nullptr),
      application_(std::move(application)),
      notificationCenter_(notificationCenter ? std::move(notificationCenter)
                                             : NotificationCenter::defaultCenter()) {
    TouchDispatcher::install();
    accessibility::installFactory();
    // Touch screens reach the window; the dispatcher finds the view touched.
    setAttribute(Qt::WA_AcceptTouchEvents);
    setBackgroundColor(Qt::black);
    const QSizeF size = Screen::main()->bounds().size();
    setFixedSize(size.toSize());
    frame_ = presentedFrame_ = QRectF(QPointF(0, 0), size);
    rootContainer_ = new PassThroughView(this);
    presentationContainer_ = new PassThroughView(this);
    statusBar_ = new StatusBarView(this, application_);
    static_cast<StatusBarView*>(statusBar_.data())->scheduleTick();
    keyboard_ = std::make_unique<Keyboard>(this, notificationCenter_);
    layoutSubviews();
    // Placed by the window manager, or centred on the screen by Qt: never asked for 0,0.
    setAttribute(Qt::WA_Moved, false);
}

Window::~Window() {
    if (keyWindowPointer() == this) keyWindowPointer() = nullptr;
    firstResponder_ = nullptr;
    keyboard_.reset();
    // The root's view is the controller's to delete; take it out first so the order does not matter.
    if (rootViewController_ && rootViewController_->viewIfLoaded()) {
        rootViewController_->viewIfLoaded()->setParent(nullptr);
    }
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
    if (controller == rootViewController_) return;
    auto previous = std::move(rootViewController_);
    rootViewController_ = std::move(controller);
    if (previous && previous->viewIfLoaded()) previous->viewIfLoaded()->removeFromSuperview();
    releaseLater(std::move(previous));
    if (rootViewController_) {
        View* view = rootViewController_->view();
        view->setFrame(bounds());
        rootContainer_->addSubview(view);
        view->layoutIfNeeded();
    }
    updateStatusBar();
}

void Window::makeKeyAndVisible() {
    keyWindowPointer() = this;
    show();
    raise();
    activateWindow();
    updateApplicationState();
}

Window* Window::keyWindow() {
    return keyWindowPointer();
}

std::shared_ptr<ViewController> Window::topViewController() const {
    auto top = rootViewController_;
    while (top && top->presentedViewController()) top = top->presentedViewController();
    return top;
}

bool Window::makeFirstResponder(View* responder) {
    View* current = firstResponder_;
    if (current == responder) return true;
    if (responder && (!responder->canBecomeFirstResponder() || responder->window() != this)) return false;
    if (current) {
        if (!current->canResignFirstResponder()) return false;
        firstResponder_ = nullptr;
        current->didResignFirstResponder();
    }
    firstResponder_ = responder;
    if (responder) responder->didBecomeFirstResponder();
    if (wantsKeyboard(firstResponder_)) {
        keyboard_->showFor(firstResponder_);
    } else {
        scheduleKeyboardUpdate();
    }
    return true;
}

bool Window::moveToNextTextInput(View* from, bool forward) {
    QWidget* screen = this;
    if (auto top = topViewController(); top && top->viewIfLoaded() && top->viewIfLoaded()->isAncestorOf(from))
        screen = top->viewIfLoaded();
    std::vector<View*> inputs;
    for (View* view : screen->findChildren<View*>()) {
        if (view->isTextInput() && view->canBecomeFirstResponder() && view->isVisibleTo(this)) {
            inputs.push_back(view);
        }
    }
    if (inputs.size() < 2) return false;
    auto place = [this](const View* view) {
        const QPoint at = view->mapTo(this, QPoint(0, 0));
        return std::pair(at.y(), at.x());
    };
    std::stable_sort(inputs.begin(), inputs.end(),
                     [&](const View* a, const View* b) { return place(a) < place(b); });
    const auto current = std::find(inputs.begin(), inputs.end(), from);
    const std::ptrdiff_t index = current == inputs.end() ? (forward ? -1 : 0) : current - inputs.begin();
    const std::ptrdiff_t count = std::ptrdiff_t(inputs.size());
    View* next = inputs[size_t(((index + (forward ? 1 : -1)) % count + count) % count)];
    return next->becomeFirstResponder();
}

void Window::forceResignFirstResponder() {
    QPointer<View> current = firstResponder_;
    firstResponder_ = nullptr;
    if (current) current->didResignFirstResponder();
    scheduleKeyboardUpdate();
}

void Window::lowerKeyboardForPresentation() {
    if (!firstResponder_ && !keyboard_->isVisible()) return;
    forceResignFirstResponder();
    keyboard_->hide();
    presentationContainer_->raise();
    statusBar_->raise();
}

void Window::forgetFirstResponder() {
    firstResponder_ = nullptr;
    scheduleKeyboardUpdate();
}

void Window::reloadKeyboard() {
    // A responder that gave up the views that brought the keyboard up takes it down.
    if (wantsKeyboard(firstResponder_)) {
        keyboard_->showFor(firstResponder_);
    } else {
        keyboard_->hide();
    }
}

// Hiding waits a turn of the event loop, so that focus moving from one field to the next keeps the
// keyboard up.
void Window::scheduleKeyboardUpdate() {
    if (keyboardUpdatePosted_) return;
    keyboardUpdatePosted_ = true;
    QPointer<Window> self(this);
    MainQueue::async([self] {
        if (!self) return;
        self->keyboardUpdatePosted_ = false;
        if (!wantsKeyboard(self->firstResponder_)) self->keyboard_->hide();
    });
}

ScrollView* Window::frontmostScrollView(bool toTop) const {
    const auto top = topViewController();
    const QWidget* screen = top && top->viewIfLoaded() ? top->viewIfLoaded() : rootContainer_.data();
    ScrollView* chosen = nullptr;
    double largest = 0;
    for (ScrollView* view : screen->findChildren<ScrollView*>()) {
        if (!view->isVisibleTo(this) || !view->isScrollEnabled() || (toTop && !view->scrollsToTop()))
            continue;
        const QPointF range = view->maximumContentOffset() - view->minimumContentOffset();
        if (range.y() <= 0 && range.x() <= 0) continue;
        const QRect shown = QRect(view->mapTo(this, QPoint(0, 0)), view->size()).intersected(rect());
        const double area = double(shown.width()) * shown.height();
        if (area > largest) {
            largest = area;
            chosen = view;
        }
    }
    return chosen;
}

void Window::scrollFrontmostToTop() {
    if (ScrollView* view = frontmostScrollView(true)) view->scrollToTop();
}

void Window::addContextMenuAction(const QString& title, std::function<void()> action) {
    contextMenuActions_.emplace_back(title, std::move(action));
}

void Window::showContextMenu(const QPoint& globalPosition) {
    if (contextMenuActions_.empty()) return;
    QMenu menu(this);
    for (const auto& [title, action] : contextMenuActions_) {
        menu.addAction(title, this, [action = action] { action(); });
    }
    menu.exec(globalPosition);
}

StatusBarStyle Window::statusBarStyle() const {
    auto top = topViewController();
    if (!top) return StatusBarStyle::Default;
    const ViewController* controller = top.get();
    while (const ViewController* child = controller->childViewControllerForStatusBarStyle())
        controller = child;
    return controller->preferredStatusBarStyle();
}

void Window::updateStatusBar() {
    if (statusBar_) statusBar_->update();
}

void Window::setClock(std::function<Date()> now) {
    static_cast<StatusBarView*>(statusBar_.data())->setClock(std::move(now));
}

void Window::setStatusBarFont(const QFont& font) {
    static_cast<StatusBarView*>(statusBar_.data())->setClockFont(font);
}

QString Window::statusBarClockText() const {
    return static_cast<StatusBarView*>(statusBar_.data())->paintedClockText();
}

double Window::secondsToNextClockTick() const {
    return static_cast<StatusBarView*>(statusBar_.data())->secondsToNextMinute();
}

View* Window::statusBar() const {
    return statusBar_;
}

ApplicationState Window::applicationStateFor(bool visible, bool minimized, bool active) {
    if (!visible || minimized) return ApplicationState::Background;
    return active ? ApplicationState::Active : ApplicationState::Inactive;
}

void Window::updateApplicationState() {
    if (!isKeyWindow() || !application_) return;
    application_->setApplicationState(applicationStateFor(isVisible(), isMinimized(), isActiveWindow()));
}

void Window::layoutSubviews() {
    const QRectF area = bounds();
    rootContainer_->setFrame(area);
    presentationContainer_->setFrame(area);
    statusBar_->setFrame(QRectF(0, 0, area.width(), StatusBarHeight));
    statusBar_->raise();
    if (rootViewController_ && rootViewController_->viewIfLoaded()) {
        rootViewController_->viewIfLoaded()->setFrame(area);
    }
    keyboard_->windowDidResize();
}

void Window::setWindowShown(bool shown) {
    if (shown == shown_) return;
    shown_ = shown;
    std::vector<std::shared_ptr<ViewController>> controllers;
    for (auto controller = rootViewController_; controller;
         controller = controller->presentedViewController()) {
        controllers.push_back(controller);
    }
    for (auto& controller : controllers) controller->beginAppearanceTransition(shown, false);
    for (auto& controller : controllers) controller->endAppearanceTransition();
}

bool Window::event(QEvent* event) {
    // An Escape sent to the window itself (nothing focused) starts at the first responder.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        if (firstResponder_) offerEscape(firstResponder_);
        event->accept();
        return true;
    }
    // Scrolling keys no focused editor took.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        if (ScrollView* view = frontmostScrollView();
            view && view->scrollForKey(static_cast<QKeyEvent*>(event)->key())) {
            event->accept();
            return true;
        }
    }
    const bool handled = View::event(event);
    switch (event->type()) {
        case QEvent::Show:
            if (!event->spontaneous()) setWindowShown(true);
            updateApplicationState();
            break;
        case QEvent::Hide:
            if (!event->spontaneous()) setWindowShown(false);
            updateApplicationState();
            break;
        case QEvent::Paint:
            // The first frame is told by whichever view paints first (`View::paintEvent`).
            FirstPageFrame::painted();
            break;
        case QEvent::UpdateRequest:
            // The window's children painted a frame (the window itself may not have been repainted).
            FirstPageFrame::painted();
            break;
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        case QEvent::ActivationChange:
        case QEvent::WindowStateChange:
            updateApplicationState();
            break;
        default:
            break;
    }
    return handled;
}

}  // namespace tovrin::ui
