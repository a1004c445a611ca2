#pragma once

#include <QString>

#include "UserInterface/VisuallySeparableView.h"

namespace tovrin {

namespace ui {
class Label;
}

// One title-and-value row of a profile's attribute list: the title in a column of its own, at most
// two lines, the value beside it over as many lines as it needs, a value beyond
// `MaximumShownValueLength` shortened (a list of thousands of options from the service would take
// the window seconds to lay out). Read as one element: the title identifies it, and a screen reader
// says both, the value as shown.
class ProfileAttributeView : public VisuallySeparableView {
    Q_OBJECT
public:
    static constexpr double TitleWidth = 120;
    static constexpr double TopSpace = 13;
    static constexpr double BottomSpace = 14;
    static constexpr qsizetype MaximumShownValueLength = 1000;

    ProfileAttributeView(QString title, QString value, QWidget* parent = nullptr);

    const QString& title() const { return title_; }
    const QString& value() const { return value_; }
    ui::Label* titleLabel() const { return titleLabel_; }
    ui::Label* valueLabel() const { return valueLabel_; }

    bool isAccessibilityElement() const override { return true; }
    // "Height, 180 cm": the value alone would not say what it is.
    QString accessibilityLabel() const override;

    // The width given; the taller label with the spaces above and below it.
    QSizeF sizeThatFits(const QSizeF& size) const override;

protected:
    void layoutSubviews() override;

private:
    void setupProfileAttributeView();
    // The value, or its beginning with an ellipsis.
    QString shownValue() const;

    QString title_;
    QString value_;
    ui::Label* titleLabel_ = nullptr;
    ui::Label* valueLabel_ = nullptr;
};

}  // namespace tovrin
