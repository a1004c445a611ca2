/*
 * Draws a spinner of twelve spokes and turns it with a timer that advances a phase counter and
 * repaints. Starting shows the view and runs the timer. Stopping halts it and, with
 * hidesWhenStopped on, hides the view. Each change of the animating flag is announced to
 * accessibility as a busy-state change. The progress value decides how many spokes are drawn, and
 * the phase decides each spoke's opacity, so the brightest spoke seems to rotate.
 */
#include "platform/ui/controls/ActivityIndicatorView.h"

#include <QPainter>
#include <cmath>

#include "platform/ui/accessibility/Announcements.h"

namespace tovrin::ui {
namespace {

constexpr int Spokes = 12;

}  // namespace

ActivityIndicatorView::ActivityIndicatorView(Style style, QWidget* parent) : View(parent) {
    setUserInteractionEnabled(false);
    setStyle(style);
    // One turn per second: 1000 / 12 gives an 83 ms tick (integer division), and twelve ticks take
    // the phase once round.
    timer_.setInterval(1000 / Spokes);
    connect(&timer_, &QTimer::timeout, this, [this] {
        phase_ = (phase_ + 1) % Spokes;
        update();
    });
    // The frame starts at the intrinsic size, 20×20 or 37×37 for the large style. The view starts
    // hidden, which matches hidesWhenStopped's default for a stopped indicator.
    setFrame(QRectF(QPointF(0, 0), intrinsicContentSize()));
    setHidden(true);
}

void ActivityIndicatorView::setStyle(Style style) {
    style_ = style;
    // Setting the style replaces any colour given by setColor: gray for Gray, white otherwise.
    color_ = style == Style::Gray ? QColor(Qt::gray) : QColor(Qt::white);
    invalidateIntrinsicContentSize();
    update();
}

void ActivityIndicatorView::setColor(const QColor& color) {
    color_ = color;
    update();
}

QAccessible::Role ActivityIndicatorView::accessibilityRole() const {
    const QAccessible::Role own = View::accessibilityRole();
    return own == QAccessible::NoRole ? QAccessible::ProgressBar : own;
}

QAccessible::State ActivityIndicatorView::accessibilityState() const {
    QAccessible::State state;
    state.busy = animating_;
    return state;
}

void ActivityIndicatorView::startAnimating() {
    // Announces only on the change from stopped to turning, so repeated starts stay silent;
    // stopping mirrors this.
    if (!animating_) accessibility::announceStates(this, accessibility::busyState());
    animating_ = true;
    setHidden(false);
    timer_.start();
}

void ActivityIndicatorView::stopAnimating() {
    if (animating_) accessibility::announceStates(this, accessibility::busyState());
    animating_ = false;
    timer_.stop();
    if (hidesWhenStopped_) setHidden(true);
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    // Takes effect at once: a stopped indicator hides or shows with the flag, and a turning one
    // stays visible either way.
    setHidden(hides && !animating_);
}

void ActivityIndicatorView::setProgress(double progress) {
    progress_ = std::clamp(progress, 0.0, 1.0);
    update();
}

QSizeF ActivityIndicatorView::intrinsicContentSize() const {
    return style_ == Style::WhiteLarge ? QSizeF(37, 37) : QSizeF(20, 20);
}

void ActivityIndicatorView::drawRect(QPainter& painter, const QRectF& rect) {
    const double radius = std::min(rect.width(), rect.height()) / 2;
    const QPointF center = rect.center();
    // Rounds up, so any progress above zero shows at least one spoke: 0.5 gives 6 spokes, 0.01
    // gives 1.
    const int shown = int(std::ceil(progress_ * Spokes));
    QPen pen(color_, std::max(2.0, radius / 5), Qt::SolidLine, Qt::RoundCap);
    for (int spoke = 0; spoke < shown; ++spoke) {
        // Spoke 0 points straight up, a quarter turn back from the x axis. The others follow
        // clockwise in screen coordinates, 30 degrees apart.
        const double angle = 2 * M_PI * spoke / Spokes - M_PI / 2;
        // Age counts how far a spoke trails the phase. With phase 3, spoke 3 has age 0 and full
        // opacity, and spoke 2 has age 11 and alpha about 0.36. A stopped indicator draws every
        // spoke at 0.6.
        const int age = (spoke - phase_ + Spokes) % Spokes;
        QColor color = color_;
        color.setAlphaF(float(animating_ ? 1.0 - 0.7 * age / Spokes : 0.6));
        pen.setColor(color);
        painter.setPen(pen);
        const QPointF direction(std::cos(angle), std::sin(angle));
        painter.drawLine(center + direction * radius * 0.5, center + direction * radius * 0.9);
    }
}

}  // namespace tovrin::ui
