/*
 * Checks the texts ProfileAttributesFormatter gives for height, weight, about-me and option
 * fields. Each test builds attributes through the Attributes helper, setting only the members it
 * names, and passes a unit converter and an optional default text; the second constructor argument
 * is null throughout. RecordingConverter wraps a real converter so the tests also see which
 * numbers reached it. A field without a value gives the default, or nothing when there is no
 * default. About-me is the exception and never takes the default.
 */
#include "Profile/ProfileAttributesFormatter.h"

#include <gtest/gtest.h>

#include "Units/ImperialUnitConverter.h"
#include "Units/MetricUnitConverter.h"

namespace tovrin {
namespace {

using Fields = std::vector<ManagedField>;

// A real converter that also keeps what it was asked to format.
template <class Converter>
class RecordingConverter : public Converter {
public:
    // The value is recorded and then passed to the wrapped converter, so the expected texts are
    // the real converters' own output.
    QString heightStringFromCentimeters(double centimeters) const override {
        heights.push_back(centimeters);
        return Converter::heightStringFromCentimeters(centimeters);
    }
    QString weightStringFromGrams(double grams) const override {
        weights.push_back(grams);
        return Converter::weightStringFromGrams(grams);
    }
    // These are mutable because the overridden methods are const; the test reads them after the
    // formatters have run.
    mutable std::vector<double> heights;
    mutable std::vector<double> weights;
};

struct Attributes {
    std::optional<QString> aboutMe = std::nullopt;
    std::optional<double> height = std::nullopt;
    std::optional<double> weight = std::nullopt;
    std::optional<ManagedField> bodyType = std::nullopt;
    std::optional<Fields> tribes = std::nullopt;
    std::optional<Fields> lookingFor = std::nullopt;
    std::optional<ManagedField> ethnicity = std::nullopt;
    std::optional<ManagedField> relationshipStatus = std::nullopt;

