#pragma once

#include <QPointer>
#include <memory>

#include "Cascade/Filter/Screens/FilterStatusView.h"
#include "Cascade/Filter/Screens/FiltersViewDelegate.h"
#include "Navigation/TabBarAccessoryView.h"
#include "UserInterface/HairlineView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/views/LayoutConstraint.h"
#include "platform/ui/views/View.h"

namespace tovrin {

class Device;

namespace ui {
class TapGestureRecognizer;
}

// The collapsible filter bar of the two user grids, shown above the tab buttons so it opens
// upwards. Collapsed it shows the status strip; expanded, the My Type row (nearby grid only) and
// Online Now. It keeps no filter state beyond the two flags it shows: every tap goes to the
// delegate, which sets the state and the flags, sizes the bar and animates.
class FiltersView : public ui::View, public TabBarAccessoryView {
    Q_OBJECT
public:
    // The states; 0 only inside construction, any other value shows the normal state.
    static constexpr unsigned SmallState = 1;
    static constexpr unsigned NormalState = 2;
    static constexpr unsigned ExpandedState = 3;

    // Without My Type, in the normal state.
    explicit FiltersView(std::shared_ptr<Device> device = nullptr, QWidget* parent = nullptr);
    ~FiltersView() override;

    unsigned state() const { return state_; }
    // The current value changes nothing; any other is stored as given.
    void setState(unsigned state);

    std::shared_ptr<FiltersViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<FiltersViewDelegate> delegate) { delegate_ = std::move(delegate); }

    bool filterByMyType() const { return filterByMyType_; }
    void setFilterByMyType(bool on);
    bool filterByOnlineNow() const { return filterByOnlineNow_; }
    void setFilterByOnlineNow(bool on);

    bool isMyTypeEnabled() const { return myTypeEnabled_; }
    // Rebuilds the expanded content; its new buttons show unselected until the next flag change.
    void setMyTypeEnabled(bool enabled);

    bool isFilterStatusViewHidden() const;
    void setFilterStatusViewHidden(bool hidden);

    // The collapsed bar's height in the current state, in whole points.
    double topBarHeight() const;

    // TabBarAccessoryView: always asks the delegate.
    void resetState() override;
    // Handled only while expanded.
    bool accessibilityPerformEscape() override;

    // Small, the bar also takes touches just above its top edge.
    bool pointInside(const QPointF& point) const override;
    // The compressed fitting size: expanded, down to the Online Now button and its spacing; the
    // collapsed height otherwise.
    QSizeF sizeThatFits(const QSizeF& size) const override;

    // The tappable top area, the bar's one accessibility element; its hint is its accessible description.
    ui::View* containerView() const { return containerView_; }
    FilterStatusView* filterStatusView() const { return filterStatusView_; }
    HairlineView* statusHairlineView() const { return statusHairlineView_; }
    ui::Button* myTypeButton() const { return myTypeButton_; }
    ui::Button* editMyTypeButton() const { return editMyTypeButton_; }
    HairlineView* myTypeHairlineView() const { return myTypeHairlineView_; }
    ui::Button* onlineNowButton() const { return onlineNowButton_; }
    const std::shared_ptr<ui::LayoutConstraint>& topFilterStatusViewConstraint() const {
        return topFilterStatusViewConstraint_;
    }
    const std::shared_ptr<ui::LayoutConstraint>& bottomFilterStatusViewConstraint() const {
        return bottomFilterStatusViewConstraint_;
    }
    const std::shared_ptr<ui::LayoutConstraint>& bottomConstraint() const { return bottomConstraint_; }

protected:
    void layoutSubviews() override;

private:
    void setUpExpandedContentAndIncludeMyType(bool includeMyType);
    ui::Button* onOffButtonWithTitle(const QString& title);
    void showSmallState();
    void showNormalState();
    void showExpandedState();
    void updateUI();
    void containerTapped();
    // The frames of the parts for a bar of that width; returns the Online Now button's bottom.
    double layoutParts(double width, bool apply) const;

    std::shared_ptr<Device> device_;
    std::weak_ptr<FiltersViewDelegate> delegate_;
    unsigned state_ = 0;
    bool filterByMyType_ = false;
    bool filterByOnlineNow_ = false;
    bool myTypeEnabled_ = false;

    QPointer<ui::View> containerView_;
    QPointer<FilterStatusView> filterStatusView_;
    QPointer<HairlineView> statusHairlineView_;
    QPointer<ui::Button> myTypeButton_;
    QPointer<ui::Button> editMyTypeButton_;
    QPointer<HairlineView> myTypeHairlineView_;
    QPointer<ui::Button> onlineNowButton_;
    std::shared_ptr<ui::TapGestureRecognizer> tapGestureRecognizer_;
    std::shared_ptr<ui::LayoutConstraint> topFilterStatusViewConstraint_;
    std::shared_ptr<ui::LayoutConstraint> bottomFilterStatusViewConstraint_;
    std::shared_ptr<ui::LayoutConstraint> bottomConstraint_;
};

}  // namespace tovrin
