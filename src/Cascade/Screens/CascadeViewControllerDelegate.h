#pragma once

namespace tovrin {

class BaseCascadeViewController;

// The host of a grid screen, told just before the grid's filter bar expands or collapses so it can
// recolour the bar behind it. Never told when the bar returns to its normal state.
class CascadeViewControllerDelegate {
public:
    virtual ~CascadeViewControllerDelegate() = default;
    virtual void cascadeViewControllerWillExpandFilterView(BaseCascadeViewController* controller) = 0;
    virtual void cascadeViewControllerWillCollapseFilterView(BaseCascadeViewController* controller) = 0;
};

}  // namespace tovrin
