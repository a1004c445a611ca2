/*
 * Builds the age, weight and height range rows and converts between the editor's state and the
 * stored filter. Range bounds pass through the row's conversions, with MinMaxUnbounded on the
 * editor's side standing for std::nullopt on the filter's side. List rows map selected row indexes
 * to managed-field codes and back, with -1 for the extra Not Specified row.
 */
#include "Cascade/Filter/FilterRowValues.h"

#include <QStringList>
#include <cmath>

#include "Units/UnitConverter.h"
#include "platform/foundation/Localization.h"

namespace tovrin::FilterRowValues {

namespace {

// The value cut to a whole number; nothing below zero or beyond the range reaches the formatter.
quint64 wholeValue(double value) {
    // The negated comparison also sends NaN to zero, since every comparison with NaN is false.
    if (!(value > 0)) return 0;
    // Values at or above 9.2e18, and infinity, give zero rather than a cut value.
    if (!(value < 9.2e18)) return 0;
    return static_cast<quint64>(value);
}

QString valueText(double value, const ValueFormatter& formatter) {
    // With a formatter the value is first cut to a whole number, so 72.9 is formatted as 72;
    // without one (age) it is written with up to 15 significant digits, so 30 prints as "30".
    if (formatter) return formatter(wholeValue(value));
    return QString::number(value, 'g', 15);
}

}  // namespace

RangeRow ageRow() {
    RangeRow row;
    row.rangeStart = 18;
    row.rangeEnd = 99;
    row.rangeStep = 1;
    row.unitsString = localizedString("yrs");
    row.pickerRowText = [](quint64 years) { return localizedFormat("%@ yrs", {QString::number(years)}); };
    row.attributeName = localizedString("age");
    // Both directions cut off the fraction, so ages are stored and shown in whole years.
    row.toFilter = [](double years) { return std::trunc(years); };
    row.fromFilter = [](double years) { return std::trunc(years); };
    return row;
}

RangeRow weightRow(std::shared_ptr<UnitConverter> converter) {
    RangeRow row;
    row.rangeStart = converter->UIWeightUnitMinValue();
    row.rangeEnd = converter->UIWeightUnitMaxValue();
    row.rangeStep = converter->UIWeightUnitStepperValue();
    // Picker units are turned into grams, and the text comes from the converter's own gram
    // formatting.
    row.valueFormatter = [converter](quint64 units) {
        return converter->weightStringFromGrams(converter->gramsForWeightUnits(double(units)));
    };
    row.pickerRowText = row.valueFormatter;
    row.attributeName = localizedString("weight");
    row.toFilter = [converter](double units) { return converter->gramsForWeightUnits(units); };
    // Reading a stored value rounds to the nearest whole picker unit, so 2.6 units becomes 3.
    row.fromFilter = [converter](double grams) { return std::round(converter->weightUnitsForGrams(grams)); };
    return row;
}

RangeRow heightRow(std::shared_ptr<UnitConverter> converter) {
    RangeRow row;
    row.rangeStart = converter->UIHeightUnitMinValue();
    row.rangeEnd = converter->UIHeightUnitMaxValue();
    row.rangeStep = converter->UIHeightUnitStepperValue();
    row.valueFormatter = [converter](quint64 units) {
        return converter->heightStringFromCentimeters(
            double(wholeValue(converter->centimetersForHeightUnits(double(units)))));
    };
    row.pickerRowText = row.valueFormatter;
    row.attributeName = localizedString("height");
    row.toFilter = [converter](double units) { return converter->centimetersForHeightUnits(units); };
    row.fromFilter = [converter](double centimeters) {
        return std::round(converter->heightUnitsForCentimeters(centimeters));
    };
    return row;
}

QString filterValueStringForMinMax(const MinMax& minMax, const QString& unitsString,
                                   const ValueFormatter& valueFormatter, double rangeStart) {
    // Only age sets unitsString; weight and height leave it empty, so no space or unit is added
    // for them.
    const QString units = unitsString.isEmpty() ? QString() : QStringLiteral(" ") + unitsString;
    const double min = minMax.min();
    const double max = minMax.max();
    const auto fill = &localizedFormat;
    // An open minimum with a set maximum reads from the range start: max 30 with start 18 gives
    // "18 - 30 yrs", while a maximum equal to the start shows that one value.
    if (min == MinMaxUnbounded) {
        if (max == MinMaxUnbounded) return QString();
        if (max == rangeStart) return fill("%@%@", {valueText(max, valueFormatter), units});
        return fill("%@ - %@%@",
                    {valueText(rangeStart, valueFormatter), valueText(max, valueFormatter), units});
    }
    if (max == MinMaxUnbounded) return fill("%@%@ and over", {valueText(min, valueFormatter), units});
    if (max == min) return fill("%@%@", {valueText(min, valueFormatter), units});
    return fill("%@ - %@%@", {valueText(min, valueFormatter), valueText(max, valueFormatter), units});
}

double minMaxValueFromFilterValue(std::optional<double> value, const Conversion& conversion) {
    // A missing stored bound becomes the open end without calling the conversion.
    if (!value) return MinMaxUnbounded;
    return conversion(*value);
}

std::optional<double> filterValueFromMinMaxValue(double value, const Conversion& conversion) {
    // The open end is never converted, so a conversion such as rounding cannot turn it into a real
    // bound.
    if (value == MinMaxUnbounded) return std::nullopt;
    return conversion(value);
}

MinMax minMaxFromFilter(const MinMaxFilterOption& option, const Conversion& conversion) {
    return MinMax(minMaxValueFromFilterValue(option.min(), conversion),
                  minMaxValueFromFilterValue(option.max(), conversion));
}

MinMaxFilterOption filterFromMinMax(const MinMax& minMax, bool enabled, const Conversion& conversion) {
    return MinMaxFilterOption(enabled, filterValueFromMinMaxValue(minMax.min(), conversion),
                              filterValueFromMinMaxValue(minMax.max(), conversion));
}

std::vector<ManagedField> listWithNotSpecified(std::vector<ManagedField> managedFields) {
    // Appended last, so its index equals the managed list's size, the position
    // filterFromSelectedIndexSet and updateIndexSet expect.
    managedFields.emplace_back(0, localizedString("Not Specified"));
    return managedFields;
}

OptionsFilterOption filterFromSelectedIndexSet(const std::set<int>& indexes, bool enabled,
                                               const std::vector<ManagedField>& managedFields) {
    std::vector<qint64> codes;
    bool notSpecified = false;
    // std::set iterates in ascending order, which gives the codes their row order; indexes {0, 2,
    // 7} over a 5-field list yield the codes of rows 0 and 2, then -1.
    for (int index : indexes) {
        if (index >= 0 && size_t(index) < managedFields.size())
            codes.push_back(managedFields[size_t(index)].code());
        else
            notSpecified = true;
    }
    // Every row past the list is the one "Not Specified" row: written once, last.
    if (notSpecified) codes.push_back(-1);
    return OptionsFilterOption(enabled, std::move(codes));
}

void updateIndexSet(std::set<int>& indexes, const std::vector<qint64>& codes,
                    const std::vector<ManagedField>& managedFields) {
    // The set is cleared first, so codes missing from the list leave their rows unselected.
    indexes.clear();
    for (qint64 code : codes) {
        // -1 maps to the index one past the managed list, the Not Specified row.
        if (code == -1) {
            indexes.insert(int(managedFields.size()));
            continue;
        }
        for (size_t index = 0; index < managedFields.size(); ++index) {
            if (managedFields[index].code() == code) {
                indexes.insert(int(index));
                break;
            }
        }
    }
}

QString listValueString(const std::set<int>& indexes, const std::vector<ManagedField>& rows) {
    QStringList names;
    for (int index : indexes) {
        if (index >= 0 && size_t(index) < rows.size())
            names.push_back(rows[size_t(index)].localizedStringRepresentation().value_or(QString()));
    }
    // "All" is shown only when every row, Not Specified included, is selected; an empty row list
    // never reads "All".
    if (!rows.empty() && size_t(names.size()) == rows.size()) return localizedString("All");
    return names.join(localizedString(", "));
}

}  // namespace tovrin::FilterRowValues
