#pragma once

#include <QPointer>
#include <memory>

#include "Profile/Screens/ReportSheetBar.h"
#include "platform/ui/views/LayoutConstraint.h"
#include "platform/ui/views/View.h"

namespace tovrin {

class LabelledTextViewWithCharacterLimit;

namespace ui {
class Button;
class Label;
}  // namespace ui

// The comment step's layout, top down: the bar, the comment field (which grows with its text), the
// counter and Submit, then a spacer whose height is `bottomPaddingHeightConstraint`: the part of the
// view the keyboard covers. Its compressed height (`sizeThatFits` with no height) is what the
// content needs, the spacer included, so the sheet can be exactly that tall.
class ReportUserTextInputView : public ui::View {
    Q_OBJECT
public:
    static constexpr double Margin = 15;
    static constexpr double MinimumFieldHeight = 96;
    static constexpr double SubmitRowHeight = 50;

    explicit ReportUserTextInputView(QWidget* parent = nullptr);

    ReportSheetBar* bar() const { return bar_; }
    LabelledTextViewWithCharacterLimit* inputTextView() const { return inputTextView_; }
    ui::Label* characterLimitLabel() const { return characterLimitLabel_; }
    ui::Button* submitButton() const { return submitButton_; }
    const std::shared_ptr<ui::LayoutConstraint>& bottomPaddingHeightConstraint() const {
        return bottomPaddingHeightConstraint_;
    }

    QSizeF sizeThatFits(const QSizeF& size) const override;

protected:
    void layoutSubviews() override;

private:
    double fieldHeight(double width) const;

    QPointer<ReportSheetBar> bar_;
    // The white box the field sits in.
    QPointer<ui::View> fieldBox_;
    QPointer<LabelledTextViewWithCharacterLimit> inputTextView_;
    QPointer<ui::Label> characterLimitLabel_;
    QPointer<ui::Button> submitButton_;
    std::shared_ptr<ui::LayoutConstraint> bottomPaddingHeightConstraint_;
};

}  // namespace tovrin
