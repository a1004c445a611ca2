/*
 * Integration tests of how a signed-in session provides the nearby and favourites grid data
 * sources through the shared injector. SessionTestWorld launches either signed out or signed in.
 * The tests check that the injector gives one instance of each data source per member, none while
 * signed out, and fresh empty ones once a second member starts a session. They also check that
 * logout releases the last strong references, so weak pointers expire. The last test checks that
 * the profile screen key for position 0 depends on whether that tile is the signed-in member's
 * own.
 */
#include <gtest/gtest.h>

#include "API/NearbyUser.h"
#include "Authentication/AuthStorage.h"
#include "Authentication/SessionTestWorld.h"
#include "Authentication/UserSession.h"
#include "Cascade/Screens/CascadeDataSource.h"
#include "Cascade/Screens/FavoritesCascadeDataSource.h"
#include "InjectorKeys.h"
#include "Profile/Screens/MyProfileViewController.h"
#include "Profile/Screens/OtherProfileViewController.h"
#include "support/TestSupport.h"

namespace tovrin {
namespace {

using test::SessionTestWorld;

class CascadeDataSourceSessionTest : public testing::Test {
protected:
    // Bound in the constructor so the notification center is in the injector before any launch in
    // a test body.
    CascadeDataSourceSessionTest() { world.injector.bindInstance(world.notificationCenter); }
    // The destructor body runs before members are destroyed, so world is still alive when it
    // settles.
    ~CascadeDataSourceSessionTest() override { world.settle(); }

