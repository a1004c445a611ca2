#include "platform/ui/views/Window.h"

#include <QApplication>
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
#include "platform/ui/accessibility/AccessibleView.h"
#include "platform/ui/accessibility/Announcements.h"
#include "platform/ui/controllers/PageViewController.h"
#include "platform/ui/input/InputOrder.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/input/TouchDispatcher.h"
#include "platform/ui/scrolling/ScrollView.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/IconFont.h"
#include "platform/ui/views/WebView.h"

namespace tovrin::ui {
namespace {

// A view on a screen that is leaving (the screen under one being pushed, while it slides away)
// takes no keys: they are the incoming screen's from the moment it starts to come.
bool isOnLeavingScreen(const QWidget* widget, const Window* window) {
    for (; widget && widget != window; widget = widget->parentWidget()) {
        const auto* view = qobject_cast<const View*>(widget);
        const ViewController* controller = view ? view->viewController() : nullptr;
        if (controller && controller->appearance() == ViewController::Appearance::Disappearing) return true;
    }
    return false;
}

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
    const QString& paintedClockText() const { return painted_.clock; }
    // Repaints only when what it draws changed: it is asked at every request's start and end and
    // at every screen's appearance, and each repaint takes what lies under it along.
    void refresh() {
        if (!painted_.clock.isNull() && drawn() == painted_) return;
        update();
    }
    double secondsToNextMinute() const {
        const double seconds = now_().timeIntervalSince1970();
        const double remaining = 60 - std::fmod(seconds, 60.0);
        return remaining > 0 ? remaining : 60;
    }
    // A local time zone moves the minute by whole minutes, so the minute changes together everywhere.
    void scheduleTick() {
        tick_ = std::make_shared<Timer>(secondsToNextMinute(), false, QVariant(), [this](Timer&) {
            refresh();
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
        painted_ = drawn();
        const QColor ink = painted_.light ? Qt::white : Qt::black;
        painter.setPen(ink);
        painter.setFont(font_);
        painter.drawText(rect, Qt::AlignCenter, painted_.clock);
        if (painted_.activity) drawActivityMark(painter, ink);
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        if (window_) window_->showContextMenu(event->globalPos());
    }

private:
    struct Drawn {
        QString clock;
        bool light = false;
        bool activity = false;
        friend bool operator==(const Drawn&, const Drawn&) = default;
    };
    Drawn drawn() const {
        const auto application = application_.lock();
        return {clockText(), window_ && window_->statusBarStyle() == StatusBarStyle::LightContent,
                application && application->isNetworkActivityIndicatorVisible()};
    }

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
    Drawn painted_;
    QFont font_ = Font::boldSystemFont(12);
};

// The outline of the control the hardware keyboard's focus rests on: a ring in the tint a little
// outside the control, on a white edge so that it reads on a photo or a tinted button too. It lies
// above the screens and the keyboard, under the status bar, and takes no touches.
class FocusRingView : public View {
public:
    static constexpr double Outset = 4;
    static constexpr double LineWidth = 3;

    explicit FocusRingView(QWidget* parent) : View(parent) {
        setUserInteractionEnabled(false);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibilityIdentifier(QStringLiteral("FocusRing"));
        hide();
    }
    void setRadius(double radius) {
        if (radius == radius_) return;
        radius_ = radius;
        update();
    }

protected:
    void drawRect(QPainter& painter, const QRectF&) override {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        const double inset = LineWidth / 2 + 1;
        const QRectF line = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        painter.setPen(QPen(Qt::white, LineWidth + 2));
        painter.drawRoundedRect(line, radius_, radius_);
        painter.setPen(QPen(tintColor(), LineWidth));
        painter.drawRoundedRect(line, radius_, radius_);
    }

private:
    double radius_ = 6;
};

// Whether the hardware keyboard's focus stops at the view: shown, enabled, taking touches, heard on
// its own (not inside an element read as one), and either a text input or something assistive
// technology can press or step; in sight unless `evenOutOfSight` (a keyboard's view sliding in).
bool isKeyboardFocusable(View* view, const QWidget* screen, const Window* window,
                         bool evenOutOfSight = false) {
    if (!view->isVisibleTo(window) || !view->isEnabled() ||
        (!evenOutOfSight && accessibility::isClippedAway(view)) || accessibility::isCoveredByModalView(view))
        return false;
    for (QWidget* part = view; part; part = part->parentWidget()) {
        if (auto* partView = qobject_cast<View*>(part)) {
            if (partView->alpha() <= 0 || !partView->isUserInteractionEnabled()) return false;
            if (partView != view && partView->isAccessibilityElement()) return false;
        }
        if (part == screen) break;
    }
    if (view->isTextInput()) return view->canBecomeFirstResponder();
    // A web page is one stop: its own fields take Tab from there, and give it back past the last.
    if (dynamic_cast<WebView*>(view)) return true;
    return accessibility::offersPress(view) || accessibility::offersSteps(view);
}

// The scroll view a control moves with (none for one fixed on the screen).
ScrollView* enclosingScrollView(const QWidget* view, const QWidget* screen) {
    for (QWidget* part = view->parentWidget(); part && part != screen; part = part->parentWidget())
        if (auto* scrollView = qobject_cast<ScrollView*>(part)) return scrollView;
    return nullptr;
}

// Reading order: rows from the top, each row left to right. A control joins the row of the one that
// starts it while its middle lies within that one's height, so a row's buttons of different
// heights stay one row.
void sortInRows(std::vector<View*>& views, const std::function<QRect(const View*)>& place) {
    std::stable_sort(views.begin(), views.end(), [&](const View* a, const View* b) {
        const QRect p = place(a);
        const QRect q = place(b);
        return p.top() != q.top() ? p.top() < q.top() : p.left() < q.left();
    });
    for (auto row = views.begin(); row != views.end();) {
        const QRect leader = place(*row);
        auto end = std::next(row);
        while (end != views.end() && place(*end).center().y() <= leader.bottom()) ++end;
        std::stable_sort(row, end,
                         [&](const View* a, const View* b) { return place(a).left() < place(b).left(); });
        row = end;
    }
}

// The controls of a scroll view are read together, in their own reading order, where the first of
// them stands among the screen's fixed controls: a grid's tiles before the bars over its lower
// edge, a list's rows after the navigation bar above it.
void sortInReadingOrder(std::vector<View*>& views, const QWidget* screen, const Window* window) {
    const auto place = [window](const View* view) {
        return QRect(view->mapTo(window, QPoint(0, 0)), view->size());
    };
    std::vector<View*> fixed;
    std::vector<std::pair<ScrollView*, std::vector<View*>>> groups;
    for (View* view : views) {
        ScrollView* scrollView = enclosingScrollView(view, screen);
        if (!scrollView) {
            fixed.push_back(view);
            continue;
        }
        auto group =
            std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == scrollView; });
        if (group == groups.end()) {
            groups.emplace_back(scrollView, std::vector<View*>());
            group = std::prev(groups.end());
        }
        group->second.push_back(view);
    }
    // Each group stands in for its controls by its first one.
    std::vector<View*> leaders = fixed;
    for (auto& [scrollView, members] : groups) {
        sortInRows(members, place);
        leaders.push_back(members.front());
    }
    sortInRows(leaders, place);
    views.clear();
    for (View* leader : leaders) {
        const auto group = std::find_if(groups.begin(), groups.end(),
                                        [&](const auto& g) { return g.second.front() == leader; });
        if (group == groups.end()) {
            views.push_back(leader);
        } else {
            views.insert(views.end(), group->second.begin(), group->second.end());
        }
    }
}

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
    InputOrder::install();
    accessibility::installFactory();
    // Before any text is laid out, or the first screen to show an icon would find every font anew.
    IconFont::prepare();
    // Off the main thread, ahead of the screens that show them, once the launch's frame is out.
    FirstFrame::performAfter(&IconFont::readNamesAhead);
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
    focusChanged_ = connect(qApp, &QApplication::focusChanged, this,
                            [this](QWidget*, QWidget* now) { focusDidChange(now); });
    qApp->installEventFilter(this);
    layoutSubviews();
    // Placed by the window manager, or centred on the screen by Qt: never asked for 0,0.
    setAttribute(Qt::WA_Moved, false);
}

