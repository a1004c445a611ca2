/*
 * Declares a screen controller that edits one filter and reports how it ended to a delegate
 * through two callbacks. The controller is the delegate of its own rows (FilterCell), of the range
 * picker it installs as an input view, and of the multi-select list it pushes, so row taps, wheel
 * changes and list changes all come back to it. Range rows keep their bounds in three MinMax
 * members, which addRangeCell reaches through a pointer to member. List rows keep their managed
 * fields and a set of chosen indexes in lists_. focusedCell_ names the row whose input is open.
 */
#pragma once

#include <QPointer>
#include <memory>
#include <set>
#include <vector>

#include "API/MinMax.h"
#include "Cascade/Filter/Filter.h"
#include "Cascade/Filter/FilterRowValues.h"
#include "Cascade/Filter/Screens/FilterCell.h"
#include "Cascade/Filter/Screens/FilterCellHelper.h"
#include "UserInterface/MultiSelectViewController.h"
#include "UserInterface/RangePickerView.h"
#include "UserInterface/ViewWithInputView.h"
#include "platform/di/Inject.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/scrolling/ScrollView.h"

namespace tovrin {

class EditMyTypeViewController;
class FilterManager;
class Injector;
class ManagedFieldsManager;
class UnitConverter;

// Both callbacks pass the controller itself, so one delegate serving several editors can tell
// which one ended.
class EditMyTypeViewControllerDelegate {
public:
    virtual ~EditMyTypeViewControllerDelegate() = default;
    // Done: the filter is already with the filter manager. The presenter dismisses the editor.
    virtual void editMyTypeViewControllerDidChooseSave(EditMyTypeViewController& controller) = 0;
    virtual void editMyTypeViewControllerDidChooseCancel(EditMyTypeViewController& controller) = 0;
};

// The My Type filter editor: nine rows (photos only, three ranges, five lists), each switched on
// or off; ranges come from a two-wheel picker in place of the keyboard, lists from a pushed list
// screen. Loads the saved filter when its view loads; Done saves it through the filter manager.
class EditMyTypeViewController : public ui::ViewController,
                                 public FilterCellDelegate,
                                 public RangePickerViewDelegate,
                                 public MultiSelectViewControllerDelegate {
public:
    using Dependencies = Inject<FilterManager, UnitConverter, NotificationCenter>;

    // Parameters follow the order of the types in Dependencies.
    EditMyTypeViewController(std::shared_ptr<FilterManager> filterManager,
                             std::shared_ptr<UnitConverter> unitConverter,
                             std::shared_ptr<NotificationCenter> notificationCenter);
    ~EditMyTypeViewController() override;

    // Raw and not owned: the injector must outlive the controller, and stays null until this is
    // called.
    void setInjector(Injector* injector) { injector_ = injector; }

    // The delegate is held weakly, so this returns null once the delegate is gone and callers must
    // check before using it.
    std::shared_ptr<EditMyTypeViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<EditMyTypeViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // A new filter from the rows at every call.
    std::shared_ptr<Filter> filter() const;
    // Nothing changes nothing.
    void setFilter(const std::shared_ptr<Filter>& filter);

    void saveTapped();
    void cancelTapped();
    // Escape (the escape gesture) is the member leaving without saving: Done is the bar's only way out.
    bool accessibilityPerformEscape() override {
        cancelTapped();
        // Returning true tells the accessibility system the escape was handled.
        return true;
    }

    // FilterCellDelegate
    void filterCellButtonWasTapped(FilterCell& cell) override;
    void filterCellBodyWasTapped(FilterCell& cell) override;
    // RangePickerViewDelegate
    void rangePickerViewDidChangeComponent(RangePickerView& picker, unsigned component) override;
    // MultiSelectViewControllerDelegate: every change stands (false).
    Promise<bool> multiSelectViewControllerIndexesForSelectedRowsDidChange(
        MultiSelectViewController& list) override;

    // The toolbar of the open range picker.
    std::shared_ptr<ui::View> inputAccessoryView() const override { return inputAccessoryView_; }
    // Replacing the view drops the controller's share of the previous toolbar.
    void setInputAccessoryView(std::shared_ptr<ui::View> view) { inputAccessoryView_ = std::move(view); }

    // The rows' values.
    QString filterValueStringForMinMax(const MinMax& minMax, const QString& unitsString,
                                       const FilterRowValues::ValueFormatter& valueFormatter,
                                       double rangeStart) const {
        // Forwards unchanged to the static FilterRowValues helper; rangeStart is passed through as
        // given.
        return FilterRowValues::filterValueStringForMinMax(minMax, unitsString, valueFormatter, rangeStart);
    }
    QString heightStringFromCentimeters(quint64 centimeters) const;
    std::vector<RangePickerViewData> pickerDataForFilterCellHelper(const RangeFilterCellHelper& helper) const;
    void configureRangePicker(RangePickerView& picker, std::vector<RangePickerViewData> pickerData,
                              const std::optional<MinMax>& minMax) const;
    // Static, so it reads only the picker and never the controller's stored ranges.
    static MinMax minMaxFromRangePickerView(const RangePickerView& picker);

    // These are the three members that addRangeCell's pointer-to-member argument can point at.
    const MinMax& ageMinMax() const { return ageMinMax_; }
    const MinMax& weightMinMax() const { return weightMinMax_; }
    const MinMax& heightMinMax() const { return heightMinMax_; }

    ui::ScrollView* scrollView() const { return scrollView_; }
    ViewWithInputView* cellsContainerView() const { return cellsContainerView_; }
    const std::vector<std::shared_ptr<FilterCellHelper>>& filterCellHelpers() const {
        return filterCellHelpers_;
    }
    std::shared_ptr<FilterCellHelper> helperForFilterCell(const FilterCell* cell) const;
    FilterCell* focusedCell() const { return focusedCell_; }
    FilterCell* photosOnlyCell() const { return photosOnlyCell_; }
    FilterCell* ageRangeCell() const { return ageRangeCell_; }
    FilterCell* weightRangeCell() const { return weightRangeCell_; }
    FilterCell* heightRangeCell() const { return heightRangeCell_; }
    // Each list accessor reads a fixed slot of lists_, so addListCell must be given index 0 to 4
    // in this same order for each name to return its own row.
    FilterCell* tribesCell() const { return lists_[0].cell; }
    FilterCell* bodyTypesCell() const { return lists_[1].cell; }
    FilterCell* ethnicitiesCell() const { return lists_[2].cell; }
    FilterCell* lookingForCell() const { return lists_[3].cell; }
    FilterCell* relationshipStatusesCell() const { return lists_[4].cell; }

    void didShowIntentionToDismissKeyboard();

    // The rows lie on a dark ground.
    ui::StatusBarStyle preferredStatusBarStyle() const override { return ui::StatusBarStyle::LightContent; }

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

public:
    void viewWillLayoutSubviews() override;

private:
    // One list row: the managed list it was built with (without "Not Specified"), used to show,
    // load and save, so its indexes always point into that list.
    struct ListRow {
        // QPointer becomes null if the cell widget is destroyed, so readers must check it.
        QPointer<FilterCell> cell;
        std::vector<ManagedField> managedFields;
        // Starts as a non-null empty set, so a list row with nothing loaded has no selection
        // rather than a missing set.
        std::shared_ptr<std::set<int>> indexes = std::make_shared<std::set<int>>();
    };

    void styleNavigationBar();
    FilterCell* addNewFilterCellWithName(const QString& name);
    void addPhotosOnlyCell();
    // state selects ageMinMax_, weightMinMax_ or heightMinMax_, letting one function build all
    // three range rows.
    FilterCell* addRangeCell(const QString& name, const FilterRowValues::RangeRow& row,
                             MinMax EditMyTypeViewController::*state);
    // index is a slot in lists_ and must be 0 to 4.
    void addListCell(size_t index, const QString& name, std::vector<ManagedField> managedFields);
    void loadSavedFilter();
    void updateUIForFilter(const Filter& filter);
    void updateCellForFilterCellHelper(const FilterCellHelper& helper);
    void toggleCell(FilterCell& cell);
    void selectFilterCell(FilterCell& cell, bool forcePicker);
    void presentInputViewForFilterCellHelper(const std::shared_ptr<FilterCellHelper>& helper);
    void presentRangePickerForFilterCellHelper(const std::shared_ptr<RangeFilterCellHelper>& helper);
    void presentMultiSelectViewControllerForFilterCellHelper(
        const std::shared_ptr<MultiSelectFilterCellHelper>& helper);
    void installInputToolbarAccessoryWithTitle(const QString& title);
    void installInputView(std::shared_ptr<ui::View> inputView);
    void keyboardWasShownNotification(const Notification& notification);
    void keyboardWillBeHiddenNotification(const Notification& notification);

    std::shared_ptr<FilterManager> filterManager_;
    std::shared_ptr<UnitConverter> unitConverter_;
    std::shared_ptr<NotificationCenter> notificationCenter_;
    std::shared_ptr<ManagedFieldsManager> managedFieldsService_;
    Injector* injector_ = nullptr;
    std::weak_ptr<EditMyTypeViewControllerDelegate> delegate_;
    // Tokens for the notification observers the controller registers.
    std::vector<NotificationToken> keyboardObservers_;

    FilterRowValues::RangeRow ageRow_;
    FilterRowValues::RangeRow weightRow_;
    FilterRowValues::RangeRow heightRow_;
    MinMax ageMinMax_;
    MinMax weightMinMax_;
    MinMax heightMinMax_;
    // Five fixed slots; any index outside 0 to 4 runs past the array.
    ListRow lists_[5];

    // Views are held through QPointer, so the getters above return null once a view is destroyed
    // instead of a dangling pointer.
    QPointer<ui::ScrollView> scrollView_;
    QPointer<ViewWithInputView> cellsContainerView_;
    std::vector<std::shared_ptr<FilterCellHelper>> filterCellHelpers_;
    QPointer<FilterCell> photosOnlyCell_;
    QPointer<FilterCell> ageRangeCell_;
    QPointer<FilterCell> weightRangeCell_;
    QPointer<FilterCell> heightRangeCell_;
    // The row whose input view is currently shown; null when none is.
    QPointer<FilterCell> focusedCell_;
    std::shared_ptr<ui::View> inputAccessoryView_;
};

}  // namespace tovrin
