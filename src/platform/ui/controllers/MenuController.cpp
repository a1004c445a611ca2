/*
 * Implements the shared contextual menu. show builds a fresh callout holding one button for each
 * item the target accepts, adds it to the target's window and places it. place sizes the callout
 * to its buttons, puts it above or below the target and aims the drawn arrow. hide detaches the
 * callout and removes the application-wide event filter; every show begins with a hide, so only
 * one callout is current. A tap on an item goes through choose, which hides first and sends the
 * action on a later main-queue turn, while a press outside, seen by the filter, hides without
 * consuming the event.
 */
#include "platform/ui/controllers/MenuController.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTouchEvent>
#include <algorithm>

#include "platform/foundation/Localization.h"
#include "platform/foundation/MainQueue.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/views/Window.h"

namespace tovrin::ui {
namespace {

// Height of the item bar; the callout is this plus the arrow's height.
constexpr double MenuItemHeight = 36;
constexpr double MenuItemPadding = 12;
constexpr double MenuArrowHeight = 8;
constexpr double MenuArrowWidth = 16;
// Also keeps the arrow off the rounded corners: place clamps it at least this far, plus half the
// arrow's width, from each end.
constexpr double MenuCornerRadius = 8;
// Least gap kept between the callout and the window's left and right edges.
constexpr double MenuEdgeMargin = 4;
constexpr double MenuFadeDuration = 0.15;
// Light enough to stand out on the dark screens it covers.
const QColor MenuCalloutColor = QColor(70, 70, 75, 245);
// Colour of the thin lines drawn between items.
const QColor MenuSeparatorColor = QColor(255, 255, 255, 70);

// The dark callout: a rounded bar of items with an arrow towards the target, drawn by the view so
// that the arrow sits where the target is whatever the bar's place.
class MenuCalloutView : public View {
public:
    MenuCalloutView() {
        setAccessibilityIdentifier(QStringLiteral("ContextMenu"));
        setAccessibilityRole(QAccessible::PopupMenu);
        setAccessibilityLabel(localizedString("Actions"));
    }

    // Escape closes the menu alone: what it lies over keeps its place.
    bool accessibilityPerformEscape() override {
        MenuController::sharedMenuController().setMenuVisible(false, true);
        return true;
    }

