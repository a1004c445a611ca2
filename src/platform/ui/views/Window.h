#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/system/Application.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/views/View.h"

namespace tovrin {
class NotificationCenter;
}

namespace tovrin::ui {

class Keyboard;
class ScrollView;
class PageContainerView;

// The phone-sized top-level widget (the main screen's bounds, 375 × 667 points). It holds the root
// view controller, the views of presented controllers above it, the emulated keyboard and the
// status bar. Its state drives the application's: minimised or hidden is background, shown but not
// focused is inactive, focused is active.
class Window : public View {
    Q_OBJECT
public:
    explicit Window(std::shared_ptr<Application> application = Application::shared(),
                    std::shared_ptr<NotificationCenter> notificationCenter = nullptr);
    ~Window() override;

    const std::shared_ptr<ViewController>& rootViewController() const { return rootViewController_; }
    void setRootViewController(std::shared_ptr<ViewController> controller);
    // Shows the window and makes it the one whose state the application follows.
    void makeKeyAndVisible();
    static Window* keyWindow();
    bool isKeyWindow() const { return keyWindow() == this; }

    View* presentationContainer() const { return presentationContainer_; }
    // The top of the presentation stack, or the root.
    std::shared_ptr<ViewController> topViewController() const;

    const std::shared_ptr<Application>& application() const { return application_; }
    View* firstResponder() const { return firstResponder_; }
    // Moves the first responder; false when the current one refuses to resign.
    bool makeFirstResponder(View* responder);
    void forceResignFirstResponder();
    // The first responder is going away; no callbacks to it.
    void forgetFirstResponder();
    Keyboard& keyboard() const { return *keyboard_; }
    // None once the window has begun to go (its screens still leave after the keyboard).
    bool hasKeyboard() const { return keyboard_ != nullptr; }
    // Before a presentation: the first responder resigns and the keyboard goes down beneath what is
    // presented, as on a phone, so that no sheet or screen shows under it.
    void lowerKeyboardForPresentation();
    // The hardware keyboard's focus: the visible, enabled controls of the frontmost screen (what
    // assistive technology can press or step, and the text inputs) in reading order, top to bottom
    // and left to right; the controls of the first responder's input view (a date's wheels in the
    // keys' place) follow it, also while they slide in. `moveFocus` goes to the next (or previous)
    // one after the focused control, round the end; false when the screen has none.
    std::vector<View*> keyboardFocusOrder() const;
    bool moveFocus(bool forward);
    // The keyboard's focus to the control, as Tab brings it (a text input becomes first responder,
    // a control of the first responder's input view leaves it editing); a control partly out of
    // sight comes into sight, unless a press brought the focus (`Qt::MouseFocusReason`).
    void focusControl(View* view, Qt::FocusReason reason);
    // A press on a control the arrows step (a wheel, a slider) gives it the keys, as a click does on
    // a desktop, unless that would end the typing in another control.
    void takeKeysForPress(View* pressed);
    // Whether the widget lies in the keyboard: the keys, the input view or the accessory shown.
    bool isInKeyboard(const QWidget* widget) const;
    // A form showed its errors: once the checks of this turn have marked theirs, the first control in
    // error on the front screen (`accessibilityState().invalid`), in reading order, takes the
    // keys, so that a screen reader says it with its error, and the hand can mend it at once.
    void focusFirstControlInError();
    // Whether the keys are coming to `view` for its error now: the editing they begin keeps it.
    bool bringsKeysToError(const View* view) const { return view && keysBroughtToError_ == view; }
    // The control the keyboard moved the focus to and the ring outlines; none once the focus went
    // elsewhere by other means.
    View* keyboardFocusedView() const { return keyboardFocused_; }
    View* focusRing() const { return focusRing_; }
    void reloadKeyboard();
    // The first responder's caret moved, or it came: before the next frame, once the layouts its edit
    // asked for have run, the scroll views around it bring the caret above the keyboard.
    void setNeedsCaretInSight() { caretInSightPending_ = true; }

