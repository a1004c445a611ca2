/*
 * Builds a row of two labels: a gray bold title of at most two lines, and a white value label with
 * no line limit that shows the possibly shortened value. Measuring and layout share one scheme.
 * The title keeps the fixed TitleWidth column and the value takes the remaining width. The row's
 * height is the taller label plus the top and bottom spaces, and a hidden row reports zero height.
 */
#include "Profile/Screens/ProfileAttributeView.h"

#include <algorithm>

#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "platform/ui/text/Label.h"

namespace tovrin {

ProfileAttributeView::ProfileAttributeView(QString title, QString value, QWidget* parent)
    : VisuallySeparableView(parent), title_(std::move(title)), value_(std::move(value)) {
    setupProfileAttributeView();
    setBackgroundColor(Qt::transparent);
}

void ProfileAttributeView::setupProfileAttributeView() {
    titleLabel_ = new ui::Label(title_);
    titleLabel_->setTextColor(tovrinGray3Color());
    titleLabel_->setFont(tovrinFont(QStringLiteral("DINOT-Bold"), 16));
    titleLabel_->setNumberOfLines(2);
    valueLabel_ = new ui::Label(shownValue());
    valueLabel_->setTextColor(Qt::white);
    valueLabel_->setFont(tovrinFont(QStringLiteral("DINOT"), 16));
    valueLabel_->setNumberOfLines(0);
    addSubview(titleLabel_);
    addSubview(valueLabel_);
    setAccessibilityIdentifier(title_);
}

QString ProfileAttributeView::shownValue() const {
    // The cut keeps the first MaximumShownValueLength UTF-16 units. If it would split a surrogate
    // pair, the high half goes too: with a pair at units 999 and 1000, unit 1000 is the low half,
    // so units 0 to 998 are kept, followed by the ellipsis.
    if (value_.size() <= MaximumShownValueLength) return value_;
    qsizetype end = MaximumShownValueLength;
    if (value_.at(end).isLowSurrogate()) --end;
    return value_.left(end) + QStringLiteral("…");
}

QString ProfileAttributeView::accessibilityLabel() const {
    // A title broken over two lines is still one phrase.
    return QString(title_).replace(QLatin1Char('\n'), QLatin1Char(' ')) + QStringLiteral(", ") +
           (valueLabel_ ? valueLabel_->text() : value_);
}

QSizeF ProfileAttributeView::sizeThatFits(const QSizeF& size) const {
    if (isHidden()) return QSizeF(size.width(), 0);
    // A width narrower than the title column gives the value zero width rather than a negative
    // one.
    const double valueWidth = std::max(0.0, size.width() - TitleWidth);
    const double titleHeight = titleLabel_->sizeThatFits(QSizeF(TitleWidth, 0)).height();
    const double valueHeight = valueLabel_->sizeThatFits(QSizeF(valueWidth, 0)).height();
    return QSizeF(size.width(), TopSpace + std::max(titleHeight, valueHeight) + BottomSpace);
}

void ProfileAttributeView::layoutSubviews() {
    VisuallySeparableView::layoutSubviews();
    const QRectF area = bounds();
    const double valueWidth = std::max(0.0, area.width() - TitleWidth);
    // The compression resistance of the title is the higher: it keeps its column whatever the value.
    titleLabel_->setFrame(
        QRectF(0, TopSpace, TitleWidth, titleLabel_->sizeThatFits(QSizeF(TitleWidth, 0)).height()));
    valueLabel_->setFrame(
        QRectF(TitleWidth, TopSpace, valueWidth, valueLabel_->sizeThatFits(QSizeF(valueWidth, 0)).height()));
}

}  // namespace tovrin
