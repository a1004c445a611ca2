/*
 * Implements a button that keeps its title, attributed title, title colour, image and background
 * image per control state in maps, resolved by falling back through the state bits. Every setter,
 * state change or tint change runs updateContent. It pushes the resolved values into the child
 * label and image view and asks for a new size and layout. layoutSubviews then centres the image
 * and title side by side inside the content insets. Background images are painted in drawRect
 * rather than through a child view, and accessibility reads the label, the title or the image
 * description, in that order.
 */
#include "platform/ui/controls/Button.h"

#include <QPainter>

#include "platform/ui/controls/ImageView.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/Label.h"

namespace tovrin::ui {

Button::Button(Type type, QWidget* parent)
    : Control(parent), type_(type), titleLabel_(new Label(this)), imageView_(new ImageView(this)) {
    // System buttons get 17-point text in the tint colour, custom ones 15-point white. The label
    // ignores touches, so the button itself receives them.
    titleLabel_->setFont(Font::systemFont(type == Type::System ? 17 : 15));
    titleLabel_->setTextAlignment(Qt::AlignCenter);
    titleLabel_->setUserInteractionEnabled(false);
    titleLabel_->setTextColor(type == Type::System ? tintColor() : Qt::white);
    updateContent();
}

template <class T>
std::optional<T> Button::lookup(const std::map<int, T>& values, int state) {
    // Tries the exact state, then Selected if that bit is set (else Normal), then Normal. For
    // Highlighted|Selected (5) with only Selected (4) set, 4 is found. For Highlighted|Disabled
    // (3), 3 is tried, then Normal twice.
    for (int candidate : {state, (state & Selected) ? int(Selected) : int(Normal), int(Normal)}) {
        auto found = values.find(candidate);
        if (found != values.end()) return found->second;
    }
    return std::nullopt;
}

void Button::setTitle(const QString& title, int state) {
    titles_[state] = title;
    updateContent();
}

QString Button::titleForState(int state) const {
    return lookup(titles_, state).value_or(QString());
}

void Button::setAttributedTitle(const std::optional<AttributedString>& title, int state) {
    // An empty optional removes the state's attributed title, so the plain title for that state
    // shows again.
    if (title) {
        attributedTitles_[state] = *title;
    } else {
        attributedTitles_.erase(state);
    }
    updateContent();
}

void Button::setTitleColor(const QColor& color, int state) {
    titleColors_[state] = color;
    updateContent();
}

QColor Button::titleColorForState(int state) const {
    if (auto color = lookup(titleColors_, state)) return *color;
    // With no colour set for the state or its fallbacks, custom buttons are white. System buttons
    // use the tint, grey when disabled, at 20% opacity when highlighted.
    if (type_ != Type::System) return Qt::white;
    QColor tint = (state & Disabled) ? QColor(Qt::gray) : tintColor();
    if (state & Highlighted) tint.setAlphaF(0.2f);
    return tint;
}

void Button::setImage(const Image& image, int state) {
    images_[state] = image;
    updateContent();
}

Image Button::imageForState(int state) const {
    return lookup(images_, state).value_or(Image());
}

void Button::setBackgroundImage(const Image& image, int state) {
    backgroundImages_[state] = image;
    // Background images are painted in drawRect, so a repaint is enough and the child views need
    // no update.
    update();
}

Image Button::backgroundImageForState(int state) const {
    return lookup(backgroundImages_, state).value_or(Image());
}

void Button::setContentEdgeInsets(const EdgeInsets& insets) {
    contentEdgeInsets_ = insets;
    setNeedsLayout();
}

void Button::setTitleEdgeInsets(const EdgeInsets& insets) {
    titleEdgeInsets_ = insets;
    setNeedsLayout();
}

void Button::setImageEdgeInsets(const EdgeInsets& insets) {
    imageEdgeInsets_ = insets;
    setNeedsLayout();
}

void Button::stateChanged() {
    updateContent();
    Control::stateChanged();
}

void Button::tintColorDidChange() {
    updateContent();
    Control::tintColorDidChange();
}

void Button::updateContent() {
    const int current = state();
    // An attributed title for the state or its fallbacks wins over any plain title.
    if (auto attributed = lookup(attributedTitles_, current)) {
        titleLabel_->setAttributedText(*attributed);
    } else {
        titleLabel_->setText(titleForState(current));
    }
    titleLabel_->setTextColor(titleColorForState(current));
    // An empty title hides the label and a null image hides the image view. sizeThatFits and
    // layoutSubviews read the image view's hidden flag to leave the image out.
    titleLabel_->setHidden(titleLabel_->text().isEmpty());
    const Image image = imageForState(current);
    imageView_->setImage(image);
    imageView_->setHidden(image.isNull());
    // Halves the image's opacity while highlighted, unless the flag is off or an image was set
    // under the Highlighted key itself.
    const bool dim =
        (current & Highlighted) && adjustsImageWhenHighlighted_ && !images_.contains(Highlighted);
    imageView_->setAlpha(dim ? 0.5 : 1.0);
    // A disabled system button greys its template image as it greys its title.
    if (type_ == Type::System) imageView_->setTintColor((current & Disabled) ? QColor(Qt::gray) : QColor());
    // New content can change the natural size, so the cached intrinsic size is dropped and layout
    // is requested.
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

QSizeF Button::titleSize() const {
    // An empty title takes no room at all, whatever the label's font height.
    if (titleLabel_->text().isEmpty()) return {};
    return titleLabel_->sizeThatFits(QSizeF());
}

// The size argument is ignored. Width adds title, image, content insets and title insets
// horizontally. Height is the taller of title and image plus the vertical content insets. Both are
// at least 30, so a 40×20 title with no image or insets gives 40×30.
QSizeF Button::sizeThatFits(const QSizeF&) const {
    const QSizeF title = titleSize();
    const QSizeF image = imageView_->isHidden() ? QSizeF() : imageView_->image().size();
    const double width = title.width() + image.width() + contentEdgeInsets_.left + contentEdgeInsets_.right +
                         titleEdgeInsets_.left + titleEdgeInsets_.right;
    const double height =
        std::max(title.height(), image.height()) + contentEdgeInsets_.top + contentEdgeInsets_.bottom;
    return QSizeF(std::max(width, 30.0), std::max(height, 30.0));
}

void Button::layoutSubviews() {
    const QRectF content = contentEdgeInsets_.inset(bounds());
    const QSizeF title = titleSize();
    const QSizeF image = imageView_->isHidden() ? QSizeF() : imageView_->image().size();
    // Image and title side by side, centred as a group.
    const double total = std::min(content.width(), image.width() + title.width());
    double x = content.left() + (content.width() - total) / 2;
    const QRectF imageFrame(x, content.top() + (content.height() - image.height()) / 2, image.width(),
                            image.height());
    // Image insets move the image rather than shrink it: left and top push it right and down,
    // right and bottom pull it back, and its size stays the image's.
    imageView_->setFrame(QRectF(imageFrame.left() + imageEdgeInsets_.left - imageEdgeInsets_.right,
                                imageFrame.top() + imageEdgeInsets_.top - imageEdgeInsets_.bottom,
                                image.width(), image.height()));
    x += image.width();
    // The title gets the width left after the image, up to its own width and never negative; the
    // title insets then shrink that frame.
    const double titleWidth = std::max(0.0, std::min(title.width(), content.right() - x));
    titleLabel_->setFrame(titleEdgeInsets_.inset(QRectF(x, content.top(), titleWidth, content.height())));
}

void Button::drawRect(QPainter& painter, const QRectF& rect) {
    const Image background = backgroundImageForState(state());
    // The background for the current state, with fallbacks, is drawn into the given rect with the
    // tint colour; with none, nothing is drawn.
    if (!background.isNull()) background.draw(painter, rect, tintColor());
}

QAccessible::Role Button::accessibilityRole() const {
    const QAccessible::Role own = View::accessibilityRole();
    return own == QAccessible::NoRole ? QAccessible::PushButton : own;
}

QString Button::accessibilityLabel() const {
    if (QString label = View::accessibilityLabel(); !label.isEmpty()) return label;
    if (QString title = currentTitle(); !title.isEmpty()) return title;
    // An attributed title is read only when the plain title is empty, since currentTitle looks at
    // the plain titles alone.
    if (auto attributed = lookup(attributedTitles_, state()); attributed && !attributed->string().isEmpty())
        return attributed->string();
    // The last resort is the image view's description, which may be empty.
    return imageView_->accessibilityLabel();
}

}  // namespace tovrin::ui
