/*
 * Builds and lays out the comment step's view. From the top it holds the fixed-height bar, a white
 * rounded box with the text field, and a row with the counter on the left and Submit on the right.
 * The field's height comes from the text's fitted height at the current width through one helper,
 * so layoutSubviews and sizeThatFits always agree on it. sizeThatFits also adds the spacer
 * constraint's constant below the row, so the height it reports includes the part the keyboard
 * covers.
 */
#include "Profile/Screens/ReportUserTextInputView.h"

#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "Profile/Screens/LabelledTextViewWithCharacterLimit.h"
#include "Profile/Screens/ReportSheetBar.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/text/Label.h"

namespace tovrin {

namespace {

constexpr double FieldPadding = 10;
constexpr double SubmitWidth = 90;

}  // namespace

// The spacer constraint starts at 0. Its constant is changed from outside through the accessor,
// and sizeThatFits reads it back.
ReportUserTextInputView::ReportUserTextInputView(QWidget* parent)
    : ui::View(parent),
      bottomPaddingHeightConstraint_(std::make_shared<ui::LayoutConstraint>(
          0.0, ui::LayoutConstraint::Required, QStringLiteral("bottomPaddingHeight"))) {
    setBackgroundColor(tovrinGrayBlack1Color());
    bar_ = new ReportSheetBar(localizedString("Tell us more"), true, this);

    fieldBox_ = new ui::View(this);
    fieldBox_->setBackgroundColor(Qt::white);
    fieldBox_->setCornerRadius(4);
    inputTextView_ = new LabelledTextViewWithCharacterLimit(fieldBox_);

    characterLimitLabel_ = new ui::Label(this);
    characterLimitLabel_->setFont(tovrinFont(QStringLiteral("DINOT"), 14));
    characterLimitLabel_->setTextColor(tovrinGray3Color());

    submitButton_ = new ui::Button(ui::Button::Type::Custom, this);
    submitButton_->setTitle(localizedString("Submit"));
    submitButton_->titleLabel()->setFont(tovrinFont(QStringLiteral("DINOT-Bold"), 17));
    submitButton_->setTitleColor(tovrinGray1Color());

    addConstraint(bottomPaddingHeightConstraint_);
}

double ReportUserTextInputView::fieldHeight(double width) const {
    // The text's width is the view's width less the margins on both sides and the padding inside
    // the box, clamped at 0 for narrow views. For example, a width of 375 gives 375 − 30 − 20 =
    // 325.
    const double inner = std::max(0.0, width - 2 * Margin - 2 * FieldPadding);
    // The box is never shorter than 96. Text fitting in 40 gives 40 + 20 = 60, so the box is 96;
    // text needing 120 gives 140.
    return std::max(MinimumFieldHeight,
                    inputTextView_->sizeThatFits(QSizeF(inner, 0)).height() + 2 * FieldPadding);
}

QSizeF ReportUserTextInputView::sizeThatFits(const QSizeF& size) const {
    // A zero or negative width in the query falls back to the view's current width, so callers can
    // ask with an empty size.
    const double width = size.width() > 0 ? size.width() : bounds().width();
    // A negative spacer constant counts as 0.
    const double height = ReportSheetBar::Height + fieldHeight(width) + SubmitRowHeight +
                          std::max(0.0, bottomPaddingHeightConstraint_->constant());
    return QSizeF(width, height);
}

void ReportUserTextInputView::layoutSubviews() {
    const double width = bounds().width();
    bar_->setFrame(QRectF(0, 0, width, ReportSheetBar::Height));
    const double field = fieldHeight(width);
    fieldBox_->setFrame(QRectF(Margin, ReportSheetBar::Height, width - 2 * Margin, field));
    inputTextView_->setFrame(QRectF(FieldPadding, FieldPadding,
                                    std::max(0.0, width - 2 * Margin - 2 * FieldPadding),
                                    field - 2 * FieldPadding));
    const double rowTop = ReportSheetBar::Height + field;
    // The counter takes the left half of the width, at the same top and height as Submit.
    characterLimitLabel_->setFrame(QRectF(Margin, rowTop, width / 2, SubmitRowHeight));
    // Submit is right-aligned at a fixed width. At a width of 375 its left edge is 375 − 15 − 90 =
    // 270.
    submitButton_->setFrame(QRectF(width - Margin - SubmitWidth, rowTop, SubmitWidth, SubmitRowHeight));
}

}  // namespace tovrin
