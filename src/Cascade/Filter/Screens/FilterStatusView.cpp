/*
 * Lays out the filter bar's status strip from four parts: the FILTERS label, the ON/OFF label over
 * a rounded white ground, and a caret image. Each state setter calls updateUI, which restyles the
 * parts, remeasures the strip at its unscaled text size into the cached intrinsic size, and asks
 * for layout. layoutParts runs both on layout and on resize. It derives a scale from the widget's
 * real width against its bounds, so that fonts, gaps and the ground follow any transform the owner
 * applies.
 */
#include "Cascade/Filter/Screens/FilterStatusView.h"

#include <QFontMetricsF>
#include <algorithm>

#include "Categories/UI/Font+Tovrin.h"
#include "platform/foundation/Localization.h"
#include "platform/system/Device.h"

namespace tovrin {
namespace {

// These gaps are in points at scale 1; layoutParts multiplies them by the current scale.
constexpr double FiltersGap = 5;
constexpr double CaretGap = 6;
// Letter spacing in absolute points, so a scaled font needs its spacing scaled as well.
constexpr double FiltersKern = 3;
constexpr double OnKern = 1;
constexpr double OffKern = 2;

// The spacing is absolute, so callers pass it already multiplied by any scale.
QFont kernedFont(const QString& face, double size, double kern) {
    QFont font = tovrinFont(face, size);
    font.setLetterSpacing(QFont::AbsoluteSpacing, kern);
    return font;
}

// A label told its font again would ask for another layout pass, and so on forever.
void setFontIfChanged(ui::Label& label, const QFont& font) {
    if (label.font() != font) label.setFont(font);
}

}  // namespace

// The text size is fixed here, read from the given device or from the current one when none is
// given.
FilterStatusView::FilterStatusView(std::shared_ptr<Device> device, QWidget* parent)
    : View(parent),
      textSize_((device ? device : Device::current())->userInterfaceIdiom() == UserInterfaceIdiom::Phone
                    ? 12
                    : 15) {
    setBackgroundColor(Qt::transparent);
    filtersLabel_ = new ui::Label();
    filtersLabel_->setAccessibilityIdentifier(QStringLiteral("filtersLabel"));
    filtersLabel_->setText(localizedString("FILTERS"));
    filtersLabel_->setTextColor(Qt::white);
    // This is the unscaled font; layoutParts swaps it for a scaled copy only when the scale is not
    // 1.
    filtersLabel_->setFont(kernedFont(QStringLiteral("DINOT"), textSize_, FiltersKern));
    onOrOffLabel_ = new ui::Label();
    onOrOffLabel_->setAccessibilityIdentifier(QStringLiteral("onOrOffLabel"));
    caretImageView_ = new ui::ImageView(ui::Image::named(QStringLiteral("caret-down")));
    caretImageView_->setAccessibilityIdentifier(QStringLiteral("caretImageView"));
    onLabelBackgroundView_ = new ui::View();
    onLabelBackgroundView_->setAccessibilityIdentifier(QStringLiteral("onLabelBackgroundView"));
    onLabelBackgroundView_->setBackgroundColor(Qt::white);
    onLabelBackgroundView_->setCornerRadius(4);
    // Later subviews lie above: the ground goes behind the on/off label.
    addSubview(filtersLabel_);
    addSubview(onLabelBackgroundView_);
    addSubview(onOrOffLabel_);
    addSubview(caretImageView_);
    for (ui::View* part : {static_cast<ui::View*>(filtersLabel_), static_cast<ui::View*>(onOrOffLabel_),
                           onLabelBackgroundView_.data(), static_cast<ui::View*>(caretImageView_)}) {
        // The parts take no touches, which leaves them to the strip and whatever lies beneath it.
        part->setUserInteractionEnabled(false);
    }
    // Applies the initial off, caret-down look and fills the cached size before any layout reads
    // it.
    updateUI();
}

void FilterStatusView::setFilterEnabled(bool enabled) {
    filterEnabled_ = enabled;
    updateUI();
}

void FilterStatusView::setUp(bool up) {
    up_ = up;
    updateUI();
}

void FilterStatusView::setCachedIntrinsicSize(const QSizeF& size) {
    cachedIntrinsicSize_ = size;
    // Invalidating the size lets the owner's layout pick up the new value through
    // intrinsicContentSize.
    invalidateIntrinsicContentSize();
}

void FilterStatusView::updateUI() {
    // The bold font uses a kern of 1 while on and 2 while off, and the width is measured with the
    // same choice.
    onOrOffLabel_->setFont(
        kernedFont(QStringLiteral("DINOT-Bold"), textSize_, filterEnabled_ ? OnKern : OffKern));
    onOrOffLabel_->setText(filterEnabled_ ? localizedString("ON") : localizedString("OFF"));
    onOrOffLabel_->setTextColor(filterEnabled_ ? QColor(Qt::black) : QColor(Qt::white));
    // The white ground shows only while on, behind black text; off text is white on the bar
    // itself.
    onLabelBackgroundView_->setHidden(!filterEnabled_);
    caretImageView_->setImage(
        ui::Image::named(up_ ? QStringLiteral("caret-up") : QStringLiteral("caret-down")));
    // Remeasured after every restyle, because ON and OFF differ in width and kern.
    setCachedIntrinsicSize(sizeThatFits(QSizeF()));
    setNeedsLayout();
}

// The given size is ignored. The width is both text widths plus both gaps plus the caret: texts 50
// and 20 wide with a 10-point caret give ceil(50+5+20+6+10) = 91. The height is the FILTERS text's
// height.
QSizeF FilterStatusView::sizeThatFits(const QSizeF&) const {
    // Measured at the text size itself, whatever scale the strip is drawn at now.
    const QSizeF filters = QFontMetricsF(kernedFont(QStringLiteral("DINOT"), textSize_, FiltersKern))
                               .size(Qt::TextSingleLine, filtersLabel_->text());
    const QSizeF onOrOff =
        QFontMetricsF(kernedFont(QStringLiteral("DINOT-Bold"), textSize_, filterEnabled_ ? OnKern : OffKern))
            .size(Qt::TextSingleLine, onOrOffLabel_->text());
    // The caret is counted at its own unscaled size.
    const QSizeF caret = caretImageView_->intrinsicContentSize();
    return QSizeF(std::ceil(filters.width() + FiltersGap + onOrOff.width() + CaretGap + caret.width()),
                  std::ceil(filters.height()));
}

void FilterStatusView::layoutSubviews() {
    View::layoutSubviews();
    layoutParts();
}

void FilterStatusView::resizeEvent(QResizeEvent* event) {
    View::resizeEvent(event);
    // A transform only changes the widget's size: the parts follow at that scale.
    layoutParts();
}

void FilterStatusView::layoutParts() {
    // The strip's own frames are whole points, so an untransformed strip gives exactly 1.
    const double modelWidth = bounds().width();
    // For example, a strip with 91-point bounds shown 77.35 pixels wide gives a scale of 0.85. A
    // zero width on either side falls back to 1.
    const double scale = modelWidth > 0 && width() > 0 ? width() / modelWidth : 1.0;
    const double size = textSize_ * scale;
    setFontIfChanged(*filtersLabel_, kernedFont(QStringLiteral("DINOT"), size, FiltersKern * scale));
    setFontIfChanged(*onOrOffLabel_, kernedFont(QStringLiteral("DINOT-Bold"), size,
                                                (filterEnabled_ ? OnKern : OffKern) * scale));
    // The labels are measured after their fonts change, so the frames fit the scaled text.
    const QSizeF filters = filtersLabel_->sizeThatFits(QSizeF());
    const QSizeF onOrOff = onOrOffLabel_->sizeThatFits(QSizeF());
    const QSizeF caretImage = caretImageView_->intrinsicContentSize();
    const QSizeF caret(caretImage.width() * scale, caretImage.height() * scale);
    // Uses the widget's real height once it has a width, and otherwise the model bounds.
    const double height = width() > 0 ? double(this->height()) : bounds().height();
    const double middle = height / 2;

    const QRectF filtersFrame(0, middle - filters.height() / 2, filters.width(), filters.height());
    filtersLabel_->setFrame(filtersFrame);
    // The two labels share a baseline.
    const double baseline = filtersFrame.top() + QFontMetricsF(filtersLabel_->font()).ascent();
    // The bold label's top is moved by the difference in ascent, so both texts sit on one baseline
    // even though their metrics differ.
    const double onOrOffTop = baseline - QFontMetricsF(onOrOffLabel_->font()).ascent();
    const QRectF onOrOffFrame(filtersFrame.right() + FiltersGap * scale, onOrOffTop, onOrOff.width(),
                              onOrOff.height());
    onOrOffLabel_->setFrame(onOrOffFrame);
    // The ground reaches 2 points left of the text and 1 point right of it, and is inset 1 point
    // at the top and 0.5 at the bottom, all scaled.
    onLabelBackgroundView_->setFrame(onOrOffFrame.adjusted(-2 * scale, 1 * scale, 1 * scale, -0.5 * scale));
    onLabelBackgroundView_->setCornerRadius(4 * scale);
    // The caret is centred vertically in the strip at its scaled size.
    caretImageView_->setFrame(QRectF(onOrOffFrame.right() + CaretGap * scale, middle - caret.height() / 2,
                                     caret.width(), caret.height()));
}

}  // namespace tovrin