Window::~Window() {
    // The widgets going with the window move the focus: the window no longer follows it.
    disconnect(focusChanged_);
    qApp->removeEventFilter(this);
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
        forgetKeptKeys();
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

QWidget* Window::frontmostScreen() const {
    // A layer over the window's screens (the contextual menu, the phone's settings for the app) is
    // in front of every screen; the presented screens are the presentation stack's.
    const QObjectList& layers = children();
    for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) {
        auto* view = qobject_cast<View*>(*layer);
        if (view && view != presentationContainer_.data() && view->coversWhatLiesBeneath()) return view;
    }
    const auto top = topViewController();
    return top && top->viewIfLoaded() ? top->viewIfLoaded() : rootContainer_.data();
}

std::vector<View*> Window::keyboardFocusOrder() const {
    std::vector<View*> controls;
    QWidget* screen = frontmostScreen();
    if (!screen) return controls;
    for (View* view : screen->findChildren<View*>())
        if (isKeyboardFocusable(view, screen, this)) controls.push_back(view);
    sortInReadingOrder(controls, screen, this);
    // The first responder's input view stands in the keys' place: its controls are the responder's
    // own, reached from it (or from the last control it holds) before the screen's next one.
    View* responder = firstResponder_;
    const std::shared_ptr<View> input = responder ? responder->inputView() : nullptr;
    if (!input || !keyboard_ || !keyboard_->isVisible() || !isInKeyboard(input.get()) ||
        !screen->isAncestorOf(responder))
        return controls;
    std::vector<View*> own;
    for (View* view : input->findChildren<View*>())
        if (isKeyboardFocusable(view, input.get(), this, true)) own.push_back(view);
    sortInReadingOrder(own, input.get(), this);
    const auto last = std::find_if(controls.rbegin(), controls.rend(), [responder](View* view) {
        return view == responder || responder->isAncestorOf(view);
    });
    controls.insert(last == controls.rend() ? controls.end() : last.base(), own.begin(), own.end());
    return controls;
}

