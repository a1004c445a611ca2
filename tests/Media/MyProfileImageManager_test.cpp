/*
 * Checks when the own-profile image manager asks for an overlay on a photo hash. With nothing
 * pending, no hash gets one. A pending upload marks only the hash it was set for, and a missing
 * hash matches "DEFAULT_VALUE". Clearing the hash, a preferences reset or a failed finished upload
 * ends the mark. The pending mark is kept in preferences over the standard user defaults, so it
 * outlives a rebuilt manager, while the current hash does not. With a SessionGeneration attached,
 * an upload begun before advance() can neither keep nor change the mark of a later session.
 */
#include "Media/MyProfileImageManager.h"

#include <gtest/gtest.h>

#include "Authentication/SessionGeneration.h"
#include "Preferences/LocalPreferences.h"
#include "platform/foundation/UserDefaults.h"
#include "support/TestSupport.h"

namespace tovrin {
namespace {

using Hash = std::optional<QString>;

// home is declared first, so members, which are built in declaration order, create it before
// preferences read the standard defaults and the manager is built over them.
class MyProfileImageManagerTest : public testing::Test {
protected:
    test::TemporaryHome home;
    std::shared_ptr<LocalPreferences> preferences =
        std::make_shared<LocalPreferences>(UserDefaults::standard());
    MyProfileImageManager manager{preferences};

    // Checks each (hash, expected overlay) pair in turn; the streamed hash, or "(none)" for a
    // missing one, names the failing case.
    void expectOverlays(const std::vector<std::pair<Hash, bool>>& cases) {
        for (const auto& [hash, overlay] : cases) {
            EXPECT_EQ(manager.shouldShowOverlayForImageHash(hash), overlay)
                << hash.value_or("(none)").toStdString();
        }
    }
};

// With no upload set, neither a missing hash, the "DEFAULT_VALUE" hash nor a real one gets an
// overlay.
TEST_F(MyProfileImageManagerTest, NothingPendingNoOverlay) {
    expectOverlays({{std::nullopt, false}, {"DEFAULT_VALUE", false}, {"A", false}});
}

TEST_F(MyProfileImageManagerTest, APendingUploadOverAnEmptyProfileMarksTheMissingPhoto) {
    // A pending upload with no hash marks both a missing hash and "DEFAULT_VALUE", but not a real
    // hash such as "A".
    manager.setImageHashPendingModeration(std::nullopt);
    expectOverlays({{std::nullopt, true}, {"DEFAULT_VALUE", true}, {"A", false}});
}

TEST_F(MyProfileImageManagerTest, APendingUploadMarksOnlyThePhotoItReplaces) {
    manager.setImageHashPendingModeration("A");
    expectOverlays({{"A", true}, {"B", false}, {std::nullopt, false}});
    // A second upload before a decision takes the hash the profile carries then.
    manager.setImageHashPendingModeration("B");
    expectOverlays({{"A", false}, {"B", true}});
}

TEST_F(MyProfileImageManagerTest, ADecisionOrASignOutEndsTheMark) {
    // Both the decision (clear) and the sign-out (preferences reset) are checked from a fresh
    // pending "A", so each is seen to end the mark on its own.
    manager.setImageHashPendingModeration("A");
    manager.clearModeratedImageHash();
    expectOverlays({{"A", false}});
    manager.setImageHashPendingModeration("A");
    preferences->reset();
    expectOverlays({{"A", false}});
}

TEST_F(MyProfileImageManagerTest, TheMarkSurvivesARelaunch) {
    manager.setImageHashPendingModeration("A");
    manager.setCurrentImageHash("current");
    // The defaults are rebuilt before a new manager is made, so anything the second manager sees
    // was read back from storage, not from the first manager.
    UserDefaults::resetStandard();
    MyProfileImageManager relaunched(std::make_shared<LocalPreferences>(UserDefaults::standard()));
    EXPECT_TRUE(relaunched.shouldShowOverlayForImageHash("A"));
    EXPECT_FALSE(relaunched.currentImageHash().has_value());
}

// Uploads are the member's: one still running when its member signed out neither holds the next
// member's mark nor, answering late, changes it.
TEST(MyProfileImageManagerSessions, UploadsAreCountedPerMemberSession) {
    test::TemporaryHome home;
    auto preferences = std::make_shared<LocalPreferences>(UserDefaults::standard());
    auto generation = std::make_shared<SessionGeneration>();
    MyProfileImageManager manager(preferences, generation);

    // Trace: ann begins in the first session, the generation advances around the reset, and bob
    // begins in the third. Bob ending with false drops the mark even though ann's upload has not
    // ended. Ann then ending with true records nothing.
    const auto ann = manager.beginUploadPendingModeration(QStringLiteral("ann-photo"));
    generation->advance();
    preferences->reset();
    generation->advance();
    const auto bob = manager.beginUploadPendingModeration(QStringLiteral("bob-photo"));
    EXPECT_TRUE(manager.shouldShowOverlayForImageHash(QStringLiteral("bob-photo")));

    manager.endUploadPendingModeration(bob, false);
    EXPECT_FALSE(manager.shouldShowOverlayForImageHash(QStringLiteral("bob-photo")))
        << "the first member's upload kept the mark";
    manager.endUploadPendingModeration(ann, true);
    EXPECT_FALSE(manager.pendingModerationRecord().has_value());

    // Bob's next upload counts alone again.
    const auto again = manager.beginUploadPendingModeration(QStringLiteral("bob-photo"));
    manager.endUploadPendingModeration(again, true);
    EXPECT_TRUE(manager.shouldShowOverlayForImageHash(QStringLiteral("bob-photo")));
}

}  // namespace
}  // namespace tovrin
