/*
 * Checks that WorldSeed::populate fills a World and its MediaStore deterministically from a seed.
 * Each Seeded runs populate on a fresh world of 50 members, and describe() flattens that world
 * into lines that can be compared. The tests treat the first entry of members() as the demo member
 * and check its sign-in details, full profile and favourites apart from the others.
 */
#include "sandbox/world/WorldSeed.h"

#include <gtest/gtest.h>

#include "sandbox/media/MediaStore.h"
#include "sandbox/world/Geohash.h"
#include "sandbox/world/World.h"

namespace tovrin::sandbox {
namespace {

struct Seeded {
    // demoFavorites goes straight to populate; passing false lets a test check that the demo
    // member then starts with no favourites.
    explicit Seeded(quint64 seed, bool demoFavorites = true) {
        SandboxOptions options;
        options.seed = seed;
        options.demoFavorites = demoFavorites;
        // Fixed at 50 so the tests can assert the exact member count.
        options.memberCount = 50;
        WorldSeed::populate(world, media, options);
    }

    // One line per member in members() order, with coordinates to six decimals, so equal lists
    // mean the same members with the same details in the same order.
    QStringList describe() const {
        QStringList lines;
        for (const auto& [id, member] : world.members()) {
            lines << QStringLiteral("%1 %2 %3 %4,%5 %6")
                         .arg(id, member.displayName, member.email)
                         .arg(member.position.latitude, 0, 'f', 6)
                         .arg(member.position.longitude, 0, 'f', 6)
                         .arg(member.mediaHash);
        }
        return lines;
    }