bool Window::moveFocus(bool forward) {
    const std::vector<View*> order = keyboardFocusOrder();
    if (order.empty()) return false;
    // Where the focus is now: the control holding Qt's focus (a text field's editor counts as its
    // field), else the first responder.
    std::ptrdiff_t index = -1;
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !isAncestorOf(focus)) focus = firstResponder_;
    for (QWidget* part = focus; part && part != this && index < 0; part = part->parentWidget()) {
        const auto found = std::find(order.begin(), order.end(), part);
        if (found != order.end()) index = found - order.begin();
    }
    const auto count = std::ptrdiff_t(order.size());
    const std::ptrdiff_t next =
        index < 0 ? (forward ? 0 : count - 1) : ((index + (forward ? 1 : -1)) % count + count) % count;
    focusControl(order[size_t(next)], forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void Window::focusControl(View* view, Qt::FocusReason reason) {
    if (view->isTextInput()) {
        keyboardFocused_ = view;
        if (!view->becomeFirstResponder()) keyboardFocused_ = nullptr;
    } else if (!firstResponder_ || firstResponder_ == view || isInKeyboard(view) ||
               accessibility::isCoveredByModalView(firstResponder_) ||
               firstResponder_->resignFirstResponder()) {
        // Typing a cover keeps beneath it stays there while the keys go round the cover, and the
        // typing an input view serves goes on while the keys are on it.
        keyboardFocused_ = view;
        view->setFocus(reason);
    }
    if (keyboardFocused_ != view) return;
    // A control partly scrolled away comes wholly into sight; one pressed stays where the hand is.
    for (QWidget* part = view->parentWidget(); part && part != this && reason != Qt::MouseFocusReason;
         part = part->parentWidget()) {
        if (auto* scrollView = qobject_cast<ScrollView*>(part)) {
            scrollView->scrollRectToVisible(
                view->convertRect(QRectF(QPointF(0, 0), view->frame().size()), scrollView), true);
            break;
        }
    }
    updateFocusRing();
}

void Window::takeKeysForPress(View* pressed) {
    View* stepped = pressed;
    while (stepped && !accessibility::offersSteps(stepped))
        stepped = qobject_cast<View*>(stepped->parentWidget());
    if (!stepped || stepped->hasFocus()) return;
    if (firstResponder_ && firstResponder_ != stepped && !isInKeyboard(stepped)) return;
    const std::vector<View*> order = keyboardFocusOrder();
    if (std::find(order.begin(), order.end(), stepped) != order.end())
        focusControl(stepped, Qt::MouseFocusReason);
}

bool Window::isInKeyboard(const QWidget* widget) const {
    const View* host = keyboard_ ? keyboard_->hostView() : nullptr;
    return widget && host && host->isAncestorOf(widget);
}

void Window::focusFirstControlInError() {
    if (focusErrorPosted_) return;
    focusErrorPosted_ = true;
    MainQueue::async([self = QPointer<Window>(this)] {
        if (!self) return;
        self->focusErrorPosted_ = false;
        Window* window = self.data();
        QWidget* screen = window->frontmostScreen();
        if (!screen) return;
        std::vector<View*> inError;
        for (View* view : screen->findChildren<View*>()) {
            if (view->accessibilityState().invalid && view->isVisibleTo(window) && view->isEnabled() &&
                !accessibility::isCoveredByModalView(view))
                inError.push_back(view);
        }
        if (inError.empty()) return;
        sortInReadingOrder(inError, screen, window);
        View* first = inError.front();
        // A control that holds the keys already is presented again, as a screen reader presents
        // the focus coming to it: with its error.
        if (QWidget* focus = QApplication::focusWidget();
            focus && (focus == first || first->isAncestorOf(focus))) {
            accessibility::announce(first->accessibilitySpeaker() ? first->accessibilitySpeaker() : first,
                                    QAccessible::Focus);
            return;
        }
        window->keysBroughtToError_ = first;
        window->focusControl(first, Qt::OtherFocusReason);
        window->keysBroughtToError_ = nullptr;
    });
}

bool Window::focusNextPrevChild(bool next) {
    // Qt asks this too when the focused control goes out of sight: the focus goes with it (with its
    // screen, the next Tab starts from the top of the one in front), and a cell a list took back
    // hands it on to the one shown in its place.
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus != this && isAncestorOf(focus) && !focus->isVisibleTo(this)) {
        focus->clearFocus();
        keyboardFocused_ = nullptr;
        updateFocusRing();
        if (focusList_) {
            MainQueue::async([self = QPointer<Window>(this)] {
                if (self) self->followLostFocus();
            });
        }
        return true;
    }
    return moveFocus(next);
}

