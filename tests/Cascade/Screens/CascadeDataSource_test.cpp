/*
 * Unit tests of the nearby grid data source and the favourites data source, driven by direct calls
 * and through a NotificationCenter. Helpers build NearbyUser records by id, read back the id order
 * and post update and block notifications, and a recording delegate counts change callbacks. The
 * tests fix the page merging rules: a repeated id moves to its latest page's place, and the own
 * tile stays first as an online copy. They also cover update and block handling, the footer
 * height, and profile paging through test screens that the injector builds under keys chosen by
 * subclass overrides. A death test covers a subclass that names no screen key.
 */
#include "Cascade/Screens/CascadeDataSource.h"

#include <gtest/gtest.h>

#include "API/NearbyUser.h"
#include "Blocked/BlockedUserManager.h"
#include "Cascade/Screens/FavoritesCascadeDataSource.h"
#include "Profile/Screens/ProfileViewControllerContainer.h"
#include "platform/di/Injector.h"

namespace tovrin {
namespace {

// Argument order, read from the own-tile test below: id, display name, media hash, age, last seen,
// distance, favourite, online. Defaults here are age 30, no last seen, distance 120.0, not a
// favourite.
std::shared_ptr<NearbyUser> member(const QString& id, bool online = false, std::optional<QString> hash = {}) {
    return std::make_shared<NearbyUser>(id, "Name " + id, hash, 30, std::nullopt, 120.0, false, online);
}

// Each id gets a fresh record, so equal ids in one list are still distinct pointers.
std::vector<std::shared_ptr<NearbyUser>> members(const QStringList& ids) {
    std::vector<std::shared_ptr<NearbyUser>> list;
    for (const QString& id : ids) list.push_back(member(id));
    return list;
}

// The ids in list order, so the tests can compare order as a plain string list.
QStringList ids(const BaseCascadeDataSource& dataSource) {
    QStringList list;
    for (const auto& user : dataSource.nearbyUsers()) list << user->profileID();
    return list;
}

class RecordingDelegate : public BaseCascadeDataSourceDelegate {
public:
    // Counts callbacks so tests can check that a change is reported exactly once, or not at all.
    void baseCascadeDataSourceNearbyUsersDidChange(BaseCascadeDataSource&) override { ++changes; }
    int changes = 0;
};

// The sender is null; the updated record travels under NearbyUserInfoKey.
void postUpdate(NotificationCenter& center, const std::shared_ptr<NearbyUser>& user) {
    center.post(NearbyUserDidUpdateNotification, nullptr, {{NearbyUserInfoKey, QVariant::fromValue(user)}});
}

// The blocked member is named only by profile id.
void postBlock(NotificationCenter& center, const QString& profileID) {
    center.post(BlockedUserManagerDidBlockUserNotification, nullptr,
                {{BlockedUserManagerBlockedProfileIDUserInfoKey, profileID}});
}

class CascadeDataSourceTest : public testing::Test {
protected:
    // The grid's way with a page 0 result, then later pages.
    void firstPage(const QStringList& page) {
        // Clearing first and then appending is how the grid loads page 0; the own tile survives
        // the clear (see AnEmptyFreshListKeepsTheOwnTile).
        dataSource->setNearbyUsers({});
        dataSource->appendNearbyUsers(members(page));
    }

