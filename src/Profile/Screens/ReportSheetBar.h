#pragma once

#include <QPointer>
#include <QString>

#include "platform/ui/views/View.h"

namespace tovrin {

namespace ui {
class Button;
class Label;
}  // namespace ui

// The top of each step of the report sheet: the step's title in the middle, a back button on the
// left when the step has one, the close button on the right.
class ReportSheetBar : public ui::View {
    Q_OBJECT
public:
    static constexpr double Height = 50;

    explicit ReportSheetBar(const QString& title, bool hasBackButton, QWidget* parent = nullptr);

    ui::Label* titleLabel() const { return titleLabel_; }
    // Null without one.
    ui::Button* backButton() const { return backButton_; }
    ui::Button* closeButton() const { return closeButton_; }
    // Escape on a step goes where its Back goes: pressed when shown and enabled; false without one,
    // so that Escape goes on to the sheet.
    bool pressBack();

    QSizeF intrinsicContentSize() const override { return QSizeF(-1, Height); }

protected:
    void layoutSubviews() override;

private:
    QPointer<ui::Label> titleLabel_;
    QPointer<ui::Button> backButton_;
    QPointer<ui::Button> closeButton_;
};

}  // namespace tovrin
