// The client's favourites service and the session's favourites manager against the sandbox,
// through the application's container and the real shared session.

#include "Cascade/FavoritesManager.h"
#include "Cascade/FavoritesService.h"
#include "sandbox/SandboxTestSupport.h"
#include "sandbox/service/ServiceContext.h"
#include "sandbox/world/World.h"

namespace tovrin {
namespace {

using test::SandboxTest;

// Builds a NearbyUser that has only an id and a name, with every optional empty and both flags
// false. Any favourite flag on a returned user must therefore have been set by the service.
std::shared_ptr<NearbyUser> someone(const QString& profileID) {
    return std::make_shared<NearbyUser>(profileID, "Someone", std::nullopt, std::nullopt, std::nullopt,
                                        std::nullopt, false, false);
}

// Fixture whose sandbox allows only two favourites, so a third add runs into the limit.
class FavoritesServicesTest : public SandboxTest {
protected:
    // Starts from the base options, so the limit is the only difference.
    sandbox::SandboxOptions options() const override {
        sandbox::SandboxOptions options = SandboxTest::options();
        options.favoritesLimit = 2;
        return options;
    }

    // Waits for the promise and returns it. On a timeout a failure is recorded but the unsettled
    // promise is still returned, so callers go on to check its state.
    template <class T>
    static Promise<T> settled(Promise<T> promise) {
        EXPECT_TRUE(test::waitFor(promise, test::sandboxPatience));
        return promise;
    }
    // Gives 0 for any promise that was not rejected, whether pending or fulfilled, and the
    // client's error code otherwise.
    template <class T>
    static qint64 codeOf(const Promise<T>& promise) {
        return promise.isRejected() ? promise.error()->code() : 0;
    }

    // Fetched from the container on every call.
    std::shared_ptr<FavoritesService> service() const { return world->injector.get<FavoritesService>(); }
    // The sandbox's own list, read directly and used as ground truth.
    QStringList sandboxFavoritesOf(const QString& profileID) const {
        return sandbox->context()->world->member(profileID)->favorites;
    }
    // The list as the client's service retrieves it. On failure a failure is recorded and an empty
    // list is returned.
    QStringList listed() {
        const auto favorites = settled(service()->retrieveFavorites());
        EXPECT_TRUE(favorites.isFulfilled()) << codeOf(favorites);
        return favorites.isFulfilled() ? *favorites.value() : QStringList();
    }
};

TEST_F(FavoritesServicesTest, TheServiceAddsListsAndRemovesWhatTheSandboxKeeps) {
    const test::SignedInMember demo = signInAsDemoMember();
    // Without seeded favourites, the demo member starts with none.
    EXPECT_TRUE(listed().isEmpty());

    const auto added = settled(service()->addUserToFavorites(someone("100010")));
    ASSERT_TRUE(added.isFulfilled()) << codeOf(added);
    // The service returns the user with the favourite flag set.
    EXPECT_TRUE((*added.value())->isFavorite());
    // The second add fills the two-slot limit.
    settled(service()->addUserToFavorites(someone("100011")));

    // The sandbox lists ids as numbers; the client reads their digits.
    EXPECT_EQ(listed(), QStringList({"100010", "100011"}));
    // The sandbox keeps the ids in the order they were added.
    EXPECT_EQ(sandboxFavoritesOf(demo.profileID), QStringList({"100010", "100011"}));

    const auto removed = settled(service()->removeUserFromFavorites(someone("100010")));
    ASSERT_TRUE(removed.isFulfilled()) << codeOf(removed);
    EXPECT_FALSE((*removed.value())->isFavorite());
    EXPECT_EQ(listed(), QStringList({"100011"}));
}

TEST_F(FavoritesServicesTest, TheSandboxsRefusalsReachTheCallerAsTheirCodes) {
    signInAsDemoMember();
    // Filling both slots first makes the first case run into the limit.
    settled(service()->addUserToFavorites(someone("100010")));
    settled(service()->addUserToFavorites(someone("100011")));
    struct Case {
        const char* name;
        QString profileID;
        qint64 code;
    };
    const Case cases[] = {
        {"over the limit", "100012", TovrinServiceErrorFavoritesLimitReached},
        {"no such member", "999999", TovrinServiceErrorGeneric},
        // One segment: it reaches the favourites route as an id, never another endpoint.
        {"a path in the id", "../profiles/100010", TovrinServiceErrorGeneric},
    };
    // Each refusal is checked on its own; the last check shows that none of them changed the
    // stored list.
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(codeOf(settled(service()->addUserToFavorites(someone(testCase.profileID)))), testCase.code);
    }
    EXPECT_EQ(listed(), QStringList({"100010", "100011"}));
}

// The session made its own manager at sign-in; it loads the member's list kept by the sandbox and
// follows the member's changes.
TEST_F(FavoritesServicesTest, TheSessionsManagerLoadsTheMembersListAndFollowsChanges) {
    const test::SignedInMember demo = signInAsDemoMember();
    // Added through the service, so it is on the server before the next sign-in.
    settled(service()->addUserToFavorites(someone("100010")));
    // Logging out and signing back in gives a new session, whose manager must load the list from
    // the server.
    world->session()->logout();
    signInAsDemoMember();
    const auto manager = world->injector.get<FavoritesManager>();
    ASSERT_NE(manager, nullptr);
    // The container and the session hand out the same manager.
    EXPECT_EQ(manager, world->session()->favoritesManager());
    // The manager loads its list later, so the test polls for the entry added before.
    ASSERT_TRUE(test::runUntil([&] { return manager->isFavorite("100010"); }, test::sandboxPatience));

    // This add goes through the manager, and its own state is checked right after it settles.
    const auto added = settled(manager->addUserToFavorites(someone("100011")));
    ASSERT_TRUE(added.isFulfilled()) << codeOf(added);
    EXPECT_TRUE(manager->isFavorite("100011"));
    ASSERT_TRUE(settled(manager->removeUserFromFavorites(someone("100010"))).isFulfilled());

    EXPECT_FALSE(manager->isFavorite("100010"));
    EXPECT_EQ(manager->favorites(), QStringList({"100011"}));
    // The sandbox's record agrees with the manager.
    EXPECT_EQ(sandboxFavoritesOf(demo.profileID), QStringList({"100011"}));
}

// Fixture in which the demo member starts with favourites already seeded.
class SeededFavoritesTest : public FavoritesServicesTest {
protected:
    sandbox::SandboxOptions options() const override {
        // Builds on SandboxTest's options, not on its parent's, so the limit of two does not apply
        // here.
        sandbox::SandboxOptions options = SandboxTest::options();
        options.demoFavorites = true;
        return options;
    }
};

TEST_F(SeededFavoritesTest, TheDemoMemberSignsInWithTheSeededFavourites) {
    const test::SignedInMember demo = signInAsDemoMember();
    const QStringList seeded = sandboxFavoritesOf(demo.profileID);
    // At least two, so the comparison covers more than one entry and their order.
    ASSERT_GE(seeded.size(), 2);
    EXPECT_EQ(listed(), seeded);
    const auto manager = world->injector.get<FavoritesManager>();
    ASSERT_NE(manager, nullptr);
    // Seeing the first seeded id shows the manager has loaded; every id is then checked.
    EXPECT_TRUE(test::runUntil([&] { return manager->isFavorite(seeded.first()); }, test::sandboxPatience));
    for (const QString& id : seeded) EXPECT_TRUE(manager->isFavorite(id)) << id.toStdString();
}

}  // namespace
}  // namespace tovrin
