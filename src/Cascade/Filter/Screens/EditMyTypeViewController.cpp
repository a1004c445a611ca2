/*
 * Runs the My Type filter editor: a scroll view of filter cells, each driven by a helper that
 * reads and writes the editor's own state. Range rows keep MinMax members and are edited through a
 * picker installed as the container's input view. List rows keep shared index sets and are edited
 * on a pushed multi-select screen. The saved filter is fetched after the cells exist and spread
 * into that state. Done gathers that state and the cells' selections back into a Filter, hands it
 * to the filter manager and tells the delegate.
 */
#include "Cascade/Filter/Screens/EditMyTypeViewController.h"

#include <algorithm>

#include "Authentication/UserSession.h"
#include "Cascade/Filter/FilterManager.h"
#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "Categories/UI/Image+Tovrin.h"
#include "Categories/UI/ViewController+ModalActivityView.h"
#include "Profile/ManagedFieldsManager.h"
#include "Units/UnitConverter.h"
#include "UserInterface/Nibs.h"
#include "platform/di/Injector.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/NavigationBar.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/NavigationItem.h"
#include "platform/ui/controllers/Toolbar.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/text/Label.h"

namespace tovrin {

namespace {

// The standard spacing below the last row.
constexpr double editorStandardSpacing = 8;

// A list the manager has not provided becomes empty, so that row offers only Not Specified.
std::vector<ManagedField> listOrEmpty(const std::optional<std::vector<ManagedField>>& list) {
    return list.value_or(std::vector<ManagedField>());
}

}  // namespace

EditMyTypeViewController::EditMyTypeViewController(std::shared_ptr<FilterManager> filterManager,
                                                   std::shared_ptr<UnitConverter> unitConverter,
                                                   std::shared_ptr<NotificationCenter> notificationCenter)
    : filterManager_(std::move(filterManager)),
      unitConverter_(std::move(unitConverter)),
      notificationCenter_(std::move(notificationCenter)) {
    // Without a signed-in session the list service stays null, and every list row is built empty
    // in viewDidLoad.
    if (auto session = UserSession::sharedSession()) managedFieldsService_ = session->managedFieldsManager();
    // The rows are built once, and their conversions serve both loading and saving the filter.
    ageRow_ = FilterRowValues::ageRow();
    weightRow_ = FilterRowValues::weightRow(unitConverter_);
    heightRow_ = FilterRowValues::heightRow(unitConverter_);
    // The tokens end the observations with the editor.
    if (notificationCenter_) {
        // A shown keyboard sets the scroll view's bottom inset and a hiding one clears it, so rows
        // under the picker can still be scrolled into view.
        keyboardObservers_.push_back(notificationCenter_->addObserver(
            ui::Keyboard::DidShowNotification, nullptr,
            [this](const Notification& notification) { keyboardWasShownNotification(notification); }));
        keyboardObservers_.push_back(notificationCenter_->addObserver(
            ui::Keyboard::WillHideNotification, nullptr,
            [this](const Notification& notification) { keyboardWillBeHiddenNotification(notification); }));
    }
}

EditMyTypeViewController::~EditMyTypeViewController() = default;

void EditMyTypeViewController::loadView() {
    // Insets are managed by hand: the scroll view is placed below the top layout guide in
    // viewWillLayoutSubviews and takes its keyboard inset from the notifications.
    setAutomaticallyAdjustsScrollViewInsets(false);
    auto* root = new ui::View();
    root->setBackgroundColor(QColor::fromRgbF(31 / 255.0, 31 / 255.0, 32 / 255.0, 1));
    scrollView_ = new ui::ScrollView();
    scrollView_->setAccessibilityIdentifier(QStringLiteral("scrollView"));
    root->addSubview(scrollView_);
    // The cells live in a container that can hold an input view, so a range picker can stand in
    // for the keyboard when the container becomes first responder.
    cellsContainerView_ = new ViewWithInputView();
    cellsContainerView_->setAccessibilityIdentifier(QStringLiteral("cellsContainerView"));
    scrollView_->addSubview(cellsContainerView_);
    setView(root);
}

void EditMyTypeViewController::viewWillLayoutSubviews() {
    ui::View* root = view();
    const QRectF area = root->bounds();
    // The top guide is capped at the view's height, so the scroll view's height never goes
    // negative.
    const double top = std::min(topLayoutGuideLength(), area.height());
    scrollView_->setFrame(QRectF(0, top, area.width(), area.height() - top));
    double y = 0;
    // Cells are stacked in helper order, each as tall as it asks for at full width; three cells of
    // 44 give y = 132 and a content height of 140.
    for (const auto& helper : filterCellHelpers_) {
        FilterCell* cell = helper->filterCell();
        if (!cell) continue;
        const double height = cell->sizeThatFits(QSizeF(area.width(), 0)).height();
        cell->setFrame(QRectF(0, y, area.width(), height));
        y += height;
    }
    // Without helpers (after dismissal) the cells keep their places.
    if (filterCellHelpers_.empty()) return;
    const double contentHeight = y + editorStandardSpacing;
    cellsContainerView_->setFrame(QRectF(0, 0, area.width(), contentHeight));
    scrollView_->setContentSize(QSizeF(area.width(), contentHeight));
}

void EditMyTypeViewController::styleNavigationBar() {
    auto navigation = navigationController();
    if (!navigation) return;
    ui::NavigationBar* bar = navigation->navigationBar();
    bar->setTitleTextAttributes(tovrinFont(QStringLiteral("DINOT-Medium"), 16), tovrinOffWhiteColor());
    bar->setBarTintColor(tovrinGrayBlack2Color());
    bar->setBarStyle(ui::NavigationBar::BarStyle::Black);
    bar->setTintColor(tovrinOffWhiteColor());
    bar->setTranslucent(true);
    bar->setShadowImage(tvr_imageFromColor(tovrinGrayBlack2Color()));
    bar->setBackgroundImage(tvr_imageFromColor(tovrinGrayBlack2Color()));
}

void EditMyTypeViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    setTitle(localizedString("Edit My Type"));
    styleNavigationBar();
    // The button's action holds the editor weakly, so the navigation item does not keep the editor
    // alive.
    const std::weak_ptr<EditMyTypeViewController> weak = weakSelf<EditMyTypeViewController>();
    auto done =
        std::make_shared<ui::BarButtonItem>(localizedString("Done"), ui::BarButtonItem::Style::Plain, [weak] {
            if (auto self = weak.lock()) self->saveTapped();
        });
    done->setTitleTextAttributes(tovrinFont(QStringLiteral("DINOT"), 16), tovrinGoldenRodColor());
    done->setAccessibilityIdentifier(QStringLiteral("Done"));
    navigationItem().setRightBarButtonItem(done);

