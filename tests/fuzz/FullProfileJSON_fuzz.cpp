// libFuzzer target for the full profile: the first of "profiles" read as the profile service reads
// it, the option lists of the managed-fields answer that name its codes, and the texts the profile
// screens make of it. Codes stay codes, handles come sorted by a known type, and every text can be
// made, in both unit systems.
#include <QJsonArray>
#include <algorithm>
#include <cstdint>
#include <memory>

#include "Cascade/NearbyUserJSONMapper.h"
#include "Categories/Collection+NilTolerance.h"
#include "FuzzCheck.h"
#include "HostileJSON.h"
#include "Profile/ManagedFieldsManager.h"
#include "Profile/ProfileAttributesFormatter.h"
#include "Profile/ProfileService.h"
#include "Units/ImperialUnitConverter.h"
#include "Units/MetricUnitConverter.h"
#include "support/FakeClock.h"

namespace {

using namespace tovrin;

// Most members are named with these profile keys, plus the "fields", "fieldId" and "name" of a
// managed-fields answer. The words serve as string values.
const fuzz::JSONVocabulary vocabulary{{"profiles",
                                       "profileId",
                                       "displayName",
                                       "profileImageMediaHash",
                                       "age",
                                       "seen",
                                       "distance",
                                       "isFavorite",
                                       "aboutMe",
                                       "showAge",
                                       "showDistance",
                                       "height",
                                       "weight",
                                       "bodyType",
                                       "ethnicity",
                                       "relationshipStatus",
                                       "lookingFor",
                                       "tovrinTribes",
                                       "socialNetworks",
                                       "userId",
                                       "fields",
                                       "fieldId",
                                       "name"},
                                      {"twitter", "facebook", "instagram", "Other"}};

// The fake clock is fixed, so a given input maps the same way on every run.
const NearbyUserJSONMapper mapper(std::make_shared<test::FakeClock>(Date(1'700'000'000)));
const auto metric = std::make_shared<MetricUnitConverter>();
const auto imperial = std::make_shared<ImperialUnitConverter>();

// Nullopt when `objectOrNilForKey` yields nothing or `managedFieldCodeWithJSONValue` gives no code
// for the value.
std::optional<qint32> code(const QJsonObject& profile, const QString& key) {
    const auto value = objectOrNilForKey(profile, key);
    return value ? managedFieldCodeWithJSONValue(*value) : std::nullopt;
}

// Nullopt only when the value is missing or not an array. An array gives the codes its elements
// yield, in array order.
std::optional<std::vector<qint32>> codes(const QJsonObject& profile, const QString& key) {
    const auto value = objectOrNilForKey(profile, key);
    if (!value || !value->isArray()) return std::nullopt;
    std::vector<qint32> found;
    for (const QJsonValue& element : value->toArray())
        addObjectIfNotNil(found, managedFieldCodeWithJSONValue(element));
    return found;
}

// A name must exist exactly when a code was read, and must carry that code. So even a code the
// lists lack must still give an option.
void checkOption(const std::optional<ManagedField>& option, std::optional<qint32> code) {
    TOVRIN_FUZZ_CHECK(option.has_value() == code.has_value());
    if (option) TOVRIN_FUZZ_CHECK(option->code() == *code);
}

// A list must match in presence, length and order. A list with unknown or repeated codes still
// gives one option per code.
void checkOptions(const std::optional<std::vector<ManagedField>>& options,
                  const std::optional<std::vector<qint32>>& codes) {
    TOVRIN_FUZZ_CHECK(options.has_value() == codes.has_value());
    if (!options) return;
    TOVRIN_FUZZ_CHECK(options->size() == codes->size());
    for (size_t index = 0; index < options->size(); ++index)
        TOVRIN_FUZZ_CHECK((*options)[index].code() == (*codes)[index]);
}

// The reader names the codes with the signed-in session's lists, and a fuzz run has no session: the
// same lookups are made here, with the lists of the answer or the built-in ones.
std::shared_ptr<const ExtendedProfileAttributes> namedAttributes(const QJsonObject& profile,
                                                                 const ExtendedProfileAttributes& read,
                                                                 const ManagedFieldsManager& lists) {
    const auto bodyType = code(profile, kManagedFieldsBodyTypeKey);
    const auto ethnicity = code(profile, kManagedFieldsEthnicitiesKey);
    const auto relationshipStatus = code(profile, kManagedFieldsRelationshipStatusKey);
    const auto lookingFor = codes(profile, kManagedFieldsLookingForKey);
    const auto tribes = codes(profile, kManagedFieldsTribesKey);
    // The values read are kept as they are and only the coded fields are replaced by names. The
    // arguments follow the constructor's order.
    auto named = std::make_shared<ExtendedProfileAttributes>(
        read.aboutMe(), read.showAge(), read.showDistance(), read.heightInCm(), read.weightInGrams(),
        lists.bodyTypeForCode(bodyType), lists.ethnicityNameForCode(ethnicity),
        lists.relationshipStatusNameForCode(relationshipStatus), lists.lookingForNamesForCodes(lookingFor),
        lists.tribeNamesForCodes(tribes), read.socialNetworks());
    checkOption(named->bodyType(), bodyType);
    checkOption(named->ethnicity(), ethnicity);
    checkOption(named->relationshipStatus(), relationshipStatus);
    checkOptions(named->lookingFor(), lookingFor);
    checkOptions(named->tribes(), tribes);
    return named;
}

void checkNetworks(const QJsonObject& profile, const ExtendedProfileAttributes& attributes) {
    // Networks must be present for any object. When "socialNetworks" is absent or not an object,
    // `toObject` is empty, so the bound below allows zero networks.
    TOVRIN_FUZZ_CHECK(attributes.socialNetworks().has_value());
    const auto& networks = *attributes.socialNetworks();
    TOVRIN_FUZZ_CHECK(networks.size() <=
                      size_t(profile.value(QStringLiteral("socialNetworks")).toObject().size()));
    // Sorted by type, with equal types allowed next to each other, and no type above
    // `SocialNetworkTypeInstagram`.
    TOVRIN_FUZZ_CHECK(std::is_sorted(networks.begin(), networks.end(),
                                     [](const auto& a, const auto& b) { return a.type() < b.type(); }));
    for (const SocialNetwork& network : networks)
        TOVRIN_FUZZ_CHECK(network.type() <= SocialNetworkTypeInstagram);
}

void formatTexts(const std::shared_ptr<const ExtendedProfileAttributes>& attributes,
                 const std::shared_ptr<NearbyUser>& user) {
    for (const auto& converter :
         {std::shared_ptr<UnitConverter>(metric), std::shared_ptr<UnitConverter>(imperial)}) {
        // The results are discarded: making each text for any input is what is checked. "-" is
        // passed in place of absent values.
        const ProfileAttributesFormatter formatter(attributes, user, QStringLiteral("-"), converter);
        formatter.aboutMe();
        formatter.height();
        formatter.weight();
        formatter.bodyType();
        formatter.ethnicity();
        formatter.relationshipStatus();
        formatter.lookingFor();
        formatter.tribes();
        if (user && user->distance()) converter->distanceStringFromMeters(*user->distance());
    }
}

void readProfile(const QJsonObject& profile, const ManagedFieldsManager& lists) {
    // The user may be null; `formatTexts` checks it before asking for a distance.
    const std::shared_ptr<NearbyUser> user = mapper.nearbyUserWithJSONDictionary(profile);
    const auto read = ProfileService::extendedProfileAttributesWithJSONDictionary(profile);
    // Reading must give attributes for every object.
    TOVRIN_FUZZ_CHECK(read);
    checkNetworks(profile, *read);
    const auto attributes = namedAttributes(profile, *read, lists);
    formatTexts(attributes, user);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto answer = fuzz::HostileJSON::valueFromInput(data, size, vocabulary);
    if (!answer) return 0;
    ManagedFieldsManager lists(nullptr);
    // Uses the lists from the answer when one is read from it, else the built-in ones. The same
    // answer is then searched for profiles, so one input can carry both.
    lists.setManagedFieldsDictionary(ManagedFieldsService::managedFieldsDictionaryWithJSON(*answer).value_or(
        ManagedFieldsManager::builtInManagedFieldsDictionary()));
    // Yields the answer itself when it is an object, and every object under "profiles".
    for (const QJsonObject& profile : fuzz::HostileJSON::objectsOf(*answer, QStringLiteral("profiles")))
        readProfile(profile, lists);
    return 0;
}