// A list reuses its cells: when the focused one is taken back, hidden, deleted or moved out of
// sight (a reload, a refresh, a scroll by the keys), the list's control shown now in its place,
// or the nearest to it, takes the focus.
void Window::followLostFocus() {
    if (!focusList_) return;
    if (!focusList_->isVisibleTo(this)) {
        focusList_ = nullptr;
        return;
    }
    View* lost = keyboardFocused_;
    if (lost && lost->isVisibleTo(this) && !accessibility::isClippedAway(lost)) return;
    if (QWidget* focus = QApplication::focusWidget();
        focus && focus != this && focus != lost && isAncestorOf(focus)) {
        focusList_ = nullptr;
        return;
    }
    // The list's control nearest the place (the very place unless the list moved meanwhile).
    View* nearest = nullptr;
    double shortest = 0;
    for (View* view : keyboardFocusOrder()) {
        if (view == lost || enclosingScrollView(view, this) != focusList_) continue;
        const QPoint apart =
            QRect(view->mapTo(this, QPoint(0, 0)), view->size()).center() - focusPlace_.center();
        const double distance = std::hypot(apart.x(), apart.y());
        if (!nearest || distance < shortest) {
            nearest = view;
            shortest = distance;
        }
    }
    if (!nearest) return;
    keyboardFocused_ = nearest;
    nearest->setFocus(Qt::OtherFocusReason);
    updateFocusRing();
}

void Window::focusDidChange(QWidget* now) {
    // Focus moved by other means (a tap in a field, another screen) takes the ring away; a window
    // losing the focus keeps it for its return.
    if (keyboardFocused_ && now && (now == this || isAncestorOf(now)) && now != keyboardFocused_ &&
        !keyboardFocused_->isAncestorOf(now)) {
        keyboardFocused_ = nullptr;
        focusList_ = nullptr;
    }
    updateFocusRing();
}