    // The add order fixes both the helper order and the layout order: photos, age, weight, height,
    // then five lists at slots 0 to 4 of lists_.
    addPhotosOnlyCell();
    // Each range cell is tied to its own MinMax member through a pointer to member, so one
    // addRangeCell serves all three.
    ageRangeCell_ = addRangeCell(localizedString("Age"), ageRow_, &EditMyTypeViewController::ageMinMax_);
    weightRangeCell_ =
        addRangeCell(localizedString("Weight"), weightRow_, &EditMyTypeViewController::weightMinMax_);
    heightRangeCell_ =
        addRangeCell(localizedString("Height"), heightRow_, &EditMyTypeViewController::heightMinMax_);
    // Each list is copied out of the service here, and the row keeps that copy.
    ManagedFieldsManager* lists = managedFieldsService_.get();
    addListCell(0, localizedString("Tribes"),
                lists ? listOrEmpty(lists->allTribes()) : std::vector<ManagedField>());
    addListCell(1, localizedString("Body Types"),
                lists ? listOrEmpty(lists->allBodyTypes()) : std::vector<ManagedField>());
    addListCell(2, localizedString("Ethnicities"),
                lists ? listOrEmpty(lists->allEthnicities()) : std::vector<ManagedField>());
    addListCell(3, localizedString("Looking For"),
                lists ? listOrEmpty(lists->allLookingFors()) : std::vector<ManagedField>());
    addListCell(4, localizedString("Relationship\nStatus"),
                lists ? listOrEmpty(lists->allRelationshipStatuses()) : std::vector<ManagedField>());
    // Cells show their empty values until the saved filter arrives.
    for (const auto& helper : filterCellHelpers_) updateCellForFilterCellHelper(*helper);
    // The list screen's back button shows no text.
    navigationItem().setBackBarButtonItem(
        std::make_shared<ui::BarButtonItem>(localizedString(""), ui::BarButtonItem::Style::Plain, nullptr));
    // Loading last means setFilter finds every cell and list already in place.
    loadSavedFilter();
}

void EditMyTypeViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // Restyled on every appearance, including the return from the pushed list screen, which uses
    // the same navigation bar.
    styleNavigationBar();
}

void EditMyTypeViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // Clears the row that was focused when the list screen was pushed, so no row is focused on
    // return.
    focusedCell_ = nullptr;
}

void EditMyTypeViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    // An open picker is closed before any disappearance, including a push to the list screen.
    didShowIntentionToDismissKeyboard();
    auto navigation = navigationController();
    // Only a real departure, of the editor or of its navigation controller, drops the helpers;
    // pushing the list screen keeps them. Once they are dropped, layout leaves the cells where
    // they are and cell lookups find nothing.
    const bool leaving =
        isBeingDismissed() || isMovingFromParentViewController() ||
        (navigation && (navigation->isBeingDismissed() || navigation->isMovingFromParentViewController()));
    if (leaving) filterCellHelpers_.clear();
}

FilterCell* EditMyTypeViewController::addNewFilterCellWithName(const QString& name) {
    auto* cell = static_cast<FilterCell*>(loadNibNamed(QStringLiteral("FilterCell")).front());
    // Taps on the cell come back through filterCellButtonWasTapped and filterCellBodyWasTapped.
    cell->setDelegate(weakSelf<EditMyTypeViewController>());
    cell->setFilterName(name);
    cell->setAccessibilityIdentifier(localizedFormat("%@ Filter", {name}));
    cellsContainerView_->addSubview(cell);
    view()->setNeedsLayout();
    return cell;
}

void EditMyTypeViewController::addPhotosOnlyCell() {
    photosOnlyCell_ = addNewFilterCellWithName(localizedString("Photos Only"));
    filterCellHelpers_.push_back(std::make_shared<ToggleFilterCellHelper>(photosOnlyCell_));
}

FilterCell* EditMyTypeViewController::addRangeCell(const QString& name, const FilterRowValues::RangeRow& row,
                                                   MinMax EditMyTypeViewController::*state) {
    FilterCell* cell = addNewFilterCellWithName(name);
    // The helper gets the picker's bounds and step in picker units; the filter's stored units
    // appear only through the conversions.
    auto helper = std::make_shared<RangeFilterCellHelper>(cell, row.rangeStart, row.rangeEnd, row.rangeStep);
    // The closures reach the editor without owning it: the editor owns the helpers.
    const std::weak_ptr<EditMyTypeViewController> weak = weakSelf<EditMyTypeViewController>();
    // The row is captured by value, so its formatter and conversions live as long as the helper.
    helper->filterValueGenerator = [weak, state, row] {
        auto self = weak.lock();
        if (!self) return QString();
        // Reads the member the state pointer names, such as ageMinMax_ for the age row.
        return self->filterValueStringForMinMax((*self).*state, row.unitsString, row.valueFormatter,
                                                row.rangeStart);
    };
    // A gone editor gives no range at all rather than an open one.
    helper->minMaxValueGenerator = [weak, state]() -> std::optional<MinMax> {
        auto self = weak.lock();
        if (!self) return std::nullopt;
        return (*self).*state;
    };
    helper->updateMinMaxValues = [weak, state](const MinMax& minMax) {
        if (auto self = weak.lock()) (*self).*state = minMax;
    };
    helper->rangePickerDataStringGenerator = row.pickerRowText;
    helper->attributeNameForRangePicker = row.attributeName;
    // toFilter and fromFilter are the row's conversions from picker units to stored units and
    // back.
    helper->convertFilterValueFromMinMaxIndex = row.toFilter;
    helper->convertFilterValueToMinMaxIndex = row.fromFilter;
    filterCellHelpers_.push_back(helper);
    return cell;
}

