#pragma once

namespace tovrin {

class FiltersView;

// The owner of a filter bar (a grid screen): every tap on the bar comes here, and the owner sets the
// bar's state and flags in answer.
class FiltersViewDelegate {
public:
    virtual ~FiltersViewDelegate() = default;
    // The tab was tapped again, or the escape gesture came while the bar was expanded.
    virtual void filtersViewWantsToResetState(FiltersView& filtersView) = 0;
    // A tap on the status area, not on one of the buttons.
    virtual void filtersViewWasTappedOnTop(FiltersView& filtersView) = 0;
    virtual void filtersViewEditMyTypeButtonWasTapped(FiltersView& filtersView) = 0;
    virtual void filtersViewMyTypeButtonWasTapped(FiltersView& filtersView) = 0;
    virtual void filtersViewOnlineNowButtonWasTapped(FiltersView& filtersView) = 0;
};

}  // namespace tovrin