void Window::updateFocusRing() {
    View* target = keyboardFocused_;
    if (!target || target->window() != this || !target->isVisibleTo(this) ||
        accessibility::isClippedAway(target)) {
        if (focusRing_ && !focusRing_->isHidden()) focusRing_->hide();
        return;
    }
    focusPlace_ = QRect(target->mapTo(this, QPoint(0, 0)), target->size());
    focusList_ = enclosingScrollView(target, this);
    if (!focusRing_) focusRing_ = new FocusRingView(this);
    auto* ring = static_cast<FocusRingView*>(focusRing_.data());
    const double outset = FocusRingView::Outset;
    const QRectF area = QRectF(QPointF(target->mapTo(this, QPoint(0, 0))), QSizeF(target->size()))
                            .adjusted(-outset, -outset, outset, outset)
                            .intersected(QRectF(rect()));
    if (ring->frame() != area) ring->setFrame(area);
    ring->setTintColor(target->tintColor());
    ring->setRadius(target->cornerRadius() > 0 ? target->cornerRadius() + outset : 6);
    if (ring->isHidden()) ring->show();
    // Above everything but the status bar, restacked only when something came above it.
    const QObjectList& siblings = children();
    const auto at = siblings.indexOf(ring);
    for (auto index = at + 1; index < siblings.size(); ++index) {
        if (siblings.at(index) != statusBar_.data() && siblings.at(index)->isWidgetType()) {
            ring->raise();
            statusBar_->raise();
            break;
        }
    }
}

namespace {

// Where Escape starts in a screen: its innermost child screen shown and not leaving (one sliding
// away under a pop or a push has given the keys to the one coming), or the screen itself.
Responder* innermostShownScreen(std::shared_ptr<ViewController> controller, const Window* window) {
    for (bool deeper = true; deeper;) {
        deeper = false;
        const auto& children = controller->childViewControllers();
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            const View* view = (*child)->viewIfLoaded();
            if (view && view->isVisibleTo(window) &&
                (*child)->appearance() != ViewController::Appearance::Disappearing) {
                controller = *child;
                deeper = true;
                break;
            }
        }
    }
    if (View* view = controller->viewIfLoaded()) return view;
    return controller.get();
}

}  // namespace

// Escape, like a back gesture, starts at the frontmost view: never beneath a cover (an overlay over
// a screen, with no screen of its own, would else let the screen it covers go back; the contextual
// menu over a chat would take the chat along), and at a cover a screen holds over its own content
// (a dimming over a grid).
Responder* Window::escapeStart() const {
    Responder* start = innermostEscapeStart();
    const auto* widget = dynamic_cast<const QWidget*>(start);
    if (!widget) return start;
    View* cover = accessibility::coverOver(widget);
    if (!cover) cover = accessibility::frontmostCoverWithin(widget);
    if (!cover) return start;
    if (View* inner = accessibility::frontmostCoverWithin(cover)) cover = inner;
    if (ViewController* screen = cover->viewController())
        return innermostShownScreen(screen->shared_from_this(), this);
    return cover;
}

void Window::offerEscapeInFront() {
    if (Responder* start = escapeStart()) offerEscape(start);
}

Responder* Window::innermostEscapeStart() const {
    if (firstResponder_ && !isOnLeavingScreen(firstResponder_, this)) return firstResponder_;
    auto controller = topViewController();
    return controller ? innermostShownScreen(controller, this) : nullptr;
}

// As for a presentation, so that no key reaches a control nobody can reach; the first responder
// beneath takes the keyboard down with it, unless the cover lies over the keyboard too.
void Window::takeKeysFromCovered() {
    QWidget* focus = QApplication::focusWidget();
    const bool focusCovered =
        focus && focus != this && isAncestorOf(focus) && accessibility::isCoveredByModalView(focus);
    const bool responderCovered = firstResponder_ && accessibility::isCoveredByModalView(firstResponder_);
    if (!focusCovered && !responderCovered) return;
    const bool keepsTyping = responderCovered && accessibility::isCoveredByModalView(keyboard_->hostView());
    if (focusCovered) {
        View* cover = accessibility::coverOver(focus);
        if (keepsTyping && cover && (focus == firstResponder_ || firstResponder_->isAncestorOf(focus))) {
            keptFocus_ = focus;
            keysHeldBy_ = cover;
            // A popup's reason: the editor stays the first responder.
            cover->setFocus(Qt::PopupFocusReason);
        } else {
            focus->clearFocus();
        }
        keyboardFocused_ = nullptr;
        focusList_ = nullptr;
        updateFocusRing();
    }
    if (responderCovered && !keepsTyping) forceResignFirstResponder();
}