void EditMyTypeViewController::addListCell(size_t index, const QString& name,
                                           std::vector<ManagedField> managedFields) {
    // The index picks the slot in lists_ that updateUIForFilter and filter() read by the same
    // number.
    ListRow& list = lists_[index];
    list.managedFields = std::move(managedFields);
    FilterCell* cell = addNewFilterCellWithName(name);
    cell->setShowsDisclosure(true);
    list.cell = cell;
    // The helper sees the list with Not Specified appended, while lists_ keeps it without; index
    // sets count rows of the longer list, so Not Specified is index managedFields.size().
    const std::vector<ManagedField> rows = FilterRowValues::listWithNotSpecified(list.managedFields);
    auto helper = std::make_shared<MultiSelectFilterCellHelper>(cell, rows, name);
    // The list closures hold the row's list and its index set, not the editor.
    const std::shared_ptr<std::set<int>> indexes = list.indexes;
    helper->filterValueGenerator = [indexes, rows] {
        return FilterRowValues::listValueString(*indexes, rows);
    };
    helper->selectedManagedFieldIndexesGenerator = [indexes] { return *indexes; };
    helper->updateSelectedManagedFieldIndexes = [indexes,
                                                 count = int(rows.size())](const std::set<int>& chosen) {
        indexes->clear();
        // Only rows of this list: an index past it names nothing.
        for (int row : chosen)
            if (row >= 0 && row < count) indexes->insert(row);
    };
    filterCellHelpers_.push_back(helper);
}

void EditMyTypeViewController::loadSavedFilter() {
    // The activity view covers the screen until the fetch settles; with no filter manager it goes
    // at once.
    tvr_presentModalActivityView(*this);
    const std::weak_ptr<EditMyTypeViewController> weak = weakSelf<EditMyTypeViewController>();
    if (!filterManager_) {
        tvr_dismissModalActivityView(*this);
        return;
    }
    // Success and failure both remove the activity view; a failure leaves the cells at their empty
    // values.
    filterManager_->retrieveFilter()
        .then(weak,
              [](EditMyTypeViewController& self, const std::shared_ptr<Filter>& filter) {
                  self.setFilter(filter);
                  tvr_dismissModalActivityView(self);
              })
        .catchError(weak,
                    [](EditMyTypeViewController& self, const Error&) { tvr_dismissModalActivityView(self); });
}

std::shared_ptr<FilterCellHelper> EditMyTypeViewController::helperForFilterCell(
    const FilterCell* cell) const {
    // The lookup walks the helpers; once dismissal has cleared them, every cell gives null.
    if (!cell) return nullptr;
    for (const auto& helper : filterCellHelpers_)
        if (helper->filterCell() == cell) return helper;
    return nullptr;
}

void EditMyTypeViewController::setFilter(const std::shared_ptr<Filter>& filter) {
    // A null filter leaves the screen as it was.
    if (filter) updateUIForFilter(*filter);
}