    // The scroll view a desktop's scrolling keys and the status bar's tap act on: the largest shown
    // one of the frontmost screen that can move (and, for the tap, allows scrolling to the top).
    ScrollView* frontmostScrollView(bool toTop = false) const;
    // The front screen's pages (a photo viewer's), which the keys turn when nothing there scrolls.
    PageContainerView* frontmostPages() const;
    void scrollFrontmostToTop();
    // The status bar's context menu: the actions added here.
    void addContextMenuAction(const QString& title, std::function<void()> action);
    void showContextMenu(const QPoint& globalPosition);

    StatusBarStyle statusBarStyle() const;
    void updateStatusBar();
    static constexpr double StatusBarHeight = 20;
    View* statusBar() const;
    // The status bar's clock: the time it reads (the device's by default), and what it last painted.
    void setClock(std::function<Date()> now);
    QString statusBarClockText() const;
    // The clock's face; the system's bold face at 12 points unless set.
    void setStatusBarFont(const QFont& font);
    double secondsToNextClockTick() const;

    const std::shared_ptr<NotificationCenter>& notificationCenter() const { return notificationCenter_; }
    // The window is heard by the application's name, as a desktop names a program's window.
    QString accessibilityLabel() const override;
    static ApplicationState applicationStateFor(bool visible, bool minimized, bool active);

protected:
    void layoutSubviews() override;
    bool event(QEvent* event) override;
    // No key reaches a control a cover lies over, however it came to have the focus: it goes on to
    // the window, which starts it in front.
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // The front screen's view: the top controller's, or the root container.
    const QWidget* frontScreen() const;
    friend class View;

    // The screen the keyboard acts in: a layer over the window's screens (the contextual menu, the
    // phone's settings page), else the top of the presentation stack, else the root.
    QWidget* frontmostScreen() const;
    // Where Escape starts when nothing has the focus: the first responder or the innermost shown
    // screen of the frontmost, unless a cover stands in front of it or within it: then the innermost
    // screen that cover holds, or the cover itself.
    Responder* escapeStart() const;
    Responder* innermostEscapeStart() const;
    // Escape offered from where the window starts it.
    void offerEscapeInFront();
    void focusDidChange(QWidget* now);
    // A cover came: the keyboard's focus and the first responder leave what it covers. A cover over
    // the keyboard too keeps the typing beneath it for when it goes; the keys leave it as for a popup.
    void takeKeysFromCovered();
    // A cover went: typing kept beneath it has its keys again, unless the member moved them on.
    void giveKeysBack();
    void giveKeysBackLater();
    void forgetKeptKeys();
    void followLostFocus();
    void updateFocusRing();
    void keepCaretInSight();
    void updateApplicationState();
    void scheduleKeyboardUpdate();
    void setWindowShown(bool shown);

    std::shared_ptr<Application> application_;
    std::shared_ptr<NotificationCenter> notificationCenter_;
    std::shared_ptr<ViewController> rootViewController_;
    QPointer<View> rootContainer_;
    QPointer<View> presentationContainer_;
    QPointer<View> statusBar_;
    QPointer<View> firstResponder_;
    QPointer<View> keyboardFocused_;
    QPointer<View> focusRing_;
    // Where the focused control stands and the list it moves with, to follow it when the list
    // takes its cell back.
    QMetaObject::Connection focusChanged_;
    QRect focusPlace_;
    QPointer<ScrollView> focusList_;
    std::unique_ptr<Keyboard> keyboard_;
    // The typing a cover over the keyboard keeps beneath it, and the cover that took its keys.
    QPointer<QWidget> keptFocus_;
    QPointer<View> keysHeldBy_;
    bool giveBackPosted_ = false;
    std::vector<std::pair<QString, std::function<void()>>> contextMenuActions_;
    bool keyboardUpdatePosted_ = false;
    bool focusErrorPosted_ = false;
    QPointer<View> keysBroughtToError_;
    bool caretInSightPending_ = false;
    bool shown_ = false;
};

}  // namespace tovrin::ui