void Window::giveKeysBack() {
    if (!keptFocus_) return;
    View* typing = firstResponder_;
    if (!typing || (keptFocus_ != typing && !typing->isAncestorOf(keptFocus_))) {
        forgetKeptKeys();
        return;
    }
    if (accessibility::isCoveredByModalView(keptFocus_)) return;
    // Keys the member moved elsewhere meanwhile stay there.
    QWidget* focus = QApplication::focusWidget();
    const bool held = focus && keysHeldBy_ && (focus == keysHeldBy_ || keysHeldBy_->isAncestorOf(focus));
    if (focus && focus != this && isAncestorOf(focus) && !held && focus->isVisibleTo(this)) {
        forgetKeptKeys();
        return;
    }
    QPointer<QWidget> back = keptFocus_;
    forgetKeptKeys();
    back->setFocus(Qt::PopupFocusReason);
}

void Window::giveKeysBackLater() {
    if (!keptFocus_ || giveBackPosted_) return;
    giveBackPosted_ = true;
    MainQueue::async([self = QPointer<Window>(this)] {
        if (!self) return;
        self->giveBackPosted_ = false;
        self->giveKeysBack();
    });
}

void Window::forgetKeptKeys() {
    keptFocus_ = nullptr;
    keysHeldBy_ = nullptr;
}

void Window::forceResignFirstResponder() {
    QPointer<View> current = firstResponder_;
    firstResponder_ = nullptr;
    forgetKeptKeys();
    if (current) current->didResignFirstResponder();
    scheduleKeyboardUpdate();
}

void Window::lowerKeyboardForPresentation() {
    // The hardware keyboard's focus does not stay on a control beneath what comes.
    if (QWidget* focus = QApplication::focusWidget(); focus && focus != this && isAncestorOf(focus)) {
        focus->clearFocus();
        keyboardFocused_ = nullptr;
        focusList_ = nullptr;
        updateFocusRing();
    }
    if (!firstResponder_ && !keyboard_->isVisible()) return;
    forceResignFirstResponder();
    keyboard_->hide();
    presentationContainer_->raise();
    statusBar_->raise();
}

void Window::forgetFirstResponder() {
    firstResponder_ = nullptr;
    forgetKeptKeys();
    scheduleKeyboardUpdate();
}

// The scroll views around the first responder, the nearest first, move as little as brings its caret
// (and a little room below it) between their top inset and the higher of their bottom inset and the
// keyboard's top.
void Window::keepCaretInSight() {
    View* input = firstResponder_;
    if (!input || !input->isTextInput() || !input->isVisibleTo(this)) return;
    constexpr double roomBelow = 10;
    for (QWidget* part = input->parentWidget(); part && part != this; part = part->parentWidget()) {
        auto* scroll = qobject_cast<ScrollView*>(part);
        if (!scroll || !scroll->isScrollEnabled()) continue;
        const QRectF caret = input->convertRect(input->caretRect(), scroll).adjusted(0, 0, 0, roomBelow);
        const QRectF shown = scroll->bounds();
        const EdgeInsets insets = scroll->contentInset();
        double bottom = shown.bottom() - insets.bottom;
        if (keyboard_->isVisible())
            bottom = std::min(bottom, scroll->convertPointFrom(keyboard_->frame().topLeft(), nullptr).y());
        const double top = shown.top() + insets.top;
        double by = caret.bottom() > bottom ? caret.bottom() - bottom : 0;
        if (caret.top() - by < top) by = caret.top() - top;
        QPointF offset = scroll->contentOffset() + QPointF(0, by);
        const QPointF lowest = scroll->minimumContentOffset(), highest = scroll->maximumContentOffset();
        offset.setY(std::clamp(offset.y(), lowest.y(), std::max(lowest.y(), highest.y())));
        if (offset != scroll->contentOffset()) scroll->setContentOffset(offset, false);
    }
}