void EditMyTypeViewController::updateUIForFilter(const Filter& filter) {
    // The enabled flags and the cells are two arrays in the same row order, so entry i of one
    // belongs to entry i of the other; a new row needs a place in both and a new count in the
    // loop.
    const bool enabled[] = {filter.photosOnly().isEnabled(),
                            filter.age().isEnabled(),
                            filter.weight().isEnabled(),
                            filter.height().isEnabled(),
                            filter.tribes().isEnabled(),
                            filter.bodyTypes().isEnabled(),
                            filter.ethnicities().isEnabled(),
                            filter.lookingFors().isEnabled(),
                            filter.relationshipStatuses().isEnabled()};
    FilterCell* cells[] = {photosOnlyCell_,   ageRangeCell_,    weightRangeCell_,
                           heightRangeCell_,  tribesCell(),     bodyTypesCell(),
                           ethnicitiesCell(), lookingForCell(), relationshipStatusesCell()};
    for (size_t row = 0; row < 9; ++row)
        if (cells[row]) cells[row]->setSelected(enabled[row]);
    // fromFilter brings stored values into picker units, so a stored age of 30.7 becomes 30, and a
    // missing bound becomes MinMaxUnbounded.
    ageMinMax_ = FilterRowValues::minMaxFromFilter(filter.age(), ageRow_.fromFilter);
    weightMinMax_ = FilterRowValues::minMaxFromFilter(filter.weight(), weightRow_.fromFilter);
    heightMinMax_ = FilterRowValues::minMaxFromFilter(filter.height(), heightRow_.fromFilter);
    const OptionsFilterOption* options[] = {&filter.tribes(), &filter.bodyTypes(), &filter.ethnicities(),
                                            &filter.lookingFors(), &filter.relationshipStatuses()};
    // Each list's shared set is rewritten from its stored codes; these are the same sets the list
    // helpers read.
    for (size_t index = 0; index < 5; ++index)
        FilterRowValues::updateIndexSet(*lists_[index].indexes, options[index]->options(),
                                        lists_[index].managedFields);
    for (const auto& helper : filterCellHelpers_) updateCellForFilterCellHelper(*helper);
}

std::shared_ptr<Filter> EditMyTypeViewController::filter() const {
    // QPointer is null once the cell widget is destroyed, and such a cell counts as off.
    const auto on = [](const QPointer<FilterCell>& cell) { return cell && cell->isSelected(); };
    const auto list = [&](size_t index) {
        // A list filter carries its codes even when its cell is off; on or off is held only in the
        // enabled flag.
        return FilterRowValues::filterFromSelectedIndexSet(*lists_[index].indexes, on(lists_[index].cell),
                                                           lists_[index].managedFields);
    };
    // The arguments follow Filter's constructor order: photos, age, weight, height, then the five
    // lists in lists_ order.
    return std::make_shared<Filter>(
        ToggleFilterOption(on(photosOnlyCell_)),
        FilterRowValues::filterFromMinMax(ageMinMax_, on(ageRangeCell_), ageRow_.toFilter),
        FilterRowValues::filterFromMinMax(weightMinMax_, on(weightRangeCell_), weightRow_.toFilter),
        FilterRowValues::filterFromMinMax(heightMinMax_, on(heightRangeCell_), heightRow_.toFilter), list(0),
        list(1), list(2), list(3), list(4));
}

void EditMyTypeViewController::saveTapped() {
    // The filter is handed to the manager before the delegate is told of the save.
    if (filterManager_) filterManager_->setFilter(filter());
    if (auto delegate = delegate_.lock()) delegate->editMyTypeViewControllerDidChooseSave(*this);
}

void EditMyTypeViewController::cancelTapped() {
    if (auto delegate = delegate_.lock()) delegate->editMyTypeViewControllerDidChooseCancel(*this);
}

void EditMyTypeViewController::updateCellForFilterCellHelper(const FilterCellHelper& helper) {
    if (FilterCell* cell = helper.filterCell()) cell->setFilterValue(helper.filterValue());
    if (isViewLoaded()) view()->setNeedsLayout();
}

void EditMyTypeViewController::filterCellButtonWasTapped(FilterCell& cell) {
    toggleCell(cell);
}