    std::shared_ptr<NotificationCenter> center = std::make_shared<NotificationCenter>();
    // The data source is built on this center, so helpers posting to center reach it; the delegate
    // is set only by tests that count.
    std::shared_ptr<CascadeDataSource> dataSource = std::make_shared<CascadeDataSource>(center);
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(CascadeDataSourceTest, APageMovesEveryMemberItRepeatsToItsNewPlace) {
    dataSource->setCurrentNearbyUser(*member("O"));
    firstPage({"A", "B", "C"});
    EXPECT_EQ(ids(*dataSource), QStringList({"O", "A", "B", "C"}));
    // Trace: O,A,B,C plus page B,D; the older B is removed and the new one appended, giving
    // O,A,C,B,D.
    dataSource->appendNearbyUsers(members({"B", "D"}));
    EXPECT_EQ(ids(*dataSource), QStringList({"O", "A", "C", "B", "D"}));
}

TEST_F(CascadeDataSourceTest, ARepeatedIdInOnePageStaysTwiceUntilTheNextPageRepeatsIt) {
    // Appending onto an empty list does not merge within a page, so both A entries stay.
    firstPage({"A", "B", "A"});
    EXPECT_EQ(ids(*dataSource), QStringList({"A", "B", "A"}));
    // The next page's A removes every earlier A: from A,B,A only B is left, then A,C is appended.
    dataSource->appendNearbyUsers(members({"A", "C"}));
    EXPECT_EQ(ids(*dataSource), QStringList({"B", "A", "C"}));
}

TEST_F(CascadeDataSourceTest, TheOwnIdInAPageNeverTakesTheOwnTilesPlace) {
    dataSource->setCurrentNearbyUser(*member("O"));
    const auto own = dataSource->currentNearbyUser();
    firstPage({"A", "O", "B"});
    // An own id in either page is dropped, so O appears once and C follows B.
    dataSource->appendNearbyUsers(members({"C", "O"}));
    EXPECT_EQ(ids(*dataSource), QStringList({"O", "A", "B", "C"}));
    EXPECT_EQ(dataSource->nearbyUsers().front(), own);
    // Even a fresh list starting with O keeps the own record at the front, not the page's O.
    dataSource->setNearbyUsers(members({"O", "D"}));
    EXPECT_EQ(ids(*dataSource), QStringList({"O", "D"}));
    EXPECT_EQ(dataSource->nearbyUsers().front(), own);
}

// Each row: the list before the own tile is set (by setNearbyUsers), the profile id of the tile,
// and the list after.
struct OwnTileCase {
    const char* name;
    QStringList before;
    QStringList owners;  // setCurrentNearbyUser with each in turn
    QStringList after;
};

class OwnTileTest : public CascadeDataSourceTest, public testing::WithParamInterface<OwnTileCase> {};

TEST_P(OwnTileTest, TheOwnTileIsFirstOnceAndNoOtherMemberIsLost) {
    const OwnTileCase& row = GetParam();
    // An empty before row skips setNearbyUsers, so the first case sets the tile on a list that was
    // never set.
    if (!row.before.isEmpty()) dataSource->setNearbyUsers(members(row.before));
    for (const QString& owner : row.owners) dataSource->setCurrentNearbyUser(*member(owner));
    EXPECT_EQ(ids(*dataSource), row.after);
    // Every row also checks that the front entry is the exact current-member pointer.
    EXPECT_EQ(dataSource->nearbyUsers().front(), dataSource->currentNearbyUser());
}

// In the last row P takes O's place, so O is gone: A,O then P,A.
INSTANTIATE_TEST_SUITE_P(
    Cases, OwnTileTest,
    testing::Values(OwnTileCase{"BeforeAnyPage", {}, {"O"}, {"O"}},
                    OwnTileCase{"OverAListWithoutIt", {"A", "B"}, {"O"}, {"O", "A", "B"}},
                    OwnTileCase{"InPlaceOfTheEntryHoldingTheOwnId", {"O", "A"}, {"O"}, {"O", "A"}},
                    OwnTileCase{"MovedUpFromFurtherDown", {"A", "O", "B"}, {"O"}, {"O", "A", "B"}},
                    OwnTileCase{"TwiceTheSameMember", {"A"}, {"O", "O"}, {"O", "A"}},
                    OwnTileCase{"TwiceWithDifferentMembers", {"A"}, {"O", "P"}, {"P", "A"}}),
    [](const testing::TestParamInfo<OwnTileCase>& info) { return info.param.name; });

TEST_F(CascadeDataSourceTest, TheOwnTileIsAnOnlineCopyOfTheMember) {
    auto offline =
        std::make_shared<NearbyUser>("O", "Own", "hash", 40, Date(1'700'000'000), 5.0, true, false);
    dataSource->setCurrentNearbyUser(*offline);
    const auto own = dataSource->currentNearbyUser();
    ASSERT_NE(own, nullptr);
    // A distinct record: the caller's offline one is left unchanged while the copy is online and
    // keeps every other field.
    EXPECT_NE(own, offline);
    EXPECT_TRUE(own->isOnline());
    EXPECT_FALSE(offline->isOnline());
    EXPECT_EQ(own->displayName(), "Own");
    EXPECT_EQ(own->mediaHash(), "hash");
    EXPECT_EQ(own->age(), 40);
    EXPECT_EQ(own->lastSeen(), Date(1'700'000'000));
    EXPECT_EQ(own->distance(), 5.0);
    EXPECT_TRUE(own->isFavorite());
}

TEST_F(CascadeDataSourceTest, AnEmptyFreshListKeepsTheOwnTile) {
    dataSource->setCurrentNearbyUser(*member("O"));
    dataSource->setNearbyUsers({});
    EXPECT_EQ(ids(*dataSource), QStringList({"O"}));
}

TEST_F(CascadeDataSourceTest, APostedUpdateReplacesTheMemberAndTellsTheDelegateOnce) {
    dataSource->setDelegate(delegate);
    firstPage({"A", "B"});
    // Same id as the second entry, now online, so the replacement is visible by pointer.
    const auto updated = member("B", true);
    postUpdate(*center, updated);
    EXPECT_EQ(dataSource->nearbyUsers()[1], updated);
    EXPECT_EQ(delegate->changes, 1);

    // An update for an id not in the list changes nothing and sends no callback.
    postUpdate(*center, member("Z"));
    EXPECT_EQ(ids(*dataSource), QStringList({"A", "B"}));
    EXPECT_EQ(delegate->changes, 1);
}

TEST_F(CascadeDataSourceTest, APostedUpdateOfTheOwnProfileEndsWithAFreshOnlineCopyFirst) {
    dataSource->setDelegate(delegate);
    dataSource->setCurrentNearbyUser(*member("O"));
    firstPage({"A"});
    auto edited =
        std::make_shared<NearbyUser>("O", "New name", "new", 31, std::nullopt, std::nullopt, false, false);
    postUpdate(*center, edited);
    const auto own = dataSource->currentNearbyUser();
    // The posted record is not stored as is; a new online copy of it takes the front place, with
    // no second O.
    EXPECT_NE(own, edited);
    EXPECT_EQ(own->displayName(), "New name");
    EXPECT_TRUE(own->isOnline());
    EXPECT_EQ(dataSource->nearbyUsers().front(), own);
    EXPECT_EQ(ids(*dataSource), QStringList({"O", "A"}));
}

TEST_F(CascadeDataSourceTest, ABlockRemovesTheMemberAndTellsTheDelegate) {
    dataSource->setDelegate(delegate);
    firstPage({"A", "B", "C"});
    postBlock(*center, "B");
    EXPECT_EQ(ids(*dataSource), QStringList({"A", "C"}));
    EXPECT_EQ(delegate->changes, 1);
    // Blocking an id not in the list sends no callback.
    postBlock(*center, "Z");
    EXPECT_EQ(ids(*dataSource), QStringList({"A", "C"}));
    EXPECT_EQ(delegate->changes, 1);
}

TEST_F(CascadeDataSourceTest, TheFooterIsTallOnlyWhileAnotherPageMayLoad) {
    // Width 0 is included: the height does not depend on width, only on whether another page may
    // load.
    for (const double width : {0.0, 320.0, 1024.0}) {
        dataSource->setCanLoadNextPage(false);
        EXPECT_EQ(dataSource->currentFooterHeightForCollectionViewWidth(width), 0.0);
        dataSource->setCanLoadNextPage(true);
        EXPECT_EQ(dataSource->currentFooterHeightForCollectionViewWidth(width), 100.0);
    }
}

TEST(FavoritesCascadeDataSource, PagesAppendAsTheyComeAndUpdatesAndBlocksApply) {
    auto center = std::make_shared<NotificationCenter>();
    auto dataSource = std::make_shared<FavoritesCascadeDataSource>(center);
    // Before any list is set, an append is dropped and the list stays empty.
    dataSource->appendNearbyUsers(members({"A"}));
    EXPECT_TRUE(dataSource->nearbyUsers().empty());
    dataSource->setNearbyUsers(members({"A", "B"}));
    dataSource->appendNearbyUsers(members({"B", "C"}));
    // Unlike the nearby grid, favourites keep a repeated id from a later page (B twice).
    EXPECT_EQ(ids(*dataSource), QStringList({"A", "B", "B", "C"}));
    const auto updated = member("B", true);
    postUpdate(*center, updated);
    // Index 1 is the first B, which the update replaced.
    EXPECT_EQ(dataSource->nearbyUsers()[1], updated);
    postBlock(*center, "A");
    EXPECT_EQ(ids(*dataSource), QStringList({"B", "B", "C"}));
    EXPECT_EQ(dataSource->cellIdentifier(), "favoritesCellIdentifier");
}

// A profile screen of the tests, under a key of the tests.
class TestProfileScreen : public ProfileViewControllerContainer {
public:
    // kind records which factory key built the screen; user starts empty until the data source
    // sets one.
    explicit TestProfileScreen(QString kind, std::shared_ptr<NearbyUser> user = nullptr)
        : kind(std::move(kind)), user(std::move(user)) {}
    void handleDoubleTapFrom(ui::GestureRecognizer&) override {}
    std::shared_ptr<NearbyUser> nearbyUser() const override { return user; }
    void setNearbyUser(std::shared_ptr<NearbyUser> nearbyUser) override { user = std::move(nearbyUser); }
    // Returns null since these tests never reach the inner profile screen.
    std::shared_ptr<ProfileViewController> profileViewController() const override { return nullptr; }
    QString kind;
    std::shared_ptr<NearbyUser> user;
};

const QString OwnScreenKey = QStringLiteral("TestOwnProfileScreen");
const QString OtherScreenKey = QStringLiteral("TestOtherProfileScreen");

class PagingCascadeDataSource : public CascadeDataSource {
public:
    using CascadeDataSource::CascadeDataSource;
    Key profileViewControllerClassForIndex(qsizetype index) const override {
        // Position 0 gets the own key whatever member stands there, so the screen's kind reveals
        // the position.
        return index == 0 ? Key(OwnScreenKey) : Key(OtherScreenKey);
    }
};

class PagingFavoritesDataSource : public FavoritesCascadeDataSource {
public:
    using FavoritesCascadeDataSource::FavoritesCascadeDataSource;
    Key profileViewControllerClassForIndex(qsizetype) const override { return Key(OtherScreenKey); }
};

class ProfilePagingTest : public testing::Test {
protected:
    ProfilePagingTest() {
        for (const QString& key : {OwnScreenKey, OtherScreenKey}) {
            // The key is captured by value so each factory labels its screens with its own key.
            injector.bindFactory<ProfileViewControllerContainer>(
                key, [key](Injector&, const Arguments&) { return std::make_shared<TestProfileScreen>(key); });
        }
        nearby->setInjector(&injector);
        favorites->setInjector(&injector);
        // After this setup the nearby list is O,A,B and the favourites list is A,B.
        nearby->setCurrentNearbyUser(*member("O"));
        nearby->setNearbyUsers({});
        nearby->appendNearbyUsers(members({"A", "B"}));
        favorites->setNearbyUsers(members({"A", "B"}));
    }

    static TestProfileScreen screenFor(const std::shared_ptr<NearbyUser>& user) {
        // Built outside the injector with kind "shown"; only its user is used to find the
        // neighbour.
        return TestProfileScreen("shown", user);
    }
    static QString describe(const std::shared_ptr<ProfileViewControllerContainer>& screen) {
        if (!screen) return "none";
        // The cast holds because every screen in these tests is a TestProfileScreen.
        const auto& test = static_cast<const TestProfileScreen&>(*screen);
        return test.kind + " " + test.user->profileID();
    }

    Injector injector;
    std::shared_ptr<NotificationCenter> center = std::make_shared<NotificationCenter>();
    std::shared_ptr<PagingCascadeDataSource> nearby = std::make_shared<PagingCascadeDataSource>(center);
    std::shared_ptr<PagingFavoritesDataSource> favorites =
        std::make_shared<PagingFavoritesDataSource>(center);
};

TEST_F(ProfilePagingTest, NeighboursFollowTheGridOrderWithTheOwnProfileFirstInTheNearbyGrid) {
    const auto& list = nearby->nearbyUsers();
    // Before A (index 1) is index 0, so the own key and member O.
    EXPECT_EQ(describe(nearby->profileContainerViewControllerBeforeViewController(screenFor(list[1]))),
              "TestOwnProfileScreen O");
    EXPECT_EQ(describe(nearby->profileContainerViewControllerAfterViewController(screenFor(list[1]))),
              "TestOtherProfileScreen B");
    // The first and last entries have no neighbour on their outer side.
    EXPECT_EQ(describe(nearby->profileContainerViewControllerBeforeViewController(screenFor(list[0]))),
              "none");
    EXPECT_EQ(describe(nearby->profileContainerViewControllerAfterViewController(screenFor(list[2]))),
              "none");
    // Matched by profile id, not by record.
    EXPECT_EQ(describe(nearby->profileContainerViewControllerAfterViewController(screenFor(member("A")))),
              "TestOtherProfileScreen B");
    // An id not in the list has no neighbours.
    EXPECT_EQ(describe(nearby->profileContainerViewControllerAfterViewController(screenFor(member("Z")))),
              "none");

    EXPECT_EQ(describe(favorites->profileViewControllerForIndex(0)), "TestOtherProfileScreen A");
    // B is favourites index 1, so before it is index 0, A, under the other key.
    EXPECT_EQ(describe(favorites->profileContainerViewControllerBeforeViewController(screenFor(member("B")))),
              "TestOtherProfileScreen A");
}

TEST_F(ProfilePagingTest, PositionsOutsideTheListGiveNoScreenAndEachCallANewOne) {
    // -1 and 3 fall outside the three-entry list O,A,B.
    EXPECT_EQ(nearby->profileViewControllerForIndex(-1), nullptr);
    EXPECT_EQ(nearby->profileViewControllerForIndex(3), nullptr);
    const auto first = nearby->profileViewControllerForIndex(2);
    const auto second = nearby->profileViewControllerForIndex(2);
    ASSERT_NE(first, nullptr);
    // Each call builds a new screen, carrying the record at that index.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->nearbyUser(), nearby->nearbyUsers()[2]);
}

// A data source that names no profile screen key of its own.
class KeylessDataSource : public BaseCascadeDataSource {
public:
    using BaseCascadeDataSource::BaseCascadeDataSource;
    const NearbyUsers& nearbyUsers() const override { return users_; }
    void setNearbyUsers(const NearbyUsers& nearbyUsers) override { users_ = nearbyUsers; }
    void appendNearbyUsers(const NearbyUsers& nearbyUsers) override {
        users_.insert(users_.end(), nearbyUsers.begin(), nearbyUsers.end());
    }

protected:
    NearbyUsers& mutableList() override { return users_; }

private:
    NearbyUsers users_;
};

TEST(CascadeDataSourceDeathTest, TheBaseLeavesTheProfileScreenKeyToItsSubclasses) {
    Injector injector;
    auto keyless = std::make_shared<KeylessDataSource>(std::make_shared<NotificationCenter>());
    keyless->setInjector(&injector);
    keyless->setNearbyUsers(members({"A"}));
    // The base's default for the key aborts with this message, which the death test matches.
    EXPECT_DEATH(keyless->profileViewControllerForIndex(0),
                 "You must override profileViewControllerClassForIndex: in a subclass");
}

}  // namespace
}  // namespace tovrin
