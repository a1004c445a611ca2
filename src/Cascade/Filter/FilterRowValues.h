#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "API/MinMax.h"
#include "Cascade/Filter/FilterOption.h"
#include "Profile/ManagedField.h"

namespace tovrin {

class UnitConverter;

// The arithmetic of the My Type editor's rows, without widgets: value texts, the conversions
// between picker units and the stored filter, and list codes to row indexes and back. Every
// comparison with `MinMaxUnbounded` is exact.
namespace FilterRowValues {

using ValueFormatter = std::function<QString(quint64)>;
using Conversion = std::function<double(double)>;

// What one range row (age, weight, height) needs: the picker's rows and texts in picker units
// and the conversions to and from the units the filter stores.
struct RangeRow {
    double rangeStart = 0;
    double rangeEnd = 0;
    double rangeStep = 1;
    QString unitsString;
    // Null for age: the value is written as a plain number.
    ValueFormatter valueFormatter;
    ValueFormatter pickerRowText;
    QString attributeName;
    Conversion toFilter;
    Conversion fromFilter;
};

RangeRow ageRow();
RangeRow weightRow(std::shared_ptr<UnitConverter> converter);
RangeRow heightRow(std::shared_ptr<UnitConverter> converter);

// The row's text: empty for an open range, "25 yrs and over", "18 - 30 yrs", "30 yrs".
QString filterValueStringForMinMax(const MinMax& minMax, const QString& unitsString,
                                   const ValueFormatter& valueFormatter, double rangeStart);
double minMaxValueFromFilterValue(std::optional<double> value, const Conversion& conversion);
std::optional<double> filterValueFromMinMaxValue(double value, const Conversion& conversion);
MinMax minMaxFromFilter(const MinMaxFilterOption& option, const Conversion& conversion);
MinMaxFilterOption filterFromMinMax(const MinMax& minMax, bool enabled, const Conversion& conversion);

// The list row's own managed list with "Not Specified" (code 0, for display only) appended.
std::vector<ManagedField> listWithNotSpecified(std::vector<ManagedField> managedFields);
// Codes in ascending row order; a row past the managed list is "Not Specified", -1.
OptionsFilterOption filterFromSelectedIndexSet(const std::set<int>& indexes, bool enabled,
                                               const std::vector<ManagedField>& managedFields);
// Rewrites the set; a code the list lacks is dropped.
void updateIndexSet(std::set<int>& indexes, const std::vector<qint64>& codes,
                    const std::vector<ManagedField>& managedFields);
// "All", the names joined by ", ", or empty. `rows` includes "Not Specified"; indexes past it
// are ignored.
QString listValueString(const std::set<int>& indexes, const std::vector<ManagedField>& rows);

}  // namespace FilterRowValues

}  // namespace tovrin