void EditMyTypeViewController::toggleCell(FilterCell& cell) {
    // A tap on the button of a selected or focused row turns it off and closes any open picker;
    // otherwise the row is selected without forcing a picker.
    if (cell.isSelected() || focusedCell_ == &cell) {
        didShowIntentionToDismissKeyboard();
        cell.setSelected(false);
        focusedCell_ = nullptr;
        return;
    }
    selectFilterCell(cell, false);
}

void EditMyTypeViewController::filterCellBodyWasTapped(FilterCell& cell) {
    const std::shared_ptr<FilterCellHelper> helper = helperForFilterCell(&cell);
    // The focused row is read before the tap clears it.
    const bool wasFocused = focusedCell_ == &cell;
    didShowIntentionToDismissKeyboard();
    focusedCell_ = nullptr;
    if (!helper) return;
    const FilterCellHelper& tappedHelper = *helper;
    // Only an exact ToggleFilterCellHelper flips on a body tap, since typeid, unlike a cast, does
    // not match subclasses.
    if (typeid(tappedHelper) == typeid(ToggleFilterCellHelper)) {
        cell.setSelected(!cell.isSelected());
        return;
    }
    // A second tap on the focused row only closes its picker; any other row that can focus opens
    // its editor.
    if (!wasFocused && helper->canFocus()) selectFilterCell(cell, true);
}

void EditMyTypeViewController::selectFilterCell(FilterCell& cell, bool forcePicker) {
    didShowIntentionToDismissKeyboard();
    focusedCell_ = nullptr;
    cell.setSelected(true);
    const std::shared_ptr<FilterCellHelper> helper = helperForFilterCell(&cell);
    if (!helper) return;
    // The input opens when a body tap forces it, or when the row cannot be on without a chosen
    // value.
    if (forcePicker || helper->requiresValueSelection()) {
        presentInputViewForFilterCellHelper(helper);
        if (helper->canFocus()) focusedCell_ = &cell;
    }
    // A row that requires a value stays unselected here; the picker's or the list's change
    // callback selects it once a bound or an item is set.
    cell.setSelected(!helper->requiresValueSelection());
}

void EditMyTypeViewController::presentInputViewForFilterCellHelper(
    const std::shared_ptr<FilterCellHelper>& helper) {
    // Toggle helpers match neither cast and get no input view.
    if (auto range = std::dynamic_pointer_cast<RangeFilterCellHelper>(helper))
        presentRangePickerForFilterCellHelper(range);
    else if (auto list = std::dynamic_pointer_cast<MultiSelectFilterCellHelper>(helper))
        presentMultiSelectViewControllerForFilterCellHelper(list);
}

void EditMyTypeViewController::presentRangePickerForFilterCellHelper(
    const std::shared_ptr<RangeFilterCellHelper>& helper) {
    FilterCell* cell = helper->filterCell();
    if (!cell) return;
    cell->setSelected(true);
    auto* picker = new RangePickerView();
    picker->setAccessibilityIdentifier(QStringLiteral("rangePicker"));
    const QString name = helper->attributeNameForRangePicker;
    picker->setAccessibilityLabelForMinimumComponent(localizedFormat("Minimum %@", {name}));
    picker->setAccessibilityLabelForMaximumComponent(localizedFormat("Maximum %@", {name}));
    picker->setAccessibilityHintForMinimumComponent(localizedFormat("Pick minimum %@", {name}));
    picker->setAccessibilityHintForMaximumComponent(localizedFormat("Pick maximum %@", {name}));
    // The keyboard keeps an input view's own height: the wheels take the keys' place.
    picker->setFrame(QRectF(0, 0, 1, ui::Keyboard::KeysHeight));
    picker->setDelegate(weakSelf<EditMyTypeViewController>());
    // The wheels get the open row first, then the helper's rows, and are set to the helper's
    // current bounds.
    configureRangePicker(*picker, pickerDataForFilterCellHelper(*helper), helper->minMax());
    installInputToolbarAccessoryWithTitle(cell->filterName());
    installInputView(ui::sharedWidget<ui::View>(picker));
    // The picker's change callback finds its helper through focusedCell_, so it is set here before
    // any wheel moves.
    focusedCell_ = cell;
}

