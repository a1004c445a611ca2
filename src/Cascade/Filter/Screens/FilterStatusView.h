#pragma once

#include <QPointer>
#include <QSizeF>
#include <memory>

#include "platform/ui/controls/ImageView.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/View.h"

namespace tovrin {

class Device;

// The filter bar's status strip: "FILTERS", then "ON" on a white rounded ground or "OFF", then a
// caret. It reports the size its content had at the last redraw, so the bar's height follows the
// text.
class FilterStatusView : public ui::View {
    Q_OBJECT
public:
    // The text is 12 points on a phone and 15 on any other device.
    explicit FilterStatusView(std::shared_ptr<Device> device = nullptr, QWidget* parent = nullptr);

    bool isFilterEnabled() const { return filterEnabled_; }
    void setFilterEnabled(bool enabled);
    bool isUp() const { return up_; }
    void setUp(bool up);

    double textSize() const { return textSize_; }

    ui::Label* filtersLabel() const { return filtersLabel_; }
    ui::Label* onOrOffLabel() const { return onOrOffLabel_; }
    ui::View* onLabelBackgroundView() const { return onLabelBackgroundView_; }
    ui::ImageView* caretImageView() const { return caretImageView_; }

    // What `intrinsicContentSize` answers: measured at every redraw, settable so an owner's
    // arithmetic can be checked against a known strip.
    QSizeF cachedIntrinsicSize() const { return cachedIntrinsicSize_; }
    void setCachedIntrinsicSize(const QSizeF& size);
    QSizeF intrinsicContentSize() const override { return cachedIntrinsicSize_; }
    // The smallest size that holds the parts.
    QSizeF sizeThatFits(const QSizeF& size) const override;

protected:
    void layoutSubviews() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateUI();
    void layoutParts();

    double textSize_;
    bool filterEnabled_ = false;
    bool up_ = false;
    QSizeF cachedIntrinsicSize_;
    QPointer<ui::Label> filtersLabel_;
    QPointer<ui::Label> onOrOffLabel_;
    QPointer<ui::View> onLabelBackgroundView_;
    QPointer<ui::ImageView> caretImageView_;
};

}  // namespace tovrin
