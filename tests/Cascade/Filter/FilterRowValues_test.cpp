/*
 * Checks the FilterRowValues helpers that turn filter rows into display text and into stored
 * filter options, and back again. Range rows for age, weight and height carry a units string, a
 * formatter, a range start and the toFilter and fromFilter conversions; the weight and height rows
 * are built per unit system from a converter. List rows map selected row indexes to managed field
 * codes, with an extra "Not Specified" row after the list. MinMaxUnbounded marks an open end of a
 * range and is stored as an absent bound.
 */
#include "Cascade/Filter/FilterRowValues.h"

#include <gtest/gtest.h>

#include "Units/ImperialUnitConverter.h"
#include "Units/MetricUnitConverter.h"

namespace tovrin {
namespace {

using namespace FilterRowValues;
constexpr double open = MinMaxUnbounded;

std::shared_ptr<UnitConverter> imperial() {
    return std::make_shared<ImperialUnitConverter>();
}
std::shared_ptr<UnitConverter> metric() {
    return std::make_shared<MetricUnitConverter>();
}

// Formats through the row's own units, formatter and range start, as the filter screen does.
QString text(const RangeRow& row, double min, double max) {
    return filterValueStringForMinMax(MinMax(min, max), row.unitsString, row.valueFormatter, row.rangeStart);
}

struct TextCase {
    const char* row;
    bool metricUnits;
    double min, max;
    const char* expected;
};

// Age ignores the converter; any name other than age or weight gives the height row.
RangeRow rowNamed(const char* name, bool metricUnits) {
    const auto converter = metricUnits ? metric() : imperial();
    if (QString(name) == "age") return ageRow();
    if (QString(name) == "weight") return weightRow(converter);
    return heightRow(converter);
}

class RangeValueTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(RangeValueTextTest, EachShapeOfRangeHasItsText) {
    const TextCase& c = GetParam();
    EXPECT_EQ(text(rowNamed(c.row, c.metricUnits), c.min, c.max), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RangeValueTextTest,
    testing::Values(
        TextCase{"age", false, open, open, ""}, TextCase{"age", false, open, 18, "18 yrs"},
        TextCase{"age", false, open, 30, "18 - 30 yrs"}, TextCase{"age", false, 25, open, "25 yrs and over"},
        TextCase{"age", false, 30, 30, "30 yrs"}, TextCase{"age", false, 25, 30, "25 - 30 yrs"},
        TextCase{"weight", false, open, open, ""}, TextCase{"weight", false, open, 90, "90 lbs"},
        TextCase{"weight", false, open, 200, "90 lbs - 200 lbs"},
        TextCase{"weight", false, 150, open, "150 lbs and over"},
        TextCase{"weight", false, 150, 150, "150 lbs"},
        TextCase{"weight", false, 150, 200, "150 lbs - 200 lbs"},
        TextCase{"weight", true, 41000, 41000, "41 kg"},
        TextCase{"weight", true, open, 90000, "41 kg - 90 kg"},
        TextCase{"weight", true, 70000, open, "70 kg and over"}, TextCase{"height", false, open, 48, "4'0\""},
        TextCase{"height", false, 70, open, "5'10\" and over"},
        TextCase{"height", false, 60, 72, "5'0\" - 6'0\""},
        TextCase{"height", true, 122, open, "122 cm and over"},
        TextCase{"height", true, 170, 180, "170 cm - 180 cm"}, TextCase{"height", true, open, open, ""}));

TEST(RangeConversionTest, ImperialWeightAndHeightAreStoredInGramsAndCentimetresAndReadBack) {
    const RangeRow weight = weightRow(imperial());
    // Pounds are stored as grams: 150 becomes about 68038.8 and 200 about 90718.4.
    const MinMaxFilterOption stored = filterFromMinMax(MinMax(150, 200), true, weight.toFilter);
    ASSERT_TRUE(stored.min() && stored.max());
    EXPECT_NEAR(*stored.min(), 68038.8, 1e-6);
    EXPECT_NEAR(*stored.max(), 90718.4, 1e-6);
    const MinMax back = minMaxFromFilter(stored, weight.fromFilter);
    EXPECT_EQ(back.min(), 150);
    EXPECT_EQ(back.max(), 200);
    // Reading back rounds to whole pounds: 70000 g gives 154.
    EXPECT_EQ(minMaxFromFilter(MinMaxFilterOption(true, 70000, std::nullopt), weight.fromFilter).min(), 154);

    const RangeRow height = heightRow(imperial());
    // 70 inches is stored as 177.8 cm, the open maximum as absent, and the enabled flag passes
    // through as given.
    const MinMaxFilterOption tall = filterFromMinMax(MinMax(70, open), false, height.toFilter);
    EXPECT_NEAR(*tall.min(), 177.8, 1e-9);
    EXPECT_FALSE(tall.max());
    EXPECT_FALSE(tall.isEnabled());
    EXPECT_EQ(minMaxFromFilter(tall, height.fromFilter).min(), 70);
    EXPECT_EQ(minMaxFromFilter(tall, height.fromFilter).max(), open);

    const RangeRow metricWeight = weightRow(metric());
    // Metric weight is already in grams and is stored unchanged.
    EXPECT_EQ(*filterFromMinMax(MinMax(41000, open), true, metricWeight.toFilter).min(), 41000);
}

TEST(RangeConversionTest, AgeIsStoredAsAWholeNumberAndOpenEndsAsAbsentBounds) {
    const RangeRow age = ageRow();
    const MinMaxFilterOption stored = filterFromMinMax(MinMax(25, open), true, age.toFilter);
    // Age is stored as given, with each open end absent.
    EXPECT_EQ(stored, MinMaxFilterOption(true, 25, std::nullopt));
    EXPECT_EQ(filterFromMinMax(MinMax(open, 30), true, age.toFilter),
              MinMaxFilterOption(true, std::nullopt, 30));
    // A default MinMax stores as absent at both ends.
    EXPECT_EQ(filterFromMinMax(MinMax(), false, age.toFilter),
              MinMaxFilterOption(false, std::nullopt, std::nullopt));
    // The marker is compared exactly: a value a hair above it is a value.
    EXPECT_TRUE(filterValueFromMinMaxValue(std::nextafter(open, 0.0), [](double v) { return v; }));
    // An absent stored bound reads back as the open marker.
    EXPECT_EQ(minMaxValueFromFilterValue(std::nullopt, age.fromFilter), open);
}

// The codes are not in ascending order, so the list order and the code order differ.
const std::vector<ManagedField> bodyTypes{
    {3, QString("Toned")}, {1, QString("Average")}, {7, QString("Large")}};

struct CodesCase {
    const char* name;
    std::set<int> indexes;
    std::vector<qint64> codes;
};

class ListCodesTest : public testing::TestWithParam<CodesCase> {};

TEST_P(ListCodesTest, RowsBecomeCodesInListOrderWithNotSpecifiedLastAndBack) {
    const CodesCase& c = GetParam();
    // Indexes 0 to 2 are the list rows and 3 is "Not Specified", written as -1.
    const OptionsFilterOption option = filterFromSelectedIndexSet(c.indexes, true, bodyTypes);
    EXPECT_EQ(option.options(), c.codes);
    // The set starts with 99 to show that updateIndexSet replaces its contents instead of adding
    // to them.
    std::set<int> back{99};
    updateIndexSet(back, option.options(), bodyTypes);
    EXPECT_EQ(back, c.indexes);
}

INSTANTIATE_TEST_SUITE_P(Lists, ListCodesTest,
                         testing::Values(CodesCase{"none", {}, {}}, CodesCase{"notSpecifiedAlone", {3}, {-1}},
                                         CodesCase{"listOrder", {0, 1}, {3, 1}},
                                         CodesCase{"allWithNotSpecified", {0, 1, 2, 3}, {3, 1, 7, -1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ListCodesTest, ACodeTheListLacksIsDroppedAndZeroIsNeverWritten) {
    std::set<int> indexes;
    // 42 is not in the list and is dropped; 7 is row 2; -1 is the "Not Specified" row, 3.
    updateIndexSet(indexes, {42, 7, -1}, bodyTypes);
    EXPECT_EQ(indexes, (std::set<int>{2, 3}));
    // The enabled flag does not change the codes written.
    EXPECT_EQ(filterFromSelectedIndexSet(indexes, false, bodyTypes).options(), (std::vector<qint64>{7, -1}));
    // A row past the list the set was made for is the "Not Specified" row, written once.
    EXPECT_EQ(filterFromSelectedIndexSet({3, 9}, true, bodyTypes).options(), (std::vector<qint64>{-1}));
}

TEST(ListValueTextTest, AllNamesOrNothing) {
    const std::vector<ManagedField> rows = listWithNotSpecified(bodyTypes);
    ASSERT_EQ(rows.size(), 4u);
    // The added row's code is 0, yet a selection of it is written as -1, so 0 never reaches a
    // filter.
    EXPECT_EQ(rows.back().code(), 0);
    EXPECT_EQ(rows.back().localizedStringRepresentation(), QString("Not Specified"));
    // Selecting every row reads "All"; otherwise the names follow row order, e.g. {3, 1} reads
    // "Average, Not Specified".
    EXPECT_EQ(listValueString({0, 1, 2, 3}, rows), "All");
    EXPECT_EQ(listValueString({0, 1, 2}, rows), "Toned, Average, Large");
    EXPECT_EQ(listValueString({3, 1}, rows), "Average, Not Specified");
    EXPECT_EQ(listValueString({}, rows), "");
    // A lone index outside the rows gives no text.
    EXPECT_EQ(listValueString({5}, rows), "");
}

}  // namespace
}  // namespace tovrin