void EditMyTypeViewController::installInputToolbarAccessoryWithTitle(const QString& title) {
    auto* toolbar = new ui::Toolbar();
    toolbar->setAccessibilityIdentifier(QStringLiteral("inputToolbar"));
    auto* label = new ui::Label(title);
    label->setAccessibilityIdentifier(QStringLiteral("inputToolbarTitle"));
    label->sizeToFit();
    const std::weak_ptr<EditMyTypeViewController> weak = weakSelf<EditMyTypeViewController>();
    auto done =
        std::make_shared<ui::BarButtonItem>(localizedString("Done"), ui::BarButtonItem::Style::Done, [weak] {
            if (auto self = weak.lock()) self->didShowIntentionToDismissKeyboard();
        });
    done->setAccessibilityIdentifier(QStringLiteral("inputToolbarDone"));
    toolbar->setItems({std::make_shared<ui::BarButtonItem>(ui::sharedWidget<ui::View>(label)),
                       ui::BarButtonItem::flexibleSpace(), done});
    toolbar->sizeToFit();
    // The toolbar becomes the editor's input accessory; its Done only closes the picker.
    inputAccessoryView_ = ui::sharedWidget<ui::View>(toolbar);
}

void EditMyTypeViewController::installInputView(std::shared_ptr<ui::View> inputView) {
    cellsContainerView_->setInputView(std::move(inputView));
    // When the container is already first responder, as when another row's picker is open, the
    // input views are reloaded to swap in the new one; otherwise becoming first responder shows
    // it.
    if (cellsContainerView_->isFirstResponder())
        cellsContainerView_->reloadInputViews();
    else
        cellsContainerView_->becomeFirstResponder();
}

void EditMyTypeViewController::didShowIntentionToDismissKeyboard() {
    // Does nothing before loadView has made the container.
    if (cellsContainerView_) cellsContainerView_->endEditing(false);
}

void EditMyTypeViewController::presentMultiSelectViewControllerForFilterCellHelper(
    const std::shared_ptr<MultiSelectFilterCellHelper>& helper) {
    FilterCell* cell = helper->filterCell();
    auto navigation = navigationController();
    if (!cell || !navigation) return;
    // The list screen comes from the injector when there is one, otherwise it is made directly.
    std::shared_ptr<MultiSelectViewController> list = injector_
                                                          ? injector_->get<MultiSelectViewController>()
                                                          : std::make_shared<MultiSelectViewController>();
    list->setDelegate(weakSelf<EditMyTypeViewController>());
    QString title = helper->title();
    // Line breaks in a row's name, as in "Relationship\nStatus", become spaces in the screen
    // title.
    title.replace(QLatin1Char('\n'), QLatin1Char(' '));
    list->setTitle(title);
    QStringList items;
    // The items come from the helper's rows, Not Specified included, so the list screen's indexes
    // match the editor's index sets.
    for (const ManagedField& field : helper->managedFields())
        items.push_back(field.localizedStringRepresentation().value_or(QString()));
    list->setItems(items);
    list->setIndexesForSelectedRows(helper->selectedManagedFieldIndexes());
    navigation->pushViewController(list, true);
    // The pushed list reports changes through
    // multiSelectViewControllerIndexesForSelectedRowsDidChange, which finds its helper through
    // this focused cell.
    focusedCell_ = cell;
}

std::vector<RangePickerViewData> EditMyTypeViewController::pickerDataForFilterCellHelper(
    const RangeFilterCellHelper& helper) const {
    // The open row comes first with the value MinMaxUnbounded, so index 0 on either wheel means no
    // bound on that side.
    RangePickerViewData open(QString(), MinMaxUnbounded);
    open.leftOverrideName = localizedString("No Minimum");
    open.rightOverrideName = localizedString("No Maximum");
    std::vector<RangePickerViewData> rows{open};
    for (RangePickerViewData& row : helper.rangePickerData()) rows.push_back(std::move(row));
    return rows;
}

