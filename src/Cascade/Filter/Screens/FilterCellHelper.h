#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <set>
#include <vector>

#include "API/MinMax.h"
#include "Cascade/Filter/Screens/FilterCell.h"
#include "Profile/ManagedField.h"
#include "UserInterface/RangePickerView.h"

namespace tovrin {

// Beside each row of the My Type editor: the row's value text and, for range and list rows, what
// their input shows. The editor fills the closures; the helpers compute only picker rows and
// whether a value is still needed. The cells container owns the cell, hence the weak hold.
class FilterCellHelper {
public:
    explicit FilterCellHelper(FilterCell* filterCell) : filterCell_(filterCell) {}
    virtual ~FilterCellHelper() = default;

    FilterCell* filterCell() const { return filterCell_; }

    std::function<QString()> filterValueGenerator;

    // Empty without a generator.
    QString filterValue() const { return filterValueGenerator ? filterValueGenerator() : QString(); }
    virtual bool canFocus() const { return false; }
    virtual bool requiresValueSelection() const { return false; }

private:
    QPointer<FilterCell> filterCell_;
};

// An on/off row (photos only); the editor tells these rows apart by this class.
class ToggleFilterCellHelper : public FilterCellHelper {
public:
    using FilterCellHelper::FilterCellHelper;
};

// Age, weight and height: values in picker units from the range start to its end by the step.
class RangeFilterCellHelper : public FilterCellHelper {
public:
    RangeFilterCellHelper(FilterCell* filterCell, double rangeStart, double rangeEnd, double rangeStep)
        : FilterCellHelper(filterCell), rangeStart_(rangeStart), rangeEnd_(rangeEnd), rangeStep_(rangeStep) {}

    double rangeStart() const { return rangeStart_; }
    double rangeEnd() const { return rangeEnd_; }
    double rangeStep() const { return rangeStep_; }

    QString attributeNameForRangePicker;
    std::function<std::optional<MinMax>()> minMaxValueGenerator;
    std::function<QString(quint64)> rangePickerDataStringGenerator;
    std::function<void(const MinMax&)> updateMinMaxValues;
    // Kept for the editor, which converts with them; never called here.
    std::function<double(double)> convertFilterValueFromMinMaxIndex;
    std::function<double(double)> convertFilterValueToMinMaxIndex;

    // Nothing without a generator.
    std::optional<MinMax> minMax() const {
        return minMaxValueGenerator ? minMaxValueGenerator() : std::optional<MinMax>();
    }
    // A new list at every call, the value accumulated by repeated addition.
    std::vector<RangePickerViewData> rangePickerData() const;

    bool canFocus() const override { return true; }
    // Only a range open at both ends needs one; no range at all does not.
    bool requiresValueSelection() const override;

private:
    double rangeStart_;
    double rangeEnd_;
    double rangeStep_;
};

// A list of managed options ("Not Specified" included) chosen on the list screen.
class MultiSelectFilterCellHelper : public FilterCellHelper {
public:
    MultiSelectFilterCellHelper(FilterCell* filterCell, std::vector<ManagedField> managedFields,
                                QString title)
        : FilterCellHelper(filterCell), managedFields_(std::move(managedFields)), title_(std::move(title)) {}

    const std::vector<ManagedField>& managedFields() const { return managedFields_; }
    const QString& title() const { return title_; }

    std::function<std::set<int>()> selectedManagedFieldIndexesGenerator;
    std::function<void(const std::set<int>&)> updateSelectedManagedFieldIndexes;

    std::set<int> selectedManagedFieldIndexes() const {
        return selectedManagedFieldIndexesGenerator ? selectedManagedFieldIndexesGenerator()
                                                    : std::set<int>();
    }
    void setSelectedManagedFieldIndexes(const std::set<int>& indexes) {
        if (updateSelectedManagedFieldIndexes) updateSelectedManagedFieldIndexes(indexes);
    }

    bool canFocus() const override { return true; }
    bool requiresValueSelection() const override { return selectedManagedFieldIndexes().empty(); }

private:
    std::vector<ManagedField> managedFields_;
    QString title_;
};

}  // namespace tovrin
