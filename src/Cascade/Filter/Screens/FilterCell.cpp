/*
 * Builds and lays out one filter row in code: a toggle button with the row name on the left, a
 * right-aligned value label, an optional disclosure arrow, and a full-size view under them that
 * catches body taps. build creates the subviews and calls awakeFromNib, which wires the button and
 * the tap recognizer to the delegate through a QPointer guard. Selection drives the button image,
 * the arrow highlight and the gold-or-gray colour of value and arrow through updateUI.
 * sizeThatFits and layoutSubviews both use valueLabelFrame, so the measured height matches the
 * laid-out frames, and drawRect adds a thin bottom separator.
 */
#include "Cascade/Filter/Screens/FilterCell.h"

#include <QPainter>
#include <algorithm>

#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "platform/foundation/Localization.h"
#include "platform/system/Screen.h"
#include "platform/ui/input/TapGestureRecognizer.h"

namespace tovrin {

namespace {

// Layout spacing in points, shared by measuring and layout.
constexpr double cellButtonLeft = 10;
constexpr double cellValueGap = 8;
constexpr double cellTrailing = 10;
constexpr double cellDisclosureGap = 8;
constexpr double cellVerticalMargin = 16;
// The button never takes more than this share of the row, so a value always has room.
constexpr double cellButtonShare = 0.55;

// Mid gray used for the value and arrow of a row that is switched off.
QColor standardGrayColor() {
    return QColor::fromRgbF(0.5, 0.5, 0.5);
}

}  // namespace

// A null screen falls back to the main screen, so screen_ is never null for separatorRect.
FilterCell::FilterCell(std::shared_ptr<tovrin::Screen> screen, QWidget* parent)
    : View(parent), screen_(screen ? std::move(screen) : Screen::main()) {}

// The owner argument is ignored; the result always holds one freshly built cell.
std::vector<ui::View*> FilterCell::nib(QObject*) {
    return {build()};
}

FilterCell* FilterCell::build(std::shared_ptr<tovrin::Screen> screen) {
    auto* cell = new FilterCell(std::move(screen));
    // A provisional 320-wide frame at MinimumHeight until the parent lays it out.
    cell->setFrame(QRectF(0, 0, 320, MinimumHeight));
    // Added first, so every later subview sits above it and the body view only receives taps the
    // others let through.
    cell->tappableView_ = new ui::View();
    cell->tappableView_->setAccessibilityIdentifier(QStringLiteral("tappableView"));
    cell->addSubview(cell->tappableView_);
    cell->filterButton_ = new ToggleButton(ui::Button::Type::Custom);
    cell->filterButton_->setNormalImageName(QStringLiteral("check-circle-off"));
    cell->filterButton_->setSelectedImageName(QStringLiteral("check-circle-on"));
    cell->filterButton_->setTitleColor(tovrinOffWhiteColor());
    cell->filterButton_->titleLabel()->setFont(tovrinFont(QStringLiteral("DIN OT"), 16));
    cell->filterButton_->titleLabel()->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A row's name stands on one line, its line break ("Relationship\nStatus") read as a space.
    cell->filterButton_->titleLabel()->setNumberOfLines(1);
    cell->filterButton_->setAccessibilityIdentifier(QStringLiteral("filterButton"));
    cell->addSubview(cell->filterButton_);
    cell->filterValueLabel_ = new ui::Label();
    cell->filterValueLabel_->setFont(tovrinFont(QStringLiteral("DIN OT"), 16));
    // Zero means unlimited lines, so a long value wraps and sizeThatFits grows the row.
    cell->filterValueLabel_->setNumberOfLines(0);
    cell->filterValueLabel_->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cell->filterValueLabel_->setAccessibilityIdentifier(QStringLiteral("filterValueLabel"));
    // Taps on the value and the arrow belong to the row's body, as on the phone.
    cell->filterValueLabel_->setUserInteractionEnabled(false);
    cell->addSubview(cell->filterValueLabel_);
    cell->disclosureImageView_ = new ui::ImageView();
    cell->disclosureImageView_->setAccessibilityIdentifier(QStringLiteral("disclosureImageView"));
    cell->disclosureImageView_->setHidden(true);
    cell->disclosureImageView_->setUserInteractionEnabled(false);
    cell->addSubview(cell->disclosureImageView_);
    // Called by hand because the cell is built in code, not loaded from a nib, and the wiring
    // lives there.
    cell->awakeFromNib();
    return cell;
}

void FilterCell::awakeFromNib() {
    filterValueLabel_->setText(QString());
    updateUI();
    // The closures hold only a guard, so a tap delivered after the cell is destroyed does nothing
    // instead of touching freed memory.
    QPointer<FilterCell> guard(this);
    filterButton_->addTarget(ui::Control::TouchUpInside, [guard](ui::Control&) {
        if (!guard) return;
        if (auto delegate = guard->delegate()) delegate->filterCellButtonWasTapped(*guard);
    });
    // Kept in a member so the recognizer lives as long as the cell.
    tapGestureRecognizer_ = std::make_shared<ui::TapGestureRecognizer>([guard](ui::GestureRecognizer&) {
        if (!guard) return;
        if (auto delegate = guard->delegate()) delegate->filterCellBodyWasTapped(*guard);
    });
    tappableView_->addGestureRecognizer(tapGestureRecognizer_);
    showsBottomSeparator_ = true;
    // Template rendering lets the tint set in updateUI colour the arrow; the same image serves
    // both states, so only the tint marks selection.
    const ui::Image arrow = ui::Image::named(QStringLiteral("arrow-right-small"))
                                .withRenderingMode(ui::Image::RenderingMode::AlwaysTemplate);
    disclosureImageView_->setImage(arrow);
    disclosureImageView_->setHighlightedImage(arrow);
}

// Changes only the look; the delegate is not told.
void FilterCell::setSelected(bool selected) {
    selected_ = selected;
    filterButton_->setSelected(selected);
    if (disclosureImageView_) disclosureImageView_->setHighlighted(selected);
    updateUI();
}

void FilterCell::updateUI() {
    const QColor color = selected_ ? tovrinGoldenRodColor() : standardGrayColor();
    if (disclosureImageView_) disclosureImageView_->setTintColor(color);
    filterValueLabel_->setTextColor(color);
}

void FilterCell::setShowsDisclosure(bool shows) {
    // Returning early on no change avoids a second add or a needless relayout.
    if (shows == showsDisclosure_) return;
    if (disclosureImageView_) {
        if (shows) {
            // The superview check keeps the arrow from being added twice.
            if (disclosureImageView_->superview() != this) addSubview(disclosureImageView_);
        } else {
            disclosureImageView_->removeFromSuperview();
            // Kept by the cell while out of it, so it is not lost.
            disclosureImageView_->setParent(this);
        }
        disclosureImageView_->setHidden(!shows);
    }
    showsDisclosure_ = shows;
    setNeedsLayout();
}

QString FilterCell::filterName() const {
    return filterButton_->titleForState(ui::Control::Normal);
}

void FilterCell::setFilterName(const QString& name) {
    filterButton_->setTitle(name, ui::Control::Normal);
    setNeedsLayout();
}

QString FilterCell::filterValue() const {
    return filterValueLabel_->text();
}

void FilterCell::setFilterValue(const QString& value) {
    filterValueLabel_->setText(value);
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

QRectF FilterCell::separatorRect() const {
    // One physical pixel in points: scale 2 gives 0.5; max with 1 keeps a zero or fractional scale
    // from producing a division by zero or a line thicker than a point.
    const double pixel = 1.0 / std::max(1.0, screen_->scale());
    const QRectF area = bounds();
    // The line starts SeparatorInset from the left and one point above the bottom; its width is
    // clamped at zero for narrow rows.
    return QRectF(area.left() + SeparatorInset, area.bottom() - 1,
                  std::max(0.0, area.width() - SeparatorInset), pixel);
}

QString FilterCell::accessibilityLabel() const {
    // For a selected row named "Age" this yields "Age Filter - On" before translation.
    return localizedFormat("%@ Filter - %@",
                           {filterName(), selected_ ? localizedString("On") : localizedString("Off")});
}

QAccessible::Role FilterCell::accessibilityRole() const {
    const QAccessible::Role own = View::accessibilityRole();
    // Falls back to a push button only when the base view reports no role.
    return own == QAccessible::NoRole ? QAccessible::PushButton : own;
}

bool FilterCell::accessibilityActivate() {
    // The row's body is what a hand taps.
    if (auto delegate = this->delegate()) {
        delegate->filterCellBodyWasTapped(*this);
        return true;
    }
    // Without a delegate the activation is reported unhandled.
    return false;
}

double FilterCell::valueLabelRight(double width) const {
    // Example: width 320 with no arrow gives 310; with a 12-wide arrow, 320 - 10 - 12 - 8 = 290.
    if (!showsDisclosure_ || !disclosureImageView_) return width - cellTrailing;
    const double arrowWidth = std::max(0.0, disclosureImageView_->intrinsicContentSize().width());
    return width - cellTrailing - arrowWidth - cellDisclosureGap;
}

QRectF FilterCell::valueLabelFrame(double width, double height) const {
    const QSizeF buttonSize = filterButton_->sizeThatFits(QSizeF());
    // Example at width 320: a 100-wide button ends at 110, so the label starts at 118; a 250-wide
    // button is capped at 176 and the label starts at 194.
    const double buttonRight = cellButtonLeft + std::min(buttonSize.width(), width * cellButtonShare);
    const double left = buttonRight + cellValueGap;
    const double right = valueLabelRight(width);
    const double labelWidth = std::max(0.0, right - left);
    // The label's height at the width it will get, so wrapped lines are counted.
    const double labelHeight = filterValueLabel_->sizeThatFits(QSizeF(labelWidth, 0)).height();
    return QRectF(left, (height - labelHeight) / 2, labelWidth, labelHeight);
}

QSizeF FilterCell::sizeThatFits(const QSizeF& size) const {
    // A zero or negative width asks for the current frame width instead.
    const double width = size.width() > 0 ? size.width() : frame().width();
    const double labelHeight = valueLabelFrame(width, 0).height();
    const double buttonHeight = filterButton_->sizeThatFits(QSizeF()).height();
    // The tallest of MinimumHeight, label plus 16 above and below, and button plus the same; a
    // 40-tall label gives 72.
    return QSizeF(width, std::max({MinimumHeight, labelHeight + 2 * cellVerticalMargin,
                                   buttonHeight + 2 * cellVerticalMargin}));
}

void FilterCell::layoutSubviews() {
    View::layoutSubviews();
    const QRectF area = bounds();
    tappableView_->setFrame(area);
    const QSizeF buttonSize = filterButton_->sizeThatFits(QSizeF());
    // Same cap as valueLabelFrame, so button and value never overlap.
    const double buttonWidth = std::min(buttonSize.width(), area.width() * cellButtonShare);
    filterButton_->setFrame(
        QRectF(cellButtonLeft, (area.height() - buttonSize.height()) / 2, buttonWidth, buttonSize.height()));
    filterValueLabel_->setFrame(valueLabelFrame(area.width(), area.height()));
    // A long value wraps inside the label.
    filterValueLabel_->setPreferredMaxLayoutWidth(filterValueLabel_->frame().width());
    if (showsDisclosure_ && disclosureImageView_) {
        const QSizeF arrow = disclosureImageView_->intrinsicContentSize();
        // Right-aligned with the same trailing space valueLabelRight reserves, and vertically
        // centred.
        disclosureImageView_->setFrame(QRectF(area.width() - cellTrailing - arrow.width(),
                                              (area.height() - arrow.height()) / 2, arrow.width(),
                                              arrow.height()));
    }
}

void FilterCell::drawRect(QPainter& painter, const QRectF& rect) {
    View::drawRect(painter, rect);
    if (!showsBottomSeparator_) return;
    QColor line(Qt::white);
    // White at a quarter opacity for the separator.
    line.setAlphaF(0.25);
    painter.fillRect(separatorRect(), line);
}

}  // namespace tovrin