void EditMyTypeViewController::configureRangePicker(RangePickerView& picker,
                                                    std::vector<RangePickerViewData> pickerData,
                                                    const std::optional<MinMax>& minMax) const {
    picker.setPickerData(std::move(pickerData));
    const MinMax range = minMax.value_or(MinMax());
    picker.setMinimumItemMatchingValue(range.min());
    picker.setMaximumItemMatchingValue(range.max());
}

MinMax EditMyTypeViewController::minMaxFromRangePickerView(const RangePickerView& picker) {
    const auto& rows = picker.pickerData();
    const auto valueAt = [&rows](unsigned index) {
        // An index past the data reads as the open end.
        return index < rows.size() ? rows[index].value : MinMaxUnbounded;
    };
    return MinMax(valueAt(picker.minimumItemIndex()), valueAt(picker.maximumItemIndex()));
}

QString EditMyTypeViewController::heightStringFromCentimeters(quint64 centimeters) const {
    return unitConverter_->heightStringFromCentimeters(double(centimeters));
}

void EditMyTypeViewController::rangePickerViewDidChangeComponent(RangePickerView& picker,
                                                                 unsigned component) {
    unsigned minimum = picker.minimumItemIndex();
    unsigned maximum = picker.maximumItemIndex();
    // The wheel not turned follows when the minimum passed the maximum; the open ends never do.
    if (minimum != 0 && maximum != 0 && minimum > maximum) {
        if (component == 0)
            maximum = minimum;
        else
            minimum = maximum;
        picker.setMinimumItemIndex(minimum, maximum, true);
    }
    // The range is read back from the wheels after any correction.
    const MinMax range = minMaxFromRangePickerView(picker);
    // The helper is found through the cell focused when the picker opened; with no focused cell
    // the change stays on the wheels only.
    auto helper = std::dynamic_pointer_cast<RangeFilterCellHelper>(helperForFilterCell(focusedCell_));
    if (!helper || !helper->updateMinMaxValues) return;
    helper->updateMinMaxValues(range);
    updateCellForFilterCellHelper(*helper);
    // The row is on exactly when at least one bound is set.
    if (FilterCell* cell = helper->filterCell())
        cell->setSelected(range.min() != MinMaxUnbounded || range.max() != MinMaxUnbounded);
}

Promise<bool> EditMyTypeViewController::multiSelectViewControllerIndexesForSelectedRowsDidChange(
    MultiSelectViewController& list) {
    auto helper = std::dynamic_pointer_cast<MultiSelectFilterCellHelper>(helperForFilterCell(focusedCell_));
    if (helper) {
        // The list screen's choice replaces the helper's selection, and the row is on exactly when
        // something is chosen.
        helper->setSelectedManagedFieldIndexes(list.indexesForSelectedRows());
        updateCellForFilterCellHelper(*helper);
        if (FilterCell* cell = helper->filterCell())
            cell->setSelected(!helper->selectedManagedFieldIndexes().empty());
    }
    // The answer is always a false that has already settled.
    return Promise<bool>::resolved(false);
}

void EditMyTypeViewController::keyboardWasShownNotification(const Notification& notification) {
    if (!scrollView_) return;
    // The height of the keyboard's begin frame becomes the bottom inset, so rows behind the
    // keyboard or picker can be scrolled up.
    const QRectF begin = notification.userInfo.value(ui::Keyboard::FrameBeginUserInfoKey).toRectF();
    const ui::EdgeInsets insets{0, 0, begin.height(), 0};
    scrollView_->setContentInset(insets);
    scrollView_->setScrollIndicatorInsets(insets);
}

void EditMyTypeViewController::keyboardWillBeHiddenNotification(const Notification&) {
    if (!scrollView_) return;
    // Both insets go back to zero when the keyboard leaves.
    scrollView_->setContentInset(ui::EdgeInsets{});
    scrollView_->setScrollIndicatorInsets(ui::EdgeInsets{});
}

}  // namespace tovrin