void Window::reloadKeyboard() {
    // A responder that gave up the views that brought the keyboard up takes it down.
    if (wantsKeyboard(firstResponder_)) {
        setNeedsCaretInSight();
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

namespace {

// The largest view of type V on the front screen that takes the keys (shown, uncovered, not on a
// screen leaving) and that `takes` accepts.
template <class V>
V* largestTakingKeys(const Window& window, const QWidget* screen, const std::function<bool(V*)>& takes) {
    V* chosen = nullptr;
    double largest = 0;
    for (V* view : screen->findChildren<V*>()) {
        if (!view->isVisibleTo(&window) || accessibility::isCoveredByModalView(view) ||
            isOnLeavingScreen(view, &window) || !takes(view))
            continue;
        const QRect shown =
            QRect(view->mapTo(&window, QPoint(0, 0)), view->size()).intersected(window.rect());
        const double area = double(shown.width()) * shown.height();
        if (area > largest) {
            largest = area;
            chosen = view;
        }
    }
    return chosen;
}

}  // namespace

const QWidget* Window::frontScreen() const {
    const auto top = topViewController();
    return top && top->viewIfLoaded() ? top->viewIfLoaded() : rootContainer_.data();
}

ScrollView* Window::frontmostScrollView(bool toTop) const {
    return largestTakingKeys<ScrollView>(*this, frontScreen(), [toTop](ScrollView* view) {
        if (!view->isScrollEnabled() || (toTop && !view->scrollsToTop())) return false;
        const QPointF range = view->maximumContentOffset() - view->minimumContentOffset();
        return range.y() > 0 || range.x() > 0;
    });
}

PageContainerView* Window::frontmostPages() const {
    return largestTakingKeys<PageContainerView>(*this, frontScreen(),
                                                [](PageContainerView*) { return true; });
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

QString Window::accessibilityLabel() const {
    const QString own = View::accessibilityLabel();
    return own.isEmpty() ? QGuiApplication::applicationDisplayName() : own;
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
    if (statusBar_) static_cast<StatusBarView*>(statusBar_.data())->refresh();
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
    // An Escape sent to the window itself (nothing focused) starts at the first responder, else at
    // the innermost screen shown in front.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        offerEscapeInFront();
        event->accept();
        return true;
    }
    // Before each frame: a cover that came by other means than showing (faded in, moved over, raised)
    // takes the keys, and one gone gives them back.
    if (event->type() == QEvent::UpdateRequest) {
        takeKeysFromCovered();
        giveKeysBack();
    }
    if (event->type() == QEvent::UpdateRequest && caretInSightPending_) {
        caretInSightPending_ = false;
        keepCaretInSight();
    }
    // The ring follows its control through slides and scrolls: placed before each frame is painted.
    // A ring still shown whose control went (its screen replaced, deleted) goes in the same frame.
    const bool ringShown = focusRing_ && !focusRing_->isHidden();
    if (event->type() == QEvent::UpdateRequest && (keyboardFocused_ || focusList_ || ringShown)) {
        followLostFocus();
        updateFocusRing();
    }
    // Ctrl+Tab moves the focus from anywhere, also out of a web page's fields, which keep Tab.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            key->modifiers() & Qt::ControlModifier) {
            moveFocus(!(key->key() == Qt::Key_Backtab || key->modifiers() & Qt::ShiftModifier));
            event->accept();
            return true;
        }
    }
    // Scrolling keys no focused editor took; on a screen with nothing to scroll they turn its pages.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        ScrollView* view = frontmostScrollView();
        PageContainerView* pages = view ? nullptr : frontmostPages();
        if (view ? view->scrollForKey(key) : pages && pages->turnPageForKey(key)) {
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

bool Window::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget == this || !isAncestorOf(widget)) return false;
    if (accessibility::isCoveredByModalView(widget)) {
        takeKeysFromCovered();
        QCoreApplication::sendEvent(this, event);
        return true;
    }
    // The focus still on a screen sliding away (a chat popped from its field): the key is the
    // screen's coming in.
    if (isOnLeavingScreen(widget, this)) {
        QCoreApplication::sendEvent(this, event);
        return true;
    }
    // Escape typed in a web page is its screen's, as everywhere (the engine passes on none it
    // keeps for its own fields): the page's own use of it comes only when no screen takes it. On the
    // keyboard (a wheel of the input view) it is the first responder's, as typed there.
    if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        if (isInKeyboard(widget)) {
            offerEscapeInFront();
            return true;
        }
        for (QWidget* part = widget; part && part != this; part = part->parentWidget()) {
            if (auto* page = dynamic_cast<WebView*>(part)) return offerEscape(page);
        }
    }
    return false;
}

}  // namespace tovrin::ui
