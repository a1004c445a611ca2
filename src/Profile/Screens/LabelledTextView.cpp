/*
 * Builds the form row from four subviews: the title and accessory labels along the top, the text
 * area below them, and the placeholder label laid over the text area's top. The row is its own
 * text view delegate. Each edit by the member arrives in `didChange`, which marks the row as
 * edited, toggles the placeholder and asks for a new layout and intrinsic size. `sizeThatFits` and
 * `layoutSubviews` both measure the text area at the row's full width, so the height the owner is
 * told and the frames the row lays out agree.
 */
#include "Profile/Screens/LabelledTextView.h"

#include <QFontMetricsF>

#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/text/Label.h"

namespace tovrin {

namespace {

constexpr double TitleToTextSpacing = 5;
constexpr double TitleToAccessorySpacing = 5;

// Every label and the text area use this face, at 16 points except the 10-point accessory.
QFont rowFont(double size) {
    return tovrinFont(QStringLiteral("DIN OT"), size);
}

}  // namespace

// The text area, naming itself after its row for assistive technology.
class LabelledTextView::RowTextView : public ui::TextView {
public:
    explicit RowTextView(LabelledTextView* row) : ui::TextView(row), row_(row) {}
    // `row_` is a `QPointer`, so once the row is destroyed the text area answers an empty label
    // instead of reaching a dead row.
    QString accessibilityLabel() const override { return row_ ? row_->accessibilityLabel() : QString(); }

private:
    QPointer<LabelledTextView> row_;
};

LabelledTextView::LabelledTextView(QWidget* parent) : ui::Control(parent) {
    // The labels are created without a parent and only join the row in `setupLayout`; the text
    // area is parented at creation.
    titleLabel_ = new ui::Label();
    titleLabel_->setFont(rowFont(16));
    titleLabel_->setText(QString(""));

    accessoryLabel_ = new ui::Label();
    accessoryLabel_->setFont(rowFont(10));
    accessoryLabel_->setTextColor(QColor::fromRgbF(0.5, 0.5, 0.5));
    accessoryLabel_->setText(QString(""));

    textView_ = new RowTextView(this);
    textView_->setScrollEnabled(false);
    textView_->setText(QString());
    textView_->setBackgroundColor(Qt::transparent);
    // The editor draws its text from its edge, without the padding the inset would take back.
    textView_->setTextContainerInset(ui::EdgeInsets{0, 0, 0, 0});
    textView_->setFont(rowFont(16));
    textView_->setTextColor(tovrinFormValueTextColor());
    textView_->setAccessibilityHint(localizedString("Double tap to edit"));
    // The aliasing constructor shares ownership with `delegateLifetime_` but points at `this`, so
    // nothing ever deletes the row through it. A weak reference to it expires once the row's own
    // handle is destroyed.
    textView_->setDelegate(std::shared_ptr<ui::TextViewDelegate>(delegateLifetime_, this));

    placeholderLabel_ = new ui::Label();
    placeholderLabel_->setText(QString(""));
    placeholderLabel_->setFont(rowFont(16));
    QColor placeholderColor = tovrinFormValueTextColor();
    // The placeholder is the value color at 80% opacity.
    placeholderColor.setAlphaF(0.8f);
    placeholderLabel_->setTextColor(placeholderColor);
    // 0 lets the placeholder wrap to any number of lines; its height is measured at the row's
    // width in `layoutSubviews`.
    placeholderLabel_->setNumberOfLines(0);
    // Taps on the placeholder start editing as taps on the empty text do.
    placeholderLabel_->setUserInteractionEnabled(false);

    // A tap on the row outside the text area moves focus into the text area.
    addTarget(TouchUpInside, [this](ui::Control&) { becomeFirstResponder(); });
    setupLayout();
}

LabelledTextView::~LabelledTextView() {
    // Clears the delegate before the members are destroyed, so the text view cannot call back into
    // a half-destroyed row.
    if (textView_) textView_->setDelegate({});
}

void LabelledTextView::setupLayout() {
    setBackgroundColor(Qt::white);
    addSubview(titleLabel_);
    addSubview(accessoryLabel_);
    addSubview(textView_);
    addSubview(placeholderLabel_);
    invalidateIntrinsicContentSize();
}

QString LabelledTextView::label() const {
    return titleLabel_->text();
}

void LabelledTextView::setLabel(const QString& label) {
    titleLabel_->setText(label);
    // The title doubles as the accessibility identifier, so renaming the row renames its
    // identifier too.
    setAccessibilityIdentifier(label);
    textSizeMayHaveChanged();
    accessibilityLabelDidChange();
}

QString LabelledTextView::text() const {
    return textView_->text();
}

void LabelledTextView::setText(const QString& text) {
    // Text set from code leaves `wasEditedByMember_` alone; only `didChange` sets it.
    textView_->setText(text);
    updatePlaceholderView();
    textSizeMayHaveChanged();
    accessibilityValueDidChange();
}

QString LabelledTextView::placeholder() const {
    return placeholderLabel_->text();
}

void LabelledTextView::setPlaceholder(const QString& placeholder) {
    placeholderLabel_->setText(placeholder);
    setNeedsLayout();
    accessibilityValueDidChange();
}

void LabelledTextView::setTextFont(const QFont& font) {
    textFont_ = font;
    textView_->setFont(font);
    textSizeMayHaveChanged();
}

void LabelledTextView::setInputAccessoryView(std::shared_ptr<ui::View> view) {
    // A copy is kept so that `inputAccessoryView()` can return it.
    textViewInputAccessoryView_ = view;
    textView_->setInputAccessoryView(std::move(view));
}

bool LabelledTextView::canBecomeFirstResponder() const {
    return textView_->canBecomeFirstResponder();
}

bool LabelledTextView::canResignFirstResponder() const {
    return textView_->canResignFirstResponder();
}

bool LabelledTextView::becomeFirstResponder() {
    // The check goes through the virtual function, so a subclass that answers false keeps the text
    // area from taking focus.
    if (!canBecomeFirstResponder()) return false;
    return textView_->becomeFirstResponder();
}

bool LabelledTextView::resignFirstResponder() {
    // The control's own resign runs first, but the answer returned is the text area's.
    ui::Control::resignFirstResponder();
    return textView_->resignFirstResponder();
}

bool LabelledTextView::isFirstResponder() const {
    return textView_->isFirstResponder();
}

void LabelledTextView::updatePlaceholderView() {
    placeholderLabel_->setHidden(!textView_->text().isEmpty());
}

QString LabelledTextView::accessibilityLabel() const {
    const QString given = ui::Control::accessibilityLabel();
    // A label set explicitly on the row wins; an empty one falls back to the title.
    return given.isEmpty() ? label() : given;
}

QString LabelledTextView::accessibilityValue() const {
    const QString current = text();
    return current.isEmpty() ? placeholder() : current;
}

void LabelledTextView::didChange(ui::TextView&) {
    wasEditedByMember_ = true;
    updatePlaceholderView();
    textSizeMayHaveChanged();
    accessibilityValueDidChange();
}

void LabelledTextView::textSizeMayHaveChanged() {
    setNeedsLayout();
    invalidateIntrinsicContentSize();
}

double LabelledTextView::titleLineHeight() const {
    // An empty title takes no height, so the text then starts 5 points from the top.
    return titleLabel_->text().isEmpty() ? 0 : titleLabel_->sizeThatFits(QSizeF()).height();
}

QSizeF LabelledTextView::sizeThatFits(const QSizeF& size) const {
    // A width of zero or less means the row's current width. Example: a 19-point title and 40
    // points of text give a height of 19 + 5 + 40 = 64.
    const double width = size.width() > 0 ? size.width() : bounds().width();
    return QSizeF(
        width, titleLineHeight() + TitleToTextSpacing + textView_->sizeThatFits(QSizeF(width, 0)).height());
}

QSizeF LabelledTextView::intrinsicContentSize() const {
    // -1 gives no intrinsic width; only the height depends on the text.
    return QSizeF(-1, sizeThatFits(QSizeF(bounds().width(), 0)).height());
}

void LabelledTextView::layoutSubviews() {
    const double width = bounds().width();
    const double titleHeight = titleLineHeight();
    // The counter or chevron keeps its size; the title gives way.
    const QSizeF accessory = accessoryLabel_->isHidden() || accessoryLabel_->text().isEmpty()
                                 ? QSizeF(0, 0)
                                 : accessoryLabel_->sizeThatFits(QSizeF());
    // Example: a 300-point row with a 40-point counter leaves 300 − 40 − 5 = 255 for the title.
    // The spacing is dropped when no accessory shows, and the width never goes below 0.
    const double titleWidth =
        std::max(0.0, width - accessory.width() - (accessory.width() > 0 ? TitleToAccessorySpacing : 0));
    titleLabel_->setFrame(QRectF(0, 0, titleWidth, titleHeight));
    // On the title's baseline.
    const double baseline = QFontMetricsF(titleLabel_->font()).ascent();
    const double accessoryAscent = QFontMetricsF(accessoryLabel_->font()).ascent();
    // The accessory's top is set at the title's ascent minus its own. With ascents of 15 and 8 it
    // sits 7 points down, so both baselines line up.
    accessoryLabel_->setFrame(
        QRectF(width - accessory.width(), baseline - accessoryAscent, accessory.width(), accessory.height()));

    const double textTop = titleHeight + TitleToTextSpacing;
    // Measured at the row's width: the text area's own size may still be an earlier, narrower one,
    // whose wrapped lines would leave it reaching below the row.
    const double textHeight =
        std::max(textView_->sizeThatFits(QSizeF(width, 0)).height(), bounds().height() - textTop);
    textView_->setFrame(QRectF(0, textTop, width, textHeight));
    // The placeholder starts at the text's top and takes only its own wrapped height.
    placeholderLabel_->setFrame(
        QRectF(0, textTop, width, placeholderLabel_->sizeThatFits(QSizeF(width, 0)).height()));
}

}  // namespace tovrin