    // The two boolean arguments and the empty network list are fixed, and these tests read only
    // the members set above.
    std::shared_ptr<const ExtendedProfileAttributes> make() const {
        return std::make_shared<ExtendedProfileAttributes>(aboutMe, true, false, height, weight, bodyType,
                                                           ethnicity, relationshipStatus, lookingFor, tribes,
                                                           std::vector<SocialNetwork>{});
    }
};

TEST(ProfileAttributesFormatter, HeightAndWeightInTheMembersUnitsAndTheDefaultWhenMissing) {
    auto metric = std::make_shared<RecordingConverter<MetricUnitConverter>>();
    auto imperial = std::make_shared<RecordingConverter<ImperialUnitConverter>>();
    struct Case {
        const char* name;
        std::shared_ptr<UnitConverter> converter;
        std::optional<double> height;
        std::optional<double> weight;
        std::optional<QString> defaultValue;
        std::optional<QString> heightText;
        std::optional<QString> weightText;
    };
    // Heights are in centimetres and weights in grams: imperially, 180 shows as 5'11" and 75000 as
    // 165 lbs. In the last case, 180.4 and 75499 still show as 180 cm and 75 kg, so present values
    // win over the default.
    const Case cases[] = {
        {"metric", metric, 180, 75000, std::nullopt, "180 cm", "75 kg"},
        {"imperial", imperial, 180, 75000, std::nullopt, "5'11\"", "165 lbs"},
        {"metric, missing, no default", metric, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
         std::nullopt},
        {"imperial, missing, a default", imperial, std::nullopt, std::nullopt, "—", "—", "—"},
        {"a default, values present", metric, 180.4, 75499, "—", "180 cm", "75 kg"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A fresh formatter is built for each case, so no text can carry over from one case to the
        // next.
        const ProfileAttributesFormatter formatter(
            Attributes{.height = testCase.height, .weight = testCase.weight}.make(), nullptr,
            testCase.defaultValue, testCase.converter);
        EXPECT_EQ(formatter.height(), testCase.heightText);
        EXPECT_EQ(formatter.weight(), testCase.weightText);
    }
    // Only present values reach a converter, each through single precision.
    EXPECT_EQ(metric->heights, (std::vector<double>{180.0, double(180.4f)}));
    // 75000 and 75499 pass through single precision unchanged, while 180.4 does not, which is why
    // the height expectation goes through float.
    EXPECT_EQ(metric->weights, (std::vector<double>{75000.0, 75499.0}));
    // The imperial converter saw only its first case, because the case with missing values never
    // called it.
    EXPECT_EQ(imperial->heights, (std::vector<double>{180.0}));
    EXPECT_EQ(imperial->weights, (std::vector<double>{75000.0}));
}

TEST(ProfileAttributesFormatter, AboutMeIsTrimmedAndNeverTheDefault) {
    struct Case {
        std::optional<QString> aboutMe;
        std::optional<QString> text;
    };
    // Whitespace is trimmed only at the two ends, so the inner blank line stays. A text that trims
    // to empty gives nothing.
    const Case cases[] = {
        {"  word\n", "word"},
        {"\t two words \r\n", "two words"},
        {"first line\n\nlast line", "first line\n\nlast line"},
        {"  \n \n", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& testCase : cases) {
        // Every case runs both with and without a default, which shows the default never stands in
        // for about-me.
        for (const std::optional<QString>& defaultValue :
             {std::optional<QString>(), std::optional<QString>("—")}) {
            const ProfileAttributesFormatter formatter(Attributes{.aboutMe = testCase.aboutMe}.make(),
                                                       nullptr, defaultValue,
                                                       std::make_shared<MetricUnitConverter>());
            EXPECT_EQ(formatter.aboutMe(), testCase.text)
                << testCase.aboutMe.value_or("(none)").toStdString();
        }
    }
}

TEST(ProfileAttributesFormatter, OptionsGiveTheirTextsJoinedOrTheDefault) {
    struct Case {
        const char* name;
        Attributes attributes;
        std::optional<QString> defaultValue;
        std::optional<QString> bodyType;
        std::optional<QString> tribes;
    };
    // An option's empty text is kept as "", while an option without text takes the default. List
    // texts are joined with ", ", and an empty join takes the default: one empty text joins to ""
    // and gives "—", but two join to ", " and are kept. An empty list, or one whose only option
    // has no text, also gives the default.
    const Case cases[] = {
        {"texts in order",
         {.bodyType = ManagedField(4, "Muscular"), .tribes = Fields{{3, "Daddy"}, {8, "Otter"}}},
         std::nullopt,
         "Muscular",
         "Daddy, Otter"},
        {"none, no default", {}, std::nullopt, std::nullopt, std::nullopt},
        {"none, a default", {}, "—", "—", "—"},
        {"empty list, a default", {.tribes = Fields{}}, "—", "—", "—"},
        {"one empty text", {.bodyType = ManagedField(4, ""), .tribes = Fields{{3, ""}}}, "—", "", "—"},
        {"option without text",
         {.bodyType = ManagedField(4, std::nullopt), .tribes = Fields{{3, std::nullopt}}},
         "—",
         "—",
         "—"},
        {"two empty texts", {.tribes = Fields{{3, ""}, {8, ""}}}, "—", "—", ", "},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const ProfileAttributesFormatter formatter(testCase.attributes.make(), nullptr, testCase.defaultValue,
                                                   std::make_shared<MetricUnitConverter>());
        EXPECT_EQ(formatter.bodyType(), testCase.bodyType);
        EXPECT_EQ(formatter.tribes(), testCase.tribes);
    }
}

TEST(ProfileAttributesFormatter, EveryTextFollowsTheCurrentAttributes) {
    ProfileAttributesFormatter formatter(Attributes{}.make(), nullptr, std::nullopt,
                                         std::make_shared<MetricUnitConverter>());
    // With no ethnicity and no default, the text starts out as nothing.
    EXPECT_EQ(formatter.ethnicity(), std::nullopt);

    // setProfileAttributes replaces the attributes, and every text read afterwards reflects the
    // new ones.
    formatter.setProfileAttributes(Attributes{.lookingFor = Fields{{2, "Chat"}, {5, "Networking"}},
                                              .ethnicity = ManagedField(7, "White"),
                                              .relationshipStatus = ManagedField(1, "Single")}
                                       .make());

    EXPECT_EQ(formatter.ethnicity(), "White");
    EXPECT_EQ(formatter.relationshipStatus(), "Single");
    EXPECT_EQ(formatter.lookingFor(), "Chat, Networking");
}

}  // namespace
}  // namespace tovrin
