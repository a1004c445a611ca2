#pragma once

#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

#include "UserInterface/ToggleButton.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/View.h"

namespace tovrin {

class Screen;
class FilterCell;

namespace ui {
class TapGestureRecognizer;
}

class FilterCellDelegate {
public:
    virtual ~FilterCellDelegate() = default;
    virtual void filterCellButtonWasTapped(FilterCell& cell) = 0;
    virtual void filterCellBodyWasTapped(FilterCell& cell) = 0;
};

// One row of the My Type editor: a check button with the filter's name, the value text, an
// optional disclosure arrow and a separator. It knows nothing of filters and changes its own
// selection only when told. Made from the nib "FilterCell".
class FilterCell : public ui::View {
    Q_OBJECT
public:
    static constexpr double MinimumHeight = 54;
    static constexpr double SeparatorInset = 44;

    explicit FilterCell(std::shared_ptr<tovrin::Screen> screen = nullptr, QWidget* parent = nullptr);

    // The nib: a cell with its button, value label, tappable area and arrow, set up.
    static std::vector<ui::View*> nib(QObject* owner);
    // What the nib holds, on the given screen (the main one when none is given).
    static FilterCell* build(std::shared_ptr<tovrin::Screen> screen = nullptr);
    void awakeFromNib();

    ToggleButton* filterButton() const { return filterButton_; }
    ui::Label* filterValueLabel() const { return filterValueLabel_; }
    ui::View* tappableView() const { return tappableView_; }
    ui::ImageView* disclosureImageView() const { return disclosureImageView_; }
    const std::shared_ptr<ui::TapGestureRecognizer>& tapGestureRecognizer() const {
        return tapGestureRecognizer_;
    }

    std::shared_ptr<FilterCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<FilterCellDelegate> delegate) { delegate_ = std::move(delegate); }

    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    bool showsDisclosure() const { return showsDisclosure_; }
    void setShowsDisclosure(bool shows);
    bool showsBottomSeparator() const { return showsBottomSeparator_; }
    // The line follows at the next drawing.
    void setShowsBottomSeparator(bool shows) { showsBottomSeparator_ = shows; }

    QString filterName() const;
    void setFilterName(const QString& name);
    QString filterValue() const;
    void setFilterValue(const QString& value);

    // The separator: 44 points in from the left, one device pixel thick, its top 1 point above the
    // bottom edge.
    QRectF separatorRect() const;

    bool isAccessibilityElement() const override { return true; }
    QString accessibilityLabel() const override;
    QString accessibilityValue() const override { return filterValue(); }
    // A person taps the row: heard as a button, whose Press is a tap on the row's body.
    QAccessible::Role accessibilityRole() const override;
    bool accessibilityActivate() override;

    QSizeF sizeThatFits(const QSizeF& size) const override;
    QSizeF intrinsicContentSize() const override { return sizeThatFits(QSizeF(frame().width(), 0)); }

protected:
    void layoutSubviews() override;
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    void updateUI();
    // The value label's frame in a cell of that width and height.
    QRectF valueLabelFrame(double width, double height) const;
    double valueLabelRight(double width) const;

    std::shared_ptr<tovrin::Screen> screen_;
    QPointer<ToggleButton> filterButton_;
    QPointer<ui::Label> filterValueLabel_;
    QPointer<ui::View> tappableView_;
    QPointer<ui::ImageView> disclosureImageView_;
    std::shared_ptr<ui::TapGestureRecognizer> tapGestureRecognizer_;
    std::weak_ptr<FilterCellDelegate> delegate_;
    bool selected_ = false;
    bool showsDisclosure_ = false;
    bool showsBottomSeparator_ = false;
};

}  // namespace tovrin
