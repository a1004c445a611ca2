/*
 * A collection cell that shows a centred add-image picture filling its content view, framed by a
 * faint gray border. It tells its delegate when it is tapped or activated by a screen reader.
 * Touches drive the highlight: pressing dims the picture, and moving keeps it dimmed only while
 * the first touch stays inside. Lifting the touch inside the cell reports a tap.
 */
#include "Chat/Screens/AddImageCollectionViewCell.h"

#include <QPainter>

#include "Categories/UI/Color+Tovrin.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/controls/ImageView.h"

namespace tovrin {

const QString AddImageCollectionViewCell::ReuseIdentifier = QStringLiteral("AddImageCell");

AddImageCollectionViewCell::AddImageCollectionViewCell(QWidget* parent)
    : ui::CollectionViewCell(parent), addImageImageView_(new ui::ImageView()) {
    addImageImageView_->setImage(ui::Image::named(QStringLiteral("my-photos-add")));
    addImageImageView_->setContentMode(ui::ContentMode::Center);
    contentView()->addSubview(addImageImageView_);
    setIsAccessibilityElement(true);
    setAccessibilityIdentifier(QStringLiteral("Add Image Cell"));
    setAccessibilityLabel(localizedString("Add Image"));
}

void AddImageCollectionViewCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    // The frame is set on each layout, so the picture follows every size change of the cell.
    addImageImageView_->setFrame(contentView()->bounds());
}

void AddImageCollectionViewCell::drawRect(QPainter& painter, const QRectF&) {
    QColor line = tovrinGray3Color();
    // The border uses the gray at 30% opacity, stroked `BorderWidth` wide around the cell's bounds
    // with no fill.
    line.setAlphaF(0.3);
    painter.setPen(QPen(line, BorderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(bounds());
}

void AddImageCollectionViewCell::setHighlighted(bool highlighted) {
    ui::CollectionViewCell::setHighlighted(highlighted);
    // Half opacity while pressed, full otherwise.
    addImageImageView_->setAlpha(highlighted ? 0.5 : 1.0);
}

// A button to the reader, not an item of the list.
QAccessible::Role AddImageCollectionViewCell::accessibilityRole() const {
    return QAccessible::Button;
}

QAccessible::State AddImageCollectionViewCell::accessibilityState() const {
    // No states are reported to the reader.
    return {};
}

bool AddImageCollectionViewCell::accessibilityActivate() {
    // With no delegate nothing happens, but the activation still counts as handled.
    if (const auto told = delegate()) told->addImageCollectionViewCellDidTap(*this);
    return true;
}

bool AddImageCollectionViewCell::touchIsInside(const ui::Touches& touches) const {
    // Only the first touch is checked. An empty set counts as outside.
    return !touches.empty() && bounds().contains(touches.front().locationInView(this));
}

void AddImageCollectionViewCell::touchesBegan(const ui::Touches&) {
    setHighlighted(true);
}

void AddImageCollectionViewCell::touchesMoved(const ui::Touches& touches) {
    setHighlighted(touchIsInside(touches));
}

void AddImageCollectionViewCell::touchesEnded(const ui::Touches& touches) {
    // The highlight is cleared before the inside check, so a release outside the cell also
    // restores the picture.
    setHighlighted(false);
    if (!touchIsInside(touches)) return;
    if (const auto told = delegate()) told->addImageCollectionViewCellDidTap(*this);
}

void AddImageCollectionViewCell::touchesCancelled(const ui::Touches&) {
    setHighlighted(false);
}

}  // namespace tovrin
