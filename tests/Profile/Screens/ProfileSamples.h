/*
 * Supplies one shared, immutable set of extended attributes with every field filled: a long
 * about-me, both flags set, height 183 and weight 78000, three single managed fields, two entries
 * in each of two managed-field lists, and one handle for each of three social networks. Layout
 * tests can use it to show every row at once.
 */
#pragma once

#include <memory>
#include <vector>

#include "Profile/ExtendedProfileAttributes.h"

namespace tovrin::test {

// A member who filled in everything: about-me, every attribute and all three networks.
inline std::shared_ptr<const ExtendedProfileAttributes> everyExtendedAttribute() {
    const std::vector<ManagedField> tribes{ManagedField(1, QStringLiteral("Geek")),
                                           ManagedField(2, QStringLiteral("Outdoors"))};
    // Each managed field pairs a numeric ID with its display text, e.g. 1 with "Geek".
    return std::make_shared<ExtendedProfileAttributes>(
        QStringLiteral(
            "Sailing on weekends, coffee on weekdays. Looking for someone to share long walks along the "
            "harbour and the odd concert."),
        true, true, 183.0, 78000.0, ManagedField(1, QStringLiteral("Athletic")),
        ManagedField(2, QStringLiteral("Mixed")), ManagedField(3, QStringLiteral("Single")),
        std::vector<ManagedField>{ManagedField(1, QStringLiteral("Friends")),
                                  ManagedField(2, QStringLiteral("Dates"))},
        tribes,
        std::vector<SocialNetwork>{
            SocialNetwork(QStringLiteral("sea.and.coffee"), SocialNetworkTypeInstagram),
            SocialNetwork(QStringLiteral("seacoffee"), SocialNetworkTypeTwitter),
            SocialNetwork(QStringLiteral("sea.coffee"), SocialNetworkTypeFacebook)});
}

}  // namespace tovrin::test
