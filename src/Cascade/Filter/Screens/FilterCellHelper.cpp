/*
 * Builds the picker entries for a range row and decides whether a range row still lacks a value.
 * Both read the helper's closures, so each result follows whatever the editor last supplied.
 */
#include "Cascade/Filter/Screens/FilterCellHelper.h"

namespace tovrin {

namespace {

// Negative, zero and NaN values, and values of 9.2e18 or more, become 0, which keeps the cast to
// an unsigned 64-bit integer in range. For example, 18.0 gives 18.
quint64 wholePickerValue(double value) {
    return value > 0 && value < 9.2e18 ? quint64(value) : 0;
}

}  // namespace

std::vector<RangePickerViewData> RangeFilterCellHelper::rangePickerData() const {
    std::vector<RangePickerViewData> rows;
    // A step that does not advance would never end.
    if (!(rangeStep_ > 0)) return rows;
    // The value grows by repeated addition, so with fractional steps it can land just past
    // rangeEnd_ and drop the last entry.
    for (double value = rangeStart_; value <= rangeEnd_; value += rangeStep_) {
        const QString name = rangePickerDataStringGenerator
                                 ? rangePickerDataStringGenerator(wholePickerValue(value))
                                 : QString();
        rows.emplace_back(name, value);
    }
    return rows;
}

bool RangeFilterCellHelper::requiresValueSelection() const {
    const std::optional<MinMax> range = minMax();
    return range && range->min() == MinMaxUnbounded && range->max() == MinMaxUnbounded;
}

}  // namespace tovrin
