/*
 * Holds everything the member can set on their own profile as one value. The constructor and the
 * text setters pass the texts through withoutControlCharacters, so the display name, the about-me
 * and every social network's userID are already cleaned whenever they are read. All other fields
 * are stored exactly as given, with no range or consistency checks.
 */
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "Profile/ManagedField.h"
#include "Profile/SocialNetwork.h"
#include "platform/foundation/ControlCharacters.h"

namespace tovrin {

// Everything the member can set on the own profile, as one save sends it. The age keeps the type
// the member's record stores (64 bits): a save that only carries it on must not change it. The texts
// hold no control character, whatever the form held (a name loaded with tabs saved before): the name
// and the handles are one line each, the about-me keeps its line breaks alone.
class ProfileUpdate {
public:
    // The initializers clean exactly as the setters do, so a value reads the same whether it came
    // in here or through a setter.
    ProfileUpdate(std::optional<QString> displayName, std::optional<QString> aboutMe, qint64 age,
                  bool showAge, bool showDistance, std::optional<ManagedField> ethnicity,
                  std::vector<ManagedField> lookingFor, std::optional<ManagedField> relationshipStatus,
                  std::vector<ManagedField> tribes, std::optional<ManagedField> bodyType,
                  std::optional<double> heightInCm, std::optional<double> weightInGrams,
                  std::vector<SocialNetwork> socialNetworks)
        : displayName_(text(displayName, LineBreaks::AsSpaces)),
          aboutMe_(text(aboutMe, LineBreaks::Kept)),
          age_(age),
          showAge_(showAge),
          showDistance_(showDistance),
          ethnicity_(std::move(ethnicity)),
          lookingFor_(std::move(lookingFor)),
          relationshipStatus_(std::move(relationshipStatus)),
          tribes_(std::move(tribes)),
          bodyType_(std::move(bodyType)),
          heightInCm_(heightInCm),
          weightInGrams_(weightInGrams),
          socialNetworks_(handles(std::move(socialNetworks))) {}

    const std::optional<QString>& displayName() const { return displayName_; }
    void setDisplayName(const std::optional<QString>& value) {
        // The setter cleans as well; assigning the field directly would let tabs or line breaks
        // into a one-line name.
        displayName_ = text(value, LineBreaks::AsSpaces);
    }
    const std::optional<QString>& aboutMe() const { return aboutMe_; }
    // Line breaks are kept in the about-me, but other control characters are removed.
    void setAboutMe(const std::optional<QString>& value) { aboutMe_ = text(value, LineBreaks::Kept); }
    qint64 age() const { return age_; }
    // Stored at full 64 bits with no narrowing or range check, so a save that only passes the age
    // on sends it back unchanged.
    void setAge(qint64 value) { age_ = value; }
    bool showAge() const { return showAge_; }
    void setShowAge(bool value) { showAge_ = value; }
    bool showDistance() const { return showDistance_; }
    void setShowDistance(bool value) { showDistance_ = value; }
    const std::optional<ManagedField>& ethnicity() const { return ethnicity_; }
    void setEthnicity(std::optional<ManagedField> value) { ethnicity_ = std::move(value); }
    const std::vector<ManagedField>& lookingFor() const { return lookingFor_; }
    void setLookingFor(std::vector<ManagedField> value) { lookingFor_ = std::move(value); }
    const std::optional<ManagedField>& relationshipStatus() const { return relationshipStatus_; }
    void setRelationshipStatus(std::optional<ManagedField> value) { relationshipStatus_ = std::move(value); }
    const std::vector<ManagedField>& tribes() const { return tribes_; }
    void setTribes(std::vector<ManagedField> value) { tribes_ = std::move(value); }
    const std::optional<ManagedField>& bodyType() const { return bodyType_; }
    void setBodyType(std::optional<ManagedField> value) { bodyType_ = std::move(value); }
    std::optional<double> heightInCm() const { return heightInCm_; }
    // Neither height nor weight is checked; an absent value stays absent rather than becoming
    // zero.
    void setHeightInCm(std::optional<double> value) { heightInCm_ = value; }
    std::optional<double> weightInGrams() const { return weightInGrams_; }
    void setWeightInGrams(std::optional<double> value) { weightInGrams_ = value; }
    const std::vector<SocialNetwork>& socialNetworks() const { return socialNetworks_; }
    // Networks set later are cleaned too, so every stored handle is one line.
    void setSocialNetworks(std::vector<SocialNetwork> value) { socialNetworks_ = handles(std::move(value)); }

private:
    static std::optional<QString> text(const std::optional<QString>& value, LineBreaks lineBreaks) {
        // An absent text stays absent instead of becoming an empty string; a present one is
        // cleaned.
        return value ? std::optional(withoutControlCharacters(*value, lineBreaks)) : std::nullopt;
    }
    static std::vector<SocialNetwork> handles(std::vector<SocialNetwork> networks) {
        // Only each userID changes; the vector is taken by value and returned with the same count
        // and order.
        for (SocialNetwork& network : networks)
            network.setUserID(text(network.userID(), LineBreaks::AsSpaces));
        return networks;
    }

    std::optional<QString> displayName_;
    std::optional<QString> aboutMe_;
    // No default value; the constructor sets it from its argument.
    qint64 age_;
    bool showAge_;
    bool showDistance_;
    std::optional<ManagedField> ethnicity_;
    std::vector<ManagedField> lookingFor_;
    std::optional<ManagedField> relationshipStatus_;
    std::vector<ManagedField> tribes_;
    std::optional<ManagedField> bodyType_;
    std::optional<double> heightInCm_;
    std::optional<double> weightInGrams_;
    std::vector<SocialNetwork> socialNetworks_;
};

}  // namespace tovrin