    // pointsDown true puts the bar at the top of the view with the arrow below it; false puts the
    // arrow on top and shifts the bar down.
    void setArrow(double x, bool pointsDown) {
        arrowX_ = x;
        pointsDown_ = pointsDown;
        update();
    }
    QRectF barRect() const {
        const QRectF area = bounds();
        return pointsDown_ ? QRectF(0, 0, area.width(), MenuItemHeight)
                           : QRectF(0, MenuArrowHeight, area.width(), MenuItemHeight);
    }

protected:
    void drawRect(QPainter& painter, const QRectF&) override {
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bar = barRect();
        QPainterPath path;
        path.addRoundedRect(bar, MenuCornerRadius, MenuCornerRadius);
        QPainterPath arrow;
        const double tipY = pointsDown_ ? bar.bottom() + MenuArrowHeight : bar.top() - MenuArrowHeight;
        // The arrow's base reaches a pixel into the bar, so the union has no seam between them.
        const double baseY = pointsDown_ ? bar.bottom() - 1 : bar.top() + 1;
        arrow.moveTo(arrowX_ - MenuArrowWidth / 2, baseY);
        arrow.lineTo(arrowX_, tipY);
        arrow.lineTo(arrowX_ + MenuArrowWidth / 2, baseY);
        arrow.closeSubpath();
        // Bar and arrow are merged into one outline, so the border runs around both as a single
        // shape and not across the arrow's base.
        const QPainterPath outline = path.united(arrow);
        painter.fillPath(outline, MenuCalloutColor);
        painter.setPen(QPen(QColor(255, 255, 255, 40), 1));
        painter.drawPath(outline);
        painter.setPen(QPen(MenuSeparatorColor, 1));
        const auto children = subviews();
        // Starts at the second child: each item after the first gets a separator on its left edge,
        // inset 6 from the bar's top and bottom.
        for (std::size_t index = 1; index < children.size(); ++index) {
            const double x = children[index]->frame().left();
            painter.drawLine(QPointF(x, bar.top() + 6), QPointF(x, bar.bottom() - 6));
        }
    }

private:
    double arrowX_ = 0;
    bool pointsDown_ = true;
};

Button* makeItemButton(const MenuItem& item) {
    auto* button = new Button(Button::Type::Custom);
    button->setTitle(item.title());
    button->setTitleColor(Qt::white);
    button->setTitleColor(QColor(255, 255, 255, 140), Control::Highlighted);
    button->titleLabel()->setFont(Font::systemFont(14));
    // The action name also serves as the button's accessibility identifier.
    button->setAccessibilityIdentifier(item.action());
    button->setContentEdgeInsets(EdgeInsets{0, MenuItemPadding, 0, MenuItemPadding});
    return button;
}

}  // namespace

MenuController& MenuController::sharedMenuController() {
    // Lives for the process, like the phone's; its callout belongs to a window.
    static MenuController* shared = new MenuController();
    // Never deleted; this same object is the filter installed on qApp while the menu shows.
    return *shared;
}

void MenuController::setMenuItems(std::vector<MenuItem> items) {
    // Takes effect at the next show; a callout already up keeps its buttons.
    menuItems_ = std::move(items);
}

void MenuController::setTargetRect(const QRectF& rect, View* view) {
    targetRect_ = rect;
    targetView_ = view;
    // A visible callout is placed again at once; a hidden one waits for show.
    if (menuView_) place();
}

void MenuController::setMenuVisible(bool visible, bool animated) {
    if (visible) {
        show(animated);
    } else {
        hide(animated);
    }
}

void MenuController::show(bool animated) {
    hide(false);
    // Without a target in a window nothing shows, and the earlier callout stays hidden.
    if (!targetView_ || !targetView_->window()) return;
    QStringList actions;
    auto* callout = new MenuCalloutView();
    for (const MenuItem& item : menuItems_) {
        // Items the target's responder chain refuses get no button: of Cut, Copy and Paste with
        // only Copy allowed, the callout has one button.
        if (!targetView_->canPerformAction(item.action(), this)) continue;
        actions << item.action();
        Button* button = makeItemButton(item);
        button->addTarget(Control::TouchUpInside,
                          [this, action = item.action()](Control&) { choose(action); });
        callout->addSubview(button);
    }
    if (actions.isEmpty()) {
        // It has no parent yet, so it is deleted directly; menuView_ is still null, and the menu
        // reads as hidden.
        delete callout;
        return;
    }
    visibleActions_ = actions;
    menuView_ = callout;
    // Over everything the window holds, the keyboard too, as the phone's menu is.
    targetView_->window()->addSubview(callout);
    place();
    // The filter goes on only once a callout is up, and hide takes it off.
    qApp->installEventFilter(this);
    if (animated) {
        QPointer<View> view = menuView_;
        // Alpha is set to zero outside any animation, so the fade starts from invisible.
        ViewAnimation::performWithoutAnimation([&] { view->setAlpha(0); });
        // The QPointer lets the fade skip a callout that was deleted before it ran, for instance
        // by another show.
        ViewAnimation::animate(MenuFadeDuration, [view] {
            if (view) view->setAlpha(1);
        });
    }
}

void MenuController::hide(bool animated) {
    if (!menuView_) return;
    qApp->removeEventFilter(this);
    QPointer<View> view = menuView_;
    // State is cleared before the view goes away, so isMenuVisible is false at once, even during a
    // fade-out.
    menuView_ = nullptr;
    visibleActions_.clear();
    if (!animated) {
        // deleteLater defers the deletion to the event loop; hiding takes the view off screen
        // right away.
        view->deleteLater();
        view->hide();
        return;
    }
    // Animated, the view fades out and is deleted in the completion, whether or not the animation
    // finished.
    ViewAnimation::animate(
        MenuFadeDuration,
        [view] {
            if (view) view->setAlpha(0);
        },
        [view](bool) {
            if (view) view->deleteLater();
        });
}

// The action goes out once the menu is gone, as the phone sends it after hiding: a target that
// reloads or shows another menu meanwhile finds none in its way.
void MenuController::choose(const QString& action) {
    // The target is held weakly across the wait; if it is destroyed first, the action is dropped.
    QPointer<View> target = targetView_;
    hide(true);
    MainQueue::async([this, target, action] {
        if (target) target->performMenuAction(action, this);
    });
}

void MenuController::place() {
    auto* callout = static_cast<MenuCalloutView*>(menuView_.data());
    Window* window = targetView_ ? targetView_->window() : nullptr;
    if (!callout || !window) return;
    // Converted with no destination view and compared with the window's bounds, since the callout
    // is added directly to the window.
    const QRectF target = targetView_->convertRect(targetRect_, nullptr);
    const QRectF area = window->bounds();
    double width = 0;
    // The sum of each button's fitting width, rounded up, capped at the window's width less both
    // edge margins.
    for (View* button : callout->subviews()) width += std::ceil(button->sizeThatFits(QSizeF()).width());
    width = std::min(width, area.width() - 2 * MenuEdgeMargin);
    const double height = MenuItemHeight + MenuArrowHeight;
    // Above the target while the status bar leaves room, else below it.
    const double top = std::max(target.top(), area.top() + Window::StatusBarHeight);
    // If the status bar height were 20 and the window's top 0, a target at y 30 would give a top
    // of 30; 30 − 44 falls short of 20, so the callout would go under the target, at the lesser of
    // the target's bottom and the window's bottom − 44.
    const bool above = top - height >= area.top() + Window::StatusBarHeight;
    const double y = above ? top - height : std::min(target.bottom(), area.bottom() - height);
    // Centred on the target and clamped to the margins; the upper bound is kept no lower than the
    // lower one, so a callout wider than the room pins to the left margin.
    const double x =
        std::clamp(target.center().x() - width / 2, area.left() + MenuEdgeMargin,
                   std::max(area.left() + MenuEdgeMargin, area.right() - MenuEdgeMargin - width));
    callout->setFrame(QRectF(x, y, width, height));
    // For a width of 200, the arrow's centre is kept between 16 and 184.
    const double arrowX = std::clamp(
        target.center().x() - x, MenuCornerRadius + MenuArrowWidth / 2,
        std::max(MenuCornerRadius + MenuArrowWidth / 2, width - MenuCornerRadius - MenuArrowWidth / 2));
    callout->setArrow(arrowX, above);
    const QRectF bar = callout->barRect();
    double left = 0;
    for (View* button : callout->subviews()) {
        // Buttons go left to right at their fitting widths; once the capped width runs out, later
        // ones are squeezed to what remains, down to zero.
        const double itemWidth = std::min(std::ceil(button->sizeThatFits(QSizeF()).width()), width - left);
        button->setFrame(QRectF(left, bar.top(), itemWidth, bar.height()));
        left += itemWidth;
    }
    // Raised so it stays above views the window gained after it.
    callout->raise();
    callout->layoutIfNeeded();
}

// A touch outside the callout hides it and goes on to whatever it touched.
bool MenuController::eventFilter(QObject* watched, QEvent* event) {
    // Only presses and touch begins matter; every other event, and every event while hidden,
    // passes straight through.
    if (!menuView_ || (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::TouchBegin))
        return false;
    if (!qobject_cast<QWidget*>(watched)) return false;
    QPointF global;
    if (event->type() == QEvent::MouseButtonPress) {
        global = static_cast<QMouseEvent*>(event)->globalPosition();
    } else {
        const auto& points = static_cast<QTouchEvent*>(event)->points();
        if (points.isEmpty()) return false;
        global = points.front().globalPosition();
    }
    const QRectF shown(menuView_->mapToGlobal(QPoint(0, 0)), QSizeF(menuView_->size()));
    // A press may pass through the filter for several widgets; after the first one hides the menu,
    // menuView_ is null and the rest return early.
    if (!shown.contains(global)) hide(true);
    return false;
}

}  // namespace tovrin::ui