    World world;
    MediaStore media;
};

TEST(WorldSeedTest, TheSameSeedGivesTheSameWorldAndAnotherSeedAnother) {
    // Each Seeded builds its own world, so this compares two separate populate runs from seed 1,
    // while seed 2 needs only one differing line to pass.
    EXPECT_EQ(Seeded(1).describe(), Seeded(1).describe());
    EXPECT_NE(Seeded(1).describe(), Seeded(2).describe());
}

TEST(WorldSeedTest, TheWorldHasItsDemoMemberAnsweringMembersAndAdultsAroundTheDefaultPosition) {
    const Seeded seeded(1);
    const SandboxOptions options;
    const auto& members = seeded.world.members();
    ASSERT_EQ(members.size(), 50u);
    const Member& demo = members.begin()->second;
    EXPECT_EQ(demo.email, WorldSeed::demoEmail);
    EXPECT_EQ(demo.password, WorldSeed::memberPassword);
    // Exact equality: the demo member sits at the default position, not merely near it.
    EXPECT_EQ(demo.position, options.defaultPosition);
    int answering = 0;
    QSet<QString> photos;
    for (const auto& [id, member] : members) {
        answering += member.isAnswering ? 1 : 0;
        EXPECT_GE(member.age(Date::now()), 18) << id.toStdString();
        // The bound of 15001 is in the units Geohash::distance returns.
        EXPECT_LE(Geohash::distance(options.defaultPosition, member.position), 15001) << id.toStdString();
        EXPECT_FALSE(member.xmppToken.isEmpty());
        if (!member.mediaHash.isEmpty()) {
            EXPECT_TRUE(seeded.media.contains(member.mediaHash));
            photos.insert(member.mediaHash);
        }
        // Members that are neither answering nor the demo member have emails derived from their
        // profile ID.
        if (!member.isAnswering && id != demo.profileID) {
            EXPECT_EQ(member.email, WorldSeed::emailForProfileID(id));
        }
    }
    EXPECT_EQ(answering, options.answeringMemberCount);
    // More than 40 distinct hashes among 50 members means photos are seldom shared.
    EXPECT_GT(photos.size(), 40);
}

// A member's first sign-in brings a few saved phrases and chat photos the media store can serve.
TEST(WorldSeedTest, EveryMemberHasAFewDistinctSavedPhrasesAndChatPhotos) {
    const Seeded seeded(1);
    for (const auto& [id, member] : seeded.world.members()) {
        SCOPED_TRACE(id.toStdString());
        QSet<QString> texts;
        QSet<QString> ids;
        for (const SavedPhrase& phrase : member.phrases) {
            texts.insert(phrase.text);
            ids.insert(phrase.phraseID);
            EXPECT_FALSE(phrase.text.isEmpty());
        }
        EXPECT_GE(member.phrases.size(), 2);
        EXPECT_LE(member.phrases.size(), 4);
        // Sets drop duplicates, so equal sizes prove that every text and every phrase ID is unique
        // within the member.
        EXPECT_EQ(texts.size(), member.phrases.size());
        EXPECT_EQ(ids.size(), member.phrases.size());
        EXPECT_GE(member.chatPhotos.size(), 2);
        EXPECT_LE(member.chatPhotos.size(), 3);
        for (const QString& hash : member.chatPhotos) EXPECT_TRUE(seeded.media.contains(hash));
    }
    // A second world from the same seed must give the demo member the same chat photos and the
    // same first phrase.
    const Seeded again(1);
    const Member& demo = seeded.world.members().begin()->second;
    const Member& demoAgain = again.world.members().begin()->second;
    EXPECT_EQ(demo.chatPhotos, demoAgain.chatPhotos);
    EXPECT_EQ(demo.phrases.first().text, demoAgain.phrases.first().text);
}

TEST(WorldSeedTest, TheDemoMemberStartsWithFavouritesOnlineAndOfflineNearAndFar) {
    Seeded seeded(1);
    const Date now = Date::now();
    const Member& demo = seeded.world.members().begin()->second;
    ASSERT_GE(demo.favorites.size(), 2);
    ASSERT_LE(demo.favorites.size(), 4);
    EXPECT_EQ(QSet<QString>(demo.favorites.begin(), demo.favorites.end()).size(), demo.favorites.size());
    int online = 0;
    // Starts high so the first favourite's distance replaces it.
    double nearest = 1e9;
    double farthest = 0;
    for (const QString& id : demo.favorites) {
        const Member* member = seeded.world.member(id);
        ASSERT_NE(member, nullptr) << id.toStdString();
        EXPECT_NE(member->profileID, demo.profileID);
        EXPECT_FALSE(member->isAnswering);
        online += member->isOnline(now) ? 1 : 0;
        const double distance = Geohash::distance(demo.position, member->position);
        nearest = std::min(nearest, distance);
        farthest = std::max(farthest, distance);
    }
    EXPECT_GE(online, 1);
    // Requires at least one favourite online and at least one offline.
    EXPECT_LT(online, demo.favorites.size());
    // The farthest favourite must lie more than three times as far as the nearest: with a nearest
    // of 100, a farthest of 300 fails and 301 passes.
    EXPECT_LT(nearest * 3, farthest);
    // The other members start without favourites, and so does the demo member when told.
    for (const auto& [id, member] : seeded.world.members()) {
        if (id != demo.profileID) {
            EXPECT_TRUE(member.favorites.isEmpty()) << id.toStdString();
        }
    }
    // A fresh world from the same seed, built with demoFavorites false.
    EXPECT_TRUE(Seeded(1, false).world.members().begin()->second.favorites.isEmpty());
}

// One profile shows every row of a profile page; other members give a Facebook handle now and then.
TEST(WorldSeedTest, TheDemoMemberFillsInEverythingAndSomeMembersGiveAFacebookHandle) {
    const Seeded seeded(1);
    const Member& demo = seeded.world.members().begin()->second;
    EXPECT_FALSE(demo.aboutMe.isEmpty());
    EXPECT_TRUE(demo.showAge);
    EXPECT_TRUE(demo.showDistance);
    EXPECT_TRUE(demo.heightInCm && demo.weightInGrams && demo.bodyType && demo.ethnicity &&
                demo.relationshipStatus);
    EXPECT_FALSE(demo.lookingFor.isEmpty());
    EXPECT_FALSE(demo.tribes.isEmpty());
    // Exactly these three networks, in this order, as keys() returns them.
    EXPECT_EQ(demo.socialNetworks.keys(), QStringList({"facebook", "instagram", "twitter"}));

    int withFacebook = 0;
    for (const auto& [id, member] : seeded.world.members()) {
        if (id == demo.profileID || !member.socialNetworks.contains("facebook")) continue;
        ++withFacebook;
        EXPECT_FALSE(member.socialNetworks.value("facebook").isEmpty());
    }
    EXPECT_GT(withFacebook, 0);
    // Among the 49 other members, at least one and fewer than 25 give a Facebook handle.
    EXPECT_LT(withFacebook, int(seeded.world.members().size()) / 2);
}

}  // namespace
}  // namespace tovrin::sandbox
