/*
 * Implements a check box button that places its box image at a left inset, puts the title after it
 * and flips its selection on each tap. setShowError and ticking both pass through markError, which
 * changes the accessibility hint and alerts the screen reader only when the error state really
 * changes. Showing the error also asks the window to focus the first control in error. Only
 * touches near the box image count.
 */
#include "UserInterface/CheckmarkButton.h"

#include <algorithm>

#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "platform/ui/accessibility/Announcements.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Window.h"

namespace tovrin {
namespace {

constexpr double ImageLeftInset = 22;
constexpr double TouchMargin = 5;

}  // namespace

CheckmarkButton::CheckmarkButton(const QRectF& frame, QWidget* parent)
    : ui::Button(ui::Button::Type::Custom, parent) {
    setFrame(frame);
    // What the nib holds.
    setImage(ui::Image::named(QString::fromLatin1(UncheckedImageName)), Normal);
    setImage(ui::Image::named(QString::fromLatin1(CheckedImageName)), Selected);
    titleLabel()->setFont(tovrinFont(QStringLiteral("DINOT"), 13));
    titleLabel()->setNumberOfLines(0);
    setTitleColor(tovrinOffWhiteColor(), Normal);

    addTarget(TouchUpInside, [this](ui::Control&) { buttonTapped(); });
    titleLabel()->setTextAlignment(Qt::AlignLeft);
    setBackgroundColor(Qt::transparent);
    // The title inset is read from where the box lands after a layout pass, so layoutIfNeeded must
    // run before imageView()'s frame is read.
    imageLeftInset_ = ImageLeftInset;
    setImageEdgeInsets(ui::EdgeInsets{0, ImageLeftInset, 0, 0});
    layoutIfNeeded();
    titleLeftInset_ = imageView()->frame().right();
    setTitleEdgeInsets(ui::EdgeInsets{0, titleLeftInset_, 0, 0});
}

void CheckmarkButton::setShowError(bool show) {
    setBackgroundColor(show ? tovrinDestructiveActionColor() : QColor(Qt::transparent));
    markError(show);
}

// Heard as the eye sees it: in error while the red ground shows, described by what it means, the
// form's keys brought to it.
void CheckmarkButton::markError(bool show) {
    // Compared before storing, so a repeated setShowError with the same value makes no
    // announcement.
    const bool changed = show != showError_;
    showError_ = show;
    if (changed) {
        setAccessibilityHint(show ? errorMessage_ : QString());
        ui::accessibility::announce(this, QAccessible::DescriptionChanged);
        QAccessible::State invalid;
        invalid.invalid = true;
        ui::accessibility::announceStates(this, invalid);
    }
    // Runs on every call that shows the error, changed or not, and only while the button is in a
    // window.
    if (ui::Window* shown = show ? window() : nullptr) shown->focusFirstControlInError();
}

QAccessible::State CheckmarkButton::accessibilityState() const {
    QAccessible::State state;
    state.checkable = true;
    // Checked follows the button's selection, so a tap changes what is heard.
    state.checked = isSelected();
    state.invalid = showError_;
    return state;
}

void CheckmarkButton::buttonTapped() {
    // Unticking clears nothing: an error ground removed by ticking does not come back.
    setSelected(!isSelected());
    // Ticking the box answers the error; unticking leaves the ground as it was.
    if (isSelected()) {
        setBackgroundColor(Qt::transparent);
        markError(false);
    }
}

bool CheckmarkButton::pointInside(const QPointF& point) const {
    // Example: a box framed at (22, 12) sized 20 by 20 takes touches from x 17 to 47 and y 7 to
    // 37.
    return imageView()
        ->frame()
        .adjusted(-TouchMargin, -TouchMargin, TouchMargin, TouchMargin)
        .contains(point);
}

void CheckmarkButton::layoutSubviews() {
    ui::Button::layoutSubviews();
    // Content aligned left: the box at its inset from the left edge, the title after it.
    const QRectF content = contentEdgeInsets().inset(bounds());
    // The box keeps its image's own size and is centred vertically in the content area.
    const QSizeF image = imageView()->image().size();
    imageView()->setFrame(QRectF(content.left() + imageLeftInset_,
                                 content.top() + (content.height() - image.height()) / 2, image.width(),
                                 image.height()));
    const double titleLeft = content.left() + image.width() + titleLeftInset_;
    titleLabel()->setFrame(
        QRectF(titleLeft, content.top(), std::max(0.0, content.right() - titleLeft), content.height()));
}

std::vector<ui::View*> checkmarkButtonNib(QObject*) {
    return {new CheckmarkButton(QRectF(0, 0, 280, 44))};
}

}  // namespace tovrin
