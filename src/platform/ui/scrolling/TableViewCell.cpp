/*
 * Lays out and draws one table row. The constructor builds the text, detail and image children
 * inside the content view, plus a hidden delete button on the cell itself. layoutSubviews reserves
 * room for an accessory and an image, then places the labels by style. A negative editing offset
 * slides the content view left and opens the delete button in the gap. drawRect paints the
 * accessory glyph (only when no accessory view is set) and the bottom separator, shifted by the
 * same offset.
 */
#include "platform/ui/scrolling/TableViewCell.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/ui/accessibility/Announcements.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/Label.h"

namespace tovrin::ui {
namespace {

constexpr double Margin = 15;
// Room reserved at the trailing edge for a drawn accessory glyph; drawRect centres the glyph
// inside it.
constexpr double AccessoryWidth = 20;
// Between a value row's title and its value.
constexpr double Value1Gap = 8;

}  // namespace

TableViewCell::TableViewCell(Style style, QWidget* parent)
    : CollectionViewCell(parent),
      style_(style),
      textLabel_(new Label(contentView())),
      detailTextLabel_(new Label(contentView())),
      imageView_(new ImageView(contentView())),
      deleteButton_(new Button(Button::Type::Custom, this)) {
    // Subtitle detail text is smaller because it sits under the title in a band 35% of the row
    // high; in the other styles it shares the title's line.
    detailTextLabel_->setFont(Font::systemFont(style == Style::Subtitle ? 12 : 17));
    detailTextLabel_->setTextColor(QColor(142, 142, 147));
    // The value hugs the trailing edge of its frame, which layoutSubviews ends at the end of the
    // text area.
    if (style == Style::Value1) detailTextLabel_->setTextAlignment(Qt::AlignRight);
    deleteButton_->setTitle(QStringLiteral("Delete"));
    deleteButton_->setBackgroundColor(QColor(255, 59, 48));
    deleteButton_->setAccessibilityIdentifier(QStringLiteral("Delete"));
    // Stays hidden until setEditingOffset receives a non-zero offset.
    deleteButton_->setHidden(true);
    // Grey selected background, shown on selection unless the selection style is None.
    auto* selected = new View();
    selected->setBackgroundColor(QColor(217, 217, 217));
    setSelectedBackgroundView(selected);
    setBackgroundColor(Qt::white);
}

void TableViewCell::setAccessoryType(AccessoryType type) {
    // True only when the checkmark appears or disappears (None to Checkmark, or Checkmard to
    // DisclosureIndicator), not for None to DisclosureIndicator; only then is the checked state
    // announced.
    const bool ticked = (type == AccessoryType::Checkmark) != (accessoryType_ == AccessoryType::Checkmark);
    accessoryType_ = type;
    if (ticked) accessibility::announceStates(this, accessibility::checkedState());
    // Repaint for the drawn glyph, relayout because the reserved trailing width depends on the
    // type.
    update();
    setNeedsLayout();
}

void TableViewCell::setAccessoryView(View* view) {
    // The previous accessory view is destroyed, not just detached; the QPointer yields null if it
    // was already deleted elsewhere, and deleting null does nothing.
    delete accessoryView_.data();
    accessoryView_ = view;
    // Added to the cell, not the content view, so layoutSubviews must add the editing offset to it
    // by hand.
    if (view) addSubview(view);
    setNeedsLayout();
}

void TableViewCell::setSelectionStyle(SelectionStyle style) {
    selectionStyle_ = style;
    // Reapplies the current selection so the background view's visibility matches the new style at
    // once.
    setSelected(isSelected());
}

void TableViewCell::setSelected(bool selected) {
    CollectionViewCell::setSelected(selected);
    // Runs after the base call so that, with style None, the selected background stays hidden
    // whatever the base set.
    if (selectionStyle_ == SelectionStyle::None && selectedBackgroundView())
        selectedBackgroundView()->setHidden(true);
}

void TableViewCell::setHighlighted(bool highlighted) {
    CollectionViewCell::setHighlighted(highlighted);
    if (selectionStyle_ == SelectionStyle::None && selectedBackgroundView())
        selectedBackgroundView()->setHidden(true);
}

void TableViewCell::setSeparator(bool shown, const QColor& color, double leftInset) {
    separatorShown_ = shown;
    separatorColor_ = color;
    separatorInset_ = leftInset;
    // Only a repaint is needed: the separator is drawn, not laid out.
    update();
}

void TableViewCell::setEditingOffset(double offset) {
    // Clamped to zero or below, so a swipe to the right only closes the row: 30 becomes 0, and -80
    // stays -80.
    editingOffset_ = std::min(0.0, offset);
    deleteButton_->setHidden(editingOffset_ == 0);
    setNeedsLayout();
    // Lays out before returning so the content and button frames already match the new offset.
    layoutIfNeeded();
}

void TableViewCell::prepareForReuse() {
    // A reused row starts closed, with its delete button hidden.
    setEditingOffset(0);
    CollectionViewCell::prepareForReuse();
}

void TableViewCell::layoutSubviews() {
    CollectionViewCell::layoutSubviews();
    const QRectF area = bounds();
    contentView()->setFrame(area.translated(editingOffset_, 0));
    // The button fills the gap the content leaves: with width 320 and offset -80 its frame is x
    // 240, width 80, full height; at offset 0 its width is zero.
    deleteButton_->setFrame(QRectF(area.right() + editingOffset_, 0, -editingOffset_, area.height()));
    double right = area.width() - Margin;
    if (accessoryView_) {
        // An accessory view without a size yet is asked for its fitting size; once sized, it keeps
        // its own size.
        const QSizeF size = accessoryView_->frame().size().isEmpty()
                                ? accessoryView_->sizeThatFits(area.size())
                                : accessoryView_->frame().size();
        accessoryView_->setFrame(QRectF(right - size.width() + editingOffset_,
                                        (area.height() - size.height()) / 2, size.width(), size.height()));
        // Keeps an 8-point gap between the accessory view and the text.
        right -= size.width() + 8;
    } else if (accessoryType_ != AccessoryType::None) {
        // A drawn accessory only needs its width reserved; the glyph itself is painted in
        // drawRect.
        right -= AccessoryWidth;
    }
    double left = Margin;
    if (!imageView_->image().isNull()) {
        // Each side is capped at the row height separately, without keeping the aspect ratio: a
        // 60x30 image in a 44-high row gets 44x30.
        const QSizeF size = imageView_->image().size().boundedTo(QSizeF(area.height(), area.height()));
        imageView_->setFrame(QRectF(left, (area.height() - size.height()) / 2, size.width(), size.height()));
        left += size.width() + Margin;
    } else {
        // With no image, the view gets an empty frame and the text starts at Margin.
        imageView_->setFrame(QRectF());
    }
    // Clamped so a narrow row with a wide accessory and image gets zero-width labels rather than
    // negative widths.
    const double width = std::max(0.0, right - left);
    switch (style_) {
        case Style::Default:
            textLabel_->setFrame(QRectF(left, 0, width, area.height()));
            detailTextLabel_->setFrame(QRectF());
            break;
        case Style::Value1: {
            // The title takes what it needs and the value the rest of the row, so that a long value
            // (an e-mail address on the narrowest phone) shows whole beside a short title.
            const double title =
                std::min(width, std::ceil(textLabel_->sizeThatFits(QSizeF(width, area.height())).width()));
            // Example: for width 290 and a title that fits in 61.2, the title gets 62, the detail
            // gets 290-62-8 = 220, and it starts at left+70. A title as wide as the row leaves the
            // detail 0.
            const double detail = std::max(0.0, width - title - Value1Gap);
            textLabel_->setFrame(QRectF(left, 0, title, area.height()));
            detailTextLabel_->setFrame(QRectF(left + width - detail, 0, detail, area.height()));
            break;
        }
        case Style::Subtitle:
            // With a row height of 60, the title gets y 6 and height 30, and the detail gets y 33
            // and height 21; the two bands overlap by 5% of the height.
            textLabel_->setFrame(QRectF(left, area.height() * 0.1, width, area.height() * 0.5));
            detailTextLabel_->setFrame(QRectF(left, area.height() * 0.55, width, area.height() * 0.35));
            break;
    }
}

void TableViewCell::drawRect(QPainter& painter, const QRectF& rect) {
    if (accessoryType_ != AccessoryType::None && !accessoryView_) {
        // Centred in the reserved strip, 25 points in from the right, and moved left together with
        // the content.
        const QPointF mid(rect.right() - Margin - AccessoryWidth / 2 + editingOffset_, rect.center().y());
        painter.setPen(
            QPen(accessoryType_ == AccessoryType::Checkmark ? tintColor() : QColor(199, 199, 204), 2));
        if (accessoryType_ == AccessoryType::DisclosureIndicator) {
            // A right-pointing chevron, 6 wide and 12 tall.
            painter.drawPolyline(
                QPolygonF({mid + QPointF(-3, -6), mid + QPointF(3, 0), mid + QPointF(-3, 6)}));
        } else {
            painter.drawPolyline(
                QPolygonF({mid + QPointF(-6, 0), mid + QPointF(-2, 4), mid + QPointF(6, -5)}));
        }
    }
    if (separatorShown_) {
        painter.setPen(QPen(separatorColor_, 0.5));
        // A 0.5 pen centred 0.25 above the bottom keeps the hairline inside the rect; it starts at
        // the inset and runs to the right edge.
        painter.drawLine(QPointF(rect.left() + separatorInset_, rect.bottom() - 0.25),
                         QPointF(rect.right(), rect.bottom() - 0.25));
    }
}

QString TableViewCell::accessibilityLabel() const {
    // A label set on the view wins over the label texts.
    if (QString label = View::accessibilityLabel(); !label.isEmpty()) return label;
    QStringList texts;
    for (Label* label : {textLabel_, detailTextLabel_}) {
        if (label && !label->isHidden() && !label->text().isEmpty()) texts << label->text();
    }
    return texts.join(QStringLiteral(", "));
}

QAccessible::State TableViewCell::accessibilityState() const {
    QAccessible::State state = CollectionViewCell::accessibilityState();
    // Only Checkmark adds checkable and checked; other types return the base state unchanged.
    if (accessoryType_ == AccessoryType::Checkmark) state.checkable = state.checked = true;
    return state;
}

}  // namespace tovrin::ui