    SessionTestWorld world;
};

TEST_F(CascadeDataSourceSessionTest, EachMemberHasOneOfEachDataSourceAndNoneWhileSignedOut) {
    auto session = world.launch();
    EXPECT_EQ(world.injector.get<CascadeDataSource>(), nullptr);
    EXPECT_EQ(world.injector.get<FavoritesCascadeDataSource>(), nullptr);

    // Reassigning drops the signed-out session; "7" becomes the signed-in member's profile id.
    session = world.launchSignedIn("7", "token-ann");
    const auto nearby = world.injector.get<CascadeDataSource>();
    const auto favorites = world.injector.get<FavoritesCascadeDataSource>();
    ASSERT_NE(nearby, nullptr);
    ASSERT_NE(favorites, nullptr);
    // Asking twice gives back the same pointers, so each member has exactly one of each data
    // source.
    EXPECT_EQ(world.injector.get<CascadeDataSource>(), nearby);
    EXPECT_EQ(world.injector.get<FavoritesCascadeDataSource>(), favorites);
    EXPECT_EQ(nearby->injector(), &world.injector);
    EXPECT_EQ(favorites->injector(), &world.injector);
    EXPECT_TRUE(nearby->nearbyUsers().empty());
    EXPECT_EQ(nearby->currentNearbyUser(), nullptr);

    nearby->setCurrentNearbyUser(
        NearbyUser("7", "Ann", std::nullopt, 30, std::nullopt, std::nullopt, false, false));
    // Ann's instances are recorded here to compare with the ones built for the next member.
    const std::weak_ptr<CascadeDataSource> annsNearby = nearby;
    const std::weak_ptr<FavoritesCascadeDataSource> annsFavorites = favorites;
    session->logout();
    EXPECT_EQ(world.injector.get<CascadeDataSource>(), nullptr);
    EXPECT_EQ(world.injector.get<FavoritesCascadeDataSource>(), nullptr);
    // The session's own accessors are cleared along with the injector's bindings.
    EXPECT_EQ(session->cascadeDataSourceObject(), nullptr);
    EXPECT_EQ(session->favoritesCascadeDataSourceObject(), nullptr);

    // Credentials for the second member are stored before the session starts again with profile id
    // "8".
    world.injector.get<AuthStorage>()->storeLoginCredentials(LoginCredentials("bob@example.com", "pw"));
    session->startSessionWithProfileID("8", SessionCredentials("token-bob", "xmpp-bob"));
    const auto bobsNearby = world.injector.get<CascadeDataSource>();
    ASSERT_NE(bobsNearby, nullptr);
    // A new instance, not Ann's kept one.
    EXPECT_NE(bobsNearby, annsNearby.lock());
    // Nothing of the first member's grid shows for the second.
    EXPECT_EQ(bobsNearby->currentNearbyUser(), nullptr);
    EXPECT_TRUE(bobsNearby->nearbyUsers().empty());
    EXPECT_NE(world.injector.get<FavoritesCascadeDataSource>(), annsFavorites.lock());
}

TEST_F(CascadeDataSourceSessionTest, TheSignedOutMembersDataSourcesAreGoneAndHearNothing) {
    auto session = world.launchSignedIn("7", "token-ann");
    // Only weak pointers are held here, so expiry after logout shows the session held the last
    // strong references.
    std::weak_ptr<CascadeDataSource> nearby = world.injector.get<CascadeDataSource>();
    std::weak_ptr<FavoritesCascadeDataSource> favorites = world.injector.get<FavoritesCascadeDataSource>();
    ASSERT_FALSE(nearby.expired());
    session->logout();
    EXPECT_TRUE(nearby.expired());
    EXPECT_TRUE(favorites.expired());
    // An update posted afterwards reaches no dropped data source.
    world.notificationCenter->post(
        NearbyUserDidUpdateNotification, nullptr,
        {{NearbyUserInfoKey, QVariant::fromValue(std::make_shared<NearbyUser>(
                                 "7", "Ann", std::nullopt, 30, std::nullopt, std::nullopt, false, true))}});
}

// The profile pager's screens by position: the own profile only for the signed-in member's tile at
// the top of the nearby grid; another member's everywhere else, the favourites' first included.
TEST_F(CascadeDataSourceSessionTest, TheFirstPositionGivesTheOwnProfileOnlyForTheSignedInMember) {
    world.launchSignedIn("7", "token-ann");
    const auto nearby = world.injector.get<CascadeDataSource>();
    const auto favorites = world.injector.get<FavoritesCascadeDataSource>();
    const auto someone = [](const QString& id) {
        return std::make_shared<NearbyUser>(id, "M" + id, std::nullopt, 30, std::nullopt, std::nullopt, false,
                                            true);
    };
    // Before the own tile is known, another member stands first.
    nearby->setNearbyUsers({someone("8"), someone("9")});
    // With no own tile set, index 0 is member "8", so the other-profile key is expected.
    EXPECT_EQ(nearby->profileViewControllerClassForIndex(0), Key(InjectorKeyOtherProfileViewController));
    // Setting "7" as the current member puts the own tile first, ahead of "8" and "9".
    nearby->setCurrentNearbyUser(*someone("7"));
    EXPECT_EQ(nearby->profileViewControllerClassForIndex(0), Key(InjectorKeyMyProfileViewController));
    EXPECT_EQ(nearby->profileViewControllerClassForIndex(1), Key(InjectorKeyOtherProfileViewController));
    // The favourites list puts "7" first, yet its position 0 still gets the other-profile key.
    favorites->setNearbyUsers({someone("7"), someone("8")});
    EXPECT_EQ(favorites->profileViewControllerClassForIndex(0), Key(InjectorKeyOtherProfileViewController));

    // And through the container, the screens of those names.
    EXPECT_TRUE(std::dynamic_pointer_cast<MyProfileViewController>(nearby->profileViewControllerForIndex(0)));
    EXPECT_TRUE(
        std::dynamic_pointer_cast<OtherProfileViewController>(nearby->profileViewControllerForIndex(1)));
    EXPECT_TRUE(
        std::dynamic_pointer_cast<OtherProfileViewController>(favorites->profileViewControllerForIndex(0)));
}

}  // namespace
}  // namespace tovrin
